#include "listview/Keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

ListItem Entry(const std::wstring& name)
{
    ListItem item;
    item.name = name;
    item.path = L"C:\\" + name + L".lnk";
    return item;
}

ListItem Folder(const std::wstring& name, int children)
{
    ListItem item = Entry(name);
    item.path = L"C:\\" + name;
    item.isFolder = true;
    for (int i = 0; i < children; i++)
        item.children.push_back(Entry(name + L"." + std::to_wstring(i)));
    return item;
}

ListItem Spacer(ListItemKind kind)
{
    ListItem item;
    item.kind = kind;
    return item;
}

void Fill(ListItem& root, int count)
{
    for (int i = 0; i < count; i++)
        root.children.push_back(Entry(L"e" + std::to_wstring(i)));
}

// The lists as plain records: pop-ups open and close on the stack, the keyboard goes back to the
// parent row when its pop-up closes, and sideways columns are 100 px wide.
struct World {
    ListItem itemsRoot, foldersRoot, programsRoot, recentRoot;
    ListView items, folders, programs, recent;
    std::vector<std::unique_ptr<ListView>> popups;
    ListView* cascade = nullptr;
    ListView* keyboard = nullptr;
    ListView* lastLeft = nullptr;
    std::set<const ListView*> hidden;
    int page = 5;
    std::vector<std::wstring> started;
    std::vector<std::wstring> menus;
    PlvList::KeyLists lists;

    World()
    {
        HWND fake = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
        for (auto [view, root] : {std::pair{&items, &itemsRoot}, {&folders, &foldersRoot}, {&programs, &programsRoot},
                                  {&recent, &recentRoot}}) {
            view->hwnd = fake;
            view->root = root;
            view->singleColumn = view != &programs;
        }
        cascade = &programs;
        lists.items = &items;
        lists.folders = &folders;
        lists.programs = &programs;
        lists.recent = &recent;
        lists.visible = [this](const ListView& l) { return !hidden.count(&l); };
        lists.visibleRows = [this](const ListView&) { return page; };
        lists.keyboardList = [this] { return keyboard; };
        lists.lastLeftList = [this] { return lastLeft; };
        lists.popups = [this] {
            std::vector<ListView*> out;
            for (auto& p : popups)
                out.push_back(p.get());
            return out;
        };
        lists.cascadeRoot = [this] { return cascade; };
        lists.closePopups = [this](int level) { Close(level); };
        lists.openPopup = [this](ListView& list, int row) { Open(list, row); };
        lists.setFocusRow = [this](ListView* list, int row) {
            keyboard = list;
            if (!list)
                return;
            list->keyboardRow = row;
            if (list == &items || list == &folders) {
                (list == &items ? folders : items).keyboardRow = -1;
                lastLeft = list;
            }
        };
        lists.scrollIntoView = [this](ListView& list, int row) {
            if (row < list.firstRow)
                list.firstRow = row;
            else if (row >= list.firstRow + page)
                list.firstRow = row - page + 1;
        };
        lists.scrollMainToColumn = [this](int column) {
            programs.firstColumn = std::clamp(column, 0, programs.maxFirstColumn);
        };
        lists.rowRect = [](const ListView& list, int row) {
            int column = row / std::max(list.rowsPerColumn, 1) - list.firstColumn;
            return RECT{column * 100, 0, column * 100 + 100, 20};
        };
        lists.clientRight = [](const ListView& list) { return list.visibleColumns * 100; };
        lists.defaultTarget = [](const ListView&, const ListItem& item) {
            return item.name == L"WithDefault" ? std::wstring(L"C:\\WithDefault\\app.lnk") : std::wstring();
        };
        lists.activateRow = [this](ListView& list, int row, bool) {
            started.push_back(PlvList::Rows(list)[static_cast<size_t>(row)].name);
        };
        lists.rowMenu = [this](ListView& list, int row, POINT at) {
            menus.push_back(PlvList::Rows(list)[static_cast<size_t>(row)].name + L"@" + std::to_wstring(at.x) + L"," +
                            std::to_wstring(at.y));
        };
    }

