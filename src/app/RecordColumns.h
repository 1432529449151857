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

// What a record's series are drawn against, as the user chose it: the x column by its name in
// the value column's table (empty: the record's own choice, a calibrated age before a raw
// radiocarbon age) and the unit of x values whose unit the file does not give in a way the
// program reads (empty: none given; the values are drawn as given).
struct TRecordXChoice {
    std::string Column;
    std::string Unit;
    bool operator==(const TRecordXChoice &) const = default;
};

// Every value column (numeric, not depth or age) of every loaded table, in file order.
std::vector<TRecordColumnRef> RecordValueColumns(const TRecord &Record);

// The columns a list names: comma-separated names as the file gives them (without regard to
// case; the first table holding the name counts) or "TABLE:INDEX" with both numbers from 1,
// as /describe prints them. Throws EqxError naming the file and the item that matches no
// numeric column, with the names there are.
std::vector<TRecordColumnRef> RecordColumnsByNames(const TRecord &Record, const std::string &List);

// The columns the window starts with checked: the value columns of the first table that has
// any, when there are at most four (columns that look like an index or a sample number not
// counted nor checked); else none.
std::vector<TRecordColumnRef> PreselectedRecordColumns(const TRecord &Record);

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

// The columns of Record that Chosen draws against an age with X in force whose unit is not
// read (the file's unit, nor X's), as "name (unit)"; empty when every one is read.
std::vector<std::string> UnreadXUnits(const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen,
                                      const TRecordXChoice &X);
// Whether a column may be an index or a running number rather than a measurement (a bag,
// sample or specimen number, an id, an index): the window does not check such columns at first.
bool IndexLikeColumn(const TRecordColumn &Column);
// The text of a latitude and a longitude: "66.73° S, 123.4° E".
std::string CoordinatesText(double Latitude, double Longitude);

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
