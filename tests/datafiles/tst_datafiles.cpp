/*
 * Tests four readers of plain-text number tables by handing them small made-up texts and comparing
 * what comes out. A text reaches a reader either through a file in a temporary folder or as a
 * buffer of bytes; the test then looks at the records, the error, the ignored rows or the progress
 * reports. The filling tests go one step further: they set scale, offsets or age window on the
 * loaded reader, call FillSeries, and compare the points of a chart series. Expected results are
 * worked out by hand, by a second, simpler parser in this program, or by loading the same bytes
 * another way. The data tables name a reader by a small number, which MakeReader and HeaderOf must
 * read alike.
 */
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "TestUtil.h"
#include "qxErrors.h"

// QTest::addColumn and QFETCH pass their values through Qt's metatype system, so std::string is
// declared to it before a table uses the type.
Q_DECLARE_METATYPE(std::string)

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>

namespace {

using Points = std::vector<std::pair<double, double>>;

// Copies the points out as plain pairs, so that a test can compare a whole series with a braced
// list in one QCOMPARE. Pairs in a vector are compared with ==, without the tolerance QCOMPARE
// gives to single doubles.
Points PointsOf(const TLineSeries &S)
{
    // The copy also outlives the next fill, so points of one fill can be compared with those of a
    // later one.
    Points P;
    for (const TChartPoint &Pt : S.Points())
        P.emplace_back(Pt.X, Pt.Y);
    return P;
}

const std::string Co2Header = "Synthetic CO2 record\nfor tests\n\nDepth  Ice age  Air age  CO2 (ppmv)\n";
const std::string DeltaTTitle = "Depth corrected\tIce age (GT4)\tdeut\tdeltaTS";
const std::string DustTitle = "Ice age (GT4)\tDust Conc (ppm)";
const std::string VolcanoTitle = "age (yr)\ttotal sulfate (ppb)\tvolcanic sulfate";

// Loads Text, written to a file in a fresh folder, into Reader.
template <class R> void Load(R &Reader, const std::string &Text, const QTemporaryDir &Dir, const char *Name = "d.txt")
{
    // The file is written anew at each call, so a second Load with the same folder and name
    // replaces the text of the first.
    testutil::WriteFile(Dir.filePath(Name), Text);
    Reader.LoadFromFile(Dir.filePath(Name).toStdString());
}

// Kind is the number in the "kind" column of the data tables: 0, 1 and 2 have cases of their own
// and any other value gives the volcano reader. HeaderOf switches on the same numbers, so a new
// reader needs a case in both.
std::unique_ptr<TqxDatafile> MakeReader(int Kind)
{
    switch (Kind) {
    case 0:
        return std::make_unique<TqxVostok_icecore_co2_file>();
    case 1:
        return std::make_unique<TqxVostok_icecore_deltaT_file>();
    case 2:
        return std::make_unique<TqxVostok_icecore_dustnat_file>();
    default:
        return std::make_unique<TqxGreenland_volcano_file>();
    }
}

// What a load gave: every value of every record, or the error's full text.
std::string LoadOutcome(TqxDatafile &F, const std::function<void()> &Load)
{
    // The result gathers error and records in one string, so that two loads can be compared with a
    // single QCOMPARE. After an error the records kept from before it are still appended, and a
    // difference in those shows too.
    std::string Out;
    try {
        Load();
    } catch (const EqxError &E) {
        Out = std::string("error: ") + E.what() + " | line " + std::to_string(E.Line()) + " | ";
    }
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // strings mean equal values. A blank parts the columns and a line feed ends each record.
    for (int I = 0; I < F.RecordCount(); ++I)
        for (int C = 0; C < F.ColumnCount(); ++C)
            Out += QString::number(F.Value(I, C), 'g', 17).toStdString() + (C + 1 < F.ColumnCount() ? " " : "\n");
    return Out;
}

// The records a text's rows make, found the plain way: the text ends at a byte 26, lines end
// at LF, CR LF or CR, fields are split at spaces and tabs, a row of exactly Columns fields is a
// record, and each field (after an optional sign) is read by std::from_chars. For texts
// whose rows are all numbers; the header is the caller's.
std::vector<double> SplitRecords(std::string Text, int Columns)
{
    // Cut before splitting, so a row broken off by the byte 26 keeps the fields in front of it: "6
    // 7 8 9.25" followed by that byte is still a row of four.
    if (const std::size_t Z = Text.find('\x1a'); Z != std::string::npos)
        Text.resize(Z);
    std::vector<double> Values;
    std::size_t At = 0;
    while (At < Text.size()) {
        std::size_t Stop = Text.find_first_of("\r\n", At);
        // The last line may have no line end; it then stops at the end of the text and is split
        // like the others.
        if (Stop == std::string::npos)
            Stop = Text.size();
        std::vector<std::string> Fields;
        std::size_t F = At;
        while (F < Stop) {
            // The search for a non-blank also stops at a line end, which is how blanks at the end
            // of a row are noticed. In "1 2 \n" the search after the 2 finds the line feed at
            // index 4, which equals Stop, and the row is done.
            const std::size_t B = Text.find_first_not_of(" \t", F);
            if (B == std::string::npos || B >= Stop)
                break;
            std::size_t E = Text.find_first_of(" \t", B);
            // For the last field of a line the next blank may lie in a later line or not exist at
            // all; the field then ends where the line does.
            if (E == std::string::npos || E > Stop)
                E = Stop;
            Fields.push_back(Text.substr(B, E - B));
            F = E;
        }
        // Rows of another length are dropped before their fields are converted. Blank lines have
        // no fields and drop out the same way.
        if (static_cast<int>(Fields.size()) == Columns) {
            for (const std::string &Field : Fields) {
                // std::from_chars does not accept a leading plus, so either sign is stepped over
                // and a minus is applied afterwards.
                const bool Sign = Field[0] == '-' || Field[0] == '+';
                double V = 0.0;
                // Both checks are needed: Ec reports text that is no number or is out of range,
                // while Ptr short of the end means that characters were left over, as in "8q".
                // Texts for this parser must therefore hold only numbers a double can represent in
                // range.
                const auto [Ptr, Ec] = std::from_chars(Field.data() + (Sign ? 1 : 0), Field.data() + Field.size(), V);
                if (Ec != std::errc() || Ptr != Field.data() + Field.size())
                    QTest::qFail(("not a number in the table: " + Field).c_str(), __FILE__, __LINE__);
                // Negating also turns a zero into -0.0, which matters because CompareWithSplit
                // compares the bits and would tell it from 0.0.
                Values.push_back(Field[0] == '-' ? -V : V);
            }
        }
        // A CR and the LF after it are taken together as one line end, while two LFs in a row take
        // two turns of the loop with an empty line between. Each turn passes at least one byte or
        // reaches the end, so the loop comes to a stop.
        At = Stop;
        if (At < Text.size() && Text[At] == '\r')
            ++At;
        if (At < Text.size() && Text[At] == '\n')
            ++At;
    }
    return Values;
}

// The header each reader skips, and its column count.
std::string HeaderOf(int Kind)
{
    // The texts returned end with a line end, so rows can be appended directly. Kind 1 has a line
    // of notes before its title, while kinds 2 and 3 start with the title itself.
    switch (Kind) {
    case 0:
        return Co2Header;
    case 1:
        return "notes\n" + DeltaTTitle + "\n";
    case 2:
        return DustTitle + "\n";
    default:
        return VolcanoTitle + "\n";
    }
}

// Loads Rows after the reader's header from a buffer of exactly their bytes and compares
// every value, bit for bit, with SplitRecords.
void CompareWithSplit(int Kind, const std::string &Rows)
{
    // A failed check in here returns from this helper only, not from the test that called it. A
    // caller that loops has to ask QTest::currentTestFailed() itself.
    const std::unique_ptr<TqxDatafile> F = MakeReader(Kind);
    const std::string Text = HeaderOf(Kind) + Rows;
    // The array has exactly as many bytes as the text and no terminating zero, unlike a
    // std::string. A reader that looks one byte too far leaves the allocation, which a memory
    // checker can report.
    const std::unique_ptr<char[]> Bytes(new char[Text.size()]);
    std::copy(Text.begin(), Text.end(), Bytes.get());
    F->LoadFromBuffer(Bytes.get(), Text.size(), "rows.txt");
    // SplitRecords gets the rows without the header, since the words of a header are no numbers to
    // it. The column count comes from the reader, so the same code serves tables of two, three and
    // four columns.
    const std::vector<double> Expected = SplitRecords(Rows, F->ColumnCount());
    // The counts are compared first because the loop below asks the reader for as many values as
    // were expected.
    QCOMPARE(static_cast<std::size_t>(F->RecordCount() * F->ColumnCount()), Expected.size());
    for (std::size_t I = 0; I < Expected.size(); ++I) {
        // Expected is one flat list, row after row. With four columns its value 6 belongs to
        // record 6 / 4 = 1 and column 6 % 4 = 2.
        const double Got = F->Value(static_cast<int>(I) / F->ColumnCount(), static_cast<int>(I) % F->ColumnCount());
        // memcmp is used instead of QCOMPARE, which allows doubles a small relative difference and
        // holds -0.0 equal to 0.0. Here a last bit rounded the wrong way must fail.
        QVERIFY2(std::memcmp(&Got, &Expected[I], sizeof Got) == 0,
                 qPrintable(QString("value %1: read %2, expected %3")
                                .arg(I)
                                .arg(Got, 0, 'g', 17)
                                .arg(Expected[I], 0, 'g', 17)));
    }
}

} // namespace

