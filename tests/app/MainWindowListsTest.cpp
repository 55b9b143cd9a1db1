// The main window inside the test process with programs in its list: what an appearance preview
// and a hide do to the lists.
#include "DialogSupport.h"
#include "MenuFixture.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/MainWindow.h"
#include "appearance/Sizes.h"
#include "appearance/ui/SettingsDialog.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace PlvTestSupport;

namespace {

class MainWindowLists : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        PlvAppearance::UnloadSizes();
        const std::wstring user = PlvFixture::UserRoot();
        ASSERT_FALSE(user.empty());
        // COM only while the shortcuts are written: the window lives on this thread as the other
        // in-process windows of this program do, and its drop targets stay unregistered.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        bool made = true;
        for (int i = 1; i <= 40; i++)
            made = made && PlvFixture::MakeShortcut(user + L"\\PlvFx Program " + std::to_wstring(i) + L".lnk");
        made = made && PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\One.lnk") &&
               PlvFixture::MakeShortcut(user + L"\\PlvFx Folder\\Two.lnk");
        if (SUCCEEDED(com))
            CoUninitialize();
        ASSERT_TRUE(made);
    }
    void TearDown() override
    {
        if (other_)
            DestroyWindow(other_);
        DestroyMainWindow(window_);
        // Other tests of this process register a window class of the same name.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvAppearance::UnloadSizes();
        PlvFixture::Clear();
    }
    // The floating window, once its programs list holds the fixture's folder.
    void Open()
    {
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        // Kept at its start size rather than sized to the programs once they are read.
        window_->fitPending = false;
        ASSERT_TRUE(PumpUntil([] { return RowNamed(PlvList::MainView, L"PlvFx Folder") >= 0; }, 20000));
        PumpFor(200);
    }

    std::unique_ptr<MainWindow> window_;
    HWND other_ = nullptr;
};

void SelectEntry(HWND dialog, int id, const wchar_t* text)
{
    HWND list = GetDlgItem(dialog, id);
    LRESULT index = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    ASSERT_GE(index, 0) << Printable(text);
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Larger icons and roomier rows previewed in the settings window lay the programs list out at
// once with fewer rows to a column; Cancel puts the rows back.
TEST_F(MainWindowLists, APreviewOfIconSizeAndRowSpacingLaysTheProgramsOutAtOnce)
{
    Open();
    const int before = PlvList::MainView.rowsPerColumn;
    ASSERT_GT(PlvList::RowCount(PlvList::MainView), before) << "more programs than one column holds";
    int during = 0;
    PlvDialogTest::WhileShown<PlvSettings::Result>(
        L"TAVIK Start Menu - Settings", [&] { return PlvSettings::ShowDialog(window_->hwnd, false); },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            SelectEntry(dialog, 6108, L"24");
            SelectEntry(dialog, 6110, L"Roomy");
            // The preview has been handled when the selection's message returns.
            during = PlvList::MainView.rowsPerColumn;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_LT(during, before);
    EXPECT_EQ(PlvList::MainView.rowsPerColumn, before);
}

// A menu hidden while another window is active still has the pop-up it opened meanwhile (the
// deactivation that closes pop-ups came before it): the hide closes it, and the next show has none.
TEST_F(MainWindowLists, HidingClosesThePopupsAndTheNextShowHasNone)
{
    Open();
    // Hidden as the menu hides, keeping its size (a floating window is minimised, and the
    // programs list's new rectangle would close the pop-ups on its own).
    window_->floating = false;
    other_ = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other_, nullptr);
    SetForegroundWindow(other_);
    ASSERT_TRUE(PumpUntil([&] { return GetActiveWindow() == other_; }, 3000));
    PlvList::OpenPopup(PlvList::MainView, RowNamed(PlvList::MainView, L"PlvFx Folder"));
    ASSERT_TRUE(PumpUntil([&] { return PlvMainWindowTest::PopupLists(window_->hwnd).size() == 1; }, 3000));

    window_->Hide();
    EXPECT_TRUE(PlvList::PopupStack.empty());
    ASSERT_TRUE(window_->Show());
    PumpFor(300);
    EXPECT_TRUE(PlvMainWindowTest::PopupLists(window_->hwnd).empty());
    EXPECT_TRUE(PlvList::PopupStack.empty());
}

} // namespace
