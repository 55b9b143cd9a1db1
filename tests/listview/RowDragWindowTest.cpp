// The row drag between the lists inside a main window made in the test process, driven by mouse
// messages sent to the lists with the pointer put where they say: what a drop writes, where the
// drop targets lie, and that a cancelled or refused drag writes nothing.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Theme.h"
#include "base/Payloads.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "listview/GroupDrag.h"
#include "listview/LeadingRows.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/RowDrag.h"
#include "listview/Scroll.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "panels/WinFolders.h"
#include "programs/Arrange.h"
#include "programs/ItemKeys.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvLeftUser::Row;

namespace {

// Failure texts in the order they were reported. Collect is passed as a plain function and cannot
// reach a fixture member, so the list stands at namespace scope. SetUp empties it, which lets a
// test compare its whole content, not just the last text.
std::vector<std::wstring> boxes;

// SetUp hands this to PlvLeftPanel::SetShowFailure and TearDown takes it back with null. The text
// is copied at once, so the caller's buffer need not outlive the call.
void Collect(const wchar_t* text)
{
    boxes.push_back(text);
}

// The rectangle is in the list's client coordinates and the pointer needs screen ones, hence the
// conversion. The point holds only until the rows are laid out anew, so tests ask for it again
// after anything that may rebuild or scroll the list.
POINT ScreenCentre(const ListView& list, int row)
{
    RECT rect = PlvList::RowRect(list, row);
    POINT point = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(list.hwnd, &point);
    return point;
}

// Mouse messages carry a point in the receiving window's own client coordinates, 16 bits for each
// axis. A window with the capture may get a point outside itself: with its left edge at 300 and
// the pointer at 290, x is -10 and travels as 0xFFF6. The point comes in by value, so the caller's
// screen point is unchanged.
LPARAM ClientParam(HWND window, POINT screen)
{
    ScreenToClient(window, &screen);
    return MAKELPARAM(screen.x, screen.y);
}

// The window that gets the mouse at a screen point: the capture holder, else the window there.
HWND MouseWindow(POINT screen)
{
    // During a drag the source list holds the capture, so a move over another list must still go
    // to the source, as real input would. GetCapture sees only windows of the calling thread, so
    // the tests have to run on the thread that made the window.
    HWND capture = GetCapture();
    return capture ? capture : WindowFromPoint(screen);
}

// The pointer is put on the row before the message goes out, so that a handler asking for the
// cursor position and one reading the message agree. SendMessageW returns after the handler has
// run, so capture, pressedRow and Drag can be checked right after the call.
void Press(const ListView& list, int row, bool right = false)
{
    const POINT at = ScreenCentre(list, row);
    ASSERT_TRUE(SettlePointer(at));
    SendMessageW(list.hwnd, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, right ? MK_RBUTTON : MK_LBUTTON,
                 ClientParam(list.hwnd, at));
}

// No messages are pumped between putting the pointer and telling the move: the server's own
// moves carry no button and would end a press that has not become a drag yet. Wine answers
// GetCursorPos from the X server once the place it was last told is 100 ms old, and the X pointer
// may not have gone there (on a busy machine the handler reads it later than that): the pointer is
// taken as put once it has read right for longer than that, and is put again while it reads wrong.
// The bound only ends a hang; what the pointer read is kept for the failure's message.
void MoveTo(POINT screen, bool right = false)
{
    // Longer than the 100 ms described above, so a reading that stays right for this span cannot
    // come from the remembered place alone. With the pointer last put at 20 ms, the wait ends at
    // the first poll later than 170 ms. A pointer already in place still waits the full span,
    // counted from the start.
    constexpr DWORD ReadFromTheXServerAfterMs = 150;
    const ULONGLONG start = GetTickCount64();
    ULONGLONG putAt = start;
    bool settled = false;
    std::string reads;
    POINT last = {-1, -1};
    // Sleeps between polls and pumps nothing. Adding a message pump here would let in the server's
    // buttonless moves and end the waiting press.
    for (; !settled && GetTickCount64() - start < 60000; Sleep(10)) {
        POINT now = {};
        GetCursorPos(&now);
        // Only changes are recorded, each with the milliseconds since the start, which keeps the
        // failure text short however long the loop runs. The impossible start value -1,-1 makes
        // the first ordinary reading count as a change.
        if (now.x != last.x || now.y != last.y) {
            reads += " " + std::to_string(now.x) + "," + std::to_string(now.y) + "@" +
                     std::to_string(GetTickCount64() - start);
            last = now;
        }
        // One wrong reading starts the wait over: a pointer that read right for 140 ms and then
        // jumped must again stay right for more than 150 ms after it is put back.
        if (now.x != screen.x || now.y != screen.y) {
            PutPointer(screen);
            putAt = GetTickCount64();
        } else {
            settled = GetTickCount64() - putAt > ReadFromTheXServerAfterMs;
        }
    }
    ASSERT_TRUE(settled) << "the pointer did not stay at " << screen.x << "," << screen.y << "; it read" << reads;
    // The receiver is looked up only after the pointer has settled. A single move message goes out
    // for the whole distance, so one call can both turn a press into a drag and mark the target
    // under the point.
    HWND window = MouseWindow(screen);
    SendMessageW(window, WM_MOUSEMOVE, right ? MK_RBUTTON : MK_LBUTTON, ClientParam(window, screen));
}

// Only the message names the point; the pointer itself is not moved. No button remains held after
// the release, so the key state is 0. Without a capture the message goes to whichever window lies
// at the point.
void Release(POINT screen, bool right = false)
{
    HWND window = MouseWindow(screen);
    SendMessageW(window, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, ClientParam(window, screen));
}

// System cursors loaded with a null instance are shared, so the same identifier gives the same
// handle and comparing handles is enough; nothing has to be destroyed. GetCursor tells the cursor
// set last, so a MoveTo has to come first.
bool CursorIs(const wchar_t* id)
{
    return GetCursor() == LoadCursorW(nullptr, id);
}

// Gives each test a prepared registry key, four shortcuts in the user's start menu and, through
// Open, a main window. Groups, collections and further shortcuts are made before Open, so that
// they are there when the window first reads the programs. Locking and pop-ups come after it. The
// lists, the drag state and the caches are process-wide, so what one test leaves behind would
// reach the next.
class RowDragWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // Kept because CoUninitialize may only balance a successful call. S_FALSE, for a thread
        // already initialised, counts as success and needs its own CoUninitialize.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        // The rows are cached in the process, and the tests share one process. Without this a test
        // could read the rows of the test before it instead of the freshly prepared key. The two
        // undo states are dropped for the same reason, since tests assert on whether an undo
        // exists.
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        PlvArrange::ForgetOrderUndo();
        boxes.clear();
        PlvLeftPanel::SetShowFailure(Collect);
        user_ = PlvFixture::UserRoot();
        ASSERT_FALSE(user_.empty());
        // Tests find these rows by name rather than by number, so other entries in the programs
        // list do not disturb them. The folder made below holds one item, which gives the list a
        // row that opens a pop-up.
        for (const wchar_t* name : {L"PlvFx Alpha.lnk", L"PlvFx Beta.lnk", L"PlvFx Gamma.lnk"})
            ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\" + name));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\PlvFx Folder\\Inner.lnk"));
    }
    void TearDown() override
    {
        // The window goes first, while its registry key and the hooks are still in place. A window
        // class can only be unregistered once no window of that class is left, which fixes the
        // order of these two lines.
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        // These hooks are process-wide. A failed ASSERT leaves a test early, before its own reset,
        // so they are taken out here as well; otherwise a refusal set by one test would make later
        // tests fail to write.
        PlvLeftPanel::SetShowFailure(nullptr);
        PlvCollections::SetRefuseWrite(nullptr);
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // Comes back only when the lists are ready to be measured: the rows are stored, the first tree
    // has arrived, the posted work is done and Your Items is visible. The rows are written before
    // the window is created, so that its first layout already shows them.
    void Open(const std::vector<Row>& rows)
    {
        ASSERT_TRUE(PlvLeftUser::WriteRows(rows));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size rather than sized to the programs once they are read.
        window_->fitPending = false;
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
        // Pending also reads zero before any work has been posted. Pumping for a while first gives
        // the new tree's follow-up work a chance to be queued before the count is waited on.
        PumpFor(150);
        // On a busy machine the lists' posted work (icons, a later tree) may still wait: a press taken while
        // it lays the rows out anew would land on another row than the one the test measured.
        ASSERT_TRUE(PumpUntil([] { return PlvPayloads::Pending() == 0; }, 20000)) << "the lists' posted work never ended";
        ASSERT_TRUE(IsWindowVisible(PlvList::ItemsView.hwnd));
    }
    // The screen centre of the Your Items position that shows the slot.
    POINT SlotCentre(int32_t slot) const
    {
        // Entry i is the slot shown at position i, so the search runs backwards from slot to
        // position: were the entries 0 and 2, slot 2 would be found at position 1. Empty slots
        // past the stored rows are listed too, which is how a test with one stored row can aim at
        // slot 2.
        const std::vector<int32_t>& shown = PlvLeftPanel::ShownIndices();
        for (size_t i = 0; i < shown.size(); i++) {
            if (shown[i] == slot)
                return ScreenCentre(PlvList::ItemsView, static_cast<int>(i));
        }
        // ASSERT macros work only in functions that return void, so the failure is added by hand
        // and the point 0,0 is returned; the test carries on but is marked as failed.
        ADD_FAILURE() << "slot " << slot << " is not shown";
        return {};
    }
    // Looked up at each call because a rebuilt tree may move the rows. The result is negative when
    // no row has the name, so tests check it before using it as an index.
    int Programs(const wchar_t* name) const
    {
        return RowNamed(PlvList::MainView, name);
    }
    std::wstring Path(const wchar_t* name) const { return user_ + L"\\" + name + L".lnk"; }
    // A left drag of a programs row from its press into the Your Items slot, released there.
    void DragProgramToSlot(const wchar_t* name, int32_t slot)
    {
        // Checking Drag.active between the move and the release separates the two ways to fail: a
        // press that did not become a drag, and a drop that was not taken.
        const int row = Programs(name);
        ASSERT_GE(row, 0);
        Press(PlvList::MainView, row);
        MoveTo(SlotCentre(slot));
        ASSERT_TRUE(PlvList::Drag.active);
        Release(SlotCentre(slot));
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
    std::wstring user_;
};

// The usual content of slot 0. Its path need not exist, since these tests only look at the stored
// row. A test that opened with Note alone can therefore check for exactly one row to prove that
// nothing was written.
const Row Note = {PlvLeftUser::RowFile, L"Note", L"C:\\nowhere\\Note.txt"};

// Slot 2 lies beyond the one stored row, so the drop has to fill the gap: Note stays at 0, an
// empty slot stands at 1 and Beta lands at 2. That is why at least three rows are expected after a
// single drop.
TEST_F(RowDragWindow, AProgramsRowDroppedOnAnEmptySlotBecomesAFileRowThere)
{
    Open({Note});
    DragProgramToSlot(L"PlvFx Beta", 2);
    EXPECT_FALSE(PlvList::Drag.active);
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].path, Note.path);
    EXPECT_EQ(rows[2].kind, PlvLeftUser::RowFile);
    EXPECT_TRUE(PlvText::EqualsNoCase(rows[2].path, Path(L"PlvFx Beta")));
    EXPECT_TRUE(PlvLeftUser::HasUndo()) << "the move can be undone";
    EXPECT_TRUE(boxes.empty());
}

