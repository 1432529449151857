// The cell text rules every archive reader shares (number cells, lines, comment lines, titles
// with units) and the roles given to columns from their words.
#include "TestUtil.h"
#include "qxColumnRoles.h"
#include "qxRecordText.h"
#include "qxTextTable.h"

#include <cstring>
#include <random>

#include <cmath>

// Table-driven Qt tests that feed short texts to the helpers the record readers share and compare
// the results with written-out answers. Qt Test runs the private slots in declaration order; a
// slot ending in _data fills a table first, and its partner then runs once per row, fetching the
// columns by name. The two enums are registered as metatypes because the column role table stores
// them as values. The quick paths, the comment line search and the plain decimal parse, are also
// checked against a slower reference on random texts, with fixed seeds so that a failure comes
// back on the next run.
Q_DECLARE_METATYPE(TRecordRole)
Q_DECLARE_METATYPE(TAgeKind)

class TestRecordText : public QObject {
    Q_OBJECT
private slots:
    void plainDecimalsReadAsAFullParse();
    void parseNumberCell_data();
    void parseNumberCell();
    void parseGroupedNumber_data();
    void parseGroupedNumber();
    void parseDecimalComma_data();
    void parseDecimalComma();
    void lines_data();
    void lines();
    void splitNameUnit_data();
    void splitNameUnit();
    void unitFromDescription_data();
    void unitFromDescription();
    void columnRole_data();
    void columnRole();
    void textRoleIsKept();
    void commentLineFound_data();
    void commentLineFound();
    void cellTable_laterRowsInTheRoom_data();
    void cellTable_laterRowsInTheRoom();
    void commentLineFoundAsLineByLine();
};

// Blanks at the ends of a cell are dropped and what remains has to be one whole number. Refused
// cells carry 0.0 as a filler, because the value is compared only where ok is true.
void TestRecordText::parseNumberCell_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("plain") << "368.02" << true << 368.02;
    QTest::newRow("negative") << "-51.03" << true << -51.03;
    QTest::newRow("plus sign") << "+4" << true << 4.0;
    // Tab and '\r' count as blanks too, so the last cell of a CR LF line cut at its LF still
    // reads. What is left here is "-2e3", that is -2000.
    QTest::newRow("blanks around") << " \t-2e3 \r" << true << -2000.0;
    QTest::newRow("no leading digit") << ".5" << true << 0.5;
    QTest::newRow("no digit after the point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1.5E-3" << true << 0.0015;
    QTest::newRow("infinity any case") << "INF" << true << qInf();
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("word") << "firn" << false << 0.0;
    // A comma is refused here and left to the two readers tested below: ParseDecimalCommaNumber
    // takes "-35,2", ParseGroupedNumber takes "122,950". Accepting it at this point would hide
    // which of the two was meant.
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("trailing text") << "1.5x" << false << 0.0;
    QTest::newRow("two signs") << "+-1" << false << 0.0;
    QTest::newRow("sign alone") << "+" << false << 0.0;
    QTest::newRow("two numbers") << "1 2" << false << 0.0;
    QTest::newRow("comparison") << ">modern" << false << 0.0;
}

void TestRecordText::parseNumberCell()
{
    QFETCH(QString, cell);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::string Cell = cell.toStdString();
    double V = -1;
    // A failed QCOMPARE returns from the slot, so the value is looked at only once the flag
    // agrees. After a refusal V is not compared, so these tests promise nothing about what it then
    // holds.
    QCOMPARE(ParseNumberCell(Cell, V), ok);
    if (ok)
        QCOMPARE(V, value);
    // "nan" is a number cell whose value is NaN.
    QVERIFY(ParseNumberCell("NaN", V) && std::isnan(V));
}

