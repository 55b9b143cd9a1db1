#include "widgets/ui/Panes.h"

#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/ShowPhases.h"
#include "webdata/Weather.h"
#include "widgets/ui/Kinds.h"

#include <windowsx.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace PlvWidgets {

namespace {

const wchar_t PaneClass[] = L"TavikPilvandorWidgets";
const wchar_t AppTitle[] = L"TAVIK Start Menu";

struct Shared {
    HWND mainWindow = nullptr;
    int defaultDpi = 96;
    Pane panes[2];
    DragState drag;
    FocusState focus;
};

// Never destroyed: a pane message or a worker's post may still arrive while the process ends.
Shared& S()
{
    static auto* shared = [] {
        auto* s = new Shared;
        s->panes[0].side = 0;
        s->panes[1].side = 1;
        return s;
    }();
    return *shared;
}

int M(int dpi)
{
    return Px(WidgetMargin, dpi);
}

int TitleLine(int dpi)
{
    return Px(4, dpi) + LineHeight(dpi);
}

int DpiNow()
{
    if (S().mainWindow) {
        int dpi = static_cast<int>(GetDpiForWindow(S().mainWindow));
        return dpi <= 0 ? 96 : dpi;
    }
    return S().defaultDpi;
}

Pane* PaneOfWindow(HWND window)
{
    for (Pane& pane : S().panes) {
        if (pane.window && pane.window == window)
            return &pane;
    }
    return nullptr;
}

RECT Offset(RECT rect, const RECT& area)
{
    OffsetRect(&rect, -area.left, -area.top);
    return rect;
}

void ResetDrag()
{
    S().drag = DragState();
}

void Repaint(const Pane& pane)
{
    if (pane.window)
        InvalidateRect(pane.window, nullptr, FALSE);
}

// The widget's place among every widget listed on the side, those past what a pane shows too (a move
// and its undo count them all).
int IndexInSide(const std::wstring& id, int side, int& count)
{
    count = 0;
    int index = -1;
    for (const ListEntry& entry : WholeList()) {
        if (entry.side != side)
            continue;
        if (index < 0 && entry.id == id)
            index = count;
        count++;
    }
    return index;
}

void WarnAddFailed();

// The undrawn widgets' entries of a pane's menu: Settings, Move to the other side and Remove for
// each, ids from this base on.
constexpr UINT CmdUndrawnBase = 400;

// Where each widget stood on the side it was last moved away from (side, index), so that a move
// back puts it there again. For this run only.
std::map<std::wstring, std::pair<int, int>>& MovedFrom()
{
    static auto* places = new std::map<std::wstring, std::pair<int, int>>;
    return *places;
}

// The position a widget moved to the other side takes there: where it stood on that side before,
// else first, so that it is seen.
int ReturnPosition(const std::wstring& id, int side)
{
    auto found = MovedFrom().find(id);
    if (found == MovedFrom().end() || found->second.first != side)
        return 0;
    return std::min(found->second.second, static_cast<int>(SideList(side).size()));
}

// Moves the widget (standing at index of side) to position of toSide; refused with the room box
// and undone when that leaves a widget undrawable that could be drawn before. In one side, the
// order alone decides which widgets a tall one leaves room for. True when it moved (also when it
// could not be moved back, which the box said).
bool MoveWithRoom(const std::wstring& id, int side, int index, int toSide, int position)
{
    RoomChange change;
    change.ask = RoomAsk::MoveWidget;
    change.make = [&] { return MoveWidget(id, toSide, position); };
    change.undo = [&] { return MoveWidget(id, side, index); };
    change.subject = [&] { return id; };
    const RoomOutcome outcome = ChangeWithRoom(change);
    const bool moved = outcome == RoomOutcome::Kept || outcome == RoomOutcome::Stuck;
    if (moved && toSide != side)
        MovedFrom()[id] = {side, index};
    return moved;
}

// Adds a widget of the kind at the end of the side; when that leaves a widget undrawable (the new
// one or another) it is taken out again and the user told which: the new one when it found no room,
// else the ones it pushed out. True when it was added.
bool AddWithRoom(int kind, int side)
{
    std::wstring id;
    RoomChange change;
    change.ask = RoomAsk::AddWidget;
    change.make = [&] { return !(id = AddWidget(kind, side, -1)).empty(); };
    change.undo = [&] { return RemoveWidget(id); };
    change.subject = [&] { return id; };
    switch (ChangeWithRoom(change)) {
    case RoomOutcome::NotMade:
        WarnAddFailed();
        return false;
    case RoomOutcome::Refused:
        return false;
    default:
        return true;
    }
}

// The list position a drop before slot k of the pane stands for: its widget's place in the side's
// list, or after the last drawn widget's place past the last slot (0 without slots), so that the
// widgets left undrawn between drawn ones keep their places.
int SlotListPosition(const Pane& pane, int k)
{
    if (pane.slots.empty())
        return 0;
    const bool after = k >= static_cast<int>(pane.slots.size());
    const std::wstring& id = pane.slots[after ? pane.slots.size() - 1 : static_cast<size_t>(std::max(k, 0))].id;
    int count = 0;
    const int index = IndexInSide(id, pane.side, count);
    return index < 0 ? k : index + (after ? 1 : 0);
}

void WarnAddFailed()
{
    MessageBoxW(S().mainWindow, PlvLang::Translate(L"The widget could not be added: the registry refused the write."),
                AppTitle, MB_OK | MB_ICONWARNING);
}

void DragMove(Pane& pane, POINT client)
{
    DragState& d = S().drag;
    POINT screen = client;
    ClientToScreen(pane.window, &screen);
    if (!d.dragging) {
        if (std::abs(screen.x - d.start.x) <= GetSystemMetrics(SM_CXDRAG) &&
            std::abs(screen.y - d.start.y) <= GetSystemMetrics(SM_CYDRAG))
            return;
        d.dragging = true;
    }
    d.targetIndex = -1;
    for (Pane& target : S().panes) {
        if (!target.window || !IsWindowVisible(target.window))
            continue;
        RECT bounds{};
        GetWindowRect(target.window, &bounds);
        if (!PtInRect(&bounds, screen))
            continue;
        POINT inside = screen;
        ScreenToClient(target.window, &inside);
        const int y = inside.y + target.area.top;
        d.targetSide = target.side;
        d.targetIndex = static_cast<int>(target.slots.size());
        for (size_t i = 0; i < target.slots.size(); i++) {
            if ((target.slots[i].whole.top + target.slots[i].whole.bottom) / 2 > y) {
                d.targetIndex = static_cast<int>(i);
                break;
            }
        }
        break;
    }
    SetCursor(LoadCursorW(nullptr, d.targetIndex >= 0 ? IDC_SIZEALL : IDC_NO));
    RedrawPanes();
}

void LeftClick(Pane& pane, POINT point)
{
    const int s = HitSlot(pane, point);
    if (s >= 0)
        PostClicked(pane.side, s);
    if (s >= 0 && PtInRect(&pane.slots[static_cast<size_t>(s)].title, {point.x + pane.area.left,
                                                                        point.y + pane.area.top})) {
        ResetDrag();
        DragState& d = S().drag;
        d.armed = true;
        d.id = pane.slots[static_cast<size_t>(s)].id;
        d.start = point;
        ClientToScreen(pane.window, &d.start);
        SetCapture(pane.window);
        return;
    }
    const POINT at = {point.x + pane.area.left, point.y + pane.area.top};
    if (s < 0 && PtInRect(&pane.note.rect, at)) {
        // The widgets it names are reached from the pane's menu.
        POINT screen = point;
        ClientToScreen(pane.window, &screen);
        ShowMenu(pane, -1, -1, screen);
        return;
    }
    const int r = s >= 0 ? HitRow(pane, s, point) : -1;
    if (r >= 0) {
        if (std::shared_ptr<Live> live = FindLive(pane.slots[static_cast<size_t>(s)].id)) {
            Row row = pane.rows[static_cast<size_t>(s)][static_cast<size_t>(r)];
            if (Click(S().mainWindow, *live, &row))
                Repaint(pane);
        }
        return;
    }
    if (S().mainWindow)
        PlvPayloads::SendCommand(S().mainWindow, MainMsgStartDrag);
}

void RightUp(Pane& pane, POINT point)
{
    const bool rightDown = S().drag.rightDown;
    const POINT start = S().drag.start;
    ResetDrag();
    if (GetCapture() == pane.window)
        ReleaseCapture();
    if (!rightDown)
        return;
    const int slot = HitSlot(pane, point);
    if (slot != HitSlot(pane, start))
        return;
    POINT screen = point;
    ClientToScreen(pane.window, &screen);
    if (slot >= 0)
        PostClicked(pane.side, slot);
    ShowMenu(pane, slot, slot >= 0 ? HitRow(pane, slot, point) : -1, screen);
}

} // namespace

