// Room for the widgets: a widget too tall for its pane leaves the room to the ones after it, a widget
// that found no room is reached from the menus of both panes, and a change is kept unless it leaves
// a widget without room that had it before, the box naming the widget changed when it lost its room, else
// those the change pushed out.
#include "tests/widgets/WidgetsFixture.h"

#include "appearance/Theme.h"
#include "base/Lang.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

constexpr int Dpi = 96;
constexpr int PaneWidth = 300;

// The height a widget of that kind takes with those settings before anything was read for it.
int HeightWith(const Settings& settings, int kind)
{
    Live live;
    live.kind = kind;
    live.settings = settings;
    return WidgetHeight(live, PaneWidth, Dpi);
}

int HeightOf(const std::wstring& id)
{
    ListEntry entry;
    EXPECT_TRUE(FindEntry(id, entry)) << PlvTestSupport::Printable(id);
    return HeightWith(ReadSettings(id), entry.kind);
}

int Margin()
{
    return MulDiv(6, Dpi, 96);
}

std::vector<std::wstring> SlotIds(const std::vector<Slot>& slots)
{
    std::vector<std::wstring> ids;
    for (const Slot& slot : slots)
        ids.push_back(slot.id);
    return ids;
}

// The window as tall as its work area gives each side a pane of a fixed height: what a side's
// pane of that height cannot lay out is undrawable.
struct Room {
    static inline int height[2] = {0, 0};
    static std::vector<std::wstring> Undrawable()
    {
        std::vector<std::wstring> undrawable;
        for (int side = 0; side < 2; side++) {
            const std::vector<std::wstring> drawn = SlotIds(LayoutSide(side, {0, 0, PaneWidth, height[side]}, Dpi));
            for (const ListEntry& entry : SideList(side))
                if (std::find(drawn.begin(), drawn.end(), entry.id) == drawn.end())
                    undrawable.push_back(entry.id);
        }
        return undrawable;
    }
};

// The height a pane needs for widgets of these heights, one under another.
int PaneFor(std::initializer_list<int> heights)
{
    int total = Margin();
    for (int h : heights)
        total += h + Margin();
    return total;
}

class WidgetsRoom : public WidgetsTest {
protected:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        NoRoomBoxes::texts.clear();
        NoRoomBoxes::choices.clear();
        NoRoomBoxes::answer = false;
        SetNoRoomBox(NoRoomBoxes::Show);
    }
    void TearDown() override
    {
        SetNoRoomBox(nullptr);
        SetRoomCheck(nullptr);
        WidgetsTest::TearDown();
    }
    // A calendar as tall as twenty event lines and the week numbers make it.
    static std::wstring TallCalendar(int side)
    {
        const std::wstring id = Add(KindCalendar, side);
        EXPECT_TRUE(SetSetting(id, L"Events", L"20"));
        EXPECT_TRUE(SetSetting(id, L"WeekNumbers", L"1"));
        DropCaches();
        return id;
    }
    static void UseRoom(int left, int right)
    {
        Room::height[0] = left;
        Room::height[1] = right;
        SetRoomCheck(Room::Undrawable);
    }
    // The box of a change undone: what was not done, the widgets it would have left without room (one, or
    // several), and what to do, or what the choice does.
    static std::wstring Box(const std::wstring& notDone, const std::wstring& names, bool several = false,
                            bool choice = false)
    {
        return notDone + L" " +
               (several ? L"There would be no room to show these widgets, even with the menu as tall as the screen: " +
                              names + L"."
                        : L"There would be no room to show " + names + L", even with the menu as tall as the screen.") +
               (choice ? L" Choose OK to keep the change anyway, or Cancel to go back."
                       : L" Move a widget to the other panel or remove one.");
    }
    // A name that fills the first line of a note naming it, so that one more name takes a second line.
    static std::wstring NameFillingANoteLine()
    {
        HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ old = SelectObject(dc, PlvTheme::BaseFont(Dpi));
        auto wide = [&](const std::wstring& text) {
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            return static_cast<int>(size.cx);
        };
        std::wstring name = L"Family";
        while (wide(L"No room for " + name + L"x,") <= PaneWidth - 4 * Margin())
            name += L'x';
        SelectObject(dc, old);
        DeleteDC(dc);
        return name;
    }
};

