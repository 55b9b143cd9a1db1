// The floating menu's programs list follows a group made by another process: the watcher's
// rebuild shows the group row at the head with "End of Groups", and the row opens its members.
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/Settings.h"
#include "listview/Layout.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "listview/Scroll.h"

#include "MenuFixture.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace PlvTestSupport;

namespace {

class GroupRowsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because TearDown may call CoUninitialize only for a call that
        // succeeded; S_FALSE, for COM already set up on this thread, counts as success and needs
        // its own matching call.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ResetProgramKey();
        PlvFixture::Clear();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", 0));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        // The window has to go first: UnregisterClassW fails while a window of the class still
        // exists, and the class would stay registered.
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    HRESULT com_ = E_FAIL;
    std::unique_ptr<MainWindow> window_;
};

// Gives the index of the first row of the kind, or -1 when there is none, which the test uses to
// show that the divider is absent before the group is made.
int RowOfKind(const ListView& list, int32_t kind)
{
    const std::vector<ListItem>& rows = PlvList::Rows(list);
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].kind == kind)
            return static_cast<int>(i);
    }
    return -1;
}

TEST_F(GroupRowsWindowTest, AGroupMadeElsewhereShowsAtTheHeadAndOpensItsMembers)
{
    const std::wstring user = PlvFixture::UserRoot();
    for (const wchar_t* name : {L"PlvFx A.lnk", L"PlvFx B.lnk", L"PlvFx C.lnk", L"PlvFx D.lnk"})
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\" + name));
    window_ = std::make_unique<MainWindow>();
    ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
    ASSERT_TRUE(PlvList::WatcherRunning());
    ASSERT_TRUE(PumpUntil([] { return PlvList::CurrentTree != nullptr; }, 20000)) << "no tree from the watcher";
    ListView& list = PlvList::MainView;
    ASSERT_GE(RowNamed(list, L"PlvFx C"), 0);
    EXPECT_EQ(RowOfKind(list, KindEndOfGroups), -1);

    // The members are named C before A, and the pop-up checked at the end must list them in that
    // order, so sorting them by name would fail the test.
    EXPECT_EQ(RunTest(L"progroups group Pair - \"PlvFx C.lnk\" \"PlvFx A.lnk\"", 0),
              (std::vector<std::string>{"grouped=1 id=1 list_found=1"}));
    ASSERT_TRUE(PumpUntil([&] { return RowNamed(list, L"Pair") >= 0; }, 20000)) << "the rebuild shows the group";
    EXPECT_EQ(RowNamed(list, L"Pair"), 0);
    // The group takes row 0 and the divider row 1, so the ungrouped programs can only follow
    // below.
    EXPECT_EQ(RowOfKind(list, KindEndOfGroups), 1);
    EXPECT_EQ(RowNamed(list, L"PlvFx A"), -1) << "the members left the top list";
    EXPECT_EQ(RowNamed(list, L"PlvFx C"), -1);

    RECT rect = PlvList::RowRect(list, 0);
    // The row's rectangle is in the list's client coordinates, which WM_MOUSEMOVE takes as well;
    // the real pointer needs the same point in screen coordinates.
    POINT at = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    POINT screen = at;
    ClientToScreen(list.hwnd, &screen);
    ASSERT_TRUE(SettlePointer(screen));
    SendMessageW(list.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    // The bound only ends a hang: the pop-up opens a hover delay after the move.
    ASSERT_TRUE(PumpUntil([] { return !PlvList::PopupStack.empty(); }, PlvList::HoverDelay() + 60000));
    ListView& popup = *PlvList::PopupStack.back();
    ASSERT_EQ(PlvList::RowCount(popup), 2);
    EXPECT_EQ(PlvList::Rows(popup)[0].name, L"PlvFx C");
    EXPECT_EQ(PlvList::Rows(popup)[1].name, L"PlvFx A");
}

} // namespace
