// The Schedule dialog: when an item's program runs, under which account and with which command;
// Create Task makes the task in the program's folder and remembers the choices.
#include "integration/Schedule.h"

#include "base/dialogs/Dialogs.h"
#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"
#include "search/Matcher.h"

#include <commctrl.h>
#include <objsel.h>

#include <algorithm>
#include <cstdio>

#ifndef DSOP_FILTER_SERVICE_ACCOUNTS
// Supplied for SDK headers that do not declare this flag; PickAccount puts it in the filter of its
// second scope.
#define DSOP_FILTER_SERVICE_ACCOUNTS 0x00001000
#endif

namespace PlvSchedule {

namespace {

// Relative to HKEY_CURRENT_USER when saving, so the remembered choices belong to the Windows user
// and not to the computer.
constexpr wchar_t ChoicesKey[] = L"Software\\TAVIK\\Pilvandor\\Schedule";

// Some of these numbers are walked as ranges, so they must stay consecutive: the four schedule
// radios 102 to 105 (CheckRadioButton and UpdateKindControls) and the seven day boxes 110 to 116,
// where MonId + i goes with DayBits[i].
enum : int {
    LabelId = 100,
    NameLineId = 101,
    WeeklyId = 102,
    MonthlyId = 103,
    EveryDaysId = 104,
    EveryMinutesId = 105,
    // Keep Monday first and no gaps: box MonId + 6 is Sunday and is paired with the last entry of
    // DayBits, which is bit 1.
    MonId = 110, // Mon .. Sun: 110 .. 116
    SunId = 116,
    DayListId = 120,
    DayCountId = 121,
    DaySpinId = 122,
    RunOnceId = 123,
    OnceDateId = 124,
    MinuteCountId = 125,
    MinuteSpinId = 126,
    UnitListId = 127,
    StartPickerId = 128,
    TimePickerId = 130,
    AddId = 131,
    RemoveId = 132,
    TimesId = 133,
    LoggedOnId = 140,
    WhetherId = 141,
    RunAsId = 142,
    PickId = 143,
    PasswordLabelId = 144,
    PasswordId = 145,
    ShowPasswordId = 146,
    CredentialLineId = 147,
    HighestId = 148,
    CommandId = 150,
    CopyId = 151,
    StartInId = 152,
    CreateId = 160,
    WhenTitleId = 170,
    CredentialsTitleId = 171,
    CommandTitleId = 172,
};

// While this is empty, PickAccount shows the Windows object picker; once set, it answers in place
// of that dialog and COM is not touched.
std::function<bool(HWND, std::wstring&)> pickerForTests;

// The week-day bit of each day box, Mon to Sun.
constexpr uint16_t DayBits[7] = {2, 4, 8, 16, 32, 64, 1};

// Null until InitScheduleDialog has stored the pointer, so messages that arrive earlier find no
// state. The state itself lives on the stack of ScheduleDialog, which outlasts the window.
ScheduleDialogState* StateOf(HWND dialog)
{
    return reinterpret_cast<ScheduleDialogState*>(GetWindowLongPtrW(dialog, GWLP_USERDATA));
}

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void Check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void Enable(HWND dialog, int id, bool on) { PlvDialogs::EnableControl(GetDlgItem(dialog, id), on); }

// WM_NEXTDLGCTL with TRUE takes a window handle. Unlike a bare SetFocus it lets the dialog manager
// keep the default button marking and the selection of edit text in step with the focus.
void Focus(HWND dialog, int id)
{
    SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, id)), TRUE);
}

// The buffer holds 31 characters and a terminator, ample for the "HH:MM" and "YYYY-MM-DD" forms
// asked for here. The two-number formats simply leave the third argument unread.
std::wstring Printed(const wchar_t* format, unsigned a, unsigned b, unsigned c = 0)
{
    wchar_t text[32];
    swprintf(text, 32, format, a, b, c);
    return text;
}