HWND MainWindowHandle()
{
    return S().mainWindow;
}

void SetDefaultDpi(int dpi)
{
    S().defaultDpi = dpi <= 0 ? 96 : dpi;
}

const FocusState& Focus()
{
    return S().focus;
}

FocusState& FocusRecord()
{
    return S().focus;
}

const DragState& Drag()
{
    return S().drag;
}

Pane& PaneOf(int side)
{
    return S().panes[side == 0 ? 0 : 1];
}

HWND PaneWindow(int side)
{
    return PaneOf(side).window;
}

int AutoWidth(int dpi)
{
    return Px(std::max(240, 260), dpi);
}

int MinWidth(int side, int dpi)
{
    return Px(side == 1 ? 240 : 200, dpi);
}

namespace {

// The live record of a listed widget, or one made from its stored settings while it has none yet.
std::shared_ptr<Live> LiveOrStored(const ListEntry& entry)
{
    if (std::shared_ptr<Live> live = FindLive(entry.id))
        return live;
    auto stored = std::make_shared<Live>();
    stored->id = entry.id;
    stored->kind = entry.kind;
    stored->side = entry.side;
    stored->settings = ReadSettings(entry.id);
    return stored;
}

} // namespace

int WidgetHeight(const Live& live, int width, int dpi, HDC dc)
{
    // The body lies inside the slot's margins; its lines wrap over its width.
    const int body = width - 2 * M(dpi);
    return 2 * M(dpi) + (live.settings.Title ? TitleLine(dpi) : 0) + (dc ? Measure(live, body, dpi, dc)
                                                                         : Measure(live, body, dpi));
}