// Locking does not stop the drag from starting; it only takes its targets away. Drag.active is
// therefore still true, while the cursor shows the refusal and programsDrop stays at -1.
TEST_F(RowDragWindow, WhileLockedNoTargetInsideTakesTheRow)
{
    Open({Note});
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    const int row = Programs(L"PlvFx Alpha");
    Press(PlvList::MainView, row);
    MoveTo(SlotCentre(2));
    ASSERT_TRUE(PlvList::Drag.active);
    EXPECT_TRUE(CursorIs(IDC_NO)) << "over Your Items";
    // The same drag goes on without a new press, so this also shows that moving from one list to
    // the other does not bring a target back.
    MoveTo(ScreenCentre(PlvList::MainView, Programs(L"PlvFx Gamma")));
    EXPECT_TRUE(CursorIs(IDC_NO)) << "over the programs list";
    EXPECT_EQ(PlvList::Drag.programsDrop, -1);
    Release(SlotCentre(2));
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 1u);
    EXPECT_TRUE(PlvArrange::ReadOrder().empty());
}

// The three ways to cancel run one after another in the same window, so each later round also
// proves that the cancel before it left nothing behind that keeps a new press from becoming a
// drag.
TEST_F(RowDragWindow, ACancelledDragWritesNothingAndItsRightReleaseOpensNoMenu)
{
    Open({Note});
    enum Cancel { Escape, RightPress, CaptureLost };
    for (Cancel cancel : {Escape, RightPress, CaptureLost}) {
        SCOPED_TRACE(cancel);
        Press(PlvList::MainView, Programs(L"PlvFx Alpha"));
        MoveTo(SlotCentre(2));
        ASSERT_TRUE(PlvList::Drag.active);
        ASSERT_EQ(PlvList::Drag.leftDrop.index, 2) << "the slot is marked";
        const POINT at = SlotCentre(2);
        switch (cancel) {
        case Escape:
            EXPECT_TRUE(PlvList::CancelOneLevel());
            break;
        case RightPress:
            // The right press goes to the list that holds the capture, with both button masks set,
            // because the left button is still down at that moment.
            SendMessageW(GetCapture(), WM_RBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, ClientParam(GetCapture(), at));
            // Its release is swallowed, so that no item menu opens.
            EXPECT_TRUE(PlvList::IsSwallowedRightUp(WM_RBUTTONUP));
            break;
        case CaptureLost:
            // Giving the capture to another window tells the list with WM_CAPTURECHANGED that it
            // has lost it. Releasing it straight away leaves no holder, so the left release below
            // goes to the window under the point and not to the main window.
            SetCapture(window_->hwnd);
            ReleaseCapture();
            break;
        }
        EXPECT_FALSE(PlvList::Drag.active);
        // After a cancel the left button is still held, and its release arrives later over a slot
        // that was marked a moment ago. It must not be taken as the drop.
        Release(at);
        EXPECT_EQ(PlvLeftUser::ReadRows().size(), 1u);
    }
}

