// Files dropped onto the floating menu's programs list become extra items of its top list: at the
// row they were dropped on, never among the group rows leading the list, and from another
// program's real OLE drag as well.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "listview/DragDrop.h"
#include "listview/FileDrop.h"
#include "listview/LeadingRows.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/Arrange.h"

#include "MenuFixture.h"
#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace PlvTestSupport;

namespace {

// The tests here build a real main window on their own thread with OpenWithLeadingGroup, so their
// waits have to pump messages: a thread that merely slept would neither take the rebuilt rows nor
// answer a drag. TearDown runs even when an assertion ends SetUp or a test early, so the cleanup
// belongs there.
class FileDropWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Drop targets and drags need OleInitialize on the thread; CoInitializeEx alone is not
        // enough. The result is kept because only a successful call, S_FALSE included, may be
        // paired with OleUninitialize.
        com_ = OleInitialize(nullptr);
        ResetProgramKey();
        PlvFixture::Clear();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", 0));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        // The window goes first: its class cannot be unregistered while a window of it exists, and
        // OLE has to outlive the drop targets registered for it.
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::Clear();
        ResetProgramKey();
        if (SUCCEEDED(com_))
            OleUninitialize();
    }

    // The floating menu with the group "Pair" (C, A) leading its programs list, then
    // "End of Groups", then B and D.
    void OpenWithLeadingGroup()
    {
        // The shortcuts are made before the window, so that its first read of the programs already
        // finds them.
        const std::wstring user = PlvFixture::UserRoot();
        for (const wchar_t* name : {L"PlvFx A.lnk", L"PlvFx B.lnk", L"PlvFx C.lnk", L"PlvFx D.lnk"})
            ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\" + name));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
        // The whole answer is compared, so a further line or another group id fails here and not
        // later in a test that counts on this layout.
        ASSERT_EQ(RunTest(L"progroups group Pair - \"PlvFx C.lnk\" \"PlvFx A.lnk\"", 0),
                  (std::vector<std::string>{"grouped=1 id=1 list_found=1"}));
        ListView& list = PlvList::MainView;
        // The command's answer comes before the list is rebuilt, hence the wait. The rows are then
        // Pair at 0, End of Groups at 1, and the ordinary rows from 2 on.
        ASSERT_TRUE(PumpUntil([&] { return RowNamed(list, L"Pair") == 0; }, 20000)) << "the group leads the list";
        ASSERT_EQ(PlvList::Rows(list)[1].kind, KindEndOfGroups);
        ASSERT_EQ(PlvArrange::FirstOrdinaryRow(list), 2);
    }

    // The screen point a quarter down a row of the programs list.
    static POINT RowScreenPoint(int row, bool lowerHalf)
    {
        // With lowerHalf the point lies a quarter above the bottom instead. A row from 40 to 60
        // gives 45 for the upper half and 55 for the lower, both well away from the middle, where
        // a drop changes from before the row to after it.
        RECT rect = PlvList::RowRect(PlvList::MainView, row);
        POINT at = {rect.left + 20, lowerHalf ? rect.bottom - (rect.bottom - rect.top) / 4
                                              : rect.top + (rect.bottom - rect.top) / 4};
        ClientToScreen(PlvList::MainView.hwnd, &at);
        return at;
    }

    // Gives the first row whose path matches without regard to case, or -1. Callers poll it, since
    // a saved extra gets its row only with the next rebuild.
    static int RowWithPath(const std::wstring& path)
    {
        const std::vector<ListItem>& rows = PlvList::Rows(PlvList::MainView);
        for (size_t i = 0; i < rows.size(); i++) {
            if (_wcsicmp(rows[i].path.c_str(), path.c_str()) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Asks the stored extras, not the rows shown, so the answer holds before any rebuild. An extra
    // that names a list of its own does not count: an empty list field stands for the top list.
    static bool IsExtra(const std::wstring& path)
    {
        for (const PlvArrange::Extra& extra : PlvArrange::ReadExtras()) {
            if (_wcsicmp(extra.path.c_str(), path.c_str()) == 0 && extra.list.empty())
                return true;
        }
        return false;
    }

    // Starts as a failure, so TearDown uninitializes OLE only after SetUp has really initialized
    // it.
    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
    // Destroyed with the fixture, after TearDown has taken the window down, so the dropped files
    // exist as long as rows may point to them.
    TempFolder files_;
};

// Calls the drop handler directly with screen points, without a drag, to check the row each drop
// picks: a leading row is moved on to the first ordinary one, the lower half of the last row means
// the end.
TEST_F(FileDropWindowTest, FilesDroppedOnALeadingRowLandAtTheFirstOrdinaryRowAndEndTheUndo)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLeadingGroup());
    // The window and its programs list are drop targets from their creation.
    auto* probe = new PlvDragDrop::StripTarget(nullptr, nullptr, nullptr);
    // A second registration must fail, which shows that the window has a target already. Should it
    // succeed, it is revoked at once, so the probe does not stay behind as the target.
    for (HWND target : {window_->hwnd, PlvList::MainView.hwnd}) {
        HRESULT again = RegisterDragDrop(target, probe);
        EXPECT_EQ(again, DRAGDROP_E_ALREADYREGISTERED);
        if (SUCCEEDED(again))
            RevokeDragDrop(target);
    }
    probe->Release();

    const std::wstring first = files_.Path() + L"\\Dropped one.txt";
    const std::wstring last = files_.Path() + L"\\Dropped two.txt";
    for (const std::wstring& path : {first, last}) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    // Gives each of the three undo stores a record before the drop, so the checks after it ask
    // whether the drop ended them.
    PlvArrange::KeepOrderForUndo({});
    PlvLeftUser::KeepUndo({});
    PlvTabs::KeepUndo({});

    const POINT onGroup = RowScreenPoint(0, false);
    PlvArrange::OnFilesDropped({first}, POINTL{onGroup.x, onGroup.y});
    // Checked without a wait: the extra is stored before OnFilesDropped returns, and only its row
    // comes later.
    ASSERT_TRUE(IsExtra(first));
    EXPECT_FALSE(PlvArrange::CanUndoOrderMove()) << "the drop is an edit: older moves are no longer undone";
    EXPECT_FALSE(PlvLeftUser::HasUndo());
    EXPECT_FALSE(PlvTabs::HasUndo());
    ListView& list = PlvList::MainView;
    ASSERT_TRUE(PumpUntil([&] { return RowWithPath(first) >= 0; }, 20000)) << "the rebuild shows the extra";
    // The upper half of row 0 would mean index 0, but Pair and End of Groups hold 0 and 1, so the
    // file lands at 2 and pushes the former row 2 to 3.
    EXPECT_EQ(RowWithPath(first), 2) << "right after End of Groups";
    EXPECT_EQ(RowNamed(list, L"Pair"), 0) << "the head stays as it was";

    // Counted again after the first drop. If there are now 5 rows, the point lies in row 4, the
    // new file goes to index 5, and the count checked below is 6.
    const int rows = PlvList::RowCount(list);
    const POINT below = RowScreenPoint(rows - 1, true);
    PlvArrange::OnFilesDropped({last}, POINTL{below.x, below.y});
    ASSERT_TRUE(PumpUntil([&] { return RowWithPath(last) >= 0; }, 20000));
    EXPECT_EQ(RowWithPath(last), PlvList::RowCount(list) - 1) << "the lower half of the last row: the end";
    EXPECT_EQ(RowWithPath(first), 2);

    // A shown collection takes no extras.
    const std::wstring third = files_.Path() + L"\\Dropped three.txt";
    HANDLE file = CreateFileW(third.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // PlaceKey is shared by the whole process, so it is set for this one call and cleared before
    // the check, which may fail without leaving it set.
    PlvList::PlaceKey = L"g1";
    PlvArrange::OnFilesDropped({third}, POINTL{onGroup.x, onGroup.y});
    PlvList::PlaceKey.clear();
    EXPECT_FALSE(IsExtra(third));
}

// Where another program's window can stand beside the menu without covering it.
POINT BesideTheMenu(HWND main)
{
    // Tries the right side, then the left, then below. With a screen 1024 wide and a menu ending
    // at 800, 950 fits and x is 820. A window 120 wide put at left - 140 ends 20 short of the
    // menu.
    RECT rect = {};
    GetWindowRect(main, &rect);
    const int width = GetSystemMetrics(SM_CXSCREEN);
    if (rect.right + 150 <= width)
        return {rect.right + 20, rect.top + 20};
    if (rect.left >= 150)
        return {rect.left - 140, rect.top + 20};
    return {rect.left + 20, rect.bottom + 20};
}

// A helper process is the drag source and the real mouse carries the file over. The helper's exit
// code is the drop effect its drag ended with, so both sides of the drop are checked.
TEST_F(FileDropWindowTest, AnotherProgramsFileDragReleasedOverTheListMakesAnExtra)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLeadingGroup());
    const std::wstring path = files_.Path() + L"\\Dragged in.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    const POINT corner = BesideTheMenu(window_->hwnd);
    std::wstring command = L"\"" + BuiltProgram(L"plv_drag_file.exe") + L"\" \"" + path + L"\" " +
                           std::to_wstring(corner.x) + L" " + std::to_wstring(corner.y);
    STARTUPINFOW startup = {sizeof(startup)};
    PROCESS_INFORMATION helper = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The process handle stays open for the wait and the exit code.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &helper));
    CloseHandle(helper.hThread);
    HWND source = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (source = FindWindowW(L"PlvDragFile", nullptr)) && IsWindowVisible(source); },
                          10000));
    PumpFor(300);

    const POINT from = {corner.x + 60, corner.y + 60};
    const POINT to = RowScreenPoint(PlvList::RowCount(PlvList::MainView) - 1, true);
    ASSERT_TRUE(PlvMainWindowTest::RunXdotool(PlvMainWindowTest::MouseDownAndMove(from, to) +
                                              L" sleep 0.3 mouseup 1"));
    // The wait polls with a zero timeout between pumps: OLE delivers the other process's drag
    // calls through this thread's messages, and a blocking wait would stop the very drag it waits
    // for.
    const bool ended = PumpUntil([&] { return WaitForSingleObject(helper.hProcess, 0) == WAIT_OBJECT_0; }, 20000);
    DWORD exitCode = 0;
    GetExitCodeProcess(helper.hProcess, &exitCode);
    // The helper is ended and its handle closed before the assertion, which would otherwise leave
    // the test with the process still running.
    if (!ended)
        TerminateProcess(helper.hProcess, 1);
    CloseHandle(helper.hProcess);
    ASSERT_TRUE(ended) << "the helper's drag did not end";
    EXPECT_EQ(exitCode, static_cast<DWORD>(DROPEFFECT_LINK)) << "the list takes the file as a link";
    EXPECT_TRUE(IsExtra(path)) << "extras lists the dragged path";
    std::vector<std::string> lines = RunTest(L"extras", 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("extra id=", 0) == 0 && line.find("path=" + Printable(path)) != std::string::npos;
    })) << Joined(lines);
    EXPECT_TRUE(PumpUntil([&] { return RowWithPath(path) >= 0; }, 20000)) << "the rebuild shows it";
}

