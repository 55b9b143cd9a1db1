// A shell folder shown in the programs list of a main window made in the test process, its
// contents given by a fake shell: the read numbers that drop stale results, the burst of changes
// that gives one read, the header's text, the busy cursor, the pop-up folders' reads, the
// Recycle Bin's Delete key and the results another process forges.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Payloads.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "launch/Launch.h"
#include "listview/FolderView.h"
#include "listview/GroupDrag.h"
#include "listview/ItemMenu.h"
#include "listview/Keys.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Results.h"
#include "listview/ResultsHead.h"
#include "listview/Scroll.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "panels/WinFolders.h"

#include "MenuFixture.h"
#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// The shell's answer for each folder path; reads of a held path wait until the test lets them go.
struct FakeFolders : PlvWinFolders::Shell {
    // Guards the containers below: the reads come in on reader threads while the test adds folders
    // and counts reads.
    PlvSync::Lock lock;
    std::map<std::wstring, std::vector<PlvWinFolders::Child>> folders;
    // Paths are only ever added here. A later Hold therefore holds the earlier paths again as
    // well, and only a set event lets them through.
    std::set<std::wstring> held;
    std::vector<std::pair<std::wstring, ULONGLONG>> reads; // path and tick of each read
    std::vector<std::wstring> answered;                     // path of each read that returned
    // A manual-reset event: one SetEvent frees the waiting reads and lets later ones pass too,
    // until the next Hold resets it.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    // The fake is the process's shell for as long as it lives. As a member of the fixture it is
    // destroyed after TearDown, when the window is already gone.
    FakeFolders() { PlvWinFolders::SetShell(this); }
    ~FakeFolders() override
    {
        // Lets held reads go first; closing the event or leaving the object while a reader still
        // waits in Children would pull both away from under it.
        SetEvent(release);
        // Readers still inside finish before the real shell comes back.
        Sleep(100);
        PlvWinFolders::SetShell(nullptr);
        CloseHandle(release);
    }
    void Add(const std::wstring& folder, const std::wstring& name, bool isFolder = false)
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        PlvWinFolders::Child child;
        child.name = name;
        child.path = folder + L"\\" + name;
        child.attributes = isFolder ? SFGAO_FOLDER | SFGAO_FILESYSTEM : SFGAO_FILESYSTEM;
        folders[folder].push_back(child);
    }
    // Must come before the read it is to stop, since Children looks the path up once, on entry.
    void Hold(const std::wstring& path)
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        ResetEvent(release);
        held.insert(path);
    }
    // Counts reads as they begin, while AnsweredOf counts them as they end. Reads begun but not
    // answered are the ones still held, which lets a test act while a reader is inside.
    size_t ReadsOf(const std::wstring& path)
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        size_t count = 0;
        for (const auto& read : reads)
            count += read.first == path;
        return count;
    }
    size_t AnsweredOf(const std::wstring& path)
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        return static_cast<size_t>(std::count(answered.begin(), answered.end(), path));
    }
    // The tick of the newest read of the path, or 0 when there was none.
    ULONGLONG LastReadOf(const std::wstring& path)
    {
        std::lock_guard<PlvSync::Lock> guard(lock);
        ULONGLONG tick = 0;
        for (const auto& read : reads) {
            if (read.first == path)
                tick = read.second;
        }
        return tick;
    }
    // Records the read, waits if the path is held, then answers from the map. The two locked
    // blocks leave the wait itself unlocked; otherwise ReadsOf would block the test thread until
    // the read it watches had ended.
    bool Children(const std::wstring& path, std::vector<PlvWinFolders::Child>& children) override
    {
        bool wait = false;
        {
            std::lock_guard<PlvSync::Lock> guard(lock);
            reads.emplace_back(path, GetTickCount64());
            wait = held.count(path) > 0;
        }
        // The ten seconds bound the wait, so a test that fails before setting the event does not
        // leave the reader stuck.
        if (wait)
            WaitForSingleObject(release, 10000);
        std::lock_guard<PlvSync::Lock> guard(lock);
        answered.push_back(path);
        auto found = folders.find(path);
        // An unknown path is a folder the shell cannot read. A known folder without children is
        // different: it answers true with an empty list.
        if (found == folders.end())
            return false;
        children = found->second;
        return true;
    }
    bool ShowsHiddenItems() override { return false; }
    unsigned WindowsBuild() override { return 19045; }
    bool QueryRecycleBin(uint64_t& count, uint64_t& size) override
    {
        count = size = 0;
        return true;
    }
};

// A shell menu of one entry that records what it was made for and what it was asked to do.
struct FakeMenu : IContextMenu {
    // The first reference belongs to the test, which keeps the object on its stack. A maker adds
    // one for the code it hands the menu to, so a count back at 1 shows that nothing was kept or
    // released twice.
    LONG refs = 1;
    std::vector<std::wstring> paths;
    std::vector<UINT> offsets;      // commands invoked by their offset
    std::vector<std::string> verbs; // commands invoked by their verb

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IContextMenu) {
            *out = static_cast<IContextMenu*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    // Does not delete at zero, because the object was not made with new.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&refs)); }
    // Uses a single command id, first. The 1 in the result is the largest offset used plus one, as
    // the interface asks, so choosing that id means offset 0.
    HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT, UINT first, UINT, UINT) override
    {
        AppendMenuW(menu, MF_STRING, first, L"Fake");
        return MAKE_HRESULT(SEVERITY_SUCCESS, 0, 1);
    }
    HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override
    {
        // lpVerb is either a small number cast to a pointer or a real string. Only the string may
        // be read, so the two are told apart first.
        if (IS_INTRESOURCE(info->lpVerb))
            offsets.push_back(LOWORD(reinterpret_cast<ULONG_PTR>(info->lpVerb)));
        else
            verbs.emplace_back(info->lpVerb);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT) override { return E_NOTIMPL; }
};

