// The view the user sets in the window, as settings keys: read after the load sequence (a key
// that is not there leaves the view as the load sequence made it) and put back into the
// settings component for a save.
//
//   [Chart]        Title, Title2, Title3, ... (one key per line of the title, up to Title99;
//                  a line left out is empty), TitleFont,
//                  XAxis (depth, ice or air), and the keys the load sequence reads itself
//                  (Stacked, StackUnscaled, AgeLabels, FigureLegend)
//   [Axis Left], [Axis Right], [Axis Top], [Axis Bottom]
//                  Automatic, Minimum, Maximum, Logarithmic, Inverted, Grid, Title, TitleFont
//   each series' section ([Series CO2] ..., [Record N] for an added record's column)
//                  color, Caption, Display, VertAxis (left, right), HorizAxis (bottom, top),
//                  Marks, Markers, Scaling, Scale, Offset, Shift, ScaleMin, ScaleMax,
//                  OffsetMin, OffsetMax, ShiftMin, ShiftMax, ScaleDecimals
//
// Yes/no keys take "yes" or "no"; numbers are written in the shortest form that reads back
// exactly; a font is "Name, size, style, $BBGGRR" with the style "regular" or any of "bold",
// "italic", "underline".
#pragma once

#include "qxGraphics.h"
#include "qxViewKeys.h"
#include "qxNumText.h"

#include <string>

class TForm1;

// Applies the view keys of Form's settings over the state its load sequence built. Raises
// EConvertError naming the settings file, section and key for a value that cannot be used.
void ApplyViewSettings(TForm1 &Form);
// Hands the scaling the settings gave (TForm1::PendingScaling) to the chart properties dialog,
// once it exists, and refills the scaled series.
void ApplyPendingScaling(TForm1 &Form);

// Puts Form's view into its settings component. With All, every key is set (the values the
// program would take anyway included), as a settings file that makes the same view on its
// own needs; otherwise a key is set where the component holds another value, or where it
// holds none and the view's value is not the one the program would take without the key.
// The added records become sections "[Record 1]", "[Record 2]", ..., one per column shown in
// the legend; sections of records no longer there lose their file (they are skipped).
void StoreViewSettings(TForm1 &Form, bool All);

// Writes every key of the view (StoreViewSettings with All) and of the settings in force
// (the built-in ones, the settings file's, the command line's) to FileName, a whole settings
// file that makes the same view with /ini alone; keys without a value that the program has no
// other value for are left out. The settings component keeps its own file name. Raises the
// error of a file that cannot be written (the file is left as it was). Gives the full path of
// the file named (a relative name counts from the current folder).
std::string WriteViewSettingsFile(TForm1 &Form, const std::string &FileName);

// Every key and value StoreViewSettings would set with All, as one text, the component left
// alone: two views are the same where their texts are.
std::string ViewFingerprint(TForm1 &Form);

// The shortest decimal text that reads back as Value: the platform's RoundTripNumberText.
inline std::string NumberText(double Value)
{
    return RoundTripNumberText(Value);
}
