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

constexpr int32_t DeepestOperand = 64;
// Longer numbers go into the input as a power of ten.
constexpr size_t LongestPlainResult = 40;

using Wide = __int128;
// Exact mantissas stay below 10^36, so that a product of two of them or a step of ten more never overflows
// unseen; and powers of ten within 10^+-100000, far past a double's range, so that the places stay countable.
constexpr Wide MantissaLimit = static_cast<Wide>(1000000000000000000LL) * 1000000000000000000LL;
constexpr int64_t ScaleLimit = 100000;
constexpr size_t MantissaDigits = 36;

bool IsBlank(wchar_t unit)
{
    return unit == L' ' || unit == L'\t';
}

Wide Magnitude(Wide m)
{
    return m < 0 ? -m : m;
}

// m * 10^k for 0 <= k; false where the result leaves the mantissa's range.
bool ShiftedUp(Wide& m, int64_t k)
{
    for (; k > 0 && m != 0; k--) {
        if (Magnitude(m) >= MantissaLimit / 10)
            return false;
        m *= 10;
    }
    return true;
}

std::string Digits(Wide m)
{
    std::string digits;
    for (Wide rest = Magnitude(m); rest != 0 || digits.empty(); rest /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
    return digits;
}

// The double nearest to digits * 10^-scale, digits being decimal digits without leading zeros:
// infinite past a double's range, 0 below it. False when digits are no number.
bool NearestDouble(const std::string& digits, int64_t scale, double& value)
{
    const std::string text = digits + "e" + std::to_string(-scale);
    value = 0;
    const std::from_chars_result read = std::from_chars(text.data(), text.data() + text.size(), value);
    if (read.ec == std::errc::result_out_of_range)
        value = static_cast<int64_t>(digits.size()) - scale > 0 ? HUGE_VAL : 0;
    else if (read.ec != std::errc())
        return false;
    return true;
}

// The double nearest to mantissa * 10^-scale.
double ToDouble(Wide mantissa, int64_t scale)
{
    if (mantissa == 0)
        return 0;
    double value = 0;
    (void)NearestDouble(Digits(mantissa), scale, value); // a mantissa's digits always read
    return mantissa < 0 ? -value : value;
}

Operand Inexact(double value)
{
    return {value, false, 0, 0};
}

// mantissa * 10^-scale without trailing zeros in the mantissa; past the range of places, the double alone.
Operand Decimal(Wide mantissa, int64_t scale)
{
    if (mantissa == 0)
        return {0, true, 0, 0};
    while (mantissa % 10 == 0) {
        mantissa /= 10;
        scale--;
    }
    if (scale > ScaleLimit || scale < -ScaleLimit)
        return Inexact(ToDouble(mantissa, scale));
    return {ToDouble(mantissa, scale), true, mantissa, static_cast<int32_t>(scale)};
}

Operand Negated(const Operand& value)
{
    Operand negated = value;
    negated.value = -value.value;
    negated.mantissa = -value.mantissa;
    return negated;
}

// Both mantissas at the larger scale of the two; false where one leaves the mantissa's range.
bool Aligned(const Operand& left, const Operand& right, Wide& a, Wide& b, int64_t& scale)
{
    scale = std::max(left.scale, right.scale);
    a = left.mantissa;
    b = right.mantissa;
    return ShiftedUp(a, scale - left.scale) && ShiftedUp(b, scale - right.scale);
}

// Of a sum or difference that is not exact, what is left about 10^15 times smaller than its larger operand
// (four units of a double's last place, 2^-50) is the binary fractions' rounding, as in 1/3*3-1: it shows
// as 0. Exact sums keep every digit the typed decimals carry (4503599627370497-4503599627370496 is 1).
Operand SumOf(const Operand& left, const Operand& right, bool subtract)
{
    Wide a = 0, b = 0, sum = 0;
    int64_t scale = 0;
    if (left.exact && right.exact && Aligned(left, right, a, b, scale) &&
        !(subtract ? __builtin_sub_overflow(a, b, &sum) : __builtin_add_overflow(a, b, &sum)) &&
        Magnitude(sum) < MantissaLimit)
        return Decimal(sum, scale);
    double value = subtract ? left.value - right.value : left.value + right.value;
    const double larger = std::max(std::fabs(left.value), std::fabs(right.value));
    if (std::isfinite(value) && std::fabs(value) <= std::ldexp(larger, -50))
        value = 0;
    return Inexact(value);
}

Operand ProductOf(const Operand& left, const Operand& right)
{
    Wide product = 0;
    if (left.exact && right.exact && !__builtin_mul_overflow(left.mantissa, right.mantissa, &product) &&
        Magnitude(product) < MantissaLimit)
        return Decimal(product, static_cast<int64_t>(left.scale) + right.scale);
    return Inexact(left.value * right.value);
}

// Exact where the quotient of the two decimals ends within the mantissa's digits (7/2, 1/8, 0.3/0.1).
Operand QuotientOf(const Operand& left, const Operand& right)
{
    if (left.exact && right.exact && right.mantissa != 0) {
        Wide numerator = left.mantissa;
        for (int64_t k = 0;; k++) {
            if (numerator % right.mantissa == 0)
                return Decimal(numerator / right.mantissa, static_cast<int64_t>(left.scale) - right.scale + k);
            if (!ShiftedUp(numerator, 1))
                break;
        }
    }
    return Inexact(left.value / right.value);
}

// The remainder with the sign of the left operand, taken on whole numbers of the smaller place: fmod of
// the binary fractions makes 0.3 % 0.1 0.0999999999999999778, which would show as 0.1. The left one is
// brought to that place a step of ten at a time, each step reduced, so it may be of any size.
Operand RemainderOf(const Operand& left, const Operand& right)
{
    if (left.exact && right.exact && right.mantissa != 0) {
        const int64_t scale = std::max(left.scale, right.scale);
        Wide b = right.mantissa;
        if (!ShiftedUp(b, scale - right.scale))
            return left; // the divisor is larger than the left operand can be: it is its own remainder
        Wide a = left.mantissa % b;
        for (int64_t k = scale - left.scale; k > 0 && a != 0; k--)
            a = a * 10 % b;
        return Decimal(a, scale);
    }
    return Inexact(std::fmod(left.value, right.value));
}

// A decimal to a whole power is one too (0.1^2 is 0.01, 10^-3 is 0.001), as long as its digits stay few.
Operand PowerOf(const Operand& base, const Operand& exponent)
{
    const double n = exponent.value;
    const bool whole = exponent.exact && exponent.scale <= 0; // no trailing zeros: scale <= 0 is a whole number
    if (base.exact && whole && std::fabs(n) <= ScaleLimit && (base.mantissa != 0 || n >= 0)) {
        Wide result = 1, square = base.mantissa;
        bool fits = true;
        for (int64_t rest = static_cast<int64_t>(std::fabs(n)); rest > 0 && fits; rest /= 2) {
            if (rest % 2)
                fits = !__builtin_mul_overflow(result, square, &result) && Magnitude(result) < MantissaLimit;
            if (fits && rest > 1)
                fits = !__builtin_mul_overflow(square, square, &square) && Magnitude(square) < MantissaLimit;
        }
        const int64_t scale = static_cast<int64_t>(base.scale) * static_cast<int64_t>(std::fabs(n));
        if (fits && scale <= ScaleLimit && scale >= -ScaleLimit) {
            const Operand power = Decimal(result, scale);
            return n >= 0 || !power.exact ? power : QuotientOf(Decimal(1, 0), power);
        }
    }
    return Inexact(std::pow(base.value, exponent.value));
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
        value = SumOf(value, right, op == L'-');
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
            value = ProductOf(value, right);
            continue;
        }
        if (right.exact ? right.mantissa == 0 : right.value == 0)
            return Fail(L"Division by zero");
        value = op == L'/' ? QuotientOf(value, right) : RemainderOf(value, right);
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
    value = PowerOf(value, exponent);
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
    if (StartsWithCarried()) {
        position = static_cast<int64_t>(carriedText.size());
        value = Inexact(carriedValue);
    } else if (first == L'(') {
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
            value = Negated(value);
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
        value = value.exact ? Decimal(value.mantissa, static_cast<int64_t>(value.scale) + 2) : Inexact(value.value / 100);
    }
    return true;
}

