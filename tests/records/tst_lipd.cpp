// The reader of LiPD records: the published records in the shared archive folder
// (expectations read off the files themselves with Python's zipfile and json), small records
// of each quirk built here as zips with libzip or written out as folders, and broken ones.
#include "RecordTestUtil.h"
#include "TestUtil.h"
#include "qxRecordReader.h"

#include <QtTest>

#include <zip.h>

#include <cmath>
#include <cstdlib>

// Drives the zip reader and the folder reader over the same content and compares what comes out. A
// test record is a plain list of names and bytes: MakeZip packs it in memory, WriteMembers lays it
// out as a folder, and ZipMembers turns a published zip back into such a list, so that one record
// can go through both readers and CheckSame can compare the results. Tests of published records
// skip when the files are absent, while the built records need nothing from outside. Tests of
// refused input look for parts of the error message and not for its whole text.
class TestLipd : public QObject {
    Q_OBJECT
private slots:
    void recognises();
    void publishedRecords_data();
    void publishedRecords();
    void publishedTables_data();
    void publishedTables();
    void publishedColumns_data();
    void publishedColumns();
    void publishedEnsembles();
    void publishedUnzippedReadsTheSame_data();
    void publishedUnzippedReadsTheSame();
    void quotedCellsRepeatedNamesMissingValues();
    void oldColumnsUnderTheEntry();
    void layouts_data();
    void layouts();
    void olderKeysAndModels();
    void olderKeysAndModelsWithEnsembles();
    void bareNaNInMetadata();
    void folderInsteadOfZip();
    void isLipdFolder_data();
    void isLipdFolder();
    void brokenRecords_data();
    void brokenRecords();
    void damagedMember();
    void folderRefusesPathsOutside();
    void namedJsonLdIsRead_data();
    void namedJsonLdIsRead();
    void zipBombs_data();
    void zipBombs();
};

namespace {

using namespace recordtest;

// ArchiveDir gives the folder that holds "lipd", not "lipd" itself, so the name is added again
// here. Without an archive the result is an empty path, for which QFileInfo::exists is false, and
// the callers then skip.
QString PublishedPath(const QString &Name)
{
    const QString Dir = ArchiveDir("lipd");
    return Dir.isEmpty() ? QString() : Dir + "/lipd/" + Name;
}

// One member of a zip built for a test; a name ending in "/" is a folder's own entry.
struct TMember {
    // The path inside the zip, normally with forward slashes; the layouts test also passes names
    // with backslashes. It must not be empty where WriteMembers is used, which looks at its last
    // character.
    std::string Name;
    std::string Bytes;
    // Left false, the member gets libzip's default compression. damagedMember sets it so that the
    // text of a cell can be found and changed in the finished zip.
    bool Stored = false; // not compressed
};
using TMembers = std::vector<TMember>;

// A zip of the members, built in memory.
std::string MakeZip(const TMembers &Members)
{
    // Works in two stages: the archive is written into a growing memory source, and after closing
    // it that same source is read back into a string. A libzip failure that is checked here ends
    // the whole run through qFatal, since a test without its input has nothing to say.
    zip_error_t Err;
    zip_error_init(&Err);
    zip_source_t *Src = zip_source_buffer_create(nullptr, 0, 0, &Err);
    // A successful open hands the source over to the archive, and zip_close then drops the
    // archive's reference. The extra reference taken here keeps the written bytes alive until they
    // have been read back below.
    zip_source_keep(Src);
    // ZIP_TRUNCATE starts from an empty archive, whatever the source holds.
    zip_t *Z = zip_open_from_source(Src, ZIP_TRUNCATE, &Err);
    if (Z == nullptr)
        qFatal("zip_open_from_source: %s", zip_error_strerror(&Err));
    for (const TMember &M : Members) {
        // A folder's entry carries no data, so it is added by name and the rest of the loop is
        // passed over. The test for an empty name protects the call to back().
        if (!M.Name.empty() && M.Name.back() == '/') {
            zip_dir_add(Z, M.Name.c_str(), ZIP_FL_ENC_UTF_8);
            continue;
        }
        // The last argument, 0, leaves the bytes in the caller's hands. libzip does not copy them
        // here but reads them when the archive is closed, so Members must stay unchanged until
        // zip_close has returned.
        zip_source_t *S = zip_source_buffer(Z, M.Bytes.data(), M.Bytes.size(), 0);
        // On success the archive owns the source S, and the index returned is what the compression
        // setting below refers to. With ZIP_FL_OVERWRITE a second member of the same name replaces
        // the first instead of failing.
        const zip_int64_t I = zip_file_add(Z, M.Name.c_str(), S, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (I < 0)
            qFatal("zip_file_add: %s", zip_strerror(Z));
        if (M.Stored)
            zip_set_file_compression(Z, static_cast<zip_uint64_t>(I), ZIP_CM_STORE, 0);
    }
    // The members are compressed and written at this point, so errors in their data show up here
    // and not when they were added. Z may not be used after a successful close.
    if (zip_close(Z) != 0)
        qFatal("zip_close: %s", zip_strerror(Z));
    // The size is found by seeking to the end and asking for the position; the second seek goes
    // back to the start, without which the read would begin at the end and yield nothing.
    zip_source_open(Src);
    zip_source_seek(Src, 0, SEEK_END);
    const zip_int64_t N = zip_source_tell(Src);
    zip_source_seek(Src, 0, SEEK_SET);
    std::string Out(static_cast<std::size_t>(N), '\0');
    zip_source_read(Src, Out.data(), static_cast<zip_uint64_t>(N));
    zip_source_close(Src);
    // Gives up the reference taken by zip_source_keep, the last one left, and with it the memory
    // of the archive.
    zip_source_free(Src);
    zip_error_fini(&Err);
    return Out;
}

// The members written out as files under Dir, as unzipping would.
void WriteMembers(const QString &Dir, const TMembers &Members)
{
    for (const TMember &M : Members) {
        const QString Path = Dir + "/" + QString::fromStdString(M.Name);
        // A folder entry becomes an empty folder. There is nothing to write for it, and its path
        // could not be opened as a file.
        if (M.Name.back() == '/') {
            QDir().mkpath(Path);
            continue;
        }
        // A zip may hold files without entries for their folders, as OldRecord's lists do, so the
        // parent folders are made for each file. mkpath also succeeds when the folder is already
        // there.
        QDir().mkpath(QFileInfo(Path).path());
        testutil::WriteFile(Path, M.Bytes);
    }
}

// The files of a zip, read with libzip.
TMembers ZipMembers(const std::string &Bytes)
{
    TMembers Out;
    zip_error_t Err;
    zip_error_init(&Err);
    // The source refers to the bytes without copying or freeing them, so the string passed in has
    // to live until zip_discard below.
    zip_source_t *Src = zip_source_buffer_create(Bytes.data(), Bytes.size(), 0, &Err);
    zip_t *Z = zip_open_from_source(Src, ZIP_RDONLY, &Err);
    if (Z == nullptr)
        qFatal("cannot open a published zip: %s", zip_error_strerror(&Err));
    const zip_int64_t N = zip_get_num_entries(Z, 0);
    for (zip_int64_t I = 0; I < N; ++I) {
        TMember M;
        M.Name = zip_get_name(Z, static_cast<zip_uint64_t>(I), 0);
        zip_file_t *F = zip_fopen_index(Z, static_cast<zip_uint64_t>(I), 0);
        char Buffer[65536];
        zip_int64_t Got = 0;
        // The content is collected in pieces of up to 64 KB, so the member's size need not be
        // known beforehand. zip_fread returns 0 at the end of the member, which ends the loop.
        while ((Got = zip_fread(F, Buffer, sizeof Buffer)) > 0)
            M.Bytes.append(Buffer, static_cast<std::size_t>(Got));
        zip_fclose(F);
        Out.push_back(std::move(M));
    }
    // Closes the archive without writing anything back. It also frees the source, which went over
    // to the archive when it was opened, so Src needs no call of its own.
    zip_discard(Z);
    zip_error_fini(&Err);
    return Out;
}

// The file name is a mere label for the record, as the reader is handed the bytes themselves; no
// such file exists. With Ensembles left false, ensemble and distribution tables are listed with
// their columns but without cells.
TRecord ReadZip(const TMembers &Members, bool Ensembles = false)
{
    TRecordReadOptions Options;
    Options.LoadEnsembles = Ensembles;
    return ReadLipdZip("test.lpd", MakeZip(Members), Options);
}

// Values compared with NaN equal to NaN.
bool SameValues(const TColumnValues &A, const TColumnValues &B)
{
    // The lengths are compared first, which keeps B[I] in range in the loop.
    if (A.size() != B.size())
        return false;
    // The comparison is exact, without a tolerance. NaN is unequal to itself, so a pair of missing
    // cells needs the second condition; a NaN against a number fails both and makes the result
    // false.
    for (std::size_t I = 0; I < A.size(); ++I)
        if (!(A[I] == B[I] || (std::isnan(A[I]) && std::isnan(B[I]))))
            return false;
    return true;
}

// Holds for a record read with or without ensembles: a table that is merely listed has no cells at
// all, and a loaded one has as many cells in each column as it has rows. A failed check returns
// from this helper and marks the running test as failed, but the calling test goes on.
void CheckShape(const TRecord &R)
{
    for (const TRecordTable &T : R.Tables)
        for (const TRecordColumn &C : T.Columns) {
            if (!T.Loaded) {
                QVERIFY(C.Values.empty() && C.Texts.empty());
                continue;
            }
            // Numbers and texts are kept in separate vectors, and Numeric() tells which of the two
            // has to match the row count.
            QCOMPARE(C.Numeric() ? C.Values.size() : C.Texts.size(), T.Rows);
        }
}

// Two reads of one record give the same tables.
void CheckSame(const TRecord &A, const TRecord &B)
{
    // FileName is left out on purpose of the comparison: a zip and its unpacked folder have
    // different paths, and the callers check that field themselves.
    QCOMPARE(A.Title, B.Title);
    QCOMPARE(A.Format, B.Format);
    QCOMPARE(A.Citation, B.Citation);
    // Equal name lists mean equally many tables, so the index T is valid for B as well. The column
    // names below do the same for the index C.
    QCOMPARE(TableNames(A), TableNames(B));
    for (std::size_t T = 0; T < A.Tables.size(); ++T) {
        QCOMPARE(A.Tables[T].Rows, B.Tables[T].Rows);
        QCOMPARE(Names(A.Tables[T]), Names(B.Tables[T]));
        for (std::size_t C = 0; C < A.Tables[T].Columns.size(); ++C) {
            // Both vectors are compared whatever the column's kind, so a column that is numeric in
            // one read and text in the other is found too.
            QVERIFY(SameValues(A.Tables[T].Columns[C].Values, B.Tables[T].Columns[C].Values));
            QCOMPARE(A.Tables[T].Columns[C].Texts, B.Tables[T].Columns[C].Texts);
        }
    }
}

// ---- Small records of each quirk ----

// LiPD 1.3 in a BagIt bag with folder entries; every CSV value quoted (one with a comma,
// one with a doubled quote); a repeated variableName; "-999" as the missing value; a number
// given as a text; units "None" and "unitless".
TMembers QuotedRecord()
{
    // The coordinates stand in GeoJSON order, longitude before latitude, so the test expects
    // -79.25 as the latitude. The second column's number is a text, "2", where the others are
    // plain numbers.
    const std::string Json = R"({
  "dataSetName": "Test.Quoted.2024", "archiveType": "GlacierIce", "lipdVersion": 1.3,
  "geo": {"geometry": {"type": "Point", "coordinates": [-112.5, -79.25, 1766]}, "siteName": "Test Dome"},
  "pub": [{"author": [{"name": "Doe, J."}, {"name": "Roe, R."}], "title": "A test record", "journal": "Test Letters",
           "volume": "1", "pages": "1-2", "year": 2024, "doi": "https://doi.org/10.1000/test.1"}],
  "paleoData": [{"measurementTable": [{"tableName": "quoted", "filename": "Test.paleo1measurement1.csv",
    "missingValue": "-999",
    "columns": [
      {"number": 1, "variableName": "depth", "units": "m"},
      {"number": "2", "variableName": "age", "units": "yr BP", "description": "gas age of the air"},
      {"number": 3, "variableName": "d18O", "units": "permil"},
      {"number": 4, "variableName": "d18O", "units": "None"},
      {"number": 5, "variableName": "note", "units": "unitless"}]}]}]
})";
    // The CSV has no header line; its cells belong to the columns declared above. The second row
    // has -999 under age and under the second d18O, and the third has a literal NaN, so two ways
    // of marking a gap meet in one file.
    const std::string Csv = "\"0.5\",\"120\",\"-40.1\",\"-40.0\",\"top, clean\"\n"
                            "\"1.0\",\"-999\",\"-41.2\",\"-999\",\"say \"\"hi\"\"\"\n"
                            "\"1.5\",\"260\",\"NaN\",\"-39.9\",\"\"\n";
    // Other tests change members by their position here: the metadata must stay at index 3 and the
    // CSV at index 4, or bareNaNInMetadata and damagedMember would alter the wrong one.
    return {{"bag/", ""},
            {"bag/data/", ""},
            {"bag/bagit.txt", "BagIt-Version: 0.97\nTag-File-Character-Encoding: UTF-8\n"},
            {"bag/data/metadata.jsonld", Json},
            {"bag/data/Test.paleo1measurement1.csv", Csv}};
}

