// Plain decimals read straight from the bytes of a text, for the readers of data rows.
//
// A plain decimal is digits with at most one point ("149.005", "5000", ".5", "5."), no sign
// and no exponent. When its digits make a whole number that a double holds exactly and it
// has few enough decimals that the power of ten is exact too, its value is that whole number
// divided by the power of ten: one correctly rounded division, bit for bit the double that
// std::from_chars gives for the same bytes. The readers here give that value or decline (a
// null end); a reader that declines reads nothing, and the caller takes the general way.
//
// The short forms are read a machine word (eight bytes) at a time; the bytes they may read
// past the number must belong to the text. Which bytes may follow a number is the caller's
// choice (TNumberEnds): a digit, a point or an exponent letter never may.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace DecimalText {

// The bytes that may follow a number: a field delimiter, a line end, or whatever the caller's
// rows allow. A table, so that the test is one load.
struct TNumberEnds {
    bool Is[256] = {};
    template <class F> constexpr explicit TNumberEnds(F IsEnd)
    {
        for (int C = 0; C < 256; ++C)
            Is[C] = IsEnd(static_cast<unsigned char>(C)) && !(C >= '0' && C <= '9') && C != '.' && C != 'e' &&
                    C != 'E';
    }
    bool operator()(char C) const { return Is[static_cast<unsigned char>(C)]; }
};

// The exact powers of ten a double holds.
inline constexpr double ExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline constexpr std::uint64_t WholePowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};

// The eight bytes at P as one word, the first byte lowest.
inline std::uint64_t EightBytes(const char *P)
{
    std::uint64_t Word;
    std::memcpy(&Word, P, sizeof Word);
    if constexpr (std::endian::native == std::endian::big)
        Word = __builtin_bswap64(Word);
    return Word;
}

// A whole number below 2^52 as a double, exactly: put in the mantissa of 2^52, which is then
// taken away again. The integer conversion instruction would keep the register it writes
// waiting for the value last held there (it writes only half of it): each row's numbers would
// wait for the division of the number before.
inline double SmallWhole(std::uint64_t V)
{
    constexpr double TwoTo52 = 4503599627370496.0;
    return std::bit_cast<double>(V | std::bit_cast<std::uint64_t>(TwoTo52)) - TwoTo52;
}

// The high bit of each byte of Word that is not a digit, byte by byte exactly (no sum carries
// from one byte into the next): a digit has the high half 3, so the high half XOR 3 is zero,
// and a low half that stays below 16 when 6 is added.
inline std::uint64_t NotDigitBits(std::uint64_t Word)
{
    constexpr std::uint64_t Lows = 0x0F0F0F0F0F0F0F0FULL;
    constexpr std::uint64_t Sevens = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t High = (Word & ~Lows) ^ 0x3030303030303030ULL;
    const std::uint64_t HighNotThree = ((High & Sevens) + Sevens) | High;
    const std::uint64_t LowAboveNine = ((Word & Lows) + 0x0606060606060606ULL) << 3;
    return (HighNotThree | LowAboveNine) & 0x8080808080808080ULL;
}

// The whole number of the Count (0 to 8) digits in the low bytes of Values (each byte a
// digit's value, the first digit lowest), moved to the top bytes with zero digits before them
// (two shifts: one shift by 64 is not defined), then joined in pairs, fours and the eight.
inline std::uint64_t JoinDigits(std::uint64_t Values, int Count)
{
    std::uint64_t V = (Values << (56 - 8 * (Count & 7))) << 8;
    if (Count == 8)
        V = Values;
    V = V * 10 + (V >> 8);
    return ((V & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)) +
            ((V >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32))) >>
           32;
}

// How many of the eight bytes of Word (first byte lowest) are digits before the first byte
// that is not one (8: all are), and in Value the whole number those digits make.
inline int LeadingDigits(std::uint64_t Word, std::uint64_t &Value)
{
    const std::uint64_t NotDigits = NotDigitBits(Word);
    const int Count = NotDigits ? std::countr_zero(NotDigits) >> 3 : 8;
    Value = JoinDigits(Word & 0x0F0F0F0F0F0F0F0FULL, Count);
    return Count;
}