// A widget too tall for its pane leaves the room to the ones after it, and a note under the drawn ones
// names every widget left out, so that none is missing without a word: once one is left out, the ones after
// it keep the note's room free, or give way to it and are named in it.
TEST_F(WidgetsRoom, AWidgetTooTallForItsPaneLeavesTheRoomToTheOnesAfterItAndIsNamed)
{
    const std::wstring clock1 = Add(KindClock, 0);
    const std::wstring tall = TallCalendar(0);
    const std::wstring clock2 = Add(KindClock, 0);
    ASSERT_TRUE(SetSetting(clock2, L"Name", L"Tokyo"));
    DropCaches();
    const int clockH = HeightOf(clock1);
    const int line = LineHeight(Dpi);
    ASSERT_GT(HeightOf(tall), 2 * clockH + line + 2 * Margin()) << "the calendar must not fit where the clocks do";
    struct Case {
        const char* name;
        int height;
        std::vector<std::wstring> drawn;
        std::wstring note; // empty: none
    } cases[] = {
        {"room for every widget", PaneFor({clockH, HeightOf(tall), clockH}), {clock1, tall, clock2}, L""},
        {"room for the two clocks and the note", PaneFor({clockH, clockH, line}), {clock1, clock2},
         L"No room for Calendar"},
        // The second clock would fit in the room left, but it is the note's: the clock gives way and is named.
        {"room for the two clocks only", PaneFor({clockH, clockH}), {clock1}, L"No room for Calendar, Tokyo"},
        {"room for one clock and the note", PaneFor({clockH, line}), {clock1}, L"No room for Calendar, Tokyo"},
        {"room for the note alone", PaneFor({line}), {}, L"No room for Clock, Calendar, Tokyo"},
        {"room for not even the note", Margin() + line, {}, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomNote note;
        const std::vector<Slot> slots = LayoutSide(0, {0, 0, PaneWidth, c.height}, Dpi, &note);
        EXPECT_EQ(SlotIds(slots), c.drawn);
        EXPECT_EQ(SlotIds(LayoutSide(0, {0, 0, PaneWidth, c.height}, Dpi)), c.drawn) << "the same without the note";
        EXPECT_EQ(note.text, c.note);
        EXPECT_EQ(IsRectEmpty(&note.rect) != FALSE, c.note.empty());
        int bottom = slots.empty() ? 0 : slots.back().whole.bottom;
        if (!c.note.empty()) {
            EXPECT_EQ(note.rect.top, slots.empty() ? Margin() : bottom + Margin()) << "under the drawn ones";
            EXPECT_LE(note.rect.bottom, c.height - Margin() / 2);
            EXPECT_EQ(note.rect.bottom - note.rect.top, line) << "one line";
            bottom = note.rect.bottom;
        }
        // The band the left panel gives its widgets ends below the last one drawn, or the note.
        EXPECT_EQ(UsedHeight(0, PaneWidth, c.height, Dpi), bottom == 0 ? 0 : std::min(bottom + Margin(), c.height));
        for (size_t i = 1; i < slots.size(); i++)
            EXPECT_EQ(slots[i].whole.top, slots[i - 1].whole.bottom + Margin()) << "drawn ones close up";
    }
}

// A note that wraps keeps room for all its lines (a widget that would fit beside one line gives way to the
// second), and a pane too short for it whole names what its lines hold.
TEST_F(WidgetsRoom, ANoteThatWrapsKeepsItsLinesOrNamesWhatTheyHold)
{
    const std::wstring clock1 = Add(KindClock, 0);
    const std::wstring tall = TallCalendar(0);
    const std::wstring clock2 = Add(KindClock, 0);
    ASSERT_TRUE(SetSetting(tall, L"Name", L"The calendar of the house by the lake, with the school's holidays"));
    ASSERT_TRUE(SetSetting(clock2, L"Name", L"Tokyo"));
    DropCaches();
    const int clockH = HeightOf(clock1), line = LineHeight(Dpi), m = Margin();
    // The note's lines as the pane wraps them, in the widgets' font over the slot's inner width.
    auto linesOf = [&](const std::wstring& text) {
        HDC screen = GetDC(nullptr);
        HGDIOBJ old = SelectObject(screen, PlvTheme::BaseFont(Dpi));
        const int height = WrappedHeight(screen, text, PaneWidth - 4 * m, line);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);
        return height / line;
    };
    const std::wstring one = L"No room for The calendar of the house by the lake, with the school's holidays";
    const std::wstring both = one + L", Tokyo";
    ASSERT_EQ(linesOf(one), 2) << "the calendar's name alone wraps the note";
    ASSERT_LT(2 * line, clockH) << "the clock's room holds the note";
    struct Case {
        const char* name;
        int height;
        std::vector<std::wstring> drawn;
        std::wstring note;
        int noteLines;
    } cases[] = {
        {"two lines beside both clocks", PaneFor({clockH, clockH, 2 * line}), {clock1, clock2}, one, 2},
        // The clocks and one line would fit: the second line takes the second clock's room.
        {"one line beside both clocks", PaneFor({clockH, clockH, line}), {clock1}, both, linesOf(both)},
        // The calendar's name would be cut at the line's end: the clock is named, the rest marked.
        {"one line alone", PaneFor({line}), {}, L"No room for Clock, ...", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoomNote note;
        EXPECT_EQ(SlotIds(LayoutSide(0, {0, 0, PaneWidth, c.height}, Dpi, &note)), c.drawn);
        EXPECT_EQ(note.text, c.note);
        EXPECT_EQ(note.rect.bottom - note.rect.top, c.noteLines * line);
        EXPECT_LE(note.rect.bottom, c.height - m / 2);
    }
}

// The pane draws the note where the layout put it, in the pane's own coordinates; the widget it names is
// among the entries of the panes' menus.
TEST_F(WidgetsRoom, ThePaneDrawsTheNoteWhereTheLayoutPutIt)
{
    Add(KindClock, 0);
    TallCalendar(0);
    DropCaches();
    RebuildLive();
    PaneOf(0).area = {20, 40, 20 + PaneWidth, 40 + PaneFor({HeightOf(SideList(0)[0].id), LineHeight(Dpi)})};
    RelayoutPane(PaneOf(0));
    ASSERT_EQ(PaneOf(0).slots.size(), 1u);
    ASSERT_EQ(PaneOf(0).note.text, L"No room for Calendar");
    std::vector<DrawnLine> lines;
    SetLineRecorder([&](const DrawnLine& line) { lines.push_back(line); });
    HDC screen = GetDC(nullptr);
    PaintPane(PaneOf(0), screen);
    ReleaseDC(nullptr, screen);
    SetLineRecorder(nullptr);
    RECT expected = PaneOf(0).note.rect;
    OffsetRect(&expected, -20, -40);
    const auto drawn =
        std::find_if(lines.begin(), lines.end(), [](const DrawnLine& l) { return l.text == L"No room for Calendar"; });
    ASSERT_NE(drawn, lines.end());
    EXPECT_EQ(drawn->rect.top, expected.top);
    EXPECT_EQ(drawn->rect.left, expected.left);
    EXPECT_EQ(Ids(UndrawnEntries(0)), (std::vector<std::wstring>{SideList(0)[1].id}));
}

// A note with more names than its pane's lines hold names the first ones whole and marks the rest with
// "...", in each language: the pane draws exactly the note's lines, one a line height, each within the
// width, and a name never ends at the pane's edge half drawn. Where one line is all there is, one more name
// would not have fitted on it. The first row is the pane on which "No room for Calendar, News" used to
// stand for Calendar and News Feeds.
TEST_F(WidgetsRoom, ANoteTooLongForItsLinesEndsAtANamesEndWithAnEllipsis)
{
    for (int kind : {KindCalendar, KindFeeds, KindClock, KindWeather, KindSystem})
        Add(kind, 0);
    ASSERT_TRUE(SetSetting(SideList(0)[1].id, L"Feed1", L"https://example.org/news.xml")); // its headlines' lines
    DropCaches();
    RebuildLive();
    const int line = LineHeight(Dpi), m = Margin();
    struct Restore {
        ~Restore() { PlvLang::UseForTests(0); }
    } restore;
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    HGDIOBJ font = SelectObject(screen, PlvTheme::BaseFont(Dpi));
    auto widthOf = [&](const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(screen, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    };
    // The note naming the first count of the titles, "..." standing for the rest.
    auto noteOf = [](const std::vector<std::wstring>& titles, size_t count) {
        std::wstring list;
        for (size_t i = 0; i < count; i++)
            list += (i == 0 ? L"" : L", ") + titles[i];
        if (count < titles.size())
            list += count == 0 ? L"..." : L", ...";
        return PlvLang::Format(L"No room for %1", list);
    };
    const int cutWidth = widthOf(L"No room for Calendar, News") + 4 * m;
    ASSERT_GT(widthOf(L"No room for Calendar, News Feeds") + 4 * m, cutWidth);
    ASSERT_LE(widthOf(L"No room for Calendar, ...") + 4 * m, cutWidth);
    struct Row {
        const wchar_t* language;
        int width;
        size_t lines; // the lines the pane holds
        const wchar_t* exact;
    };
    std::vector<Row> rows = {{L"en", cutWidth, 1, L"No room for Calendar, ..."}};
    // The left pane at its least width.
    for (const wchar_t* language : {L"en", L"de", L"ru", L"pl", L"ja"})
        for (size_t lines : {1u, 2u, 3u})
            rows.push_back({language, MinWidth(0, Dpi), lines, nullptr});
    int cut = 0, whole = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(PlvTestSupport::Printable(row.language) + " " + std::to_string(row.width) + " px, " +
                     std::to_string(row.lines) + " lines");
        PlvLang::UseForTests(static_cast<unsigned>(PlvLang::IndexOfCode(row.language)));
        const int height = m + static_cast<int>(row.lines) * line + m / 2;
        std::vector<std::wstring> titles;
        for (const ListEntry& entry : SideList(0)) {
            ASSERT_GT(HeightOf(entry.id), height) << "no widget fits";
            titles.push_back(TitleOf(entry));
        }
        Pane& pane = PaneOf(0);
        pane.area = {0, 0, row.width, height};
        RelayoutPane(pane);
        ASSERT_TRUE(pane.slots.empty());
        const RoomNote& note = pane.note;
        size_t named = titles.size() + 1;
        for (size_t count = 0; count <= titles.size(); count++) {
            if (note.text == noteOf(titles, count))
                named = count;
        }
        ASSERT_LE(named, titles.size()) << "whole names in list order: " << PlvTestSupport::Printable(note.text);
        if (row.exact) {
            EXPECT_EQ(note.text, row.exact);
        }
        (named < titles.size() ? cut : whole)++;
        if (row.lines == 1 && named < titles.size()) {
            EXPECT_GT(widthOf(noteOf(titles, named + 1)), row.width - 4 * m) << "the next name would fit the line";
        }

        std::vector<DrawnLine> drawn;
        SetLineRecorder([&](const DrawnLine& l) { drawn.push_back(l); });
        PaintPane(pane, screen);
        SetLineRecorder(nullptr);
        ASSERT_EQ(drawn.size(), note.lines.size()) << "the note alone";
        ASSERT_LE(drawn.size(), row.lines);
        EXPECT_EQ(note.rect.bottom - note.rect.top, static_cast<LONG>(drawn.size()) * line);
        std::wstring joined;
        for (size_t i = 0; i < drawn.size(); i++) {
            SCOPED_TRACE(PlvTestSupport::Printable(drawn[i].text));
            EXPECT_EQ(drawn[i].text, note.lines[i]);
            EXPECT_EQ(drawn[i].rect.top, note.rect.top + static_cast<LONG>(i) * line);
            EXPECT_EQ(drawn[i].rect.bottom - drawn[i].rect.top, line);
            EXPECT_LE(widthOf(drawn[i].text), row.width - 4 * m) << "within the pane";
            joined += (i == 0 ? L"" : L" ") + drawn[i].text;
        }
        EXPECT_EQ(joined, note.text) << "the note as drawn";
    }
    SelectObject(screen, font);
    ReleaseDC(nullptr, screen);
    EXPECT_GE(cut, 6) << "notes cut in every language";
    EXPECT_GE(whole, 5) << "and whole where the lines hold them";
}

// The left pane shows nothing when its only widget is too tall; that widget is listed by name in the
// right pane's menu (and the menus of the title band take the same entries), whose Move entry brings
// it over.
TEST_F(WidgetsRoom, AWidgetThatFoundNoRoomIsReachedFromTheOtherPanesMenu)
{
    const std::wstring tall = TallCalendar(0);
    ASSERT_TRUE(SetSetting(tall, L"Name", L"Work & Home"));
    Add(KindClock, 1);
    DropCaches();
    RebuildLive();
    PaneOf(0).area = {0, 0, PaneWidth, 100};
    PaneOf(1).area = {400, 0, 400 + PaneWidth, 3000};
    RelayoutPane(PaneOf(0));
    RelayoutPane(PaneOf(1));
    ASSERT_TRUE(PaneOf(0).slots.empty());
    ASSERT_EQ(PaneOf(1).slots.size(), 1u);
    EXPECT_EQ(Ids(UndrawnEntries(1)), (std::vector<std::wstring>{tall}));

    HMENU menu = BuildMenu(PaneOf(1), 0, -1);
    ASSERT_NE(menu, nullptr);
    HMENU sub = nullptr;
    for (int i = 0; i < GetMenuItemCount(menu) && !sub; i++) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        if (std::wstring(text) == L"Work && Home (not shown: no room)")
            sub = GetSubMenu(menu, i);
    }
    ASSERT_NE(sub, nullptr) << "the undrawn calendar by its name, its & kept a character, and why it is here";
    ASSERT_EQ(GetMenuItemCount(sub), 3);
    wchar_t move[64] = {};
    GetMenuStringW(sub, 1, move, 64, MF_BYPOSITION);
    EXPECT_STREQ(move, L"Move to the Ri&ght Panel");
    const UINT moveId = GetMenuItemID(sub, 1);
    DestroyMenu(menu);

    RunPaneCommand(PaneOf(1), 0, -1, moveId);
    EXPECT_EQ(Ids(SideList(1)).front(), tall) << "moved to the right pane, first so that it is seen";
    EXPECT_TRUE(SideList(0).empty());

    // The same entries under another base, as the title band's File menu has them.
    ASSERT_TRUE(MoveWidget(tall, 0, 0));
    RebuildLive();
    RelayoutPane(PaneOf(0));
    RelayoutPane(PaneOf(1));
    HMENU file = CreatePopupMenu();
    ASSERT_EQ(AppendUndrawnMenu(file, 510, UndrawnEntries(1)), 1u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(file, 0), 1), 511u);
    DestroyMenu(file);
    EXPECT_FALSE(RunUndrawnCommand(509, 510, 1));
    EXPECT_FALSE(RunUndrawnCommand(510 + UndrawnIdCount, 510, 1));
    EXPECT_TRUE(RunUndrawnCommand(511, 510, 1));
    EXPECT_EQ(Ids(SideList(1)).front(), tall);
}

