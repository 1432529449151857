// Choosing the columns of an archive record to chart: the window that shows a record's
// metadata and its tables' columns with check boxes. The choice by names (command line,
// settings file) is the workspace's (qxRecordChoice.h).
#pragma once

#include "qxRecordChoice.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// What the column window ended with: columns chosen (at least one), cancelled, or a wish to
// see the tables it only lists (LiPD ensembles and distributions) with their values.
enum class TColumnChoice { Chosen, Cancelled, LoadListed };

// Shows the record's metadata and columns and lets the user check the columns to chart.
// Tests replace the window with SetRecordColumnChooser.
// The window also chooses the x column and, where the x column's unit cannot be read, asks
// for it (X).
TColumnChoice ChooseRecordColumns(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen,
                                  TRecordXChoice *X = nullptr);
using TRecordColumnChooser =
    std::function<TColumnChoice(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen)>;
// Installs another chooser (an empty one goes back to the window); gives back the previous.
TRecordColumnChooser SetRecordColumnChooser(TRecordColumnChooser Chooser);
// The same for a chooser that also chooses the x (it takes the place of one installed by
// SetRecordColumnChooser).
using TRecordColumnXChooser = std::function<TColumnChoice(QWidget *Parent, const TRecord &Record,
                                                          std::vector<TRecordColumnRef> &Chosen, TRecordXChoice &X)>;
TRecordColumnXChooser SetRecordColumnXChooser(TRecordColumnXChooser Chooser);

// The window itself, for tests that look at it: built for Record with Chosen checked. Its
// result is QDialog::Accepted, Rejected, or LoadListedResult.
constexpr int LoadListedResult = 2;
class QDialog;
QDialog *NewRecordColumnsDialog(QWidget *Parent, const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen);
// The columns checked in a window made by NewRecordColumnsDialog.
std::vector<TRecordColumnRef> CheckedRecordColumns(const QDialog *Dialog);
// The x column and unit chosen in a window made by NewRecordColumnsDialog (its combo boxes
// "XColumn_UIComboBox" and "XUnit_UIComboBox").
TRecordXChoice RecordXChoiceOf(const QDialog *Dialog);
