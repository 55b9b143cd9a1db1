// The bottom panel inside the main window: its copy of the store, the hover with the scrolling
// of a shortened name, and the painting of the entries, separators, "+" and the drop marks.
#include "app/MainBottom.h"

#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "appearance/Palette.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "base/Screen.h"
#include "base/Text.h"
#include "listview/LeftPanelList.h"
#include "listview/Tiles.h"
#include "panels/LeftUser.h"
#include "programs/ListSettings.h"

#include <algorithm>

namespace PlvTabs {

namespace {

// The wait before a hovered name starts to scroll, the time for each character, and the rest at
// the end and again back at the start.
constexpr UINT ScrollStartMs = 500;
constexpr UINT ScrollStepMs = 150;
constexpr UINT ScrollRestMs = 1000;

bool ValidEntry(const Model& model, int entry)
{
    return entry >= 0 && entry < static_cast<int>(model.entries.size());
}

// Checks the range first, so callers may pass -1 or an index left over from a longer list.
bool IsFileEntryAt(const Model& model, int entry)
{
    return ValidEntry(model, entry) && model.entries[static_cast<size_t>(entry)].isFile;
}

void InvalidateEntry(MainWindow& window, int entry)
{
    if (!window.hwnd || entry < 0)
        return;
    // The rectangles come from a fresh layout, which may hold fewer of them than the model has
    // entries; an entry without one has nothing to repaint.
    MainLayout layout = window.GetLayout();
    if (entry < static_cast<int>(layout.EntryRects.size()))
        InvalidateRect(window.hwnd, &layout.EntryRects[static_cast<size_t>(entry)], FALSE);
}

void StopScroll(MainWindow& window)
{
    if (window.hwnd)
        KillTimer(window.hwnd, MainWindow::TimerNameScroll);
    // scrollTimerMs mirrors the running timer's period, with 0 for none, and is kept up even
    // without a window.
    window.bottom.scrollTimerMs = 0;
}

void StartScroll(MainWindow& window, UINT period)
{
    // Setting a timer with the same id replaces the running one, so a new period needs no
    // KillTimer first.
    if (window.hwnd)
        SetTimer(window.hwnd, MainWindow::TimerNameScroll, period, nullptr);
    window.bottom.scrollTimerMs = period;
}

int TextWidth(HDC dc, const std::wstring& text)
{
    SIZE size = {};
    if (!text.empty())
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void FillColour(HDC dc, const RECT& rect, COLORREF colour)
{
    if (IsRectEmpty(&rect))
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// A border of the given width, as nested one-pixel frames.
void FrameColour(HDC dc, RECT rect, COLORREF colour, int width)
{
    HBRUSH brush = CreateSolidBrush(colour);
    // Each pass draws one pixel and shrinks the rectangle by one on every side; the loop ends
    // early once a small rectangle has nothing left inside.
    for (int i = 0; i < width && !IsRectEmpty(&rect); i++) {
        FrameRect(dc, &rect, brush);
        InflateRect(&rect, -1, -1);
    }
    DeleteObject(brush);
}

// An entry's name: its bidirectional controls reorder nothing.
void DrawLine(HDC dc, const std::wstring& text, RECT rect, UINT format)
{
    if (text.empty())
        return;
    const std::wstring drawn = PlvText::BidiInert(text);
    DrawTextW(dc, drawn.c_str(), static_cast<int>(drawn.size()), &rect,
              format | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

// A DC with the base font for the window's DPI selected; gives the font back when it ends.
class MeasureDc {
public:
    // dc_ may be null when GetDC fails, so callers must check Get() before measuring. The font is
    // the one Paint selects, so measured widths match what is drawn.
    explicit MeasureDc(const MainWindow& window) : window_(window.hwnd), dc_(GetDC(window.hwnd))
    {
        if (dc_)
            old_ = SelectObject(dc_, PlvTheme::BaseFontForDpi(window.dpi));
    }
    ~MeasureDc()
    {
        if (dc_) {
            // The theme's font must be out of the DC before the DC is given back.
            SelectObject(dc_, old_);
            ReleaseDC(window_, dc_);
        }
    }
    MeasureDc(const MeasureDc&) = delete;
    MeasureDc& operator=(const MeasureDc&) = delete;
    HDC Get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

void PaintTab(const MainWindow& window, HDC dc, const Palette& palette, const RECT& rect, const BottomEntry& entry,
              bool current)
{
    // The accent border of width 3 needs both the current tab and the distinct highlights setting;
    // otherwise the width is 0.
    bool distinct = current && PlvSettings::DistinctHighlights();
    PlvTheme::DrawRoundedHighlight(dc, rect, current ? palette.BoxFill : palette.Frame, current, window.dpi,
                                   palette.Accent, distinct ? 3 : 0);
    SetTextColor(dc, palette.Text);
    DrawLine(dc, entry.name, rect, DT_CENTER);
}

void PaintListEntry(const MainWindow& window, HDC dc, const Palette& palette, const RECT& rect, size_t i)
{
    // i indexes entries, iconIndices and missing alike; Reload fills the three together so that
    // they stay in step.
    const Model& model = window.bottom;
    const int dpi = window.dpi;
    const bool hot = model.hotEntry == static_cast<int>(i);
    if (hot)
        FillColour(dc, rect, palette.HotFill);
    const int icon = PlvScreen::Scale(16, dpi);
    PlvLeftPanel::DrawIconAt(dc, model.iconIndices[i], rect.left + PlvScreen::Scale(10, dpi),
                             (rect.top + rect.bottom - icon) / 2, icon);
    // The name starts after the 10 margin, the 16 icon and a gap of 4, that is 30 before scaling,
    // and ends 10 short of the right edge.
    RECT text = {rect.left + PlvScreen::Scale(10 + 4 + 16, dpi), rect.top, rect.right - PlvScreen::Scale(10, dpi),
                 rect.bottom};
    SetTextColor(dc, model.missing[i] ? palette.DimText : palette.Text);
    // NameWindow gets the number of characters to show and where to start. Only the hot entry
    // passes the scroll offset, so the others show their beginning.
    DrawLine(dc,
             PlvAppearance::NameWindow(model.entries[i].name, PlvAppearance::BottomNameChars(),
                                       hot ? model.scrollOffset : 0),
             text, DT_LEFT);
}

void PaintTile(const MainWindow& window, HDC dc, const Palette& palette, const RECT& rect, size_t i)
{
    const Model& model = window.bottom;
    const int dpi = window.dpi;
    const bool hot = model.hotEntry == static_cast<int>(i);
    const int textHeight = TextHeight(dc);
    const Tile tile = TileMetrics(dpi, textHeight);
    if (hot)
        FillColour(dc, rect, palette.HotFill);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // With a label below, the icon sits at the top padding and leaves room under it; without one
    // it is centred in the height.
    int y = tile.labelBelow ? rect.top + tile.padding : rect.top + (height - tile.iconSize) / 2;
    PlvLeftPanel::DrawIconAt(dc, model.iconIndices[i], rect.left + (width - tile.iconSize) / 2, y, tile.iconSize);

    const int two = PlvScreen::Scale(2, dpi);
    RECT label = {rect.left + two, rect.top + tile.labelTop, rect.right - two, rect.bottom};
    const std::wstring& name = model.entries[i].name;
    std::wstring text;
    if (hot) {
        // Clamped to 0 up to the name's length, because substr throws for a start beyond the end.
        size_t from = std::min(static_cast<size_t>(std::max(model.scrollOffset, 0)), name.size());
        text = name.substr(from);
        // A tile without a label shows the name only while hot, in a strip along its bottom edge.
        // The strip is filled first so that the icon does not show through the text.
        if (!tile.labelBelow) {
            label.top = rect.bottom - two - textHeight;
            FillColour(dc, {rect.left, label.top, rect.right, rect.bottom}, palette.HotFill);
        }
    } else if (tile.labelBelow) {
        // NameFirstWord takes a list item, so a temporary one carries just the name.
        ListItem item;
        item.name = name;
        text = PlvList::NameFirstWord(item);
    }
    if (text.empty())
        return;
    SetTextColor(dc, model.missing[i] ? palette.DimText : palette.Text);
    // Text that fits is centred; longer text starts at the left so that its beginning is visible
    // and only its end is cut off.
    DrawLine(dc, text, label, TextWidth(dc, text) <= label.right - label.left ? DT_CENTER : DT_LEFT);
}

} // namespace

void Reload(MainWindow& window)
{
    Model& model = window.bottom;
    // Slots keep the gaps and separators, while entries hold only the real ones. With slots A,
    // empty, separator, B the entries are A at 0 and B at 1, so a slot's number is not an entry's
    // index.
    model.slots = ReadOrder();
    model.entries.clear();
    model.iconIndices.clear();
    model.missing.clear();
    for (const std::wstring& slot : model.slots) {
        if (slot.empty() || IsSeparator(slot))
            continue;
        BottomEntry entry = MakeEntry(slot);
        // Collections get icon -1 and are not marked missing, which keeps the three vectors the
        // same length. The entry is moved last because these lines still read it.
        model.iconIndices.push_back(entry.isFile ? PlvLeftPanel::RowIconIndex(entry.row) : -1);
        model.missing.push_back(entry.isFile && PlvLeftPanel::RowIsMissing(entry.row));
        model.entries.push_back(std::move(entry));
    }
    // The hover refers to an index in the old entries, so it is dropped together with its timer
    // and scroll position.
    StopScroll(window);
    model.hotEntry = -1;
    model.scrollOffset = 0;
    model.scrollPhase = 0;
    model.cutCount = 0;
    // A current collection without a tab shows no tab current; the stored value stays until
    // something writes it.
    model.currentId = ReadCurrent();
    if (CurrentIndex(window) < 0)
        model.currentId.clear();
}

bool RefreshLooks(MainWindow& window)
{
    Model& model = window.bottom;
    bool changed = false;
    for (size_t i = 0; i < model.entries.size() && i < model.iconIndices.size() && i < model.missing.size(); i++) {
        if (!model.entries[i].isFile)
            continue;
        const int32_t icon = PlvLeftPanel::RowIconIndex(model.entries[i].row);
        const bool missing = PlvLeftPanel::RowIsMissing(model.entries[i].row);
        // Compared before the new values overwrite the old ones. The loop does not stop at the
        // first difference, since every file entry has to be brought up to date.
        changed = changed || icon != model.iconIndices[i] || missing != model.missing[i];
        model.iconIndices[i] = icon;
        model.missing[i] = missing;
    }
    return changed;
}

std::vector<std::wstring> SlotTexts(const MainWindow& window)
{
    const Model& model = window.bottom;
    std::vector<std::wstring> texts;
    size_t next = 0;
    for (const std::wstring& slot : model.slots) {
        if (slot.empty()) {
            texts.emplace_back();
            continue;
        }
        if (IsSeparator(slot)) {
            texts.emplace_back(1, SeparatorMark);
            continue;
        }
        // next advances only for slots that hold an entry, which walks the entries in step with
        // the slots. A slot whose id does not match its entry, or whose entry has no name, yields
        // "?".
        const BottomEntry* entry = next < model.entries.size() ? &model.entries[next++] : nullptr;
        if (!entry || entry->id != slot || entry->name.empty())
            texts.emplace_back(L"?");
        else if (entry->isFile)
            texts.push_back(IconMark +
                            PlvAppearance::NameWindow(entry->name, PlvAppearance::BottomNameChars(), 0));
        else
            texts.push_back(entry->name);
    }
    return texts;
}

int CurrentIndex(const MainWindow& window)
{
    const Model& model = window.bottom;
    // Without this check an entry with an empty id could pass for the current one.
    if (model.currentId.empty())
        return -1;
    for (size_t i = 0; i < model.entries.size(); i++) {
        if (model.entries[i].id == model.currentId)
            return static_cast<int>(i);
    }
    return -1;
}

int CharsCut(const MainWindow& window, int entry)
{
    const Model& model = window.bottom;
    if (!IsFileEntryAt(model, entry))
        return 0;
    const std::wstring& name = model.entries[static_cast<size_t>(entry)].name;
    const int length = static_cast<int>(name.size());
    // The list view cuts by characters: a name of 26 with 20 shown gives 6, which is also the last
    // scroll offset needed to reach its end.
    if (!PlvAppearance::BottomIconView())
        return std::max(0, length - PlvAppearance::BottomNameChars());
    MeasureDc dc(window);
    if (!dc.Get())
        return 0;
    const Tile tile = TileMetrics(window.dpi, TextHeight(dc.Get()));
    // Leaves the margin on both sides that PaintTile keeps around the label.
    const int room = tile.width - PlvScreen::Scale(4, window.dpi);
    // Finds the smallest number of leading characters to drop so that the rest fits the tile. When
    // not even the last character fits, the result is the whole length.
    for (int k = 0; k < length; k++) {
        if (TextWidth(dc.Get(), name.substr(static_cast<size_t>(k))) <= room)
            return k;
    }
    return length;
}

bool NameIsCut(const MainWindow& window, int entry)
{
    const Model& model = window.bottom;
    if (!IsFileEntryAt(model, entry))
        return false;
    const std::wstring& name = model.entries[static_cast<size_t>(entry)].name;
    if (!PlvAppearance::BottomIconView())
        return static_cast<int>(name.size()) > PlvAppearance::BottomNameChars();
    // Small tiles show no label at all: every name needs its tooltip.
    if (!TileMetrics(window.dpi, 0).labelBelow)
        return true;
    ListItem item;
    item.name = name;
    // A tile at rest shows only the first word, so a name of several words counts as cut even when
    // all of it would fit the width.
    return PlvList::NameFirstWord(item) != name || CharsCut(window, entry) > 0;
}

bool WouldMoveChange(const MainWindow& window, PlvLeftUser::DropPlace place)
{
    const Model& model = window.bottom;
    if (place.index < 0)
        return false;
    // The move is tried on a copy, so asking during a drag or a repaint leaves the panel's order
    // alone.
    std::vector<std::wstring> slots = model.slots;
    // Stays -1 when nothing is pressed or the pressed id is in no slot. The search runs from the
    // end, so the last slot wins if an id occurs twice.
    int32_t from = -1;
    for (size_t i = slots.size(); i-- > 0;) {
        if (!model.pressedId.empty() && slots[i] == model.pressedId) {
            from = static_cast<int32_t>(i);
            break;
        }
    }
    // Only the result 2 counts as a change here; any other means that no drop mark is drawn.
    return MoveEntry(slots, from, model.pressedId, place, nullptr) == 2;
}

void SetHotEntry(MainWindow& window, int entry)
{
    Model& model = window.bottom;
    // Staying on the same entry must not restart the scrolling, or each mouse move would set the
    // name back to its beginning.
    if (entry == model.hotEntry)
        return;
    // The old entry is invalidated while hotEntry still names it, so that its highlight is painted
    // away.
    InvalidateEntry(window, model.hotEntry);
    StopScroll(window);
    model.scrollOffset = 0;
    model.scrollPhase = 0;
    // Collections never become hot: only a name that may be shortened scrolls.
    if (!IsFileEntryAt(model, entry)) {
        model.hotEntry = -1;
        model.cutCount = 0;
        return;
    }
    model.hotEntry = entry;
    InvalidateEntry(window, entry);
    // Counted once per hover, as measuring a tile's name can take many steps; the timer relies on
    // this count to know where to stop.
    model.cutCount = CharsCut(window, entry);
    if (model.cutCount > 0)
        StartScroll(window, ScrollStartMs);
}

void OnNameScrollTimer(MainWindow& window)
{
    Model& model = window.bottom;
    // The entries may have changed since the timer was set, so a hot index that is no longer valid
    // ends the scrolling.
    if (!ValidEntry(model, model.hotEntry)) {
        StopScroll(window);
        return;
    }
    UINT period = ScrollStepMs;
    // Phase 0 or 3 goes to 1, 1 moves on until the end, 2 jumps back to the start. With 3
    // characters cut, the offset is 0 at 500 ms, then 1, 2 and 3 at 650, 800 and 950; it rests
    // until 1950, returns to 0, rests until 2950 and starts again.
    switch (model.scrollPhase) {
    case 1:
        model.scrollOffset++;
        if (model.scrollOffset >= model.cutCount) {
            model.scrollPhase = 2;
            model.scrollOffset = std::max(model.cutCount, 0);
            period = ScrollRestMs;
        }
        break;
    case 2:
        model.scrollPhase = 3;
        model.scrollOffset = 0;
        period = ScrollRestMs;
        break;
    default:
        model.scrollPhase = 1;
        break;
    }
    // Set again on every tick because the period changes between steps and rests.
    StartScroll(window, period);
    InvalidateEntry(window, model.hotEntry);
}

void Paint(MainWindow& window, HDC dc, const PanelRects& panel, const RECT& accentLine)
{
    if (!dc || panel.band.top >= panel.band.bottom)
        return;
    const Model& model = window.bottom;
    const Palette palette = PlvTheme::WindowPalette();
    const int dpi = window.dpi;
    FillColour(dc, accentLine, palette.Accent);
    // The font must be selected before the entries are painted, since PaintTile takes its text
    // height from the DC. The old font, mode and colour are put back at the end for the caller.
    HGDIOBJ oldFont = SelectObject(dc, PlvTheme::BaseFontForDpi(dpi));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(dc, palette.Text);

    const int current = CurrentIndex(window);
    const bool iconView = PlvAppearance::BottomIconView();
    // Bounded by both lists, since the layout may have rectangles for fewer entries than the model
    // holds.
    for (size_t i = 0; i < model.entries.size() && i < panel.entries.size(); i++) {
        const RECT& rect = panel.entries[i];
        if (!model.entries[i].isFile)
            PaintTab(window, dc, palette, rect, model.entries[i], static_cast<int>(i) == current);
        else if (iconView)
            PaintTile(window, dc, palette, rect, i);
        else
            PaintListEntry(window, dc, palette, rect, i);
    }
    for (size_t s = 0; s < panel.slots.size() && s < panel.slotIsSeparator.size(); s++) {
        const RECT& slot = panel.slots[s];
        if (!panel.slotIsSeparator[s] || IsRectEmpty(&slot))
            continue;
        // Centres a bar of 3 pixels, a width that is not scaled: a slot from 100 to 120 gives left
        // = (220 - 3) / 2 = 108 and a bar from 108 to 111.
        const int left = (slot.left + slot.right - 3) / 2;
        FillColour(dc, {left, slot.top + PlvScreen::Scale(3, dpi), left + 3, slot.bottom - PlvScreen::Scale(3, dpi)},
                   palette.Accent);
    }
    SetTextColor(dc, palette.Text);
    DrawLine(dc, L"+", panel.plus, DT_CENTER);
    // Painted after everything else so that the marks lie on top of the entries and separators.
    PaintDropMarks(window, dc, panel);

    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

void PaintDropMarks(MainWindow& window, HDC dc, const PanelRects& panel)
{
    const Model& model = window.bottom;
    const Palette palette = PlvTheme::WindowPalette();
    const int two = PlvScreen::Scale(2, window.dpi);
    if (model.dragging || model.overBand) {
        HPEN pen = CreatePen(PS_DOT, 1, palette.DimText);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        // Rectangle also fills its inside with the current brush; the null brush leaves only the
        // dotted outline.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        for (size_t s = 0; s < panel.slots.size(); s++) {
            const RECT& slot = panel.slots[s];
            // An empty slot has entry -1 and is no separator; outlining these shows the free
            // places during a drag.
            if (s < panel.slotEntry.size() && panel.slotEntry[s] == -1 && s < panel.slotIsSeparator.size() &&
                !panel.slotIsSeparator[s] && !IsRectEmpty(&slot))
                Rectangle(dc, slot.left + two, slot.top + 1, slot.right - two, slot.bottom - 1);
        }
        // The pen can be deleted only once it is out of the DC; the stock brush needs no deleting.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    // A drop that would leave the order as it is gets no mark. MarkNone draws a frame around the
    // marker's rectangle, any other mark fills it.
    if (model.dragging && WouldMoveChange(window, model.dropPlace)) {
        if (model.dropPlace.mark == PlvLeftUser::MarkNone)
            FrameColour(dc, model.dropMarker, palette.Accent, two);
        else
            FillColour(dc, model.dropMarker, palette.Accent);
    }
    // hoverHit packs several kinds of target: -1 is none, 0 and up an entry, -2 the "+", and -100
    // and below a slot, so -103 is slot 3. A number beyond the current layout leaves the target
    // empty and draws nothing.
    if (model.hoverHit != -1) {
        RECT target = {};
        if (model.hoverHit >= 0 && model.hoverHit < static_cast<int>(panel.entries.size()))
            target = panel.entries[static_cast<size_t>(model.hoverHit)];
        else if (model.hoverHit == -2)
            target = panel.plus;
        else if (model.hoverHit <= -100 && -model.hoverHit - 100 < static_cast<int>(panel.slots.size()))
            target = panel.slots[static_cast<size_t>(-model.hoverHit - 100)];
        if (!IsRectEmpty(&target))
            FrameColour(dc, target, palette.Accent, two);
    }
}

} // namespace PlvTabs
