/*
 * Checks the widget list kept in the registry: which lines are accepted, how ids are handed out,
 * where additions and moves land, and what happens to widgets beyond a pane's bound. The tests
 * store raw lines with StoreList, which also drops the caches so the next read sees them, then
 * call the list functions and compare ids in order. Both sides share one sequence, so a position
 * on a side is not an index into the list. The fixture resets the program key around each test;
 * loops whose cases would disturb one another call Fresh themselves.
 */
#include "WidgetsFixture.h"

using namespace PlvWidgetsTest;
using PlvWidgets::ListEntry;

namespace {

using WidgetList = WidgetsTest;
using IdList = std::vector<std::wstring>;

TEST_F(WidgetList, ReadSkipsBadLinesAndRepeatedIds)
{
    // Only the first and last lines survive. The others lack a side, name an unknown side or kind,
    // have an empty id, or repeat w9 in another case. Kind and side names match in any case, and a
    // surplus field after the side is ignored.
    StoreList({L"w9\tClock\tLEFT", L"w2\tcalendar", L"w3\tweather\tmiddle", L"w4\tnosuch\tright", L"\tclock\tleft",
               L"W9\tweather\tright", L"w5\tfeeds\tright\textra"});
    std::vector<ListEntry> entries = PlvWidgets::ReadList();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, L"w9");
    EXPECT_EQ(entries[0].kind, 0);
    EXPECT_EQ(entries[0].side, 0);
    EXPECT_EQ(entries[1].id, L"w5");
    EXPECT_EQ(entries[1].kind, 5);
    EXPECT_EQ(entries[1].side, 1);
    ListEntry found;
    ASSERT_TRUE(PlvWidgets::FindEntry(L"W9", found));
    EXPECT_EQ(found.id, L"w9") << "the id as the list spells it";
}

TEST_F(WidgetList, NewIdsSkipTakenNumbersAndNextIdFollows)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> list;
        // Wider than a DWORD, so that -1 can mean "do not store the value" without taking a number
        // NextId could hold.
        long long nextId; // -1: absent
        std::wstring id;
        DWORD nextAfter;
    } cases[] = {
        {"absent NextId, w1 and w2 listed", {L"w1\tclock\tleft", L"w2\tclock\tright"}, -1, L"w3", 4},
        {"NextId 0", {}, 0, L"w1", 2},
        {"NextId points at a taken id", {L"w5\tclock\tleft", L"W6\tclock\tleft"}, 5, L"w7", 8},
        {"NextId above the list", {L"w1\tclock\tleft"}, 12, L"w12", 13},
    };
    for (const Case& c : cases) {
        // Clears the list and NextId the case before wrote; either would change the id handed out
        // here.
        Fresh();
        if (!c.list.empty())
            StoreList(c.list);
        if (c.nextId >= 0)
            StoreDword(WidgetsKey, L"NextId", static_cast<DWORD>(c.nextId));
        // The search starts at NextId and passes over listed ids in any case: from 5, with w5 and
        // W6 listed, it reaches w7 and stores 8. An absent value and 0 both end at the lowest free
        // number when the list leaves it open.
        EXPECT_EQ(PlvWidgets::AddWidget(6, 1, -1), c.id) << c.what;
        DWORD next = 0, size = sizeof(next);
        // Read straight from the registry, so the check covers what was written and not what a
        // cache holds.
        ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, WidgetsKey.c_str(), L"NextId", RRF_RT_REG_DWORD, nullptr, &next,
                               &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(next, c.nextAfter) << c.what;
    }
}

