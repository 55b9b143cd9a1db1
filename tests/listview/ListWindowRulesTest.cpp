// Which row keeps the keyboard after a rebuild.
#include "listview/ListWindow.h"

#include <gtest/gtest.h>

namespace {

// Checks row rules of PlvList on plain data, with no window created. FindSavedRow must map a saved
// index, path and name onto rebuilt rows, and the other test covers row kinds and the answers for
// an empty view. RowsOf and Saved build the path from the name in the same way, so equal names
// match in both fields.
std::vector<ListItem> RowsOf(std::initializer_list<const wchar_t*> names)
{
    std::vector<ListItem> rows;
    for (const wchar_t* name : names) {
        ListItem row;
        row.name = name;
        row.path = std::wstring(L"C:\\p\\") + name + L".lnk";
        rows.push_back(row);
    }
    return rows;
}

PlvList::SavedSelection Saved(int index, const std::wstring& name)
{
    return {index, L"C:\\p\\" + name + L".lnk", name};
}

TEST(ListWindowRules, TheKeyboardRowFollowsItsEntryToTheNearestMatchOrStaysClamped)
{
    struct Case {
        const char* what;
        std::vector<ListItem> rows;
        PlvList::SavedSelection saved;
        int row;
    };
    // With index 3 saved, "b" at rows 1 and 4 is 2 and 1 away, so 4 wins; with index 1 and "b" at
    // 0 and 2 the distances tie and the lower row wins.
    const Case cases[] = {
        {"moved down by a new row", RowsOf({L"a", L"new", L"b", L"c"}), Saved(1, L"b"), 2},
        {"moved up", RowsOf({L"b", L"c"}), Saved(2, L"b"), 0},
        {"nearest of two equal rows", RowsOf({L"x", L"b", L"y", L"z", L"b"}), Saved(3, L"b"), 4},
        {"first on a tie", RowsOf({L"b", L"y", L"b"}), Saved(1, L"b"), 0},
        {"gone: the old index", RowsOf({L"a", L"c", L"d"}), Saved(1, L"b"), 1},
        {"gone: clamped to the rows", RowsOf({L"a"}), Saved(4, L"b"), 0},
        {"no rows", RowsOf({}), Saved(2, L"b"), -1},
        {"nothing saved", RowsOf({L"a"}), PlvList::SavedSelection{}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlvList::FindSavedRow(c.rows, c.saved), c.row);
    }
    // The path alone is not enough: a renamed entry is another row.
    std::vector<ListItem> rows = RowsOf({L"a", L"b"});
    // Row 1 keeps the path of "b", so a match by path alone would give 1 and not the saved index
    // 0.
    rows[1].name = L"renamed";
    EXPECT_EQ(PlvList::FindSavedRow(rows, Saved(0, L"b")), 0);
}

TEST(ListWindowRules, LinesSpacesAndEndOfGroupsAreSpecialRows)
{
    for (int kind = KindEntry; kind <= KindCollection; kind++) {
        ListItem item;
        item.kind = kind;
        EXPECT_EQ(PlvList::IsSpecialRow(item), kind >= KindLine && kind <= KindEndOfGroups) << kind;
    }
    ListView none;
    EXPECT_EQ(PlvList::RowCount(none), 0);
    EXPECT_FALSE(PlvList::IsValidRow(none, 0));
}

} // namespace
