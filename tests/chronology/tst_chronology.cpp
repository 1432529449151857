// The chronology library: the fast linear table against a plain search, the checks and their
// messages, the readers (the model's layout, records of the archive formats), placing against
// numpy.interp on the published AICC2023 tables and Vostok records, placing ages through a
// file's depth-age relation, the built-in tables against the published ones, the core names and
// the phase rule.
#include "qxBuiltInChronology.h"
#include "qxDepthTicks.h"
#include "qxChronology.h"
#include "qxCores.h"
#include "qxLinearTable.h"
#include "qxRecordReader.h"

#include "TestUtil.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

Q_DECLARE_METATYPE(std::vector<double>)

namespace {

const char *const CoreFiles[] = {"VK", "EDC", "EDML", "TALDICE", "NGRIP"};
const TCore Cores[] = {TCore::Vostok, TCore::EpicaDomeC, TCore::Edml, TCore::TalosDome, TCore::Ngrip};

// The published AICC2023 folder, or an empty text when it is not on this machine.
QString ChronologyDir()
{
    QStringList Candidates;
    if (const char *Env = std::getenv("ICECORE_CHRONOLOGY_DATA"))
        Candidates << QString::fromLocal8Bit(Env);
    Candidates << QStringLiteral(ICECORE_SOURCE_DIR "/../shared/data/chronology/aicc2023");
    for (const QString &C : Candidates)
        if (QFileInfo::exists(C + "/VK.txt"))
            return QDir(C).absolutePath();
    return {};
}

bool HaveNumpy()
{
    QProcess P;
    P.start("/usr/bin/python3", {"-c", "import numpy"});
    return P.waitForFinished(60000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

void WritePoints(const QString &Path, const std::vector<double> &X)
{
    std::string Text;
    char Buf[40];
    for (double V : X) {
        std::snprintf(Buf, sizeof Buf, "%.17g\n", V);
        Text += Buf;
    }
    testutil::WriteFile(Path, Text);
}

// numpy.interp's answers, one row of columns per point (see interp_reference.py).
std::vector<std::vector<double>> Reference(const QString &Table, const std::vector<double> &Points,
                                           const QString &Relation = {})
{
    QTemporaryDir Dir;
    const QString In = Dir.filePath("points.txt"), Out = Dir.filePath("out.txt");
    WritePoints(In, Points);
    QStringList Args{ICECORE_INTERP_REFERENCE, Table, In, Out};
    if (!Relation.isEmpty())
        Args << Relation;
    QProcess P;
    P.start("/usr/bin/python3", Args);
    if (!P.waitForFinished(120000) || P.exitCode() != 0) {
        qWarning("%s", P.readAllStandardError().constData());
        return {};
    }
    std::vector<std::vector<double>> Rows;
    for (const QString &Line : QString::fromStdString(testutil::ReadFile(Out)).split('\n', Qt::SkipEmptyParts)) {
        std::vector<double> Row;
        for (const QString &Cell : Line.split('\t'))
            Row.push_back(Cell == "nan" ? NAN : Cell.toDouble());
        Rows.push_back(Row);
    }
    return Rows;
}

// Equal within 1e-9 relative (absolute near zero), NaN only with NaN.
bool Close(double A, double B)
{
    if (std::isnan(A) || std::isnan(B))
        return std::isnan(A) && std::isnan(B);
    return std::fabs(A - B) <= 1e-9 * std::max(1.0, std::fabs(B));
}

// The interval by a plain binary search, the line as the table draws it.
double PlainInterp(const std::vector<double> &X, const std::vector<double> &Y, double x)
{
    if (!(x >= X.front() && x <= X.back()))
        return NAN;
    if (x == X.back())
        return Y.back();
    const std::size_t j = static_cast<std::size_t>(std::upper_bound(X.begin(), X.end(), x) - X.begin()) - 1;
    return x == X[j] ? Y[j] : (Y[j + 1] - Y[j]) / (X[j + 1] - X[j]) * (x - X[j]) + Y[j];
}

std::vector<double> Column(const std::vector<std::vector<double>> &Rows, std::size_t K)
{
    std::vector<double> C;
    for (const auto &R : Rows)
        C.push_back(R.at(K));
    return C;
}

// Depths to place on a table from Lo to Hi: its own depths, the middles between them, and
// random depths from a little above to a little below it, unsorted.
std::vector<double> TestDepths(const std::vector<double> &TableDepths)
{
    std::vector<double> D = TableDepths;
    for (std::size_t i = 0; i + 1 < TableDepths.size(); ++i)
        D.push_back(0.5 * (TableDepths[i] + TableDepths[i + 1]));
    std::mt19937_64 Gen(7);
    const double Lo = TableDepths.front(), Hi = TableDepths.back();
    std::uniform_real_distribution<double> U(Lo - 10.0, Hi + 10.0);
    for (int i = 0; i < 20000; ++i)
        D.push_back(U(Gen));
    D.push_back(NAN);
    return D;
}

// Compares our placing of Depths with numpy's rows (ice, sigma, air, sigma); the gaps with
// numpy's NaNs.
void CheckPlacing(const TChronology &C, const std::vector<double> &Depths, const std::vector<std::vector<double>> &Ref,
                  const QString &What)
{
    QCOMPARE(Ref.size(), Depths.size());
    const TChronAge Ages[] = {TChronAge::Ice, TChronAge::Air};
    for (int k = 0; k < 2; ++k) {
        const TPlacement P = C.Place(Depths, Ages[k]);
        const std::vector<double> A = Column(Ref, 2 * k), S = Column(Ref, 2 * k + 1);
        std::size_t Nan = 0;
        for (std::size_t i = 0; i < Depths.size(); ++i) {
            if (!Close(P.Ages[i], A[i]) || !Close(P.Sigmas[i], S[i]))
                QFAIL(qPrintable(QString("%1, %2 at depth %3: %4 +- %5, numpy %6 +- %7")
                                     .arg(What, ChronAgeName(Ages[k]))
                                     .arg(Depths[i], 0, 'g', 17)
                                     .arg(P.Ages[i], 0, 'g', 17)
                                     .arg(P.Sigmas[i], 0, 'g', 17)
                                     .arg(A[i], 0, 'g', 17)
                                     .arg(S[i], 0, 'g', 17)));
            Nan += std::isnan(A[i]) && !std::isnan(Depths[i]);
        }
        QCOMPARE(P.Gaps, Nan);
    }
}

QString Message(const std::function<void()> &F)
{
    try {
        F();
    } catch (const EChronologyError &E) {
        return QString::fromStdString(E.what());
    }
    return "(no error)";
}

} // namespace

class TestChronology : public QObject {
    Q_OBJECT

private slots:
    void linearTable_data();
    void linearTable();
    void badInput_data();
    void badInput();
    void notes_data();
    void notes();
    void fromRecord();
    void relation_data();
    void relation();
    void againstNumpy_data();
    void againstNumpy();
    void dustThroughDeuterium();
    void builtInAgrees();
    void builtInName();
    void cores_data();
    void cores();
    void phase_data();
    void phase();
    void depthTicks_data();
    void depthTicks();
    void depthTicks_onTheBuiltInVostok();
};

// The bucket index and the sorted walk give what a plain search gives, on even, clustered and
// sparse tables, for sorted, reversed and random points, the rows' own x and the ends.
void TestChronology::linearTable_data()
{
    QTest::addColumn<std::vector<double>>("X");
    QTest::addColumn<int>("Points");
    std::vector<double> Even, Clustered, Sparse, Geometric;
    for (int i = 0; i <= 1000; ++i)
        Even.push_back(0.55 * i);
    for (int i = 0; i < 500; ++i)
        Clustered.push_back(1e-3 * i); // 500 rows in the first bucket or two
    Clustered.push_back(1000.0);
    Clustered.push_back(1000.5);
    Sparse = {-5.0, 7.25};
    for (int i = 0; i < 300; ++i)
        Geometric.push_back(std::pow(1.05, i));
    QTest::newRow("even") << Even << 50000;
    QTest::newRow("clustered") << Clustered << 50000;
    QTest::newRow("two rows") << Sparse << 5000;
    QTest::newRow("geometric") << Geometric << 50000;
}

void TestChronology::linearTable()
{
    QFETCH(std::vector<double>, X);
    QFETCH(int, Points);
    std::vector<double> Y(X.size());
    std::mt19937_64 Gen(11);
    std::normal_distribution<double> N(0.0, 100.0);
    double Acc = 0;
    for (double &V : Y)
        V = Acc += std::fabs(N(Gen)); // never decreasing, like ages
    const TLinearTable T(X, Y);
    std::uniform_real_distribution<double> U(X.front() - 1.0, X.back() + 1.0);
    std::vector<double> Random(static_cast<std::size_t>(Points));
    for (double &V : Random)
        V = U(Gen);
    std::vector<double> Sorted = Random;
    std::sort(Sorted.begin(), Sorted.end());
    std::vector<double> Reversed(Sorted.rbegin(), Sorted.rend());
    // The rows' own x and the doubles next to them, where a bucket's number may round over.
    std::vector<double> Rows = X;
    for (double V : X) {
        Rows.push_back(std::nextafter(V, -1e300));
        Rows.push_back(std::nextafter(V, 1e300));
    }
    Rows.push_back(std::nextafter(X.back(), 1e300));
    Rows.push_back(std::nextafter(X.front(), -1e300));
    for (const std::vector<double> *In : {&Random, &Sorted, &Reversed, &Rows}) {
        std::vector<double> Out(In->size());
        const std::size_t Outside = T.Apply(In->data(), In->size(), Out.data());
        std::size_t Expected = 0;
        for (std::size_t i = 0; i < In->size(); ++i) {
            const double Want = PlainInterp(X, Y, (*In)[i]);
            Expected += std::isnan(Want);
            if (!(Out[i] == Want || (std::isnan(Out[i]) && std::isnan(Want))))
                QFAIL(
                    qPrintable(QString("at %1: %2, plain search %3").arg((*In)[i], 0, 'g', 17).arg(Out[i]).arg(Want)));
        }
        QCOMPARE(Outside, Expected);
    }
}

// Each fault of a chronology file, with the message that names the file and the line (row).
void TestChronology::badInput_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Expected");
    QTest::newRow("no column line") << "1\t2\n"
                                    << "F, line 1: no depth column (numbers before a '#' line naming "
                                       "the columns, depth among them)";
    QTest::newRow("column line without depth") << "#ice_age\tair_age\n1\t2\n"
                                               << "F, line 2: no depth column (numbers before a '#' line naming the "
                                                  "columns, depth among them)";
    QTest::newRow("empty") << ""
                           << "F: no depth column (no '#' line naming the columns, depth among them)";
    QTest::newRow("no age column") << "#depth\tLID\n1\t2\n2\t3\n"
                                   << "F, line 1: no age column (the column line names neither ice_age nor air_age)";
    QTest::newRow("depth repeated") << "# comment\n\n#depth\tice_age\n1\t10\n2\t20\n2\t30\n"
                                    << "F, line 6: depth 2 is not greater than the depth 2 on line 5 (depths must "
                                       "increase)";
    QTest::newRow("depth going back") << "#depth\tice_age\n1\t10\n0.5\t20\n"
                                      << "F, line 3: depth 0.5 is not greater than the depth 1 on line 2 (depths "
                                         "must increase)";
    QTest::newRow("ice age decreasing") << "#depth\tice_age\n1\t-40\n2\t20\n3\t15\n"
                                        << "F, line 4: ice age 15 is less than 20 on line 3 (ages must not decrease "
                                           "with depth)";
    QTest::newRow("ice age decreasing past a gap")
        << "#depth\tice_age\tair_age\n1\t10\t1\n2\t20\t5\n3\tnan\t6\n4\t19.5\t7\n"
        << "F, line 5: ice age 19.5 is less than 20 on line 3 (ages must not decrease with depth)";
    QTest::newRow("one row") << "#depth\tice_age\n1\t10\n"
                             << "F: fewer than two rows with a depth and an age (1 found)";
    QTest::newRow("ages all nan") << "#depth\tice_age\n1\tnan\n2\tnan\n"
                                  << "F: fewer than two rows with a depth and an age (0 found)";
    QTest::newRow("not a number") << "#depth\tice_age\n1\t10\n2\t1O\n"
                                  << "F, line 3: '1O' in column ice_age is not a number";
    QTest::newRow("too many fields") << "#depth\tice_age\n1\t10\t7\n"
                                     << "F, line 2: 3 fields where the column line names 2";
}

void TestChronology::badInput()
{
    QFETCH(QString, Text);
    QFETCH(QString, Expected);
    QCOMPARE(Message([&] { ReadChronologyText("F", Text.toStdString()); }), Expected);
}

// Rows without a quantity are skipped for it alone and counted; ages may be negative.
void TestChronology::notes_data()
{
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QStringList>("Notes");
    QTest::addColumn<double>("AirAtTwo");
    QTest::newRow("above the lock-in depth")
        << "#depth\tice_age\tair_age\n0\t-50\tnan\n1\t-20\tnan\n2\t30\t-10\n3\t40\t5\n"
        << QStringList{"2 rows without an air age (above the lock-in depth) skipped"} << -10.0;
    QTest::newRow("inside the table") << "#depth\tice_age\tair_age\n0\t1\t0\n1\t2\tnan\n2\t3\t1\n3\t4\t2\n"
                                      << QStringList{"1 row without an air age skipped"} << 1.0;
    QTest::newRow("no depth, no ice age")
        << "#depth\tice_age\tair_age\nnan\t1\t0\n1\tnan\t1\n2\t3\t2\n3\t4\t3\n"
        << QStringList{"1 row without a depth skipped", "1 row without an ice age skipped"} << 2.0;
    QTest::newRow("air age turning back")
        << "#depth\tice_age\tair_age\n0\t1\t0\n1\t2\t2\n2\t3\t1.5\n3\t4\t1.25\n4\t5\t3\n"
        << QStringList{"2 rows with an air age below the one above (by up to 0.5 yr, first on line 4) kept as given"}
        << 1.5;
    QTest::newRow("row repeated")
        << "#depth\tice_age\tair_age\n1\t1\t0\n2\t2\t1\n2\t2\t1\n3\t4\t2\n"
        << QStringList{"1 row repeating the depth and ages of the row above (first on line 4) skipped"} << 1.0;
    QTest::newRow("CR LF, other columns") << "#depth\tLID\tair_age\r\n1\t9\t100\r\n2\t9\t200\r\n"
                                          << QStringList{} << 200.0;
}

void TestChronology::notes()
{
    QFETCH(QString, Text);
    QFETCH(QStringList, Notes);
    QFETCH(double, AirAtTwo);
    const TChronology C = ReadChronologyText("F", Text.toStdString());
    QStringList Got;
    for (const std::string &N : C.Notes())
        Got << QString::fromStdString(N);
    QCOMPARE(Got, Notes);
    const std::vector<double> Two{2.0};
    QCOMPARE(C.Place(Two, TChronAge::Air).Ages[0], AirAtTwo);
}

// A record with depth and ages in other units, sigma columns known by name; the Vostok CO2
// record (depth, ice age, gas age) placing its own depths on its own ages.
void TestChronology::fromRecord()
{
    QTemporaryDir Dir;
    const QString Csv = Dir.filePath("chron.csv");
    testutil::WriteFile(Csv, "depth (cm),ice_age (ka),age_err (ka),gas_age (ka),gas_age 2sigma (ka)\n"
                             "100,1,0.1,0.5,0.2\n200,2,0.2,,\n300,3,0.3,2,0.4\n");
    const TChronology C = ReadChronologyFile(Csv.toStdString());
    const std::vector<double> D{1.5, 3.0, 3.5};
    const TPlacement Ice = C.Place(D, TChronAge::Ice), Air = C.Place(D, TChronAge::Air);
    QCOMPARE(Ice.Ages[0], 1500.0);
    QCOMPARE(Ice.Sigmas[0], 150.0);
    QCOMPARE(Ice.Ages[1], 3000.0);
    QVERIFY(std::isnan(Ice.Ages[2]));
    QCOMPARE(Ice.Gaps, std::size_t(1));
    QCOMPARE(Air.Ages[0], 875.0);   // between 1 m (500) and 3 m (2000): the 2 m row has no gas age
    QCOMPARE(Air.Sigmas[1], 200.0); // a 2-sigma column is halved
    QCOMPARE(C.Notes(), std::vector<std::string>{"1 row without an air age skipped"});

    // Ages before 2000 are 50 years more than before 1950; a depth in millimetres.
    const QString B2k = Dir.filePath("b2k.tsv");
    testutil::WriteFile(B2k, "depth (mm)\tage (b2k)\n1000\t100\n2000\t300\n");
    const std::vector<double> OneHalf{1.5};
    QCOMPARE(ReadChronologyFile(B2k.toStdString()).Place(OneHalf, TChronAge::Ice).Ages[0], 150.0);

    const QString Bad = Dir.filePath("bad.csv");
    testutil::WriteFile(Bad, "depth,age\n1,10\n2,5\n");
    QCOMPARE(Message([&] { ReadChronologyFile(Bad.toStdString()); }),
             Bad + ", row 2: ice age 5 is less than 10 on row 1 (ages must not decrease with depth)");
    testutil::WriteFile(Bad, "depth,d18O\n1,10\n2,5\n");
    QCOMPARE(Message([&] { ReadChronologyFile(Bad.toStdString()); }), Bad + ": no age column beside the depth column");
    testutil::WriteFile(Bad, "age,CO2\n1,10\n2,5\n");
    QCOMPARE(Message([&] { ReadChronologyFile(Bad.toStdString()); }), Bad + ": no depth column");
    QVERIFY(Message([&] {
                ReadChronologyFile(Dir.filePath("absent.txt").toStdString());
            }).contains(Dir.filePath("absent.txt")));

    const QString Real = testutil::RealDataDir();
    if (Real.isEmpty())
        QSKIP("the published Vostok records are not on this machine (../shared/data/real)");
    const TRecord R = ReadRecordFile((Real + "/vostok.icecore.co2").toStdString());
    const TChronology V = ChronologyFromRecord(R);
    const TRecordTable &T = R.Tables.at(0);
    const std::vector<double> Depths(T.Columns[0].Values.begin(), T.Columns[0].Values.end());
    const TPlacement Ice2 = V.Place(Depths, TChronAge::Ice), Air2 = V.Place(Depths, TChronAge::Air);
    for (std::size_t i = 0; i < Depths.size(); ++i) {
        QCOMPARE(Ice2.Ages[i], T.Columns[1].Values[i]);
        QCOMPARE(Air2.Ages[i], T.Columns[2].Values[i]);
    }
    QCOMPARE(Ice2.Gaps + Air2.Gaps, std::size_t(0));
    // Two CO2 samples at 3289.45 m share a row of depth and ages.
    QCOMPARE(V.Notes(), std::vector<std::string>{
                            "1 row repeating the depth and ages of the row above (first on row 359) skipped"});
}

// A file's own depth-age relation: increasing or decreasing ages give depths; a turn is an
// error naming the row.
void TestChronology::relation_data()
{
    QTest::addColumn<std::vector<double>>("Depths");
    QTest::addColumn<std::vector<double>>("Ages");
    QTest::addColumn<double>("DepthAt15");
    QTest::addColumn<QString>("Error");
    QTest::newRow("increasing") << std::vector<double>{1, 2, NAN, 3} << std::vector<double>{10, 20, 25, 30} << 1.5
                                << QString();
    QTest::newRow("decreasing") << std::vector<double>{1, 2, 3} << std::vector<double>{30, 20, 10} << 2.5 << QString();
    QTest::newRow("turning") << std::vector<double>{1, 2, 3} << std::vector<double>{10, 20, 15} << 0.0
                             << "F, row 3: age 15 after 20 on row 2: the ages must all increase or all decrease to "
                                "give a depth for an age";
    QTest::newRow("flat") << std::vector<double>{1, 2, 3} << std::vector<double>{10, 10, 15} << 0.0
                          << "F, row 2: age 10 after 10 on row 1: the ages must all increase or all decrease to give "
                             "a depth for an age";
}

void TestChronology::relation()
{
    QFETCH(std::vector<double>, Depths);
    QFETCH(std::vector<double>, Ages);
    QFETCH(double, DepthAt15);
    QFETCH(QString, Error);
    if (!Error.isEmpty()) {
        QCOMPARE(Message([&] { TDepthAgeRelation("F", Depths, Ages); }), Error);
        return;
    }
    const TDepthAgeRelation R("F", Depths, Ages);
    const std::vector<double> In{15.0, 5.0, 40.0};
    std::vector<double> Out(3);
    QCOMPARE(R.DepthsAt(In, Out), std::size_t(2));
    QCOMPARE(Out[0], DepthAt15);
    QVERIFY(std::isnan(Out[1]) && std::isnan(Out[2]));
}

// Placing on each published AICC2023 table, read in the model's layout, equals numpy.interp:
// on its rows, between them, at random depths in and around it, and at the depths of the
// published Vostok records.
void TestChronology::againstNumpy_data()
{
    QTest::addColumn<QString>("Core");
    for (const char *F : CoreFiles)
        QTest::newRow(F) << F;
}

void TestChronology::againstNumpy()
{
    QFETCH(QString, Core);
    const QString Dir = ChronologyDir();
    if (Dir.isEmpty())
        QSKIP("the published AICC2023 files are not on this machine (../shared/data/chronology)");
    if (!HaveNumpy())
        QSKIP("no NumPy for /usr/bin/python3");
    const QString Table = Dir + "/" + Core + ".txt";
    const TChronology C = ReadChronologyFile(Table.toStdString());
    QVERIFY(C.Has(TChronAge::Ice) && C.Has(TChronAge::Air) && C.HasSigma(TChronAge::Air));
    std::vector<double> Depths = TestDepths(C.Curve(TChronAge::Ice).X());
    const QString Real = testutil::RealDataDir();
    for (const char *File : {"/vostok.icecore.co2", "/deutnat.txt"})
        if (!Real.isEmpty()) {
            const TRecord R = ReadRecordFile((Real + File).toStdString());
            const TColumnValues &V = R.Tables.at(0).Columns.at(0).Values;
            Depths.insert(Depths.end(), V.begin(), V.end());
        }
    const auto Ref = Reference(Table, Depths);
    QVERIFY2(!Ref.empty(), "interp_reference.py failed");
    CheckPlacing(C, Depths, Ref, Core);
}

// The Vostok dust record has ice ages and no depth: its ages go to depths through the
// deuterium record's depth and ice age, and those depths onto the Vostok AICC2023 table.
void TestChronology::dustThroughDeuterium()
{
    const QString Real = testutil::RealDataDir(), Dir = ChronologyDir();
    if (Real.isEmpty() || Dir.isEmpty())
        QSKIP("the published Vostok records or AICC2023 files are not on this machine (../shared/data)");
    if (!HaveNumpy())
        QSKIP("no NumPy for /usr/bin/python3");
    const TRecord Deut = ReadRecordFile((Real + "/deutnat.txt").toStdString());
    const TRecord Dust = ReadRecordFile((Real + "/dustnat.txt").toStdString());
    const TDepthAgeRelation Rel = TDepthAgeRelation::FromRecord(Deut);
    QCOMPARE(Message([&] { TDepthAgeRelation::FromRecord(Dust); }),
             QString::fromStdString(Dust.FileName) + ": no table with a depth column and an age column");
    const TColumnValues &DustAges = Dust.Tables.at(0).Columns.at(0).Values;
    const std::vector<double> Ages(DustAges.begin(), DustAges.end());
    const TChronology C = ReadChronologyFile((Dir + "/VK.txt").toStdString());
    const TPlacement P = PlaceThrough(C, Rel, Ages, TChronAge::Ice);

    QTemporaryDir Tmp;
    const QString RelFile = Tmp.filePath("relation.txt");
    std::string Text;
    const TRecordTable &T = Deut.Tables.at(0);
    for (std::size_t i = 0; i < T.Rows; ++i)
        Text += QString("%1\t%2\n")
                    .arg(T.Columns[0].Values[i], 0, 'g', 17)
                    .arg(T.Columns[1].Values[i], 0, 'g', 17)
                    .toStdString();
    testutil::WriteFile(RelFile, Text);
    const auto Ref = Reference(Dir + "/VK.txt", Ages, RelFile);
    QCOMPARE(Ref.size(), Ages.size());
    std::size_t OutsideRel = 0, Gaps = 0;
    for (std::size_t i = 0; i < Ages.size(); ++i) {
        QVERIFY2(Close(P.Ages[i], Ref[i][0]) && Close(P.Sigmas[i], Ref[i][1]),
                 qPrintable(QString("dust age %1: %2, numpy %3").arg(Ages[i]).arg(P.Ages[i]).arg(Ref[i][0])));
        OutsideRel += std::isnan(Ref[i][4]);
        Gaps += !std::isnan(Ref[i][4]) && std::isnan(Ref[i][0]);
    }
    QCOMPARE(P.OutsideRelation, OutsideRel);
    QCOMPARE(P.Gaps, Gaps);
    // The dust ages lie within the deuterium record's and its depths within the table.
    QCOMPARE(P.OutsideRelation + P.Gaps, std::size_t(0));
}

// The built-in tables give the published ones' depths exactly and every age and sigma within
// 0.5 yr.
void TestChronology::builtInAgrees()
{
    const QString Dir = ChronologyDir();
    for (int k = 0; k < 5; ++k) {
        const auto B = BuiltInChronology("AICC2023", Cores[k]);
        QVERIFY(B->Has(TChronAge::Ice) && B->Has(TChronAge::Air));
        if (Dir.isEmpty())
            continue;
        const TChronology P = ReadChronologyFile((Dir + "/" + CoreFiles[k] + ".txt").toStdString());
        for (TChronAge A : {TChronAge::Ice, TChronAge::Air})
            for (bool Sigma : {false, true}) {
                const TLinearTable &Ours = Sigma ? B->SigmaCurve(A) : B->Curve(A);
                const TLinearTable &Theirs = Sigma ? P.SigmaCurve(A) : P.Curve(A);
                QCOMPARE(Ours.X(), Theirs.X());
                for (std::size_t i = 0; i < Ours.Size(); ++i)
                    QVERIFY2(std::fabs(Ours.Y()[i] - Theirs.Y()[i]) <= 0.5,
                             qPrintable(QString("%1 row %2").arg(CoreFiles[k]).arg(i)));
            }
        QCOMPARE(B->Notes().size(), P.Notes().size());
    }
    if (Dir.isEmpty())
        QSKIP("the published AICC2023 files are not on this machine (../shared/data/chronology)");
}

void TestChronology::builtInName()
{
    QCOMPARE(BuiltInChronology("aicc2023", TCore::Ngrip)->Name(), std::string("AICC2023 NGRIP"));
    QCOMPARE(BuiltInChronology("AICC2023", TCore::Vostok).get(), BuiltInChronology("AICC2023", TCore::Vostok).get());
    QCOMPARE(Message([] { BuiltInChronology("AICC2012", TCore::Vostok); }),
             QString("no built-in chronology named \"AICC2012\" (there is AICC2023)"));
}

void TestChronology::cores_data()
{
    QTest::addColumn<QString>("Site");
    QTest::addColumn<QString>("Core"); // empty: none
    const QList<QPair<QString, QString>> Cases{
        {"Vostok", "Vostok"},
        {"VOSTOK station, East Antarctica", "Vostok"},
        {"EPICA Dome C ice core, Antarctica", "EPICA Dome C"},
        {"Dome C", "EPICA Dome C"},
        {"DomeC", "EPICA Dome C"},
        {"EDC", "EPICA Dome C"},
        {"EDC3 age scale", ""},
        {"EDML", "EDML"},
        {"EPICA Dronning Maud Land", "EDML"},
        {"Kohnen Station", "EDML"},
        {"Talos Dome", "Talos Dome"},
        {"TALDICE", "Talos Dome"},
        {"talos-dome", "Talos Dome"},
        {"NorthGRIP", "NGRIP"},
        {"North GRIP, Greenland", "NGRIP"},
        {"NGRIP", "NGRIP"},
        {"ngrip1", ""},
        {"Dome Fuji", ""},
        {"GISP2", ""},
        {"Law Dome", ""},
        {"Domestic", ""},
        {"", ""},
        {"EDC and EDML compared", ""},
    };
    for (const auto &[Site, Core] : Cases)
        QTest::newRow(qPrintable(Site.isEmpty() ? QString("(empty)") : Site)) << Site << Core;
}

void TestChronology::cores()
{
    QFETCH(QString, Site);
    QFETCH(QString, Core);
    const std::optional<TCore> M = MatchCore(Site.toStdString());
    QCOMPARE(M ? QString(CoreName(*M)) : QString(), Core);
}

void TestChronology::phase_data()
{
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Description");
    QTest::addColumn<bool>("Gas");
    const QList<std::tuple<QString, QString, bool>> Cases{
        {"CO2", "", true},
        {"CO2 concentration", "", true},
        {"co2_ppmv", "", true},
        {"CH4", "", true},
        {"N2O", "", true},
        {"d15N", "", true},
        {"δ15N", "", true},
        {"delta 15N", "", true},
        {"d18O of O2", "", true},
        {"δ18O of the air", "", true},
        {"d18Oatm", "", true},
        {"d18O_atm", "", true},
        {"value", "methane (CH4) mixing ratio", true},
        {"d18O", "d18O of atmospheric O2", true},
        {"d18O", "", false},
        {"d18O", "d18O of the ice", false},
        {"deuterium", "", false},
        {"δD", "", false},
        {"dD", "", false},
        {"dust", "", false},
        {"temperature", "", false},
        {"deltaTS", "", false},
        {"Na+", "", false},
        {"CO2nat", "", false},
    };
    for (const auto &[Name, Description, Gas] : Cases)
        QTest::newRow(qPrintable(Name + " / " + Description)) << Name << Description << Gas;
}

void TestChronology::phase()
{
    QFETCH(QString, Name);
    QFETCH(QString, Description);
    QFETCH(bool, Gas);
    QCOMPARE(PhaseOf(Name.toStdString(), Description.toStdString()) == TPhase::Gas, Gas);
}

// The top axis' depth ticks: round depths at the ages they have, on a table whose age grows as
// the square of the depth (so the ticks' ages are known exactly and stand ever further apart).
void TestChronology::depthTicks_data()
{
    QTest::addColumn<double>("Low");
    QTest::addColumn<double>("High");
    QTest::addColumn<int>("Wanted");
    QTest::addColumn<QString>("Ticks"); // "depth:age" pairs
    QTest::newRow("0-2500 yr, step 10 m") << 0.0 << 2500.0 << 6 << "0:0 10:100 20:400 30:900 40:1600 50:2500";
    QTest::newRow("bounds either way") << 2500.0 << 0.0 << 6 << "0:0 10:100 20:400 30:900 40:1600 50:2500";
    QTest::newRow("inside a step: 150-1000 yr") << 150.0 << 1000.0 << 3 << "20:400 30:900";
    // Between two rows the age is the straight line between them.
    QTest::newRow("fine: 100-121 yr, step 0.2 m") << 100.0 << 121.0 << 5
                                                  << "10:100 10.2:104.2 10.4:108.4 10.6:112.6 10.8:116.8 11:121";
    QTest::newRow("beyond the table") << 20000.0 << 30000.0 << 6 << "";
    QTest::newRow("before the table") << -50.0 << -1.0 << 6 << "";
}

void TestChronology::depthTicks()
{
    QFETCH(double, Low);
    QFETCH(double, High);
    QFETCH(int, Wanted);
    QFETCH(QString, Ticks);
    TChronologyColumns C;
    C.FileName = "square.txt";
    C.Depth.emplace();
    C.IceAge.emplace();
    for (int D = 0; D <= 100; ++D) {
        C.Depth->push_back(D);
        C.IceAge->push_back(double(D) * D);
    }
    const TChronology Chron(std::move(C));
    QStringList Got;
    for (const TDepthTick &T : DepthTicksForAges(Chron, TChronAge::Ice, Low, High, Wanted))
        Got << QString::number(T.Depth, 'g', 12) + ":" + QString::number(T.Age, 'g', 12);
    QCOMPARE(Got.join(' '), Ticks);
    // No air age in the table: no ticks for it.
    QVERIFY(DepthTicksForAges(Chron, TChronAge::Air, Low, High, Wanted).empty());
    QCOMPARE(DepthAxisTitle("Vostok"), std::string("Depth Vostok (m)"));
}

// On the built-in Vostok table over the last 400,000 years: a handful of round depths, each at
// the age the chronology places it at, the deep ones closer together in depth per age.
void TestChronology::depthTicks_onTheBuiltInVostok()
{
    const auto Vostok = BuiltInChronology("AICC2023", TCore::Vostok);
    for (const TChronAge Age : {TChronAge::Ice, TChronAge::Air}) {
        const std::vector<TDepthTick> Ticks = DepthTicksForAges(*Vostok, Age, 0.0, 400000.0);
        QVERIFY2(Ticks.size() >= 3 && Ticks.size() <= 12, qPrintable(QString::number(Ticks.size())));
        const double Step = Ticks[1].Depth - Ticks[0].Depth;
        // A round step: 1, 2 or 5 times a power of ten metres.
        const double Mantissa = Step / std::pow(10.0, std::floor(std::log10(Step)));
        QVERIFY2(Mantissa == 1.0 || Mantissa == 2.0 || Mantissa == 5.0, qPrintable(QString::number(Step)));
        double PreviousGap = 0;
        for (std::size_t I = 0; I < Ticks.size(); ++I) {
            QCOMPARE(std::fmod(Ticks[I].Depth, Step), 0.0);
            const double Placed = Vostok->Place(std::vector<double>{Ticks[I].Depth}, Age).Ages[0];
            QCOMPARE(Ticks[I].Age, Placed);
            QVERIFY(Ticks[I].Age >= 0.0 && Ticks[I].Age <= 400000.0);
            if (I > 0) {
                // The ice thins with depth: each step of depth spans more years than the last.
                const double Gap = Ticks[I].Age - Ticks[I - 1].Age;
                QVERIFY2(Gap > PreviousGap, qPrintable(QString("%1 m").arg(Ticks[I].Depth)));
                PreviousGap = Gap;
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestChronology)
#include "tst_chronology.moc"
