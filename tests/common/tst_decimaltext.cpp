// The plain decimal readers shared by the data file and archive readers: each either declines
// (a null end) or gives std::from_chars' double and end for the same bytes; the word readers
// take the short shapes they are meant for, never a digit run that goes on past what they saw,
// and never a byte that only looks like a digit in its low half.
#include "qxDecimalText.h"

#include <QtTest>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <random>
#include <string>

Q_DECLARE_METATYPE(std::string)

namespace {

using namespace DecimalText;

// The bytes that may follow a number for the word readers. RowEnds admits only blank, tab, CR and
// LF. AnyEnd admits each byte, yet the rows "15E3" and "1.2.3" below show that an exponent or a
// second point still makes the word readers decline.
constexpr TNumberEnds RowEnds([](unsigned char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; });
constexpr TNumberEnds AnyEnd([](unsigned char) { return true; });

enum TReader { Compact, Short, Word, Plain, Plain15 };

// Calls the chosen reader and passes on its result: the end of the number, or null if it declined.
// The word readers get no end of text, so the caller must supply bytes behind the number.
// PlainDecimal gets the end but no Ends, so what follows the number is not checked against a set.
const char *Read(TReader Reader, const std::string &Text, double &Value, const TNumberEnds &Ends)
{
    const char *P = Text.data();
    switch (Reader) {
    case Compact:
        return CompactDecimal(P, Value, Ends);
    case Short:
        return ShortDecimal(P, Value, Ends);
    case Word:
        return WordDecimal(P, Value, Ends);
    case Plain:
        return PlainDecimal(P, P + Text.size(), Value);
    case Plain15:
        return PlainDecimal<15>(P, P + Text.size(), Value);
    }
    return nullptr;
}

// Null when the reader declined or agreed with from_chars; else what went wrong.
QString Disagreement(TReader Reader, const std::string &Number, const std::string &After, const TNumberEnds &Ends,
                     bool &Taken)
{
    // The word readers may look 16 bytes ahead: the text always has them.
    const std::string Text = Number + After + std::string(16, '\n');
    // Starts at -1, which no text here reads as, so a reader that returned an end without storing
    // its value would show up as a mismatch.
    double Got = -1.0;
    const char *Stop = Read(Reader, Text, Got, Ends);
    // Set before the early return, because a decline is no problem here; the callers judge from
    // Taken whether it was expected.
    Taken = Stop != nullptr;
    if (!Stop)
        return {};
    double Want = 0.0;
    // from_chars sees the whole text, with After and the padding, so it finds the end by itself:
    // "12" followed by "7" must be read as 127, not as 12.
    const auto R = std::from_chars(Text.data(), Text.data() + Text.size(), Want);
    if (R.ec != std::errc())
        return QString("taken, but from_chars reads no number");
    if (R.ptr != Stop)
        return QString("ends at %1, from_chars at %2").arg(Stop - Text.data()).arg(R.ptr - Text.data());
    // Compares the bits, not the values: a difference in the last bit counts, and so does -0
    // against 0. The 17 digits in the message are enough to tell two neighbouring doubles apart.
    if (std::memcmp(&Got, &Want, sizeof Got) != 0)
        return QString("read %1, from_chars %2").arg(Got, 0, 'g', 17).arg(Want, 0, 'g', 17);
    return {};
}

} // namespace

class TestDecimalText : public QObject {
    Q_OBJECT
private slots:
    void readers_data();
    void readers();
    void randomDecimals_agreeWithFromChars();
};

