// The bottom panel's commands, menus and drops on a main window inside the test process: the
// boxes, menus, picker and collection editor go through their seams, refusals of the registry
// through the stores' seams.
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "base/Payloads.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "launch/Launch.h"
#include "listview/LeftPanelList.h"
#include "listview/Results.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"

#include "MainWindowSupport.h"
#include "MenuFixture.h"
#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

const wchar_t TabsKey[] = L"Software\\TAVIK\\Pilvandor\\Tabs";

struct MenuItem {
    UINT id;
    std::wstring text;
    bool grayed;
    bool checked;
};

// What the seams saw, and what they answer.
struct Seen {
    std::vector<std::wstring> boxes;
    std::vector<UINT> boxFlags;
    int answer = IDOK;
    std::vector<std::vector<MenuItem>> menus; // each shown menu, submenus flattened after their item
    int choice = 0;
    std::vector<std::wstring> pickedTitles;
    std::wstring pickPathAnswer;
    std::function<bool(const std::wstring&, std::wstring&, const std::vector<CollectionSource>&)> editor;
    int editorRuns = 0;
    int orderWrites = 0;
    int refuseOrderAt = 0; // refuse the nth write of Order from now (0: none)
    bool refuseRows = false;
};
Seen* seen = nullptr;

void ReadMenu(HMENU menu, std::vector<MenuItem>& items)
{
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        wchar_t text[128] = {};
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_STATE | MIIM_SUBMENU | MIIM_FTYPE;
        info.dwTypeData = text;
        info.cch = 127;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        items.push_back({info.wID, text, (info.fState & MFS_GRAYED) != 0, (info.fState & MFS_CHECKED) != 0});
        if (info.hSubMenu)
            ReadMenu(info.hSubMenu, items);
    }
}

class BottomPanelCommands : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        PlvTabs::ForgetUndo();
        // Other tests of this process may leave an undo of the programs order or view settings.
        PlvArrange::ForgetOrderUndo();
        PlvAppearance::SetBottomNameChars(20);
        PlvAppearance::SetBottomIconSize(32);
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        PlvAppearance::SetBottomIconView(false);
        seen = &seen_;
        PlvTabs::SetShowBox([](const wchar_t* text, UINT flags) {
            seen->boxes.push_back(text);
            seen->boxFlags.push_back(flags);
            return seen->answer;
        });
        PlvTabs::SetTrackMenu([](HMENU menu, UINT, POINT, HWND, const RECT*) {
            seen->menus.emplace_back();
            ReadMenu(menu, seen->menus.back());
            return seen->choice;
        });
        PlvTabs::SetPickPath([](HWND, bool, const wchar_t* title, const wchar_t*, std::wstring& path) {
            seen->pickedTitles.push_back(title);
            path = seen->pickPathAnswer;
            return !path.empty();
        });
        PlvTabs::SetEditCollection(
            [](HWND, const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>& items) {
                seen->editorRuns++;
                return seen->editor && seen->editor(id, savedId, items);
            });
        PlvTabs::SetRefuseWrite([](const wchar_t* value) {
            if (lstrcmpW(value, L"Order") != 0)
                return false;
            seen->orderWrites++;
            return seen->refuseOrderAt > 0 && seen->orderWrites == seen->refuseOrderAt;
        });
        PlvLeftUser::SetRefuseWrite([] { return seen->refuseRows; });
        PlvLeftPanel::SetShowFailure([](const wchar_t* text) { seen->boxes.push_back(text); });
    }
    void TearDown() override
    {
        PlvTabs::SetShowBox(nullptr);
        PlvTabs::SetTrackMenu(nullptr);
        PlvTabs::SetPickPath(nullptr);
        PlvTabs::SetEditCollection(nullptr);
        PlvTabs::SetRefuseWrite(nullptr);
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvLeftPanel::SetShowFailure(nullptr);
        if (window_ && window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd);
        Pump();
        window_.reset();
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        seen = nullptr;
        PlvLeftUser::ForgetCache();
    }

    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
        }
    }

    MainWindow& Open(const std::vector<std::wstring>& slots)
    {
        EXPECT_TRUE(PlvTabs::WriteOrder(slots));
        // Another test of this process may have left a class of the same name with its own procedure.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        window_ = std::make_unique<MainWindow>();
        EXPECT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Not sized to its programs once they are read: the size below stays.
        window_->fitPending = false;
        // A size of its own, so that every slot of the tests has its place in the band. The window's own
        // start-up work (the right column fitted, the lists filled) may post a resize of its own first: it is
        // let run out, and the size set again after it.
        for (int i = 0; i < 10; i++) {
            Pump();
            Sleep(30);
        }
        SetWindowPos(window_->hwnd, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Pump();
        PlvTabs::Reload(*window_);
        seen_.orderWrites = 0;
        return *window_;
    }
    // Writes of Order from now on: refuse the nth.
    void RefuseOrderWrite(int nth)
    {
        seen_.orderWrites = 0;
        seen_.refuseOrderAt = nth;
    }

    static std::wstring Collection(const std::wstring& name, const std::vector<std::wstring>& files = {})
    {
        std::vector<CollectionSource> sources;
        for (const std::wstring& file : files)
            sources.push_back({false, false, file, false, false});
        std::wstring id;
        EXPECT_TRUE(PlvCollections::Create(name, sources, id));
        return id;
    }
    static PlvLeftUser::Row FileRow(const std::wstring& name)
    {
        PlvLeftUser::Row row;
        row.kind = PlvLeftUser::RowFile;
        row.name = name;
        row.path = L"C:\\files\\" + name + L".txt";
        return row;
    }
    static int LeftRowsWithPath(const std::wstring& path)
    {
        int n = 0;
        for (const PlvLeftUser::Row& row : PlvLeftUser::ReadRows())
            n += row.path == path;
        return n;
    }
    // The slots as names: a collection's name, a file entry's name, "-" empty, "|" a separator.
    static std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (const std::wstring& slot : PlvTabs::ReadOrder())
            names.push_back(slot.empty() ? L"-" : PlvTabs::IsSeparator(slot) ? L"|" : PlvTabs::EntryName(slot));
        return names;
    }

    Seen seen_;
    std::unique_ptr<MainWindow> window_;
};

