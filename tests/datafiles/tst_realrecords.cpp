// The readers against published ice-core records, copied under the program's file names
// into a temporary folder. Skips where the records are not on this machine.
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "TestUtil.h"

class TestRealRecords : public QObject {
    Q_OBJECT
private slots:
    // A skip raised here skips the whole class, so no later test function runs with an empty Real.
    void initTestCase();
    void records_data();
    void records();
    void deltaAgeIce_skipsRepeatedIceAges();

private:
    QString Real;
};

void TestRealRecords::initTestCase()
{
    Real = testutil::RealDataDir();
    if (Real.isEmpty())
        QSKIP("the published records are not on this machine (set ICECORE_REAL_DATA to their folder)");
}

// The same checks run on both line endings, so a carriage return left on a line would have to show
// up as a wrong count or value.
void TestRealRecords::records_data()
{
    QTest::addColumn<bool>("crlf");
    QTest::newRow("LF as published") << false;
    QTest::newRow("CR LF") << true;
}

void TestRealRecords::records()
{
    QFETCH(bool, crlf);
    QTemporaryDir Dir;
    // Returns the path of the new copy, whose folder is removed with Dir when the row ends. The
    // reader is given this path, not the published one.
    auto Copy = [&](const char *From, const char *To) -> std::string {
        const std::string Bytes = testutil::ReadFile(Real + "/" + From);
        if (Bytes.empty())
            return std::string(); // the load then fails with "File not open"
        testutil::WriteFile(Dir.filePath(To), crlf ? testutil::ToCrLf(Bytes) : Bytes);
        return Dir.filePath(To).toStdString();
    };

    TqxVostok_icecore_co2_file Co2;
    Co2.LoadFromFile(Copy("vostok.icecore.co2", "vostok_icecore_co2.txt"));
    QCOMPARE(Co2.RecordCount(), 363);
    const TCO2Record First = Co2.Record(0);
    QCOMPARE(First.Depth, 149.1);
    QCOMPARE(First.IceAge, 5679.0);
    QCOMPARE(First.AirAge, 2342.0);
    QCOMPARE(First.CO2, 284.7);
    // Records count from 0, so the last of 363 is 362; checking both ends and the count catches
    // rows dropped or shifted.
    const TCO2Record Last = Co2.Record(362);
    QCOMPARE(Last.Depth, 3304.4);
    QCOMPARE(Last.IceAge, 419328.0);
    QCOMPARE(Last.AirAge, 417160.0);
    QCOMPARE(Last.CO2, 277.6);

    TqxVostok_icecore_deltaT_file DeltaT;
    DeltaT.LoadFromFile(Copy("deutnat.txt", "vostok_icecore_deutnat.txt"));
    QCOMPARE(DeltaT.RecordCount(), 3311);
    QCOMPARE(DeltaT.Record(3310).IceAge, 422766.0);
    QCOMPARE(DeltaT.Record(3310).DeltaTS, 0.23);

    TqxVostok_icecore_dustnat_file Dust;
    Dust.LoadFromFile(Copy("dustnat.txt", "vostok_icecore_dustnat.txt"));
    QCOMPARE(Dust.RecordCount(), 522);
    QCOMPARE(Dust.Record(0).IceAge, 4509.0);
    QCOMPARE(Dust.Record(521).Dust, 0.012);
}

void TestRealRecords::deltaAgeIce_skipsRepeatedIceAges()
{
    TqxVostok_icecore_co2_file Co2;
    Co2.LoadFromFile((Real + "/vostok.icecore.co2").toStdString());
    int Repeats = 0;
    // Starts at 1 because each record is compared with the one before it; three equal ages in a
    // row count as two repeats.
    for (int I = 1; I < Co2.RecordCount(); ++I)
        if (Co2.Record(I).IceAge == Co2.Record(I - 1).IceAge)
            ++Repeats;
    // Without a repeated pair the count below would hold even if nothing were skipped.
    QVERIFY(Repeats > 0); // the record has such pairs

    TChart Chart;
    TLineSeries *S = Chart.AddLineSeries();
    Co2.FillSeries(S, "DeltaAgeIce", "Age_of_Ice");
    // N records form N - 1 neighbouring pairs, and each pair with equal ice ages gives no point:
    // 363 records leave 362 less Repeats.
    QCOMPARE(S->Count(), Co2.RecordCount() - 1 - Repeats);
    for (int I = 0; I < S->Count(); ++I) {
        QVERIFY(std::isfinite(S->YValue(I)));
        QVERIFY(qFuzzyCompare(S->YValue(I), 1.0));
        // Strictly greater, so two points at one age fail as well.
        if (I > 0)
            QVERIFY(S->XValue(I) > S->XValue(I - 1));
    }
}

QTEST_GUILESS_MAIN(TestRealRecords)
#include "tst_realrecords.moc"
