#pragma once
// What the tests share: starting Pilvandor.exe and reading its output, resetting the program's
// registry key, temporary folders.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvTestSupport {

struct RunResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::string output; // standard output, bytes as written
};

// Path of a program built beside the test executable (Pilvandor.exe, the test tools).
std::wstring BuiltProgram(const wchar_t* name);

// Starts the program with the arguments (a command line after the program path), standard
// output to a pipe, and waits up to the time-out. environment: a block of "NAME=value\0"
// entries ended by "\0", or empty for the test's own environment.
RunResult RunProgram(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs = 30000,
              const std::wstring& environment = {});
// Runs Pilvandor.exe with the arguments.
RunResult RunPilvandor(const std::wstring& arguments, DWORD timeoutMs = 30000);

// The lines of an output without their CR LF; fails the test when a line lacks its CR LF.
std::vector<std::string> Lines(const std::string& output);

// Deletes HKEY_CURRENT_USER\Software\TAVIK\Pilvandor: every case starts from a fresh key.
void ResetProgramKey();

// A new empty folder under the temporary folder, deleted with its content by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

// Whole content of a file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);

// A Linux path of the source tree (given at configure time) as Wine sees it.
std::wstring SourcePath(const char* relative);

} // namespace PlvTestSupport
