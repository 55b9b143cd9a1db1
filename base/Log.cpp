#include "base/Log.h"

#include "base/Text.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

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
// cannot move the whole log aside. A line whose detail changes each time (a refused client's process
// id) is counted by the key its caller gives instead: the first few of each key in a minute are
// written, the others counted. Whatever is counted and not written when the process ends is
// written then.
constexpr unsigned RepeatsWritten = 3;
constexpr DWORD RepeatReportMs = 60000;

// Plain storage without a destructor: threads may still log while the process ends. The lock is
// held only to decide what to write, never over the file's open, write, close or move.
constexpr size_t CategoryLimit = 32;
constexpr size_t KeyLimit = 96;
constexpr size_t KeyedLimit = 8;
struct Keyed {
    char key[CategoryLimit + KeyLimit] = {}; // category, a TAB and the caller's key
    size_t keyLength = 0;
    unsigned written = 0; // in the minute that began at windowStart
    unsigned counted = 0;
    DWORD windowStart = 0;
};
struct Repeats {
    SRWLOCK lock = SRWLOCK_INIT;
    char last[CategoryLimit + LineBuffer] = {}; // category, a TAB and the text of this process's last line
    size_t lastLength = 0;
    unsigned seen = 0; // how often it came in a row
    unsigned counted = 0; // of those, not written
    DWORD countStart = 0;
    Keyed keyed[KeyedLimit];
    size_t keyedCount = 0;
    bool atExit = false; // the counts' writer is registered for the process's end
} repeats;

// What one call writes: count lines and its own line, in one write so that they stay together.
struct Out {
    char bytes[3 * LineBuffer];
    size_t length = 0;
    void Add(const char* text, size_t size)
    {
        if (size <= sizeof bytes - length) {
            memcpy(bytes + length, text, size);
            length += size;
        }
    }
};

std::atomic<void (*)()> writeHook{nullptr};

// One whole line, CR LF included, appended to the log.
void Append(const std::wstring& path, const char* line, size_t length)
{
    if (path.empty() || length == 0)
        return;
    if (void (*hook)() = writeHook.load())
        hook();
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

// A line of the log's own, with the prefix of now.
void AddOwnLine(Out& out, const char* category, const char* format, ...) __attribute__((format(gnu_printf, 3, 4)));
void AddOwnLine(Out& out, const char* category, const char* format, ...)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[LineBuffer];
    int prefix = snprintf(line, LineBuffer, "%02d.%02d %02d:%02d:%02d.%03d %s %5lu ", now.wDay, now.wMonth, now.wHour,
                          now.wMinute, now.wSecond, now.wMilliseconds, category,
                          static_cast<unsigned long>(GetCurrentProcessId()));
    if (prefix < 0 || static_cast<size_t>(prefix) >= TextLimit)
        return;
    va_list args;
    va_start(args, format);
    int text = vsnprintf(line + prefix, TextLimit + 1 - static_cast<size_t>(prefix), format, args);
    va_end(args);
    if (text < 0)
        return;
    size_t used = std::min(static_cast<size_t>(prefix) + static_cast<size_t>(text), TextLimit);
    line[used++] = '\r';
    line[used++] = '\n';
    out.Add(line, used);
}

// The category of a stored key (before its TAB).
std::string CategoryOf(const char* key, size_t length)
{
    const void* tab = memchr(key, '\t', length);
    return std::string(key, tab ? static_cast<size_t>(static_cast<const char*>(tab) - key) : length);
}

// Under the lock: the line telling how many repeats of the last line were not written.
void AddRepeatCount(Out& out)
{
    if (repeats.counted == 0)
        return;
    AddOwnLine(out, CategoryOf(repeats.last, repeats.lastLength).c_str(), "(the line before came %u more times)",
               repeats.counted);
    repeats.counted = 0;
}

// Under the lock: the line telling how many lines of a key were not written.
void AddKeyedCount(Out& out, Keyed& keyed)
{
    if (keyed.counted == 0)
        return;
    const size_t categoryLength = CategoryOf(keyed.key, keyed.keyLength).size();
    const std::string key(keyed.key + categoryLength + 1, keyed.keyLength - categoryLength - 1);
    AddOwnLine(out, std::string(keyed.key, categoryLength).c_str(), "(%u more lines of \"%s\" not written)",
               keyed.counted, key.c_str());
    keyed.counted = 0;
}

