#include "qxDatafile.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxNumText.h"

namespace {
const char *const RowDelimiters = " \t\r\n";
}

TqxDatafile::TqxDatafile() = default;
TqxDatafile::~TqxDatafile() = default;

void TqxDatafile::LoadFromFile(const std::string &Name)
{
    if (!Name.empty())
        FileName = Name;
    OpenDataFile();
    ReadRecords();
    DataText.Close();
}

void TqxDatafile::OpenDataFile()
{
    if (FileName.empty())
        return;
    try {
        DataText.Open(FileName);
    } catch (EInOutError &E) {
        E.SetPlace(FileName, 0, AbsoluteFolderOf(FileName));
        throw;
    }
}

void TqxDatafile::ReadRecords()
{
    int Line = 0;
    try {
        std::string Text = ReadHeader();
        Line = DataText.LineNumber();
        while (!DataText.Eof()) {
            ReadRow(Text);
            Text = DataText.ReadLine();
            Line = DataText.LineNumber();
        }
        ReadRow(Text);
    } catch (EqxError &E) {
        DataText.Close();
        if (E.FileName().empty())
            E.SetPlace(FileName, Line);
        throw;
    }
}

std::string TqxDatafile::ReadHeader()
{
    std::string Line;
    while (!DataText.Eof()) {
        Line = DataText.ReadLine();
        if (Line.empty() || (Line[0] != '>' && Line[0] != '%'))
            return Line;
    }
    return Line;
}

void TqxDatafile::ReadRow(const std::string & /*Text*/) {}

void TqxDatafile::ReadRowColumns(const std::string &Text)
{
    const TStringList Fields = SplitByDelimiters(Text, RowDelimiters);
    if (static_cast<int>(Fields.size()) != FColumnCount)
        return;
    // Convert the whole row before keeping any of it: a bad field adds no record.
    std::vector<double> Row;
    Row.reserve(Fields.size());
    for (const std::string &Field : Fields)
        Row.push_back(StrToFloat(Field));
    FValues.insert(FValues.end(), Row.begin(), Row.end());
}

std::string TqxDatafile::ReadHeaderUntilTitle(const std::string &TitleLine)
{
    while (!DataText.Eof()) {
        if (Trim(DataText.ReadLine()) == TitleLine)
            return DataText.Eof() ? std::string() : DataText.ReadLine();
    }
    return {};
}

void TqxDatafile::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    LastYType = YType;
    LastXType = XType;
    LastSeries = Series;
}

void TqxDatafile::FillFromTables(TLineSeries *Series, const std::string &YType, const std::string &XType,
                                 const std::vector<TYQuantity> &YTable, const std::vector<TXQuantity> &XTable,
                                 int AgeColumn)
{
    Series->Clear();
    Series->SetXValuesOrder(loNone);
    const double XOff = XOffset;
    const double YSc = YScale;
    const double YOff = YOffset;

    const TYQuantity *Y = nullptr;
    for (const TYQuantity &Q : YTable)
        if (SameTextAscii(Q.Name, YType))
            Y = &Q;
    const TXQuantity *X = nullptr;
    for (const TXQuantity &Q : XTable)
        if (SameTextAscii(Q.Name, XType))
            X = &Q;
    // An unknown quantity, or an x the file has no column for, leaves the series empty.
    if (!Y || !X || X->Column < 0)
        return;

    const bool AgeWindow = AgeMin != AgeMax;
    double PrevX = 0.0;
    double PrevY = 0.0;
    const int Count = RecordCount();
    for (int I = 0; I < Count; ++I) {
        const double *Record = &FValues[static_cast<std::size_t>(I * FColumnCount)];
        if (I == 0 && Y->Difference) {
            PrevX = Record[X->Column];
            PrevY = Record[Y->SourceColumn];
            continue;
        }
        if (AgeWindow && (Record[AgeColumn] < AgeMin || Record[AgeColumn] > AgeMax))
            continue;
        const double XValue = Record[X->Column];
        double YValue;
        if (Y->Difference) {
            if (XValue == PrevX)
                continue;
            const double Source = Record[Y->SourceColumn];
            YValue = Y->PreviousMinusCurrent ? (PrevY - Source) / (XValue - PrevX)
                                             : (Source - PrevY) * Y->Factor / (XValue - PrevX);
            PrevX = XValue;
            PrevY = Source;
        } else {
            YValue = Y->Compute(Record);
        }
        Series->AddXY(XValue + XOff, YValue * YSc + YOff, std::string(), clTeeColor);
    }
}
