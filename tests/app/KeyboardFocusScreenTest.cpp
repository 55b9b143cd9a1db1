// The keyboard in the floating menu as a real process, with the mouse and the keys coming from
// the X server through xdotool as a person's would: every way of activating the window leaves the
// keyboard in the search edit, Esc after a failed start clears the text, the mode list gives the
// keyboard back, Esc closes the pop-ups opened by clicks one level at a time, and a double click
// on a program starts it once.
#include "MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "appearance/Backgrounds.h"
#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// Every wait here ends at the event it waits for; its bound only ends a hang. The taskbar's process, the
// X server and xdotool each take their turn before a click or a key has its effect, seconds on a busy
// machine.
constexpr DWORD HangMs = 60000;

// The programs list's rows in the test prefix: its two empty folders around the fixture.
constexpr int CounterRow = 1;
constexpr int OuterRow = 2;
// The rows of the Outer folder's pop-up: One, PlvFx Inner, Two.
constexpr int InnerRow = 1;

// A click on the empty desktop beside the window: another window becomes the active one.
bool ClickAway(HWND main)
{
    return ClickAt({1100, 300}) && WaitFor([&] { return GetForegroundWindow() != main; }, HangMs);
}

// The button of the window in Wine's taskbar: Wine's tray gives it the window's handle as its id.
HWND TaskbarButton(HWND main)
{
    HWND tray = FindWindowW(L"Shell_TrayWnd", nullptr);
    for (HWND child = tray ? FindWindowExW(tray, nullptr, L"Button", nullptr) : nullptr; child;
         child = FindWindowExW(tray, child, L"Button", nullptr)) {
        if (GetWindowLongPtrW(child, GWLP_ID) == reinterpret_cast<LONG_PTR>(main) && IsWindowVisible(child))
            return child;
    }
    return nullptr;
}

// The mode combo: the combo box of the main window that does not hold the search edit.
HWND ModeCombo(HWND main, HWND edit)
{
    for (HWND child = FindWindowExW(main, nullptr, L"ComboBox", nullptr); child;
         child = FindWindowExW(main, child, L"ComboBox", nullptr)) {
        if (child != GetParent(edit))
            return child;
    }
    return nullptr;
}

// The mode combo's dropped list, when it is shown.
HWND DroppedList()
{
    HWND list = FindWindowW(L"ComboLBox", nullptr);
    return list && IsWindowVisible(list) ? list : nullptr;
}

DWORD SavedMode()
{
    DWORD mode = 99;
    return PlvSettings::ReadDword(PlvSettings::ProgramKey, L"SearchMode", mode) ? mode : 99;
}

int Lines(const std::wstring& path)
{
    std::string text = ReadFileBytes(path);
    int lines = 0;
    for (char c : text)
        lines += c == '\n' ? 1 : 0;
    return lines;
}

class KeyboardFocusScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        counter_ = temp_.Path() + L"\\starts.txt";
        ASSERT_TRUE(WriteShortcut(user + L"\\PlvFx Counter.lnk", BuiltProgram(L"plv_marker.exe"),
                                  L"-append \"" + counter_ + L"\""));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\One.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\PlvFx Inner\\Three.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\PlvFx Inner\\Four.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\PlvFx Outer\\Two.lnk"));
    }
    void TearDown() override
    {
        // A box left open by a failed case would keep its window from closing.
        std::vector<std::wstring> texts;
        AnswerBox(texts);
        runs_.CloseAll();
        XdotoolAndWait(L"mousemove 1200 20");
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    // The floating window with its search edit, once the programs list holds the fixture.
    void Open()
    {
        main_ = runs_.Start();
        ASSERT_NE(main_, nullptr);
        edit_ = SearchEdit(main_);
        ASSERT_NE(edit_, nullptr) << "the search edit";
        ASSERT_TRUE(WaitFor([&] { return (programs_ = ProgramsListOf(main_)) != nullptr; }, HangMs));
        // The watcher hands over its first tree.
        Sleep(1500);
    }

    HRESULT com_ = E_FAIL;
    TempFolder temp_;
    std::wstring counter_;
    FloatingRuns runs_;
    HWND main_ = nullptr;
    HWND edit_ = nullptr;
    HWND programs_ = nullptr;
};

