// The floating menu as a real process, driven by the X mouse and keyboard and read as a screen
// reader reads it from another process: the keys pass over the spacers of the left panel, a line
// of Your Items is dragged to another slot, the "Programs" row takes the mark off a collection's
// tab, a pop-up too wide for either side of its folder row leaves that row free, and a group
// without a default member opens at a click.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "panels/LeftUser.h"
#include "panels/Tabs.h"

#include "AccessibleChild.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

using PlvAccessibleTest::Child;

// One list window of the menu through its accessible object: its rows (1-based children) with
// their names, places and the row that has the keyboard.
class ListReader {
public:
    explicit ListReader(HWND list)
    {
        if (list)
            AccessibleObjectFromWindow(list, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(&object_));
    }
    ~ListReader()
    {
        if (object_)
            object_->Release();
    }
    ListReader(const ListReader&) = delete;
    ListReader& operator=(const ListReader&) = delete;

    int Count() const
    {
        LONG count = 0;
        return object_ && SUCCEEDED(object_->get_accChildCount(&count)) ? static_cast<int>(count) : 0;
    }
    std::wstring ListName() const { return NameOf(CHILDID_SELF); }
    std::wstring Name(int row) const { return NameOf(row + 1); }
    // A line or space has no name.
    bool Spacer(int row) const
    {
        BSTR text = nullptr;
        const HRESULT named = object_ ? object_->get_accName(Child(row + 1), &text) : E_FAIL;
        SysFreeString(text);
        return named == S_FALSE;
    }
    int RowNamed(const std::wstring& name) const
    {
        for (int row = 0, count = Count(); row < count; row++) {
            if (Name(row) == name)
                return row;
        }
        return -1;
    }
    // On the screen.
    RECT Place(int row) const
    {
        LONG left = 0, top = 0, width = 0, height = 0;
        if (!object_ || FAILED(object_->accLocation(&left, &top, &width, &height, Child(row + 1))))
            return {};
        return {left, top, left + width, top + height};
    }
    // The keyboard's row (or the row under the mouse), -1 for none.
    int Focus() const
    {
        VARIANT focus;
        VariantInit(&focus);
        if (!object_ || object_->get_accFocus(&focus) != S_OK || focus.vt != VT_I4)
            return -1;
        return static_cast<int>(focus.lVal) - 1;
    }

private:
    std::wstring NameOf(LONG id) const
    {
        BSTR text = nullptr;
        if (!object_ || object_->get_accName(Child(id), &text) != S_OK || !text)
            return {};
        std::wstring name(text, SysStringLen(text));
        SysFreeString(text);
        return name;
    }

    IAccessible* object_ = nullptr;
};

// The visible list window of the main window that calls itself by that name.
HWND ListNamed(HWND main, const std::wstring& name)
{
    for (HWND child = FindWindowExW(main, nullptr, PlvList::ClassName, nullptr); child;
         child = FindWindowExW(main, child, PlvList::ClassName, nullptr)) {
        if (IsWindowVisible(child) && ListReader(child).ListName() == name)
            return child;
    }
    return nullptr;
}

POINT Middle(const RECT& rect)
{
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

RECT WindowRectOf(HWND window)
{
    RECT rect = {};
    GetWindowRect(window, &rect);
    return rect;
}

// The window's pixels as the screen shows them.
std::vector<COLORREF> Pixels(const RECT& rect)
{
    Screenshot shot = Screenshot::Take(rect, nullptr);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < shot.Height(); y++) {
        for (int x = 0; x < shot.Width(); x++)
            pixels.push_back(shot.At(x, y));
    }
    return pixels;
}

class ListClicksScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        PlvLeftUser::ForgetCache();
    }
    void TearDown() override
    {
        runs_.CloseAll();
        XdotoolAndWait(L"mousemove 1200 20");
        PlvLeftUser::ForgetCache();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // The floating menu, with the pointer put outside it so that no row is hovered.
    HWND Start()
    {
        HWND main = runs_.Start();
        if (main) {
            RECT rect = WindowRectOf(main);
            int x = rect.right + 20 < GetSystemMetrics(SM_CXSCREEN) ? rect.right + 20 : rect.left - 20;
            XdotoolAndWait(L"mousemove " + std::to_wstring(x) + L" " + std::to_wstring(rect.top + 10));
        }
        return main;
    }

    HRESULT com_ = E_FAIL;
    FloatingRuns runs_;
};

