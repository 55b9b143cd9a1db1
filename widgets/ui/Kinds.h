#pragma once
// The seven widget kinds: everything that differs between them is a switch on the kind inside a few
// operations (body height, painting, clicks, the kind's menu entries, the one-second work), with the small
// date, text and drawing operations the kinds' painters share.
#include "widgets/ui/Panes.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace PlvWidgets {

enum Kind { KindClock = 0, KindCalendar, KindSystem, KindCalc, KindTimer, KindFeeds, KindWeather };

// Action codes of clickable rows.
enum RowCode {
    RowPreviousMonth = 1,
    RowNextMonth = 2,
    RowMonthTitle = 3,
    RowDay = 4,
    RowEvent = 5,
    RowHeadline = 6,
    RowCountdown = 7,
    RowNewCountdown = 8,
    RowStopwatch = 9,
    RowCalculator = 11,
    RowSettingsPrompt = 12,
    RowCredit = 13,
};

// Offsets of the kinds' menu entries from their base id.
enum KindMenuOffset {
    MenuToday = 0,
    MenuReadAgain = 1,
    MenuToggleCountdown = 2,
    MenuResetCountdown = 3,
    MenuEditCountdown = 4,
    MenuRemoveCountdown = 5,
    MenuNewCountdown = 6,
    MenuResetStopwatch = 7,
    MenuClear = 8,
    MenuCopyResult = 9,
    MenuOpenHeadline = 10,
    MenuCopyLink = 11,
};

int LineHeight(int dpi);
int BigRowHeight(int dpi);
int HoursSectionHeight(int dpi);
int Px(int value, int dpi);

// The height of a widget's body at the body's width: the kind's rows, each status, error or prompt line
// taking as many lines as it wraps to over the width, so that it reads whole. The panes ask it for every
// widget they lay out; what the live record shows (a failure's note, an error) may change it.
int Measure(const Live& live, int width, int dpi);
// The same on a DC the caller keeps for many widgets in a row (BaseFontDc): a DC made for each widget
// cost a layout of a long list most of its time.
int Measure(const Live& live, int width, int dpi, HDC dc);
// A memory DC with the widgets' base font, for measuring.
struct BaseFontDc {
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
    explicit BaseFontDc(int dpi);
    ~BaseFontDc();
    BaseFontDc(const BaseFontDc&) = delete;
    BaseFontDc& operator=(const BaseFontDc&) = delete;
};
void Paint(Live& live, const RECT& body, PaintContext& context);
bool Click(HWND mainWindow, Live& live, const Row* row);
void AppendKindMenu(HMENU menu, const Live& live, const Row* row, UINT base);
bool RunMenuCommand(HWND mainWindow, Live& live, const Row* row, UINT command, UINT base);
bool Tick(HWND mainWindow, Live& live, bool active);

void ReadCalendarWindow(Live& live, bool force);
// The calendar's grid start for the month shown and the window a read covers.
int64_t CalendarGridStart(const Live& live);
void CalendarWindow(const Live& live, SYSTEMTIME& start, SYSTEMTIME& end);
void ForgetFetchedData(Live& live);
// The feeds' records follow the links just set: a link kept keeps what it shows, a new or changed one
// says at once that it is being read, before the fetch's first word; before: the settings the records
// were fetched for.
void FollowFeedLinks(Live& live, const Settings& before);
// The feed links set, in their order, the empty ones left out.
std::vector<std::wstring> FeedAddresses(const Settings& s);
bool FetchSettingsDiffer(const Settings& a, const Settings& b);
// One month back (-1) or forward (+1) from the month shown.
void StepShownMonth(Live& live, int step);

int64_t DayNumberFromDate(int64_t year, int month, int day);
void DateFromDayNumber(int64_t number, int64_t& year, int& month, int& day);
SYSTEMTIME DateOfDayNumber(int64_t number);
int FirstDayOfWeek();
int64_t SelectedDayNumber(const Live& live);
// The day the event lines start from: the chosen day, else today, while it lies in the month shown;
// otherwise the month's first day, so that the lines follow the month the user went to.
int64_t ReferenceDayNumber(const Live& live);
int64_t TodayNumber();
std::wstring TimeText(const SYSTEMTIME& time, bool seconds);
int FeedCount(const Settings& settings);
bool HasCalendarSource(const Settings& settings);
int CalendarEventLines(const Settings& settings);
const Headline* HeadlineOfRow(const Live& live, const Row* row);

