// The rules by which the words of a command line read as switches, their values and their
// entries, which the settings component and the program's command line share.
#include "qxSwitchWords.h"

#include <QtTest>

// Follows command line words through three steps: whether one argument opens a switch, how a list
// of arguments is grouped into switches with their values, and how the text of one switch becomes
// a NAME=value entry. The prefix and text that grouping yields have the form the last step starts
// from, such as "size 800x600" without its dashes. Each step is tested on its own table, so a
// failing row points to the rule that changed.
Q_DECLARE_METATYPE(std::string)

class TestSwitchWords : public QObject {
    Q_OBJECT
private slots:
    void startsSwitch_data();
    void startsSwitch();
    void words_groupValuesUnderTheirSwitch_data();
    void words_groupValuesUnderTheirSwitch();
    void entry_nameUpperCasedValueUnquoted_data();
    void entry_nameUpperCasedValueUnquoted();
};

void TestSwitchWords::startsSwitch_data()
{
    QTest::addColumn<std::string>("argument");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<std::string>("rest");
    QTest::newRow("slash") << std::string("/ini") << true << std::string("ini");
    QTest::newRow("one dash") << std::string("-stacked") << true << std::string("stacked");
    QTest::newRow("two dashes, value after =") << std::string("--data=/srv") << true << std::string("data=/srv");
    QTest::newRow("question mark") << std::string("-?") << true << std::string("?");
    // A slash after the = belongs to the value, whereas in /home/me/a.ini a second slash comes
    // with no = before it and makes the argument a path.
    QTest::newRow("slash, value after = holds a slash")
        << std::string("/ini=/x.ini") << true << std::string("ini=/x.ini");
    QTest::newRow("absolute path") << std::string("/home/me/a.ini") << false << std::string();
    QTest::newRow("two slashes") << std::string("//x") << false << std::string();
    // A negative number has to stay a plain word so that it can be given as the value of a switch.
    QTest::newRow("negative number") << std::string("-1") << false << std::string();
    QTest::newRow("dash alone") << std::string("-") << false << std::string();
    QTest::newRow("two dashes alone") << std::string("--") << false << std::string();
    QTest::newRow("three dashes") << std::string("---x") << false << std::string();
    QTest::newRow("plain word") << std::string("a.png") << false << std::string();
    QTest::newRow("empty") << std::string() << false << std::string();
}

void TestSwitchWords::startsSwitch()
{
    QFETCH(std::string, argument);
    QFETCH(bool, starts);
    QFETCH(std::string, rest);
    // Starts empty, so rows that are no switch pass whether the call clears it or leaves it alone,
    // but fail if it stores a partial rest.
    std::string Rest;
    QCOMPARE(StartsSwitchWord(argument, Rest), starts);
    QCOMPARE(Rest, rest);
}

void TestSwitchWords::words_groupValuesUnderTheirSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("words"); // prefix, then text, for each switch
    // The blank inside "a b.png" looks the same as the joining one, so the text no longer shows
    // where one argument ended and the next began.
    QTest::newRow("values joined by one blank") << QStringList{"/export", "a b.png", "x", "--size", "800x600"}
                                                << QStringList{"/", "export a b.png x", "--", "size 800x600"};
    // The path after /ini does not start a switch and therefore becomes its value, while a.png has
    // no switch to join and gets an empty prefix.
    QTest::newRow("a word before any switch is one of its own")
        << QStringList{"a.png", "/ini", "/home/me/a.ini"} << QStringList{"", "a.png", "/", "ini /home/me/a.ini"};
    // Two blanks remain before "no", the joining one and the argument's own leading one; only the
    // trailing blank is dropped.
    QTest::newRow("value words trimmed") << QStringList{"-legend", " no "} << QStringList{"-", "legend  no"};
}

void TestSwitchWords::words_groupValuesUnderTheirSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, words);
    std::vector<std::string> Args;
    for (const QString &A : arguments)
        Args.push_back(A.toStdString());
    QStringList Got;
    // Flattening to prefix and text pairs lets one comparison check the number of switches, their
    // order and both fields.
    for (const TqxSwitchWord &W : SwitchWords(Args))
        Got << QString::fromStdString(W.Prefix) << QString::fromStdString(W.Text);
    QCOMPARE(Got, words);
}

void TestSwitchWords::entry_nameUpperCasedValueUnquoted_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("entry");
    // The marker keeps a switch given without a value apart from one given an empty value, which
    // ends right after the = as in "LEGEND=".
    QTest::newRow("no value") << std::string("stacked") << std::string("STACKED=NullValue_xx");
    QTest::newRow("value after a blank") << std::string("xaxis depth") << std::string("XAXIS=depth");
    QTest::newRow("value after =") << std::string("data=/srv") << std::string("DATA=/srv");
    QTest::newRow("value after a tab") << std::string("ofac\t8") << std::string("OFAC=8");
    QTest::newRow("empty value after =") << std::string("legend=") << std::string("LEGEND=");
    // The name ends at the first blank; the later blanks are part of the quoted value and stay
    // when the quotes go.
    QTest::newRow("quoted value") << std::string("spectrum \"Delta T (K)\"") << std::string("SPECTRUM=Delta T (K)");
    // Both help and h are entered under ?, the name that -? also yields, so a lookup needs one
    // name only.
    QTest::newRow("help") << std::string("Help") << std::string("?=NullValue_xx");
    QTest::newRow("h") << std::string("h") << std::string("?=NullValue_xx");
}

void TestSwitchWords::entry_nameUpperCasedValueUnquoted()
{
    QFETCH(std::string, text);
    QFETCH(std::string, entry);
    QCOMPARE(SwitchWordEntry(text), entry);
    // Splitting an entry and joining it again must lose nothing: "LEGEND=" gives an empty value,
    // and "STACKED=NullValue_xx" has to give back the marker itself, not an empty string.
    QCOMPARE(SwitchEntryName(entry) + "=" + SwitchEntryValue(entry), entry);
}

QTEST_GUILESS_MAIN(TestSwitchWords)
#include "tst_switchwords.moc"