// The first converters' layout: columns directly under the paleoData entry, "shortName"
// instead of "variableName", more columns declared than the CSV has, no missingValue key, no
// version, the position as latitude and longitude, the site under "properties".
TMembers OldRecord(const std::string &JsonPath, const std::string &CsvPath)
{
    // Latitude is given as a text and longitude as a number, and the DOI carries a "doi:" prefix
    // that is gone from the value the test expects. "filename" is a bare name, whatever folder
    // CsvPath puts the file in.
    const std::string Json = R"({
  "dataSetName": "Old.2000", "archiveType": "Ice",
  "geo": {"latitude": "72.5", "longitude": -38.5, "properties": {"siteName": "Old Site"}},
  "pub": [{"pubYear": "2000", "identifier": [{"type": "doi", "id": "doi:10.1000/old.2"}]}],
  "paleoData": [{"paleoDataTableName": "s1", "filename": "Old.2000s1.csv",
    "columns": [
      {"number": 1, "shortName": "age", "units": "bp"},
      {"number": 2, "shortName": "Temp", "units": "deg c"},
      {"number": 3, "shortName": "age_type"},
      {"number": 4, "shortName": "material_dated"}]}]
})";
    // Two cells a row stand against four declared columns. The lines end in CR LF and a blank line
    // follows the last one; it must not count, so the table has three rows.
    const std::string Csv = "95.1,-31.5\r\n107.1,nan\r\n113.1,-999\r\n\r\n";
    return {{JsonPath, Json}, {CsvPath, Csv}};
}

