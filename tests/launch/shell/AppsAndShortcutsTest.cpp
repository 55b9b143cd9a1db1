/*
 * Checks how apps-folder names are told from ordinary paths and taken apart, how the stored
 * ShowStoreApps value is read, and what comes back from shortcut files. Only the shortcut test
 * initialises COM; it writes a real link into a temporary folder and reads it back through
 * ReadShortcut. The registry test works on the current user's own key, so it calls ResetProgramKey
 * before it relies on the default.
 */
#include "launch/shell/Apps.h"
#include "launch/shell/Shell.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

TEST(AppsFolderNames, RecogniseMakeAndTakeApart)
{
    // The prefix with nothing after it names no app, so it is not recognised and yields an empty
    // id.
    EXPECT_FALSE(PlvApps::IsAppsFolderName(L"shell:AppsFolder\\"));
    EXPECT_EQ(PlvApps::AppIdOf(L"shell:AppsFolder\\"), L"");
    EXPECT_TRUE(PlvApps::IsAppsFolderName(L"SHELL:APPSFOLDER\\x"));
    EXPECT_EQ(PlvApps::AppIdOf(L"SHELL:APPSFOLDER\\x"), L"x");
    EXPECT_EQ(PlvApps::AppIdOf(L"C:\\Program Files\\x.exe"), L"");
    EXPECT_EQ(PlvApps::AppIdOf(L"::{645FF040-5081-101B-9F08-00AA002F954E}"), L"");
    EXPECT_EQ(PlvApps::AppIdOf(L""), L"");
    EXPECT_EQ(PlvApps::AppsFolderName(L""), L"shell:AppsFolder\\");
    EXPECT_FALSE(PlvApps::IsAppsFolderName(PlvApps::AppsFolderName(L"")));
    EXPECT_EQ(PlvApps::AppsFolderName(L"Some.App_1abc!Main"), L"shell:AppsFolder\\Some.App_1abc!Main");
}

TEST(AppsFolderNames, ShowStoreAppsIsOnUnlessStoredZero)
{
    // The default is tested first, so a zero left by an earlier run must be gone or the next line
    // fails.
    PlvTestSupport::ResetProgramKey();
    EXPECT_TRUE(PlvApps::ShowStoreAppsOn());
    DWORD zero = 0;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Programs", L"ShowStoreApps", REG_DWORD,
                              &zero, sizeof(zero)),
              ERROR_SUCCESS);
    EXPECT_FALSE(PlvApps::ShowStoreAppsOn());
}

TEST(Shortcuts, ReadsTargetArgumentsFolderAndRunAs)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PlvTestSupport::TempFolder temp;
    std::wstring path = temp.Path() + L"\\tool.LNK";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(path, L"C:\\windows\\notepad.exe", L"/a \"b c\"", L"%WINDIR%"));

    PlvShell::ShortcutInfo info = PlvShell::ReadShortcut(path);
    ASSERT_TRUE(info.ok);
    EXPECT_EQ(_wcsicmp(info.target.c_str(), L"C:\\windows\\notepad.exe"), 0);
    EXPECT_EQ(info.arguments, L"/a \"b c\"");
    // The folder was written as %WINDIR% and must come back expanded. The search for a percent
    // sign rules out that both sides stayed unexpanded.
    EXPECT_EQ(info.workFolder, PlvShell::ExpandVariables(L"%WINDIR%"));
    EXPECT_EQ(info.workFolder.find(L'%'), std::wstring::npos);
    EXPECT_FALSE(info.runAsAdmin);

    for (const std::wstring& other : {temp.Path() + L"\\absent.lnk", std::wstring(L"C:\\windows\\notepad.exe")}) {
        PlvShell::ShortcutInfo none = PlvShell::ReadShortcut(other);
        EXPECT_FALSE(none.ok);
        EXPECT_TRUE(none.target.empty() && none.arguments.empty() && none.workFolder.empty());
    }
    EXPECT_EQ(PlvShell::ExpandVariables(L"plain"), L"plain");
    // Only a successful CoInitializeEx may be balanced by CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace
