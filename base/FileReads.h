#pragma once
// Reading the user's files without letting one of them hold the reader: a file named like a device
// (aux.lnk) is read through the form of its path that reaches the file system only, and every read
// runs on a reader thread of its own that the caller waits for a bounded time. A read that does not
// end in its time is given up and the file remembered, so that the next caller does not wait again,
// until its read ends after all or a try of the file in the background ends within the limit (a
// file that was only slow, or was replaced, works again).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace PlvFileReads {

// How long a caller waits for one file's read.
inline constexpr unsigned long ReadLimitMs = 2000;

// A file whose name Windows takes for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9 and their
// superscript forms, CONIN$ and CONOUT$, with any extension): its plain path opens the device, which
// can hold the opening thread for good; the shell and the decoders open files by their plain paths.
bool NamesDevice(const std::wstring& path);
// The "\\?\" form of a plain full path ("C:\...", "\\server\share\..."), which reaches the file
// system only; a path already in a "\\?\" or "\\.\" form, a relative one and one the system would
// first have to normalise (a "/", a "." or ".." part, a trailing dot or blank) stay as they are.
std::wstring LiteralPath(const std::wstring& path);
// The path to open a file by: the literal form for a device name, else the path as it is.
std::wstring ReadablePath(const std::wstring& path);
// A path in the device namespace ("\\.\COM1", "\\.\pipe\x"): no file to hand to the shell or a decoder.
bool IsDevicePath(const std::wstring& path);

// A thread that runs one caller's reads, one at a time, each waited for up to the reader's limit.
// Whatever a job touches it must own (copies, shared pointers): a job given up runs on alone.
class Reader {
public:
    explicit Reader(unsigned long limitMs = ReadLimitMs) : limitMs_(limitMs) {}
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Runs job for the file at path on the reader's thread; false when it did not end in its time
    // (the file is remembered as given up, the thread asked to cancel its read and left to end) or
    // when the file is given up already. Without a thread to spare the job runs on the caller's.
    bool Run(const std::wstring& path, std::function<void()> job);

    // One read handed to the thread (the files given up keep theirs, to learn when it ends).
    struct Slot;

private:
    static DWORD WINAPI Serve(void* given);
    bool Start();
    void Stop();

    unsigned long limitMs_;
    std::shared_ptr<Slot> slot_;
    HANDLE thread_ = nullptr;
};

// The same through one of the process's readers that waits for a caller.
bool Run(const std::wstring& path, std::function<void()> job);

// Whether the file (or folder) answers a look at its attributes within the limit, through a reader
// (Run): false for one given up, true for any other path, a missing one among them. For a
// caller about to hand a path to the shell, which would wait for it as long as it takes.
bool Answers(const std::wstring& path);

enum class Outcome { Read, Failed, GivenUp };
// At most `most` bytes from the file's start (fewer when it is shorter), through a reader of the
// process's; error (optional) holds the system's code of a failed open or read.
Outcome ReadHead(const std::wstring& path, size_t most, std::string& bytes, DWORD* error = nullptr);

// Whether the file is remembered as given up: neither its read nor a try since has ended in time.
// Only the record is looked at: no thread, no wait, whichever thread asks.
bool IsGivenUp(const std::wstring& path);
// Drops every file given up (tests; nothing else forgets them).
void ForgetGivenUp();

// Called on the reader's thread with the path right before each job (Read), and on a retry's thread
// before each try of a file given up (Try); null: nothing. A test holds a read with it.
enum class ReadKind { Read, Try };
using ReadHook = void (*)(const std::wstring& path, ReadKind kind);
void SetReadHook(ReadHook hook);
// The waits of a given-up file's retry: before its first try, and the longest (each try that took
// longer than the read limit doubles the wait). Tests change them; retries started later use them.
inline constexpr unsigned long RetryFirstMs = 1000, RetryLongestMs = 10000;
void SetRetryWaits(unsigned long firstMs, unsigned long longestMs);

} // namespace PlvFileReads