// LiPD 1.2 in a folder named after the dataset, the JSON-LD named after it too, with the
// vocabulary's context.jsonld beside it: paleoMeasurementTable as a dictionary, chronModel
// with a chronModelTable (summary), an ensembleTable given as one object and calibratedAges
// (distributions), one without a file.
TMembers OlderRecord()
{
    // One declared column may stand for several in the CSV: the number list [2, 3, 4] makes "age"
    // cover three ensemble members. The last entry of calibratedAges has neither a tableName nor a
    // filename, so its name has to come from its position.
    const std::string Json = R"({
  "dataSetName": "JRI.Test.2012", "LiPDVersion": "1.2", "archiveType": "glacier ice",
  "geo": {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-57.68, -64.2]}, "properties": {"siteName": "James Ross Test"}},
  "pub": [{"author": "Test, A.", "title": "An older record", "pubYear": 2012}],
  "paleoData": [{"paleoMeasurementTable": {"paleo1measurement1": {
      "filename": "JRI.Test.2012.paleo1measurement1.csv", "missingValue": "NaN",
      "columns": [{"number": 1, "variableName": "depth", "units": "m"},
                  {"number": 2, "variableName": "year", "units": "AD"},
                  {"number": 3, "variableName": "dD", "units": "permil"}]}}}],
  "chronData": [{
    "chronMeasurementTable": [{"tableName": "chron dates", "filename": "JRI.Test.2012.chron1measurement1.csv",
      "columns": [{"number": 1, "variableName": "labID"}, {"number": 2, "variableName": "depth", "units": "m"},
                  {"number": 3, "variableName": "age14C", "units": "yr14C BP"}]}],
    "chronModel": [{"method": {"algorithm": "test"},
      "chronModelTable": {"filename": "JRI.Test.2012.chron1model1summary.csv",
        "columns": [{"number": 1, "variableName": "depth", "units": "m"}, {"number": 2, "variableName": "age", "units": "yr BP"}]},
      "ensembleTable": {"filename": "JRI.Test.2012.chron1model1ensemble.csv",
        "columns": [{"number": 1, "variableName": "depth", "units": "m"},
                    {"number": [2, 3, 4], "variableName": "age", "units": "yr BP"}]},
      "calibratedAges": [
        {"tableName": "dist one", "filename": "JRI.Test.2012.chron1model1distribution1.csv",
         "columns": [{"number": 1, "variableName": "age", "units": "yr BP"}, {"number": 2, "variableName": "probabilityDensity"}]},
        {"columns": [{"number": 1, "variableName": "age", "units": "yr BP"}]}]}]}]
})";
    const std::string Root = "JRI.Test.2012/";
    const std::string Data = Root + "data/";
    // The vocabulary file comes before the record's own JSON-LD, so a reader that took the first
    // .jsonld it met would end up with a file that has no tables.
    return {{Root + "bagit.txt", "BagIt-Version: 0.97\n"},
            {Data + "context.jsonld", R"({"@context": {"lipd": "http://linked.earth/ontology#"}})"},
            {Data + "JRI.Test.2012.jsonld", Json},
            {Data + "JRI.Test.2012.paleo1measurement1.csv", "0.5,2011.5,-210.2\n1.0,2010.5,NaN\n1.5,2009.5,-215.8\n"},
            {Data + "JRI.Test.2012.chron1measurement1.csv", "AA-1,10.0,1200\nAA-2,20.0,2300\n"},
            {Data + "JRI.Test.2012.chron1model1summary.csv", "10.0,1100\n20.0,2250\n"},
            {Data + "JRI.Test.2012.chron1model1ensemble.csv", "10.0,1090,1100,1110\n20.0,2240,2250,2260\n"},
            {Data + "JRI.Test.2012.chron1model1distribution1.csv", "1000,0.1\n1100,0.5\n1200,0.4\n"}};
}

} // namespace

void TestLipd::recognises()
{
    // Recognition goes by the opening bytes alone: the empty zip below passes as well, and a zip
    // without metadata is refused later, when it is read.
    QVERIFY(IsLipdZip(MakeZip(QuotedRecord())));
    // A zip without members consists of nothing but its end record: the 4 bytes of the signature
    // and 18 more, 22 in all.
    QVERIFY(IsLipdZip(std::string("PK\x05\x06", 4) + std::string(18, '\0'))); // an empty zip
    QVERIFY(!IsLipdZip("/* DATA DESCRIPTION:\n"));
    // Two bytes are fewer than a signature has; this input and the empty one below must be turned
    // down without reading past their end.
    QVERIFY(!IsLipdZip("PK"));
    QVERIFY(!IsLipdZip(""));
}

void TestLipd::publishedRecords_data()
{
    // The values of each row have to follow the order and the types of these columns, as Qt Test
    // checks the type of every value streamed in.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("site");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    QTest::addColumn<QString>("doi");
    QTest::addColumn<QString>("citationStart");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("loaded");

    QTest::newRow("WAIS Divide: quoted CSV")
        << "Ant-WAIS-Divide.Severinghaus.2012.lpd"
        << "LiPD 1.3"
        << "Ant-WAIS-Divide.Severinghaus.2012"
        << "WAIS-Divide" << -79.463 << -112.125 << "10.1029/2012GL051260"
        << "Orsi, Anais J.;Cornuelle, Bruce D.;Severinghaus, Jeffrey P. (2012): Little Ice Age"
        << "borehole" << 1 << 1;
    QTest::newRow("Huascaran: three tables")
        << "NevadoHuascaran.Thompson.1995.lpd"
        << "LiPD 1.3"
        << "NevadoHuascaran.Thompson.1995"
        << "Nevado Huascaran Core 2" << -9.0 << -77.5 << "10.1126/science.269.5220.46"
        << "Thompson, L. G.; Mosley-Thompson, E.;"
        << "GlacierIce" << 3 << 3;
    // The 53 tables are one paleo table, one chron measurement, one summary, one ensemble and 49
    // distributions. The first three are loaded by default, the other 50 just listed.
    QTest::newRow("ODP1098B: chron model") << "ODP1098B13.lpd"
                                           << "LiPD 1.3"
                                           << "ODP1098B13"
                                           << "" << -64.2 << -64.86 << "10.1191/095968301673881493"
                                           << "Orbital and atmospheric forcing"
                                           << "marine sediment" << 53 << 3;
    // This record is a folder and not a zip, so it takes the other branch of the test. Its format
    // has no version number behind "LiPD".
    QTest::newRow("GISP2: unzipped, first layout") << "plain-jsonld-csv/GISP2.alley.2000"
                                                   << "LiPD"
                                                   << "GISP2.alley.2000"
                                                   << "GISP2" << 72.58 << -38.46 << ""
                                                   << ""
                                                   << "Ice" << 1 << 1;
}

void TestLipd::publishedRecords()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, title);
    QFETCH(QString, site);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    QFETCH(QString, doi);
    QFETCH(QString, citationStart);
    QFETCH(QString, archive);
    QFETCH(int, tables);
    QFETCH(int, loaded);
    const QString Path = PublishedPath(file);
    // QSKIP leaves the test function at once, so nothing below runs without the file and the row
    // is reported as skipped, not as failed.
    if (!QFileInfo::exists(Path))
        QSKIP(qPrintable("the published record " + file + " is not here (set ICECORE_ARCHIVE_DATA)"));
    TRecord R;
    // The kind of path decides the reader, and each branch first checks that the matching
    // recogniser accepts the input. The empty braces stand for default options, under which
    // ensembles are not loaded.
    if (QFileInfo(Path).isDir()) {
        QVERIFY(IsLipdFolder(Path.toStdString()));
        R = ReadLipdFolder(Path.toStdString(), {});
    } else {
        const std::string Bytes = testutil::ReadFile(Path);
        QVERIFY(IsLipdZip(Bytes));
        R = ReadLipdZip(Path.toStdString(), Bytes, {});
    }
    QCOMPARE(QString::fromStdString(R.FileName), Path);
    QCOMPARE(QString::fromStdString(R.Format), format);
    QCOMPARE(QString::fromStdString(R.Title), title);
    QCOMPARE(QString::fromStdString(R.Site), site);
    QCOMPARE(R.Latitude, latitude);
    QCOMPARE(R.Longitude, longitude);
    QCOMPARE(QString::fromStdString(R.Doi), doi);
    QVERIFY2(QString::fromStdString(R.Citation).startsWith(citationStart), R.Citation.c_str());
    QCOMPARE(QString::fromStdString(R.ArchiveType), archive);
    QCOMPARE(R.Tables.size(), std::size_t(tables));
    // Counted apart from the size above, so that a table that is listed when it should be loaded,
    // or the other way round, shows up even though the total is right.
    QCOMPARE(std::count_if(R.Tables.begin(), R.Tables.end(), [](const TRecordTable &T) { return T.Loaded; }), loaded);
    CheckShape(R);
}

