// The list windows inside a main window created in the test process: the programs the watcher
// finds, hovering into pop-ups, a new shortcut while the menu runs, the wheel, and teardown with
// payloads still queued.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Payloads.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "integration/Schedule.h"
#include "launch/Launch.h"
#include "listview/GroupBadge.h"
#include "listview/ItemMenu.h"
#include "listview/Keys.h"
#include "listview/Layout.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "programs/ListSettings.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <shellapi.h>

using namespace PlvTestSupport;

namespace {

POINT RowCentre(const ListView& list, int row)
{
    RECT rect = PlvList::RowRect(list, row);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The cursor goes over the point too: a list that tracks the mouse leaving would otherwise be
// told at once that it has left.
void HoverAt(const ListView& list, POINT client)
{
    POINT screen = client;
    ClientToScreen(list.hwnd, &screen);
    // The hover checks where the pointer really is: the move is told only once it has settled there.
    SettlePointer(screen);
    SendMessageW(list.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
}

// The user's move onto the point, from a pixel below it: the pointer may rest on the point
// since an earlier Esc or key stopped the hover there, and a move told there alone would rightly
// be no hover.
void MoveOnto(const ListView& list, POINT client)
{
    HoverAt(list, {client.x, client.y + 1});
    HoverAt(list, client);
}

// A tree of count plain entries named "Entry n".
ProgramsTree* SyntheticTree(int count)
{
    auto* tree = new ProgramsTree;
    tree->root.isFolder = true;
    for (int i = 0; i < count; i++) {
        ListItem entry;
        entry.name = L"Entry " + std::to_wstring(i);
        entry.path = L"C:\\nowhere\\Entry " + std::to_wstring(i) + L".lnk";
        tree->root.children.push_back(entry);
    }
    return tree;
}

// The menu's windows by name, taken while they live: the lists by their part, the others by class.
using WindowNames = std::vector<std::pair<HWND, std::string>>;

WindowNames NamesOfWindows(HWND main)
{
    WindowNames names = {{PlvList::MainView.hwnd, "programs list"}, {PlvList::ItemsView.hwnd, "left panel list"},
                         {PlvList::FoldersView.hwnd, "folders list"},  {PlvList::RecentView.hwnd, "recent list"},
                         {PlvList::ResultsView.hwnd, "results list"},  {main, "main window"}};
    EnumChildWindows(
        main,
        [](HWND child, LPARAM given) {
            auto& found = *reinterpret_cast<WindowNames*>(given);
            wchar_t name[128] = {};
            GetClassNameW(child, name, 128);
            found.push_back({child, "a " + PlvTestSupport::Printable(name) + " window"});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&names));
    return names;
}

// The payloads the record still holds, each as its window and message, so that a failure names the
// sender that left it. The record is the process's: a payload an earlier case left shows here too.
std::string PendingPayloads(const WindowNames& names)
{
    std::string text;
    for (const PlvPayloads::PendingPair& pair : PlvPayloads::PendingPairs()) {
        auto named = std::find_if(names.begin(), names.end(), [&](const auto& n) { return n.first == pair.window; });
        char message[32];
        if (pair.message >= WM_APP)
            std::snprintf(message, sizeof(message), "WM_APP+0x%X", pair.message - WM_APP);
        else
            std::snprintf(message, sizeof(message), "message 0x%X", pair.message);
        char unknown[64];
        std::snprintf(unknown, sizeof(unknown), "a window %p of an earlier case", static_cast<void*>(pair.window));
        text += (named != names.end() ? named->second : std::string(unknown)) + " " + message + "; ";
    }
    return text.empty() ? "none" : text;
}

class ListWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &wheelLines_, 0);
    }
    void TearDown() override
    {
        SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, wheelLines_, nullptr, 0);
        Close();
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    // The fixture: a folder of three, a folder of two, an empty folder and a plain shortcut.
    void LayFixture()
    {
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Alpha.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Beta.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Gamma.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Pair\\One.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Pair\\Two.lnk"));
        ASSERT_TRUE(PlvFixture::MakeFolder(user + L"\\PlvFx Void"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Plain.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Nest\\Other.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Nest\\Deeper\\Inner.lnk"));
    }

    // Opens the main window (which creates the lists) and waits for the watcher's first tree.
    void Open()
    {
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size rather than sized to the programs once they are read.
        window_->fitPending = false;
        ASSERT_NE(PlvList::MainView.hwnd, nullptr);
        ASSERT_TRUE(PlvList::WatcherRunning());
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
        PumpFor(100);
    }
    // The fixture's window with the pop-up of the Nest folder open; the row of its Deeper folder.
    void OpenNest(int& deeper)
    {
        ASSERT_NO_FATAL_FAILURE(LayFixture());
        ASSERT_NO_FATAL_FAILURE(Open());
        int nest = RowNamed(PlvList::MainView, L"PlvFx Nest");
        ASSERT_GE(nest, 0);
        PlvList::OpenPopup(PlvList::MainView, nest);
        ASSERT_EQ(PlvList::PopupStack.size(), 1u);
        deeper = RowNamed(*PlvList::PopupStack[0], L"Deeper");
        ASSERT_GE(deeper, 0);
    }
    void Close()
    {
        DestroyMainWindow(window_);
    }

    HRESULT com_ = E_FAIL;
    UINT wheelLines_ = 3;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ListWindowTest, TheProgramsListShowsTheFixtureAndItsFoldersOpenAfterTheHoverDelay)
{
    LayFixture();
    Open();
    ListView& list = PlvList::MainView;
    EXPECT_TRUE(IsWindowVisible(list.hwnd));
    for (const wchar_t* name : {L"PlvFx Folder", L"PlvFx Pair", L"PlvFx Void", L"PlvFx Plain"})
        EXPECT_GE(RowNamed(list, name), 0) << "missing row " << PlvText::Utf8(name);
    RECT client = {};
    GetClientRect(list.hwnd, &client);
    ASSERT_GT(client.right, 0) << "the main window places the programs list";

    // Hovering a folder row opens its pop-up only once the menu-show delay has passed.
    int folder = RowNamed(list, L"PlvFx Folder");
    ASSERT_GE(folder, 0);
    POINT at = RowCentre(list, folder);
    HoverAt(list, at);
    EXPECT_EQ(list.hoverRow, folder);
    EXPECT_TRUE(PlvList::PopupStack.empty()) << "the pop-up waits for the delay";
    ASSERT_TRUE(PumpUntil([] { return !PlvList::PopupStack.empty(); }, PlvList::HoverDelay() + 2000));
    ListView& popup = *PlvList::PopupStack.back();
    EXPECT_EQ(popup.level, 1);
    EXPECT_EQ(list.openRow, folder);
    EXPECT_TRUE(IsWindowVisible(popup.hwnd));
    EXPECT_EQ(GetWindow(popup.hwnd, GW_OWNER), window_->hwnd);
    ASSERT_EQ(PlvList::RowCount(popup), 3);
    EXPECT_EQ(PlvList::Rows(popup)[0].name, L"Alpha");
    EXPECT_NE(PlvList::PopupHook, nullptr) << "outside clicks are watched while a pop-up is open";
    RECT popupRect = {};
    GetClientRect(popup.hwnd, &popupRect);
    int dpi = PlvList::ListDpi();
    EXPECT_EQ(popupRect.bottom, 2 * PlvList::ViewMargin(popup) + 3 * PlvList::RowHeight(dpi));

    // Resting on a plain row of the same list closes the pop-up after the delay.
    int plain = RowNamed(list, L"PlvFx Plain");
    ASSERT_GE(plain, 0);
    at = RowCentre(list, plain);
    HoverAt(list, at);
    ASSERT_TRUE(PumpUntil([] { return PlvList::PopupStack.empty(); }, PlvList::HoverDelay() + 2000));
    EXPECT_EQ(list.openRow, -1);
    EXPECT_EQ(PlvList::PopupHook, nullptr);

    // An empty folder opens a pop-up of one line, wide enough for "(empty)".
    int empty = RowNamed(list, L"PlvFx Void");
    ASSERT_GE(empty, 0);
    PlvList::OpenPopup(list, empty);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    ListView& none = *PlvList::PopupStack.back();
    EXPECT_EQ(PlvList::RowCount(none), 0);
    GetClientRect(none.hwnd, &popupRect);
    EXPECT_EQ(popupRect.bottom, 2 * PlvList::ViewMargin(none) + PlvList::RowHeight(dpi));
    EXPECT_GE(popupRect.right, PlvList::Scale(120, dpi));

    // A click on the open folder row of a top-level list opens nothing new; Escape closes it.
    EXPECT_TRUE(PlvList::CancelOneLevel());
    EXPECT_TRUE(PlvList::PopupStack.empty());
    EXPECT_FALSE(PlvList::CancelOneLevel());
}

TEST_F(ListWindowTest, ClickingAFolderOpensItAtOnceAndAPlainRowWaitsForItsRelease)
{
    LayFixture();
    Open();
    ListView& list = PlvList::MainView;
    int folder = RowNamed(list, L"PlvFx Pair");
    ASSERT_GE(folder, 0);
    POINT at = RowCentre(list, folder);
    SendMessageW(list.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ASSERT_EQ(PlvList::PopupStack.size(), 1u) << "a folder without a default program opens on the press";
    EXPECT_EQ(PlvList::KeyboardList, &list);
    EXPECT_EQ(list.keyboardRow, folder);
    SendMessageW(list.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));

    // A row of the pop-up opens its own folder... the pair has none; a press on a plain row of the
    // top list waits in pressedRow until the release.
    int plain = RowNamed(list, L"PlvFx Plain");
    at = RowCentre(list, plain);
    PlvList::ClosePopups(1);
    SendMessageW(list.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(list.pressedRow, plain);
    // Released elsewhere: nothing starts and the press is forgotten.
    POINT away = RowCentre(list, folder);
    SendMessageW(list.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
    EXPECT_EQ(list.pressedRow, -1);
}

TEST_F(ListWindowTest, ANewShortcutWhileRunningShowsAndTheKeyboardRowStaysOnItsEntry)
{
    LayFixture();
    Open();
    ListView& list = PlvList::MainView;
    int plain = RowNamed(list, L"PlvFx Plain");
    ASSERT_GE(plain, 0);
    std::wstring path = PlvList::Rows(list)[static_cast<size_t>(plain)].path;
    PlvList::SetFocusRow(&list, plain);
    int before = PlvList::RowCount(list);

    // "PlvFx Aaa" sorts before every fixture entry: the rows below it move down one.
    ASSERT_TRUE(PlvFixture::MakeShortcut(PlvFixture::UserRoot() + L"\\PlvFx Aaa.lnk"));
    ASSERT_TRUE(PumpUntil([&] { return RowNamed(list, L"PlvFx Aaa") >= 0; }, 20000)) << "the new shortcut shows";
    EXPECT_EQ(PlvList::RowCount(list), before + 1);
    EXPECT_EQ(PlvList::KeyboardList, &list);
    ASSERT_TRUE(PlvList::IsValidRow(list, list.keyboardRow));
    EXPECT_EQ(PlvList::Rows(list)[static_cast<size_t>(list.keyboardRow)].path, path);
    EXPECT_EQ(list.keyboardRow, plain + 1);
}

TEST_F(ListWindowTest, OpenPopupsComeBackAfterARebuildAndEscapeClosesThemOneLevelAtATime)
{
    int deeper = -1;
    ASSERT_NO_FATAL_FAILURE(OpenNest(deeper));
    ListView& list = PlvList::MainView;
    const int nest = list.openRow;
    PlvList::OpenPopup(*PlvList::PopupStack[0], deeper);
    ASSERT_EQ(PlvList::PopupStack.size(), 2u);
    EXPECT_EQ(PlvList::Rows(*PlvList::PopupStack[1])[0].name, L"Inner");

    // A rebuild closes them; remembered just before, the same path opens again on the new tree.
    PlvList::RememberOpenPath();
    ProgramsTree* copy = new ProgramsTree(*PlvList::CurrentTree);
    PlvList::ApplyProgramsTree(copy);
    ASSERT_EQ(PlvList::CurrentTree, copy);
    ASSERT_EQ(PlvList::PopupStack.size(), 2u) << "the open path came back";
    EXPECT_EQ(PlvList::PopupStack[0]->root, &copy->root.children[static_cast<size_t>(nest)]);
    EXPECT_EQ(PlvList::PopupStack[1]->root->name, L"Deeper");
    // Without a fresh remembering, the next rebuild reopens nothing.
    PlvList::ApplyProgramsTree(new ProgramsTree(*PlvList::CurrentTree));
    EXPECT_TRUE(PlvList::PopupStack.empty());

    // Escape: the deeper pop-up, then the other, then nothing is left to cancel.
    PlvList::OpenPopup(list, nest);
    PlvList::OpenPopup(*PlvList::PopupStack[0], deeper);
    ASSERT_EQ(PlvList::PopupStack.size(), 2u);
    EXPECT_TRUE(PlvList::CancelOneLevel());
    EXPECT_EQ(PlvList::PopupStack.size(), 1u);
    EXPECT_EQ(PlvList::PopupStack[0]->openRow, -1);
    EXPECT_TRUE(PlvList::CancelOneLevel());
    EXPECT_TRUE(PlvList::PopupStack.empty());
    EXPECT_EQ(list.openRow, -1);
    EXPECT_FALSE(PlvList::CancelOneLevel());

    // A pop-up that held the keyboard hands it up to the row that opened it.
    PlvList::OpenPopup(list, nest);
    PlvList::SetFocusRow(PlvList::PopupStack[0].get(), 0);
    PlvList::ClosePopups(1);
    EXPECT_EQ(PlvList::KeyboardList, &list);
    EXPECT_EQ(list.keyboardRow, nest);
}

TEST_F(ListWindowTest, ATreeArrivingWhileAMenuIsOpenWaitsAndOnlyTheLastIsKept)
{
    Open();
    ProgramsTree* shown = PlvList::CurrentTree;
    PlvList::MenuOpen = true;
    PlvList::ApplyProgramsTree(SyntheticTree(2));
    ProgramsTree* last = SyntheticTree(3);
    PlvList::ApplyProgramsTree(last);
    EXPECT_EQ(PlvList::CurrentTree, shown);
    EXPECT_EQ(PlvList::PendingTree, last);
    PlvList::MenuOpen = false;
    ProgramsTree* pending = PlvList::PendingTree;
    PlvList::PendingTree = nullptr;
    PlvList::ApplyProgramsTree(pending);
    EXPECT_EQ(PlvList::CurrentTree, last);
    EXPECT_EQ(PlvList::RowCount(PlvList::MainView), 3);
}

TEST_F(ListWindowTest, TheProgramsListIsPlacedOnlyWhenItsPlaceChangesOrARefitAsks)
{
    Open();
    HWND list = PlvList::MainView.hwnd;
    auto placeOf = [&] {
        RECT rect = {};
        GetWindowRect(list, &rect);
        MapWindowPoints(nullptr, window_->hwnd, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    };
    const RECT place = {20, 30, 320, 330};
    PlvList::PlaceMainList(place, PlvList::ListDpi());
    RECT now = placeOf();
    EXPECT_TRUE(EqualRect(&now, &place));
    // Moved by someone else: the same place again changes nothing...
    SetWindowPos(list, nullptr, 5, 5, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    PlvList::PlaceMainList(place, PlvList::ListDpi());
    now = placeOf();
    EXPECT_EQ(now.left, 5);
    EXPECT_EQ(now.right - now.left, 100);
    // ...until a refit puts it back, and a forced place moves it even to an unchanged rectangle.
    PlvList::RefitMainList();
    now = placeOf();
    EXPECT_TRUE(EqualRect(&now, &place));

    // A new DPI at the same place lays the lists out again, the left panel's own rows with them.
    const int dpi = PlvList::ListDpi();
    const std::vector<int32_t> before = PlvList::ItemsView.rowTops;
    ASSERT_GE(before.size(), 2u);
    PlvList::PlaceMainList(place, dpi * 3 / 2);
    const std::vector<int32_t> after = PlvList::ItemsView.rowTops;
    ASSERT_GE(after.size(), 2u);
    EXPECT_GT(after[1] - after[0], before[1] - before[0]) << "Your Items has rows of the new DPI";
    PlvList::PlaceMainList(place, dpi);
    EXPECT_EQ(PlvList::ItemsView.rowTops, before);

    // Corner cut-outs become the window's region; the same set twice is set once; none removes it.
    const std::vector<RECT> corners = {{20, 30, 40, 50}};
    PlvList::CutMainListRegion(corners);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(list, region), ERROR);
    EXPECT_FALSE(PtInRegion(region, 5, 5)) << "the corner is cut out";
    EXPECT_TRUE(PtInRegion(region, 150, 150));
    SetWindowRgn(list, nullptr, FALSE);
    PlvList::CutMainListRegion(corners);
    EXPECT_EQ(GetWindowRgn(list, region), ERROR) << "an unchanged set is not applied again";
    PlvList::CutMainListRegion({{20, 30, 60, 70}});
    EXPECT_NE(GetWindowRgn(list, region), ERROR);
    PlvList::CutMainListRegion({});
    EXPECT_EQ(GetWindowRgn(list, region), ERROR) << "no cut-outs: no region";
    DeleteObject(region);
}

// The rows of a pop-up that Your Items opened have the item menu, by the mouse as by the menu key.
TEST_F(ListWindowTest, ARightClickInAPopupOfYourItemsGivesTheItemMenu)
{
    Open();
    std::vector<POINT> menus;
    struct MenuSeam {
        ~MenuSeam() { ProgramsViewImpl::SetMenuPlatform({}); }
    } seam;
    ProgramsViewImpl::MenuPlatform platform;
    platform.track = [&](HMENU, HWND, POINT point) {
        menus.push_back(point);
        return 0u;
    };
    platform.message = [](const std::wstring&, UINT) {};
    platform.post = [](HWND, UINT) {};
    ProgramsViewImpl::SetMenuPlatform(platform);

    ListItem root;
    root.isFolder = true;
    ListItem shelf;
    shelf.name = L"PlvFx Shelf";
    shelf.path = L"C:\\nowhere\\Shelf";
    shelf.isFolder = true;
    ListItem inner;
    inner.name = L"Inner";
    inner.path = L"C:\\nowhere\\Shelf\\Inner.lnk";
    shelf.children.push_back(inner);
    root.children.push_back(shelf);
    ListView& items = PlvList::ItemsView;
    ListItem* kept = items.root;
    struct PutBack {
        ListView& items;
        ListItem* kept;
        ~PutBack()
        {
            PlvList::ClosePopups(1);
            items.root = kept;
            PlvList::LayoutSingleColumn(items);
        }
    } putBack{items, kept};
    items.root = &root;
    PlvList::LayoutSingleColumn(items);
    PlvList::OpenPopup(items, 0);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    ASSERT_EQ(PlvList::CascadeRoot, &items);
    ListView& popup = *PlvList::PopupStack[0];
    POINT at = RowCentre(popup, 0);
    ClientToScreen(popup.hwnd, &at);
    SendMessageW(popup.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(popup.hwnd), MAKELPARAM(at.x, at.y));
    ASSERT_EQ(menus.size(), 1u) << "the item menu was shown";
    EXPECT_EQ(menus[0].x, at.x);
    EXPECT_EQ(menus[0].y, at.y);
}

TEST_F(ListWindowTest, AMouseThatRestsWhereTheKeyboardStoppedTheHoverDoesNotHover)
{
    LayFixture();
    Open();
    ListView& list = PlvList::MainView;
    int plain = RowNamed(list, L"PlvFx Plain");
    int folder = RowNamed(list, L"PlvFx Folder");
    ASSERT_GE(plain, 0);
    ASSERT_GE(folder, 0);
    MoveOnto(list, RowCentre(list, plain));
    ASSERT_EQ(list.hoverRow, plain);
    PlvList::StopHoverTimers();
    // The keyboard moves the hover; a move the mouse reports where it rests changes nothing.
    PlvList::SetHover(list, folder, false);
    POINT rest = RowCentre(list, plain);
    SendMessageW(list.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(rest.x, rest.y));
    EXPECT_EQ(list.hoverRow, folder);
    // A real move elsewhere hovers again.
    HoverAt(list, {rest.x, rest.y + 1});
    EXPECT_EQ(list.hoverRow, plain);
    HoverAt(list, RowCentre(list, folder));
    EXPECT_EQ(list.hoverRow, folder);
}

// A hover timer of the list is waiting: KillTimer finds it (and ends it).
bool HoverPending(const ListView& list)
{
    return KillTimer(list.hwnd, PlvList::TimerHover) != FALSE;
}

TEST_F(ListWindowTest, APopupClosedByEscStaysClosedUntilTheMouseMoves)
{
    int deeper = -1;
    ASSERT_NO_FATAL_FAILURE(OpenNest(deeper));
    ListView& outer = *PlvList::PopupStack[0];
    const POINT at = RowCentre(outer, deeper);
    // Moved onto the folder and clicked before the hover's delay is up: the click opens it at once
    // and the hover still waits (its timer set again here: on a busy machine it may have run out
    // while the pop-up opened).
    MoveOnto(outer, at);
    PlvList::OpenPopup(outer, deeper);
    ASSERT_EQ(PlvList::PopupStack.size(), 2u);
    ASSERT_EQ(outer.hoverRow, deeper);
    ASSERT_NE(SetTimer(outer.hwnd, PlvList::TimerHover, PlvList::HoverDelay(), nullptr), 0u);

    // Esc with the mouse resting on the row: no hover left waiting to open it again, and the
    // moves the system sends without motion (after a leave, as a window under the pointer comes
    // or goes) start none.
    EXPECT_TRUE(PlvList::CancelOneLevel());
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    EXPECT_FALSE(HoverPending(outer)) << "the hover from before the Esc still waits";
    SendMessageW(outer.hwnd, WM_MOUSELEAVE, 0, 0);
    SendMessageW(outer.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    EXPECT_FALSE(HoverPending(outer)) << "a move without motion started a hover";
    EXPECT_EQ(outer.hoverRow, -1);

    // The user's own move over the row hovers again and opens it after the delay.
    HoverAt(outer, {at.x + 1, at.y});
    EXPECT_EQ(outer.hoverRow, deeper);
    ASSERT_TRUE(PumpUntil([] { return PlvList::PopupStack.size() == 2; }, PlvList::HoverDelay() + 60000));
    EXPECT_EQ(outer.openRow, deeper);
    PlvList::ClosePopups(1);
}

TEST_F(ListWindowTest, APopupIsAsWideAsItsWidestNameWithTheGroupBadge)
{
    Open();
    ProgramsTree* tree = SyntheticTree(1);
    ListItem folder;
    folder.name = L"Folder";
    folder.isFolder = true;
    ListItem child;
    child.name = L"A name long enough to be wider than the narrowest pop-up";
    folder.children.push_back(child);
    tree->root.children.push_back(folder);
    PlvList::ApplyProgramsTree(tree);
    ListView& list = PlvList::MainView;
    auto popupWidth = [&] {
        PlvList::OpenPopup(list, 1);
        EXPECT_EQ(PlvList::PopupStack.size(), 1u);
        RECT client = {};
        if (!PlvList::PopupStack.empty())
            GetClientRect(PlvList::PopupStack[0]->hwnd, &client);
        PlvList::ClosePopups(1);
        return static_cast<int>(client.right);
    };
    int plain = popupWidth();
    EXPECT_GT(plain, PlvList::Scale(120, PlvList::ListDpi()));
    tree->root.children[1].children[0].groupId = L"g1";
    EXPECT_EQ(popupWidth(), plain + PlvArrange::GroupBadgeWidth(PlvList::ListDpi()));
}

// A folder of count entries "Name n" as the second row of a synthetic tree.
ProgramsTree* TreeWithFolder(int count)
{
    ProgramsTree* tree = SyntheticTree(1);
    ListItem folder;
    folder.name = L"Huge";
    folder.path = L"C:\\nowhere\\Huge";
    folder.isFolder = true;
    for (int i = 0; i < count; i++) {
        ListItem entry;
        entry.name = L"Name " + std::to_wstring(i);
        entry.path = L"C:\\nowhere\\Huge\\Name " + std::to_wstring(i) + L".lnk";
        folder.children.push_back(entry);
    }
    tree->root.children.push_back(folder);
    return tree;
}

TEST_F(ListWindowTest, APopupWiderThanTheScreenScrollsSidewaysAndItsLastEntryStarts)
{
    RecordedStarts starts;
    std::vector<std::wstring>& started = starts.files;
    Open();
    ListView& list = PlvList::MainView;
    const int dpi = PlvList::ListDpi();

    // 150 entries open as before: the grid of the work area's height, every column shown.
    PlvList::ApplyProgramsTree(TreeWithFolder(150));
    PlvList::OpenPopup(list, 1);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    {
        ListView& popup = *PlvList::PopupStack[0];
        MONITORINFO monitor = {sizeof(monitor)};
        GetMonitorInfoW(MonitorFromWindow(popup.hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        int rows = 0, columns = 0;
        PlvList::PopupGrid(150, monitor.rcWork.bottom - monitor.rcWork.top, dpi, rows, columns);
        EXPECT_EQ(popup.rowsPerColumn, rows);
        EXPECT_EQ(popup.columnCount, columns);
        EXPECT_EQ(popup.maxFirstColumn, 0);
        EXPECT_FALSE(GetWindowLongPtrW(popup.hwnd, GWL_STYLE) & WS_HSCROLL);
        RECT window = {};
        GetWindowRect(popup.hwnd, &window);
        int margin = PlvList::ViewMargin(popup);
        EXPECT_EQ(window.right - window.left, 2 * margin + popup.columnX[static_cast<size_t>(columns)] -
                                                  PlvList::ColumnGap(dpi));
        EXPECT_EQ(window.bottom - window.top, 2 * margin + rows * PlvList::RowHeight(dpi));
    }
    PlvList::ClosePopups(1);

    // 1000 entries: inside the work area, whole columns shown, the rest behind a scroll bar.
    PlvList::ApplyProgramsTree(TreeWithFolder(1000));
    PlvList::OpenPopup(list, 1);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    ListView& popup = *PlvList::PopupStack[0];
    RECT window = {};
    GetWindowRect(popup.hwnd, &window);
    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(popup.hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT inside = {};
    EXPECT_TRUE(IntersectRect(&inside, &window, &monitor.rcWork) && EqualRect(&inside, &window))
        << window.left << "," << window.top << "," << window.right << "," << window.bottom;
    EXPECT_TRUE(GetWindowLongPtrW(popup.hwnd, GWL_STYLE) & WS_HSCROLL);
    ASSERT_GT(popup.maxFirstColumn, 0);
    EXPECT_EQ(popup.visibleColumns + popup.maxFirstColumn, popup.columnCount);
    RECT client = {};
    GetClientRect(popup.hwnd, &client);
    RECT lastSeen = PlvList::RowRect(popup, popup.rowsPerColumn * popup.visibleColumns - 1);
    EXPECT_LE(lastSeen.right, client.right) << "the columns shown are whole";

    // The scroll bar: to the end, where the last entry is seen, and back.
    SendMessageW(popup.hwnd, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(popup.firstColumn, popup.maxFirstColumn);
    SCROLLINFO bar = {sizeof(bar), SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(popup.hwnd, SB_HORZ, &bar));
    EXPECT_EQ(bar.nPos, popup.maxFirstColumn);
    EXPECT_EQ(bar.nMax, popup.columnCount - 1);
    EXPECT_EQ(static_cast<int>(bar.nPage), popup.visibleColumns);
    RECT last = PlvList::RowRect(popup, 999);
    EXPECT_TRUE(last.left >= 0 && last.right <= client.right && last.bottom <= client.bottom);
    SendMessageW(popup.hwnd, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(popup.firstColumn, 0);

    // The wheel over the pop-up: a notch towards the user is a column to the right; the programs
    // list stays where it was.
    POINT centre = {(window.left + window.right) / 2, (window.top + window.bottom) / 2};
    ASSERT_TRUE(SettlePointer(centre)); // the pop-up no longer covers the screen wherever the pointer was
    SendMessageW(popup.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(popup.firstColumn, 1);
    SendMessageW(window_->hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(popup.firstColumn, 2);
    EXPECT_EQ(list.firstColumn, 0);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u) << "scrolling a pop-up keeps it open";

    // The keyboard: End brings the last entry into view, and Enter starts it.
    PlvList::SetFocusRow(&popup, 0);
    EXPECT_TRUE(PlvList::NavigateKey(VK_END));
    EXPECT_EQ(popup.keyboardRow, 999);
    EXPECT_EQ(popup.firstColumn, popup.maxFirstColumn);
    EXPECT_TRUE(PlvList::ActivateFocusRow(true));
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(started.back(), L"C:\\nowhere\\Huge\\Name 999.lnk");

    // And the mouse: a click on the last entry, where it is shown, starts it too.
    if (PlvList::PopupStack.empty())
        PlvList::OpenPopup(list, 1);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    ListView& again = *PlvList::PopupStack[0];
    SendMessageW(again.hwnd, WM_HSCROLL, SB_RIGHT, 0);
    POINT at = RowCentre(again, 999);
    started.clear();
    SendMessageW(again.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageW(again.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpFor(50);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], L"C:\\nowhere\\Huge\\Name 999.lnk");
}

TEST_F(ListWindowTest, TheWheelScrollsAColumnSidewaysAndStepsOfWheelLinesUpAndDown)
{
    Open();
    ListView& list = PlvList::MainView;
    // Many rows, so that both layouts scroll.
    PlvList::ApplyProgramsTree(SyntheticTree(400));
    ASSERT_EQ(PlvList::RowCount(list), 400);
    ASSERT_FALSE(list.verticalColumns);
    ASSERT_GT(list.maxFirstColumn, 2) << "the sideways layout scrolls";

    // Sideways: a notch towards the user scrolls one column right, away from the user one left;
    // half notches add up.
    SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(list.firstColumn, 1);
    SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), 0);
    EXPECT_EQ(list.firstColumn, 1);
    SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-60)), 0);
    EXPECT_EQ(list.firstColumn, 2);
    SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(list.firstColumn, 1);
    // The main window's own wheel reaches the programs list, and so does the tilt wheel.
    SendMessageW(window_->hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(list.firstColumn, 2);
    EXPECT_EQ(list.firstRow, 0);
    // The scroll bar: a page is the visible columns; the vertical bar does nothing sideways.
    SendMessageW(list.hwnd, WM_HSCROLL, SB_PAGERIGHT, 0);
    EXPECT_EQ(list.firstColumn, std::min(2 + list.visibleColumns, list.maxFirstColumn));
    SendMessageW(list.hwnd, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(list.firstColumn, 0);
    SendMessageW(list.hwnd, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(list.firstColumn, list.maxFirstColumn);
    SendMessageW(list.hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(list.firstRow, 0);

    // Scroll Vertically: rows by the wheel-lines setting.
    ASSERT_TRUE(PlvSettings::SetScrollVertically(true));
    PlvList::ResetMainScroll();
    ASSERT_TRUE(list.verticalColumns);
    ASSERT_GT(PlvList::MaxFirstRow(list), 20);
    struct Case {
        UINT lines;
        int first;  // delta of the first half notch
        int second; // and of the second
        int moved;  // rows moved down in all
    };
    const Case cases[] = {
        {3, -60, -60, 3},  // two half notches make one step
        {2, -60, -60, 2},  // the system's wheel lines are honoured
        {5, -120, 0, 5},
        {0, -120, -120, 0}, // 0 lines never scroll
        {3, -60, 0, 0},    // half a notch alone does nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lines=" << c.lines << " deltas " << c.first << "," << c.second);
        ASSERT_TRUE(SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, c.lines, nullptr, 0));
        UINT read = 99;
        SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &read, 0);
        ASSERT_EQ(read, c.lines);
        PlvList::ScrollToRow(list, 10);
        // Any rest of an earlier case is used up by a full notch back and forth.
        int start = list.firstRow;
        SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.first)), 0);
        if (c.second != 0)
            SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.second)), 0);
        EXPECT_EQ(list.firstRow - start, c.moved);
        // Balance the half notch so the next case starts without a rest.
        if (c.second == 0 && c.first == -60)
            SendMessageW(list.hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(60)), 0);
    }
    EXPECT_EQ(list.firstColumn, 0) << "the vertical layout never scrolls sideways";
    PlvList::ScrollToRow(list, 0);
    SendMessageW(list.hwnd, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(list.firstRow, 1);
    SendMessageW(list.hwnd, WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(list.firstRow, std::min(1 + PlvList::VisibleRows(list), PlvList::MaxFirstRow(list)));
    SendMessageW(list.hwnd, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(list.firstRow, PlvList::MaxFirstRow(list));
    SendMessageW(list.hwnd, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(list.firstColumn, 0);
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0));
    int row = list.firstRow;
    SendMessageW(list.hwnd, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(list.firstRow, row) << "the tilt wheel does nothing in the vertical layout";
}

TEST_F(ListWindowTest, ExitWithTreesQueuedFreesEveryPayloadAndStopsTheWatcher)
{
    Open();
    ASSERT_TRUE(PlvList::WatcherRunning());
    HANDLE watcher = OpenThread(SYNCHRONIZE, FALSE, PlvList::WatcherThreadId());
    ASSERT_NE(watcher, nullptr);
    HWND programs = PlvList::MainView.hwnd;
    ProgramsTree* applied = PlvList::CurrentTree;

    // A pointer that no sender registered is never taken: not applied, not freed.
    ProgramsTree forged;
    ASSERT_TRUE(PostMessageW(programs, PlvList::MsgProgramsScanned, 0, reinterpret_cast<LPARAM>(&forged)));
    PumpFor(100);
    EXPECT_EQ(PlvList::CurrentTree, applied);

    // Trees still queued when the window goes.
    for (int i = 0; i < 5; i++)
        ASSERT_TRUE(PlvPayloads::Post(programs, PlvList::MsgProgramsScanned, 0, SyntheticTree(3)));
    EXPECT_EQ(PlvPayloads::Pending(programs, PlvList::MsgProgramsScanned), 5u);
    const WindowNames names = NamesOfWindows(window_->hwnd);
    DestroyWindow(window_->hwnd);
    EXPECT_EQ(PlvPayloads::Pending(), 0u) << "every payload is freed at teardown; left: " << PendingPayloads(names);
    EXPECT_FALSE(PlvList::WatcherRunning());
    EXPECT_EQ(PlvList::CurrentTree, nullptr);
    EXPECT_FALSE(IsWindow(programs));
    Pump();
    EXPECT_EQ(PlvList::CurrentTree, nullptr) << "no queued tree reached the lists after teardown";
    EXPECT_EQ(WaitForSingleObject(watcher, 0), WAIT_OBJECT_0) << "the watcher thread has ended";
    CloseHandle(watcher);
}

// A sender held until the programs list is being destroyed, after the teardown purged what the
// record held for it: the task markers' reader, whose thread posts its list to the programs list.
struct LateSender {
    static inline HWND list = nullptr;
    static inline HANDLE release = nullptr;
    static inline std::atomic<HANDLE> thread{nullptr};
    static inline bool endedInTheTeardown = false;

    // At the list's WM_DESTROY the window still takes posts: the sender is let go and waited for.
    static LRESULT CALLBACK OnCall(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && call->message == WM_DESTROY && call->hwnd == list && thread.load()) {
            SetEvent(release);
            // A hang guard only: the sender has nothing left to do but post.
            endedInTheTeardown = WaitForSingleObject(thread.load(), 60000) == WAIT_OBJECT_0 && IsWindow(list);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook = nullptr;
    LateSender()
    {
        release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        endedInTheTeardown = false;
        PlvSchedule::SetMarkerReaderForTests([](std::wstring&) {
            HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
            HANDLE none = nullptr;
            if (!thread.compare_exchange_strong(none, self))
                CloseHandle(self);
            WaitForSingleObject(release, 120000);
            return std::vector<std::wstring>{L"plv-timer:lock"};
        });
    }
    ~LateSender()
    {
        if (hook)
            UnhookWindowsHookEx(hook);
        SetEvent(release);
        if (HANDLE held = thread.exchange(nullptr)) {
            WaitForSingleObject(held, 60000);
            CloseHandle(held);
        }
        PlvSchedule::SetMarkerReaderForTests({});
        CloseHandle(release);
        list = nullptr;
    }
};

TEST_F(ListWindowTest, APayloadPostedWhileTheListsAreDestroyedIsFreedNotKept)
{
    LateSender sender;
    Open();
    // Another refresh's thread may still be reading: the held one starts once it is done.
    ASSERT_TRUE(PumpUntil(
        [] {
            PlvSchedule::RefreshTaskList();
            return LateSender::thread.load() != nullptr;
        },
        20000))
        << "the task markers' reader never started";
    LateSender::list = PlvList::MainView.hwnd;
    sender.hook = SetWindowsHookExW(WH_CALLWNDPROC, LateSender::OnCall, nullptr, GetCurrentThreadId());
    ASSERT_NE(sender.hook, nullptr);

    const WindowNames names = NamesOfWindows(window_->hwnd);
    DestroyWindow(window_->hwnd);
    ASSERT_TRUE(LateSender::endedInTheTeardown) << "the sender did not post while the list was destroyed";
    EXPECT_EQ(PlvPayloads::Pending(), 0u) << "left: " << PendingPayloads(names);
}

} // namespace

namespace {

// Sum of colour differences over the left part of a row (its icon) between two paintings.
long IconDifference(const std::vector<COLORREF>& a, const std::vector<COLORREF>& b, int width, const RECT& row)
{
    long sum = 0;
    for (int y = std::max(0L, row.top); y < row.bottom; y++) {
        for (int x = std::max(0L, row.left); x < std::min(row.left + 48, static_cast<LONG>(width)); x++) {
            COLORREF p = a[static_cast<size_t>(y) * width + x], q = b[static_cast<size_t>(y) * width + x];
            sum += std::abs(GetRValue(p) - GetRValue(q)) + std::abs(GetGValue(p) - GetGValue(q)) +
                   std::abs(GetBValue(p) - GetBValue(q));
        }
    }
    return sum;
}

std::vector<COLORREF> PaintedPixels(ListView& list, int width, int height)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    PlvList::Paint(list, memory);
    std::vector<COLORREF> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[static_cast<size_t>(y) * width + x] = GetPixel(memory, x, y);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

} // namespace

TEST_F(ListWindowTest, IconsArrivingAfterTheTreeFillInTheirRowsAndRepaintOnlyThose)
{
    Open();
    // The watcher's own icons for the real Start menu are taken first.
    ASSERT_TRUE(PumpUntil([] { return PlvPayloads::Pending(PlvList::MainView.hwnd) == 0; }, 20000));
    SHFILEINFOW info = {};
    ASSERT_TRUE(SHGetFileInfoW(L"file.exe", FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    const int generic = info.iIcon;
    ASSERT_TRUE(SHGetFileInfoW(L"folder", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                               SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES));
    const int folderIcon = info.iIcon;
    ASSERT_NE(generic, folderIcon);
    ProgramsTree* tree = SyntheticTree(3);
    for (ListItem& row : tree->root.children)
        row.iconIndex = generic;
    PlvList::ApplyProgramsTree(tree);
    ListView& list = PlvList::MainView;
    ASSERT_EQ(PlvList::RowCount(list), 3);
    PumpFor(100);

    RECT client = {};
    GetClientRect(list.hwnd, &client);
    ASSERT_GT(client.right, 0);
    std::vector<COLORREF> before = PaintedPixels(list, client.right, client.bottom);

    auto icons = std::make_unique<ProgramsView::ProgramIcons>();
    icons->paths = {tree->root.children[1].path};
    icons->icons = {folderIcon};
    icons->newestTimes = {0};
    ValidateRect(list.hwnd, nullptr);
    ASSERT_TRUE(PlvPayloads::Post(list.hwnd, PlvList::MsgProgramIcons, 0, std::move(icons)));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, list.hwnd, PlvList::MsgProgramIcons, PlvList::MsgProgramIcons, PM_REMOVE));
    DispatchMessageW(&msg);

    EXPECT_EQ(PlvList::CurrentTree->root.children[1].iconIndex, folderIcon);
    EXPECT_EQ(PlvList::CurrentTree->root.children[0].iconIndex, generic);
    RECT dirty = {};
    GetUpdateRect(list.hwnd, &dirty, FALSE);
    RECT row1 = PlvList::RowRect(list, 1);
    EXPECT_TRUE(EqualRect(&dirty, &row1)) << "only the row whose icon arrived is painted again";

    std::vector<COLORREF> after = PaintedPixels(list, client.right, client.bottom);
    EXPECT_GT(IconDifference(before, after, client.right, row1), 0) << "the row shows its own icon now";
    EXPECT_EQ(IconDifference(before, after, client.right, PlvList::RowRect(list, 0)), 0);
    EXPECT_EQ(IconDifference(before, after, client.right, PlvList::RowRect(list, 2)), 0);
}