// Qt Test calls the private slots as tests. A slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row and gets the row's values through
// QFETCH. Reader, chart and folder are local to each test, so no run depends on another.
class TestDatafiles : public QObject {
    Q_OBJECT
private slots:
    // Loading and the line rules
    void co2Layout_data();
    void co2Layout();
    void lineEnds_giveTheSameRecords_data();
    void lineEnds_giveTheSameRecords();
    void loadTwice_doublesRecords();
    void fill_columnsReadWhereTheyAre_data();
    void fill_columnsReadWhereTheyAre();
    void loadAgain_keepsTheRecordsSeriesRead();
    void badNumber_namesFileAndLine_keepsEarlierRecords();
    void titleOfFourWords_stopsTheLoad();
    void missingFile_namesFileAndFolder();
    void emptyName_withoutFile_raisesFileNotOpen();
    void titleLine_mustMatchExactly_data();
    void titleLine_mustMatchExactly();
    // Filling series
    void fill_appliesScaleAndOffsets();
    void fill_co2Quantities_data();
    void fill_co2Quantities();
    void fill_differenceSkipsEqualX();
    void fill_emptiesSeriesAndKeepsOrder();
    void fill_deltaTQuantities();
    void fill_dustQuantities();
    void fill_volcanoQuantities();
    void fill_ageWindow();
    // Loading from memory, and refills that change nothing
    void loadFromBuffer_sameAsFile_data();
    void loadFromBuffer_sameAsFile();
    void fill_sameFillAgain_leavesSeriesAlone();
    void numbers_readExactlyAsFromChars();
    void rows_readAsSplitAndFromChars_data();
    void rows_readAsSplitAndFromChars();
    void lastNumber_readUpToTheEndOfTheBytes();
    void badNumber_afterManyRows_keepsTheRowsBefore();
    void largeText_readAsInOrder_data();
    void largeText_readAsInOrder();
    void largeFile_readAsItsBytes_data();
    void largeFile_readAsItsBytes();
    void progress_endsWhereTheTextEnds_data();
    void progress_endsWhereTheTextEnds();

    void fill_tellsWhyNoPoints_data();
    void fill_tellsWhyNoPoints();
    void fill_tellsTransformAndDrawsUnstretched_data();
    void fill_tellsTransformAndDrawsUnstretched();
    void rowsOfAnotherFieldCount_areCounted_data();
    void rowsOfAnotherFieldCount_areCounted();
};

void TestDatafiles::co2Layout_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("records");
    QTest::newRow("free text, blank, titles, three rows")
        << Co2Header + "149.1\t5679\t2342\t284.7\n173.1 6828 3634 272.8\n177.4\t7043\t3833\t8\n"
        << 3;
    // A line of only blanks and tabs counts as the blank line. There is no title line here, so the
    // row right after it must already be the first record.
    QTest::newRow("data right after the blank line") << std::string("text\n \t\n1 2 3 4\n5 6 7 8\n") << 2;
    // Without a blank line the header never ends, so even well-formed rows give no records, and no
    // error either.
    QTest::newRow("no blank line") << std::string("text\n1 2 3 4\n5 6 7 8\n") << 0;
    QTest::newRow("blank line is the last") << std::string("text\n\n") << 0;
    // Only the row of exactly four fields counts; the three-field and five-field rows around it
    // neither stop the load nor make records.
    QTest::newRow("rows of three or five numbers ignored") << Co2Header + "1 2 3\n1 2 3 4 5\n1 2 3 4\n" << 1;
    QTest::newRow("last line without line end") << Co2Header + "1 2 3 4\n5 6 7 8" << 2;
    QTest::newRow("empty lines at the end") << Co2Header + "1 2 3 4\n\n\n" << 1;
    // The literal is split after \x1a because a hex escape takes in every hex digit that follows:
    // written together, the 5 would become part of the escape.
    QTest::newRow("Ctrl-Z ends the file") << Co2Header + "1 2 3 4\n\x1a"
                                                         "5 6 7 8\n"
                                          << 1;
    QTest::newRow("empty file") << std::string() << 0;
}

void TestDatafiles::co2Layout()
{
    QFETCH(std::string, text);
    QFETCH(int, records);
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, text, Dir);
    QCOMPARE(F.RecordCount(), records);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    // A point that was there before the fill has to go. Without it, the rows that expect 0 records
    // could not show that a fill without data empties the series.
    S->AddXY(1, 1);
    F.FillSeries(S, "CO2", "Depth");
    QCOMPARE(S->Count(), records);
}

void TestDatafiles::lineEnds_giveTheSameRecords_data()
{
    QTest::addColumn<std::string>("eol");
    QTest::newRow("LF") << std::string("\n");
    QTest::newRow("CR LF") << std::string("\r\n");
    QTest::newRow("CR") << std::string("\r");
}

void TestDatafiles::lineEnds_giveTheSameRecords()
{
    QFETCH(std::string, eol);
    QTemporaryDir Dir;
    TqxVostok_icecore_deltaT_file F;
    // This reader starts at its title line, so the blank line between the notes and the title must
    // not be taken for the end of the header. The same line end is used throughout the text, in
    // the header as well as in the rows.
    Load(F, "notes" + eol + eol + DeltaTTitle + eol + "0\t0\t-438\t0.00" + eol + "10\t200\t-440.5\t-0.35" + eol, Dir);
    QCOMPARE(F.RecordCount(), 2);
    QCOMPARE(F.Record(1).Deut, -440.5);
    QCOMPARE(F.Record(1).DeltaTS, -0.35);
}

void TestDatafiles::loadTwice_doublesRecords()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_dustnat_file F;
    Load(F, DustTitle + "\n1000 0.5\n2000 0.25\n", Dir);
    // An empty name reads the file of the earlier load again. Records are appended, not replaced,
    // so the two rows become four and record 2 is the first row once more.
    F.LoadFromFile("");
    QCOMPARE(F.RecordCount(), 4);
    QCOMPARE(F.Record(2).IceAge, 1000.0);
}

void TestDatafiles::fill_columnsReadWhereTheyAre_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("y");
    QTest::addColumn<std::string>("x");
    QTest::addColumn<bool>("ageWindow");
    QTest::addColumn<bool>("shared");
    // Rising repeats the depth 110: equal neighbours are still in order, and only a real decrease,
    // as in Falling, rules out reading in place.
    const std::string Rising = Co2Header + "100 1000 400 280\n110 1100 480 270\n110 1300 700 260\n";
    const std::string Falling = Co2Header + "120 1000 400 280\n110 1100 480 270\n100 1300 700 260\n";
    // A quantity that is a column, against x with a value in every record that never
    // decreases, is read where the records are; rates, computed quantities, an age window
    // and falling x make points of the series' own.
    QTest::newRow("CO2 against depth") << Rising << std::string("CO2") << std::string("Depth") << false << true;
    QTest::newRow("CO2 against air age") << Rising << std::string("CO2") << std::string("Age_of_Air") << false
                                         << true;
    QTest::newRow("ice age against depth") << Rising << std::string("Age_of_Ice") << std::string("Depth") << false
                                           << true;
    QTest::newRow("a rate") << Rising << std::string("DeltaDepth") << std::string("Age_of_Ice") << false << false;
    QTest::newRow("computed") << Rising << std::string("DeltaAge") << std::string("Depth") << false << false;
    QTest::newRow("age window") << Rising << std::string("CO2") << std::string("Depth") << true << false;
    QTest::newRow("falling depth") << Falling << std::string("CO2") << std::string("Depth") << false << false;
}

