// The left panel's lists inside a main window made in the test process: Your Items shows the
// stored rows, the Windows Folders list its root, and the keyboard moves, undo and a refused
// write act on the rows.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "base/FileReads.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "listview/FolderView.h"
#include "listview/LeftPanel.h"
#include "listview/LeftPanelList.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"
#include "listview/Tiles.h"
#include "panels/LeftUser.h"
#include "panels/Recent.h"
#include "panels/WinFolders.h"
#include "programs/ListSettings.h"

#include "MenuFixture.h"
#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvLeftUser::Row;

namespace {

std::vector<std::wstring> failures;

void Collect(const wchar_t* text)
{
    failures.push_back(text);
}

Row File(const wchar_t* name)
{
    return {PlvLeftUser::RowFile, name, std::wstring(L"C:\\nowhere\\") + name + L".txt"};
}

std::wstring Names(const std::vector<Row>& rows)
{
    std::wstring names;
    for (const Row& row : rows)
        names += row.kind == PlvLeftUser::RowSpace ? L"_" : row.name;
    return names;
}

class LeftPanelWindow : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ResetProgramKey();
        PlvFixture::Clear();
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        failures.clear();
        PlvLeftPanel::SetShowFailure(Collect);
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvLeftPanel::SetShowFailure(nullptr);
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvRecent::SetShowFailure(nullptr);
        PlvRecent::SetRefuseSetting(nullptr);
        PlvLeftUser::ForgetCache();
        PlvLeftUser::ForgetUndo();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    void Open(const std::vector<Row>& rows)
    {
        ASSERT_TRUE(PlvLeftUser::WriteRows(rows));
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size rather than sized to the programs once they are read.
        window_->fitPending = false;
        ASSERT_NE(PlvList::ItemsView.hwnd, nullptr);
        PumpFor(200);
    }
    // Puts the keyboard row of Your Items on the position that shows the slot.
    void FocusSlot(int32_t slot)
    {
        const std::vector<int32_t>& shown = PlvLeftPanel::ShownIndices();
        auto at = std::find(shown.begin(), shown.end(), slot);
        ASSERT_NE(at, shown.end()) << "slot " << slot << " is not shown";
        PlvList::KeyboardList = &PlvList::ItemsView;
        PlvList::ItemsView.keyboardRow = static_cast<int32_t>(at - shown.begin());
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
};

} // namespace

TEST_F(LeftPanelWindow, ListsShowTheRowsAndTheWindowsFolders)
{
    Open({File(L"A"), {PlvLeftUser::RowLine, L"", L""}, File(L"B")});
    const std::vector<ListItem>& rows = PlvList::Rows(PlvList::ItemsView);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, L"A");
    EXPECT_EQ(rows[1].kind, KindLine);
    EXPECT_EQ(rows[2].name, L"B");
    EXPECT_EQ(PlvLeftPanel::RowItems().size(), 3u);
    // Empty slots fill the rest of the panel.
    EXPECT_GT(rows.size(), 3u);
    EXPECT_EQ(rows.back().kind, KindSpace);

    ASSERT_NE(PlvList::FoldersView.root, nullptr);
    const std::vector<ListItem>& folders = PlvList::Rows(PlvList::FoldersView);
    ASSERT_GE(folders.size(), 3u);
    EXPECT_EQ(folders[0].name, L"Run...");
    EXPECT_EQ(folders.back().kind, KindProgramsRow);
    EXPECT_EQ(PlvLeftPanel::RowPathAt(PlvList::ItemsView, 0), L"C:\\nowhere\\A.txt");
    EXPECT_EQ(PlvLeftPanel::RowPathAt(PlvList::ItemsView, 1), L"");
}

TEST_F(LeftPanelWindow, KeyMovesStepIntoShownSlotsAndCanBeUndone)
{
    Open({File(L"A"), File(L"B")});
    FocusSlot(1);
    EXPECT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"A_B");
    EXPECT_TRUE(PlvLeftUser::HasUndo());
    EXPECT_EQ(PlvList::ItemsView.keyboardRow, 2);

    // The first shown row cannot go up; the key is still taken.
    FocusSlot(0);
    EXPECT_TRUE(PlvLeftPanel::MoveSelectedByKey(true));
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"A_B");

    PlvLeftPanel::UndoLastMove();
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"AB");
    EXPECT_FALSE(PlvLeftUser::HasUndo());
    EXPECT_TRUE(failures.empty());

    // Any other edit drops the snapshot of a move.
    FocusSlot(1);
    ASSERT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    ASSERT_TRUE(PlvLeftUser::HasUndo());
    ASSERT_TRUE(PlvLeftPanel::EditRow(2, 0));
    EXPECT_FALSE(PlvLeftUser::HasUndo());
}

TEST_F(LeftPanelWindow, LockedKeysChangeNothingButAreTaken)
{
    Open({File(L"A"), File(L"B")});
    ASSERT_TRUE(PlvLeftUser::SetLocked(true));
    FocusSlot(1);
    EXPECT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"AB");
    EXPECT_FALSE(PlvLeftUser::HasUndo());
    // Another list's keyboard row is not the panel's business.
    PlvList::KeyboardList = &PlvList::MainView;
    EXPECT_FALSE(PlvLeftPanel::MoveSelectedByKey(false));
}

