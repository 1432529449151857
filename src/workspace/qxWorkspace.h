// What the program holds beyond the described units, as values, with a signal for each change:
// the x-axis choice and the labelling of ages in ka, the records added and the columns of them
// drawn, the view as read at start and as last saved (the view keys' fingerprints, for the
// unsaved-changes question), and the analyses asked for. The windows show and edit it; the
// main window makes one and keeps it for its life.
#pragma once

#include "qxAnalysisBridge.h"
#include "qxRecordChoice.h"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

// The x quantities the axis choice offers, by item: depth, age of ice, age of air.
inline constexpr const char *XAxisQuantities[] = {"Depth", "Age_of_Ice", "Age_of_Air"};
inline constexpr int XAxisItems = 3;

// A column of an added record drawn as a series: the record read, the column, what it is drawn
// against, and the series' index in the chart.
struct TAddedColumn {
    std::shared_ptr<const TRecord> Record;
    TRecordColumnRef Ref;
    TRecordXChoice X;
    int Series = -1;
};

// The analyses asked for last: the two series of a comparison and the one of a spectrum (by
// caption, as the legend shows them) with the choices of each.
struct TAnalysisRequests {
    std::string CompareA, CompareB;
    std::string SpectrumOf;
    TAnalysisChoices Choices;
};

class TWorkspace : public QObject {
    Q_OBJECT
public:
    explicit TWorkspace(QObject *Parent = nullptr);

    // The item of the axis choice (-1 before a choice) and its x quantity ("Age_of_Ice"
    // before a choice). An item out of range counts as no choice.
    int XAxisItem() const { return FXAxisItem; }
    std::string XQuantity() const;
    void SetXAxisItem(int Item);

    // Whether ages are labelled in thousands of years; whether the bottom axis is, which it is
    // on an age axis only.
    bool AgeInKa() const { return FAgeInKa; }
    bool BottomAxisInKa() const { return FAgeInKa && FXAxisItem > 0; }
    void SetAgeInKa(bool Value);

    // The columns of added records, in the order their series were added.
    const std::vector<TAddedColumn> &AddedColumns() const { return FAdded; }
    // The added column drawn as series Series, or nullptr.
    const TAddedColumn *AddedColumnOfSeries(int Series) const;
    void AddColumn(TAddedColumn Column);
    // The column of series Series goes; the series after it move up one index, as the chart's
    // do. False when no added column is drawn as that series.
    bool RemoveColumnOfSeries(int Series);

    // The view as the load sequence made it before the settings' view keys were read, and as
    // last saved (or read at start): fingerprints of the view keys (qxViewKeys.h).
    const std::string &StartView() const { return FStartView; }
    void SetStartView(std::string Fingerprint) { FStartView = std::move(Fingerprint); }
    const std::string &SavedView() const { return FSavedView; }
    void SetSavedView(std::string Fingerprint);
    // Whether a view whose fingerprint is Current differs from the one saved.
    bool ViewDiffersFromSaved(const std::string &Current) const { return Current != FSavedView; }

    // The analyses asked for last (the Analyse window's pages, "/compare" and "/spectrum").
    const TAnalysisRequests &AnalysisRequests() const { return FAnalysis; }
    void SetCompareRequest(const std::string &A, const std::string &B, const TCompareSetup &Setup);
    void SetSpectrumRequest(const std::string &Caption, const TSpectrumChoice &Choice);
    void SetAnalysisChoices(const TAnalysisChoices &Choices);

signals:
    void XAxisChanged(int Item);
    void AgeInKaChanged(bool InKa);
    void ColumnAdded(int Series);
    void ColumnRemoved(int Series);
    void ViewSaved();
    void AnalysisRequestsChanged();

private:
    int FXAxisItem = -1;
    bool FAgeInKa = false;
    std::vector<TAddedColumn> FAdded;
    std::string FStartView, FSavedView;
    TAnalysisRequests FAnalysis;
};