// A side listed past what a pane can ever show, as an older version or a hand left it: its widgets give way
// to the note that would name them all, as on any side whose note cannot be whole; the note names them as
// far as its lines hold and marks the rest, those past the bound come last among the menus' widgets without
// room, and no record is made of them.
TEST_F(WidgetsRoom, ASideListedPastWhatAPaneCanShowNamesItsWidgetsAndMarksTheRest)
{
    const int most = static_cast<int>(MostInPane);
    std::vector<std::wstring> lines;
    for (int i = 0; i < most + 2; i++)
        lines.push_back(L"w" + std::to_wstring(i) + L"\tclock\tleft");
    lines.push_back(L"r1\tclock\tright");
    StoreList(lines);
    RebuildLive();
    const std::wstring past = L"w" + std::to_wstring(most + 1);
    EXPECT_EQ(FindLive(past), nullptr) << "no record is made of a widget past the bound";
    EXPECT_EQ(SideList(0).size(), static_cast<size_t>(most));

    RoomNote note;
    EXPECT_TRUE(SlotIds(LayoutSide(0, {0, 0, PaneWidth, 1000}, Dpi, &note)).empty());
    EXPECT_EQ(note.text.rfind(L"No room for Clock, Clock", 0), 0u) << PlvTestSupport::Printable(note.text);
    EXPECT_EQ(note.text.substr(note.text.size() - 5), L", ...") << PlvTestSupport::Printable(note.text);
    EXPECT_EQ(note.lines.size(), static_cast<size_t>((1000 - Margin() - Margin() / 2) / LineHeight(Dpi)))
        << "as many lines as the pane holds";

    PaneOf(0).area = {0, 0, PaneWidth, 1000};
    RelayoutPane(PaneOf(0));
    const std::vector<ListEntry> undrawn = UndrawnEntries(0);
    ASSERT_EQ(undrawn.size(), static_cast<size_t>(most + 3));
    EXPECT_EQ(undrawn[static_cast<size_t>(most)].id, L"w" + std::to_wstring(most)) << "the left side's, in list order";
    EXPECT_EQ(undrawn[static_cast<size_t>(most) + 1].id, past);
    EXPECT_EQ(undrawn.back().id, L"r1") << "then the other side's";
}

