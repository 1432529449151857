/*
 * Each setter stores its value before it emits, so a directly connected slot already reads the new
 * state. The axis item and the ka flag are compared with the old value first and stay silent when
 * nothing changes; the other setters here emit on each call. Added columns are looked up by their
 * chart series index, not by their place in the list, so removing one has to renumber those after
 * it.
 */
#include "qxWorkspace.h"

#include <algorithm>

TWorkspace::TWorkspace(QObject *Parent) : QObject(Parent) {}

std::string TWorkspace::XQuantity() const
{
    return XAxisQuantities[FXAxisItem >= 0 ? FXAxisItem : 1];
}

void TWorkspace::SetXAxisItem(int Item)
{
    if (Item < 0 || Item >= XAxisItems)
        Item = -1;
    if (Item == FXAxisItem)
        return;
    FXAxisItem = Item;
    emit XAxisChanged(Item);
}

void TWorkspace::SetAgeInKa(bool Value)
{
    if (Value == FAgeInKa)
        return;
    FAgeInKa = Value;
    emit AgeInKaChanged(Value);
}

const TAddedColumn *TWorkspace::AddedColumnOfSeries(int Series) const
{
    const auto It = std::find_if(FAdded.begin(), FAdded.end(), [Series](const TAddedColumn &C) { return C.Series == Series; });
    return It == FAdded.end() ? nullptr : &*It;
}

void TWorkspace::AddColumn(TAddedColumn Column)
{
    const int Series = Column.Series;
    FAdded.push_back(std::move(Column));
    emit ColumnAdded(Series);
}

bool TWorkspace::RemoveColumnOfSeries(int Series)
{
    const auto It = std::find_if(FAdded.begin(), FAdded.end(), [Series](const TAddedColumn &C) { return C.Series == Series; });
    if (It == FAdded.end())
        return false;
    FAdded.erase(It);
    // With columns at series 3, 4 and 6, removing 4 leaves 3 and 5. The signal follows the
    // renumbering but carries the old index, 4.
    for (TAddedColumn &C : FAdded)
        if (C.Series > Series)
            --C.Series;
    emit ColumnRemoved(Series);
    return true;
}

void TWorkspace::SetSavedView(std::string Fingerprint)
{
    FSavedView = std::move(Fingerprint);
    emit ViewSaved();
}

void TWorkspace::SetCompareRequest(const std::string &A, const std::string &B, const TCompareSetup &Setup)
{
    FAnalysis.CompareA = A;
    FAnalysis.CompareB = B;
    FAnalysis.Choices.Compare = Setup;
    emit AnalysisRequestsChanged();
}

void TWorkspace::SetSpectrumRequest(const std::string &Caption, const TSpectrumChoice &Choice)
{
    FAnalysis.SpectrumOf = Caption;
    FAnalysis.Choices.Spectrum = Choice;
    emit AnalysisRequestsChanged();
}

void TWorkspace::SetAnalysisChoices(const TAnalysisChoices &Choices)
{
    FAnalysis.Choices = Choices;
    emit AnalysisRequestsChanged();
}