bool pressedOnStart = false;

LRESULT CALLBACK StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN)
        pressedOnStart = true;
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs the program's own drag loop over its own list. The list must refuse the entry, leaving the
// effect, the extras and the row count as if nothing had been dropped.
TEST_F(FileDropWindowTest, AnEntryDraggedOutAndBackOverTheProgramIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLeadingGroup());
    const std::wstring entry = PlvFixture::UserRoot() + L"\\PlvFx B.lnk";
    const int rowsBefore = PlvList::RowCount(PlvList::MainView);
    // The button goes down on a window of this thread beside the menu, so that no row takes the
    // press and the thread's own button state holds it as the drag loop reads it; the drag then
    // crosses the programs list and is released over its last row.
    const POINT corner = BesideTheMenu(window_->hwnd);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = StartWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"PlvDragOutStart";
    RegisterClassW(&wc);
    // A borderless popup is all client area, so the press at 60, 60, the middle of the 120 square,
    // reaches StartWindowProc. Topmost keeps other windows from covering it.
    HWND start = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, corner.x, corner.y, 120,
                                 120, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(start);
    PumpFor(300);
    pressedOnStart = false;
    const POINT from = {corner.x + 60, corner.y + 60};
    const POINT to = RowScreenPoint(rowsBefore - 1, true);
    // The script goes on while the test continues. Its two sleeps hold the button for about 800 ms
    // after the move, and the 2 pixel step between them gives the drag loop a fresh move over the
    // row.
    ASSERT_TRUE(PlvMainWindowTest::RunXdotool(PlvMainWindowTest::MouseDownAndMove(from, to) + L" sleep 0.3 mousemove " +
                                              std::to_wstring(to.x + 2) + L" " + std::to_wstring(to.y) +
                                              L" sleep 0.5 mouseup 1"));
    ASSERT_TRUE(PumpUntil([] { return pressedOnStart; }, 5000)) << "the press never came";
    // A start value that is no answer, so the zero checked below must have been written by
    // DragOut. The 600 ms bound leaves some of the 800 for the time before the clock starts.
    DWORD effect = 1234;
    const ULONGLONG begun = GetTickCount64();
    EXPECT_TRUE(PlvDragDrop::DragOut(window_->hwnd, entry, &effect, false));
    const ULONGLONG took = GetTickCount64() - begun;
    DestroyWindow(start);
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    EXPECT_GE(took, 600u) << "the drag followed the button until its release";
    EXPECT_EQ(effect, 0u) << "nothing took the entry";
    EXPECT_FALSE(PlvDragDrop::DraggingOut());
    // A wrongly accepted drop would show its row only after a rebuild, so the list gets time for
    // one before the counts are compared.
    PumpFor(500);
    EXPECT_TRUE(PlvArrange::ReadExtras().empty()) << "the programs list refused its own entry";
    EXPECT_EQ(PlvList::RowCount(PlvList::MainView), rowsBefore);
}