using Slots = std::vector<std::wstring>;

TEST_F(BottomPanelCommands, RowsAddedAtAnEmptySlotFollowEachOtherAndARefusalPutsTheSlotsBack)
{
    const std::wstring a = Collection(L"A"), b = Collection(L"B"), c = Collection(L"C");
    MainWindow& window = Open({a, b, L"", c});
    const std::vector<PlvLeftUser::Row> rows = {FileRow(L"F1"), FileRow(L"F2"), FileRow(L"F3")};

    EXPECT_TRUE(PlvTabs::AddRowsAt(window, rows, 2));
    EXPECT_EQ(Names(), (Slots{L"A", L"B", L"F1", L"F2", L"F3", L"C"}));
    EXPECT_TRUE(seen_.boxes.empty());
    EXPECT_EQ(window.bottom.entries.size(), 6u); // the window's copy was reloaded

    // The registry refuses the second row: the first is taken back, one box.
    ASSERT_TRUE(PlvTabs::WriteOrder({a, b, L"", c}));
    RefuseOrderWrite(2);
    EXPECT_FALSE(PlvTabs::AddRowsAt(window, rows, 2));
    EXPECT_EQ(Names(), (Slots{L"A", L"B", L"-", L"C"}));
    EXPECT_EQ(seen_.boxes, (std::vector<std::wstring>{
                               L"The bottom panel could not be saved in the registry; nothing was changed."}));

    // When even the roll-back is refused, the box says that part of the change stayed.
    seen_.boxes.clear();
    seen_.orderWrites = 0;
    PlvTabs::SetRefuseWrite([](const wchar_t* value) {
        return lstrcmpW(value, L"Order") == 0 && ++seen->orderWrites >= 2;
    });
    EXPECT_TRUE(PlvTabs::AddRowsAt(window, rows, 2)); // F1 stayed
    EXPECT_EQ(Names(), (Slots{L"A", L"B", L"F1", L"C"}));
    EXPECT_EQ(seen_.boxes, (std::vector<std::wstring>{L"A change could not be saved in the registry."}));
}

