/*
 * Turns the program's arguments into typed switch values, each held with whether it was given and
 * the error its text raised. The constructor splits the arguments into switch words, keeps them as
 * "name=value" entries, then looks up each switch by name and hands its text to a small parser.
 * Parsers raise EqxError, and the constructor catches it into the value's Error, so a bad value
 * does not stop the other switches from being read; ValueErrors gathers these texts afterwards.
 * The record switches depend on the order of the entries, and /compare and /spectrum are read from
 * the raw arguments instead. ProgramCommandLine keeps one parsed object for as long as the
 * arguments stay the same.
 */
#include "qxCommandLine.h"

#include "qxApplication.h"
#include "qxSwitchWords.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

// The sizes and defaults in these lines are plain text, not built from constants such as
// FigureMinWidth, so a changed limit or default has to be changed here too. The list is built on
// the first call and the reference stays valid until the program ends.
const TStringList &CommandLineHelp()
{
    static const TStringList Lines = {
        "Command line options:",
        "   /ini filename\t- Specifies the ini file to use",
        "   /?           \t- Gets this help",
        "   /export file \t- Writes the chart to the file (.png .jpg .jpeg .bmp .pdf .svg), or its plotted data "
        "(.csv), without a window",
        "   /size WxH    \t- Size of the written chart in pixels (default 1200x800; at least 240x180, a stack more)",
        "   /xaxis axis  \t- Horizontal axis of the written chart: depth, ice or air (default ice)",
        "   /data folder \t- Reads the data files from the folder instead of the current folder",
        "   /stacked [no]\t- Draws the written chart as a stack of panels, one per shown series (no: one plot area)",
        "   /legend [no] \t- Puts a legend of the series drawn inside the written chart's plot (no: none; default yes)",
        "   /add file    \t- Adds the value columns of an archive record (NOAA, PANGAEA, LiPD, CSV) to the chart; "
        "may be given several times; more than 500 value columns are added only when chosen with /columns",
        "   /columns list\t- The columns of the /add before it to chart: names or TABLE:INDEX, comma-separated",
        "   /xcolumn name\t- The column the series of the /add before it are drawn against on the ages (a depth "
        "column: on depth)",
        "   /xunit unit  \t- The unit of the x values of the /add before it where the file's is not read (yr BP, "
        "ka BP, years CE, yr b2k, m, cm)",
        "   /ka [no]     \t- Labels age axes in thousands of years (ka BP) instead of years (no: in years); "
        "without it the settings key AgeLabels decides",
        "   /describe    \t- Prints what the program reads in the archive record file given, one tab-separated "
        "line per item, and ends",
        "   /version     \t- Prints the program's name and version, and ends",
        "   /write-settings file\t- Writes the settings of the view the other switches make to the file (every "
        "key), and ends: /ini of that file then makes the same view",
        "   /compare A B \t- Compares the series captioned A and B on a common grid (correlation, its "
        "significance, the lag of best correlation), prints the results and ends; with /export FILE.csv writes the "
        "gridded pairs and the lag curve",
        "   /spectrum A  \t- Prints the Lomb-Scargle periodogram's peaks above red noise of the series captioned A "
        "and ends; with /export FILE.csv writes the periodogram",
        "   /gridding how\t- How /compare puts each series on its grid: auto (the mean within each step for a series "
        "of more than two values per step, else interpolation; the default), interpolate or mean",
        "   /ofac X      \t- Oversampling of the /spectrum frequencies (default 4)",
        "   /fmax F      \t- Highest /spectrum frequency, in cycles per kyr on an age axis, per m on depth (default: "
        "the average Nyquist frequency)",
        "   /surrogates N\t- AR(1) surrogates for the /spectrum 95 % level (default 1000; 0: the level for evenly "
        "spaced red noise)",
        "   /seed N      \t- Seed of the /spectrum surrogates (default 1)",
        "   /figure file \t- With /compare or /spectrum, also writes the Analyse window's figure (.png .jpg .jpeg "
        ".bmp .pdf .svg) at /size",
        "A switch given twice keeps its first value; /add, /columns, /xcolumn and /xunit are given once for each "
        "record.",
        "A switch may also be written --name value or --name=value; a value that starts with \"/\" needs "
        "--name=value, as in --data=/srv.",
    };
    return Lines;
}