// The most common decimal at P: at most eight bytes of digits and an optional point, followed
// by one of Ends (at least nine bytes must be readable). A whole number is its digits;
// otherwise the bytes after the point are moved down over it, so that all digits are joined
// at once, and divided by an exact power of ten. Returns the end of the number, or null for
// any other.
inline const char *CompactDecimal(const char *P, double &Value, const TNumberEnds &Ends)
{
    const std::uint64_t Word = EightBytes(P);
    const std::uint64_t Values = Word & 0x0F0F0F0F0F0F0F0FULL;
    std::uint64_t NotDigits = NotDigitBits(Word);
    if (!NotDigits)
        return nullptr;
    const int Point = std::countr_zero(NotDigits) >> 3;
    if (P[Point] != '.') {
        if (Point == 0 || !Ends(P[Point]))
            return nullptr;
        Value = SmallWhole(JoinDigits(Values, Point));
        return P + Point;
    }
    NotDigits &= NotDigits - 1;
    const int Stop = NotDigits ? std::countr_zero(NotDigits) >> 3 : 8;
    const int Count = Stop - 1;
    if (Count == 0 || !Ends(P[Stop]))
        return nullptr;
    const std::uint64_t Before = (std::uint64_t(1) << (8 * Point)) - 1;
    const std::uint64_t Digits = (Values & Before) | ((Values >> 8) & ~Before);
    Value = SmallWhole(JoinDigits(Digits, Count)) / ExactPowersOfTen[Stop - Point - 1];
    return P + Stop;
}

// The common plain decimal at P: at most seven digits before and seven after an optional
// point, followed by one of Ends; at least 16 bytes must be readable from P. Its value is the
// whole number of its digits (at most 14, exact in a double) over an exact power of ten.
// Returns the end of the number (before P + 16), or null for any other.
inline const char *ShortDecimal(const char *P, double &Value, const TNumberEnds &Ends)
{
    std::uint64_t Whole = 0;
    const int WholeDigits = LeadingDigits(EightBytes(P), Whole);
    if (WholeDigits == 8)
        return nullptr;
    const char *Q = P + WholeDigits;
    std::uint64_t Mantissa = Whole;
    int Decimals = 0;
    if (*Q == '.') {
        std::uint64_t Fraction = 0;
        Decimals = LeadingDigits(EightBytes(Q + 1), Fraction);
        if (Decimals == 8)
            return nullptr;
        Mantissa = Whole * WholePowersOfTen[Decimals] + Fraction;
        Q += 1 + Decimals;
    }
    if (WholeDigits + Decimals == 0 || !Ends(*Q))
        return nullptr;
    Value = SmallWhole(Mantissa) / ExactPowersOfTen[Decimals];
    return Q;
}

// The two above in turn: the short decimals a word at a time. At least 16 bytes must be
// readable from P.
inline const char *WordDecimal(const char *P, double &Value, const TNumberEnds &Ends)
{
    const char *Stop = CompactDecimal(P, Value, Ends);
    return Stop ? Stop : ShortDecimal(P, Value, Ends);
}

// Any plain decimal in [P, End), a byte at a time, whatever follows it but an exponent: when it
// has at most MaxDigits digits (19 at most: no overflow of 64 bits) and they make a whole
// number up to 2^53. Returns the end of the number, or null for anything else.
template <int MaxDigits = 19> inline const char *PlainDecimal(const char *P, const char *End, double &Value)
{
    static_assert(MaxDigits > 0 && MaxDigits <= 19);
    std::uint64_t Mantissa = 0;
    const char *const Start = P;
    while (P < End && static_cast<unsigned>(*P - '0') < 10)
        Mantissa = Mantissa * 10 + static_cast<unsigned>(*P++ - '0');
    std::ptrdiff_t Digits = P - Start;
    std::ptrdiff_t Decimals = 0;
    if (P < End && *P == '.') {
        const char *const Fraction = ++P;
        while (P < End && static_cast<unsigned>(*P - '0') < 10)
            Mantissa = Mantissa * 10 + static_cast<unsigned>(*P++ - '0');
        Decimals = P - Fraction;
        Digits += Decimals;
    }
    // Up to 15 digits always make a whole number below 2^53; at most 19 decimals always have
    // an exact power of ten.
    if (Digits == 0 || Digits > MaxDigits || (MaxDigits > 15 && Mantissa > (std::uint64_t(1) << 53)) ||
        (P < End && (*P == 'e' || *P == 'E')))
        return nullptr;
    Value = static_cast<double>(Mantissa) / ExactPowersOfTen[Decimals];
    return P;
}

} // namespace DecimalText
