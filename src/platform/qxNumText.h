// Conversions between numbers and texts.
//
// The decimal separator is always ".", whatever the user's locale, so that data files and
// settings read the same everywhere.
#pragma once

#include <cstdint>
#include <string>

// Floating-point text: optional blanks around it, an optional sign, digits with at most one
// ".", at least one digit, and an optional exponent (E or e, optional sign, digits).
bool TryStrToFloat(const std::string &Text, double &Value);
// As TryStrToFloat; raises EConvertError "'<text>' is not a valid floating point value".
double StrToFloat(const std::string &Text);

// 32-bit integer text: optional leading blanks, an optional sign, then decimal digits or at
// most eight hexadecimal digits after "$", "x", "X", "0x" or "0X".
bool TryStrToInt(const std::string &Text, std::int32_t &Value);
// As TryStrToInt; raises EConvertError "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string &Text);

std::string IntToStr(long long Value);

// General format: at most 15 significant digits, no trailing zeros, no separator for whole
// values, exponent form ("1.5E-7", "2E20") below 0.00001 or from 1E15 on.
std::string FloatToStr(double Value);

// The "%4.*f" format: Decimals digits after the separator (a negative count counts as 0),
// right-aligned with leading blanks in a field at least 4 characters wide.
std::string FormatFixed4(int Decimals, double Value);

// The shortest text that reads back as the same double, in plain or exponent form,
// whichever is shorter ("0.1", "1e+22", "-2.5e-07"); "nan", "inf" and "-inf" for the values
// that are no numbers.
std::string RoundTripNumberText(double Value);