TEST_F(KeyboardFocusScreenTest, EveryWayOfActivatingTheWindowLeavesTheKeyboardInTheSearchEdit)
{
    Open();
    EXPECT_EQ(GetForegroundWindow(), main_);
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the start: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"a"));
    EXPECT_TRUE(EditComesToShow(edit_, L"a")) << Printable(EditText(edit_));

    // A click on a free part of the inactive window (the programs list below its rows).
    ASSERT_TRUE(ClickAway(main_));
    RECT list = {};
    GetWindowRect(programs_, &list);
    ASSERT_TRUE(ClickAt({(list.left + list.right) / 2, list.bottom - 30}));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main_; }, HangMs));
    EXPECT_TRUE(FocusComesTo(edit_)) << "after a click in the window: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"b"));
    EXPECT_TRUE(EditComesToShow(edit_, L"ab")) << Printable(EditText(edit_));

    // The taskbar button of the inactive window.
    HWND button = TaskbarButton(main_);
    ASSERT_NE(button, nullptr) << "the window's taskbar button";
    ASSERT_TRUE(ClickAway(main_));
    ASSERT_TRUE(ClickAt(CentreOf(button)));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main_; }, HangMs));
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the taskbar button: " << FocusedWindow(main_);
    // Activated by the taskbar's process, the window takes the X keyboard back a moment later.
    ASSERT_TRUE(WaitFor([&] { return XKeyboardFocusIs(main_); }, HangMs)) << "the X keyboard after the taskbar button";
    ASSERT_TRUE(TypeText(L"c"));
    EXPECT_TRUE(EditComesToShow(edit_, L"abc")) << Printable(EditText(edit_));

    // The taskbar button minimises the active window and restores it (the text went with the
    // minimising). The clicks are further apart than a double click.
    Sleep(GetDoubleClickTime() + 200);
    ASSERT_TRUE(ClickAt(CentreOf(button)));
    ASSERT_TRUE(WaitFor([&] { return IsIconic(main_) != FALSE; }, HangMs)) << "minimised";
    Sleep(GetDoubleClickTime() + 200);
    ASSERT_TRUE(ClickAt(CentreOf(button)));
    ASSERT_TRUE(WaitFor([&] { return !IsIconic(main_) && GetForegroundWindow() == main_; }, HangMs)) << "restored";
    EXPECT_TRUE(FocusComesTo(edit_)) << "after restoring: " << FocusedWindow(main_);
    ASSERT_TRUE(WaitFor([&] { return XKeyboardFocusIs(main_); }, HangMs)) << "the X keyboard after restoring";
    ASSERT_TRUE(TypeText(L"d"));
    EXPECT_TRUE(EditComesToShow(edit_, L"d")) << Printable(EditText(edit_));
}

TEST_F(KeyboardFocusScreenTest, EscAfterAFailedStartClearsTheTextAndKeepsTheWindow)
{
    Open();
    // Into the edit by a click, as anyone would before typing.
    ASSERT_TRUE(ClickAt(CentreOf(edit_)));
    ASSERT_TRUE(TypeText(L"plvfxstartsnothing"));
    ASSERT_TRUE(EditComesToShow(edit_, L"plvfxstartsnothing")) << Printable(EditText(edit_));
    ASSERT_TRUE(PressKeys(L"Return"));
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = FindWindowW(L"#32770", PlvApp::ProductName)) != nullptr; }, HangMs))
        << "the start failed with a box";
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == box; }, HangMs));
    ASSERT_TRUE(PressKeys(L"Return")) << "OK";
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box) && GetForegroundWindow() == main_; }, HangMs));
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the box: " << FocusedWindow(main_);

    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(EditComesToShow(edit_, L"")) << Printable(EditText(edit_));
    Sleep(500);
    EXPECT_TRUE(IsWindow(main_) && IsWindowVisible(main_) && !IsIconic(main_)) << "the first Esc only cleared the text";
    ASSERT_TRUE(TypeText(L"e"));
    EXPECT_TRUE(EditComesToShow(edit_, L"e")) << Printable(EditText(edit_));
}

