// The view keys as text: how the view the user sets in the window is written into settings
// keys and read back, whatever holds the keys (the settings component, in the windows), and
// the fingerprint of a view (every key and value as one text) that tells whether it changed.
//
// Yes/no keys take "yes" or "no"; numbers are written in the shortest form that reads back
// exactly; a font is "Name, size, style, $BBGGRR" with the style "regular" or any of "bold",
// "italic", "underline"; a colour "$BBGGRR".
#pragma once

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxGraphics.h"
#include "qxNumText.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <unordered_map>

// The "XAxis" key's values, by item of the axis choice.
inline constexpr const char *XAxisKeyNames[] = {"depth", "ice", "air"};

std::string YesNoText(bool Value);
std::string ColorText(TColor Color);
// Font texts: "Arial, 10, bold italic, $000000". FontFromText raises EConvertError for a text
// that is not one.
std::string FontText(const TChartFont &Font);
TChartFont FontFromText(const std::string &Text);

// What holds the keys.
class TViewKeyStore {
public:
    virtual ~TViewKeyStore() = default;
    // The value of a key, or nullptr when the key is not there.
    virtual const std::string *Find(const std::string &Section, const std::string &Key) const = 0;
    // Sets a key's value; AddOnSave: a file without the key gets it when saved in update mode.
    virtual void Write(const std::string &Section, const std::string &Key, const std::string &Value,
                       bool AddOnSave) = 0;
    // Where a key is, for messages: the file, section and key.
    virtual std::string Place(const std::string &Section, const std::string &Key) const = 0;
};

// Reads the view keys of one section: each lookup finds the key without adding it, and a
// value that cannot be used is raised as EConvertError with its place (Place: file, section
// and key).
class TViewKeyReader {
public:
    TViewKeyReader(const TViewKeyStore &Keys, std::string Section) : FKeys(Keys), FSection(std::move(Section)) {}

    // The value, or nothing when the key is not there.
    const std::string *Find(const std::string &Key) const
    {
        return FKeys.Find(FSection, Key);
    }
    bool Text(const std::string &Key, std::string &Value) const
    {
        const std::string *V = Find(Key);
        if (!V)
            return false;
        Value = *V;
        return true;
    }
    bool YesNo(const std::string &Key, bool &Value) const
    {
        const std::string *V = Find(Key);
        if (!V || V->empty())
            return false;
        if (SameTextAscii(*V, "yes"))
            Value = true;
        else if (SameTextAscii(*V, "no"))
            Value = false;
        else
            Fail(Key, "'" + *V + "' is neither yes nor no");
        return true;
    }
    bool Number(const std::string &Key, double &Value) const
    {
        const std::string *V = Find(Key);
        if (!V || V->empty())
            return false;
        double D = 0.0;
        if (!TryStrToFloat(*V, D) || !std::isfinite(D))
            Fail(Key, "'" + *V + "' is not a number");
        Value = D;
        return true;
    }
    bool Font(const std::string &Key, TChartFont &Value) const
    {
        const std::string *V = Find(Key);
        if (!V || V->empty())
            return false;
        try {
            Value = FontFromText(*V);
        } catch (const EConvertError &E) {
            Fail(Key, E.Message());
        }
        return true;
    }
    // One of Names (without regard to case): its index.
    bool Choice(const std::string &Key, std::initializer_list<const char *> Names, int &Value) const
    {
        const std::string *V = Find(Key);
        if (!V || V->empty())
            return false;
        int I = 0;
        std::string List;
        for (const char *Name : Names) {
            if (SameTextAscii(*V, Name)) {
                Value = I;
                return true;
            }
            List += (I ? ", " : "") + std::string(Name);
            ++I;
        }
        Fail(Key, "'" + *V + "' is not one of " + List);
        return false;
    }
    [[noreturn]] void Fail(const std::string &Key, const std::string &What) const
    {
        throw EConvertError(FKeys.Place(FSection, Key) + ": " + What);
    }

private:
    const TViewKeyStore &FKeys;
    std::string FSection;
};

// Sets the view keys of a store, or writes them all into a fingerprint. A key is set where the
// store holds another value, or (unless All) where it holds none and the view's value is not
// the one the program would take without the key; a key set gets AddOnSave where the program
// would take another value without it (or All).
class TViewKeyWriter {
public:
    // With Fingerprint, the component is left alone: every key and value is added to the text.
    // Start is the view the load sequence made before the view keys were read
    // (ViewFingerprint's text): where it has a key, its value is the one the program takes
    // without the key.
    TViewKeyWriter(TViewKeyStore &Keys, bool All, std::string *Fingerprint = nullptr, const std::string &Start = {})
        : FKeys(Keys), FAll(All), FFingerprint(Fingerprint)
    {
        std::size_t At = 0;
        while (At < Start.size()) {
            const std::size_t End = Start.find('\n', At);
            const std::string Line = Start.substr(At, End - At);
            const std::size_t Cut = Line.rfind('\x1f');
            if (Cut != std::string::npos)
                FStart[AsciiUpperCase(Line.substr(0, Cut))] = Line.substr(Cut + 1);
            At = End == std::string::npos ? Start.size() : End + 1;
        }
    }

    // Value is the view's; Default the value the program takes when the key is not there.
    // With Now, Default is the value the program takes without the key in the view as it
    // stands (an axis title that follows the axis choice), whatever the start's was.
    void Put(const std::string &Section, const std::string &Key, const std::string &Value, const std::string &Default,
             bool Now = false)
    {
        if (FFingerprint) {
            *FFingerprint += Section + '\x1f' + Key + '\x1f' + Value + '\n';
            return;
        }
        const auto Start = Now ? FStart.end() : FStart.find(AsciiUpperCase(Section + '\x1f' + Key));
        const std::string &Without = Start != FStart.end() ? Start->second : Default;
        const std::string *Held = FKeys.Find(Section, Key);
        if (Held ? *Held == Value : (!FAll && Value == Without))
            return;
        // A file without the key gets it where the program would take another value.
        FKeys.Write(Section, Key, Value, FAll || Value != Without);
    }
    void Put(const std::string &Section, const std::string &Key, bool Value, bool Default)
    {
        const std::string *R = FFingerprint ? nullptr : FKeys.Find(Section, Key);
        // A key that says the same in other words ("Yes", "YES") is left as the user wrote it.
        if (R && SameTextAscii(*R, YesNoText(Value)))
            return;
        Put(Section, Key, YesNoText(Value), YesNoText(Default));
    }
    void Put(const std::string &Section, const std::string &Key, double Value, double Default)
    {
        const std::string *R = FFingerprint ? nullptr : FKeys.Find(Section, Key);
        double Held = 0.0;
        if (R && TryStrToFloat(*R, Held) && Held == Value)
            return;
        Put(Section, Key, RoundTripNumberText(Value), RoundTripNumberText(Default));
    }

    bool Fingerprinting() const { return FFingerprint != nullptr; }
    bool All() const { return FAll; }

private:
    TViewKeyStore &FKeys;
    bool FAll;
    std::string *FFingerprint;
    std::unordered_map<std::string, std::string> FStart;
};
