// The settings window's background boxes: the colour and picture choosers they open, the
// entries' menu and remove mark, and what the other box does when its entry goes.
#include "appearance/ui/SettingsDialog.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/App.h"
#include "base/Handles.h"
#include "base/Payloads.h"
#include "base/dialogs/Dialogs.h"

#include "DialogSupport.h"
#include "tests/support/FakeFileDialog.h"
#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <windowsx.h>

#include <string>
#include <vector>

namespace {

using PlvDialogTest::WhileShown;
using PlvMainWindowTest::WaitFor;

const wchar_t Title[] = L"TAVIK Start Menu - Settings";
// These ids must match the dialog's two combo boxes. In the tests the window's box goes with index
// 0 of Apply and CurrentSource, and the widgets' box with index 1.
const int WindowBox = 6102;
const int WidgetsBox = 6161;

// Waits for the product's message box, presses the button and returns the box's text.
std::wstring AnswerBox(int button, DWORD timeoutMs = 5000)
{
    // The caption is compared as a whole, so a box with any other title is passed over. An empty
    // text comes back when no box shows in time, and the caller's comparison then fails instead of
    // the test hanging.
    HWND box = nullptr;
    WaitFor(
        [&] {
            box = FindWindowW(L"#32770", PlvApp::ProductName);
            return box && IsWindowVisible(box);
        },
        timeoutMs);
    if (!box)
        return {};
    wchar_t text[512] = {};
    // 0xFFFF is the id Windows gives the text control of a message box. The buffer keeps at most
    // 511 characters of it.
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    // Posted, so this thread does not wait inside the box's own handling. The wait after it lets
    // the caller go on only once the box is gone or five seconds have passed.
    PostMessageW(box, WM_COMMAND, button, 0);
    WaitFor([&] { return !IsWindow(box); }, 5000);
    return text;
}

// Starting after -1 searches the whole list. The match covers the full label, without regard to
// case, and a missing label gives CB_ERR (-1), which several tests use as proof that an entry is
// gone.
int EntryIndex(HWND dialog, int id, const std::wstring& label)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(label.c_str())));
}

int Selection(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0));
}

std::wstring SelectedLabel(HWND dialog, int id)
{
    // CB_ERR (-1) means that nothing is selected, and becomes an empty label here. CB_GETLBTEXT is
    // told no buffer size, so labels have to stay below 256 characters.
    int index = Selection(dialog, id);
    if (index < 0)
        return {};
    wchar_t text[256] = {};
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

int Count(HWND dialog, int id)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0));
}

HWND DropList(HWND dialog, int id)
{
    // The drop-down list is a window of its own and no child of the dialog, so GetDlgItem cannot
    // reach it. GetComboBoxInfo fails unless the structure's size is filled in first.
    COMBOBOXINFO info = {sizeof(info)};
    return GetComboBoxInfo(GetDlgItem(dialog, id), &info) ? info.hwndList : nullptr;
}

// Drops the box's list with the window in front; null when the list did not show.
HWND OpenList(HWND dialog, int id)
{
    SetForegroundWindow(dialog);
    SendDlgItemMessageW(dialog, id, CB_SHOWDROPDOWN, TRUE, 0);
    HWND list = DropList(dialog, id);
    // IsWindowVisible is false for a null handle too, so a list that could not be found ends as
    // null after the same three seconds.
    return WaitFor([&] { return IsWindowVisible(list) != FALSE; }, 3000) ? list : nullptr;
}

// A point of the entry in its drop-down list's client area: at x from the right edge when
// fromRight, else in the middle.
LPARAM EntryPoint(HWND list, int index, bool fromRight)
{
    // The rectangle is in the list's client coordinates and moves with scrolling, so it has to be
    // asked for after any change of the top entry. For an entry from 0 to 200 across, x is 197 at
    // the remove mark and 100 in the middle.
    RECT item = {};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    int x = fromRight ? item.right - 3 : (item.left + item.right) / 2;
    // Packed as mouse messages carry a position, so the result can be sent as their lParam as it
    // is. For a real click the callers unpack it and turn it into a screen point first.
    return MAKELPARAM(x, (item.top + item.bottom) / 2);
}