// The widgets' title and big fonts at a DPI, made from the base font and kept until it changes; never
// deleted by the caller.
HFONT TitleFont(int dpi);
HFONT BigFont(int dpi);
// Deletes them (the panes' end); the next call makes them again.
void FreeFonts();

// Every text line the painters draw goes through here, so that a test sees each line with its rectangle,
// its format and its font (the recorder is called after the line is drawn); null records nothing.
struct DrawnLine {
    std::wstring text;
    RECT rect{};
    UINT format = 0;
    HFONT font = nullptr;
    RECT clip{}; // the body the line is drawn in
};
using LineRecorder = std::function<void(const DrawnLine& line)>;
void SetLineRecorder(LineRecorder recorder);
void DrawLine(HDC dc, const std::wstring& text, const RECT& rect, UINT format);

// The height a text takes wrapped at word ends over the width in the device context's font: one line
// height for a text that fits one line, else its lines rounded up to whole line heights.
int WrappedHeight(HDC dc, const std::wstring& text, int width, int lineHeight);

// A text row, its text wrapped over the row's lines, with a bar under it for a fraction of 0 or more;
// height is the whole row's (SystemRowHeight).
void DrawBarRow(PaintContext& context, const RECT& body, const std::wstring& text, double fraction, int height);
// A label on the left, wrapped over the room the value on its right leaves it, and the value in the title
// font; the row is as high as the label's lines (ValueRowHeight of the label measured).
void DrawValueRow(PaintContext& context, const RECT& body, const std::wstring& label, const std::wstring& value,
                  int32_t code, int32_t param1, COLORREF colour, int height);
// The height of such a row: the label wrapped over the width less the value's (dc holds the base font).
int ValueRowHeight(HDC dc, const std::wstring& label, const std::wstring& value, int width, int lineHeight, int dpi);
void DrawCredit(PaintContext& context, const RECT& body);
// A note or a prompt wrapped at word ends from the room's top, in the device context's font and colour;
// the height it took (WrappedHeight over the room's width). format adds DT_RIGHT for right-aligned lines.
int DrawWrapped(HDC dc, const std::wstring& text, const RECT& room, int lineHeight, UINT format = 0);

// The clock.
void PaintClock(Live& live, const RECT& body, PaintContext& context);
bool TimeInZone(const std::wstring& keyName, SYSTEMTIME& time);
// The zone's wall-clock time at a UTC instant, by that year's rules of the zone.
bool TimeInZoneAt(const std::wstring& keyName, const SYSTEMTIME& utc, SYSTEMTIME& time);
// Where the clocks and the zone list walk Windows' zones (EnumDynamicTimeZoneInformation unless a test
// counts the calls, or the language check, which reads no zone, skips the walk); null puts the real one
// back. Either way the zones found so far are forgotten.
using ZoneEnumerator = DWORD (*)(DWORD index, DYNAMIC_TIME_ZONE_INFORMATION* zone);
void SetZoneEnumerator(ZoneEnumerator enumerator);
struct ZoneChoice {
    std::wstring key;
    std::wstring display;
    int32_t bias = 0; // minutes, UTC minus local
};
std::vector<std::pair<std::wstring, std::wstring>> ListTimeZones();
// The ordering of the zone list: a greater bias first, then display names by UTF-16 units.
void SortZones(std::vector<ZoneChoice>& zones);

// Countdowns.
int64_t CountdownSecondsLeft(const Countdown& countdown);
int64_t CountdownSecondsLeftAt(const Countdown& countdown, uint64_t now);
void ToggleCountdown(Live& live, int index);
void CountdownEnded(Live& live, const Countdown& ended);
std::wstring CountdownMessage(const Countdown& ended);
std::wstring DurationText(int64_t seconds, bool tenths, int tenthsDigit);
uint64_t UtcNow();
// Seams: the box CountdownEnded shows, and the current UTC FILETIME.
using CountdownBox = void (*)(const std::wstring& text);
void SetCountdownBox(CountdownBox box);
using UtcSource = uint64_t (*)();
void SetUtcSource(UtcSource source);