// A grouped number needs at least one comma, one to three digits before the first, and exactly
// three digits in each group after it. "1,23" and "12,3456" fail on the group length, "1234,567"
// on the four digits in front. A sign and a fraction are allowed: "-1,234,567.5" gives -1234567.5.
void TestRecordText::parseGroupedNumber_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("one group") << "122,950" << true << 122950.0;
    QTest::newRow("two groups, fraction") << "-1,234,567.5" << true << -1234567.5;
    QTest::newRow("blanks around") << "  1,000 " << true << 1000.0;
    // A cell without a comma is declined although it is a fine number, as "15" is by the decimal
    // comma reader. Both answer only for the notation they are named for; ParseNumberCell covers
    // the rest.
    QTest::newRow("no comma") << "1234" << false << 0.0;
    QTest::newRow("short group") << "1,23" << false << 0.0;
    QTest::newRow("long group") << "12,3456" << false << 0.0;
    QTest::newRow("four leading digits") << "1234,567" << false << 0.0;
    QTest::newRow("text after") << "1,234x" << false << 0.0;
    QTest::newRow("words") << "a,bcd" << false << 0.0;
    QTest::newRow("comma first") << ",123" << false << 0.0;
}

void TestRecordText::parseGroupedNumber()
{
    QFETCH(QString, cell);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double V = -1;
    QCOMPARE(ParseGroupedNumber(cell.toStdString(), V), ok);
    if (ok)
        QCOMPARE(V, value);
}

// Exactly one comma, with a digit before it, stands for the decimal point. ",5" is therefore
// refused here, while ParseNumberCell does take ".5".
void TestRecordText::parseDecimalComma_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("comma") << "-35,2" << true << -35.2;
    QTest::newRow("blanks") << " 1,5 " << true << 1.5;
    QTest::newRow("point") << "1.5" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("no digit before") << ",5" << false << 0.0;
    QTest::newRow("integer") << "15" << false << 0.0;
}

void TestRecordText::parseDecimalComma()
{
    QFETCH(QString, cell);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double V = -1;
    QCOMPARE(ParseDecimalCommaNumber(cell.toStdString(), V), ok);
    if (ok)
        QCOMPARE(V, value);
}

// "counted" is held apart from the list because a second function, CountTextLines, has to arrive
// at the same number without handing out the lines.
void TestRecordText::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("counted");
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"} << 2;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << 2;
    // A CR with no LF after it ends a line as well, so this text has three lines and no LF at all.
    QTest::newRow("CR alone") << QByteArray("a\rb\rc") << QStringList{"a", "b", "c"} << 3;
    QTest::newRow("mixed") << QByteArray("a\r\nb\nc\r\nd") << QStringList{"a", "b", "c", "d"} << 4;
    QTest::newRow("no last line end") << QByteArray("a\nb") << QStringList{"a", "b"} << 2;
    // A line end closes a line and does not open another: two LFs make two empty lines, not three.
    QTest::newRow("empty lines") << QByteArray("\n\n") << QStringList{"", ""} << 2;
    QTest::newRow("empty") << QByteArray() << QStringList{} << 0;
}

// Walks the text the way a reader does: NextTextLine returns one line and moves Pos past its line
// end. Pos has to pass CR LF as a pair, since a LF left over from "a\r\nb\r\n" would show up as an
// extra empty line.
void TestRecordText::lines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QFETCH(int, counted);
    // The view points into the bytes of text and owns nothing, so text has to stay alive and
    // unchanged through the walk.
    const std::string_view Text(text.constData(), static_cast<std::size_t>(text.size()));
    QStringList Got;
    std::size_t Pos = 0;
    while (Pos < Text.size())
        Got << QString::fromStdString(std::string(NextTextLine(Text, Pos)));
    QCOMPARE(Got, lines);
    // The position has to end exactly on the size. The loop condition alone would also be met by a
    // Pos that had run past the end.
    QCOMPARE(Pos, Text.size());
    QCOMPARE(CountTextLines(Text), static_cast<std::size_t>(counted));
}

