/*
 * Checks the conversions between numbers and text and the quoting of CSV fields, mostly as tables
 * of input and expected result. Each _data function fills the rows and the function of the same
 * name runs once per row, fetching the columns by name. The Try forms report bad text through
 * their result, while StrToFloat and StrToInt throw EConvertError. Texts are compared character by
 * character, so a change of digits, exponent style or padding fails here.
 */
#include "qxCsvText.h"
#include "qxErrors.h"
#include "qxNumText.h"

#include <QtTest>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

// Lets std::string be the type of a test column, which Qt Test stores by metatype.
Q_DECLARE_METATYPE(std::string)

class TestNumText : public QObject {
    Q_OBJECT
private slots:
    void strToFloat_data();
    void strToFloat();
    void strToFloat_errorMessageQuotesText();
    void strToInt_data();
    void strToInt();
    void floatToStr_data();
    void floatToStr();
    void floatToStr_readsBackFinite_data();
    void floatToStr_readsBackFinite();
    void formatFixed4_data();
    void formatFixed4();
    void conversionsIgnoreTheLocale();
    void roundTripNumberText_shortestExact_data();
    void roundTripNumberText_shortestExact();
    void csvField_quotesWhereNeeded_data();
    void csvField_quotesWhereNeeded();
};

// Rows marked false carry 0.0 only to fill the column; the value is not compared for them.
void TestNumText::strToFloat_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << std::string("149") << true << 149.0;
    QTest::newRow("decimal") << std::string("284.7") << true << 284.7;
    QTest::newRow("negative") << std::string("-438") << true << -438.0;
    QTest::newRow("plus sign") << std::string("+3") << true << 3.0;
    QTest::newRow("blanks around") << std::string("  12.5 ") << true << 12.5;
    QTest::newRow("exponent") << std::string("1.5e3") << true << 1500.0;
    QTest::newRow("exponent with sign") << std::string("25E-1") << true << 2.5;
    QTest::newRow("trailing separator") << std::string("12.") << true << 12.0;
    QTest::newRow("leading separator") << std::string(".5") << true << 0.5;
    // Too small is accepted as zero, whereas too large, as in 1e400 below, is refused.
    QTest::newRow("underflow reads as zero") << std::string("1e-400") << true << 0.0;
    QTest::newRow("comma separator") << std::string("1,5") << false << 0.0;
    QTest::newRow("empty") << std::string() << false << 0.0;
    QTest::newRow("lone sign") << std::string("-") << false << 0.0;
    QTest::newRow("lone separator") << std::string(".") << false << 0.0;
    QTest::newRow("exponent without digits") << std::string("1e") << false << 0.0;
    QTest::newRow("two separators") << std::string("1.2.3") << false << 0.0;
    QTest::newRow("letters") << std::string("abc") << false << 0.0;
    // Blanks around a number are allowed, but a tab does not count as one.
    QTest::newRow("tab inside") << std::string("1\t") << false << 0.0;
    QTest::newRow("overflow") << std::string("1e400") << false << 0.0;
    QTest::newRow("infinity") << std::string("inf") << false << 0.0;
    QTest::newRow("hex") << std::string("0x10") << false << 0.0;
    // Exponents longer than any integer type: out of range above, zero below.
    QTest::newRow("huge exponent") << std::string("1e99999999999999999999") << false << 0.0;
    QTest::newRow("exponent at int64 max") << std::string("1e9223372036854775807") << false << 0.0;
    // The exponent is already the least 64-bit integer, and the digits after the point lower the
    // effective one by two more, so arithmetic on it must not wrap round to a large positive
    // power.
    QTest::newRow("huge negative exponent") << std::string("0.01e-9223372036854775808") << true << 0.0;
    // QCOMPARE takes -0.0 and 0.0 as equal, so this row does not pin the sign of the zero.
    QTest::newRow("huge negative exponent, many digits") << std::string("-5e-99999999999999999999") << true << -0.0;
    // A zero mantissa stays zero whatever the exponent, so a huge exponent alone is no reason to
    // refuse the text.
    QTest::newRow("zero with huge exponent") << std::string("0e99999999999999999999") << true << 0.0;
}