void TestLipd::publishedTables_data()
{
    // The table number is the index in the record's list, counted from 0 over all kinds together.
    // Names, units and roles are lists of equal length, one item a column.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QStringList>("roles");

    QTest::newRow("WAIS") << "Ant-WAIS-Divide.Severinghaus.2012.lpd" << 0 << "Severinghaus"
                          << "paleo" << true << 2000 << QStringList{"temperature", "year", "uncertainty_temperature"}
                          << QStringList{"degC", "AD", "degC"} << QStringList{"value", "age", "value"};
    // The three tables share one tableName, and the first repeats "d18O".
    QTest::newRow("Huascaran 1") << "NevadoHuascaran.Thompson.1995.lpd" << 0 << "Thompson"
                                 << "paleo" << true << 100
                                 << QStringList{"d18O", "year", "d18O #2", "d18O #3", "d18O #4"}
                                 << QStringList{"permil", "AD", "permil", "permil", "permil"}
                                 << QStringList{"value", "age", "value", "value", "value"};
    QTest::newRow("Huascaran 2") << "NevadoHuascaran.Thompson.1995.lpd" << 1 << "Thompson #2"
                                 << "paleo" << true << 1201 << QStringList{"year", "d18O", "d18O #2"}
                                 << QStringList{"AD", "permil", "permil"} << QStringList{"age", "value", "value"};
    // A table can have two age columns: the year AD and the age BP both get the role "age".
    QTest::newRow("Huascaran 3") << "NevadoHuascaran.Thompson.1995.lpd" << 2 << "Thompson #3"
                                 << "paleo" << true << 192 << QStringList{"year", "d18O", "age"}
                                 << QStringList{"AD", "permil", "BP"} << QStringList{"age", "value", "age"};
    QTest::newRow("ODP paleo") << "ODP1098B13.lpd" << 0 << "paleo0measurement0"
                               << "paleo" << true << 127 << QStringList{"depth", "depth1", "age", "TEX86", "SST"}
                               << QStringList{"", "", "yr BP", "", "degC"}
                               << QStringList{"depth", "depth", "age", "value", "value"};
    // The measurement and the summary table of this record declare the same eight columns, so both
    // rows share the lists.
    const QStringList ChronNames{"labID", "Core",   "materialDated",     "thickness",
                                 "depth", "age14C", "age14Cuncertainty", "reservoirAge14C"};
    const QStringList ChronUnits{"", "", "", "m", "mbsf", "yr14C BP", "yr14C BP", "yr BP"};
    // The role does not follow from the unit alone. "thickness" is in metres and yet a value, and
    // the uncertainty and the reservoir age are values although their units are those of ages.
    const QStringList ChronRoles{"text", "text", "text", "value", "depth", "age", "value", "value"};
    QTest::newRow("ODP chron measurement") << "ODP1098B13.lpd" << 1 << "chron0measurement0"
                                           << "chron" << true << 50 << ChronNames << ChronUnits << ChronRoles;
    QTest::newRow("ODP chron summary") << "ODP1098B13.lpd" << 2 << "chron0model0summary0"
                                       << "chron" << true << 50 << ChronNames << ChronUnits << ChronRoles;
    // When the ensemble is just listed, its members stay together in the single column "age", and
    // the row count is 0 because no CSV was read.
    QTest::newRow("ODP ensemble, listed") << "ODP1098B13.lpd" << 3 << "chron0model0ensemble0"
                                          << "ensemble" << false << 0 << QStringList{"depth", "age"}
                                          << QStringList{"cm", "BP"} << QStringList{"depth", "age"};
    QTest::newRow("ODP first distribution, listed")
        << "ODP1098B13.lpd" << 4 << "chron0model0distribution0"
        << "distribution" << false << 0 << QStringList{"age", "probabilityDensity"} << QStringList{"BP", ""}
        << QStringList{"age", "value"};
    // The distributions begin at index 4, so number 48 stands at 4 + 48 = 52, the last of the 53
    // tables.
    QTest::newRow("ODP last distribution, listed")
        << "ODP1098B13.lpd" << 52 << "chron0model0distribution48"
        << "distribution" << false << 0 << QStringList{"age", "probabilityDensity"} << QStringList{"BP", ""}
        << QStringList{"age", "value"};
    // Two of the four columns declared are not in the CSV.
    QTest::newRow("GISP2") << "plain-jsonld-csv/GISP2.alley.2000" << 0 << "GISP2.alley.2000s1"
                           << "paleo" << true << 1632 << QStringList{"age", "Temp"} << QStringList{"bp", "deg c"}
                           << QStringList{"age", "value"};
}

void TestLipd::publishedTables()
{
    QFETCH(QString, file);
    QFETCH(int, table);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    QFETCH(int, rows);
    QFETCH(QStringList, names);
    QFETCH(QStringList, units);
    QFETCH(QStringList, roles);
    const QString Path = PublishedPath(file);
    if (!QFileInfo::exists(Path))
        QSKIP(qPrintable("the published record " + file + " is not here (set ICECORE_ARCHIVE_DATA)"));
    const TRecord R = QFileInfo(Path).isDir() ? ReadLipdFolder(Path.toStdString(), {})
                                              : ReadLipdZip(Path.toStdString(), testutil::ReadFile(Path), {});
    // The checked access with at() throws when the record has too few tables, where a plain index
    // would read past the end.
    const TRecordTable &T = R.Tables.at(static_cast<std::size_t>(table));
    QCOMPARE(QString::fromStdString(T.Name), name);
    QCOMPARE(QString::fromStdString(T.Kind), kind);
    QCOMPARE(T.Loaded, loaded);
    QCOMPARE(T.Rows, std::size_t(rows));
    QCOMPARE(Names(T), names);
    QCOMPARE(Units(T), units);
    QCOMPARE(Roles(T), roles);
}

void TestLipd::publishedColumns_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("table");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("missing");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("first");

    // Stands in the column "first" for a first cell that is missing.
    const double NaN = std::nan("");
    QTest::newRow("WAIS temperature") << "Ant-WAIS-Divide.Severinghaus.2012.lpd" << 0 << 0 << 2000 << 0 << -30.423
                                      << -28.472 << -29.607;
    QTest::newRow("WAIS year") << "Ant-WAIS-Divide.Severinghaus.2012.lpd" << 0 << 1 << 2000 << 0 << 8.0 << 2007.0
                               << 8.0;
    QTest::newRow("WAIS uncertainty") << "Ant-WAIS-Divide.Severinghaus.2012.lpd" << 0 << 2 << 2000 << 0 << 0.023
                                      << 1.332 << 1.327;
    QTest::newRow("Huascaran 1 d18O") << "NevadoHuascaran.Thompson.1995.lpd" << 0 << 0 << 100 << 0 << -22.63 << -12.81
                                      << -17.83;
    // Count and missing add up to the table's rows: 99 + 1 = 100 here, and 1198 + 3 = 1201 for
    // "Huascaran 2 d18O #2" below.
    QTest::newRow("Huascaran 1 d18O #4, NaN")
        << "NevadoHuascaran.Thompson.1995.lpd" << 0 << 4 << 99 << 1 << -21.47 << -13.06 << NaN;
    QTest::newRow("Huascaran 2 year") << "NevadoHuascaran.Thompson.1995.lpd" << 1 << 0 << 1201 << 0 << 1893.5 << 1993.5
                                      << 1993.5;
    QTest::newRow("Huascaran 2 d18O #2") << "NevadoHuascaran.Thompson.1995.lpd" << 1 << 2 << 1198 << 3 << -29.31
                                         << -7.91 << NaN;
    // The two time columns of this table bear each other out: the oldest age, 19100 before 1950,
    // is the year 1950 - 19100 = -17150.
    QTest::newRow("Huascaran 3 year") << "NevadoHuascaran.Thompson.1995.lpd" << 2 << 0 << 192 << 0 << -17150.0 << 1950.0
                                      << 1950.0;
    QTest::newRow("Huascaran 3 age") << "NevadoHuascaran.Thompson.1995.lpd" << 2 << 2 << 192 << 0 << 0.0 << 19100.0
                                     << 0.0;
    QTest::newRow("ODP depth") << "ODP1098B13.lpd" << 0 << 0 << 127 << 0 << 0.11 << 41.01 << 0.11;
    QTest::newRow("ODP age") << "ODP1098B13.lpd" << 0 << 2 << 127 << 0 << 80.0 << 11769.0 << 80.0;
    QTest::newRow("ODP SST") << "ODP1098B13.lpd" << 0 << 4 << 127 << 0 << -0.46 << 10.24 << 0.21;
    QTest::newRow("ODP chron depth") << "ODP1098B13.lpd" << 1 << 4 << 50 << 0 << 0.0 << 47.46 << 0.0;
    QTest::newRow("ODP chron age14C") << "ODP1098B13.lpd" << 1 << 5 << 50 << 0 << 1200.0 << 12250.0 << 1265.0;
    QTest::newRow("ODP summary reservoir age") << "ODP1098B13.lpd" << 2 << 7 << 50 << 0 << 1225.0 << 1235.0 << 1232.0;
    QTest::newRow("GISP2 age") << "plain-jsonld-csv/GISP2.alley.2000" << 0 << 0 << 1632 << 0 << 95.1409 << 49981.0
                               << 95.1409;
    QTest::newRow("GISP2 Temp") << "plain-jsonld-csv/GISP2.alley.2000" << 0 << 1 << 1632 << 0 << -53.5933 << -28.702
                                << -31.5913;
}

