// The group picker: a copy of the programs list with a tick box on each program, its counter,
// OK by F5, its placement, and the order of the keys it hands back. The modal dialog runs on the
// test's thread; a second thread works its list through messages.
#include "listview/GroupPick.h"

#include "base/Payloads.h"
#include "listview/ListWindow.h"
#include "listview/Metrics.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"

#include "DialogSupport.h"
#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

const wchar_t Title[] = L"From Start Menu - Picked";

ListItem Entry(const std::wstring& name, bool folder = false)
{
    ListItem item;
    item.name = name;
    item.path = L"C:\\User\\Programs\\" + name + (folder ? L"" : L".lnk");
    item.isFolder = folder;
    return item;
}

// Seven programs A to G, a folder with one program, a group row, a line and an extra item.
ProgramsTree* SampleTree()
{
    auto* tree = new ProgramsTree;
    tree->userRoot = L"C:\\User\\Programs";
    tree->commonRoot = L"C:\\Common\\Programs";
    for (const wchar_t* name : {L"A", L"B", L"C", L"D", L"E", L"F", L"G"})
        tree->root.children.push_back(Entry(name));
    ListItem tools = Entry(L"Tools", true);
    tools.children.push_back(Entry(L"Tools\\Inner"));
    tree->root.children.push_back(tools);
    ListItem group = Entry(L"Grouped");
    group.groupId = L"3";
    tree->root.children.push_back(group);
    ListItem line = Entry(L"Line");
    line.kind = KindLine;
    tree->root.children.push_back(line);
    ListItem extra = Entry(L"Extra");
    extra.extraId = L"x1";
    tree->root.children.push_back(extra);
    return tree;
}

constexpr int RowTools = 7, RowGroup = 8, RowLine = 9, RowExtra = 10;

class GroupPicker : public testing::Test {
protected:
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        ResetProgramKey();
        const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, (width - 200) / 2, (height - 100) / 2, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(owner_, nullptr);
        ASSERT_TRUE(PlvList::CreateLists(owner_, GetModuleHandleW(nullptr), 96));
        // The lists scan the real programs first; the sample tree replaces that one.
        PlvMainWindowTest::WaitFor(
            [] {
                MSG msg;
                while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                    DispatchMessageW(&msg);
                return PlvList::CurrentTree != nullptr;
            },
            10000);
        PlvList::ApplyProgramsTree(SampleTree());
    }
    void TearDown() override
    {
        PlvList::DestroyLists();
        DestroyWindow(owner_);
    }

    // A press and a release on rows of the picker's list (x: from the row's left edge).
    static void Click(int pressRow, int releaseRow, int x)
    {
        ListView& list = PlvGroupPick::PickerList();
        RECT press = PlvList::RowRect(list, pressRow), release = PlvList::RowRect(list, releaseRow);
        SendMessageW(list.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.left + x, (press.top + press.bottom) / 2));
        SendMessageW(list.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(release.left + x, (release.top + release.bottom) / 2));
    }
    static int TickX() { return PlvGroupPick::TickBoxWidth() / 2 + 3; }

    bool Run(std::vector<std::wstring>& keys, const std::function<void(HWND)>& drive)
    {
        return PlvDialogTest::WhileShown<bool>(
            Title, [&] { return PlvGroupPick::Run(owner_, Title, keys); }, drive);
    }

    HWND owner_ = nullptr;
};

TEST_F(GroupPicker, TicksInOrderTheCounterAndF5)
{
    std::vector<std::wstring> keys = {L"A.lnk", L"B.lnk", L"C.lnk"};
    std::vector<std::wstring> counts;
    bool secondRun = true;
    bool ok = Run(keys, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        auto count = [&] { return PlvDialogTest::TextOf(GetDlgItem(dialog, PlvGroupPick::CounterId)); };
        counts.push_back(count());
        Click(1, 1, TickX()); // B off
        Click(3, 3, TickX()); // D on
        Click(4, 4, TickX()); // E on
        counts.push_back(count());
        Click(5, 5, TickX()); // F on, and off again
        counts.push_back(count());
        Click(5, 5, TickX());
        counts.push_back(count());
        Click(6, 5, TickX()); // pressed on G, released on F: nothing
        counts.push_back(count());
        std::vector<std::wstring> other;
        secondRun = PlvGroupPick::Run(nullptr, L"second", other);
        // A held F5 repeats without pressing OK again; the first press does.
        HWND okButton = GetDlgItem(dialog, IDOK);
        SendMessageW(okButton, WM_KEYDOWN, VK_F5, 0x40000001);
        EXPECT_TRUE(IsWindow(dialog));
        SendMessageW(okButton, WM_KEYDOWN, VK_F5, 1);
    });
    EXPECT_TRUE(ok);
    EXPECT_FALSE(secondRun);
    EXPECT_EQ(counts, (std::vector<std::wstring>{L"Ticked items: 3", L"Ticked items: 4", L"Ticked items: 5",
                                                 L"Ticked items: 4", L"Ticked items: 4"}));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"A.lnk", L"C.lnk", L"D.lnk", L"E.lnk"}));
    EXPECT_EQ(PlvGroupPick::OpenDialog(), nullptr);
}