// A file that exists but is no picture.
std::wstring MakeFile(const std::wstring& folder, const wchar_t* name)
{
    std::wstring path = folder + L"\\" + name;
    // CREATE_ALWAYS replaces a file of that name, so a test that loops over cases can make the
    // same file again in the same folder.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        // Ten bytes are the text without its ending zero. The content matters: the chooser test
        // needs a file that passes as existing but fails to decode.
        WriteFile(file, "no picture", 10, &written, nullptr);
        CloseHandle(file);
    }
    return path;
}

// In the menu the main window takes the pictures the worker decoded and tells the settings window; a
// window of the test's stands in for it.
const UINT DecodedMessage = WM_APP + 9;

LRESULT CALLBACK MainStandIn(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == DecodedMessage) {
        // The settings window is told only when TakeDecoded accepts the message. Either way the
        // message counts as handled and does not reach the default procedure.
        if (PlvBackgrounds::TakeDecoded(window, message, lParam))
            PlvSettings::NoteBackgroundsDecoded();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeMainStandIn()
{
    WNDCLASSW type = {};
    type.lpfnWndProc = MainStandIn;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"PlvTestMainStandIn";
    RegisterClassW(&type); // registered by an earlier case already, or now
    // A message-only window is not shown and gets no broadcasts, but messages can still be posted
    // to it, which is all the worker's answer needs. The test that makes it must also destroy it.
    return CreateWindowExW(0, type.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
}

class SettingsBackgroundsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // After this setup the window's box shows None and the widgets' box Same as the window.
        // Later checks rely on that start, for example when Cancel has to lead back to an empty
        // source at index 0.
        PlvTestSupport::ResetProgramKey();
        (void)PlvBackgrounds::Apply(L"", 0);
        (void)PlvBackgrounds::Apply(PlvBackgrounds::WindowSource(), 1);
        PlvAppearance::SetColourDialogForTests(
            [this](HWND, const std::wstring& oldName, std::wstring& name, COLORREF& colour,
                   std::function<void(COLORREF)> preview) {
                // The old name is noted at each opening, so the length of oldNames_ is also the
                // number of choosers opened. It is empty for a new colour. Without a script the
                // answer is false, which means cancelled.
                oldNames_.push_back(oldName);
                return colourScript_ ? colourScript_(name, colour, preview) : false;
            });
        PlvAppearance::SetChoiceMenuForTests([this](HMENU menu, POINT) {
            std::vector<std::wstring> items;
            // Labels are read by position and kept with their ampersands, so the tests compare
            // them as "&Edit..." and "&Remove". No menu appears; the answer is menuCommand_ at
            // once, where 0 stands for nothing chosen.
            for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
                wchar_t text[64] = {};
                GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
                items.push_back(text);
            }
            menus_.push_back(items);
            return menuCommand_;
        });
    }
    void TearDown() override
    {
        PlvAppearance::SetColourDialogForTests({});
        PlvAppearance::SetChoiceMenuForTests({});
        PlvDialogs::SetPickerMakerForTests({});
        (void)PlvBackgrounds::Apply(L"", 0);
        (void)PlvBackgrounds::Apply(PlvBackgrounds::WindowSource(), 1);
        PlvTestSupport::ResetProgramKey();
    }
    // Shows the settings window, runs the steps on it and then cancels it. Cancel puts the
    // backgrounds back to the sources noted at open, so what the boxes show must be read inside
    // the steps, while the sources checked afterwards are the restored ones.
    void Run(const std::function<void(HWND)>& drive)
    {
        WhileShown<PlvSettings::Result>(Title, [] { return PlvSettings::ShowDialog(nullptr, false); },
                                        [&](HWND dialog) {
                                            drive(dialog);
                                            // A failed ASSERT leaves only the steps' lambda, so
                                            // the window is still closed from here. The check also
                                            // skips a null handle, for which PostMessageW would
                                            // post to the calling thread instead.
                                            if (IsWindow(dialog))
                                                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                                        });
    }
    // Asks the window for an entry's menu, as a right-click in the open list does.
    static void OpenMenu(HWND dialog, int box, int index)
    {
        // The entry's index travels in wParam and the box in lParam, 1 for the widgets and 0 for
        // the window. The edit test reads the boxes right after this call, so it relies on the
        // command being finished by then.
        PlvPayloads::SendCommand(dialog, PlvSettings::MsgBackgroundMenu, static_cast<WPARAM>(index),
                                 box == WidgetsBox ? 1 : 0);
    }

    // Plays the user in the colour dialog: it may change the name and the colour, call preview as
    // often as it likes, and returns true to save or false to cancel.
    std::function<bool(std::wstring&, COLORREF&, const std::function<void(COLORREF)>&)> colourScript_;
    std::vector<std::wstring> oldNames_;
    std::vector<std::vector<std::wstring>> menus_;
    // The edit test answers 1 and the removal test 2. These are command ids and not positions: a
    // picture's menu holds Remove alone, and 2 still picks it.
    UINT menuCommand_ = 0;
    PlvTestSupport::TempFolder folder_;
};