const std::wstring Docs = L"C:\\PlvDocs";
const std::wstring Pics = L"C:\\PlvPics";

ListItem FolderRow(const std::wstring& name, const std::wstring& path)
{
    ListItem row;
    row.name = name;
    row.path = path;
    row.isFolder = row.isShellFolder = true;
    return row;
}

// Results posted to the programs list and not taken yet.
size_t ResultsQueued()
{
    // Counts both kinds of result. Zero after a late read means that its result was taken off the
    // queue and not left there.
    return PlvPayloads::Pending(PlvList::MainView.hwnd, ProgramsView::MsgFolderRead) +
           PlvPayloads::Pending(PlvList::MainView.hwnd, ProgramsView::MsgPopupRead);
}

bool CursorIsBusy()
{
    // Sends the message a mouse move over the list would cause, so the list picks its cursor now,
    // wherever the mouse is. System cursors are shared, so comparing the handles is enough.
    SendMessageW(PlvList::MainView.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(PlvList::MainView.hwnd),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    return GetCursor() == LoadCursorW(nullptr, IDC_APPSTARTING);
}

std::wstring HeadWindowText()
{
    wchar_t text[256] = {};
    GetWindowTextW(PlvList::FolderHead().window, text, 256);
    return text;
}

// Opens a main window whose folder contents come from shell_. A test fills shell_, calls Open and
// then usually Show; programs_ remembers the root the list had before any folder was shown, for
// checking that a closed view brings the same one back.
class FolderViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ResetProgramKey();
        PlvLeftUser::ForgetCache();
        PlvFixture::Clear();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        // Puts the Recycle Bin among the Windows Folders rows, where several tests look it up.
        ASSERT_TRUE(PlvWinFolders::WriteChosenIds({L"recyclebin"}));
        // The bin opens in the programs list, not in Explorer.
        ASSERT_TRUE(PlvWinFolders::WriteExplorerIds({}));
        shell_.Add(Docs, L"Letter.txt");
        shell_.Add(Pics, L"Cat.png");
        shell_.Add(Pics, L"Dog.png");
        shell_.Add(Pics, L"Holiday", true);
        shell_.Add(Pics + L"\\Holiday", L"Beach.png");
        shell_.Add(Pics + L"\\Holiday", L"Day2", true);
        shell_.Add(Pics + L"\\Holiday\\Day2", L"Sea.png");
        // Indexing alone makes the entry, so this folder is known and empty, unlike one that
        // cannot be read.
        shell_.folders[L"C:\\PlvEmpty"];
    }
    void TearDown() override
    {
        // The makers and menu platforms set by the tests refer to their local variables, which are
        // gone by now. They are replaced before the window is destroyed, so nothing on the way
        // down can call them.
        ProgramsView::SetShellMenuMaker(nullptr);
        ProgramsViewImpl::SetMenuPlatform({});
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvLeftUser::ForgetCache();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    void Open()
    {
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size: a fit once the programs are read would move the rows under the clicks.
        window_->fitPending = false;
        ASSERT_NE(PlvList::MainView.hwnd, nullptr);
        // The tree is read in the background, and programs_ can only point into it once it has
        // come.
        ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000));
        programs_ = &PlvList::CurrentTree->root;
    }
    // Opens the folder and waits until its read has been taken.
    void Show(const std::wstring& name, const std::wstring& path)
    {
        // Waits for the read to end, so the path must not be held: the read would outlast the five
        // seconds and fail the test.
        ProgramsView::OpenFolderView(FolderRow(name, path));
        ASSERT_TRUE(ProgramsView::FolderViewOpen());
        ASSERT_TRUE(PumpUntil([] { return !ProgramsView::FolderViewReading(); }, 5000));
    }

    HRESULT com_ = E_FAIL;
    FakeFolders shell_;
    std::unique_ptr<MainWindow> window_;
    const ListItem* programs_ = nullptr;
};

} // namespace

// GroupThousands takes the separator as an argument and is checked with fixed text;
// FormatThousands takes it from the user's locale, so its expected text is built from the same
// source.
TEST(FolderViewCount, DigitsAreGroupedByThreesWithTheLocalesSeparator)
{
    struct Case {
        uint64_t n;
        const wchar_t* grouped;
    };
    // The cases sit on both sides of the first separator, 999 and 1000, and include a full leading
    // group, 100000, which must not start with a comma.
    const Case cases[] = {{0, L"0"}, {999, L"999"}, {1000, L"1,000"}, {1234567, L"1,234,567"}, {100000, L"100,000"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProgramsView::GroupThousands(c.n, L","), c.grouped) << c.n;
    // The literals are split after the no-break space because a hex escape takes every hex digit
    // that follows: unsplit, the digits 234 would become part of the character.
    EXPECT_EQ(ProgramsView::GroupThousands(1234567, L"\x00A0"), L"1\x00A0" L"234\x00A0" L"567");

    wchar_t separator[8] = {};
    std::wstring expected = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, separator, 8) ? separator : L",";
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ProgramsView::FormatThousands(999), L"999");
    EXPECT_EQ(ProgramsView::FormatThousands(1000), L"1" + expected + L"000");
    EXPECT_EQ(ProgramsView::FormatThousands(1234567), L"1" + expected + L"234" + expected + L"567");
}

