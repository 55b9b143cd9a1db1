#pragma once
// The two widget panes inside the main window, the keyboard focus over them, the live records of the listed
// widgets and the data fetches behind them.
#include "appearance/Palette.h"
#include "widgets/Records.h"
#include "widgets/Room.h"
#include "widgets/WidgetList.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlvWidgets {

// What the panes post to the main window; the main window gives these numbers the same meaning.
constexpr UINT MainMsgWidgetsChanged = WM_APP + 0x22;
constexpr UINT MainMsgWidgetClicked = WM_APP + 0x23;
constexpr UINT MainMsgOpenAppearance = WM_APP + 0x24;
constexpr UINT MainMsgStartDrag = WM_APP + 0x26;
constexpr UINT MainMsgHideUnlessPinned = WM_APP + 0x14;
// The panes' own messages.
constexpr UINT MsgFetchResult = WM_APP + 0x3C;
// Posted by a pane to itself after a tick that ended countdowns: their messages are shown from here, outside
// every loop over the records.
constexpr UINT MsgCountdownsEnded = WM_APP + 0x3D;
constexpr UINT_PTR TimerTick = 21520;

// Menu ids of the panes' context menu.
constexpr UINT KindMenuBase = 100;
constexpr UINT CmdSettings = 200;
constexpr UINT CmdMoveUp = 201;
constexpr UINT CmdMoveDown = 202;
constexpr UINT CmdMoveSide = 203;
constexpr UINT CmdRemove = 204;
constexpr UINT CmdBackground = 205;
constexpr UINT CmdAddBase = 300;

struct Slot {
    std::wstring id;
    RECT whole{};
    RECT title{};
    RECT body{};
};

struct Row {
    RECT rect{}; // pane client coordinates
    int32_t code = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
};

struct PaintContext {
    HDC dc = nullptr;
    int32_t dpi = 96;
    Palette palette;
    HFONT baseFont = nullptr;
    HFONT titleFont = nullptr;
    HFONT bigFont = nullptr;
    int32_t lineHeight = 0;
    bool focused = false;
    int32_t hoverRowIndex = -1;
    std::vector<Row>* slotRows = nullptr;
    // The painters' running vertical position.
    int32_t y = 0;

    // Registers a clickable row; the hovered one is filled first so its text lies on top. -1 without a row list.
    int AddRow(const RECT& rect, int32_t code, int32_t param1, int32_t param2);
};

// The widgets of a side that its pane has no room for are named in a note below the ones drawn, so
// that none is left out without a word; a click on it opens the pane's menu, which reaches them.
struct RoomNote {
    RECT rect{}; // main window client coordinates, like the slots; empty when every widget has a slot
    // As drawn: where the pane holds fewer lines than all the names take, the names that fit, whole, and
    // "..." for the rest.
    std::wstring text;
    std::vector<std::wstring> lines; // the text broken at the pane's width, one line height each
};

struct Pane {
    HWND window = nullptr;
    int32_t side = 0;
    RECT area{};
    std::vector<Slot> slots;
    RoomNote note;
    std::vector<std::vector<Row>> rows;
    int32_t hoverSlot = -1;
    int32_t hoverRow = -1;
    bool tracking = false;
};

struct DragState {
    bool armed = false;
    bool dragging = false;
    bool rightDown = false;
    std::wstring id;
    POINT start{};
    int32_t targetSide = 1;
    int32_t targetIndex = -1;
};

struct FocusState {
    bool shown = false;
    int32_t index = 0;
};

// What a data thread posts to the pane of its widget's side.
struct FetchResult {
    std::wstring id;
    // The request this answers; only the newest request of its kind for the widget is merged.
    uint64_t sequence = 0;
    bool isCalendar = false;
    std::vector<PlvCalendar::Entry> events;
    std::wstring note;
    SYSTEMTIME windowStart{}, windowEnd{};
    std::vector<FeedData> feeds;
    // More results of the same feeds request follow: each holds every feed read so far.
    bool partial = false;
    bool isWeather = false;
    std::wstring placeKey;
    PlvWeather::Forecast forecast;
    std::wstring placeLabel;
};

