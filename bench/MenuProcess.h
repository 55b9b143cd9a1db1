#pragma once
// What the benches that start the menu share: the programs beside the bench, waits for a state, the
// shared log read from where a bench began, and a started process ended with its bench.
#include "app/MainWindow.h"
#include "base/Log.h"

#include <windows.h>

#include <functional>
#include <string>

namespace PlvBench {

// The menu's window of the process, once shown; null while it has none.
inline HWND MenuWindow(DWORD process)
{
    struct Seek {
        DWORD process;
        HWND found;
    } seek = {process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto* seek = reinterpret_cast<Seek*>(parameter);
            DWORD owner = 0;
            wchar_t name[64] = {};
            GetWindowThreadProcessId(window, &owner);
            if (owner != seek->process || !GetClassNameW(window, name, 64) ||
                std::wstring(name) != MainWindow::ClassName)
                return TRUE;
            seek->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&seek));
    return seek.found && IsWindowVisible(seek.found) ? seek.found : nullptr;
}

inline std::wstring Beside(const wchar_t* name)
{
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.resize(path.find_last_of(L'\\') + 1);
    return path + name;
}

inline bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(10);
    }
    return true;
}

// The shared log from where it stood when the bench began.
class LogTail {
public:
    LogTail() : path_(PlvLog::LogPath(false)), start_(Read().size()), next_(start_) {}
    bool Has(const std::string& text) const
    {
        std::string all = Read();
        return all.size() > start_ && all.find(text, start_) != std::string::npos;
    }
    // The rest of the first whole line after the last one taken that holds the text; empty when
    // none came yet.
    std::string Take(const std::string& text)
    {
        std::string all = Read();
        size_t at = all.size() > next_ ? all.find(text, next_) : std::string::npos;
        size_t end = at == std::string::npos ? at : all.find('\n', at);
        if (end == std::string::npos)
            return {};
        next_ = end;
        std::string line = all.substr(at + text.size(), end - at - text.size());
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        return line;
    }

private:
    std::string Read() const
    {
        std::string text;
        HANDLE file = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return text;
        char buffer[65536];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
        return text;
    }
    std::wstring path_;
    size_t start_, next_;
};

class Process {
public:
    Process(const std::wstring& program, const std::wstring& arguments)
    {
        std::wstring command = L"\"" + program + L"\" " + arguments;
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        if (!CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info_))
            info_ = {};
    }
    ~Process() { End(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool Started() const { return info_.hProcess != nullptr; }
    HANDLE Handle() const { return info_.hProcess; }
    DWORD Id() const { return info_.dwProcessId; }
    bool Wait(DWORD timeoutMs) { return !info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) == WAIT_OBJECT_0; }
    void End()
    {
        if (!info_.hProcess)
            return;
        if (!Wait(0))
            TerminateProcess(info_.hProcess, 9);
        Wait(5000);
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
        info_ = {};
    }

private:
    PROCESS_INFORMATION info_ = {};
};

} // namespace PlvBench