void TestLipd::publishedColumns()
{
    QFETCH(QString, file);
    QFETCH(int, table);
    QFETCH(int, column);
    QFETCH(int, count);
    QFETCH(int, missing);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, first);
    const QString Path = PublishedPath(file);
    if (!QFileInfo::exists(Path))
        QSKIP(qPrintable("the published record " + file + " is not here (set ICECORE_ARCHIVE_DATA)"));
    const TRecord R = QFileInfo(Path).isDir() ? ReadLipdFolder(Path.toStdString(), {})
                                              : ReadLipdZip(Path.toStdString(), testutil::ReadFile(Path), {});
    const TRecordColumn &C = R.Tables.at(static_cast<std::size_t>(table)).Columns.at(static_cast<std::size_t>(column));
    QCOMPARE(C.Count(), std::size_t(count));
    QCOMPARE(C.Missing(), std::size_t(missing));
    // MinOf and MaxOf pass over NaN, so the missing cells counted above do not disturb the range.
    QCOMPARE(MinOf(C), min);
    QCOMPARE(MaxOf(C), max);
    // Whether the first cell is missing is settled on its own; its value is compared below just
    // when a number is expected.
    QCOMPARE(std::isnan(C.Values.front()), std::isnan(first));
    if (!std::isnan(first))
        QCOMPARE(C.Values.front(), first);
}

void TestLipd::publishedEnsembles()
{
    const QString Path = PublishedPath("ODP1098B13.lpd");
    if (!QFileInfo::exists(Path))
        QSKIP("the published record ODP1098B13.lpd is not here (set ICECORE_ARCHIVE_DATA)");
    const std::string Bytes = testutil::ReadFile(Path);
    // The first of two reads of the same bytes, with default options. The size of the ensemble is
    // then told in the description of its one "age" column, without its cells being loaded.
    const TRecord Listed = ReadLipdZip(Path.toStdString(), Bytes, {});
    QVERIFY2(QString::fromStdString(Listed.Tables.at(3).Columns.at(1).Description).contains("1000 ensemble members"),
             Listed.Tables.at(3).Columns.at(1).Description.c_str());

    TRecordReadOptions Options;
    // The second read loads everything, which lets the test compare the number of columns with
    // what the description promised.
    Options.LoadEnsembles = true;
    const TRecord R = ReadLipdZip(Path.toStdString(), Bytes, Options);
    // The list is as long as without ensembles: loading fills the tables in place and adds none,
    // so index 3 is still the ensemble.
    QCOMPARE(R.Tables.size(), std::size_t(53));
    CheckShape(R);
    for (const TRecordTable &T : R.Tables)
        QVERIFY(T.Loaded);
    // The ensemble: a depth column and 1000 members of "age" in 1001 CSV columns.
    const TRecordTable &E = R.Tables.at(3);
    QCOMPARE(QString::fromStdString(E.Kind), QString("ensemble"));
    QCOMPARE(E.Rows, std::size_t(126));
    // One depth column and 1000 members make 1001. As depth has index 0, a member's index equals
    // its number: index 2 is "age #2" and index 500 is "age #500", while the first member keeps
    // the plain name.
    QCOMPARE(E.Columns.size(), std::size_t(1001));
    QCOMPARE(E.Columns[0].Name, std::string("depth"));
    QCOMPARE(MinOf(E.Columns[0]), 0.21);
    QCOMPARE(MaxOf(E.Columns[0]), 41.01);
    QCOMPARE(E.Columns[1].Name, std::string("age"));
    QCOMPARE(MinOf(E.Columns[1]), 513.0);
    QCOMPARE(MaxOf(E.Columns[1]), 11214.0);
    QCOMPARE(E.Columns[2].Name, std::string("age #2"));
    QCOMPARE(MinOf(E.Columns[2]), 758.0);
    QCOMPARE(MaxOf(E.Columns[2]), 11632.0);
    QCOMPARE(E.Columns[500].Name, std::string("age #500"));
    QCOMPARE(MinOf(E.Columns[500]), 412.0);
    QCOMPARE(MaxOf(E.Columns[500]), 11270.0);
    QCOMPARE(E.Columns[1000].Name, std::string("age #1000"));
    // The distributions.
    QCOMPARE(R.Tables.at(4).Rows, std::size_t(4195));
    // Range and row count fit a step of one year: 13299 - 9105 + 1 = 4195 rows. The last
    // distribution agrees in the same way, 14171 - 10178 + 1 = 3994.
    QCOMPARE(MinOf(R.Tables.at(4).Columns.at(0)), 9105.0);
    QCOMPARE(MaxOf(R.Tables.at(4).Columns.at(0)), 13299.0);
    QCOMPARE(R.Tables.at(52).Rows, std::size_t(3994));
    QCOMPARE(MinOf(R.Tables.at(52).Columns.at(0)), 10178.0);
    QCOMPARE(MaxOf(R.Tables.at(52).Columns.at(0)), 14171.0);
}

void TestLipd::publishedUnzippedReadsTheSame_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("WAIS") << "Ant-WAIS-Divide.Severinghaus.2012.lpd";
    QTest::newRow("Huascaran") << "NevadoHuascaran.Thompson.1995.lpd";
    QTest::newRow("ODP") << "ODP1098B13.lpd";
}

void TestLipd::publishedUnzippedReadsTheSame()
{
    QFETCH(QString, file);
    const QString Path = PublishedPath(file);
    if (!QFileInfo::exists(Path))
        QSKIP(qPrintable("the published record " + file + " is not here (set ICECORE_ARCHIVE_DATA)"));
    const std::string Bytes = testutil::ReadFile(Path);
    QTemporaryDir Dir;
    // The zip is unpacked through libzip directly and not through the reader under test, so an
    // error in the reader's own unpacking cannot hide in both results. The temporary folder is
    // deleted when Dir goes out of scope.
    WriteMembers(Dir.path(), ZipMembers(Bytes));
    // The folder the zip unpacks into ("bag" inside) and the folder above it.
    QVERIFY(IsLipdFolder(Dir.path().toStdString()));
    const TRecord Zipped = ReadLipdZip(Path.toStdString(), Bytes, {});
    const TRecord Unzipped = ReadLipdFolder(Dir.path().toStdString(), {});
    CheckSame(Zipped, Unzipped);
    // For a folder, FileName is the path the caller gave and not that of the metadata file found
    // inside.
    QCOMPARE(QString::fromStdString(Unzipped.FileName), Dir.path());
}

void TestLipd::quotedCellsRepeatedNamesMissingValues()
{
    const TRecord R = ReadZip(QuotedRecord());
    QCOMPARE(QString::fromStdString(R.Format), QString("LiPD 1.3"));
    QCOMPARE(QString::fromStdString(R.Title), QString("Test.Quoted.2024"));
    QCOMPARE(QString::fromStdString(R.Site), QString("Test Dome"));
    QCOMPARE(R.Latitude, -79.25);
    QCOMPARE(R.Longitude, -112.5);
    // Put together from the parts of "pub": authors joined by semicolons, the year in brackets,
    // the title, then journal, volume and pages.
    QCOMPARE(QString::fromStdString(R.Citation),
             QString("Doe, J.; Roe, R. (2024): A test record. Test Letters, 1, 1-2"));
    // The metadata gives the DOI as a web address; the record keeps what follows the resolver's
    // host name.
    QCOMPARE(QString::fromStdString(R.Doi), QString("10.1000/test.1"));
    QCOMPARE(R.Tables.size(), std::size_t(1));
    const TRecordTable &T = R.Tables[0];
    QCOMPARE(QString::fromStdString(T.Name), QString("quoted"));
    QCOMPARE(T.Rows, std::size_t(3));
    QCOMPARE(Names(T), (QStringList{"depth", "age", "d18O", "d18O #2", "note"}));
    // "None" and "unitless" both mean that there is no unit and come out as empty texts.
    QCOMPARE(Units(T), (QStringList{"m", "yr BP", "permil", "", ""}));
    QCOMPARE(Roles(T), (QStringList{"depth", "age", "value", "value", "text"}));
    QCOMPARE(T.Columns[1].AgeKind, TAgeKind::Gas); // its description says so
    QCOMPARE(QString::fromStdString(T.Columns[1].Description), QString("gas age of the air"));
    QVERIFY(SameValues(T.Columns[0].Values, {0.5, 1.0, 1.5}));
    // The cell "-999" is missing because the table declares that value as its missingValue. The
    // metadata writes it as a text, and it still has to match a numeric cell.
    QVERIFY(SameValues(T.Columns[1].Values, {120, NAN, 260}));
    QVERIFY(SameValues(T.Columns[2].Values, {-40.1, -41.2, NAN}));
    QVERIFY(SameValues(T.Columns[3].Values, {-40.0, NAN, -39.9}));
    // Quotes are resolved as in any CSV: the comma stays inside its cell and the doubled quote
    // becomes a single one. The column holds words, so its empty last cell is an empty text and
    // not NaN.
    QCOMPARE(T.Columns[4].Texts, (std::vector<std::string>{"top, clean", "say \"hi\"", ""}));
}