// Only brackets that close at the end of the title can hold a unit; in the other cases the title
// comes back whole as the name and the unit is empty.
void TestRecordText::splitNameUnit_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::newRow("round brackets") << "Temperature (C)"
                                    << "Temperature"
                                    << "C";
    QTest::newRow("square brackets") << "d18O [per mil SMOW]"
                                     << "d18O"
                                     << "per mil SMOW";
    // The opening bracket has to be the one that matches the last closing one. Cutting at the
    // nearest "(" would give the name "Flux (g/" and the unit "m2 yr)".
    QTest::newRow("brackets inside the unit") << "Flux (g/(m2 yr))"
                                              << "Flux"
                                              << "g/(m2 yr)";
    // Searching from the front fails here instead: the first bracket belongs to the name, and only
    // the pair at the end is the unit.
    QTest::newRow("brackets inside the name") << "[NH4]+ [umol/l]"
                                              << "[NH4]+"
                                              << "umol/l";
    QTest::newRow("blanks") << "  Age (yr BP)  "
                            << "Age"
                            << "yr BP";
    QTest::newRow("no unit") << "ztop"
                             << "ztop"
                             << "";
    // With nothing before the bracket there would be no name left, so the text stays a name and no
    // unit is split off.
    QTest::newRow("only brackets") << "(m)"
                                   << "(m)"
                                   << "";
    QTest::newRow("unbalanced") << "Age yr BP)"
                                << "Age yr BP)"
                                << "";
    QTest::newRow("bracket not last") << "Age (ka) model"
                                      << "Age (ka) model"
                                      << "";
    // A comment on the values in a unit's place is no unit.
    QTest::newRow("comment") << "Age (tentative)"
                             << "Age (tentative)"
                             << "";
    QTest::newRow("comments") << "CO2 [preliminary, see notes]"
                              << "CO2 [preliminary, see notes]"
                              << "";
    // "in" is also the word after which UnitFromDescription looks for a unit, so it must not be
    // dropped as ordinary text when it stands alone in the brackets.
    QTest::newRow("inch is a unit") << "Depth (in)"
                                    << "Depth"
                                    << "in";
}

void TestRecordText::splitNameUnit()
{
    QFETCH(QString, title);
    QFETCH(QString, name);
    QFETCH(QString, unit);
    const TNameUnit NU = SplitNameUnit(title.toStdString());
    QCOMPARE(QString::fromStdString(NU.Name), name);
    QCOMPARE(QString::fromStdString(NU.Unit), unit);
}

// A description is free text, so the unit may stand in brackets at the end, after the last comma
// or after "in". An empty result means that no part of it looked like a unit, which is the right
// answer for half of these rows.
void TestRecordText::unitFromDescription_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("unit");
    QTest::newRow("last brackets") << "Top depth (m)"
                                   << "m";
    QTest::newRow("full stop after") << "CO2 concentration (ppmv)."
                                     << "ppmv";
    // The part after the last comma is taken; "ss09sea" between the commas is passed over. A
    // number inside a unit is fine, here 2000, while the bag number row below shows that one at
    // its start is not.
    QTest::newRow("comma part") << "Age, ss09sea, years before 2000 AD"
                                << "years before 2000 AD";
    QTest::newRow("after in") << "Deuterium content in \u2030 SMOW"
                              << "\u2030 SMOW";
    // The brackets at the end only spell out the unit, so the words after "in" win over them and
    // the result stops before the bracket.
    QTest::newRow("spelt-out word") << "Deuterium content in \u2030 SMOW (Standard Mean Ocean Sea Water)"
                                    << "\u2030 SMOW";
    QTest::newRow("long explanation")
        << "Temperature estimate (temperature difference from the average of the last 1000 years)"
        << "";
    QTest::newRow("starts with a number") << "Bag number (55 cm sample)"
                                          << "";
    // The last comma part is tried as a unit and has to be turned down, or an error column would
    // be given "standard error" as its unit.
    QTest::newRow("error, not a unit") << "radiocarbon age, standard error"
                                       << "";
    // The word after "in" is as often a place as a unit, so what follows it has to look like a
    // unit before it is taken.
    QTest::newRow("a place, not a unit") << "Temperature in central Greenland"
                                         << "";
    QTest::newRow("year in brackets mid-text") << "Gas Age as deduced from the Barnola et al. (1991) model"
                                               << "";
    QTest::newRow("comment in brackets") << "Calibrated age (tentative)"
                                         << "";
    QTest::newRow("comment after a comma") << "Calibrated age, tentative"
                                           << "";
}

void TestRecordText::unitFromDescription()
{
    QFETCH(QString, description);
    QFETCH(QString, unit);
    QCOMPARE(QString::fromStdString(UnitFromDescription(description.toStdString())), unit);
}