namespace {

// A listed widget with the height it takes at the pane's width, measured once for every try of a layout.
struct Sized {
    const ListEntry* entry = nullptr; // in the side's list the layout holds
    int height = 0;
    bool title = false;
};

std::vector<Sized> SizeSide(const std::vector<ListEntry>& entries, int width, int dpi)
{
    std::vector<Sized> sized;
    sized.reserve(entries.size());
    const BaseFontDc dc(dpi);
    for (const ListEntry& entry : entries) {
        const std::shared_ptr<Live> live = LiveOrStored(entry);
        sized.push_back({&entry, WidgetHeight(*live, width - 2 * M(dpi), dpi, dc.dc), live->settings.Title});
    }
    return sized;
}

// The area has room for a widget at all (PlaceSide places none otherwise).
bool HoldsAny(const RECT& area, int dpi)
{
    return area.left + M(dpi) < area.right - M(dpi) && area.top < area.bottom;
}

// The widgets laid out in the area one under another, each too tall for the room left skipped: it leaves
// that room to the ones after it. Every one placed leaves reserve pixels (and a margin) free below it, the
// note's room; missing gets the entries left out.
std::vector<Slot> PlaceSide(const std::vector<Sized>& sized, const RECT& area, int dpi, int reserve,
                            std::vector<const ListEntry*>& missing)
{
    std::vector<Slot> slots;
    missing.clear();
    const int m = M(dpi);
    const bool room = HoldsAny(area, dpi);
    const int floor = area.bottom - m / 2 - (reserve > 0 ? m + reserve : 0);
    for (const Sized& widget : sized) {
        const int y = slots.empty() ? area.top + m : slots.back().whole.bottom + m;
        const int h = widget.height;
        if (!room || y + h > floor) {
            missing.push_back(widget.entry);
            continue;
        }
        const int t = widget.title ? TitleLine(dpi) : 0;
        Slot slot;
        slot.id = widget.entry->id;
        slot.whole = {area.left + m, y, area.right - m, y + h};
        slot.title = {area.left + 2 * m, y + m, area.right - 2 * m, y + m + t};
        slot.body = {area.left + 2 * m, y + m + t, area.right - 2 * m, y + h - m};
        slots.push_back(std::move(slot));
    }
    return slots;
}

// What stands for the names a note has no room for.
const wchar_t MoreMark[] = L"...";

// The note naming the first count of the titles of total widgets left out, and the mark for the rest
// when it names fewer.
std::wstring NoteText(const std::vector<std::wstring>& titles, size_t count, size_t total)
{
    std::wstring list;
    for (size_t i = 0; i < count && i < titles.size(); i++)
        list += (i == 0 ? L"" : L", ") + titles[i];
    if (count < total)
        list += (count == 0 ? L"" : L", ") + std::wstring(MoreMark);
    return PlvLang::Format(L"No room for %1", list);
}

// Breaks a note into the lines the pane draws, in the widgets' base font: at spaces, as many words on a
// line as its width holds; the mark stays on the line of the name before it, and a word wider than a line
// goes on over the next ones. A window's fit lays a side out at many sizes in a row, each wrapping the
// same notes again: the lines of the texts wrapped last are kept for the font and width they were
// wrapped at.
class NoteWrap {
public:
    NoteWrap(int width, int dpi) : width_(width), dpi_(dpi)
    {
        Kept& kept = Cache();
        const Key key{PlvTheme::BaseFont(dpi), width, dpi, PlvTheme::FontSizeSetting()};
        if (!(kept.key == key) || kept.lines.size() > MostKept) {
            kept.lines.clear();
            kept.key = key;
        }
    }
    ~NoteWrap()
    {
        if (dc_) {
            SelectObject(dc_, old_);
            ReleaseDC(nullptr, dc_);
        }
    }
    NoteWrap(const NoteWrap&) = delete;
    NoteWrap& operator=(const NoteWrap&) = delete;

    const std::vector<std::wstring>& Lines(const std::wstring& text) const
    {
        std::unordered_map<std::wstring, std::vector<std::wstring>>& kept = Cache().lines;
        auto found = kept.find(text);
        if (found == kept.end())
            found = kept.emplace(text, Wrap(text)).first;
        return found->second;
    }

private:
    struct Key {
        HFONT font = nullptr;
        int width = 0, dpi = 0;
        unsigned fontSize = 0;
        bool operator==(const Key& other) const
        {
            return font == other.font && width == other.width && dpi == other.dpi && fontSize == other.fontSize;
        }
    };
    struct Kept {
        Key key;
        std::unordered_map<std::wstring, std::vector<std::wstring>> lines;
    };
    static constexpr size_t MostKept = 512;
    // Never destroyed: a layout may run while the process ends.
    static Kept& Cache()
    {
        static auto* kept = new Kept;
        return *kept;
    }

    std::vector<std::wstring> Wrap(const std::wstring& text) const
    {
        std::vector<std::wstring> words;
        for (size_t start = 0;;) {
            const size_t space = text.find(L' ', start);
            std::wstring word = text.substr(start, space == std::wstring::npos ? std::wstring::npos : space - start);
            if (word == MoreMark && !words.empty())
                words.back() += L' ' + word;
            else
                words.push_back(std::move(word));
            if (space == std::wstring::npos)
                break;
            start = space + 1;
        }
        std::vector<std::wstring> lines;
        std::wstring line;
        bool open = false;
        for (std::wstring& word : words) {
            std::wstring longer = open ? line + L' ' + word : word;
            if (Fits(longer)) {
                line = std::move(longer);
                open = true;
                continue;
            }
            if (open)
                lines.push_back(std::move(line));
            while (!Fits(word)) {
                const size_t cut = FittingPart(word);
                lines.push_back(word.substr(0, cut));
                word.erase(0, cut);
            }
            line = std::move(word);
            open = true;
        }
        lines.push_back(std::move(line));
        return lines;
    }
    // The screen's DC with the base font, taken at the first text that is not kept.
    HDC Dc() const
    {
        if (!dc_ && (dc_ = GetDC(nullptr)) != nullptr)
            old_ = SelectObject(dc_, PlvTheme::BaseFont(dpi_));
        return dc_;
    }
    bool Fits(const std::wstring& text) const
    {
        SIZE size{};
        // One character goes on a line of its own whatever its width.
        if (text.size() <= 1 || (text.size() == 2 && IS_HIGH_SURROGATE(text[0])) || !Dc())
            return true;
        return (GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size) && size.cx <= width_);
    }
    // The characters of a word too wide for a line that the line holds: at least one, and never half of a
    // surrogate pair.
    size_t FittingPart(const std::wstring& word) const
    {
        INT fitted = 0;
        SIZE size{};
        if (!GetTextExtentExPointW(Dc(), word.c_str(), static_cast<int>(word.size()), width_, &fitted, nullptr, &size))
            fitted = 1;
        size_t cut = std::clamp<size_t>(static_cast<size_t>(std::max(fitted, 1)), 1, word.size() - 1);
        if (IS_HIGH_SURROGATE(word[cut - 1]))
            cut = cut > 1 ? cut - 1 : cut + 1;
        return cut;
    }

    int width_;
    int dpi_;
    mutable HDC dc_ = nullptr;
    mutable HGDIOBJ old_ = nullptr;
};

// The titles of the widgets a note names, in its order, read only as far as a note could ever show
// them: a side may list thousands past what its pane holds, and each title read is a settings read.
class NoteNames {
public:
    NoteNames(const NoteWrap& wrap, size_t tallest, int side) : wrap_(wrap), tallest_(tallest), side_(side) {}

