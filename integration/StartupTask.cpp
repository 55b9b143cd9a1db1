/*
 * Finds one registered task through the Task Scheduler's COM interfaces, reads its program path
 * and principal, and starts it. The functions that need the task go through OpenStartupTask, which
 * asks the service chosen by Service(): the replacement in seam if one is set, otherwise the
 * system's scheduler. The task object they get holds a COM reference until it is destroyed. A path
 * read from the task passes through CleanTaskPath before SameProgram compares it with this
 * executable's own.
 */
#include "integration/StartupTask.h"

#include "integration/HookPipe.h"

#include <oleauto.h>
#include <taskschd.h>

#include <cstdio>
#include <cwctype>

namespace PlvHook {

namespace {

constexpr CLSID ClsidTaskScheduler = {0x0f87369f, 0xa4e5, 0x4cfc, {0xbd, 0x3e, 0x73, 0xe6, 0x15, 0x45, 0x72, 0xdd}};
// Not in the cross headers: run the task in the session given to RunEx.
constexpr LONG TaskRunUseSessionId = 0x4;

// Holds one COM reference and releases it at the end of the scope, so the early returns below need
// no clean-up. It cannot be copied: two holders would release the same reference twice.
template <typename T>
struct ComPtr {
    T* p = nullptr;
    ComPtr() = default;
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
    // Gives the bare slot to a call that fills it. Nothing held before is released, so a pointer
    // is filled once.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Owns a BSTR, whether allocated here or written into text by a getter. SysFreeString accepts
// null, so an unfilled one needs no test.
struct Bstr {
    BSTR text = nullptr;
    explicit Bstr(const wchar_t* value = nullptr) : text(value ? SysAllocString(value) : nullptr) {}
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    ~Bstr() { SysFreeString(text); }
};

// Takes over the caller's reference without adding one; the destructor gives it back, so the
// pointer must not be null.
class SystemTask : public StartupTask {
public:
    explicit SystemTask(IRegisteredTask* task) : task_(task) {}
    ~SystemTask() override { task_->Release(); }
    SystemTask(const SystemTask&) = delete;
    SystemTask& operator=(const SystemTask&) = delete;

    bool FirstExecPath(std::wstring& path) override
    {
        ComPtr<ITaskDefinition> definition;
        ComPtr<IActionCollection> actions;
        ComPtr<IAction> action;
        ComPtr<IExecAction> exec;
        // The chain stops at the first failure, so no later call sees a null pointer. Task
        // Scheduler collections count from 1, hence item 1. QueryInterface fails for an action
        // that is not an exec action.
        if (FAILED(task_->get_Definition(&definition)) || !definition ||
            FAILED(definition->get_Actions(&actions)) || !actions || FAILED(actions->get_Item(1, &action)) ||
            !action || FAILED(action->QueryInterface(__uuidof(IExecAction), reinterpret_cast<void**>(&exec))) ||
            !exec)
            return false;
        Bstr text;
        if (FAILED(exec->get_Path(&text.text)) || !text.text)
            return false;
        // The length comes from the BSTR itself, not from a search for a terminator.
        path.assign(text.text, SysStringLen(text.text));
        return true;
    }

    std::wstring GroupId() override
    {
        ComPtr<ITaskDefinition> definition;
        ComPtr<IPrincipal> principal;
        if (FAILED(task_->get_Definition(&definition)) || !definition ||
            FAILED(definition->get_Principal(&principal)) || !principal)
            return {};
        Bstr group;
        if (FAILED(principal->get_GroupId(&group.text)) || !group.text)
            return {};
        return std::wstring(group.text, SysStringLen(group.text));
    }