TEST_F(BottomPanelCommands, TheEmptySlotsMenuMakesANewCollectionInThatSlotOrLastWhenTaken)
{
    const std::wstring a = Collection(L"A"), b = Collection(L"B");
    MainWindow& window = Open({a, L"", L"", L"", L"", b});
    seen_.choice = 2;
    seen_.editor = [](const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>&) {
        EXPECT_TRUE(id.empty());
        return PlvCollections::Create(L"New", {}, savedId);
    };
    PlvTabs::BackgroundMenu(window, 4, {10, 10});
    ASSERT_EQ(seen_.menus.size(), 1u);
    std::vector<std::wstring> texts;
    for (const MenuItem& item : seen_.menus[0])
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"New &Collection...", L"Add to Bottom &Panel", L"&File...",
                                                L"F&older...", L"", L"Und&o Last Move", L"Lock Arran&gement", L"",
                                                L"Icon Vie&w"}));
    EXPECT_TRUE(seen_.menus[0][5].grayed);
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"-", L"-", L"New", L"B"}));
    // The new collection is current and shown.
    EXPECT_EQ(PlvTabs::ReadCurrent(), PlvCollections::FindByName(L"New"));
    EXPECT_EQ(window.bottom.currentId, PlvTabs::ReadCurrent());
    EXPECT_TRUE(seen_.boxes.empty());

    // Slot 4 taken while the editor was open: the collection stays last, silently.
    seen_.editor = [a, b](const std::wstring&, std::wstring& savedId, const std::vector<CollectionSource>&) {
        const std::wstring other = PlvCollections::FindByName(L"New");
        if (!PlvTabs::WriteOrder({a, L"", L"", L"", other, b}))
            return false;
        return PlvCollections::Create(L"Newer", {}, savedId);
    };
    PlvTabs::BackgroundMenu(window, 4, {10, 10});
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"-", L"-", L"New", L"B", L"Newer"}));
    EXPECT_TRUE(seen_.boxes.empty());

    // Cancelled: nothing changes.
    seen_.editor = nullptr;
    PlvTabs::BackgroundMenu(window, 1, {10, 10});
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"-", L"-", L"New", L"B", L"Newer"}));
}

TEST_F(BottomPanelCommands, AltArrowsMoveTheFocusedEntryAndUndoPutsTheSlotsBack)
{
    const std::wstring a = Collection(L"A"), b = Collection(L"B");
    MainWindow& window = Open({a, b});
    window.keyZone = 7;

    window.zoneItems[7] = 1;
    EXPECT_TRUE(window.ZoneKey(WM_SYSKEYDOWN, VK_RIGHT));
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"B"}));
    EXPECT_EQ(window.zoneItems[7], 1); // the focus follows the moved entry
    EXPECT_TRUE(window.swallowKeyMenu);

    window.zoneItems[7] = 0;
    EXPECT_TRUE(window.ZoneKey(WM_SYSKEYDOWN, VK_LEFT));
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"B"}));

    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    window.zoneItems[7] = 1;
    window.ZoneKey(WM_SYSKEYDOWN, VK_LEFT);
    window.ZoneKey(WM_SYSKEYDOWN, VK_RIGHT);
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"B"}));
    ASSERT_TRUE(PlvLeftUser::SetLocked(false));

    // Undo Last Move is offered, and takes the move back, through the message the lists post.
    seen_.choice = 0;
    PlvTabs::BackgroundMenu(window, 1, {0, 0});
    ASSERT_EQ(seen_.menus.size(), 1u);
    EXPECT_FALSE(seen_.menus[0][5].grayed);
    PlvPayloads::SendCommand(window.hwnd, MainWindow::MsgUndoLastMove);
    EXPECT_EQ(Names(), (Slots{L"A", L"B"}));

    // After another edit of the panel there is nothing to undo.
    window.zoneItems[7] = 0;
    window.ZoneKey(WM_SYSKEYDOWN, VK_RIGHT);
    ASSERT_TRUE(PlvTabs::AddSeparator(a, false));
    PlvTabs::BackgroundMenu(window, 1, {0, 0});
    ASSERT_EQ(seen_.menus.size(), 2u);
    EXPECT_TRUE(seen_.menus[1][5].grayed);
}

