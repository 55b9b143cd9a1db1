/*
 * Runs the "-test widgets" commands and holds the helpers they share with the other command files.
 * Widgets picks the first table row whose word and word count fit and calls its handler with the
 * words, the command itself being args[0]. A handler checks its words, calls the widget code,
 * prints key=value lines and returns 0 or 1, or the usage when the words are wrong. COM is started
 * around the handler, which the PNG writer relies on. Layout and render first set process-wide
 * state such as language, theme and backgrounds, and only then measure or paint.
 */
#include "diagnostics/WidgetsCommands.h"

#include "app/MainLayout.h"
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "diagnostics/ShellCommands.h"
#include "listview/LeftPanel.h"
#include "listview/Metrics.h"
#include "panels/WinFolders.h"
#include "widgets/ui/Kinds.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>

namespace PlvTest {

namespace {

using namespace PlvWidgets;

// Returns a temporary, so a c_str() taken from it holds only until the end of the statement, which
// is long enough for the Print calls here.
std::string A(const std::wstring& text)
{
    return Ascii(text);
}

// The widgets the panes can show with their settings; those listed past what a pane can show by
// their list lines alone, as the menu reads nothing else of them.
int List(Args&)
{
    // The counts come from the whole list, the detailed dumps from the entries that ReadList
    // gives, and the short lines from those left out.
    const std::vector<ListEntry> whole = WholeList();
    const std::vector<ListEntry> entries = ReadList();
    const std::vector<ListEntry> leftOut = LeftOut();
    // Only side 0 is counted. The right figure is the remainder, so an entry with any other side
    // value counts as right.
    const auto left = std::count_if(whole.begin(), whole.end(), [](const ListEntry& entry) { return entry.side == 0; });
    Print("count=%d left=%d right=%d", static_cast<int>(whole.size()), static_cast<int>(left),
          static_cast<int>(whole.size()) - static_cast<int>(left));
    for (size_t i = 0; i < entries.size(); i++)
        DumpWidget(static_cast<int>(i), entries[i]);
    // Without left out widgets the leftout line is not printed at all, rather than printed with 0.
    if (leftOut.empty())
        return 0;
    Print("leftout=%d most=%d", static_cast<int>(leftOut.size()), static_cast<int>(MostInPane));
    for (size_t i = 0; i < leftOut.size(); i++)
        Print("leftout%d id=%s kind=%s place=%s", static_cast<int>(i + 1), A(leftOut[i].id).c_str(),
              A(KindName(leftOut[i].kind)).c_str(), A(SideName(leftOut[i].side)).c_str());
    return 0;
}

int Kinds(Args&)
{
    for (int kind = 0; kind < KindCount; kind++)
        Print("kind=%s name=%s", A(KindName(kind)).c_str(), A(KindDisplayName(kind)).c_str());
    return 0;
}

int Add(Args& args)
{
    // The position stays -1 when the optional fourth word is missing, and AddWidget gets it in
    // that form.
    int kind = 0, side = 0, at = -1;
    if (!KindFromName(args[1], kind) || !SideFromName(args[2], side) || (args.size() > 3 && !ParseInt(args[3], at)))
        return Usage();
    // An empty id is the sign of failure; it gives add=0 and exit code 1.
    std::wstring id = AddWidget(kind, side, at);
    Print("add=%d id=%s", id.empty() ? 0 : 1, A(id).c_str());
    return id.empty() ? 1 : 0;
}

int Remove(Args& args)
{
    bool ok = RemoveWidget(args[1]);
    Print("remove=%d", ok ? 1 : 0);
    return ok ? 0 : 1;
}

// Unlike add, the position is required here: the table accepts exactly four words, so args[3] is
// there to read.
int Move(Args& args)
{
    int side = 0, at = 0;
    if (!SideFromName(args[2], side) || !ParseInt(args[3], at))
        return Usage();
    bool ok = MoveWidget(args[1], side, at);
    Print("move=%d", ok ? 1 : 0);
    return ok ? 0 : 1;
}

int Set(Args& args)
{
    bool ok = SetSetting(args[1], args[2], args[3]);
    Print("set=%d", ok ? 1 : 0);
    return ok ? 0 : 1;
}

// Adds one countdown to a timer widget. The widget must exist and be of the timer kind, and the
// length must lie between 1 and MaxCountdownSeconds; otherwise nothing is written and the usage is
// shown.
int AddCountdown(Args& args)
{
    ListEntry entry;
    int seconds = 0;
    const std::wstring name = args[2];
    // A name with a TAB or a length above the longest countdown would be written and then lost at the next read.
    if (!FindEntry(args[1], entry) || entry.kind != KindTimer || !ParseInt(args[3], seconds) || seconds <= 0 ||
        seconds > MaxCountdownSeconds || name.find(L'\t') != std::wstring::npos)
        return Usage();
    // The stored countdowns are read first because WriteCountdowns is given the whole list;
    // passing the new one alone would leave the earlier ones out.
    Settings settings = ReadSettings(entry.id);
    Countdown countdown;
    countdown.name = name;
    countdown.length = seconds;
    // Starts with the full length still to run: a countdown of 90 seconds has both length and left
    // at 90.
    countdown.left = seconds;
    settings.countdowns.push_back(countdown);
    bool ok = WriteCountdowns(entry.id, settings.countdowns);
    Print("countdown=%d", ok ? 1 : 0);
    return ok ? 0 : 1;
}

int Reset(Args&)
{
    bool ok = DeleteAll();
    Print("reset=%d", ok ? 1 : 0);
    return ok ? 0 : 1;
}

int Need(Args& args)
{
    // The DPI is 96, Windows' 100 percent scale, unless a fourth word gives another.
    int side = 0, width = 0, dpi = 96;
    if (!SideFromName(args[1], side) || !ParseInt(args[2], width) || (args.size() > 3 && !ParseInt(args[3], dpi)))
        return Usage();
    Print("need=%d minwidth=%d autowidth=%d", NeededHeight(side, width, dpi), MinWidth(side, dpi), AutoWidth(dpi));
    return 0;
}

// The note under a pane's widgets as the pane draws it: "No room for" and the widgets left out (those its
// lines hold, and "..." for the rest), or nothing.
void PrintNote(const char* key, const RoomNote& note)
{
    // The empty rectangle decides, not the text: with no area to draw in, the key is printed with
    // nothing after it, whatever the text holds.
    Print("%s=%s", key, EscapeText(IsRectEmpty(&note.rect) ? std::wstring() : note.text).c_str());
}

// Computes the menu's layout for a given size without showing a window, then prints the rectangles
// of the right pane and of the left one. Each pane's widgets are placed by LayoutSide inside the
// area the layout leaves them.
int Layout(Args& args)
{
    int width = 0, height = 0, dpi = 96, language = 0;
    if (!ParseSide(args[1], width) || !ParseSide(args[2], height))
        return Usage();
    // After the size: the DPI, the language the notes are told in (a code), or both in that order.
    size_t next = 3;
    // A word that is no positive number is not consumed here and is offered to the language test
    // next. In "layout 400 900 de" the DPI stays 96 and "de" is looked up as a code.
    if (next < args.size() && ParsePositive(args[next], dpi))
        next++;
    // An unknown code gives a negative index and leaves next where it is, so the test below ends
    // in the usage. The cast to unsigned further down therefore never sees a negative value.
    if (next < args.size() && (language = PlvLang::IndexOfCode(args[next])) >= 0)
        next++;
    if (next < args.size())
        return Usage();
    PlvLang::UseForTests(static_cast<unsigned>(language));
    // The weather as tall as the menu shows it: with the forecast its cache holds.
    RebuildLive();
    ReadCachedForecasts();
    MainLayout::Inputs inputs = MainLayout::ReadInputs(dpi);
    MainLayout layout = MainLayout::Compute(width, height, dpi, -1, nullptr, -1, -1, inputs);
    // Whether the menu keeps a right column, also when this width leaves it no room.
    Print("rightpanel=%d recentpx=%d widgetspx=%d", MainWindow::HasRightColumn() ? 1 : 0, layout.RightWidth,
          layout.WidgetsHeight);
    PrintRect("widgetsr", layout.Widgets);
    PrintRect("barw", layout.WidgetsSplitter);
    PrintRect("barwhit", layout.WidgetsSplitterHit);
    PrintRect("barwtext", layout.RecentTitle);
    // A mark without width is skipped, so there can be fewer than three handlew lines. The number
    // in the label is the mark's own index, not a running count.
    for (int i = 0; i < 3; i++) {
        if (layout.WidgetsSplitterMarks[i].right - layout.WidgetsSplitterMarks[i].left > 0) {
            char label[16];
            snprintf(label, sizeof(label), "handlew%d", i);
            PrintRect(label, layout.WidgetsSplitterMarks[i]);
        }
    }
    PrintRect("recentlist", layout.Recent);
    PrintRect("left", layout.LeftColumn);
    RoomNote note;
    // The cells are the widgets that got a place, while "of" counts the side's whole list: 3 of 5
    // means that two were not placed.
    std::vector<Slot> right = LayoutSide(1, layout.Widgets, dpi, &note);
    Print("rightcells=%d of %d", static_cast<int>(right.size()), static_cast<int>(SideList(1).size()));
    for (const Slot& slot : right) {
        Print("cell id=%s", A(slot.id).c_str());
        PrintRect("  rc", slot.whole);
        PrintRect("  title", slot.title);
        PrintRect("  body", slot.body);
    }
    PrintNote("note", note);
    Print("leftneed=%d", NeededHeight(0, layout.LeftColumn.right - layout.LeftColumn.left, dpi));
    // One row for each child of the folder root: 4 children with rows of 30 pixels ask for a band
    // of 120.
    const int bandHeight = static_cast<int>(PlvWinFolders::BuildRoot().children.size()) * PlvList::RowHeight(dpi);
    RECT upper{}, folders{}, user{}, band{};
    // Order matters: the folders band is cut from the left list first, and only the upper part
    // that remains is split into the user's area and the widgets band.
    PlvList::SplitFoldersBand(layout.LeftList, dpi, bandHeight, upper, folders);
    PlvList::SplitWidgetsArea(upper, dpi, user, band);
    std::vector<Slot> left = LayoutSide(0, band, dpi, &note);
    Print("leftband=%d leftcells=%d of %d userh=%d", static_cast<int>(band.bottom - band.top),
          static_cast<int>(left.size()), static_cast<int>(SideList(0).size()), static_cast<int>(user.bottom - user.top));
    PrintRect("leftbandr", band);
    for (const Slot& slot : left) {
        Print("leftcell id=%s", A(slot.id).c_str());
        PrintRect("  rc", slot.whole);
    }
    PrintNote("leftnote", note);
    return 0;
}

// A key that TimeInZone cannot resolve prints as "?", so the line keeps its now= field.
std::string ZoneNow(const std::wstring& key)
{
    SYSTEMTIME now{};
    return TimeInZone(key, now) ? FormatTime(now) : std::string("?");
}

int Zones(Args&)
{
    std::vector<std::pair<std::wstring, std::wstring>> zones = ListTimeZones();
    Print("zones=%d", static_cast<int>(zones.size()));
    for (const auto& [key, display] : zones) {
        // The count covers the full list, but just these three zones get a line. They are matched
        // by key, as Windows translates the display names and not the keys.
        if (key == L"Romance Standard Time" || key == L"Eastern Standard Time" || key == L"Tokyo Standard Time")
            Print("zone key=%s display=%s now=%s", A(key).c_str(), A(display).c_str(), ZoneNow(key).c_str());
    }
    return 0;
}

// Paints one side's widgets into a bitmap in memory and saves it as a PNG. The words are side,
// width, height, path and an optional DPI; width and height must each be 50 to 4000.
int Render(Args& args)
{
    int side = 0, width = 0, height = 0, dpi = 96;
    if (!SideFromName(args[1], side) || !ParseInt(args[2], width) || !ParseInt(args[3], height) || width < 50 ||
        width > 4000 || height < 50 || height > 4000 || (args.size() > 5 && !ParseInt(args[5], dpi)))
        return Usage();
    // The stored theme, font size and pictures are applied before the snapshot is painted, since
    // it would otherwise not show the user's settings. Index 0 is the window's picture and 1 the
    // widgets'; Resize follows once both are chosen.
    PlvTheme::SetThemeSetting(PlvTheme::ReadTheme());
    (void)PlvTheme::SetFontSizeSetting(PlvTheme::ReadFontSize()); // an unusable size keeps the default
    (void)PlvBackgrounds::Apply(PlvBackgrounds::ReadWindowSource(), 0); // without a picture the plain colours paint
    (void)PlvBackgrounds::Apply(PlvBackgrounds::ReadWidgetsSource(), 1);
    (void)PlvBackgrounds::Resize(width, height, dpi, false);
    HDC screen = GetDC(nullptr);
    // The screen's DC serves only as the model for the memory DC and is given back at once. If no
    // memory DC can be made, no bitmap is created either, and the command reports render=0.
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    void* bits = nullptr;
    HBITMAP bitmap = dc ? PlvApp::NewDib(width, height, &bits) : nullptr;
    bool cells = false, written = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        cells = RenderSnapshot(side, width, height, dpi, dc);
        // The bitmap leaves the DC before it is encoded and deleted: GDI does not delete a bitmap
        // that is still selected into a DC.
        SelectObject(dc, old);
        written = WritePng(bitmap, width, height, args[4]);
        DeleteObject(bitmap);
    }
    if (dc)
        DeleteDC(dc);
    // The exit code follows the file alone. A picture that was written with cells=0 still counts
    // as success.
    Print("render=%d cells=%d", written ? 1 : 0, cells ? 1 : 0);
    return written ? 0 : 1;
}

// Processor and network figures are differences between two samples, so the command sleeps half a
// second between them. Memory, drives and battery are read once.
void SystemData()
{
    const CounterSample before = SampleCounters();
    Sleep(500);
    const CounterSample now = SampleCounters();
    // Idle time is taken as part of the kernel time, so kernel plus user is the whole. With deltas
    // of kernel 350, user 150 and idle 300, the total is 500, busy is 200 and cpu=40.
    const uint64_t total = (now.kernel - before.kernel) + (now.user - before.user);
    // The values are unsigned: without the min, an idle delta above the total would wrap round to
    // a huge busy time.
    const uint64_t busy = total - std::min(now.idle - before.idle, total);
    Print("cpu=%d", total == 0 ? 0 : static_cast<int>(busy * 100 / total));
    uint64_t memoryTotal = 0, available = 0;
    // When the call fails both figures are set to 0, so the line shows zero used of zero instead
    // of half-filled values.
    if (!CurrentSystemCalls().memory(memoryTotal, available))
        memoryTotal = available = 0;
    Print("memory used=%s total=%s", A(ByteSizeText(memoryTotal - std::min(available, memoryTotal))).c_str(),
          A(ByteSizeText(memoryTotal)).c_str());
    // Half a second apart: the deltas doubled are bytes per second; a counter that fell gives 0.
    const double in = 2.0 * static_cast<double>(now.received - std::min(before.received, now.received));
    // Sent bytes going from 10000 to 14000 give 8000 a second. Going from 14000 to 10000, the min
    // picks 10000 and the difference is 0 instead of wrapping.
    const double out = 2.0 * static_cast<double>(now.sent - std::min(before.sent, now.sent));
    Print("netin=%s netout=%s", A(RateText(in)).c_str(), A(RateText(out)).c_str());
    for (const DriveInfo& drive : FixedDrives())
        Print("drive root=%s free=%s total=%s", A(drive.root).c_str(), A(ByteSizeText(drive.freeBytes)).c_str(),
              A(ByteSizeText(drive.totalBytes)).c_str());
    Print("battery=%d drivecount=%d", HasBattery() ? 1 : 0, FixedDriveCount());
}

// Goes through a running day number, so the ends of months and years need no special care: 20
// January plus 31 days is 20 February.
SYSTEMTIME DaysFromToday(int days)
{
    SYSTEMTIME today{};
    GetLocalTime(&today);
    return DateOfDayNumber(DayNumberFromDate(today.wYear, today.wMonth, today.wDay) + days);
}

// Moves the local date and time by whole days and keeps the time of day. The sum is done on the
// local clock value with no zone conversion, so a change to or from summer time does not shift the
// hour.
SYSTEMTIME LocalNowPlusDays(int days)
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME time{};
    SystemTimeToFileTime(&now, &time);
    // A FILETIME counts units of 100 nanoseconds, and the factor is one day of them: 86400 seconds
    // times 10000000. A negative day count also works, as the unsigned product and sum wrap round
    // to the right value.
    const uint64_t value = ((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) +
                           static_cast<uint64_t>(days) * 864000000000ull;
    time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    SYSTEMTIME later{};
    FileTimeToSystemTime(&time, &later);
    return later;
}

int WinCal(Args& args)
{
    // Looks 31 days ahead unless a second word gives another number.
    int days = 31;
    if (args.size() > 1 && !ParseInt(args[1], days))
        return Usage();
    Settings settings; // a new calendar widget's: Windows' calendar on, no file or link
    bool started = true;
    const FetchResult result = FetchCalendarNow(settings, LocalNowPlusDays(0), LocalNowPlusDays(days), true, false,
                                                &started);
    int fixtures = 0;
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // the prefix. events= counts all entries, fixtures= just those that carry it.
    for (const PlvCalendar::Entry& entry : result.events)
        fixtures += entry.text.rfind(L"zz154", 0) == 0 ? 1 : 0;
    Print("events=%d fixtures=%d note=%s", static_cast<int>(result.events.size()), fixtures, A(result.note).c_str());
    // The exit code tells only whether the fetch could be started. A fetch that started and found
    // no events, or came back with a note, still gives 0.
    return started ? 0 : 1;
}

// Reads the same calendar three times, the last time with force on, so that the printed lines can
// be compared. Returns false at the first read that could not be started and skips the rest.
bool CalendarData(const Settings& settings)
{
    // Fixed once before the loop, so all three reads ask for the same days even if midnight passes
    // between them.
    const SYSTEMTIME start = DaysFromToday(0), end = DaysFromToday(31);
    const struct {
        const char* label;
        bool force;
    } reads[] = {{"read1", false}, {"read2", false}, {"read3fresh", true}};
    for (const auto& read : reads) {
        bool started = true;
        const FetchResult result = FetchCalendarNow(settings, start, end, true, read.force, &started);
        Print("%s events=%d note=%s", read.label, static_cast<int>(result.events.size()), A(result.note).c_str());
        if (!started)
            return false;
        // The count above covers all events, but only those whose text begins with "zz" get a line
        // of their own.
        for (const PlvCalendar::Entry& entry : result.events) {
            if (entry.text.rfind(L"zz", 0) == 0)
                Print("event start=%s allday=%d text=%s", FormatTime(entry.start).c_str(), entry.allDay ? 1 : 0,
                      A(entry.text).c_str());
        }
    }
    return true;
}

// A wrong expression also exits with 0: ok= and error= tell the outcome, and value= is left blank
// so that no number is mistaken for a result.
int Calc(Args& args)
{
    double value = 0;
    std::wstring error;
    const bool ok = EvaluateExpression(args[1], value, &error);
    Print("ok=%d value=%s error=%s", ok ? 1 : 0, ok ? A(NumberText(value)).c_str() : "", A(error).c_str());
    return 0;
}

// Prints the live data behind one widget, chosen by its kind. Clock, system and calendar have data
// to show; another kind prints its kind line alone and exits with 0.
int Data(Args& args)
{
    ListEntry entry;
    if (!FindEntry(args[1], entry)) {
        Print("data=0");
        return 1;
    }
    Settings settings = ReadSettings(entry.id);
    Print("kind=%s", A(KindName(entry.kind)).c_str());
    if (entry.kind == KindClock) {
        const std::wstring* zones[] = {&settings.Zone1, &settings.Zone2, &settings.Zone3};
        for (int i = 0; i < 3; i++) {
            // An unset zone is skipped but the numbering stays that of the setting: with only the
            // first and third set, the lines are zone1 and zone3.
            if (!zones[i]->empty())
                Print("zone%d key=%s now=%s", i + 1, A(*zones[i]).c_str(), ZoneNow(*zones[i]).c_str());
        }
    } else if (entry.kind == KindSystem) {
        SystemData();
    } else if (entry.kind == KindCalendar && !CalendarData(settings)) {
        // Reached only for a calendar widget with a read that could not be started.
        return 1;
    }
    return 0;
}

// A word whose count does not fit is offered further down and ends in the usage when nothing takes it.
const WidgetsCommand Table[] = {
    {L"list", 1, 1, List},
    {L"kinds", 1, SIZE_MAX, Kinds},
    {L"add", 3, 4, Add},
    {L"remove", 2, 2, Remove},
    {L"move", 4, 4, Move},
    {L"set", 4, 4, Set},
    {L"countdown", 4, 4, AddCountdown},
    {L"reset", 1, 1, Reset},
    {L"need", 3, 4, Need},
    {L"layout", 3, 5, Layout},
    {L"calc", 2, 2, Calc},
    {L"ics", 2, 4, WidgetsIcs},
    {L"feed", 2, 2, WidgetsFeed},
    {L"fetch", 2, 2, WidgetsFetch},
    {L"wincal", 1, 2, WinCal},
    {L"zones", 1, 1, Zones},
    {L"render", 5, 6, Render},
    {L"weather", 2, SIZE_MAX, WidgetsWeather},
    {L"data", 2, 2, Data},
};

} // namespace

