// One writer's change of a stored list carried onto what another writer left meanwhile: each row
// is a list as this writer read it (base), as it made it (ours) and as the store holds it now
// (theirs). Items are letters; an upper-case letter is the same entry as its lower-case one
// changed (by identity, not by value).
#include "base/ListMerge.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <random>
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
        {L"we changed it, they moved it", L"abc", L"aBc", L"bca", L"Bca"},
        {L"both added at one place inside", L"abc", L"axbc", L"aybc", L"axybc"},
        {L"each removed another entry", L"abcd", L"acd", L"abd", L"ad"},
        {L"both removed the same entries", L"abcd", L"ad", L"ad", L"ad"},
        {L"we removed, they changed it", L"abc", L"ac", L"aBc", L"ac"},
        {L"each moved another entry", L"abcd", L"acbd", L"adbc", L"adcb"},
        // A move reads as a removal and an addition: an entry moved or added on both sides stands
        // once, at our place; entries a list holds more than once keep what each side added.
        {L"both moved one entry apart", L"nrc", L"rnc", L"rcn", L"rnc"},
        {L"both added one entry apart", L"ab", L"axb", L"abx", L"axb"},
        {L"both moved one entry, we changed it", L"abc", L"bAc", L"bca", L"bAc"},
        {L"both moved one entry, they changed it", L"abc", L"bac", L"bcA", L"bAc"},
        {L"each added a slot", L"a.b", L"a..b", L"a.b.", L"a..b."},
        {L"each added a slot beside a moved one", L"ab.cd", L"a.b.cd", L"ab.c.d", L"a.b.c.d"},
    };
    auto same = [](wchar_t x, wchar_t y) { return x == y; };
    auto entry = [](wchar_t x) { return static_cast<wchar_t>(towlower(x)); };
    for (const Case& c : cases) {
        std::vector<wchar_t> merged =
            PlvListMerge::Rebase(Items(c.base), Items(c.ours), Items(c.theirs), same, entry);
        EXPECT_EQ(std::wstring(merged.begin(), merged.end()), c.merged) << c.what;
    }
}

// Every pair of single moves of five entries (400 pairs): each entry stands once in the merged list,
// and the same move on both sides gives that move.
TEST(ListMerge, EveryPairOfSingleMovesKeepsEachEntryOnce)
{
    const std::wstring base = L"abcde";
    auto move = [&](size_t from, size_t to) {
        std::wstring moved = base;
        const wchar_t entry = moved[from];
        moved.erase(from, 1);
        moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(to), entry);
        return moved;
    };
    std::vector<std::wstring> moves;
    for (size_t from = 0; from < base.size(); from++) {
        for (size_t to = 0; to < base.size(); to++) {
            if (from != to)
                moves.push_back(move(from, to));
        }
    }
    ASSERT_EQ(moves.size(), 20u);
    int pairs = 0;
    for (const std::wstring& ours : moves) {
        for (const std::wstring& theirs : moves) {
            const std::vector<wchar_t> merged = PlvListMerge::Rebase(Items(base), Items(ours), Items(theirs));
            std::wstring text(merged.begin(), merged.end()), sorted = text;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(sorted, base) << "ours " << ours << ", theirs " << theirs << ": " << text;
            if (ours == theirs) {
                EXPECT_EQ(text, ours) << "both made the same move";
            }
            pairs++;
        }
    }
    EXPECT_EQ(pairs, 400);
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

// Long lists pair by the linear diff: as many pairs as the table finds, in order and each of
// equal items, also among repeated items (the empty slots of a panel).
TEST(ListMerge, TheLinearDiffPairsAsManyAsTheTable)
{
    std::mt19937 random(59);
    auto list = [&](const wchar_t* alphabet, size_t letters) {
        std::vector<wchar_t> items(random() % 12);
        for (wchar_t& item : items)
            item = alphabet[random() % letters];
        return items;
    };
    auto same = [](wchar_t x, wchar_t y) { return x == y; };
    for (int round = 0; round < 20000; round++) {
        const std::vector<wchar_t> a = round % 2 ? list(L"ab..c.", 6) : list(L"abcdefghij", 10);
        const std::vector<wchar_t> b = round % 2 ? list(L"ab..c.", 6) : list(L"abcdefghij", 10);
        const std::vector<int> table = PlvListMerge::Detail::TablePartners(a, b, same);
        const std::vector<int> linear = PlvListMerge::Detail::LinearPartners(a, b, same);
        size_t tablePairs = 0, linearPairs = 0;
        int last = -1;
        for (size_t i = 0; i < a.size(); i++) {
            tablePairs += table[i] >= 0;
            if (linear[i] < 0)
                continue;
            linearPairs++;
            ASSERT_GT(linear[i], last) << std::wstring(a.begin(), a.end()) << L" / "
                                       << std::wstring(b.begin(), b.end());
            ASSERT_EQ(a[i], b[static_cast<size_t>(linear[i])]);
            last = linear[i];
        }
        ASSERT_EQ(linearPairs, tablePairs) << std::wstring(a.begin(), a.end()) << L" / "
                                           << std::wstring(b.begin(), b.end());
    }
}