TEST_F(FolderViewTest, OnlyTheLatestFolderIsShownAndTheHeaderCountsItsRows)
{
    Open();
    EXPECT_FALSE(ProgramsView::FolderViewOpen());
    EXPECT_EQ(ProgramsView::FolderHeadText(), L"");

    // Docs is still being read when Pics is opened: its result must not replace Pics'.
    shell_.Hold(Docs);
    // The view opens at once with a header that says it is reading; the rows follow when the read
    // is done.
    ProgramsView::OpenFolderView(FolderRow(L"Docs", Docs));
    EXPECT_EQ(ProgramsView::FolderHeadText(), L"Docs - reading...");
    EXPECT_TRUE(ProgramsView::Busy());
    EXPECT_TRUE(CursorIsBusy());
    EXPECT_TRUE(IsWindowVisible(PlvList::FolderHead().window));
    EXPECT_EQ(HeadWindowText(), L"Docs - reading...");
    ProgramsView::OpenFolderView(FolderRow(L"Pics", Pics));
    ASSERT_TRUE(PumpUntil([] { return !ProgramsView::FolderViewReading(); }, 5000));
    // Docs is let go only after the rows of Pics are in, so its result surely comes last.
    SetEvent(shell_.release);
    // Answered means that the fake has returned, not that the result has reached the window. The
    // pumping after it gives the posted result time to arrive and be turned away.
    ASSERT_TRUE(PumpUntil([&] { return shell_.AnsweredOf(Docs) == 1; }, 5000));
    PumpFor(200);
    // Folders come before files, though Holiday sorts after both file names.
    EXPECT_EQ(RowNames(PlvList::MainView), (std::vector<std::wstring>{L"Holiday", L"Cat.png", L"Dog.png"}));
    EXPECT_EQ(PlvList::MainView.root, ProgramsView::FolderViewItem());
    EXPECT_EQ(ProgramsView::FolderHeadText(), L"Pics - 3 items");
    EXPECT_EQ(HeadWindowText(), L"Pics - 3 items");
    EXPECT_FALSE(ProgramsView::Busy());
    EXPECT_FALSE(CursorIsBusy());
    EXPECT_EQ(ResultsQueued(), 0u) << "the stale result was taken and freed, not kept";

    // Docs is still on the held list, but the event is set, so this read goes straight through.
    Show(L"Docs", Docs);
    EXPECT_EQ(ProgramsView::FolderHeadText(), L"Docs - 1 item");
    Show(L"Nothing", L"C:\\PlvEmpty");
    EXPECT_EQ(ProgramsView::FolderHeadText(), L"Nothing - 0 items");
    EXPECT_EQ(PlvList::RowCount(PlvList::MainView), 0);
    // A folder the shell cannot read shows no rows either.
    Show(L"Gone", L"C:\\PlvGone");
    EXPECT_EQ(ProgramsView::FolderHeadText(), L"Gone - 0 items");
}

// Closes the view while a second read of its folder is under way, then lets the read finish: the
// programs, their rows and the list's old size must stay.
TEST_F(FolderViewTest, TheHeadersCloseMessageLeavesTheViewAndALateReadIsDropped)
{
    Open();
    RECT full = {};
    GetWindowRect(PlvList::MainView.hwnd, &full);
    Show(L"Pics", Pics);
    RECT shown = {};
    GetWindowRect(PlvList::MainView.hwnd, &shown);
    EXPECT_GT(shown.top, full.top) << "the header takes its band off the top of the list";
    EXPECT_EQ(shown.bottom, full.bottom);

    shell_.Hold(Pics);
    ProgramsView::ReadFolderViewAsync();
    // The reader has to be inside the fake before the view closes, or there would be no late
    // result to drop.
    ASSERT_TRUE(PumpUntil([&] { return shell_.ReadsOf(Pics) == 2; }, 5000));
    PlvPayloads::SendCommand(PlvList::MainView.hwnd, PlvList::MsgCloseFolderView);
    EXPECT_FALSE(ProgramsView::FolderViewOpen());
    EXPECT_FALSE(ProgramsView::Busy());
    EXPECT_FALSE(IsWindowVisible(PlvList::FolderHead().window));
    EXPECT_EQ(PlvList::MainView.root, programs_);
    RECT back = {};
    GetWindowRect(PlvList::MainView.hwnd, &back);
    EXPECT_EQ(back.top, full.top);

    // Taken after the close and before the release, so any difference later could only come from
    // the late read.
    const std::vector<std::wstring> before = RowNames(PlvList::MainView);
    SetEvent(shell_.release);
    ASSERT_TRUE(PumpUntil([&] { return shell_.AnsweredOf(Pics) == 2; }, 5000));
    PumpFor(200);
    EXPECT_EQ(ResultsQueued(), 0u);
    EXPECT_EQ(RowNames(PlvList::MainView), before);
    EXPECT_EQ(PlvList::MainView.root, programs_);
    EXPECT_FALSE(ProgramsView::FolderViewOpen());
}

