#include "widgets/ui/Kinds.h"

#include "base/Lang.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <string>

namespace PlvWidgets {

namespace {

constexpr size_t LongestExpression = 200;
constexpr int32_t DeepestOperand = 64;
// Longer numbers go into the input as a power of ten.
constexpr size_t LongestPlainResult = 40;
// Past this many decimal places a double holds no digit (its smallest values lie near 5e-324).
constexpr int32_t MostDecimals = 340;
// The significant digits a double carries whole: a rounding past them would only move its last bits.
constexpr int SignificantDigits = 15;
// Integers up to 2^53 are whole in a double.
constexpr double LargestWhole = 9007199254740992.0;

bool IsBlank(wchar_t unit)
{
    return unit == L' ' || unit == L'\t';
}

// The value rounded to the decimal places, where those lie within the digits a double carries.
double Rounded(double value, int32_t decimals)
{
    if (value == 0 || !std::isfinite(value) || decimals < 0 || decimals > MostDecimals ||
        std::log10(std::fabs(value)) + decimals >= SignificantDigits)
        return value;
    char text[400]; // under 10^15: at most 15 digits before the point and MostDecimals after it
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    double rounded = value;
    if (written.ec != std::errc() || std::from_chars(text, written.ptr, rounded).ec != std::errc())
        return value;
    return rounded;
}

Operand Exact(double value, int32_t decimals)
{
    if (decimals > MostDecimals)
        return {value, false, 0};
    return {Rounded(value, decimals), true, decimals};
}

Operand Inexact(double value)
{
    return {value, false, 0};
}

// A sum or difference left smaller than its larger operand by about 10^15 (four units of a double's last
// place, 2^-50) is what the binary fractions' rounding leaves, as in 0.1+0.2-0.3: spreadsheets show it
// as 0, and so does the calculator.
Operand SumOf(const Operand& left, const Operand& right, double sum)
{
    const double larger = std::max(std::fabs(left.value), std::fabs(right.value));
    if (std::isfinite(sum) && std::fabs(sum) <= std::ldexp(larger, -50))
        sum = 0;
    if (left.exact && right.exact)
        return Exact(sum, std::max(left.decimals, right.decimals));
    return Inexact(sum);
}

// The remainder of two decimal fractions is taken on their whole numbers of the smallest place: fmod of
// their binary fractions makes 0.3 % 0.1 0.0999999999999999778, which would show as 0.1.
Operand RemainderOf(const Operand& left, const Operand& right)
{
    if (!left.exact || !right.exact)
        return Inexact(std::fmod(left.value, right.value));
    const int32_t decimals = std::max(left.decimals, right.decimals);
    double scale = 1;
    for (int32_t i = 0; i < decimals && scale < LargestWhole; i++)
        scale *= 10; // a power of ten below 2^53 is exact in a double
    const double a = std::nearbyint(left.value * scale);
    const double b = std::nearbyint(right.value * scale);
    if (scale < LargestWhole && std::fabs(a) < LargestWhole && std::fabs(b) < LargestWhole && b != 0)
        return Exact(std::fmod(a, b) / scale, decimals);
    return Exact(std::fmod(left.value, right.value), decimals);
}

} // namespace

void ExpressionParser::SkipBlanks()
{
    while (position < static_cast<int64_t>(text.size()) && IsBlank(text[static_cast<size_t>(position)]))
        position++;
}

wchar_t ExpressionParser::Peek() const
{
    return position < static_cast<int64_t>(text.size()) ? text[static_cast<size_t>(position)] : L'\0';
}

bool ExpressionParser::Fail(const wchar_t* message)
{
    if (error.empty())
        error = message;
    return false;
}

bool ExpressionParser::Sum(Operand& value)
{
    if (!Term(value))
        return false;
    for (;;) {
        SkipBlanks();
        const wchar_t op = Peek();
        if (op != L'+' && op != L'-')
            return true;
        position++;
        Operand right;
        if (!Term(right))
            return false;
        value = SumOf(value, right, op == L'+' ? value.value + right.value : value.value - right.value);
    }
}

bool ExpressionParser::Term(Operand& value)
{
    if (!Power(value))
        return false;
    for (;;) {
        SkipBlanks();
        const wchar_t op = Peek();
        if (op != L'*' && op != L'/' && op != L'%')
            return true;
        position++;
        Operand right;
        if (!Power(right))
            return false;
        if (op == L'*') {
            const double product = value.value * right.value;
            value = value.exact && right.exact ? Exact(product, value.decimals + right.decimals) : Inexact(product);
            continue;
        }
        if (right.value == 0)
            return Fail(L"Division by zero");
        value = op == L'/' ? Inexact(value.value / right.value) : RemainderOf(value, right);
    }
}

bool ExpressionParser::Power(Operand& value)
{
    if (!Unary(value))
        return false;
    SkipBlanks();
    if (Peek() != L'^')
        return true;
    position++;
    Operand exponent;
    if (!Power(exponent))
        return false;
    const double power = std::pow(value.value, exponent.value);
    // A decimal fraction to a whole power is one too, with the places multiplied (0.1^2 is 0.01).
    const double places = value.decimals * exponent.value;
    if (value.exact && exponent.exact && exponent.value >= 0 && exponent.value == std::floor(exponent.value) &&
        places <= MostDecimals)
        value = Exact(power, static_cast<int32_t>(places));
    else
        value = Inexact(power);
    return true;
}

bool ExpressionParser::Unary(Operand& value)
{
    // Every bracket and sign recurses through here, so this one count bounds the stack whatever is typed.
    if (depth >= DeepestOperand)
        return Fail(L"The expression is too deep");
    depth++;
    const bool ok = UnaryBody(value);
    depth--;
    return ok;
}

bool ExpressionParser::UnaryBody(Operand& value)
{
    SkipBlanks();
    const wchar_t first = Peek();
    if (first == L'(') {
        position++;
        if (!Sum(value))
            return false;
        SkipBlanks();
        if (Peek() != L')')
            return Fail(L"A closing bracket is missing");
        position++;
    } else if (first == L'-' || first == L'+') {
        position++;
        if (!Power(value))
            return false;
        if (first == L'-')
            value.value = -value.value;
    } else if (!Number(value)) {
        return false;
    }
    SkipBlanks();
    if (Peek() != L'%')
        return true;
    // A percent sign belongs to the operand only when nothing that could be its right operand follows;
    // otherwise it is the remainder operator.
    size_t after = static_cast<size_t>(position) + 1;
    while (after < text.size() && text[after] == L' ')
        after++;
    if (after == text.size() || std::wstring_view(L"+-*/^)%").find(text[after]) != std::wstring_view::npos) {
        position++;
        value = value.exact ? Exact(value.value / 100, value.decimals + 2) : Inexact(value.value / 100);
    }
    return true;
}

bool ExpressionParser::Number(Operand& value)
{
    SkipBlanks();
    std::string ascii = "0"; // a leading "0" lets ".5" convert; "5." gets a trailing one
    int digits = 0, points = 0, decimals = 0;
    while (position < static_cast<int64_t>(text.size())) {
        const wchar_t unit = text[static_cast<size_t>(position)];
        if (unit >= L'0' && unit <= L'9') {
            ascii += static_cast<char>(unit);
            digits++;
            decimals += points;
        } else if (unit == L'.' || unit == separator) {
            ascii += '.';
            points++;
        } else {
            break;
        }
        position++;
    }
    if (digits == 0 || points > 1)
        return Fail(L"Syntax error");
    if (ascii.back() == '.')
        ascii += '0';
    value = Operand{0, true, decimals};
    const std::from_chars_result read = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value.value);
    // Digits beyond a double's range read as infinity; the range check at the end reports it.
    if (read.ec == std::errc::result_out_of_range)
        value.value = HUGE_VAL;
    else if (read.ec != std::errc() || read.ptr != ascii.data() + ascii.size())
        return Fail(L"Syntax error");
    return true;
}

