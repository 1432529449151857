#include "qxDatafile.h"

#include "qxChartModel.h"
#include "qxCommon.h"
#include "qxDecimalText.h"
#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxNumText.h"
#include "qxRecord.h"
#include "qxRecordFile.h"
#include "qxScreenText.h"
#include "qxSideTask.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <sys/stat.h>

namespace {

// Bytes that end a field within a line (a line never holds CR or LF).
inline bool IsFieldDelimiter(char C)
{
    return C == ' ' || C == '\t';
}

inline bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// The bytes that may follow a number of a row: a field delimiter, a line end, or the byte 26
// that ends the text.
constexpr DecimalText::TNumberEnds NumberEnds([](unsigned char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == 26;
});

// One field as a number, by the rules of StrToFloat: an optional sign, digits with an optional
// decimal point ("." only) and an optional exponent. The common case is decided here; anything
// else (out of range, or not a number) goes to StrToFloat, which gives the value or raises the
// error with its text.
double FieldValue(const char *B, const char *E)
{
    const char *P = B;
    const bool Negative = *P == '-';
    if (*P == '-' || *P == '+')
        ++P;
    if (P < E && (IsDigit(*P) || *P == '.')) {
        double V = 0.0;
        const auto [Ptr, Ec] = std::from_chars(P, E, V, std::chars_format::general);
        if (Ec == std::errc() && Ptr == E && V <= MaxDrawableMagnitude)
            return Negative ? -V : V;
    }
    const std::string Text(B, E);
    const double V = StrToFloat(Text);
    // A value the chart cannot place on any axis is refused like a bad number, so that it
    // never turns the whole chart blank.
    if (std::fabs(V) > MaxDrawableMagnitude)
        throw EConvertError("'" + ReadableBytes(Text) + "' is beyond the range the chart can draw");
    return V;
}

} // namespace

TqxDatafile::TqxDatafile() = default;
TqxDatafile::~TqxDatafile() = default;

void TqxDatafile::LoadFromFile(const std::string &Name)
{
    if (!Name.empty())
        FileName = Name;
    if (FileName.empty()) {
        // Nothing to open: reading reports the file as not open.
        ReadRecords();
        return;
    }
    // A folder, pipe, device or socket is refused before it is opened: reading a pipe would
    // wait for a writer that never comes.
    const std::string Kind = NonRegularFileKind(FileName);
    if (!Kind.empty()) {
        EInOutError E(5, "is " + Kind + ", not a data file");
        E.SetSubject(FileName);
        throw E;
    }
    // A large file is read where it lies, its rows a piece at a time into a buffer of their
    // own: no copy of all its text in new memory, whose first touch is dear.
    struct stat Info {};
    if (::stat(FileName.c_str(), &Info) == 0 && Info.st_size >= (std::int64_t(8) << 20)) {
        std::optional<TRecordFileBytes> Large;
        try {
            Large.emplace(FileName);
        } catch (const ERecordError &) {
            // Read the usual way below, which names what went wrong.
        }
        if (Large && Large->Pieces()) {
            struct TForget {
                const TRecordFileBytes *&Pieces;
                ~TForget() { Pieces = nullptr; }
            } Forget{FPieces};
            FPieces = &*Large;
            // A file cut short or rewritten under the reader gives this message, whatever the
            // reading made of the bytes it lost.
            const auto Changed = [this] {
                EInOutError E(5, "changed while it was read");
                E.SetSubject(FileName);
                return E;
            };
            try {
                LoadFromBuffer(Large->View().data(), Large->View().size(), std::string());
            } catch (const ERecordError &) {
                throw Changed();
            } catch (...) {
                if (Large->Changed())
                    throw Changed();
                throw;
            }
            if (Large->Changed())
                throw Changed();
            return;
        }
    }
    std::unique_ptr<char[]> Bytes;
    std::size_t Size = 0;
    try {
        Bytes = TTextFileReader::ReadFileBuffer(FileName, Size);
    } catch (EInOutError &E) {
        E.SetPlace(FileName, 0, AbsoluteFolderOf(FileName));
        throw;
    }
    LoadFromBuffer(Bytes.get(), Size, std::string());
}