// A list of 50,000 entries, changed on both sides in a few places: merged within a second and
// without the gigabytes a table of every pair would take.
TEST(ListMerge, FiftyThousandEntriesInLittleTimeAndMemory)
{
    std::vector<int> base(50000);
    for (int i = 0; i < 50000; i++)
        base[static_cast<size_t>(i)] = i;
    std::vector<int> ours = base, theirs = base;
    ours.insert(ours.begin() + 100, -1);
    ours.erase(ours.begin() + 30000);
    std::swap(ours[400], ours[40000]);
    theirs.insert(theirs.begin() + 20000, -2);
    theirs.erase(theirs.begin() + 45000, theirs.begin() + 45100);
    PROCESS_MEMORY_COUNTERS before = {}, after = {};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before)));
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> merged = PlvListMerge::Rebase(base, ours, theirs);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after)));
    EXPECT_LT(took, std::chrono::seconds(1));
    const size_t bound = 50u * 1024u * 1024u;
    EXPECT_LE(after.PeakPagefileUsage, std::max(before.PeakPagefileUsage, before.PagefileUsage + bound));
    EXPECT_LE(after.PeakWorkingSetSize, std::max(before.PeakWorkingSetSize, before.WorkingSetSize + bound));

    // Both sides' changes, and nothing else: ours put -1 before 100, removed 29,999 and swapped
    // 399 and 40,000; theirs put -2 before 20,000 and removed 44,999 to 45,098.
    std::vector<int> expected;
    for (int entry : base) {
        if (entry == 100)
            expected.push_back(-1);
        if (entry == 20000)
            expected.push_back(-2);
        if (entry == 29999 || (entry >= 44999 && entry <= 45098))
            continue;
        expected.push_back(entry == 399 ? 40000 : entry == 40000 ? 399 : entry);
    }
    EXPECT_EQ(merged, expected);
}

// Both writers changed long lists everywhere: each moved every entry, removed some and added its own
// thousands, some of them the same. The pairing spends a bounded number of steps and the copies are
// found by their keys, so this takes seconds where pairs of every entry with every other took
// minutes; each entry stands once, what either removed stays removed and what each added stays.
TEST(ListMerge, ListsChangedEverywhereOnBothSidesMergeInBoundedTime)
{
    const int count = 100000;
    std::mt19937 random(74);
    std::vector<int> base(count);
    for (int i = 0; i < count; i++)
        base[static_cast<size_t>(i)] = i;
    // Ours: every entry moved (reversed), one in ten removed, 20,000 added; theirs: shuffled, one in seven
    // removed, 20,000 added of which 10,000 are ours' too.
    std::vector<int> ours, theirs;
    for (int i = count - 1; i >= 0; i--) {
        if (i % 10 != 3)
            ours.push_back(i);
        if (i % 1000 == 0)
            for (int k = 0; k < 200; k++)
                ours.push_back(count + i / 1000 * 200 + k);
    }
    for (int i = 0; i < count; i++) {
        if (i % 7 != 5)
            theirs.push_back(i);
    }
    for (int k = 0; k < 20000; k++)
        theirs.push_back(count + 10000 + k);
    std::shuffle(theirs.begin(), theirs.end(), random);

    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> merged = PlvListMerge::Rebase(base, ours, theirs);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(10));

    std::vector<int> sorted = merged, expected;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < count; i++) {
        if (i % 10 != 3 && i % 7 != 5)
            expected.push_back(i);
    }
    for (int k = 0; k < 30000; k++)
        expected.push_back(count + k);
    EXPECT_EQ(sorted, expected);
}

// Both writers added the same 50,000 entries, each at its own places: they stand once, at ours.
TEST(ListMerge, ManyEntriesAddedOnBothSidesStandOnceAtOurPlace)
{
    const std::vector<int> base = {-1, -2, -3};
    std::vector<int> ours = base, theirs = base;
    for (int i = 0; i < 50000; i++) {
        ours.insert(ours.begin() + 1, i);
        theirs.push_back(i);
    }
    const auto start = std::chrono::steady_clock::now();
    const std::vector<int> merged = PlvListMerge::Rebase(base, ours, theirs);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(merged, ours);
}

} // namespace
