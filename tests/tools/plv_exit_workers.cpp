// Ends the process while a worker that the menu lets go at its close is held back, for the exit test.
//   plv_exit_workers.exe CASE FOLDER
// The case's worker waits until the process has all but ended: until the runtime has destroyed every
// static object the product made and run every other exit handler (this program's last object, made
// before any other, lets the worker go from its destructor and waits for it). Then the worker does
// what such a worker does with what the product keeps for the whole process. Memory the process frees
// is filled with a pattern and never handed out again, so that an object read after it was destroyed
// is not found intact by chance: a container's freed storage then fails at its first use.
// FOLDER is an empty folder for the case's files. Exit code: 0 when the worker finished with the
// answers it should give; 5 when an answer was wrong; 4 when the worker did not finish within a minute;
// 2 for a case that could not be set up; a crash gives the exception's code (3 in the tests' Wine world).
#include "appearance/Backgrounds.h"
#include "base/FileReads.h"
#include "base/Lang.h"
#include "base/Payloads.h"
#include "base/Pictures.h"
#include "integration/HookPipe.h"
#include "integration/Schedule.h"
#include "launch/shell/Apps.h"
#include "programs/items/ListItem.h"
#include "programs/Defaults.h"
#include "programs/ScanCache.h"
#include "webdata/Feeds.h"
#include "webdata/Weather.h"

#include <windows.h>

#include <shellapi.h>

#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Freed blocks are filled and kept: read after their object was destroyed, pointers in them point nowhere.
void operator delete(void* block) noexcept
{
    if (block)
        std::memset(block, 0xDD, _msize(block));
}

void operator delete(void* block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

constexpr UINT MsgPosted = WM_APP + 1;

// Each case: what the close leaves behind (on the main thread, before the process ends), and the
// worker's work once the process is ending, true when it found what it should. A case without that
// work holds a worker of the product's own, which posts MsgPosted to the window when done; check then
// looks at what it posted.
struct Case {
    const char* name;
    std::function<bool()> before;
    std::function<bool()> after;
    std::function<bool(LPARAM posted)> check;
};

// The run's own state, never destroyed: the worker and the last object use it while the process ends.
struct Run {
    HANDLE proceed = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // the worker may go on
    HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr); // the worker has done its work
    bool answered = false;
    std::wstring folder;
    HWND window = nullptr;
    const Case* chosen = nullptr;
};
Run* run = nullptr;

void Print(const std::string& line)
{
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

bool WriteText(const std::wstring& path, const char* text)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr) != FALSE;
    CloseHandle(file);
    return ok;
}

// Reads of files whose names end in ".held" never end.
void HoldReads(const std::wstring& path, PlvFileReads::ReadKind)
{
    if (path.size() > 5 && path.compare(path.size() - 5, 5, L".held") == 0)
        Sleep(INFINITE);
}

// Holds the backgrounds' worker in its decode until the process is ending.
void HoldDecode(const std::wstring&)
{
    SetEvent(run->finished); // the decode is under way: the close finds it busy
    WaitForSingleObject(run->proceed, INFINITE);
}

bool GiveUp(const std::wstring& name)
{
    const std::wstring path = run->folder + L"\\" + name + L".held";
    PlvFileReads::Reader quick(1);
    return !quick.Run(path, [] {}) && PlvFileReads::IsGivenUp(path);
}

bool Uninstaller(const std::wstring& name)
{
    ListItem entry;
    entry.name = name;
    entry.path = run->folder + L"\\" + name + L".lnk";
    return WriteText(entry.path, "no shortcut") && !PlvDefaults::IsUninstaller(entry);
}

std::wstring FeedTitle()
{
    PlvFeeds::Feed feed;
    if (!PlvFeeds::Parse("<!DOCTYPE rss><rss><channel><title>&eacute;&hellip;</title></channel></rss>", feed))
        return {};
    return feed.title;
}