// The role is decided from the name, unit and description together, and each group of rows shows
// one of them settling it or being overruled. The age kind, gas or ice, is expected only beside
// the role Age; depths and values keep Unknown.
void TestRecordText::columnRole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("description");
    QTest::addColumn<TRecordRole>("role");
    QTest::addColumn<TAgeKind>("kind");
    using R = TRecordRole;
    using K = TAgeKind;
    // Depths.
    QTest::newRow("depth") << "depth"
                           << ""
                           << "" << R::Depth << K::Unknown;
    QTest::newRow("depth_m") << "depth_m"
                             << "m"
                             << "depth" << R::Depth << K::Unknown;
    QTest::newRow("depth_top") << "depth_top"
                               << "cm"
                               << "" << R::Depth << K::Unknown;
    QTest::newRow("ztop") << "ztop"
                          << ""
                          << "" << R::Depth << K::Unknown;
    // "ice" in the name of a depth must not set an age kind: the column is a Depth and its kind
    // stays Unknown.
    QTest::newRow("Depth ice/snow") << "Depth ice/snow"
                                    << "m"
                                    << "" << R::Depth << K::Unknown;
    QTest::newRow("Depth corrected") << "Depth corrected"
                                     << ""
                                     << "" << R::Depth << K::Unknown;
    QTest::newRow("mid-depth") << "Mid-Depth"
                               << "cm"
                               << "" << R::Depth << K::Unknown;
    // The name holds no word for depth that the other rows use, so the length unit has to be
    // enough by itself. The rows further down limit this rule: an elevation or a thickness in
    // metres is a Value.
    QTest::newRow("a length unit") << "Tiefe"
                                   << "m"
                                   << "" << R::Depth << K::Unknown;
    QTest::newRow("centimetres") << "top"
                                 << "cm"
                                 << "" << R::Depth << K::Unknown;
    QTest::newRow("described as a depth") << "z2"
                                          << ""
                                          << "Top depth" << R::Depth << K::Unknown;
    // Lengths that are not depths.
    QTest::newRow("elevation") << "Elevation"
                               << "m"
                               << "" << R::Value << K::Unknown;
    QTest::newRow("layer thickness") << "Annual layer thickness"
                                     << "m"
                                     << "" << R::Value << K::Unknown;
    QTest::newRow("accumulation rate") << "Accumulation"
                                       << "m. ice/year"
                                       << "" << R::Value << K::Unknown;
    // The mark for an error outranks both the word "depth" and the unit m. Without that order the
    // column could be chosen as an x axis.
    QTest::newRow("depth error") << "depth_err"
                                 << "m"
                                 << "" << R::Value << K::Unknown;
    // An error given as "±", or said so at the start of the description, and a reservoir
    // age (a correction in years) are no positions either.
    QTest::newRow("age error in ±") << "Age e"
                                    << "\xC2\xB1"
                                    << "Age, error; COMMENT: a AD" << R::Value << K::Unknown;
    QTest::newRow("described as an error") << "Age e"
                                           << "a AD/CE"
                                           << "Age, error" << R::Value << K::Unknown;
    QTest::newRow("reservoir age") << "reservoirAge14C"
                                   << "yr BP"
                                   << "14C reservoir age" << R::Value << K::Unknown;
    // Ages.
    QTest::newRow("age") << "age"
                         << ""
                         << "" << R::Age << K::Unknown;
    QTest::newRow("age_calBP") << "age_calBP"
                               << ""
                               << "" << R::Age << K::Unknown;
    QTest::newRow("age_gas_calBP") << "age_gas_calBP"
                                   << ""
                                   << "" << R::Age << K::Gas;
    QTest::newRow("gas_ageBP") << "gas_ageBP"
                               << ""
                               << "" << R::Age << K::Gas;
    QTest::newRow("age_CO2") << "age_CO2"
                             << ""
                             << "gas age" << R::Age << K::Gas;
    QTest::newRow("Gas age") << "Gas age"
                             << ""
                             << "" << R::Age << K::Gas;
    // The name has no word for age. The unit "ka BP" makes it one and "gas" in the name sets the
    // kind, so the two answers come from different cells.
    QTest::newRow("EDC3_gas_a") << "EDC3_gas_a"
                                << "ka BP"
                                << "" << R::Age << K::Gas;
    QTest::newRow("Mean age of the air") << "Mean age of the air"
                                         << "yr BP"
                                         << "" << R::Age << K::Gas;
    QTest::newRow("age_ice") << "age_ice"
                             << "year Common Era"
                             << "" << R::Age << K::Ice;
    QTest::newRow("Age of the ice") << "Age of the ice"
                                    << "yr BP"
                                    << "" << R::Age << K::Ice;
    // "GT4" is no time unit, yet it does not stop the name from deciding both the role and the
    // kind.
    QTest::newRow("Ice age (GT4)") << "Ice age"
                                   << "GT4"
                                   << "" << R::Age << K::Ice;
    QTest::newRow("age_CE") << "age_CE"
                            << "year CE"
                            << "" << R::Age << K::Unknown;
    QTest::newRow("age_ADbot") << "age_ADbot"
                               << "years AD"
                               << "" << R::Age << K::Unknown;
    QTest::newRow("year") << "year"
                          << ""
                          << "" << R::Age << K::Unknown;
    QTest::newRow("Age (yr BP)") << "Age"
                                 << "yr BP"
                                 << "" << R::Age << K::Unknown;
    // Both kinds are named in the description. The one said first describes the column, the later
    // one tells only what it was worked out from, so the result is Gas.
    QTest::newRow("gas said by the description") << "age"
                                                 << ""
                                                 << "gas age, deduced from the ice age" << R::Age << K::Gas;
    QTest::newRow("time unit") << "EDC3"
                               << "ka BP"
                               << "" << R::Age << K::Unknown;
    QTest::newRow("a AD/CE") << "Date"
                             << "a AD/CE"
                             << "" << R::Age << K::Unknown;
    QTest::newRow("described as an age") << "Calib.14C"
                                         << ""
                                         << "Calibrated Age" << R::Age << K::Unknown;
    // Values.
    QTest::newRow("CO2") << "co2_ppm"
                         << "ppmv"
                         << "CO2 concentration" << R::Value << K::Unknown;
    QTest::newRow("age error") << "age_err"
                               << "yr"
                               << "" << R::Value << K::Unknown;
    QTest::newRow("one sigma") << "co2_1s_ppm"
                               << "ppmv"
                               << "" << R::Value << K::Unknown;
    QTest::newRow("delta age") << "\u0394age"
                               << "yr"
                               << "" << R::Value << K::Unknown;
    // The unit contains both a length and a time, but a quotient is neither a depth nor an age.
    // Looking for "cm" or "yr" anywhere in the unit would get this wrong.
    QTest::newRow("a rate per year") << "Acc rate"
                                     << "cm/yr"
                                     << "" << R::Value << K::Unknown;
    QTest::newRow("deltaTS") << "deltaTS"
                             << ""
                             << "" << R::Value << K::Unknown;
    // The letters "age" at the start of a longer word do not count, although run-together forms
    // such as "gas_ageBP" and "age_ADbot" above do.
    QTest::newRow("agency is no age") << "agency"
                                      << ""
                                      << "" << R::Value << K::Unknown;
    QTest::newRow("described with an error") << "sd"
                                             << ""
                                             << "radiocarbon age, standard error" << R::Value << K::Unknown;
    // The name differs from the era CE only by its case, and here the unit of a concentration goes
    // with it.
    QTest::newRow("cerium is no era") << "Ce"
                                      << "mg/kg"
                                      << "" << R::Value << K::Unknown;
}

