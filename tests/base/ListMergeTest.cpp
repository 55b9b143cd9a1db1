// One writer's change of a stored list carried onto what another writer left meanwhile: each row
// is a list as this writer read it (base), as it made it (ours) and as the store holds it now
// (theirs). Items are letters; an upper-case letter is the same entry as its lower-case one
// changed (by identity, not by value).
#include "base/ListMerge.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

std::vector<wchar_t> Items(const std::wstring& text)
{
    return std::vector<wchar_t>(text.begin(), text.end());
}

TEST(ListMerge, BothChangesAreKept)
{
    struct Case {
        const wchar_t* what;
        std::wstring base, ours, theirs, merged;
    };
    const Case cases[] = {
        {L"nobody else wrote", L"abc", L"axc", L"abc", L"axc"},
        {L"we changed nothing", L"abc", L"abc", L"abcd", L"abcd"},
        {L"both added at the end", L"ab", L"abc", L"abd", L"abcd"},
        {L"we added, they removed", L"abc", L"abcx", L"ac", L"acx"},
        {L"we removed, they added", L"abc", L"ac", L"abcd", L"acd"},
        {L"we moved, they added", L"abc", L"bac", L"abcd", L"bacd"},
        {L"the same change on both", L"abc", L"ac", L"ac", L"ac"},
        // Empty slots (.) hold their places: a slot filled on each side.
        {L"each filled another slot", L"a...b", L"ax..b", L"a..yb", L"ax.yb"},
        {L"both filled one slot", L"a.b", L"axb", L"ayb", L"axyb"},
        // One entry changed on both sides: ours, and theirs' version is not added as well.
        {L"both changed one entry", L"abc", L"aBc", L"aBc", L"aBc"},
        {L"one entry changed apart", L"abc", L"aBc", L"abC", L"aBC"},
        {L"an empty list on both", L"", L"x", L"y", L"xy"},
        {L"we emptied it", L"ab", L"", L"ab", L""},
        {L"we emptied, they added", L"ab", L"", L"abc", L"c"},
        // No entry both kept stands between the two changes.
        {L"we added, they removed beside it", L"ab", L"abd", L"ac", L"adc"},
        {L"we removed, they changed beside it", L"ab", L"a", L"Ab", L"A"},
        {L"we moved, they changed it", L"ab", L"ba", L"aB", L"Ba"},
    };
    auto same = [](wchar_t x, wchar_t y) { return x == y; };
    auto sameEntry = [](wchar_t x, wchar_t y) { return towlower(x) == towlower(y); };
    for (const Case& c : cases) {
        std::vector<wchar_t> merged =
            PlvListMerge::Rebase(Items(c.base), Items(c.ours), Items(c.theirs), same, sameEntry);
        EXPECT_EQ(std::wstring(merged.begin(), merged.end()), c.merged) << c.what;
    }
}

TEST(ListMerge, ListsOfTextsByValue)
{
    using Texts = std::vector<std::wstring>;
    // A widget list: another copy added w8 while this one added w9.
    EXPECT_EQ(PlvListMerge::Rebase(Texts{L"w1", L"w2"}, Texts{L"w1", L"w2", L"w9"}, Texts{L"w1", L"w2", L"w8"}),
              (Texts{L"w1", L"w2", L"w9", L"w8"}));
    EXPECT_EQ(PlvListMerge::Rebase(Texts{L"w1", L"w2"}, Texts{L"w2"}, Texts{L"w1", L"w2", L"w8"}),
              (Texts{L"w2", L"w8"}));
}

} // namespace