// The text Enter put into the input for a result that was not exact, still whole at the start, and not
// the start of a longer number.
bool ExpressionParser::StartsWithCarried() const
{
    if (position != 0 || carriedText.empty() || text.compare(0, carriedText.size(), carriedText) != 0)
        return false;
    const wchar_t next = carriedText.size() < text.size() ? text[carriedText.size()] : L'\0';
    return !((next >= L'0' && next <= L'9') || next == L'.' || next == separator);
}

bool ExpressionParser::Number(Operand& value)
{
    SkipBlanks();
    std::string digits;
    int points = 0;
    int64_t decimals = 0;
    while (position < static_cast<int64_t>(text.size())) {
        const wchar_t unit = text[static_cast<size_t>(position)];
        if (unit >= L'0' && unit <= L'9') {
            digits += static_cast<char>(unit);
            decimals += points;
        } else if (unit == L'.' || unit == separator) {
            points++;
        } else {
            break;
        }
        position++;
    }
    if (digits.empty() || points > 1)
        return Fail(L"Syntax error");
    // The number as it was typed: its significant digits and their places.
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        first = digits.size();
    size_t last = digits.size();
    int64_t scale = decimals;
    while (last > first && digits[last - 1] == '0') {
        last--;
        scale--;
    }
    if (last - first <= MantissaDigits) {
        Wide mantissa = 0;
        for (size_t i = first; i < last; i++)
            mantissa = mantissa * 10 + (digits[i] - '0');
        value = Decimal(mantissa, scale);
        return true;
    }
    // Too many digits to keep: the double nearest to them. Digits beyond a double's range read as
    // infinity; the range check at the end reports it.
    value = Inexact(0);
    if (!NearestDouble(digits.substr(first, last - first), scale, value.value))
        return Fail(L"Syntax error");
    return true;
}