void TestNumText::strToFloat()
{
    QFETCH(std::string, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // No valid row expects -1, so a call that returns true without setting V fails.
    double V = -1.0;
    QCOMPARE(TryStrToFloat(text, V), valid);
    if (valid)
        QCOMPARE(V, value);
}

void TestNumText::strToFloat_errorMessageQuotesText()
{
    try {
        StrToFloat("1,5");
        // Reached only when nothing was thrown.
        QFAIL("no error raised");
    } catch (const EConvertError &E) {
        QCOMPARE(std::string(E.what()), std::string("'1,5' is not a valid floating point value"));
    }
}

void TestNumText::strToInt_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("decimal") << std::string("255") << true << 255;
    QTest::newRow("negative") << std::string("-12") << true << -12;
    QTest::newRow("dollar hex blue") << std::string("$FF0000") << true << 0xFF0000;
    QTest::newRow("dollar hex red") << std::string("$0000FF") << true << 255;
    QTest::newRow("lower-case hex") << std::string("$ff00f0") << true << 0xFF00F0;
    QTest::newRow("0x prefix") << std::string("0x10") << true << 16;
    QTest::newRow("X prefix") << std::string("X10") << true << 16;
    // Hex digits fill the 32 bits as they stand, so all ones read as -1, while the decimal
    // 2147483648 below is refused as out of range.
    QTest::newRow("eight hex digits") << std::string("$FFFFFFFF") << true << -1;
    QTest::newRow("leading blanks") << std::string("  7") << true << 7;
    QTest::newRow("largest") << std::string("2147483647") << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would not give an int.
    QTest::newRow("smallest") << std::string("-2147483648") << true << (-2147483647 - 1);
    QTest::newRow("nine hex digits") << std::string("$123456789") << false << 0;
    QTest::newRow("too large") << std::string("2147483648") << false << 0;
    QTest::newRow("letters") << std::string("xyz") << false << 0;
    QTest::newRow("empty") << std::string() << false << 0;
    QTest::newRow("prefix only") << std::string("$") << false << 0;
    QTest::newRow("decimal point") << std::string("1.5") << false << 0;
    // Blanks are accepted in front but not behind, unlike in the floating point conversion.
    QTest::newRow("trailing blank") << std::string("7 ") << false << 0;
}

void TestNumText::strToInt()
{
    QFETCH(std::string, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // No valid row expects -99, so an untouched V is noticed.
    std::int32_t V = -99;
    QCOMPARE(TryStrToInt(text, V), valid);
    if (valid)
        QCOMPARE(V, value);
    // The throwing form must refuse the same texts and quote them unchanged; for empty text the
    // message starts with two quote marks with nothing between them.
    if (!valid) {
        try {
            StrToInt(text);
            QFAIL("no error raised");
        } catch (const EConvertError &E) {
            QCOMPARE(std::string(E.what()), "'" + text + "' is not a valid integer value");
        }
    }
}

void TestNumText::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::string>("text");
    QTest::newRow("zero") << 0.0 << std::string("0");
    QTest::newRow("whole") << 1000.0 << std::string("1000");
    QTest::newRow("negative whole") << -1000.0 << std::string("-1000");
    QTest::newRow("hundredth") << 0.01 << std::string("0.01");
    QTest::newRow("tenth") << 0.1 << std::string("0.1");
    QTest::newRow("half") << 0.5 << std::string("0.5");
    // At most 15 significant digits are written, which is why a third stops after fifteen 3s.
    QTest::newRow("third") << 1.0 / 3.0 << std::string("0.333333333333333");
    QTest::newRow("fifteen digits") << 123456789012345.0 << std::string("123456789012345");
    // 1E15 would need 16 integer digits, one more than the row above, so it goes over to an
    // exponent, written with a capital E and no plus sign.
    QTest::newRow("sixteen integer digits") << 1e15 << std::string("1E15");
    QTest::newRow("small plain") << 0.00001 << std::string("0.00001");
    // Small numbers change form too: 0.00001 is still written plainly, 1.5e-7 is not.
    QTest::newRow("small exponent") << 1.5e-7 << std::string("1.5E-7");
    QTest::newRow("nine digits") << 123456789.0 << std::string("123456789");
    // Rounding to 15 digits would go past the largest double; the digits are cut instead.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << std::string("1.79769313486231E308");
    QTest::newRow("lowest double") << std::numeric_limits<double>::lowest() << std::string("-1.79769313486231E308");
}