// A left press waiting on a programs row is cancelled by a right press, whose release is
// swallowed; the left release then starts nothing. A press below the rows clears the ticks.
TEST_F(RowDragWindow, ARightPressCancelsAWaitingLeftPressAndAPressOnNoRowClearsTheTicks)
{
    // Set up before the first click, so that each start is recorded from the beginning. The
    // reference below follows the live list, which lets the wait further down see a start that
    // arrives while messages are pumped.
    RecordedStarts starts;
    const std::vector<std::wstring>& started = starts.files;
    Open({Note});
    ListView& programs = PlvList::MainView;
    const int alpha = Programs(L"PlvFx Alpha");
    ASSERT_GE(alpha, 0);

    Press(programs, alpha);
    ASSERT_EQ(programs.pressedRow, alpha) << "the press waits for its release";
    ASSERT_EQ(GetCapture(), programs.hwnd);
    const POINT at = ScreenCentre(programs, alpha);
    SendMessageW(programs.hwnd, WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, ClientParam(programs.hwnd, at));
    EXPECT_EQ(programs.pressedRow, -1);
    EXPECT_EQ(PlvList::Drag.source, nullptr);
    EXPECT_NE(GetCapture(), programs.hwnd);
    EXPECT_TRUE(PlvList::IsSwallowedRightUp(WM_RBUTTONUP)) << "its release opens no menu";
    Release(at);
    // The same press without the right one starts the row: the seam sees one start, not two.
    Press(programs, alpha);
    Release(at);
    EXPECT_TRUE(PumpUntil([&] { return !started.empty(); }, 3000));
    EXPECT_EQ(started.size(), 1u);

    PlvArrange::TickRow(programs, alpha, true, false);
    ASSERT_EQ(PlvArrange::TickedRows(programs), std::vector<int>{alpha});
    RECT client = {};
    GetClientRect(programs.hwnd, &client);
    // Already in client coordinates, so the messages below pack it without conversion. The corner
    // is free only while the rows do not fill the list, and the HitTest check makes the test stop
    // if they ever do.
    const POINT free = {client.right - 4, client.bottom - 4};
    ASSERT_EQ(PlvList::HitTest(programs, free.x, free.y), -1) << "a point below the rows";
    SendMessageW(programs.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(free.x, free.y));
    SendMessageW(programs.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(free.x, free.y));
    EXPECT_TRUE(PlvArrange::TickedRows(programs).empty());
}

TEST_F(RowDragWindow, ARightDragOntoAGroupRowAddsTheEntryAndLeavesNothingOlderToUndo)
{
    // Groups store item keys, not paths. A key is worked out from the path and both start menu
    // roots, so the expected content has to be built the same way as the content given to
    // CreateGroup.
    const std::wstring beta = PlvDefaults::ItemKey(Path(L"PlvFx Beta"), user_, PlvFixture::CommonRoot());
    const std::wstring alpha = PlvDefaults::ItemKey(Path(L"PlvFx Alpha"), user_, PlvFixture::CommonRoot());
    std::wstring id;
    ASSERT_TRUE(PlvArrange::CreateGroup(L"PlvFx Tools", L"", {beta}, L"", L"", -1, id));
    Open({Note});
    const int group = Programs(L"PlvFx Tools");
    ASSERT_GE(group, 0);

    // A left drag over the group row never marks it.
    Press(PlvList::MainView, Programs(L"PlvFx Alpha"));
    MoveTo(ScreenCentre(PlvList::MainView, group));
    ASSERT_TRUE(PlvList::Drag.active) << "press kept: " << (PlvList::Drag.source == &PlvList::MainView)
                                      << ", capture: " << (GetCapture() == PlvList::MainView.hwnd)
                                      << ", rows now: alpha " << Programs(L"PlvFx Alpha") << ", group "
                                      << Programs(L"PlvFx Tools") << " (were " << group << ")";
    EXPECT_EQ(PlvList::Drag.groupDrop, -1);
    // Ends the left drag before the right press below, which has to begin from a clean drag state.
    // The left drag is the counterpart to what follows: the same row over the same group gives -1
    // here and the group's row number with the right button.
    EXPECT_TRUE(PlvList::CancelOneLevel());

    // A move of the left panel first, which the group edit must not let Undo Last Move revert.
    PlvLeftUser::KeepUndo({Note, Note});
    PlvArrange::KeepOrderForUndo({});
    Press(PlvList::MainView, Programs(L"PlvFx Alpha"), true);
    MoveTo(ScreenCentre(PlvList::MainView, group), true);
    ASSERT_TRUE(PlvList::Drag.active) << "a right drag of a draggable row stays inside";
    EXPECT_EQ(PlvList::Drag.groupDrop, group);
    Release(ScreenCentre(PlvList::MainView, group), true);
    EXPECT_FALSE(PlvList::Drag.active);
    EXPECT_FALSE(PlvList::IsSwallowedRightUp(WM_RBUTTONUP)) << "a drop leaves no release to swallow";

    PlvArrange::Group stored;
    ASSERT_TRUE(PlvArrange::ReadGroup(id, stored));
    EXPECT_EQ(stored.items, (std::vector<std::wstring>{beta, alpha}));
    // Both undo states were put in place before the drag, so finding them gone shows that the
    // group edit dropped them; without that preparation these two checks would pass whatever the
    // drop did.
    EXPECT_FALSE(PlvLeftUser::HasUndo());
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove());
}

