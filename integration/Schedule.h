#pragma once
// The program's own Task Scheduler folder: tasks made from an item's schedule or a power timer,
// read back by name, listed by their markers and deleted; and the clock marks of programs that
// have a scheduled task, a snapshot kept on the UI thread so that painting and measuring never
// ask Task Scheduler. Every operation connects anew and releases everything before it returns;
// failures come back as false with a translated text ready for a message box.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlvSchedule {

// What a caller wants scheduled. The password is handed to Task Scheduler only; the caller
// overwrites it after the call.
struct TaskSpec {
    int32_t kind = 0;              // 0 weekly, 1 monthly, 2 every N days, 3 once, 4 every N minutes
    uint16_t days = 2;             // kind 0: bit 0 Sunday .. bit 6 Saturday
    int32_t monthDay = 1;          // kind 1: 1 to 31, 32 the last day
    int32_t dayInterval = 1;       // kind 2
    int32_t minuteInterval = 10;   // kind 4
    std::wstring runOnceDate;      // kind 3: YYYY-MM-DD
    std::vector<std::wstring> times; // HH:MM or HH:MM:SS, local time
    std::wstring program;
    std::wstring arguments;
    std::wstring startIn;
    bool loggedOnOnly = true;
    std::wstring account;          // empty: the current account
    std::wstring password;
    bool highest = false;
    std::wstring marker;           // the task's Documentation; empty writes none
};

// What a task runs for an item; the other fields mean nothing when ok is false.
struct TaskCommand {
    std::wstring program;
    std::wstring arguments;
    std::wstring startIn;
    bool needsAdmin = false;
    bool ok = false;
};

// Task Scheduler as this program uses it. The system's one wraps its COM interfaces; tests put a
// recording fake in its place, since Wine's Task Scheduler keeps little of a definition.
class TaskDefinition {
public:
    virtual ~TaskDefinition() = default;
    // Each part may be unobtainable (false); the single writes are not checked.
    virtual bool WriteRegistration(const std::wstring& description, const std::wstring& documentation) = 0;
    virtual bool WritePrincipal(const std::wstring& userId, int logonType, int runLevel) = 0;
    // Demand start on, battery limits off, no time limit, new instances ignored, enabled.
    virtual bool WriteSettings() = 0;
    virtual HRESULT OpenTriggers() = 0;
    // A new trigger of the type; the writes below go to the newest one.
    virtual HRESULT NewTrigger(int type) = 0;
    virtual HRESULT SetStart(const std::wstring& boundary) = 0;
    virtual HRESULT SetWeekly(short days, short weeks) = 0;
    virtual HRESULT SetMonthly(long months, long daysOfMonth, bool lastDay) = 0;
    virtual HRESULT SetDaily(short interval) = 0;
    // Repeats without end.
    virtual HRESULT SetRepetition(const std::wstring& interval) = 0;
    // One exec action; an empty arguments or folder text is not written.
    virtual HRESULT WriteExecAction(const std::wstring& path, const std::wstring& arguments,
                                    const std::wstring& folder) = 0;
};
class RegisteredTask {
public:
    virtual ~RegisteredTask() = default;
    virtual bool Enabled() = 0;
    virtual long State() = 0;
    virtual HRESULT NextRun(double& when) = 0;
    virtual HRESULT Xml(std::wstring& xml) = 0;
    virtual HRESULT Documentation(std::wstring& text) = 0;
};
class TaskFolder {
public:
    virtual ~TaskFolder() = default;
    virtual HRESULT CreateFolder(const std::wstring& name) = 0;
    // The password is null for an empty VARIANT.
    virtual HRESULT Register(const std::wstring& name, TaskDefinition& definition, long flags,
                             const std::wstring& user, const std::wstring* password, int logonType) = 0;
    virtual HRESULT GetTask(const std::wstring& name, std::unique_ptr<RegisteredTask>& task) = 0;
    // Hidden tasks included; items that cannot be fetched are left out.
    virtual HRESULT Tasks(std::vector<std::unique_ptr<RegisteredTask>>& tasks) = 0;
    virtual HRESULT DeleteTask(const std::wstring& name) = 0;
};
class TaskService {
public:
    virtual ~TaskService() = default;
    virtual HRESULT Connect() = 0;
    virtual HRESULT GetFolder(const std::wstring& path, std::unique_ptr<TaskFolder>& folder) = 0;
    virtual HRESULT NewTask(std::unique_ptr<TaskDefinition>& definition) = 0;
};
class TaskScheduler {
public:
    virtual ~TaskScheduler() = default;
    virtual HRESULT CreateService(std::unique_ptr<TaskService>& service) = 0;
};
// Replaces the system's Task Scheduler (null restores it).
void SetTaskSchedulerSeam(TaskScheduler* scheduler);

