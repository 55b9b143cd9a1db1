#include "tests/widgets/WidgetsFixture.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using Calculator = WidgetsTest;

// A memory DC with the dialog font, to measure lines as the widget draws them.
struct TextDc {
    HDC dc = CreateCompatibleDC(nullptr);
    TextDc()
    {
        if (dc)
            SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    }
    ~TextDc()
    {
        if (dc)
            DeleteDC(dc);
    }
    TextDc(const TextDc&) = delete;
    TextDc& operator=(const TextDc&) = delete;
    int Width(const std::wstring& line) const
    {
        SIZE size{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &size);
        return static_cast<int>(size.cx);
    }
};

std::wstring Nested(int brackets)
{
    return std::wstring(static_cast<size_t>(brackets), L'(') + L"1" + std::wstring(static_cast<size_t>(brackets), L')');
}

// The value's text, or the error prefixed with "!".
std::wstring Outcome(const std::wstring& expression)
{
    double value = 0;
    std::wstring error;
    if (EvaluateExpression(expression, value, &error))
        return NumberText(value);
    return L"!" + error;
}

struct OutcomeCase {
    std::wstring expression;
    const wchar_t* outcome; // as Outcome writes it
};

void ExpectOutcomes(std::initializer_list<OutcomeCase> cases)
{
    SetSeparatorSource([]() { return L'.'; });
    for (const OutcomeCase& c : cases)
        EXPECT_EQ(Outcome(c.expression), c.outcome) << PlvTestSupport::Printable(c.expression);
}

TEST_F(Calculator, ValuesAndErrorsOfTheGrammar)
{
    ExpectOutcomes({
        {L"12*(3+4)", L"84"},
        {L"2^3^2", L"512"},
        {L"-2^2", L"-4"},
        {L"2^-2", L"0.25"},
        {L"(1+2)%", L"0.03"},
        {L"50% % 3", L"0.5"},
        {L"200*10%", L"20"},
        {L"7%3", L"1"},
        {L"-7 % 3", L"-1"},
        {L"0*-1", L"0"},
        {L"1/3", L"0.333333333333"},
        {L"10^15", L"1e+15"},
        {L"\t 1 + 2 * 3 - 4 / 2 \t", L"5"},
        {L".5+5.", L"5.5"},
        {L"5%%", L"!Syntax error"},
        {L"1.2.3", L"!Syntax error"},
        {L"1e5", L"!Syntax error"},
        {L"", L"!Syntax error"},
        {L" ", L"!Syntax error"},
        {L".", L"!Syntax error"},
        {L"1+", L"!Syntax error"},
        {L"(1+2))", L"!Syntax error"},
        {L"\x0663+1", L"!Syntax error"}, // an Arabic-Indic digit is not a decimal digit here
        {L"\xFF11+1", L"!Syntax error"}, // nor a full-width one
        {L"1/0", L"!Division by zero"},
        {L"5%0", L"!Division by zero"},
        {L"1/(2-2)", L"!Division by zero"},
        {L"(1+2", L"!A closing bracket is missing"},
        {L"(1/0", L"!Division by zero"}, // the first error wins
        {L"10^400", L"!The result is out of range"},
        {L"(-8)^(1/3)", L"!The result is out of range"},
        {Nested(63), L"1"},
        {Nested(64), L"!The expression is too deep"},
        {std::wstring(64, L'-') + L"1", L"!The expression is too deep"},
        {std::wstring(62, L'-') + L"1", L"1"},
    });
}