// A series read in place has a point per record, scaled and offset as a copy is.
void TestDatafiles::fill_columnsReadWhereTheyAre()
{
    QFETCH(std::string, text);
    QFETCH(std::string, y);
    QFETCH(std::string, x);
    QFETCH(bool, ageWindow);
    QFETCH(bool, shared);
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, text, Dir);
    F.XOffset = 5.0;
    // A negative scale turns the order of the y values round: CO2 values 280, 270 and 260 become
    // -559, -539 and -519. The greatest y drawn then comes from the smallest value in the column,
    // which the check of Extent below depends on.
    F.YScale = -2.0;
    F.YOffset = 1.0;
    // The window takes in all the ice ages in the text, 1000 to 1300, so no record is left out.
    // That the series gets points of its own is due to the window being set at all.
    if (ageWindow) {
        F.AgeMin = 0.0;
        F.AgeMax = 5000.0;
    }
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, y, x);
    QCOMPARE(S->SharesColumns(), shared);
    // A series that reads the records in place holds no point storage itself, while one with its
    // own points holds some, so the two checks must agree in each row.
    QCOMPARE(S->HeldBytes() == 0, shared);
    const Points Read = PointsOf(*S);
    if (shared) {
        QCOMPARE(static_cast<int>(Read.size()), F.RecordCount());
        for (int I = 0; I < F.RecordCount(); ++I) {
            // The column numbers follow the file: depth 0, ice age 1, air age 2, CO2 3. The y
            // lookup below knows only CO2 and ice age, so a new shared row with another y needs a
            // case there.
            QCOMPARE(Read[static_cast<std::size_t>(I)].first, F.Value(I, x == "Depth" ? 0 : x == "Age_of_Ice" ? 1 : 2) + 5.0);
            const double Column = F.Value(I, y == "CO2" ? 3 : 1);
            QCOMPARE(Read[static_cast<std::size_t>(I)].second, Column * -2.0 + 1.0);
        }
        double Top = -1e300;
        for (const auto &P : Read)
            Top = std::max(Top, P.second);
        QCOMPARE(S->Extent(false).Max, Top);
    }
}

void TestDatafiles::loadAgain_keepsTheRecordsSeriesRead()
{
    // A series reading the records where they are keeps them when the file is loaded again
    // (which appends); a new fill then reads the new records.
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, Co2Header + "100 1000 400 280\n110 1100 480 270\n", Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "CO2", "Age_of_Air");
    QVERIFY(S->SharesColumns());
    // Appending could move or lengthen the columns the series is reading. The next two checks see
    // that the reader has the new records while the series still shows its two points.
    F.LoadFromFile("");
    QCOMPARE(F.RecordCount(), 4);
    QCOMPARE(PointsOf(*S), (Points{{400, 280}, {480, 270}}));
    // Series and quantities are the same as in the first fill, but the added records make it a
    // real refill. The air ages now run 400, 480, 400, 480.
    F.FillSeries(S, "CO2", "Age_of_Air");
    QCOMPARE(S->Count(), 4);
    QVERIFY(!S->SharesColumns()); // the ages fall after the first two records
}

void TestDatafiles::badNumber_namesFileAndLine_keepsEarlierRecords()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    try {
        Load(F, Co2Header + "1 2 3 4\n5 6 7 1,5\n9 10 11 12\n", Dir, "vostok_icecore_co2.txt");
        QFAIL("no error raised");
    } catch (const EConvertError &E) {
        QCOMPARE(E.Message(), std::string("'1,5' is not a valid floating point value"));
        QCOMPARE(E.Line(), 6);
        QCOMPARE(std::string(E.what()), Dir.filePath("vostok_icecore_co2.txt").toStdString() +
                                            ", line 6: '1,5' is not a valid floating point value");
    }
    QCOMPARE(F.RecordCount(), 1);
    // The error in the row delivered by the header names that row's line.
    TqxVostok_icecore_co2_file G;
    try {
        Load(G, "x\n\n1 2 3 a\n", Dir);
        QFAIL("no error raised");
    } catch (const EConvertError &E) {
        QCOMPARE(E.Line(), 3);
    }
}

void TestDatafiles::titleOfFourWords_stopsTheLoad()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    // After the blank line four words look just like a row of four fields, so "Depth" is converted
    // as a number and fails. The title in Co2Header avoids this by having seven words.
    QVERIFY_THROWS_EXCEPTION(EConvertError, Load(F, "text\n\nDepth Ice Air CO2\n1 2 3 4\n", Dir));
    QCOMPARE(F.RecordCount(), 0);
}

void TestDatafiles::missingFile_namesFileAndFolder()
{
    QTemporaryDir Dir;
    const QString Old = QDir::currentPath();
    // The file is asked for by bare name, so the reader looks in the current folder; that is set
    // to the empty temporary one, where the file cannot exist.
    QDir::setCurrent(Dir.path());
    TqxGreenland_volcano_file F;
    std::string What;
    // Starts at 0 so that a load which raises nothing fails the check of the code below.
    int Code = 0;
    try {
        F.LoadFromFile("Greenland_volcano.txt");
    } catch (const EInOutError &E) {
        What = E.what();
        Code = E.ErrorCode();
    }
    // Put back before the checks, because a failing QCOMPARE leaves the function at once. The
    // later tests would then run in a folder that is deleted along with Dir.
    QDir::setCurrent(Old);
    QCOMPARE(Code, 2);
    // The path is resolved through canonicalPath because a temporary folder may be reached through
    // a symbolic link, while the current folder is reported by its real path.
    QCOMPARE(What, "Greenland_volcano.txt: File not found (looked for in the folder " +
                       QDir(Dir.path()).canonicalPath().toStdString() + ")");
}

void TestDatafiles::emptyName_withoutFile_raisesFileNotOpen()
{
    TqxVostok_icecore_co2_file F;
    try {
        // Nothing was loaded before, so there is no earlier name for the empty one to stand for,
        // and the load has to raise an error.
        F.LoadFromFile("");
        QFAIL("no error raised");
    } catch (const EInOutError &E) {
        QCOMPARE(E.ErrorCode(), 103);
    }
}

void TestDatafiles::titleLine_mustMatchExactly_data()
{
    QTest::addColumn<std::string>("title");
    QTest::addColumn<int>("records");
    QTest::newRow("exact") << DeltaTTitle << 2;
    // Blanks and tabs around the title are ignored; the two rows below show that inside it a blank
    // does not pass for a tab and that case matters. A title that is not recognised leaves the
    // whole text as header, with no records and no error.
    QTest::newRow("blanks and tabs around") << " \t" + DeltaTTitle + "  \t" << 2;
    QTest::newRow("blank for a tab") << std::string("Depth corrected Ice age (GT4)\tdeut\tdeltaTS") << 0;
    QTest::newRow("capital D") << std::string("Depth corrected\tIce age (GT4)\tdeut\tDeltaTS") << 0;
}

void TestDatafiles::titleLine_mustMatchExactly()
{
    QFETCH(std::string, title);
    QFETCH(int, records);
    QTemporaryDir Dir;
    TqxVostok_icecore_deltaT_file F;
    Load(F, "free text\n" + title + "\n1 2 3 4\n5 6 7 8\n", Dir);
    QCOMPARE(F.RecordCount(), records);
    // Here the title is the last line and has no line end. It must be accepted as the end of the
    // header without a row behind it.
    TqxVostok_icecore_deltaT_file Last;
    Load(Last, "free text\n" + DeltaTTitle, Dir);
    QCOMPARE(Last.RecordCount(), 0);
}

void TestDatafiles::fill_appliesScaleAndOffsets()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, Co2Header + "1 5 4 3\n2 7 6 3\n", Dir);
    F.YScale = 2;
    F.YOffset = 10;
    F.XOffset = 100;
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "CO2", "Age_of_Ice");
    // Scale comes before offset: 3 * 2 + 10 = 16, and the ages 5 and 7 move to 105 and 107. Both
    // records have the same CO2, so only x tells the points apart.
    QCOMPARE(PointsOf(*S), (Points{{105, 16}, {107, 16}}));
    // The rate divides by the unshifted x difference: (2 - 1) * 100 / (7 - 5) = 50.
    F.FillSeries(S, "DeltaDepth", "Age_of_Ice");
    // The rate of 50 is scaled like any other value, 50 * 2 + 10 = 110, and stands at the later
    // record's x, 7 + 100 = 107. The first record has none before it and gives no point.
    QCOMPARE(PointsOf(*S), (Points{{107, 110}}));
    QCOMPARE(F.LastYType, std::string("DeltaDepth"));
    QCOMPARE(F.LastSeries, S);
}