// Returns the text exactly as typed, spaces at the ends included; a missing control or an empty
// one gives an empty string.
std::wstring TextOfItem(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    const int length = control ? GetWindowTextLengthW(control) : 0;
    if (length <= 0)
        return {};
    // One character more than the length, because GetWindowTextW writes a terminator too. The
    // string is then cut to the count really copied, since the length reported beforehand may be
    // larger than the text.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// A picker that reports no valid time yields the current local time, so callers have a usable date
// and time in either case.
SYSTEMTIME PickerTime(HWND dialog, int id)
{
    SYSTEMTIME time = {};
    if (SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
        GetLocalTime(&time);
    return time;
}

// The up-down control reads the number from its buddy edit box, so typed digits count as well as
// arrow clicks. The failure flag is not passed on; CreateFromDialog bounds the result itself.
int SpinPosition(HWND dialog, int spinId)
{
    BOOL failed = FALSE;
    return static_cast<int>(SendDlgItemMessageW(dialog, spinId, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
}

// Gives the times in the order the sorted list box shows them. Both CreateFromDialog and
// SaveScheduleChoices take the execution times from here, so the list box is the one place they
// are held while the dialog is open.
std::vector<std::wstring> ListedTimes(HWND dialog)
{
    std::vector<std::wstring> times;
    HWND list = GetDlgItem(dialog, TimesId);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length < 0)
            continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        const LRESULT got =
            SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        times.push_back(text);
    }
    return times;
}

// 1-31, or 32 for "Last" and for no selection.
int32_t ChosenMonthDay(HWND dialog)
{
    const LRESULT index = SendDlgItemMessageW(dialog, DayListId, CB_GETCURSEL, 0, 0);
    return index >= 0 && index < 31 ? static_cast<int32_t>(index) + 1 : 32;
}

// Index 1 is "hours" because InitScheduleDialog adds "minutes" first; changing that order would
// change the meaning of the stored and created intervals.
bool HoursChosen(HWND dialog) { return SendDlgItemMessageW(dialog, UnitListId, CB_GETCURSEL, 0, 0) == 1; }

// Returns false so that CreateFromDialog can leave with one statement, "return Warn(...)". The
// focus moves after the message box closes, to the control that needs the correction.
bool Warn(HWND dialog, const ScheduleDialogState& state, const std::wstring& text, int focus)
{
    MessageBoxW(dialog, text.c_str(), state.caption.c_str(), MB_ICONWARNING);
    Focus(dialog, focus);
    return false;
}

// Makes a section title as wide as its text, so that the group box line shows on its right.
void NarrowTitle(HWND dialog, int id)
{
    // The title is measured with the control's own font, since a fresh device context has the
    // system font selected and would give another width.
    HWND control = GetDlgItem(dialog, id);
    HDC dc = control ? GetDC(control) : nullptr;
    if (!dc)
        return;
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    const std::wstring text = TextOfItem(dialog, id);
    RECT measured = {};
    // DT_CALCRECT only measures and draws nothing. DT_NOPREFIX matches the SS_NOPREFIX style of
    // the titles, so an ampersand would be measured as a character.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    if (old)
        SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT rect = {};
    GetWindowRect(control, &rect);
    const int width = measured.right - measured.left;
    // A title is only ever made narrower: text wider than the control keeps the template's width.
    // Position and z-order stay, so the title remains in front of its group box.
    if (width > 0 && width < rect.right - rect.left)
        SetWindowPos(control, nullptr, 0, 0, width, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Shared by ShowBalloon, which starts the timer, HideBalloon, which stops it, and the WM_TIMER
// test in ScheduleDialogProc.
constexpr UINT_PTR BalloonTimer = 1;

void HideBalloon(HWND dialog, ScheduleDialogState& state)
{
    if (!state.balloon)
        return;
    // The tooltip finds its tool by hwnd and uId together, so these two must be filled in just as
    // ShowBalloon does. The window is kept hidden and used again for the next tip.
    TTTOOLINFOW info = {TTTOOLINFOW_V2_SIZE};
    info.hwnd = dialog;
    info.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, RunAsId));
    SendMessageW(state.balloon, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    KillTimer(dialog, BalloonTimer);
}

// The edit box's own balloon needs version 6 of the common controls; without it a tracking
// balloon tooltip under the box stands in, hidden again after a while or when the box is entered.
void ShowBalloon(HWND dialog, ScheduleDialogState& state, const wchar_t* title, const wchar_t* text)
{
    HWND edit = GetDlgItem(dialog, RunAsId);
    EDITBALLOONTIP tip = {sizeof tip, title, text, TTI_WARNING};
    // A nonzero answer means the edit box showed the tip itself. Older common controls do not know
    // the message and return zero, which leads on to the tooltip below.
    if (SendMessageW(edit, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip)))
        return;
    // The shorter V2 size is deliberate: common controls before version 6 refuse the structure
    // when it is given its full newer size, and this branch is meant for just those.
    TTTOOLINFOW info = {TTTOOLINFOW_V2_SIZE};
    // TTF_TRACK leaves showing and hiding to the TTM_TRACKACTIVATE messages, and TTF_ABSOLUTE puts
    // the tip exactly where TTM_TRACKPOSITION says. TTF_IDISHWND says that uId is a window handle.
    info.uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_IDISHWND;
    info.hwnd = dialog;
    info.uId = reinterpret_cast<UINT_PTR>(edit);
    info.lpszText = const_cast<wchar_t*>(text);
    if (!state.balloon) {
        // Owned by the dialog, so it goes when the dialog does.
        state.balloon = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                        WS_POPUP | TTS_NOPREFIX | TTS_BALLOON | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr, nullptr, nullptr);
        // Failing to create the tooltip only loses the hint. The pointer stays null, so the next
        // unknown name tries again.
        if (!state.balloon)
            return;
        SendMessageW(state.balloon, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
        // A maximum width makes the tooltip break lines at the text's line feed.
        SendMessageW(state.balloon, TTM_SETMAXTIPWIDTH, 0, 600);
    }
    // Needed from the second showing on, when the tool is already registered and would otherwise
    // keep its earlier text.
    SendMessageW(state.balloon, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
    SendMessageW(state.balloon, TTM_SETTITLEW, TTI_WARNING, reinterpret_cast<LPARAM>(title));
    RECT rect = {};
    GetWindowRect(edit, &rect);
    // Screen coordinates: the middle of the box's lower edge. For a box from x 100 to 300 with its
    // bottom at 240, the tip points at 200, 240.
    SendMessageW(state.balloon, TTM_TRACKPOSITION, 0, MAKELPARAM((rect.left + rect.right) / 2, rect.bottom));
    SendMessageW(state.balloon, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
    // Ten seconds. Calling this again with the same timer id restarts the count, so a repeated tip
    // gets its full time.
    SetTimer(dialog, BalloonTimer, 10000, nullptr);
}

// A name Windows cannot look up on this computer raises a balloon tip; the text stays as typed.
void CheckAccountName(HWND dialog, ScheduleDialogState& state)
{
    // An empty box is no error here, because CreateFromDialog takes the current account in that
    // case. The check only gives a hint and does not hold up creating the task.
    const std::wstring account = PlvDialogs::TrimmedWindowText(GetDlgItem(dialog, RunAsId));
    if (account.empty())
        return;
    DWORD sidSize = 0, domainSize = 0;
    SID_NAME_USE use = SidTypeUnknown;
    // With no buffers given, a name that exists makes the call fail with
    // ERROR_INSUFFICIENT_BUFFER, so that error counts as found. Other errors raise the tip.
    if (LookupAccountNameW(nullptr, account.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use) ||
        GetLastError() == ERROR_INSUFFICIENT_BUFFER)
        return;
    ShowBalloon(
        dialog, state, PlvLang::Translate(L"Unknown user account"),
        PlvLang::Translate(L"Windows does not recognise this account.\nUse the [...] button to pick a valid user."));
}

void AddTime(HWND dialog)
{
    const SYSTEMTIME time = PickerTime(dialog, TimePickerId);
    // Two digits each make the text order of the LBS_SORT list box the order of the day: "09:30"
    // sorts before "10:00", whereas "9:30" would sort after it.
    const std::wstring text = Printed(L"%02u:%02u", time.wHour, time.wMinute);
    HWND list = GetDlgItem(dialog, TimesId);
    // Searches the whole list (-1 starts at the top) so that adding the same time twice leaves one
    // entry.
    if (SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text.c_str())) ==
        LB_ERR)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// With nothing selected this does nothing. The list box drops its selection with the deleted line,
// so a second click needs a new selection.
void RemoveTime(HWND dialog)
{
    const LRESULT selected = SendDlgItemMessageW(dialog, TimesId, LB_GETCURSEL, 0, 0);
    if (selected != LB_ERR)
        SendDlgItemMessageW(dialog, TimesId, LB_DELETESTRING, static_cast<WPARAM>(selected), 0);
}

// Cancelling the picker leaves the account box as it was.
void PickForDialog(HWND dialog)
{
    std::wstring account;
    if (!PickAccount(dialog, account))
        return;
    SetDlgItemTextW(dialog, RunAsId, account.c_str());
    // Must come before the test below, which relies on the password box being enabled or disabled
    // for the new account: a service account leaves it disabled, and the focus then stays where it
    // is.
    UpdateCredentials(dialog);
    if (IsWindowEnabled(GetDlgItem(dialog, PasswordId)))
        Focus(dialog, PasswordId);
}

// A password character of 0 makes the edit box show plain text; otherwise the character noted by
// InitScheduleDialog is put back. The box does not redraw itself on this message, hence the
// InvalidateRect.
void ShowPassword(HWND dialog, const ScheduleDialogState& state)
{
    HWND box = GetDlgItem(dialog, PasswordId);
    SendMessageW(box, EM_SETPASSWORDCHAR, Checked(dialog, ShowPasswordId) ? 0 : state.passwordChar, 0);
    InvalidateRect(box, nullptr, TRUE);
}

// Enter: a dropped list closes; a password the task needs and lacks is asked for first.
void PressEnter(HWND dialog)
{
    // These two drop-down lists are looked at first so that Enter while choosing a day or a unit
    // ends the choice and does not create a task.
    for (int id : {DayListId, UnitListId}) {
        if (SendDlgItemMessageW(dialog, id, CB_GETDROPPEDSTATE, 0, 0)) {
            SendDlgItemMessageW(dialog, id, CB_SHOWDROPDOWN, FALSE, 0);
            return;
        }
    }
    HWND password = GetDlgItem(dialog, PasswordId);
    // The focus test keeps Enter from being stuck: the first Enter moves to the empty password
    // box, and a second one from inside it goes on to CreateFromDialog, which then warns about the
    // missing password.
    if (Checked(dialog, WhetherId) && !IsServiceAccount(PlvDialogs::TrimmedWindowText(GetDlgItem(dialog, RunAsId))) &&
        GetWindowTextLengthW(password) == 0 && GetFocus() != password) {
        Focus(dialog, PasswordId);
        return;
    }
    // Takes the same path through ScheduleDialogProc as a click on Create Task, so the checks and
    // the closing of the dialog exist once.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(CreateId, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, CreateId)));
}

} // namespace

// Overwrites the characters but keeps the string's length, so a second wipe of the same spec is
// harmless. SecureZeroMemory is used because an ordinary fill of memory about to be freed may be
// optimized away.
void WipePassword(TaskSpec& spec)
{
    if (!spec.password.empty())
        SecureZeroMemory(spec.password.data(), spec.password.size() * sizeof(wchar_t));
}

// Looks for a task of this name, asks before replacing one, then creates. The second round is for
// a task that the look-up did not report but CreateTask ran into: the name is looked up again and
// the user is asked. Declined carries no error text; Failed leaves the text of the last
// CreateTask. The caller's password is gone afterwards in each case.
Attempt CreateInAttempts(const std::wstring& name, TaskSpec& spec,
                         const std::function<bool(const std::wstring&)>& replace, std::wstring& error)
{
    // The password is kept for a second attempt and wiped once the attempts end, however they end.
    struct Wipe {
        TaskSpec& spec;
        // A destructor reaches the early returns below and an exception thrown by replace or
        // CreateTask as well.
        ~Wipe() { WipePassword(spec); }
    } wipe{spec};
    error.clear();
    for (int attempt = 0; attempt < 2; attempt++) {
        std::wstring xml, readError;
        // A failed read counts as "no such task" and its error text is not used; CreateTask still
        // reports a clash through alreadyExisted.
        const bool exists = ReadTaskXml(name, xml, readError);
        if (exists && !replace(name)) {
            error.clear();
            return Attempt::Declined;
        }
        bool alreadyExisted = false;
        // When exists is true here, replace has agreed, so the flag hands on the user's consent to
        // overwrite. When it is false nobody has been asked yet, and an existing task must not be
        // replaced silently.
        if (CreateTask(name, spec, error, exists, &alreadyExisted))
            return Attempt::Created;
        // Only a name clash is worth another round; for other failures the error is final. A clash
        // in the second round ends the loop too, so the user is not asked endlessly.
        if (!alreadyExisted)
            break;
    }
    return Attempt::Failed;
}

// Runs before the dialog is built and overwrites a default only when a stored value is present and
// in range, so a missing or damaged entry leaves the default of state or spec in place.
void LoadScheduleChoices(ScheduleDialogState& state)
{
    TaskSpec& spec = state.spec;
    DWORD value = 0;
    // 3 is not accepted: it is the kind of a one-time task, which is stored apart in "RunOnce" and
    // so does not displace the radio choice.
    if (PlvSettings::ReadDword(ChoicesKey, L"Radio", value) && (value == 0 || value == 1 || value == 2 || value == 4))
        state.kindRadio = static_cast<int32_t>(value);
    if (PlvSettings::ReadDword(ChoicesKey, L"RunOnce", value))
        state.runOnce = value != 0;
    // Seven bits, one for each day. Zero is skipped, so having saved no days brings back the
    // default days and not an empty week.
    if (PlvSettings::ReadDword(ChoicesKey, L"Days", value) && (value & 0x7F) != 0)
        spec.days = static_cast<uint16_t>(value & 0x7F);
    // 32 stands for "Last", as in ChosenMonthDay.
    if (PlvSettings::ReadDword(ChoicesKey, L"MonthDay", value) && value >= 1 && value <= 32)
        spec.monthDay = static_cast<int32_t>(value);
    if (PlvSettings::ReadDword(ChoicesKey, L"DayInterval", value) && value >= 1 && value <= 365)
        spec.dayInterval = static_cast<int32_t>(value);
    if (PlvSettings::ReadDword(ChoicesKey, L"MinuteInterval", value) && value >= 1 && value <= 1440)
        spec.minuteInterval = static_cast<int32_t>(value);
    std::wstring text;
    // Taken unchecked here; SetPickerTime falls back to the current time when the text is no valid
    // time.
    if (PlvRegistry::ReadString(ChoicesKey, L"MinuteStart", text))
        state.minuteStart = text;
    std::vector<std::wstring> times;
    // An entry that exists replaces the default times even when it is empty, so a list the user
    // emptied stays empty.
    if (PlvRegistry::ReadMultiString(ChoicesKey, L"Times", times)) {
        spec.times.clear();
        for (const std::wstring& time : times) {
            // The length of five demands the padded form the list box needs for sorting: "09:30"
            // passes, "9:30" is dropped.
            if (IsTimeText(time) && time.size() == 5)
                spec.times.push_back(time);
        }
    }
    if (PlvSettings::ReadDword(ChoicesKey, L"LoggedOnOnly", value))
        spec.loggedOnOnly = value != 0;
    if (PlvRegistry::ReadString(ChoicesKey, L"RunAs", text))
        spec.account = text;
}

// Most values are read from the controls and not from spec, because spec holds only the fields of
// the kind just created, while the settings of the other kinds are to be remembered too. The
// window must therefore still exist. The password is not stored. If the key cannot be opened,
// nothing is saved and the created task stands.
void SaveScheduleChoices(HWND dialog, const TaskSpec& spec)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, ChoicesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return;
    auto dword = [key](const wchar_t* name, DWORD value) {
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    };
    auto text = [key](const wchar_t* name, const std::wstring& value) {
        // The size in bytes includes the terminating zero, as REG_SZ data should: "08:00" is
        // written as 6 characters, 12 bytes.
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    };
    // The radios keep their check mark while "Run once" disables them, so the schedule chosen
    // before is stored and returns when the box is cleared.
    dword(L"Radio", Checked(dialog, MonthlyId)        ? 1
                    : Checked(dialog, EveryDaysId)    ? 2
                    : Checked(dialog, EveryMinutesId) ? 4
                                                      : 0);
    dword(L"RunOnce", Checked(dialog, RunOnceId) ? 1 : 0);
    // Monday and Wednesday give 2 | 8 = 10; Sunday alone gives 1.
    DWORD days = 0;
    for (int i = 0; i < 7; i++) {
        if (Checked(dialog, MonId + i))
            days |= DayBits[i];
    }
    dword(L"Days", days);
    dword(L"MonthDay", static_cast<DWORD>(ChosenMonthDay(dialog)));
    dword(L"DayInterval", static_cast<DWORD>(SpinPosition(dialog, DaySpinId)));
    const int minutes = SpinPosition(dialog, MinuteSpinId);
    // Stored in minutes whatever the unit: 2 hours is saved as 120, and InitScheduleDialog turns
    // that back into 2 and "hours".
    dword(L"MinuteInterval", static_cast<DWORD>(HoursChosen(dialog) ? minutes * 60 : minutes));
    const SYSTEMTIME start = PickerTime(dialog, StartPickerId);
    text(L"MinuteStart", Printed(L"%02u:%02u", start.wHour, start.wMinute));
    // REG_MULTI_SZ wants a zero after each string and one more at the end. "08:00" and "12:30"
    // take 6 + 6 + 1 = 13 characters, 26 bytes.
    std::wstring times;
    for (const std::wstring& time : ListedTimes(dialog))
        times += time + L'\0';
    times += L'\0';
    RegSetValueExW(key, L"Times", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(times.data()),
                   static_cast<DWORD>(times.size() * sizeof(wchar_t)));
    dword(L"LoggedOnOnly", spec.loggedOnOnly ? 1 : 0);
    text(L"RunAs", spec.account);
    RegCloseKey(key);
}

// Builds the dialog template in memory, in dialog units. The order of the AddControl calls is also
// the tab order and the z-order, and several controls depend on their neighbour: a label's access
// key goes to the next control that can take it, and a spin control attaches to the edit box
// before it.
std::vector<WORD> ScheduleTemplate(const std::wstring& caption)
{
    using PlvDialogs::AddControl;
    using PlvLang::Translate;
    constexpr WORD None = 0xFFFF;
    constexpr DWORD Edit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    // WS_GROUP makes each radio with this style the start of its own group. Since other controls
    // stand between the schedule radios, Windows does not clear the others on a click;
    // ScheduleDialogProc does it.
    constexpr DWORD Radio = WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON;
    constexpr DWORD Box = WS_TABSTOP | BS_AUTOCHECKBOX;
    // UDS_AUTOBUDDY takes the preceding control as the buddy, UDS_SETBUDDYINT writes the number
    // into it, and UDS_ALIGNRIGHT places the arrows at its right edge, so the spin controls need
    // no position of their own.
    constexpr DWORD Spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
    // The title is a separate label on the top line of an untitled group box. It is added first to
    // lie in front, and WS_CLIPSIBLINGS keeps the box from drawing its line through it.
    // NarrowTitle later trims the 80 units to the text.
    auto section = [](std::vector<WORD>& t, const wchar_t* title, WORD id, int y, int height) {
        AddControl(t, SS_NOPREFIX, 12, y, 80, 8, id, L"STATIC", Translate(title));
        AddControl(t, WS_CLIPSIBLINGS | BS_GROUPBOX, 7, y, 236, height, None, L"BUTTON", L"");
    };
    std::vector<WORD> t;
    PlvDialogs::BeginTemplate(t, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_CENTER | DS_MODALFRAME | DS_SETFONT, 53, 250,
                              338, caption.c_str());
    AddControl(t, 0, 7, 9, 42, 8, None, L"STATIC", Translate(L"Task &label:"));
    AddControl(t, Edit, 50, 7, 130, 12, LabelId, L"EDIT", L"");
    AddControl(t, SS_NOPREFIX | SS_ENDELLIPSIS, 7, 22, 236, 8, NameLineId, L"STATIC", L"");

    section(t, L" When to run ", WhenTitleId, 33, 125);
    AddControl(t, Radio, 14, 44, 40, 10, WeeklyId, L"BUTTON", Translate(L"&Weekly:"));
    static const wchar_t* const days[7] = {L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat", L"Sun"};
    // Steps of 25 units for boxes 24 wide: Monday starts at 58, Sunday at 58 + 150 = 208 and ends
    // at 232, inside the group box that ends at 243.
    for (int i = 0; i < 7; i++)
        AddControl(t, Box, 58 + 25 * i, 44, 24, 10, static_cast<WORD>(MonId + i), L"BUTTON", Translate(days[i]));
    AddControl(t, Radio, 14, 58, 40, 10, MonthlyId, L"BUTTON", Translate(L"&Monthly:"));
    AddControl(t, 0, 58, 59, 18, 8, None, L"STATIC", Translate(L"Day:"));
    AddControl(t, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 78, 57, 34, 150, DayListId, L"COMBOBOX", L"");
    AddControl(t, Radio, 14, 72, 34, 10, EveryDaysId, L"BUTTON", Translate(L"&Every:"));
    AddControl(t, WS_BORDER | ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL, 50, 71, 28, 12, DayCountId, L"EDIT", L"");
    // Must directly follow DayCountId, or it would attach to another control.
    AddControl(t, Spin, 0, 0, 0, 0, DaySpinId, UPDOWN_CLASSW, L"");
    AddControl(t, 0, 82, 73, 20, 8, None, L"STATIC", Translate(L"days"));
    AddControl(t, Box, 108, 72, 46, 10, RunOnceId, L"BUTTON", Translate(L"Run o&nce"));
    AddControl(t, WS_TABSTOP, 156, 71, 80, 12, OnceDateId, DATETIMEPICK_CLASSW, L"");
    AddControl(t, Radio, 14, 86, 34, 10, EveryMinutesId, L"BUTTON", Translate(L"E&very:"));
    AddControl(t, WS_BORDER | ES_NUMBER | ES_CENTER | ES_AUTOHSCROLL, 50, 85, 28, 12, MinuteCountId, L"EDIT", L"");
    // Must directly follow MinuteCountId for the same reason.
    AddControl(t, Spin, 0, 0, 0, 0, MinuteSpinId, UPDOWN_CLASSW, L"");
    AddControl(t, WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 82, 85, 44, 60, UnitListId, L"COMBOBOX", L"");
    AddControl(t, 0, 130, 87, 38, 8, None, L"STATIC", Translate(L"starting at"));
    AddControl(t, WS_TABSTOP | DTS_TIMEFORMAT, 170, 85, 66, 12, StartPickerId, DATETIMEPICK_CLASSW, L"");
    AddControl(t, WS_GROUP, 14, 102, 70, 8, None, L"STATIC", Translate(L"E&xecution times:"));
    // LBS_SORT keeps the times in order without any sorting code; it relies on the padded text
    // made by AddTime.
    AddControl(t, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_SORT, 14, 112, 50, 40, TimesId,
               L"LISTBOX", L"");
    AddControl(t, WS_TABSTOP | DTS_TIMEFORMAT, 70, 112, 56, 12, TimePickerId, DATETIMEPICK_CLASSW, L"");
    AddControl(t, WS_TABSTOP, 132, 111, 44, 14, AddId, L"BUTTON", Translate(L"&Add"));
    AddControl(t, WS_TABSTOP, 132, 128, 44, 14, RemoveId, L"BUTTON", Translate(L"&Remove"));

    section(t, L" Credentials ", CredentialsTitleId, 164, 95);
    AddControl(t, Radio, 14, 175, 200, 10, LoggedOnId, L"BUTTON", Translate(L"&Only when I am logged on"));
    // No WS_GROUP here, unlike the radio before it: the two form one group, so Windows itself
    // clears one when the other is clicked.
    AddControl(t, BS_AUTORADIOBUTTON, 14, 187, 200, 10, WhetherId, L"BUTTON",
               Translate(L"Whe&ther I am logged on or not"));
    // WS_GROUP ends the pair of radios above, so that the arrow keys stay within it.
    AddControl(t, WS_GROUP, 14, 203, 38, 8, None, L"STATIC", Translate(L"R&un as:"));
    AddControl(t, Edit, 54, 201, 162, 12, RunAsId, L"EDIT", L"");
    AddControl(t, WS_TABSTOP, 220, 200, 16, 14, PickId, L"BUTTON", Translate(L"..."));
    AddControl(t, 0, 14, 218, 38, 8, PasswordLabelId, L"STATIC", Translate(L"&Password:"));
    AddControl(t, Edit | ES_PASSWORD, 54, 216, 110, 12, PasswordId, L"EDIT", L"");
    AddControl(t, Box, 170, 217, 66, 10, ShowPasswordId, L"BUTTON", Translate(L"&Show password"));
    AddControl(t, SS_NOPREFIX | SS_ENDELLIPSIS, 14, 231, 222, 8, CredentialLineId, L"STATIC", L"");
    AddControl(t, Box, 14, 243, 200, 10, HighestId, L"BUTTON", Translate(L"Run with &highest privileges"));

    section(t, L" Command ", CommandTitleId, 265, 44);
    AddControl(t, Edit, 14, 276, 178, 12, CommandId, L"EDIT", L"");
    AddControl(t, WS_TABSTOP, 196, 275, 40, 14, CopyId, L"BUTTON", Translate(L"Cop&y"));
    AddControl(t, 0, 14, 293, 36, 8, None, L"STATIC", Translate(L"Start &in:"));
    AddControl(t, Edit, 52, 291, 184, 12, StartInId, L"EDIT", L"");
    AddControl(t, WS_TABSTOP, 56, 316, 66, 15, CreateId, L"BUTTON", Translate(L"Create Task (F5)"));
    AddControl(t, WS_TABSTOP, 128, 316, 66, 15, IDCANCEL, L"BUTTON", Translate(L"Cancel"));
    return t;
}

// Sets hour and minute and zeroes the seconds; the date is today's. Text that is empty or out of
// range, such as "25:00", leaves the current hour and minute.
void SetPickerTime(HWND picker, const std::wstring& time)
{
    SYSTEMTIME when = {};
    GetLocalTime(&when);
    int hour = -1, minute = -1;
    if (swscanf(time.c_str(), L"%d:%d", &hour, &minute) == 2 && hour >= 0 && hour <= 23 && minute >= 0 &&
        minute <= 59) {
        when.wHour = static_cast<WORD>(hour);
        when.wMinute = static_cast<WORD>(minute);
    }
    when.wSecond = 0;
    when.wMilliseconds = 0;
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&when));
}