void TestRecordText::columnRole()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QString, description);
    QFETCH(TRecordRole, role);
    QFETCH(TAgeKind, kind);
    const TColumnRole R = DecideColumnRole(name.toStdString(), unit.toStdString(), description.toStdString());
    // Roles are compared by their names so that a failure prints two readable words rather than
    // two numbers.
    QCOMPARE(QString(RoleName(R.Role)), QString(RoleName(role)));
    QCOMPARE(int(R.AgeKind), int(kind));
}

// The first column has "age" in its name but is already marked Text, and AssignColumnRoles has to
// leave that mark alone. The depth column beside it shows that a column not marked this way does
// get its role from its name.
void TestRecordText::textRoleIsKept()
{
    TRecordTable Table;
    TRecordColumn Text;
    Text.Name = "age notes";
    Text.Role = TRecordRole::Text;
    TRecordColumn Depth;
    Depth.Name = "depth";
    Table.Columns = {Text, Depth};
    AssignColumnRoles(Table);
    QCOMPARE(Table.Columns[0].Role, TRecordRole::Text);
    QCOMPARE(Table.Columns[1].Role, TRecordRole::Depth);
}

// "found" is the byte where the comment line starts, or the size of the text when there is none;
// "lines" counts the lines from pos up to there. In "1\n2\n#c\n3\n" that is byte 4 after 2 lines.
// A last line without a line end is counted too.
void TestRecordText::commentLineFound_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << "" << 0 << 0 << 0;
    QTest::newRow("at the start") << "#a\n1\n" << 0 << 0 << 0;
    QTest::newRow("rows then a comment") << "1\n2\n#c\n3\n" << 0 << 4 << 2;
    QTest::newRow("'#' inside a line is no comment") << "1 #x\n2\n" << 0 << 7 << 2;
    QTest::newRow("last line without a line end") << "1\n2" << 0 << 3 << 2;
    QTest::newRow("CR LF lines") << "1\r\n2\r\n#\r\n" << 0 << 6 << 2;
    // The search starts at byte 3, past the "#h" line, so neither that comment nor its line is
    // counted. With no other comment, the answer is the size, 7, after 2 lines.
    QTest::newRow("from the middle") << "#h\n1\n2\n" << 3 << 7 << 2;
    // Long texts: the comment line at and around the edges of the 64-byte steps.
    const QString Row = QString(9, '7') + "\n"; // 10 bytes
    // The comment starts at byte Pad + 1 + 10 * Rows, so the four row counts cover bytes 61 to 66,
    // 71 to 76, 121 to 126 and 131 to 136. With 6 rows and a pad of 3 it is byte 64: the '#' opens
    // the second step while the line feed that makes it a comment is the last byte of the first.
    for (const int Rows : {6, 7, 12, 13}) {
        for (const int Pad : {0, 1, 2, 3, 4, 5}) {
            const QString Text = QString(Pad, '5') + "\n" + Row.repeated(Rows) + "#c\n9\n";
            // The pad makes up a line of its own, even when it is empty, hence one line more than
            // Rows.
            QTest::addRow("comment at byte %d", Pad + 1 + 10 * Rows) << Text << 0 << Pad + 1 + 10 * Rows << Rows + 1;
        }
    }
    QTest::newRow("long, no comment") << Row.repeated(20) + "12" << 0 << 202 << 21;
    // Line feeds counted over many steps: every byte one (the most a step can count), and
    // rows; the counts must not wrap however many steps they run over.
    QTest::newRow("100,000 line feeds, then a comment") << QString(100'000, '\n') + "#c\n" << 0 << 100'000 << 100'000;
    // Starting at 30,001 leaves 100,000 - 30,001 = 69,999 line feeds before the comment, and the
    // start is not a multiple of 64, so the steps do not line up with the beginning of the text.
    QTest::newRow("100,000 line feeds from the middle") << QString(100'000, '\n') + "#c\n" << 30'001 << 100'000 << 69'999;
    QTest::newRow("5,000 rows, no comment") << Row.repeated(5'000) + "12" << 0 << 50'002 << 5'001;
}

void TestRecordText::commentLineFound()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, found);
    QFETCH(int, lines);
    const std::string Text = text.toStdString();
    // 99 is a wrong count on purpose: the search has to set Lines, not add to it, even when the
    // answer is 0.
    std::size_t Lines = 99;
    QCOMPARE(FindCommentLine(Text, static_cast<std::size_t>(pos), Lines), static_cast<std::size_t>(found));
    QCOMPARE(Lines, static_cast<std::size_t>(lines));
}