const std::vector<Case>& Cases()
{
    static const std::vector<Case>* const cases = new std::vector<Case>{
        // A text of a worker's message box, in the language the menu speaks.
        {"language",
         [] {
             PlvLang::UseForTests(static_cast<unsigned>(PlvLang::IndexOfCode(L"de")));
             return std::wstring(PlvLang::Translate(L"Cancel")) == L"Abbrechen";
         },
         [] { return std::wstring(PlvLang::Translate(L"Cancel")) == L"Abbrechen"; }, nullptr},
        // The backgrounds' worker, let go by the close in the middle of a decode: the picture it
        // refuses is named in the log, where one refused before is already.
        {"picture refused",
         [] {
             const std::wstring first = run->folder + L"\\first.png", second = run->folder + L"\\second.png";
             if (!WriteText(first, "no picture") || !WriteText(second, "no picture either") ||
                 PlvPictures::MayDecode(first, 64))
                 return false;
             PlvBackgrounds::SetDecodeHookForTests(HoldDecode);
             PlvBackgrounds::SetDecodeWindow(run->window, MsgPosted);
             PlvBackgrounds::ApplySoon(L"file:" + second, 0);
             if (WaitForSingleObject(run->finished, 30000) != WAIT_OBJECT_0)
                 return false;
             PlvBackgrounds::SetDecodeWindow(nullptr, 0); // waits its time for the decode, then lets it go
             return true;
         },
         nullptr, [](LPARAM posted) { return PlvBackgrounds::TakeDecoded(run->window, MsgPosted, posted); }},
        // The refresh of the task markers, never waited for, held in the reader a test gives it.
        {"task markers",
         [] {
             PlvSchedule::SetTaskListWindow(run->window, MsgPosted);
             PlvSchedule::SetMarkerReaderForTests([kept = std::wstring(64, L'x')](std::wstring&) {
                 WaitForSingleObject(run->proceed, INFINITE);
                 return std::vector<std::wstring>{kept};
             });
             PlvSchedule::RefreshTaskList();
             return true;
         },
         nullptr,
         [](LPARAM posted) {
             auto markers = PlvPayloads::Take<std::vector<std::wstring>>(run->window, MsgPosted, posted);
             return markers && *markers == std::vector<std::wstring>{std::wstring(64, L'x')};
         }},
        // A read that does not end in its time is given up, as others were before.
        {"file given up", [] { return GiveUp(L"first"); }, [] { return GiveUp(L"second"); }, nullptr},
        // The programs watcher looks whether a shortcut is an uninstaller.
        {"uninstaller", [] { return Uninstaller(L"first"); }, [] { return Uninstaller(L"second"); }, nullptr},
        // The icon of a file's kind, for a row whose own icon is not known.
        {"icon of a kind", [] { return ProgramsView::GenericIcon(L"C:\\a.txt", false) >= 0; },
         [] { return ProgramsView::GenericIcon(L"C:\\b.ini", false) >= 0; }, nullptr},
        // The packaged apps known to the programs' tree.
        {"apps",
         [] {
             PlvApps::AppEntry app;
             app.displayName = L"A packaged app with a long name";
             app.appId = L"Publisher.App_0123456789abc!App";
             PlvApps::SetAppList({app});
             return PlvApps::AppList().size() == 1;
         },
         [] {
             const std::vector<PlvApps::AppEntry> apps = PlvApps::AppList();
             return apps.size() == 1 && apps[0].displayName == L"A packaged app with a long name";
         },
         nullptr},
        // A feed's named characters.
        {"feed", [] { return FeedTitle() == L"\u00e9\u2026"; }, [] { return FeedTitle() == L"\u00e9\u2026"; },
         nullptr},
        // The forecast's service, as a test named it.
        {"forecast service",
         [] {
             PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:1/a/long/path");
             return true;
         },
         [] { return PlvWeather::ServiceBase() == L"http://127.0.0.1:1/a/long/path"; }, nullptr},
        // The hook host's requests, queued by the pipe's reader: one the menu had not taken when it closed,
        // and one that came after.
        {"host requests",
         [] {
             PlvHook::QueueRequest(1, 2);
             return true;
         },
         [] {
             PlvHook::QueueRequest(3, 4);
             PlvHook::HostRequest first, second;
             return PlvHook::TakeRequest(first) && first.code == 1 && first.value == 2 &&
                    PlvHook::TakeRequest(second) && second.code == 3 && second.value == 4;
         },
         nullptr},
    };
    return *cases;
}

DWORD WINAPI Worker(void*)
{
    WaitForSingleObject(run->proceed, INFINITE);
    run->answered = run->chosen->after();
    SetEvent(run->finished);
    return 0;
}

// What the product's worker posted to the window, whose thread this is; 0 when nothing came in time.
LPARAM NextPosted(ULONGLONG waitMs)
{
    const ULONGLONG end = GetTickCount64() + waitMs;
    MSG message;
    while (!PeekMessageW(&message, run->window, MsgPosted, MsgPosted, PM_REMOVE)) {
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return 0;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_POSTMESSAGE);
    }
    return message.lParam;
}

// Made before every other static object of the process, so destroyed after all of them.
struct Last {
    ~Last()
    {
        if (!run || !run->chosen)
            return;
        SetEvent(run->proceed);
        if (run->chosen->after) {
            if (WaitForSingleObject(run->finished, 60000) != WAIT_OBJECT_0)
                TerminateProcess(GetCurrentProcess(), 4);
        } else {
            const LPARAM posted = NextPosted(60000);
            if (!posted)
                TerminateProcess(GetCurrentProcess(), 4);
            run->answered = run->chosen->check(posted);
        }
        Print(std::string(run->chosen->name) + (run->answered ? ": done" : ": wrong answer"));
        if (!run->answered)
            TerminateProcess(GetCurrentProcess(), 5);
    }
} last __attribute__((init_priority(101)));

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3)
        return 2;
    run = new Run;
    run->folder = argv[2];
    run->window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const Case* chosen = nullptr;
    for (const Case& c : Cases()) {
        if (std::wstring(argv[1]) == std::wstring(c.name, c.name + std::strlen(c.name)))
            chosen = &c;
    }
    PlvFileReads::SetReadHook(HoldReads);
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) || !chosen || !run->proceed || !run->finished ||
        !run->window || !chosen->before())
        return 2;
    ResetEvent(run->finished);
    if (chosen->after) {
        HANDLE worker = CreateThread(nullptr, 0, Worker, nullptr, 0, nullptr);
        if (!worker)
            return 2;
        CloseHandle(worker); // let go, as the menu lets its workers go
    }
    run->chosen = chosen;
    return 0;
}