void WriteCountsAtExit()
{
    WriteCounts();
}

// Under the lock: the counts are written at the process's end too.
void HookExit()
{
    if (!repeats.atExit) {
        repeats.atExit = true;
        atexit(WriteCountsAtExit);
    }
}

// Under the lock: whether a line of the key is written (false: counted); a count that is due goes to
// out first.
bool TakeKeyed(Out& out, const char* category, const char* key, DWORD tick)
{
    char full[CategoryLimit + KeyLimit];
    const size_t categoryLength = strnlen(category, CategoryLimit - 1);
    const size_t keyLength = strnlen(key, KeyLimit - 1);
    memcpy(full, category, categoryLength);
    full[categoryLength] = '\t';
    memcpy(full + categoryLength + 1, key, keyLength);
    const size_t length = categoryLength + 1 + keyLength;
    Keyed* found = nullptr;
    for (size_t i = 0; i < repeats.keyedCount && !found; i++) {
        if (repeats.keyed[i].keyLength == length && memcmp(repeats.keyed[i].key, full, length) == 0)
            found = &repeats.keyed[i];
    }
    if (!found) {
        // More keys than the table holds are only written: callers have a handful of reasons.
        if (repeats.keyedCount == KeyedLimit)
            return true;
        found = &repeats.keyed[repeats.keyedCount++];
        memcpy(found->key, full, length);
        found->keyLength = length;
        found->windowStart = tick;
    }
    if (tick - found->windowStart >= RepeatReportMs) {
        AddKeyedCount(out, *found);
        found->written = 0;
        found->windowStart = tick;
    }
    if (found->written < RepeatsWritten) {
        found->written++;
        return true;
    }
    found->counted++;
    HookExit();
    return false;
}

// Formats the caller's line and writes it, or counts it.
void Emit(const char* category, const char* key, const char* format, va_list args)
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

    int wanted = vsnprintf(line + used, TextLimit + 1 - used, format, args);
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
    char text[CategoryLimit + LineBuffer];
    size_t categoryLength = strnlen(category, CategoryLimit - 1);
    memcpy(text, category, categoryLength);
    text[categoryLength] = '\t';
    size_t textLength = categoryLength + 1 + (used - head);
    memcpy(text + categoryLength + 1, line + head, used - head);

    Out out;
    AcquireSRWLockExclusive(&repeats.lock);
    const DWORD tick = GetTickCount();
    bool write = !key || TakeKeyed(out, category, key, tick);
    if (write && textLength == repeats.lastLength && memcmp(text, repeats.last, textLength) == 0) {
        if (++repeats.seen > RepeatsWritten) {
            if (repeats.counted++ == 0)
                repeats.countStart = tick;
            if (tick - repeats.countStart >= RepeatReportMs)
                AddRepeatCount(out);
            HookExit();
            write = false;
        }
    } else if (write) {
        AddRepeatCount(out);
        memcpy(repeats.last, text, textLength);
        repeats.lastLength = textLength;
        repeats.seen = 1;
    }
    ReleaseSRWLockExclusive(&repeats.lock);
    if (write)
        out.Add(line, used);
    if (out.length > 0)
        Append(LogPath(false), out.bytes, out.length);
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
    va_list args;
    va_start(args, format);
    Emit(category, nullptr, format, args);
    va_end(args);
}

void PrintCounted(const char* category, const char* key, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(category, key, format, args);
    va_end(args);
}

void SetWriteHookForTests(void (*hook)())
{
    writeHook.store(hook);
}

void WriteCounts()
{
    Out out;
    AcquireSRWLockExclusive(&repeats.lock);
    AddRepeatCount(out);
    for (size_t i = 0; i < repeats.keyedCount; i++) {
        // Several keys' counts may not fit one write: the rest go in the next.
        if (out.length > sizeof out.bytes - LineBuffer) {
            ReleaseSRWLockExclusive(&repeats.lock);
            Append(LogPath(false), out.bytes, out.length);
            out.length = 0;
            AcquireSRWLockExclusive(&repeats.lock);
        }
        AddKeyedCount(out, repeats.keyed[i]);
    }
    ReleaseSRWLockExclusive(&repeats.lock);
    if (out.length > 0)
        Append(LogPath(false), out.bytes, out.length);
}

} // namespace PlvLog
