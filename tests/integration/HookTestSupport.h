#pragma once
// What the hook tests share: the host on a thread of the test process, a start-up task that
// starts it there, programs in the background, and the shared log read from a mark.
#include "base/Log.h"
#include "base/Sync.h"
#include "integration/HookHost.h"
#include "integration/StartupTask.h"

#include "Support.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace PlvHookTest {

// The host on a thread of this process, with its exit code.
class HostThread {
public:
    explicit HostThread(DWORD noMenuLimitMs = 120000)
    {
        PlvHook::HostOptions options;
        options.noMenuLimitMs = noMenuLimitMs;
        options.openWindowsStart = false;
        thread_ = PlvSync::Thread([this, options] {
            threadId_ = GetCurrentThreadId();
            exitCode_ = PlvHook::HostRun(options);
        });
    }
    ~HostThread()
    {
        if (thread_.joinable())
            thread_.join();
    }
    HostThread(const HostThread&) = delete;
    HostThread& operator=(const HostThread&) = delete;
    int Join()
    {
        thread_.join();
        return exitCode_;
    }
    // The host's main thread, once it runs (0 before).
    DWORD ThreadId() const { return threadId_.load(); }

private:
    PlvSync::Thread thread_;
    std::atomic<DWORD> threadId_{0};
    int exitCode_ = -1;
};

// Starting the host stands in for the Task Scheduler's run of the start-up task; with missing
// set there is no task at all.
class TaskStartsHost : public PlvHook::TaskService {
public:
    std::unique_ptr<HostThread>* host = nullptr;
    bool missing = false;
    int runs = 0;

    class Task : public PlvHook::StartupTask {
    public:
        explicit Task(TaskStartsHost& owner) : owner_(owner) {}
        bool FirstExecPath(std::wstring& path) override
        {
            wchar_t own[1024];
            path.assign(own, GetModuleFileNameW(nullptr, own, 1024));
            return true;
        }
        std::wstring GroupId() override { return {}; }
        HRESULT Run(bool, DWORD) override
        {
            owner_.runs++;
            if (!*owner_.host)
                *owner_.host = std::make_unique<HostThread>();
            return S_OK;
        }

    private:
        TaskStartsHost& owner_;
    };
    std::unique_ptr<PlvHook::StartupTask> Open(std::wstring& error) override
    {
        if (missing) {
            error = L"its start-up task is missing";
            return nullptr;
        }
        return std::make_unique<Task>(*this);
    }
};

using PlvTestSupport::Background;

inline std::string ReadLog()
{
    return PlvTestSupport::ReadFileBytes(PlvLog::LogPath(false));
}

// The shared log from the moment the mark was made.
class LogMark {
public:
    LogMark() : start_(ReadLog().size()) {}
    std::string Text() const
    {
        std::string all = ReadLog();
        return all.size() > start_ ? all.substr(start_) : std::string();
    }
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    size_t start_;
};

// Pumps this thread's messages until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 5000)
{
    DWORD start = GetTickCount();
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT)
                DispatchMessageW(&message);
        }
        if (condition())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(10);
    }
}

} // namespace PlvHookTest
