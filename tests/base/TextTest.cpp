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

// The fold is a key for EqualsNoCase: two texts fold alike exactly when they are equal without case.
TEST(TextNoCase, TheFoldIsAKeyOfEqualityWithoutCase)
{
    struct Case {
        std::wstring_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {L"Notepad.EXE", L"notepad.exe", true},
        {L"\u00c4PFEL", L"\u00e4pfel", true},
        {L"\u0416\u0443\u043a.lnk", L"\u0436\u0423\u041a.LNK", true},
        {L"\u03a3\u03bf\u03c6\u03af\u03b1", L"\u03c3\u039f\u03a6\u038a\u0391", true},
        {L"\u03a3\u03bf\u03c6\u03af\u03b1", L"\u03c3\u039f\u03a6\u0399\u0391", false},
        {L"tools\\a.lnk", L"tools\\b.lnk", false},
        {L"", L"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlvText::EqualsNoCase(c.a, c.b), c.equal) << PlvText::Utf8(c.a) << " | " << PlvText::Utf8(c.b);
        EXPECT_EQ(PlvText::FoldCase(c.a) == PlvText::FoldCase(c.b), c.equal)
            << PlvText::Utf8(c.a) << " | " << PlvText::Utf8(c.b);
    }
    // Letters whose cases the tables may pair differently: the fold agrees with the comparison.
    for (std::wstring_view a : {L"\u03c2", L"\u0131", L"\u0130", L"\u00df", L"\u01c5", L"\u1e9e"}) {
        for (std::wstring_view b : {L"\u03c3", L"\u03a3", L"i", L"I", L"\u01c4", L"\u01c6", L"\u00df"})
            EXPECT_EQ(PlvText::FoldCase(a) == PlvText::FoldCase(b), PlvText::EqualsNoCase(a, b))
                << PlvText::Utf8(a) << " | " << PlvText::Utf8(b);
    }
}

// A name in a menu shows as it stands: its "&" doubled instead of marking an access key, and its
// bidirectional controls inert, so that "R&emove %1" cannot be turned around by the name.
TEST(TextMenus, ANameShowsAsItStands)
{
    struct Case {
        std::wstring_view name, shown;
    };
    const Case cases[] = {
        {L"Tom & Jerry", L"Tom && Jerry"},
        {L"\u202Eexe.evil", L"\u202E\u202Cexe.evil"},
        {L"&\u2067x&", L"&&\u2067\u2069x&&"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvText::MenuEscape(c.name), c.shown) << PlvText::Utf8(c.name);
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