void TqxDatafile::LoadFromBuffer(const char *Data, std::size_t Size, const std::string &Name)
{
    if (!Name.empty())
        FileName = Name;
    const std::string Encoding = UnicodeBomName(Data, Size);
    if (!Encoding.empty()) {
        EConvertError E("is " + Encoding + " text; save it as UTF-8 or ASCII");
        E.SetSubject(FileName);
        throw E;
    }
    DataText.OpenBuffer(Data, Size);
    ReadRecords();
    DataText.Close();
}

void TqxDatafile::ReadRecords()
{
    // Series that read the records where they are keep the ones they read: the load goes
    // into a copy.
    if (FValues.use_count() > 1)
        FValues = std::make_shared<TValues>(*FValues);
    int Line = 0;
    try {
        const std::string Text = ReadHeader();
        Line = DataText.LineNumber();
        FRowLine = Line;
        ReadRow(Text);
        if (FColumnCount > 0) {
            ReadColumnRows(Line);
        } else {
            while (!DataText.Eof()) {
                const std::string Next = DataText.ReadLine();
                Line = DataText.LineNumber();
                FRowLine = Line;
                ReadRow(Next);
            }
        }
    } catch (EqxError &E) {
        DataText.Close();
        if (E.FileName().empty())
            E.SetPlace(FileName, Line);
        throw;
    }
}

void TqxDatafile::ReadColumnRows(int &Line)
{
    const char *const Bytes = DataText.Bytes();
    const char *const P = Bytes + DataText.Position();
    // The rows run to the end of the bytes or to a byte 26 before it, which the rows find on
    // their way: the text is not searched for it first.
    const char *const End = Bytes + DataText.Size();
    if (P >= End || *P == 26)
        return;
    switch (FColumnCount) {
    case 2:
        ReadColumnRowsOf<2>(P, End, Line);
        break;
    case 3:
        ReadColumnRowsOf<3>(P, End, Line);
        break;
    case 4:
        ReadColumnRowsOf<4>(P, End, Line);
        break;
    default:
        ReadColumnRowsOf<0>(P, End, Line);
        break;
    }
}