bool EvaluateExpression(const std::wstring& expression, double& value, std::wstring* errorText)
{
    value = 0;
    ExpressionParser parser;
    if (expression.size() > LongestExpression) {
        parser.error = L"The expression is too long";
    } else {
        parser.text = expression;
        parser.separator = DecimalSeparator();
        Operand result;
        if (parser.Sum(result)) {
            parser.SkipBlanks();
            if (parser.position < static_cast<int64_t>(expression.size()))
                (void)parser.Fail(L"Syntax error");
            else if (!std::isfinite(result.value))
                (void)parser.Fail(L"The result is out of range");
            else
                value = result.value;
        }
    }
    if (parser.error.empty())
        return true;
    value = 0;
    if (errorText)
        *errorText = parser.error;
    return false;
}

std::wstring NumberText(double value)
{
    if (value == 0)
        value = 0; // -0 shows as 0
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 12);
    std::wstring result(text, written.ptr);
    std::replace(result.begin(), result.end(), L'.', DecimalSeparator());
    return result;
}

std::wstring ResultAsInput(double value)
{
    if (value == 0)
        return L"0";
    // The digits and the power of ten of NumberText's twelve significant digits.
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific, 11);
    const std::string scientific(text, written.ptr); // "-1.23400000000e+14"
    const size_t e = scientific.find('e');
    if (e == std::string::npos)
        return NumberText(value);
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; i++) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int exponent = std::atoi(scientific.c_str() + e + 1);

    std::string plain;
    if (exponent >= 0) {
        const size_t whole = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= whole)
            plain = digits + std::string(whole - digits.size(), '0');
        else
            plain = digits.substr(0, whole) + "." + digits.substr(whole);
    } else {
        plain = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    std::string out;
    if (plain.size() <= LongestPlainResult) {
        // A negative number goes in bracketed: "-5" followed by "^2" would be read as -(5^2).
        out = negative ? "(-" + plain + ")" : plain;
    } else {
        // Too long to write out: a power of ten the parser reads, bracketed so that what is typed next
        // applies to the whole number.
        std::string mantissa = digits.substr(0, 1);
        if (digits.size() > 1)
            mantissa += "." + digits.substr(1);
        out = "(" + std::string(negative ? "-" : "") + mantissa + "*10^" + std::to_string(exponent) + ")";
    }
    std::wstring result(out.begin(), out.end());
    std::replace(result.begin(), result.end(), L'.', DecimalSeparator());
    return result;
}