void TestLipd::oldColumnsUnderTheEntry()
{
    const TRecord R = ReadZip(OldRecord("Old.2000.jsonld", "Old.2000s1.csv"));
    QCOMPARE(QString::fromStdString(R.Format), QString("LiPD"));
    QCOMPARE(QString::fromStdString(R.Site), QString("Old Site"));
    QCOMPARE(R.Latitude, 72.5);
    QCOMPARE(R.Longitude, -38.5);
    QCOMPARE(QString::fromStdString(R.Doi), QString("10.1000/old.2"));
    QCOMPARE(R.Tables.size(), std::size_t(1));
    const TRecordTable &T = R.Tables[0];
    QCOMPARE(QString::fromStdString(T.Name), QString("Old.2000s1")); // no tableName: the CSV's name
    QCOMPARE(QString::fromStdString(T.Kind), QString("paleo"));
    QCOMPARE(T.Rows, std::size_t(3));
    // The CSV has two columns, so the last two of the four declared ones are dropped from the
    // table and named in the note checked below.
    QCOMPARE(Names(T), (QStringList{"age", "Temp"}));
    // No missingValue key: "nan" is missing, -999 is a number like any other.
    QVERIFY(SameValues(T.Columns[1].Values, {-31.5, NAN, -999}));
    const QString Notes = AllNotes(R);
    QVERIFY2(
        Notes.contains("age_type, material_dated are declared in the metadata but not in the CSV file (2 columns)"),
        qPrintable(Notes));
}

void TestLipd::layouts_data()
{
    QTest::addColumn<QString>("jsonld");
    QTest::addColumn<QString>("csv");
    // The metadata says "Old.2000s1.csv" in every row; what changes is where the two files lie in
    // the zip.
    QTest::newRow("both at the top") << "Old.2000.jsonld"
                                     << "Old.2000s1.csv";
    QTest::newRow("bag/data") << "bag/data/metadata.jsonld"
                              << "bag/data/Old.2000s1.csv";
    QTest::newRow("named root folder") << "Old.2000/Old.2000.jsonld"
                                       << "Old.2000/Old.2000s1.csv";
    QTest::newRow("named root, data folder") << "Old.2000/data/Old.2000.jsonld"
                                             << "Old.2000/data/Old.2000s1.csv";
    // The CSV is not beside the metadata here, so looking in the metadata's own folder is not
    // enough to find it.
    QTest::newRow("CSV in another folder") << "Old.2000/Old.2000.jsonld"
                                           << "Old.2000/csv/Old.2000s1.csv";
    // Each doubled backslash is one character in the name. Some zips separate folders this way,
    // and the name has to be taken apart as if it held slashes.
    QTest::newRow("backslashes") << "Old.2000\\Old.2000.jsonld"
                                 << "Old.2000\\Old.2000s1.csv";
}

void TestLipd::layouts()
{
    QFETCH(QString, jsonld);
    QFETCH(QString, csv);
    TMembers Members = OldRecord(jsonld.toStdString(), csv.toStdString());
    // A member that has nothing to do with the record goes in front, so neither file is found by
    // being the first in the zip.
    Members.insert(Members.begin(), {"readme.txt", "not a table"});
    const TRecord R = ReadZip(Members);
    QCOMPARE(R.Tables.size(), std::size_t(1));
    QCOMPARE(R.Tables[0].Rows, std::size_t(3));
    QVERIFY(SameValues(R.Tables[0].Columns.at(0).Values, {95.1, 107.1, 113.1}));
}

void TestLipd::olderKeysAndModels()
{
    const TRecord R = ReadZip(OlderRecord());
    QCOMPARE(QString::fromStdString(R.Format), QString("LiPD 1.2"));
    QCOMPARE(QString::fromStdString(R.Site), QString("James Ross Test"));
    QCOMPARE(R.Latitude, -64.2);
    QCOMPARE(R.Longitude, -57.68);
    QCOMPARE(QString::fromStdString(R.Citation), QString("Test, A. (2012): An older record"));
    // The order is that of the metadata: paleo tables, chron measurements, then the model's
    // summary, ensemble and distributions. A table without a tableName is called after its CSV,
    // and the last one, which has no CSV either, after its place: chron 1, model 1, distribution
    // 2.
    QCOMPARE(TableNames(R),
             (QStringList{"JRI.Test.2012.paleo1measurement1", "chron dates", "JRI.Test.2012.chron1model1summary",
                          "JRI.Test.2012.chron1model1ensemble", "dist one", "chron1 model 1 distribution 2"}));
    QCOMPARE(TableKinds(R), (QStringList{"paleo", "chron", "chron", "ensemble (listed)", "distribution (listed)",
                                         "distribution (listed)"}));
    CheckShape(R);
    const TRecordTable &P = R.Tables[0];
    QCOMPARE(Roles(P), (QStringList{"depth", "age", "value"}));
    QVERIFY(SameValues(P.Columns[2].Values, {-210.2, NAN, -215.8}));
    const TRecordTable &C = R.Tables[1];
    QCOMPARE(Roles(C), (QStringList{"text", "depth", "age"}));
    QCOMPARE(C.Columns[0].Texts, (std::vector<std::string>{"AA-1", "AA-2"}));
    QVERIFY(SameValues(R.Tables[2].Columns[1].Values, {1100, 2250}));
    const TRecordTable &E = R.Tables[3];
    // The ensemble's CSV has two rows, but it was not read, so the table reports none.
    QCOMPARE(E.Rows, std::size_t(0));
    QCOMPARE(Names(E), (QStringList{"depth", "age"}));
    // The number list [2, 3, 4] has three entries, hence three members behind the one listed
    // column.
    QCOMPARE(QString::fromStdString(E.Columns[1].Description), QString("3 ensemble members"));
    QCOMPARE(Names(R.Tables[5]), QStringList{"age"});
    // The vocabulary file beside it is not the record's metadata, and is no reason for a note.
    QVERIFY2(!AllNotes(R).contains("jsonld"), qPrintable(AllNotes(R)));
}

void TestLipd::olderKeysAndModelsWithEnsembles()
{
    const TRecord R = ReadZip(OlderRecord(), true);
    // The distribution without a CSV file cannot be loaded and is left out with a note.
    QCOMPARE(TableKinds(R), (QStringList{"paleo", "chron", "chron", "ensemble", "distribution"}));
    QVERIFY2(AllNotes(R).contains("table \"chron1 model 1 distribution 2\" names no CSV file"),
             qPrintable(AllNotes(R)));
    CheckShape(R);
    const TRecordTable &E = R.Tables[3];
    QCOMPARE(E.Rows, std::size_t(2));
    // The one declared "age" is now spread over its three CSV columns, the second and third told
    // apart by their numbers.
    QCOMPARE(Names(E), (QStringList{"depth", "age", "age #2", "age #3"}));
    QCOMPARE(Roles(E), (QStringList{"depth", "age", "age", "age"}));
    // The CSV's rows are 10.0,1090,1100,1110 and 20.0,2240,2250,2260, so the first member reads
    // 1090 and 2240 downwards, and the third, checked next, 1110 and 2260.
    QVERIFY(SameValues(E.Columns[1].Values, {1090, 2240}));
    QVERIFY(SameValues(E.Columns[3].Values, {1110, 2260}));
    const TRecordTable &D = R.Tables[4];
    QCOMPARE(D.Rows, std::size_t(3));
    QVERIFY(SameValues(D.Columns[1].Values, {0.1, 0.5, 0.4}));
}