template <int FixedColumns> void TqxDatafile::ReadColumnRowsOf(const char *P, const char *End, int &Line)
{
    const std::size_t Width = static_cast<std::size_t>(FixedColumns > 0 ? FixedColumns : FColumnCount);

    // Whatever happens, the records hold the rows read and no more.
    TRowRun<TValues> First{*FValues};
    First.Filled = FValues->size();
    First.Line = Line;
    First.Report = true;
    struct TTrim {
        TValues &Values;
        std::size_t &Filled;
        ~TTrim()
        {
            Values.resize(Filled);
            // Room left far beyond the records (rows far longer at the start than later, or
            // lines that were no rows) is given back; an estimate a little high only holds
            // room that was never made present.
            if (Values.capacity() / 2 > Filled + 4096) {
                try {
                    Values.shrink_to_fit();
                } catch (...) {
                    // The room is only kept.
                }
            }
        }
    } Trim{*FValues, First.Filled};
    // The room for all the rows, sized from the length of the first lines; the rows of a
    // second thread are moved into it when they are read.
    const std::size_t Estimate = EstimatedRows(P, End) * Width;
    FValues->resize(First.Filled + Estimate);
    AdviseLargeBuffer(FValues->data() + First.Filled, Estimate * sizeof(double), false);

    // A large text is read by two threads, each half from a line start: the second half into
    // records of its own, its line numbers counted from its start and its error kept. The
    // halves then join in file order: an error of the first half is raised as it is met, one
    // of the second half only when the first half read to its end (as it would be met
    // reading the rows in order), with its line counted on from the first half.
    const char *const Split = SecondHalfStart(P, End, std::ptrdiff_t(4) << 20);
    TValues SecondValues;
    TRowRun<TValues> Second{SecondValues};
    std::optional<TSideTask> Worker;
    if (Split < End) {
        const std::size_t SecondEstimate = EstimatedRows(Split, End) * Width;
        SecondValues.resize(SecondEstimate);
        AdviseLargeBuffer(SecondValues.data(), SecondEstimate * sizeof(double), false);
        Worker.emplace([&] { ReadRowPieces<FixedColumns>(Split, End, Second); });
    }

    const char *Stop = nullptr;
    try {
        Stop = ReadRowPieces<FixedColumns>(P, Split, First);
    } catch (...) {
        Line = First.Line;
        FRowLine = Line;
        FIgnored.Join(First.Ignored, 0);
        throw;
    }
    Line = First.Line;
    std::exception_ptr SecondError;
    if (Worker) {
        Worker->Join();
        SecondError = Worker->Error();
        if (Stop == Split) {
            // The first half read to its end: the second half's rows follow it (up to its
            // error, if it met one).
            const std::size_t Need = First.Filled + Second.Filled;
            if (FValues->size() < Need)
                FValues->resize(Need);
            std::copy(SecondValues.data(), SecondValues.data() + Second.Filled, FValues->data() + First.Filled);
            First.Filled = Need;
            First.Ignored.Join(Second.Ignored, Line);
            Line += Second.Line;
        }
    }
    FIgnored.Join(First.Ignored, 0);
    FRowLine = Line;
    if (SecondError && Stop == Split)
        std::rethrow_exception(SecondError);
    if (OnProgress) {
        // The end of the text: where the second half stopped when the first read to its end.
        const char *const Done = Stop == Split && Split < End ? Second.Stop : Stop;
        const std::size_t Bytes = static_cast<std::size_t>(Done - DataText.Bytes());
        OnProgress(Bytes, Bytes);
    }
}

std::size_t TqxDatafile::EstimatedRows(const char *From, const char *End)
{
    const char *Sample = From;
    int SampleLines = 0;
    // Lines end at LF, or at a CR without an LF after it.
    while (Sample < End && SampleLines < 64) {
        const char C = *Sample++;
        if (C == '\n' || (C == '\r' && (Sample == End || *Sample != '\n')))
            ++SampleLines;
    }
    const std::size_t SampleBytes = static_cast<std::size_t>(Sample - From);
    const std::size_t Rest = static_cast<std::size_t>(End - From);
    const std::size_t Rows = SampleBytes > 0 ? Rest / SampleBytes * static_cast<std::size_t>(SampleLines) +
                                                   Rest % SampleBytes * static_cast<std::size_t>(SampleLines) / SampleBytes
                                             : 0;
    return Rows + Rows / 16 + 64;
}

