// The Add Windows Folders dialog: the rows this PC can show with the stored choice ticked, the
// drawn Explorer boxes and their clicks, and what OK, Cancel and refused writes leave in the registry.
#include "panels/ui/WinFoldersDialog.h"
#include "panels/WinFolders.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace PlvDialogTest;
using namespace PlvTestSupport;
using PlvMainWindowTest::WaitFor;

namespace {

using Ids = std::vector<std::wstring>;
// Passed to WhileShown for the dialog and to FindWindowW for the warning box, so both windows must
// carry exactly this text.
const wchar_t Title[] = L"Add Windows Folders";
const wchar_t Key[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";
// What an absent WindowsFolders value stands for, in table order; the tests compare the ticked
// rows with it.
const Ids DefaultIds = {L"desktop", L"thispc", L"controlpanel", L"videos", L"music", L"pictures", L"documents"};

// A value's type and bytes as stored; nullopt when it is absent.
std::optional<std::pair<DWORD, std::string>> Raw(const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    // A value longer than this buffer makes the query fail and is reported like an absent one.
    char data[4096] = {};
    DWORD type = REG_NONE, bytes = sizeof(data);
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    // Keeps the exact byte count, terminators included, so two results are equal when type and
    // bytes both match.
    return std::make_pair(type, std::string(data, bytes));
}

// Stored as REG_MULTI_SZ; null leaves the value absent.
void Store(const wchar_t* name, const Ids* ids)
{
    if (!ids)
        return;
    std::wstring data;
    for (const std::wstring& id : *ids)
        data += id + L'\0';
    // The extra null closes the list; an empty list is stored as this null alone.
    data += L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Key, name, REG_MULTI_SZ, data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The stored list; nullopt when the value is absent.
std::optional<Ids> Stored(const wchar_t* name)
{
    auto raw = Raw(name);
    if (!raw)
        return std::nullopt;
    Ids ids;
    // Views the bytes as wide characters without checking the value's type; Raw gives the type
    // where it matters.
    std::wstring units(reinterpret_cast<const wchar_t*>(raw->second.data()), raw->second.size() / sizeof(wchar_t));
    // Stops at the first empty string or at the end of the data. If the last string has no null,
    // the rest of the data is taken as that string: for twelve units "thispc", 0, "music", the
    // first ends at 6 and the second runs from 7 to 12.
    for (size_t at = 0; at < units.size() && units[at];) {
        size_t end = units.find(L'\0', at);
        if (end == std::wstring::npos)
            end = units.size();
        ids.push_back(units.substr(at, end - at));
        at = end + 1;
    }
    return ids;
}

// Name of the value whose write is to fail, or null to let all writes through. Refuse is a plain
// function with no state of its own, so it reads the name from here. A test sets it before showing
// the dialog and clears it afterwards.
const wchar_t* refusedValue = nullptr;
bool Refuse(const wchar_t* valueName)
{
    return refusedValue && lstrcmpW(valueName, refusedValue) == 0;
}

HWND ListOf(HWND dialog)
{
    return GetDlgItem(dialog, 100);
}

// A copy of the dialog's record, taken while its thread waits in the send.
PlvWinFolders::ChooserState StateOf(HWND dialog)
{
    PlvWinFolders::ChooserState copy;
    // WM_NULL does nothing itself, but the send returns after the dialog's thread has taken it, so
    // that thread is not in the middle of changing the record at that point.
    SendMessageW(dialog, WM_NULL, 0, 0);
    // The dialog keeps a pointer to its record in DWLP_USER. If there is none, the caller gets an
    // empty record, and RowOf then finds no row.
    if (auto* state = reinterpret_cast<PlvWinFolders::ChooserState*>(GetWindowLongPtrW(dialog, DWLP_USER)))
        copy = *state;
    return copy;
}

// Looks for the exact spelling among the listed rows and gives -1 for an id the dialog does not
// show.
int RowOf(HWND dialog, const wchar_t* id)
{
    Ids listed = StateOf(dialog).listedIds;
    auto found = std::find(listed.begin(), listed.end(), id);
    return found == listed.end() ? -1 : static_cast<int>(found - listed.begin());
}

Ids TickedIds(HWND dialog)
{
    Ids ticked;
    Ids listed = StateOf(dialog).listedIds;
    for (size_t row = 0; row < listed.size(); row++) {
        // The list view keeps the check box as a state image number in bits 12 to 15: 1 is
        // unticked and 2 is ticked, so 0x2000 >> 12 = 2 is a ticked row.
        if ((SendMessageW(ListOf(dialog), LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK) >> 12) == 2)
            ticked.push_back(listed[row]);
    }
    return ticked;
}

// Sets the unticked image directly, without a click. The id must be listed: the list view takes
// row -1 to mean all rows.
void Untick(HWND dialog, const wchar_t* id)
{
    LVITEMW item = {};
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.state = INDEXTOSTATEIMAGEMASK(1);
    SendMessageW(ListOf(dialog), LVM_SETITEMSTATE, RowOf(dialog, id), reinterpret_cast<LPARAM>(&item));
}

// The Explorer cell of the row on the screen.
RECT CellOf(HWND dialog, const wchar_t* id)
{
    HWND list = ListOf(dialog);
    int row = RowOf(dialog, id);
    // A row scrolled out of view can be neither clicked nor captured, so it is brought into view
    // before its rectangle is read.
    SendMessageW(list, LVM_ENSUREVISIBLE, row, FALSE);
    RECT cell = {};
    // LVM_GETSUBITEMRECT takes its input in the rectangle it fills: top is the column, here 1 for
    // Explorer, and left is the part wanted.
    cell.top = 1;
    cell.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&cell));
    // Converts both corners from the list's coordinates to the screen's, which the pointer and the
    // screenshot use.
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    return cell;
}

// A real click in the middle of the row's Explorer cell, through the X pointer. The click reaches the
// dialog's queue some time after xdotool ends (on a busy machine, after a button posted later), so a
// row that can open in Explorer is waited for until its box turned. A click on any other row changes
// nothing to wait for: the next click that does comes from the same queue after it.
void ClickExplorerCell(HWND dialog, const wchar_t* id)
{
    const int row = RowOf(dialog, id);
    ASSERT_GE(row, 0) << Printable(id);
    // Taken before the click, because the wait below compares the box with its earlier state.
    const PlvWinFolders::ChooserState before = StateOf(dialog);
    RECT cell = CellOf(dialog, id);
    ASSERT_TRUE(PlvMainWindowTest::ClickAt({(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2}));
    if (!before.canOpenInExplorer[static_cast<size_t>(row)])
        return;
    const bool was = before.opensInExplorer[static_cast<size_t>(row)];
    // The long bound allows for a late click. Since the box must have turned before this returns,
    // the caller can post OK straight afterwards without overtaking the click.
    EXPECT_TRUE(WaitFor([&] { return StateOf(dialog).opensInExplorer[static_cast<size_t>(row)] != was; }, 20000))
        << "the click on the Explorer box of " << Printable(id) << " was not taken";
}

// The pixels of the row's Explorer cell with no row selected or focused, as they are drawn now.
std::vector<COLORREF> CellPixels(HWND dialog, const wchar_t* id)
{
    HWND list = ListOf(dialog);
    LVITEMW none = {};
    // Selection and focus would add their own colours and outline to a cell, so cells of different
    // rows could not be compared. Row -1 clears them on all rows.
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    // Repaints at once, then waits until the result is on the screen, because the pixels are read
    // from the screen and not from the window.
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(PlvMainWindowTest::WaitForPaintOnScreen(list)) << "the list's paint never reached the screen";
    RECT cell = CellOf(dialog, id);
    // One pixel in from each side: the row's edges are not the box's.
    InflateRect(&cell, -1, -1);
    PlvMainWindowTest::Screenshot shot = PlvMainWindowTest::Screenshot::Take(cell, dialog);
    std::vector<COLORREF> pixels;
    // Collected line by line, so two cells of equal size can be compared as whole vectors.
    for (int y = 0; y < shot.Height(); y++)
        for (int x = 0; x < shot.Width(); x++)
            pixels.push_back(shot.At(x, y));
    return pixels;
}

// A cell of one colour has no box drawn in it. No pixels at all count as not uniform, so a failed
// capture is not taken for an empty cell.
bool Uniform(const std::vector<COLORREF>& pixels)
{
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](COLORREF p) { return p == pixels[0]; });
}