// A change message does not read at once. The read comes a delay after the last message, so ten
// changes about 10 ms apart cost one read and not ten.
TEST_F(FolderViewTest, ABurstOfChangesGivesOneReadAfterTheLast)
{
    Open();
    Show(L"Pics", Pics);
    ASSERT_EQ(shell_.ReadsOf(Pics), 1u);
    ULONGLONG last = 0;
    for (int i = 0; i < 10; i++) {
        PostMessageW(PlvList::MainView.hwnd, ProgramsView::MsgFolderChanged, 0, 0);
        // Taken after each post, so the value left is the tick of the last change, from which the
        // delay is measured.
        last = GetTickCount64();
        PumpFor(10);
    }
    ASSERT_TRUE(PumpUntil([&] { return shell_.ReadsOf(Pics) >= 2; }, 20000));
    // Not before the delay after the last change; later only by what the machine's load adds, which
    // twenty delays leave it.
    const ULONGLONG waited = shell_.LastReadOf(Pics) - last;
    EXPECT_GE(waited, 350u);
    EXPECT_LT(waited, 20 * ProgramsView::FolderChangeDelay);
    // Time for a second read to show itself, should the earlier messages have set off reads of
    // their own.
    PumpFor(800);
    EXPECT_EQ(shell_.ReadsOf(Pics), 2u) << "one read for the whole burst";

    // Without a view the changes read nothing.
    ProgramsView::LeaveFolderView();
    PostMessageW(PlvList::MainView.hwnd, ProgramsView::MsgFolderChanged, 0, 0);
    PumpFor(700);
    EXPECT_EQ(shell_.ReadsOf(Pics), 2u);
}

// Goes through the three ends of a pop-up folder's read: the row is still wanted and opens, its
// pop-up has closed, or the mouse has left it.
TEST_F(FolderViewTest, APopupFolderIsReadOnceAndOpensForTheRowStillWanted)
{
    Open();
    Show(L"Pics", Pics);
    ListView& list = PlvList::MainView;
    const int holiday = RowNamed(list, L"Holiday");
    ASSERT_GE(holiday, 0);
    const std::wstring holidayPath = Pics + L"\\Holiday";

    shell_.Hold(holidayPath);
    // Set by hand in place of a mouse: when the result comes, a pop-up opens only if its row is
    // still the hovered or keyboard row.
    list.hoverRow = holiday;
    ProgramsView::ReadPopupFolderAsync(list, holiday);
    // The hold keeps the first read unfinished, so this second request meets one under way and
    // must not start another.
    ProgramsView::ReadPopupFolderAsync(list, holiday);
    EXPECT_TRUE(ProgramsView::Busy());
    EXPECT_TRUE(CursorIsBusy());
    SetEvent(shell_.release);
    ASSERT_TRUE(PumpUntil([] { return !PlvList::PopupStack.empty(); }, 5000));
    PumpFor(200);
    EXPECT_EQ(shell_.ReadsOf(holidayPath), 1u) << "a row asked twice is read once";
    EXPECT_FALSE(ProgramsView::Busy());
    ListView& popup = *PlvList::PopupStack.back();
    EXPECT_EQ(RowNames(popup), (std::vector<std::wstring>{L"Day2", L"Beach.png"}));

    // The pop-up whose row is being read closes before the result comes: nothing changes.
    const std::wstring dayPath = holidayPath + L"\\Day2";
    // Also resets the event that the first part left set; without that the read would be over
    // before the pop-up could be closed.
    shell_.Hold(dayPath);
    ProgramsView::ReadPopupFolderAsync(popup, RowNamed(popup, L"Day2"));
    ASSERT_TRUE(PumpUntil([&] { return shell_.ReadsOf(dayPath) == 1; }, 5000));
    PlvList::ClosePopups(1);
    SetEvent(shell_.release);
    ASSERT_TRUE(PumpUntil([&] { return shell_.AnsweredOf(dayPath) == 1; }, 5000));
    PumpFor(200);
    EXPECT_EQ(ResultsQueued(), 0u);
    EXPECT_TRUE(PlvList::PopupStack.empty());
    // Looked up through the list's own Holiday row, as the pop-up that showed these children has
    // been closed. Day2 must still count as unread, so that it can be read when next wanted.
    const ListItem& day2 = PlvList::RowAt(list, holiday).children[0];
    EXPECT_EQ(day2.name, L"Day2");
    EXPECT_FALSE(day2.childrenRead);
    EXPECT_TRUE(day2.children.empty());
    EXPECT_FALSE(ProgramsView::Busy());

    // Read for a row the mouse has left: the rows are kept, no pop-up opens.
    ProgramsView::CancelPopupRead();
    // Showing Pics again brings new rows, among them a Holiday whose children have not been read.
    Show(L"Pics", Pics);
    list.hoverRow = -1;
    list.keyboardRow = -1;
    ProgramsView::ReadPopupFolderAsync(list, RowNamed(list, L"Holiday"));
    // The row is looked up by name on each try, and childrenRead marks the result as taken
    // although no pop-up opens.
    ASSERT_TRUE(PumpUntil([&] { return PlvList::RowAt(list, RowNamed(list, L"Holiday")).childrenRead; }, 5000));
    EXPECT_TRUE(PlvList::PopupStack.empty());
}