std::wstring ResultThatFits(HDC dc, const std::wstring& text, int width)
{
    auto widthOf = [dc](const std::wstring& piece) {
        SIZE size{};
        GetTextExtentPoint32W(dc, piece.c_str(), static_cast<int>(piece.size()), &size);
        return static_cast<int>(size.cx);
    };
    const size_t e = text.find(L'e');
    if (widthOf(text) <= width || e == std::wstring::npos || e == 0 || !iswdigit(text[e - 1]))
        return text;
    // A cut power of ten would show another number: the mantissa's last digits go, marked by "...".
    const std::wstring exponent = text.substr(e);
    size_t first = 0;
    while (first < e && !iswdigit(text[first]))
        first++;
    // At least the first digit stays, even where that does not fit.
    size_t keep = e - 1;
    while (keep > first + 1 && widthOf(text.substr(0, keep) + L"..." + exponent) > width)
        keep--;
    std::wstring mantissa = text.substr(0, keep);
    while (!mantissa.empty() && !iswdigit(mantissa.back()))
        mantissa.pop_back();
    return mantissa + L"..." + exponent;
}

std::wstring TextEndThatFits(HDC dc, const std::wstring& text, int width)
{
    auto widthOf = [dc](const std::wstring& piece) {
        SIZE size{};
        GetTextExtentPoint32W(dc, piece.c_str(), static_cast<int>(piece.size()), &size);
        return static_cast<int>(size.cx);
    };
    if (text.empty() || widthOf(text) <= width)
        return text;
    const std::wstring lead = L"...";
    // The longest end that fits after the lead; widths grow with the length, so halving finds it.
    size_t low = 0, high = text.size() - 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (widthOf(lead + text.substr(text.size() - middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return lead + text.substr(text.size() - low);
}

bool IsNumberText(const std::wstring& text)
{
    bool digit = false;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9')
            digit = true;
        else if (!wcschr(L"+-e.,", c) && c != DecimalSeparator())
            return false;
    }
    return digit;
}

namespace {

const wchar_t Hint[] = L"Click, then type: 12*(3+4)";

} // namespace

int CalculatorInputHeight(HDC dc, int width, int lineHeight)
{
    return WrappedHeight(dc, PlvLang::Translate(Hint), width, lineHeight);
}

int CalculatorResultHeight(const Live& live, HDC dc, int width, int lineHeight, int dpi)
{
    const int big = BigRowHeight(dpi);
    if (live.calcResult.empty() || IsNumberText(live.calcResult))
        return big;
    return std::max(big, WrappedHeight(dc, L"= " + live.calcResult, width, lineHeight));
}

void PaintCalculator(Live& live, const RECT& body, PaintContext& context)
{
    const int lh = context.lineHeight;
    const int width = body.right - body.left;
    context.AddRow(body, RowCalculator, 0, 0);
    SelectObject(context.dc, context.baseFont);
    const int input = CalculatorInputHeight(context.dc, width, lh);
    RECT line = {body.left, body.top, body.right, body.top + lh};
    const UINT single = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (!live.expression.empty() || context.focused) {
        SetTextColor(context.dc, context.palette.Text);
        // The end of a long expression shows, where the typing goes on.
        const std::wstring shown = TextEndThatFits(context.dc, live.expression, width);
        DrawLine(context.dc, shown, line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_RIGHT);
        if (context.focused) {
            const int caretWidth = std::max(1, Px(1, context.dpi));
            RECT caret = {line.right - caretWidth, line.top + 2, line.right, line.bottom - 2};
            HBRUSH brush = CreateSolidBrush(context.palette.Text);
            FillRect(context.dc, &caret, brush);
            DeleteObject(brush);
        }
    } else {
        SetTextColor(context.dc, context.palette.DimText);
        (void)DrawWrapped(context.dc, PlvLang::Translate(Hint), {body.left, body.top, body.right, body.top + input}, lh);
    }
    const int resultHeight = CalculatorResultHeight(live, context.dc, width, lh, context.dpi);
    RECT result = {body.left, body.top + input, body.right, body.top + input + resultHeight};
    if (!live.calcResult.empty() && IsNumberText(live.calcResult)) {
        SelectObject(context.dc, context.bigFont);
        SetTextColor(context.dc, context.palette.Text);
        const std::wstring shown = ResultThatFits(context.dc, L"= " + live.calcResult, width);
        DrawLine(context.dc, shown, result, single | DT_RIGHT);
        SelectObject(context.dc, context.baseFont);
    } else if (!live.calcResult.empty()) {
        // An error is a sentence: in the base font, wrapped, in the middle of the result's room.
        const std::wstring text = L"= " + live.calcResult;
        const int used = WrappedHeight(context.dc, text, width, lh);
        const int top = static_cast<int>(result.top) + (resultHeight - used) / 2;
        SetTextColor(context.dc, context.palette.Text);
        (void)DrawWrapped(context.dc, text, {body.left, top, body.right, top + used}, lh, DT_RIGHT);
    }
    SetTextColor(context.dc, context.palette.DimText);
    int y = result.bottom;
    for (size_t i = 0; i < live.history.size() && i < 3; i++, y += lh) {
        RECT entry = {body.left, y, body.right, y + lh};
        DrawLine(context.dc, live.history[i], entry, single | DT_RIGHT);
    }
    context.y = y;
}

} // namespace PlvWidgets
