/*
 * Stands in for the Task Scheduler behind PlvSchedule, working on lists in memory. Constructing
 * the fake installs it as the seam. The program then asks it for a service, the service for a
 * folder and a blank definition, and registers the filled definition in the folder. These objects
 * refer back to the one FakeTaskScheduler, which owns the tasks, the call log and the scripted
 * failures, so it must outlive them. Operations that a test can make fail go through Step before
 * they change any task.
 */
#pragma once
// A recording Task Scheduler for the program's task operations: scripted failures by step, the
// tasks of the program's folder with their state, next run and XML, and every definition and
// registration as it was written.
#include "integration/Schedule.h"

#include <taskschd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace PlvTestSupport {

// One trigger as the setters left it. Fields whose setter was not called stay zero, false or
// empty, which shows a test which kind of schedule was written.
struct FakeTrigger {
    int type = 0;
    std::wstring start;
    short days = 0;
    short weeks = 0;
    long months = 0;
    long daysOfMonth = 0;
    bool lastDay = false;
    short dayInterval = 0;
    std::wstring repetition;
};

struct FakeDefinitionRecord {
    std::wstring description;
    std::wstring documentation;
    std::wstring userId;
    // -1 means WritePrincipal was not called; 0 would not do, being a valid logon type and run
    // level.
    int logonType = -1;
    int runLevel = -1;
    bool settings = false;
    std::vector<FakeTrigger> triggers;
    bool hasAction = false;
    std::wstring path, arguments, folder;
};

// One task of the folder. Its result fields script the failure of a single property of this task,
// while the failures map applies to a whole step, whichever task it concerns.
struct FakeTaskEntry {
    std::wstring name;
    FakeDefinitionRecord definition;
    bool enabled = true;
    long state = 3; // ready
    HRESULT nextRunResult = S_OK;
    double nextRun = 0;
    HRESULT xmlResult = S_OK;
    std::wstring xml;
    HRESULT documentationResult = S_OK;
};

// One Register call as it arrived, kept even when the call then fails. hasPassword tells a null
// password from an empty one, since password is empty in both cases.
struct FakeRegistration {
    std::wstring name;
    long flags = 0;
    std::wstring user;
    bool hasPassword = false;
    std::wstring password;
    int logonType = -1;
};

// Step names for scripted failures: "create", "connect", "folder" (the program's folder),
// "root", "createfolder", "newtask", "triggers", "trigger", "start", "weekly", "monthly",
// "daily", "repetition", "action", "register", "gettask", "tasks", "delete".
class FakeTaskScheduler : public PlvSchedule::TaskScheduler {
public:
    // A step without an entry gives S_OK. An entry applies to every later call of its step until
    // the test removes it.
    std::map<std::string, HRESULT> failures;
    bool folderExists = false;
    std::vector<FakeTaskEntry> tasks;
    std::vector<FakeRegistration> registrations;
    std::vector<std::string> calls; // every step reached, in order
    // Runs as each step is reached, before its scripted result: lets a case change the tasks
    // between two steps, as another program could.
    std::function<void(const std::string& step)> onStep;

    FakeTaskScheduler() { PlvSchedule::SetTaskSchedulerSeam(this); }
    // Sets the seam to null and does not restore an earlier one, so when two fakes overlap, the
    // end of either leaves none installed.
    ~FakeTaskScheduler() override { PlvSchedule::SetTaskSchedulerSeam(nullptr); }
    FakeTaskScheduler(const FakeTaskScheduler&) = delete;
    FakeTaskScheduler& operator=(const FakeTaskScheduler&) = delete;

    // Logs the step, runs the hook, then looks up the result. Because the lookup is last, a hook
    // that sets failures["register"] on reaching "register" makes that same call fail.
    HRESULT Step(const char* name)
    {
        calls.push_back(name);
        if (onStep)
            onStep(name);
        const auto found = failures.find(name);
        return found == failures.end() ? S_OK : found->second;
    }

    // The pointer goes into the tasks vector: adding or erasing a task can leave it dangling, so
    // don't keep it across a Step, whose hook may do either. Names are compared exactly, case
    // included.
    FakeTaskEntry* Find(const std::wstring& name)
    {
        for (FakeTaskEntry& task : tasks) {
            if (task.name == name)
                return &task;
        }
        return nullptr;
    }

    HRESULT CreateService(std::unique_ptr<PlvSchedule::TaskService>& service) override;
};