// Adds a collection of three real files. Tests call MakeCollection first, because it fills id_,
// then Open, and then Show or WaitForCollection, since the programs tree arrives while messages
// are pumped.
class ShownCollection : public RowDragWindow {
protected:
    void MakeCollection()
    {
        for (const wchar_t* name : {L"A.txt", L"B.txt", L"C.txt"}) {
            const std::wstring path = temp_.Path() + L"\\" + name;
            // Opened without sharing, so the handle is closed at once; while it was open, other
            // attempts to open the file would fail.
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            CloseHandle(file);
            CollectionSource source;
            source.path = path;
            sources_.push_back(source);
        }
        ASSERT_TRUE(PlvCollections::Create(L"PlvFx Kept", sources_, id_));
    }
    // True once the programs tree holds the collection.
    bool WaitForCollection()
    {
        // CurrentTree is read again at each poll, since a later tree may take the place of the one
        // seen before. It can also still be null, which counts as not there yet.
        return PumpUntil(
            [this] {
                const ProgramsTree* tree = PlvList::CurrentTree;
                return tree && std::find(tree->collectionIds.begin(), tree->collectionIds.end(), id_) !=
                                   tree->collectionIds.end();
            },
            20000);
    }
    void Show()
    {
        ASSERT_TRUE(WaitForCollection());
        // The main list now shows the collection in place of the programs. Three rows, one for
        // each file, confirm that the switch has happened before a test measures any row.
        PlvList::ShowPlace(id_);
        PumpFor(100);
        ASSERT_EQ(PlvList::RowCount(PlvList::MainView), 3);
    }
    // Reads the stored order afresh. It is empty as long as no item has been moved, so an empty
    // result means that nothing was written, not that the collection has no items.
    std::vector<std::wstring> Order()
    {
        Collection collection;
        EXPECT_TRUE(PlvCollections::Read(id_, collection));
        return collection.order;
    }

    TempFolder temp_;
    std::vector<CollectionSource> sources_;
    std::wstring id_;
};

// Tabs\Current follows the place a list row shows: its collection row in Your Items, and the
// "Programs" row of the Windows Folders list back to the programs.
TEST_F(ShownCollection, ACollectionRowAndTheProgramsRowWriteTheCurrentPlace)
{
    // Has to run before Open, because the Your Items row in the next line refers to the collection
    // by id_, which is empty until then.
    MakeCollection();
    Open({Note, {PlvLeftUser::RowCollection, L"PlvFx Kept", id_}});
    ASSERT_TRUE(WaitForCollection());
    auto rowOfKind = [](const ListView& list, int kind) {
        for (int row = 0; row < PlvList::RowCount(list); row++) {
            if (PlvList::RowAt(list, row).kind == kind)
                return row;
        }
        return -1;
    };
    auto click = [](const ListView& list, int row) {
        Press(list, row);
        Release(ScreenCentre(list, row));
    };
    const int collection = rowOfKind(PlvList::ItemsView, KindCollection);
    const int programs = rowOfKind(PlvList::FoldersView, KindProgramsRow);
    ASSERT_GE(collection, 0);
    ASSERT_GE(programs, 0);

    click(PlvList::ItemsView, collection);
    EXPECT_EQ(PlvList::CurrentPlace(), id_);
    EXPECT_EQ(PlvTabs::ReadCurrent(), id_);
    // A value that neither click would write. If it has been replaced afterwards, the click wrote
    // the place; if it is still there, as after the second click on the programs row, nothing was
    // written.
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"marker"));
    click(PlvList::FoldersView, programs);
    EXPECT_TRUE(PlvList::CurrentPlace().empty());
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"");
    // Already on the programs, the row only closes the pop-ups and writes nothing.
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"marker"));
    click(PlvList::FoldersView, programs);
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"marker");
}

TEST_F(ShownCollection, ItsItemsReorderOnlyWhenTheyMove)
{
    MakeCollection();
    Open({Note});
    Show();
    const std::wstring a = sources_[0].path, b = sources_[1].path, c = sources_[2].path;
    // The last argument is an insertion place counted while the item is still in the list. For b
    // at index 1 of a, b, c, both place 1 (before itself) and place 2 (right after itself) give
    // the same order, so neither may store one.
    PlvLeftPanel::ReorderPlaceItem(id_, 1, b, 1);
    PlvLeftPanel::ReorderPlaceItem(id_, 1, b, 2);
    EXPECT_TRUE(Order().empty()) << "dropped on itself or just below";
    PlvLeftUser::KeepUndo({Note});
    // Place 3 is the end of a three-item list, so a goes behind c and the result is b, c, a. This
    // is a real move and must drop the undo kept in the line above.
    PlvLeftPanel::ReorderPlaceItem(id_, 0, a, 3);
    EXPECT_EQ(Order(), (std::vector<std::wstring>{b, c, a}));
    EXPECT_FALSE(PlvLeftUser::HasUndo());
}

TEST_F(ShownCollection, TheLowerHalfOfTheLastRowIsTheEndAndLockingLeavesOnlyTheCollection)
{
    MakeCollection();
    Open({Note});
    Show();
    ListView& list = PlvList::MainView;
    const RECT last = PlvList::RowRect(list, 2);
    // Two points in the same last row, at index 2 of three: near its bottom the insertion place is
    // 3, the end of the list, and near its top it is 2, before the row.
    POINT lower = {(last.left + last.right) / 2, last.bottom - 2};
    ClientToScreen(list.hwnd, &lower);
    POINT upper = {(last.left + last.right) / 2, last.top + 1};
    ClientToScreen(list.hwnd, &upper);

    // The drag state is filled in by hand, so the target functions are tested without mouse
    // messages. placeRow and placeKey describe a row that comes from the shown collection itself.
    // The state is global and has to be reset at the end of the test.
    PlvList::Drag.active = true;
    PlvList::Drag.placeRow = 0;
    PlvList::Drag.placeKey = id_;
    EXPECT_EQ(PlvLeftPanel::ProgramsInsertionAt(lower), 3);
    EXPECT_EQ(PlvLeftPanel::ProgramsInsertionAt(upper), 2);
    PlvList::Drag.rightButton = true;
    EXPECT_EQ(PlvLeftPanel::ProgramsInsertionAt(lower), -1) << "a right drag never reorders";
    PlvList::Drag.rightButton = false;

    // A file the collection does not hold yet. The contrast with sources_ matters: a target is
    // offered for new content, while content the collection already has gives no target.
    const std::wstring fresh = temp_.Path() + L"\\D.txt";
    CloseHandle(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const std::vector<CollectionSource> content = PlvCollections::SourcesForPaths(fresh, false, {});
    EXPECT_EQ(PlvLeftPanel::CollectionTargetAt(lower, content, L""), id_);
    EXPECT_EQ(PlvLeftPanel::CollectionTargetAt(lower, content, id_), L"") << "not into the place it came from";
    EXPECT_EQ(PlvLeftPanel::CollectionTargetAt(lower, sources_, L""), L"") << "it holds them all already";

    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    EXPECT_EQ(PlvLeftPanel::ProgramsInsertionAt(lower), -1);
    // Slot 1 is empty here and would take a drop if the panel were unlocked, so the -1 comes from
    // the lock and not from the point.
    EXPECT_EQ(PlvLeftPanel::LeftDropPlaceAt(SlotCentre(1), nullptr).index, -1);
    EXPECT_EQ(PlvLeftPanel::PopupInsertionAt(lower), -1);
    EXPECT_EQ(PlvLeftPanel::CollectionTargetAt(lower, content, L""), id_) << "a collection still takes a drop";
    PlvList::Drag = RowDrag{};
}

// Such a move touches two stores, the left panel and the collection, so a refusal by the
// collection has to take back the row already written to the left panel. The first half forces
// that refusal; the second repeats the same drag with writing allowed.
TEST_F(ShownCollection, AnItemMovedIntoYourItemsLeavesTheCollectionOrIsPutBack)
{
    MakeCollection();
    Open({Note});
    Show();
    const std::wstring b = sources_[1].path;
    // The collection refuses to let the item go: the left panel is put back.
    PlvCollections::SetRefuseWrite([](const std::wstring&, const wchar_t*) { return true; });
    Press(PlvList::MainView, 1);
    MoveTo(SlotCentre(2));
    ASSERT_TRUE(PlvList::Drag.active);
    ASSERT_EQ(PlvList::Drag.originCollection, id_);
    Release(SlotCentre(2));
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 1u) << "the rows from before are back";
    EXPECT_FALSE(PlvLeftUser::HasUndo()) << "Undo Last Move has nothing to undo";
    EXPECT_EQ(boxes, (std::vector<std::wstring>{
                         L"The collection could not be changed in the registry; nothing was changed."}));
    PlvCollections::SetRefuseWrite(nullptr);

    // Row 1 is again B, as the refused attempt left the collection whole. Now the left panel grows
    // from one row to three (Note, an empty slot, B) and the collection shrinks from three sources
    // to two. No undo is offered, although the left panel changed.
    Press(PlvList::MainView, 1);
    MoveTo(SlotCentre(2));
    Release(SlotCentre(2));
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(PlvText::EqualsNoCase(rows[2].path, b));
    Collection collection;
    ASSERT_TRUE(PlvCollections::Read(id_, collection));
    EXPECT_EQ(collection.sources.size(), 2u) << "the item left the collection";
    EXPECT_FALSE(PlvLeftUser::HasUndo());
}

} // namespace

