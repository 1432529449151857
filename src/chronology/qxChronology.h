// A chronology: one ice core's table of depth against the age of its ice and the age of its
// air (gas), each with its 1-sigma, and the placing of depths (or of ages through a file's own
// depth-age relation) on it.
//
// Depths are in metres and strictly increase; ages are in years before 1950 (yr BP, negative
// near the surface for snow fallen after 1950); the ice age never decreases with depth, and an
// air age that does (the model's air ages turn back by a few centuries in places) is kept and
// said in a note, since placing a depth needs no more. Either age may be
// absent, not both; the sigmas are optional. A row without a value of one quantity (NaN: the
// air age above the lock-in depth, say) is left out of that quantity only, and the notes say
// how many rows were left out.
#pragma once

#include "qxLinearTable.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct TRecord;

// A chronology (or a depth-age relation) that cannot be made: the message names the file and,
// where there is one, the line (or the table's row) of the first offending value.
class EChronologyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which age of the chronology a depth is given: the ice's, or the air's (gas) enclosed in it.
enum class TChronAge { Ice, Air };

// "ice age", "air age".
const char *ChronAgeName(TChronAge Age);

// The columns a reader found, one value per row, before they are checked. An absent column is
// std::nullopt; Lines holds each row's 1-based line number in the file, or is empty when the
// rows have no line (a record's table: its rows are then named by their 1-based number).
struct TChronologyColumns {
    std::string FileName;
    std::optional<std::vector<double>> Depth, IceAge, SigmaIce, AirAge, SigmaAir;
    std::vector<long> Lines;
    std::vector<std::string> Notes; // the reader's own, kept before the checks' notes
};

// Ages (or depths) placed, one per point, NaN where there is none.
struct TPlacement {
    std::vector<double> Ages;        // the age of each point, NaN for a gap
    std::vector<double> Sigmas;      // its 1-sigma, NaN where the chronology gives none
    std::size_t Gaps = 0;            // points outside the chronology's depths
    std::size_t OutsideRelation = 0; // placed through a relation: ages outside its range
};

class TChronology {
public:
    // Checks the columns and builds the tables; throws EChronologyError naming the file and
    // the first offending row: no depth column, no age column, a depth not above the one
    // before, an ice age below the one before, fewer than two rows with a depth and an age.
    explicit TChronology(TChronologyColumns Columns);

    const std::string &FileName() const { return FFileName; }
    // The name the chronology goes by: the file's, or the built-in one ("AICC2023 Vostok").
    const std::string &Name() const { return FName; }
    void SetName(std::string Name) { FName = std::move(Name); }
    const std::vector<std::string> &Notes() const { return FNotes; }

    bool Has(TChronAge Age) const { return !Curve(Age).Empty(); }
    bool HasSigma(TChronAge Age) const { return !SigmaCurve(Age).Empty(); }
    // The rows that give Age: their depths and ages; and those that give its 1-sigma.
    const TLinearTable &Curve(TChronAge Age) const { return Age == TChronAge::Ice ? FIce : FAir; }
    const TLinearTable &SigmaCurve(TChronAge Age) const { return Age == TChronAge::Ice ? FSigmaIce : FSigmaAir; }

    // Age of each depth by linear interpolation between the rows around it, and its 1-sigma
    // likewise; NaN outside the rows that give it (counted as gaps; a NaN depth gives NaN
    // and is not counted). Without Age, every point is a gap.
    TPlacement Place(std::span<const double> Depths, TChronAge Age) const;
    // The same into the caller's arrays (as long as Depths; Sigmas may be empty, then no
    // sigma is placed); the count of gaps.
    std::size_t PlaceInto(std::span<const double> Depths, TChronAge Age, std::span<double> Ages,
                          std::span<double> Sigmas = {}) const;

private:
    std::string FFileName, FName;
    std::vector<std::string> FNotes;
    TLinearTable FIce, FAir, FSigmaIce, FSigmaAir;
};

// A file's own relation of depth and age (a record with both), to find the depth of an age:
// linear between its rows, NaN outside them.
class TDepthAgeRelation {
public:
    // Rows with a NaN depth or age are left out; the ages must strictly increase or strictly
    // decrease along the rows, else EChronologyError names the file and the row (line).
    TDepthAgeRelation(std::string FileName, std::span<const double> Depths, std::span<const double> Ages,
                      std::span<const long> Lines = {});
    // The depth and age columns of the first table of Record that has both (of the ice age,
    // else the air age, else an age that does not say which, as Age asks), in metres and
    // years BP.
    static TDepthAgeRelation FromRecord(const TRecord &Record, TChronAge Age = TChronAge::Ice);

    const std::string &FileName() const { return FFileName; }
    // The depth of each age, NaN outside the relation's ages; the count of those.
    std::size_t DepthsAt(std::span<const double> Ages, std::span<double> Depths) const;

private:
    std::string FFileName;
    TLinearTable FTable; // age -> depth, ages increasing
};

// Ages of a series without depths placed on the chronology: each age to a depth through the
// file's relation, then the depth to Age of the chronology.
TPlacement PlaceThrough(const TChronology &Chronology, const TDepthAgeRelation &Relation, std::span<const double> Ages,
                        TChronAge Age);

// The layout of the chronology model's output: a line starting with '#' that names the
// tab-separated columns (depth, ice_age, sigma_ice_age, air_age, sigma_air_age and others,
// which are ignored), other '#' lines (comments) before it, then one row of numbers per line
// ("nan" for none). IsChronologyText looks at the first line that is not blank.
bool IsChronologyText(std::string_view Text);
TChronology ReadChronologyText(const std::string &FileName, std::string_view Text);

// A record of any archive format the program reads whose table has a depth column and an age
// column: depths converted to metres and ages to years BP as the records' units say, the ice
// age from an ice age column (or one that does not say which), the air age from a gas age
// column, and their 1-sigma from columns whose names say sigma, uncertainty, error or
// standard deviation (of the air age when the name says gas or air, else of the ice age).
TChronology ChronologyFromRecord(const TRecord &Record);

// A file in the model's layout, or else any record file; throws EChronologyError naming the
// file.
TChronology ReadChronologyFile(const std::string &FileName);