TEST_F(SettingsBackgroundsTest, NewColourOpensItsChooserOnceByKeyAndByAClickInTheOpenList)
{
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "key" : "click");
        oldNames_.clear();
        // The two start values differ on purpose, so the comparison below fails if the steps stop
        // before reading the selection.
        int before = -2, after = -1;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            HWND box = GetDlgItem(dialog, WindowBox);
            int newColour = EntryIndex(dialog, WindowBox, L"+ New color...");
            // The key case depends on this order: None is selected at open, so a single step up
            // must land on the action.
            ASSERT_EQ(newColour, EntryIndex(dialog, WindowBox, L"None") - 1);
            before = Selection(dialog, WindowBox);
            if (byKey) {
                SendMessageW(box, WM_KEYDOWN, VK_UP, 0); // from None up to the action, on the closed box
            } else {
                HWND list = OpenList(dialog, WindowBox);
                ASSERT_NE(list, nullptr);
                LPARAM at = EntryPoint(list, newColour, false);
                POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
                // The point is relative to the list, which is a window of its own, so the list and
                // not the dialog has to do the conversion.
                ClientToScreen(list, &point);
                ASSERT_TRUE(PlvMainWindowTest::ClickAt(point));
            }
            WaitFor([&] { return !oldNames_.empty(); }, 3000);
            // The extra wait gives a second chooser time to open. It would add another name to
            // oldNames_ and fail the check for exactly one.
            Sleep(300);
            after = Selection(dialog, WindowBox);
        });
        EXPECT_EQ(oldNames_, (std::vector<std::wstring>{L""})) << "one chooser, for a new colour";
        EXPECT_EQ(after, before) << "a cancelled chooser leaves the entry in use selected";
        EXPECT_EQ(PlvBackgrounds::CurrentSource(0), L"");
    }
}

TEST_F(SettingsBackgroundsTest, EscInTheOpenListSelectsTheAppliedEntryAgain)
{
    int applied = -1, shown = -2;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND box = GetDlgItem(dialog, WindowBox);
        applied = Selection(dialog, WindowBox);
        SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
        // CB_SETCURSEL sends no CBN_SELCHANGE, so this moves the selection as arrow keys in the
        // open list would, without a choice being made. Esc then has to bring back the entry that
        // was selected at open.
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(EntryIndex(dialog, WindowBox, L"Same as the taskbar")), 0);
        SendMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0);
        WaitFor([&] { return SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 3000);
        shown = Selection(dialog, WindowBox);
    });
    EXPECT_EQ(shown, applied);
    EXPECT_EQ(PlvBackgrounds::CurrentSource(0), L"");
}

TEST_F(SettingsBackgroundsTest, CancellingTheColourDialogPutsBackTheBackgroundAndTheSelection)
{
    std::vector<std::wstring> previewed;
    colourScript_ = [&](std::wstring&, COLORREF&, const std::function<void(COLORREF)>& preview) {
        // Two previews show that each one takes effect at once and replaces the last. The source
        // spells the colour as hex in red, green, blue order: RGB(200, 100, 50) is C8, 64, 32 and
        // so "rgb:C86432".
        for (COLORREF colour : {RGB(1, 2, 3), RGB(200, 100, 50)}) {
            preview(colour);
            previewed.push_back(PlvBackgrounds::CurrentSource(0));
        }
        return false;
    };
    (void)PlvBackgrounds::Apply(PlvBackgrounds::TaskbarSource(), 0);
    std::wstring before, after;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        before = SelectedLabel(dialog, WindowBox);
        HWND box = GetDlgItem(dialog, WindowBox);
        SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(EntryIndex(dialog, WindowBox, L"+ New color...")), 0);
        // Setting the selection from code does not notify the dialog, so the message a user's
        // choice would cause is sent by hand.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(WindowBox, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
        WaitFor([&] { return previewed.size() == 2; }, 3000);
        // The script has run its previews by now, but the dialog still has to take the cancelled
        // answer and select the old entry again.
        Sleep(200);
        after = SelectedLabel(dialog, WindowBox);
    });
    EXPECT_EQ(previewed, (std::vector<std::wstring>{L"rgb:010203", L"rgb:C86432"}));
    EXPECT_EQ(before, L"Same as the taskbar");
    EXPECT_EQ(after, before);
    EXPECT_EQ(PlvBackgrounds::ReadUserColours().size(), 0u);
}