// Fills the controls from state, then runs the Update functions once, since these read the
// controls and not the state. Lists must have their entries before a selection can be set, and the
// account and radios must be in place before UpdateCredentials.
void InitScheduleDialog(HWND dialog, ScheduleDialogState& state)
{
    // Comes first because setting the text of an edit box sends EN_CHANGE to ScheduleDialogProc at
    // once, which needs the state to handle it.
    SetWindowLongPtrW(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
    SetWindowTextW(dialog, state.caption.c_str());
    const TaskSpec& spec = state.spec;
    SendDlgItemMessageW(dialog, LabelId, EM_SETLIMITTEXT, 60, 0);

    HWND dayList = GetDlgItem(dialog, DayListId);
    // The index is the day less one, and "Last" follows at index 31; ChosenMonthDay reads the list
    // back by this layout.
    for (int day = 1; day <= 31; day++)
        SendMessageW(dayList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(std::to_wstring(day).c_str()));
    SendMessageW(dayList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PlvLang::Translate(L"Last")));
    for (const wchar_t* unit : {L"minutes", L"hours"})
        SendDlgItemMessageW(dialog, UnitListId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(PlvLang::Translate(unit)));

    SendDlgItemMessageW(dialog, DaySpinId, UDM_SETRANGE32, 1, 365);
    // The range serves both units, since 1440 minutes is a day; CreateFromDialog lowers the limit
    // to 24 when hours are chosen.
    SendDlgItemMessageW(dialog, MinuteSpinId, UDM_SETRANGE32, 1, 1440);

    for (int id : {TimePickerId, StartPickerId})
        SendDlgItemMessageW(dialog, id, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"HH':'mm"));
    SetPickerTime(GetDlgItem(dialog, TimePickerId), {});
    SetPickerTime(GetDlgItem(dialog, StartPickerId), state.minuteStart);

    // Indexed by the stored radio value. Entry 3 belongs to a one-time task, which has its own box
    // and no radio, so it falls to Weekly.
    const int kindIds[5] = {WeeklyId, MonthlyId, EveryDaysId, WeeklyId, EveryMinutesId};
    const int kind = state.kindRadio >= 0 && state.kindRadio <= 4 ? state.kindRadio : 0;
    CheckRadioButton(dialog, WeeklyId, EveryMinutesId, kindIds[kind]);
    Check(dialog, RunOnceId, state.runOnce);
    for (int i = 0; i < 7; i++)
        Check(dialog, MonId + i, (spec.days & DayBits[i]) != 0);
    // Day 1 selects index 0 and day 31 index 30; a value outside 1 to 31 selects index 31, "Last".
    SendMessageW(dayList, CB_SETCURSEL, spec.monthDay >= 1 && spec.monthDay <= 31 ? spec.monthDay - 1 : 31, 0);
    SendDlgItemMessageW(dialog, DaySpinId, UDM_SETPOS32, 0, spec.dayInterval);
    // Whole hours are shown as hours: 120 becomes 2 hours and 60 becomes 1 hour, while 90 stays 90
    // minutes.
    const bool hours = spec.minuteInterval >= 60 && spec.minuteInterval <= 1440 && spec.minuteInterval % 60 == 0;
    SendDlgItemMessageW(dialog, MinuteSpinId, UDM_SETPOS32, 0, hours ? spec.minuteInterval / 60 : spec.minuteInterval);
    SendDlgItemMessageW(dialog, UnitListId, CB_SETCURSEL, hours ? 1 : 0, 0);
    for (const std::wstring& time : spec.times)
        SendDlgItemMessageW(dialog, TimesId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(time.c_str()));

    CheckRadioButton(dialog, LoggedOnId, WhetherId, spec.loggedOnOnly ? LoggedOnId : WhetherId);
    SetDlgItemTextW(dialog, RunAsId, (spec.account.empty() ? CurrentAccount() : spec.account).c_str());
    // Read while the box still masks its text, because ShowPassword needs the character to mask it
    // again. The star is for a box that reports none.
    const auto mask = static_cast<wchar_t>(SendDlgItemMessageW(dialog, PasswordId, EM_GETPASSWORDCHAR, 0, 0));
    state.passwordChar = mask ? mask : L'*';
    Check(dialog, HighestId, state.command.needsAdmin);
    SetDlgItemTextW(dialog, CommandId, CommandLineText(state.command.program, state.command.arguments).c_str());
    SetDlgItemTextW(dialog, StartInId, state.command.startIn.c_str());

    for (int id : {WhenTitleId, CredentialsTitleId, CommandTitleId})
        NarrowTitle(dialog, id);
    UpdateKindControls(dialog);
    UpdateCredentials(dialog);
    UpdateTaskNameLine(dialog, state);

    PlvPlaces::RestoreDialogPlace(dialog, L"schedule");
    PlvDialogs::SubclassForF5(dialog, CreateId);
    SetFocus(GetDlgItem(dialog, LabelId));
}