TEST_F(BottomPanelCommands, TabCommandsEditDeleteAndMoveToTheLeftPanel)
{
    const std::wstring a = Collection(L"A"), b = Collection(L"B"), c = Collection(L"C");
    MainWindow& window = Open({a, b, c});

    // A click makes a tab current and shows it; a second click on it changes nothing.
    PlvTabs::Activate(window, 0);
    EXPECT_EQ(PlvTabs::ReadCurrent(), a);
    EXPECT_EQ(PlvList::CurrentPlace(), a);
    EXPECT_EQ(window.currentPlace, a);
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"marker"));
    PlvTabs::Activate(window, 0);
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"marker");

    // Editing a collection that is not current makes it current.
    seen_.choice = 2;
    seen_.editor = [b](const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>&) {
        EXPECT_EQ(id, b);
        savedId = id;
        return true;
    };
    PlvTabs::EntryMenu(window, 1, {0, 0});
    EXPECT_EQ(PlvTabs::ReadCurrent(), b);
    EXPECT_EQ(PlvTabs::CurrentIndex(window), 1);
    EXPECT_EQ(PlvList::CurrentPlace(), b);

    // Deleting asks with No as the default; No keeps it, Yes deletes and the list shows the programs.
    seen_.choice = 1;
    seen_.answer = IDNO;
    PlvTabs::EntryMenu(window, 1, {0, 0});
    ASSERT_EQ(seen_.boxes.size(), 1u);
    EXPECT_NE(seen_.boxes[0].find(L"Delete the collection \"B\"?"), std::wstring::npos);
    EXPECT_EQ(seen_.boxFlags[0], static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(Names(), (Slots{L"A", L"B", L"C"}));
    seen_.answer = IDYES;
    PlvTabs::EntryMenu(window, 1, {0, 0});
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"C"}));
    EXPECT_TRUE(PlvList::CurrentPlace().empty());
    EXPECT_TRUE(window.currentPlace.empty());

    // Move to Left Panel leaves an empty slot; a refused Order puts the left panel's rows back.
    seen_.boxes.clear();
    seen_.choice = 5;
    PlvTabs::EntryMenu(window, 0, {0, 0});
    EXPECT_EQ(Names(), (Slots{L"-", L"-", L"C"}));
    EXPECT_EQ(LeftRowsWithPath(a), 1);
    EXPECT_TRUE(seen_.boxes.empty());
}

// Every show from hidden starts on the programs, whichever tab was current.
TEST_F(BottomPanelCommands, AShowFromHiddenStartsOnThePrograms)
{
    const std::wstring a = Collection(L"A");
    MainWindow& window = Open({a});
    PlvTabs::Activate(window, 0);
    ASSERT_EQ(PlvList::CurrentPlace(), a);
    ShowWindow(window.hwnd, SW_HIDE);
    window.Show();
    EXPECT_TRUE(PlvList::CurrentPlace().empty());
    EXPECT_TRUE(PlvTabs::ReadCurrent().empty());
    EXPECT_EQ(PlvTabs::CurrentIndex(window), -1);
}

// A refused roll-back is not reported as "nothing was changed".
TEST_F(BottomPanelCommands, AFailedRollBackSaysThatPartOfTheChangeStayed)
{
    const std::wstring a = Collection(L"A");
    std::vector<std::wstring> slots = {a};
    PlvLeftUser::Row file = FileRow(L"F");
    slots.push_back(PlvTabs::NewFileEntryId(slots, file));
    MainWindow& window = Open(slots);

    // Order refused after the left panel took the row: the rows are put back.
    const std::vector<PlvLeftUser::Row> rowsBefore = PlvLeftUser::ReadRows();
    RefuseOrderWrite(1);
    PlvTabs::MoveToLeftPanel(window, slots[1]);
    EXPECT_TRUE(PlvLeftUser::SameRows(PlvLeftUser::ReadRows(), rowsBefore));
    EXPECT_EQ(LeftRowsWithPath(file.path), 0);
    EXPECT_EQ(Names(), (Slots{L"A", L"F"}));
    EXPECT_EQ(seen_.boxes, (std::vector<std::wstring>{
                               L"The bottom panel could not be saved in the registry; nothing was changed."}));
    seen_.boxes.clear();

    // The left panel takes the row, Order is refused, and so is putting the rows back: the
    // first write of the rows passes, the second is refused.
    PlvTabs::SetRefuseWrite([](const wchar_t* value) { return lstrcmpW(value, L"Order") == 0; });
    seen_.orderWrites = 0;
    PlvLeftUser::SetRefuseWrite([] { return ++seen->orderWrites > 1; });
    PlvTabs::MoveToLeftPanel(window, slots[1]);
    EXPECT_EQ(seen_.boxes, (std::vector<std::wstring>{L"A change could not be saved in the registry."}));
    EXPECT_EQ(LeftRowsWithPath(file.path), 1); // the row stayed there

    // The left panel's undo tells whether it wrote.
    PlvLeftUser::SetRefuseWrite(nullptr);
    PlvLeftUser::KeepUndo({});
    PlvLeftUser::SetRefuseWrite([] { return true; });
    seen_.boxes.clear();
    EXPECT_FALSE(PlvLeftPanel::UndoLastMove());
    EXPECT_EQ(seen_.boxes.size(), 1u);
    PlvLeftUser::SetRefuseWrite(nullptr);
    EXPECT_TRUE(PlvLeftPanel::UndoLastMove());
    EXPECT_EQ(LeftRowsWithPath(file.path), 0);
    EXPECT_FALSE(PlvLeftPanel::UndoLastMove()); // nothing left to undo
}