// The colour is in use by the widgets but is edited from the window's box. This covers three
// effects: the entry is renamed in both lists, the widgets' source follows the new name, and the
// box it was edited from takes the saved colour.
TEST_F(SettingsBackgroundsTest, EditingAColourTheWidgetsShowRenamesItThereToo)
{
    ASSERT_TRUE(PlvBackgrounds::AddUserColour(L"Sky", RGB(0, 0, 255)));
    (void)PlvBackgrounds::Apply(PlvBackgrounds::ColourSource(L"Sky"), 1);
    colourScript_ = [](std::wstring& name, COLORREF& colour, const std::function<void(COLORREF)>& preview) {
        colour = RGB(0, 128, 128);
        preview(colour);
        name = L"Ocean";
        return true;
    };
    menuCommand_ = 1;
    std::wstring widgetsLabel, windowLabel;
    int skyEntries = -1;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        OpenMenu(dialog, WindowBox, EntryIndex(dialog, WindowBox, L"Sky"));
        widgetsLabel = SelectedLabel(dialog, WidgetsBox);
        windowLabel = SelectedLabel(dialog, WindowBox);
        skyEntries = EntryIndex(dialog, WidgetsBox, L"Sky");
    });
    EXPECT_EQ(menus_, (std::vector<std::vector<std::wstring>>{{L"&Edit...", L"&Remove"}}));
    EXPECT_EQ(oldNames_, (std::vector<std::wstring>{L"Sky"}));
    EXPECT_EQ(widgetsLabel, L"Ocean");
    EXPECT_EQ(windowLabel, L"Ocean") << "the saved colour becomes the box's background";
    EXPECT_EQ(skyEntries, CB_ERR);
    COLORREF colour = 0;
    // The edit itself outlives Cancel: the colour is found under its new name with its new value,
    // although the window's background went back to none.
    ASSERT_TRUE(PlvBackgrounds::ColourOf(PlvBackgrounds::ColourSource(L"Ocean"), colour));
    EXPECT_EQ(colour, RGB(0, 128, 128));
    // Cancel put back the sources noted at open, under the colour's new name.
    EXPECT_EQ(PlvBackgrounds::CurrentSource(1), L"colour:Ocean");
    EXPECT_EQ(PlvBackgrounds::CurrentSource(0), L"");
}

