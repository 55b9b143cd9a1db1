// The colour box: its template, the colour text, the eyedropper cursor, and the box itself
// driven from a second thread (the eyedropper through the X mouse).
#include "appearance/Backgrounds.h"
#include "base/dialogs/Dialogs.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Sync.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cwchar>
#include <mutex>

using namespace PlvDialogTest;
using namespace PlvTestSupport;

namespace {

// The titles serve twice: the template has to carry them, and the tests below find the open box by
// them.
const wchar_t NewTitle[] = L"New Background Color";
const wchar_t EditTitle[] = L"Edit Background Color";

TEST(ColourBoxTemplate, TenControlsInTheirPlaces)
{
    // Reads the template from memory without opening a window. The sizes checked below are in
    // dialog units, not pixels.
    TemplateHeader t = Walk(PlvDialogs::ColourTemplate(false));
    ASSERT_TRUE(t.complete);
    EXPECT_EQ(t.style, 0x80C808C0u);
    EXPECT_EQ(t.count, 10);
    EXPECT_EQ(t.cx, 260);
    EXPECT_EQ(t.cy, 108);
    EXPECT_EQ(t.title, NewTitle);
    // The tests below use these ids to reach the controls: 101 is the name field, 103 the colour's
    // text, 104 the Choose button and 105 the place where an eyedropper drag starts. 0xFFFF marks
    // controls that are not addressed by id.
    const WORD ids[] = {0xFFFF, 101, 0xFFFF, 102, 103, 104, 105, 106, IDOK, IDCANCEL};
    const DWORD styles[] = {0x50000000, 0x50810080, 0x50000000, 0x5000000D, 0x50000080,
                            0x50010000, 0x5000010D, 0x50000000, 0x50010001, 0x50010000};
    for (size_t i = 0; i < t.items.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t.items[i].id, ids[i]);
        EXPECT_EQ(t.items[i].style, styles[i]);
        // Windows requires each item of a dialog template to start on a four-byte boundary.
        EXPECT_EQ(t.items[i].offset % 4, 0u);
    }
    EXPECT_EQ(t.items[5].text, L"&Choose...");
    EXPECT_EQ(Walk(PlvDialogs::ColourTemplate(true)).title, EditTitle);
}

TEST(ColourText, HexThenDecimal)
{
    // A COLORREF keeps red in its lowest byte, so printing the number as it is would swap red and
    // blue. Here 153, 102, 51 must read 99, 66, 33 in that order.
    EXPECT_EQ(PlvDialogs::ColourText(RGB(153, 102, 51)), L"#996633   (153, 102, 51)");
    // Each hex part is padded to two digits, so 10 gives 0A, while the decimal parts are not
    // padded.
    EXPECT_EQ(PlvDialogs::ColourText(RGB(0, 10, 255)), L"#000AFF   (0, 10, 255)");
}