bool EvaluateExpression(const std::wstring& expression, const std::wstring& carriedText, double carriedValue,
                        double& value, bool& exact, std::wstring* errorText)
{
    value = 0;
    exact = false;
    ExpressionParser parser;
    if (expression.size() > LongestCalculatorInput) {
        parser.error = L"The expression is too long";
    } else {
        parser.text = expression;
        parser.separator = DecimalSeparator();
        parser.carriedText = carriedText;
        parser.carriedValue = carriedValue;
        Operand result;
        if (parser.Sum(result)) {
            parser.SkipBlanks();
            if (parser.position < static_cast<int64_t>(expression.size()))
                (void)parser.Fail(L"Syntax error");
            else if (!std::isfinite(result.value))
                (void)parser.Fail(L"The result is out of range");
            else {
                value = result.value;
                exact = result.exact;
            }
        }
    }
    if (parser.error.empty())
        return true;
    value = 0;
    exact = false;
    if (errorText)
        *errorText = parser.error;
    return false;
}

bool EvaluateExpression(const std::wstring& expression, double& value, std::wstring* errorText)
{
    bool exact = false;
    return EvaluateExpression(expression, {}, 0, value, exact, errorText);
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
    // The fewest digits that read back as this very double, and their power of ten.
    char text[64];
    const std::to_chars_result written =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::scientific);
    const std::string scientific(text, written.ptr); // "-1.234e+14"
    const size_t e = scientific.find('e');
    if (e == std::string::npos)
        return NumberText(value);
    const bool negative = scientific[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; i++) {
        if (scientific[i] != '.')
            digits += scientific[i];
    }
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