// The blocks the data threads own.
struct FeedsJob {
    HWND pane = nullptr;
    std::vector<std::wstring> addresses;
    std::wstring id;
    bool network = false;
    int32_t headlines = 5;
    uint64_t sequence = 0;
    bool asked = false; // the user asked for it (Read Again): every feed says it is being read
};

struct WeatherJob {
    HWND pane = nullptr;
    Settings settings;
    std::wstring id;
    uint64_t sequence = 0;
    bool asked = false;
};

struct CalendarJob {
    HWND pane = nullptr;
    Settings settings;
    std::wstring id;
    SYSTEMTIME windowStart{}, windowEnd{};
    bool force = false;
    uint64_t sequence = 0;
};

// Panes (the main window creates and destroys them and places them after each layout of its own).
void CreatePanes(HWND mainWindow, HINSTANCE instance);
void DestroyPanes();
void PlacePane(int side, const RECT& rect, bool show);
void RelayoutPanes();
void RelayoutPane(Pane& pane);
// The side's widgets laid out one under another in the area; those that find no room leave it to the
// ones after them. Once one is left out, note (when asked for) names every one left out below the drawn
// ones, in room the widgets give way to: none is left out without a word, however the heights change.
std::vector<Slot> LayoutSide(int side, const RECT& area, int dpi, RoomNote* note = nullptr);
// A widget's whole height in a slot of the width: its margins, its title line and its body
// (Measure), which grows for the lines its texts wrap to.
// dc: one with the base font that the caller keeps for many widgets (BaseFontDc); null makes one.
int WidgetHeight(const Live& live, int width, int dpi, HDC dc = nullptr);
int UsedHeight(int side, int width, int height, int dpi);
int NeededHeight(int side, int width, int dpi);
int AutoWidth(int dpi);
int MinWidth(int side, int dpi);
HWND PaneWindow(int side);
Pane& PaneOf(int side);
// Repaints both panes, and follows the widgets' heights (FollowHeights).
void RedrawPanes();
// A widget's height follows what it shows (a failure's note, an error, the timers' lines): when the
// laid-out widgets' heights changed, the panes are laid out again and the main window is told, which
// grows for them when it must.
void FollowHeights();
int HitSlot(const Pane& pane, POINT point);
int HitRow(const Pane& pane, int slot, POINT point);
void PostClicked(int side, int slot);
void PaintPane(Pane& pane, HDC dc);
void ShowMenu(Pane& pane, int slot, int row, POINT screen);
// The context menu as ShowMenu builds it (the caller destroys it); exposed so its states can be read.
HMENU BuildMenu(const Pane& pane, int slot, int row);
// The same menu from what the pane shows: the widget clicked (null outside every widget) with the row
// under the mouse, its place among the count widgets of its side, and the widgets that did not fit.
HMENU WidgetMenu(const Live* live, const Row* row, int index, int count, const std::vector<ListEntry>& undrawn);
// Carries out a chosen id of that menu.
void RunPaneCommand(Pane& pane, int slot, int row, UINT command);
void EndDrag(bool drop);
// The position a dragged widget takes: the target index, one less when it stood before it in its own side.
int DropPosition(const std::wstring& id, int targetSide, int targetIndex);
LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The one-second work of a pane: ticks its widgets and the timers that did not fit; true asks for a repaint.
bool TickPane(Pane& pane, bool active);
HWND MainWindowHandle();
void SetDefaultDpi(int dpi);
const FocusState& Focus();
FocusState& FocusRecord();
const DragState& Drag();

// Keyboard focus over both panes.
int LaidOutCount();
int FocusedIndex();
void SetFocus(bool show, int index);
bool MoveFocus(UINT key);
void ActivateFocused();
void ShowFocusedMenu();
bool FocusedIsCalculator();
bool TypeIntoCalculator(wchar_t character);
bool CalculatorKey(UINT key, bool ctrl);
// The first row a keyboard activation acts on (the calendar's month arrows are passed over); -1 for none.
int ActivationRow(const std::vector<Row>& rows);