void TestDatafiles::fill_co2Quantities_data()
{
    QTest::addColumn<std::string>("y");
    QTest::addColumn<std::string>("x");
    QTest::addColumn<QList<double>>("ys");
    // Names of quantities and of x are matched without regard to case, which the mixed spellings
    // in this table check.
    QTest::newRow("CO2 against depth") << std::string("co2") << std::string("DEPTH") << QList<double>{280, 270, 260};
    QTest::newRow("ages") << std::string("Age_of_Ice") << std::string("Age_of_Air") << QList<double>{1000, 1100, 1300};
    QTest::newRow("air age") << std::string("AGE_OF_AIR") << std::string("depth") << QList<double>{400, 480, 700};
    // Ice age minus air age within one record, so there is a value for each record: 1000 - 400 =
    // 600, 1100 - 480 = 620, 1300 - 700 = 600.
    QTest::newRow("age difference") << std::string("DeltaAge") << std::string("Depth") << QList<double>{600, 620, 600};
    // The depth difference is multiplied by 100 and divided by the difference of the chosen x,
    // here depth itself: 10 * 100 / 10 = 100. Three records give two rates.
    QTest::newRow("accumulation rate") << std::string("deltadepth") << std::string("Depth") << QList<double>{100, 100};
    QTest::newRow("ice age rate") << std::string("DeltaAgeIce") << std::string("Age_of_Ice") << QList<double>{1, 1};
    // The age rates have no factor: (480 - 400) / 10 = 8 and (700 - 480) / 10 = 22.
    QTest::newRow("air age rate") << std::string("DeltaAgeAir") << std::string("Depth") << QList<double>{8, 22};
    QTest::newRow("unknown quantity") << std::string("volcanic sulfate") << std::string("Depth") << QList<double>{};
}

void TestDatafiles::fill_co2Quantities()
{
    QFETCH(std::string, y);
    QFETCH(std::string, x);
    QFETCH(QList<double>, ys);
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, Co2Header + "100 1000 400 280\n110 1100 480 270\n120 1300 700 260\n", Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, y, x);
    QList<double> Got;
    for (const TChartPoint &P : S->Points())
        Got << P.Y;
    QCOMPARE(Got, ys);
}

void TestDatafiles::fill_differenceSkipsEqualX()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    // The second record repeats the first's ice age; the third is then taken against the first.
    Load(F,
         Co2Header + "100 1000 400 280\n100.01 1000 410 281\n110 1100 480 270\n110.5 1100 490 271\n120 1300 700 260\n",
         Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "DeltaAgeIce", "Age_of_Ice");
    // A rate of the ice age against itself is 1 whichever earlier record it is taken from, so this
    // checks only which points appear and that nothing is divided by zero.
    QCOMPARE(PointsOf(*S), (Points{{1100, 1}, {1300, 1}}));
    F.FillSeries(S, "DeltaDepth", "Age_of_Ice");
    // This shows which record a difference starts from: the first of those with equal x. From
    // depth 110 to 120 over 200 years the rate is 5; taken from the skipped record at 110.5 it
    // would be 4.75.
    QCOMPARE(PointsOf(*S), (Points{{1100, 10}, {1300, (120 - 110) * 100.0 / 200}}));
}

void TestDatafiles::fill_emptiesSeriesAndKeepsOrder()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, Co2Header + "3 30 3 1\n1 10 1 2\n2 20 2 3\n", Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    S->AddXY(-1, -1);
    F.FillSeries(S, "CO2", "Depth");
    // The depths 3, 1, 2 are out of order on purpose. With sorting by x switched off the series
    // keeps the order of the file, and the line is drawn through the records as they stand.
    QCOMPARE(S->XValuesOrder(), loNone);
    QCOMPARE(PointsOf(*S), (Points{{3, 1}, {1, 2}, {2, 3}}));
    QCOMPARE(S->Point(0).Label, std::string());
    QCOMPARE(S->Point(0).Color, clTeeColor);
}

void TestDatafiles::fill_deltaTQuantities()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_deltaT_file F;
    Load(F, "text\n" + DeltaTTitle + "\n0 0 -438 -2\n10 100 -440 -1\n30 400 -446 1\n", Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "scaled_deltaT", "Age_of_Ice");
    // The stretched quantity is the value times 10 plus 250: -2 gives 230, -1 gives 240 and 1
    // gives 260.
    QCOMPARE(PointsOf(*S), (Points{{0, 230}, {100, 240}, {400, 260}}));
    F.FillSeries(S, "DeltaDepth", "Depth");
    // The depth rate has a factor of 10 in this reader, where the CO2 reader has 100: (10 - 0) *
    // 10 / 10 = 10, then (30 - 10) * 10 / 20 = 10.
    QCOMPARE(PointsOf(*S), (Points{{10, 10}, {30, 10}}));
    // The comma makes the fill run before the points are copied. The table has a single age
    // column, and the next fill checks that asking for the air age gives the same points as the
    // ice age.
    const Points AgeOfIce = (F.FillSeries(S, "deut", "Age_of_Ice"), PointsOf(*S));
    F.FillSeries(S, "DEUT", "Age_of_Air");
    QCOMPARE(PointsOf(*S), AgeOfIce);
    F.FillSeries(S, "DeltaT", "depth");
    QCOMPARE(PointsOf(*S), (Points{{0, -2}, {10, -1}, {30, 1}}));
    F.FillSeries(S, "Delta_deltaT", "Age_of_Ice");
    QCOMPARE(PointsOf(*S), (Points{{100, 0.01}, {400, 2.0 / 300}}));
    F.FillSeries(S, "DeltaDeut", "Depth");
    // The plain difference over the depth difference: (-440 + 438) / 10 = -0.2 and (-446 + 440) /
    // 20 = -0.3.
    QCOMPARE(PointsOf(*S), (Points{{10, -0.2}, {30, -0.3}}));
    F.FillSeries(S, "DeltaAgeIce", "Depth");
    QCOMPARE(PointsOf(*S), (Points{{10, 10}, {30, 15}}));
}

void TestDatafiles::fill_dustQuantities()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_dustnat_file F;
    // The rows of one and of three fields between the good ones must be passed over without ending
    // the table, which leaves two records.
    Load(F, "text\n" + DustTitle + "\n1000 0.25\n5\n1 2 3\n1100 0.75\n", Dir);
    QCOMPARE(F.RecordCount(), 2);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "scaled_dust", "Age_of_Ice");
    // This stretch is times 100 plus 200, so 0.25 gives 225 and 0.75 gives 275.
    QCOMPARE(PointsOf(*S), (Points{{1000, 225}, {1100, 275}}));
    F.FillSeries(S, "scaled_dust", "Depth");
    // The table has no depth column. A fill against depth must leave the series empty instead of
    // keeping the points of the fill before.
    QCOMPARE(S->Count(), 0);
    F.FillSeries(S, "DeltaDust", "Age_of_Air");
    QCOMPARE(S->Count(), 1);
    QCOMPARE(S->XValue(0), 1100.0);
    // The rate carries a factor of 10: (0.75 - 0.25) * 10 / 100 = 0.05. It is compared with a
    // tolerance because 0.05 has no exact binary form and the last bit may depend on the order of
    // the steps.
    QVERIFY(qFuzzyCompare(S->YValue(0), 0.05));
    F.FillSeries(S, "Dust", "AGE_OF_AIR");
    QCOMPARE(PointsOf(*S), (Points{{1000, 0.25}, {1100, 0.75}}));
}

void TestDatafiles::fill_volcanoQuantities()
{
    QTemporaryDir Dir;
    TqxGreenland_volcano_file F;
    Load(F, "free text\n" + VolcanoTitle + "\n1000 12.5 0\n1010 30 17.5\n1020 11 0\n", Dir);
    QCOMPARE(F.RecordCount(), 3);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "DeltaTotal", "Age_of_Ice");
    // The sign is the reverse of the other readers' rates, the earlier value minus the later:
    // (12.5 - 30) / 10 = -1.75, then (30 - 11) / 10 = 1.9. Code shared between the readers has to
    // keep this difference.
    QCOMPARE(PointsOf(*S), (Points{{1010, -1.75}, {1020, 1.9}}));
    F.FillSeries(S, "DeltaVolcanic", "Age_of_Air");
    QCOMPARE(PointsOf(*S), (Points{{1010, -1.75}, {1020, 1.75}}));
    F.FillSeries(S, "Volcanic Sulfate", "Age_of_Ice");
    QCOMPARE(PointsOf(*S), (Points{{1000, 0}, {1010, 17.5}, {1020, 0}}));
    F.FillSeries(S, "total sulfate", "Depth");
    QCOMPARE(S->Count(), 0);
}

void TestDatafiles::fill_ageWindow()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, Co2Header + "1 100 50 1\n2 200 150 2\n3 300 250 3\n", Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    // Equal bounds mean no window. All three records stay, although only the second has the ice
    // age 200.
    F.AgeMin = F.AgeMax = 200;
    F.FillSeries(S, "CO2", "Depth");
    QCOMPARE(S->Count(), 3);
    F.AgeMin = 150;
    F.AgeMax = 250;
    F.FillSeries(S, "CO2", "Depth");
    // The ice ages are 100, 200 and 300, of which only 200 lies between 150 and 250. The window
    // goes by age even though the series is drawn against depth.
    QCOMPARE(PointsOf(*S), (Points{{2, 2}}));
}