TEST_F(BottomPanelCommands, TheFileEntryMenusOutcomesEditThePanel)
{
    std::vector<std::wstring> slots;
    PlvLeftUser::Row file = FileRow(L"F");
    slots.push_back(PlvTabs::NewFileEntryId(slots, file));
    slots.push_back(Collection(L"B"));
    MainWindow& window = Open(slots);
    using Outcome = PlvLeftPanel::BottomEntryOutcome;

    PlvTabs::CarryOutEntryOutcome(window, slots[0], {Outcome::SeparatorAfter, L""});
    EXPECT_EQ(Names(), (Slots{L"F", L"|", L"B"}));
    PlvTabs::CarryOutEntryOutcome(window, window.bottom.entries[0].id, {Outcome::Rename, L"Renamed"});
    EXPECT_EQ(Names(), (Slots{L"Renamed", L"|", L"B"}));
    RefuseOrderWrite(1);
    PlvTabs::CarryOutEntryOutcome(window, window.bottom.entries[0].id, {Outcome::Remove, L""});
    EXPECT_EQ(Names(), (Slots{L"Renamed", L"|", L"B"}));
    EXPECT_EQ(seen_.boxes.size(), 1u);
    RefuseOrderWrite(0);
    PlvTabs::CarryOutEntryOutcome(window, window.bottom.entries[0].id, {Outcome::Remove, L""});
    EXPECT_EQ(Names(), (Slots{L"-", L"|", L"B"}));
}

TEST_F(BottomPanelCommands, AddingAFileFromThePickerAsksWithThePanelsTitle)
{
    TempFolder folder;
    const std::wstring path = folder.Path() + L"\\picked.txt";
    HANDLE created = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    CloseHandle(created);
    MainWindow& window = Open({Collection(L"A")});
    seen_.pickPathAnswer = path;
    seen_.choice = 20;
    PlvTabs::PlusMenu(window);
    EXPECT_EQ(seen_.pickedTitles, (std::vector<std::wstring>{L"Add to Bottom Panel - File"}));
    EXPECT_EQ(Names(), (Slots{L"A", PlvLeftUser::RowForPath(path, false).name}));
}

// ---- Drops -------------------------------------------------------------------------------

class BottomPanelDrops : public BottomPanelCommands {
protected:
    // A client point in the middle of a rectangle.
    static POINT Middle(const RECT& rect) { return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}; }
    PlvTabs::PanelRects Panel() { return window_->GetLayout().BottomPanel(); }
    // Moves the cursor to the screen point and waits until the system reports it there.
    static bool MoveCursor(POINT screen) { return SettlePointer(screen); }
    static std::vector<CollectionSource> Files(const std::vector<std::wstring>& paths)
    {
        std::vector<CollectionSource> items;
        for (const std::wstring& path : paths)
            items.push_back({false, false, path, false, false});
        return items;
    }
};

TEST_F(BottomPanelDrops, WhereItemsMayGo)
{
    const std::wstring a = Collection(L"A", {L"C:\\x\\one.txt"});
    const std::wstring b = Collection(L"B", {L"C:\\x\\one.txt", L"C:\\x\\two.txt"});
    MainWindow& window = Open({a, b, L"", L"", Collection(L"Z")});
    const PlvTabs::PanelRects panel = Panel();
    ASSERT_GE(panel.slots.size(), 4u);
    ASSERT_FALSE(IsRectEmpty(&panel.slots[2]));

    BottomDrop web;
    web.items = {{false, false, L"https://example.com/", false, true}};
    web.row.kind = PlvLeftUser::RowFile;
    web.row.path = L"https://example.com/";
    web.sourceCollection = b;
    web.point = Middle(panel.slots[2]);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, web, false), -1); // a web address takes no slot
    web.point = Middle(panel.entries[0]);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, web, false), 0); // but a tab that lacks it

    BottomDrop items;
    items.items = Files({L"C:\\x\\one.txt", L"C:\\x\\two.txt"});
    items.sourceCollection = a;
    items.point = Middle(panel.entries[0]);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, items, false), -1); // its own collection
    items.point = Middle(panel.entries[1]);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, items, false), -1); // holds all of them
    items.point = Middle(panel.slots[3]);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, items, false), -103);
    items.point = Middle(panel.plus);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, items, false), -2);
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    items.point = Middle(panel.slots[3]);
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, items, false), -1);
    items.point = Middle(panel.entries[2]); // a tab takes items even while locked
    EXPECT_EQ(PlvTabs::DropPlaceAt(window, items, false), 2);
}