// Each row lays widgets, gives each side a pane as tall as the work area would, makes one change
// through the panes' own commands and expects the box (or none) and what the store then holds.
TEST_F(WidgetsRoom, AChangeIsKeptUnlessItLeavesAWidgetWithoutRoomThatHadIt)
{
    struct Case {
        const char* name;
        std::function<void()> lay;   // lays the widgets and the room (UseRoom)
        std::function<void()> act;   // the change
        bool answer;                 // OK (true) or Cancel to a box with a choice
        std::wstring box;            // the box's text, empty for none
        bool choice;
        std::function<void()> check; // what the store holds afterwards
    };
    static int dialogs = 0;
    auto settingsOf = [](int slot) { RunPaneCommand(PaneOf(1), slot, -1, CmdSettings); };
    const Case cases[] = {
        {"a clock added while a calendar on the other side never fits",
         [] {
             TallCalendar(0);
             const int clockH = HeightOf(Add(KindClock, 1));
             UseRoom(PaneFor({clockH}), PaneFor({clockH, clockH}));
         },
         [] { RunPaneCommand(PaneOf(1), -1, -1, CmdAddBase + KindClock); }, false, L"", false,
         [] { EXPECT_EQ(SideList(1).size(), 2u); }},
        {"a calendar added where it does not fit",
         [] {
             const int clockH = HeightOf(Add(KindClock, 1));
             UseRoom(0, PaneFor({clockH, clockH}));
         },
         [] { RunPaneCommand(PaneOf(1), -1, -1, CmdAddBase + KindCalendar); }, false,
         Box(L"The widget \"Calendar\" was not added.", L"Calendar"), false,
         [] { EXPECT_EQ(SideList(1).size(), 1u) << "taken out again"; }},
        // The timer before it gives way to the note that would name the calendar: the box names the
        // calendar the user added, not the timer that was first in the list to lose its room.
        {"a calendar added after widgets whose last then gives way to the note",
         [] {
             const int clockH = HeightOf(Add(KindClock, 1));
             const int timerH = HeightOf(Add(KindTimer, 1));
             UseRoom(0, PaneFor({clockH, timerH}));
         },
         [] { RunPaneCommand(PaneOf(1), -1, -1, CmdAddBase + KindCalendar); }, false,
         Box(L"The widget \"Calendar\" was not added.", L"Calendar"), false,
         [] { EXPECT_EQ(SideList(1).size(), 2u) << "taken out again"; }},
        // A calendar that never fits and a calculator under it, the note naming the calendar on one line:
        // a timer added after them does not fit, the note that would name it too takes a second line, the
        // calculator gives way to it and the smaller timer takes the calculator's room. The timer was not
        // added, and what it would have pushed out is the calculator.
        {"a timer added that takes the room of the calculator before it",
         [] {
             const std::wstring family = TallCalendar(1);
             ASSERT_TRUE(SetSetting(family, L"Name", NameFillingANoteLine()));
             const int calculatorH = HeightOf(Add(KindCalc, 1));
             DropCaches();
             ASSERT_LE(HeightWith(Settings(), KindTimer), calculatorH - LineHeight(Dpi)) << "the timer is smaller";
             UseRoom(0, PaneFor({calculatorH}) + Margin() / 2 + LineHeight(Dpi));
             ASSERT_EQ(Room::Undrawable(), std::vector<std::wstring>{family}) << "the calculator is drawn";
         },
         [] { RunPaneCommand(PaneOf(1), -1, -1, CmdAddBase + KindTimer); }, false,
         Box(L"The widget \"Timer\" was not added.", L"Calculator"), false,
         [] { EXPECT_EQ(SideList(1).size(), 2u) << "taken out again"; }},
        // The calendar still fits with its twenty lines; the two clocks after it do not.
        {"a calendar made taller that pushes the two clocks after it out",
         [] {
             const std::wstring calendar = Add(KindCalendar, 1);
             const std::wstring tokyo = Add(KindClock, 1);
             const std::wstring oslo = Add(KindClock, 1);
             ASSERT_TRUE(SetSetting(tokyo, L"Name", L"Tokyo") && SetSetting(oslo, L"Name", L"Oslo"));
             DropCaches();
             Settings taller = ReadSettings(calendar);
             taller.Events = 20;
             const int room = PaneFor({HeightWith(taller, KindCalendar), LineHeight(Dpi)});
             ASSERT_LE(PaneFor({HeightOf(calendar), HeightOf(tokyo), HeightOf(oslo)}), room) << "all drawn before";
             ASSERT_GT(PaneFor({HeightWith(taller, KindCalendar), HeightOf(tokyo)}), room);
             UseRoom(0, room);
             dialogs = 0;
             SetSettingsDialog([](HWND, int, Settings& settings) {
                 settings.Events = 20;
                 return ++dialogs == 1;
             });
         },
         [=] { settingsOf(0); }, false,
         Box(L"The settings of the widget \"Calendar\" were not saved.", L"Tokyo, Oslo", true, true), true,
         [] { EXPECT_NE(ReadSettings(SideList(1)[0].id).Events, 20); }},
        {"the weather made smaller while a calendar never fits",
         [] {
             TallCalendar(0);
             const std::wstring weather = Add(KindWeather, 1);
             ASSERT_TRUE(SetSetting(weather, L"WeatherLat", L"59.9100") && SetSetting(weather, L"WeatherLon", L"10.7500"));
             DropCaches();
             UseRoom(0, PaneFor({HeightOf(weather)}));
             dialogs = 0;
             // OK once; were the box to come, its Cancel would find the dialog cancelled.
             SetSettingsDialog([](HWND, int, Settings& settings) {
                 settings.WeatherHours = false;
                 return ++dialogs == 1;
             });
         },
         [=] { settingsOf(0); }, false, L"", false,
         [] { EXPECT_FALSE(ReadSettings(SideList(1)[0].id).WeatherHours); }},
        {"a place for the weather that leaves the clock after it no room, taken back",
         [] {
             const std::wstring weather = Add(KindWeather, 1);
             const std::wstring clock = Add(KindClock, 1);
             const int room = PaneFor({HeightOf(weather), HeightOf(clock)});
             // With a place, one day and no hours the weather still fits, the clock below it no more.
             Settings placed = ReadSettings(weather);
             placed.WeatherLat = L"59.9100";
             placed.WeatherLon = L"10.7500";
             placed.WeatherDays = 1;
             placed.WeatherHours = false;
             const int placedH = HeightWith(placed, KindWeather);
             ASSERT_LE(PaneFor({placedH}), room);
             ASSERT_GT(PaneFor({placedH, HeightOf(clock)}) - Margin() / 2, room);
             UseRoom(0, room);
             dialogs = 0;
             // The first OK chooses a place; after the box the dialog comes back and is cancelled.
             SetSettingsDialog([](HWND, int, Settings& settings) {
                 settings.WeatherLat = L"59.9100";
                 settings.WeatherLon = L"10.7500";
                 settings.WeatherDays = 1;
                 settings.WeatherHours = false;
                 return ++dialogs == 1;
             });
         },
         [=] { settingsOf(0); }, false,
         Box(L"The settings of the widget \"Weather\" were not saved.", L"Clock", false, true), true,
         [] {
             EXPECT_EQ(dialogs, 2) << "Cancel in the box goes back to the dialog";
             EXPECT_TRUE(ReadSettings(SideList(1)[0].id).WeatherLat.empty()) << "nothing changed";
         }},
        {"a new countdown that leaves its timer no room",
         [] {
             const std::wstring timer = Add(KindTimer, 1);
             UseRoom(0, PaneFor({HeightOf(timer)}));
             SetCountdownDialog([](HWND, bool, Countdown& countdown) {
                 countdown.name = L"Kettle";
                 countdown.length = 180;
                 return true;
             });
         },
         [] { RunPaneCommand(PaneOf(1), 0, -1, KindMenuBase + MenuNewCountdown); }, false,
         Box(L"The countdown was not added to the widget \"Timer\".", L"Timer"), false,
         [] {
             EXPECT_TRUE(StoredCountdowns(SideList(1)[0].id).empty());
             EXPECT_TRUE(FindLive(SideList(1)[0].id)->settings.countdowns.empty());
         }},
        {"a place chosen from the weather's prompt, kept with OK",
         [] {
             const std::wstring weather = Add(KindWeather, 1);
             UseRoom(0, PaneFor({HeightOf(weather)}));
             dialogs = 0;
             SetSettingsDialog([](HWND, int, Settings& settings) {
                 settings.WeatherLat = L"59.9100";
                 settings.WeatherLon = L"10.7500";
                 return ++dialogs == 1;
             });
         },
         [] {
             Row prompt;
             prompt.code = RowSettingsPrompt;
             std::shared_ptr<Live> live = FindLive(SideList(1)[0].id);
             ASSERT_TRUE(live);
             (void)Click(nullptr, *live, &prompt);
         },
         true, Box(L"The settings of the widget \"Weather\" were not saved.", L"Weather", false, true), true, [] { EXPECT_EQ(ReadSettings(SideList(1)[0].id).WeatherLat, L"59.9100"); }},
        {"a widget without room moved to a side where it finds none either",
         [] {
             TallCalendar(0);
             const int clockH = HeightOf(Add(KindClock, 1));
             UseRoom(PaneFor({clockH}), PaneFor({clockH, LineHeight(Dpi)}));
         },
         [] { RunUndrawnCommand(510 + 1, 510, 1); }, false, L"", false,
         [] { EXPECT_EQ(SideList(1).size(), 2u) << "it was no better placed before"; }},
        // Left out there too, it would leave the clock only the room of the note that names it.
        {"a widget without room moved to a side whose widget then gives way to the note",
         [] {
             TallCalendar(0);
             const int clockH = HeightOf(Add(KindClock, 1));
             UseRoom(PaneFor({clockH}), PaneFor({clockH}));
         },
         [] { RunUndrawnCommand(510 + 1, 510, 1); }, false, Box(L"The widget \"Calendar\" was not moved.", L"Clock"),
         false,
         [] { EXPECT_EQ(SideList(1).size(), 1u) << "moved back"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        SetNoRoomBox(NoRoomBoxes::Show);
        NoRoomBoxes::texts.clear();
        NoRoomBoxes::choices.clear();
        NoRoomBoxes::answer = c.answer;
        ASSERT_NO_FATAL_FAILURE(c.lay());
        DropCaches();
        LayOutPanes();
        // The panes as the window has them: each side as tall as its room.
        for (int side = 0; side < 2; side++) {
            PaneOf(side).area = {0, 0, PaneWidth, Room::height[side]};
            RelayoutPane(PaneOf(side));
        }
        ASSERT_NO_FATAL_FAILURE(c.act());
        if (c.box.empty()) {
            EXPECT_TRUE(NoRoomBoxes::texts.empty()) << PlvTestSupport::Printable(NoRoomBoxes::texts.empty() ? L"" : NoRoomBoxes::texts[0]);
        } else {
            ASSERT_EQ(NoRoomBoxes::texts.size(), 1u);
            EXPECT_EQ(NoRoomBoxes::texts[0], c.box);
            EXPECT_EQ(NoRoomBoxes::choices[0], c.choice);
        }
        DropCaches();
        c.check();
    }
}

} // namespace