TEST_F(KeyboardFocusScreenTest, TheModeListGivesTheKeyboardBackToTheSearchEdit)
{
    Open();
    HWND mode = ModeCombo(main_, edit_);
    ASSERT_NE(mode, nullptr);

    // By the mouse: Regex chosen in the list, then letters that would pick modes in the box.
    ASSERT_TRUE(ClickAt(CentreOf(mode)));
    HWND dropped = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dropped = DroppedList()) != nullptr; }, HangMs)) << "the mode list opened";
    int itemHeight = static_cast<int>(SendMessageW(dropped, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(itemHeight, 0);
    POINT regex = {0, 2 * itemHeight + itemHeight / 2};
    ClientToScreen(dropped, &regex);
    regex.x += 12;
    ASSERT_TRUE(ClickAt(regex));
    ASSERT_TRUE(WaitFor([] { return DroppedList() == nullptr; }, HangMs)) << "the mode list closed";
    ASSERT_TRUE(WaitFor([] { return SavedMode() == 2; }, HangMs)) << "Regex chosen: " << SavedMode();
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the mode list: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"pno"));
    EXPECT_TRUE(EditComesToShow(edit_, L"pno")) << Printable(EditText(edit_));
    EXPECT_EQ(SavedMode(), 2u);
    EXPECT_EQ(SendMessageW(mode, CB_GETCURSEL, 0, 0), 2);

    // By the keyboard: the list opened by a click, Up to Plain Text and Enter.
    ASSERT_TRUE(PressKeys(L"Escape"));
    ASSERT_TRUE(EditComesToShow(edit_, L"")) << Printable(EditText(edit_));
    ASSERT_TRUE(ClickAt(CentreOf(mode)));
    ASSERT_TRUE(WaitFor([] { return DroppedList() != nullptr; }, HangMs)) << "the mode list opened again";
    ASSERT_TRUE(PressKeys(L"Up"));
    ASSERT_TRUE(PressKeys(L"Return"));
    ASSERT_TRUE(WaitFor([] { return DroppedList() == nullptr; }, HangMs)) << "Enter closed the mode list";
    ASSERT_TRUE(WaitFor([] { return SavedMode() == 1; }, HangMs)) << "Plain Text chosen: " << SavedMode();
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the mode list: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"wr"));
    EXPECT_TRUE(EditComesToShow(edit_, L"wr")) << Printable(EditText(edit_));
    EXPECT_EQ(SavedMode(), 1u);
}

TEST_F(KeyboardFocusScreenTest, EscClosesThePopupsOpenedByClicksOneLevelAtOnce)
{
    Open();
    // The window brought back by its taskbar button, then the clicks.
    HWND button = TaskbarButton(main_);
    ASSERT_NE(button, nullptr) << "the window's taskbar button";
    ASSERT_TRUE(ClickAway(main_));
    ASSERT_TRUE(ClickAt(CentreOf(button)));
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main_; }, HangMs));
    // Activated by the taskbar's process, the window takes the X keyboard back later, and the Escs
    // typed before then go to the taskbar.
    ASSERT_TRUE(WaitFor([&] { return XKeyboardFocusIs(main_); }, HangMs))
        << "the X keyboard after the taskbar button is with " << XKeyboardFocusOwner();
    ASSERT_NO_FATAL_FAILURE(EscapeTwoClickedPopups(main_, programs_, OuterRow, InnerRow));

    // After the pop-ups the keys still go to the search edit.
    EXPECT_TRUE(FocusComesTo(edit_)) << "after the pop-ups: " << FocusedWindow(main_);
    ASSERT_TRUE(TypeText(L"f"));
    EXPECT_TRUE(EditComesToShow(edit_, L"f")) << Printable(EditText(edit_));
}

TEST_F(KeyboardFocusScreenTest, ADoubleClickOnAProgramStartsItOnce)
{
    Open();
    const POINT counter = RowPoint(programs_, CounterRow, false);
    ASSERT_TRUE(ClickAt(counter, 2));
    ASSERT_TRUE(WaitFor([&] { return Lines(counter_) >= 1; }, HangMs)) << "the double click started the program";
    // A second start would have come by now.
    Sleep(3000);
    EXPECT_EQ(Lines(counter_), 1) << "one start for a double click";

    // A click after the double-click time is a start of its own.
    Sleep(GetDoubleClickTime() + 200);
    ASSERT_TRUE(ClickAt(counter));
    EXPECT_TRUE(WaitFor([&] { return Lines(counter_) == 2; }, HangMs)) << "the next click started it again";
}

} // namespace