// Live records and refresh.
void RebuildLive();
std::shared_ptr<Live> FindLive(const std::wstring& id);
std::vector<std::shared_ptr<Live>> AllLive();
void Refresh();

// False for a command id outside base..base+6; otherwise adds (telling the user when it failed) and true.
bool AddFromMenu(UINT commandId, UINT base, int side);

// The settings dialog of a widget over the owner, and the save of what the user confirmed: every
// way to a widget's settings goes through here. Settings that leave a widget undrawable are the
// user's to keep once told (Cancel goes back to the dialog with them). True when it saved.
bool EditWidgetSettings(HWND owner, Live& live);
// The listed widgets that have no slot in their side's pane (they did not fit, or the pane is
// hidden), those of firstSide first, each side in list order.
std::vector<ListEntry> UndrawnEntries(int firstSide);
// Menu entries for the undrawn widgets, so that each stays within reach: one submenu per widget,
// named by its UndrawnLabel, with Settings, Move to the other panel and Remove, ids from base on (at
// most UndrawnIdCount). The number of widgets appended.
// The label says that the widget is not shown for want of room, so that it is never taken for the
// kind of the same name beside it in "Add Widget".
std::wstring UndrawnLabel(const std::wstring& title);
constexpr size_t MostUndrawn = 30;
constexpr UINT UndrawnActions = 3;
constexpr UINT UndrawnIdCount = static_cast<UINT>(MostUndrawn) * UndrawnActions;
size_t AppendUndrawnMenu(HMENU menu, UINT base, const std::vector<ListEntry>& undrawn);
// Carries out an id of those entries (the list taken again as UndrawnEntries(firstSide) gives it); false
// for an id outside them.
bool RunUndrawnCommand(UINT command, UINT base, int firstSide);
// The title a widget shows: its Name, else the translated display name of its kind.
std::wstring TitleOf(const Live& live);

void SetMenuShown(bool shown);
// The zones the clocks found are kept until this is called: the system's zone data or its time may have
// changed (WM_TIMECHANGE, WM_SETTINGCHANGE).
void ForgetTimeZones();
bool MenuShown();
void DueFetchPass();
void StartFeedsFetch(HWND pane, Live& live, bool network, bool asked = false);
void StartWeatherFetch(HWND pane, Live& live, bool asked = false);
void StartCalendarFetch(HWND pane, Live& live, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                        bool force);
// Merges a result into its live record; false when it was dropped (no record, or a newer request exists).
bool MergeResult(const FetchResult& result);
FetchResult FetchWeatherNow(const Settings& settings, bool network);
// Each weather widget's record takes what its place's cache holds (the forecast, the note on the last
// try), as the first read once the menu is shown gives it while the cache is fresh; nothing is fetched.
void ReadCachedForecasts();
bool RenderSnapshot(int side, int width, int height, int dpi, HDC dc);

// Seams: how a detached worker is started (false when it could not be) and the millisecond tick.
using ThreadStarter = bool (*)(LPTHREAD_START_ROUTINE routine, void* block);
void SetThreadStarter(ThreadStarter starter);
// The feeds thread's work (FeedsFetchBody unless a test puts another).
using FeedsBody = void (*)(const FeedsJob& job);
void SetFeedsBody(FeedsBody body);
using TickSource = uint64_t (*)();
void SetTickSource(TickSource source);
uint64_t NowTick();

// Countdowns that ended and whose message is still to be shown: ended by a tick, reported after it.
struct EndedCountdown {
    std::wstring id;
    Countdown countdown;
};
void QueueEndedCountdown(const std::wstring& id, const Countdown& countdown);
// Shows the queued messages, each once, re-finding each widget by id; returns how many were shown.
size_t ReportEndedCountdowns();
size_t PendingEndedCountdowns();

} // namespace PlvWidgets