// The result messages normally come with a payload made in this process. Here another process
// sends the same message numbers with made-up parameters, and the view has to stay as it is.
TEST_F(FolderViewTest, ResultsForgedByAnotherProcessAreIgnored)
{
    Open();
    Show(L"Pics", Pics);
    const std::vector<std::wstring> before = RowNames(PlvList::MainView);
    ASSERT_EQ(before.size(), 3u);
    HWND programs = PlvList::MainView.hwnd;
    for (UINT message : {ProgramsView::MsgFolderRead, ProgramsView::MsgPopupRead}) {
        wchar_t arguments[128];
        swprintf(arguments, 128, L"%llx %x 0 1000",
                 static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(programs)), message);
        // The helper runs as a task while this thread pumps: a message sent from another process
        // is answered only when the receiving thread handles messages, so waiting here without
        // pumping would hang both.
        auto run = RunAsTask([&] {
            return RunProgram(BuiltProgram(L"plv_send_message.exe"), arguments, 20000);
        });
        while (!run.Ended(std::chrono::milliseconds(10)))
            Pump();
        RunResult result = run.get();
        PumpFor(100);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.exitCode, 0u) << std::hex << message;
    }
    EXPECT_TRUE(IsWindow(programs));
    EXPECT_EQ(RowNames(PlvList::MainView), before);
    EXPECT_TRUE(ProgramsView::FolderViewOpen());
}

TEST_F(FolderViewTest, TheWindowsFoldersRowsOpenTheViewAndTheProgramsRowAndEscapeLeaveIt)
{
    Open();
    ListView& folders = PlvList::FoldersView;
    // Found by what the rows are and not by fixed positions; -1 means missing and is ruled out
    // before either is used.
    int bin = -1, programsRow = -1;
    for (int i = 0; i < PlvList::RowCount(folders); i++) {
        if (PlvWinFolders::IsRecycleBin(PlvList::RowAt(folders, i)))
            bin = i;
        if (PlvList::RowAt(folders, i).kind == KindProgramsRow)
            programsRow = i;
    }
    ASSERT_GE(bin, 0);
    ASSERT_GE(programsRow, 0);
    // Added under the path the row itself carries, because the fake matches paths exactly.
    shell_.Add(PlvList::RowAt(folders, bin).path, L"Old.txt");

    PlvList::ActivateRow(folders, bin, false);
    ASSERT_TRUE(ProgramsView::ShowsRecycleBin());
    ASSERT_TRUE(PumpUntil([] { return !ProgramsView::FolderViewReading(); }, 5000));
    EXPECT_EQ(RowNames(PlvList::MainView), std::vector<std::wstring>{L"Old.txt"});
    EXPECT_TRUE(ProgramsView::IsShownFolder(PlvList::RowAt(folders, bin)));
    PlvList::ActivateRow(folders, programsRow, false);
    EXPECT_FALSE(ProgramsView::FolderViewOpen());
    EXPECT_EQ(PlvList::MainView.root, programs_);

    PlvList::ActivateRow(folders, bin, false);
    // The read is not waited for, so Escape's step may also come while the folder is still being
    // read.
    ASSERT_TRUE(ProgramsView::FolderViewOpen());
    EXPECT_TRUE(PlvList::CancelOneLevel());
    EXPECT_FALSE(ProgramsView::FolderViewOpen());
    EXPECT_EQ(PlvList::MainView.root, programs_);
    // With the view gone there is no level left to leave, and the answer says so.
    EXPECT_FALSE(PlvList::CancelOneLevel());
}

// WinKey's answer tells whether the view took the key. Delete is taken in the Recycle Bin even
// when it has nothing to delete, and left alone everywhere else.
TEST_F(FolderViewTest, DeleteIsTakenOnlyInTheRecycleBinAndDeletesNothingUnticked)
{
    Open();
    int menus = 0;
    // Counts the requests for a shell menu. Deleting goes through such a menu, so no request means
    // nothing was deleted.
    ProgramsView::SetShellMenuMaker([&](const std::vector<std::wstring>&) -> IContextMenu* {
        menus++;
        return nullptr;
    });
    EXPECT_FALSE(ProgramsViewImpl::WinKey(VK_DELETE)) << "no view";
    Show(L"Pics", Pics);
    EXPECT_FALSE(ProgramsViewImpl::WinKey(VK_DELETE)) << "another folder";
    EXPECT_FALSE(PlvList::ForwardWinKey(VK_DELETE));

    shell_.Add(PlvWinFolders::RecycleBinPath, L"Old.txt");
    Show(L"Recycle Bin", PlvWinFolders::RecycleBinPath);
    ASSERT_TRUE(ProgramsView::ShowsRecycleBin());
    // The keyboard row alone is not enough: Delete works on ticked rows, and none is ticked here.
    PlvList::MainView.keyboardRow = 0;
    EXPECT_FALSE(ProgramsViewImpl::WinKey(VK_BACK));
    EXPECT_TRUE(ProgramsViewImpl::WinKey(VK_DELETE));
    EXPECT_TRUE(PlvList::ForwardWinKey(VK_DELETE));
    EXPECT_EQ(menus, 0) << "nothing ticked: no shell menu, nothing deleted";
}