// The cursor's colour pixels, top-down, as stored (alpha in the top byte).
std::vector<uint32_t> CursorPixels(HCURSOR cursor, ICONINFO& info, int& side)
{
    // Returns an empty vector when the cursor cannot be read, which the caller catches by
    // comparing the size. Of info, only the hot spot and the kind may be used afterwards, since
    // its two bitmaps are deleted here.
    std::vector<uint32_t> pixels;
    if (!GetIconInfo(cursor, &info))
        return pixels;
    BITMAP bitmap = {};
    GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    side = bitmap.bmWidth;
    BITMAPINFO header = {};
    header.bmiHeader.biSize = sizeof(header.bmiHeader);
    header.bmiHeader.biWidth = bitmap.bmWidth;
    // A negative height asks for the rows from the top down, so pixel (x, y) is at y * side + x.
    // At 32 bits a row needs no padding, and each pixel fills one uint32_t.
    header.bmiHeader.biHeight = -bitmap.bmHeight;
    header.bmiHeader.biPlanes = 1;
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    pixels.resize(static_cast<size_t>(bitmap.bmWidth) * bitmap.bmHeight);
    HDC dc = GetDC(nullptr);
    // GetDIBits returns the number of rows it copied. Anything short of the full height is treated
    // as no pixels at all.
    if (GetDIBits(dc, info.hbmColor, 0, bitmap.bmHeight, pixels.data(), &header, DIB_RGB_COLORS) != bitmap.bmHeight)
        pixels.clear();
    ReleaseDC(nullptr, dc);
    // GetIconInfo hands out copies of the bitmaps that belong to the caller, separate from the
    // cursor itself.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

// The largest distance (in both directions) from a white pixel to the nearest black one.
int OutlineWidth(const std::vector<uint32_t>& pixels, int n)
{
    // Tries each white pixel against each black one, which is affordable at cursor sizes. A white
    // pixel two columns and one row from its nearest black one is at distance 2, the larger of the
    // two; the result is the greatest such distance over all white pixels.
    int widest = 0;
    for (int y = 0; y < n; y++) {
        for (int x = 0; x < n; x++) {
            if (pixels[static_cast<size_t>(y) * n + x] != 0xFFFFFFFF)
                continue;
            // Starts at n, more than any distance within the picture can be (at most n - 1), so a
            // white pixel in a picture without black yields n and fails the check.
            int nearest = n;
            for (int oy = 0; oy < n; oy++)
                for (int ox = 0; ox < n; ox++)
                    if (pixels[static_cast<size_t>(oy) * n + ox] == 0xFF000000)
                        nearest = std::min(nearest, std::max(std::abs(ox - x), std::abs(oy - y)));
            widest = std::max(widest, nearest);
        }
    }
    return widest;
}

// What is asked for and what must come out. The hot spot belongs to the side that was made, not
// the one asked for.
struct CursorCase {
    int side;
    int expectedSide;
    int hotSpot;
    int outline; // 0: no white pixel at all
};

TEST(TargetCursor, CentredHotSpotAndOutlineFromFortyEightPixels)
{
    // An outline is expected at 48 and none at 32. Asking for 4 gives a cursor of 8 with its hot
    // spot at 4.
    const CursorCase cases[] = {{32, 32, 16, 0}, {48, 48, 24, 2}, {4, 8, 4, 0}};
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.side);
        HCURSOR cursor = PlvDialogs::MakeTargetCursor(c.side);
        ASSERT_TRUE(cursor);
        ICONINFO info = {};
        int n = 0;
        std::vector<uint32_t> pixels = CursorPixels(cursor, info, n);
        // The pixels are a copy by now, so the cursor can go before the ASSERTs, which might leave
        // the loop body early.
        DestroyCursor(cursor);
        ASSERT_EQ(n, c.expectedSide);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(n) * n);
        // False means a cursor; for an icon the hot spot would have no meaning.
        EXPECT_FALSE(info.fIcon);
        EXPECT_EQ(info.xHotspot, static_cast<DWORD>(c.hotSpot));
        EXPECT_EQ(info.yHotspot, static_cast<DWORD>(c.hotSpot));
        EXPECT_EQ(pixels[static_cast<size_t>(c.hotSpot) * n + c.hotSpot], 0xFF000000u);
        size_t white = 0, black = 0;
        for (uint32_t p : pixels) {
            // Each comparison adds 0 or 1, so one pass counts both colours. The check below allows
            // see-through, solid white and solid black, and so no half-transparent edges.
            white += p == 0xFFFFFFFF;
            black += p == 0xFF000000;
            EXPECT_TRUE(p == 0 || p == 0xFFFFFFFF || p == 0xFF000000) << std::hex << p;
        }
        // More than one row's worth of black, so that a lone dot or a single short line would not
        // pass.
        EXPECT_GT(black, static_cast<size_t>(n));
        EXPECT_EQ(white > 0, c.outline > 0);
        if (c.outline > 0) {
            EXPECT_EQ(OutlineWidth(pixels, n), c.outline);
        }
        EXPECT_EQ(pixels[0], 0u); // the corners are see-through
    }
}

// What the box told its preview and its colour chooser, written on the box's thread.
struct Seen {
    std::atomic<int> previews{0};
    std::atomic<COLORREF> lastPreview{0};
    PlvSync::Lock lock;
    CHOOSECOLORW choose = {};
    COLORREF customAtStart[16] = {};
    bool chooserRan = false;
};

class ColourBoxTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override
    {
        // The chooser a test sets refers to locals of its test body, so it must not stay in place
        // for the next test.
        PlvDialogs::SetColourChooserForTests({});
        // The window goes before its class, because a class that still has a window cannot be
        // unregistered. In tests without a patch the last call fails, and its result is ignored.
        if (patch_)
            DestroyWindow(patch_);
        if (brush_)
            DeleteObject(brush_);
        UnregisterClassW(L"PlvColourPatch", GetModuleHandleW(nullptr));
        ResetProgramKey();
    }

    // Opens the box, lets drive work on it while it is shown, and returns the box's answer. The
    // title must suit the name: the tests pair an empty name with the New title and a given one
    // with the Edit title. Since drive may be handed a null window, each one checks for that
    // first.
    bool Run(const wchar_t* title, const std::wstring& name, std::wstring& newName, COLORREF& colour,
             const std::function<void(HWND)>& drive)
    {
        return WhileShown<bool>(
            title,
            [&] {
                return PlvDialogs::ColourDialog(nullptr, name, newName, colour, [this](COLORREF c) {
                    // The colour is stored before the count goes up, so a waiter that sees the
                    // count rise reads a colour already in place.
                    seen_.lastPreview = c;
                    seen_.previews++;
                });
            },
            drive);
    }
    // A window of one known colour, away from where the box opens.
    void MakePatch(COLORREF colour)
    {
        // The class paints its background with this brush, so the brush has to exist before the
        // class is registered and stay for as long as the window does.
        brush_ = CreateSolidBrush(colour);
        WNDCLASSW cls = {};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hbrBackground = brush_;
        cls.lpszClassName = L"PlvColourPatch";
        RegisterClassW(&cls);
        // Topmost so that nothing ordinary covers the colour, and not activated so that the box
        // keeps the keyboard focus. The patch spans 80 to 240 across and 80 to 180 down, so its
        // centre is (160, 130).
        patch_ = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"PlvColourPatch", L"",
                                 WS_POPUP | WS_VISIBLE, 80, 80, 160,
                                 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // Paints at once instead of waiting for this thread's message loop.
        UpdateWindow(patch_);
    }
    static HWND FocusOf(HWND box)
    {
        // GetFocus would answer for the calling thread, while the box may live on another. If the
        // call fails, the null window from the initialisation is returned, and PressEscape then
        // uses the box itself.
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info);
        return info.hwndFocus;
    }
    static void Type(HWND box, const wchar_t* text)
    {
        // Replaces the whole text in one sent message. On return the edit control has already told
        // the box of the change, so the OK button can be read right away. The field's limit on
        // typing does not apply to text set this way, and a tab gets in too.
        SendMessageW(GetDlgItem(box, 101), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    }
    static bool OkEnabled(HWND box) { return IsWindowEnabled(GetDlgItem(box, IDOK)) != FALSE; }
    static void PressEscape(HWND box)
    {
        // Posted to the control with the focus, as a real key would be, so that it passes through
        // the box's message loop. The call returns at once, so callers wait for the effect.
        HWND focus = FocusOf(box);
        PostMessageW(focus ? focus : box, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        PostMessageW(focus ? focus : box, WM_KEYUP, VK_ESCAPE, 0xC0010001);
    }
    static POINT CentreOf(HWND window)
    {
        RECT rect = {};
        GetWindowRect(window, &rect);
        // Screen coordinates, which both the mouse commands and the reading of a screen pixel
        // need.
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    static bool ShowsText(HWND box, const std::wstring& text, DWORD timeoutMs = 5000)
    {
        // The text changes on the box's thread some time after a posted message, so it is polled
        // until it matches or the time runs out.
        return PlvMainWindowTest::WaitFor([&] { return TextOf(GetDlgItem(box, 103)) == text; }, timeoutMs);
    }

    Seen seen_;
    HWND patch_ = nullptr;
    HBRUSH brush_ = nullptr;
};

TEST_F(ColourBoxTest, NewColourNeedsANameThatIsNotBlank)
{
    std::wstring newName = L"untouched";
    COLORREF colour = RGB(1, 2, 3);
    // The starting values are ones the checks below reject, so a box that did not appear makes the
    // test fail instead of passing unnoticed.
    bool startDisabled = false, blanksDisabled = false, tabDisabled = false, refusedKept = false, tealEnabled = false;
    LRESULT limit = 0;
    std::wstring text, name = L"?";
    bool result = Run(NewTitle, L"", newName, colour, [&](HWND box) {
        if (!box)
            return;
        name = TextOf(GetDlgItem(box, 101));
        text = TextOf(GetDlgItem(box, 103));
        limit = SendMessageW(GetDlgItem(box, 101), EM_GETLIMITTEXT, 0, 0);
        startDisabled = !OkEnabled(box);
        Type(box, L"   ");
        blanksDisabled = !OkEnabled(box);
        Type(box, L" \t ");
        tabDisabled = !OkEnabled(box);
        // OK refused the blanks; so does the box, and it stays. Sent: handled once the call returns.
        DWORD_PTR answer = 0;
        refusedKept = SendMessageTimeoutW(box, WM_COMMAND, IDOK, 0, SMTO_NORMAL, 15000, &answer) != 0 &&
                      IsWindowVisible(box) != FALSE;
        // Blanks around a name do not count: OK is enabled and the name comes back as "Teal".
        Type(box, L"  Teal  ");
        tealEnabled = OkEnabled(box);
        // Posted and not sent, since this OK closes the box and nothing remains to be read from
        // it.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(name, L"");
    EXPECT_EQ(text, L"#010203   (1, 2, 3)");
    EXPECT_EQ(limit, 60);
    EXPECT_TRUE(startDisabled);
    EXPECT_TRUE(blanksDisabled);
    EXPECT_TRUE(tabDisabled);
    EXPECT_TRUE(refusedKept);
    EXPECT_TRUE(tealEnabled);
    EXPECT_TRUE(result);
    EXPECT_EQ(newName, L"Teal");
    // OK with no other colour picked returns the one passed in and calls no preview.
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(seen_.previews, 0);
}

TEST_F(ColourBoxTest, OwnNameIsKeptAnotherColoursNameIsRefused)
{
    // A stored line is the colour in hex, a tab and the name. 008080 is RGB(0, 128, 128), so the
    // box below is editing the stored Teal and its own name must not count as taken.
    ASSERT_TRUE(PlvRegistry::WriteMultiString(PlvSettings::AppearanceKey, L"UserColours",
                                              {L"008080\tTeal", L"808000\tOlive"}));
    std::wstring newName;
    COLORREF colour = RGB(0, 128, 128);
    bool result = Run(EditTitle, L"Teal", newName, colour, [&](HWND box) {
        if (!box)
            return;
        EXPECT_TRUE(OkEnabled(box));
        // Differs from the stored name by case alone. It is accepted and comes back as typed.
        Type(box, L"TEAL");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(newName, L"TEAL");

    // Refused names keep the box open and say why: another colour's name, or a tab (pasted) that
    // the stored line cannot hold.
    struct Refused {
        const wchar_t* typed;
        const wchar_t* warning;
    };
    // The leading blank is trimmed and the case ignored, so " olive" meets the stored Olive; the
    // warning quotes the trimmed text.
    const Refused cases[] = {
        {L" olive", L"A color named \"olive\" already exists."},
        {L"Sky\tBlue", L"A color name cannot be empty nor hold a tab."},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(testing::Message() << Printable(c.typed));
        newName = L"untouched";
        std::vector<std::wstring> warnings;
        bool stayed = false, selected = false;
        // Counts the text as typed, blank included: 6 for " olive". The field keeps what was
        // typed, so a full selection must reach that far.
        const DWORD length = static_cast<DWORD>(wcslen(c.typed));
        result = Run(EditTitle, L"Teal", newName, colour, [&](HWND box) {
            if (!box)
                return;
            Type(box, c.typed);
            // The warning holds up the box's thread until it is answered. A sent message would
            // wait for that too, and the code that answers the warning would not be reached.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            PlvMainWindowTest::WaitFor(
                [&] {
                    PlvMainWindowTest::AnswerBox(warnings);
                    return !warnings.empty();
                },
                5000);
            HWND field = GetDlgItem(box, 101);
            // Focus returns some time after the warning closes, so it is waited for. Together with
            // the full selection this lets the user type a new name straight over the refused one.
            stayed = PlvMainWindowTest::WaitFor([&] { return FocusOf(box) == field; }, 5000) && IsWindow(box);
            // Starting values that cannot pass for a full selection, should the message go
            // unanswered.
            DWORD start = 1, end = 0;
            SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            selected = start == 0 && end == length;
            // The box is still open after the refusal; Escape ends it, which gives a false result
            // and leaves newName alone.
            PressEscape(box);
        });
        EXPECT_FALSE(result);
        EXPECT_EQ(newName, L"untouched");
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.warning);
        EXPECT_TRUE(stayed);
        EXPECT_TRUE(selected);
    }
}

TEST_F(ColourBoxTest, ChooseKeepsTheCustomColoursAndShowsTheChoice)
{
    // The other fifteen entries are zero, so slot 1 tells a stored black from the white that
    // stands in when nothing is stored.
    COLORREF stored[16] = {RGB(9, 9, 9)};
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"CustomColours", REG_BINARY, stored,
                              sizeof(stored)),
              ERROR_SUCCESS);
    BOOL answer = TRUE;
    PlvDialogs::SetColourChooserForTests([&](CHOOSECOLORW& choose) {
        std::lock_guard<PlvSync::Lock> hold(seen_.lock);
        seen_.choose = choose;
        std::copy(choose.lpCustColors, choose.lpCustColors + 16, seen_.customAtStart);
        seen_.chooserRan = true;
        // Changes a custom colour as well as choosing one, because the two are kept by different
        // rules: the custom colours on a confirmed chooser, the chosen colour on the box's OK.
        choose.lpCustColors[2] = RGB(7, 7, 7);
        choose.rgbResult = RGB(10, 20, 30);
        return answer;
    });
    std::wstring newName;
    COLORREF colour = RGB(1, 2, 3);
    HWND owner = nullptr;
    bool shown = false;
    Run(NewTitle, L"", newName, colour, [&](HWND box) {
        if (!box)
            return;
        owner = box;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
        shown = ShowsText(box, L"#0A141E   (10, 20, 30)");
        PressEscape(box);
    });
    EXPECT_TRUE(shown);
    ASSERT_TRUE(seen_.chooserRan);
    // The chooser must belong to the box and not to the box's own owner, which is null here.
    EXPECT_EQ(seen_.choose.hwndOwner, owner);
    EXPECT_EQ(seen_.choose.Flags, 0x103u);
    EXPECT_EQ(seen_.customAtStart[0], RGB(9, 9, 9));
    EXPECT_EQ(seen_.customAtStart[1], 0u);
    // The choice is previewed once; cancelling the box adds no further call.
    EXPECT_EQ(seen_.previews, 1);
    EXPECT_EQ(seen_.lastPreview, RGB(10, 20, 30));
    EXPECT_EQ(colour, RGB(1, 2, 3)); // cancelled: untouched
    // One entry more than the sixteen expected, so a longer stored value would still be read and
    // show up in the size. Sixteen colours of four bytes make 64.
    COLORREF written[17] = {};
    DWORD type = 0, size = sizeof(written);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"CustomColours", RRF_RT_ANY, &type,
                           written, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 64u);
    EXPECT_EQ(written[0], RGB(9, 9, 9));
    // Stored although the box itself was cancelled, so a confirmed chooser is enough to keep the
    // custom colours.
    EXPECT_EQ(written[2], RGB(7, 7, 7));

    // Without stored colours the chooser starts from white; a cancelled chooser changes nothing.
    ResetProgramKey();
    answer = FALSE;
    seen_.previews = 0;
    Run(NewTitle, L"", newName, colour, [&](HWND box) {
        if (!box)
            return;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(104, BN_CLICKED), 0);
        // Waits for white because chooserRan is still true from the first round. The first slot
        // held RGB(9, 9, 9) until now, so white there proves that the chooser ran again.
        PlvMainWindowTest::WaitFor(
            [&] {
                std::lock_guard<PlvSync::Lock> hold(seen_.lock);
                return seen_.customAtStart[0] == RGB(255, 255, 255);
            },
            5000);
        PressEscape(box);
    });
    for (COLORREF c : seen_.customAtStart)
        EXPECT_EQ(c, RGB(255, 255, 255));
    EXPECT_EQ(seen_.previews, 0);
    EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, L"CustomColours", RRF_RT_ANY, nullptr,
                           nullptr, nullptr),
              ERROR_SUCCESS);
}

