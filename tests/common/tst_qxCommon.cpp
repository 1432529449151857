/*
 * Checks the text helpers on std::string: splitting, copying by position, searching, unquoting,
 * trimming and ASCII case folding. Most tests are driven by tables, where a data slot fills named
 * rows and the slot of the same name fetches one row at a time and compares the helper's result
 * with it. The tests share no state and may run in any order. Throughout, positions count from 1,
 * a search that fails gives 0, and bytes from 0x80 on are never folded or trimmed.
 */
#include "qxCommon.h"

#include <QtTest>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(TStringList)

class TestQxCommon : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by name: the "_data" slot runs first, and the test then
    // runs once per row. Renaming one of the two breaks the pair.
    void splitByDelimiters_data();
    void splitByDelimiters();
    void copyFromTo_clampsPositions_data();
    void copyFromTo_clampsPositions();
    void posFrom_searchesFromStart_data();
    void posFrom_searchesFromStart();
    void leftPartAndTextBeforeAfter();
    void unquote_data();
    void unquote();
    void trim_removesControlCharacters();
    void caseFolding_asciiLettersOnly_data();
    void caseFolding_asciiLettersOnly();
};

// No empty fields come out: delimiters in front, at the end or in a row leave nothing between the
// fields.
void TestQxCommon::splitByDelimiters_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("delimiters");
    QTest::addColumn<TStringList>("fields");
    const std::string Ws = " \t\r\n";
    QTest::newRow("row with blanks, tab, CR") << std::string("  12.5\t 3 \r") << Ws << TStringList{"12.5", "3"};
    // The last field has no delimiter behind it, so it must be added when the text runs out, even
    // if it is one character long.
    QTest::newRow("single-character last field") << std::string("1\t0") << Ws << TStringList{"1", "0"};
    QTest::newRow("empty") << std::string() << Ws << TStringList{};
    QTest::newRow("only delimiters") << std::string(" \t ") << Ws << TStringList{};
    QTest::newRow("repeated delimiter") << std::string("a,,b") << std::string(",") << TStringList{"a", "b"};
    QTest::newRow("one delimiter") << std::string("a,b") << std::string(",") << TStringList{"a", "b"};
    QTest::newRow("trailing delimiter") << std::string("ab,") << std::string(",") << TStringList{"ab"};
    // Delimiters are matched without regard to case, so a letter used as one splits at both its
    // forms.
    QTest::newRow("letter matches both cases") << std::string("aXb") << std::string("x") << TStringList{"a", "b"};
    QTest::newRow("lone LF is white space") << std::string("1\n2") << Ws << TStringList{"1", "2"};
}

void TestQxCommon::splitByDelimiters()
{
    QFETCH(std::string, text);
    QFETCH(std::string, delimiters);
    QFETCH(TStringList, fields);
    QCOMPARE(SplitByDelimiters(text, delimiters), fields);
}

// Both positions are inclusive. In "abcdef", 6 to 6 gives "f", a start of 0 acts as 1, and a
// negative end means up to the end of the text, so 3 to -1 gives "cdef".
void TestQxCommon::copyFromTo_clampsPositions_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<std::string>("result");
    QTest::newRow("from 0") << 0 << 2 << std::string("ab");
    QTest::newRow("negative to") << 3 << -1 << std::string("cdef");
    QTest::newRow("to beyond end") << 5 << 99 << std::string("ef");
    QTest::newRow("from beyond end") << 7 << 9 << std::string();
    QTest::newRow("to below from") << 4 << 3 << std::string();
    QTest::newRow("single character") << 6 << 6 << std::string("f");
}

void TestQxCommon::copyFromTo_clampsPositions()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(std::string, result);
    QCOMPARE(CopyFromTo("abcdef", from, to), result);
}

// The result counts from the start of the whole text, not from the start position: in "abcabc",
// looking for "bc" from 3 gives 5.
void TestQxCommon::posFrom_searchesFromStart_data()
{
    QTest::addColumn<std::string>("sub");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("pos");
    QTest::newRow("start 3") << std::string("bc") << 3 << true << 5;
    QTest::newRow("start 0") << std::string("bc") << 0 << true << 2;
    QTest::newRow("start beyond end") << std::string("bc") << 7 << true << 0;
    QTest::newRow("capitals, case-insensitive") << std::string("BC") << 1 << false << 2;
    QTest::newRow("capitals, case-sensitive") << std::string("BC") << 1 << true << 0;
    // An empty text is not found, unlike with std::string::find, which would report the start
    // position.
    QTest::newRow("empty sub") << std::string() << 1 << true << 0;
    QTest::newRow("sub longer than rest") << std::string("bcx") << 5 << true << 0;
}

void TestQxCommon::posFrom_searchesFromStart()
{
    QFETCH(std::string, sub);
    QFETCH(int, start);
    QFETCH(bool, caseSensitive);
    QFETCH(int, pos);
    QCOMPARE(PosFrom("abcabc", sub, start, caseSensitive), pos);
}