namespace {

TEST_F(RowDragWindow, AGroupRowDraggedByItsBadgeMovesAmongTheLeadingRows)
{
    std::wstring first, second;
    const std::wstring common = PlvFixture::CommonRoot();
    ASSERT_TRUE(PlvArrange::CreateGroup(L"PlvFx First", L"", {PlvDefaults::ItemKey(Path(L"PlvFx Alpha"), user_, common)},
                                        L"", L"", -1, first));
    ASSERT_TRUE(PlvArrange::CreateGroup(L"PlvFx Second", L"", {PlvDefaults::ItemKey(Path(L"PlvFx Beta"), user_, common)},
                                        L"", L"", -1, second));
    // Writes the order down explicitly, so that the test starts from a known first and second. The
    // entries are the group ids with the prefix that the group order uses.
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:" + first, L"group:" + second}));
    Open({Note});
    ListView& list = PlvList::MainView;
    ASSERT_EQ(Programs(L"PlvFx First"), 0);
    ASSERT_EQ(Programs(L"PlvFx Second"), 1);
    ASSERT_EQ(PlvArrange::LeadingRowCount(list), 2);

    const RECT row = PlvList::RowRect(list, 0);
    const int dpi = PlvList::ListDpi();
    // Six pixels from the row's left edge, scaled to the list's DPI so that the point stays on the
    // badge at other scales. Pressing the badge starts the group's own drag, which is separate
    // from the list's row drag.
    POINT badge = {row.left + PlvList::Scale(6, dpi), (row.top + row.bottom) / 2};
    ClientToScreen(list.hwnd, &badge);
    const RECT below = PlvList::RowRect(list, 1);
    POINT lower = {(below.left + below.right) / 2, below.bottom - 2};
    ClientToScreen(list.hwnd, &lower);

    // Locked, the badge starts nothing; a move less than the drag distance and a release moves
    // nothing.
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    ASSERT_TRUE(SettlePointer(badge));
    EXPECT_FALSE(PlvArrange::BeginRowDrag(list, 0, row.left + PlvList::Scale(6, dpi)));
    ASSERT_TRUE(PlvLeftUser::SetLocked(false));
    SendMessageW(list.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientParam(list.hwnd, badge));
    EXPECT_EQ(GetCapture(), list.hwnd) << "the press on the badge is the group row's";
    MoveTo({badge.x + 1, badge.y});
    EXPECT_EQ(PlvArrange::RowDropIndex(list), -1) << "not started yet";
    Release({badge.x + 1, badge.y});
    // A press and release without a drag counts as a plain click and may have opened the group's
    // pop-up. Closing it keeps it from lying over the rows during the next drag.
    PlvList::ClosePopups(1);
    EXPECT_EQ(PlvArrange::ReadGroupOrder(L""), (std::vector<std::wstring>{L"group:" + first, L"group:" + second}));

    ASSERT_TRUE(SettlePointer(badge));
    SendMessageW(list.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientParam(list.hwnd, badge));
    MoveTo(lower);
    // Insertion places among two leading rows run from 0 to 2, and the lower half of row 1 gives
    // 2. Dropping the first group there puts it behind the second, which is the order checked at
    // the end.
    EXPECT_EQ(PlvArrange::RowDropIndex(list), 2) << "right after the last leading row";
    EXPECT_FALSE(PlvList::Drag.active) << "the list's own row drag stays out of it";
    Release(lower);
    EXPECT_EQ(PlvArrange::RowDropIndex(list), -1);
    EXPECT_EQ(PlvArrange::ReadGroupOrder(L""), (std::vector<std::wstring>{L"group:" + second, L"group:" + first}));
}

} // namespace