template <int FixedColumns, class Values>
const char *TqxDatafile::ReadRowRun(const char *P, const char *End, TRowRun<Values> &Run)
{
    constexpr int MaxColumns = 16;
    const int Columns = FixedColumns > 0 ? FixedColumns : FColumnCount;
    const std::size_t Width = static_cast<std::size_t>(Columns);
    const char *const Bytes = DataText.Bytes();
    const std::size_t Total = static_cast<std::size_t>(DataText.Size());
    Values &Records = Run.Records;
    std::size_t &Filled = Run.Filled;
    int &Line = Run.Line;

    // The room is made present a step ahead of the rows, in one call a step rather than page
    // by page as the rows reach it, and never far beyond the records: the estimate may be
    // high, and room made present counts as memory used even when no record reaches it.
    // When the rows turn out shorter than the estimate, the room grows by a new estimate.
    constexpr std::size_t ReadyStep = (std::size_t(1) << 20) / sizeof(double);
    std::size_t &Ready = Run.Ready;
    Ready = std::max(Ready, Filled);
    const auto InText = [&Run](const char *At) {
        return reinterpret_cast<const char *>(reinterpret_cast<std::uintptr_t>(At) + Run.Shift);
    };
    auto MakeReady = [&](const char *From) {
        if (Records.size() - Filled < Width) {
            const std::size_t More = EstimatedRows(InText(From), Run.TextEnd ? Run.TextEnd : End) * Width;
            Records.resize(Filled + More);
            AdviseLargeBuffer(Records.data() + Filled, More * sizeof(double), false);
            Ready = Filled;
        }
        const std::size_t Next = std::min(Records.size(), std::max(Ready, Filled) + ReadyStep);
        if (Next > Ready)
            PopulateLargeBuffer(Records.data() + Ready, (Next - Ready) * sizeof(double));
        Ready = Next;
    };

    int UntilProgress = 0;
    while (P < End && *P != 26) {
        if (Run.Report && OnProgress && --UntilProgress < 0) {
            // Only the reading thread's own rows: the other half may yet end early at a
            // byte 26 of this half, and the bytes done never go back.
            OnProgress(static_cast<std::size_t>(InText(P) - Bytes), Total);
            UntilProgress = 16384;
        }
        if (Filled + Width > Ready)
            MakeReady(P);
        ++Line;
        double *const Row = Records.data() + Filled;
        // The common row, read in one pass: the expected number of plain numbers. Anything
        // else goes the general way, which splits the line first.
        const char *Q = P;
        bool Plain = Columns <= MaxColumns;
        for (int I = 0; Plain && I < Columns; ++I) {
            while (Q < End && IsFieldDelimiter(*Q))
                ++Q;
            const bool Negative = Q < End && *Q == '-';
            if (Q < End && (*Q == '-' || *Q == '+'))
                ++Q;
            if (Q >= End || !(IsDigit(*Q) || *Q == '.')) {
                Plain = false;
                break;
            }
            const char *Ptr = nullptr;
            if (End - Q >= 16)
                Ptr = DecimalText::WordDecimal(Q, Row[I], NumberEnds);
            if (!Ptr) {
                Ptr = DecimalText::PlainDecimal(Q, End, Row[I]);
                if (!Ptr) {
                    const auto Read = std::from_chars(Q, End, Row[I], std::chars_format::general);
                    if (Read.ec != std::errc()) {
                        Plain = false;
                        break;
                    }
                    Ptr = Read.ptr;
                }
                if ((Ptr < End && !NumberEnds(*Ptr)) ||
                    Row[I] > MaxDrawableMagnitude) {
                    Plain = false;
                    break;
                }
            }
            if (Negative)
                Row[I] = -Row[I];
            Q = Ptr;
        }
        if (Plain) {
            while (Q < End && IsFieldDelimiter(*Q))
                ++Q;
            Plain = Q >= End || *Q == '\r' || *Q == '\n' || *Q == 26;
        }
        if (Plain) {
            Filled += Width;
        } else {
            Q = P;
            while (Q < End && *Q != '\n' && *Q != '\r' && *Q != 26)
                ++Q;
            if (RowColumnValues(P, Q, Row, Run.Ignored, Line))
                Filled += Width;
        }
        P = Q;
        if (P < End && *P == '\r') {
            ++P;
            if (P < End && *P == '\n')
                ++P;
        } else if (P < End && *P == '\n') {
            ++P;
        }
    }
    Run.Stop = P;
    return P;
}

template <int FixedColumns, class Values>
const char *TqxDatafile::ReadRowPieces(const char *P, const char *End, TRowRun<Values> &Run)
{
    if (!FPieces)
        return ReadRowRun<FixedColumns>(P, End, Run);
    const char *const Text = FPieces->View().data();
    Run.TextEnd = End;
    TTextPieces Pieces(*FPieces, static_cast<std::size_t>(P - Text), static_cast<std::size_t>(End - Text));
    const char *Stop = P;
    while (Pieces.Next()) {
        const char *const Begin = Pieces.Begin();
        // Each piece holds whole lines: its rows are read as they would be in the text.
        Run.Shift = reinterpret_cast<std::uintptr_t>(Text + Pieces.Offset()) - reinterpret_cast<std::uintptr_t>(Begin);
        const char *const At = ReadRowRun<FixedColumns>(Begin, Pieces.End(), Run);
        Stop = Text + Pieces.Offset() + (At - Begin);
        if (At < Pieces.End())
            break; // a byte 26 ends the text
    }
    Run.Shift = 0;
    Run.TextEnd = nullptr;
    Run.Stop = Stop;
    return Stop;
}

