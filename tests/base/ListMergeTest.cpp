// One writer's change of a stored list carried onto what another writer left meanwhile: each row
// is a list as this writer read it (base), as it made it (ours) and as the store holds it now
// (theirs). Items are letters; an upper-case letter is the same entry as its lower-case one
// changed (by identity, not by value).
#include "base/ListMerge.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <algorithm>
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

// Three lists as one writer read it (base), made it (ours) and found it (theirs).
struct Lists {
    std::vector<int> base, ours, theirs;
};

// The least time of merging each of the lists, in milliseconds.
double MergeMs(const std::vector<Lists>& all, int runs)
{
    return PlvTestSupport::LeastMs(
        [&] {
            for (const Lists& lists : all)
                PlvListMerge::Rebase(lists.base, lists.ours, lists.theirs);
        },
        runs);
}

// A list of 50,000 entries, changed on both sides in a few places: merged in little more time than the
// same entries that neither writer changed, timed in the same run (the lists' keys and the pairing's
// diagonals cost both alike, and a busy machine slows both alike; the few changes add their
// differences' steps, where pairs of every entry with every other would add minutes), and without the
// gigabytes a table of every pair would take.
TEST(ListMerge, FiftyThousandEntriesInLittleTimeAndMemory)
{
    std::vector<int> base(50000);
    for (int i = 0; i < 50000; i++)
        base[static_cast<size_t>(i)] = i;
    const Lists unchanged = {base, base, base};
    std::vector<int> ours = base, theirs = base;
    ours.insert(ours.begin() + 100, -1);
    ours.erase(ours.begin() + 30000);
    std::swap(ours[400], ours[40000]);
    theirs.insert(theirs.begin() + 20000, -2);
    theirs.erase(theirs.begin() + 45000, theirs.begin() + 45100);
    const double unchangedMs = MergeMs({unchanged}, 5);
    PROCESS_MEMORY_COUNTERS before = {}, after = {};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before)));
    std::vector<int> merged;
    const double tookMs = PlvTestSupport::LeastMs([&] { merged = PlvListMerge::Rebase(base, ours, theirs); });
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after)));
    EXPECT_LT(tookMs, 10 * unchangedMs) << tookMs << " ms against " << unchangedMs << " ms unchanged";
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
// found by their keys, so this takes a few times what eight lists of 2,500 entries changed alike take
// in the same run (the shortest lists that pair by the same bounded diff, each spending its least
// steps), where pairs of every entry with every other took minutes; each entry stands once, what
// either removed stays removed and what each added stays.
TEST(ListMerge, ListsChangedEverywhereOnBothSidesMergeInBoundedTime)
{
    // Ours: every entry moved (reversed), one in ten removed, a fifth added (200 after each thousandth
    // entry); theirs: shuffled, one in seven removed, a fifth added of which half are ours' too.
    auto changed = [](int count) {
        std::mt19937 random(74);
        Lists lists;
        lists.base.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; i++)
            lists.base[static_cast<size_t>(i)] = i;
        for (int i = count - 1; i >= 0; i--) {
            if (i % 10 != 3)
                lists.ours.push_back(i);
            if (i % 1000 == 0)
                for (int k = 0; k < 200; k++)
                    lists.ours.push_back(count + i / 1000 * 200 + k);
        }
        for (int i = 0; i < count; i++) {
            if (i % 7 != 5)
                lists.theirs.push_back(i);
        }
        for (int k = 0; k < count / 5; k++)
            lists.theirs.push_back(count + count / 10 + k);
        std::shuffle(lists.theirs.begin(), lists.theirs.end(), random);
        return lists;
    };
    const double shortMs = MergeMs(std::vector<Lists>(8, changed(2500)), 3);
    const int count = 100000;
    const Lists lists = changed(count);
    std::vector<int> merged;
    const double tookMs =
        PlvTestSupport::LeastMs([&] { merged = PlvListMerge::Rebase(lists.base, lists.ours, lists.theirs); }, 3);
    EXPECT_LT(tookMs, 10 * shortMs) << tookMs << " ms against " << shortMs << " ms for the short lists";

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

// Both writers added the same 50,000 entries, each at its own places: they stand once, at ours, in a
// small multiple of what the same entries added alike to a hundred lists of a menu's length (500) take
// in the same run; a look through every copy for each entry takes a hundred times as long as there.
TEST(ListMerge, ManyEntriesAddedOnBothSidesStandOnceAtOurPlace)
{
    auto added = [](int count) {
        Lists lists;
        lists.base = {-1, -2, -3};
        lists.ours = lists.theirs = lists.base;
        for (int i = 0; i < count; i++) {
            lists.ours.insert(lists.ours.begin() + 1, i);
            lists.theirs.push_back(i);
        }
        return lists;
    };
    const double ordinaryMs = MergeMs(std::vector<Lists>(100, added(500)), 5);
    const Lists lists = added(50000);
    std::vector<int> merged;
    const double tookMs =
        PlvTestSupport::LeastMs([&] { merged = PlvListMerge::Rebase(lists.base, lists.ours, lists.theirs); }, 3);
    EXPECT_LT(tookMs, 20 * ordinaryMs) << tookMs << " ms against " << ordinaryMs << " ms for the short lists";
    EXPECT_EQ(merged, lists.ours);
}

} // namespace