    HRESULT Run(bool inSession, DWORD session) override
    {
        VARIANT none;
        VariantInit(&none);
        ComPtr<IRunningTask> running;
        if (inSession) {
            Bstr user(L"");
            // The session number counts only together with this flag.
            return task_->RunEx(none, TaskRunUseSessionId, static_cast<LONG>(session), user.text, &running);
        }
        return task_->Run(none, &running);
    }

private:
    IRegisteredTask* task_;
};

class SystemService : public TaskService {
public:
    std::unique_ptr<StartupTask> Open(std::wstring& error) override
    {
        ComPtr<ITaskService> service;
        if (FAILED(CoCreateInstance(ClsidTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                                    reinterpret_cast<void**>(&service))) ||
            !service) {
            error = L"the Task Scheduler is not available";
            return nullptr;
        }
        VARIANT empty;
        VariantInit(&empty);
        ComPtr<ITaskFolder> folder;
        IRegisteredTask* task = nullptr;
        Bstr folderName(StartupTaskFolder), taskName(StartupTaskName);
        // Connect has to succeed before the service answers other calls, so it stands first.
        if (FAILED(service->Connect(empty, empty, empty, empty)) || FAILED(service->GetFolder(folderName.text, &folder)) ||
            !folder || FAILED(folder->GetTask(taskName.text, &task)) || !task) {
            error = L"its start-up task is missing";
            return nullptr;
        }
        // The reference from GetTask passes to the SystemTask.
        return std::make_unique<SystemTask>(task);
    }
};

// Borrowed, not owned: a replacement must outlive its use or be reset to null first.
TaskService* seam = nullptr;

TaskService& Service()
{
    static SystemService system;
    return seam ? *seam : system;
}

std::wstring FullPath(const std::wstring& path)
{
    wchar_t buffer[520];
    DWORD length = GetFullPathNameW(path.c_str(), 520, buffer, nullptr);
    // A result of 520 or more is the size needed, not a length, and the buffer then holds no path.
    if (length == 0 || length >= 520)
        return path; // compared as it is
    return std::wstring(buffer, length);
}

} // namespace

void SetTaskServiceSeam(TaskService* service)
{
    seam = service;
}

std::unique_ptr<StartupTask> OpenStartupTask(std::wstring& error)
{
    return Service().Open(error);
}

bool RunStartupTask(std::wstring& error)
{
    std::unique_ptr<StartupTask> task = OpenStartupTask(error);
    if (!task)
        return false;
    // If the session cannot be found, known is false and the task is run without one.
    DWORD session = 0;
    bool known = ProcessIdToSessionId(GetCurrentProcessId(), &session) != FALSE;
    HRESULT result = task->Run(known, session);
    if (SUCCEEDED(result))
        return true;
    wchar_t text[80];
    swprintf(text, 80, L"its start-up task did not start (error 0x%08lX)", static_cast<unsigned long>(result));
    error = text;
    return false;
}

std::wstring CleanTaskPath(const std::wstring& raw)
{
    std::wstring path = raw;
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (path.size() >= 2 && path.front() == L'"' && path.back() == L'"')
        path = path.substr(1, path.size() - 2);
    wchar_t expanded[520];
    // Here the count includes the terminator, so 520 still fits, unlike in FullPath, where 520 is
    // already too long.
    DWORD length = ExpandEnvironmentStringsW(path.c_str(), expanded, 520);
    if (length == 0 || length > 520)
        return path; // kept unexpanded
    return std::wstring(expanded);
}

std::wstring ExecActionProgram(StartupTask& task)
{
    std::wstring raw;
    if (!task.FirstExecPath(raw) || raw.empty())
        return {};
    return CleanTaskPath(raw);
}

std::wstring TaskProgram()
{
    std::wstring error;
    std::unique_ptr<StartupTask> task = OpenStartupTask(error);
    return task ? ExecActionProgram(*task) : std::wstring();
}

// Only the texts are compared; no file is opened. Relative paths are completed from the current
// directory, and the ordinal comparison does not depend on the user's language.
bool SameProgram(const std::wstring& a, const std::wstring& b)
{
    std::wstring x = FullPath(a), y = FullPath(b);
    return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(), static_cast<int>(y.size()), TRUE) ==
           CSTR_EQUAL;
}

std::wstring ForeignTaskProgram()
{
    std::wstring program = TaskProgram();
    std::wstring own = ProcessImagePath(GetCurrentProcessId());
    if (program.empty() || own.empty())
        return {};
    return SameProgram(program, own) ? std::wstring() : program;
}

bool HasStartupTask()
{
    std::wstring error;
    return OpenStartupTask(error) != nullptr;
}

int StartupTaskKind()
{
    std::wstring error;
    std::unique_ptr<StartupTask> task = OpenStartupTask(error);
    if (!task)
        return 0;
    // An unreadable group id is empty too and so counts as kind 1.
    return task->GroupId().empty() ? 1 : 2;
}

} // namespace PlvHook