// Entry point of the widgets commands. With no words it acts as "list".
int Widgets(Args& args)
{
    static const wchar_t* const ListWord = L"list";
    // Works on a copy, so that adding the default word does not change the caller's arguments.
    Args own = args;
    if (own.empty())
        own.push_back(ListWord);
    // Each successful start must be matched by one CoUninitialize, also when COM was already
    // running on this thread in the same mode. A failed start, as with a different mode, must not
    // be matched, hence the test after the loop.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Keeps -1 as long as no row has taken the words; the last line turns that into the usage.
    int exitCode = -1;
    for (const WidgetsCommand& command : Table) {
        // The counts include the command word: "remove ID" is 2. Both word and count must fit
        // before a handler runs, and that is what lets the handlers index args up to their minimum
        // without checking.
        if (!IsWord(own.front(), command.word) || own.size() < command.minCount || own.size() > command.maxCount)
            continue;
        exitCode = command.handler(own);
        break;
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return exitCode < 0 ? Usage() : exitCode;
}

// Prints a line with what all widgets share, then the settings that belong to the widget's kind.
// The index counts from 0 and is printed from 1, so index 0 gives widget1.
void DumpWidget(int index, const ListEntry& entry)
{
    const Settings s = ReadSettings(entry.id);
    Print("widget%d id=%s kind=%s place=%s name=%s title=%s frame=%s", index + 1, A(entry.id).c_str(),
          A(KindName(entry.kind)).c_str(), A(SideName(entry.side)).c_str(), A(s.Name).c_str(), Bit(s.Title),
          Bit(s.Frame));
    switch (entry.kind) {
    case KindClock:
        Print("  seconds=%s date=%s zone1=%s label1=%s zone2=%s zone3=%s", Bit(s.Seconds), Bit(s.Date),
              A(s.Zone1).c_str(), A(s.Label1).c_str(), A(s.Zone2).c_str(), A(s.Zone3).c_str());
        break;
    case KindCalendar: {
        std::string sources;
        // The two arrays run in step, so that n picks the link and the name of the same slot. For
        // a link only "set" or nothing is printed, not the address; the name is given in full.
        const std::wstring* urls[] = {&s.IcsUrl1, &s.IcsUrl2, &s.IcsUrl3, &s.IcsUrl4, &s.IcsUrl5};
        const std::wstring* names[] = {&s.IcsName1, &s.IcsName2, &s.IcsName3, &s.IcsName4, &s.IcsName5};
        for (int n = 0; n < 5; n++) {
            sources += " ics" + std::to_string(n + 1) + "=" + (urls[n]->empty() ? "" : "set") + " name" +
                       std::to_string(n + 1) + "=" + A(*names[n]);
        }
        Print("  weeknumbers=%s windowscalendar=%s events=%d%s", Bit(s.WeekNumbers), Bit(s.WindowsCalendar), s.Events,
              sources.c_str());
        break;
    }
    case KindSystem:
        Print("  cpu=%s memory=%s drives=%s network=%s uptime=%s battery=%s", Bit(s.Cpu), Bit(s.Memory),
              Bit(s.Drives), Bit(s.Network), Bit(s.Uptime), Bit(s.Battery));
        break;
    case KindTimer:
        Print("  stopwatch=%s powertimers=%s sound=%s countdowns=%d", Bit(s.Stopwatch), Bit(s.PowerTimers),
              Bit(s.Sound), static_cast<int>(s.countdowns.size()));
        // An end other than 0 marks a countdown as running. left is printed as stored, not worked
        // out from the current time.
        for (const Countdown& c : s.countdowns)
            Print("  countdown name=%s seconds=%d running=%d left=%d", A(c.name).c_str(), c.length, c.end != 0 ? 1 : 0,
                  c.left);
        break;
    case KindFeeds: {
        std::string feeds;
        const std::wstring* list[] = {&s.Feed1, &s.Feed2, &s.Feed3, &s.Feed4, &s.Feed5};
        // Empty slots are printed too, so there are always five feed fields in fixed order.
        for (int n = 0; n < 5; n++)
            feeds += " feed" + std::to_string(n + 1) + "=" + A(*list[n]);
        Print("  headlines=%d%s", s.Headlines, feeds.c_str());
        break;
    }
    case KindWeather:
        // Units 1 and 2 are the fixed choices, and any other value is shown as "windows". metric=
        // gives what WeatherIsMetric makes of the settings. Latitude and longitude are kept as
        // text and printed unchanged.
        Print("  place=%s lat=%s lon=%s here=%s days=%d hours=%s units=%s metric=%d", A(s.WeatherPlace).c_str(),
              A(s.WeatherLat).c_str(), A(s.WeatherLon).c_str(), Bit(s.WeatherHere), s.WeatherDays, Bit(s.WeatherHours),
              s.WeatherUnits == 1 ? "metric" : s.WeatherUnits == 2 ? "us" : "windows", WeatherIsMetric(s) ? 1 : 0);
        break;
    default:
        break;
    }
}

// Saves the bitmap through the Windows Imaging Component. The steps form one chain of && that runs
// from left to right: the first failure skips the rest and gives false. The caller's thread must
// have COM started, which Widgets does before it calls a handler.
bool WritePng(HBITMAP bitmap, int width, int height, const wchar_t* path)
{
    PlvApp::ComPtr<IWICImagingFactory> factory;
    PlvApp::ComPtr<IWICBitmap> source;
    PlvApp::ComPtr<IWICStream> stream;
    PlvApp::ComPtr<IWICBitmapEncoder> encoder;
    PlvApp::ComPtr<IWICBitmapFrameEncode> frame;
    // Three colour bytes a pixel and no alpha, in line with the source being read with its alpha
    // ignored. It cannot be const: SetPixelFormat writes back the format the encoder settled on.
    // The frame must be committed before the encoder, or the PNG is not complete.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&factory.p))) &&
           SUCCEEDED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &source.p)) &&
           SUCCEEDED(factory->CreateStream(&stream.p)) &&
           SUCCEEDED(stream->InitializeFromFilename(path, GENERIC_WRITE)) &&
           SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p)) &&
           SUCCEEDED(encoder->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
           SUCCEEDED(encoder->CreateNewFrame(&frame.p, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
           SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))) &&
           SUCCEEDED(frame->SetPixelFormat(&format)) && SUCCEEDED(frame->WriteSource(source.p, nullptr)) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