// Values at the edges of the double range, where rounding the written digits could give a text
// that no longer reads back. The largest double is about 1.7976931348623157E308; rounded to 15
// digits it would become 1.79769313486232E308, which is beyond the range.
void TestNumText::floatToStr_readsBackFinite_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("largest") << std::numeric_limits<double>::max();
    QTest::newRow("lowest") << std::numeric_limits<double>::lowest();
    QTest::newRow("below largest") << std::nextafter(std::numeric_limits<double>::max(), 0.0);
    QTest::newRow("1.7976931348623E308") << 1.7976931348623e308;
    QTest::newRow("smallest normal") << std::numeric_limits<double>::min();
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("1e308") << 1e308;
}

// Writes a value and reads it back with the program's own reader. The tolerance is relative:
// cutting after 15 digits loses less than one unit of the last digit, which is at most 1e-14 of
// the value, reached when the leading digits are near 1.
void TestNumText::floatToStr_readsBackFinite()
{
    QFETCH(double, value);
    const std::string Text = FloatToStr(value);
    double Back = 0.0;
    QVERIFY2(TryStrToFloat(Text, Back), Text.c_str());
    QVERIFY(std::isfinite(Back));
    // Within the 15 significant digits written (values below the normal range may read as 0).
    if (std::fabs(value) >= std::numeric_limits<double>::min())
        QVERIFY2(std::fabs(Back - value) <= std::fabs(value) * 1e-14, Text.c_str());
}

void TestNumText::floatToStr()
{
    QFETCH(double, value);
    QFETCH(std::string, text);
    QCOMPARE(FloatToStr(value), text);
}

void TestNumText::formatFixed4_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<std::string>("text");
    QTest::newRow("two decimals") << 2 << 3.14159 << std::string("3.14");
    // The result is filled with blanks on the left to four characters: "5" gets three of them,
    // while "3.14" above already has four.
    QTest::newRow("no decimals padded") << 0 << 5.0 << std::string("   5");
    QTest::newRow("negative") << 1 << -2.5 << std::string("-2.5");
    // Four is a least width, so longer results are not cut; the last decimal is rounded, 123.4567
    // to 123.457.
    QTest::newRow("wider than four") << 3 << 123.4567 << std::string("123.457");
    // A negative count of decimals gives the same result as 0: 7.6 rounds to 8 and is padded.
    QTest::newRow("negative count") << -1 << 7.6 << std::string("   8");
}

void TestNumText::formatFixed4()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(std::string, text);
    QCOMPARE(FormatFixed4(decimals, value), text);
}