TEST_F(WidgetList, PositionsCountOnlyTheTargetSide)
{
    StoreList({L"w1\tclock\tright", L"w2\tclock\tleft", L"w3\tclock\tright"});
    // Makes the AddWidget at the end of the test hand out w4, the id the expected orders use.
    StoreDword(WidgetsKey, L"NextId", 4);
    struct Case {
        const char* what;
        int side, position;
        IdList order;
    } cases[] = {
        {"left at 0 goes before the left's first, after a right one", 0, 0, {L"w1", L"w4", L"w2", L"w3"}},
        {"right at 1 goes before the right's second", 1, 1, {L"w1", L"w2", L"w4", L"w3"}},
        {"right past the end follows the side's last", 1, 9, {L"w1", L"w2", L"w3", L"w4"}},
        {"left at -1 follows the side's last", 0, -1, {L"w1", L"w2", L"w4", L"w3"}},
    };
    for (const Case& c : cases) {
        // Read anew for each case: the insertion changes only this local copy, so every case
        // starts from the same three entries.
        std::vector<ListEntry> entries = PlvWidgets::ReadList();
        ListEntry fresh{L"w4", 0, c.side};
        // InsertionIndex turns a position on one side into an index in the shared list. Right at 1
        // means before w3, the second right widget, which is index 2 because w2 of the left lies
        // between.
        entries.insert(entries.begin() + static_cast<long>(PlvWidgets::InsertionIndex(entries, c.side, c.position)),
                       fresh);
        EXPECT_EQ(Ids(entries), c.order) << c.what;
    }
    // The same request as the first case, now through the call that writes the list, so both must
    // agree.
    EXPECT_EQ(PlvWidgets::AddWidget(3, 0, 0), L"w4");
    EXPECT_EQ(Ids(PlvWidgets::ReadList()), (IdList{L"w1", L"w4", L"w2", L"w3"}));
}

TEST_F(WidgetList, MovesAndRemovals)
{
    StoreList({L"w1\tclock\tleft", L"w2\tclock\tright", L"w3\tclock\tright", L"w4\tclock\tright"});
    // The position counts the side without the moved widget: taking w3 out leaves w2 and w4, and 2
    // is then the end. Counted with w3 still in place, 2 would mean before w4 and nothing would
    // move.
    ASSERT_TRUE(PlvWidgets::MoveWidget(L"w3", 1, 2)) << "the second right widget after the third";
    EXPECT_EQ(Ids(PlvWidgets::SideList(1)), (IdList{L"w2", L"w4", L"w3"}));
    ASSERT_TRUE(PlvWidgets::MoveWidget(L"W3", 0, -1));
    EXPECT_EQ(Ids(PlvWidgets::ReadList()), (IdList{L"w1", L"w3", L"w2", L"w4"}));
    EXPECT_FALSE(PlvWidgets::MoveWidget(L"w9", 0, 0));

    // StoreList replaces only the list value, and with the right side's one widget moving there is
    // no left entry to place it next to.
    StoreList({L"w1\tclock\tright"});
    ASSERT_TRUE(PlvWidgets::MoveWidget(L"w1", 0, -1)) << "the only widget to an empty side";
    EXPECT_EQ(PlvWidgets::ReadList()[0].side, 0);

    ASSERT_TRUE(PlvWidgets::SetSetting(L"w1", L"Name", L"Mine"));
    EXPECT_FALSE(PlvWidgets::RemoveWidget(L"w9"));
    EXPECT_EQ(PlvWidgets::ReadSettings(L"w1").Name, L"Mine") << "a failed removal deletes nothing";
    ASSERT_TRUE(PlvWidgets::RemoveWidget(L"w1"));
    HKEY key = nullptr;
    // Removing a widget must take its settings key with it, not just its line in the list.
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, (WidgetsKey + L"\\w1").c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_TRUE(PlvWidgets::ReadList().empty());

    StoreList({L"w7\tclock\tleft"});
    EXPECT_TRUE(PlvWidgets::RemoveWidget(L"w7")) << "a listed id whose key is already gone";
}

TEST_F(WidgetList, NamesOfKindsAndSides)
{
    int kind = -1, side = -1;
    EXPECT_TRUE(PlvWidgets::KindFromName(L"FEEDS", kind));
    EXPECT_EQ(kind, 5);
    // Parsing takes the stored name, "feeds", and not the display name shown to the user.
    EXPECT_FALSE(PlvWidgets::KindFromName(L"News Feeds", kind));
    EXPECT_TRUE(PlvWidgets::SideFromName(L"Right", side));
    EXPECT_EQ(side, 1);
    EXPECT_FALSE(PlvWidgets::SideFromName(L"middle", side));
    // Kinds run from 0 to 6, so 7 is the first number without a name and gives an empty string.
    EXPECT_EQ(PlvWidgets::KindName(7), L"");
    EXPECT_EQ(PlvWidgets::KindDisplayName(5), L"News Feeds");
    EXPECT_EQ(PlvWidgets::SideName(5), L"right");
}