// Enables only the controls the chosen schedule uses. "Run once" overrides the radios: it disables
// them and the settings of all four, and opens the date. Values in disabled controls are kept, so
// switching back restores them.
void UpdateKindControls(HWND dialog)
{
    const bool once = Checked(dialog, RunOnceId);
    const bool weekly = Checked(dialog, WeeklyId) && !once;
    const bool monthly = Checked(dialog, MonthlyId) && !once;
    const bool everyDays = Checked(dialog, EveryDaysId) && !once;
    const bool everyMinutes = Checked(dialog, EveryMinutesId) && !once;
    for (int id = WeeklyId; id <= EveryMinutesId; id++)
        Enable(dialog, id, !once);
    for (int id = MonId; id <= SunId; id++)
        Enable(dialog, id, weekly);
    Enable(dialog, DayListId, monthly);
    for (int id : {DayCountId, DaySpinId})
        Enable(dialog, id, everyDays);
    for (int id : {MinuteCountId, MinuteSpinId, UnitListId, StartPickerId})
        Enable(dialog, id, everyMinutes);
    Enable(dialog, OnceDateId, once);
    // An interval schedule has a single start time and does not use the list. The other kinds do,
    // including "Run once", which makes everyMinutes false.
    for (int id : {AddId, RemoveId})
        Enable(dialog, id, !everyMinutes);
}