TEST_F(SettingsBackgroundsTest, OnlyUserColoursAndPicturesHaveAMenu)
{
    ASSERT_TRUE(PlvBackgrounds::AddUserColour(L"Sky", RGB(0, 0, 255)));
    // The dot inside the name checks that only the last extension is dropped for the label:
    // "beach.2023.jpg" is listed as "beach.2023".
    std::wstring picture = MakeFile(folder_.Path(), L"beach.2023.jpg");
    ASSERT_TRUE(PlvBackgrounds::AddUserImage(picture));
    struct Case {
        const wchar_t* label;
        std::vector<std::wstring> menu; // empty: none opens
    };
    const Case cases[] = {
        {L"None", {}},
        {L"Same as the taskbar", {}},
        {L"Sky", {L"&Edit...", L"&Remove"}},
        {L"beach.2023", {L"&Remove"}},
    };
    std::vector<std::wstring> designs;
    // The boxes list designs with a capital first letter, so the names are changed the same way
    // before they are looked up as labels.
    for (const PlvBackgrounds::ShippedDesign& design : PlvBackgrounds::ListDesigns())
        designs.push_back(PlvAppearance::CapitaliseFirst(design.name));
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(c.label));
        menus_.clear();
        bool closed = false;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            HWND box = GetDlgItem(dialog, WindowBox);
            SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
            HWND list = DropList(dialog, WindowBox);
            int index = EntryIndex(dialog, WindowBox, c.label);
            ASSERT_GE(index, 0);
            // Sent straight to the list, so the real pointer plays no part and the right-click
            // comes at the same place on any screen.
            SendMessageW(list, WM_RBUTTONDOWN, MK_RBUTTON, EntryPoint(list, index, false));
            SendMessageW(list, WM_RBUTTONUP, 0, EntryPoint(list, index, false));
            if (!c.menu.empty())
                closed = WaitFor([&] { return SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) == 0; }, 2000);
            // Where a menu is due, the wait ends as soon as it is noted. Where none is due, the
            // whole 300 ms pass, so one that wrongly opens still gets noted.
            WaitFor([&] { return !menus_.empty(); }, c.menu.empty() ? 300 : 3000);
            SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
            // A design has no menu, also when the window is asked for one.
            for (const std::wstring& design : designs)
                OpenMenu(dialog, WindowBox, EntryIndex(dialog, WindowBox, design));
        });
        if (c.menu.empty()) {
            EXPECT_TRUE(menus_.empty());
        } else {
            EXPECT_TRUE(closed) << "the list closes before the menu";
            // The designs were asked for a menu in the same run, so a count of one also shows that
            // none of them opened any.
            ASSERT_EQ(menus_.size(), 1u);
            EXPECT_EQ(menus_[0], c.menu);
        }
    }
    EXPECT_EQ(PlvBackgrounds::ReadUserColours().size(), 1u) << "no command was chosen";
}

// As in the menu, a picture's swatch is made on the pictures' worker: its entry shows the plain square
// until the swatch comes, then the picture washed toward the theme's plain colour, as a picture is.
TEST_F(SettingsBackgroundsTest, APicturesSwatchComesFromTheWorkerToItsEntry)
{
    const std::wstring picture = folder_.Path() + L"\\red.png";
    // COM is needed on this thread only while the picture is written. CoUninitialize may answer
    // only a successful CoInitializeEx; when the thread already runs in another COM mode the call
    // fails and must not be balanced. The ASSERT comes after it, so a failed write cannot skip it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const bool written = PlvTestSupport::WritePicture(picture, 64, 64, [](int, int) { return 0xFF0000u; });
    if (SUCCEEDED(com))
        CoUninitialize();
    ASSERT_TRUE(written);
    ASSERT_TRUE(PlvBackgrounds::AddUserImage(picture));
    HWND main = MakeMainStandIn();
    ASSERT_NE(main, nullptr);
    // Set before the settings window opens, so that its swatch request already finds a window to
    // report the decoded picture to.
    PlvBackgrounds::SetDecodeWindow(main, DecodedMessage);
    const COLORREF washed = PlvTheme::IsDark() ? RGB(142, 15, 15) : RGB(255, 125, 120);
    COLORREF seen = 0;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND box = GetDlgItem(dialog, WindowBox);
        HWND list = OpenList(dialog, WindowBox);
        ASSERT_NE(list, nullptr);
        const int index = EntryIndex(dialog, WindowBox, L"red");
        ASSERT_GE(index, 0);
        // Brings the entry into view. A row scrolled out of the list would lie outside the canvas
        // painted below.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        RECT item = {}, client = {};
        SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        GetClientRect(list, &client);
        const int dpi = static_cast<int>(GetDpiForWindow(dialog));
        // The sampled point is the swatch's middle, 3 plus 12 pixels in at 96 dpi, each part
        // scaled and rounded separately. At 144 dpi that is 5 plus 18, so 23 pixels from the left.
        const POINT middle = {item.left + MulDiv(3, dpi, 96) + MulDiv(12, dpi, 96), (item.top + item.bottom) / 2};
        // The point becomes an index into the bitmap's memory, so it must lie inside the client
        // area the bitmap was sized to.
        ASSERT_TRUE(middle.x < client.right && middle.y < client.bottom);
        // The list as it paints itself now, its rows drawn by the settings window.
        void* bits = nullptr;
        HBITMAP canvas = PlvApp::NewDib(client.right, client.bottom, &bits);
        ASSERT_NE(canvas, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, canvas);
        // The list is painted again on each try, because the swatch arrives from the worker at
        // some later time. Until then the pixel has the plain square's colour, and the last one
        // seen is what a failure reports.
        WaitFor(
            [&] {
                SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
                // GDI may hold drawing calls back in a batch, so they are flushed before the
                // bitmap's memory is read directly.
                GdiFlush();
                const DWORD pixel = static_cast<const DWORD*>(bits)[middle.y * client.right + middle.x];
                // The bitmap keeps red in the high byte and COLORREF keeps it in the low one, so
                // the parts are taken out one by one: 0xFF7D78 becomes RGB(255, 125, 120), the
                // colour expected in the light theme.
                seen = RGB(pixel >> 16 & 0xFF, pixel >> 8 & 0xFF, pixel & 0xFF);
                return seen == washed;
            },
            10000);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(canvas);
        SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
    });
    // The worker's target is cleared before the window is destroyed, so no later decode is sent to
    // a dead handle.
    PlvBackgrounds::SetDecodeWindow(nullptr, 0);
    DestroyWindow(main);
    EXPECT_EQ(seen, washed);
}