// Posts the button press and waits for the window to go, so what follows runs after the dialog has
// closed.
void EndWith(HWND dialog, int button)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    WaitFor([&] { return !IsWindow(dialog); }, 5000);
}

// The warning box shown after the dialog has closed: its text, or empty when none came.
std::wstring AnswerWarning()
{
    HWND box = nullptr;
    WaitFor(
        [&] {
            // The warning has the same title as the chooser, so this is called after EndWith has
            // waited for the chooser to go. The control 0xFFFF is the text of a standard message
            // box.
            box = FindWindowW(L"#32770", Title);
            return box && IsWindowVisible(box) && GetDlgItem(box, 0xFFFF);
        },
        3000);
    // The wait may have run out with no box, or with one that has no text control.
    if (!box || !GetDlgItem(box, 0xFFFF))
        return {};
    std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
    // The box has to be answered, because the call that shows the dialog does not return while it
    // is open.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return text;
}

TEST(ChooserModel, ColumnWidths)
{
    struct Case {
        int client, scrollBar, name, explorer;
    };
    // The Explorer column gets a third of the width but at least 60, and the name column gets the
    // rest less the scroll bar and 4. For 600 and 17 that is 600 - 200 - 17 - 4 = 379; for 150 and
    // 20 a third is 50, so 60 is used and 150 - 60 - 20 - 4 = 66 is left.
    const Case cases[] = {
        {600, 17, 379, 200}, // a third
        {181, 17, 100, 60},  // a third would be below 60
        {150, 20, 66, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        PlvWinFolders::ChooserColumns columns = PlvWinFolders::ChooserColumnWidths(c.client, c.scrollBar);
        EXPECT_EQ(columns.explorer, c.explorer);
        EXPECT_EQ(columns.name, c.name);
    }
}

TEST(ChooserModel, NewExplorerList)
{
    // The three vectors run in parallel, one entry per row, so they must have the same length and
    // order.
    PlvWinFolders::ChooserState state;
    state.listedIds = {L"desktop", L"thispc", L"settings", L"taskmanager", L"recyclebin"};
    state.canOpenInExplorer = {true, true, false, false, true};
    state.opensInExplorer = {false, true, false, false, true};
    struct Case {
        const char* what;
        Ids stored, expected;
    };
    // Stored ids that have a row are dropped and rebuilt from the boxes. In the second case
    // eventviewer and nothing have no row and stay in front in their stored order; desktop is
    // stored but its box is off, so it goes, while thispc and recyclebin follow in row order.
    const Case cases[] = {
        {"ticked rows in row order", {L"recyclebin"}, {L"thispc", L"recyclebin"}},
        {"unlisted ids kept first, a listed tool dropped",
         {L"recyclebin", L"eventviewer", L"taskmanager", L"nothing", L"desktop"},
         {L"eventviewer", L"nothing", L"thispc", L"recyclebin"}},
        {"nothing stored", {}, {L"thispc", L"recyclebin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlvWinFolders::NewExplorerIds(c.stored, state), c.expected);
    }
    // A row that cannot open in Explorer never enters the list, whatever its bit says.
    state.opensInExplorer[2] = true;
    EXPECT_EQ(PlvWinFolders::NewExplorerIds({}, state), (Ids{L"thispc", L"recyclebin"}));
}

class WinFoldersDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        refusedValue = nullptr;
        // The hook is installed for the whole test, but it lets writes through until a test names
        // a value in refusedValue.
        PlvWinFolders::SetRefuseWrite(Refuse);
    }
    void TearDown() override
    {
        PlvWinFolders::SetRefuseWrite(nullptr);
        ResetProgramKey();
    }
    bool Run(const std::function<void(HWND)>& drive)
    {
        // The result is true when OK changed something. It is false after Cancel, after an OK with
        // nothing to write and after a refused write.
        return WhileShown<bool>(Title, [] { return PlvWinFolders::ChooserDialog(nullptr); }, drive);
    }
};

TEST_F(WinFoldersDialogTest, ListsWhatThisPcHasWithTheDefaultsTickedAndDrawsTheExplorerBoxes)
{
    PlvWinFolders::ChooserState opened, afterClicks;
    Ids ticked, tickedAfterClicks;
    int nameWidth = 0, explorerWidth = 0, clientWidth = 0;
    bool binDiffersFromDesktop = false, binBoxDrawn = false, desktopBoxDrawn = false, appsEmpty = false,
         toolEmpty = false, appsStillEmpty = false, toolStillEmpty = false, desktopNowLikeBin = false;
    bool result = Run([&](HWND dialog) {
        if (!dialog)
            return;
        HWND list = ListOf(dialog);
        // Copied before any click, as the reference for what the clicks change.
        opened = StateOf(dialog);
        ticked = TickedIds(dialog);
        RECT client = {};
        GetClientRect(list, &client);
        clientWidth = client.right;
        nameWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0));
        explorerWidth = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0));

        // By default the recycle bin opens in Explorer and the desktop does not, so these two
        // cells show a ticked and an unticked box.
        std::vector<COLORREF> bin = CellPixels(dialog, L"recyclebin"), desktop = CellPixels(dialog, L"desktop");
        binBoxDrawn = !Uniform(bin);
        desktopBoxDrawn = !Uniform(desktop);
        binDiffersFromDesktop = bin != desktop;
        // Rows that cannot open in Explorer get no box, so their cells have a single colour.
        appsEmpty = Uniform(CellPixels(dialog, L"apps"));
        toolEmpty = Uniform(CellPixels(dialog, L"taskmanager"));

        // The first two clicks should change nothing and are not waited for. The desktop click
        // comes last and is, so by the time the state is copied all three have been handled.
        ClickExplorerCell(dialog, L"apps");
        ClickExplorerCell(dialog, L"taskmanager");
        ClickExplorerCell(dialog, L"desktop");
        afterClicks = StateOf(dialog);
        tickedAfterClicks = TickedIds(dialog);
        appsStillEmpty = Uniform(CellPixels(dialog, L"apps"));
        toolStillEmpty = Uniform(CellPixels(dialog, L"taskmanager"));
        // The desktop's box is now ticked, so its cell must match the recycle bin's pixel for
        // pixel.
        desktopNowLikeBin = CellPixels(dialog, L"desktop") == CellPixels(dialog, L"recyclebin");
        EndWith(dialog, IDCANCEL);
    });
    // Wine makes every folder but has no Settings app, no management consoles and no Terminal alias.
    EXPECT_EQ(opened.listedIds,
              (Ids{L"desktop", L"thispc", L"controlpanel", L"videos", L"music", L"pictures", L"documents", L"downloads",
                   L"userfolder", L"network", L"recyclebin", L"apps", L"poweroptions", L"system",
                   L"networkconnections", L"powershell", L"powershelladmin", L"taskmanager", L"fileexplorer",
                   L"search", L"showdesktop"}));
    EXPECT_EQ(ticked, DefaultIds);
    // Rows 0 to 10, desktop to recyclebin, can open in Explorer. Row 11 is apps, the first of the
    // tools, which cannot. With no Explorer value stored, three folders start with their box on.
    for (size_t row = 0; row < opened.listedIds.size(); row++) {
        SCOPED_TRACE(Printable(opened.listedIds[row]));
        const std::wstring& id = opened.listedIds[row];
        EXPECT_EQ(opened.canOpenInExplorer[row], row < 11);
        EXPECT_EQ(opened.opensInExplorer[row], id == L"recyclebin" || id == L"thispc" || id == L"documents");
    }
    // The same rule as in the ColumnWidths test, here with the real list's width and the system's
    // scroll bar.
    int explorer = std::max(clientWidth / 3, 60);
    EXPECT_EQ(explorerWidth, explorer);
    EXPECT_EQ(nameWidth, clientWidth - explorer - GetSystemMetrics(SM_CXVSCROLL) - 4);

    EXPECT_TRUE(binBoxDrawn);
    EXPECT_TRUE(desktopBoxDrawn);
    EXPECT_TRUE(binDiffersFromDesktop);
    EXPECT_TRUE(appsEmpty);
    EXPECT_TRUE(toolEmpty);

    // Only the desktop's box changed; the clicks ticked or unticked no row.
    std::vector<bool> expected = opened.opensInExplorer;
    // Row 0 is the desktop.
    expected[0] = true;
    EXPECT_EQ(afterClicks.opensInExplorer, expected);
    EXPECT_EQ(tickedAfterClicks, DefaultIds);
    EXPECT_TRUE(appsStillEmpty);
    EXPECT_TRUE(toolStillEmpty);
    EXPECT_TRUE(desktopNowLikeBin);

    // Cancel reports no change and stores neither value, although a box was turned.
    EXPECT_FALSE(result);
    EXPECT_FALSE(Raw(L"WindowsFolders"));
    EXPECT_FALSE(Raw(L"Explorer"));
}

