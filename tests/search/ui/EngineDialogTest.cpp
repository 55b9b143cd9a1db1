// The "Default Search Engine" dialog: the stored choice selected, the preview of the address,
// and OK, a refused write and Cancel.
#include "search/WebSearch.h"

#include "base/App.h"

#include "DialogSupport.h"
#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

using PlvDialogTest::WhileShown;
using PlvMainWindowTest::WaitFor;

// WhileShown finds the dialog by this title; if none shows within the wait, the drive function
// receives null.
const wchar_t Title[] = L"Default Search Engine";
const wchar_t SettingsKey[] = L"Software\\TAVIK\\Pilvandor\\Settings";

// Read by the hook at the time of a save, so a test can set it after SetUp has installed the hook.
bool refuseSave = false;

void StoreEngine(const wchar_t* name)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"SearchEngine", REG_SZ, name,
                              static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// A value of another type, or one too long for the buffer, also reads as "(absent)", since
// RegGetValueW fails for it.
std::wstring StoredEngine()
{
    wchar_t text[64] = {};
    DWORD size = sizeof(text);
    if (RegGetValueW(HKEY_CURRENT_USER, SettingsKey, L"SearchEngine", RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return L"(absent)";
    return text;
}

// The list's row number is used directly as the engine index, so the rows must stand in the order
// of the engine table.
std::wstring Selected(HWND dialog)
{
    LRESULT index = SendDlgItemMessageW(dialog, 100, LB_GETCURSEL, 0, 0);
    return index == LB_ERR ? L"(none)" : PlvWebSearch::EngineName(static_cast<int32_t>(index));
}

std::wstring Preview(HWND dialog)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, 101, text, 512);
    return text;
}

class EngineDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        refuseSave = false;
        PlvWebSearch::SetRefuseSaveForTests([] { return refuseSave; });
    }
    void TearDown() override
    {
        PlvWebSearch::SetRefuseSaveForTests(nullptr);
        PlvTestSupport::ResetProgramKey();
    }
    // The modal dialog runs on the test's thread while drive works on a second one. Run returns
    // only when both have ended, so drive has to bring about the closing of the dialog.
    bool Run(const std::function<void(HWND)>& drive)
    {
        return WhileShown<bool>(Title, [] { return PlvWebSearch::ChooseEngineDialog(nullptr); }, drive);
    }
};

TEST_F(EngineDialogTest, SelectsTheStoredEngineAndTheFirstForAnUnknownOne)
{
    for (auto [stored, expected] : {std::pair{L"duckduckgo", L"DuckDuckGo"}, {L"Altavista", L"Google"}}) {
        StoreEngine(stored);
        std::wstring selected;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            selected = Selected(dialog);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(selected, expected);
        EXPECT_EQ(StoredEngine(), stored) << "Cancel writes nothing";
    }
}

TEST_F(EngineDialogTest, TheChosenEngineIsPreviewedAndSavedAtOk)
{
    int32_t startpage = PlvWebSearch::EngineIndex(L"Startpage");
    ASSERT_GE(startpage, 0);
    std::wstring preview;
    bool result = Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND list = GetDlgItem(dialog, 100);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(startpage), 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notification is sent by hand. Sending rather
        // than posting means the dialog has handled it before the preview is read.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(100, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
        preview = Preview(dialog);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(preview, L"Opens: " + PlvWebSearch::EngineUrl(startpage) + L"<the text>");
    EXPECT_TRUE(result);
    EXPECT_EQ(StoredEngine(), L"Startpage");
}

TEST_F(EngineDialogTest, ARefusedWriteSaysSoAndKeepsTheStoredEngine)
{
    StoreEngine(L"Bing");
    refuseSave = true;
    std::wstring message;
    bool result = Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        // Row 0 is Google, not the stored Bing, so a write that got through would show in the last
        // check.
        SendDlgItemMessageW(dialog, 100, LB_SETCURSEL, 0, 0);
        // Posted, because OK opens a message box: a sent command would not return until that box
        // closed, and this same thread has to close it.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        HWND box = nullptr;
        WaitFor(
            [&] {
                // A message box has the same window class as the dialog, so the title tells the
                // two apart.
                box = FindWindowW(L"#32770", PlvApp::ProductName);
                return box && IsWindowVisible(box);
            },
            5000);
        ASSERT_NE(box, nullptr);
        wchar_t text[512] = {};
        // 0xFFFF is the control ID that a message box gives its text.
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        message = text;
        // Nothing more is posted to the dialog itself, so it has to end on its own after the box
        // for Run to return.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(result);
    EXPECT_EQ(message, L"The search engine could not be saved in the registry; nothing was changed.");
    EXPECT_EQ(StoredEngine(), L"Bing");
}

} // namespace
