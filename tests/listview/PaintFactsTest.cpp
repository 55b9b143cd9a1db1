/*
 * Renders list records into an off-screen canvas and checks single pixels, or counts of painted
 * pixels, against the window palette. A shared fixture opens the window and fills one of the
 * module's list records with plain rows; each test then adjusts that record or the module state,
 * renders, and samples. The records and the place, keyboard list, tree and DPI are globals that
 * outlive a test, so they are put back afterwards. Adjustments to a record have to follow the
 * fixture's fill step, which resets it.
 */
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Paint.h"
#include "listview/Scroll.h"

#include "appearance/Sizes.h"
#include "ListCanvas.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Paints one of the fixed list records on a window of the test's own, so that what the painting
// asks of the lists' module state (which list it is, the keyboard list, the place) is real.
class FixedListPainting : public testing::Test {
protected:
    static constexpr int Width = 240;
    static constexpr int Height = 140;

    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvAppearance::UnloadSizes();
        PlvList::SetListDpi(96);
        ASSERT_TRUE(canvas_.Open(L"PlvPaintFactsTestList", Width, Height));
        window_ = canvas_.window;
        memory_ = canvas_.memory;
    }
    // The record is a module global, yet it holds this fixture's window handle and a pointer to
    // root_, so it is reset before both go away.
    void TearDown() override
    {
        if (list_)
            *list_ = ListView{};
        PlvList::KeyboardList = nullptr;
        PlvList::PlaceKey.clear();
        canvas_.Close();
    }

    // Switches the test to another list: the record used before is emptied first, so only one
    // refers to the window and root_. Everything set earlier on the new record, such as
    // keyboardRow, is lost here.
    void Use(ListView& list, int rows)
    {
        if (list_)
            *list_ = ListView{};
        root_.children.clear();
        PlvList::PlaceKey.clear();
        list_ = &list;
        list = ListView{};
        list.hwnd = window_;
        list.root = &root_;
        list.singleColumn = true;
        // The window carries the address of the record, which ties what is rendered to the list
        // chosen last.
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&list));
        for (int i = 0; i < rows; i++) {
            ListItem entry;
            entry.name = L"Row " + std::to_wstring(i);
            root_.children.push_back(entry);
        }
        // Kept at one or more even for an empty list, so 0 rows gives 1 and 3 rows gives 3.
        list.rowsPerColumn = rows < 1 ? 1 : rows;
        PlvList::SetColumnWidths(list, {200});
    }

    void Render() { canvas_.Render(); }
    COLORREF At(int x, int y) { return canvas_.At(x, y); }
    // Counts pixels that differ from the bottom right corner, which stands for the background; the
    // result means something only while nothing is painted in that corner. The area's right and
    // bottom edges are exclusive.
    int Written(const RECT& area)
    {
        const COLORREF background = At(Width - 1, Height - 1);
        int count = 0;
        for (int y = area.top; y < area.bottom; y++)
            for (int x = area.left; x < area.right; x++)
                count += At(x, y) != background ? 1 : 0;
        return count;
    }

    HWND window_ = nullptr;
    ListItem root_;
    ListView* list_ = nullptr;
    HDC memory_ = nullptr;
    PlvTestSupport::ListCanvas canvas_;
};

TEST_F(FixedListPainting, TheKeyboardRowIsFramedTwicePixelsWideInTheKeyboardList)
{
    Use(PlvList::FoldersView, 3);
    PlvList::FoldersView.keyboardRow = 1;
    const Palette palette = PlvTheme::WindowPalette();
    const RECT row = PlvList::RowRect(PlvList::FoldersView, 1);
    const int middle = (row.top + row.bottom) / 2;
    Render();
    EXPECT_NE(At(row.left, middle), palette.Accent); // not the keyboard list: no frame

    PlvList::KeyboardList = &PlvList::FoldersView;
    Render();
    EXPECT_EQ(At(row.left, middle), palette.Accent);
    EXPECT_EQ(At(row.left + 1, middle), palette.Accent);
    EXPECT_NE(At(row.left + 2, middle), palette.Accent);
    // The right edge is exclusive, so the last pixel of the row is at right - 1.
    EXPECT_EQ(At(row.right - 1, middle), palette.Accent);
    EXPECT_EQ(At((row.left + row.right) / 2, row.top), palette.Accent);

    // Three frames at 144 DPI.
    PlvList::SetListDpi(144);
    // Asked for again after the DPI change, since the earlier rectangle was measured at 96. The
    // frame scales as 2 * 144 / 96 = 3, so offsets 0 to 2 are accent and offset 3 is not.
    const RECT large = PlvList::RowRect(PlvList::FoldersView, 1);
    const int largeMiddle = (large.top + large.bottom) / 2;
    Render();
    EXPECT_EQ(At(large.left + 2, largeMiddle), palette.Accent);
    EXPECT_NE(At(large.left + 3, largeMiddle), palette.Accent);
    PlvList::SetListDpi(96);
}