// "\TAVIK Start Menu".
const wchar_t* TaskFolderName();

bool ConnectService(std::unique_ptr<TaskService>& service, std::wstring& error);
// A missing folder with create false gives false and leaves the error text untouched.
bool OpenTaskFolder(TaskService& service, bool create, std::unique_ptr<TaskFolder>& folder, std::wstring& error);
bool AddTriggers(TaskDefinition& definition, const TaskSpec& spec, std::wstring& error);
// With replace false an existing task stays as it is and alreadyExisted comes back true.
bool CreateTask(const std::wstring& name, const TaskSpec& spec, std::wstring& error, bool replace,
                bool* alreadyExisted = nullptr);
// True when the task is gone afterwards, also when it or the folder never was there.
bool DeleteTask(const std::wstring& name, std::wstring& error);

// The readers: a missing folder or task gives false (or nothing) without an error text.
bool ReadTask(const std::wstring& name, std::wstring& error);
bool ReadTaskXml(const std::wstring& name, std::wstring& xml, std::wstring& error);
bool NextRunText(const std::wstring& name, std::wstring& text, std::wstring& error);
// The markers of the folder's tasks that are running or have a next run, in the folder's order.
std::vector<std::wstring> ListTaskMarkers(std::wstring& error);
// One line of English describing the schedule.
std::wstring DescribeTriggers(const TaskSpec& spec);

TaskCommand CommandOf(const std::wstring& path);
std::wstring CommandLineText(const std::wstring& program, const std::wstring& arguments);
std::wstring SafeTaskName(const std::wstring& label, const std::wstring& itemName);
std::wstring WithSeconds(const std::wstring& time);
std::wstring TodayAt(const std::wstring& time);
bool IsTimeText(const std::wstring& text);
std::wstring CurrentAccount();
bool IsServiceAccount(const std::wstring& account);
std::wstring HresultText(HRESULT code);
std::wstring FolderOf(const std::wstring& path);
bool IsRunnableFile(const std::wstring& path);

// Whether the entry's path, lower-cased, is among the programs that have a task. False for an
// empty path or an empty snapshot.
bool HasTask(const ListItem& entry);

// Takes the posted markers (owned from now on and freed in every case), lower-cases, sorts and
// de-duplicates them; true when they replaced a different snapshot.
bool StoreTaskMarkers(std::vector<std::wstring>* posted);

// One run of the schedule dialog, on the stack of ScheduleDialog.
struct ScheduleDialogState {
    std::wstring itemName;
    std::wstring caption;
    std::wstring itemPath;     // read for the command, and the task's marker
    TaskCommand command;
    TaskSpec spec;             // the remembered choices
    int32_t kindRadio = 0;     // 0 weekly, 1 monthly, 2 every N days, 4 every N minutes
    bool runOnce = false;
    std::wstring minuteStart;  // the every-N-minutes start, "HH:MM"
    wchar_t passwordChar = L'*';
    bool created = false;
    HWND balloon = nullptr;    // the Run-as box's warning, when the box cannot show its own
};