void TestDatafiles::loadFromBuffer_sameAsFile_data()
{
    // The table holds no expected results: each text is loaded from a file and from memory, and
    // the two outcomes must be the same. Texts that fail are therefore as useful here as texts
    // that load.
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("text");
    QTest::newRow("co2 rows") << 0 << Co2Header + "149.1\t5679\t2342\t284.7\n173.1 6828 3634 272.8\n";
    QTest::newRow("co2 CR LF, no final line end") << 0 << testutil::ToCrLf(Co2Header + "1 2 3 4\n\n5 6 7 8");
    QTest::newRow("co2 CR only") << 0 << std::string("t\r\r1 2 3 4\r\r5 6 7 8\r");
    QTest::newRow("co2 bad field") << 0 << Co2Header + "1 2 3 4\n5 6 7 1,5\n9 10 11 12\n";
    QTest::newRow("co2 bad field in a short row is ignored") << 0 << Co2Header + "1 2 x\n1 2 3 4\n";
    QTest::newRow("co2 Ctrl-Z mid-line") << 0 << Co2Header + "1 2 3 4\n5 6 7 8\x1a 9\n";
    QTest::newRow("co2 signs, exponents, points") << 0 << Co2Header + "+1 -2.5 .5 5.\n1e3 -1E-2 +0.0 -0\n";
    QTest::newRow("co2 overflow") << 0 << Co2Header + "1 2 3 4\n1e400 1 1 1\n";
    QTest::newRow("co2 underflow is zero") << 0 << Co2Header + "1e-400 -1e-400 1 1\n";
    QTest::newRow("co2 not numbers") << 0 << Co2Header + "nan 1 1 1\n";
    QTest::newRow("co2 double sign") << 0 << Co2Header + "+-1 1 1 1\n";
    QTest::newRow("co2 exponent without digits") << 0 << Co2Header + "1e 1 1 1\n";
    QTest::newRow("deltaT title") << 1
                                  << "notes\n" + DeltaTTitle + "\r\n0\t0\t-438\t0.00\r\n10\t200\t-440.5\t-0.35\r\n";
    QTest::newRow("deltaT no title") << 1 << std::string("0 0 -438 0\n");
    QTest::newRow("dust") << 2 << DustTitle + "\n1000 0.5\n2000\t\t0.25   \n  3000 1\n";
    QTest::newRow("volcano bad last row") << 3 << VolcanoTitle + "\n1 2 3\n4 5 six\n";
    QTest::newRow("empty") << 3 << std::string();
}

void TestDatafiles::loadFromBuffer_sameAsFile()
{
    QFETCH(int, kind);
    QFETCH(std::string, text);
    QTemporaryDir Dir;
    const std::string Name = Dir.filePath("data.txt").toStdString();
    testutil::WriteFile(Dir.filePath("data.txt"), text);

    const std::unique_ptr<TqxDatafile> FromFile = MakeReader(kind);
    // Both loads are given the same name, since the error text contains it and would otherwise
    // differ.
    const std::string Expected = LoadOutcome(*FromFile, [&] { FromFile->LoadFromFile(Name); });
    const std::unique_ptr<TqxDatafile> FromBuffer = MakeReader(kind);
    // The bytes in a buffer of their own, so that reading past them would be caught.
    const std::unique_ptr<char[]> Bytes(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), Bytes.get());
    const std::string Got =
        LoadOutcome(*FromBuffer, [&] { FromBuffer->LoadFromBuffer(Bytes.get(), text.size(), Name); });
    QCOMPARE(Got, Expected);
    // A load from memory records the name passed with the bytes, just as a load from a file does.
    QCOMPARE(FromBuffer->FileName, Name);
}

void TestDatafiles::fill_sameFillAgain_leavesSeriesAlone()
{
    QTemporaryDir Dir;
    TqxVostok_icecore_co2_file F;
    Load(F, Co2Header + "1 10 5 200\n2 20 15 210\n3 30 25 220\n", Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F.FillSeries(S, "CO2", "Age_of_Ice");
    QCOMPARE(F.FillCount(), 1);
    // The revision shows whether the series was touched. Comparing the points would not do,
    // because a needless refill gives the same ones.
    const std::uint64_t Revision = S->DataRevision();

    F.FillSeries(S, "CO2", "Age_of_Ice");
    QCOMPARE(F.FillCount(), 1);
    QCOMPARE(S->DataRevision(), Revision);
    QCOMPARE(F.LastSeries, S);

    // Another scale, another x, or points changed by someone else: filled again.
    F.YScale = 2.0;
    F.FillSeries(S, "CO2", "Age_of_Ice");
    QCOMPARE(F.FillCount(), 2);
    QCOMPARE(PointsOf(*S), (Points{{10, 400}, {20, 420}, {30, 440}}));
    F.FillSeries(S, "CO2", "Age_of_Air");
    QCOMPARE(F.FillCount(), 3);
    // Changing the series from outside makes the reader's memory of its last fill out of date. The
    // next fill has to run although nothing about the request has changed, and the point at 99 has
    // to disappear.
    S->AddXY(99, 99);
    F.FillSeries(S, "CO2", "Age_of_Air");
    QCOMPARE(F.FillCount(), 4);
    QCOMPARE(PointsOf(*S), (Points{{5, 400}, {15, 420}, {25, 440}}));
    // Another series is filled on its own.
    TLineSeries *T = Chart.AddLineSeries();
    F.FillSeries(T, "CO2", "Age_of_Air");
    QCOMPARE(F.FillCount(), 5);
    QCOMPARE(PointsOf(*T), PointsOf(*S));
}

// Every way of writing a decimal the files hold: the values read are bit for bit those of
// std::from_chars, the standard's correctly rounded conversion, whichever way the reader
// takes for them.
void TestDatafiles::numbers_readExactlyAsFromChars()
{
    // A fixed seed gives the same numbers in every run, so a failure can be repeated. The values
    // are taken with % instead of a library distribution, whose results may differ between
    // standard libraries.
    std::mt19937_64 Random(20261216);
    // Chosen for their edges: signed zeros, a point at either end, leading zeros, exponents, and
    // mantissas of 18 to 20 digits. 9007199254740992 is 2 to the power 53, and the next whole
    // number is the first that a double cannot hold exactly.
    std::vector<std::string> Numbers = {"0",      "0.0",   "-0.0",  "5.",    ".5",         "-.5",
                                        "+7",     "00012.500", "9007199254740992", "9007199254740993",
                                        "0.1",    "0.3",   "2.675", "1e5",   "1.5E-3",     "-2.5e+2",
                                        "123456789012345678",   "1234567890123456789",  "12345678901234567890",
                                        "0.0000000000000000000001", "0.00000000000000000000001",
                                        "1e-300", "9.99e249"};
    // Random decimals of every length up to 21 digits, with the point anywhere.
    for (int K = 0; K < 4000; ++K) {
        const int Digits = 1 + static_cast<int>(Random() % 21);
        std::string D;
        for (int I = 0; I < Digits; ++I)
            D += static_cast<char>('0' + Random() % 10);
        // One more place than there are digits, so the point can come before the first digit or
        // after the last. Three numbers in four get a point, the rest stay whole.
        const std::size_t Point = Random() % (D.size() + 1);
        if (Random() % 4 != 0)
            D.insert(Point, ".");
        if (Random() % 3 == 0)
            D.insert(0, "-");
        Numbers.push_back(D);
    }
    std::string Text = Co2Header;
    // The number under test is the last field, right before the line end, and the line ends
    // alternate so that both an LF and a CR come directly after a number.
    for (std::size_t I = 0; I < Numbers.size(); ++I)
        Text += "1 2 3 " + Numbers[I] + (I % 2 ? "\r\n" : "\n");

    TqxVostok_icecore_co2_file F;
    F.LoadFromBuffer(Text.data(), Text.size(), "numbers.txt");
    QCOMPARE(F.RecordCount(), static_cast<int>(Numbers.size()));
    for (std::size_t I = 0; I < Numbers.size(); ++I) {
        const std::string &N = Numbers[I];
        // The same treatment of signs as in SplitRecords: std::from_chars is given the digits
        // only, and the minus is applied afterwards so that "-0.0" keeps its sign.
        const char *B = N.data() + ((N[0] == '-' || N[0] == '+') ? 1 : 0);
        double Expected = 0.0;
        QVERIFY(std::from_chars(B, N.data() + N.size(), Expected).ec == std::errc());
        if (N[0] == '-')
            Expected = -Expected;
        const double Got = F.Value(static_cast<int>(I), 3);
        QVERIFY2(std::memcmp(&Got, &Expected, sizeof Got) == 0,
                 qPrintable(QString("%1: read %2, expected %3")
                                .arg(QString::fromStdString(N))
                                .arg(Got, 0, 'g', 17)
                                .arg(Expected, 0, 'g', 17)));
    }
}

void TestDatafiles::rows_readAsSplitAndFromChars_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("rows");
    QTest::newRow("seven and eight digits on either side of the point")
        << 0
        << std::string("1234567.1234567 12345678 1.12345678 12345678.12345678\n"
                       "9999999.9999999 0.0000001 0000000.0000000 10000000\n"
                       "99999999 .99999999 7654321. 0.1000000\n");
    QTest::newRow("eight bytes with the point anywhere, whole numbers up to eight digits")
        << 0
        << std::string(".1234567 1.234567 1234.567 1234567.\n123.4567\t12345.67\t123456.7\t12.34567\n"
                       "12345678 1234567 0 00000000\n9 98 987 9876543\n");
    QTest::newRow("signs, lone points, zeros")
        << 0 << std::string("-1 +2 -.5 5.\n-0 +0 -0.0 .0\n-9999999.9999999 +.0000001 -7. 00000000001\n");
    QTest::newRow("exponents right after short decimals") << 0 << std::string("1.5e3 2E-2 -3.25e+1 4e0\n");
    QTest::newRow("long mantissas")
        << 0 << std::string("12345678901234567 0.12345678901234567 123456789.123456789 9007199254740993\n");
    QTest::newRow("tabs, runs of spaces, every line end")
        << 0 << std::string("1\t2  3 \t4 \r\n5 6 7 8\r9\t\t10 11 12\n\n13 14 15 16");
    // The digits behind the byte 26 stand directly after 9.25. A reader that takes several bytes
    // at once must not let them run into the number.
    QTest::newRow("Ctrl-Z right after a number, digits behind it")
        << 0 << std::string("1 2 3 4.5\n6 7 8 9.25\x1a") + "678901234567890 1 2 3\n";
    QTest::newRow("deltaT") << 1 << std::string("3310.45\t422766\t-481.5\t-8.23\n0\t0\t-438\t0.00\n");
    QTest::newRow("dust") << 2 << std::string("419730\t0.0125\n1000 .5\n  2000\t\t0.25   \n");
    QTest::newRow("volcano") << 3 << std::string("-0.5\t123.4\t0\n1999.9 0.0 112.5\n");
    // Rows of another length later in the file than at its start: the room for the records is
    // estimated from the first lines and must grow, or be left partly unused.
    std::string LongThenShort;
    // These rows are over 300 bytes long, those after them about a dozen. Judged by its first rows
    // the text would hold little more than a thousand records, but it has 30,100, so the room has
    // to grow.
    for (int I = 0; I < 100; ++I)
        LongThenShort += std::to_string(I) + std::string(300, ' ') + "1.5 2.25 3.125\n";
    for (int I = 0; I < 30000; ++I)
        LongThenShort += std::to_string(I % 97) + " 1 2." + std::to_string(I % 13) + " 3\n";
    QTest::newRow("long rows, then many short ones") << 0 << LongThenShort;
    std::string ShortThenLong;
    // The opposite case: rows of 8 or 9 bytes first, then rows of about 130. The same guess would
    // give more than 40,000 records where there are 3,100, and the unused room must not show up as
    // records.
    for (int I = 0; I < 100; ++I)
        ShortThenLong += "1 2 3 " + std::to_string(I) + "\r";
    for (int I = 0; I < 3000; ++I)
        ShortThenLong += "1234567.1234567\t" + std::to_string(I) + "." + std::to_string(I % 7) +
                         std::string(100, '\t') + "-0.001\t42\r";
    QTest::newRow("short rows, then long ones, CR only") << 0 << ShortThenLong;
}

