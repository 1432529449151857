/*
 * Converts between numbers and text without regard to the locale, so the decimal sign is a point
 * everywhere. The Try functions do the parsing, report failure by their result and write Value
 * only on success; StrToFloat and StrToInt wrap them and throw EConvertError with the text quoted.
 * In the other direction FloatToStr gives up to 15 digits for reading, FormatFixed4 a fixed number
 * of decimals, and RoundTripNumberText the digits needed to get the same double back.
 */
#include "qxNumText.h"

#include "qxErrors.h"
#include "qxScreenText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

// The value of a hexadecimal digit in either case, or -1, which TryStrToInt takes as the end of a
// valid text.
int HexDigit(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

// Accepts blanks around the number but none inside, and no tabs. Words such as "nan" and "inf",
// which from_chars alone would take, fail the grammar check.
bool TryStrToFloat(const std::string &Text, double &Value)
{
    std::string::size_type I = 0;
    std::string::size_type End = Text.size();
    while (I < End && Text[I] == ' ')
        ++I;
    while (End > I && Text[End - 1] == ' ')
        --End;
    bool Negative = false;
    if (I < End && (Text[I] == '+' || Text[I] == '-')) {
        Negative = Text[I] == '-';
        ++I;
    }
    // Validate the whole grammar first, then convert the validated characters.
    const std::string::size_type NumberStart = I;
    int Digits = 0;
    while (I < End && IsDigit(Text[I])) {
        ++I;
        ++Digits;
    }
    if (I < End && Text[I] == '.') {
        ++I;
        while (I < End && IsDigit(Text[I])) {
            ++I;
            ++Digits;
        }
    }
    // Digits counts both sides of the point, so "5." and ".5" pass while "." and "-" fail.
    if (Digits == 0)
        return false;
    if (I < End && (Text[I] == 'e' || Text[I] == 'E')) {
        ++I;
        if (I < End && (Text[I] == '+' || Text[I] == '-'))
            ++I;
        int ExpDigits = 0;
        while (I < End && IsDigit(Text[I])) {
            ++I;
            ++ExpDigits;
        }
        if (ExpDigits == 0)
            return false;
    }
    // Anything left over makes the text invalid, such as the comma in "1,5".
    if (I != End)
        return false;

    std::string Number = Text.substr(NumberStart, End - NumberStart);
    // The sign is already taken off; from_chars is locale-independent and takes ".5", "5."
    // and "5e+3" alike.
    double Result = 0.0;
    const auto [Ptr, Ec] = std::from_chars(Number.data(), Number.data() + Number.size(), Result);
    if (Ec == std::errc::result_out_of_range) {
        // Tell an underflow (becomes zero) from an overflow (not a valid value) by the
        // decimal magnitude: position of the first non-zero digit plus the exponent. The
        // exponent may have any number of digits, so it is read saturating: beyond a
        // billion, every mantissa a text can hold is far out of range either way.
        constexpr long long ExponentLimit = 1000000000LL;
        long long Exponent = 0;
        const auto EPos = Number.find_first_of("eE");
        if (EPos != std::string::npos) {
            std::string::size_type J = EPos + 1;
            bool NegativeExponent = false;
            if (J < Number.size() && (Number[J] == '+' || Number[J] == '-')) {
                NegativeExponent = Number[J] == '-';
                ++J;
            }
            // Growth stops at the limit. The last step starts from at most 999,999,999 and reaches
            // at most 9,999,999,999, which fits; the clamp below then brings it back.
            for (; J < Number.size(); ++J) {
                if (Exponent < ExponentLimit)
                    Exponent = Exponent * 10 + (Number[J] - '0');
            }
            if (Exponent > ExponentLimit)
                Exponent = ExponentLimit;
            if (NegativeExponent)
                Exponent = -Exponent;
        }
        const std::string Mantissa = Number.substr(0, EPos);
        const auto Dot = Mantissa.find('.');
        const std::string IntPart = Mantissa.substr(0, Dot);
        const auto FirstNonZero = IntPart.find_first_not_of('0');
        long long Magnitude;
        if (FirstNonZero != std::string::npos) {
            // "1e400" has one integer digit, so the magnitude is 1 + 400 = 401: an overflow.
            // Leading zeros do not count.
            Magnitude = static_cast<long long>(IntPart.size() - FirstNonZero) + Exponent;
        } else {
            const std::string Frac = Dot == std::string::npos ? std::string() : Mantissa.substr(Dot + 1);
            const auto F = Frac.find_first_not_of('0');
            // F counts the zeros after the point: "0.001e-400" gives F = 2 and a magnitude of
            // -402, an underflow that becomes zero.
            if (F == std::string::npos)
                Magnitude = 0;
            else
                Magnitude = -static_cast<long long>(F) + Exponent;
        }
        if (Magnitude > 0)
            return false;
        Result = 0.0;
    } else if (Ec != std::errc() || Ptr != Number.data() + Number.size()) {
        return false;
    }
    // Applied last, so "-0" and a negative underflow give negative zero.
    Value = Negative ? -Result : Result;
    return true;
}

double StrToFloat(const std::string &Text)
{
    double Value = 0.0;
    if (!TryStrToFloat(Text, Value))
        throw EConvertError("'" + ReadableBytes(Text) + "' is not a valid floating point value");
    return Value;
}

// Takes leading blanks, a sign, then decimal digits or, after "$", "x" or "0x", hexadecimal ones.
// Trailing blanks make the text invalid, unlike in TryStrToFloat.
bool TryStrToInt(const std::string &Text, std::int32_t &Value)
{
    std::string::size_type I = 0;
    const std::string::size_type N = Text.size();
    while (I < N && Text[I] == ' ')
        ++I;
    bool Negative = false;
    if (I < N && (Text[I] == '+' || Text[I] == '-')) {
        Negative = Text[I] == '-';
        ++I;
    }
    bool Hex = false;
    if (I < N && (Text[I] == '$' || Text[I] == 'x' || Text[I] == 'X')) {
        Hex = true;
        ++I;
    } else if (I + 1 < N && Text[I] == '0' && (Text[I + 1] == 'x' || Text[I + 1] == 'X')) {
        Hex = true;
        I += 2;
    }
    // Catches an empty text, a lone sign and a prefix without digits.
    if (I >= N)
        return false;
    if (Hex) {
        std::uint32_t Result = 0;
        int Count = 0;
        for (; I < N; ++I) {
            const int D = HexDigit(Text[I]);
            // Leading zeros count towards the eight digits, so "$000000001" is refused.
            if (D < 0 || ++Count > 8)
                return false;
            Result = (Result << 4) | static_cast<std::uint32_t>(D);
        }
        // Hexadecimal digits are a bit pattern, not a magnitude: "$FFFFFFFF" gives -1. The
        // unsigned subtraction negates without overflow, so "-$1" gives -1 too.
        std::uint32_t Bits = Negative ? (0u - Result) : Result;
        Value = static_cast<std::int32_t>(Bits);
        return true;
    }
    long long Result = 0;
    for (; I < N; ++I) {
        if (!IsDigit(Text[I]))
            return false;
        Result = Result * 10 + (Text[I] - '0');
        // Stops long before the long long could overflow. 2147483648 itself must pass, since
        // "-2147483648" is valid; without the minus the range check below refuses it.
        if (Result > 2147483648LL)
            return false;
    }
    if (Negative)
        Result = -Result;
    if (Result > std::numeric_limits<std::int32_t>::max() || Result < std::numeric_limits<std::int32_t>::min())
        return false;
    Value = static_cast<std::int32_t>(Result);
    return true;
}

std::int32_t StrToInt(const std::string &Text)
{
    std::int32_t Value = 0;
    if (!TryStrToInt(Text, Value))
        throw EConvertError("'" + ReadableBytes(Text) + "' is not a valid integer value");
    return Value;
}

std::string IntToStr(long long Value)
{
    return std::to_string(Value);
}

// Rounds to 15 significant digits, which hides binary noise: 0.1 + 0.2 gives "0.3". Two doubles
// that differ only beyond that share a text; RoundTripNumberText tells them apart.
std::string FloatToStr(double Value)
{
    if (std::isnan(Value))
        return "NAN";
    if (std::isinf(Value))
        return Value < 0 ? "-INF" : "INF";
    // Also true for negative zero, which therefore loses its sign.
    if (Value == 0.0)
        return "0";
    // 15 significant digits in scientific form: d.ddddddddddddddde[+-]x
    char Buffer[64];
    auto Res = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific, 14);
    std::string Sci(Buffer, Res.ptr);
    if (std::fabs(Value) > 1e308) {
        // Rounding the largest doubles to 15 digits goes beyond the largest double, and such
        // a text would not read back. Cut the digits toward zero instead.
        double Back = 0.0;
        if (std::from_chars(Sci.data(), Sci.data() + Sci.size(), Back).ec != std::errc()) {
            Res = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::scientific, 16);
            const std::string Long(Buffer, Res.ptr);
            const auto LongE = Long.find('e');
            // The largest double, 1.7976931348623157e+308, would round up to
            // 1.79769313486232e+308. The first 16 characters give 1.79769313486231, which reads
            // back.
            const std::string::size_type Keep = (Long[0] == '-' ? 1 : 0) + 16; // sign, d.dddd (15 digits)
            Sci = Long.substr(0, Keep) + Long.substr(LongE);
        }
    }
    std::string::size_type P = 0;
    const char *Sign = "";
    if (Sci[0] == '-') {
        Sign = "-";
        P = 1;
    }
    // From here on the number is its bare digits and a power of ten: 1234.5 becomes "12345" with
    // exponent 3, the first digit standing before the point.
    const auto EPos = Sci.find('e');
    std::string Digits;
    for (std::string::size_type I = P; I < EPos; ++I)
        if (Sci[I] != '.')
            Digits += Sci[I];
    const int Exponent = std::atoi(Sci.c_str() + EPos + 1);
    // At least one digit must stay, as the forms below take the first one.
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();

    std::string Out = Sign;
    // 1E15 and 1E-6 are the first powers of ten written with an exponent; 0.00001 is still written
    // out.
    if (Exponent < -5 || Exponent >= 15) {
        Out.append(Digits, 0, 1);
        if (Digits.size() > 1)
            Out.append(".").append(Digits, 1, std::string::npos);
        Out.append("E").append(std::to_string(Exponent));
    } else if (Exponent < 0) {
        // Exponent -5 puts four zeros after the point: "0." + "0000" + "1".
        Out.append("0.").append(static_cast<std::string::size_type>(-Exponent - 1), '0').append(Digits);
    } else {
        const auto IntDigits = static_cast<std::string::size_type>(Exponent + 1);
        // With too few digits, zeros fill up to the point: 1500 is "15" with exponent 3, so two
        // zeros follow.
        if (Digits.size() <= IntDigits) {
            Out.append(Digits).append(IntDigits - Digits.size(), '0');
        } else {
            Out.append(Digits, 0, IntDigits).append(".").append(Digits, IntDigits, std::string::npos);
        }
    }
    return Out;
}

std::string FormatFixed4(int Decimals, double Value)
{
    if (Decimals < 0)
        Decimals = 0;
    if (Decimals > 18)
        Decimals = 18;
    // Room for the longest case: a sign, 309 integer digits, the point and 18 decimals make 329
    // characters.
    char Buffer[400];
    const auto Res = std::to_chars(Buffer, Buffer + sizeof Buffer, Value, std::chars_format::fixed, Decimals);
    std::string Text = Res.ec == std::errc() ? std::string(Buffer, Res.ptr) : FloatToStr(Value);
    if (Text.size() < 4)
        Text.insert(0, 4 - Text.size(), ' ');
    return Text;
}

std::string RoundTripNumberText(double Value)
{
    // to_chars without a format gives the shortest text that reads back exactly, whatever
    // the locale.
    char Buffer[64];
    // The result is not tested because the shortest form of a double takes at most 24 characters,
    // as in "-1.7976931348623157e+308".
    const std::to_chars_result R = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    return std::string(Buffer, R.ptr);
}