// Depends on both the account text and the logged-on choice, so it runs again when either changes.
// The password controls are open only for an ordinary account that is to run whether logged on or
// not.
void UpdateCredentials(HWND dialog)
{
    const bool service = IsServiceAccount(PlvDialogs::TrimmedWindowText(GetDlgItem(dialog, RunAsId)));
    const bool whether = Checked(dialog, WhetherId);
    for (int id : {PasswordLabelId, PasswordId, ShowPasswordId})
        Enable(dialog, id, whether && !service);
    const wchar_t* line = L"Runs while this user is logged on, on the desktop. No password.";
    if (service) {
        line = L"Built-in service account -- no password required.";
        // A password typed before the account became a service account is removed, so it does not
        // linger unseen in a disabled box.
        if (GetWindowTextLengthW(GetDlgItem(dialog, PasswordId)) > 0)
            SetDlgItemTextW(dialog, PasswordId, L"");
    } else if (whether) {
        line = L"Runs logged on or not, unseen; Task Scheduler keeps the password.";
    }
    SetDlgItemTextW(dialog, CredentialLineId, PlvLang::Translate(line));
}

// Uses the same SafeTaskName call as CreateFromDialog, so the line shows the name the task will
// really get, including what SafeTaskName makes of an empty label.
void UpdateTaskNameLine(HWND dialog, const ScheduleDialogState& state)
{
    const std::wstring name =
        std::wstring(TaskFolderName()) + L"\\" + SafeTaskName(TextOfItem(dialog, LabelId), state.itemName);
    SetDlgItemTextW(dialog, NameLineId, PlvLang::Format(L"Task: %1", name).c_str());
}