// With room 10 and from 7, three later rows fit (7 to 9) and the other six of the nine need space
// elsewhere. With from 6 and only 3 first rows, rows 3 to 5 stay unfilled and must not show up in
// the joined table.
void TestRecordText::cellTable_laterRowsInTheRoom_data()
{
    // Two threads' tables: the later one writes its rows into the first one's room from a
    // row on, which the first may not fill, and which may be too small for the later rows.
    QTest::addColumn<int>("room");     // the first table's room for rows
    QTest::addColumn<int>("from");     // the row the later table's rows start at
    QTest::addColumn<int>("first");    // rows the first table reads
    QTest::addColumn<int>("later");    // rows the later table reads
    QTest::newRow("rows right after") << 10 << 4 << 4 << 6;
    QTest::newRow("fewer rows than the room before") << 10 << 6 << 3 << 4;
    QTest::newRow("later rows beyond the room") << 10 << 7 << 7 << 9;
    QTest::newRow("no room at all") << 5 << 5 << 5 << 2;
    QTest::newRow("no later rows") << 8 << 3 << 3 << 0;
}

// Rows carry their origin in their values: the first table's run from 0 with a negative second
// cell, the later table's from 100 with a second cell ending in .5. A row lost, doubled or put in
// the wrong place therefore fails the comparison at the end.
void TestRecordText::cellTable_laterRowsInTheRoom()
{
    QFETCH(int, room);
    QFETCH(int, from);
    QFETCH(int, first);
    QFETCH(int, later);
    TCellTable Main(2, static_cast<std::size_t>(room), TCellRules{});
    // Built on Main and a start row, so Main has to exist first and stay in place while Later
    // writes into its room.
    TCellTable Later(Main, static_cast<std::size_t>(from));
    // The later table's rows first (as the other thread may well be ahead), some the quick
    // way and some cell by cell, one with a word.
    for (int I = 0; I < later; ++I) {
        const std::string Row = std::to_string(100 + I) + "\t" + (I == 1 ? "x" : std::to_string(I) + ".5") + "\n";
        const char *P = Row.data();
        if (I % 2 == 0) {
            QVERIFY(Later.AddTabNumberRow(P, Row.data() + Row.size()));
        } else {
            const std::string_view Cells[2] = {std::string_view(Row).substr(0, 3), std::string_view(Row).substr(4, Row.size() - 5)};
            Later.AddRow(Cells, 2);
        }
    }
    for (int I = 0; I < first; ++I) {
        const std::string Row = std::to_string(I) + "\t-" + std::to_string(I) + "\n";
        const char *P = Row.data();
        QVERIFY(Main.AddTabNumberRow(P, Row.data() + Row.size()));
    }
    // Appending puts the later rows directly after those Main really has and leaves Later empty,
    // as the next two checks require.
    Main.Append(Later);
    QCOMPARE(Main.Rows(), static_cast<std::size_t>(first + later));
    QCOMPARE(Later.Rows(), std::size_t(0));
    TRecordTable Table;
    // Finish is given a table whose columns are already there and named; it fills in their values
    // and the row count.
    Table.Columns.resize(2);
    Table.Columns[0].Name = "a";
    Table.Columns[1].Name = "b";
    std::vector<std::string> Notes;
    // The text columns are decided before Finish hands the values over. The word in the second
    // column does not cost it its numbers: the other rows keep theirs and the word's place becomes
    // NaN.
    Main.DecideTextColumns({0, 0});
    Main.Finish(Table, Notes, std::string());
    QCOMPARE(Table.Rows, static_cast<std::size_t>(first + later));
    for (int I = 0; I < first + later; ++I) {
        const bool IsLater = I >= first;
        // K is the row's index within its own table. With 4 first rows, row 6 is the later table's
        // K = 2, so 102 and 2.5 are expected; row 5 is K = 1, the one with the word.
        const int K = IsLater ? I - first : I;
        QCOMPARE(Table.Columns[0].Values[static_cast<std::size_t>(I)], double(IsLater ? 100 + K : K));
        const double B = Table.Columns[1].Values[static_cast<std::size_t>(I)];
        if (IsLater && K == 1)
            QVERIFY(std::isnan(B));
        else
            QCOMPARE(B, IsLater ? K + 0.5 : -double(K));
    }
}

