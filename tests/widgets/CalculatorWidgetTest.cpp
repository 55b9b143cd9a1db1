/*
 * Exercises the calculator: evaluating an expression, writing its value as text, and painting the
 * body. Most cases go through one helper that folds value and error into a single string, so one
 * table can hold both. The decimal separator comes from a replaceable source, and the tests whose
 * texts contain a decimal point or comma set it first.
 */
#include "WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using Calculator = WidgetsTest;

// The count must not be negative, since the cast would turn it into a huge length. Nested(2) gives
// "((1))".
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

TEST_F(Calculator, ValuesAndErrorsOfTheGrammar)
{
    SetSeparatorSource([]() { return L'.'; });
    // The rows fix precedence as well as values: 2^3^2 groups from the right as 2^9 = 512, and
    // -2^2 negates the square. A % with an operand after it is a remainder, otherwise a
    // percentage, so "50% % 3" is 0.5 modulo 3.
    struct Case {
        std::wstring expression;
        const wchar_t* outcome;
    } cases[] = {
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.expression), c.outcome) << PlvTestSupport::Printable(c.expression);
}

TEST_F(Calculator, LengthIsCheckedBeforeParsing)
{
    // Grows by two from one, so it stops at exactly 199: a 1 and 99 times "+1", which sums to 100.
    // One trailing space then reaches the limit and two exceed it.
    std::wstring sum = L"1";
    while (sum.size() < 199)
        sum += L"+1";
    ASSERT_EQ(sum.size(), 199u);
    EXPECT_EQ(Outcome(sum + L" "), L"100") << "200 units are parsed";
    EXPECT_EQ(Outcome(sum + L"  "), L"!The expression is too long");
    // This is no valid expression either, so getting the length message shows which check comes
    // first.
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
    // Negative zero is written without its sign.
    EXPECT_EQ(NumberText(-0.0), L"0");
    EXPECT_EQ(NumberText(1234567.5), L"1234567,5");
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
    // The context holds only a pointer, so the vector has to live until painting is done.
    context.slotRows = &rows;
    Live live;
    live.history = {L"a", L"b", L"c", L"d"};
    // The body is the big row plus four lines of lineHeight. The history has one entry more than
    // is painted, so the final y shows the cut-off.
    const RECT body = {10, 100, 210, 100 + BigRowHeight(96) + 4 * 20};
    PaintCalculator(live, body, context);
    // Deleted before the assertions, because a failing ASSERT leaves the test at once and would
    // leak the DC.
    DeleteDC(dc);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].code, RowCalculator);
    EXPECT_TRUE(EqualRect(&rows[0].rect, &body));
    EXPECT_EQ(context.y, body.bottom) << "three history lines at most";
}

} // namespace