TEST_F(BottomPanelDrops, ShellDropsOntoPlusEmptySlotsAndTabs)
{
    const std::wstring a = Collection(L"A");
    MainWindow& window = Open({a, L"", L"", Collection(L"Z")});
    const PlvTabs::PanelRects panel = Panel();
    auto screen = [&](const RECT& rect) {
        POINT point = Middle(rect);
        ClientToScreen(window.hwnd, &point);
        return point;
    };
    const std::vector<CollectionSource> files = Files({L"C:\\x\\one.txt", L"C:\\x\\two.txt"});

    // Onto "+": the editor opens with the files; cancelling it changes nothing.
    std::vector<CollectionSource> given;
    seen_.editor = [&given](const std::wstring&, std::wstring&, const std::vector<CollectionSource>& items) {
        given = items;
        return false;
    };
    EXPECT_TRUE(PlvTabs::OnStripDrop(&window, 1, screen(panel.plus), files));
    Pump();
    EXPECT_EQ(seen_.editorRuns, 1);
    ASSERT_EQ(given.size(), 2u);
    EXPECT_EQ(given[1].path, L"C:\\x\\two.txt");
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"-", L"Z"}));
    EXPECT_EQ(PlvCollections::ListIds().size(), 2u);

    // Onto an empty slot while locked: refused; onto a tab: accepted and added.
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    EXPECT_FALSE(PlvTabs::OnStripDrop(&window, 0, screen(panel.slots[1]), files));
    EXPECT_FALSE(PlvTabs::OnStripDrop(&window, 1, screen(panel.slots[1]), files));
    EXPECT_TRUE(PlvTabs::OnStripDrop(&window, 1, screen(panel.entries[0]), files));
    Pump();
    ::Collection read;
    ASSERT_TRUE(PlvCollections::Read(a, read));
    EXPECT_EQ(read.sources.size(), 2u);
    ASSERT_TRUE(PlvLeftUser::SetLocked(false));

    // Three files onto the empty slot 1 fill it and the slots after it.
    EXPECT_TRUE(PlvTabs::OnStripDrop(&window, 1, screen(panel.slots[1]),
                                     Files({L"C:\\x\\F1.txt", L"C:\\x\\F2.txt", L"C:\\x\\F3.txt"})));
    Pump();
    EXPECT_EQ(Names(), (Slots{L"A", L"F1.txt", L"F2.txt", L"F3.txt", L"Z"}));
}

TEST_F(BottomPanelDrops, ALeftPanelCollectionRowBecomesATabAndARefusedRemovalPutsOrderBack)
{
    const std::wstring a = Collection(L"A"), left = Collection(L"Left");
    PlvLeftUser::Row row;
    row.kind = PlvLeftUser::RowCollection;
    row.name = L"Left";
    row.path = left;
    ASSERT_TRUE(PlvLeftUser::WriteRows({row}));
    MainWindow& window = Open({a, L"", L"", Collection(L"Z")});
    const PlvTabs::PanelRects panel = Panel();

    BottomDrop drop;
    drop.row = row;
    drop.moved.rowIndex = 0;
    drop.moved.rowPath = left;
    drop.point = Middle(panel.slots[2]);
    seen_.refuseRows = true;
    PlvTabs::Drop(window, 1, &drop);
    EXPECT_EQ(drop.hit, -102);
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"-", L"Z"})); // Order written back
    EXPECT_EQ(LeftRowsWithPath(left), 1);

    seen_.refuseRows = false;
    seen_.boxes.clear();
    PlvTabs::Drop(window, 1, &drop);
    EXPECT_EQ(Names(), (Slots{L"A", L"-", L"Left", L"Z"}));
    EXPECT_EQ(LeftRowsWithPath(left), 0);
}