// Lines of n clocks on the side, ids from first on.
std::vector<std::wstring> Clocks(int first, int n, const wchar_t* side)
{
    std::vector<std::wstring> lines;
    for (int i = first; i < first + n; i++)
        lines.push_back(L"w" + std::to_wstring(i) + L"\tclock\t" + side);
    return lines;
}

// A list longer than a pane can show, as an older version or a hand left it: each side's first
// MostInPane are the panes', the rest left out in list order, and a change of the list keeps them all.
TEST_F(WidgetList, EachSideShowsAtMostWhatAPaneCanAndTheRestAreLeftOutButKept)
{
    const int most = static_cast<int>(PlvWidgets::MostInPane);
    // Integer division: 32764 / 18 gives 1820, so below the left side shows w0 to w1819.
    ASSERT_EQ(most, (32767 - 3) / 18) << "the tallest window over a widget's least height and gap at 96 DPI";
    std::vector<std::wstring> lines = Clocks(0, most - 1, L"left");
    lines.push_back(L"W0\tclock\tleft"); // the same id again: skipped, not counted
    lines.push_back(L"r1\tclock\tright");
    // Adds w1819, w1820 and w1821. The first fills the left side's last place, which it could not
    // if the repeated W0 had been counted; the other two are left out.
    for (const std::wstring& line : Clocks(most - 1, 3, L"left"))
        lines.push_back(line);
    // Stands after the left side's surplus, yet must be shown, as the bound is counted for each
    // side apart.
    lines.push_back(L"r2\tweather\tright");
    StoreList(lines);
    const std::vector<ListEntry> shown = PlvWidgets::ReadList();
    ASSERT_EQ(shown.size(), static_cast<size_t>(most + 2));
    EXPECT_EQ(PlvWidgets::SideList(0).size(), static_cast<size_t>(most));
    EXPECT_EQ(Ids(PlvWidgets::SideList(1)), (IdList{L"r1", L"r2"}));
    EXPECT_EQ(Ids(PlvWidgets::LeftOut()), (IdList{L"w" + std::to_wstring(most), L"w" + std::to_wstring(most + 1)}));
    EXPECT_EQ(PlvWidgets::WholeList().size(), static_cast<size_t>(most + 4));
    ListEntry found;
    EXPECT_TRUE(PlvWidgets::FindEntry(L"W" + std::to_wstring(most + 1), found)) << "a left out widget is listed";

    // Puts an eleventh-hour entry at the front of a full side: r1 takes a place, so w1819 joins
    // the two already left out while the total stays the same.
    ASSERT_TRUE(PlvWidgets::MoveWidget(L"r1", 0, 0));
    EXPECT_EQ(PlvWidgets::WholeList().size(), static_cast<size_t>(most + 4)) << "nothing lost by the write";
    EXPECT_EQ(PlvWidgets::SideList(0).front().id, L"r1");
    EXPECT_EQ(Ids(PlvWidgets::LeftOut()),
              (IdList{L"w" + std::to_wstring(most - 1), L"w" + std::to_wstring(most), L"w" + std::to_wstring(most + 1)}))
        << "one more pushed past the bound";
}

