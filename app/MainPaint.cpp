// Painting the main window: everything drawn into one memory bitmap and copied with one blit, so
// that nothing flickers while the window is resized.
#include "app/MainWindow.h"

#include "app/MainBottom.h"
#include "app/MainLayout.h"
#include "app/UserPicture.h"
#include "app/UserTile.h"
#include "appearance/Backgrounds.h"
#include "appearance/Palette.h"
#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "integration/ClockMark.h"
#include "integration/Power.h"
#include "listview/LeftPanel.h"
#include "listview/ListWindow.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/ui/Panes.h"

#include <algorithm>

#include <commctrl.h>

namespace {

// A rectangle with no width or height is skipped before a brush is created, so callers may hand
// over parts that the layout left empty, or a piece of a line that shrank to nothing. The right
// and bottom edges stay unpainted, as usual in GDI, so two rectangles that share an edge do not
// overlap.
void Fill(HDC dc, const RECT& rect, COLORREF colour)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// An inverted rectangle counts as empty too. The painting code treats an empty layout rectangle as
// an element that is not to be drawn.
bool Empty(const RECT& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// Six dots of size thick, len apart, in a row or a column from the rectangle's corner.
void Dots(HDC dc, const RECT& mark, int thick, int len, bool row, HBRUSH brush)
{
    if (Empty(mark))
        return;
    // The mark gives only the starting corner; its far edges do not clip the dots. With thick 2
    // and len 4 the dots start at 0, 4, 8, 12, 16 and 20, so the run covers 22 px.
    for (int k = 0; k < 6; k++) {
        RECT dot = row ? RECT{mark.left + k * len, mark.top, mark.left + k * len + thick, mark.top + thick}
                       : RECT{mark.left, mark.top + k * len, mark.left + thick, mark.top + k * len + thick};
        FillRect(dc, &dot, brush);
    }
}

// The font belongs to the caller and is only selected for the call. Text colour and transparent
// mode stay set on the DC afterwards, which does not matter here because each call sets both again
// before drawing.
void Text(HDC dc, HFONT font, COLORREF colour, RECT rect, const wchar_t* text, UINT format)
{
    if (Empty(rect) || !text)
        return;
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &rect, format);
    SelectObject(dc, old);
}

} // namespace

// Paints from back to front into the memory bitmap: frame, accent band, background picture, then
// the content. The window's own DC is touched once, by the copy at the end.
void MainWindow::Paint(HDC dc)
{
    RECT client;
    // The client area can be 0 by 0, as in a minimized window, and there is no bitmap to make for
    // that.
    if (!dc || !GetClientRect(hwnd, &client) || client.right <= 0 || client.bottom <= 0)
        return;
    PlvApp::PaintBuffer buffer(dc, client.right, client.bottom);
    if (!buffer.dc)
        return;
    HDC memory = buffer.dc;
    Palette palette = PlvTheme::WindowPalette();

    // 7 px of Frame and 3 px of Accent at every DPI: the layout's 10-px margin.
    Fill(memory, client, palette.Frame);
    // Each layer covers the middle of the one before and leaves its rim showing. In a client area
    // 800 px wide the Accent fill runs from 7 to 793 and the background from 10 to 790.
    RECT band = client;
    InflateRect(&band, -7, -7);
    Fill(memory, band, palette.Accent);
    InflateRect(&band, -3, -3);
    PlvBackgrounds::Paint(memory, band, {0, 0}, 0);

    PaintContent(memory, palette);

    buffer.CopyTo(dc);
}

// The order matters, since later parts draw over earlier ones: splitters and resize marks first,
// then labels, user row, bottom panel and footer, and the focus frame last so that nothing covers
// it.
void MainWindow::PaintContent(HDC dc, const Palette& palette)
{
    RECT client;
    GetClientRect(hwnd, &client);
    MainLayout layout = GetLayout();
    PaintSplitters(dc, layout, palette);
    PaintResizeMarks(dc, client.right, client.bottom, palette);
    // Corners 3 and 4 are the bottom ones and get their lines only under the pointer. The top
    // corners carry permanent dots from PaintResizeMarks, so hovering there adds nothing.
    if (hoverCorner == 3 || hoverCorner == 4)
        PaintCornerLines(dc, hoverCorner, palette);
    // A label stays lit while its menu is open, even after the pointer has moved off it.
    auto hot = [&](int kind) { return hoverKind == kind || openMenuKind == kind; };
    DrawBandLabel(dc, layout.File, PlvLang::Translate(L"File"), hot(HitFile), true, palette);
    DrawBandLabel(dc, layout.Settings, PlvLang::Translate(L"Settings"), hot(HitSettings), false, palette);
    DrawBandLabel(dc, layout.Help, PlvLang::Translate(L"Help"), hot(HitHelp), true, palette);
    PaintUserRow(dc, layout, palette);
    PlvTabs::Paint(*this, dc, layout.BottomPanel(), layout.BottomLine);
    PaintFooter(dc, layout, palette);
    DrawFocusFrame(dc, layout);
}