void TestRecordText::commentLineFoundAsLineByLine()
{
    // Random texts of short lines, some starting with '#', some '#' inside lines: the
    // block-wise search agrees with walking the lines one by one from every start.
    std::mt19937 Gen(7);
    // The order matters: even rounds draw from the first three characters only, which makes
    // comment lines and empty lines frequent, and odd rounds use all six.
    const char Alphabet[] = {'1', '#', '\n', '\r', ' ', '\t'};
    for (int Round = 0; Round < 200; ++Round) {
        std::string Text;
        const int Size = static_cast<int>(Gen() % 300);
        for (int I = 0; I < Size; ++I)
            Text += Alphabet[Gen() % (Round % 2 ? 6 : 3)];
        // The end of the text is tried as a start too when it follows a line feed or the text is
        // empty; the answer there is the size and 0 lines.
        for (std::size_t Pos = 0; Pos <= Text.size(); ++Pos) {
            // Only a LF begins a new line for this search. A '#' after a lone CR is inside a line,
            // although NextTextLine would end a line at that CR.
            if (Pos > 0 && Text[Pos - 1] != '\n')
                continue; // only line starts
            std::size_t WantAt = Pos, WantLines = 0;
            // The reference walk: for "1\n2\n#" it goes from 0 to 2 to 4, counts 2 lines and stops
            // on the '#'. A last line without a LF takes it to the size and still counts.
            while (WantAt < Text.size() && Text[WantAt] != '#') {
                const std::size_t Lf = Text.find('\n', WantAt);
                WantAt = Lf == std::string::npos ? Text.size() : Lf + 1;
                ++WantLines;
            }
            std::size_t Lines = 0;
            const std::size_t At = FindCommentLine(Text, Pos, Lines);
            if (At != WantAt || Lines != WantLines)
                QFAIL(qPrintable(QString("text %1 from %2: found %3 (want %4), %5 lines (want %6)")
                                     .arg(QString::fromStdString(Text).toHtmlEscaped())
                                     .arg(Pos).arg(At).arg(WantAt).arg(Lines).arg(WantLines)));
        }
    }
}

