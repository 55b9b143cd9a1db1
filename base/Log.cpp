#include "base/Log.h"

#include "base/Text.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace PlvLog {

namespace {

constexpr size_t LineBuffer = 600;
// Prefix and text together; CR LF follows, so no line passes 598 bytes.
constexpr size_t TextLimit = 596;

// A cut inside a multi-byte UTF-8 sequence would leave the line unreadable in an editor:
// step back to the start of the sequence that did not fit whole.
size_t TrimPartialUtf8(const char* text, size_t length)
{
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
        start--;
    if (start == 0)
        return length;
    unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t have = length - (start - 1);
    return have < need ? start - 1 : length;
}

// Past this size the log starts anew, the old one kept as menu_mode.old.log (in place of an older one).
constexpr LONGLONG LogCap = 1048576;

HANDLE OpenForAppending(const std::wstring& path)
{
    // Others' handles must let the full log be moved aside while they are open.
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Two processes may find the log full at once: one moves it while holding the mutex, and the other,
// finding a short log when its turn comes, leaves that one where it is.
void StartNewLog(const std::wstring& path)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\TAVIK_Pilvandor_Log");
    if (!mutex)
        return;
    const DWORD wait = WaitForSingleObject(mutex, 1000);
    if (wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED) {
        WIN32_FILE_ATTRIBUTE_DATA data;
        // Refused (a reader holds the log without sharing its removal): the next line tries again.
        if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
            ((static_cast<LONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow) >= LogCap)
            MoveFileExW(path.c_str(), LogPath(true).c_str(), MOVEFILE_REPLACE_EXISTING);
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}

// The same line again and again (a flood of one event) is written a few times and then counted: the
// count is written before the next other line, or once a minute while the flood lasts, so a flood
// cannot move the whole log aside.
constexpr unsigned RepeatsWritten = 3;
constexpr DWORD RepeatReportMs = 60000;

// Plain storage without a destructor: threads may still log while the process ends.
constexpr size_t CategoryLimit = 32;
struct Repeats {
    SRWLOCK lock = SRWLOCK_INIT;
    char last[CategoryLimit + LineBuffer] = {}; // category, a TAB and the text of this process's last line
    size_t lastLength = 0;
    unsigned seen = 0; // how often it came in a row
    unsigned counted = 0; // of those, not written
    DWORD countStart = 0;
} repeats;

// One whole line, CR LF included, appended to the log.
void Append(const std::wstring& path, const char* line, size_t length)
{
    if (path.empty())
        return;
    // One open, one write, one close per line: the menu and the hook host append to the same
    // file at the same time, and an append-only handle puts each whole line at the end.
    HANDLE file = OpenForAppending(path);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart >= LogCap) {
        CloseHandle(file);
        StartNewLog(path);
        file = OpenForAppending(path);
        if (file == INVALID_HANDLE_VALUE)
            return;
    }
    // Windows appends each write whole on such a handle; Wine computes the end and writes in two
    // steps, so two processes could land on the same offset. A short lock keeps lines whole there;
    // it lies far beyond the end of the file so that readers of the log are never refused.
    OVERLAPPED whole = {};
    whole.OffsetHigh = 0x7FFFFFFF;
    bool locked = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(length), &written, nullptr);
    if (locked)
        UnlockFileEx(file, 0, 1, 0, &whole);
    CloseHandle(file);
}

// The line that tells how many repeats of the line before were not written.
void AppendCount(const std::wstring& path, const char* category, unsigned counted)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[LineBuffer];
    int length = snprintf(line, LineBuffer, "%02d.%02d %02d:%02d:%02d.%03d %s %5lu (the line before came %u more times)\r\n",
                          now.wDay, now.wMonth, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, category,
                          static_cast<unsigned long>(GetCurrentProcessId()), counted);
    if (length > 0 && static_cast<size_t>(length) < LineBuffer)
        Append(path, line, static_cast<size_t>(length));
}

} // namespace

std::wstring LogPath(bool old)
{
    wchar_t folder[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring path(folder, length);
    path += L"\\TAVIK";
    CreateDirectoryW(path.c_str(), nullptr); // exists already, or the open below fails: both are fine
    path += L"\\Pilvandor";
    CreateDirectoryW(path.c_str(), nullptr);
    path += old ? L"\\menu_mode.old.log" : L"\\menu_mode.log";
    return path;
}

std::string Utf8(std::wstring_view text)
{
    return PlvText::Utf8(text);
}

void Print(const char* category, const char* format, ...)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[LineBuffer];
    int prefix = snprintf(line, LineBuffer, "%02d.%02d %02d:%02d:%02d.%03d %s %5lu ", now.wDay, now.wMonth,
                          now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, category,
                          static_cast<unsigned long>(GetCurrentProcessId()));
    if (prefix < 0)
        return;
    size_t used = static_cast<size_t>(prefix) < TextLimit ? static_cast<size_t>(prefix) : TextLimit;
    const size_t head = used;

    va_list args;
    va_start(args, format);
    int wanted = vsnprintf(line + used, TextLimit + 1 - used, format, args);
    va_end(args);
    if (wanted > 0) {
        size_t room = TextLimit - used;
        if (static_cast<size_t>(wanted) > room)
            used = TrimPartialUtf8(line, TextLimit);
        else
            used += static_cast<size_t>(wanted);
    }
    line[used++] = '\r';
    line[used++] = '\n';

    // The line's key: its category (cut to the limit) and its text without the time and process.
    char key[CategoryLimit + LineBuffer];
    size_t categoryLength = strnlen(category, CategoryLimit - 1);
    memcpy(key, category, categoryLength);
    key[categoryLength] = '\t';
    size_t keyLength = categoryLength + 1 + (used - head);
    memcpy(key + categoryLength + 1, line + head, used - head);

    AcquireSRWLockExclusive(&repeats.lock);
    const DWORD tick = GetTickCount();
    if (keyLength == repeats.lastLength && memcmp(key, repeats.last, keyLength) == 0) {
        if (++repeats.seen > RepeatsWritten) {
            if (repeats.counted++ == 0)
                repeats.countStart = tick;
            if (tick - repeats.countStart >= RepeatReportMs) {
                AppendCount(LogPath(false), category, repeats.counted);
                repeats.counted = 0;
            }
            ReleaseSRWLockExclusive(&repeats.lock);
            return;
        }
    } else {
        if (repeats.counted > 0) {
            char before[CategoryLimit];
            size_t length = static_cast<size_t>(static_cast<const char*>(memchr(repeats.last, '\t', repeats.lastLength)) -
                                                repeats.last);
            memcpy(before, repeats.last, length);
            before[length] = '\0';
            AppendCount(LogPath(false), before, repeats.counted);
        }
        memcpy(repeats.last, key, keyLength);
        repeats.lastLength = keyLength;
        repeats.seen = 1;
        repeats.counted = 0;
    }
    Append(LogPath(false), line, used);
    ReleaseSRWLockExclusive(&repeats.lock);
}

} // namespace PlvLog