TEST_F(ColourBoxTest, EyedropperPreviewsOnceAtTheDrop)
{
    const COLORREF pink = RGB(200, 30, 90);
    MakePatch(pink);
    std::wstring newName;
    COLORREF colour = RGB(1, 2, 3);
    bool painted = false, followed = false, taken = false, dropped = false;
    // Starts at -1, so a drive that returned early is not taken for a drag without previews.
    int previewsWhileMoving = -1;
    bool result = Run(NewTitle, L"", newName, colour, [&](HWND box) {
        if (!box)
            return;
        POINT spot = CentreOf(patch_);
        // Reads the screen itself: the patch has to be visible before the mouse gets there, or the
        // eyedropper would pick up what was there earlier.
        painted = PlvMainWindowTest::WaitFor([&] { return PlvBackgrounds::ScreenPixel(spot) == pink; }, 5000);
        // Presses the button on the eyedropper and moves to the patch without letting go, so the
        // drag is still under way when this returns.
        EXPECT_TRUE(PlvMainWindowTest::RunXdotool(
            PlvMainWindowTest::MouseDownAndMove(CentreOf(GetDlgItem(box, 105)), spot)));
        followed = ShowsText(box, PlvDialogs::ColourText(pink));
        // Taken while the button is still down. The text already follows the mouse at this point,
        // but the preview must wait for the drop.
        previewsWhileMoving = seen_.previews;
        EXPECT_TRUE(PlvMainWindowTest::RunXdotool(L"mouseup 1"));
        taken = PlvMainWindowTest::WaitFor([&] { return seen_.previews > 0; }, 5000);
        // The drop ends the drag, capture and all, before the name and OK go in.
        dropped = PlvMainWindowTest::WaitFor([&] { return !PlvMainWindowTest::CapturingWindow(box); }, 10000);
        // The box was opened without a name, and OK needs one.
        Type(box, L"Pink");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(painted);
    EXPECT_TRUE(followed);
    EXPECT_EQ(previewsWhileMoving, 0);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(dropped);
    // OK returns the colour that was dropped and does not preview it a second time.
    EXPECT_EQ(seen_.previews, 1);
    EXPECT_EQ(seen_.lastPreview, pink);
    EXPECT_TRUE(result);
    EXPECT_EQ(colour, pink);
}

TEST_F(ColourBoxTest, EscapeDuringADragPutsTheColourBackAndKeepsTheBox)
{
    const COLORREF pink = RGB(200, 30, 90);
    MakePatch(pink);
    std::wstring newName = L"untouched";
    COLORREF colour = RGB(1, 2, 3);
    bool followed = false, restored = false, kept = false, released = false, stillOld = false;
    bool result = Run(NewTitle, L"", newName, colour, [&](HWND box) {
        if (!box)
            return;
        POINT spot = CentreOf(patch_);
        PlvMainWindowTest::WaitFor([&] { return PlvBackgrounds::ScreenPixel(spot) == pink; }, 5000);
        EXPECT_TRUE(PlvMainWindowTest::RunXdotool(
            PlvMainWindowTest::MouseDownAndMove(CentreOf(GetDlgItem(box, 105)), spot)));
        followed = ShowsText(box, PlvDialogs::ColourText(pink));
        // During a drag Escape ends the drag alone. The text goes back to the colour from before
        // it, and the box stays open.
        PressEscape(box);
        restored = ShowsText(box, L"#010203   (1, 2, 3)");
        kept = IsWindowVisible(box) != FALSE;
        // The button comes up after the drag was dropped: nothing is taken, once the box's thread
        // has taken the release and done what it led to. (Wine, the capture gone, hands it on as a move.)
        TakenMessages mouse(GetWindowThreadProcessId(box, nullptr), {WM_LBUTTONUP, WM_MOUSEMOVE});
        // The watch on the box's thread is set up before the button is released, so the release
        // cannot slip past it.
        PlvMainWindowTest::RunXdotool(L"mouseup 1");
        // Waits for the release to arrive in either form, then for the thread to finish what it
        // had to do. Reading the text sooner could show the old colour merely because nothing had
        // been handled yet.
        released = mouse.Watching() &&
                   PlvMainWindowTest::WaitFor(
                       [&] { return mouse.Count(WM_LBUTTONUP) + mouse.Count(WM_MOUSEMOVE) > 0; }, 10000) &&
                   mouse.Drained(box);
        stillOld = TextOf(GetDlgItem(box, 103)) == L"#010203   (1, 2, 3)";
        // No drag is under way any more, so this second Escape cancels the box, and the colour and
        // name stay as they were passed in.
        PressEscape(box);
    });
    EXPECT_TRUE(followed);
    EXPECT_TRUE(restored);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(released);
    EXPECT_TRUE(stillOld);
    EXPECT_EQ(seen_.previews, 0);
    EXPECT_FALSE(result);
    EXPECT_EQ(colour, RGB(1, 2, 3));
    EXPECT_EQ(newName, L"untouched");
}

} // namespace