    // The titles of the widgets missing and then of those past the bound, those past the first that make
    // the note longer than tallest lines left out (titles.size() is then less than Total), and the lines
    // of the note that names them (all of them, or the titles read and the mark for the rest).
    void Read(const std::vector<const ListEntry*>& missing, std::vector<std::wstring>& titles,
              std::vector<std::wstring>& lines)
    {
        titles.clear();
        const size_t total = missing.size() + pastBound_;
        for (size_t count = std::min<size_t>(16, total);; count = std::min(2 * count, total)) {
            while (titles.size() < count) {
                const size_t i = titles.size();
                titles.push_back(Title(i < missing.size() ? *missing[i] : PastBound(i - missing.size())));
            }
            lines = wrap_.Lines(NoteText(titles, count, total));
            if (count == total || lines.size() > tallest_)
                return;
        }
    }
    size_t Total(const std::vector<const ListEntry*>& missing) const { return missing.size() + pastBound_; }

private:
    const std::wstring& Title(const ListEntry& entry)
    {
        auto found = known_.find(entry.id);
        if (found == known_.end()) {
            // A widget's live record holds its settings already; one past the bound has none.
            const std::shared_ptr<Live> live = FindLive(entry.id);
            found = known_.emplace(entry.id, live ? TitleOf(*live) : TitleOf(entry)).first;
        }
        return found->second;
    }
    // The side's i-th widget past the bound, those before it fetched twice as far as last time.
    const ListEntry& PastBound(size_t i)
    {
        if (i >= fetched_.size())
            (void)LeftOut(side_, std::max<size_t>(2 * (i + 1), 16), fetched_);
        return fetched_[i];
    }

    const NoteWrap& wrap_;
    size_t tallest_;
    int side_;
    std::vector<ListEntry> fetched_;
    size_t pastBound_ = LeftOut(side_, 0, fetched_);
    std::map<std::wstring, std::wstring> known_;
};

} // namespace

std::vector<Slot> LayoutSide(int side, const RECT& area, int dpi, RoomNote* note)
{
    const int m = M(dpi);
    const int lh = LineHeight(dpi);
    const int width = area.right - area.left - 4 * m;
    if (note)
        *note = RoomNote();
    // Neither a widget nor a line of a note fits (many of a window's tries are such): nothing to measure.
    if (!HoldsAny(area, dpi) || lh <= 0)
        return {};
    const std::vector<ListEntry> entries = SideList(side);
    const std::vector<Sized> sized = SizeSide(entries, area.right - area.left, dpi);
    std::vector<const ListEntry*> missing;
    std::vector<Slot> slots = PlaceSide(sized, area, dpi, 0, missing);
    const NoteWrap wrap(width, dpi);
    // Listed past what any pane can show: never placed, only named, after the others.
    NoteNames names(wrap, static_cast<size_t>(area.bottom - area.top) / static_cast<size_t>(lh) + 1, side);
    if (names.Total(missing) == 0 || width <= 0)
        return slots;
    // A widget is left out: the note that names it keeps its room below the drawn ones, and a widget
    // that would take that room gives way to it (and is named in it). The note names more as more give
    // way, and may wrap to more lines: the layout is tried again until its room holds it, at the latest
    // once no widget is drawn.
    int reserve = lh;
    std::vector<std::wstring> titles;
    std::vector<std::wstring> lines;
    for (;;) {
        slots = PlaceSide(sized, area, dpi, reserve, missing);
        names.Read(missing, titles, lines);
        const int height = static_cast<int>(lines.size()) * lh;
        if (height <= reserve || slots.empty())
            break;
        reserve = height;
    }
    if (!note)
        return slots;
    const int top = slots.empty() ? area.top + m : slots.back().whole.bottom + m;
    const size_t room = static_cast<size_t>(std::max(0, static_cast<int>(area.bottom) - m / 2 - top) / lh);
    if (room == 0)
        return slots;
    // A pane too short for the note whole names the widgets whose names its lines hold, each whole, and
    // marks the rest: a name cut off at the pane's edge would read as another widget's.
    const size_t total = names.Total(missing);
    std::wstring text = NoteText(titles, titles.size(), total);
    if (lines.size() > room) {
        // The most names whose note the lines hold, sought by halves: a note grows with each name.
        size_t fits = 0, over = titles.size();
        while (over - fits > 1) {
            const size_t count = fits + (over - fits) / 2;
            if (wrap.Lines(NoteText(titles, count, total)).size() > room)
                over = count;
            else
                fits = count;
        }
        text = NoteText(titles, fits, total);
        lines = wrap.Lines(text);
        if (lines.size() > room)
            lines.resize(room); // not even the mark alone fits: the lines of it that the pane holds
    }
    note->rect = {area.left + 2 * m, top, area.right - 2 * m, top + static_cast<LONG>(lines.size()) * lh};
    note->text = std::move(text);
    note->lines = std::move(lines);
    return slots;
}

int NeededHeight(int side, int width, int dpi)
{
    const std::vector<ListEntry> entries = SideList(side);
    const std::vector<Sized> sized = SizeSide(entries, width, dpi);
    if (sized.empty())
        return 0;
    int total = M(dpi);
    for (const Sized& widget : sized)
        total += widget.height + M(dpi);
    return total;
}

int UsedHeight(int side, int width, int height, int dpi)
{
    height = std::max(height, 0);
    RoomNote note;
    std::vector<Slot> slots = LayoutSide(side, {0, 0, width, height}, dpi, &note);
    if (slots.empty() && IsRectEmpty(&note.rect))
        return 0;
    const int bottom = IsRectEmpty(&note.rect) ? slots.back().whole.bottom : note.rect.bottom;
    return std::min(bottom + M(dpi), height);
}

void RelayoutPane(Pane& pane)
{
    pane.slots = LayoutSide(pane.side, pane.area, DpiNow(), &pane.note);
    pane.rows.assign(pane.slots.size(), {});
    pane.hoverSlot = pane.hoverRow = -1;
}

void RelayoutPanes()
{
    for (Pane& pane : S().panes) {
        if (pane.window && IsWindowVisible(pane.window)) {
            RelayoutPane(pane);
            Repaint(pane);
        }
    }
}

void RedrawPanes()
{
    for (Pane& pane : S().panes)
        Repaint(pane);
    FollowHeights();
}