// The default left panel has no rows of the user's: Your Items is empty slots above the Windows
// folders. Tab puts the keyboard on the first Windows folder, and each Down moves to the next.
TEST_F(ListClicksScreenTest, TheKeysPassOverTheSpacersOfTheDefaultLeftPanel)
{
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(FocusComesTo(SearchEdit(main))) << "the search box has the keyboard";
    HWND itemsList = ListNamed(main, L"Your Items"), foldersList = ListNamed(main, L"Windows Folders");
    ASSERT_NE(itemsList, nullptr);
    ASSERT_NE(foldersList, nullptr);
    ListReader items(itemsList), folders(foldersList);
    ASSERT_TRUE(WaitFor([&] { return items.Count() > 0 && folders.Count() > 1; }, 10000));
    const int itemCount = items.Count(), folderCount = folders.Count();
    for (int row = 0; row < itemCount; row++)
        ASSERT_TRUE(items.Spacer(row)) << "the default Your Items holds empty slots only: " << row;

    // The place of the keyboard in the panel as one column, -1 for none.
    auto where = [&] {
        int row = folders.Focus();
        if (row >= 0)
            return itemCount + row;
        return items.Focus();
    };
    auto spacerAt = [&](int index) {
        return index < itemCount ? items.Spacer(index) : folders.Spacer(index - itemCount);
    };
    for (int tab = 0; tab < 6 && where() < 0; tab++) {
        ASSERT_TRUE(PressKeys(L"Tab"));
        WaitFor([&] { return where() >= 0; }, 1500);
    }
    int at = where();
    ASSERT_GE(at, 0) << "Tab reached the left panel";
    EXPECT_EQ(at, itemCount) << "the keyboard starts on the first Windows folder";
    EXPECT_FALSE(spacerAt(at));

    std::vector<int> usable;
    for (int index = at + 1; index < itemCount + folderCount; index++) {
        if (!spacerAt(index))
            usable.push_back(index);
    }
    for (int next : usable) {
        ASSERT_TRUE(PressKeys(L"Down"));
        ASSERT_TRUE(WaitFor([&] { return where() != at; }, 3000)) << "Down moved on from " << at;
        at = where();
        EXPECT_EQ(at, next) << "one Down is one row, no spacer between";
        EXPECT_FALSE(spacerAt(at));
    }
    EXPECT_EQ(at, itemCount + folderCount - 1) << "the last Windows folder row is reached";
}

TEST_F(ListClicksScreenTest, ADraggedLineOfYourItemsMovesToItsSlotAndTheWindowStays)
{
    using PlvLeftUser::Row;
    ASSERT_TRUE(PlvLeftUser::WriteRows({{PlvLeftUser::RowFile, L"PlvFx A", L"C:\\nowhere\\A.txt"},
                                        {PlvLeftUser::RowLine, L"", L""},
                                        {PlvLeftUser::RowFile, L"PlvFx B", L"C:\\nowhere\\B.txt"}}));
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ListReader items(ListNamed(main, L"Your Items"));
    ASSERT_TRUE(WaitFor([&] { return items.RowNamed(L"PlvFx B") >= 0 && items.Count() >= 5; }, 10000))
        << items.Count() << " rows";
    const int line = items.RowNamed(L"PlvFx A") + 1;
    ASSERT_TRUE(items.Spacer(line));
    ASSERT_EQ(items.RowNamed(L"PlvFx B"), line + 1);
    const int slot = line + 3; // the second empty slot below B
    ASSERT_TRUE(items.Spacer(slot));
    const RECT before = WindowRectOf(main);

    ASSERT_TRUE(XdotoolAndWait(MouseDownAndMove(Middle(items.Place(line)), Middle(items.Place(slot))) +
                               L" sleep 0.2 mouseup 1"));
    auto rows = [] {
        PlvLeftUser::ForgetCache();
        return PlvLeftUser::ReadRows();
    };
    ASSERT_TRUE(WaitFor([&] { return rows().size() == 5; }, 5000)) << rows().size() << " rows stored";
    const std::vector<Row> stored = rows();
    EXPECT_EQ(stored[0].name, L"PlvFx A");
    EXPECT_EQ(stored[1].kind, PlvLeftUser::RowSpace) << "the line left its slot";
    EXPECT_EQ(stored[2].name, L"PlvFx B");
    EXPECT_EQ(stored[4].kind, PlvLeftUser::RowLine);
    const RECT after = WindowRectOf(main);
    EXPECT_TRUE(EqualRect(&before, &after)) << "the press on the line did not move the window";
}

