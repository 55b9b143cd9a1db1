// One change of the settings at a time for the user: a file in the user's own local application data
// that a change keeps open with no sharing. The user's registry is shared by every copy of the
// program the user runs, in every session, and so is this folder; no other user can make the file,
// and the system closes it when a holder ends in any way.
#include "appearance/file/SettingsFile.h"

#include "base/Lang.h"
#include "base/Sync.h"

#include <shlobj.h>

#include <chrono>

namespace PlvSettingsFile {

namespace {

// The process's hold: one file handle, kept by one thread, taken again there as often as it nests.
struct Hold {
    PlvSync::Lock lock;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD thread = 0;
    int depth = 0;
};
Hold& TheHold()
{
    static Hold hold;
    return hold;
}

enum class Try { Taken, Nested, Busy, Failed };

// path: the lock file's, empty when the local application data folder is not known.
Try TryOnce(DWORD& error, std::wstring& path)
{
    Hold& hold = TheHold();
    std::lock_guard<PlvSync::Lock> guard(hold.lock);
    if (hold.depth > 0) {
        if (hold.thread != GetCurrentThreadId())
            return Try::Busy;
        hold.depth++;
        return Try::Nested;
    }
    const std::wstring folder = LocalDataFolder();
    if (folder.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return Try::Failed;
    }
    path = folder + L"\\Settings.lock";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr); // a failure shows as a failed open
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Try::Busy : Try::Failed;
    }
    hold.file = file;
    hold.thread = GetCurrentThreadId();
    hold.depth = 1;
    return Try::Taken;
}

std::wstring FailedLockText(DWORD code, const std::wstring& path)
{
    if (path.empty())
        return PlvLang::Format(L"The settings could not be locked for the change (Windows error %1); nothing was "
                               L"changed.",
                               std::to_wstring(code));
    // Nothing clears a lock that is not a file the program can open (a folder, a file made
    // read-only): it refuses every change until the user removes it, so they are told where it is.
    return PlvLang::Format(L"The settings could not be locked for the change: the lock file \"%1\" could not be "
                           L"opened or made (Windows error %2); nothing was changed. If no other change of the "
                           L"TAVIK Start Menu settings is under way, remove \"%1\" and try again.",
                           path, std::to_wstring(code));
}

} // namespace

std::wstring ChangeUnderWayText()
{
    return PlvLang::Translate(L"Another change of the TAVIK Start Menu settings is under way; nothing was changed. "
                              L"Try again when it has ended.");
}

bool ChangeLock::Acquire(DWORD waitMs, std::wstring& error, bool& nested)
{
    error.clear();
    nested = false;
    if (held_)
        return true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        DWORD code = ERROR_SUCCESS;
        std::wstring path;
        const Try got = TryOnce(code, path);
        if (got == Try::Taken || got == Try::Nested) {
            held_ = true;
            nested = got == Try::Nested;
            return true;
        }
        if (got == Try::Failed) {
            error = FailedLockText(code, path);
            return false;
        }
        // The holder lets go when its change ends: no event tells another process, so it is looked for.
        if (std::chrono::steady_clock::now() >= until) {
            error = ChangeUnderWayText();
            return false;
        }
        Sleep(20);
    }
}

bool ChangeLock::Take(DWORD waitMs, std::wstring& error)
{
    bool nested = false;
    if (!Acquire(waitMs, error, nested))
        return false;
    if (nested)
        return true; // the outer hold looked at the records
    std::wstring message;
    switch (SettleOtherChange(message)) {
    case OtherChange::None:
        return true;
    case OtherChange::Running:
        Release();
        error = ChangeUnderWayText();
        return false;
    case OtherChange::PutBack:
        break;
    }
    // What the caller read before may be the state the cut-off change left: it plans anew.
    Release();
    error = message + L"\n\n" + PlvLang::Translate(L"Nothing else was changed; try again.");
    return false;
}

void ChangeLock::Release()
{
    if (!held_)
        return;
    held_ = false;
    Hold& hold = TheHold();
    std::lock_guard<PlvSync::Lock> guard(hold.lock);
    if (--hold.depth > 0)
        return;
    CloseHandle(hold.file);
    hold.file = INVALID_HANDLE_VALUE;
    hold.thread = 0;
}

} // namespace PlvSettingsFile
