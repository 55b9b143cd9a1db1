#pragma once
// The hook host's start-up task "\TAVIK\TAVIK Start Menu": registered by the installation, only
// read and run here. Every call connects anew and releases what it obtained; COM must be
// initialised on the calling thread.
#include <windows.h>

#include <memory>
#include <string>

namespace PlvHook {

inline constexpr const wchar_t* StartupTaskFolder = L"\\TAVIK";
inline constexpr const wchar_t* StartupTaskName = L"TAVIK Start Menu";

// One registered task, as far as this program reads it. Wine's Task Scheduler keeps no exec
// path and runs nothing, so the rules above it are tested through a fake.
class StartupTask {
public:
    virtual ~StartupTask() = default;
    // The path of the definition's first action when that action is an exec action.
    virtual bool FirstExecPath(std::wstring& path) = 0;
    // The principal's group id; empty for a single user or when unreadable.
    virtual std::wstring GroupId() = 0;
    // Runs the task (in that session when one is given); the failure code otherwise.
    virtual HRESULT Run(bool inSession, DWORD session) = 0;
};
class TaskService {
public:
    virtual ~TaskService() = default;
    // The task, or null with the English error text.
    virtual std::unique_ptr<StartupTask> Open(std::wstring& error) = 0;
};
// Replaces the system's Task Scheduler (null restores it).
void SetTaskServiceSeam(TaskService* service);

// The registered task, or null with "the Task Scheduler is not available" or "its start-up task
// is missing".
std::unique_ptr<StartupTask> OpenStartupTask(std::wstring& error);
// False with the error text, e.g. "its start-up task did not start (error 0x80070005)".
[[nodiscard]] bool RunStartupTask(std::wstring& error);
// The task's program: quotes dropped, environment variables expanded; empty when unknown.
std::wstring ExecActionProgram(StartupTask& task);
std::wstring TaskProgram();
// The task's program when it is not this executable; empty when it is or when either is unknown.
std::wstring ForeignTaskProgram();
bool HasStartupTask();
// 0 no task, 1 a task, 2 a task whose principal names a group.
int StartupTaskKind();

// The path rules without a task: quotes around the whole path dropped, then expanded.
std::wstring CleanTaskPath(const std::wstring& raw);
// Whether two program paths name the same file after full-path conversion, ignoring case.
bool SameProgram(const std::wstring& a, const std::wstring& b);

} // namespace PlvHook