TEST_F(ListClicksScreenTest, TheProgramsRowTakesTheMarkOffTheCollectionsTab)
{
    const std::wstring user = PlvFixture::UserRoot();
    ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Program.lnk"));
    ASSERT_EQ(RunTest(L"bottom set One \"file:C:\\windows\\notepad.exe\"", 0),
              std::vector<std::string>({"result=created id=g1"}));
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND programsList = ListNamed(main, L"Programs");
    ListReader programs(programsList), folders(ListNamed(main, L"Windows Folders"));
    ASSERT_TRUE(WaitFor([&] { return programs.RowNamed(L"PlvFx Program") >= 0 && folders.Count() > 0; }, 10000));
    RECT client = {};
    ASSERT_TRUE(GetClientRect(main, &client));
    const std::vector<std::string> lines =
        RunTest(L"layout " + std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom), 0);
    RECT tab = {};
    for (const std::string& line : lines)
        sscanf(line.c_str(), "tab1=%ld,%ld,%ld,%ld", &tab.left, &tab.top, &tab.right, &tab.bottom);
    ASSERT_FALSE(IsRectEmpty(&tab)) << Joined(lines);
    MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&tab), 2);
    const std::vector<COLORREF> unmarked = Pixels(tab);

    ASSERT_TRUE(ClickAt(Middle(tab)));
    ASSERT_TRUE(WaitFor([] { return PlvTabs::ReadCurrent() == L"g1"; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return programs.RowNamed(L"PlvFx Program") < 0; }, 5000)) << "the collection is shown";

    const int programsRow = folders.Count() - 1; // the Windows Folders list ends with "Programs"
    ASSERT_TRUE(ClickAt(Middle(folders.Place(programsRow))));
    EXPECT_TRUE(WaitFor([] { return PlvTabs::ReadCurrent().empty(); }, 5000)) << Printable(PlvTabs::ReadCurrent());
    EXPECT_TRUE(WaitFor([&] { return programs.RowNamed(L"PlvFx Program") >= 0; }, 5000)) << "the programs are back";
    EXPECT_TRUE(WaitFor([&] { return Pixels(tab) == unmarked; }, 3000)) << "the tab is no longer marked current";

    // The tab is not taken for the current one any more: a click shows the collection again.
    ASSERT_TRUE(ClickAt(Middle(tab)));
    EXPECT_TRUE(WaitFor([] { return PlvTabs::ReadCurrent() == L"g1"; }, 5000));
    EXPECT_TRUE(WaitFor([&] { return programs.RowNamed(L"PlvFx Program") < 0; }, 5000)) << "the collection again";
}