// The other kinds' painters and data (each kind's own file).
void PaintCalendar(Live& live, const RECT& body, PaintContext& context);
void PaintSystem(Live& live, const RECT& body, PaintContext& context);
void PaintCalculator(Live& live, const RECT& body, PaintContext& context);
void PaintTimer(Live& live, const RECT& body, PaintContext& context);
void PaintFeeds(Live& live, const RECT& body, PaintContext& context);
void PaintWeather(Live& live, const RECT& body, PaintContext& context);
// The weather's status line: "Reading the forecast..." while a read the user asked for runs, else the note.
std::wstring WeatherStatusText(const Live& live);
CounterSample SampleCounters();
std::vector<DriveInfo> FixedDrives();
int FixedDriveCount();
bool HasBattery();
// The longest expression the calculator evaluates, in UTF-16 units.
constexpr size_t LongestCalculatorInput = 200;
bool EvaluateExpression(const std::wstring& expression, double& value, std::wstring* errorText);
// The same for the calculator's input: while the expression begins with the text Enter put there for a
// result that is not exact (carriedText, empty for none), that text stands for the value itself
// (carriedValue), not for the decimal its digits write; exact tells whether the result is an exact decimal.
bool EvaluateExpression(const std::wstring& expression, const std::wstring& carriedText, double carriedValue,
                        double& value, bool& exact, std::wstring* errorText);
// The calculator's first line (the expression, or the hint it shows while empty) and its result line
// (a number in the big font; an error wrapped in the base font): their heights at the width.
int CalculatorInputHeight(HDC dc, int width, int lineHeight);
int CalculatorResultHeight(const Live& live, HDC dc, int width, int lineHeight, int dpi);
// A result that is a number as NumberText writes it, not an error's text.
bool IsNumberText(const std::wstring& text);
std::wstring NumberText(double value);
// The result as Enter puts it into the input: the value itself, in as many digits as read back to the same
// double, in a form the evaluator reads (no exponent form; a very large or small number as a bracketed
// power of ten).
std::wstring ResultAsInput(double value);
// The result line as it fits the width in the device context's font: a number in exponent form loses the
// mantissa's last digits (marked by "..."), never its exponent; other texts are left to an end ellipsis.
std::wstring ResultThatFits(HDC dc, const std::wstring& text, int width);
// The text, or its end after "..." where it is wider than the width in the device context's font.
std::wstring TextEndThatFits(HDC dc, const std::wstring& text, int width);
void ReadPowerTimerLines(Live& live);
// Opens an http or https link in the user's browser and asks the main window to hide; a link the shell
// refuses is told in a box owned by the window.
void OpenLink(HWND window, const std::wstring& link);
// The text handed to the shell: spaces and quotes escaped so the link stays one argument; empty when the
// link is not opened at all (not http or https, or holding a control character).
std::wstring SafeLink(const std::wstring& link);
// Seams: the shell's open (its ShellExecuteW result) and the box of a refused link.
using LinkShell = INT_PTR (*)(HWND window, const std::wstring& link);
void SetLinkShell(LinkShell shell);
using LinkBox = void (*)(HWND window, const std::wstring& text);
void SetLinkBox(LinkBox box);
// The feeds' lines as PaintFeeds draws them, top to bottom.
enum FeedLineKind { FeedPrompt, FeedTitle, FeedHeadline, FeedStatus, FeedEmpty };
struct FeedLine {
    FeedLineKind kind = FeedEmpty;
    std::wstring text;
    int32_t param1 = 0; // headline index
    int32_t param2 = 0; // feed index
};
// Each feed: its title line, its headlines, and one status line where it is being read, failed (under the
// headlines of its last good copy) or has none.
std::vector<FeedLine> FeedLines(const Live& live);
// The height a line of FeedLines takes at the width: a prompt's wrapped lines, a status's wrapped lines
// (at least the feed's headline lines, which it stands in for), one line for the others; 0 for the
// empty lines a status stands in for (follows is true after a status of the same feed).
int FeedLineHeight(const Live& live, const FeedLine& line, bool follows, HDC dc, int width, int lineHeight, int dpi);
// The host of a feed address: after "://", up to "/", "?" or "#".
std::wstring AddressHost(const std::wstring& address);
// What a feed without a title of its own is called: the host of its address, or the address without its
// scheme where another of the addresses has the same host, so that two feeds of one site are told apart.
std::wstring FeedName(const std::wstring& address, const std::vector<std::wstring>& addresses);
bool WeatherIsMetric(const Settings& settings);
bool RegionIsMetric();
// Degrees rounded half away from zero, with "C" or "F" when asked; millimetres or inches per the units.
std::wstring TemperatureText(double celsius, bool metric, bool withUnit);
std::wstring PrecipitationText(double millimetres, bool metric);
// A chosen place (both coordinates) or this PC's location.
bool WeatherHasPlace(const Settings& settings);
// What PaintWeather draws: the prompt instead of everything, else how many hour columns and day lines.
struct WeatherCounts {
    bool prompt = false;
    int hours = 0;
    int days = 0;
};
WeatherCounts CountWeather(const Live& live);
// The weather's body height at the width: the prompt's lines and the credit without a place; the place,
// the note standing in for a missing forecast (at least the values' row) and the credit before one came;
// else the forecast's rows with the status line wrapped.
int WeatherHeight(const Live& live, HDC dc, int width, int lineHeight, int dpi);
// WeatherLat "," WeatherLon, and "|here" when this PC's location is asked for: results of another key
// belong to an older place.
std::wstring WeatherPlaceKey(const Settings& settings);
// The weather thread's work: the place, its forecast from the cache or the service, and the note to show.
// asked: the user asked to read again, so a place that is not due says when it will be.
FetchResult FetchWeather(const Settings& settings, const std::wstring& id, bool network, bool asked = false);
// Where FetchWeather asks for this PC's position: PlvLocation::GetPosition, or a test's stand-in (Wine has
// no location service). Null restores the real one.
using PositionSource = bool (*)(double& latitude, double& longitude, std::wstring& error);
void SetPositionSource(PositionSource source);
// The calendar read on a thread of its own and waited for; started (when given) is false when that thread could
// not be made, the note then telling why.
FetchResult FetchCalendarNow(const Settings& settings, const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                             bool allowWindows, bool force, bool* started = nullptr);

