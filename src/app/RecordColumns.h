// Choosing the columns of an archive record to chart: the window that shows a record's
// metadata and its tables' columns with check boxes, and the choice by names on the command
// line and in the settings file.
#pragma once

#include "qxRecord.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

// A column of a record: its table and its index in the table (both 0-based).
struct TRecordColumnRef {
    int Table = 0;
    int Column = 0;
    bool operator==(const TRecordColumnRef &) const = default;
};

// Every value column (numeric, not depth or age) of every loaded table, in file order.
std::vector<TRecordColumnRef> RecordValueColumns(const TRecord &Record);

// The columns a list names: comma-separated names as the file gives them (without regard to
// case; the first table holding the name counts) or "TABLE:INDEX" with both numbers from 1,
// as /describe prints them. Throws EqxError naming the file and the item that matches no
// numeric column, with the names there are.
std::vector<TRecordColumnRef> RecordColumnsByNames(const TRecord &Record, const std::string &List);

// The columns the window starts with checked: the value columns of the first table that has
// any, when there are at most four; else none.
std::vector<TRecordColumnRef> PreselectedRecordColumns(const TRecord &Record);

// What the column window ended with: columns chosen (at least one), cancelled, or a wish to
// see the tables it only lists (LiPD ensembles and distributions) with their values.
enum class TColumnChoice { Chosen, Cancelled, LoadListed };

// Shows the record's metadata and columns and lets the user check the columns to chart.
// Tests replace the window with SetRecordColumnChooser.
TColumnChoice ChooseRecordColumns(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen);
using TRecordColumnChooser =
    std::function<TColumnChoice(QWidget *Parent, const TRecord &Record, std::vector<TRecordColumnRef> &Chosen)>;
// Installs another chooser (an empty one goes back to the window); gives back the previous.
TRecordColumnChooser SetRecordColumnChooser(TRecordColumnChooser Chooser);

// The window itself, for tests that look at it: built for Record with Chosen checked. Its
// result is QDialog::Accepted, Rejected, or LoadListedResult.
constexpr int LoadListedResult = 2;
class QDialog;
QDialog *NewRecordColumnsDialog(QWidget *Parent, const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen);
// The columns checked in a window made by NewRecordColumnsDialog.
std::vector<TRecordColumnRef> CheckedRecordColumns(const QDialog *Dialog);