TEST_F(SettingsBackgroundsTest, TheMenuKeyOpensTheSelectedColoursMenuUnderTheBox)
{
    ASSERT_TRUE(PlvBackgrounds::AddUserColour(L"Sky", RGB(0, 0, 255)));
    (void)PlvBackgrounds::Apply(PlvBackgrounds::ColourSource(L"Sky"), 0);
    POINT at = {};
    RECT box = {};
    PlvAppearance::SetChoiceMenuForTests([&](HMENU menu, POINT point) {
        at = point;
        menus_.push_back({std::to_wstring(GetMenuItemCount(menu))});
        return 0u;
    });
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND window = GetDlgItem(dialog, WindowBox);
        GetWindowRect(window, &box);
        // A position of -1 is how Windows marks a context menu asked for by key. With no pointer
        // position to use, the menu goes to the box: for a left edge of 100 and a bottom of 60, to
        // (116, 60).
        SendMessageW(dialog, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), -1);
    });
    EXPECT_EQ(menus_, (std::vector<std::vector<std::wstring>>{{L"2"}}));
    EXPECT_EQ(at.x, box.left + 16);
    EXPECT_EQ(at.y, box.bottom);
}

TEST_F(SettingsBackgroundsTest, TheRemoveMarkRemovesAPictureWithoutSelectingIt)
{
    std::wstring picture = MakeFile(folder_.Path(), L"lake.png");
    ASSERT_TRUE(PlvBackgrounds::AddUserImage(picture));
    // With these start values the checks below fail if the steps end early: 0 is not 0 - 1, and -2
    // is not -1.
    int before = 0, after = 0, selection = -2, none = -1, listed = 0;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND box = GetDlgItem(dialog, WindowBox);
        none = Selection(dialog, WindowBox);
        before = Count(dialog, WindowBox);
        SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
        HWND list = DropList(dialog, WindowBox);
        int index = EntryIndex(dialog, WindowBox, L"lake");
        ASSERT_GE(index, 0);
        // The press lands three pixels inside the right edge, which hits the mark and not the
        // label. Neither box uses this picture, so no question is expected and none is answered
        // here.
        SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, EntryPoint(list, index, true));
        SendMessageW(list, WM_LBUTTONUP, 0, EntryPoint(list, index, true));
        SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
        after = Count(dialog, WindowBox);
        selection = Selection(dialog, WindowBox);
        listed = EntryIndex(dialog, WidgetsBox, L"lake");
    });
    EXPECT_EQ(after, before - 1);
    EXPECT_EQ(selection, none);
    EXPECT_EQ(listed, CB_ERR) << "gone from the other box too";
    EXPECT_TRUE(PlvBackgrounds::ReadUserImages().empty());
    EXPECT_EQ(PlvBackgrounds::CurrentSource(0), L"");
}

