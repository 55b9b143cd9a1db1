// The group entries on a floating menu, driven by the X mouse and keyboard: the short menu of a
// leading group row without a default puts a separator line below it.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "programs/Arrange.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// The fixture gives a test its COM apartment and window key, and closes what the test started
// before clearing the stored data it was using.
class GroupMenuScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
    }
    void TearDown() override
    {
        // The runs close first, while the shortcuts and stored groups still exist. COM is left
        // last, and only after a successful CoInitializeEx; S_FALSE is a success too and needs its
        // own CoUninitialize.
        runs_.CloseAll();
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    // Starts as a failure so that TearDown does not balance an initialization that did not
    // succeed.
    HRESULT com_ = E_FAIL;
    FloatingRuns runs_;
};

TEST_F(GroupMenuScreenTest, BelowTheFirstOfTwoLeadingGroupsPutsALineBetweenThem)
{
    // Shortcuts, groups and order are stored before Start, so they are already there for the first
    // tree. C stays outside both groups.
    const std::wstring user = PlvFixture::UserRoot();
    for (const wchar_t* name : {L"PlvFx A.lnk", L"PlvFx B.lnk", L"PlvFx C.lnk"})
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\" + name));
    std::wstring first, second;
    ASSERT_TRUE(PlvArrange::CreateGroup(L"First", L"", {L"PlvFx A.lnk"}, L"", L"", -1, first));
    ASSERT_TRUE(PlvArrange::CreateGroup(L"Second", L"", {L"PlvFx B.lnk"}, L"", L"", -1, second));
    ASSERT_TRUE(PlvArrange::WriteGroupOrder(L"", {L"group:" + first, L"group:" + second}));

    HWND main = runs_.Start();
    ASSERT_NE(main, nullptr);
    HWND list = nullptr;
    // The condition also stores the handle it finds, so list is set once the wait succeeds.
    ASSERT_TRUE(WaitFor([&] { return (list = ProgramsListOf(main)) != nullptr; }, 10000));
    ASSERT_TRUE(WaitForRow(list, L"First")) << "the watcher's first tree";
    // Row 0 is First, because the stored order puts its token ahead of Second's. Click 3 is the
    // right mouse button in xdotool.
    POINT at = RowPoint(list, 0, false);
    ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" click 3"));
    ASSERT_TRUE(WaitFor(MenuShown, 5000)) << "no menu on the group row";
    ASSERT_TRUE(PressKeys(L"b"));
    const std::vector<std::wstring> expected = {L"group:" + first, L"line", L"group:" + second};
    // The key press is handled elsewhere while the test goes on, so the store is polled for up to
    // five seconds instead of being read once.
    EXPECT_TRUE(WaitFor([&] { return PlvArrange::ReadGroupOrder(L"") == expected; }, 5000))
        << PlvArrange::ReadGroupOrder(L"").size() << " tokens stored";
    EXPECT_FALSE(MenuShown());
}

} // namespace