// Many widgets added or moved at once (a merge) end as the same changes made one by one would leave them,
// with the list written once.
TEST_F(WidgetList, ManyAddedOrMovedAtOnceEndAsOneByOne)
{
    using Moves = std::vector<std::pair<std::wstring, int>>;
    struct Case {
        const char* what;
        std::vector<std::wstring> list;
        std::vector<std::pair<int, int>> adds; // kind, side
        Moves moves;
    } cases[] = {
        {"both sides empty, adds alternating", {}, {{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {}},
        {"one side empty", {L"w1\tclock\tright", L"w2\tclock\tright"}, {{0, 0}, {1, 1}, {2, 0}}, {}},
        {"the right side's last before the left's", {L"w1\tclock\tright", L"w2\tclock\tleft"}, {{4, 1}, {5, 0}, {6, 1}},
         {}},
        {"moves to the end of either side",
         {L"w1\tclock\tleft", L"w2\tclock\tright", L"w3\tclock\tleft", L"w4\tclock\tright"},
         {},
         {{L"w3", 0}, {L"W1", 1}, {L"w4", 0}, {L"w1", 1}}},
        {"a side's only widget moved and back", {L"w1\tclock\tleft", L"w2\tclock\tright"}, {}, {{L"w1", 1}, {L"w1", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        StoreList(c.list);
        // Moves come before adds, as in the second half. In the fourth case the order goes from w1
        // w2 w3 w4 to w1 w3 w2 w4, then w3 w2 w4 w1, then w3 w4 w2 w1, where the last move changes
        // nothing.
        for (const auto& [id, side] : c.moves)
            ASSERT_TRUE(PlvWidgets::MoveWidget(id, side, -1));
        for (const auto& [kind, side] : c.adds)
            Add(kind, side);
        // Held as a copy, since Fresh and StoreList below replace the stored list.
        const std::vector<ListEntry> oneByOne = PlvWidgets::WholeList();

        // Also resets NextId; otherwise the second half would hand out later ids and the
        // comparison by id would fail.
        Fresh();
        StoreList(c.list);
        // Runs for the cases without moves too, so an empty request must count as success.
        EXPECT_TRUE(PlvWidgets::MoveWidgetsToEnd(c.moves));
        std::vector<ListEntry> added;
        for (const auto& [kind, side] : c.adds)
            added.push_back({L"", kind, side});
        const std::vector<std::wstring> ids = PlvWidgets::AddWidgets(added);
        const std::vector<ListEntry> atOnce = PlvWidgets::WholeList();
        // Must stop the test on a mismatch, because the loop indexes both lists by the same
        // number.
        ASSERT_EQ(atOnce.size(), oneByOne.size());
        for (size_t i = 0; i < atOnce.size(); i++) {
            EXPECT_EQ(atOnce[i].id, oneByOne[i].id) << i;
            EXPECT_EQ(atOnce[i].kind, oneByOne[i].kind) << i;
            EXPECT_EQ(atOnce[i].side, oneByOne[i].side) << i;
        }
        ASSERT_EQ(ids.size(), c.adds.size());
        for (const std::wstring& id : ids) {
            DWORD events = 0, size = sizeof(events);
            EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, PlvWidgets::WidgetKey(id).c_str(), L"Events", RRF_RT_REG_DWORD,
                                   nullptr, &events, &size),
                      ERROR_SUCCESS)
                << "its default settings were written";
        }
    }
    StoreList({L"w1\tclock\tleft"});
    // The unknown id comes first, which shows that it makes the result false without ending the
    // work on the moves after it.
    EXPECT_FALSE(PlvWidgets::MoveWidgetsToEnd({{L"w9", 1}, {L"w1", 1}})) << "an id not listed";
    EXPECT_EQ(PlvWidgets::ReadList()[0].side, 1) << "the others still moved";
}

TEST_F(WidgetList, AddMenuHoldsTheSevenKindsAndAddsOnTheGivenSide)
{
    HMENU menu = CreatePopupMenu();
    // Command ids are the base plus the kind, so base 500 covers 500 to 506.
    PlvWidgets::AppendAddMenu(menu, 500);
    ASSERT_EQ(GetMenuItemCount(menu), 7);
    wchar_t text[64] = {};
    GetMenuStringW(menu, 506, text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(text, L"Weather");
    DestroyMenu(menu);
    // One past the last command and, next, one before the first: both fall outside the menu's
    // range and must add nothing.
    EXPECT_FALSE(PlvWidgets::AddFromMenu(507, 500, 1));
    EXPECT_FALSE(PlvWidgets::AddFromMenu(499, 500, 1));
    EXPECT_TRUE(PlvWidgets::ReadList().empty());
    EXPECT_TRUE(PlvWidgets::AddFromMenu(504, 500, 1));
    std::vector<ListEntry> entries = PlvWidgets::ReadList();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, 4);
    EXPECT_EQ(entries[0].side, 1);
}

} // namespace