namespace FakeTaskDetail {

// A definition while it is being filled; Register copies its record into the task. The trigger
// setters write to the last trigger added, and a step that fails leaves the record unchanged.
class Definition : public PlvSchedule::TaskDefinition {
public:
    explicit Definition(FakeTaskScheduler& owner) : owner_(owner) {}
    FakeDefinitionRecord record;

    bool WriteRegistration(const std::wstring& description, const std::wstring& documentation) override
    {
        record.description = description;
        record.documentation = documentation;
        return true;
    }
    bool WritePrincipal(const std::wstring& userId, int logonType, int runLevel) override
    {
        record.userId = userId;
        record.logonType = logonType;
        record.runLevel = runLevel;
        return true;
    }
    // The assignment is also the return value: it notes that the settings were written and reports
    // true.
    bool WriteSettings() override { return record.settings = true; }
    HRESULT OpenTriggers() override { return owner_.Step("triggers"); }
    HRESULT NewTrigger(int type) override
    {
        const HRESULT code = owner_.Step("trigger");
        if (SUCCEEDED(code))
            record.triggers.push_back(FakeTrigger{type});
        return code;
    }
    HRESULT SetStart(const std::wstring& boundary) override
    {
        const HRESULT code = owner_.Step("start");
        // back() needs a trigger to exist. A failed NewTrigger adds none, so the caller has to
        // stop there and not go on to the setters.
        if (SUCCEEDED(code))
            record.triggers.back().start = boundary;
        return code;
    }
    HRESULT SetWeekly(short days, short weeks) override
    {
        const HRESULT code = owner_.Step("weekly");
        if (SUCCEEDED(code)) {
            record.triggers.back().days = days;
            record.triggers.back().weeks = weeks;
        }
        return code;
    }
    HRESULT SetMonthly(long months, long daysOfMonth, bool lastDay) override
    {
        const HRESULT code = owner_.Step("monthly");
        if (SUCCEEDED(code)) {
            record.triggers.back().months = months;
            record.triggers.back().daysOfMonth = daysOfMonth;
            record.triggers.back().lastDay = lastDay;
        }
        return code;
    }
    HRESULT SetDaily(short interval) override
    {
        const HRESULT code = owner_.Step("daily");
        if (SUCCEEDED(code))
            record.triggers.back().dayInterval = interval;
        return code;
    }
    HRESULT SetRepetition(const std::wstring& interval) override
    {
        const HRESULT code = owner_.Step("repetition");
        if (SUCCEEDED(code))
            record.triggers.back().repetition = interval;
        return code;
    }
    HRESULT WriteExecAction(const std::wstring& path, const std::wstring& arguments,
                            const std::wstring& folder) override
    {
        const HRESULT code = owner_.Step("action");
        if (SUCCEEDED(code)) {
            record.hasAction = true;
            record.path = path;
            record.arguments = arguments;
            record.folder = folder;
        }
        return code;
    }

private:
    FakeTaskScheduler& owner_;
};

// Holds a copy of the entry made when the task was fetched, so it goes on showing the state of
// that moment even after the task is replaced or deleted in the list.
class Task : public PlvSchedule::RegisteredTask {
public:
    explicit Task(FakeTaskEntry entry) : entry_(std::move(entry)) {}
    bool Enabled() override { return entry_.enabled; }
    long State() override { return entry_.state; }
    HRESULT NextRun(double& when) override
    {
        // The out value is written on failure too: a caller that ignores the code sees 0, not the
        // scripted next run.
        when = SUCCEEDED(entry_.nextRunResult) ? entry_.nextRun : 0;
        return entry_.nextRunResult;
    }
    HRESULT Xml(std::wstring& xml) override
    {
        xml = SUCCEEDED(entry_.xmlResult) ? entry_.xml : std::wstring();
        return entry_.xmlResult;
    }
    HRESULT Documentation(std::wstring& text) override
    {
        text = SUCCEEDED(entry_.documentationResult) ? entry_.definition.documentation : std::wstring();
        return entry_.documentationResult;
    }

private:
    FakeTaskEntry entry_;
};

// Either the root or the program's folder. Both work on the same task list; root_ matters to
// CreateFolder alone.
class Folder : public PlvSchedule::TaskFolder {
public:
    Folder(FakeTaskScheduler& owner, bool root) : owner_(owner), root_(root) {}