std::wstring AccountFromPick(const std::wstring& adsPath, const std::wstring& name)
{
    constexpr std::wstring_view provider = L"WinNT://";
    if (adsPath.compare(0, provider.size(), provider) != 0)
        return name;
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : adsPath.substr(provider.size())) {
        if (c == L'/' || c == L'\\') {
            // Empty parts, from doubled or leading separators, are dropped so that they do not
            // count as a domain.
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    if (parts.empty())
        return name;
    if (parts.size() == 1)
        return parts[0];
    // Of a domain, a computer and the account, the computer is what holds a local account.
    return parts[parts.size() - 2] + L"\\" + parts.back();
}

// Passing an empty function brings the Windows picker back.
void SetAccountPickerForTests(std::function<bool(HWND owner, std::wstring& account)> picker)
{
    pickerForTests = std::move(picker);
}

// Returns true only with a name in account. Cancelling, a picker that cannot be created and an
// empty selection all give false and an empty string.
bool PickAccount(HWND owner, std::wstring& account)
{
    account.clear();
    if (pickerForTests)
        return pickerForTests(owner, account) && !account.empty();
    // May fail when the thread already uses another COM mode; the picker is tried even so, and
    // only a successful call is balanced by CoUninitialize below.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        // The inner block exists for the order of release: the picker and the data object must be
        // gone before CoUninitialize.
        PlvApp::ComPtr<IDsObjectPicker> picker;
        if (SUCCEEDED(CoCreateInstance(CLSID_DsObjectPicker, nullptr, CLSCTX_INPROC_SERVER, IID_IDsObjectPicker,
                                       reinterpret_cast<void**>(&picker.p))) &&
            picker) {
            constexpr ULONG downlevel = DSOP_DOWNLEVEL_FILTER_USERS | DSOP_DOWNLEVEL_FILTER_SYSTEM |
                                        DSOP_DOWNLEVEL_FILTER_LOCAL_SERVICE | DSOP_DOWNLEVEL_FILTER_NETWORK_SERVICE;
            // Two scopes: this computer, where the dialog starts, and the domains, the global
            // catalog and the workgroup as further places. The target computer is left null in
            // init, which means the local one.
            DSOP_SCOPE_INIT_INFO scopes[2] = {};
            scopes[0].cbSize = sizeof(DSOP_SCOPE_INIT_INFO);
            scopes[0].flType = DSOP_SCOPE_TYPE_TARGET_COMPUTER;
            scopes[0].flScope = DSOP_SCOPE_FLAG_STARTING_SCOPE | DSOP_SCOPE_FLAG_WANT_PROVIDER_WINNT |
                                DSOP_SCOPE_FLAG_DEFAULT_FILTER_USERS;
            scopes[0].FilterFlags.flDownlevel = downlevel;
            scopes[1].cbSize = sizeof(DSOP_SCOPE_INIT_INFO);
            scopes[1].flType = DSOP_SCOPE_TYPE_UPLEVEL_JOINED_DOMAIN | DSOP_SCOPE_TYPE_DOWNLEVEL_JOINED_DOMAIN |
                               DSOP_SCOPE_TYPE_ENTERPRISE_DOMAIN | DSOP_SCOPE_TYPE_GLOBAL_CATALOG |
                               DSOP_SCOPE_TYPE_EXTERNAL_UPLEVEL_DOMAIN | DSOP_SCOPE_TYPE_EXTERNAL_DOWNLEVEL_DOMAIN |
                               DSOP_SCOPE_TYPE_WORKGROUP;
            // The WinNT form of the path is asked for because AccountFromPick can only take apart
            // paths of that provider.
            scopes[1].flScope = DSOP_SCOPE_FLAG_WANT_PROVIDER_WINNT | DSOP_SCOPE_FLAG_WANT_PROVIDER_LDAP |
                                DSOP_SCOPE_FLAG_WANT_PROVIDER_GC | DSOP_SCOPE_FLAG_DEFAULT_FILTER_USERS;
            scopes[1].FilterFlags.Uplevel.flBothModes =
                DSOP_FILTER_USERS | DSOP_FILTER_WELL_KNOWN_PRINCIPALS | DSOP_FILTER_SERVICE_ACCOUNTS;
            scopes[1].FilterFlags.flDownlevel = downlevel;
            DSOP_INIT_INFO init = {};
            init.cbSize = sizeof init;
            init.cDsScopeInfos = 2;
            init.aDsScopeInfos = scopes;
            PlvApp::ComPtr<IDataObject> data;
            // S_OK is compared exactly, since a cancelled dialog returns S_FALSE, which SUCCEEDED
            // would accept.
            if (SUCCEEDED(picker->Initialize(&init)) && picker->InvokeDialog(owner, &data.p) == S_OK && data) {
                FORMATETC format = {static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_DSOP_DS_SELECTION_LIST)),
                                    nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
                STGMEDIUM medium = {};
                if (SUCCEEDED(data->GetData(&format, &medium))) {
                    if (const auto* list = static_cast<const DS_SELECTION_LIST*>(GlobalLock(medium.hGlobal))) {
                        if (list->cItems >= 1) {
                            // Multiple selection is not switched on in init, so one entry is
                            // expected. Its strings lie inside the locked block, so the account
                            // must be built before GlobalUnlock.
                            const DS_SELECTION& first = list->aDsSelection[0];
                            account = AccountFromPick(first.pwzADsPath ? first.pwzADsPath : L"",
                                                      first.pwzName ? first.pwzName : L"");
                        }
                        GlobalUnlock(medium.hGlobal);
                    }
                    ReleaseStgMedium(&medium);
                }
            }
        }
    }
    // S_FALSE, for COM already initialized on this thread, counts as success too and also needs
    // its CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return !account.empty();
}

