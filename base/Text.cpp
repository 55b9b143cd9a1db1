/*
 * Converts text between UTF-16 and UTF-8, compares it without regard to case, trims and splits it,
 * and prepares names for drawing. No function keeps state between calls, and an empty input is an
 * ordinary case for all of them. The converters call Windows twice, first for the size and then
 * for the text. StartsWithNoCase rests on EqualsNoCase, and MenuEscape runs its text through
 * BidiInert before it doubles anything.
 */
#include "base/Text.h"

#include <windows.h>

#include <cwctype>

namespace PlvText {

std::string Utf8(std::wstring_view text)
{
    if (text.empty())
        return {};
    // A view need not end in a zero, so the length is passed explicitly. The size that comes back
    // then counts no terminator and fits the string exactly.
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                   nullptr, nullptr);
    // A failed size query gives 0, so the caller gets an empty string, just as for an empty text.
    std::string out(size > 0 ? size : 0, '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                            nullptr, nullptr);
    return out;
}

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(size > 0 ? size : 0, L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    // An empty view may carry a null pointer, which CompareStringOrdinal refuses: two empty texts are
    // equal without asking it.
    return a.size() == b.size() &&
           (a.empty() || CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL);
}

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix)
{
    // EqualsNoCase demands equal lengths, so the text is first cut to the prefix's length:
    // "/Open:x" against "/open:" compares only "/Open:".
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::wstring ToLower(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

std::wstring FoldCase(std::wstring_view text)
{
    std::wstring folded(text);
    // The file system's casing, which CompareStringOrdinal uses too; one character gives one.
    if (!folded.empty())
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()),
                      folded.data(), static_cast<int>(folded.size()), nullptr, nullptr, 0);
    return folded;
}

std::wstring Trim(std::wstring_view text)
{
    size_t begin = 0, end = text.size();
    // In a text of nothing but white space, begin runs up to end, the second loop has nothing to
    // do and the result is empty.
    while (begin < end && std::iswspace(text[begin]))
        begin++;
    while (end > begin && std::iswspace(text[end - 1]))
        end--;
    return std::wstring(text.substr(begin, end - begin));
}

std::wstring MenuEscape(std::wstring_view text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    // The inert copy lives until the loop ends. "A&B" comes out as "A&&B".
    for (wchar_t c : BidiInert(text)) {
        escaped += c;
        if (c == L'&')
            escaped += L'&';
    }
    return escaped;
}

std::wstring BidiInert(std::wstring_view name)
{
    std::wstring inert;
    inert.reserve(name.size());
    for (wchar_t c : name) {
        inert += c;
        // LRE, RLE, LRO and RLO end at a PDF; LRI, RLI and FSI at a PDI. Stray closers find nothing
        // open: the drawn texts around a name open no embedding or isolate of their own.
        if (c == 0x202A || c == 0x202B || c == 0x202D || c == 0x202E)
            inert += static_cast<wchar_t>(0x202C);
        else if (c >= 0x2066 && c <= 0x2068)
            inert += static_cast<wchar_t>(0x2069);
    }
    return inert;
}

std::vector<std::wstring> SplitAtTabs(const std::wstring& text)
{
    std::vector<std::wstring> fields;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find(L'\t', start);
        // Neighbouring TABs give an empty field: "a", TAB, TAB, "b" becomes "a", "" and "b". After
        // a TAB at the very end, start equals the text's size, which substr accepts, so a last
        // empty field follows.
        fields.push_back(text.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos)
            return fields;
        start = tab + 1;
    }
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    // For example, 'c' is 2 past 'a' and gives 12.
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

} // namespace PlvText