// Typed numbers are decimal fractions, which a double holds only nearly: what a sum keeps of that rounding
// would show in its last digits, or whole where the operands cancel. A result carries no digit that its
// operands do not, and what a cancellation leaves of the rounding alone is 0; real small results stay.
TEST_F(Calculator, BinaryFractionsLeaveNoDigitsTheOperandsDoNotCarry)
{
    ExpectOutcomes({
        // sums and differences
        {L"0.1+0.2", L"0.3"},
        {L"0.1+0.2-0.3", L"0"},
        {L"0.3-0.1-0.2", L"0"},
        {L"-0.1-0.2+0.3", L"0"},
        {L"1-0.9999999999", L"1e-10"},
        {L"0.9999999999-1", L"-1e-10"},
        {L"0.3-0.2999999999999", L"1e-13"},
        {L"0.00000000000000000001+0.000000000000000000001", L"1.1e-20"},
        {L"0.00000000000000000003-0.00000000000000000001-0.00000000000000000002", L"0"},
        {L"1000000000000000+1-1000000000000000", L"1"}, // a double holds 10^15+1 whole
        {L"0.1-0.3", L"-0.2"},
        // products, percents, remainders and whole powers of decimal fractions are decimal fractions
        {L"0.3*3-0.8999999999", L"1e-10"},
        {L"1.1^2-1.2099999999", L"1e-10"},
        {L"0.1^2-0.01", L"0"},
        {L"3%-0.0299999999", L"1e-10"},
        {L"0.3%0.1", L"0"},
        {L"5.5%2", L"1.5"},
        {L"-7.5%2", L"-1.5"},
        // quotients and other powers: only what cancels to noise goes
        {L"2^0.5*2^0.5-2", L"0"},
        {L"1/3*3-1", L"0"},
        {L"1/3", L"0.333333333333"},
        {L"1/10^99", L"1e-99"},
        {L"0.1^99", L"1e-99"},
        // huge and tiny magnitudes
        {L"10^300+10^300", L"2e+300"},
        {L"10^300-10^300", L"0"},
        {L"10^308*10", L"!The result is out of range"},
        {L"10^-300/10^8", L"1e-308"},
    });
}

// What the typed decimals carry is kept to its last digit, however close the operands: only what a step
// that is not exact leaves of a double's rounding goes. Every value here is the exact decimal result.
TEST_F(Calculator, DifferencesTheTypedDecimalsCarryAreKept)
{
    ExpectOutcomes({
        {L"4503599627370497-4503599627370496", L"1"},
        {L"9007199254740993-9007199254740992", L"1"}, // 2^53+1 is no double
        {L"1000000000000000.1-1000000000000000", L"0.1"},
        {L"1-0.9999999999999999", L"1e-16"},
        {L"100000-99999.99999999999", L"1e-11"},
        {L"0.1+0.2-0.3", L"0"},
        {L"123456789012345678*10/10-123456789012345678", L"0"},
        {L"0.000000000000000000000000000000000000000001*10^42", L"1"},
        {L"(0.1+0.2)*10^20", L"3e+19"},
        {L"99999999999999999999999999999999999999+1", L"1e+38"}, // too long to keep: a double
        // quotients that end are exact
        {L"7/2", L"3.5"},
        {L"0.3/0.1-3", L"0"},
        {L"1/8*8-1", L"0"},
        {L"10^-3", L"0.001"},
        {L"0.1^-2", L"100"},
        {L"2^-3-0.125", L"0"},
        // a remainder does not depend on how many zeros a number is written with
        {L"0.3%0.1", L"0"},
        {L"0.3%0.1000000000000000", L"0"},
        {L"0.3%0.10000000000000000000000000000000000000000", L"0"},
        {L"0.7%0.2000000000", L"0.1"},
        {L"-0.7%0.2", L"-0.1"},
        {L"10000000000000000000000.5%2", L"0.5"},
        {L"2134451181412921*5150555794490589%0.963445907306", L"0.739041185344"}, // brought to 10^-12 whole
        {L"10^30%0.7", L"0.3"},
        {L"0.1234567890123456789%(7*10^35)", L"0.123456789012"}, // a divisor larger than the dividend
        {L"0^0", L"1"},
        {L"0^-1", L"!The result is out of range"},
    });
    // Exact or not, as the steps were.
    struct Case {
        const wchar_t* expression;
        bool exact;
    } cases[] = {{L"1/4", true}, {L"1/3", false}, {L"2^0.5", false}, {L"0.1*0.2", true}, {L"1/3*3", false}};
    for (const Case& c : cases) {
        double value = 0;
        bool exact = !c.exact;
        ASSERT_TRUE(EvaluateExpression(c.expression, {}, 0, value, exact, nullptr));
        EXPECT_EQ(exact, c.exact) << PlvTestSupport::Printable(c.expression);
    }
}

