#include "base/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(TextNoCase, EqualityIgnoresCaseButNotLengthAndEmptyTextsAreEqual)
{
    struct Case {
        std::wstring_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {L"Notepad.EXE", L"notepad.exe", true},
        {L"\u00c4PFEL", L"\u00e4pfel", true},
        {L"notepad", L"notepad.exe", false},
        {L"notepad.exe", L"notepad", false},
        {L"a", L"b", false},
        {L"", L"", true},
        // A default text has no characters behind it at all; it still equals every empty text.
        {std::wstring_view(), L"", true},
        {std::wstring_view(), std::wstring_view(), true},
        {std::wstring_view(), L"x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlvText::EqualsNoCase(c.a, c.b), c.equal) << PlvText::Utf8(c.a) << " | " << PlvText::Utf8(c.b);
        EXPECT_EQ(PlvText::EqualsNoCase(c.b, c.a), c.equal) << PlvText::Utf8(c.b) << " | " << PlvText::Utf8(c.a);
    }
}

TEST(TextNoCase, StartsWithComparesOnlyThePrefixesLength)
{
    struct Case {
        std::wstring_view text, prefix;
        bool starts;
    };
    const Case cases[] = {
        {L"HTTPS://example.org", L"https://", true},
        {L"https://", L"https://", true},
        {L"http:", L"https://", false},
        {L"C:\\Windows\\System32", L"c:\\windows\\", true},
        {L"C:\\WindowsApps", L"c:\\windows\\", false},
        {L"anything", L"", true},
        {L"", L"", true},
        {std::wstring_view(), L"", true},
        {L"", L"a", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvText::StartsWithNoCase(c.text, c.prefix), c.starts)
            << PlvText::Utf8(c.text) << " | " << PlvText::Utf8(c.prefix);
}

// A name's embeddings, overrides and isolates close where they open: every character stays, a
// right-to-left name without them is left as it is.
TEST(TextBidi, ANamesOpenersCloseWhereTheyOpen)
{
    struct Case {
        std::wstring_view name, drawn;
    };
    const Case cases[] = {
        {L"\u202Eevil.exe", L"\u202E\u202Cevil.exe"},
        {L"a\u202Bb\u202Dc\u202Ad", L"a\u202B\u202Cb\u202D\u202Cc\u202A\u202Cd"},
        {L"\u2066x\u2067y\u2068z", L"\u2066\u2069x\u2067\u2069y\u2068\u2069z"},
        {L"\u05E9\u05DC\u05D5\u05DD.exe \u202C\u2069", L"\u05E9\u05DC\u05D5\u05DD.exe \u202C\u2069"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvText::BidiInert(c.name), c.drawn) << PlvText::Utf8(c.name);
}

} // namespace
