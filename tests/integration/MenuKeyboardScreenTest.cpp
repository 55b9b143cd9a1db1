// The keyboard in the menu as the hook host shows it, with the mouse and the keys coming from the
// X server through xdotool: the shown menu and a click in the pinned menu after another window was
// active leave the keyboard in the search edit, and Esc closes the pop-ups opened by clicks one
// level at a time.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/Settings.h"

#include "HookTestSupport.h"
#include "Support.h"
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using PlvHookTest::Background;
using PlvHookTest::LogMark;
using namespace PlvMainWindowTest;
using PlvTestSupport::Printable;

namespace {

// The programs list's rows in the test prefix: its two empty folders around the fixture.
constexpr int OuterRow = 1;
// The rows of the Outer folder's pop-up: One, PlvFx Inner, Two.
constexpr int InnerRow = 1;

std::wstring Exe()
{
    return PlvTestSupport::BuiltProgram(L"Pilvandor.exe");
}

// True when the row of a top-level list shows something drawn: its icon and name differ from the row's
// own background.
bool RowDrawn(HWND list, int row)
{
    const int dpi = MainWindow::WindowDpi(list);
    const int margin = PlvList::TopMargin(dpi), height = PlvList::RowHeight(dpi);
    RECT rect = {};
    GetWindowRect(list, &rect);
    const RECT band = {rect.left + margin, rect.top + margin + row * height,
                       std::min<LONG>(rect.right, rect.left + margin + MulDiv(160, dpi, 96)),
                       rect.top + margin + (row + 1) * height};
    Screenshot shot = Screenshot::Take(band, list);
    int drawn = 0;
    for (int y = 0; y < shot.Height(); y++)
        for (int x = 0; x < shot.Width(); x++)
            drawn += shot.At(x, y) != shot.At(0, 0) ? 1 : 0;
    return drawn > 20;
}

class MenuKeyboardScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\One.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\PlvFx Inner\\Three.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\PlvFx Inner\\Four.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\Two.lnk"));
    }
    void TearDown() override
    {
        if (menu_)
            menu_->End();
        if (host_)
            host_->Wait(8000);
        menu_.reset();
        host_.reset();
        XdotoolAndWait(L"mousemove 1200 20");
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // The host and the menu as tools/start.sh starts them; the Windows key shows the menu.
    void ShowMenu()
    {
        host_ = std::make_unique<Background>(Exe(), L"-hook");
        ASSERT_TRUE(host_->Started());
        ASSERT_TRUE(WaitFor([&] { return mark_.Has("hooks keyboard=1 mouse=1"); }, 8000)) << mark_.Text();
        menu_ = std::make_unique<Background>(Exe(), L"-deelevated");
        ASSERT_TRUE(menu_->Started());
        ASSERT_TRUE(WaitFor([&] { return mark_.Has("ready (hidden until a trigger)"); }, 15000)) << mark_.Text();
        main_ = FindWindowW(MainWindow::ClassName, PlvApp::ProductName);
        ASSERT_NE(main_, nullptr);
        edit_ = SearchEdit(main_);
        ASSERT_NE(edit_, nullptr);
        ASSERT_TRUE(PressKeys(L"super"));
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main_) && GetForegroundWindow() == main_; }, 5000))
            << mark_.Text();
        ASSERT_TRUE(WaitFor([&] { return (programs_ = ProgramsListOf(main_)) != nullptr; }, 5000));
        // Alone in a fresh world no tree is kept from an earlier run, and the list stays empty until the
        // watcher's first scan hands one over: the clicks wait for the folder's row on the screen.
        ASSERT_TRUE(WaitFor([&] { return RowDrawn(programs_, OuterRow); }, 20000)) << "the programs list has no rows";
    }

    HRESULT com_ = E_FAIL;
    LogMark mark_;
    std::unique_ptr<Background> host_, menu_;
    HWND main_ = nullptr;
    HWND edit_ = nullptr;
    HWND programs_ = nullptr;
};

TEST_F(MenuKeyboardScreenTest, TheShownMenuAndAClickInThePinnedMenuKeepTheKeyboardInTheSearchEdit)
{
    ASSERT_TRUE(MainWindow::SavePin(false, true));
    ShowMenu();
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the Windows key: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"a"));
    EXPECT_TRUE(EditComesToShow(edit_, L"a")) << Printable(EditText(edit_));

    // Another window active; the pinned menu stays, and a click on a free part of it (the
    // programs list below its rows) brings the keyboard back.
    ASSERT_TRUE(ClickAt({1100, 300}));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() != main_; }, 3000));
    Sleep(300);
    ASSERT_TRUE(IsWindowVisible(main_)) << "pinned, the menu stays";
    RECT list = {};
    GetWindowRect(programs_, &list);
    ASSERT_TRUE(ClickAt({(list.left + list.right) / 2, list.bottom - 30}));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main_; }, 3000));
    EXPECT_TRUE(FocusComesTo(edit_)) << "after a click in the menu: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"b"));
    EXPECT_TRUE(EditComesToShow(edit_, L"ab")) << Printable(EditText(edit_));
}

TEST_F(MenuKeyboardScreenTest, EscClosesThePopupsOpenedByClicksOneLevelAtOnce)
{
    // The pinned menu, left for another window and clicked again on a folder.
    ASSERT_TRUE(MainWindow::SavePin(false, true));
    ShowMenu();
    ASSERT_TRUE(ClickAt({1100, 300}));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() != main_; }, 3000));
    Sleep(300);
    ASSERT_NO_FATAL_FAILURE(EscapeTwoClickedPopups(main_, programs_, OuterRow, InnerRow));
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the pop-ups: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"f"));
    EXPECT_TRUE(EditComesToShow(edit_, L"f")) << Printable(EditText(edit_));
    ASSERT_TRUE(PressKeys(L"Escape"));
    ASSERT_TRUE(EditComesToShow(edit_, L""));
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(main_); }, 3000)) << "with nothing left, Esc hides the menu";
}

} // namespace