TEST_F(LeftPanelWindow, ARefusedWriteShowsOneBoxAndChangesNothing)
{
    Open({File(L"A"), File(L"B")});
    FocusSlot(1);
    ASSERT_TRUE(PlvLeftPanel::MoveSelectedByKey(false));
    ASSERT_TRUE(PlvLeftUser::HasUndo());
    size_t shown = PlvList::Rows(PlvList::ItemsView).size();
    PlvLeftUser::SetRefuseWrite([] { return true; });
    EXPECT_FALSE(PlvLeftPanel::EditRow(2, 0));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], L"The left panel could not be saved in the registry; nothing was changed.");
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"A_B");
    EXPECT_TRUE(PlvLeftUser::HasUndo());
    EXPECT_EQ(PlvList::Rows(PlvList::ItemsView).size(), shown);
    EXPECT_EQ(PlvList::Rows(PlvList::ItemsView)[0].name, L"A");

    PlvLeftUser::SetRefuseWrite(nullptr);
    PlvLeftPanel::MovedSource source;
    source.rowIndex = 2;
    source.rowPath = L"C:\\elsewhere.txt"; // the slot holds another path now
    EXPECT_TRUE(PlvLeftPanel::RemoveMovedSource(source));
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"A_B");
    source.rowPath = L"C:\\nowhere\\B.txt";
    EXPECT_TRUE(PlvLeftPanel::RemoveMovedSource(source));
    EXPECT_EQ(Names(PlvLeftUser::ReadRows()), L"A");
}

TEST_F(LeftPanelWindow, RowItemsOfEveryKind)
{
    ListItem collection = PlvLeftPanel::ItemForRow({PlvLeftUser::RowCollection, L"Stored", L"g7"});
    EXPECT_EQ(collection.kind, KindCollection);
    EXPECT_EQ(collection.name, L"Stored"); // no such collection: the row's own name
    EXPECT_EQ(collection.collectionId, L"g7");
    EXPECT_TRUE(collection.path.empty());
    EXPECT_EQ(PlvLeftPanel::ItemForRow({PlvLeftUser::RowSmallSpace, L"", L""}).kind, KindSmallSpace);
    EXPECT_EQ(PlvLeftPanel::ItemForRow({PlvLeftUser::RowSpace, L"", L""}).kind, KindSpace);

    EXPECT_EQ(PlvLeftPanel::RowIconIndex({PlvLeftUser::RowLine, L"", L""}), -1);
}

// A fit asks at many heights whether the rows are whole and what room they take, answered from a plan
// made once for the set of rows rather than a fitting of all of them at each height: the answers are the
// fitting's at every height, in both views, also once the rows or the view have changed.
TEST_F(LeftPanelWindow, WholeRowsAndTheirRoomAreTheFittingsAtEveryHeight)
{
    const int dpi = 96;
    const int margin = PlvList::MarginAtDpi(dpi);
    const Row space = {PlvLeftUser::RowSpace, L"", L""};
    const Row small = {PlvLeftUser::RowSmallSpace, L"", L""};
    const Row line = {PlvLeftUser::RowLine, L"", L""};
    const std::vector<std::vector<Row>> sets = {
        {File(L"a"), small, File(L"b"), space, space, File(L"c")},
        {space, space, File(L"d"), small, File(L"e")},
        {File(L"f")},
        {},
        {File(L"g"), space, space, line, space, File(L"h"), File(L"i"), space, space, space, File(L"j")},
    };
    for (size_t at = 0; at < 2 * sets.size(); at++) {
        const size_t set = at % sets.size();
        const bool icons = at >= sets.size();
        ASSERT_TRUE(PlvSettings::SetLeftIconView(icons));
        SCOPED_TRACE(icons ? "tiles" : "list");
        ASSERT_TRUE(PlvLeftUser::WriteRows(sets[set]));
        const std::vector<Row>& rows = PlvLeftUser::ReadRows();
        for (int height = 0; height < (icons ? 10 * PlvList::LeftTileHeight(dpi) : 10 * PlvList::RowHeight(dpi));
             height++) {
            const RECT area = {0, 0, 200, height};
            RECT upper{}, band{}, items{}, widgets{};
            PlvList::SplitFoldersBand(area, dpi, 0, upper, band);
            PlvList::SplitWidgetsArea(upper, dpi, items, widgets);
            const int width = static_cast<int>(items.right - items.left) - 2 * margin;
            const int itemsHeight = static_cast<int>(items.bottom - items.top) - 2 * margin;
            std::vector<int32_t> shown =
                ProgramsView::UserShown(rows, std::max(0, itemsHeight), width, static_cast<unsigned>(dpi));
            std::erase_if(shown, [&](int32_t i) { return i < 0 || static_cast<size_t>(i) >= rows.size(); });
            const bool whole = band.bottom - band.top >= 2 * margin &&
                               (rows.empty() || (itemsHeight >= 1 && shown.size() == rows.size()));
            EXPECT_EQ(PlvList::LeftRowsWhole(area, dpi, 0), whole) << "set " << set << ", height " << height;

            std::vector<int32_t> inArea = ProgramsView::UserShown(rows, std::max(0, height - 2 * margin),
                                                                  200 - 2 * margin, static_cast<unsigned>(dpi));
            std::erase_if(inArea, [&](int32_t i) { return i < 0 || static_cast<size_t>(i) >= rows.size(); });
            const int room = rows.empty() ? 0 : PlvList::UserRowsHeight(rows, inArea, 200 - 2 * margin, dpi) + 2 * margin;
            EXPECT_EQ(PlvList::UserRowsRoom(area, dpi), room) << "set " << set << ", height " << height;
        }
    }
}

namespace {

// A panel as a user's grows: groups of files and folders under a line, a space or a small space between
// them, some rows named alike.
std::vector<Row> LargePanel(int count)
{
    std::vector<Row> rows;
    for (int i = 0; i < count; i++) {
        switch (i % 20) {
        case 0:
            rows.push_back({PlvLeftUser::RowLine, L"", L""});
            break;
        case 9:
            rows.push_back({PlvLeftUser::RowSpace, L"", L""});
            break;
        case 14:
            rows.push_back({PlvLeftUser::RowSmallSpace, L"", L""});
            break;
        case 17:
            rows.push_back({PlvLeftUser::RowFolder, L"Tools", L"C:\\nowhere\\Tools " + std::to_wstring(i)});
            break;
        default:
            rows.push_back(File((L"Program " + std::to_wstring(i % 997)).c_str()));
            break;
        }
    }
    return rows;
}

} // namespace