void FollowHeights()
{
    bool changed = false;
    for (Pane& pane : S().panes) {
        if (!pane.window || !IsWindowVisible(pane.window))
            continue;
        RoomNote note;
        const std::vector<Slot> slots = LayoutSide(pane.side, pane.area, DpiNow(), &note);
        const bool same = slots.size() == pane.slots.size() &&
                          std::equal(slots.begin(), slots.end(), pane.slots.begin(), [](const Slot& a, const Slot& b) {
                              return a.id == b.id && EqualRect(&a.whole, &b.whole);
                          }) &&
                          EqualRect(&note.rect, &pane.note.rect) && note.text == pane.note.text;
        if (same)
            continue;
        RelayoutPane(pane);
        Repaint(pane);
        changed = true;
    }
    if (changed && S().mainWindow)
        (void)PlvPayloads::PostCommand(S().mainWindow, MainMsgWidgetsChanged);
}

void PlacePane(int side, const RECT& rect, bool show)
{
    Pane& pane = PaneOf(side);
    if (!pane.window)
        return;
    if (show && !IsRectEmpty(&rect) && SideHasWidgets(pane.side)) {
        const bool moved = !EqualRect(&rect, &pane.area);
        pane.area = rect;
        RelayoutPane(pane);
        if (moved)
            SetWindowPos(pane.window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                         SWP_NOACTIVATE | SWP_NOZORDER);
        if (!IsWindowVisible(pane.window))
            ShowWindow(pane.window, SW_SHOWNA);
        Repaint(pane);
        return;
    }
    if (IsWindowVisible(pane.window))
        ShowWindow(pane.window, SW_HIDE);
    pane.area = {};
    pane.slots.clear();
    pane.note = RoomNote();
    pane.rows.clear();
}

int HitSlot(const Pane& pane, POINT point)
{
    POINT at = {point.x + pane.area.left, point.y + pane.area.top};
    for (size_t i = 0; i < pane.slots.size(); i++) {
        if (PtInRect(&pane.slots[i].whole, at))
            return static_cast<int>(i);
    }
    return -1;
}

int HitRow(const Pane& pane, int slot, POINT point)
{
    if (slot < 0 || slot >= static_cast<int>(pane.rows.size()))
        return -1;
    const std::vector<Row>& rows = pane.rows[static_cast<size_t>(slot)];
    for (size_t i = 0; i < rows.size(); i++) {
        if (PtInRect(&rows[i].rect, point))
            return static_cast<int>(i);
    }
    return -1;
}

void PostClicked(int side, int slot)
{
    const int index = side == 0 ? slot : slot + static_cast<int>(PaneOf(0).slots.size());
    if (S().mainWindow)
        PlvPayloads::PostCommand(S().mainWindow, MainMsgWidgetClicked, static_cast<WPARAM>(index));
}

void PaintPane(Pane& pane, HDC target)
{
    int width = pane.area.right - pane.area.left, height = pane.area.bottom - pane.area.top;
    if (pane.window) {
        RECT client{};
        GetClientRect(pane.window, &client);
        width = client.right;
        height = client.bottom;
    }
    if (width <= 0 || height <= 0)
        return;
    const int dpi = DpiNow();
    PlvApp::PaintBuffer buffer(target, width, height);
    HDC dc = buffer.dc;
    if (!dc)
        return;
    RECT all = {0, 0, width, height};
    PlvBackgrounds::Paint(dc, all, {pane.area.left, pane.area.top}, 1);

    Shared& s = S();
    HFONT base = PlvTheme::BaseFont(dpi);
    PaintContext context;
    context.dc = dc;
    context.dpi = dpi;
    context.palette = PlvTheme::WidgetsPalette();
    context.baseFont = base;
    context.titleFont = TitleFont(dpi);
    context.bigFont = BigFont(dpi);
    context.lineHeight = LineHeight(dpi);
    HGDIOBJ oldFont = SelectObject(dc, base);
    SetBkMode(dc, TRANSPARENT);
    pane.rows.assign(pane.slots.size(), {});
    const int offset = pane.side == 0 ? 0 : static_cast<int>(PaneOf(0).slots.size());
    HBRUSH accent = CreateSolidBrush(context.palette.Accent);
    for (size_t i = 0; i < pane.slots.size(); i++) {
        std::shared_ptr<Live> live = FindLive(pane.slots[i].id);
        if (!live)
            continue;
        RECT whole = Offset(pane.slots[i].whole, pane.area);
        RECT title = Offset(pane.slots[i].title, pane.area);
        RECT body = Offset(pane.slots[i].body, pane.area);
        if (live->settings.Frame)
            FrameRect(dc, &whole, accent);
        if (!IsRectEmpty(&title)) {
            std::wstring text = TitleOf(*live);
            SelectObject(dc, context.titleFont);
            SetTextColor(dc, context.palette.Text);
            DrawLine(dc, text, title, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
            SelectObject(dc, base);
        }
        context.focused = s.focus.shown && s.focus.index == static_cast<int>(i) + offset;
        context.hoverRowIndex = static_cast<int>(i) == pane.hoverSlot ? pane.hoverRow : -1;
        context.slotRows = &pane.rows[i];
        Paint(*live, body, context);
        SelectObject(dc, base);
        if (context.focused) {
            RECT frame = whole;
            for (int k = 0; k < Px(2, dpi); k++) {
                FrameRect(dc, &frame, accent);
                InflateRect(&frame, -1, -1);
            }
        }
    }
    if (!IsRectEmpty(&pane.note.rect)) {
        const RECT room = Offset(pane.note.rect, pane.area);
        SetTextColor(dc, context.palette.DimText);
        for (size_t i = 0; i < pane.note.lines.size(); i++) {
            const LONG top = room.top + static_cast<LONG>(i) * context.lineHeight;
            DrawLine(dc, pane.note.lines[i], {room.left, top, room.right, top + context.lineHeight},
                     DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
    }
    const DragState& d = s.drag;
    if (d.dragging && d.targetIndex >= 0 && d.targetSide == pane.side) {
        const int m = M(dpi);
        int y = m / 2;
        if (d.targetIndex < static_cast<int>(pane.slots.size()))
            y = pane.slots[static_cast<size_t>(d.targetIndex)].whole.top - m / 2 - pane.area.top;
        else if (!pane.slots.empty())
            y = pane.slots.back().whole.bottom + m / 2 - pane.area.top;
        const int thick = Px(3, dpi);
        RECT marker = {m, y - thick / 2, width - m, y - thick / 2 + thick};
        FillRect(dc, &marker, accent);
    }
    DeleteObject(accent);
    buffer.CopyTo(target);
    SelectObject(dc, oldFont);
}

HMENU WidgetMenu(const Live* live, const Row* row, int index, int count, const std::vector<ListEntry>& undrawn)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    if (live) {
        const int before = GetMenuItemCount(menu);
        AppendKindMenu(menu, *live, row, KindMenuBase);
        if (GetMenuItemCount(menu) > before)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, CmdSettings, PlvLang::Translate(L"&Settings..."));
        AppendMenuW(menu, MF_STRING | (index <= 0 ? MF_GRAYED : 0u), CmdMoveUp, PlvLang::Translate(L"Move &Up"));
        AppendMenuW(menu, MF_STRING | (index < 0 || index >= count - 1 ? MF_GRAYED : 0u), CmdMoveDown,
                    PlvLang::Translate(L"Move &Down"));
        AppendMenuW(menu, MF_STRING, CmdMoveSide,
                    PlvLang::Translate(live->side != 0 ? L"Move to the &Left Panel" : L"Move to the Ri&ght Panel"));
        AppendMenuW(menu, MF_STRING, CmdRemove, PlvLang::Translate(L"Re&move"));
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    }
    // Widgets that did not fit have no place to be right-clicked, on either side (a pane with none
    // drawn is hidden): their entries are here.
    if (AppendUndrawnMenu(menu, CmdUndrawnBase, undrawn) > 0)
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    if (HMENU add = CreatePopupMenu()) {
        AppendAddMenu(add, CmdAddBase);
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(add), PlvLang::Translate(L"&Add Widget"));
    }
    AppendMenuW(menu, MF_STRING, CmdBackground, PlvLang::Translate(L"Widgets &Background..."));
    return menu;
}

