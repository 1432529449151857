#include "qxPlottedData.h"

#include "qxChartView.h"
#include "qxImageExport.h"

#include <algorithm>
#include <cmath>
#include <vector>

bool WritePlottedData(QIODevice &Out, const TChart &Chart, const std::function<std::string(int)> &XCaption)
{
    std::vector<const TLineSeries *> Shown;
    std::vector<std::string> Names;
    std::string Text;
    int Rows = 0;
    for (int I = 0; I < Chart.SeriesCount(); ++I) {
        const TLineSeries *S = Chart.Series(I);
        // What is drawn: a series without points (a record without depth) has no columns.
        if (!S->Active() || S->Count() == 0)
            continue;
        // The y column: the caption with what was done to the values; a caption that two
        // series share is told apart by a number, so that every column name is unique.
        const std::string Base = SeriesCaption(*S, I) + TransformText(S->Transform());
        std::string Name = Base;
        for (int N = 2; std::find(Names.begin(), Names.end(), Name) != Names.end(); ++N)
            Name = Base + " #" + std::to_string(N);
        Names.push_back(Name);
        // The x column names its quantity and the series it belongs to.
        std::string X = XCaption ? XCaption(I) : std::string();
        if (X.empty())
            X = "x";
        X += " [" + Name + "]";
        Text += (Shown.empty() ? "" : ",") + CsvField(X) + "," + CsvField(Name);
        Shown.push_back(S);
        Rows = std::max(Rows, S->Count());
    }
    Text += '\n';

    // Written in pieces, so a table of a million lines never stands in memory whole.
    const std::size_t Piece = 1 << 20;
    auto Flush = [&] {
        const qint64 Size = static_cast<qint64>(Text.size());
        const bool Ok = Out.write(Text.data(), Size) == Size;
        Text.clear();
        return Ok;
    };
    for (int Row = 0; Row < Rows; ++Row) {
        for (std::size_t C = 0; C < Shown.size(); ++C) {
            if (C > 0)
                Text += ',';
            const TLineSeries &S = *Shown[C];
            if (Row < S.Count()) {
                // A point without a value (a gap in the line) leaves its value cell empty.
                const double Y = S.YValue(Row);
                Text +=
                    RoundTripNumberText(S.XValue(Row)) + "," + (std::isnan(Y) ? std::string() : RoundTripNumberText(Y));
            } else
                Text += ',';
        }
        Text += '\n';
        if (Text.size() >= Piece && !Flush())
            return false;
    }
    return Flush();
}

void SavePlottedData(TqxChartView &Chart, const std::string &FileName)
{
    Chart.SyncNow();
    const TChart &M = Chart.Model();
    auto XCaption = [&](int Index) {
        std::string Name = Chart.SeriesXCaption ? Chart.SeriesXCaption(Index) : std::string();
        if (Name.empty()) {
            const TLineSeries &S = *M.Series(Index);
            Name = (S.HorizAxis() == aTopAxis ? M.TopAxis() : M.BottomAxis()).TitleCaption();
        }
        return Name;
    };
    WriteExportFile(FileName, [&](QIODevice &Out) { return WritePlottedData(Out, M, XCaption); });
}