// A first start's fit asks at every height it tries whether the panel's rows are whole and what room
// they take: a panel of twenty thousand rows answers in the time one of two hundred does, in both views.
// Asking it a fitting of every row at each height held the menu's window for seconds while it started.
TEST_F(LeftPanelWindow, AFitAsksALargePanelAtEveryHeightAtTheCostOfASmallOne)
{
    const int dpi = 96;
    const std::vector<Row> smallPanel = LargePanel(200), largePanel = LargePanel(20000);
    auto asked = [&](const std::vector<Row>& rows) {
        EXPECT_TRUE(PlvLeftUser::WriteRows(rows));
        (void)PlvList::UserRowsRoom(RECT{0, 0, 300, 100}, dpi); // the rows' plan, made once for them
        return ElapsedMs([&] {
            int room = 0;
            for (int height = 0; height < 1200; height += 3) {
                const RECT area = {0, 0, 300, height};
                room += PlvList::LeftRowsWhole(area, dpi, 0) ? 1 : 0;
                room += PlvList::UserRowsRoom(area, dpi);
            }
            EXPECT_GT(room, 0);
        });
    };
    for (bool icons : {false, true}) {
        SCOPED_TRACE(icons ? "tiles" : "list");
        ASSERT_TRUE(PlvSettings::SetLeftIconView(icons));
        // The two panels take turns, so that a busy moment of the machine weighs on both alike.
        double small = 0.0, large = 0.0;
        for (int run = 0; run < 5; run++) {
            const double smallMs = asked(smallPanel), largeMs = asked(largePanel);
            small = run == 0 ? smallMs : std::min(small, smallMs);
            large = run == 0 ? largeMs : std::min(large, largeMs);
        }
        EXPECT_LT(large, 4 * small) << "200 rows: " << small << " ms, 20,000 rows: " << large << " ms";
    }
}

// Your Items follows every size of its window with the rows the fitting shows at it, and a size that shows
// the same rows lays none of them out again: a large panel keeps the tops of its rows and the rows it shows
// as they were, in both views, narrower or wider, taller or lower. The first start's fit resizes the window
// over the panel several times, and each size fitted, compared and laid out every row.
TEST_F(LeftPanelWindow, ASizeThatShowsTheSameRowsLaysNoneOutAgain)
{
    Open(LargePanel(30));
    ListView& list = PlvList::ItemsView;
    const int margin = PlvList::ViewMargin(list);
    const int rowHeight = PlvList::RowHeight(PlvList::ListDpi());
    RECT start = {};
    GetClientRect(list.hwnd, &start);
    auto size = [&](int width, int height) {
        SetWindowPos(list.hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    auto showsTheFitting = [&](const char* what) {
        RECT client = {};
        GetClientRect(list.hwnd, &client);
        EXPECT_EQ(PlvLeftPanel::ShownIndices(),
                  ProgramsView::UserShown(PlvLeftUser::ReadRows(), client.bottom - 2 * margin,
                                          client.right - 2 * margin, static_cast<unsigned>(PlvList::ListDpi())))
            << what << " at " << client.right << "x" << client.bottom;
    };
    for (bool icons : {false, true}) {
        SCOPED_TRACE(icons ? "tiles" : "list");
        ASSERT_TRUE(PlvSettings::SetLeftIconView(icons));
        // Few rows: every height shows them whole with slots below, or with spaces dropped.
        ASSERT_TRUE(PlvLeftPanel::SaveRows(LargePanel(30)));
        for (int height = 0; height < 40 * rowHeight; height += rowHeight / 3) {
            size(start.right, height);
            showsTheFitting("few rows");
        }
        // Many: every size of a fit shows every row but the spaces, and lays out none of them again.
        ASSERT_TRUE(PlvLeftPanel::SaveRows(LargePanel(20000)));
        size(start.right, 300);
        showsTheFitting("many rows");
        const int32_t* tops = list.rowTops.data();
        const int32_t* shown = PlvLeftPanel::ShownIndices().data();
        ASSERT_NE(tops, nullptr);
        for (int step = 0; step < 12; step++) {
            size(start.right - (step % 3) * 40, 300 + (step % 4) * 70);
            showsTheFitting("many rows");
            EXPECT_EQ(list.rowTops.data(), tops) << "the rows' tops were laid out again at step " << step;
            EXPECT_EQ(PlvLeftPanel::ShownIndices().data(), shown) << "the rows shown were made again at step " << step;
        }
    }
}

// The rows' width is measured once for each set of rows, yet it follows at once the appearance settings
// that shape a row (the settings window previews them): the names' cap and the icon size.
TEST_F(LeftPanelWindow, TheRowsWidthFollowsTheNameCapAndTheIconSizeAtOnce)
{
    struct Sizes {
        ~Sizes() { PlvAppearance::UnloadSizes(); }
    } sizes;
    const int dpi = 96;
    ASSERT_TRUE(PlvLeftUser::WriteRows({{PlvLeftUser::RowFile, std::wstring(60, L'M'), L"C:\\nowhere\\m.txt"},
                                        {PlvLeftUser::RowFolder, L"Short", L"C:\\nowhere"}}));
    // What a measure of the same rows gives afresh.
    auto measured = [dpi] {
        PlvLeftUser::ForgetCache();
        return PlvList::LeftPanelWidth(dpi);
    };
    struct Step {
        bool shorten;
        int chars;
        int iconSize;
    } steps[] = {{true, 10, 16}, {true, 40, 16}, {false, 40, 16}, {false, 40, 24}, {true, 10, 16}};
    int before = 0;
    for (const Step& step : steps) {
        PlvAppearance::SetShortenNames(step.shorten);
        PlvAppearance::SetMaxNameChars(step.chars);
        PlvAppearance::SetIconSize(step.iconSize);
        const int width = PlvList::LeftPanelWidth(dpi);
        EXPECT_NE(width, before) << step.shorten << " " << step.chars << " " << step.iconSize;
        EXPECT_EQ(width, measured()) << step.shorten << " " << step.chars << " " << step.iconSize;
        before = width;
    }
}

// A row's file and drive are looked at by a worker, never on the window's thread: a row shows as
// present with the icon of its kind until its look arrives and is repainted; then a file gone from a
// local disk is missing and keeps that icon, a folder that is there gets its own, and a network path
// is never missing.
TEST_F(LeftPanelWindow, RowsShowTheirKindUntilTheWorkerHasLookedAtTheirFiles)
{
    TempFolder temp;
    const Row folder = {PlvLeftUser::RowFolder, L"Temp", temp.Path()};
    const Row gone = {PlvLeftUser::RowFile, L"Gone", temp.Path() + L"\\gone.txt"};
    const Row share = {PlvLeftUser::RowFile, L"UNC", L"\\\\server\\share\\x.txt"};
    for (const Row& row : {folder, gone, share}) {
        const ListItem before = PlvLeftPanel::ItemForRow(row);
        EXPECT_FALSE(before.isMissing) << Printable(row.path);
        EXPECT_GE(before.iconIndex, 0) << Printable(row.path);
        EXPECT_FALSE(PlvLeftPanel::RowIsMissing(row));
    }
    const ListItem kindOfFile = PlvLeftPanel::ItemForRow(gone);

    Open({folder, gone, share});
    const std::vector<ListItem>& items = PlvList::Rows(PlvList::ItemsView);
    ASSERT_GE(items.size(), 3u);
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000)) << "the looks did not arrive";
    EXPECT_TRUE(PlvLeftPanel::RowItems()[1].isMissing);
    EXPECT_EQ(items[1].iconIndex, kindOfFile.iconIndex);
    EXPECT_TRUE(PlvLeftPanel::RowIsMissing(gone));
    EXPECT_FALSE(items[0].isMissing);
    EXPECT_TRUE(items[0].isFolder);
    EXPECT_TRUE(items[0].isShellFolder);
    EXPECT_GE(items[0].iconIndex, 0);
    EXPECT_FALSE(items[2].isMissing);
    EXPECT_FALSE(PlvLeftPanel::RowIsMissing(share));
    EXPECT_GE(PlvLeftPanel::RowIconIndex(share), 0);
}