TEST_F(Calculator, LengthIsCheckedBeforeParsing)
{
    std::wstring sum = L"1";
    while (sum.size() < 199)
        sum += L"+1";
    ASSERT_EQ(sum.size(), 199u);
    EXPECT_EQ(Outcome(sum + L" "), L"100") << "200 units are parsed";
    EXPECT_EQ(Outcome(sum + L"  "), L"!The expression is too long");
    EXPECT_EQ(Outcome(std::wstring(201, L'x')), L"!The expression is too long");
    double value = 7;
    EXPECT_FALSE(EvaluateExpression(L"1/0", value, nullptr)) << "the error text is optional";
}

TEST_F(Calculator, ADecimalCommaReadsBothPointsAndWritesTheComma)
{
    SetSeparatorSource([]() { return L','; });
    EXPECT_EQ(Outcome(L"1,5+1"), L"2,5");
    EXPECT_EQ(Outcome(L"1.5+1"), L"2,5");
    EXPECT_EQ(Outcome(L"1,5.0"), L"!Syntax error") << "either character counts as the one point";
    EXPECT_EQ(NumberText(-0.0), L"0");
    EXPECT_EQ(NumberText(1234567.5), L"1234567,5");
}

// Enter puts the value itself into the input, in the fewest digits that read back as the same double;
// while that text starts the expression, what is typed after it goes on from the value.
TEST_F(Calculator, AResultPutIntoTheInputReadsBackAsItsValue)
{
    for (wchar_t separator : {L'.', L','}) {
        static wchar_t current;
        current = separator;
        SetSeparatorSource([]() { return current; });
        const double values[] = {1e14, -1e14, 1.0 / 3, 2.5e-7, -2.5e-7, std::pow(2.0, 100), 1e250, -1e-250,
                                 123456789012345678.0, 0.1 + 0.2, 1e12, 84, -0.0, 1e-5, std::sqrt(2.0),
                                 -2.0 / 3, 5e-324, 1.7976931348623157e308};
        for (double value : values) {
            const std::wstring input = ResultAsInput(value);
            SCOPED_TRACE(PlvTestSupport::Printable(input));
            EXPECT_LE(input.size(), 60u);
            double read = 7;
            bool exact = false;
            ASSERT_TRUE(EvaluateExpression(input, read, nullptr));
            EXPECT_EQ(read, value) << "the same double";
            ASSERT_TRUE(EvaluateExpression(input + L"*2", input, value, read, exact, nullptr) ||
                        !std::isfinite(value * 2));
            if (std::isfinite(value * 2)) {
                EXPECT_EQ(read, value * 2);
            }
            if (std::isfinite(std::pow(value, 2.0)) && EvaluateExpression(input + L"^2", input, value, read, exact, nullptr)) {
                EXPECT_EQ(read, std::pow(value, 2.0));
            }
        }
        EXPECT_EQ(ResultAsInput(1e14), L"100000000000000") << "written out where it is short";
        EXPECT_EQ(ResultAsInput(1.0 / 3), separator == L'.' ? L"0.3333333333333333" : L"0,3333333333333333");
        EXPECT_EQ(ResultAsInput(123456789012345678.0), L"123456789012345680");
        EXPECT_EQ(ResultAsInput(-2.5e-7), separator == L'.' ? L"(-0.00000025)" : L"(-0,00000025)");
        EXPECT_EQ(ResultAsInput(-5), L"(-5)");
        EXPECT_EQ(Outcome(ResultAsInput(-5) + L"^2"), L"25");
        EXPECT_EQ(ResultAsInput(1e250), L"(1*10^250)");
        EXPECT_EQ(ResultAsInput(-1.5e-250), separator == L'.' ? L"(-1.5*10^-250)" : L"(-1,5*10^-250)");
    }

    // The text goes on from the value only while it is whole at the start and not part of a longer number.
    SetSeparatorSource([]() { return L'.'; });
    const std::wstring third = ResultAsInput(1.0 / 3);
    struct Case {
        std::wstring expression;
        double value;
    } cases[] = {
        {third + L"*3", 1.0},            // the decimal 0.3333333333333333 times 3 is 0.9999999999999999
        {third + L" * 3", 1.0},
        {third + L"%", 1.0 / 3 / 100},
        {third + L"3*3", 0.99999999999999999},
        {L"1+" + third, 1.3333333333333333},
        {third.substr(0, third.size() - 1) + L"*3", 0.999999999999999},
    };
    for (const Case& c : cases) {
        double value = 0;
        bool exact = true;
        ASSERT_TRUE(EvaluateExpression(c.expression, third, 1.0 / 3, value, exact, nullptr))
            << PlvTestSupport::Printable(c.expression);
        EXPECT_EQ(value, c.value) << PlvTestSupport::Printable(c.expression);
    }
    double value = 0;
    bool exact = true;
    ASSERT_TRUE(EvaluateExpression(third + L"*3", {}, 0, value, exact, nullptr));
    EXPECT_EQ(value, 0.9999999999999999) << "without the value, the digits as typed";
    EXPECT_TRUE(exact);
}