// 300 entries are wider than the screen: the pop-up can fit beside its folder row on neither side.
TEST_F(ListClicksScreenTest, APopupTooWideForEitherSideLeavesItsFolderRowFree)
{
    TempFolder temp;
    const std::wstring user = PlvFixture::UserRoot();
    const std::wstring tools = temp.Path() + L"\\tool.txt", sentinel = temp.Path() + L"\\sentinel.txt";
    ASSERT_TRUE(PlvFixture::MakeFolder(user + L"\\PlvFx Tools"));
    const std::wstring first = user + L"\\PlvFx Tools\\Tool 000.lnk";
    ASSERT_TRUE(WriteShortcut(first, BuiltProgram(L"plv_marker.exe"), L"\"" + tools + L"\""));
    for (int i = 1; i < 300; i++) {
        const std::wstring name = L"Tool " + std::to_wstring(1000 + i).substr(1) + L".lnk";
        ASSERT_TRUE(CopyFileW(first.c_str(), (user + L"\\PlvFx Tools\\" + name).c_str(), TRUE));
    }
    ASSERT_TRUE(WriteShortcut(user + L"\\PlvFx Sentinel.lnk", BuiltProgram(L"plv_marker.exe"),
                              L"-append \"" + sentinel + L"\""));
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    HWND programsList = ListNamed(main, L"Programs");
    ListReader programs(programsList);
    ASSERT_TRUE(WaitFor(
        [&] { return programs.RowNamed(L"PlvFx Tools") >= 0 && programs.RowNamed(L"PlvFx Sentinel") >= 0; }, 20000));
    const RECT folder = programs.Place(programs.RowNamed(L"PlvFx Tools"));
    RECT shown = {};
    const RECT list = WindowRectOf(programsList);
    ASSERT_TRUE(IntersectRect(&shown, &folder, &list) && EqualRect(&shown, &folder)) << "the folder row is in view";

    ASSERT_TRUE(ClickAt(Middle(folder)));
    std::vector<HWND> open;
    ASSERT_TRUE(WaitFor([&] { return (open = PopupLists(main)).size() == 1; }, 5000)) << "the folder opened";
    const RECT popup = WindowRectOf(open[0]);
    RECT common = {};
    EXPECT_FALSE(IntersectRect(&common, &popup, &folder))
        << "pop-up " << popup.left << "-" << popup.right << " over the row " << folder.left << "-" << folder.right;
    EXPECT_TRUE(GetWindowLongPtrW(open[0], GWL_STYLE) & WS_HSCROLL) << "narrowed to its side, it scrolls sideways";
    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromRect(&folder, MONITOR_DEFAULTTONEAREST), &monitor);
    RECT inside = {};
    EXPECT_TRUE(IntersectRect(&inside, &popup, &monitor.rcWork) && EqualRect(&inside, &popup));

    // A click on the folder row only closes the pop-up; the sentinel's start after it shows that
    // every click was handled, and no tool was started on the way. The click goes to the row's
    // right end, which a pop-up put over the row would cover first.
    ASSERT_TRUE(ClickAt({folder.right - 6, Middle(folder).y}));
    EXPECT_TRUE(WaitFor([&] { return PopupLists(main).empty(); }, 3000)) << "the click closed the pop-up";
    ASSERT_TRUE(ClickAt(Middle(programs.Place(programs.RowNamed(L"PlvFx Sentinel")))));
    ASSERT_TRUE(WaitFor([&] { return GetFileAttributesW(sentinel.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000))
        << "the sentinel started";
    EXPECT_EQ(GetFileAttributesW(tools.c_str()), INVALID_FILE_ATTRIBUTES) << "no tool was started";
    EXPECT_TRUE(PopupLists(main).empty()) << "nothing else opened";
}

// A group without a default member has nothing to start: a click opens its members as a folder
// row's click does, before any hover would, and a second click closes them again.
TEST_F(ListClicksScreenTest, AClickOpensAGroupWithoutADefaultMember)
{
    const std::wstring user = PlvFixture::UserRoot();
    for (const wchar_t* name : {L"PlvFx A.lnk", L"PlvFx B.lnk", L"PlvFx C.lnk"})
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\" + name));
    ASSERT_EQ(RunTest(L"progroups group Pair - \"PlvFx C.lnk\" \"PlvFx A.lnk\"", 0),
              (std::vector<std::string>{"grouped=1 id=1 list_found=1"}));
    HWND main = Start();
    ASSERT_NE(main, nullptr);
    ListReader programs(ListNamed(main, L"Programs"));
    ASSERT_TRUE(WaitFor([&] { return programs.RowNamed(L"Pair") >= 0 && programs.RowNamed(L"PlvFx B") >= 0; }, 20000));
    const RECT group = programs.Place(programs.RowNamed(L"Pair"));

    ASSERT_TRUE(ClickAt(Middle(group)));
    std::vector<HWND> open;
    ASSERT_TRUE(WaitFor([&] { return (open = PopupLists(main)).size() == 1; }, 5000)) << "the click opened the group";
    ListReader members(open[0]);
    EXPECT_TRUE(WaitFor([&] { return members.Count() == 2; }, 3000)) << members.Count() << " rows";
    EXPECT_EQ(members.Name(0), L"PlvFx C");
    EXPECT_EQ(members.Name(1), L"PlvFx A");

    ASSERT_TRUE(ClickAt(Middle(group)));
    EXPECT_TRUE(WaitFor([&] { return PopupLists(main).empty(); }, 3000)) << "the second click closed it";
}

} // namespace
