// Power timers: a one-shot task per action that runs this executable with "-power KEYWORD",
// and the Lock Timer and Power Timer dialogs that set and remove them.
#include "integration/Power.h"

#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "integration/Schedule.h"

#include <commctrl.h>

#include <cstdio>

namespace PlvPower {

namespace {

// Turns an action and a chosen local time into a run-once scheduled task, and lists and removes
// such tasks. TimerDialog keeps a TimerDialogState on its stack; WM_INITDIALOG stores its address
// in the window, where the dialog procedure finds it for later commands. SetTimer reads the
// pickers and passes the time to ScheduleTimer, which checks it and creates the task. Listing and
// removing find tasks by the names TimerFor builds, so those names must stay the same between
// runs. The proposed time and the check for a past time share one clock, Now, which a test can
// replace.
std::function<SYSTEMTIME()> clockForTests;

constexpr int WhatId = 100, DateId = 101, TimeId = 102, StatusId = 103, RemoveId = 104;

SYSTEMTIME Now()
{
    if (clockForTests)
        return clockForTests();
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    return now;
}

// Formats three numbers, for example 2030, 3 and 7 with "%04u-%02u-%02u" to "2030-03-07". The
// buffer holds 31 characters and the terminator, ample for the dates and times built here.
std::wstring Printed(const wchar_t* format, unsigned a, unsigned b, unsigned c)
{
    wchar_t text[32];
    swprintf(text, 32, format, a, b, c);
    return text;
}

// Windows refuses a day past the month's end when converting; Wine does not, so it is checked here.
bool ExistingTime(const SYSTEMTIME& time)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked first because it indexes the table of days below.
    if (time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 || time.wHour > 23 || time.wMinute > 59 ||
        time.wSecond > 59)
        return false;
    // 2024 and 2000 are leap years, 1900 is not. February 2024 therefore allows 28 + 1 = 29 days,
    // and 29 February 2025 is refused.
    const bool leap = (time.wYear % 4 == 0 && time.wYear % 100 != 0) || time.wYear % 400 == 0;
    return time.wDay <= days[time.wMonth - 1] + (time.wMonth == 2 && leap ? 1 : 0);
}

// Null until WM_INITDIALOG has stored the state, so callers must check before using it.
TimerDialogState* StateOf(HWND dialog)
{
    return reinterpret_cast<TimerDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

// Handles the Set button. A refused time leaves the dialog open so that another can be chosen;
// success closes it with IDOK.
void SetTimer(HWND dialog, TimerDialogState& state)
{
    // The combo box index is also the index into state.offered, because Initialise adds the labels
    // in that order. With no selection the answer is CB_ERR (-1), and nothing is set.
    const LRESULT index = SendDlgItemMessageW(dialog, WhatId, CB_GETCURSEL, 0, 0);
    if (index < 0 || static_cast<size_t>(index) >= state.offered.size())
        return;
    const TimerInfo& timer = state.offered[static_cast<size_t>(index)];
    SYSTEMTIME date = {}, time = {};
    SendDlgItemMessageW(dialog, DateId, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    SendDlgItemMessageW(dialog, TimeId, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    // Each picker returns a full date and time. The day comes from the date picker and the time of
    // day from the time picker; the other half of each is dropped.
    date.wHour = time.wHour;
    date.wMinute = time.wMinute;
    date.wSecond = time.wSecond;
    date.wMilliseconds = 0;
    std::wstring error;
    if (!ScheduleTimer(timer, date, error)) {
        MessageBoxW(dialog, PlvLang::Translate(error.c_str()), state.caption.c_str(), MB_ICONWARNING);
        return;
    }
    state.changed = true;
    const std::wstring text =
        PlvLang::Format(L"Timer set: %1 on %2 at %3.", PlvLang::Translate(timer.label.c_str()),
                        Printed(L"%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay),
                        Printed(L"%02u:%02u:%02u", date.wHour, date.wMinute, date.wSecond)) +
        L"\r\n\r\n" +
        PlvLang::Format(
            L"It is the Task Scheduler task \"%1\" (folder %2): it happens even if TAVIK Start Menu is not running.",
            timer.taskName, PlvSchedule::TaskFolderName());
    MessageBoxW(dialog, text.c_str(), state.caption.c_str(), MB_ICONINFORMATION);
    EndDialog(dialog, IDOK);
}

void Initialise(HWND dialog, TimerDialogState& state)
{
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    HWND combo = GetDlgItem(dialog, WhatId);
    // The first entry stays selected when the requested action is not among those offered.
    int selected = 0;
    for (size_t i = 0; i < state.offered.size(); i++) {
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PlvLang::Translate(state.offered[i].label.c_str())));
        if (state.offered[i].action == state.action)
            selected = static_cast<int>(i);
    }
    if (!state.offered.empty())
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    PlvDialogs::EnableControl(combo, state.offered.size() > 1);

    // One proposal fills both pickers, so a time past midnight moves the date as well: at 23:30
    // they show 00:35 of the next day.
    SYSTEMTIME proposed = ProposedTimerTime(Now());
    SendDlgItemMessageW(dialog, DateId, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&proposed));
    SendDlgItemMessageW(dialog, TimeId, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH':'mm':'ss"));
    SendDlgItemMessageW(dialog, TimeId, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&proposed));
    PlvDialogs::EnableControl(GetDlgItem(dialog, IDOK), !state.offered.empty());
    UpdateTimerStatus(dialog, state);
    // F5 sets the timer once and stays with the dialog, held down too: no control sees the key.
    PlvDialogs::SubclassForF5Combo(dialog);
    // With a single choice the combo box is disabled and cannot take the focus, so the date picker
    // gets it.
    SetFocus(state.offered.size() > 1 ? combo : GetDlgItem(dialog, DateId));
    PlvPlaces::RestoreDialogPlace(dialog, L"powertimer");
}

} // namespace

void SetTimerClockForTests(std::function<SYSTEMTIME()> clock) { clockForTests = std::move(clock); }

std::wstring TimerLabel(int action)
{
    // Ordered by action id, so action 8 reads labels[7], "Restart"; an id outside 1 to 9 gives an
    // empty label. The texts stay English here because they become part of task names, and are
    // translated only for display.
    static const wchar_t* const labels[] = {L"Lock",      L"Switch user", L"Disconnect", L"Sign out", L"Turn off display",
                                            L"Sleep",     L"Hibernate",   L"Restart",    L"Shut down"};
    return action >= 1 && action <= 9 ? labels[action - 1] : L"";
}

TimerInfo TimerFor(int action, const std::wstring& label)
{
    TimerInfo timer;
    timer.action = action;
    timer.label = label;
    timer.taskName = L"Timer - " + label;
    wchar_t path[260];
    // A result of 260 means the path was cut off. The program then stays empty, which
    // ScheduleTimer refuses, rather than naming a wrong file.
    const DWORD length = GetModuleFileNameW(nullptr, path, 260);
    if (length > 0 && length < 260)
        timer.program.assign(path, length);
    timer.arguments = L"-power " + ActionKeyword(action);
    return timer;
}

// The lock list holds action 1 alone; the other holds actions 1 to 9, Lock included. Both give the
// lock timer the same task name, so the power timer dialog also lists and removes a timer set in
// the lock timer dialog.
std::vector<TimerInfo> TimerChoices(bool lock)
{
    std::vector<TimerInfo> choices;
    for (int action = ActionLock; action <= (lock ? ActionLock : ActionShutDown); action++)
        choices.push_back(TimerFor(action, TimerLabel(action)));
    return choices;
}

std::vector<TimerInfo> AvailableTimers(bool lock, const Capabilities& record)
{
    std::vector<TimerInfo> offered;
    if (lock) {
        if (LockAvailable(record))
            offered = TimerChoices(true);
        return offered;
    }
    const std::vector<MenuEntry> entries = MenuEntries(record);
    // Keeps the choices that the menu offers too, in order of id rather than menu order.
    // Separators have action 0 and match nothing, and the break keeps an action from being added
    // twice.
    for (TimerInfo& timer : TimerChoices(false)) {
        for (const MenuEntry& entry : entries) {
            if (entry.action == timer.action) {
                offered.push_back(timer);
                break;
            }
        }
    }
    return offered;
}

// Creates the task only if the program is known, the date exists and the time lies ahead. On
// refusal, error holds a translated text ready to show.
bool ScheduleTimer(const TimerInfo& timer, const SYSTEMTIME& when, std::wstring& error)
{
    error.clear();
    if (timer.program.empty()) {
        error = PlvLang::Translate(L"TAVIK Start Menu could not find its own program.");
        return false;
    }
    SYSTEMTIME now = Now();
    SYSTEMTIME at = when;
    at.wMilliseconds = 0;
    FILETIME nowFile = {}, atFile = {};
    // Both times are converted as plain local clock values without a time zone step, which is
    // enough to tell which is later.
    if (!ExistingTime(at) || !SystemTimeToFileTime(&now, &nowFile) || !SystemTimeToFileTime(&at, &atFile)) {
        error = PlvLang::Translate(L"The date or the time is not valid.");
        return false;
    }
    // An equal time is refused too. The chosen time has no milliseconds while the current one
    // keeps them, so at 10:00:00.400 a choice of 10:00:00 has already passed.
    if (CompareFileTime(&atFile, &nowFile) <= 0) {
        error = PlvLang::Translate(L"That time has passed: choose a later one.");
        return false;
    }
    PlvSchedule::TaskSpec spec;
    spec.kind = 3;
    spec.runOnceDate = Printed(L"%04u-%02u-%02u", at.wYear, at.wMonth, at.wDay);
    spec.times = {Printed(L"%02u:%02u:%02u", at.wHour, at.wMinute, at.wSecond)};
    spec.program = timer.program;
    spec.arguments = timer.arguments;
    spec.loggedOnOnly = true;
    spec.account = PlvSchedule::CurrentAccount();
    // The keyword in the marker is what tells a lock timer from the others, the distinction
    // IsTimerSet makes.
    spec.marker = L"plv-timer:" + ActionKeyword(timer.action);
    return PlvSchedule::CreateTask(timer.taskName, spec, error, true);
}

// A lookup that fails without an error text counts as no timer set. Real failures do not stop the
// loop: error keeps the last one, and may come back together with timers that were found.
std::vector<PendingTimer> ReadTimers(bool lock, std::wstring& error)
{
    error.clear();
    std::vector<PendingTimer> pending;
    for (const TimerInfo& timer : TimerChoices(lock)) {
        std::wstring when, failure;
        if (PlvSchedule::NextRunText(timer.taskName, when, failure))
            pending.push_back({timer.label, when});
        else if (!failure.empty())
            error = failure;
    }
    return pending;
}

bool RemoveTimers(bool lock, std::wstring& error)
{
    error.clear();
    bool all = true;
    // Goes on after a failure so that one stubborn task does not keep the rest; error then holds
    // the last failure.
    for (const TimerInfo& timer : TimerChoices(lock)) {
        std::wstring failure;
        if (!PlvSchedule::DeleteTask(timer.taskName, failure)) {
            all = false;
            error = failure;
        }
    }
    return all;
}

// At 14:32:50 the seconds are dropped and 5 - 2 + 60 = 63 minutes added, giving 15:35:00. At
// exactly 14:30 it adds 65 and also gives 15:35, so the step is 61 to 65 minutes. If a conversion
// fails, now comes back unchanged.
SYSTEMTIME ProposedTimerTime(const SYSTEMTIME& now)
{
    FILETIME file = {};
    SYSTEMTIME base = now;
    base.wSecond = 0;
    base.wMilliseconds = 0;
    if (!SystemTimeToFileTime(&base, &file))
        return now;
    // The two 32-bit halves are joined so that the addition carries from the low into the high
    // one.
    ULARGE_INTEGER value = {};
    value.LowPart = file.dwLowDateTime;
    value.HighPart = file.dwHighDateTime;
    const unsigned long long minutes = 5 - now.wMinute % 5 + 60;
    // A FILETIME counts units of 100 nanoseconds, 10,000,000 to the second.
    value.QuadPart += minutes * 60ULL * 10000000ULL;
    file.dwLowDateTime = value.LowPart;
    file.dwHighDateTime = value.HighPart;
    SYSTEMTIME proposed = now;
    if (!FileTimeToSystemTime(&file, &proposed))
        return now;
    return proposed;
}

void UpdateTimerStatus(HWND dialog, const TimerDialogState& state)
{
    std::wstring error;
    const std::vector<PendingTimer> pending = ReadTimers(state.lock, error);
    std::wstring text;
    for (const PendingTimer& timer : pending) {
        if (!text.empty())
            text += L"\r\n";
        // Splits a text such as "2030-03-07 15:35:00": the first 10 characters are the date, and
        // the time starts at index 11. The size check matters because substr throws when it starts
        // beyond the end.
        text += PlvLang::Format(L"Set: %1 on %2 at %3", PlvLang::Translate(timer.label.c_str()), timer.when.substr(0, 10),
                                timer.when.size() > 11 ? timer.when.substr(11) : std::wstring());
    }
    // An error replaces the text only when no timer was found; otherwise the found timers are
    // shown.
    if (pending.empty())
        text = error.empty() ? std::wstring(PlvLang::Translate(L"No timer is set."))
                             : PlvLang::Format(L"Task Scheduler could not be asked: %1", error);
    SetDlgItemTextW(dialog, StatusId, text.c_str());
    PlvDialogs::EnableControl(GetDlgItem(dialog, RemoveId), !pending.empty());
}

INT_PTR CALLBACK TimerDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    TimerDialogState* state = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG:
        Initialise(dialog, *reinterpret_cast<TimerDialogState*>(lParam));
        // FALSE tells the dialog manager to keep the focus that Initialise has set.
        return FALSE;
    case WM_COMMAND:
        // Controls can send notifications before the state is stored; those are ignored.
        if (!state)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDOK:
            SetTimer(dialog, *state);
            return TRUE;
        case RemoveId: {
            std::wstring error;
            if (!RemoveTimers(state->lock, error))
                MessageBoxW(dialog, PlvLang::Format(L"A timer could not be removed: %1", error).c_str(),
                            state->caption.c_str(), MB_ICONWARNING);
            // Set even after a failure, since some of the tasks may already be gone.
            state->changed = true;
            UpdateTimerStatus(dialog, *state);
            return TRUE;
        }
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

std::vector<WORD> TimerTemplate(const std::wstring& caption)
{
    using PlvLang::Translate;
    std::vector<WORD> t;
    // A dialog template gives its control count ahead of the controls: the 11 matches the
    // AddControl calls below and must change with them.
    PlvDialogs::BeginTemplate(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT, 11, 230,
                              118, caption.c_str());
    PlvDialogs::AddControl(t, 0, 8, 8, 214, 10, 0xFFFF, L"STATIC", Translate(L"Once, at a date and a time:"));
    // The order of the controls matters: the access key of a label moves the focus to the next
    // control that can take it, so each label comes just before its own field.
    PlvDialogs::AddControl(t, 0, 8, 26, 40, 10, 0xFFFF, L"STATIC", Translate(L"&What:"));
    // Without CBS_SORT the entries keep the order in which they were added, on which SetTimer
    // relies for its index.
    PlvDialogs::AddControl(t, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 52, 24, 110, 140, WhatId, L"COMBOBOX", L"");
    PlvDialogs::AddControl(t, 0, 8, 44, 40, 10, 0xFFFF, L"STATIC", Translate(L"&On:"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 52, 42, 70, 13, DateId, DATETIMEPICK_CLASSW, L"");
    PlvDialogs::AddControl(t, 0, 130, 44, 16, 10, 0xFFFF, L"STATIC", Translate(L"&at:"));
    PlvDialogs::AddControl(t, WS_TABSTOP | DTS_TIMEFORMAT, 148, 42, 54, 13, TimeId, DATETIMEPICK_CLASSW, L"");
    // SS_NOPREFIX shows an "&" in the status text as it is instead of underlining the next letter.
    PlvDialogs::AddControl(t, SS_NOPREFIX, 8, 62, 214, 28, StatusId, L"STATIC", L"");
    PlvDialogs::AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 8, 96, 66, 14, IDOK, L"BUTTON",
                           Translate(L"&Set Timer (F5)"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 80, 96, 66, 14, RemoveId, L"BUTTON", Translate(L"&Remove Timers"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 172, 96, 50, 14, IDCANCEL, L"BUTTON", Translate(L"Cancel"));
    return t;
}

bool TimerDialog(HWND owner, bool lock, int action)
{
    // The date picker's window class must be registered before the dialog is created, or creating
    // it fails.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_DATE_CLASSES};
    InitCommonControlsEx(&controls);
    TimerDialogState state;
    state.lock = lock;
    state.action = action;
    state.offered = AvailableTimers(lock, ReadCapabilities());
    state.caption = PlvLang::Translate(lock ? L"Lock Timer" : L"Power Timer");
    // The dialog works on the local state through this pointer, so the call must not return before
    // the dialog has closed; only then is changed read.
    PlvDialogs::RunDialog(TimerTemplate(state.caption), owner, TimerDialogProc, reinterpret_cast<LPARAM>(&state));
    return state.changed;
}

} // namespace PlvPower