TEST_F(FolderViewTest, ARowOfTheViewGetsTheShellsMenuAndItsCommandReadsTheViewAgain)
{
    // Gives the programs list a row for the last part of the test, where the ordinary item menu is
    // opened.
    ASSERT_TRUE(PlvFixture::MakeShortcut(PlvFixture::UserRoot() + L"\\PlvFxOne.lnk"));
    Open();
    Show(L"Pics", Pics);
    FakeMenu menu;
    ProgramsView::SetShellMenuMaker([&](const std::vector<std::wstring>& paths) -> IContextMenu* {
        menu.paths = paths;
        menu.AddRef();
        return &menu;
    });
    // The lambda below holds this by reference, so setting it to 0 later turns the same platform
    // into a menu closed without a choice.
    UINT chosen = ProgramsViewImpl::CmdFirstShell;
    int tracked = 0;
    ProgramsViewImpl::MenuPlatform platform;
    // Stands in for showing the menu, which would otherwise wait for the user. It records how many
    // entries the menu has and returns the choice.
    platform.track = [&](HMENU shown, HWND, POINT) {
        tracked = GetMenuItemCount(shown);
        return chosen;
    };
    ProgramsViewImpl::SetMenuPlatform(platform);

    ListView& list = PlvList::MainView;
    list.keyboardRow = RowNamed(list, L"Dog.png");
    // The menu key: the keyboard row's menu.
    SendMessageW(list.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.hwnd), MAKELPARAM(-1, -1));
    // The position -1, -1 is how Windows marks a context menu asked for by keyboard, so the row
    // comes from keyboardRow and not from the mouse.
    EXPECT_EQ(menu.paths, std::vector<std::wstring>{Pics + L"\\Dog.png"});
    EXPECT_EQ(tracked, 1);
    // The id chosen was the first one given to the shell, which reaches the menu as offset 0.
    EXPECT_EQ(menu.offsets, std::vector<UINT>{0});
    EXPECT_EQ(menu.refs, 1) << "every reference taken was given back";
    // The first read came from Show, the second from the command, which may have changed the
    // folder.
    ASSERT_TRUE(PumpUntil([&] { return shell_.ReadsOf(Pics) == 2 && !ProgramsView::FolderViewReading(); }, 5000));

    // A menu closed without a choice runs nothing and reads nothing.
    chosen = 0;
    ProgramsView::ShellRowMenu(list, RowNamed(list, L"Cat.png"), {10, 10});
    EXPECT_EQ(menu.paths, std::vector<std::wstring>{Pics + L"\\Cat.png"});
    // Still the one offset from the first menu.
    EXPECT_EQ(menu.offsets.size(), 1u);
    PumpFor(200);
    EXPECT_EQ(shell_.ReadsOf(Pics), 2u);

    // The menu key of the programs zone gives the keyboard row the same menu.
    PlvList::KeyboardList = &list;
    // The same menu reached by another way: KeyboardList says which list has the keyboard, and
    // keyboardRow which of its rows.
    list.keyboardRow = RowNamed(list, L"Dog.png");
    EXPECT_TRUE(PlvList::FocusRowMenu());
    EXPECT_EQ(menu.paths, std::vector<std::wstring>{Pics + L"\\Dog.png"});
    EXPECT_EQ(tracked, 1) << "the shell's entries alone";
    EXPECT_EQ(menu.offsets.size(), 1u) << "closed without a choice";

    // Back on the programs, a row gets the item menu again.
    ProgramsView::LeaveFolderView();
    // Emptied so that a path found below could only come from a new request to the shell menu's
    // maker.
    menu.paths.clear();
    list.keyboardRow = 0;
    ASSERT_GT(PlvList::RowCount(list), 0);
    SendMessageW(list.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list.hwnd), MAKELPARAM(-1, -1));
    EXPECT_TRUE(menu.paths.empty());
    EXPECT_GT(tracked, 1) << "the item menu has entries of its own";
}

// A folder row of Your Items and a folder entry of the bottom panel, clicked, show the folder's
// items in the programs list, as the Windows Folders list does.
TEST_F(FolderViewTest, UnderXvfbFolderRowsOfTheLeftAndBottomPanelsShowTheirItemsInTheProgramsList)
{
    // Both entries are stored before Open, so the window finds them when it is built.
    ASSERT_TRUE(PlvLeftUser::WriteRows({{PlvLeftUser::RowFolder, L"Docs", Docs}}));
    std::wstring entry;
    ASSERT_EQ(PlvTabs::AddFileEntry({PlvLeftUser::RowFolder, L"Pics", Pics}, {-1, PlvLeftUser::MarkNone}, &entry),
              PlvTabs::Done);
    Open();
    ListView& items = PlvList::ItemsView;
    ASSERT_GT(PlvList::RowCount(items), 0);
    ASSERT_EQ(PlvList::RowAt(items, 0).path, Docs);
    const RECT row = PlvList::RowRect(items, 0);
    // A point 20 in from the left at half the row's height, in the list's client coordinates; the
    // mouse needs it in screen coordinates.
    POINT at = {row.left + 20, (row.top + row.bottom) / 2};
    ClientToScreen(items.hwnd, &at);
    ASSERT_TRUE(PlvMainWindowTest::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                                              L" click 1"));
    ASSERT_TRUE(PumpUntil([] { return ProgramsView::FolderViewOpen() && !ProgramsView::FolderViewReading(); }, 10000))
        << "the click opened no folder view";
    EXPECT_TRUE(ProgramsView::IsShownFolder(FolderRow(L"Docs", Docs)));
    EXPECT_EQ(RowNames(PlvList::MainView), std::vector<std::wstring>{L"Letter.txt"});

    const MainLayout layout = window_->GetLayout();
    ASSERT_EQ(layout.EntryRects.size(), 1u);
    const RECT& tab = layout.EntryRects[0];
    // The bottom entry is drawn by the main window itself, so its rectangle is converted from that
    // window's client area and not from a list's.
    at = {(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2};
    ClientToScreen(window_->hwnd, &at);
    ASSERT_TRUE(PlvMainWindowTest::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                                              L" click 1"));
    // The view of Docs is open already, so an open view proves nothing here; the wait asks for
    // Pics by name.
    ASSERT_TRUE(PumpUntil(
        [] { return ProgramsView::IsShownFolder(FolderRow(L"Pics", Pics)) && !ProgramsView::FolderViewReading(); },
        10000))
        << "the entry's click opened no folder view";
    std::vector<std::wstring> shown = RowNames(PlvList::MainView);
    // Sorted because this test is about which items are shown and not about their order.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Cat.png", L"Dog.png", L"Holiday"}));
}