TEST_F(FixedListPainting, EmptyTextsBelongToTheirLists)
{
    const int margin = PlvList::ViewMargin(0, 96);
    // Worked out from the margin and row height because the lists here have no rows to measure.
    const RECT firstRow = {margin, margin, Width - margin, margin + PlvList::RowHeight(96)};

    Use(PlvList::RecentView, 0);
    Render();
    EXPECT_GT(Written(firstRow), 10); // "Programs you start appear here."

    Use(PlvList::MainView, 0);
    Render();
    EXPECT_EQ(Written(firstRow), 0); // the programs themselves are simply empty
    // Only the place changes; the record stays as it was, so the text that appears depends on the
    // place alone.
    PlvList::PlaceKey = L"work";
    Render();
    EXPECT_GT(Written(firstRow), 10); // "Empty: drag files or folders here"

    Use(PlvList::ItemsView, 0);
    Render();
    EXPECT_EQ(Written(firstRow), 0);
}

TEST_F(FixedListPainting, TheProgramsRowIsCurrentWhileTheProgramsAreShown)
{
    Use(PlvList::FoldersView, 2);
    root_.children[0].kind = KindProgramsRow;
    const Palette palette = PlvTheme::WindowPalette();
    const RECT row = PlvList::RowRect(PlvList::FoldersView, 0);
    Render();
    EXPECT_EQ(At(row.right - 2, (row.top + row.bottom) / 2), palette.HotFill);
    PlvList::PlaceKey = L"work";
    Render();
    EXPECT_NE(At(row.right - 2, (row.top + row.bottom) / 2), palette.HotFill);
}


TEST_F(FixedListPainting, AFolderThatStartsAProgramHasItsArrowInMark)
{
    Use(PlvList::FoldersView, 0);
    auto* tree = new ProgramsTree;
    tree->userRoot = L"C:\\PlvPaintPrograms";
    ListItem single;
    single.name = L"Tool";
    single.path = tree->userRoot + L"\\Tool";
    single.isFolder = true;
    ListItem program;
    program.name = L"Tool";
    program.path = single.path + L"\\Tool.lnk";
    single.children.push_back(program);
    // The copy brings one child along; a second is added and both paths are rewritten, leaving a
    // folder with two programs beside one with a single program.
    ListItem several = single;
    several.name = L"Several";
    several.path = tree->userRoot + L"\\Several";
    several.children.push_back(program);
    several.children[0].path = several.path + L"\\One.lnk";
    several.children[1].path = several.path + L"\\Two.lnk";
    // The folders are copied into the tree, so they must be complete by now.
    tree->root.children = {single, several};
    PlvList::CurrentTree = tree;
    PlvList::RefreshDefaults();
    PlvList::FoldersView.root = &tree->root;
    // The list was set up with 0 rows and its own root, so the row count and column widths are set
    // again for the tree's two folders.
    PlvList::FoldersView.rowsPerColumn = 2;
    PlvList::SetColumnWidths(PlvList::FoldersView, {200});
    Render();
    const Palette palette = PlvTheme::WindowPalette();
    // With equal colours the two rows could not be told apart and the checks below would prove
    // nothing.
    ASSERT_NE(palette.Mark, palette.Text);
    for (int row = 0; row < 2; row++) {
        SCOPED_TRACE(row);
        POINT arrow[3];
        PlvList::ArrowPoints(PlvList::RowRect(PlvList::FoldersView, row), 96, arrow);
        EXPECT_EQ(At(arrow[0].x + 1, arrow[1].y), row == 0 ? palette.Mark : palette.Text);
    }
    // Both pointers into the tree are dropped before it is deleted, and the defaults are refreshed
    // once no tree is current.
    PlvList::FoldersView.root = nullptr;
    PlvList::CurrentTree = nullptr;
    delete tree;
    PlvList::RefreshDefaults();
}

} // namespace