void TqxDatafile::TIgnoredRows::Join(const TIgnoredRows &Later, int After)
{
    constexpr std::size_t KeptLines = 5;
    Rows += Later.Rows;
    for (int L : Later.Lines)
        if (Lines.size() < KeptLines)
            Lines.push_back(After + L);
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
    ReadRowColumns(Text.data(), Text.data() + Text.size());
}

void TqxDatafile::ReadRowColumns(const char *Begin, const char *End)
{
    constexpr int MaxColumns = 16;
    double Row[MaxColumns];
    if (FColumnCount > 0 && FColumnCount <= MaxColumns && RowColumnValues(Begin, End, Row, FIgnored, FRowLine))
        FValues->insert(FValues->end(), Row, Row + FColumnCount);
}

bool TqxDatafile::RowColumnValues(const char *Begin, const char *End, double *Row, TIgnoredRows &Ignored,
                                  int Line)
{
    // Find the fields first: a row of another field count is ignored, whatever it holds.
    constexpr int MaxColumns = 16;
    const char *FieldBegin[MaxColumns];
    const char *FieldEnd[MaxColumns];
    const int Columns = FColumnCount;
    if (Columns <= 0 || Columns > MaxColumns)
        return false;
    int Count = 0;
    const char *P = Begin;
    for (;;) {
        while (P < End && IsFieldDelimiter(*P))
            ++P;
        if (P >= End)
            break;
        const char *F = P;
        while (P < End && !IsFieldDelimiter(*P))
            ++P;
        if (Count == Columns) {
            CountIgnoredRow(FieldBegin[0], FieldEnd[0], Ignored, Line);
            return false;
        }
        FieldBegin[Count] = F;
        FieldEnd[Count] = P;
        ++Count;
    }
    if (Count != Columns) {
        if (Count > 0)
            CountIgnoredRow(FieldBegin[0], FieldEnd[0], Ignored, Line);
        return false;
    }
    // Convert the whole row before keeping any of it: a bad field adds no record.
    double Values[MaxColumns];
    for (int I = 0; I < Columns; ++I)
        Values[I] = FieldValue(FieldBegin[I], FieldEnd[I]);
    std::copy(Values, Values + Columns, Row);
    return true;
}

void TqxDatafile::CountIgnoredRow(const char *FirstField, const char *FirstFieldEnd, TIgnoredRows &Ignored,
                                  int Line)
{
    // A row of numbers with a field too many or too few; a title or a note (its first field
    // not a number) is no data row and is not counted.
    double Value = 0.0;
    const char *P = FirstField;
    if (P < FirstFieldEnd && (*P == '-' || *P == '+'))
        ++P;
    const auto [End, Ec] = std::from_chars(P, FirstFieldEnd, Value, std::chars_format::general);
    if (Ec != std::errc() || End != FirstFieldEnd)
        return;
    ++Ignored.Rows;
    constexpr std::size_t KeptLines = 5;
    if (Ignored.Lines.size() < KeptLines)
        Ignored.Lines.push_back(Line);
}