namespace {

TEST_F(RowDragWindow, WhileASearchIsShownOnlyItsResultsDrag)
{
    Open({Note});
    PlvList::ShowSearchResults(0, L"PlvFx Gamma", true);
    ASSERT_TRUE(PlvList::SearchResultsShown());
    ListView& results = PlvList::ResultsView;
    // Results arrive while messages are pumped, so the row is waited for by name instead of being
    // expected right after the search is shown.
    ASSERT_TRUE(PumpUntil([&results] { return RowNamed(results, L"PlvFx Gamma") >= 0; }, 5000));

    const int row = Programs(L"PlvFx Alpha");
    Press(PlvList::MainView, row);
    const POINT start = ScreenCentre(PlvList::MainView, row);
    // The first move goes far enough to ask for a drag and is refused with a message. The second
    // repeats the attempt under the same press and must not bring up the message again, which is
    // why boxes has to hold exactly one text.
    MoveTo({start.x + 30, start.y + 30});
    MoveTo({start.x + 40, start.y + 40});
    EXPECT_FALSE(PlvList::Drag.active);
    EXPECT_EQ(boxes, (std::vector<std::wstring>{
                         L"Items cannot be moved while a search is active: the left panel shows its results. Press Esc "
                         L"or click the X above the results to clear the search, then drag again."}))
        << "the refusal is told once";
    EXPECT_NE(GetCapture(), PlvList::MainView.hwnd);
    Release({start.x + 40, start.y + 40});

    // The same kind of drag from the results list is allowed. Its capture belongs to the results,
    // and no second message is added to the one from the refused drag.
    Press(results, RowNamed(results, L"PlvFx Gamma"));
    MoveTo(ScreenCentre(PlvList::MainView, row));
    EXPECT_TRUE(PlvList::Drag.active) << "a search result drags";
    EXPECT_EQ(PlvList::Drag.captureList, &results);
    EXPECT_TRUE(PlvList::CancelOneLevel());
    EXPECT_FALSE(PlvList::Drag.active);
    EXPECT_EQ(boxes.size(), 1u);
}

} // namespace

namespace {

// The list's painting, as WM_PRINTCLIENT gives it, read at a client point.
COLORREF PaintedAt(const ListView& list, POINT client)
{
    // Painting into a bitmap makes the reading independent of windows lying over the list and of
    // paint messages still waiting. The point has to lie in the client area, because GetPixel
    // gives CLR_INVALID outside the bitmap, and that would pass as "not the accent colour".
    RECT rect = {};
    GetClientRect(list.hwnd, &rect);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory DC: a new memory DC starts with a
    // one-pixel monochrome bitmap, and a bitmap made to match it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rect.right, rect.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SendMessageW(list.hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    const COLORREF colour = GetPixel(memory, client.x, client.y);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // before the deletions.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return colour;
}

TEST_F(RowDragWindow, ABottomPanelEntryIsMarkedAndPlacedInYourItems)
{
    Open({Note});
    const Row entry = {PlvLeftUser::RowFile, L"Gamma", Path(L"PlvFx Gamma")};
    const POINT slot = SlotCentre(2);
    const RECT rect = PlvList::RowRect(PlvList::ItemsView, 2);
    // Half of a scaled 6 pixels, so 3 pixels in from the slot's left edge at normal scale, which
    // is where the frame's left side is drawn. The reading taken before any mark shows that the
    // accent colour is not there on its own.
    const int pad = PlvList::Scale(6, PlvList::ListDpi()) / 2;
    const POINT frame = {rect.left + pad, (rect.top + rect.bottom) / 2};
    const COLORREF accent = PlvTheme::WindowPalette().Accent;
    EXPECT_NE(PaintedAt(PlvList::ItemsView, frame), accent);

    EXPECT_FALSE(PlvLeftPanel::MarkEntryTarget(slot, Row{}, true)) << "a space goes nowhere";
    EXPECT_TRUE(PlvLeftPanel::MarkEntryTarget(slot, entry, true));
    EXPECT_TRUE(PlvLeftPanel::DropTargetShown());
    EXPECT_EQ(PaintedAt(PlvList::ItemsView, frame), accent) << "the free slot is framed";
    EXPECT_FALSE(PlvLeftPanel::MarkEntryTarget(slot, entry, false));
    EXPECT_FALSE(PlvLeftPanel::DropTargetShown());
    EXPECT_NE(PaintedAt(PlvList::ItemsView, frame), accent);

    // With writing refused, DropEntry has to return false, report the failure and leave the rows
    // alone. The refusal is lifted before the same drop is tried again, so the growth from one row
    // to three belongs to the second attempt only.
    PlvLeftUser::SetRefuseWrite([] { return true; });
    EXPECT_FALSE(PlvLeftPanel::DropEntry(slot, entry));
    EXPECT_EQ(boxes, (std::vector<std::wstring>{L"The left panel could not be saved in the registry; nothing was changed."}));
    PlvLeftUser::SetRefuseWrite(nullptr);
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 1u);

    EXPECT_TRUE(PlvLeftPanel::DropEntry(slot, entry));
    ASSERT_EQ(PlvLeftUser::ReadRows().size(), 3u);
    EXPECT_EQ(PlvLeftUser::ReadRows()[2].path, entry.path);
    EXPECT_TRUE(PlvLeftUser::HasUndo());
    // The point lies over the programs list. DropEntry serves only Your Items, so it returns false
    // and the count stays at three.
    EXPECT_FALSE(PlvLeftPanel::DropEntry(ScreenCentre(PlvList::MainView, 0), entry)) << "outside Your Items";
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 3u);
}

TEST_F(RowDragWindow, TheInsertionLineLiesBetweenTheProgramsRows)
{
    Open({Note});
    ListView& list = PlvList::MainView;
    const int row = Programs(L"PlvFx Beta");
    // The line is drawn at the boundary between two rows, so the chosen row needs another one
    // above it; row 0 would not show a line between rows.
    ASSERT_GE(row, 1);
    const RECT rect = PlvList::RowRect(list, row);
    const POINT line = {(rect.left + rect.right) / 2, rect.top};
    const COLORREF accent = PlvTheme::WindowPalette().Accent;
    EXPECT_NE(PaintedAt(list, line), accent);
    PlvList::Drag.active = true;
    PlvList::Drag.programsDrop = row;
    EXPECT_EQ(PaintedAt(list, line), accent);
    // Drag is shared by the whole process, and a test that sets it by hand has no release that
    // would end the drag. Left active, it would still be there for the next test.
    PlvList::Drag = RowDrag{};
}

} // namespace