// The modal dialog that makes a task of the program's folder for the item; true when a task was
// made. The callers refresh the task snapshot afterwards, whatever the result.
bool ScheduleDialog(HWND owner, const std::wstring& name, const std::wstring& path);
// The remembered choices of Software\TAVIK\Pilvandor\Schedule; an absent value, one of another
// type or out of range leaves the state as it is.
void LoadScheduleChoices(ScheduleDialogState& state);
// Writes the ten remembered values from the dialog's controls and the spec of the task just made.
// Never the password.
void SaveScheduleChoices(HWND dialog, const TaskSpec& spec);
std::vector<WORD> ScheduleTemplate(const std::wstring& caption);
INT_PTR CALLBACK ScheduleDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void InitScheduleDialog(HWND dialog, ScheduleDialogState& state);
void UpdateKindControls(HWND dialog);
void UpdateCredentials(HWND dialog);
void UpdateTaskNameLine(HWND dialog, const ScheduleDialogState& state);
// Shows today at "HH:MM" (seconds and milliseconds 0), or now when the text is no such time.
void SetPickerTime(HWND picker, const std::wstring& time);
// Asks the directory object picker for one account; false when none was chosen or it failed.
bool PickAccount(HWND owner, std::wstring& account);
// The Run-as text of a picked account: "WinNT://DOMAIN/NAME" gives DOMAIN\NAME (a path of
// domain, computer and account gives COMPUTER\NAME); another path gives the name.
std::wstring AccountFromPick(const std::wstring& adsPath, const std::wstring& name);
// Seam of the tests: the account picker. Empty puts back the object picker.
void SetAccountPickerForTests(std::function<bool(HWND owner, std::wstring& account)> picker);
// Builds the spec from the controls and makes the task, asking before replacing one; false keeps
// the dialog open (a warning or an error was shown, or replacing was declined).
bool CreateFromDialog(HWND dialog, ScheduleDialogState& state);

// Overwrites the password's characters with zeros, keeping its length.
void WipePassword(TaskSpec& spec);
enum class Attempt { Created, Declined, Failed };
// Makes the task in at most two attempts: each asks replace(name) first when a task of the name
// exists (No ends with Declined); a second attempt follows only when the first found the task
// come into being meanwhile. The spec's password is wiped whatever the outcome; error is set for
// Failed.
Attempt CreateInAttempts(const std::wstring& name, TaskSpec& spec,
                         const std::function<bool(const std::wstring&)>& replace, std::wstring& error);

// The Programs list window that receives the snapshot as the message it names (null until the lists
// exist).
void SetTaskListWindow(HWND window, UINT message);
// Reads the markers on a worker thread and posts them to that window; a refresh asked for while
// one runs is dropped.
void RefreshTaskList();
DWORD WINAPI TaskListThread(void* window);
// Seam of the tests: what the worker reads in place of Task Scheduler. Empty puts it back.
void SetMarkerReaderForTests(std::function<std::vector<std::wstring>(std::wstring& error)> reader);

} // namespace PlvSchedule

namespace PlvSchedule {

// The question after a task was made, and what it remembers of the custom task manager.
struct OpenQuestion {
    std::wstring text;
    std::wstring title;
    bool useCustom = false;
    std::wstring customPath;
    HFONT font = nullptr;
};

// Asks (text already translated) whether to open Task Scheduler, or the custom task manager
// where the program's folder holds a file "Custom Task Manager".
void OfferToOpenTaskScheduler(HWND owner, const std::wstring& text);
void OpenStandardTaskScheduler();
bool CustomManagerAvailable();
bool StartCustomManager(HWND owner, const std::wstring& path);
INT_PTR CALLBACK OpenQuestionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK SetChildFont(HWND child, LPARAM font);

// Seams of the tests: the shell's open (ShellExecuteW's result for owner, file and working
// folder) and the executable's folder. Empty puts back the real ones.
using ShellOpener = std::function<INT_PTR(HWND owner, const std::wstring& file, const std::wstring& folder)>;
void SetShellOpenerForTests(ShellOpener opener);
void SetProgramFolderForTests(const std::wstring& folder);

} // namespace PlvSchedule