// Every row of numbers the readers take, with the values std::from_chars gives for the fields
// a plain split finds, whichever way the reader takes for them.
void TestDatafiles::rows_readAsSplitAndFromChars()
{
    QFETCH(int, kind);
    QFETCH(std::string, rows);
    CompareWithSplit(kind, rows);
}

// The numbers near the end of the bytes are read without looking past it, at every distance
// from the end: the last row padded with 0 to 24 spaces, with and without a line end.
void TestDatafiles::lastNumber_readUpToTheEndOfTheBytes()
{
    // The numbers differ in length and form, and the padding shifts each of them byte by byte away
    // from the end. A shortcut that reads a fixed number of bytes ahead thus meets each distance
    // where it must give way.
    for (const char *Last : {"1234.5", "7", "1234567.1234567", "-0.25", "5."}) {
        for (int Pad = 0; Pad <= 24; ++Pad) {
            const std::string Row = "1 2 3 " + std::string(Last) + std::string(static_cast<std::size_t>(Pad), ' ');
            CompareWithSplit(0, "9 8 7 6\n" + Row);
            CompareWithSplit(0, "9 8 7 6\n" + Row + "\n");
            // In this variant the row is followed by the byte 26 and fourteen digits. With no
            // padding they stand right behind the number, where reading on would change its value
            // instead of leaving the buffer.
            CompareWithSplit(0, Row + "\x1a" + "99999999999999");
            // A check that fails in CompareWithSplit returns only to this loop, so the loop has to
            // stop by itself. The warning names the row, padding included, since the failure
            // message gives only the values.
            if (QTest::currentTestFailed()) {
                qWarning("with the last row \"%s\"", Row.c_str());
                return;
            }
        }
    }
}

void TestDatafiles::badNumber_afterManyRows_keepsTheRowsBefore()
{
    // Far more rows than the first lines suggest, so that the room for the records has grown
    // more than once before the bad row.
    std::string Text = Co2Header;
    for (int I = 0; I < 64; ++I)
        Text += "1" + std::string(400, ' ') + "2 3 4\n";
    for (int I = 0; I < 20000; ++I)
        Text += std::to_string(I) + " 2 3 4\n";
    Text += "5 6 7 8q\n1 2 3 4\n";
    TqxVostok_icecore_co2_file F;
    try {
        F.LoadFromBuffer(Text.data(), Text.size(), "many.txt");
        QFAIL("no error raised");
    } catch (const EConvertError &E) {
        QCOMPARE(std::string(E.what()), std::string("many.txt, line 20069: '8q' is not a valid floating point value"));
    }
    QCOMPARE(F.RecordCount(), 20064);
    QCOMPARE(F.Value(20063, 0), 19999.0);
}

// A text of Rows rows "I 2 3 4" (I the row's index) after the CO2 header, with some rows
// replaced; the row of index I is on line I + 5.
static std::string LargeCo2Text(int Rows, const std::map<int, std::string> &Changes, const std::string &LineEnd)
{
    std::string Text = Co2Header;
    // Sixteen bytes are enough for an unchanged row with its line end: "399999 2 3 4" is 12 bytes
    // long. The string still grows by itself if a replaced row is longer.
    Text.reserve(static_cast<std::size_t>(Rows) * 16);
    for (int I = 0; I < Rows; ++I) {
        const auto Change = Changes.find(I);
        // A replacement stands in for the text of one row and is followed by the same line end. As
        // long as it contains no line end itself, the numbering of the later rows does not move.
        Text += Change != Changes.end() ? Change->second : std::to_string(I) + " 2 3 4";
        Text += LineEnd;
    }
    return Text;
}

void TestDatafiles::largeText_readAsInOrder_data()
{
    // Texts of some megabytes, which are read by more than one thread: records, errors,
    // ignored rows and the end at a byte 26 must be those of reading the rows in order.
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("records");
    QTest::addColumn<double>("lastDepth");
    QTest::addColumn<std::string>("error");
    QTest::addColumn<std::string>("ignored");
    constexpr int Rows = 400000;
    const std::string None;
    QTest::newRow("plain rows") << LargeCo2Text(Rows, {}, "\n") << Rows << 399999.0 << None << None;
    QTest::newRow("CR LF line ends") << LargeCo2Text(Rows, {}, "\r\n") << Rows << 399999.0 << None << None;
    QTest::newRow("CR line ends") << LargeCo2Text(Rows, {}, "\r") << Rows << 399999.0 << None << None;
    // Six rows give no record, and since the very last row is one of them, the last depth is
    // 399998. The message counts all six but lists only the first five lines, each the row's index
    // plus 5.
    QTest::newRow("rows of another field count early and late")
        << LargeCo2Text(Rows,
                        {{10, "1 2 3"}, {200, "1 2 3 4 5"}, {300000, "1 2"}, {350000, "7 7 7"}, {360000, "8 8 8"},
                         {399999, "9 9 9"}},
                        "\n")
        << Rows - 6 << 399998.0 << None
        << std::string("d.txt: 6 rows with another number of fields than 4 were ignored (lines 15, 205, 300005, "
                       "350005, 360005, ...)");
    // The rows 0 to 349999 come before the bad one, so there are 350,000 records and the last
    // depth is 349999.
    QTest::newRow("bad number late") << LargeCo2Text(Rows, {{350000, "5 6 7 8q"}}, "\n") << 350000 << 349999.0
                                     << std::string("d.txt, line 350005: '8q' is not a valid floating point value")
                                     << None;
    // Two bad numbers far apart may be found by different threads in either order. The one that
    // comes first in the text has to be reported, and no record after it may be kept.
    QTest::newRow("bad numbers early and late")
        << LargeCo2Text(Rows, {{100, "1 x 3 4"}, {350000, "5 6 7 8q"}}, "\n") << 100 << 99.0
        << std::string("d.txt, line 105: 'x' is not a valid floating point value") << None;
    // The ignored row lowers the count by one to 349,999 but not the last depth, which is still
    // 349999. It comes before the error, so it must be reported even though the load failed.
    QTest::newRow("late ignored row and bad number")
        << LargeCo2Text(Rows, {{300000, "1 2"}, {350000, "5 6 7 8q"}}, "\n") << 349999 << 349999.0
        << std::string("d.txt, line 350005: '8q' is not a valid floating point value")
        << std::string("d.txt: 1 row with another number of fields than 4 was ignored (line 300005)");
    // The bad number lies behind the end of the text. A thread that starts its share there must
    // not cause an error or add records.
    QTest::newRow("Ctrl-Z early, a bad number after it")
        << LargeCo2Text(Rows, {{1000, "\x1a"}, {350000, "5 6 7 8q"}}, "\n") << 1000 << 999.0 << None << None;
    QTest::newRow("Ctrl-Z late") << LargeCo2Text(Rows, {{300000, "\x1a"}}, "\n") << 300000 << 299999.0 << None
                                 << None;
}

