#pragma once
// Another copy of this test program, held before its first instruction: a process of the program
// that runs, for as long as the test says, to the process list and to a process stamp.
#include <windows.h>

#include <string>

namespace PlvSettingsTest {

class IdleCopy {
public:
    IdleCopy()
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
        STARTUPINFOW startup = {sizeof(startup)};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                            &startup, &process_))
            process_ = {};
    }
    ~IdleCopy()
    {
        (void)End();
        if (process_.hProcess) {
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
    }
    IdleCopy(const IdleCopy&) = delete;
    IdleCopy& operator=(const IdleCopy&) = delete;
    HANDLE Process() const { return process_.hProcess; }
    DWORD Id() const { return process_.dwProcessId; }
    // Ends it; its handle is kept until the copy goes, so that its id names no other process meanwhile.
    [[nodiscard]] bool End()
    {
        if (!process_.hProcess)
            return false;
        DWORD code = 0;
        if (GetExitCodeProcess(process_.hProcess, &code) && code == STILL_ACTIVE)
            TerminateProcess(process_.hProcess, 9);
        return WaitForSingleObject(process_.hProcess, 10000) == WAIT_OBJECT_0;
    }

private:
    PROCESS_INFORMATION process_ = {};
};

} // namespace PlvSettingsTest