// A panel whose rows are more than its window holds shows the rows' own items, every one, and scrolls
// through them; a window with room to spare shows copies of its rows and the empty slots below them.
// What a folder row's pop-up read stays with the row as the list goes from one to the other and back.
TEST_F(LeftPanelWindow, RowsTallerThanTheListAreShownFromTheRowItemsThemselves)
{
    TempFolder temp;
    ASSERT_TRUE(WriteBytes(temp.Path() + L"\\inside.txt", ""));
    const Row folder = {PlvLeftUser::RowFolder, L"Temp", temp.Path()};
    Open({folder, File(L"B"), File(L"C")});
    ListView& list = PlvList::ItemsView;
    RECT client = {};
    GetClientRect(list.hwnd, &client);
    const int rowHeight = PlvList::RowHeight(PlvList::ListDpi());
    ASSERT_GT(client.bottom, 6 * rowHeight) << "the start size holds the rows and empty slots";
    auto shownFromRows = [&] { return &PlvList::Rows(list) == &PlvLeftPanel::RowItems(); };
    auto height = [&](int pixels) {
        SetWindowPos(list.hwnd, nullptr, 0, 0, client.right, pixels, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    EXPECT_FALSE(shownFromRows());
    EXPECT_GT(PlvList::RowCount(list), 3);

    for (int round = 0; round < 2; round++) {
        // The first round reads the folder into the copy, the second into the row item.
        if (round == 1)
            height(rowHeight);
        SCOPED_TRACE(round == 0 ? "read into a copy" : "read into the row item");
        ASSERT_EQ(shownFromRows(), round == 1);
        PlvList::OpenPopup(list, 0);
        ASSERT_TRUE(PumpUntil([&] { return PlvList::RowAt(list, 0).childrenRead; }, 5000));
        ASSERT_EQ(PlvList::RowAt(list, 0).children.size(), 1u);
        PlvList::ClosePopups(1);

        height(round == 0 ? rowHeight : client.bottom);
        EXPECT_EQ(shownFromRows(), round == 0);
        EXPECT_EQ(PlvList::RowCount(list) > 3, round == 1);
        EXPECT_EQ(PlvLeftPanel::RowItemCount(), 3);
        EXPECT_EQ(PlvLeftPanel::ShownIndices().size(), static_cast<size_t>(PlvList::RowCount(list)));
        EXPECT_EQ(PlvList::RowAt(list, 1).name, L"B");
        EXPECT_TRUE(PlvList::RowAt(list, 0).childrenRead);
        ASSERT_EQ(PlvList::RowAt(list, 0).children.size(), 1u);
        EXPECT_EQ(PlvList::RowAt(list, 0).children[0].name, L"inside.txt");
        EXPECT_EQ(PlvLeftPanel::RowPathAt(list, 2), L"C:\\nowhere\\C.txt");
    }

    // The rows' looks reach the rows shown either way: a file gone is marked.
    height(rowHeight);
    ASSERT_TRUE(shownFromRows());
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000)) << "the looks did not arrive";
    EXPECT_TRUE(PlvList::RowAt(list, 1).isMissing);
    EXPECT_FALSE(PlvList::RowAt(list, 0).isMissing);
}

// Holds the reads of one file until released.
std::atomic<const std::wstring*> heldPath{nullptr};
PlvSync::Signal* heldRelease = nullptr;
std::atomic<int> heldReads{0};
void HoldRead(const std::wstring& path, PlvFileReads::ReadKind kind)
{
    const std::wstring* held = heldPath.load();
    if (kind != PlvFileReads::ReadKind::Read || !held || _wcsicmp(path.c_str(), held->c_str()) != 0)
        return;
    heldReads++;
    heldRelease->Wait();
}