TEST_F(FolderViewTest, ARefreshOfTheWindowsFoldersKeepsTheViewOnlyWhileItsRowStaysInThePanel)
{
    Open();
    ListView& folders = PlvList::FoldersView;
    // Searches afresh on each call, since a refresh rebuilds the rows and an index kept from
    // before could be wrong.
    auto binRow = [&] {
        for (int i = 0; i < PlvList::RowCount(folders); i++) {
            if (PlvWinFolders::IsRecycleBin(PlvList::RowAt(folders, i)))
                return i;
        }
        return -1;
    };
    ASSERT_GE(binRow(), 0);
    PlvList::ActivateRow(folders, binRow(), false);
    ASSERT_TRUE(ProgramsView::ShowsRecycleBin());

    // Nothing about the row has changed, so the refresh must not close the view.
    PlvList::RefreshWindowsFolders();
    EXPECT_TRUE(ProgramsView::ShowsRecycleBin()) << "the row is still there";
    ASSERT_TRUE(PlvWinFolders::WriteExplorerIds({L"recyclebin"}));
    PlvList::RefreshWindowsFolders();
    EXPECT_FALSE(ProgramsView::FolderViewOpen()) << "the row now opens in Explorer";
    EXPECT_EQ(PlvList::MainView.root, programs_);

    // Brings the row back to opening in the list, so that the next part closes the view for
    // another reason: the row leaves the panel.
    ASSERT_TRUE(PlvWinFolders::WriteExplorerIds({}));
    PlvList::RefreshWindowsFolders();
    PlvList::ActivateRow(folders, binRow(), false);
    ASSERT_TRUE(ProgramsView::ShowsRecycleBin());
    ASSERT_TRUE(PlvWinFolders::WriteChosenIds({L"documents"}));
    PlvList::RefreshWindowsFolders();
    EXPECT_FALSE(ProgramsView::FolderViewOpen()) << "the row is gone from the panel";
}

TEST_F(FolderViewTest, AFolderSentToExplorerGoesToTheShellAndTheBinsRowsStartNothing)
{
    int starts = 0;
    // Puts the real launcher back even when an assertion returns early. It is declared after
    // starts and so destroyed before it, which keeps the launcher from holding a reference to a
    // variable that is gone.
    struct LaunchSeam {
        ~LaunchSeam() { PlvLaunch::SetPlatform({}); }
    } seam;
    PlvLaunch::Platform platform;
    platform.keysDown = [] { return false; };
    // Counts a start and reports success without starting anything.
    platform.execute = [&](SHELLEXECUTEINFOW&) {
        starts++;
        return true;
    };
    platform.warn = [](HWND, const std::wstring&) {};
    platform.recordRecent = [](const std::wstring&, const std::wstring&) {};
    platform.post = [](HWND, UINT, WPARAM) {};
    PlvLaunch::SetPlatform(platform);
    // Written before Open, so the row is built with opensInExplorer already set.
    ASSERT_TRUE(PlvWinFolders::WriteExplorerIds({L"recyclebin"}));
    Open();
    ListView& folders = PlvList::FoldersView;
    int bin = -1;
    for (int i = 0; i < PlvList::RowCount(folders); i++) {
        if (PlvWinFolders::IsRecycleBin(PlvList::RowAt(folders, i)))
            bin = i;
    }
    ASSERT_GE(bin, 0);
    ASSERT_TRUE(PlvList::RowAt(folders, bin).opensInExplorer);
    PlvList::ActivateRow(folders, bin, false);
    // The start need not have happened when ActivateRow returns, so it is waited for.
    EXPECT_TRUE(PumpUntil([&] { return starts == 1; }, 3000));
    EXPECT_FALSE(ProgramsView::FolderViewOpen());

    shell_.Add(PlvWinFolders::RecycleBinPath, L"Old.txt");
    Show(L"Recycle Bin", PlvWinFolders::RecycleBinPath);
    ASSERT_EQ(PlvList::RowCount(PlvList::MainView), 1);
    PlvList::ActivateRow(PlvList::MainView, 0, false);
    // For the same reason a moment passes before the count is taken as final.
    PumpFor(300);
    EXPECT_EQ(starts, 1) << "a deleted file starts nothing";
}