void TestQxCommon::leftPartAndTextBeforeAfter()
{
    QCOMPARE(LeftPart("abc", -1), std::string());
    QCOMPARE(LeftPart("abc", 5), std::string("abc"));
    QCOMPARE(LeftPart("abc", 0), std::string());
    QCOMPARE(TextBefore("key = value", "=", true), std::string("key "));
    QCOMPARE(TextAfter("key = value", "=", true), std::string(" value"));
    // A missing separator gives an empty text on both sides. TextBefore gives the same for a
    // separator at the very start, so its result alone cannot tell the two cases apart.
    QCOMPARE(TextBefore("key = value", "#", true), std::string());
    QCOMPARE(TextAfter("key = value", "#", true), std::string());
    QCOMPARE(TextBefore("=x", "=", true), std::string());
    QCOMPARE(TextAfter("a/INI b", "/ini", false), std::string(" b"));
    QCOMPARE(TextAfter("a/INI b", "/ini", true), std::string());
    QCOMPARE(TextAfter("abc", "", false), std::string());
}

// Unquote trims, drops the outer pair of quotes, halves doubled quotes inside and trims what was
// within. Four quotes lose the outer pair, and the two left become one.
void TestQxCommon::unquote_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("result");
    QTest::newRow("doubled quotes inside") << std::string("  \"a \"\"b\"\" c\"  ") << std::string("a \"b\" c");
    QTest::newRow("blanks inside are trimmed") << std::string("\"  x  \"") << std::string("x");
    // Without a closing quote the text stays as it is, opening quote included; a lone quote, two
    // rows on from the four and six, gives an empty text instead.
    QTest::newRow("no closing quote") << std::string("\"abc") << std::string("\"abc");
    QTest::newRow("two quotes") << std::string("\"\"") << std::string();
    QTest::newRow("four quotes") << std::string("\"\"\"\"") << std::string("\"");
    QTest::newRow("six quotes") << std::string("\"\"\"\"\"\"") << std::string("\"\"");
    QTest::newRow("single quote") << std::string("\"") << std::string();
    QTest::newRow("three blanks") << std::string("   ") << std::string();
    QTest::newRow("unquoted keeps inner quotes") << std::string(" a\"\"b ") << std::string("a\"\"b");
}

void TestQxCommon::unquote()
{
    QFETCH(std::string, text);
    QFETCH(std::string, result);
    QCOMPARE(Unquote(text), result);
}

void TestQxCommon::trim_removesControlCharacters()
{
    QCOMPARE(Trim(std::string("\t\r\n a b \x01\x1f ")), std::string("a b"));
    // 0xE9 is negative where char is signed, so a plain comparison with the blank would trim it
    // like a control character.
    QCOMPARE(Trim(std::string("\xe9x\xe9")), std::string("\xe9x\xe9"));
    QVERIFY(SameTextAscii("Title", "tITLE"));
    QVERIFY(!SameTextAscii("\xe9", "\xc9"));
}

void TestQxCommon::caseFolding_asciiLettersOnly_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("lower");
    QTest::newRow("letters") << std::string("Age Of ICE [yr BP]") << std::string("age of ice [yr bp]");
    // These signs are the direct neighbours of A to Z and a to z. Folding by setting bit 0x20
    // without a range check would turn "@" into "`" and "[" into "{".
    QTest::newRow("signs and digits stay") << std::string("@[`{Z09") << std::string("@[`{z09");
    // UTF-8 and Windows-1252 letters are bytes from 0x80 on: they stay as they are.
    QTest::newRow("UTF-8 letters stay") << std::string("\xC3\x84RA \xCE\x94T") << std::string("\xC3\x84ra \xCE\x94t");
    QTest::newRow("Windows-1252 letters stay") << std::string("\xC0\xC9X") << std::string("\xC0\xC9x");
    // The length is given because the constructor would otherwise stop at the NUL and hold only
    // "A".
    QTest::newRow("NUL kept") << std::string("A\0B", 3) << std::string("a\0b", 3);
}

// Holds all the case helpers to the same folding, row by row. Each row needs at least three bytes,
// since lower.size() - 3 would wrap around on a shorter one and substr would throw.
void TestQxCommon::caseFolding_asciiLettersOnly()
{
    QFETCH(std::string, text);
    QFETCH(std::string, lower);
    QCOMPARE(AsciiLowerCase(text), lower);
    QVERIFY(SameTextAscii(text, lower));
    QVERIFY(SameTextAscii(AsciiUpperCase(text), lower));
    QVERIFY(!SameTextAscii(text, lower + " "));
    QVERIFY(StartsWithNoCase(text, AsciiUpperCase(lower.substr(0, 3))));
    QVERIFY(EndsWithNoCase(text, AsciiUpperCase(lower.substr(lower.size() - 3))));
    QVERIFY(StartsWithNoCase(text, std::string()) && EndsWithNoCase(text, std::string()));
    // A prefix or suffix longer than the text must give false, not read past its ends.
    QVERIFY(!StartsWithNoCase(lower.substr(0, 2), lower) && !EndsWithNoCase(lower.substr(1), lower));
}

QTEST_APPLESS_MAIN(TestQxCommon)
#include "tst_qxCommon.moc"