// A file that does not answer in the reader's time leaves only its own row as not known (present, the
// icon of its kind): the rows after it on the same drive are still looked at, a file gone among them.
TEST_F(LeftPanelWindow, AFileThatDoesNotAnswerLeavesOnlyItsOwnRowUnknown)
{
    TempFolder temp;
    const std::wstring slow = temp.Path() + L"\\slow.txt";
    ASSERT_TRUE(WriteBytes(slow, ""));
    const Row held = {PlvLeftUser::RowFile, L"Slow", slow};
    const Row heldToo = {PlvLeftUser::RowFile, L"Slow too", slow};
    const Row gone = {PlvLeftUser::RowFile, L"Gone", temp.Path() + L"\\gone.txt"};
    const Row folder = {PlvLeftUser::RowFolder, L"Temp", temp.Path()};
    const int32_t kindOfFile = PlvLeftPanel::ItemForRow(held).iconIndex;

    PlvSync::Signal release;
    heldRelease = &release;
    heldReads = 0;
    heldPath = &slow;
    PlvFileReads::SetReadHook(HoldRead);
    struct Unhold {
        PlvSync::Signal& release;
        ~Unhold()
        {
            heldPath = nullptr;
            release.Set();
            PlvFileReads::SetReadHook(nullptr);
            PlvFileReads::ForgetGivenUp();
        }
    } unhold{release};

    Open({held, gone, heldToo, folder});
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 30000)) << "the looks did not arrive";
    EXPECT_GE(heldReads.load(), 1) << "the file was not held";
    const std::vector<ListItem>& items = PlvList::Rows(PlvList::ItemsView);
    ASSERT_GE(items.size(), 4u);
    for (size_t row : {0u, 2u}) {
        EXPECT_FALSE(items[row].isMissing) << row;
        EXPECT_EQ(items[row].iconIndex, kindOfFile) << row;
    }
    EXPECT_TRUE(items[1].isMissing) << "the drive of the file that did not answer was given up";
    EXPECT_TRUE(PlvLeftPanel::RowIsMissing(gone));
    EXPECT_FALSE(PlvLeftPanel::RowIsMissing(held));
    EXPECT_FALSE(items[3].isMissing);
    EXPECT_GE(items[3].iconIndex, 0);
}

TEST_F(LeftPanelWindow, RecentProgramsBelowTheLeftPanelTakeALineAndTheirRows)
{
    Open({File(L"A")});
    size_t without = PlvList::Rows(PlvList::FoldersView).size();
    DestroyMainWindow(window_);

    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\windows\\notepad.exe", L"Notepad"));
    window_ = std::make_unique<MainWindow>();
    ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
    // Kept at its start size rather than sized to the programs once they are read.
    window_->fitPending = false;
    ASSERT_TRUE(PlvRecent::WatcherRunning());
    ASSERT_TRUE(PumpUntil([] { return !PlvRecent::CurrentList().empty(); }, 5000)) << "no list from the watcher";
    const std::vector<ListItem>& rows = PlvList::Rows(PlvList::FoldersView);
    ASSERT_EQ(rows.size(), without + 7);
    EXPECT_EQ(rows[0].kind, KindRecentLine);
    EXPECT_EQ(rows[1].name, L"Notepad");
    EXPECT_TRUE(rows[1].isRecent);
    EXPECT_EQ(rows[2].kind, KindSpace);
    EXPECT_EQ(PlvRecent::RecentRowCount(), 7);
    DestroyMainWindow(window_);
    EXPECT_FALSE(PlvRecent::WatcherRunning());
}

TEST_F(LeftPanelWindow, RecentProgramsOnTheRightFillTheirOwnList)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(true));
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\windows\\notepad.exe", L"Notepad"));
    Open({File(L"A")});
    ASSERT_TRUE(PumpUntil([] { return !PlvRecent::CurrentList().empty(); }, 5000)) << "no list from the watcher";
    PumpFor(100);
    ListView& recent = PlvList::RecentView;
    ASSERT_NE(recent.hwnd, nullptr);
    EXPECT_TRUE(IsWindowVisible(recent.hwnd));
    RECT placed = {};
    GetWindowRect(recent.hwnd, &placed);
    MapWindowPoints(nullptr, GetParent(recent.hwnd), reinterpret_cast<POINT*>(&placed), 2);
    RECT expected = window_->GetLayout().Recent;
    EXPECT_TRUE(EqualRect(&placed, &expected));
    const std::vector<ListItem>& rows = PlvList::Rows(recent);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, L"Notepad");
    // Nothing of the panel stands in the Windows Folders list then.
    EXPECT_EQ(PlvRecent::RecentRowCount(), 0);
    EXPECT_EQ(PlvList::Rows(PlvList::FoldersView)[0].name, L"Run...");

    PlvRecent::PlaceRightList(RECT{});
    EXPECT_FALSE(IsWindowVisible(recent.hwnd));
    EXPECT_TRUE(PlvList::Rows(recent).empty());
}

TEST_F(LeftPanelWindow, DraggingTheRecentLineUpByOneAndAHalfRowsAddsTwo)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::SetRowCount(3));
    Open({});
    ListView& folders = PlvList::FoldersView;
    ASSERT_EQ(PlvRecent::RecentRowCount(), 4);
    ASSERT_EQ(PlvList::Rows(folders)[0].kind, KindRecentLine);
    RECT line = PlvList::RowRect(folders, 0);
    int x = (line.left + line.right) / 2, y = (line.top + line.bottom) / 2;
    int rowH = line.bottom - line.top;
    ASSERT_GT(rowH, 0);
    auto send = [&](UINT message, int atY) {
        SendMessageW(folders.hwnd, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, atY));
    };

    send(WM_LBUTTONDOWN, y);
    send(WM_MOUSEMOVE, y - rowH * 3 / 2);
    EXPECT_EQ(PlvRecent::RecentRowCount(), 6); // the line and 5 rows
    send(WM_LBUTTONUP, y - rowH * 3 / 2);
    EXPECT_EQ(PlvRecent::RowCount(), 5);

    // Released where it started: nothing is written (the value, removed, stays absent).
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\LeftPanel", L"RecentRows"),
              ERROR_SUCCESS);
    send(WM_LBUTTONDOWN, y);
    send(WM_MOUSEMOVE, y - rowH * 3 / 2);
    send(WM_MOUSEMOVE, y);
    send(WM_LBUTTONUP, y);
    HKEY key = nullptr;
    DWORD value = 0, size = sizeof(value);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\LeftPanel", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(key, L"RecentRows", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_FALSE(PlvRecent::LineDragRunning());
}

