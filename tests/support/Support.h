#pragma once
// What the tests share: starting Pilvandor.exe and reading its output, resetting the program's
// registry key, temporary folders.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvTestSupport {

struct RunResult {
    bool started = false;
    DWORD startError = 0; // GetLastError of a failed CreateProcessW
    bool timedOut = false;
    DWORD exitCode = 0;
    std::string output; // standard output, bytes as written
    // The most memory the program held at once, as seen every 20 ms while it ran (0: never seen).
    SIZE_T peakWorkingSet = 0;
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

// Starts a Linux program (a Z: path) under Wine; false when it could not be started. Wine gives no
// handle of a Linux process: what it leaves in the process information is junk, a thread "handle"
// that is some other handle of this process (closing it closed a process handle a test was waiting
// on), so it is left alone and callers look for the program's outcome.
bool StartLinux(const wchar_t* program, std::wstring commandLine);

// The lines of an output without their CR LF; fails the test when a line lacks its CR LF.
std::vector<std::string> Lines(const std::string& output);

// Runs "Pilvandor.exe -test" with the arguments and gives its lines; fails the test, naming the
// arguments and showing the output, when it does not start or ends with another exit code.
std::vector<std::string> RunTest(const std::wstring& arguments, DWORD expectedExit);
// The line is one of the lines, whole.
bool HasLine(const std::vector<std::string>& lines, const std::string& line);
// The lines each ended by "\n", for failure messages.
std::string Joined(const std::vector<std::string>& lines);
// One character per UTF-16 unit: 32 to 126 pass, every other unit becomes '?' (how -test prints text).
std::string Printable(const std::wstring& text);

// The clipboard's text; false when the clipboard cannot be opened (another program has it open).
bool ReadClipboardText(std::wstring& text);

// Deletes HKEY_CURRENT_USER\Software\TAVIK\Pilvandor: every case starts from a fresh key.
void ResetProgramKey();
// Stores a REG_MULTI_SZ value under HKEY_CURRENT_USER as written: no store, cache or check of
// the program's in between (another copy's write, another version's list).
void StoreRawList(const std::wstring& subKey, const wchar_t* valueName, const std::vector<std::wstring>& items);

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

// Points LOCALAPPDATA at a new empty folder while it lives (programs started meanwhile inherit
// it), then puts the variable back as it was, or removes it when there was none, and deletes the folder.
class LocalAppDataRedirect {
public:
    LocalAppDataRedirect();
    ~LocalAppDataRedirect();
    LocalAppDataRedirect(const LocalAppDataRedirect&) = delete;
    LocalAppDataRedirect& operator=(const LocalAppDataRedirect&) = delete;
    const std::wstring& Path() const { return folder_.Path(); }
    // Where the program's menu log goes while the redirection holds.
    std::wstring MenuLog() const { return Path() + L"\\TAVIK\\Pilvandor\\menu_mode.log"; }

private:
    TempFolder folder_;
    bool hadValue_ = false;
    std::wstring saved_;
};

// A program started for a test, ended by its handle when it still runs once the test is done with it.
// The handle is kept until then, so that its id names no other process meanwhile. flags go to
// CreateProcessW (CREATE_SUSPENDED holds it before its first instruction).
class Background {
public:
    Background(const std::wstring& program, const std::wstring& arguments, DWORD flags = 0);
    ~Background();
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    bool Started() const { return process_.hProcess != nullptr; }
    DWORD Pid() const { return process_.dwProcessId; }
    HANDLE Process() const { return process_.hProcess; }
    // The exit code once it ended within the time, else STILL_ACTIVE.
    DWORD Wait(DWORD timeoutMs);
    // Ends it when it still runs; true once it has ended.
    bool End();

private:
    PROCESS_INFORMATION process_ = {};
};

// Saves a shortcut (.lnk) at path to the target, with the arguments and working folder when not
// empty and, when asked, the flag that runs it as administrator. Needs COM on the thread; false
// when Windows did not save it.
bool WriteShortcut(const std::wstring& path, const std::wstring& target, const std::wstring& arguments = L"",
                   const std::wstring& workFolder = L"", bool runAsAdmin = false);

// Whole content of a file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);
bool FileExists(const std::wstring& path);

// Saves a width × height picture as PNG (or JPEG) through WIC, pixel(x, y) giving each pixel as
// 0x00RRGGBB, a band of rows at a time. Needs COM on the thread; false when it was not saved.
bool WritePicture(const std::wstring& path, int width, int height, const std::function<DWORD(int, int)>& pixel,
                  bool jpeg = false);
// The pixels of a picture file as 0x00RRGGBB, row by row; empty when it cannot be read. Starts COM on the
// thread for the call when it is not started.
std::vector<DWORD> ReadPicture(const std::wstring& path, UINT& width, UINT& height);
// The screen's pixels in a rectangle as 0x00RRGGBB, row by row; empty when they cannot be read.
std::vector<uint32_t> ScreenPixels(const RECT& rect);

// Polls done every 25 ms without pumping messages; false when it did not come true within timeoutMs.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
// Dispatches this thread's waiting messages (a WM_QUIT is taken and dropped).
void Pump();
// Pumps this thread's messages until done() holds; false when timeoutMs passed first.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// The wall time of one run of the work, in milliseconds.
double ElapsedMs(const std::function<void()>& work);
// The least wall time of a few runs of the work, in milliseconds: the run the machine interrupted
// least, near what the work costs on a busy machine too. Compared with a baseline timed the same way
// in the same run, never with a fixed time.
double LeastMs(const std::function<void()>& work, int runs = 5);

// A Linux path of the source tree (given at configure time) as Wine sees it.
std::wstring SourcePath(const char* relative);

} // namespace PlvTestSupport