void TestDatafiles::largeText_readAsInOrder()
{
    QFETCH(std::string, text);
    QFETCH(int, records);
    QFETCH(double, lastDepth);
    QFETCH(std::string, error);
    QFETCH(std::string, ignored);
    TqxVostok_icecore_co2_file F;
    try {
        F.LoadFromBuffer(text.data(), text.size(), "d.txt");
        // Reached only if nothing was raised, so this passes when the table expects no error and
        // fails when it names one.
        QCOMPARE(std::string(), error);
    } catch (const EqxError &E) {
        QCOMPARE(std::string(E.what()), error);
    }
    QCOMPARE(F.RecordCount(), records);
    QCOMPARE(F.Value(records - 1, 0), lastDepth);
    QCOMPARE(F.IgnoredRowsText(), ignored);
    // Every record in file order, whole.
    int Wrong = 0;
    // Starts below the first depth, which is 0. The depths are the row indices and must rise from
    // record to record, so blocks joined in the wrong order or taken twice show up, while gaps
    // left by ignored rows are allowed.
    double Previous = -1.0;
    for (int I = 0; I < records; ++I) {
        const double Depth = F.Value(I, 0);
        // Written as "not greater" so that a NaN counts as wrong too. The three constant columns
        // show whether the values of one row have stayed together.
        if (!(Depth > Previous) || F.Value(I, 1) != 2.0 || F.Value(I, 2) != 3.0 || F.Value(I, 3) != 4.0)
            ++Wrong;
        Previous = Depth;
    }
    QCOMPARE(Wrong, 0);
}

void TestDatafiles::largeFile_readAsItsBytes_data()
{
    // Files large enough that their rows are read from the file a piece at a time: the
    // records, errors, ignored rows and the end at a byte 26 of the same bytes in a buffer.
    QTest::addColumn<std::string>("text");
    constexpr int Rows = 700000; // about 9 MB
    QTest::newRow("plain rows") << LargeCo2Text(Rows, {}, "\n");
    QTest::newRow("CR LF line ends") << LargeCo2Text(Rows, {}, "\r\n");
    QTest::newRow("CR line ends") << LargeCo2Text(Rows, {}, "\r");
    QTest::newRow("ignored rows early and late, a bad number late")
        << LargeCo2Text(Rows, {{10, "1 2 3"}, {500000, "1 2"}, {650000, "5 6 7 8q"}}, "\n");
    QTest::newRow("Ctrl-Z late") << LargeCo2Text(Rows, {{600000, "\x1a"}}, "\n");
    // One row of more than a million bytes, nearly all spaces. It still has four fields and must
    // become a normal record, although its beginning and end cannot lie in the same piece.
    QTest::newRow("a row longer than a piece")
        << LargeCo2Text(Rows, {{200000, "1 2 3" + std::string(1'200'000, ' ') + "4"}}, "\n");
}

void TestDatafiles::largeFile_readAsItsBytes()
{
    QFETCH(std::string, text);
    QTemporaryDir Dir;
    const std::string Name = Dir.filePath("d.txt").toStdString();
    testutil::WriteFile(Dir.filePath("d.txt"), text);
    TqxVostok_icecore_co2_file FromFile, FromBuffer;
    // Returns only the error and its line, or an empty string if the load succeeded. LoadOutcome
    // would turn millions of values into text; here they are compared as numbers further down.
    const auto Outcome = [](const std::function<void()> &Load) {
        try {
            Load();
        } catch (const EqxError &E) {
            return std::string(E.what()) + " | line " + std::to_string(E.Line());
        }
        return std::string();
    };
    const std::string FileError = Outcome([&] { FromFile.LoadFromFile(Name); });
    const std::string BufferError = Outcome([&] { FromBuffer.LoadFromBuffer(text.data(), text.size(), Name); });
    QCOMPARE(FileError, BufferError);
    QCOMPARE(FromFile.RecordCount(), FromBuffer.RecordCount());
    // Two loads that both gave nothing would agree as well. This makes sure that there is
    // something to compare.
    QVERIFY(FromFile.RecordCount() > 100);
    QCOMPARE(FromFile.IgnoredRowsText(), FromBuffer.IgnoredRowsText());
    for (int I = 0; I < FromFile.RecordCount(); ++I)
        for (int C = 0; C < 4; ++C)
            if (FromFile.Value(I, C) != FromBuffer.Value(I, C))
                QFAIL(qPrintable(QString("record %1 column %2: %3, want %4")
                                     .arg(I).arg(C).arg(FromFile.Value(I, C)).arg(FromBuffer.Value(I, C))));
}

void TestDatafiles::progress_endsWhereTheTextEnds_data()
{
    QTest::addColumn<std::string>("text");
    std::string Rows;
    for (int I = 0; I < 40000; ++I)
        Rows += std::to_string(I) + " 2 3 4\n";
    QTest::newRow("rows to the end") << Co2Header + Rows;
    // The rows follow once more behind the byte 26. They must count neither in the progress nor in
    // the total, although they are part of the buffer.
    QTest::newRow("Ctrl-Z after some rows") << Co2Header + Rows + "\x1a" + Rows;
    QTest::newRow("no line end at the end") << Co2Header + "1 2 3 4\n5 6 7 8";
    QTest::newRow("large text, Ctrl-Z late") << LargeCo2Text(400000, {{300000, "\x1a"}}, "\n");
    QTest::newRow("large text") << LargeCo2Text(400000, {}, "\n");
}

// The progress never goes back and its last report is the whole text: the bytes up to a
// byte 26 or to the end.
void TestDatafiles::progress_endsWhereTheTextEnds()
{
    QFETCH(std::string, text);
    // When there is no byte 26, find returns npos, the largest value of its type, and the smaller
    // of the two is then the size of the text.
    const std::size_t TextEnd = std::min(text.find('\x1a'), text.size());
    TqxVostok_icecore_co2_file F;
    std::vector<std::pair<std::size_t, std::size_t>> Reports;
    // The reports are collected without a lock, so the test relies on them coming one at a time
    // even when the rows are read by several threads.
    F.OnProgress = [&Reports](std::size_t Done, std::size_t Total) { Reports.emplace_back(Done, Total); };
    F.LoadFromBuffer(text.data(), text.size(), "p.txt");
    QVERIFY(Reports.size() >= 2);
    for (std::size_t I = 0; I < Reports.size(); ++I) {
        QVERIFY(Reports[I].first <= Reports[I].second);
        if (I > 0)
            QVERIFY(Reports[I].first >= Reports[I - 1].first);
    }
    // The last report has to give the end of the text both as done and as total. If the total
    // still counted the bytes behind a byte 26, the progress would stop short of full.
    QCOMPARE(Reports.back(), std::make_pair(TextEnd, TextEnd));
}

QTEST_GUILESS_MAIN(TestDatafiles)
#include "tst_datafiles.moc"