void TestNumText::conversionsIgnoreTheLocale()
{
    // A locale with a comma separator, where the machine has one.
    const char *Found = nullptr;
    // setlocale returns null and changes nothing when a name is not installed, so the loop ends at
    // the first name that took effect.
    for (const char *Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if ((Found = std::setlocale(LC_NUMERIC, Name)))
            break;
    if (!Found)
        QSKIP("no locale with a comma decimal separator is installed");
    // All conversions run before the locale is put back, and the checks come after it. A failing
    // check returns from the function at once, and would otherwise leave the comma locale set for
    // the tests that follow.
    double V = 0.0;
    const bool Ok = TryStrToFloat("2.5", V);
    const std::string Text = FloatToStr(2.5) + "|" + FormatFixed4(1, 2.5) + "|" + RoundTripNumberText(2.5);
    std::setlocale(LC_NUMERIC, "C");
    QVERIFY(Ok);
    QCOMPARE(V, 2.5);
    // The blank before the middle number is the padding of FormatFixed4 to four characters.
    QCOMPARE(Text, std::string("2.5| 2.5|2.5"));
}

void TestNumText::roundTripNumberText_shortestExact_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<std::string>("text");
    QTest::newRow("tenth") << 0.1 << std::string("0.1");
    // The sum is a different double from 0.3, and 17 significant digits are needed to tell them
    // apart.
    QTest::newRow("sum off the tenth") << 0.1 + 0.2 << std::string("0.30000000000000004");
    QTest::newRow("whole") << 1950.0 << std::string("1950");
    // This form differs from that of FloatToStr: a small e, a signed exponent and at least two
    // exponent digits, as the next row's e-07 shows.
    QTest::newRow("exponent shorter") << 1e22 << std::string("1e+22");
    QTest::newRow("small") << -2.5e-7 << std::string("-2.5e-07");
    QTest::newRow("least subnormal") << 5e-324 << std::string("5e-324");
    QTest::newRow("greatest") << std::numeric_limits<double>::max() << std::string("1.7976931348623157e+308");
    // The sign of zero is kept in the text, and the text comparison is what checks it.
    QTest::newRow("negative zero") << -0.0 << std::string("-0");
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << std::string("-inf");
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << std::string("nan");
}

// Infinity and NaN are checked as text only, since NaN never equals itself. strtod follows the
// current locale, so reading the point relies on the numeric locale being "C" here.
void TestNumText::roundTripNumberText_shortestExact()
{
    QFETCH(double, value);
    QFETCH(std::string, text);
    QCOMPARE(RoundTripNumberText(value), text);
    if (std::isfinite(value))
        QCOMPARE(std::strtod(text.c_str(), nullptr), value);
}

void TestNumText::csvField_quotesWhereNeeded_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("field");
    // The result when CsvField is called with false as its second argument; it differs from the
    // field column only for blanks at either end.
    QTest::addColumn<std::string>("fieldKeepingBlanks");
    QTest::newRow("plain") << std::string("Delta T (K)") << std::string("Delta T (K)") << std::string("Delta T (K)");
    QTest::newRow("empty") << std::string() << std::string() << std::string();
    QTest::newRow("comma") << std::string("a, b") << std::string("\"a, b\"") << std::string("\"a, b\"");
    // Each inner quote is doubled and the whole is then put in quotes, so a CSV reader can tell
    // them from the closing one.
    QTest::newRow("quote doubled") << std::string("the \"old\" core") << std::string("\"the \"\"old\"\" core\"")
                                   << std::string("\"the \"\"old\"\" core\"");
    // The line end stays inside the quotes unchanged, CR and LF both.
    QTest::newRow("line ends") << std::string("a\r\nb") << std::string("\"a\r\nb\"") << std::string("\"a\r\nb\"");
    QTest::newRow("leading blank") << std::string(" CO2") << std::string("\" CO2\"") << std::string(" CO2");
    QTest::newRow("trailing blank") << std::string("CO2 ") << std::string("\"CO2 \"") << std::string("CO2 ");
    // A tab at the edge causes no quoting in either mode.
    QTest::newRow("tab is no blank") << std::string("\tCO2") << std::string("\tCO2") << std::string("\tCO2");
}

void TestNumText::csvField_quotesWhereNeeded()
{
    QFETCH(std::string, text);
    QFETCH(std::string, field);
    QFETCH(std::string, fieldKeepingBlanks);
    // Without the second argument, blanks at the ends are enough to have the field quoted; commas,
    // quotes and line ends are quoted in both calls.
    QCOMPARE(CsvField(text), field);
    QCOMPARE(CsvField(text, false), fieldKeepingBlanks);
}

// Runs the tests without creating an application object, so nothing here may depend on one.
QTEST_APPLESS_MAIN(TestNumText)
#include "tst_numtext.moc"