// The names the constructor passes to the checks for unknown and repeated switches. A new switch
// needs its name here, a read in the constructor and, if its value can be wrong, its Error in the
// list of ValueErrors. "?" is not in the list; the constructor looks for it separately.
const std::string &CommandLineSwitches()
{
    static const std::string Parms =
        "/ini;/export;/size;/xaxis;/data;/stacked;/legend;/add;/columns;/xcolumn;/xunit;/describe;/ka;/version;/"
        "compare;/spectrum;/write-settings;/gridding;/ofac;/fmax;/surrogates;/seed;/figure";
    return Parms;
}

// These are the switches ParseRecords reads in order, where a second one can belong to another
// record. The other switches are looked up through Value, which sees only the first.
const std::string &CommandLineRepeatable()
{
    static const std::string Parms = "/add;/columns;/xcolumn;/xunit";
    return Parms;
}

namespace {

// "nothing" for a switch without a value, else the value in quotes.
std::string GivenText(const std::string &Text)
{
    return Text == CmdLineNoValue ? std::string("nothing") : "\"" + Text + "\"";
}

// A whole number of digits only, within the bounds of a side.
std::optional<int> SideValue(const std::string &Text, int Least)
{
    int Value = 0;
    // from_chars would take a leading minus sign and stop quietly at a stray character, so
    // anything but digits is refused first; " 800", "-800" and "800px" all fail here.
    if (Text.empty() || Text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto [End, Ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // A number too large for int, such as 99999999999, passes the digit test and is caught by Ec.
    // Both bounds are inclusive.
    if (Ec != std::errc() || End != Text.data() + Text.size() || Value < Least || Value > FigureMaxSide)
        return std::nullopt;
    return Value;
}

TqxFigureSize ParseSize(const std::string &Text)
{
    // The first x of either case splits the text: "1200x800" gives "1200" and "800". In
    // "1200x800x2" the second part is "800x2", which SideValue refuses because of its x.
    const auto Cross = Text.find_first_of("xX");
    const std::optional<int> W =
        Cross == std::string::npos ? std::nullopt : SideValue(Text.substr(0, Cross), FigureMinWidth);
    const std::optional<int> H =
        Cross == std::string::npos ? std::nullopt : SideValue(Text.substr(Cross + 1), FigureMinHeight);
    // A missing x, a side that is not a number and a side out of range all end in this one
    // message, which therefore states the form and both ranges.
    if (!W || !H)
        throw EqxError("The switch /size needs the figure's size as WIDTHxHEIGHT in pixels, the width from " +
                       std::to_string(FigureMinWidth) + " and the height from " + std::to_string(FigureMinHeight) +
                       " to " + std::to_string(FigureMaxSide) + ", as in /size 1200x800; got " + GivenText(Text));
    return {*W, *H};
}

int ParseXAxis(const std::string &Text)
{
    // The position in this array is the value returned (depth 0, ice 1, air 2), so the order must
    // not change without the code that uses the number.
    const char *const Names[] = {"depth", "ice", "air"};
    for (int Item = 0; Item < 3; ++Item)
        if (SameTextAscii(Text, Names[Item]))
            return Item;
    throw EqxError("The switch /xaxis needs one of depth, ice or air; got " + GivenText(Text));
}

// A number above 0 (Whole: a whole number from 0) of a switch; raises the switch's message.
double SwitchNumber(const std::string &Switch, const std::string &Text, bool Whole, const char *Example)
{
    double V = 0;
    const char *End = Text.data() + Text.size();
    bool Ok = false;
    if (Whole) {
        // Reading into an unsigned type refuses "-1", and the test that reading stopped at End
        // refuses "4.5" and "10k".
        std::uint64_t N = 0;
        const auto R = std::from_chars(Text.data(), End, N);
        Ok = !Text.empty() && R.ec == std::errc() && R.ptr == End;
        // A double holds whole numbers exactly only up to 2^53, so a caller that needs every digit
        // of a larger one must read the text again, as the /seed switch does.
        V = static_cast<double>(N);
    } else {
        const auto R = std::from_chars(Text.data(), End, V);
        // from_chars accepts "inf" and "nan" as numbers, hence the isfinite test. It reads '.' as
        // the decimal sign whatever the locale, and "0" is refused.
        Ok = !Text.empty() && R.ec == std::errc() && R.ptr == End && std::isfinite(V) && V > 0;
    }
    if (!Ok)
        throw EqxError("The switch /" + Switch + " needs " +
                       (Whole ? std::string("a whole number from 0") : std::string("a number above 0")) + ", as in /" +
                       Switch + " " + Example + "; got " + GivenText(Text));
    return V;
}

// The records of the switch texts in the order given. Raises EqxError for /add without a
// file, /columns, /xcolumn or /xunit without a value, before any /add, or twice for one /add.
std::vector<TRecordArgument> ParseRecords(const TStringList &Entries)
{
    std::vector<TRecordArgument> Result;
    for (const std::string &Entry : Entries) {
        // Only the first '=' separates, so a value may contain others: "columns=T=1" gives the
        // name "columns" and the value "T=1". An entry must have one: without it Eq + 1 wraps to 0
        // and the whole entry would be taken as the value.
        const auto Eq = Entry.find('=');
        const std::string Name = Entry.substr(0, Eq);
        const std::string Value = Entry.substr(Eq + 1);
        const bool NoValue = Value.empty() || Value == CmdLineNoValue;
        if (SameTextAscii(Name, "add")) {
            if (NoValue)
                throw EqxError("The switch /add needs the file of a record, as in /add FILE");
            // Each /add opens a record, and the switches after it fill the last one. For /add
            // a.csv /columns T /add b.csv /xunit m, the columns go to a.csv and the unit to b.csv.
            // The three empty fields matter: an empty field is how the branches below tell that a
            // switch has not been given yet for this record.
            Result.push_back({Value, {}, {}, {}});
        } else if (SameTextAscii(Name, "columns")) {
            // This test must come before the use of back(), which is undefined on an empty vector.
            if (Result.empty())
                throw EqxError(
                    "The switch /columns chooses columns of the /add before it: write /add FILE /columns LIST");
            if (NoValue)
                throw EqxError("The switch /columns needs the columns, as in /columns d18O,temp");
            if (!Result.back().Columns.empty())
                throw EqxError("/columns is given twice for " + Result.back().File +
                               ": name all its columns in one list");
            Result.back().Columns = Value;
        } else if (SameTextAscii(Name, "xcolumn") || SameTextAscii(Name, "xunit")) {
            const bool Column = SameTextAscii(Name, "xcolumn");
            const std::string Switch = Column ? "/xcolumn" : "/xunit";
            if (Result.empty())
                throw EqxError("The switch " + Switch + " is for the /add before it: write /add FILE " + Switch +
                               (Column ? " NAME" : " UNIT"));
            if (NoValue)
                throw EqxError("The switch " + Switch +
                               (Column ? " needs the name of a column, as in /xcolumn age_calBP"
                                       : " needs a unit, as in /xunit \"yr BP\""));
            // One branch serves both switches: Held refers to the field of the last record that
            // the switch fills. Nothing is added to Result while the reference is in use, so it
            // stays valid.
            std::string &Held = Column ? Result.back().XColumn : Result.back().XUnit;
            if (!Held.empty())
                throw EqxError(Switch + " is given twice for " + Result.back().File);
            Held = Value;
        }
    }
    return Result;
}

// The name of a switch argument ("compare" for "/compare", "--Compare=x"), lower-cased, and
// in Value what follows its "=" (if any).
std::string SwitchName(const std::string &Argument, std::optional<std::string> &Value)
{
    std::string Rest;
    // An argument that is not a switch gives an empty name, which matches no switch in the caller.
    if (!StartsCmdLineSwitch(Argument, Rest))
        return {};
    const auto Eq = Rest.find('=');
    // Value stays unset without an '=' but becomes an empty string for "--compare=", so the caller
    // can tell the two apart.
    if (Eq != std::string::npos)
        Value = Rest.substr(Eq + 1);
    std::string Name = Rest.substr(0, Eq);
    // Only A to Z are changed, by hand, so the result does not depend on the locale and the bytes
    // of non-ASCII letters stay as they are.
    std::transform(Name.begin(), Name.end(), Name.begin(),
                   [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
    return Name;
}

// "/compare A B" or "/spectrum A" of the arguments; sets Found when either switch is there.
// Raises EqxError when both are given, or a switch has not as many captions as it needs.
std::optional<TAnalysisRequest> ParseAnalysis(const std::vector<std::string> &Arguments, bool &Found)
{
    // The raw arguments are read here because /compare takes two captions, while an entry holds a
    // name with one value.
    std::optional<TAnalysisRequest> Request;
    for (std::size_t I = 0; I < Arguments.size(); ++I) {
        std::optional<std::string> Inline;
        const std::string Name = SwitchName(Arguments[I], Inline);
        if (Name != "compare" && Name != "spectrum")
            continue;
        // The loop runs on after a request is complete so that a second one is noticed, be it the
        // other switch or the same one again.
        if (Found)
            throw EqxError("Give one of /compare and /spectrum, once");
        // Set before the captions are counted, so a request with the wrong number of them still
        // counts as given when the error is raised.
        Found = true;
        TAnalysisRequest R;
        R.Compare = Name == "compare";
        // The text after '=' is the first caption and the arguments that follow supply the rest:
        // "--compare=A" "B" gives A and B. For /spectrum the inline caption is already the one
        // needed, so a plain argument after it makes two and is refused.
        if (Inline)
            R.Captions.push_back(*Inline);
        // The captions are the arguments after the switch up to the next switch, each whole.
        std::string Rest;
        for (std::size_t K = I + 1; K < Arguments.size() && !StartsCmdLineSwitch(Arguments[K], Rest); ++K)
            R.Captions.push_back(Arguments[K]);
        const std::size_t Need = R.Compare ? 2 : 1;
        if (R.Captions.size() != Need)
            throw EqxError(R.Compare ? "The switch /compare needs the captions of two series, each one argument, "
                                       "as in /compare \"CO2 (ppmv)\" \"Delta T (K)\""
                                     : "The switch /spectrum needs the caption of one series as one argument, as "
                                       "in /spectrum \"Delta T (K)\"");
        Request = R;
    }
    return Request;
}

// Reads a switch's value with Parse when the switch is given (its value not empty), keeping
// the error Parse raises.
template <class T, class F> void ReadSwitch(TqxSwitchValue<T> &Into, const std::string &Text, F Parse)
{
    // An empty text means the switch is absent. One given without a value arrives as
    // CmdLineNoValue and does reach Parse, which decides whether that is allowed.
    if (Text.empty())
        return;
    Into.Given = true;
    try {
        Into.Value = Parse(Text);
    } catch (const std::exception &E) {
        // Parse raised before the assignment, so Value keeps its default; Given is true all the
        // same, and Error tells the two cases apart.
        Into.Error = E.what();
    }
}

// Reads a file name: the value as given; Missing is the error of the switch without one.
void ReadName(TqxSwitchValue<std::string> &Into, const std::string &Text, const char *Missing)
{
    Into.Given = !Text.empty();
    // Without a name the Value is the CmdLineNoValue marker itself, so Error has to be looked at
    // before Value is used as a file name.
    Into.Value = Text;
    if (Text == CmdLineNoValue)
        Into.Error = Missing;
}

} // namespace

bool StartsCmdLineSwitch(const std::string &Arg, std::string &Rest)
{
    return StartsSwitchWord(Arg, Rest);
}

TStringList CmdLineSwitchTexts(const std::vector<std::string> &Arguments)
{
    TStringList Texts;
    for (const TqxSwitchWord &W : SwitchWords(Arguments))
        Texts.push_back(W.Text);
    return Texts;
}

std::string CmdLineSwitchEntry(const std::string &SwitchText)
{
    return SwitchWordEntry(SwitchText);
}

std::string CmdLineHelpText(const TStringList &Errors, const TStringList &Help)
{
    return SwitchHelpText(Errors, Help);
}

bool YesNoSwitchValue(const std::string &Switch, const std::string &Value)
{
    // The bare switch means yes, so "/stacked" and "/stacked yes" are the same.
    if (Value == CmdLineNoValue || SameTextAscii(Value, "yes"))
        return true;
    if (SameTextAscii(Value, "no"))
        return false;
    throw EqxError("The switch /" + Switch + " takes yes, no or nothing; got \"" + Value + "\"");
}

TqxCommandLine::TqxCommandLine(std::vector<std::string> Arguments) : FArguments(std::move(Arguments))
{
    // Reads the member, since the parameter Arguments has been moved from by now. FEntries must be
    // filled before the first call of Value, which searches it.
    const std::vector<TqxSwitchWord> Words = SwitchWords(FArguments);
    for (const TqxSwitchWord &W : Words)
        FEntries.push_back(CmdLineSwitchEntry(W.Text));
    Errors = UnknownSwitchErrors(Words, CommandLineSwitches());
    Warnings = RepeatedSwitchWarnings(Words, CommandLineSwitches(), CommandLineRepeatable());

    for (const std::string &Entry : FEntries)
        if (SwitchEntryName(Entry) == "?")
            Help = true;
    // Being there is enough; whatever text follows the switch is ignored.
    Version = !Value("version").empty();
    Ini = Value("ini");
    Data = Value("data");

    // Has to run before /export is read, because the example in that switch's error depends on
    // Analysis.Given: a table for an analysis, a picture otherwise.
    try {
        Analysis.Value = ParseAnalysis(FArguments, Analysis.Given);
    } catch (const std::exception &E) {
        Analysis.Error = E.what();
    }
    ReadName(Export, Value("export"),
             Analysis.Given ? "The switch /export needs the name of the file to write, as in /export lag.csv"
                            : "The switch /export needs the name of the file to write, as in /export figure.png");
    ReadName(WriteSettings, Value("write-settings"),
             "The switch /write-settings needs the name of the settings file to write, as in /write-settings view.ini");
    ReadName(Describe, Value("describe"), "The switch /describe needs the file of a record, as in /describe FILE");
    ReadName(Figure, Value("figure"),
             "The switch /figure needs the name of the figure to write, as in /figure spectrum.png");
    ReadSwitch(Size, Value("size"), ParseSize);
    ReadSwitch(XAxis, Value("xaxis"), ParseXAxis);
    ReadSwitch(Stacked, Value("stacked"), [](const std::string &V) { return YesNoSwitchValue("stacked", V); });
    ReadSwitch(Legend, Value("legend"), [](const std::string &V) { return YesNoSwitchValue("legend", V); });
    ReadSwitch(Ka, Value("ka"), [](const std::string &V) { return YesNoSwitchValue("ka", V); });
    ReadSwitch(Gridding, Value("gridding"), [](const std::string &V) {
        // Only a missing value is refused here; the word is kept as typed, even when it is none of
        // the three choices.
        if (V == CmdLineNoValue)
            throw EqxError("The switch /gridding needs auto, interpolate or mean; got nothing");
        return V;
    });
    ReadSwitch(Ofac, Value("ofac"), [](const std::string &V) { return SwitchNumber("ofac", V, false, "4"); });
    ReadSwitch(Fmax, Value("fmax"), [](const std::string &V) { return SwitchNumber("fmax", V, false, "0.1"); });
    ReadSwitch(Surrogates, Value("surrogates"), [](const std::string &V) {
        return static_cast<std::size_t>(SwitchNumber("surrogates", V, true, "1000"));
    });
    ReadSwitch(Seed, Value("seed"), [](const std::string &V) {
        // Called only for its check and error message. The digits are then read again as a 64-bit
        // integer, since the double it returns would turn 9007199254740993 into 9007199254740992
        // and so change the seed.
        SwitchNumber("seed", V, true, "7");
        std::uint64_t N = 0;
        std::from_chars(V.data(), V.data() + V.size(), N);
        return N;
    });
    try {
        Records.Value = ParseRecords(FEntries);
    } catch (const std::exception &E) {
        Records.Error = E.what();
    }
    // ParseRecords returns nothing when it raises, so after an error the list is empty even if
    // earlier records were fine; the error text then shows that record switches were given.
    Records.Given = !Records.Value.empty() || !Records.Error.empty();
}

std::string TqxCommandLine::Value(const std::string &Name) const
{
    // The first entry with the name wins, which is what makes a switch given twice keep its first
    // value. An absent switch and one with an empty value both give an empty string.
    for (const std::string &Entry : FEntries) {
        const auto Eq = Entry.find('=');
        if (SameTextAscii(Entry.substr(0, Eq), Name))
            return Entry.substr(Eq + 1);
    }
    return {};
}

// The errors come in the fixed order of this list, not in the order typed. An Error left out of it
// would be stored but not reported here.
TStringList TqxCommandLine::ValueErrors() const
{
    TStringList Result;
    for (const std::string *E :
         {&Export.Error, &Size.Error, &XAxis.Error, &Stacked.Error, &Legend.Error, &Records.Error, &Ka.Error,
          &Describe.Error, &WriteSettings.Error, &Analysis.Error, &Gridding.Error, &Ofac.Error, &Fmax.Error,
          &Surrogates.Error, &Seed.Error, &Figure.Error})
        if (!E->empty())
            Result.push_back(*E);
    return Result;
}

std::shared_ptr<const TqxCommandLine> ProgramCommandLine()
{
    static std::mutex Lock;
    static std::shared_ptr<const TqxCommandLine> Held;
    // The arguments are fetched before the lock is taken, so the lock covers only the comparison
    // and the replacement of Held.
    std::vector<std::string> Arguments = ProgramArguments();
    const std::lock_guard<std::mutex> Guard(Lock);
    // A new object is made only when the arguments differ from those held. Callers share
    // ownership, so one that still holds the earlier object can go on reading it after the
    // replacement.
    if (!Held || Held->Arguments() != Arguments)
        Held = std::make_shared<const TqxCommandLine>(std::move(Arguments));
    return Held;
}