TEST_F(Calculator, ALongExpressionShowsItsEnd)
{
    const TextDc text;
    ASSERT_NE(text.dc, nullptr);
    std::wstring expression;
    for (int i = 1; i <= 40; i++)
        expression += std::to_wstring(i) + L"+";
    expression += L"99";
    const int room = text.Width(L"12345678901234567890");
    const std::wstring shown = TextEndThatFits(text.dc, expression, room);
    EXPECT_LE(text.Width(shown), room);
    ASSERT_GT(shown.size(), 6u);
    EXPECT_EQ(shown.substr(0, 3), L"...");
    EXPECT_EQ(expression.substr(expression.size() - (shown.size() - 3)), shown.substr(3)) << "its end, not its start";
    EXPECT_GT(text.Width(L"..." + expression.substr(expression.size() - (shown.size() - 2))), room)
        << "no more of the end fits";
    EXPECT_EQ(TextEndThatFits(text.dc, L"1+2", room), L"1+2") << "a text that fits is whole";
}

// A result line too wide for the widget loses digits of its mantissa, never its power of ten: a cut
// exponent shows another number.
TEST_F(Calculator, ANarrowResultLineKeepsTheExponent)
{
    const TextDc text;
    ASSERT_NE(text.dc, nullptr);
    const struct Case {
        std::wstring text;
        std::wstring room;   // a text as wide as the room
        std::wstring expected;
    } cases[] = {
        {L"= 5.55111512313e-17", L"= 5.55111512313e-17", L"= 5.55111512313e-17"},
        {L"= 5.55111512313e-17", L"= 5.5511151...e-17", L"= 5.5511151...e-17"},
        {L"= -1.23456789012e+200", L"= -1.2...e+200", L"= -1.2...e+200"},
        {L"= 5,55111512313e-17", L"= 5,55...e-17", L"= 5,55...e-17"},
        {L"= 5.55111512313e-17", L"= 5e-17", L"= 5...e-17"},
        {L"= 123456789012", L"= 1234", L"= 123456789012"},
        {L"= Division by zero", L"= Div", L"= Division by zero"},
    };
    for (const Case& c : cases) {
        const std::wstring shown = ResultThatFits(text.dc, c.text, text.Width(c.room));
        EXPECT_EQ(shown, c.expected) << PlvTestSupport::Printable(c.text + L" in " + c.room);
    }
}

TEST_F(Calculator, PaintingRegistersTheBodyAsOneRow)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    std::vector<Row> rows;
    PaintContext context;
    context.dc = dc;
    context.lineHeight = 20;
    context.baseFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    context.bigFont = context.baseFont;
    context.titleFont = context.baseFont;
    context.slotRows = &rows;
    Live live;
    live.history = {L"a", L"b", L"c", L"d"};
    const RECT body = {10, 100, 210, 100 + BigRowHeight(96) + 4 * 20};
    PaintCalculator(live, body, context);
    DeleteDC(dc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, RowCalculator);
    EXPECT_TRUE(EqualRect(&rows[0].rect, &body));
    EXPECT_EQ(context.y, body.bottom) << "three history lines at most";
}

} // namespace