void TestRecordText::plainDecimalsReadAsAFullParse()
{
    // The quick way for plain decimals gives the very double a full parse gives, or declines.
    // Each number alone, and followed by more of a row (where it is read a word at a time).
    auto SameIn = [](const std::string &Text) {
        double Quick = 0.0, Full = 0.0;
        const char *P = Text.data();
        // P is moved past what was read, so it shows both how far the quick way got and, when it
        // declines, that it consumed nothing.
        const bool Taken = ParsePlainDecimal(P, Text.data() + Text.size(), Quick);
        const auto R = fast_float::from_chars(Text.data(), Text.data() + Text.size(), Full);
        if (!Taken)
            return P == Text.data(); // declined: nothing read
        // The bytes are compared because == calls -0.0 and 0.0 equal and would miss a lost sign.
        // The end has to match as well, so that the rest of the row is read from the same place.
        return R.ec == std::errc() && P == R.ptr && std::memcmp(&Quick, &Full, sizeof Quick) == 0;
    };
    // The added texts change where the number ends. With "e5" behind it, "277.82" becomes
    // 27782000, so a quick way that stops at the 'e' and reports 277.82 fails; it has to read the
    // exponent or decline.
    auto Same = [&](const std::string &Text) {
        return SameIn(Text) && SameIn(Text + "\t-12.75\t0.5\t1e3\r\n") && SameIn(Text + "e5\t1234567890123\n") &&
               SameIn(Text + "x\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t");
    };
    // Picked for the edges: 9007199254740993 is 2^53 + 1, which no double holds, while whole
    // numbers of up to 15 digits are all exact. Texts such as "-", "." and a tab hold no number,
    // so the quick way has to decline them.
    for (const char *Text : {"-51.03", "277.82", "0.1", "0.3", "-0.0", "5.", "123456789012345", "9007199254740993",
                             "1234567890123456", "1.5e3", "nan", "-", ".", "0.000000000000001", "99999999999999.9",
                             "12345678", "1234567.1234567", "0.12345678", ".5", "-.25", "-0.", "00000007.5", "1.", "\t"})
        QVERIFY2(Same(Text), Text);
    std::mt19937_64 Random(20261217);
    for (int I = 0; I < 200000; ++I) {
        const int Digits = 1 + static_cast<int>(Random() % 15);
        const int Frac = static_cast<int>(Random() % static_cast<unsigned>(Digits + 1));
        std::string Text = (Random() % 2) ? "-" : "";
        for (int D = 0; D < Digits; ++D) {
            // The point goes in before the digit at Digits - Frac: 5 digits with 2 of them in the
            // fraction give "ddd.dd". With Frac 0 that index is never reached and no point is
            // written; with Frac equal to Digits it is the first, which gets a "0." in front.
            if (D == Digits - Frac)
                Text += D == 0 ? "0." : ".";
            Text += static_cast<char>('0' + Random() % 10);
        }
        QVERIFY2(Same(Text), Text.c_str());
    }
}

// Runs without a GUI application, so no display is needed. The class with Q_OBJECT is declared in
// a .cpp, hence the .moc include after it, which brings in its meta-object code.
QTEST_GUILESS_MAIN(TestRecordText)
#include "tst_recordtext.moc"