TEST_F(WinFoldersDialogTest, OkWritesOnlyWhatDiffersAndCancelNothing)
{
    // Two ids without a row here, one in another letter case and an order that is not the table's,
    // so a rewrite is easy to see.
    const Ids storedChoice = {L"EventViewer", L"nothing", L"Documents", L"desktop"};
    const Ids storedExplorer = {L"eventviewer", L"nothing", L"taskmanager", L"thispc"};
    const Ids withoutMusic = {L"desktop", L"thispc", L"controlpanel", L"videos", L"pictures", L"documents"};
    // The default three and the desktop, in row order, because the list is rebuilt from the rows.
    const Ids explorerWithDesktop = {L"desktop", L"thispc", L"documents", L"recyclebin"};
    struct Case {
        const char* what;
        const Ids* choice;   // stored before; null: absent
        const Ids* explorer; // stored before; null: absent
        const wchar_t* untick;
        const wchar_t* click; // the row whose Explorer box is clicked
        int end;
        bool result;
        // A missing list means that the value must still be absent from the registry afterwards,
        // which differs from an empty list.
        std::optional<Ids> choiceAfter, explorerAfter;
    };
    // The two values are compared and written separately: unticking a row leaves Explorer absent,
    // and turning a box leaves WindowsFolders absent. An OK that changes nothing stores nothing,
    // so the defaults stay in force and are not frozen into the registry.
    const Case cases[] = {
        {"unchanged", nullptr, nullptr, nullptr, nullptr, IDOK, false, std::nullopt, std::nullopt},
        {"one row unticked", nullptr, nullptr, L"music", nullptr, IDOK, true, withoutMusic, std::nullopt},
        {"a missing tool dropped, in table order and spelling", &storedChoice, nullptr, nullptr, nullptr, IDOK, true,
         Ids{L"desktop", L"documents"}, std::nullopt},
        {"unlisted Explorer ids kept, a listed tool's dropped", nullptr, &storedExplorer, nullptr, nullptr, IDOK, true,
         std::nullopt, Ids{L"eventviewer", L"nothing", L"thispc"}},
        {"an Explorer box ticked", nullptr, nullptr, nullptr, L"desktop", IDOK, true, std::nullopt,
         explorerWithDesktop},
        {"cancelled", nullptr, nullptr, L"music", L"desktop", IDCANCEL, false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole test, so every case has to clear what the previous one
        // stored.
        ResetProgramKey();
        Store(L"WindowsFolders", c.choice);
        Store(L"Explorer", c.explorer);
        bool result = Run([&](HWND dialog) {
            if (!dialog)
                return;
            // The changes come before the button; the click waits until its box has turned, so the
            // closing message cannot overtake it.
            if (c.untick)
                Untick(dialog, c.untick);
            if (c.click)
                ClickExplorerCell(dialog, c.click);
            EndWith(dialog, c.end);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(Stored(L"WindowsFolders"), c.choiceAfter);
        EXPECT_EQ(Stored(L"Explorer"), c.explorerAfter);
    }
}

TEST_F(WinFoldersDialogTest, ARefusedWriteWarnsAndLeavesBothValuesAsTheyWere)
{
    // Data as another program might have left it: no final terminator.
    const std::wstring oddExplorer(L"thispc\0music", 12);
    struct Case {
        const char* what;
        const wchar_t* refused;
        bool explorerStored;
    };
    // Explorer is written first. If the choice is then refused, Explorer must get its old bytes
    // back, or be removed again if it was absent. If Explorer itself is refused, the choice must
    // not be written either.
    const Case cases[] = {
        {"the choice refused after Explorer was written", L"WindowsFolders", true},
        {"the choice refused, Explorer absent before", L"WindowsFolders", false},
        {"Explorer refused", L"Explorer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetProgramKey();
        if (c.explorerStored) {
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Key, L"Explorer", REG_MULTI_SZ, oddExplorer.data(),
                                      static_cast<DWORD>(oddExplorer.size() * sizeof(wchar_t))),
                      ERROR_SUCCESS);
        }
        // Compared as raw type and bytes, because the list form would hide a terminator added
        // while the old value was put back.
        auto explorerBefore = Raw(L"Explorer");
        refusedValue = c.refused;
        std::wstring warning;
        bool result = Run([&](HWND dialog) {
            if (!dialog)
                return;
            // Both values have to differ from what is stored, or one of the two writes would not
            // be attempted.
            Untick(dialog, L"videos");
            ClickExplorerCell(dialog, L"desktop");
            EndWith(dialog, IDOK);
            // Answered here, inside the drive, because ChooserDialog returns only after the
            // warning box has been closed.
            warning = AnswerWarning();
        });
        refusedValue = nullptr;
        EXPECT_FALSE(result);
        EXPECT_EQ(warning, L"The choice could not be saved in the registry; nothing was changed.");
        // If Explorer was absent before, both sides are empty and it must still be absent, not
        // stored as an empty list.
        EXPECT_EQ(Raw(L"Explorer"), explorerBefore);
        EXPECT_FALSE(Raw(L"WindowsFolders"));
    }
}

TEST_F(WinFoldersDialogTest, ReopensWhereItWasClosed)
{
    Run([](HWND dialog) {
        if (!dialog)
            return;
        // Changes the position alone; the dialog is then cancelled, so the position has to be kept
        // even when no choice is saved.
        SetWindowPos(dialog, nullptr, 140, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EndWith(dialog, IDCANCEL);
    });
    // Starts at zero, so the checks fail if the second dialog never appeared.
    RECT reopened = {};
    Run([&](HWND dialog) {
        if (!dialog)
            return;
        GetWindowRect(dialog, &reopened);
        EndWith(dialog, IDCANCEL);
    });
    EXPECT_EQ(reopened.left, 140);
    EXPECT_EQ(reopened.top, 60);
}

} // namespace