    HRESULT CreateFolder(const std::wstring& name) override
    {
        // The folder comes into being just when the root is asked for the program's own name. A
        // scripted "already exists" still returns its failure code but sets folderExists, so a
        // later GetFolder can succeed.
        const HRESULT code = owner_.Step("createfolder");
        // "Already exists" means another caller made it meanwhile.
        if ((SUCCEEDED(code) || code == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) && root_ && name == L"TAVIK Start Menu")
            owner_.folderExists = true;
        return code;
    }
    HRESULT Register(const std::wstring& name, PlvSchedule::TaskDefinition& definition, long flags,
                     const std::wstring& user, const std::wstring* password, int logonType) override
    {
        // Recorded before the step, so a test can also check the flags, user and password of a
        // registration that was refused.
        owner_.registrations.push_back({name, flags, user, password != nullptr, password ? *password : L"", logonType});
        HRESULT code = owner_.Step("register");
        if (FAILED(code))
            return code;
        // Looked up after the step, because the hook may have added or removed a task of this
        // name.
        FakeTaskEntry* existing = owner_.Find(name);
        // Only flags equal to TASK_CREATE refuse an existing name. With TASK_CREATE_OR_UPDATE, for
        // example, the task is replaced.
        if (existing && flags == TASK_CREATE)
            return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        // Starts from the defaults, so replacing a task also resets its enabled flag, state, next
        // run and XML.
        FakeTaskEntry entry;
        entry.name = name;
        // The cast is unchecked: the definition must be one that this fake's NewTask made.
        entry.definition = static_cast<Definition&>(definition).record;
        if (existing)
            *existing = entry;
        else
            owner_.tasks.push_back(entry);
        return S_OK;
    }
    HRESULT GetTask(const std::wstring& name, std::unique_ptr<PlvSchedule::RegisteredTask>& task) override
    {
        const HRESULT code = owner_.Step("gettask");
        if (FAILED(code))
            return code;
        FakeTaskEntry* entry = owner_.Find(name);
        if (!entry)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        task = std::make_unique<Task>(*entry);
        return S_OK;
    }
    HRESULT Tasks(std::vector<std::unique_ptr<PlvSchedule::RegisteredTask>>& tasks) override
    {
        const HRESULT code = owner_.Step("tasks");
        if (FAILED(code))
            return code;
        // Appends to the caller's vector without clearing it first.
        for (const FakeTaskEntry& entry : owner_.tasks)
            tasks.push_back(std::make_unique<Task>(entry));
        return S_OK;
    }
    HRESULT DeleteTask(const std::wstring& name) override
    {
        const HRESULT code = owner_.Step("delete");
        if (FAILED(code))
            return code;
        for (size_t i = 0; i < owner_.tasks.size(); i++) {
            if (owner_.tasks[i].name == name) {
                owner_.tasks.erase(owner_.tasks.begin() + static_cast<long>(i));
                return S_OK;
            }
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }

private:
    FakeTaskScheduler& owner_;
    bool root_;
};

class Service : public PlvSchedule::TaskService {
public:
    explicit Service(FakeTaskScheduler& owner) : owner_(owner) {}
    HRESULT Connect() override { return owner_.Step("connect"); }
    HRESULT GetFolder(const std::wstring& path, std::unique_ptr<PlvSchedule::TaskFolder>& folder) override
    {
        const bool root = path == L"\\";
        const HRESULT code = owner_.Step(root ? "root" : "folder");
        if (FAILED(code))
            return code;
        // folderExists is read after the step, so the hook can make or remove the folder in time
        // for this very call. Until it is set, the program's path gives "file not found" and the
        // root still opens.
        if (!root && (path != L"\\TAVIK Start Menu" || !owner_.folderExists))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        folder = std::make_unique<Folder>(owner_, root);
        return S_OK;
    }
    HRESULT NewTask(std::unique_ptr<PlvSchedule::TaskDefinition>& definition) override
    {
        const HRESULT code = owner_.Step("newtask");
        if (SUCCEEDED(code))
            definition = std::make_unique<Definition>(owner_);
        return code;
    }

private:
    FakeTaskScheduler& owner_;
};

} // namespace FakeTaskDetail

// Defined down here because make_unique needs Service complete, and inline because the header may
// be included by more than one source file.
inline HRESULT FakeTaskScheduler::CreateService(std::unique_ptr<PlvSchedule::TaskService>& service)
{
    const HRESULT code = Step("create");
    if (SUCCEEDED(code))
        service = std::make_unique<FakeTaskDetail::Service>(*this);
    return code;
}

} // namespace PlvTestSupport