// Reads and checks the controls into a fresh spec, creates the task and saves the choices. False
// keeps the dialog open with its entries intact: after a warning, a refused replacement or a
// failure. The checks come before anything is created, so a warning leaves no task behind.
bool CreateFromDialog(HWND dialog, ScheduleDialogState& state)
{
    TaskSpec spec;
    // CreateInAttempts wipes as well, but a return between reading the password and that call, as
    // for an empty task name, is covered only here. Declared after spec, so it is destroyed first,
    // while the string still exists.
    struct Wipe {
        TaskSpec& spec;
        ~Wipe() { WipePassword(spec); }
    } wipe{spec};
    const bool once = Checked(dialog, RunOnceId);
    // "Run once" is tested first because the radio under it stays checked. The other numbers are
    // the same as the stored "Radio" value.
    spec.kind = once                              ? 3
                : Checked(dialog, MonthlyId)      ? 1
                : Checked(dialog, EveryDaysId)    ? 2
                : Checked(dialog, EveryMinutesId) ? 4
                                                  : 0;
    const std::vector<std::wstring> listed = ListedTimes(dialog);
    // Kind 4 takes its start from StartPickerId, so it needs no listed time.
    if (listed.empty() && spec.kind != 4)
        return Warn(dialog, state, PlvLang::Translate(L"Please add at least one execution time."), TimePickerId);
    if (spec.kind == 0) {
        spec.days = 0;
        for (int i = 0; i < 7; i++) {
            if (Checked(dialog, MonId + i))
                spec.days |= DayBits[i];
        }
        if (spec.days == 0)
            return Warn(dialog, state, PlvLang::Translate(L"Choose at least one day."), MonId);
    }
    // Splits the edited line into program and arguments; what the user typed counts, not the
    // command the dialog was opened with.
    if (!PlvSearch::SplitCommandLine(TextOfItem(dialog, CommandId), spec.program, spec.arguments))
        return Warn(dialog, state, PlvLang::Translate(L"Enter the command to run."), CommandId);
    spec.startIn = PlvDialogs::TrimmedWindowText(GetDlgItem(dialog, StartInId));
    spec.loggedOnOnly = !Checked(dialog, WhetherId);
    spec.account = PlvDialogs::TrimmedWindowText(GetDlgItem(dialog, RunAsId));
    if (spec.account.empty())
        spec.account = CurrentAccount();
    // The password is read only when the task needs it; for a service account or a logged-on-only
    // task spec.password stays empty.
    if (!spec.loggedOnOnly && !IsServiceAccount(spec.account)) {
        HWND box = GetDlgItem(dialog, PasswordId);
        const int length = GetWindowTextLengthW(box);
        if (length > 0) {
            spec.password.assign(static_cast<size_t>(length) + 1, L'\0');
            const int got = GetWindowTextW(box, spec.password.data(), length + 1);
            // Shrinking in place keeps the characters in the block the wipe reaches.
            spec.password.resize(static_cast<size_t>(got > 0 ? got : 0));
        }
        if (spec.password.empty())
            return Warn(dialog, state,
                        PlvLang::Format(L"Enter the password of %1: Task Scheduler needs it to start the program when "
                                        L"the user is not logged on.",
                                        spec.account),
                        PasswordId);
    }
    spec.highest = Checked(dialog, HighestId);
    if (spec.kind == 1)
        spec.monthDay = ChosenMonthDay(dialog);
    else if (spec.kind == 2)
        spec.dayInterval = std::clamp(SpinPosition(dialog, DaySpinId), 1, 365);
    else if (spec.kind == 3) {
        // Only the date comes from this picker; the times of day for a one-time task come from the
        // list. Month and day are padded, so 3 becomes "03".
        const SYSTEMTIME date = PickerTime(dialog, OnceDateId);
        spec.runOnceDate = Printed(L"%04u-%02u-%02u", date.wYear, date.wMonth, date.wDay);
    }
    if (spec.kind == 4) {
        // Bounds the typed number by its unit: 3 hours give 180 minutes, 30 hours are cut to 24
        // and give 1440, and a value below 1 becomes 1.
        const int n = std::max(SpinPosition(dialog, MinuteSpinId), 1);
        spec.minuteInterval = HoursChosen(dialog) ? std::min(n, 24) * 60 : std::min(n, 1440);
        const SYSTEMTIME start = PickerTime(dialog, StartPickerId);
        spec.times = {Printed(L"%02u:%02u", start.wHour, start.wMinute)};
    } else {
        spec.times = listed;
    }
    const std::wstring name = SafeTaskName(TextOfItem(dialog, LabelId), state.itemName);
    if (name.empty())
        return Warn(dialog, state, PlvLang::Translate(L"Enter a task label."), LabelId);
    // Records which item the task belongs to.
    spec.marker = state.itemPath;

    std::wstring error;
    // spec.password holds only zeros after this call, so nothing below may rely on it.
    const Attempt outcome = CreateInAttempts(
        name, spec,
        [&](const std::wstring& existing) {
            return MessageBoxW(dialog,
                               PlvLang::Format(L"A task named '%1' already exists. Replace it?", existing).c_str(),
                               state.caption.c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES;
        },
        error);
    // No message here: the user has just answered No and can change the label.
    if (outcome == Attempt::Declined)
        return false;
    if (outcome == Attempt::Failed) {
        MessageBoxW(dialog, error.c_str(), PlvLang::Translate(L"Task Creation Failed"), MB_ICONERROR);
        return false;
    }
    // Only a created task changes the remembered choices, and the controls must be read now,
    // before the caller ends the dialog.
    SaveScheduleChoices(dialog, spec);
    // This flag, and not the dialog's result, is what ScheduleDialog returns.
    state.created = true;
    OfferToOpenTaskScheduler(
        dialog,
        PlvLang::Format(L"Task '%1' created successfully.\n\nDo you want to open Task Scheduler for manual tweaking?",
                        name));
    return true;
}

// Before WM_INITDIALOG has stored the state, commands are passed over. Returning FALSE leaves a
// message to the default handling.
INT_PTR CALLBACK ScheduleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ScheduleDialogState* state = StateOf(dialog);
    if (message == WM_INITDIALOG) {
        InitScheduleDialog(dialog, *reinterpret_cast<ScheduleDialogState*>(lParam));
        // FALSE tells Windows not to set the focus itself, because InitScheduleDialog has put it
        // in the label box.
        return FALSE;
    }
    if (message == WM_TIMER && wParam == BalloonTimer && state) {
        HideBalloon(dialog, *state);
        return TRUE;
    }
    if (message != WM_COMMAND || !state)
        return FALSE;
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id) {
    // The template has no default button, so Enter in an edit box arrives as IDOK. It must not
    // close the dialog by itself; PressEnter decides.
    case IDOK:
        PressEnter(dialog);
        return TRUE;
    case CreateId:
        // The dialog ends only after success; otherwise it stays open for another try.
        if (code == BN_CLICKED && CreateFromDialog(dialog, *state))
            EndDialog(dialog, IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case LabelId:
        if (code == EN_CHANGE)
            UpdateTaskNameLine(dialog, *state);
        return TRUE;
    case WeeklyId:
    case MonthlyId:
    case EveryDaysId:
    case EveryMinutesId:
        if (code == BN_CLICKED) {
            // Clears the other three radios by hand, as each is a group of its own, and must come
            // before UpdateKindControls, which reads the check marks.
            CheckRadioButton(dialog, WeeklyId, EveryMinutesId, id);
            UpdateKindControls(dialog);
        }
        return TRUE;
    case RunOnceId:
        if (code == BN_CLICKED)
            UpdateKindControls(dialog);
        return TRUE;
    case AddId:
        if (code == BN_CLICKED)
            AddTime(dialog);
        return TRUE;
    case RemoveId:
        if (code == BN_CLICKED)
            RemoveTime(dialog);
        return TRUE;
    case LoggedOnId:
    case WhetherId:
        if (code == BN_CLICKED)
            UpdateCredentials(dialog);
        return TRUE;
    case RunAsId:
        if (code == EN_CHANGE)
            UpdateCredentials(dialog);
        else if (code == EN_KILLFOCUS)
            CheckAccountName(dialog, *state);
        else if (code == EN_SETFOCUS)
            HideBalloon(dialog, *state);
        return TRUE;
    case PickId:
        if (code == BN_CLICKED)
            PickForDialog(dialog);
        return TRUE;
    case ShowPasswordId:
        if (code == BN_CLICKED)
            ShowPassword(dialog, *state);
        return TRUE;
    case CopyId:
        if (code == BN_CLICKED) {
            // Copies the command as it is in the box now, edits included; an empty box leaves the
            // clipboard alone.
            const std::wstring command = TextOfItem(dialog, CommandId);
            if (!command.empty())
                PlvShell::CopyToClipboard(dialog, command);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// Returns true once a task has been created; cancelling gives false. The state is a local that the
// dialog uses by pointer, which works because the call below returns only after EndDialog.
bool ScheduleDialog(HWND owner, const std::wstring& name, const std::wstring& path)
{
    // The date picker and up-down classes must be registered first, or Windows cannot create the
    // dialog from a template that names them.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES | ICC_DATE_CLASSES | ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
    ScheduleDialogState state;
    state.itemName = name;
    state.itemPath = path;
    state.caption = PlvLang::Format(L"Schedule %1 Task", name);
    state.command = CommandOf(path);
    // Must precede the dialog, as InitScheduleDialog fills the controls from what is loaded here.
    LoadScheduleChoices(state);
    PlvDialogs::RunDialog(ScheduleTemplate(state.caption), owner, ScheduleDialogProc, reinterpret_cast<LPARAM>(&state));
    return state.created;
}

} // namespace PlvSchedule