// The system widget's sources, one seam so the rows can be computed from chosen counters (under Wine the
// calls give the host's figures).
struct InterfaceRow {
    uint32_t operStatus = 0;
    uint32_t type = 0;
    bool hardware = false;
    bool filter = false;
    uint64_t inOctets = 0;
    uint64_t outOctets = 0;
};
struct SystemCalls {
    bool (*times)(uint64_t& idle, uint64_t& kernel, uint64_t& user);
    bool (*interfaces)(std::vector<InterfaceRow>& rows);
    bool (*memory)(uint64_t& total, uint64_t& available);
    DWORD (*logicalDrives)();
    UINT (*driveType)(const std::wstring& root);
    bool (*freeSpace)(const std::wstring& root, uint64_t& freeBytes, uint64_t& totalBytes);
    bool (*power)(SYSTEM_POWER_STATUS& status);
    uint64_t (*tick)();
};
// nullptr puts the real calls back.
void SetSystemCalls(const SystemCalls* calls);
const SystemCalls& CurrentSystemCalls();
// One row of a painter that draws text rows: a negative fraction draws no bar.
struct TextRow {
    std::wstring text;
    double fraction = -1;
    // The text the row's height is measured with: its longest form (the widest figures), so that the
    // row keeps its height while its figures change. Empty: the text itself.
    std::wstring measure;
};
// A system row's height at the width: its text's lines (measured with its longest form) and its bar.
int SystemRowHeight(HDC dc, const TextRow& row, int width, int lineHeight, int dpi);
std::vector<TextRow> SystemRows(const Live& live);
std::wstring ByteSizeText(uint64_t bytes);
std::wstring RateText(double bytesPerSecond);
// The user's decimal separator ('.' when the locale gives none); a seam puts another for tests.
wchar_t DecimalSeparator();
using SeparatorSource = wchar_t (*)();
void SetSeparatorSource(SeparatorSource source);

// A value met while evaluating. Typed numbers are decimal fractions, and sums, differences, products,
// remainders, whole powers and quotients that end of them are too: while every step is such, the value is
// kept exact as mantissa * 10^-scale beside its double (0.1+0.2-0.3 is 0, 1-0.9999999999999999 is
// 1e-16). Other quotients and powers, and decimals too long to keep, are not exact.
struct Operand {
    double value = 0;
    bool exact = true;
    __int128 mantissa = 0;
    int32_t scale = 0;
};