// Fills the whole rectangle, so it has to run before the text, glyph or picture that stands on it.
// The one-pixel frame lies inside the rectangle and needs no extra room from the layout.
void MainWindow::DrawHotBackground(HDC dc, const RECT& rect, const Palette& palette)
{
    if (Empty(rect))
        return;
    Fill(dc, rect, palette.ButtonFill);
    HBRUSH frame = CreateSolidBrush(palette.Accent);
    FrameRect(dc, &rect, frame);
    DeleteObject(frame);
}

void MainWindow::DrawBandLabel(HDC dc, const RECT& rect, const wchar_t* text, bool hot, bool withArrow,
                               const Palette& palette)
{
    if (Empty(rect))
        return;
    // MulDiv rounds to the nearest pixel, so each scaled part is rounded by itself: at 120 DPI
    // m(7) is 9, from 8.75, and m(4) is 5.
    auto m = [&](int n) { return MulDiv(n, dpi, 96); };
    if (hot)
        DrawHotBackground(dc, rect, palette);
    // With an arrow, the text stops early enough to leave a gap before it. At 96 DPI in a
    // rectangle 100 px wide the text has 6 to 83 and the arrow starts at 87; without an arrow the
    // text may run to 94.
    RECT area = {rect.left + m(6), rect.top, rect.right - m(6) - (withArrow ? m(4) + m(7) : 0), rect.bottom};
    Text(dc, PlvTheme::TitleFont(dpi), palette.Text, area, text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    if (!withArrow)
        return;
    // The arrow is centred on the height of the rectangle. For a label from 0 to 30 at 96 DPI, y
    // is 13: the flat side lies at 14, from x 87 to 93 in a width of 100, and the tip is at 90,
    // 17.
    int x = rect.right - m(7) - m(6), y = (rect.top + rect.bottom - m(4)) / 2;
    POINT arrow[3] = {{x, y + 1}, {x + m(7) - 1, y + 1}, {x + (m(7) - 1) / 2, y + m(4)}};
    HBRUSH brush = CreateSolidBrush(palette.Text);
    HPEN pen = CreatePen(PS_SOLID, 1, palette.Text);
    // Polygon fills with the brush and outlines with the pen, so both take the text colour. The
    // old objects must be selected back before the new ones are deleted, because GDI objects
    // should not be deleted while a DC still holds them.
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, arrow, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// A disabled button gets no hot background even under the pointer, and its glyph is drawn in the
// dim colour.
void MainWindow::DrawIconButton(HDC dc, const RECT& rect, wchar_t glyph, bool hot, bool disabled,
                                const Palette& palette)
{
    if (Empty(rect))
        return;
    if (hot && !disabled)
        DrawHotBackground(dc, rect, palette);
    // The icon font where it has the glyph, else a drawing of the same meaning.
    PlvTheme::DrawGlyph(dc, rect, glyph, disabled ? palette.DimText : palette.Text, dpi);
}

// The control rectangle is the part that lights up and bounds the label, while box is the small
// square inside it. The background goes first because it would otherwise cover the box.
void MainWindow::DrawTickControl(HDC dc, const RECT& control, const RECT& box, const wchar_t* text, bool ticked,
                                 bool hot, const Palette& palette)
{
    if (Empty(control))
        return;
    if (hot)
        DrawHotBackground(dc, control, palette);
    Fill(dc, box, palette.BoxFill);
    HBRUSH frame = CreateSolidBrush(palette.Text);
    FrameRect(dc, &box, frame);
    DeleteObject(frame);
    if (ticked) {
        // The tick's points are tenths of the box width, used for the heights as well, so the box
        // is expected to be square. For a 20 px box they are 4,10 then 8,14 then 16,6 from its
        // corner, with a pen 3 px wide; below 6 px the pen stays at 1.
        int w = box.right - box.left;
        HPEN pen = CreatePen(PS_SOLID, std::max(1, w / 6), palette.Text);
        HGDIOBJ old = SelectObject(dc, pen);
        POINT tick[3] = {{box.left + 2 * w / 10, box.top + 5 * w / 10},
                         {box.left + 4 * w / 10, box.top + 7 * w / 10},
                         {box.left + 8 * w / 10, box.top + 3 * w / 10}};
        Polyline(dc, tick, 3);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
    // The label starts 4 scaled pixels after the box but is centred on the height of the whole
    // control, so it lines up with the box only if the layout centres that too.
    RECT area = {box.right + MulDiv(4, dpi, 96), control.top, control.right, control.bottom};
    Text(dc, PlvTheme::BaseFontForDpi(dpi), palette.Text, area, text, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// Draws the highlight, picture, name, buttons and tick controls of the user row. Besides painting,
// it maintains the cached picture bitmap in userPicture, which this window owns.
void MainWindow::PaintUserRow(HDC dc, const MainLayout& layout, const Palette& palette)
{
    if (hoverKind == HitUserTile)
        DrawHotBackground(dc, MainLayout::UserTileRect(layout, dpi), palette);
    int side = layout.UserPicture.right - layout.UserPicture.left;
    if (side > 0) {
        // The bitmap is made again only when its side or the accent colour has changed, so
        // ordinary repaints reuse it. While there is no bitmap, each paint asks for one again. The
        // old one is deleted before its handle is overwritten, otherwise it would leak.
        if (!userPicture || userPictureSize != side || userPictureColour != palette.Accent) {
            if (userPicture)
                DeleteObject(userPicture);
            userPicture = PlvUserTile::TileBitmap(side, palette.Accent, hwnd, MsgPicturesDecoded);
            userPictureSize = side;
            userPictureColour = palette.Accent;
        }
        if (userPicture) {
            HDC source = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(source, userPicture);
            // Opacity comes from the bitmap's own alpha channel, with the constant alpha at its
            // full 255. AlphaBlend expects the colours of such a bitmap to be already multiplied
            // by their alpha.
            BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            AlphaBlend(dc, layout.UserPicture.left, layout.UserPicture.top, side, side, source, 0, 0, side, side,
                       blend);
            // The cached bitmap must be released from this short-lived DC: it outlives the call,
            // and a later paint has to select or delete it.
            SelectObject(source, old);
            DeleteDC(source);
        }
    }
    RECT name = layout.UserName;
    // The name ends at least 4 scaled pixels before the left column does, however far its own
    // rectangle reaches; DT_END_ELLIPSIS then shortens a long name.
    name.right = std::min<LONG>(name.right, layout.LeftColumn.right - MulDiv(4, dpi, 96));
    // The temporary string lives until this call returns, so the pointer from c_str() stays valid
    // while the text is drawn.
    Text(dc, PlvTheme::TitleSemiboldFont(dpi), palette.Text, name,
         PlvText::BidiInert(PlvUserTile::DisplayName()).c_str(),
         DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);

    auto hot = [&](int kind) { return hoverKind == kind || openMenuKind == kind; };
    DrawIconButton(dc, layout.AddButton, 0xE710, hot(HitAddButton), false, palette);
    // Unlike the buttons beside it, this one lights up by hover alone and not for an open menu. It
    // is dimmed while locking is unavailable.
    DrawIconButton(dc, layout.LockButton, 0xE72E, hoverKind == HitLockButton, !lockAvailable, palette);
    DrawIconButton(dc, layout.PowerButton, 0xE7E8, hot(HitPowerButton), false, palette);
    // A set timer shows as the clock mark in the button's lower right corner.
    const int markSize = MulDiv(12, dpi, 96);
    // The flag beside each button tells IsTimerSet which timer to ask about: true for the lock
    // timer, false for the power timer.
    for (const auto& [button, lock] : {std::pair{layout.LockButton, true}, std::pair{layout.PowerButton, false}}) {
        if (!Empty(button) && PlvPower::IsTimerSet(lock))
            PlvSchedule::DrawClockMark(dc, button.right - markSize - 2, button.bottom - markSize / 2 - 2, dpi);
    }
    DrawTickControl(dc, layout.Pin, layout.PinBox, PlvLang::Translate(L"Pin"), IsPinned(floating),
                    hoverKind == HitPin, palette);
    if (!Empty(layout.OnTop))
        DrawTickControl(dc, layout.OnTop, layout.OnTopBox, PlvLang::Translate(L"On top"), IsOnTop(floating),
                        hoverKind == HitOnTop, palette);
}

// Fills the splitter strips and puts the drag dots on top. ResizeMarks is asked only for the
// thickness and spacing of the dots; their positions come from the layout.
void MainWindow::PaintSplitters(HDC dc, const MainLayout& layout, const Palette& palette)
{
    RECT client;
    GetClientRect(hwnd, &client);
    MainLayout::Marks marks = MainLayout::ResizeMarks(client.right, client.bottom, dpi);
    HBRUSH dots = CreateSolidBrush(palette.SplitterDots);
    Fill(dc, layout.LeftSplitter, palette.Accent);
    if (!Empty(layout.LeftSplitter)) {
        for (const RECT& mark : layout.LeftSplitterMarks)
            Dots(dc, mark, marks.thick, marks.len, false, dots);
    }
    Fill(dc, layout.RightSplitter, palette.Accent);
    if (!Empty(layout.RightSplitter)) {
        for (const RECT& mark : layout.RightSplitterMarks)
            Dots(dc, mark, marks.thick, marks.len, false, dots);
    }
    if (!Empty(layout.WidgetsSplitter)) {
        const RECT& line = layout.WidgetsSplitter;
        // Without a title the line runs unbroken. With one, it is drawn as two pieces: for a line
        // from 300 to 700 and a title from 420 to 580 they are 300 to 420 and 580 to 700. A title
        // that reaches an end of the line leaves an empty piece, which Fill skips.
        if (Empty(layout.RecentTitle)) {
            Fill(dc, line, palette.Accent);
        } else {
            Fill(dc, {line.left, line.top, layout.RecentTitle.left, line.bottom}, palette.Accent);
            Fill(dc, {layout.RecentTitle.right, line.top, line.right, line.bottom}, palette.Accent);
            RECT title = layout.RecentTitle;
            InflateRect(&title, -MulDiv(4, dpi, 96), 0);
            Text(dc, PlvTheme::BaseFontForDpi(dpi), palette.Text, title, PlvLang::Translate(L"Recently Used Programs"),
                 DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        }
        // The dots come after the line and title so that they stay visible. They run in a row
        // because this splitter is horizontal, while those of the side splitters stand in a
        // column.
        for (const RECT& mark : layout.WidgetsSplitterMarks)
            Dots(dc, mark, marks.thick, marks.len, true, dots);
    }
    DeleteObject(dots);
}

// Draws the permanent marks: a triangle of dots in each top corner, and three runs of dots along
// both the top and the right edge.
void MainWindow::PaintResizeMarks(HDC dc, int width, int height, const Palette& palette)
{
    MainLayout::Marks marks = MainLayout::ResizeMarks(width, height, dpi);
    auto m = [&](int n) { return MulDiv(n, dpi, 96); };
    HBRUSH brush = CreateSolidBrush(palette.Grip);
    // The rows hold 3, 2 and 1 dots, so the triangle's straight sides lie along the window's
    // edges. The right one mirrors the left: at 96 DPI with thick 2 and len 4, the first row
    // starts at 3, 7 and 11 from the left mark's edge, and at 5, 9 and 13 before the right mark's
    // edge.
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j <= 2 - i; j++) {
            int y = marks.topLeft.top + m(3) + i * marks.len;
            int xl = marks.topLeft.left + m(3) + j * marks.len;
            int xr = marks.topRight.right - m(3) - j * marks.len - marks.thick;
            RECT left = {xl, y, xl + marks.thick, y + marks.thick}, right = {xr, y, xr + marks.thick, y + marks.thick};
            FillRect(dc, &left, brush);
            FillRect(dc, &right, brush);
        }
    }
    for (int n = 0; n < 3; n++) {
        Dots(dc, marks.top[n], marks.thick, marks.len, true, brush);
        Dots(dc, marks.right[n], marks.thick, marks.len, false, brush);
    }
    DeleteObject(brush);
}

// Draws three parallel diagonals across a corner. Corner 1 is top left, 2 top right, 3 bottom
// left, and any other value is taken as bottom right.
void MainWindow::PaintCornerLines(HDC dc, int corner, const Palette& palette)
{
    RECT client;
    GetClientRect(hwnd, &client);
    RECT sq = MainLayout::CornerRect(corner, client.right, client.bottom, dpi);
    if (Empty(sq))
        return;
    auto m = [&](int n) { return MulDiv(n, dpi, 96); };
    HPEN pen = CreatePen(PS_SOLID, std::max(1, m(1)), palette.CornerGrip);
    HGDIOBJ old = SelectObject(dc, pen);
    int c = m(3);
    for (int i = 1; i <= 3; i++) {
        // Each line joins two points at distance g from the inset corner, one along each edge, so
        // it slants at 45 degrees. At 96 DPI the inset is 3 px and g is 4, 8 and 12.
        int g = m(4) * i;
        POINT a, b;
        switch (corner) {
        case 1:
            a = {sq.left + c + g, sq.top + c}, b = {sq.left + c, sq.top + c + g};
            break;
        case 2:
            a = {sq.right - g - c, sq.top + c}, b = {sq.right - c, sq.top + c + g};
            break;
        case 3:
            a = {sq.left + c + g, sq.bottom - c}, b = {sq.left + c, sq.bottom - g - c};
            break;
        default:
            a = {sq.right - g - c, sq.bottom - c}, b = {sq.right - c, sq.bottom - g - c};
            break;
        }
        MoveToEx(dc, a.x, a.y, nullptr);
        LineTo(dc, b.x, b.y);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

void MainWindow::PaintFooter(HDC dc, const MainLayout& layout, const Palette& palette)
{
    Fill(dc, layout.FooterLine, palette.Accent);
    const int pad = MulDiv(2, dpi, 96);
    const int glyph = layout.FooterGlyphSize;
    // Buttons and actions are matched by index, and the shorter list ends the loop.
    for (size_t i = 0; i < layout.FooterButtons.size() && i < layout.FooterActions.size(); i++) {
        const RECT& button = layout.FooterButtons[i];
        // The button whose menu is open stays lit like the hovered one, so two buttons can be lit
        // at once.
        if ((hoverKind == HitFooterButton && hoverIndex == static_cast<int>(i)) ||
            menuFooterIndex == static_cast<int>(i))
            DrawHotBackground(dc, button, palette);
        // The glyph in the icon font over the label, as the layout measured and cut them; a glyph
        // without its label stands in the button's middle.
        const int action = layout.FooterActions[i];
        // A button beyond the end of the labels counts as one without a label. The conditional
        // yields a temporary string, and binding it to this reference keeps it alive for the rest
        // of the pass.
        const std::wstring& label = i < layout.FooterLabels.size() ? layout.FooterLabels[i] : std::wstring();
        // For a button from 100 to 148 with a 20 px glyph at 96 DPI, the glyph starts at 114 when
        // it stands alone. With a label it starts at 102, and the label has 124 to 148.
        const int glyphTop = label.empty() ? (button.top + button.bottom - glyph) / 2 : button.top + pad;
        RECT glyphRect = {button.left, glyphTop, button.right, glyphTop + glyph};
        PlvPower::DrawIconGlyph(dc, glyphRect, PlvPower::ActionGlyph(action), palette.Text, glyph);
        RECT labelRect = {button.left, glyphRect.bottom + pad, button.right, button.bottom};
        if (!label.empty())
            Text(dc, PlvTheme::BaseFontForDpi(dpi), palette.Text, labelRect, label.c_str(),
                 DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

// Gives the window the width that LockedWidthRect computes from its current rectangles and the
// work area of its nearest monitor. ApplyLayout calls it with inLayout set, because the resize
// leads back there.
void MainWindow::FollowProgramsWidth()
{
    RECT window = {}, client = {};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client) ||
        !GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT fitted = LockedWidthRect(window, client, monitor.rcWork);
    // Only the width decides. When it already fits, the window is neither moved nor saved, so
    // repeated layouts do not keep writing the place.
    if (fitted.right - fitted.left == window.right - window.left)
        return;
    SetWindowPos(hwnd, nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    SavePlace();
}

// Fits the window to its locked width if there is one, then computes the layout and moves the
// background, lists, panes, search box and tooltips to match.
void MainWindow::ApplyLayout()
{
    if (!hwnd)
        return;
    // The resize below lays the window out once more through its WM_SIZE: the guard keeps that
    // pass from resizing again.
    if (!moving && !inLayout && PlvSettings::WidthLocked()) {
        inLayout = true;
        FollowProgramsWidth();
        inLayout = false;
    }
    // Read after the possible resize above, so the layout is made for the final size.
    RECT client;
    if (!GetClientRect(hwnd, &client))
        return;
    // The background takes the new size before the lists are placed, since they paint it behind
    // their rows.
    PlvBackgrounds::Resize(client.right, client.bottom, dpi, moving && moveKind != 0);
    MainLayout layout = GetLayout();
    PlvList::PlaceMainList(layout.ProgramsList, dpi);
    PlvList::CutMainListRegion(MainLayout::CornerCutouts(layout.ProgramsList, client.right, client.bottom, dpi));
    PlvList::LayoutLeftPanel(layout.LeftList);
    // An empty rectangle is passed when the recent list is not shown on the right.
    PlvRecent::PlaceRightList(PlvRecent::ShownOnRight() ? layout.Recent : RECT{});
    PlvWidgets::PlacePane(1, layout.Widgets, true);
    PlaceSearchBox(layout);
    rightColumnWidth = layout.RightWidth;
    UpdateTooltipRects(layout);
    // The lists paint the background behind their rows: a new size may have moved it.
    if (PlvBackgrounds::IsDrawable(0))
        PlvList::InvalidateAll();
}

// Removes the tips of the previous call and adds the new ones. A tip's id is firstId plus its
// index in the list, and the result must be passed back as count next time.
int MainWindow::ReplaceTips(int firstId, int count, const std::vector<std::pair<RECT, std::wstring>>& tips)
{
    // This range may include ids that were skipped as empty last time; deleting a tool that the
    // control does not know does nothing.
    for (int i = 0; i < count; i++) {
        TTTOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.hwnd = hwnd;
        info.uId = static_cast<UINT_PTR>(firstId + i);
        SendMessageW(tooltips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    // From here count is the highest index added plus one, not the number of tips. If only tips 0
    // and 3 have a rectangle the result is 4, so the next call also reaches id firstId + 3.
    count = 0;
    for (size_t i = 0; i < tips.size(); i++) {
        if (IsRectEmpty(&tips[i].first))
            continue;
        TTTOOLINFOW info = {};
        info.cbSize = sizeof(info);
        // With this flag the tooltip control watches the window's mouse messages itself, so they
        // need not be relayed to it.
        info.uFlags = TTF_SUBCLASS;
        info.hwnd = hwnd;
        info.uId = static_cast<UINT_PTR>(firstId + static_cast<int>(i));
        info.rect = tips[i].first;
        info.lpszText = const_cast<wchar_t*>(tips[i].second.c_str());
        SendMessageW(tooltips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        count = static_cast<int>(i) + 1;
    }
    return count;
}

// Moves the fixed tips to their new rectangles and rebuilds those of the bottom entries and footer
// buttons, whose number and text can change with the layout.
void MainWindow::UpdateTooltipRects(const MainLayout& layout)
{
    if (!tooltips)
        return;
    // These ids must match the ones the tools were added with, since a tool is found by window and
    // id together.
    const struct {
        UINT id;
        RECT rect;
    } tools[] = {{1, layout.AddButton}, {2, layout.LockButton}, {3, layout.PowerButton}, {4, layout.Pin},
                 {5, layout.OnTop}};
    for (const auto& tool : tools) {
        TTTOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.hwnd = hwnd;
        info.uId = tool.id;
        info.rect = tool.rect;
        SendMessageW(tooltips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&info));
    }
    // Bottom panel entries whose names are shortened show the whole name, footer buttons their
    // whole label.
    std::vector<std::pair<RECT, std::wstring>> tips;
    // An entry whose name fits still takes a place in the list, with an empty rectangle.
    // ReplaceTips adds no tip for it, but the indexes, and with them the ids, stay in step with
    // the entries.
    for (size_t i = 0; i < layout.EntryRects.size() && i < bottom.entries.size(); i++)
        tips.push_back({PlvTabs::NameIsCut(*this, static_cast<int>(i)) ? layout.EntryRects[i] : RECT{},
                        PlvText::BidiInert(bottom.entries[i].name)});
    bottomTipCount = ReplaceTips(BottomTipFirstId, bottomTipCount, tips);
    tips.clear();
    for (size_t i = 0; i < layout.FooterButtons.size() && i < layout.FooterLabels.size(); i++) {
        std::wstring whole = PlvPower::PlainActionLabel(layout.FooterActions[i]);
        // The comparison comes before the move: the pair takes over the string only after both
        // parts of the braces have been evaluated.
        tips.push_back({layout.FooterLabels[i] == whole ? RECT{} : layout.FooterButtons[i], std::move(whole)});
    }
    footerTipCount = ReplaceTips(FooterTipFirstId, footerTipCount, tips);
}