TEST(FoldersTiles, RecentRowsAreTilesUnderTheirLineAndTheFoldersFullWidthRows)
{
    auto row = [](int32_t kind) {
        ListItem item;
        item.kind = kind;
        return item;
    };
    const std::vector<ListItem> rows = {row(KindRecentLine), row(KindEntry), row(KindEntry), row(KindSpace),
                                        row(KindEntry),      row(KindLine),  row(KindEntry)};
    const struct {
        int recentRows;
        std::vector<int32_t> kinds;
    } cases[] = {
        {4, {PlvList::TileLine, PlvList::TileIcon, PlvList::TileIcon, PlvList::TileIcon, PlvList::TileFullRow,
             PlvList::TileFullRow, PlvList::TileFullRow}},
        {0, std::vector<int32_t>(7, PlvList::TileFullRow)},
        // A count past the rows never reads past them.
        {9, {PlvList::TileLine, PlvList::TileIcon, PlvList::TileIcon, PlvList::TileIcon, PlvList::TileIcon,
             PlvList::TileIcon, PlvList::TileIcon}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlvList::FoldersTileKinds(rows, c.recentRows), c.kinds) << c.recentRows;
}

TEST_F(LeftPanelWindow, RecentTilesInTheBandAndTheirLineDraggedByOneAndAHalfTiles)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::SetIconView(true));
    ASSERT_TRUE(PlvRecent::SetRowCount(2));
    Open({});
    ListView& folders = PlvList::FoldersView;
    ASSERT_TRUE(PlvRecent::IconViewShown());
    ASSERT_EQ(PlvRecent::RecentRowCount(), 3);
    std::vector<int32_t> kinds = PlvList::FoldersTileKinds();
    ASSERT_EQ(kinds.size(), PlvList::Rows(folders).size());
    EXPECT_EQ(kinds[0], PlvList::TileLine);
    EXPECT_EQ(kinds[1], PlvList::TileIcon);
    EXPECT_EQ(kinds[3], PlvList::TileFullRow);
    // The band is laid out and sized as those tiles.
    EXPECT_EQ(folders.cellRects.size(), kinds.size());
    int total = 0;
    (void)PlvList::LayoutTiles(kinds, 0, PlvList::ListDpi(), &total);
    EXPECT_EQ(PlvList::WindowsFoldersHeight(), total);
    RECT placed = {};
    GetClientRect(folders.hwnd, &placed);
    EXPECT_EQ(placed.bottom, total + 2 * PlvList::MarginAtDpi(PlvList::ListDpi()));

    RECT line = PlvList::RowRect(folders, 0);
    int x = (line.left + line.right) / 2, y = (line.top + line.bottom) / 2;
    // One and a half tiles, rounded up: an odd tile height stays at the full step.
    int moved = PlvList::LeftTileHeight(PlvList::ListDpi());
    moved += (moved + 1) / 2;
    auto send = [&](UINT message, int atY) {
        SendMessageW(folders.hwnd, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0, MAKELPARAM(x, atY));
    };
    send(WM_LBUTTONDOWN, y);
    ASSERT_TRUE(PlvRecent::LineDragRunning());
    // The sizing cursor stays for the whole drag, wherever the pointer is.
    EXPECT_EQ(SendMessageW(folders.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(folders.hwnd),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZENS));
    send(WM_MOUSEMOVE, y - moved);
    EXPECT_EQ(PlvRecent::RecentRowCount(), 7); // the line and 6 programs' tiles
    send(WM_LBUTTONUP, y - moved);
    EXPECT_EQ(PlvRecent::RowCount(), 6);
    EXPECT_EQ(folders.cellRects.size(), PlvList::Rows(folders).size());
}

TEST_F(LeftPanelWindow, TheRightSideToggleMovesTheProgramsAndFitsTheWindowToTheColumn)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\windows\\notepad.exe", L"Notepad"));
    Open({File(L"A")});
    ASSERT_TRUE(PumpUntil([] { return !PlvRecent::CurrentList().empty(); }, 5000)) << "no list from the watcher";
    HWND main = window_->Window();
    RECT before = {};
    GetWindowRect(main, &before);
    int span = MainWindow::RightColumnSpan(MainWindow::RecentColumnWidth(window_->dpi), window_->dpi);

    PlvRecent::ToggleRightSide();
    EXPECT_TRUE(PlvRecent::RightSide());
    PumpFor(300);
    RECT widened = {};
    GetWindowRect(main, &widened);
    EXPECT_EQ(widened.right - widened.left, before.right - before.left + span);
    EXPECT_EQ(widened.bottom - widened.top, before.bottom - before.top);
    EXPECT_EQ(PlvRecent::RecentRowCount(), 0);
    ASSERT_TRUE(IsWindowVisible(PlvList::RecentView.hwnd));
    ASSERT_EQ(PlvList::Rows(PlvList::RecentView).size(), 1u);
    EXPECT_EQ(PlvList::Rows(PlvList::RecentView)[0].name, L"Notepad");
    EXPECT_EQ(window_->GetLayout().RightWidth, MainWindow::RecentColumnWidth(window_->dpi));

    PlvRecent::ToggleRightSide();
    PumpFor(300);
    RECT narrowed = {};
    GetWindowRect(main, &narrowed);
    EXPECT_EQ(narrowed.right - narrowed.left, before.right - before.left);
    EXPECT_FALSE(IsWindowVisible(PlvList::RecentView.hwnd));
    EXPECT_EQ(PlvList::Rows(PlvList::FoldersView)[1].name, L"Notepad");
    EXPECT_TRUE(failures.empty());

    // The icon view toggle lays the band out as tiles.
    PlvRecent::SetShowFailure(Collect);
    PlvRecent::ToggleIconView();
    PlvRecent::SetShowFailure(nullptr);
    EXPECT_TRUE(PlvRecent::IsIconView());
    PumpFor(100);
    EXPECT_FALSE(PlvList::FoldersView.cellRects.empty());
    EXPECT_TRUE(failures.empty());
}