// One evaluation of a calculator expression: recursive descent, loosest binding first. Each rule returns false
// once an error is set; the first error set is the one reported.
struct ExpressionParser {
    std::wstring text;
    int64_t position = 0;
    int32_t depth = 0;
    wchar_t separator = L'.';
    std::wstring error;
    // A result Enter put into the input, not exact: its text at the start stands for its value.
    std::wstring carriedText;
    double carriedValue = 0;

    bool Sum(Operand& value);
    bool Term(Operand& value);
    bool Power(Operand& value);
    bool Unary(Operand& value);
    bool Number(Operand& value);
    void SkipBlanks();
    wchar_t Peek() const;
    bool Fail(const wchar_t* message);
    bool StartsWithCarried() const;

private:
    bool UnaryBody(Operand& value);
};

// The timer's rows as PaintTimer draws them: label left, value right (in the title font).
struct TimerRow {
    std::wstring label;
    std::wstring value;
    int32_t code = 0;
    int32_t param1 = 0;
    bool dim = false;
    // The label the row's height is measured with (a countdown's paused form); empty: the label.
    std::wstring measure;
};
std::vector<TimerRow> TimerRows(const Live& live);
int TimerRowHeight(HDC dc, const TimerRow& row, int width, int lineHeight, int dpi);
// Where ReadPowerTimerLines takes the timers from (the program's scheduled ones unless a test puts another).
using TimerSource = std::vector<std::pair<std::wstring, std::wstring>> (*)(int kind, std::wstring& error);
void SetTimerSource(TimerSource source);

// Called on the fetching thread with the lines and notes of the sources read so far, while others are out.
using CalendarProgress = std::function<void(const FetchResult& part)>;
// The calendar's data: every source read at once into one sorted list; the note names each failing
// source with its error, one a line.
void FetchCalendars(FetchResult& result, const Settings& settings, const std::wstring& id,
                    const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd, bool allowWindows, bool force,
                    const CalendarProgress& progress = nullptr);
bool EntryBefore(const PlvCalendar::Entry& a, const PlvCalendar::Entry& b);
void ReadIcsSource(const std::wstring& name, const std::wstring& address, bool multiple, const SYSTEMTIME& windowStart,
                   const SYSTEMTIME& windowEnd, std::vector<PlvCalendar::Entry>& entries, std::wstring& text, bool force);
void ReadWindowsCalendar(const SYSTEMTIME& windowStart, const SYSTEMTIME& windowEnd,
                         std::vector<PlvCalendar::Entry>& entries, std::wstring& text);
// Texts copied, lists taken over: every part of a result.
void MoveFetchResult(FetchResult& from, FetchResult& to);
// How a calendar link's body is downloaded; false with the user's text.
using IcsDownload = bool (*)(const std::wstring& link, std::string& body, std::wstring& error);
void SetIcsDownload(IcsDownload download);
// Empties the memory cache of calendar links.
void ForgetIcsCache();
// The calendar's painting: the days a line marks (from its start date up to its end date, at least one),
// ISO week numbers, the lines shown and the status line.
int64_t CoveredEnd(const PlvCalendar::Entry& entry);
bool EntryCoversDay(const PlvCalendar::Entry& entry, int64_t day);
int IsoWeek(int64_t day);
std::vector<size_t> ShownEventLines(const Live& live);
std::wstring CalendarStatusText(const Live& live);
// The height below the grid for the event lines and the status under them: the Events lines, more when
// the status needs them (one event line stays beside it); 0 without event lines.
int CalendarEventsHeight(const Live& live, HDC dc, int width, int lineHeight);

// The settings dialogs: true when the user confirmed (the record then holds the choice).
bool EditSettings(HWND owner, int kind, Settings& settings);
bool EditCountdown(HWND owner, bool newOne, Countdown& countdown);
using SettingsDialog = bool (*)(HWND owner, int kind, Settings& settings);
void SetSettingsDialog(SettingsDialog dialog);
using CountdownDialog = bool (*)(HWND owner, bool newOne, Countdown& countdown);
void SetCountdownDialog(CountdownDialog dialog);

} // namespace PlvWidgets
