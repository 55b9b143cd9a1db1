// The item menu of a floating menu, driven by the X mouse and keyboard: a shortcut to a program
// that an Uninstall entry's own uninstaller lies beside offers "&Uninstall...", whose question
// defaults to No; Yes starts that uninstaller (a harmless test program) and hides the menu.
#include "tests/app/MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "base/Text.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <knownfolders.h>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

const wchar_t EntryKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\PlvFxScreen";

std::wstring ProgramFiles()
{
    PWSTR path = nullptr;
    std::wstring text;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramFiles, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        text = path;
    CoTaskMemFree(path);
    return text;
}

class ItemMenuScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        folder_ = ProgramFiles() + L"\\PlvFx Screen";
        SHCreateDirectoryExW(nullptr, folder_.c_str(), nullptr);
        const std::wstring marker = BuiltProgram(L"plv_marker.exe");
        ASSERT_TRUE(CopyFileW(marker.c_str(), (folder_ + L"\\app.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(marker.c_str(), (folder_ + L"\\uninst.exe").c_str(), FALSE));
        ASSERT_TRUE(PlvFixture::MakeShortcut(PlvFixture::UserRoot() + L"\\PlvFx Screen.lnk", folder_ + L"\\app.exe"));
        ran_ = temp_.Path() + L"\\uninstalled.txt";
        ASSERT_EQ(ran_.find(L' '), std::wstring::npos);
        // Written without quotes, as some installers write it: the blank in "Program Files"
        // must not cut the program's path.
        command_ = folder_ + L"\\uninst.exe " + ran_ + L" /S";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, EntryKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        const wchar_t name[] = L"PlvFx Screen App";
        RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof(name));
        RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command_.c_str()),
                       static_cast<DWORD>((command_.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    void TearDown() override
    {
        runs_.CloseAll();
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, EntryKey, KEY_WOW64_64KEY, 0);
        DeleteFileW((folder_ + L"\\app.exe").c_str());
        DeleteFileW((folder_ + L"\\uninst.exe").c_str());
        RemoveDirectoryW(folder_.c_str());
        PlvFixture::Clear();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }

    // Right-clicks the row and chooses "&Uninstall..." by its access key; the question box.
    HWND AskToUninstall(POINT row)
    {
        if (!XdotoolAndWait(L"mousemove " + std::to_wstring(row.x) + L" " + std::to_wstring(row.y) + L" click 3") ||
            !WaitFor(MenuShown, 5000)) {
            ADD_FAILURE() << "no item menu";
            return nullptr;
        }
        XdotoolAndWait(L"key u");
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = FindWindowW(L"#32770", PlvApp::ProductName)) != nullptr; }, 10000))
            ADD_FAILURE() << "no question";
        return box;
    }

    HRESULT com_ = E_FAIL;
    FloatingRuns runs_;
    TempFolder temp_;
    std::wstring folder_;
    std::wstring ran_;
    std::wstring command_;
};

TEST_F(ItemMenuScreenTest, UninstallAsksWithNoAsTheDefaultAndYesStartsTheEntrysUninstaller)
{
    // The fixture's row among the programs, as the programs list orders them.
    int row = -1;
    std::vector<std::string> lines = RunTest(L"programs", 0);
    int index = 0;
    for (const std::string& line : lines) {
        if (line.rfind("entry=", 0) != 0)
            continue;
        if (line.find(" name=PlvFx Screen") != std::string::npos)
            row = index;
        index++;
    }
    ASSERT_GE(row, 0) << Joined(lines);

    // Unpinned, so that a started uninstaller hides the floating menu as it hides the menu.
    ASSERT_TRUE(MainWindow::SavePin(true, false));
    HWND main = runs_.Start();
    ASSERT_NE(main, nullptr);
    HWND list = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (list = ProgramsListOf(main)) != nullptr; }, 10000));
    ASSERT_TRUE(WaitForRow(list, L"PlvFx Screen")) << "the watcher's first tree";
    POINT at = RowPoint(list, row, false);

    HWND box = AskToUninstall(at);
    ASSERT_NE(box, nullptr);
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);
    EXPECT_EQ(std::wstring(text), L"Uninstall PlvFx Screen App?\n\nIts own uninstaller starts:\n" + command_);
    // Enter answers the default button: No.
    PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC0000000);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 5000));
    // The menu's command has come back from the box once the list answers: an uninstaller it started
    // by then either runs or has written its file.
    ASSERT_TRUE(Answers(list));
    EXPECT_FALSE(ProgramRuns(L"uninst.exe")) << "No started the uninstaller";
    EXPECT_FALSE(FileExists(ran_)) << "No started the uninstaller";
    EXPECT_TRUE(IsWindowVisible(main) && !IsIconic(main));

    box = AskToUninstall(at);
    ASSERT_NE(box, nullptr);
    HWND yes = GetDlgItem(box, IDYES);
    ASSERT_NE(yes, nullptr);
    PostMessageW(yes, BM_CLICK, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return FileExists(ran_); }, 10000)) << "the uninstaller did not start";
    EXPECT_NE(ReadFileBytes(ran_).find("args=/S"), std::string::npos);
    // A floating menu hides by minimising.
    EXPECT_TRUE(WaitFor([&] { return IsIconic(main) || !IsWindowVisible(main); }, 5000)) << "the menu stayed shown";
}

} // namespace