namespace {

TEST_F(ShownCollection, ABottomPanelFileEntryDropsIntoTheShownCollectionOnce)
{
    MakeCollection();
    Open({Note});
    Show();
    const std::wstring fresh = temp_.Path() + L"\\D.txt";
    CloseHandle(CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    const Row entry = {PlvLeftUser::RowFile, L"D", fresh};
    const POINT over = ScreenCentre(PlvList::MainView, 1);
    const COLORREF accent = PlvTheme::WindowPalette().Accent;
    RECT client = {};
    GetClientRect(PlvList::MainView.hwnd, &client);
    // The middle of the lowest pixel line of the client area, which only a frame around the whole
    // list reaches; a mark on the row under the pointer would not colour it.
    const POINT edge = {client.right / 2, client.bottom - 1};

    EXPECT_FALSE(PlvLeftPanel::MarkCollectionTarget(over, Row{}, true)) << "only a file or folder entry";
    EXPECT_TRUE(PlvLeftPanel::MarkCollectionTarget(over, entry, true));
    EXPECT_EQ(PaintedAt(PlvList::MainView, edge), accent) << "the whole list is framed";
    EXPECT_FALSE(PlvLeftPanel::MarkCollectionTarget(over, entry, false));
    EXPECT_NE(PaintedAt(PlvList::MainView, edge), accent);

    // Starts as true on purpose: the refused drop has to set it to false itself, so a function
    // that left it alone would be caught.
    bool added = true;
    EXPECT_FALSE(PlvLeftPanel::DropEntryIntoCollection(SlotCentre(1), entry, &added)) << "not over the list";
    EXPECT_FALSE(added);
    EXPECT_TRUE(PlvLeftPanel::DropEntryIntoCollection(over, entry, &added));
    EXPECT_TRUE(added);
    Collection collection;
    ASSERT_TRUE(PlvCollections::Read(id_, collection));
    EXPECT_EQ(collection.sources.size(), 4u);
    // The drop before this one raised the count from three to four. Offering the same file again
    // must be refused without a message, so boxes stays empty.
    EXPECT_FALSE(PlvLeftPanel::DropEntryIntoCollection(over, entry, &added)) << "it holds the file already";
    EXPECT_TRUE(boxes.empty());
}

} // namespace

namespace {

TEST_F(ShownCollection, AProgramsRowDroppedOnABottomPanelTabJoinsThatCollection)
{
    MakeCollection();
    Open({Note});
    const PlvTabs::PanelRects panel = window_->GetLayout().BottomPanel();
    ASSERT_FALSE(panel.entries.empty()) << "the collection is a tab of the bottom panel";
    // The panel's rectangles are in the main window's client coordinates, so the conversion uses
    // that window and not one of the lists. With a single collection made, the first entry is
    // taken as its tab.
    POINT tab = {(panel.entries[0].left + panel.entries[0].right) / 2,
                 (panel.entries[0].top + panel.entries[0].bottom) / 2};
    ClientToScreen(window_->hwnd, &tab);

    Press(PlvList::MainView, Programs(L"PlvFx Alpha"));
    // The programs list keeps the capture, so it receives this move and finds the tab even though
    // the pointer is over the main window.
    MoveTo(tab);
    ASSERT_TRUE(PlvList::Drag.active);
    EXPECT_NE(PlvList::Drag.bottomTarget, -1);
    EXPECT_TRUE(CursorIs(IDC_ARROW));
    Release(tab);
    PumpFor(100);
    Collection collection;
    ASSERT_TRUE(PlvCollections::Read(id_, collection));
    // Three files plus the dropped shortcut. The new source is added at the end, at index 3, and
    // is stored under the shortcut's own path.
    ASSERT_EQ(collection.sources.size(), 4u);
    EXPECT_TRUE(PlvText::EqualsNoCase(collection.sources[3].path, Path(L"PlvFx Alpha")));
}

} // namespace

namespace {

// The same drag runs twice, locked and then unlocked, so the lock is the only difference between
// the refusal and the move.
TEST_F(RowDragWindow, AYourItemsRowMovesToAnotherSlotUnlessLocked)
{
    const Row other = {PlvLeftUser::RowFile, L"Other", L"C:\\nowhere\\Other.txt"};
    Open({Note, other});
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    Press(PlvList::ItemsView, 0);
    MoveTo(SlotCentre(3));
    ASSERT_TRUE(PlvList::Drag.active);
    EXPECT_TRUE(CursorIs(IDC_NO));
    Release(SlotCentre(3));
    EXPECT_EQ(PlvLeftUser::ReadRows().size(), 2u);

    ASSERT_TRUE(PlvLeftUser::SetLocked(false));
    Press(PlvList::ItemsView, 0);
    MoveTo(SlotCentre(3));
    EXPECT_EQ(PlvList::Drag.leftRow, 0);
    EXPECT_EQ(PlvList::Drag.leftDrop.index, 3);
    EXPECT_TRUE(CursorIs(IDC_ARROW));
    Release(SlotCentre(3));
    const std::vector<Row>& rows = PlvLeftUser::ReadRows();
    // The rows do not close up behind a moved row. From Note, Other the result is an empty slot at
    // 0, Other still at 1, an empty slot at 2 and Note at 3, so there are four rows.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].kind, PlvLeftUser::RowSpace) << "the row left its slot";
    EXPECT_EQ(rows[1].path, other.path);
    EXPECT_EQ(rows[3].path, Note.path);
    EXPECT_TRUE(PlvLeftUser::HasUndo());
}

// The paths of the rows as the registry holds them now (this process's cache left as it is).
std::vector<std::wstring> StoredPaths()
{
    // Reads the registry value directly, since ReadRows could answer from the cache and hide what
    // another process wrote. Lines that do not parse and rows that are neither file nor folder,
    // such as empty slots, are skipped, so the result shows the order of the paths and not their
    // slot numbers. A value that cannot be read gives an empty list.
    std::vector<std::wstring> texts, paths;
    if (!PlvRegistry::ReadMultiString(PlvWinFolders::LeftPanelKey, L"Rows", texts))
        return paths;
    for (const std::wstring& text : texts) {
        Row row;
        if (PlvLeftUser::ParseRow(text, row) && PlvLeftUser::IsFileOrFolder(row))
            paths.push_back(row.path);
    }
    return paths;
}

// Another copy of the program moved a row after this one read the rows; dragging that row one row
// down here is carried onto the stored rows: the row stands once, where this drag put it, in the
// store and on the screen.
TEST_F(RowDragWindow, ARowMovedByAnotherCopyAndDraggedHereStandsOnce)
{
    const std::wstring notepad = L"C:\\windows\\notepad.exe", regedit = L"C:\\windows\\regedit.exe",
                       cmd = L"C:\\windows\\system32\\cmd.exe";
    Open({{PlvLeftUser::RowFile, L"notepad", notepad},
          {PlvLeftUser::RowFile, L"regedit", regedit},
          {PlvLeftUser::RowFile, L"cmd", cmd}});
    // Moves row 1 behind row 3 in the store only. The store now holds regedit, cmd, notepad, while
    // this window still shows notepad, regedit, cmd and measures the drag against that.
    RunTest(L"leftuser move 1 3 after", 0);
    ASSERT_EQ(StoredPaths(), (std::vector<std::wstring>{regedit, cmd, notepad}));

    // Into the lower half of the second row: after regedit, as this window shows the rows.
    RECT second = PlvList::RowRect(PlvList::ItemsView, 1);
    // Three quarters of the way down the second row, in the half that means "after". A point in
    // the upper half would aim before regedit, where notepad already stands in this window.
    POINT below = {(second.left + second.right) / 2, second.top + (second.bottom - second.top) * 3 / 4};
    ClientToScreen(PlvList::ItemsView.hwnd, &below);
    Press(PlvList::ItemsView, 0);
    MoveTo(below);
    ASSERT_TRUE(PlvList::Drag.active);
    Release(below);
    // Notepad has left its stored place at the end and stands behind regedit, where the user saw
    // it dropped. Appending it without taking out the old entry would list it twice.
    EXPECT_EQ(StoredPaths(), (std::vector<std::wstring>{regedit, notepad, cmd}));

    auto shown = [] {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < PlvList::Rows(PlvList::ItemsView).size(); i++) {
            const std::wstring path = PlvLeftPanel::RowPathAt(PlvList::ItemsView, static_cast<int>(i));
            if (!path.empty())
                paths.push_back(path);
        }
        return paths;
    };
    // The rows shown once the window has handled what the drop queued.
    const std::vector<std::wstring> wanted = {regedit, notepad, cmd};
    // The result of the wait is not checked here, because the comparison below fails with both
    // lists printed when the time runs out.
    PumpUntil([&] { return PlvPayloads::Pending() == 0 && shown() == wanted; }, 20000);
    EXPECT_EQ(shown(), wanted);
}

} // namespace