TEST_F(GroupPicker, FoldersTickInTheirBoxAndOpenElsewhereAndOnlyProgramsHaveBoxes)
{
    std::vector<std::wstring> keys;
    std::vector<size_t> popups;
    std::vector<std::wstring> tickKeys;
    bool ok = Run(keys, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        ListView& list = PlvGroupPick::PickerList();
        for (int row : {0, RowTools, RowGroup, RowLine, RowExtra})
            tickKeys.push_back(PlvGroupPick::TickKey(list, row));
        Click(RowTools, RowTools, PlvGroupPick::TickBoxWidth() + 20); // the rest of the row: its pop-up
        popups.push_back(PlvList::PopupStack.size());
        Click(RowTools, RowTools, PlvGroupPick::TickBoxWidth() + 20); // and closed again
        popups.push_back(PlvList::PopupStack.size());
        Click(RowTools, RowTools, TickX()); // its box ticks it
        Click(RowGroup, RowGroup, TickX());
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(tickKeys, (std::vector<std::wstring>{L"A.lnk", L"Tools", L"", L"", L""}));
    EXPECT_EQ(popups, (std::vector<size_t>{1, 0}));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Tools"}));
}

// The picker is modal and only ticks: a right press takes no capture (from which a right drag would
// start); sized on its own, its list lays itself out for the new height.
TEST_F(GroupPicker, TheRightButtonDoesNothingAndTheListLaysItselfOutWhenSized)
{
    std::vector<std::wstring> keys;
    HWND captured = nullptr;
    int rowsBefore = 0, rowsAfter = 0, columnsAfter = 0;
    bool ok = Run(keys, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        ListView& list = PlvGroupPick::PickerList();
        const RECT row = PlvList::RowRect(list, 0);
        SendMessageW(list.hwnd, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(row.left + 30, (row.top + row.bottom) / 2));
        GUITHREADINFO info = {sizeof(info)};
        GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
        captured = info.hwndCapture;
        SendMessageW(list.hwnd, WM_RBUTTONUP, 0, MAKELPARAM(row.left + 30, (row.top + row.bottom) / 2));

        rowsBefore = list.rowsPerColumn;
        RECT place = {};
        GetWindowRect(list.hwnd, &place);
        const int height = 2 * 4 + 4 * PlvList::RowHeight(PlvList::ListDpi());
        SetWindowPos(list.hwnd, nullptr, 0, 0, place.right - place.left, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        rowsAfter = list.rowsPerColumn;
        columnsAfter = list.columnCount;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(captured, nullptr) << "the right press took the capture";
    EXPECT_GT(rowsBefore, 4);
    EXPECT_EQ(rowsAfter, 4);
    EXPECT_GT(columnsAfter, 1);
}

TEST_F(GroupPicker, WithoutAProgramsListTheListIs760By460AndCentredOnTheOwner)
{
    std::vector<std::wstring> keys = {L"A.lnk"};
    RECT list = {}, dialogRect = {};
    bool ok = Run(keys, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        GetWindowRect(PlvGroupPick::PickerList().hwnd, &list);
        GetWindowRect(dialog, &dialogRect);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"A.lnk"})); // cancelled: untouched
    EXPECT_EQ(list.right - list.left, 760);
    EXPECT_EQ(list.bottom - list.top, 460);
    RECT owner = {};
    GetWindowRect(owner_, &owner);
    EXPECT_NEAR((dialogRect.left + dialogRect.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_NEAR((dialogRect.top + dialogRect.bottom) / 2, (owner.top + owner.bottom) / 2, 1);
}

TEST_F(GroupPicker, ANewProgramsTreeBecomesThePickersRootWithTheTicksKept)
{
    std::vector<std::wstring> keys = {L"A.lnk"};
    ProgramsTree* newer = SampleTree();
    newer->root.children.push_back(Entry(L"H"));
    bool adopted = false;
    std::vector<std::wstring> ticks;
    int rows = 0;
    bool ok = Run(keys, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(PlvPayloads::Post(PlvList::MainView.hwnd, PlvList::MsgProgramsScanned, 0, newer));
        PlvMainWindowTest::WaitFor([&] { return PlvGroupPick::PickerList().root == &newer->root; }, 5000);
        adopted = PlvGroupPick::PickerList().root == &newer->root;
        ticks = PlvGroupPick::TickedKeys();
        rows = PlvGroupPick::PickerList().rowsPerColumn * PlvGroupPick::PickerList().columnCount;
        Click(11, 11, TickX()); // the new program can be ticked
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(adopted);
    EXPECT_EQ(ticks, (std::vector<std::wstring>{L"A.lnk"}));
    EXPECT_GE(rows, 12);
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"A.lnk", L"H.lnk"}));
}

} // namespace