    ListView& Parent(int level) { return level <= 1 ? *cascade : *popups[static_cast<size_t>(level - 2)]; }

    void Open(ListView& list, int row)
    {
        if (list.level == 0 && &list != cascade)
            Close(1);
        Close(list.level + 1);
        if (list.level == 0)
            cascade = &list;
        auto popup = std::make_unique<ListView>();
        popup->hwnd = list.hwnd;
        popup->level = list.level + 1;
        popup->root = const_cast<ListItem*>(&PlvList::Rows(list)[static_cast<size_t>(row)]);
        popup->rowsPerColumn = 3;
        list.openRow = row;
        popups.push_back(std::move(popup));
    }

    void Close(int level)
    {
        size_t n = static_cast<size_t>(std::max(level, 1));
        bool keyboardUp = false;
        while (popups.size() >= n) {
            keyboardUp = keyboardUp || keyboard == popups.back().get();
            popups.pop_back();
        }
        ListView& deepest = popups.empty() ? *cascade : *popups.back();
        if (keyboardUp)
            lists.setFocusRow(&deepest, deepest.openRow);
        deepest.openRow = -1;
    }

    int Press(UINT key)
    {
        EXPECT_TRUE(PlvList::NavigateKey(lists, key));
        return keyboard ? keyboard->keyboardRow : -2;
    }
};