// Cut to the minute, with zeros in front so that the columns line up, and an underscore so that
// the value stays one word in a line.
std::string FormatTime(const SYSTEMTIME& time)
{
    // Room for the worst case: five 16-bit fields of at most 5 digits are 25 characters, and with
    // 4 separators and the ending zero that makes 30.
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02u-%02u_%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
             time.wMinute);
    return text;
}

// Reads year-month-day and nothing else. The date is written only after all checks, so on false
// the caller's value is untouched; on success the time of day is zero.
bool ParseDate(const wchar_t* text, SYSTEMTIME& date)
{
    int year = 0, month = 0, day = 0;
    wchar_t rest = 0;
    // The extra %lc catches anything after the day. A trailing "x" makes it 4 fields, and a text
    // with no day gives 2, so only exactly 3 is accepted.
    if (swscanf(text, L"%d-%d-%d%lc", &year, &month, &day, &rest) != 3)
        return false;
    // 1601 to 30827 are the years a SYSTEMTIME allows. Checking before the casts also keeps
    // negative or large numbers from being cut to 16 bits.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31)
        return false;
    date = {};
    date.wYear = (WORD)year;
    date.wMonth = (WORD)month;
    date.wDay = (WORD)day;
    return true;
}

// Fills bytes with the file's content, up to the limit of 8 MB: a longer file gives its first
// 8388608 bytes and still returns true. On failure bytes is left empty.
bool ReadWholeFile(const wchar_t* path, std::string& bytes)
{
    constexpr DWORD Limit = 8 * 1024 * 1024;
    bytes.clear();
    // Sharing is for reading only, so the open fails while another program has the file open for
    // writing.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(file, &size) != FALSE;
    if (ok) {
        // The size is compared in 64 bits before it is narrowed to a DWORD. The other way round, a
        // file of 4 GB plus 10 bytes would look like one of 10.
        const DWORD wanted = size.QuadPart > Limit ? Limit : (DWORD)size.QuadPart;
        bytes.resize(wanted);
        DWORD got = 0;
        // An empty file counts as read: ReadFile is skipped and the result is true with no bytes.
        ok = wanted == 0 || ReadFile(file, bytes.data(), wanted, &got, nullptr) != FALSE;
        // Trims the buffer to what really arrived, so that no filler zeros stay at the end if the
        // file became shorter after its size was taken.
        bytes.resize(ok ? got : 0);
    }
    CloseHandle(file);
    return ok;
}

// Returns string literals, so the pointer stays valid and can go straight to a %s.
const char* Bit(bool value)
{
    return value ? "1" : "0";
}

} // namespace PlvTest