// DragOutUnhooked takes the pop-up hook away for the drag and decides afterwards whether to set it
// again. The three calls cover shown, hidden and closed pop-ups.
TEST_F(FileDropWindowTest, ThePopupHookComesBackAfterADragOutOnlyForShownPopups)
{
    ASSERT_NO_FATAL_FAILURE(OpenWithLeadingGroup());
    PlvList::OpenPopup(PlvList::MainView, 0);
    ASSERT_EQ(PlvList::PopupStack.size(), 1u) << "the group opens its members";
    ASSERT_TRUE(PlvList::PopupHook);
    // No data object for an empty path: the drag ends at once, the hook around it all the same.
    PlvList::DragOutUnhooked(L"", false);
    EXPECT_TRUE(PlvList::PopupHook) << "open pop-ups keep their hook";
    PlvList::PopupsHidden = true;
    PlvList::DragOutUnhooked(L"", false);
    EXPECT_FALSE(PlvList::PopupHook) << "hidden pop-ups get none";
    // Reset before the last call, so that the empty stack alone, not the hidden flag, is the
    // reason for having no hook.
    PlvList::PopupsHidden = false;
    PlvList::ClosePopups(1);
    PlvList::DragOutUnhooked(L"", false);
    EXPECT_FALSE(PlvList::PopupHook) << "no pop-ups, no hook";
}

} // namespace