TEST_F(BottomPanelDrops, PressesDragsAndTheirMarks)
{
    std::vector<std::wstring> slots = {Collection(L"A")};
    PlvLeftUser::Row file = FileRow(L"F");
    slots.push_back(PlvTabs::NewFileEntryId(slots, file));
    slots.push_back(Collection(L"B"));
    MainWindow& window = Open(slots);
    const PlvTabs::PanelRects panel = Panel();
    ASSERT_EQ(panel.entries.size(), 3u);
    auto moveTo = [&](POINT client) {
        ClientToScreen(window.hwnd, &client);
        ASSERT_TRUE(MoveCursor(client));
        PlvTabs::OnDragMove(window);
    };

    // Locked: a tab press starts nothing, a file press never becomes a drag.
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    moveTo(Middle(panel.entries[0]));
    PlvTabs::BeginPress(window, 0);
    EXPECT_FALSE(PlvTabs::PressOrDragUnderWay(window));
    moveTo(Middle(panel.entries[1]));
    PlvTabs::BeginPress(window, 1);
    EXPECT_TRUE(window.bottom.pressPending);
    moveTo(Middle(panel.entries[2]));
    EXPECT_FALSE(window.bottom.dragging);
    EXPECT_TRUE(PlvTabs::EndDrag(window));
    EXPECT_FALSE(PlvTabs::EndDrag(window));
    ASSERT_TRUE(PlvLeftUser::SetLocked(false));

    // Moving less than the drag distance is still a press.
    const POINT start = Middle(panel.entries[2]);
    moveTo(start);
    PlvTabs::BeginPress(window, 2);
    moveTo({start.x + 1, start.y});
    EXPECT_FALSE(window.bottom.dragging);
    // Onto (the left half of) itself: no change, the "no" cursor, no bar.
    moveTo({start.x + 30, start.y});
    ASSERT_TRUE(window.bottom.dragging);
    moveTo({panel.entries[2].left + 2, start.y});
    EXPECT_TRUE(window.bottom.cursorRefused);
    EXPECT_FALSE(PlvTabs::WouldMoveChange(window, window.bottom.dropPlace));
    // Onto the left half of its neighbour: a 3-pixel bar on the neighbour's left edge.
    const RECT& neighbour = panel.entries[1];
    moveTo({neighbour.left + 2, (neighbour.top + neighbour.bottom) / 2});
    EXPECT_FALSE(window.bottom.cursorRefused);
    EXPECT_EQ(window.bottom.dropPlace.mark, PlvLeftUser::MarkBefore);
    EXPECT_EQ(window.bottom.dropMarker.left, neighbour.left - 1);
    EXPECT_EQ(window.bottom.dropMarker.right - window.bottom.dropMarker.left, 3);
    // Escape cancels: nothing moved.
    SendMessageW(window.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(PlvTabs::PressOrDragUnderWay(window));
    EXPECT_EQ(Names(), (Slots{L"A", L"F", L"B"}));
    // Escape in the search box ends the drag first and leaves a typed text alone.
    ASSERT_NE(window.searchBox.historyEdit, nullptr);
    SetWindowTextW(window.searchBox.historyEdit, L"typed");
    moveTo(start);
    PlvTabs::BeginPress(window, 2);
    moveTo({start.x + 30, start.y});
    ASSERT_TRUE(window.bottom.dragging);
    EXPECT_TRUE(window.SearchEditKey(VK_ESCAPE));
    EXPECT_FALSE(PlvTabs::PressOrDragUnderWay(window));
    EXPECT_EQ(window.searchBox.Text(), L"typed");
    SetWindowTextW(window.searchBox.historyEdit, L"");
    EXPECT_EQ(Names(), (Slots{L"A", L"F", L"B"}));

    // The same drag released there moves the tab before its neighbour.
    moveTo(start);
    PlvTabs::BeginPress(window, 2);
    moveTo({start.x + 30, start.y});
    POINT target = {neighbour.left + 2, (neighbour.top + neighbour.bottom) / 2};
    moveTo(target);
    PlvTabs::FinishDrag(window, true, target);
    EXPECT_EQ(Names(), (Slots{L"A", L"B", L"F"}));
    EXPECT_TRUE(PlvTabs::HasUndo());
}

// A press and a release on the same file entry, moving less than the drag distance, opens it.
TEST_F(BottomPanelDrops, AClickWithinTheDragDistanceOpensAFileEntry)
{
    // The start is caught where the launching asks the shell: what is opened, not how Wine runs it.
    std::vector<std::wstring> opened;
    PlvLaunch::Platform platform;
    platform.keysDown = [] { return false; };
    platform.execute = [&](SHELLEXECUTEINFOW& info) {
        opened.push_back(info.lpFile ? info.lpFile : L"");
        return true;
    };
    platform.recordRecent = [](const std::wstring&, const std::wstring&) {};
    platform.post = [](HWND, UINT, WPARAM) {};
    PlvLaunch::SetPlatform(platform);
    struct PlatformBack {
        ~PlatformBack() { PlvLaunch::SetPlatform({}); }
    } back;

    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // the shortcut is saved through COM
    TempFolder folder;
    const std::wstring shortcut = folder.Path() + L"\\Marker.lnk";
    ASSERT_TRUE(WriteShortcut(shortcut, BuiltProgram(L"plv_marker.exe"), L""));
    std::vector<std::wstring> slots;
    PlvLeftUser::Row row = PlvLeftUser::RowForPath(shortcut, false);
    slots.push_back(PlvTabs::NewFileEntryId(slots, row));
    MainWindow& window = Open(slots);
    const PlvTabs::PanelRects panel = Panel();
    ASSERT_EQ(panel.entries.size(), 1u);
    POINT point = Middle(panel.entries[0]);
    POINT screen = point;
    ClientToScreen(window.hwnd, &screen);
    ASSERT_TRUE(MoveCursor(screen));
    PlvTabs::BeginPress(window, 0);
    ASSERT_TRUE(MoveCursor({screen.x + 1, screen.y}));
    PlvTabs::OnDragMove(window);
    POINT now = {};
    GetCursorPos(&now);
    EXPECT_FALSE(window.bottom.dragging) << "pressed at " << window.bottom.pressPoint.x << ","
                                         << window.bottom.pressPoint.y << ", cursor at " << now.x << "," << now.y;
    PlvTabs::FinishDrag(window, true, {point.x + 1, point.y});
    EXPECT_FALSE(PlvTabs::PressOrDragUnderWay(window));
    EXPECT_TRUE(PlvMainWindowTest::WaitFor([&] { return !opened.empty(); }, 5000));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(PlvText::EqualsNoCase(opened[0], shortcut)) << Printable(opened[0]);
    if (SUCCEEDED(com))
        CoUninitialize();
}

// Another process sending or posting the drop message with a made-up pointer changes nothing.
TEST_F(BottomPanelDrops, TheDropMessageFromAnotherProcessIsIgnored)
{
    const std::wstring a = Collection(L"A");
    MainWindow& window = Open({a, L"", Collection(L"Z")});
    const std::vector<std::wstring> before = PlvTabs::ReadOrder();
    wchar_t arguments[128];
    for (int phase : {0, 1}) {
        swprintf(arguments, 128, L"%llx %x %x 1000", static_cast<unsigned long long>(
                                                          reinterpret_cast<ULONG_PTR>(window.hwnd)),
                 MainWindow::MsgBottomPanelDrop, phase);
        auto run = RunAsTask([&] {
            return RunProgram(BuiltProgram(L"plv_send_message.exe"), arguments, 20000);
        });
        while (!run.Ended(std::chrono::milliseconds(10)))
            Pump();
        RunResult result = run.get();
        Pump();
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitCode, 0u) << "phase " << phase;
    }
    EXPECT_TRUE(IsWindow(window.hwnd));
    EXPECT_EQ(PlvTabs::ReadOrder(), before);
    EXPECT_EQ(window.bottom.hoverHit, -1);

    // The record a drag on this thread announces for its own send is taken.
    BottomDrop drop;
    drop.items = Files({L"C:\\x\\one.txt"});
    drop.point = Middle(Panel().slots[1]);
    PlvTabs::SendDrop(window.hwnd, 0, &drop);
    EXPECT_EQ(drop.hit, -101);
    EXPECT_EQ(window.bottom.hoverHit, -101);
    // The same pointer outside that send is not.
    drop.hit = 7;
    SendMessageW(window.hwnd, MainWindow::MsgBottomPanelDrop, 0, reinterpret_cast<LPARAM>(&drop));
    EXPECT_EQ(drop.hit, 7);
}

} // namespace