TEST(ListKeys, DownRunsFromTheBottomOfAColumnToTheTopOfTheNext)
{
    World w;
    Fill(w.programsRoot, 10);
    w.programs.rowsPerColumn = 4;
    w.programs.visibleColumns = 3;
    w.keyboard = &w.programs;
    struct Case {
        int from;
        UINT key;
        int to;
    } cases[] = {
        {3, VK_DOWN, 4},  {9, VK_DOWN, 9},  // the last row stays
        {4, VK_UP, 3},    {0, VK_UP, 0},    {5, VK_RIGHT, 9}, // into the shorter last column
        {9, VK_RIGHT, 9}, {2, VK_LEFT, 2},  {6, VK_LEFT, 2},  {1, VK_NEXT, 5}, // a page is a column
        {5, VK_PRIOR, 1}, {5, VK_HOME, 0},  {2, VK_END, 9},
        {15, VK_UP, 8}, // a row past the end (the list shrank) counts as the last row
    };
    for (const Case& c : cases) {
        w.programs.keyboardRow = c.from;
        EXPECT_EQ(w.Press(c.key), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(w.keyboard, &w.programs);
    }
}

TEST(ListKeys, SidewaysListScrollsToTheKeyboardColumn)
{
    World w;
    Fill(w.programsRoot, 20);
    w.programs.rowsPerColumn = 4; // five columns, two seen at once
    w.programs.visibleColumns = 2;
    w.programs.maxFirstColumn = 3;
    w.keyboard = &w.programs;
    w.programs.keyboardRow = 7;
    w.Press(VK_DOWN); // row 8: column 2
    EXPECT_EQ(w.programs.firstColumn, 1);
    w.Press(VK_END); // row 19: column 4
    EXPECT_EQ(w.programs.firstColumn, 3);
    w.Press(VK_HOME);
    EXPECT_EQ(w.programs.firstColumn, 0);
}

TEST(ListKeys, VerticalLayoutPagesByTheVisibleRowsAndScrollsThemIntoView)
{
    World w;
    Fill(w.programsRoot, 40);
    w.programs.rowsPerColumn = 20;
    w.programs.verticalColumns = true;
    w.keyboard = &w.programs;
    w.programs.keyboardRow = 2;
    EXPECT_EQ(w.Press(VK_NEXT), 7);
    EXPECT_EQ(w.programs.firstRow, 3);
    EXPECT_EQ(w.Press(VK_RIGHT), 27);
    EXPECT_EQ(w.programs.firstRow, 3); // the same place in the next column is in view
    EXPECT_EQ(w.Press(VK_LEFT), 7);
}

TEST(ListKeys, RightOpensAFolderWithTheKeyboardOnItsFirstRowLeftClosesIt)
{
    World w;
    w.programsRoot.children = {Entry(L"a"), Folder(L"Games", 5), Entry(L"b")};
    w.programsRoot.children.push_back(Folder(L"WithDefault", 2));
    w.programs.rowsPerColumn = 10;
    w.keyboard = &w.programs;
    w.programs.keyboardRow = 1;

    EXPECT_TRUE(PlvList::NavigateKey(w.lists, VK_RIGHT));
    ASSERT_EQ(w.popups.size(), 1u);
    EXPECT_EQ(w.programs.openRow, 1);
    EXPECT_EQ(w.keyboard, w.popups[0].get());
    EXPECT_EQ(w.keyboard->keyboardRow, 0);
    EXPECT_EQ(w.Press(VK_DOWN), 1);
    EXPECT_EQ(w.Press(VK_RIGHT), 4); // second column of the pop-up (three rows to a column)
    EXPECT_EQ(w.Press(VK_LEFT), 1);  // back to its first column, still in the pop-up
    EXPECT_EQ(w.popups.size(), 1u);

    EXPECT_TRUE(PlvList::NavigateKey(w.lists, VK_LEFT)); // first column: the pop-up closes
    EXPECT_TRUE(w.popups.empty());
    EXPECT_EQ(w.keyboard, &w.programs);
    EXPECT_EQ(w.programs.keyboardRow, 1);
    EXPECT_EQ(w.programs.openRow, -1);

    // A folder with a default program opens from Right as well.
    w.programs.keyboardRow = 3;
    EXPECT_TRUE(PlvList::NavigateKey(w.lists, VK_RIGHT));
    EXPECT_EQ(w.popups.size(), 1u);
    EXPECT_EQ(w.keyboard, w.popups[0].get());
}

TEST(ListKeys, APopupWiderThanItsWorkAreaScrollsToTheKeyboardColumn)
{
    World w;
    w.programsRoot.children = {Folder(L"Huge", 30)};
    w.programs.rowsPerColumn = 10;
    std::vector<int> scrolled;
    w.lists.scrollPopupToColumn = [&](ListView& popup, int column) {
        popup.firstColumn = std::clamp(column, 0, popup.maxFirstColumn);
        scrolled.push_back(popup.firstColumn);
    };
    w.keyboard = &w.programs;
    w.programs.keyboardRow = 0;
    EXPECT_TRUE(PlvList::NavigateKey(w.lists, VK_RIGHT));
    ASSERT_EQ(w.popups.size(), 1u);
    ListView& popup = *w.popups[0];
    popup.visibleColumns = 2; // three rows to a column: ten columns, two seen at once
    popup.maxFirstColumn = 8;
    EXPECT_EQ(w.Press(VK_END), 29);
    EXPECT_EQ(popup.firstColumn, 8) << "the last entry is brought into view";
    EXPECT_EQ(w.Press(VK_LEFT), 26);
    EXPECT_EQ(popup.firstColumn, 8);
    EXPECT_EQ(w.Press(VK_LEFT), 23);
    EXPECT_EQ(popup.firstColumn, 7);
    EXPECT_EQ(w.Press(VK_HOME), 0);
    EXPECT_EQ(popup.firstColumn, 0);
    // A pop-up that fits never scrolls.
    popup.maxFirstColumn = 0;
    scrolled.clear();
    w.Press(VK_END);
    EXPECT_TRUE(scrolled.empty());
}

TEST(ListKeys, MovingOffAnOpenFolderClosesItsPopup)
{
    World w;
    w.programsRoot.children = {Folder(L"A", 2), Folder(L"B", 4), Entry(L"c")};
    w.programs.rowsPerColumn = 10;
    w.keyboard = &w.programs;
    w.programs.keyboardRow = 0;
    w.Press(VK_RIGHT);
    w.Press(VK_DOWN); // inside A's pop-up
    w.Press(VK_LEFT);
    ASSERT_TRUE(w.popups.empty());
    w.Press(VK_RIGHT);
    ASSERT_EQ(w.popups.size(), 1u);
    // Moving the keyboard to another row of the programs list closes A's pop-up.
    PlvList::MoveFocusRow(w.lists, w.programs, 2);
    EXPECT_TRUE(w.popups.empty());
    EXPECT_EQ(w.programs.keyboardRow, 2);

    // Inside a pop-up, leaving the row whose own pop-up is open closes that deeper pop-up.
    w.programsRoot.children[1].children[0] = Folder(L"Inner", 2);
    w.programs.keyboardRow = 1;
    w.Press(VK_RIGHT);
    w.Press(VK_RIGHT); // Inner opens: two pop-ups
    ASSERT_EQ(w.popups.size(), 2u);
    w.Press(VK_LEFT); // back on Inner's row in B's pop-up
    EXPECT_EQ(w.popups.size(), 1u);
    w.Press(VK_RIGHT);
    ASSERT_EQ(w.popups.size(), 2u);
    PlvList::MoveFocusRow(w.lists, *w.popups[0], 2);
    EXPECT_EQ(w.popups.size(), 1u);
}

TEST(ListKeys, TheLeftPanelMovesAsOneColumn)
{
    World w;
    Fill(w.itemsRoot, 3);
    Fill(w.foldersRoot, 4);
    w.keyboard = &w.items;
    w.items.keyboardRow = 2;
    EXPECT_EQ(w.Press(VK_DOWN), 0);
    EXPECT_EQ(w.keyboard, &w.folders);
    EXPECT_EQ(w.items.keyboardRow, -1);
    EXPECT_EQ(w.Press(VK_UP), 2);
    EXPECT_EQ(w.keyboard, &w.items);
    EXPECT_EQ(w.Press(VK_END), 3);
    EXPECT_EQ(w.keyboard, &w.folders);
    EXPECT_EQ(w.Press(VK_HOME), 0);
    EXPECT_EQ(w.keyboard, &w.items);
    // Left and Right do nothing here, but are taken.
    EXPECT_EQ(w.Press(VK_RIGHT), 0);
    EXPECT_EQ(w.Press(VK_LEFT), 0);
    EXPECT_EQ(w.keyboard, &w.items);

    // With Your Items hidden the panel moves inside Windows Folders alone.
    w.hidden.insert(&w.items);
    w.keyboard = &w.folders;
    w.folders.keyboardRow = 0;
    EXPECT_EQ(w.Press(VK_UP), 0);
    EXPECT_EQ(w.keyboard, &w.folders);
    EXPECT_EQ(w.Press(VK_END), 3);
}

// The default left panel: leading spaces, a line between the user's rows, empty slots below them,
// then the Windows folders. Rows as "list:row", "i" Your Items, "f" Windows Folders.
TEST(ListKeys, TheKeysPassOverSpacersAndSeparators)
{
    World w;
    w.itemsRoot.children = {Spacer(KindSpace), Spacer(KindSmallSpace), Entry(L"A"), Spacer(KindLine), Entry(L"B"),
                            Spacer(KindSpace), Spacer(KindSpace)};
    Fill(w.foldersRoot, 3);
    w.page = 4;
    auto where = [&] {
        return w.keyboard == &w.items ? L"i:" + std::to_wstring(w.items.keyboardRow)
                                      : w.keyboard == &w.folders ? L"f:" + std::to_wstring(w.folders.keyboardRow)
                                                                 : std::wstring(L"none");
    };
    PlvList::FocusPane(w.lists, 1);
    EXPECT_EQ(where(), L"i:2") << "the leading spaces are passed over";
    struct Case {
        UINT key;
        const wchar_t* to;
    } cases[] = {
        {VK_DOWN, L"i:4"},  // over the line
        {VK_DOWN, L"f:0"},  // over the empty slots
        {VK_UP, L"i:4"},    {VK_UP, L"i:2"},
        {VK_UP, L"i:2"},    // nothing but spaces above: it stays
        {VK_END, L"f:2"},   {VK_PRIOR, L"i:4"}, // four up lands on a slot: the row above it
        {VK_HOME, L"i:2"},  {VK_NEXT, L"f:0"},  // four down lands on a slot: the row below it
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(PlvList::NavigateKey(w.lists, c.key));
        EXPECT_EQ(where(), c.to) << "key " << c.key;
    }

    // The programs list's columns: a line and "End of Groups" are passed over sideways too.
    w.programsRoot.children = {Entry(L"a"), Spacer(KindLine), Entry(L"c"), Spacer(KindEndOfGroups), Entry(L"e"),
                               Spacer(KindSpace)};
    w.programs.rowsPerColumn = 3;
    w.keyboard = &w.programs;
    struct Step {
        int from;
        UINT key;
        int to;
    } steps[] = {{0, VK_RIGHT, 4}, {4, VK_LEFT, 0}, {0, VK_DOWN, 2}, {2, VK_END, 4}, {4, VK_DOWN, 4}, {1, VK_HOME, 0}};
    for (const Step& s : steps) {
        w.programs.keyboardRow = s.from;
        EXPECT_EQ(w.Press(s.key), s.to) << s.from << " key " << s.key;
    }

    // A list of spacers only keeps no keyboard row, and Enter does nothing there.
    w.recentRoot.children = {Spacer(KindSpace), Spacer(KindLine)};
    PlvList::FocusPane(w.lists, 3);
    EXPECT_EQ(w.keyboard, &w.recent);
    EXPECT_EQ(w.recent.keyboardRow, -1);
    EXPECT_EQ(w.Press(VK_DOWN), -1);
    EXPECT_FALSE(PlvList::ActivateFocusRow(w.lists, false));
}

TEST(ListKeys, RightOnALeftPanelFolderOpensItsPopup)
{
    World w;
    w.foldersRoot.children = {Folder(L"Documents", 3)};
    w.keyboard = &w.folders;
    w.folders.keyboardRow = 0;
    EXPECT_TRUE(PlvList::NavigateKey(w.lists, VK_RIGHT));
    EXPECT_EQ(w.cascade, &w.folders);
    ASSERT_EQ(w.popups.size(), 1u);
    EXPECT_EQ(w.keyboard, w.popups[0].get());
}

TEST(ListKeys, EnterStartsOrOpensAndRefusesSeparatorsAndRowsPastTheEnd)
{
    World w;
    ListItem line;
    line.kind = KindLine;
    w.programsRoot.children = {Entry(L"Tool"), Folder(L"Games", 2), Folder(L"WithDefault", 2), line};
    w.programs.rowsPerColumn = 10;
    w.keyboard = &w.programs;

    w.programs.keyboardRow = 0;
    EXPECT_TRUE(PlvList::ActivateFocusRow(w.lists, false));
    w.programs.keyboardRow = 2; // a folder with a default program starts it
    EXPECT_TRUE(PlvList::ActivateFocusRow(w.lists, false));
    EXPECT_EQ(w.started, (std::vector<std::wstring>{L"Tool", L"WithDefault"}));
    EXPECT_TRUE(w.popups.empty());

    w.programs.keyboardRow = 1; // without one its pop-up opens
    EXPECT_TRUE(PlvList::ActivateFocusRow(w.lists, false));
    EXPECT_EQ(w.popups.size(), 1u);
    EXPECT_EQ(w.started.size(), 2u);
    w.Close(1);

    w.keyboard = &w.programs;
    w.programs.keyboardRow = 3;
    EXPECT_FALSE(PlvList::ActivateFocusRow(w.lists, false));
    w.programs.keyboardRow = 4; // past the end: Enter and the menu key do nothing
    EXPECT_FALSE(PlvList::ActivateFocusRow(w.lists, false));
    EXPECT_FALSE(PlvList::FocusRowMenu(w.lists));
    w.programs.keyboardRow = -1;
    EXPECT_FALSE(PlvList::ActivateFocusRow(w.lists, false));
    EXPECT_EQ(w.started.size(), 2u);
    EXPECT_TRUE(w.menus.empty());
}

TEST(ListKeys, TheMenuKeyOpensTheRowMenuAtItsLowerLeftCorner)
{
    World w;
    Fill(w.programsRoot, 8);
    w.programs.rowsPerColumn = 4;
    w.programs.visibleColumns = 3;
    w.keyboard = &w.programs;
    w.programs.keyboardRow = 5;
    w.lists.toScreen = [](const ListView&, POINT p) { return POINT{p.x + 1000, p.y + 500}; };
    EXPECT_TRUE(PlvList::FocusRowMenu(w.lists));
    EXPECT_EQ(w.menus, (std::vector<std::wstring>{L"e5@1100,520"}));
}

TEST(ListKeys, WithoutAKeyboardListEveryKeyGoesOn)
{
    World w;
    Fill(w.programsRoot, 5);
    for (UINT key : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_HOME, VK_END, VK_PRIOR, VK_NEXT})
        EXPECT_FALSE(PlvList::NavigateKey(w.lists, key));
    w.keyboard = &w.recent; // a list without rows
    EXPECT_FALSE(PlvList::NavigateKey(w.lists, VK_DOWN));
    w.keyboard = &w.programs;
    EXPECT_FALSE(PlvList::NavigateKey(w.lists, VK_TAB));
    EXPECT_FALSE(PlvList::NavigateKey(w.lists, VK_RETURN));
}