namespace {

TEST_F(RowDragWindow, APopupsEntryReordersThereOrBecomesAnExtraOfTheTopList)
{
    // A second item has to be in the folder before Open, as reordering in the pop-up needs at
    // least two rows.
    ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\PlvFx Folder\\Second.lnk"));
    Open({Note});
    ListView& top = PlvList::MainView;
    const int folder = Programs(L"PlvFx Folder");
    ASSERT_GE(folder, 0);
    PlvList::OpenPopup(top, folder);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    // A plain pointer to a window owned by PopupStack. It is invalid once ClosePopups has removed
    // that pop-up, so the test fetches a new one after opening the folder again.
    ListView* popup = PlvList::PopupStack.back().get();
    ASSERT_EQ(RowNames(*popup), (std::vector<std::wstring>{L"Inner", L"Second"}));
    PumpFor(100);

    // Inner below Second, in the folder's own order.
    const RECT second = PlvList::RowRect(*popup, 1);
    POINT lower = {(second.left + second.right) / 2, second.bottom - 2};
    ClientToScreen(popup->hwnd, &lower);
    Press(*popup, 0);
    MoveTo(lower);
    ASSERT_TRUE(PlvList::Drag.active);
    EXPECT_EQ(PlvList::Drag.sourcePopup, popup);
    EXPECT_EQ(PlvList::Drag.popupDrop, 2);
    Release(lower);
    PumpFor(100);
    const std::vector<PlvArrange::OrderLine> order = PlvArrange::ReadOrder();
    // One move stores a single line, for the moved item only. Its key is the path below the start
    // menu root and its list is the folder that holds it.
    ASSERT_EQ(order.size(), 1u);
    EXPECT_TRUE(PlvText::EqualsNoCase(order[0].key, L"PlvFx Folder\\Inner.lnk"));
    EXPECT_TRUE(PlvText::EqualsNoCase(order[0].list, L"PlvFx Folder"));

    // The rebuilt tree shows the new order; then onto the top list: an extra item there.
    PlvList::ClosePopups(1);
    auto firstInFolder = [this] {
        const ListItem& row = PlvList::RowAt(PlvList::MainView, Programs(L"PlvFx Folder"));
        return row.children.empty() ? std::wstring() : row.children[0].name;
    };
    EXPECT_TRUE(PumpUntil([&] { return firstInFolder() == L"Second"; }, 10000));
    PlvList::OpenPopup(top, Programs(L"PlvFx Folder"));
    ASSERT_EQ(PlvList::PopupStack.size(), 1u);
    popup = PlvList::PopupStack.back().get();
    PumpFor(100);
    const POINT onTop = ScreenCentre(top, Programs(L"PlvFx Alpha"));
    // Copied before the drag, since the pop-up and its rows may be gone by the time the stored
    // extra is compared.
    const std::wstring dragged = PlvList::RowAt(*popup, 0).path;
    ASSERT_TRUE(PlvText::EqualsNoCase(dragged, user_ + L"\\PlvFx Folder\\Second.lnk")) << "the reorder showed";
    Press(*popup, 0);
    MoveTo(onTop);
    ASSERT_TRUE(PlvList::Drag.active);
    EXPECT_GE(PlvList::Drag.programsDrop, 0);
    Release(onTop);
    const std::vector<PlvArrange::Extra> extras = PlvArrange::ReadExtras();
    ASSERT_EQ(extras.size(), 1u);
    EXPECT_EQ(extras[0].path, dragged);
    EXPECT_TRUE(boxes.empty());
}

} // namespace

namespace {

TEST_F(RowDragWindow, InIconViewATileTakesADropBeforeOrAfterByItsHalves)
{
    const Row other = {PlvLeftUser::RowFile, L"Other", L"C:\\nowhere\\Other.txt"};
    Open({Note, other});
    PlvLeftPanel::ToggleIconView();
    PumpFor(100);
    ListView& items = PlvList::ItemsView;
    ASSERT_FALSE(items.cellRects.empty()) << "Your Items shows tiles";
    const RECT tile = PlvList::RowRect(items, 1);
    const int middle = (tile.top + tile.bottom) / 2;
    POINT left = {tile.left + 2, middle}, right = {tile.right - 2, middle};
    ClientToScreen(items.hwnd, &left);
    ClientToScreen(items.hwnd, &right);
    // Both points fall on tile 1, so the index is the same and only the mark tells the halves
    // apart. Tiles stand side by side, so the split is between left and right and not between
    // upper and lower.
    const PlvLeftUser::DropPlace before = PlvLeftPanel::LeftDropPlaceAt(left, nullptr);
    const PlvLeftUser::DropPlace after = PlvLeftPanel::LeftDropPlaceAt(right, nullptr);
    EXPECT_EQ(before.index, 1);
    EXPECT_EQ(before.mark, PlvLeftUser::MarkBefore);
    EXPECT_EQ(after.index, 1);
    EXPECT_EQ(after.mark, PlvLeftUser::MarkAfter);

    // The mark is a bar three pixels wide on the tile's edge.
    const COLORREF accent = PlvTheme::WindowPalette().Accent;
    const POINT leftEdge = {tile.left + 1, middle}, rightEdge = {tile.right - 1, middle};
    // The unmarked colour is kept, so that after the mark has moved to the right edge the left one
    // can be compared with exactly what it was, and not merely checked for being something other
    // than the accent.
    const COLORREF leftBefore = PaintedAt(items, leftEdge);
    ASSERT_NE(leftBefore, accent);
    ASSERT_NE(PaintedAt(items, rightEdge), accent);
    PlvList::Drag.active = true;
    PlvList::Drag.leftDrop = before;
    EXPECT_EQ(PaintedAt(items, leftEdge), accent);
    PlvList::Drag.leftDrop = after;
    EXPECT_EQ(PaintedAt(items, rightEdge), accent);
    EXPECT_EQ(PaintedAt(items, leftEdge), leftBefore) << "only one edge is marked";
    PlvList::Drag = RowDrag{};
}

} // namespace