HMENU BuildMenu(const Pane& pane, int slot, int row)
{
    std::shared_ptr<Live> live =
        slot >= 0 && slot < static_cast<int>(pane.slots.size()) ? FindLive(pane.slots[static_cast<size_t>(slot)].id)
                                                                 : nullptr;
    const Row* hit = nullptr;
    int index = -1, count = 0;
    if (live) {
        if (slot < static_cast<int>(pane.rows.size()) && row >= 0 &&
            row < static_cast<int>(pane.rows[static_cast<size_t>(slot)].size()))
            hit = &pane.rows[static_cast<size_t>(slot)][static_cast<size_t>(row)];
        index = IndexInSide(live->id, live->side, count);
    }
    return WidgetMenu(live.get(), hit, index, count, UndrawnEntries(pane.side));
}

void ShowMenu(Pane& pane, int slot, int row, POINT screen)
{
    HMENU menu = BuildMenu(pane, slot, row);
    if (!menu)
        return;
    // The row is kept as it was when the menu opened: a paint meanwhile rebuilds the rows.
    const UINT command = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, pane.window, nullptr));
    DestroyMenu(menu);
    RunPaneCommand(pane, slot, row, command);
}

namespace {

// The commands a widget's own entries carry out, for a widget drawn in a pane or one reached by
// name; row: the row the menu was opened on, or none.
void RunWidgetCommand(Live& live, const Row* row, UINT command)
{
    const std::wstring id = live.id;
    int count = 0;
    const int index = IndexInSide(id, live.side, count);
    switch (command) {
    case CmdSettings:
        (void)EditWidgetSettings(S().mainWindow, live);
        return;
    case CmdMoveUp:
    case CmdMoveDown:
        if (index >= 0 && MoveWithRoom(id, live.side, index, live.side, index + (command == CmdMoveUp ? -1 : 1)))
            Refresh();
        return;
    case CmdMoveSide: {
        const int other = live.side == 0 ? 1 : 0;
        if (MoveWithRoom(id, live.side, index, other, ReturnPosition(id, other)))
            Refresh();
        return;
    }
    case CmdRemove: {
        std::wstring question = PlvLang::Format(L"Remove the widget \"%1\"? Its settings are deleted.", TitleOf(live));
        if (MessageBoxW(S().mainWindow, question.c_str(), AppTitle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
                IDYES &&
            RemoveWidget(id))
            Refresh();
        return;
    }
    default:
        if (command >= KindMenuBase && command < CmdSettings) {
            if (RunMenuCommand(S().mainWindow, live, row, command, KindMenuBase))
                RedrawPanes();
        }
        return;
    }
}

} // namespace

void RunPaneCommand(Pane& pane, int slot, int row, UINT command)
{
    if (command == 0)
        return;
    if (command >= CmdAddBase && command < CmdAddBase + KindCount) {
        if (AddWithRoom(static_cast<int>(command - CmdAddBase), pane.side))
            Refresh();
        return;
    }
    if (command == CmdBackground) {
        if (S().mainWindow)
            PlvPayloads::PostCommand(S().mainWindow, MainMsgOpenAppearance);
        return;
    }
    if (RunUndrawnCommand(command, CmdUndrawnBase, pane.side))
        return;
    if (slot < 0 || slot >= static_cast<int>(pane.slots.size()))
        return;
    std::shared_ptr<Live> live = FindLive(pane.slots[static_cast<size_t>(slot)].id);
    if (!live)
        return;
    Row hit;
    const Row* rowPointer = nullptr;
    if (slot < static_cast<int>(pane.rows.size()) && row >= 0 &&
        row < static_cast<int>(pane.rows[static_cast<size_t>(slot)].size())) {
        hit = pane.rows[static_cast<size_t>(slot)][static_cast<size_t>(row)];
        rowPointer = &hit;
    }
    RunWidgetCommand(*live, rowPointer, command);
}

int DropPosition(const std::wstring& id, int targetSide, int targetIndex)
{
    ListEntry entry;
    if (!FindEntry(id, entry))
        return -1;
    int position = targetIndex;
    if (entry.side == targetSide) {
        int count = 0;
        const int index = IndexInSide(entry.id, targetSide, count);
        if (index >= 0 && index < targetIndex)
            position--;
    }
    return position;
}

void EndDrag(bool drop)
{
    const DragState copy = S().drag;
    ResetDrag();
    for (Pane& pane : S().panes) {
        if (pane.window && GetCapture() == pane.window)
            ReleaseCapture();
    }
    if (!copy.dragging)
        return;
    RedrawPanes();
    if (!drop || copy.targetIndex < 0)
        return;
    ListEntry entry;
    if (!FindEntry(copy.id, entry))
        return;
    int count = 0;
    const int index = IndexInSide(entry.id, entry.side, count);
    const int position =
        DropPosition(entry.id, copy.targetSide, SlotListPosition(PaneOf(copy.targetSide), copy.targetIndex));
    if (MoveWithRoom(entry.id, entry.side, index, copy.targetSide, position))
        Refresh();
}

bool TickPane(Pane& pane, bool active)
{
    bool repaint = false;
    // Copies: a tick may rebuild the records or the slots.
    std::vector<Slot> slots = pane.slots;
    for (const Slot& slot : slots) {
        if (std::shared_ptr<Live> live = FindLive(slot.id))
            repaint = Tick(S().mainWindow, *live, active) || repaint;
    }
    for (const std::shared_ptr<Live>& live : AllLive()) {
        if (live->side != pane.side || live->kind != KindTimer)
            continue;
        bool hasSlot = false;
        for (const Slot& slot : slots)
            hasSlot = hasSlot || slot.id == live->id;
        if (!hasSlot)
            (void)Tick(S().mainWindow, *live, false); // only ends its countdowns; nothing of it is shown
    }
    return repaint;
}

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pane* found = PaneOfWindow(window);
    if (!found)
        return DefWindowProcW(window, message, wParam, lParam);
    Pane& pane = *found;
    const POINT point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        PlvShowPhases::TimedPaint(window, PlvShowPhases::Widgets, [&](HDC dc) { PaintPane(pane, dc); });
        return 0;
    case WM_PRINTCLIENT:
        PaintPane(pane, reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && !S().drag.dragging) {
            bool hand = false;
            if (pane.hoverSlot >= 0 && pane.hoverRow >= 0 && pane.hoverSlot < static_cast<int>(pane.rows.size())) {
                const std::vector<Row>& rows = pane.rows[static_cast<size_t>(pane.hoverSlot)];
                hand = pane.hoverRow < static_cast<int>(rows.size()) &&
                       rows[static_cast<size_t>(pane.hoverRow)].code != RowCalculator;
            }
            SetCursor(LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
            return 1;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_MOUSEMOVE: {
        if (!pane.tracking) {
            TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, window, 0};
            pane.tracking = TrackMouseEvent(&track) != FALSE;
        }
        if (S().drag.armed) {
            DragMove(pane, point);
            return 0;
        }
        const int slot = HitSlot(pane, point);
        const int row = HitRow(pane, slot, point);
        if (slot != pane.hoverSlot || row != pane.hoverRow) {
            pane.hoverSlot = slot;
            pane.hoverRow = row;
            Repaint(pane);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        pane.tracking = false;
        if (pane.hoverSlot != -1 || pane.hoverRow != -1) {
            pane.hoverSlot = pane.hoverRow = -1;
            Repaint(pane);
        }
        return 0;
    case WM_LBUTTONDOWN:
        LeftClick(pane, point);
        return 0;
    case WM_LBUTTONUP:
        if (S().drag.armed) {
            // The drop lands where the button was released, even when that move was not reported before it.
            if (S().drag.dragging)
                DragMove(pane, point);
            EndDrag(true);
        }
        return 0;
    case WM_RBUTTONDOWN:
        SetCapture(window);
        ResetDrag();
        S().drag.rightDown = true;
        S().drag.start = point;
        return 0;
    case WM_RBUTTONUP:
        RightUp(pane, point);
        return 0;
    case WM_CAPTURECHANGED:
        if (S().drag.armed && reinterpret_cast<HWND>(lParam) != window)
            EndDrag(false);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE && S().drag.armed) {
            EndDrag(false);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_TIMER:
        if (wParam == TimerTick) {
            const bool active = MenuShown() && IsWindowVisible(window);
            if (TickPane(pane, active)) {
                Repaint(pane);
                FollowHeights();
            }
            // The boxes of ended countdowns are modal; shown from a message of their own, after these loops.
            if (PendingEndedCountdowns() > 0)
                PostMessageW(window, MsgCountdownsEnded, 0, 0);
        }
        return 0;
    case MsgCountdownsEnded:
        (void)ReportEndedCountdowns();
        return 0;
    case MsgFetchResult:
        if (std::unique_ptr<FetchResult> result = PlvPayloads::Take<FetchResult>(window, MsgFetchResult, lParam)) {
            if (MergeResult(*result)) {
                Repaint(pane);
                FollowHeights();
            }
        }
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void CreatePanes(HWND mainWindow, HINSTANCE instance)
{
    Shared& s = S();
    s.mainWindow = mainWindow;
    SetRoomOwner(mainWindow);
    WNDCLASSEXW windowClass = {sizeof(windowClass)};
    windowClass.lpfnWndProc = PaneProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = PaneClass;
    RegisterClassExW(&windowClass); // already registered by an earlier creation: the same class serves
    RebuildLive();
    const wchar_t* names[2] = {L"Widgets (left panel)", L"Widgets"};
    for (int side = 0; side < 2; side++) {
        Pane& pane = s.panes[side];
        pane = Pane();
        pane.side = side;
        pane.window = CreateWindowExW(0, PaneClass, PlvLang::Translate(names[side]), WS_CHILD | WS_CLIPSIBLINGS, 0,
                                      0, 0, 0, mainWindow, nullptr, instance, nullptr);
        if (pane.window)
            SetTimer(pane.window, TimerTick, 1000, nullptr);
    }
    for (const std::shared_ptr<Live>& live : AllLive()) {
        if (live->kind == KindFeeds)
            StartFeedsFetch(PaneWindow(live->side), *live, false);
    }
}

void DestroyPanes()
{
    Shared& s = S();
    for (Pane& pane : s.panes) {
        if (pane.window) {
            HWND window = pane.window;
            pane.window = nullptr;
            KillTimer(window, TimerTick);
            DestroyWindow(window);
            // Results still on their way are freed here; a later post to the dead window fails and the thread frees it.
            PlvPayloads::PurgeWindow(window);
        }
        pane.area = {};
        pane.slots.clear();
        pane.rows.clear();
    }
    FreeFonts();
    PlvWeather::FreeSymbols();
    ResetDrag();
    // The main window goes with them: nothing may post to, own a box over or open the clipboard for it after.
    s.mainWindow = nullptr;
}

bool AddFromMenu(UINT commandId, UINT base, int side)
{
    if (commandId < base || commandId > base + KindCount - 1)
        return false;
    if (AddWithRoom(static_cast<int>(commandId - base), side))
        Refresh();
    return true;
}

bool EditWidgetSettings(HWND owner, Live& live)
{
    const std::wstring id = live.id;
    const Settings shown = live.settings;
    Settings copy = live.settings;
    const Settings before = ReadSettings(id);
    // The room check measures the live record: it holds what is stored at each step.
    const auto save = [&](const Settings& settings) {
        if (!SaveSettings(id, settings))
            return false;
        live.settings = settings;
        return true;
    };
    RoomChange change;
    change.ask = RoomAsk::Settings;
    change.make = [&] { return save(copy); };
    change.undo = [&] { return save(before); };
    change.subject = [&] { return id; };
    // Named as the user just named it when the widget itself is the one without room.
    change.title = [&](const ListEntry& lost) {
        if (lost.id != id)
            return std::wstring();
        return copy.Name.empty() ? std::wstring(PlvLang::Translate(KindDisplayName(live.kind).c_str())) : copy.Name;
    };
    // Settings that leave a widget undrawable are the user's to keep, once told; Cancel goes back to the
    // dialog with them.
    change.offerKeep = true;
    change.owner = owner;
    bool saved = false;
    for (bool asking = true; asking;) {
        if (!EditSettings(owner, live.kind, copy))
            break;
        // A countdown that ended while the dialog was open was reset and written then, here or in
        // another copy: save the countdowns as stored.
        copy.countdowns = StoredCountdowns(id);
        switch (ChangeWithRoom(change)) {
        case RoomOutcome::NotMade:
            MessageBoxW(owner, PlvLang::Translate(L"The widget's settings could not be saved in the registry."),
                        AppTitle, MB_OK | MB_ICONWARNING);
            asking = false;
            break;
        case RoomOutcome::Refused:
            break;
        default:
            saved = true;
            asking = false;
            break;
        }
    }
    if (!saved) {
        live.settings = shown;
        return false;
    }
    if (FetchSettingsDiffer(copy, shown)) {
        ForgetFetchedData(live);
        FollowFeedLinks(live, shown);
    }
    if (live.kind == KindClock)
        ForgetTimeZones(); // the dialog read Windows' zones afresh: the clocks do too
    Refresh();
    return true;
}

std::vector<ListEntry> UndrawnEntries(int firstSide)
{
    std::vector<ListEntry> undrawn;
    const std::vector<ListEntry> leftOut = LeftOut();
    for (int side : {firstSide == 0 ? 0 : 1, firstSide == 0 ? 1 : 0}) {
        const Pane& pane = PaneOf(side);
        for (const ListEntry& entry : SideList(side)) {
            bool drawn = false;
            for (const Slot& slot : pane.slots)
                drawn = drawn || slot.id == entry.id;
            if (!drawn)
                undrawn.push_back(entry);
        }
        // Listed past what a pane can show: after every other widget of the side, as the list has them.
        for (const ListEntry& entry : leftOut) {
            if (entry.side == side)
                undrawn.push_back(entry);
        }
    }
    return undrawn;
}

std::wstring UndrawnLabel(const std::wstring& title)
{
    // The title is the user's own text: an "&" in it stays a character.
    std::wstring escaped;
    for (wchar_t c : title)
        escaped += c == L'&' ? std::wstring(L"&&") : std::wstring(1, c);
    return PlvLang::Format(L"%1 (not shown: no room)", escaped);
}

size_t AppendUndrawnMenu(HMENU menu, UINT base, const std::vector<ListEntry>& undrawn)
{
    size_t appended = 0;
    for (; appended < undrawn.size() && appended < MostUndrawn; appended++) {
        const ListEntry& entry = undrawn[appended];
        HMENU sub = CreatePopupMenu();
        if (!sub)
            break;
        const UINT first = base + static_cast<UINT>(appended) * UndrawnActions;
        AppendMenuW(sub, MF_STRING, first, PlvLang::Translate(L"&Settings..."));
        AppendMenuW(sub, MF_STRING, first + 1,
                    PlvLang::Translate(entry.side != 0 ? L"Move to the &Left Panel" : L"Move to the Ri&ght Panel"));
        AppendMenuW(sub, MF_STRING, first + 2, PlvLang::Translate(L"Re&move"));
        if (!AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), UndrawnLabel(TitleOf(entry)).c_str())) {
            DestroyMenu(sub);
            break;
        }
    }
    return appended;
}

bool RunUndrawnCommand(UINT command, UINT base, int firstSide)
{
    if (command < base || command >= base + UndrawnIdCount)
        return false;
    const size_t k = (command - base) / UndrawnActions;
    const std::vector<ListEntry> undrawn = UndrawnEntries(firstSide);
    std::shared_ptr<Live> live = k < undrawn.size() ? FindLive(undrawn[k].id) : nullptr;
    if (!live)
        return true;
    static constexpr UINT actions[UndrawnActions] = {CmdSettings, CmdMoveSide, CmdRemove};
    RunWidgetCommand(*live, nullptr, actions[(command - base) % UndrawnActions]);
    return true;
}

std::wstring TitleOf(const Live& live)
{
    std::shared_ptr<Live> current = FindLive(live.id);
    std::wstring name = current ? current->settings.Name : ReadSettings(live.id).Name;
    return name.empty() ? std::wstring(PlvLang::Translate(KindDisplayName(live.kind).c_str())) : name;
}

} // namespace PlvWidgets