TEST(ListPanes, EachPaneFindsItsListAndClampsItsRow)
{
    World w;
    Fill(w.itemsRoot, 2);
    Fill(w.foldersRoot, 3);
    Fill(w.programsRoot, 6);
    EXPECT_TRUE(PlvList::PaneHasRows(w.lists, 1));
    EXPECT_TRUE(PlvList::PaneHasRows(w.lists, 2));
    EXPECT_FALSE(PlvList::PaneHasRows(w.lists, 3)); // no recent rows
    EXPECT_FALSE(PlvList::PaneHasRows(w.lists, 0));
    EXPECT_FALSE(PlvList::PaneHasRows(w.lists, 4));

    w.programs.keyboardRow = 12; // the list shrank meanwhile
    PlvList::FocusPane(w.lists, 2);
    EXPECT_EQ(w.keyboard, &w.programs);
    EXPECT_EQ(w.programs.keyboardRow, 5);

    PlvList::FocusPane(w.lists, 1); // Your Items first
    EXPECT_EQ(w.keyboard, &w.items);
    EXPECT_EQ(w.items.keyboardRow, 0);
    w.folders.keyboardRow = 1;
    w.lists.setFocusRow(&w.folders, 1);
    PlvList::FocusPane(w.lists, 2);
    PlvList::FocusPane(w.lists, 1); // back to the left list that last had the keyboard
    EXPECT_EQ(w.keyboard, &w.folders);
    EXPECT_EQ(w.folders.keyboardRow, 1);

    w.hidden.insert(&w.items);
    w.hidden.insert(&w.folders);
    EXPECT_FALSE(PlvList::PaneHasRows(w.lists, 1));
    PlvList::FocusPane(w.lists, 1);
    EXPECT_EQ(w.keyboard, nullptr);
    PlvList::FocusPane(w.lists, 2);
    PlvList::FocusPane(w.lists, 0);
    EXPECT_EQ(w.keyboard, nullptr);
}

} // namespace
