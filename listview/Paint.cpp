/*
 * Draws a list window into an off-screen buffer, copies the finished picture out, and rolls names
 * too long for their row. Paint collects a style and the facts of the list, then lays down
 * background, rows, keyboard frame and drop marks, each over the last. An ordinary row goes
 * through DrawRow, which takes its colours from ChooseRowLook and its positions from LayOutRow;
 * NameRect uses the same positions, so measuring and drawing agree. The roll lives in one shared
 * state: StartNameScroll fills it, the timer moves its offset on, PaintRows reads it, and
 * StopNameScroll clears it.
 */
#include "listview/Paint.h"

#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/ShowPhases.h"
#include "base/Text.h"
#include "integration/ClockMark.h"
#include "integration/Schedule.h"
#include "listview/FolderRows.h"
#include "listview/GroupBadge.h"
#include "listview/GroupDrag.h"
#include "listview/GroupPick.h"
#include "listview/Icons.h"
#include "listview/LeftPanelList.h"
#include "listview/Metrics.h"
#include "listview/PaintFacts.h"
#include "listview/Scroll.h"
#include "listview/Tiles.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"
#include "programs/ProgramsView.h"

#include <algorithm>

namespace PlvList {

namespace {

// One state serves all lists, so at most one name rolls at a time; starting another roll stops the
// one before.
NameScrollState scrollState;

// Brushes and pens live for one drawing call.
class SolidPen {
public:
    SolidPen(HDC dc, COLORREF colour) : dc_(dc), pen_(CreatePen(PS_SOLID, 1, colour))
    {
        old_ = pen_ ? SelectObject(dc_, pen_) : nullptr;
    }
    ~SolidPen()
    {
        // The old pen goes back first, since GDI does not delete a pen that is still selected into
        // a DC.
        if (old_)
            SelectObject(dc_, old_);
        if (pen_)
            DeleteObject(pen_);
    }
    SolidPen(const SolidPen&) = delete;
    SolidPen& operator=(const SolidPen&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HGDIOBJ old_ = nullptr;
};

void FrameColour(HDC dc, const RECT& rect, COLORREF colour)
{
    // FrameRect draws its border one pixel thick inside the rectangle at any DPI;
    // PaintKeyboardFrame gets a thicker one by calling this repeatedly.
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

int TextWidth(HDC dc, const std::wstring& text)
{
    SIZE size = {};
    if (text.empty() || !GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
        return 0;
    return static_cast<int>(size.cx);
}

void DrawTextIn(HDC dc, const std::wstring& text, RECT rect, UINT format)
{
    if (text.empty())
        return;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
}

// A row's name (or a part of it): its bidirectional controls reorder nothing.
void DrawNameIn(HDC dc, const std::wstring& name, RECT rect, UINT format)
{
    DrawTextIn(dc, PlvText::BidiInert(name), rect, format);
}

// A horizontal bar 3 px high (not scaled) across the middle of the row.
void MiddleBar(HDC dc, int left, int right, const RECT& row, COLORREF colour)
{
    if (right <= left)
        return;
    // For a row from 10 to 34 the bar covers 20 to 23.
    const int top = (row.top + row.bottom - 3) / 2;
    FillColour(dc, RECT{left, top, right, top + 3}, colour);
}

void DrawEndOfGroups(HDC dc, const PaintStyle& style, const RECT& row)
{
    const int six = Scale(6, style.dpi);
    const std::wstring text = PlvLang::Translate(L"End of Groups");
    const int width = TextWidth(dc, text);
    const int centre = (row.left + row.right) / 2;
    // The + 1 makes up for halving an odd width: 81 px becomes 40 + 40 + 1. In a row from 0 to 300
    // at 96 DPI, a text of 80 px takes 110 to 191, and the bars run from 6 to 104 and from 197 to
    // 294. When the text leaves no room, MiddleBar draws nothing.
    RECT textRect{std::max<LONG>(row.left + six, centre - width / 2), row.top,
                  std::min<LONG>(centre + width / 2 + 1, row.right - six), row.bottom};
    SetTextColor(dc, style.palette.DimText);
    DrawTextIn(dc, text, textRect, DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    MiddleBar(dc, row.left + six, textRect.left - six, row, style.palette.Accent);
    MiddleBar(dc, textRect.right + six, row.right - six, row, style.palette.Accent);
}

void DrawCollectionRow(HDC dc, const PaintStyle& style, const RECT& row, const ListItem& entry,
                       const std::wstring& placeKey, bool distinct)
{
    const int six = Scale(6, style.dpi);
    const int one = Scale(1, style.dpi);
    RECT face{row.left + six / 2, row.top + one, row.right - six / 2, row.bottom - one};
    // The empty test matters: with no place chosen placeKey is empty too, and a collection without
    // an id would otherwise count as the place.
    const bool isPlace = !entry.collectionId.empty() && entry.collectionId == placeKey;
    if (isPlace)
        PlvTheme::DrawRoundedHighlight(dc, face, style.palette.BoxFill, true, style.dpi, style.palette.Accent,
                                       distinct ? 3 : 0);
    else
        PlvTheme::DrawRoundedHighlight(dc, face, style.palette.Frame, false, style.dpi, style.palette.Accent, 0);
    RECT text{face.left + six, face.top, face.right - six, face.bottom};
    SetTextColor(dc, style.palette.Text);
    DrawNameIn(dc, entry.name, text, DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void DrawTile(HDC dc, const PaintStyle& style, const RECT& cell, const ListItem& entry, bool hot)
{
    if (hot)
        FillColour(dc, cell, style.palette.HotFill);
    const int size = Scale(PlvAppearance::LeftIconSize(), style.dpi);
    const int tile = LeftTileWidth(style.dpi);
    const bool namesUnder = LeftNamesUnderTiles();
    const int x = (cell.left + cell.right - size) / 2;
    // With names under the tiles the icon is centred in the square at the top of the cell, so a 32
    // px icon in a 48 px tile starts 8 px down. Without names it is centred in the whole cell.
    const int y = namesUnder ? cell.top + (tile - size) / 2 : (cell.top + cell.bottom - size) / 2;
    {
        PlvShowPhases::Part part(PlvShowPhases::Icons);
        (void)DrawKeptIcon(dc, entry.iconIndex, size, x, y);
    }
    if (namesUnder) {
        // The name starts a little above the bottom edge of the tile square, using the free border
        // below the icon.
        RECT text{cell.left + 2, cell.top + tile - Scale(4, style.dpi), cell.right - 2, cell.bottom};
        SetTextColor(dc, entry.isMissing ? style.palette.DimText : style.palette.Text);
        DrawNameIn(dc, NameFirstWord(entry), text, DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
    }
}

void DrawEmptyText(HDC dc, const PaintStyle& style, const ListView& list, const ListFacts& facts, int width,
                   int height, int margin, int rowHeight)
{
    const int six = Scale(6, style.dpi);
    SetTextColor(dc, style.palette.DimText);
    if (list.level > 0) {
        // The text starts where the name of a real row would, after margin, icon and gap, as in
        // LayOutRow.
        RECT rect{margin + six + style.iconSize + six, margin, width - margin, margin + rowHeight};
        DrawTextIn(dc, PlvLang::Translate(L"(empty)"), rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    } else if (facts.isPrograms && !facts.placeKey.empty() && !facts.folderViewOpen) {
        RECT rect{margin + six, margin, width - margin, margin + rowHeight};
        DrawTextIn(dc, PlvLang::Translate(L"Empty: drag files or folders here"), rect,
                   DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    } else if (facts.isRecent) {
        // This hint may wrap, so it gets the whole height of the window instead of one row.
        RECT rect{margin + six, margin, width - margin, height - margin};
        DrawTextIn(dc, PlvLang::Translate(L"Programs you start appear here."), rect, DT_NOPREFIX | DT_WORDBREAK);
    }
}

bool IsCurrentRow(const ListView& list, const ListFacts& facts, int row, const ListItem& entry)
{
    if (row == list.openRow)
        return true;
    // The row for the programs list counts as current when neither a collection nor a folder view
    // has taken that list over.
    if (facts.isFolders && entry.kind == KindProgramsRow && facts.placeKey.empty() && !facts.folderViewOpen)
        return true;
    return facts.isFolders && facts.shownFolder && facts.shownFolder(entry);
}

void PaintRows(HDC dc, const PaintStyle& style, ListView& list, const ListFacts& facts, int width, int height,
               int margin, int rowHeight, bool distinct, bool columnLines)
{
    const int count = RowCount(list);
    // A list that has not been laid out may have 0 here; with at least 1 the first row of each
    // column still moves on.
    const int perColumn = std::max(list.rowsPerColumn, 1);
    const int gap = ColumnGap(style.dpi);
    const int six = Scale(6, style.dpi);
    const int firstColumn = std::max(list.firstColumn, 0);
    const bool picker = PlvGroupPick::IsPickerList(list);
    const int tickWidth = picker ? PlvGroupPick::TickBoxWidth() : 0;
    for (int column = firstColumn; column < list.columnCount; column++) {
        // Rows run down a column and then on to the next: with 25 rows at 10 a column, column 2
        // holds rows 20 to 24. The product is 64 bits wide so that it cannot overflow before the
        // test against count.
        const int64_t first = static_cast<int64_t>(column) * perColumn;
        if (first >= count)
            break;
        const int left = ColumnLeft(list, column, margin);
        // Columns run from left to right, so the first one past the right edge ends the drawing.
        if (left >= width)
            break;
        if (columnLines && column > firstColumn) {
            int bottom = height;
            if (list.level > 0)
                bottom = std::min(margin + rowHeight * perColumn, height - margin);
            // The line is 3 px wide in the middle of the gap before the column: with left at 100
            // and a gap of 14 it covers 92 to 95. In a pop-up it ends with the rows, elsewhere at
            // the bottom of the window.
            FillColour(dc, RECT{left - gap / 2 - 1, margin, left - gap / 2 + 2, bottom}, style.palette.Accent);
        }
        const int last = static_cast<int>(std::min<int64_t>(first + perColumn, count));
        for (int row = static_cast<int>(first); row < last; row++) {
            RECT rect = RowRect(list, row, margin, rowHeight);
            if (rect.bottom <= 0 || rect.top >= height)
                continue;
            // Read only once on screen: the results list makes a row when it is first read.
            const ListItem& entry = RowAt(list, row);
            if (picker) {
                // The tick area, then the row itself to its right.
                RECT tick = {rect.left, rect.top, rect.left + tickWidth, rect.bottom};
                // DrawRow later fills just the part to the right of the ticks, so the highlight of
                // the tick area has to be painted here.
                if (row == list.hoverRow || row == list.openRow)
                    FillColour(dc, tick, style.palette.HotFill);
                const std::wstring key = PlvGroupPick::TickKey(list, row);
                if (!key.empty())
                    PlvTheme::DrawCheckBox(list.hwnd, dc, {tick.left + six, tick.top, tick.right, tick.bottom},
                                           PlvGroupPick::IsTicked(key));
                // From here on the row is drawn as if it began after the ticks; LayoutColumns has
                // widened the names by the same amount.
                rect.left += tickWidth;
            }
            // Separators and spaces leave the loop here, before hover or tick are looked at, so
            // they show no row highlight.
            switch (entry.kind) {
            case KindLine:
            case KindRecentLine:
                MiddleBar(dc, rect.left + six, rect.right - six, rect, style.palette.Accent);
                continue;
            case KindEndOfGroups:
                DrawEndOfGroups(dc, style, rect);
                continue;
            case KindCollection:
                DrawCollectionRow(dc, style, rect, entry, facts.placeKey, distinct);
                continue;
            case KindSpace:
            case KindSmallSpace:
                continue;
            default:
                break;
            }
            const bool hot = row == list.hoverRow || row == list.openRow;
            // In the folders list just the rows before recentRows are drawn as tiles; those after
            // them are drawn as full rows even while cells exist.
            if (!list.cellRects.empty() && !(facts.isFolders && row >= facts.recentRows)) {
                DrawTile(dc, style, rect, entry, hot);
                continue;
            }
            bool hasDefault = false;
            int iconIndex = entry.iconIndex;
            if (entry.isFolder && !entry.isShellFolder && facts.defaultTarget &&
                !facts.defaultTarget(entry).empty()) {
                // A folder with a default target gets its arrow in the Mark colour, and its icon
                // is looked up again. A set facts.tree is taken to mean that facts.defaults is set
                // as well, since it is dereferenced without a test.
                hasDefault = true;
                if (facts.tree)
                    iconIndex = FolderIconIndex(*facts.tree, *facts.defaults,
                                                facts.rowFolder ? facts.rowFolder(row, entry) : entry);
            }
            // List and row must both match, because the same row number exists in other lists.
            const bool scrolls = scrollState.list == &list && scrollState.row == row;
            DrawRow(dc, style, rect, entry, row == list.hoverRow, IsCurrentRow(list, facts, row, entry), distinct,
                    hasDefault, iconIndex, PlvArrange::IsTicked(list, row), scrolls ? scrollState.offset : 0);
        }
    }
}

void PaintKeyboardFrame(HDC dc, const PaintStyle& style, const ListView& list, int margin, int rowHeight)
{
    RECT frame = RowRect(list, list.keyboardRow, margin, rowHeight);
    const int frames = Scale(2, style.dpi);
    // Nested frames of 1 px build the thickness, 2 px at 96 DPI and 4 at 192. The size test stops
    // the loop before a tiny row turns inside out.
    for (int i = 0; i < frames && frame.right > frame.left && frame.bottom > frame.top; i++) {
        FrameColour(dc, frame, style.palette.Accent);
        InflateRect(&frame, -1, -1);
    }
}

// The list's client origin in the main window's client coordinates: the list continues the
// main window's background.
POINT OffsetInMainWindow(HWND window)
{
    POINT origin = {0, 0};
    // GA_ROOTOWNER follows owners as well as parents, so an owned pop-up also finds the main
    // window. A window that is its own root keeps the offset 0, 0.
    HWND main = GetAncestor(window, GA_ROOTOWNER);
    if (main && main != window)
        MapWindowPoints(window, main, &origin, 1);
    return origin;
}

} // namespace

// Settings and palette are read once per painting, so all rows of one picture agree. The system's
// image list is passed on at icon size 16 alone, the same case in which RowIconSize takes its size
// from that list.
PaintStyle CurrentPaintStyle()
{
    PaintStyle style;
    style.palette = PlvTheme::WindowPalette();
    style.newCutoff = PlvHighlight::NewCutoff();
    style.dpi = ListDpi();
    style.iconSize = RowIconSize(style.dpi);
    style.smallList = PlvAppearance::IconSize() == 16 ? ProgramsView::SystemSmallImageList() : nullptr;
    style.shortenNames = PlvAppearance::ShortenNames();
    return style;
}

// Hover and current come before ticked, and ticked before new. A ticked row under the cursor
// therefore keeps its frame, while a new one loses its own colour until the cursor leaves. Without
// distinct highlights, hovered and current rows look the same.
RowLook ChooseRowLook(const Palette& palette, bool hot, bool current, bool ticked, bool distinct, bool isNew)
{
    RowLook look;
    if (hot || current) {
        look.fill = true;
        if (!distinct) {
            look.fillColour = palette.HotFill;
        } else if (hot) {
            look.fillColour = palette.HotFill;
            look.accentBar = true;
        } else {
            look.fillColour = palette.SoftFill;
        }
        look.frame = ticked;
    } else if (ticked) {
        look.fill = true;
        look.fillColour = palette.HotFill;
        look.frame = true;
    } else if (isNew) {
        look.fill = true;
        look.fillColour = palette.NewHighlight;
    }
    return look;
}

// Marks stand from left to right as clock, badge, icon, name, and an absent mark takes no room. At
// 96 DPI, a cascading row from 0 to 200 with both marks and a 16 px icon has its clock at 6, badge
// at 22, icon at 40 and name from 62 to 184. The steps of 16 and 18 are those MeasureNames adds to
// the name width, so change them together.
RowMarks LayOutRow(const RECT& row, bool hasTask, bool isGroup, bool cascades, int iconSize, int dpi)
{
    RowMarks marks;
    int x = row.left + Scale(6, dpi);
    if (hasTask) {
        marks.clockX = x;
        x += Scale(16, dpi);
    }
    if (isGroup) {
        marks.badgeX = x;
        x += Scale(18, dpi);
    }
    marks.iconX = x;
    marks.iconY = (row.top + row.bottom - iconSize) / 2;
    marks.arrowRoom = Scale(cascades ? 16 : 6, dpi);
    marks.text = RECT{x + iconSize + Scale(6, dpi), row.top, row.right - marks.arrowRoom, row.bottom};
    return marks;
}

void ArrowPoints(const RECT& row, int dpi, POINT points[3])
{
    // The arrow is centred in the 16 px zone that InArrowZone tests. For a row ending at 200 and
    // 24 px high, at 96 DPI, the points are (190, 8), (194, 11) and (190, 14).
    const int w = Scale(4, dpi);
    const int h = Scale(7, dpi);
    const int x0 = row.right - Scale(16, dpi) / 2 - w / 2;
    const int y0 = (row.top + row.bottom - h) / 2;
    points[0] = POINT{x0, y0};
    points[1] = POINT{x0 + w, y0 + h / 2};
    points[2] = POINT{x0, y0 + h - 1};
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

RECT NameRect(const RECT& row, const ListItem& entry, int iconSize, int dpi)
{
    // These flags must stay the same as those DrawRow passes, or the roll would shorten names for
    // another width than the one they are drawn in.
    return LayOutRow(row, PlvSchedule::HasTask(entry), entry.IsGroupRow(), entry.isFolder && !entry.opensInExplorer,
                     iconSize, dpi)
        .text;
}

RECT NameRect(const RECT& row, const ListItem& entry)
{
    const int dpi = ListDpi();
    return NameRect(row, entry, RowIconSize(dpi), dpi);
}

void DrawName(HDC dc, const ListItem& entry, const RECT& rect, int scrollOffset, bool shortenNames)
{
    const UINT single = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    if (!shortenNames) {
        DrawNameIn(dc, entry.name, rect, single | DT_END_ELLIPSIS);
        return;
    }
    // ShortenName measures with the font selected into dc, so the list font must be in place
    // before this call.
    ShortName shortName = ShortenName(dc, entry, rect.right - rect.left, scrollOffset);
    if (!shortName.shortened) {
        DrawNameIn(dc, entry.name, rect, single | DT_END_ELLIPSIS);
        return;
    }
    RECT rest = rect;
    if (!shortName.head.empty()) {
        DrawNameIn(dc, shortName.head, rest, single);
        // The tail starts where the head ends. Both parts are drawn without an ellipsis flag,
        // because the shortening has already fitted the name.
        rest.left += TextWidth(dc, shortName.head);
    }
    DrawNameIn(dc, shortName.tail, rest, single);
}

void DrawName(HDC dc, const ListItem& entry, const RECT& rect, int scrollOffset)
{
    DrawName(dc, entry, rect, scrollOffset, PlvAppearance::ShortenNames());
}

void DrawRow(HDC dc, const PaintStyle& style, const RECT& row, const ListItem& entry, bool hot, bool current,
             bool distinct, bool hasDefault, int iconIndex, bool ticked, int scrollOffset)
{
    const Palette& palette = style.palette;
    // A cutoff of 0 switches the highlight off; without the test, every row with a time of 0 or
    // later would count as new.
    const bool isNew = style.newCutoff != 0 && entry.newestTime >= style.newCutoff;
    const RowLook look = ChooseRowLook(palette, hot, current, ticked, distinct, isNew);
    // The fill covers the whole row, so the bar and the frame have to come after it.
    if (look.fill)
        FillColour(dc, row, look.fillColour);
    if (look.accentBar)
        FillColour(dc, RECT{row.left, row.top, row.left + 3, row.bottom}, palette.Accent);
    if (look.frame)
        FrameColour(dc, row, palette.Accent);

    // A folder that opens in Explorer has no sub-list to show, so it gets no arrow and its name
    // may use that room.
    const bool cascades = entry.isFolder && !entry.opensInExplorer;
    const RowMarks marks =
        LayOutRow(row, PlvSchedule::HasTask(entry), entry.IsGroupRow(), cascades, style.iconSize, style.dpi);
    const int middle = (row.top + row.bottom) / 2;
    if (marks.clockX >= 0)
        PlvSchedule::DrawClockMark(dc, marks.clockX, middle, style.dpi);
    if (marks.badgeX >= 0)
        PlvArrange::DrawGroupBadge(dc, marks.badgeX, middle, style.dpi);
    // A negative index draws no icon, but the name keeps its place because LayOutRow has reserved
    // the space.
    if (iconIndex >= 0) {
        PlvShowPhases::Part part(PlvShowPhases::Icons);
        (void)DrawKeptIcon(dc, iconIndex, style.iconSize, marks.iconX, marks.iconY, style.smallList);
    }

    SetTextColor(dc, entry.isMissing ? palette.DimText : palette.Text);
    const RECT& text = marks.text;
    if (!entry.note.empty()) {
        // The note follows the name: with text from 62 to 184, a name of 80 px and average
        // characters of 7 px, the name ends at 142 and the note starts at 156. A name that fills
        // the room leaves the note out. The scroll offset is 0 because rows with notes do not
        // roll.
        const int nameWidth = TextWidth(dc, entry.name);
        RECT nameRect = text;
        nameRect.right = std::min<LONG>(text.right, text.left + nameWidth);
        DrawName(dc, entry, nameRect, 0, style.shortenNames);
        TEXTMETRICW metrics = {};
        const int average = GetTextMetricsW(dc, &metrics) ? std::max<int>(metrics.tmAveCharWidth, 1) : 1;
        RECT noteRect = text;
        noteRect.left = nameRect.right + 2 * average;
        if (noteRect.left < noteRect.right) {
            SetTextColor(dc, palette.DimText);
            DrawTextIn(dc, entry.note, noteRect, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
        }
    } else {
        DrawName(dc, entry, text, scrollOffset, style.shortenNames);
    }

    if (cascades) {
        POINT points[3];
        ArrowPoints(row, style.dpi, points);
        const COLORREF colour = hasDefault ? palette.Mark : palette.Text;
        // Polygon outlines with the pen and fills with the brush, so both take the same colour.
        HBRUSH brush = CreateSolidBrush(colour);
        SolidPen pen(dc, colour);
        HGDIOBJ oldBrush = brush ? SelectObject(dc, brush) : nullptr;
        Polygon(dc, points, 3);
        if (oldBrush)
            SelectObject(dc, oldBrush);
        if (brush)
            DeleteObject(brush);
    }
}

void Paint(ListView& list, HDC dc)
{
    if (!dc || !list.hwnd)
        return;
    RECT client = {};
    if (!GetClientRect(list.hwnd, &client))
        return;
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width < 1 || height < 1)
        return;
    PlvApp::PaintBuffer buffer(dc, width, height);
    HDC memory = buffer.dc;
    if (!memory)
        return;

    PlvBackgrounds::Paint(memory, client, OffsetInMainWindow(list.hwnd), 0);
    const PaintStyle style = CurrentPaintStyle();
    const ListFacts facts = FactsFor(list);
    if (list.level > 0)
        FrameColour(memory, client, style.palette.Accent);

    // Selected before any text is drawn or measured, since TextWidth and ShortenName go by the
    // font in the DC.
    HGDIOBJ oldFont = SelectObject(memory, ListFont(style.dpi));
    SetBkMode(memory, TRANSPARENT);
    const bool distinct = PlvSettings::DistinctHighlights();
    const bool columnLines = PlvSettings::ColumnLines();
    const int rowHeight = RowHeight(style.dpi);
    const int margin = ViewMargin(list);

    if (RowCount(list) == 0)
        DrawEmptyText(memory, style, list, facts, width, height, margin, rowHeight);
    else
        PaintRows(memory, style, list, facts, width, height, margin, rowHeight, distinct, columnLines);

    // The keyboard row is checked against the count because the list may have fewer rows than when
    // it was set.
    if (facts.isKeyboardList && list.keyboardRow >= 0 && list.keyboardRow < RowCount(list))
        PaintKeyboardFrame(memory, style, list, margin, rowHeight);
    // The marks of a drag come after the rows so that no row fill covers them.
    PlvLeftPanel::PaintDropMarks(memory, list);
    PlvLeftPanel::PaintDropTarget(memory, list);
    PlvArrange::DrawDropLine(memory, list);

    buffer.CopyTo(dc);
    SelectObject(memory, oldFont);
}

// ---- Long-name roll ----

const NameScrollState& NameScroll()
{
    return scrollState;
}

// Works out one tick without touching the timer or the shared state. Phase 1 moves one step each
// 150 ms until the end shows, phase 2 holds there for 1000 ms and then jumps back to 0, and phase
// 3 holds the start for 1000 ms. Phases other than 1 and 2 lead into phase 1 without moving, so
// after the jump the first step comes 1150 ms later.
NameScrollStep NextNameScrollStep(int32_t offset, int32_t phase, bool hasNote,
                                  const std::function<ShortName(int32_t)>& shorten)
{
    NameScrollStep step;
    step.offset = offset;
    step.phase = phase;
    // Asked again at each tick, so the roll ends as soon as the name fits, for example after the
    // list has become wider.
    if (hasNote || !shorten(offset).shortened) {
        step.stop = true;
        return step;
    }
    switch (phase) {
    case 1:
        step.offset = offset + 1;
        if (shorten(step.offset).atEnd) {
            step.phase = 2;
            step.interval = 1000;
        } else {
            step.interval = 150;
        }
        break;
    case 2:
        step.offset = 0;
        step.phase = 3;
        step.interval = 1000;
        break;
    default:
        step.phase = 1;
        step.interval = 150;
        break;
    }
    return step;
}

namespace {

// The roll's window still exists and still carries the list the roll was started for.
bool ScrollListAlive()
{
    // The window's user data is compared as well, because Windows can reuse a handle.
    // StopNameScroll dereferences the list pointer on the strength of this test.
    return scrollState.window && IsWindow(scrollState.window) &&
           reinterpret_cast<ListView*>(GetWindowLongPtrW(scrollState.window, GWLP_USERDATA)) == scrollState.list;
}

void ClearScroll()
{
    scrollState = NameScrollState{};
}

} // namespace

void StopNameScroll()
{
    if (ScrollListAlive()) {
        KillTimer(scrollState.window, TimerNameScroll);
        ListView& list = *scrollState.list;
        // A name still at offset 0 already looks as it does at rest, so no repaint is needed.
        // InvalidateRect just marks the area; the painting comes later, when the state is already
        // cleared.
        if (scrollState.offset != 0 && scrollState.row >= 0 && scrollState.row < RowCount(list)) {
            RECT rect = RowRect(list, scrollState.row);
            InvalidateRect(scrollState.window, &rect, FALSE);
        }
    }
    ClearScroll();
}

void StopNameScrollIn(const ListView& list)
{
    if (scrollState.list == &list)
        StopNameScroll();
}

void StartNameScroll(ListView& list, int row)
{
    // Repeated calls for the same row, as from mouse moves, must not begin the wait anew.
    if (scrollState.list == &list && scrollState.row == row && scrollState.window == list.hwnd)
        return;
    StopNameScroll();
    // Tested after the stop, so a call with row -1 simply ends the running roll. Lists with tile
    // cells do not roll.
    if (row < 0 || row >= RowCount(list) || !list.hwnd || !PlvAppearance::ShortenNames() || !list.cellRects.empty())
        return;
    scrollState.window = list.hwnd;
    scrollState.list = &list;
    scrollState.row = row;
    // The first tick comes after 500 ms and changes just the phase, so the name begins to move
    // after about 650 ms.
    SetTimer(list.hwnd, TimerNameScroll, 500, nullptr);
}

void OnNameScrollTimer(ListView& list)
{
    // KillTimer does not remove a timer message that is already queued, so a tick can arrive for a
    // roll that has ended or moved to another list. That other list's state is left alone.
    if (scrollState.list != &list || scrollState.window != list.hwnd || scrollState.row < 0 ||
        scrollState.row >= RowCount(list)) {
        if (list.hwnd)
            KillTimer(list.hwnd, TimerNameScroll);
        if (scrollState.list == &list)
            ClearScroll();
        return;
    }
    const ListItem& entry = RowAt(list, scrollState.row);
    const RECT row = RowRect(list, scrollState.row);
    const RECT text = NameRect(row, entry);
    HDC dc = GetDC(list.hwnd);
    // The timer keeps running, so the next tick tries again.
    if (!dc)
        return;
    HGDIOBJ oldFont = SelectObject(dc, ListFont(ListDpi()));
    const NameScrollStep step = NextNameScrollStep(
        scrollState.offset, scrollState.phase, !entry.note.empty(),
        [&](int32_t offset) { return ShortenName(dc, entry, text.right - text.left, offset); });
    SelectObject(dc, oldFont);
    ReleaseDC(list.hwnd, dc);
    if (step.stop) {
        KillTimer(list.hwnd, TimerNameScroll);
        ClearScroll();
        return;
    }
    scrollState.offset = step.offset;
    scrollState.phase = step.phase;
    InvalidateRect(list.hwnd, &row, FALSE);
    // Setting a timer with the same window and id replaces it, which switches the interval between
    // 150 and 1000 ms.
    SetTimer(list.hwnd, TimerNameScroll, step.interval, nullptr);
}

ListItem* ShownRoot(ProgramsTree& tree, const std::wstring& placeKey, ListItem* folderViewRoot)
{
    if (folderViewRoot)
        return folderViewRoot;
    if (placeKey.empty())
        return &tree.root;
    // Ids and trees are parallel lists; the shorter length keeps the index inside both.
    const size_t count = std::min(tree.collectionIds.size(), tree.collectionTrees.size());
    for (size_t i = 0; i < count; i++) {
        if (tree.collectionIds[i] == placeKey)
            return &tree.collectionTrees[i];
    }
    // A place that names no collection shows an empty list.
    static ListItem nothing;
    nothing = ListItem{};
    nothing.isFolder = true;
    return &nothing;
}

} // namespace PlvList