void TestDatafiles::fill_tellsWhyNoPoints_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("yType");
    QTest::addColumn<std::string>("xType");
    QTest::addColumn<std::string>("reason");
    const std::string Dust = "text\n" + DustTitle + "\n1000 0.25\n1100 0.75\n";
    QTest::newRow("dust on depth") << 2 << Dust << std::string("dust") << std::string("Depth")
                                   << std::string("no depth in this record");
    QTest::newRow("volcano on depth") << 3 << "t\n" + VolcanoTitle + "\n1000 12.5 0\n"
                                      << std::string("total sulfate") << std::string("Depth")
                                      << std::string("no depth in this record");
    // An empty file has no title line, and the reason quotes the one that was looked for, with its
    // tab written as \t. In the next row the title is found and only the rows are missing, so the
    // reason stops after "no records".
    QTest::newRow("empty file") << 2 << std::string() << std::string("dust") << std::string("Age_of_Ice")
                                << std::string("d.txt gave no records (its column title line \"Ice age (GT4)\\tDust "
                                               "Conc (ppm)\" was not found)");
    QTest::newRow("header only") << 1 << "text\n" + DeltaTTitle + "\n"
                                 << std::string("deltaT") << std::string("Age_of_Ice")
                                 << std::string("d.txt gave no records");
    // The data row is well formed but comes after a title that does not match, so it is never
    // taken as data. The reason therefore points to the title and not to the rows.
    QTest::newRow("title in another language")
        << 1 << std::string("text\nTiefe\tEisalter (GT4)\tdeut\tdeltaTS\n0 0 -438 -2\n") << std::string("deltaT")
        << std::string("Depth")
        << std::string(
               "d.txt gave no records (its column title line \"Depth corrected\\tIce age (GT4)\\tdeut\\tdeltaTS\" "
               "was not found)");
    QTest::newRow("co2 without blank line")
        << 0 << std::string("CO2\n1 2 3 4\n") << std::string("CO2") << std::string("Depth")
        << std::string("d.txt gave no records (it has no blank line after its "
                       "description)");
    // The file does have a record here, so the blame goes to the requested quantity, quoted in the
    // spelling the caller used.
    QTest::newRow("unknown SeriesType") << 0 << Co2Header + "1 2 3 4\n"
                                        << std::string("CO3") << std::string("Depth")
                                        << std::string("SeriesType \"CO3\" is not a quantity of d.txt");
    // A rate is a difference between two records, so one record gives no points even though file
    // and quantity are both fine.
    QTest::newRow("a rate of one record") << 0 << Co2Header + "1 2 3 4\n"
                                          << std::string("DeltaDepth") << std::string("Age_of_Ice")
                                          << std::string("a rate needs two records of different x");
    QTest::newRow("points") << 2 << Dust << std::string("dust") << std::string("Age_of_Air") << std::string();
}

void TestDatafiles::fill_tellsWhyNoPoints()
{
    QFETCH(int, kind);
    QFETCH(std::string, text);
    QFETCH(std::string, yType);
    QFETCH(std::string, xType);
    QFETCH(std::string, reason);
    QTemporaryDir Dir;
    const std::unique_ptr<TqxDatafile> F = MakeReader(kind);
    Load(*F, text, Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    // A reason left from an earlier fill must not stay. In the "points" row the fill has to clear
    // it, in the others it has to replace it.
    S->SetEmptyReason("stale");
    F->FillSeries(S, yType, xType);
    // Ties the two together: the series is empty exactly when the table expects a reason.
    QCOMPARE(S->Count() == 0, !reason.empty());
    QCOMPARE(S->EmptyReason(), reason);
}

void TestDatafiles::fill_tellsTransformAndDrawsUnstretched_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("yType");
    QTest::addColumn<bool>("unstretched");
    QTest::addColumn<double>("scale"); // the dialog's scaling: YScale, YOffset, XOffset
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("shift");
    QTest::addColumn<double>("firstY");
    QTest::addColumn<std::string>("transform");
    // Nothing is applied, so the text is empty. Parts without effect are left out of it in the
    // other rows as well: no "+ 0", and no x part when the shift is 0.
    QTest::newRow("plain") << 1 << std::string("deltaT") << false << 1.0 << 0.0 << 0.0 << -2.0 << std::string();
    QTest::newRow("stretch") << 1 << std::string("scaled_deltaT") << false << 1.0 << 0.0 << 0.0 << 230.0
                             << std::string(" \xC3\x97 10 + 250");
    QTest::newRow("stretch, unstretched")
        << 1 << std::string("scaled_deltaT") << true << 1.0 << 0.0 << 0.0 << -2.0 << std::string();
    // The dialog's scaling acts on the stretched value: (-2 * 10 + 250) * 2 + 5 = 465. As one step
    // this is times 20 plus 505, which the text must say, and \xC3\x97 is the multiplication sign
    // in UTF-8.
    QTest::newRow("stretch and scaling") << 1 << std::string("scaled_deltaT") << false << 2.0 << 5.0 << 100.0 << 465.0
                                         << std::string(" \xC3\x97 20 + 505, x + 100");
    // Without the stretch only the scaling is left: -2 * 2 - 5 = -9. Negative offsets are written
    // as a subtraction, not as "+ -5".
    QTest::newRow("unstretched and scaling") << 1 << std::string("scaled_deltaT") << true << 2.0 << -5.0 << -3.0 << -9.0
                                             << std::string(" \xC3\x97 2 - 5, x - 3");
    QTest::newRow("dust stretch") << 2 << std::string("scaled_dust") << false << 1.0 << 0.0 << 0.0 << 225.0
                                  << std::string(" \xC3\x97 100 + 200");
    QTest::newRow("dust unstretched") << 2 << std::string("SCALED_DUST") << true << 1.0 << 0.0 << 0.0 << 0.25
                                      << std::string();
    QTest::newRow("no stretch to undo") << 1 << std::string("deltaT") << true << 0.5 << 0.0 << 0.0 << -1.0
                                        << std::string(" \xC3\x97 0.5");
}

void TestDatafiles::fill_tellsTransformAndDrawsUnstretched()
{
    QFETCH(int, kind);
    QFETCH(std::string, yType);
    QFETCH(bool, unstretched);
    QFETCH(double, scale);
    QFETCH(double, offset);
    QFETCH(double, shift);
    QFETCH(double, firstY);
    QFETCH(std::string, transform);
    QTemporaryDir Dir;
    const std::unique_ptr<TqxDatafile> F = MakeReader(kind);
    // In both texts the first record has the age 0, so its x after the fill is the shift itself,
    // which is what the check of XValue(0) expects.
    Load(*F,
         kind == 1 ? "text\n" + DeltaTTitle + "\n0 0 -438 -2\n10 100 -440 -1\n"
                   : "text\n" + DustTitle + "\n0 0.25\n100 0.75\n",
         Dir);
    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    F->YScale = scale;
    F->YOffset = offset;
    F->XOffset = shift;
    F->DrawUnstretched = unstretched;
    F->FillSeries(S, yType, "Age_of_Ice");
    QCOMPARE(S->Count(), 2);
    QCOMPARE(S->YValue(0), firstY);
    QCOMPARE(S->XValue(0), shift);
    QCOMPARE(TransformText(S->Transform()), transform);
    // The transform says how the drawn value comes from the quantity's value as measured.
    const double Measured = kind == 1 ? -2.0 : 0.25;
    QCOMPARE(Measured * S->Transform().Scale + S->Transform().Offset, firstY);
}

void TestDatafiles::rowsOfAnotherFieldCount_areCounted_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("records");
    QTest::addColumn<std::string>("said");
    // Titles, notes and blank lines are no data rows and are not counted.
    QTest::newRow("co2") << 0 << Co2Header + "1 2 3 4\n1 2 3\n\nnote 1 2\n1 2 3 4 5\n2 3 4 5\n"
                         << 2
                         << std::string("d.txt: 2 rows with another number of fields than 4 were ignored (lines 6, 9)");
    QTest::newRow("dust, one row") << 2 << "text\n" + DustTitle + "\n1000 0.25 7\n1100 0.75\n"
                                   << 1
                                   << std::string(
                                          "d.txt: 1 row with another number of fields than 2 was ignored (line 3)");
    QTest::newRow("none") << 2 << "text\n" + DustTitle + "\n1000 0.25\n" << 1 << std::string();
    std::string Many = "text\n" + DustTitle + "\n";
    for (int I = 0; I < 7; ++I)
        Many += "1 2 3\n";
    QTest::newRow("many") << 2 << Many << 0
                          << std::string("d.txt: 7 rows with another number of fields than 2 were ignored (lines 3, 4, "
                                         "5, 6, 7, ...)");
}

void TestDatafiles::rowsOfAnotherFieldCount_areCounted()
{
    QFETCH(int, kind);
    QFETCH(std::string, text);
    QFETCH(int, records);
    QFETCH(std::string, said);
    QTemporaryDir Dir;
    const std::unique_ptr<TqxDatafile> F = MakeReader(kind);
    Load(*F, text, Dir);
    QCOMPARE(F->RecordCount(), records);
    QCOMPARE(F->IgnoredRowsText(), said);
}