void TestLipd::bareNaNInMetadata()
{
    // Python's json module writes NaN bare, which is not JSON.
    TMembers M = QuotedRecord();
    // Index 3 is the metadata in QuotedRecord's list; the reference lets the text be changed in
    // place.
    std::string &Json = M[3].Bytes;
    // The 12 characters of "year": 2024, quotes included, are replaced by themselves and three
    // more keys. The last of these holds NaN inside quotes, which is valid JSON and sits next to
    // the bare words to be dealt with.
    Json.replace(Json.find("\"year\": 2024"), 12,
                 "\"year\": 2024, \"hasMinValue\": NaN, \"hasMaxValue\": -Infinity, \"x\": \"NaN\"");
    const TRecord R = ReadZip(M);
    QCOMPARE(R.Tables.size(), std::size_t(1));
    // The citation is the same as for the unchanged record, so the year just before the bare words
    // and everything around them were still read properly.
    QCOMPARE(QString::fromStdString(R.Citation),
             QString("Doe, J.; Roe, R. (2024): A test record. Test Letters, 1, 1-2"));
    QVERIFY2(AllNotes(R).contains("NaN and Infinity written as bare words"), qPrintable(AllNotes(R)));
}

void TestLipd::folderInsteadOfZip()
{
    // The three records differ in layout: a bag, a folder named after the dataset, and both files
    // at the top.
    for (const TMembers &Members : {QuotedRecord(), OlderRecord(), OldRecord("Old.2000.jsonld", "Old.2000s1.csv")}) {
        QTemporaryDir Dir;
        WriteMembers(Dir.path(), Members);
        QVERIFY(IsLipdFolder(Dir.path().toStdString()));
        const TRecord Folder = ReadLipdFolder(Dir.path().toStdString(), {});
        CheckSame(ReadZip(Members), Folder);
        QCOMPARE(QString::fromStdString(Folder.FileName), Dir.path());
        // A slash at the end of the path must make no difference to what is found.
        CheckSame(Folder, ReadLipdFolder((Dir.path() + "/").toStdString(), {}));
    }
}

void TestLipd::isLipdFolder_data()
{
    QTest::addColumn<QStringList>("files"); // written under the folder
    QTest::addColumn<QString>("under");     // the folder given, under the temporary one
    QTest::addColumn<bool>("lipd");
    QTest::newRow("metadata in bag/data") << QStringList{"bag/data/metadata.jsonld"} << "" << true;
    // The metadata lies three folders down here and is still found; four folders down, in the row
    // "too deep", it is not. The search depth ends between the two.
    QTest::newRow("unzipped one level down") << QStringList{"rec/bag/data/metadata.jsonld"} << "" << true;
    QTest::newRow("named at the top") << QStringList{"Rec.jsonld", "Rec.csv"} << "" << true;
    QTest::newRow("too deep") << QStringList{"a/b/c/d/metadata.jsonld"} << "" << false;
    QTest::newRow("only CSV files") << QStringList{"a.csv", "b.csv"} << "" << false;
    QTest::newRow("empty") << QStringList{} << "" << false;
    // The path given is the .jsonld file itself: a metadata file alone does not pass as a folder.
    QTest::newRow("a file, not a folder") << QStringList{"Rec.jsonld"} << "Rec.jsonld" << false;
    QTest::newRow("no such folder") << QStringList{} << "missing" << false;
}

void TestLipd::isLipdFolder()
{
    QFETCH(QStringList, files);
    QFETCH(QString, under);
    QFETCH(bool, lipd);
    QTemporaryDir Dir;
    for (const QString &F : files) {
        QDir().mkpath(QFileInfo(Dir.filePath(F)).path());
        // An empty JSON object is enough for every file, so the answer rests on names and places
        // and not on what the metadata says.
        testutil::WriteFile(Dir.filePath(F), "{}");
    }
    QCOMPARE(IsLipdFolder((under.isEmpty() ? Dir.path() : Dir.filePath(under)).toStdString()), lipd);
}

void TestLipd::brokenRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("message"); // parts the message holds

    // The size is passed explicitly because a zip holds NUL bytes, at which a QByteArray made from
    // a plain C string would end.
    const auto Zip = [](const TMembers &M) {
        const std::string Z = MakeZip(M);
        return QByteArray(Z.data(), static_cast<qsizetype>(Z.size()));
    };
    const std::string Table =
        R"({"paleoData": [{"measurementTable": [{"filename": "%1", "columns": [{"number": 1, "variableName": "x"}]}]}]})";
    // Fills the %1 of the metadata above with the file name, so the rows using it differ just in
    // where their CSV is said to be.
    const auto WithFile = [&](const char *File) { return QString::fromStdString(Table).arg(File).toStdString(); };

    QTest::newRow("a zip, not LiPD") << Zip({{"readme.txt", "hello"}, {"data/table.csv", "1,2\n"}})
                                     << QStringList{"broken.lpd", "not a LiPD record", "no .jsonld file"};
    QTest::newRow("only a folder entry") << Zip({{"bag/", ""}}) << QStringList{"broken.lpd", "no .jsonld file"};
    QTest::newRow("broken JSON") << Zip({{"bag/data/metadata.jsonld",
                                          "{\n  \"dataSetName\": \"x\",\n  \"paleoData\": [\n"}})
                                 << QStringList{"broken.lpd: bag/data/metadata.jsonld, line 4", "not valid JSON"};
    QTest::newRow("JSON not an object") << Zip({{"bag/data/metadata.jsonld", "[1, 2]"}})
                                        << QStringList{"broken.lpd: bag/data/metadata.jsonld", "not a JSON object"};
    // The message gives the full path in the zip: the name from the metadata, taken from the
    // folder the metadata lies in.
    QTest::newRow("CSV named but absent") << Zip({{"bag/data/metadata.jsonld", WithFile("gone.csv")}})
                                          << QStringList{"broken.lpd: bag/data/gone.csv", "not in the record"};
    // Counted from bag/data, the path leads to etc/passwd, and the zip does hold a member of that
    // name. The refusal therefore comes from the path leaving the record's folder and not from the
    // file being absent.
    QTest::newRow("CSV outside the record")
        << Zip({{"bag/data/metadata.jsonld", WithFile("../../etc/passwd")}, {"etc/passwd", "x"}})
        << QStringList{"broken.lpd: bag/data/metadata.jsonld", "\"../../etc/passwd\"", "outside"};
    QTest::newRow("CSV by absolute path") << Zip({{"bag/data/metadata.jsonld", WithFile("/etc/passwd")}})
                                          << QStringList{"broken.lpd: bag/data/metadata.jsonld", "outside"};
    // The opening bytes are those of a real zip, so recognition by signature would let it pass and
    // the error has to come from opening it.
    QTest::newRow("not a zip after all") << QByteArray("PK\x03\x04 and then nothing a zip holds", 34)
                                         << QStringList{"broken.lpd", "cannot be read as a zip"};
    // The end record takes 22 bytes, so cutting 30 removes it whole along with the last 8 bytes of
    // the directory before it. Without it the members cannot be located.
    QByteArray Cut = Zip(QuotedRecord());
    Cut.chop(30); // the end of the central directory is gone
    QTest::newRow("cut short") << Cut << QStringList{"broken.lpd", "cannot be read as a zip"};
}

void TestLipd::brokenRecords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, message);
    const std::optional<QString> What = ErrorOf(
        [&] { ReadLipdZip("broken.lpd", std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), {}); });
    QVERIFY2(What.has_value(), "no error");
    // Every part has to occur, in any order, which leaves the wording between them free to change.
    for (const QString &Part : message)
        QVERIFY2(What->contains(Part), qPrintable(*What));
}

void TestLipd::damagedMember()
{
    // A stored (uncompressed) CSV whose bytes changed after its checksum was taken.
    TMembers M = QuotedRecord();
    // Deflated, the cell's text could not be searched for in the zip's bytes.
    M[4].Stored = true;
    std::string Zip = MakeZip(M);
    const std::size_t At = Zip.find("\"-41.2\"");
    QVERIFY(At != std::string::npos);
    // At is the opening quote, so At + 2 is the digit after the minus sign: -41.2 becomes -71.2.
    // The length stays the same and the cell is still a proper number, so the checksum is the one
    // thing that gives the change away.
    Zip[At + 2] = '7';
    try {
        // Reaching the next line means that the changed value was accepted, which fails the test.
        ReadLipdZip("damaged.lpd", Zip, {});
        QFAIL("no error");
    } catch (const ERecordError &E) {
        const QString What = QString::fromStdString(E.what());
        QVERIFY2(What.contains("damaged.lpd: bag/data/Test.paleo1measurement1.csv") && What.contains("cannot be read"),
                 qPrintable(What));
    }
}