std::string TqxDatafile::IgnoredRowsText() const
{
    if (FIgnored.Rows == 0)
        return {};
    std::string Lines;
    for (int L : FIgnored.Lines)
        Lines += (Lines.empty() ? "" : ", ") + std::to_string(L);
    if (FIgnored.Rows > static_cast<int>(FIgnored.Lines.size()))
        Lines += ", ...";
    const bool One = FIgnored.Rows == 1;
    return ExtractFileName(FileName) + ": " + std::to_string(FIgnored.Rows) + (One ? " row" : " rows") +
           " with another number of fields than " + std::to_string(FColumnCount) + (One ? " was" : " were") +
           " ignored (" + (FIgnored.Lines.size() == 1 && One ? "line " : "lines ") + Lines + ")";
}

std::string TqxDatafile::ReadHeaderUntilTitle(const std::string &TitleLine)
{
    while (!DataText.Eof()) {
        if (Trim(DataText.ReadLine()) == TitleLine) {
            FHeaderProblem.clear();
            return DataText.Eof() ? std::string() : DataText.ReadLine();
        }
    }
    FHeaderProblem = "its column title line \"" + ReadableBytes(TitleLine) + "\" was not found";
    return {};
}

void TqxDatafile::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    LastYType = YType;
    LastXType = XType;
    LastSeries = Series;
}

std::string TqxDatafile::FillNote(const std::string & /*XType*/) const
{
    return {};
}

