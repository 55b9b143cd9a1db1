// The title band's menus of a floating window under Xvfb, driven by the X mouse and keyboard: a
// separator line added from the File menu, the About box from Help, the settings exported and
// merged back through the real pickers (the program starting again), and Exit.
#include "appearance/Backgrounds.h"
#include "base/App.h"
#include "base/Settings.h"
#include "panels/LeftUser.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// The rows as the other process wrote them, read afresh.
int LineRows()
{
    PlvLeftUser::ForgetCache();
    int lines = 0;
    for (const PlvLeftUser::Row& row : PlvLeftUser::ReadRows())
        lines += row.kind == PlvLeftUser::RowLine;
    return lines;
}

// A visible dialog of the title; null when none came within the time.
HWND DialogTitled(const wchar_t* title, DWORD timeoutMs = 10000)
{
    HWND dialog = nullptr;
    WaitFor(
        [&] {
            dialog = FindWindowW(L"#32770", title);
            return dialog && IsWindowVisible(dialog);
        },
        timeoutMs);
    return dialog && IsWindowVisible(dialog) ? dialog : nullptr;
}

// A box's static text in another process.
std::wstring BoxText(HWND box)
{
    return EditText(GetDlgItem(box, 0xFFFF));
}

// The file picker takes the path in its file name box and is confirmed with its OK button.
bool PickInDialog(HWND picker, const std::wstring& path)
{
    HWND edit = nullptr;
    EnumChildWindows(
        picker,
        [](HWND window, LPARAM data) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(window, name, 32);
            if (lstrcmpiW(name, L"Edit") != 0 || !IsWindowVisible(window))
                return TRUE;
            *reinterpret_cast<HWND*>(data) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&edit));
    if (!edit)
        return false;
    DWORD_PTR result = 0;
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()), SMTO_ABORTIFHUNG, 2000, &result);
    PostMessageW(picker, WM_COMMAND, IDOK, 0);
    return true;
}

HANDLE ProcessOf(HWND window)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    return OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
}

// Waits up to 15 s for the process to end and closes the handle; 259 (still active) when it did not end.
DWORD ExitCodeOf(HANDLE process)
{
    DWORD code = STILL_ACTIVE;
    if (WaitForSingleObject(process, 15000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return code;
}

class BandMenusScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        windows_.CloseAll();
        // A copy that a restart started is no run of ours: it is closed here.
        for (HWND window : MainWindows())
            PostMessageW(window, WM_CLOSE, 0, 0);
        WaitFor([] { return MainWindows().empty(); }, 5000);
        ResetProgramKey();
    }
    // Clicks a title-band label ("file=", "help=") of the window and presses the key in its menu.
    bool Choose(HWND main, const char* label, const wchar_t* key)
    {
        RECT client = {};
        GetClientRect(main, &client);
        const std::vector<std::string> layout =
            RunTest(L"layout " + std::to_wstring(client.right) + L" " + std::to_wstring(client.bottom) + L" " +
                        std::to_wstring(GetDpiForWindow(main)),
                    0);
        RECT rect = {};
        const std::string format = std::string(label) + "%ld,%ld,%ld,%ld";
        bool found = false;
        for (const std::string& line : layout)
            found = found || std::sscanf(line.c_str(), format.c_str(), &rect.left, &rect.top, &rect.right,
                                         &rect.bottom) == 4;
        if (!found)
            return false;
        POINT centre = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        ClientToScreen(main, &centre);
        if (!ClickAt(centre))
            return false;
        if (!WaitFor(MenuShown, 5000))
            return false;
        // The menu's keys come through the X keyboard, which goes to the window the menu belongs to.
        if (!WaitFor([&] { return XKeyboardFocusIs(main); }, 5000))
            return false;
        return PressKeys(key);
    }

    FloatingRuns windows_;
};

TEST_F(BandMenusScreen, FileThenNAddsOneLineToTheLeftPanel)
{
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    const int before = LineRows();
    ASSERT_TRUE(Choose(main, "file=", L"n"));
    EXPECT_TRUE(WaitFor([&] { return LineRows() == before + 1; }, 5000)) << LineRows();
    // Once the window has come back from the command, a second line it added is stored too.
    ASSERT_TRUE(Answers(main));
    EXPECT_EQ(LineRows(), before + 1);
    EXPECT_EQ(windows_.Close(0).exitCode, 0u);
}

TEST_F(BandMenusScreen, HelpThenAShowsTheAboutBox)
{
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(Choose(main, "help=", L"a"));
    HWND about = DialogTitled(L"About TAVIK Start Menu");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(BoxText(about).rfind(L"TAVIK Start Menu 1.0", 0), 0u) << Printable(BoxText(about));
    PostMessageW(about, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(about); }, 3000));
}

TEST_F(BandMenusScreen, ExportThenMergeBackRestartsAndExitEnds)
{
    TempFolder folder;
    const std::wstring path = folder.Path() + L"\\screen.plvset";
    HWND main = windows_.Start();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(Choose(main, "file=", L"e"));
    HWND picker = DialogTitled(L"Export TAVIK Start Menu Settings");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(PickInDialog(picker, path));
    HWND saved = DialogTitled(PlvApp::ProductName);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(BoxText(saved), L"The settings were saved in \"" + path + L"\".");
    PostMessageW(saved, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(saved); }, 3000));
    EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(Choose(main, "file=", L"m"));
    picker = DialogTitled(L"Restore TAVIK Start Menu Settings (Merge)");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(PickInDialog(picker, path));
    HWND question = DialogTitled(PlvApp::ProductName);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(BoxText(question).rfind(L"Merge the file's settings with the current ones?", 0), 0u)
        << Printable(BoxText(question));
    // The old process is watched itself: under Wine the copy it starts holds its output pipe open.
    HANDLE old = ProcessOf(main);
    ASSERT_TRUE(old);
    PostMessageW(question, WM_COMMAND, IDYES, 0);
    // The old process ends with 0 and a new floating window takes its place.
    EXPECT_EQ(ExitCodeOf(old), 0u);
    HWND again = nullptr;
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<HWND> open = MainWindows();
            again = open.size() == 1 && open[0] != main ? open[0] : nullptr;
            return again != nullptr;
        },
        15000));
    // The new copy says from which file the settings came, once its window is up.
    HWND told = DialogTitled(PlvApp::ProductName);
    ASSERT_NE(told, nullptr) << "the new copy says nothing";
    EXPECT_EQ(BoxText(told).rfind(L"The settings were merged from \"" + path +
                                      L"\".\n\nThe settings of before are kept in \"",
                                  0),
              0u)
        << Printable(BoxText(told));
    PostMessageW(told, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(told); }, 3000));

    // Exit from the new window's File menu ends it.
    HANDLE copy = ProcessOf(again);
    ASSERT_TRUE(copy);
    // The band is clicked once the new window is in front, with its paint on the screen.
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == again; }, 5000));
    ASSERT_TRUE(WaitForPaintOnScreen(again));
    ASSERT_TRUE(Choose(again, "file=", L"x"));
    EXPECT_EQ(ExitCodeOf(copy), 0u);
}

} // namespace