TEST_F(SettingsBackgroundsTest, AClickOnTheRemoveMarkCanBeAnsweredWhileTheListHeldTheMouse)
{
    std::wstring picture = MakeFile(folder_.Path(), L"dune.jpg");
    ASSERT_TRUE(PlvBackgrounds::AddUserImage(picture));
    (void)PlvBackgrounds::Apply(PlvBackgrounds::FileSource(picture), 1);
    std::wstring question;
    bool listClosed = false;
    Run([&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        HWND box = GetDlgItem(dialog, WindowBox);
        HWND list = OpenList(dialog, WindowBox);
        ASSERT_NE(list, nullptr);
        int index = EntryIndex(dialog, WindowBox, L"dune");
        ASSERT_GE(index, 0);
        // The click below goes to a point on the screen, so the row has to be visible at that
        // point.
        SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
        LPARAM at = EntryPoint(list, index, true);
        POINT point = {GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        ClientToScreen(list, &point);
        // ClickAt works at a screen point, unlike the sent messages of the test before, so the
        // open list takes part as it does for a user. The widgets use the picture, so a question
        // follows, and it must be answerable although it was raised from within the list.
        ASSERT_TRUE(PlvMainWindowTest::ClickAt(point));
        question = AnswerBox(IDYES);
        listClosed = SendMessageW(box, CB_GETDROPPEDSTATE, 0, 0) == 0;
    });
    EXPECT_EQ(question,
              L"\"dune\" is also the widgets' background, which then goes back to Same as the window. Remove it?");
    EXPECT_TRUE(listClosed);
    EXPECT_TRUE(PlvBackgrounds::ReadUserImages().empty());
    EXPECT_EQ(PlvBackgrounds::CurrentSource(1), PlvBackgrounds::WindowSource());
}

TEST_F(SettingsBackgroundsTest, RemovingAPictureTheOtherBoxShowsAsksAndThatBoxFallsBack)
{
    struct Case {
        int button;
        bool removed;
    };
    const Case cases[] = {{IDYES, true}, {IDNO, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each round starts from a reset key, so the picture kept or removed by the last answer
        // does not count in the next.
        PlvTestSupport::ResetProgramKey();
        std::wstring picture = MakeFile(folder_.Path(), L"beach.jpg");
        ASSERT_TRUE(PlvBackgrounds::AddUserImage(picture));
        (void)PlvBackgrounds::Apply(PlvBackgrounds::FileSource(picture), 1);
        menuCommand_ = 2;
        std::wstring question, widgetsLabel;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // Posted and not sent: handling the command raises the question, and the next line has
            // to run to answer it.
            PlvPayloads::PostCommand(dialog, PlvSettings::MsgBackgroundMenu,
                                     static_cast<WPARAM>(EntryIndex(dialog, WindowBox, L"beach")), 0);
            question = AnswerBox(c.button);
            // The box closes before the dialog has finished acting on the answer, so the widgets'
            // label is read a little later.
            Sleep(200);
            widgetsLabel = SelectedLabel(dialog, WidgetsBox);
        });
        EXPECT_EQ(question,
                  L"\"beach\" is also the widgets' background, which then goes back to Same as the window. Remove it?");
        EXPECT_EQ(PlvBackgrounds::ReadUserImages().empty(), c.removed);
        EXPECT_EQ(widgetsLabel, c.removed ? L"Same as the window" : L"beach");
        EXPECT_EQ(PlvBackgrounds::CurrentSource(1),
                  c.removed ? PlvBackgrounds::WindowSource() : PlvBackgrounds::FileSource(picture))
            << "Cancel puts back what was noted at open, which the removal reset";
    }
}