void TqxDatafile::FillFromTables(TLineSeries *Series, const std::string &YType, const std::string &XType,
                                 const std::vector<TYQuantity> &YTable, const std::vector<TXQuantity> &XTable,
                                 int AgeColumn)
{
    Series->SetXValuesOrder(loNone);
    TLastFill Fill;
    Fill.Series = Series;
    Fill.YType = YType;
    Fill.XType = XType;
    Fill.XOffset = XOffset;
    Fill.YScale = YScale;
    Fill.YOffset = YOffset;
    Fill.AgeMin = AgeMin;
    Fill.AgeMax = AgeMax;
    Fill.Unstretched = DrawUnstretched;
    Fill.Records = RecordCount();
    auto Last =
        std::find_if(FLastFills.begin(), FLastFills.end(), [Series](const TLastFill &F) { return F.Series == Series; });
    if (Last != FLastFills.end() && Last->Matches(Fill) && Last->SeriesRevision == Series->DataRevision())
        return; // the series holds exactly these points already
    if (Last == FLastFills.end())
        Last = FLastFills.insert(FLastFills.end(), TLastFill());
    // Until this fill is complete the series holds no known fill.
    Last->Series = Series;
    Last->Records = -1;

    Series->Clear();
    ++FFillCount;
    const double XOff = XOffset;
    const double YSc = YScale;
    const double YOff = YOffset;

    auto FindY = [&YTable](const std::string &Name) -> const TYQuantity * {
        const TYQuantity *Found = nullptr;
        for (const TYQuantity &Q : YTable)
            if (SameTextAscii(Q.Name, Name))
                Found = &Q;
        return Found;
    };
    const TYQuantity *Y = FindY(YType);
    const TXQuantity *X = nullptr;
    for (const TXQuantity &Q : XTable)
        if (SameTextAscii(Q.Name, XType))
            X = &Q;
    // The values drawn: the quantity (or, unstretched, the one it stretches), then scaled.
    double StretchScale = 1.0;
    double StretchOffset = 0.0;
    if (Y && Y->Unstretched) {
        if (const TYQuantity *Plain = DrawUnstretched ? FindY(Y->Unstretched) : nullptr)
            Y = Plain;
        else {
            StretchScale = Y->StretchScale;
            StretchOffset = Y->StretchOffset;
        }
    }
    Series->SetTransform({StretchScale * YScale, StretchOffset * YScale + YOffset, XOffset});
    // An unknown quantity, or an x the file has no column for, leaves the series empty; the
    // series is told why.
    const std::string File = ExtractFileName(FileName);
    std::string Reason;
    if (RecordCount() == 0) {
        Reason = File + " gave no records";
        if (!FHeaderProblem.empty())
            Reason += " (" + FHeaderProblem + ")";
    } else if (!Y) {
        Reason = "SeriesType \"" + ReadableBytes(YType) + "\" is not a quantity of " + File;
    } else if (!X) {
        Reason = "\"" + ReadableBytes(XType) + "\" is not an x quantity of " + File;
    } else if (X->Column < 0) {
        std::string Name = X->Name;
        for (char &C : Name)
            if (C == '_')
                C = ' ';
        if (!Name.empty() && Name[0] >= 'A' && Name[0] <= 'Z')
            Name[0] = static_cast<char>(Name[0] - 'A' + 'a');
        Reason = "no " + Name + " in this record";
    }
    if (!Y || !X || X->Column < 0) {
        Series->SetEmptyReason(Reason);
        Fill.SeriesRevision = Series->DataRevision();
        *Last = Fill;
        return;
    }

    const bool AgeWindow = AgeMin != AgeMax;
    // A quantity that is a column of the records, without an age window, against an x
    // column with a value in every record that never decreases: the series reads the
    // records where they are (no copy), a point per record.
    if (!AgeWindow && !Y->Difference && !Y->Compute && RisingColumn(X->Column)) {
        TSharedColumns Columns;
        Columns.Owner = FValues;
        Columns.X = FValues->data() + X->Column;
        Columns.Y = FValues->data() + Y->SourceColumn;
        Columns.XStride = Columns.YStride = FColumnCount;
        Columns.Count = RecordCount();
        Columns.XOffset = XOff;
        Columns.YScale = YSc;
        Columns.YOffset = YOff;
        Series->ShareColumns(std::move(Columns));
        Series->SetEmptyReason(Series->Count() > 0 ? std::string() : std::string("no points"));
        Fill.SeriesRevision = Series->DataRevision();
        *Last = Fill;
        return;
    }
    double PrevX = 0.0;
    double PrevY = 0.0;
    const int Count = RecordCount();
    Series->Reserve(Count);
    // Points go to the series in chunks, which tells its chart once per chunk, not per point.
    constexpr int Chunk = 1024;
    double Xs[Chunk];
    double Ys[Chunk];
    int Held = 0;
    for (int I = 0; I < Count; ++I) {
        const double *Record = &(*FValues)[static_cast<std::size_t>(I * FColumnCount)];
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
            YValue = Y->Compute ? Y->Compute(Record) : Record[Y->SourceColumn];
        }
        Xs[Held] = XValue + XOff;
        Ys[Held] = YValue * YSc + YOff;
        if (++Held == Chunk) {
            Series->AddXYs(Xs, Ys, Held);
            Held = 0;
        }
    }
    Series->AddXYs(Xs, Ys, Held);
    // A file without records, or a rate of one record, gives no points.
    if (Series->Count() > 0)
        Series->SetEmptyReason(std::string());
    else if (!Reason.empty())
        Series->SetEmptyReason(Reason);
    else
        Series->SetEmptyReason(Y->Difference ? "a rate needs two records of different x" : "no points");
    Fill.SeriesRevision = Series->DataRevision();
    *Last = Fill;
}

bool TqxDatafile::RisingColumn(int Column) const
{
    const int Count = RecordCount();
    if (Count <= 0 || Column < 0 || Column >= FColumnCount)
        return false;
    const std::size_t Width = static_cast<std::size_t>(FColumnCount);
    const double *const X = FValues->data() + Column;
    // Without a branch per record: a NaN compares false.
    bool Rising = X[0] == X[0];
    for (std::size_t I = 1; I < static_cast<std::size_t>(Count); ++I)
        Rising &= X[I * Width] >= X[(I - 1) * Width];
    return Rising;
}

bool TqxDatafile::TLastFill::Matches(const TLastFill &Other) const
{
    return Series == Other.Series && YType == Other.YType && XType == Other.XType && XOffset == Other.XOffset &&
           YScale == Other.YScale && YOffset == Other.YOffset && AgeMin == Other.AgeMin && AgeMax == Other.AgeMax &&
           Unstretched == Other.Unstretched && Records == Other.Records;
}