TEST_F(LeftPanelWindow, ARemovedProgramIsHiddenAtOnce)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\windows\\notepad.exe", L"Notepad"));
    Open({});
    ASSERT_TRUE(PumpUntil([] { return !PlvRecent::CurrentList().empty(); }, 5000)) << "no list from the watcher";
    ASSERT_EQ(PlvList::Rows(PlvList::FoldersView)[1].name, L"Notepad");
    uint64_t started = PlvRecent::CurrentList()[0].time;

    EXPECT_TRUE(PlvRecent::RemoveFromPanel(L"C:\\WINDOWS\\NOTEPAD.EXE"));
    EXPECT_TRUE(PlvRecent::CurrentList().empty());
    EXPECT_EQ(PlvList::Rows(PlvList::FoldersView)[1].kind, KindSpace);
    std::vector<PlvRecent::RecentHiddenEntry> hidden = PlvRecent::ReadHidden();
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].time, started);
    // The watcher's next list leaves it hidden.
    PumpFor(1000);
    EXPECT_TRUE(PlvRecent::CurrentList().empty());
    // Gone already: nothing to remove.
    EXPECT_FALSE(PlvRecent::RemoveFromPanel(L"C:\\windows\\notepad.exe"));
}

namespace {

// A shell, in place while it lives, whose Recycle Bin count waits until the test lets it go.
struct HeldCount : PlvWinFolders::Shell {
    HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HeldCount() { PlvWinFolders::SetShell(this); }
    ~HeldCount() override
    {
        // A count still held is let go and ends before the real shell comes back.
        SetEvent(release);
        for (int i = 0; i < 500 && PlvWinFolders::RecycleBinCounting(); i++)
            Sleep(10);
        PlvWinFolders::SetShell(nullptr);
        CloseHandle(entered);
        CloseHandle(release);
    }
    bool Children(const std::wstring&, std::vector<PlvWinFolders::Child>&) override { return false; }
    bool ShowsHiddenItems() override { return false; }
    unsigned WindowsBuild() override { return 19045; }
    bool QueryRecycleBin(uint64_t& count, uint64_t& size) override
    {
        SetEvent(entered);
        WaitForSingleObject(release, 10000);
        count = 2;
        size = 2048;
        return true;
    }
};

} // namespace

TEST_F(LeftPanelWindow, TheRecycleBinTipCountsAndAChangeMakesTheCountStale)
{
    // The count is held until the tip has been read, or a quick count would leave nothing to see counting.
    HeldCount shell;
    ASSERT_TRUE(PlvWinFolders::WriteChosenIds({L"recyclebin"}));
    PlvWinFolders::InvalidateRecycleBinCount();
    Open({});
    ListView& folders = PlvList::FoldersView;
    const std::vector<ListItem>& rows = PlvList::Rows(folders);
    auto bin = std::find_if(rows.begin(), rows.end(), [](const ListItem& r) { return PlvWinFolders::IsRecycleBin(r); });
    ASSERT_NE(bin, rows.end());
    folders.hoverRow = static_cast<int>(bin - rows.begin());
    auto tip = [&] {
        NMTTDISPINFOW info = {};
        info.hdr.hwndFrom = PlvList::ListTooltip();
        info.hdr.code = TTN_GETDISPINFOW;
        SendMessageW(folders.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return std::wstring(info.lpszText ? info.lpszText : L"");
    };
    ASSERT_NE(PlvList::ListTooltip(), nullptr);
    EXPECT_EQ(tip(), L"Counting.... A click opens it in Explorer.");
    ASSERT_EQ(WaitForSingleObject(shell.entered, 5000), WAIT_OBJECT_0);
    SetEvent(shell.release);
    ASSERT_TRUE(PumpUntil([] { return PlvWinFolders::RecycleBinCountReady(); }, 5000));
    std::wstring counted = tip();
    EXPECT_EQ(counted.rfind(PlvWinFolders::RecycleBinText(), 0), 0u);
    EXPECT_EQ(counted.find(L"Counting..."), std::wstring::npos) << counted;

    // The shell's change notice makes the count stale; the tip counts again.
    ResetEvent(shell.release);
    SendMessageW(folders.hwnd, ProgramsView::MsgRecycleBinChanged, 0, 0);
    EXPECT_FALSE(PlvWinFolders::RecycleBinCountReady());
    EXPECT_EQ(tip().rfind(L"Counting...", 0), 0u);
    SetEvent(shell.release);
    EXPECT_TRUE(PumpUntil([] { return PlvWinFolders::RecycleBinCountReady(); }, 5000));
}

TEST_F(LeftPanelWindow, OnTheRightInIconViewTheProgramsAreTilesNamedByTheirTips)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(true));
    ASSERT_TRUE(PlvRecent::SetIconView(true));
    ASSERT_TRUE(PlvRecent::RecordStart(L"C:\\windows\\notepad.exe", L"Notepad"));
    Open({});
    ASSERT_TRUE(PumpUntil([] { return !PlvRecent::CurrentList().empty(); }, 5000)) << "no list from the watcher";
    PumpFor(100);
    ListView& recent = PlvList::RecentView;
    ASSERT_EQ(PlvList::Rows(recent).size(), 1u);
    ASSERT_EQ(recent.cellRects.size(), 1u);
    EXPECT_EQ(recent.cellRects[0].bottom - recent.cellRects[0].top, PlvList::LeftTileHeight(PlvList::ListDpi()));
    // The column holds two tiles with their margins.
    EXPECT_EQ(window_->GetLayout().RightWidth, MainWindow::RecentColumnWidth(window_->dpi));
    EXPECT_EQ(MainWindow::RecentColumnWidth(window_->dpi),
              2 * (PlvList::LeftTileWidth(window_->dpi) + PlvList::MarginAtDpi(window_->dpi)));

    recent.hoverRow = 0;
    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = PlvList::ListTooltip();
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(recent.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_EQ(std::wstring(info.lpszText), L"Notepad\r\n" + PlvList::Rows(recent)[0].note);
    EXPECT_FALSE(PlvList::Rows(recent)[0].note.empty());
}