TEST_F(SettingsBackgroundsTest, ThePictureChooserAddsThePickedFileToBothBoxes)
{
    struct Case {
        bool picked;
        bool worker; // decoded on the pictures' worker, as in the menu: said when its decode ends
        const wchar_t* message; // empty: none
    };
    std::wstring picture = MakeFile(folder_.Path(), L"notapicture.png");
    const Case cases[] = {{false, false, L""},
                          {true, false, L"This image could not be read:\n\n"},
                          {true, true, L"This image could not be read:\n\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picked << c.worker);
        PlvTestSupport::ResetProgramKey();
        HWND main = c.worker ? MakeMainStandIn() : nullptr;
        if (c.worker) {
            ASSERT_NE(main, nullptr);
            PlvBackgrounds::SetDecodeWindow(main, DecodedMessage);
        }
        PlvTestSupport::FakeDialog fake;
        fake.resultPath = picture;
        // A cancelled Windows file dialog returns this error from Show, so the code under test
        // sees the same result as from the real one.
        fake.script = [&](PlvTestSupport::FakeDialog&) { return c.picked ? S_OK : HRESULT_FROM_WIN32(ERROR_CANCELLED); };
        PlvDialogs::SetPickerMakerForTests([&](IFileOpenDialog** made) {
            *made = &fake;
            return S_OK;
        });
        std::wstring message, windowLabel, widgetsLabel;
        int inWidgets = -1;
        Run([&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            // Home selects the first entry, the one that opens the picture chooser, and on a
            // closed box that already counts as choosing it.
            SendMessageW(GetDlgItem(dialog, WindowBox), WM_KEYDOWN, VK_HOME, 0); // "+" on the closed box
            if (*c.message)
                message = AnswerBox(IDOK);
            else
                Sleep(500);
            windowLabel = SelectedLabel(dialog, WindowBox);
            widgetsLabel = SelectedLabel(dialog, WidgetsBox);
            inWidgets = EntryIndex(dialog, WidgetsBox, L"notapicture");
        });
        if (main) {
            PlvBackgrounds::SetDecodeWindow(nullptr, 0);
            DestroyWindow(main);
        }
        EXPECT_EQ(fake.title, L"Add a background image");
        EXPECT_TRUE(fake.options & FOS_FILEMUSTEXIST);
        ASSERT_EQ(fake.fileTypes.size(), 1u);
        EXPECT_EQ(fake.fileTypes[0].second, L"*.jpg;*.jpeg;*.png;*.bmp");
        EXPECT_EQ(message, *c.message ? c.message + picture : L"");
        // A picture that cannot be read is still added and selected; the message only tells the
        // user. A cancelled chooser leaves None selected and adds nothing to either box.
        EXPECT_EQ(windowLabel, c.picked ? L"notapicture" : L"None");
        EXPECT_EQ(widgetsLabel, L"Same as the window");
        EXPECT_EQ(inWidgets >= 0, c.picked);
        EXPECT_EQ(PlvBackgrounds::ReadUserImages().size(), c.picked ? 1u : 0u) << "Cancel keeps added pictures";
    }
}

} // namespace

namespace {

TEST(SettingsWindowDrag, ADragOnItsBackgroundMovesTheWindowAndKeepsItReachable)
{
    PlvTestSupport::ResetProgramKey();
    RECT before = {}, moved = {}, corner = {}, work = {};
    WhileShown<PlvSettings::Result>(Title, [] { return PlvSettings::ShowDialog(nullptr, false); }, [&](HWND dialog) {
        ASSERT_NE(dialog, nullptr);
        GetWindowRect(dialog, &before);
        MONITORINFO info = {sizeof(info)};
        GetMonitorInfoW(MonitorFromWindow(dialog, MONITOR_DEFAULTTONEAREST), &info);
        work = info.rcWork;
        // The left margin beside the first column is the window's own background.
        POINT from = {3, 40};
        ClientToScreen(dialog, &from);
        ASSERT_TRUE(PlvMainWindowTest::MouseDrag(from, {from.x - 80, from.y - 30}));
        // The window may move after the drag call has returned, so its rectangle is polled until
        // the left edge changes.
        moved = PlvMainWindowTest::WaitForRect(dialog, [&](const RECT& r) { return r.left != before.left; });
        POINT again = {3, 40};
        // The window has moved, so the same client point now has another place on the screen and
        // must be worked out again.
        ClientToScreen(dialog, &again);
        // Followed freely, the pointer would take the window almost wholly out of the work area,
        // with only a few pixels left in view. That forces the limit checked below.
        ASSERT_TRUE(PlvMainWindowTest::MouseDrag(again, {work.right - 2, work.bottom - 2}));
        corner = PlvMainWindowTest::WaitForRect(dialog, [&](const RECT& r) { return r.left != moved.left; });
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_NEAR(moved.left - before.left, -80, 2);
    EXPECT_NEAR(moved.top - before.top, -30, 2);
    // Dragged into the work area's corner: 48 pixels of it stay inside on that side.
    EXPECT_EQ(corner.left, work.right - 48);
    // The window is held at least 40 pixels below its top edge, so the top may stop short of the
    // limit by itself and only an upper bound fits. The left edge would go past its limit, so it
    // is checked for the exact value.
    EXPECT_LE(corner.top, work.bottom - 48);
    EXPECT_GT(corner.left, moved.left);
}

} // namespace