// Each row gives the number, the bytes after it, the set of ends and which readers must take it.
// WordDecimal and PlainDecimal<15> have no column, as readers() derives their answers from the
// others.
void TestDecimalText::readers_data()
{
    QTest::addColumn<std::string>("number");
    QTest::addColumn<std::string>("after");
    QTest::addColumn<bool>("anyEnd"); // any byte but a digit, a point or an exponent may follow
    // Which readers take the number (the others decline).
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("shortForm");
    QTest::addColumn<bool>("plain");
    const std::string Tab = "\t";
    const auto Row = [](const char *Name) -> QTestData & { return QTest::newRow(Name); };
    Row("eight digits") << std::string("12345678") << Tab << false << false << false << true;
    Row("nine digits") << std::string("123456789") << Tab << false << false << false << true;
    // Seven digits on either side of the point is the limit of the word readers, so these pass and
    // the eight digits above do not. CompactDecimal must also have the number within eight bytes:
    // "1234.567" fits, "1234567.1" has nine and is left to ShortDecimal.
    Row("seven digits") << std::string("1234567") << Tab << false << true << true << true;
    Row("eight bytes with the point") << std::string("1234.567") << Tab << false << true << true << true;
    Row("nine bytes: seven and one") << std::string("1234567.1") << Tab << false << false << true << true;
    // The longest short shape: 7 + 1 + 7 = 15 bytes, so the byte that ends it is the 16th and last
    // that a word reader may look at.
    Row("seven and seven") << std::string("1234567.1234567") << Tab << false << false << true << true;
    Row("eight decimals") << std::string("0.12345678") << Tab << false << false << false << true;
    Row("eight before the point") << std::string("12345678.5") << Tab << false << false << false << true;
    Row("point first") << std::string(".5") << Tab << false << true << true << true;
    Row("point last") << std::string("5.") << Tab << false << true << true << true;
    Row("zeros in front") << std::string("0000.500") << Tab << false << true << true << true;
    Row("lone point") << std::string(".") << Tab << false << false << false << false;
    Row("sign (the caller's)") << std::string("-5") << Tab << false << false << false << false;
    // Stopping at the "e" with 1.5 would disagree with from_chars, which reads 1500 and ends after
    // the 3, so all readers must decline.
    Row("exponent") << std::string("1.5e3") << Tab << false << false << false << false;
    Row("capital exponent after a whole") << std::string("15E3") << Tab << true << false << false << false;
    // PlainDecimal takes 1.2 and stops at the second point, just as from_chars does.
    Row("second point") << std::string("1.2.3") << Tab << true << false << false << true;
    Row("comma not a row end") << std::string("5,3") << Tab << false << false << false << true;
    Row("comma allowed") << std::string("5,3") << Tab << true << true << true << true;
    Row("CR LF after") << std::string("277.82") << std::string("\r\n") << false << true << true << true;
    Row("space after") << std::string("-0") << std::string(" ") << false << false << false << false;
    // The slash and the colon are the bytes just below '0' and just above '9', so they catch a
    // digit test that is off by one at either end.
    Row("slash after the digits") << std::string("12/3") << Tab << true << true << true << true;
    Row("colon after the digits") << std::string("12:3") << Tab << true << true << true << true;
    Row("slash not a row end") << std::string("12/3") << Tab << false << false << false << true;
    // 0xB3 has the low half of '3' (0x33). Masking the high bits away would read 123 here.
    Row("high byte with a digit's low half") << std::string("12\xB3") << Tab << false << false << false << true;
    Row("high byte allowed as an end") << std::string("12\xB3") << Tab << true << true << true << true;
    Row("nineteen digits") << std::string("1234567890123456789") << Tab << false << false << false << false;
    // 2^53 + 1 has no double of its own, so PlainDecimal declines it, while 2^53 in the next row
    // is exact and taken.
    Row("2^53 + 1") << std::string("9007199254740993") << Tab << false << false << false << false;
    Row("2^53") << std::string("9007199254740992") << Tab << false << false << false << true;
    // PlainDecimal takes up to 19 decimals here, even when nearly all are zeros; one more makes it
    // decline.
    Row("nineteen decimals") << std::string(".0000000000000000001") << Tab << false << false << false << true;
    Row("twenty decimals") << std::string(".00000000000000000001") << Tab << false << false << false << false;
    Row("sixteen digits") << std::string("1234567890123.456") << Tab << false << false << false << true;
    Row("fifteen digits, the archive tables' limit")
        << std::string("123456789012.345") << Tab << false << false << false << true;
}

