// Making, reading and deleting the program's tasks through whichever Task Scheduler is in place.
#include "integration/Schedule.h"

#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"

#define SECURITY_WIN32
#include <security.h>

#include <oleauto.h>
#include <taskschd.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>

namespace PlvSchedule {

// Builds, registers, finds, lists and deletes scheduled tasks in one Task Scheduler folder, and
// turns task settings into readable text. Create, delete, read and list operations hold COM for
// their whole run, connect to the service, open the folder and then act on a task. Creation checks
// the settings before any of that, so bad input never reaches the scheduler. Failure codes become
// translated text in the error argument; for a lookup, false with that text untouched means the
// folder or task is missing, not that something failed. The one piece of shared state is the
// replaceable scheduler pointer.
TaskScheduler& SystemScheduler();

namespace {

// Not owned: whoever sets it keeps the object alive while it is in use. Null selects the system
// scheduler.
TaskScheduler* seam = nullptr;

TaskScheduler& Scheduler() { return seam ? *seam : SystemScheduler(); }

// The scheduler reports a missing task or folder with either this code or the next one, so
// IsMissing accepts both.
constexpr HRESULT NotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT PathNotFound = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
constexpr HRESULT AlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
// The name without its leading backslash, because CreateFolder is called on the root folder. It
// must stay in step with TaskFolderName, which gives the same folder as a full path.
constexpr wchar_t FolderLeaf[] = L"TAVIK Start Menu";

bool IsMissing(HRESULT code) { return code == NotFound || code == PathNotFound; }

// COM for one operation: the thread's own apartment is used when it already has one.
struct ComForCall {
    // The scheduler objects of an operation must be declared after its ComForCall. Locals are
    // destroyed in reverse order, so they are then released before CoUninitialize runs.
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ComForCall() = default;
    ComForCall(const ComForCall&) = delete;
    ComForCall& operator=(const ComForCall&) = delete;
    ~ComForCall()
    {
        // S_FALSE means that COM was already initialized on this thread in the same mode; it still
        // adds a count that has to be given back. RPC_E_CHANGED_MODE adds none, so uninitializing
        // after it would take away a count that belongs to someone else.
        if (result == S_OK || result == S_FALSE)
            CoUninitialize();
    }
    bool Usable(std::wstring& error) const
    {
        // RPC_E_CHANGED_MODE means the thread already lives in another kind of apartment. COM
        // works there too, so this is no reason to stop.
        if (SUCCEEDED(result) || result == RPC_E_CHANGED_MODE)
            return true;
        error = PlvLang::Format(L"COM initialization failed (%1)", HresultText(result));
        return false;
    }
};

// The common start of every operation: the service and the folder (made when create is true).
bool OpenFrame(bool create, std::unique_ptr<TaskService>& service, std::unique_ptr<TaskFolder>& folder,
               std::wstring& error)
{
    // The && matters: the service pointer is only dereferenced after ConnectService has filled it.
    // With create false, a missing folder gives false and leaves error alone.
    return ConnectService(service, error) && OpenTaskFolder(*service, create, folder, error);
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsDateText(const std::wstring& text)
{
    // The length is tested first because swscanf stops after the third number and would ignore any
    // text behind it.
    if (text.size() != 10)
        return false;
    int year = 0, month = 0, day = 0;
    if (swscanf(text.c_str(), L"%4d-%2d-%2d", &year, &month, &day) != 3)
        return false;
    return year > 1900 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Task Scheduler reads a slash or a backslash in a name as a folder path, which would reach
// outside the program's folder: such a name is refused when writing, reading and deleting alike.
std::wstring NameRefusal(const std::wstring& name)
{
    // An empty result means the name is accepted. This looks only for separators; an empty name
    // passes here and is caught by Invalid.
    if (name.find_first_of(L"\\/") == std::wstring::npos)
        return {};
    return PlvLang::Format(L"The task name \"%1\" is not valid.", name);
}

// On success error keeps whatever it held, which lets callers use an unchanged text as a signal of
// its own.
bool ValidName(const std::wstring& name, std::wstring& error)
{
    std::wstring refusal = NameRefusal(name);
    if (refusal.empty())
        return true;
    error = std::move(refusal);
    return false;
}

// The first failed rule of a task, in the order callers can rely on; empty when none fails.
std::wstring Invalid(const std::wstring& name, const TaskSpec& spec)
{
    if (PlvText::Trim(name).empty())
        return PlvLang::Translate(L"The task has no name.");
    if (std::wstring refusal = NameRefusal(name); !refusal.empty())
        return refusal;
    if (PlvText::Trim(spec.program).empty())
        return PlvLang::Translate(L"The task has no program to start.");
    // This range is what makes the table lookup by kind in AddTriggers stay within its five
    // entries, so a new kind needs a change in both places.
    if (spec.kind < 0 || spec.kind > 4)
        return PlvLang::Format(L"Unknown schedule type %1.", std::to_wstring(spec.kind));
    if (spec.times.empty())
        return PlvLang::Translate(L"The task has no execution time.");
    // Only the low seven bits stand for days, bit 0 being Sunday. A value such as 0x80 has no day
    // bit set and is refused.
    if (spec.kind == 0 && (spec.days & 0x7F) == 0)
        return PlvLang::Translate(L"Choose at least one day.");
    // 32 is the value for the last day of the month, whatever its length; AddTriggers and
    // DescribeTriggers test for the same number.
    if (spec.kind == 1 && (spec.monthDay < 1 || spec.monthDay > 32))
        return PlvLang::Translate(L"The day of the month must be 1 to 31 or Last.");
    if (spec.kind == 2 && (spec.dayInterval < 1 || spec.dayInterval > 365))
        return PlvLang::Translate(L"Every N days must be 1 to 365.");
    if (spec.kind == 3 && !IsDateText(spec.runOnceDate))
        return PlvLang::Format(L"The run-once date \"%1\" is not a date (YYYY-MM-DD).", spec.runOnceDate);
    if (spec.kind == 4 && (spec.minuteInterval < 1 || spec.minuteInterval > 1440))
        return PlvLang::Translate(L"Every N minutes must be 1 to 1440.");
    // One bad entry refuses the whole task. Later steps rely on this check: WithSeconds tells the
    // two accepted forms apart by length alone.
    for (const std::wstring& time : spec.times) {
        if (!IsTimeText(time))
            return PlvLang::Format(L"\"%1\" is not a time (HH:MM).", time);
    }
    return {};
}

// Gives the account to register under: the trimmed one from the settings, or the current user when
// that is blank. A leading dot stands for this computer, so ".\bob" on a machine named PC1 becomes
// "PC1\bob".
std::wstring ResolvedAccount(const TaskSpec& spec)
{
    std::wstring account = PlvText::Trim(spec.account);
    if (account.empty())
        account = CurrentAccount();
    // At least three characters means something follows the dot and backslash. If the computer
    // name cannot be read, the dotted form is passed on as it is.
    if (account.size() >= 3 && account[0] == L'.' && account[1] == L'\\') {
        wchar_t computer[16] = {};
        DWORD size = 16;
        // On success size no longer counts the terminator, so it is the length of the name.
        // substr(1) drops the dot and keeps the backslash.
        if (GetComputerNameW(computer, &size))
            account = std::wstring(computer, size) + account.substr(1);
    }
    return account;
}

// Picks the text for a failed registration. The flag is set only for a name clash while replacing
// was not asked for, so the caller can offer to replace the task instead of showing a plain
// failure.
std::wstring RegistrationError(HRESULT code, bool replace, bool* alreadyExisted)
{
    if (code == AlreadyExists && !replace) {
        if (alreadyExisted)
            *alreadyExisted = true;
        return PlvLang::Format(L"Task creation failed (%1)", HresultText(code));
    }
    switch (code) {
    case HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED):
        return PlvLang::Translate(
            L"Access denied. A task with highest privileges, or for another user, needs administrator rights.");
    case HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE):
        return PlvLang::Translate(L"Logon failure. Check username and password.");
    case HRESULT_FROM_WIN32(ERROR_NONE_MAPPED):
        return PlvLang::Translate(L"Unknown user account. Check the 'Run as' field.");
    default:
        return PlvLang::Format(L"Task creation failed (%1)", HresultText(code));
    }
}

// A name holding a path separator would reach outside the program's folder.
// The shared lookup of the readers: false without an error text when the folder or task is missing.
bool LookUp(const std::wstring& name, std::unique_ptr<RegisteredTask>& task, std::wstring& error)
{
    // Both are released on return, while the task goes out to the caller. The caller must
    // therefore hold its own ComForCall for as long as it uses the task.
    std::unique_ptr<TaskService> service;
    std::unique_ptr<TaskFolder> folder;
    if (!ValidName(name, error) || !OpenFrame(false, service, folder, error))
        return false;
    const HRESULT got = folder->GetTask(name, task);
    if (SUCCEEDED(got) && task)
        return true;
    task.reset();
    if (!IsMissing(got))
        error = PlvLang::Format(L"Cannot read the task \"%1\" (%2)", name, HresultText(got));
    return false;
}

std::wstring JoinTimes(const std::vector<std::wstring>& times)
{
    std::wstring text;
    for (const std::wstring& time : times)
        text += (text.empty() ? L"" : L", ") + time;
    return text;
}

} // namespace

// Passing null goes back to the system scheduler. The pointer is a plain variable without a lock,
// so set it while no operation is running.
void SetTaskSchedulerSeam(TaskScheduler* scheduler) { seam = scheduler; }

const wchar_t* TaskFolderName() { return L"\\TAVIK Start Menu"; }

// After a failure service is null and error holds the reason; after success error is untouched.
// COM must already be usable on the calling thread.
bool ConnectService(std::unique_ptr<TaskService>& service, std::wstring& error)
{
    service.reset();
    HRESULT code = Scheduler().CreateService(service);
    if (FAILED(code) || !service) {
        service.reset();
        // A call that succeeds but hands back no object has no failure code to show, so E_FAIL is
        // reported in its place. The same pattern returns in the other steps that fetch an object.
        error = PlvLang::Format(L"Cannot create Task Scheduler instance (%1)", HresultText(FAILED(code) ? code : E_FAIL));
        return false;
    }
    code = service->Connect();
    if (FAILED(code)) {
        service.reset();
        error = PlvLang::Format(L"Cannot connect to Task Scheduler service (%1). Is the service running?",
                                HresultText(code));
        return false;
    }
    return true;
}

// Has three outcomes: true with the folder open, false with an error text, and false with error
// unchanged. The last one happens only when the folder is missing and create is false, and
// DeleteTask and the readers depend on it.
bool OpenTaskFolder(TaskService& service, bool create, std::unique_ptr<TaskFolder>& folder, std::wstring& error)
{
    folder.reset();
    HRESULT code = service.GetFolder(TaskFolderName(), folder);
    if (SUCCEEDED(code) && folder)
        return true;
    folder.reset();
    if (!IsMissing(code)) {
        error = PlvLang::Format(L"Cannot open the Task Scheduler folder \"%1\" (%2)", TaskFolderName(),
                                HresultText(FAILED(code) ? code : E_FAIL));
        return false;
    }
    if (!create)
        return false;
    std::unique_ptr<TaskFolder> root;
    code = service.GetFolder(L"\\", root);
    if (FAILED(code) || !root) {
        error = PlvLang::Format(L"Cannot access Task Scheduler root folder (%1)", HresultText(FAILED(code) ? code : E_FAIL));
        return false;
    }
    code = root->CreateFolder(FolderLeaf);
    // The folder may appear between the first lookup and this call, for example when a second
    // process creates a task too. An existing folder is therefore as good as a new one, and either
    // way it is opened again by its full path.
    if (SUCCEEDED(code) || code == AlreadyExists) {
        const HRESULT again = service.GetFolder(TaskFolderName(), folder);
        if (SUCCEEDED(again) && folder)
            return true;
        folder.reset();
        // If creation worked but reopening did not, the reopening code is the useful one to show.
        // If the folder was said to exist already, that earlier code stays.
        if (SUCCEEDED(code))
            code = FAILED(again) ? again : E_FAIL;
    }
    error = PlvLang::Format(L"Cannot make the Task Scheduler folder \"%1\" (%2)", TaskFolderName(), HresultText(code));
    return false;
}

// Adds one trigger for each execution time, so a weekly task with "08:00" and "17:30" gets two
// weekly triggers. It needs a spec that passed Invalid. It stops at the first refusal and leaves a
// half-filled definition, which the caller must drop rather than register.
bool AddTriggers(TaskDefinition& definition, const TaskSpec& spec, std::wstring& error)
{
    HRESULT code = definition.OpenTriggers();
    if (FAILED(code)) {
        error = PlvLang::Format(L"Cannot access trigger collection (%1)", HresultText(code));
        return false;
    }
    // Indexed by kind: 0 weekly, 1 monthly, 2 daily, 3 once, 4 every N minutes. The last is a
    // one-time trigger that gets its repetition below.
    static const int typeOfKind[] = {TASK_TRIGGER_WEEKLY, TASK_TRIGGER_MONTHLY, TASK_TRIGGER_DAILY, TASK_TRIGGER_TIME,
                                     TASK_TRIGGER_TIME};
    // A repeating task needs a single starting point, so kind 4 uses the first time and ignores
    // the rest.
    const size_t count = spec.kind == 4 ? std::min<size_t>(1, spec.times.size()) : spec.times.size();
    for (size_t i = 0; i < count; i++) {
        code = definition.NewTrigger(typeOfKind[spec.kind]);
        if (FAILED(code)) {
            error = PlvLang::Format(L"Cannot create a trigger (%1)", HresultText(code));
            return false;
        }
        // Only a run-once task carries its own date. The others start from today's date, giving
        // for example "2025-03-04T07:30:00", and recur from there.
        const std::wstring start =
            spec.kind == 3 ? spec.runOnceDate + L"T" + WithSeconds(spec.times[i]) : TodayAt(spec.times[i]);
        code = definition.SetStart(start);
        if (FAILED(code)) {
            error = PlvLang::Format(L"Task Scheduler refused the start \"%1\" (%2)", start, HresultText(code));
            return false;
        }
        code = S_OK;
        switch (spec.kind) {
        case 0:
            code = definition.SetWeekly(static_cast<short>(spec.days), 1);
            break;
        case 1:
            // 0xFFF sets twelve month bits, one for each month. Days are bits as well, with day 1
            // at bit 0: day 15 gives 1L << 14, which is 0x4000. The last day has no bit of its own
            // here and goes through the flag, with an empty day mask.
            code = spec.monthDay == 32 ? definition.SetMonthly(0xFFF, 0, true)
                                       : definition.SetMonthly(0xFFF, 1L << (spec.monthDay - 1), false);
            break;
        case 2:
            code = definition.SetDaily(static_cast<short>(spec.dayInterval));
            break;
        case 4: {
            wchar_t interval[24];
            // Builds an ISO 8601 duration, in whole hours where possible: 120 becomes "PT2H", 90
            // stays "PT90M" and the upper limit of 1440 becomes "PT24H".
            if (spec.minuteInterval % 60 == 0)
                swprintf(interval, 24, L"PT%dH", spec.minuteInterval / 60);
            else
                swprintf(interval, 24, L"PT%dM", spec.minuteInterval);
            code = definition.SetRepetition(interval);
            break;
        }
        default:
            break;
        }
        if (FAILED(code)) {
            error = PlvLang::Format(L"Cannot set the trigger (%1)", HresultText(code));
            return false;
        }
    }
    return true;
}

// Checks the settings, settles account and logon type, then builds a definition and registers it.
// Nothing is stored in the scheduler before Register, though the folder may already have been made
// when a later step fails. With replace false an existing task of that name is left as it is and
// reported through alreadyExisted, which may be null.
bool CreateTask(const std::wstring& name, const TaskSpec& spec, std::wstring& error, bool replace,
                bool* alreadyExisted)
{
    if (alreadyExisted)
        *alreadyExisted = false;
    error.clear();
    error = Invalid(name, spec);
    if (!error.empty())
        return false;
    const std::wstring account = ResolvedAccount(spec);
    int logon = TASK_LOGON_INTERACTIVE_TOKEN;
    // Service accounts are tested first because they have no password to ask for; loggedOnOnly
    // makes no difference to them.
    if (IsServiceAccount(account)) {
        logon = TASK_LOGON_SERVICE_ACCOUNT;
    } else if (!spec.loggedOnOnly) {
        logon = TASK_LOGON_PASSWORD;
        if (spec.password.empty()) {
            error = PlvLang::Translate(L"A password is needed to run whether the user is logged on or not.");
            return false;
        }
    }
    ComForCall com;
    if (!com.Usable(error))
        return false;
    std::unique_ptr<TaskService> service;
    std::unique_ptr<TaskFolder> folder;
    if (!OpenFrame(true, service, folder, error))
        return false;
    std::unique_ptr<TaskDefinition> definition;
    HRESULT code = service->NewTask(definition);
    if (FAILED(code) || !definition) {
        error = PlvLang::Format(L"Cannot create task definition (%1)", HresultText(FAILED(code) ? code : E_FAIL));
        return false;
    }
    definition->WriteRegistration(L"TAVIK Start Menu: " + name, spec.marker);
    definition->WritePrincipal(account, logon, spec.highest ? TASK_RUNLEVEL_HIGHEST : TASK_RUNLEVEL_LUA);
    definition->WriteSettings();
    if (!AddTriggers(*definition, spec, error))
        return false;
    // The program is quoted so that a path with spaces stays one piece. The settings must
    // therefore hold it without quotes.
    code = definition->WriteExecAction(L"\"" + PlvText::Trim(spec.program) + L"\"", PlvText::Trim(spec.arguments),
                                       PlvText::Trim(spec.startIn));
    if (FAILED(code)) {
        error = PlvLang::Format(L"Cannot create the task's action (%1)", HresultText(code));
        return false;
    }
    // The password is handed over only for a password logon; with the other two logon types a null
    // pointer tells Register that there is none.
    code = folder->Register(name, *definition, replace ? TASK_CREATE_OR_UPDATE : TASK_CREATE, account,
                            logon == TASK_LOGON_PASSWORD ? &spec.password : nullptr, logon);
    if (FAILED(code)) {
        error = RegistrationError(code, replace, alreadyExisted);
        return false;
    }
    return true;
}

// Succeeds when the task is gone afterwards, so deleting a task that never existed, or whose
// folder is missing, is also a success.
bool DeleteTask(const std::wstring& name, std::wstring& error)
{
    if (!ValidName(name, error))
        return false;
    ComForCall com;
    if (!com.Usable(error))
        return false;
    std::unique_ptr<TaskService> service;
    std::unique_ptr<TaskFolder> folder;
    if (!ConnectService(service, error))
        return false;
    // OpenTaskFolder signals a missing folder by returning false without touching error. Comparing
    // with this copy separates that case, where there is nothing to delete, from a real failure.
    const std::wstring before = error;
    if (!OpenTaskFolder(*service, false, folder, error))
        return error == before;
    const HRESULT code = folder->DeleteTask(name);
    if (SUCCEEDED(code) || IsMissing(code))
        return true;
    error = PlvLang::Format(L"Failed to delete task (%1)", HresultText(code));
    return false;
}

// Answers whether the task exists. Error is not cleared here, so a caller that tells missing from
// failed by the text should pass in an empty one.
bool ReadTask(const std::wstring& name, std::wstring& error)
{
    ComForCall com;
    if (!com.Usable(error))
        return false;
    std::unique_ptr<RegisteredTask> task;
    return LookUp(name, task, error);
}

bool ReadTaskXml(const std::wstring& name, std::wstring& xml, std::wstring& error)
{
    // Emptied before anything can fail, so a missing task does not leave the text of an earlier
    // read behind.
    xml.clear();
    ComForCall com;
    if (!com.Usable(error))
        return false;
    std::unique_ptr<RegisteredTask> task;
    if (!LookUp(name, task, error))
        return false;
    const HRESULT code = task->Xml(xml);
    if (FAILED(code)) {
        xml.clear();
        error = PlvLang::Format(L"Cannot read the task \"%1\" (%2)", name, HresultText(code));
    }
    return true;
}

// Gives the next start as local text, such as "2025-03-04 07:30". A disabled task, or one with no
// further run, returns false without an error text, just as a missing one does.
bool NextRunText(const std::wstring& name, std::wstring& text, std::wstring& error)
{
    text.clear();
    ComForCall com;
    if (!com.Usable(error))
        return false;
    std::unique_ptr<RegisteredTask> task;
    if (!LookUp(name, task, error) || !task->Enabled())
        return false;
    double when = 0;
    SYSTEMTIME time = {};
    // The time is an OLE date, counted in days from 30 December 1899. The scheduler gives zero
    // when no run is planned, so a value below 1.0 is taken as no date.
    if (FAILED(task->NextRun(when)) || when < 1.0 || !VariantTimeToSystemTime(when, &time))
        return false;
    wchar_t buffer[40];
    if (time.wSecond != 0)
        swprintf(buffer, 40, L"%04u-%02u-%02u %02u:%02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour,
                 time.wMinute, time.wSecond);
    else
        swprintf(buffer, 40, L"%04u-%02u-%02u %02u:%02u", time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute);
    text = buffer;
    return true;
}

// Collects the markers of tasks that are running or still have a run ahead. Duplicates are kept.
// An empty list with an empty error means that no task qualified or that the folder does not exist
// yet.
std::vector<std::wstring> ListTaskMarkers(std::wstring& error)
{
    std::vector<std::wstring> markers;
    error.clear();
    ComForCall com;
    if (!com.Usable(error))
        return markers;
    std::unique_ptr<TaskService> service;
    std::unique_ptr<TaskFolder> folder;
    if (!OpenFrame(false, service, folder, error))
        return markers;
    std::vector<std::unique_ptr<RegisteredTask>> tasks;
    const HRESULT code = folder->Tasks(tasks);
    if (FAILED(code)) {
        error = PlvLang::Format(L"Cannot list the tasks (%1)", HresultText(code));
        return markers;
    }
    for (const std::unique_ptr<RegisteredTask>& task : tasks) {
        if (!task || !task->Enabled())
            continue;
        const long state = task->State();
        double when = 0;
        if (FAILED(task->NextRun(when)))
            when = 0;
        // A run-once task that has finished stays registered but has no next run, so it drops out
        // here. A running task is kept even without a next run, since it may be on its last one.
        if (state == TASK_STATE_DISABLED || (state != TASK_STATE_RUNNING && when < 1.0))
            continue;
        std::wstring marker;
        if (SUCCEEDED(task->Documentation(marker)) && !marker.empty())
            markers.push_back(marker);
    }
    return markers;
}

// Works on unchecked settings as well, since it never indexes by kind: an unknown kind yields just
// the times. Kind 4 shows only the first time, matching the single trigger that AddTriggers makes.
std::wstring DescribeTriggers(const TaskSpec& spec)
{
    static const wchar_t* const dayNames[] = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
    if (spec.kind == 4) {
        std::wstring text;
        // The lower bound is needed because 0 % 60 is also 0; without it an interval of 0 would
        // read as "Every 0 hours".
        if (spec.minuteInterval >= 1 && spec.minuteInterval % 60 == 0) {
            const int hours = spec.minuteInterval / 60;
            text = L"Every " + std::to_wstring(hours) + (hours == 1 ? L" hour" : L" hours");
        } else {
            text = L"Every " + std::to_wstring(spec.minuteInterval) + (spec.minuteInterval == 1 ? L" minute" : L" minutes");
        }
        if (!spec.times.empty())
            text += L" starting at " + spec.times.front();
        return text;
    }
    std::wstring text;
    switch (spec.kind) {
    case 0: {
        text = L"Weekly ";
        int first = -1, last = -1, count = 0;
        bool unbroken = true;
        for (int day = 0; day < 7; day++) {
            if (!(spec.days & (1u << day)))
                continue;
            if (first < 0)
                first = day;
            else if (day != last + 1)
                unbroken = false;
            last = day;
            count++;
        }
        // Three or more days in a row are shortened to a range: 0x3E gives "Mon-Fri". Two
        // neighbours are listed one by one. The week does not wrap, so Friday to Sunday, 0x61,
        // reads "Sun Fri Sat".
        if (count >= 3 && unbroken) {
            text += std::wstring(dayNames[first]) + L"-" + dayNames[last];
        } else {
            std::wstring names;
            for (int day = 0; day < 7; day++) {
                if (spec.days & (1u << day))
                    names += (names.empty() ? L"" : L" ") + std::wstring(dayNames[day]);
            }
            text += names;
        }
        break;
    }
    case 1:
        text = spec.monthDay == 32 ? std::wstring(L"Monthly last day") : L"Monthly day " + std::to_wstring(spec.monthDay);
        break;
    case 2:
        text = L"Every " + std::to_wstring(spec.dayInterval) + (spec.dayInterval == 1 ? L" day" : L" days");
        break;
    case 3:
        text = L"Run once";
        if (!spec.runOnceDate.empty())
            text += L" " + spec.runOnceDate;
        break;
    default:
        break;
    }
    if (!spec.times.empty())
        text += L" at " + JoinTimes(spec.times);
    return text;
}

// Works out what a task must start to open a menu item. A shortcut to a runnable file becomes its
// target with arguments and work folder, a runnable file is started directly, and anything else is
// handed to explorer.exe. A path that does not exist returns the command in its initial state.
TaskCommand CommandOf(const std::wstring& path)
{
    TaskCommand command;
    if (path.empty())
        return command;
    std::wstring used = path;
    // A path starting with "::" names a shell object, not a file. The file checks would reject it,
    // so it goes straight to Explorer.
    if (path.rfind(L"::", 0) != 0) {
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            return command;
        const PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(path);
        const bool needsAdmin = PlvShell::RunAsChoice(path, false) == PlvShell::RunAsNormal;
        if (link.ok && !link.target.empty() && IsRunnableFile(link.target)) {
            command = {link.target, link.arguments, link.workFolder, needsAdmin, true};
            return command;
        }
        if (!link.ok && IsRunnableFile(path)) {
            command = {path, {}, FolderOf(path), needsAdmin, true};
            return command;
        }
        // Here the shortcut leads to something that is not runnable, such as a document or folder,
        // and Explorer gets that target. A shortcut without a file target keeps its own path, so
        // Explorer opens the shortcut itself.
        if (link.ok) {
            if (!link.target.empty())
                used = link.target;
            command.startIn = link.workFolder;
        }
    }
    wchar_t windows[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring folder = length == 0 || length >= MAX_PATH ? std::wstring(L"C:\\Windows") : std::wstring(windows, length);
    command.program = folder + L"\\explorer.exe";
    command.arguments = L"\"" + used + L"\"";
    command.needsAdmin = false;
    command.ok = true;
    return command;
}

// Adds quotes around the program only; arguments are appended as given and must already be quoted
// where needed.
std::wstring CommandLineText(const std::wstring& program, const std::wstring& arguments)
{
    if (program.empty())
        return arguments;
    std::wstring text = L"\"" + program + L"\"";
    if (!arguments.empty())
        text += L" " + arguments;
    return text;
}

// Joins both parts into a name that ValidName accepts, since separators are among the characters
// replaced: "Daily" and "a:b" give "Daily-a_b". If one part is blank the other stands alone; if
// both are, the result is empty and CreateTask refuses it.
std::wstring SafeTaskName(const std::wstring& label, const std::wstring& itemName)
{
    auto clean = [](const std::wstring& text) {
        std::wstring result = PlvText::Trim(text);
        for (wchar_t& c : result) {
            if (wcschr(L"\\/:*?\"<>|", c))
                c = L'_';
        }
        return result;
    };
    const std::wstring first = clean(label), second = clean(itemName);
    if (!first.empty() && !second.empty())
        return first + L"-" + second;
    return first.empty() ? second : first;
}

// Expects text that passed IsTimeText, so a length other than 8 means HH:MM: "07:30" becomes
// "07:30:00".
std::wstring WithSeconds(const std::wstring& time) { return time.size() == 8 ? time : time + L":00"; }

std::wstring TodayAt(const std::wstring& time)
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t date[16];
    swprintf(date, 16, L"%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return std::wstring(date) + L"T" + WithSeconds(time);
}

// Accepts exactly HH:MM or HH:MM:SS on a 24-hour clock, with leading zeros. "23:59" passes;
// "24:00" and "9:30" do not.
bool IsTimeText(const std::wstring& text)
{
    if (text.size() != 5 && text.size() != 8)
        return false;
    if (text[2] != L':' || (text.size() == 8 && text[5] != L':'))
        return false;
    for (size_t i = 0; i < text.size(); i++) {
        if (i != 2 && i != 5 && !IsDigit(text[i]))
            return false;
    }
    const int hour = (text[0] - L'0') * 10 + (text[1] - L'0');
    // With digits already proven, comparing the tens digit with 5 is enough to keep minutes and
    // seconds at 59 or below.
    return hour <= 23 && text[3] <= L'5' && (text.size() == 5 || text[6] <= L'5');
}

std::wstring CurrentAccount()
{
    wchar_t sam[512];
    ULONG samSize = 512;
    if (GetUserNameExW(NameSamCompatible, sam, &samSize) && sam[0])
        return sam;
    wchar_t user[256];
    DWORD userSize = 256;
    if (!GetUserNameW(user, &userSize))
        return {};
    wchar_t computer[16];
    DWORD computerSize = 16;
    // computerSize excludes the terminator after success and can serve as a length. userSize
    // includes it, which is why user is appended as a terminated string instead.
    if (GetComputerNameW(computer, &computerSize))
        return std::wstring(computer, computerSize) + L"\\" + user;
    return std::wstring(L".\\") + user;
}

bool IsServiceAccount(const std::wstring& account)
{
    std::wstring_view rest = account;
    // 13 is the length of the prefix including its backslash. The bare names are accepted too, so
    // "SYSTEM" and "NT AUTHORITY\SYSTEM" both match, in any letter case.
    if (PlvText::StartsWithNoCase(rest, L"NT AUTHORITY\\"))
        rest.remove_prefix(13);
    for (const wchar_t* name : {L"SYSTEM", L"LOCAL SERVICE", L"LOCALSERVICE", L"NETWORK SERVICE", L"NETWORKSERVICE"}) {
        if (PlvText::EqualsNoCase(rest, name))
            return true;
    }
    return false;
}

std::wstring HresultText(HRESULT code)
{
    wchar_t text[16];
    swprintf(text, 16, L"0x%08X", static_cast<unsigned>(code));
    return text;
}

// Returns the folder without a trailing backslash, except for a drive root: "C:\Tools\a.exe" gives
// "C:\Tools", but "C:\a.exe" gives "C:\". A bare "C:" would mean the current folder on that drive.
std::wstring FolderOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    if (slash == std::wstring::npos)
        return {};
    if (slash == 2 && path[1] == L':')
        return path.substr(0, 3);
    return path.substr(0, slash);
}

bool IsRunnableFile(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.rfind(L'.');
    // A dot before the last separator belongs to a folder name, as in "C:\v1.exe\readme", and is
    // no extension. Only the name is judged; the file need not exist.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return false;
    const std::wstring_view extension = std::wstring_view(path).substr(dot);
    for (const wchar_t* runnable : {L".exe", L".com", L".bat", L".cmd"}) {
        if (PlvText::EqualsNoCase(extension, runnable))
            return true;
    }
    return false;
}

} // namespace PlvSchedule