TEST_F(LeftPanelWindow, WhileTheRecycleBinIsCountedTheCursorShowsWorkInTheBackground)
{
    HeldCount shell;
    ASSERT_TRUE(PlvWinFolders::WriteChosenIds({L"recyclebin"}));
    PlvWinFolders::InvalidateRecycleBinCount();
    Open({});
    ListView& folders = PlvList::FoldersView;
    const std::vector<ListItem>& rows = PlvList::Rows(folders);
    auto bin = std::find_if(rows.begin(), rows.end(), [](const ListItem& r) { return PlvWinFolders::IsRecycleBin(r); });
    ASSERT_NE(bin, rows.end());
    folders.hoverRow = static_cast<int>(bin - rows.begin());
    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = PlvList::ListTooltip();
    info.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(folders.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_EQ(WaitForSingleObject(shell.entered, 5000), WAIT_OBJECT_0);

    // Over the programs list, away from every sizing zone of the main window.
    HWND main = window_->Window();
    RECT programs = window_->GetLayout().ProgramsList;
    POINT middle = {(programs.left + programs.right) / 2, (programs.top + programs.bottom) / 2};
    ClientToScreen(main, &middle);
    const HCURSOR busy = LoadCursorW(nullptr, IDC_APPSTARTING), arrow = LoadCursorW(nullptr, IDC_ARROW);
    auto cursorOf = [](HWND window) {
        SetCursor(nullptr);
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    // Later window tests hover by the real cursor's place: it goes back at the end.
    struct CursorBack {
        POINT was = {};
        CursorBack() { GetCursorPos(&was); }
        ~CursorBack() { SetCursorPos(was.x, was.y); }
    } cursorBack;
    ASSERT_TRUE(SetCursorPos(middle.x, middle.y));
    EXPECT_EQ(cursorOf(folders.hwnd), busy);
    EXPECT_EQ(cursorOf(PlvList::ItemsView.hwnd), busy);
    EXPECT_EQ(cursorOf(main), busy);

    SetEvent(shell.release);
    ASSERT_TRUE(PumpUntil([] { return PlvWinFolders::RecycleBinCountReady(); }, 5000));
    PumpFor(50);
    EXPECT_EQ(cursorOf(main), arrow);
    EXPECT_NE(cursorOf(folders.hwnd), busy);
    DestroyMainWindow(window_);
}

TEST_F(LeftPanelWindow, RefusedRecentSettingsAreToldOnceEachAndChangeNothingStored)
{
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    ASSERT_TRUE(PlvRecent::SetIconView(false));
    ASSERT_TRUE(PlvRecent::SetRowCount(3));
    Open({});
    ListView& folders = PlvList::FoldersView;
    ASSERT_EQ(PlvRecent::RecentRowCount(), 4);
    RECT before = {};
    GetWindowRect(window_->Window(), &before);
    PlvRecent::SetShowFailure(Collect);
    PlvRecent::SetRefuseSetting([] { return true; });
    const std::wstring notSaved = L"The setting could not be saved in the registry; nothing was changed.";

    PlvRecent::ToggleRightSide();
    PumpFor(300);
    EXPECT_FALSE(PlvRecent::RightSide());
    ASSERT_EQ(failures, std::vector<std::wstring>{notSaved});
    RECT after = {};
    GetWindowRect(window_->Window(), &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_FALSE(IsWindowVisible(PlvList::RecentView.hwnd));
    EXPECT_EQ(PlvRecent::RecentRowCount(), 4);

    PlvRecent::ToggleIconView();
    PumpFor(100);
    EXPECT_FALSE(PlvRecent::IsIconView());
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[1], notSaved);
    EXPECT_TRUE(folders.cellRects.empty());

    // A line drag whose count is refused: the next layout shows the stored count again.
    RECT line = PlvList::RowRect(folders, 0);
    int x = (line.left + line.right) / 2, y = (line.top + line.bottom) / 2;
    int rowH = line.bottom - line.top;
    SendMessageW(folders.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(folders.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y - rowH * 2));
    SendMessageW(folders.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y - rowH * 2));
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[2], L"The size of the recently used programs could not be saved in the registry.");
    EXPECT_EQ(PlvRecent::RowCount(), 3);
    PumpFor(100);
    EXPECT_EQ(PlvRecent::RecentRowCount(), 4);
}

// With the width locked the window follows the programs list's one column: a right column that
// comes widens the window by its own width, and the programs list keeps its width.
TEST_F(LeftPanelWindow, ALockedWidthWidensTheWindowByTheColumnThatComes)
{
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"ScrollVertically", 1));
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"LockWidth", 1));
    ASSERT_TRUE(PlvRecent::SetShown(true));
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    Open({});
    ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
    PumpFor(200);
    RECT before = {};
    GetWindowRect(window_->Window(), &before);
    const RECT listBefore = window_->GetLayout().ProgramsList;
    PlvRecent::ToggleRightSide();
    PumpFor(300);
    RECT after = {};
    GetWindowRect(window_->Window(), &after);
    const MainLayout layout = window_->GetLayout();
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_EQ(layout.ProgramsList.right - layout.ProgramsList.left, listBefore.right - listBefore.left);
    // The column is laid out, inside the window.
    EXPECT_TRUE(IsWindowVisible(PlvList::RecentView.hwnd));
    EXPECT_GT(layout.RightWidth, 0);
}
