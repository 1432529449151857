// The choice of an archive record's columns without a window: which columns are values, the
// columns a list of names gives (the command line's "/columns", the settings' "Columns"), the
// columns offered checked, and what a chosen x leaves unread.
#pragma once

#include "qxRecord.h"

#include <string>
#include <vector>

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

// The columns of Record that Chosen draws against an age with X in force whose unit is not
// read (the file's unit, nor X's), as "name (unit)"; empty when every one is read.
std::vector<std::string> UnreadXUnits(const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen,
                                      const TRecordXChoice &X);

// Whether a column may be an index or a running number rather than a measurement (a bag,
// sample or specimen number, an id, an index): the window does not check such columns at first.
bool IndexLikeColumn(const TRecordColumn &Column);

// The text of a latitude and a longitude: "66.73° S, 123.4° E".
std::string CoordinatesText(double Latitude, double Longitude);

// A number as the column window and the coordinates show it: six significant digits ("%.6g").
std::string ShortNumberText(double V);