void TestLipd::folderRefusesPathsOutside()
{
    // The file named exists beside the record's folder; it is not read.
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("outside.csv"), "1\n2\n");
    const QString Record = Dir.filePath("record");
    // WriteMembers makes the folder "record" on the way, so outside.csv ends up beside it and one
    // ".." away from the metadata.
    WriteMembers(
        Record,
        {{"Rec.jsonld",
          R"({"paleoData": [{"filename": "../outside.csv", "columns": [{"number": 1, "variableName": "x"}]}]})"}});
    // The folder counts as a LiPD record all the same, so the refusal below comes from reading its
    // table.
    QVERIFY(IsLipdFolder(Record.toStdString()));
    try {
        ReadLipdFolder(Record.toStdString(), {});
        QFAIL("no error");
    } catch (const ERecordError &E) {
        const QString What = QString::fromStdString(E.what());
        QVERIFY2(What.contains(Record + "/Rec.jsonld") && What.contains("outside the record"), qPrintable(What));
    }
    // A folder that is no record.
    try {
        // No folder "nothing" was made. The reader must answer with an ERecordError that names the
        // path; an exception of another type would not be caught here.
        ReadLipdFolder(Dir.filePath("nothing").toStdString(), {});
        QFAIL("no error");
    } catch (const ERecordError &E) {
        QVERIFY2(QString(E.what()).contains(Dir.filePath("nothing")), E.what());
    }
}

void TestLipd::namedJsonLdIsRead_data()
{
    // Two records' JSON-LD files in one folder, each with a table of its own: the one named is
    // read, whichever it is, and no other is looked for.
    QTest::addColumn<QString>("named");
    QTest::addColumn<int>("rows");
    QTest::newRow("a.jsonld") << "a.jsonld" << 2;
    QTest::newRow("b.jsonld") << "b.jsonld" << 3;
    // The extension is in capitals, so it has to be recognised without regard to case.
    QTest::newRow("c.JSONLD") << "c.JSONLD" << 4;
}

void TestLipd::namedJsonLdIsRead()
{
    QFETCH(QString, named);
    QFETCH(int, rows);
    QTemporaryDir Dir;
    // Writes one metadata file and the CSV it names. Csv serves both as the dataset's name and,
    // with ".csv" added, as the table's file, so the three records share nothing but the folder.
    const auto Record = [&](const QString &Name, const std::string &Csv, const std::string &Rows) {
        testutil::WriteFile(Dir.filePath(Name), R"({"dataSetName": ")" + Csv +
                                                    R"(", "paleoData": [{"measurementTable": [{"filename": ")" + Csv +
                                                    R"(.csv", "columns": [{"number": 1, "variableName": "x"}]}]}]})");
        testutil::WriteFile(Dir.filePath(QString::fromStdString(Csv) + ".csv"), Rows);
    };
    Record("a.jsonld", "a", "1\n2\n");
    Record("b.jsonld", "b", "1\n2\n3\n");
    Record("c.JSONLD", "c", "1\n2\n3\n4\n");
    // Goes through the general entry point with the path of the .jsonld file, and not through the
    // folder reader, which would have three candidates to choose from.
    const TRecord R = ReadRecordFile(Dir.filePath(named).toStdString());
    QCOMPARE(QString::fromStdString(R.FileName), Dir.filePath(named));
    QCOMPARE(R.Tables.size(), std::size_t(1));
    // The CSV files have 2, 3 and 4 rows, so the row count alone shows which record was read.
    QCOMPARE(R.Tables[0].Rows, std::size_t(rows));
    // The other two metadata files must not be mentioned either: with one named outright there was
    // no choice to report.
    QVERIFY2(!AnyNoteHas(R, ".jsonld"), qPrintable(AllNotes(R)));
    // A .jsonld file that is not there is named as missing, not replaced by one beside it.
    const std::optional<QString> Missing = ErrorOf([&] { ReadRecordFile(Dir.filePath("gone.jsonld").toStdString()); });
    QVERIFY(Missing.has_value());
    QVERIFY2(Missing->contains("gone.jsonld"), qPrintable(*Missing));
}

namespace {

// Sets the uncompressed size of every member in a zip's local and central headers.
void DeclareSize(std::string &Zip, std::uint32_t Size)
{
    // Zip headers store numbers with the lowest byte first. For 1000, which is 0x3E8, the four
    // bytes written are E8 03 00 00.
    const auto Put = [&](std::size_t At) {
        for (int B = 0; B < 4; ++B)
            Zip[At + static_cast<std::size_t>(B)] = static_cast<char>((Size >> (8 * B)) & 0xFF);
    };
    // In a local header the uncompressed size stands 22 bytes after the start of the signature; in
    // a central one, handled next, it is 24. Both are changed so that the two places agree. The
    // search resumes behind the signature just found, or it would find the same one forever.
    for (std::size_t At = Zip.find("PK\x03\x04"); At != std::string::npos; At = Zip.find("PK\x03\x04", At + 4))
        Put(At + 22);
    for (std::size_t At = Zip.find("PK\x01\x02"); At != std::string::npos; At = Zip.find("PK\x01\x02", At + 4))
        Put(At + 24);
}

} // namespace

void TestLipd::zipBombs_data()
{
    // A metadata member of 4 MB of blanks, which deflates to a few kilobytes.
    QTest::addColumn<quint32>("declared"); // the size its headers are made to declare
    QTest::addColumn<bool>("damaged");     // its deflated bytes spoilt as well
    QTest::addColumn<QString>("message");
    // 0xFFFFFF00 is 256 bytes short of 4 GB, so in whole megabytes it is 4095. The value
    // 0xFFFFFFFF itself is avoided, as in a zip it means that the size is kept in a separate ZIP64
    // field.
    QTest::newRow("declares 4 GB") << quint32(0xFFFFFF00u) << false << "declares 4095 MB";
    // Refused before a byte is inflated: the spoilt bytes are never seen.
    QTest::newRow("declares 4 GB, damaged") << quint32(0xFFFFFF00u) << true << "declares 4095 MB";
    // Shifting by 20 bits multiplies by 1048576, so this is exactly 600 MB, far above the real 4
    // MB but well within what the field can hold.
    QTest::newRow("declares 600 MB") << quint32(600u << 20) << false << "declares 600 MB";
    // A member that inflates past what it declares is stopped there.
    QTest::newRow("declares 1000 bytes") << quint32(1000) << false << "more than the 1000 bytes";
}

void TestLipd::zipBombs()
{
    QFETCH(quint32, declared);
    QFETCH(bool, damaged);
    QFETCH(QString, message);
    // The blanks stand between the last value and the closing brace, where JSON allows them. The
    // text is thus valid, and what is refused is its size.
    std::string Json = "{\"dataSetName\": \"bomb\"" + std::string(std::size_t(4) << 20, ' ') + "}";
    std::string Zip = MakeZip({{"bag/data/metadata.jsonld", Json}});
    // Makes sure that the member really was compressed: more than 4 MB of content has to fit in
    // less than 1 MB of zip, or the rows below would test something else.
    QVERIFY(Zip.size() < (std::size_t(1) << 20));
    DeclareSize(Zip, declared);
    if (damaged) {
        // The first place the name occurs is the local header, and 15 is the length of
        // "metadata.jsonld", so Data points just behind the name, where the member's data follows.
        // The later occurrence in the central directory is left alone, and the zip can still be
        // opened.
        const std::size_t Data = Zip.find("metadata.jsonld") + 15;
        for (std::size_t I = Data; I < Data + 64; ++I)
            Zip[I] = static_cast<char>(0xFF);
    }
    QTemporaryDir Dir;
    testutil::WriteFile(Dir.filePath("bomb.lpd"), Zip);
    // The zip is written to disk and read through the general entry point, so the limits are shown
    // to hold on the way an ordinary file takes.
    const std::optional<QString> What = ErrorOf([&] { ReadRecordFile(Dir.filePath("bomb.lpd").toStdString()); });
    QVERIFY2(What.has_value(), "no error");
    // The message has to name both the zip and the member, give the size concerned and say that
    // the member was not read.
    QVERIFY2(What->contains("bomb.lpd: bag/data/metadata.jsonld") && What->contains(message) &&
                 What->contains("not read"),
             qPrintable(*What));
}

// A QCoreApplication is enough for these tests, so they run without a display. The moc file
// included below belongs to the Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestLipd)
#include "tst_lipd.moc"