// Show leaves the folder view only when the window was hidden; calling it for a window already on
// screen must not take away what the user is looking at.
TEST_F(FolderViewTest, EveryShowFromHiddenStartsOnThePrograms)
{
    Open();
    Show(L"Pics", Pics);
    ShowWindow(window_->hwnd, SW_HIDE);
    ASSERT_TRUE(window_->Show());
    Pump();
    EXPECT_FALSE(ProgramsView::FolderViewOpen());
    EXPECT_EQ(PlvList::MainView.root, programs_);
    EXPECT_FALSE(IsWindowVisible(PlvList::FolderHead().window));
    // Shown already: the view opened now stays.
    Show(L"Pics", Pics);
    ASSERT_TRUE(window_->Show());
    EXPECT_TRUE(ProgramsView::FolderViewOpen());
}

// The fake deletes nothing, so the test checks what was asked for: the paths given to the shell
// menu, the verb run on it, and the new read afterwards.
TEST_F(FolderViewTest, DeleteInTheRecycleBinDeletesExactlyTheTickedRowsAndReadsAgain)
{
    Open();
    const std::wstring bin = PlvWinFolders::RecycleBinPath;
    for (const wchar_t* name : {L"A.txt", L"B.txt", L"C.txt", L"D.txt"})
        shell_.Add(bin, name);
    Show(L"Recycle Bin", bin);
    ListView& list = PlvList::MainView;
    ASSERT_EQ(RowNames(list), (std::vector<std::wstring>{L"A.txt", L"B.txt", L"C.txt", L"D.txt"}));
    FakeMenu menu;
    ProgramsView::SetShellMenuMaker([&](const std::vector<std::wstring>& paths) -> IContextMenu* {
        menu.paths = paths;
        menu.AddRef();
        return &menu;
    });

    // A press on a row ticks it alone, Ctrl adds another.
    RECT first = PlvList::RowRect(list, 1);
    // A press and its release as the window itself would get them, at half the height of row 1.
    SendMessageW(list.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.left + 4, (first.top + first.bottom) / 2));
    SendMessageW(list.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(first.left + 4, (first.top + first.bottom) / 2));
    EXPECT_EQ(PlvArrange::TickedRows(list), std::vector<int>{1});
    // The third argument keeps the earlier ticks, as Ctrl does; without it only row 3 would be
    // ticked.
    PlvArrange::TickRow(list, 3, true, false);
    ASSERT_EQ(PlvArrange::TickedRows(list), (std::vector<int>{1, 3}));

    EXPECT_TRUE(ProgramsViewImpl::WinKey(VK_DELETE));
    // Rows 1 and 3 are B.txt and D.txt. A.txt and C.txt must not appear, since they would be
    // deleted as well.
    EXPECT_EQ(menu.paths, (std::vector<std::wstring>{bin + L"\\B.txt", bin + L"\\D.txt"}));
    EXPECT_EQ(menu.verbs, std::vector<std::string>{"delete"});
    EXPECT_EQ(menu.refs, 1);
    // Show made the first read and the deletion the second. All four rows come back from the fake,
    // so ticks carried over by position would be noticed.
    ASSERT_TRUE(PumpUntil([&] { return shell_.AnsweredOf(bin) == 2 && !ProgramsView::FolderViewReading(); }, 5000));
    EXPECT_TRUE(PlvArrange::TickedRows(list).empty()) << "the new rows come unticked";
}

TEST_F(FolderViewTest, ARightClickInTheRecycleBinTicksAnUntickedRowAloneBeforeTheMenu)
{
    Open();
    const std::wstring bin = PlvWinFolders::RecycleBinPath;
    for (const wchar_t* name : {L"A.txt", L"B.txt", L"C.txt"})
        shell_.Add(bin, name);
    Show(L"Recycle Bin", bin);
    ListView& list = PlvList::MainView;
    FakeMenu menu;
    std::vector<int> tickedAtMenu;
    ProgramsView::SetShellMenuMaker([&](const std::vector<std::wstring>& paths) -> IContextMenu* {
        menu.paths = paths;
        // Copied while the menu is being made, which shows that the ticks had changed by then and
        // not after the menu closed.
        tickedAtMenu = PlvArrange::TickedRows(PlvList::MainView);
        menu.AddRef();
        return &menu;
    });
    ProgramsViewImpl::MenuPlatform platform;
    platform.track = [](HMENU, HWND, POINT) { return 0u; };
    ProgramsViewImpl::SetMenuPlatform(platform);

    // Ticks row 0 alone, then the next call adds row 1. The right click on row 2, which is not
    // ticked, must drop both.
    PlvArrange::TickRow(list, 0, false, false);
    PlvArrange::TickRow(list, 1, true, false);
    ProgramsView::ShellRowMenu(list, 2, {10, 10});
    EXPECT_EQ(tickedAtMenu, std::vector<int>{2});
    EXPECT_EQ(menu.paths, std::vector<std::wstring>{bin + L"\\C.txt"});

    // On a ticked row the menu is for all the ticked rows.
    PlvArrange::TickRow(list, 0, true, false);
    ProgramsView::ShellRowMenu(list, 0, {10, 10});
    // Row 0 was added to row 2, so the order is that of ticking, 2 then 0, and the paths follow
    // it: C.txt before A.txt.
    EXPECT_EQ(tickedAtMenu, (std::vector<int>{2, 0}));
    EXPECT_EQ(menu.paths, (std::vector<std::wstring>{bin + L"\\C.txt", bin + L"\\A.txt"}));
    EXPECT_TRUE(menu.offsets.empty() && menu.verbs.empty()) << "closed without a choice";
}