void TestDecimalText::readers()
{
    QFETCH(std::string, number);
    QFETCH(std::string, after);
    QFETCH(bool, anyEnd);
    QFETCH(bool, compact);
    QFETCH(bool, shortForm);
    QFETCH(bool, plain);
    const TNumberEnds &Ends = anyEnd ? AnyEnd : RowEnds;
    // WordDecimal must take what either of the two word forms takes. PlainDecimal<15> must take
    // what PlainDecimal takes, up to 15 digits, with zeros in front counted too:
    // "123456789012.345" has 12 + 3 = 15 and passes, "1234567890123.456" has 16 and is declined.
    const struct {
        TReader Reader;
        const char *Name;
        bool Takes;
    } Readers[] = {{Compact, "CompactDecimal", compact},
                   {Short, "ShortDecimal", shortForm},
                   {Word, "WordDecimal", compact || shortForm},
                   {Plain, "PlainDecimal", plain},
                   {Plain15, "PlainDecimal<15>", plain && std::count_if(number.begin(), number.end(), [](char C) {
                                                       return C >= '0' && C <= '9';
                                                   }) <= 15}};
    for (const auto &R : Readers) {
        bool Taken = false;
        const QString Problem = Disagreement(R.Reader, number, after, Ends, Taken);
        // The value and end are checked first, then whether the reader took the number at all. The
        // second check works both ways: taking a shape meant to be declined fails as well.
        QVERIFY2(Problem.isEmpty(), qPrintable(QString(R.Name) + ": " + Problem));
        QVERIFY2(Taken == R.Takes, qPrintable(QString(R.Name) + (Taken ? " takes it" : " declines it")));
    }
}

void TestDecimalText::randomDecimals_agreeWithFromChars()
{
    // Up to 24 digits with the point anywhere or nowhere, followed by a row end or more of a
    // number: every reader declines or gives from_chars' double; the word readers take every
    // short shape.
    std::mt19937_64 Random(20261217);
    // The first two end a row. "e5", "7" and ".25" carry the number on or add a second point, and
    // " 1" puts another number right behind the blank.
    const std::string Afters[] = {"\t", "\r\n", "e5\t", "7", ".25\t", " 1"};
    for (int K = 0; K < 100000; ++K) {
        const int Digits = 1 + static_cast<int>(Random() % 24);
        std::string Number;
        for (int I = 0; I < Digits; ++I)
            Number += static_cast<char>('0' + Random() % 10);
        int Point = -1;
        // Three numbers in four get a point. Point runs from 0 to Digits inclusive, so it may
        // stand before the first digit or after the last.
        if (Random() % 4 != 0) {
            Point = static_cast<int>(Random() % static_cast<unsigned>(Digits + 1));
            Number.insert(static_cast<std::size_t>(Point), ".");
        }
        const std::string &After = Afters[Random() % std::size(Afters)];
        for (const TReader Reader : {Compact, Short, Word, Plain, Plain15}) {
            bool Taken = false;
            const QString Problem = Disagreement(Reader, Number, After, RowEnds, Taken);
            QVERIFY2(Problem.isEmpty(), qPrintable(QString::fromStdString(Number + After).toHtmlEscaped() + ": " +
                                                   Problem));
            // " 1" is not counted as a row end although a blank is in RowEnds, so after it
            // WordDecimal is only held to agreement.
            const bool RowEnd = After == "\t" || After == "\r\n";
            // The point was inserted at index Point, so Point is also the number of digits before
            // it. With 9 digits and Point 7, there are 7 before and 2 after, and WordDecimal must
            // take the number; with 9 digits and no point it need not.
            const int Before = Point < 0 ? Digits : Point;
            const bool WordShape = Point < 0 ? Digits <= 7 : Before <= 7 && Digits - Before <= 7;
            if (Reader == Word && RowEnd && WordShape)
                QVERIFY2(Taken, qPrintable(QString::fromStdString(Number) + " declined by WordDecimal"));
        }
    }
}

QTEST_GUILESS_MAIN(TestDecimalText)
#include "tst_decimaltext.moc"
