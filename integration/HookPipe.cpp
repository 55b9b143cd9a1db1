#include "integration/HookPipe.h"

#include "base/App.h"
#include "base/Elevation.h"

#include "base/Log.h"
#include "integration/StartupTask.h"

#include <sddl.h>

#include <cstring>
#include <cwchar>
#include <new>

namespace PlvHook {

namespace {

constexpr DWORD WriteLimitMs = 1000;

struct Event {
    HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event()
    {
        if (handle)
            CloseHandle(handle);
    }
};

// Reads messages until the stop event, a failed read or a malformed message; deliver gets each
// well-formed one.
template <typename Deliver>
void ReadLoop(HANDLE pipe, HANDLE stop, Deliver deliver)
{
    for (;;) {
        Event event;
        if (!event.handle)
            return;
        OVERLAPPED overlapped = {};
        overlapped.hEvent = event.handle;
        unsigned char buffer[16];
        DWORD got = 0;
        bool ok = ReadFile(pipe, buffer, sizeof buffer, nullptr, &overlapped) != FALSE;
        if (!ok && GetLastError() == ERROR_IO_PENDING) {
            HANDLE waits[2] = {event.handle, stop};
            DWORD wait = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, INFINITE);
            if (wait != WAIT_OBJECT_0) {
                CancelIoEx(pipe, &overlapped);
                GetOverlappedResult(pipe, &overlapped, &got, TRUE); // the buffer must outlive the read
                return;
            }
            ok = true;
        }
        // A longer message reports ERROR_MORE_DATA here: a malformed message like any other.
        if (ok)
            ok = GetOverlappedResult(pipe, &overlapped, &got, FALSE) != FALSE;
        HookMessage message;
        if (!ok || !DecodeMessage(buffer, got, message))
            return;
        deliver(message);
    }
}

// The menu's connection, owned by the UI thread.
struct Client {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;
    HANDLE reader = nullptr;
    HWND window = nullptr;
    UINT message = 0;
} client;

// The host's requests on their way from the reader to the UI thread. Never destroyed: a reader let
// go at the menu's close may still queue one while the process ends.
struct RequestQueue {
    SRWLOCK lock = SRWLOCK_INIT;
    std::deque<HostRequest> requests;
};
RequestQueue& Requests()
{
    static RequestQueue* const queue = new RequestQueue;
    return *queue;
}

// A flood of foreign posts may fill the window's message queue for a moment: the wake is tried
// again for a while, and the request waits in the queue in any case for the next wake.
void Queue(HWND window, UINT message, uint32_t code, uint32_t value)
{
    RequestQueue& requestQueue = Requests();
    AcquireSRWLockExclusive(&requestQueue.lock);
    try {
        requestQueue.requests.push_back({code, value, GetTickCount()});
    } catch (const std::bad_alloc&) {
        // lost like a request the host never sent: its wait for the answer opens Windows' Start
    }
    ReleaseSRWLockExclusive(&requestQueue.lock);
    for (int tries = 0; !PostMessageW(window, message, 0, 0) && tries < 100 && IsWindow(window); tries++)
        Sleep(10);
}

DWORD WINAPI ReaderThread(void*)
{
    HANDLE pipe = client.pipe, stop = client.stop;
    HWND window = client.window;
    UINT message = client.message;
    ReadLoop(pipe, stop, [&](const HookMessage& m) { Queue(window, message, m.code, m.value); });
    if (WaitForSingleObject(stop, 0) != WAIT_OBJECT_0)
        Queue(window, message, static_cast<uint32_t>(PipeBroken), 0);
    return 0;
}

void PostPipe(HostInbox* inbox, WPARAM event, LPARAM value)
{
    inbox->Tell(MsgPipe, event, value);
}

// Listens once: true when a client is connected, false when not (stop set or a failure).
bool Listen(HANDLE pipe, HANDLE stop)
{
    Event event;
    if (!event.handle)
        return false;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.handle;
    if (ConnectNamedPipe(pipe, &overlapped))
        return true;
    DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED)
        return true;
    if (error != ERROR_IO_PENDING)
        return false;
    HANDLE waits[2] = {event.handle, stop};
    DWORD wait = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    DWORD ignored = 0;
    if (wait != WAIT_OBJECT_0) {
        CancelIoEx(pipe, &overlapped);
        GetOverlappedResult(pipe, &overlapped, &ignored, TRUE);
        return false;
    }
    return GetOverlappedResult(pipe, &overlapped, &ignored, FALSE) != FALSE;
}

// Whether this process has looked for the host before (the UI thread's alone).
bool lookedBefore = false;

// A host process runs (it takes its mutex first of all), whether or not its pipe is made yet.
bool HostStarting()
{
    HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, HostMutexName);
    if (mutex) {
        CloseHandle(mutex);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

} // namespace

void HostInbox::Tell(UINT message, WPARAM wParam, LPARAM lParam)
{
    AcquireSRWLockExclusive(&lock_);
    bool queued = true;
    try {
        notes_.push_back({message, wParam, lParam});
    } catch (const std::bad_alloc&) {
        queued = false; // a hook must not throw: the note is lost
    }
    ReleaseSRWLockExclusive(&lock_);
    if (queued)
        PostThreadMessageW(thread_, MsgInbox, 0, 0);
}

bool HostInbox::Take(Note& note)
{
    AcquireSRWLockExclusive(&lock_);
    const bool any = !notes_.empty();
    if (any) {
        note = notes_.front();
        notes_.pop_front();
    }
    ReleaseSRWLockExclusive(&lock_);
    return any;
}

bool DecodeMessage(const void* bytes, DWORD length, HookMessage& message)
{
    if (length != sizeof(HookMessage))
        return false;
    std::memcpy(&message, bytes, sizeof message);
    return message.magic == Magic;
}

std::wstring PipeNameForSession(DWORD session)
{
    return L"\\\\.\\pipe\\TAVIK_Pilvandor_" + std::to_wstring(session);
}

std::wstring PipeName()
{
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return PipeNameForSession(session);
}

std::wstring ProcessImagePath(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return {};
    wchar_t path[1024];
    DWORD length = 1024;
    bool ok = QueryFullProcessImageNameW(process, 0, path, &length) != FALSE;
    CloseHandle(process);
    return ok ? std::wstring(path, length) : std::wstring();
}

std::wstring ProcessUserSid(DWORD processId)
{
    return PlvElevation::SidText(PlvElevation::ProcessUserSid(processId));
}

PeerFacts ReadPeerFacts(DWORD processId)
{
    PeerFacts facts;
    if (processId == 0)
        return facts;
    facts.sessionKnown = ProcessIdToSessionId(processId, &facts.session) != FALSE;
    facts.imagePath = ProcessImagePath(processId);
    facts.userSid = ProcessUserSid(processId);
    return facts;
}

const char* ComparePeers(const PeerFacts& mine, const PeerFacts& other)
{
    if (!mine.sessionKnown || !other.sessionKnown || mine.session != other.session)
        return "another session";
    if (mine.imagePath.empty() || other.imagePath.empty() ||
        CompareStringOrdinal(mine.imagePath.c_str(), static_cast<int>(mine.imagePath.size()), other.imagePath.c_str(),
                             static_cast<int>(other.imagePath.size()), TRUE) != CSTR_EQUAL)
        return "another program";
    if (mine.userSid.empty() || mine.userSid != other.userSid)
        return "another user";
    return nullptr;
}

bool CheckPipePeer(DWORD processId, std::string& reason)
{
    // Pid 0 never passes: it is no process of this session.
    PeerFacts other = ReadPeerFacts(processId);
    const char* refused = ComparePeers(ReadPeerFacts(GetCurrentProcessId()), other);
    reason = refused ? refused : "";
    return refused == nullptr;
}

bool WriteMessage(HANDLE pipe, uint32_t code, uint32_t value, uint32_t value2)
{
    if (!pipe || pipe == INVALID_HANDLE_VALUE)
        return false;
    HookMessage message = {Magic, code, value, value2};
    Event event;
    if (!event.handle)
        return false;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = event.handle;
    DWORD written = 0;
    bool ok = WriteFile(pipe, &message, sizeof message, nullptr, &overlapped) != FALSE;
    if (!ok && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(event.handle, WriteLimitMs) != WAIT_OBJECT_0) {
            CancelIoEx(pipe, &overlapped);
            GetOverlappedResult(pipe, &overlapped, &written, TRUE);
            return false;
        }
        ok = true;
    }
    if (ok)
        ok = GetOverlappedResult(pipe, &overlapped, &written, FALSE) != FALSE;
    return ok && written == sizeof message;
}

bool HostSend(HANDLE pipe, uint32_t code, uint32_t value, uint32_t value2)
{
    return WriteMessage(pipe, code, value, value2);
}

DWORD WINAPI PipeServerThread(void* parameter)
{
    PipeServer& server = *static_cast<PipeServer*>(parameter);
    std::wstring sid = ProcessUserSid(GetCurrentProcessId());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // Only this user and SYSTEM may open it, and nothing below medium integrity may write to it.
    // Wine keeps this list without enforcing it: the peer check below is what holds there.
    std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")(A;;GA;;;SY)S:(ML;;NW;;;ME)";
    if (sid.empty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        PlvLog::Print("hook", "pipe: no security descriptor (error %lu)", GetLastError());
        PostPipe(server.inbox, PipeFailed, 0);
        return 0;
    }
    SECURITY_ATTRIBUTES security = {sizeof security, descriptor, FALSE};
    std::wstring name = PipeName();
    HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                   512, 512, 0, &security);
    DWORD createError = GetLastError();
    LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        PlvLog::Print("hook", "pipe: cannot create %s (error %lu)", PlvLog::Utf8(name).c_str(), createError);
        PostPipe(server.inbox, PipeFailed, 0);
        return 0;
    }

    for (;;) {
        bool connected = Listen(pipe, server.stop);
        if (WaitForSingleObject(server.stop, 0) == WAIT_OBJECT_0) {
            CloseHandle(pipe);
            return 0;
        }
        if (!connected) {
            // A client that came and went leaves the instance half-open: free it before listening again.
            DisconnectNamedPipe(pipe);
            Sleep(10);
            continue;
        }
        ULONG pid = 0;
        std::string reason;
        if (!GetNamedPipeClientProcessId(pipe, &pid) || !CheckPipePeer(pid, reason)) {
            // Counted by reason: programs connecting in turn give a new pid each time.
            const std::string why = reason.empty() ? "no pid" : reason;
            PlvLog::PrintCounted("hook", ("pipe: client refused (" + why + ")").c_str(),
                                 "pipe: client pid %lu refused (%s)", pid, why.c_str());
            DisconnectNamedPipe(pipe);
            continue;
        }
        break;
    }

    ULONG pid = 0;
    GetNamedPipeClientProcessId(pipe, &pid);
    server.client.store(pipe);
    PostPipe(server.inbox, PipeAccepted, static_cast<LPARAM>(pid));
    ReadLoop(pipe, server.stop, [&](const HookMessage& m) {
        PostPipe(server.inbox, m.code,
                 static_cast<LPARAM>(static_cast<uint64_t>(m.value) | (static_cast<uint64_t>(m.value2) << 32)));
    });
    // One session per host run: its end ends the host, which closes the published handle.
    PostPipe(server.inbox, PipeSessionEnded, 0);
    return 0;
}

HANDLE OpenHostPipe()
{
    std::wstring name = PipeName();
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return pipe;
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    ULONG pid = 0;
    std::string reason;
    if (!GetNamedPipeServerProcessId(pipe, &pid) || !CheckPipePeer(pid, reason)) {
        const std::string why = reason.empty() ? "no pid" : reason;
        PlvLog::PrintCounted("menu", ("pipe server refused (" + why + ")").c_str(), "pipe server pid %lu refused (%s)",
                             pid, why.c_str());
        CloseHandle(pipe);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return pipe;
}

bool ConnectToHost(HWND window, UINT message, std::wstring& error)
{
    Disconnect();
    std::wstring foreign = ForeignTaskProgram();
    if (!foreign.empty()) {
        error = L"another copy of TAVIK Start Menu does it";
        PlvLog::Print("menu", "not the task's program (%s): nothing started", PlvLog::Utf8(TaskProgram()).c_str());
        return false;
    }
    client.window = window;
    client.message = message;
    // What the old connection's reader left untaken belongs to it: its host is gone.
    RequestQueue& requestQueue = Requests();
    AcquireSRWLockExclusive(&requestQueue.lock);
    requestQueue.requests.clear();
    ReleaseSRWLockExclusive(&requestQueue.lock);
    int runs = 0;
    ULONGLONG lastRun = 0;
    // A host that has taken its mutex is waiting to make its pipe: it gets the time one the task
    // started would. Under Wine, whose Task Scheduler runs no task, the run script starts the host,
    // also for a menu that restarted itself, and a Wine process may take seconds to begin: there a
    // process's first look waits for it too. On Windows a missing task without a host fails at once.
    // Wine's Task Scheduler runs no task, so there the run script starts the host itself.
    const bool atStart = !lookedBefore && PlvApp::RunsUnderWine();
    lookedBefore = true;
    std::wstring taskFailure;

    HANDLE pipe = OpenHostPipe();
    for (int retry = 0; pipe == INVALID_HANDLE_VALUE && retry < 100; retry++) {
        DWORD failure = GetLastError();
        if (failure == ERROR_ACCESS_DENIED)
            break;
        if (failure == ERROR_FILE_NOT_FOUND && (runs == 0 || GetTickCount64() - lastRun >= 3000)) {
            std::wstring taskError;
            bool ran = RunStartupTask(taskError);
            if (!ran && runs == 0) {
                if (!atStart && !HostStarting()) {
                    error = taskError;
                    PlvLog::Print("menu", "no host and %s", PlvLog::Utf8(taskError).c_str());
                    return false;
                }
                taskFailure = taskError;
                PlvLog::Print("menu", "no pipe yet and %s: waiting for a host started another way",
                              PlvLog::Utf8(taskError).c_str());
            }
            runs++; // a later run that failed is counted too: the host may still come
            lastRun = GetTickCount64();
            Sleep(100);
        } else if (failure == ERROR_PIPE_BUSY) {
            std::wstring name = PipeName();
            WaitNamedPipeW(name.c_str(), 100);
        } else {
            Sleep(100);
        }
        pipe = OpenHostPipe();
    }
    if (pipe == INVALID_HANDLE_VALUE && !taskFailure.empty() && GetLastError() != ERROR_ACCESS_DENIED) {
        error = taskFailure;
        PlvLog::Print("menu", "no host and %s", PlvLog::Utf8(taskFailure).c_str());
        return false;
    }
    if (pipe == INVALID_HANDLE_VALUE) {
        error = GetLastError() == ERROR_ACCESS_DENIED ? L"the program answering it is not TAVIK Start Menu"
                                                      : L"its start-up task did not answer";
        PlvLog::Print("menu", "connect failed: %s (task run=%d)", PlvLog::Utf8(error).c_str(), runs);
        return false;
    }
    client.pipe = pipe;
    client.stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    client.reader = client.stop ? CreateThread(nullptr, 0, ReaderThread, nullptr, 0, nullptr) : nullptr;
    if (!client.reader) {
        Disconnect();
        error = L"its start-up task did not answer";
        PlvLog::Print("menu", "connect failed: no reader thread (error %lu)", GetLastError());
        return false;
    }
    PlvLog::Print("menu", "connected (task run=%d)", runs);
    return true;
}

void QueueRequest(uint32_t code, uint32_t value)
{
    Queue(client.window, client.message, code, value);
}

bool TakeRequest(HostRequest& request)
{
    RequestQueue& requestQueue = Requests();
    AcquireSRWLockExclusive(&requestQueue.lock);
    const bool any = !requestQueue.requests.empty();
    if (any) {
        request = requestQueue.requests.front();
        requestQueue.requests.pop_front();
    }
    ReleaseSRWLockExclusive(&requestQueue.lock);
    return any;
}

void SendToHost(uint32_t code, uint32_t value, uint32_t value2)
{
    if (client.pipe == INVALID_HANDLE_VALUE)
        return;
    if (!WriteMessage(client.pipe, code, value, value2))
        PlvLog::Print("menu", "send %lu seq %lu failed", static_cast<unsigned long>(code), static_cast<unsigned long>(value));
}

bool IsConnected()
{
    return client.pipe != INVALID_HANDLE_VALUE;
}

void Disconnect()
{
    if (client.stop)
        SetEvent(client.stop);
    if (client.reader) {
        WaitForSingleObject(client.reader, 2000);
        CloseHandle(client.reader);
        client.reader = nullptr;
    }
    if (client.pipe != INVALID_HANDLE_VALUE) {
        CloseHandle(client.pipe);
        client.pipe = INVALID_HANDLE_VALUE;
    }
    if (client.stop) {
        CloseHandle(client.stop);
        client.stop = nullptr;
    }
}

bool IsLateRequest(DWORD now, DWORD posted)
{
    return static_cast<DWORD>(now - posted) >= 1000;
}

RequestAction DecideRequest(WPARAM code, DWORD now, DWORD posted, bool visible, bool foregroundInProcess,
                            bool menuIsForeground)
{
    switch (code) {
    case CodeToggle:
        if (IsLateRequest(now, posted))
            return RequestAction::AnswerLate;
        return visible && foregroundInProcess ? RequestAction::Hide : RequestAction::Show;
    case CodeShow:
        if (IsLateRequest(now, posted))
            return RequestAction::AnswerLate;
        return visible && menuIsForeground ? RequestAction::AnswerOnly : RequestAction::Show;
    case CodeNoAck:
        return RequestAction::AnswerAlive;
    case CodeForcedShortcut:
        return RequestAction::ForcedShortcut;
    case PipeBroken:
        return RequestAction::Watchdog;
    default:
        return RequestAction::Ignore;
    }
}

DWORD WatchdogWait(DWORD now, DWORD lastAttempt)
{
    DWORD elapsed = now - lastAttempt;
    return elapsed <= 59999 ? 60000 - elapsed : 0;
}

bool ConnectAndAnnounce(HWND window, UINT message, std::wstring& error)
{
    if (!ConnectToHost(window, message, error))
        return false;
    SendToHost(CodeReady, 0, 0);
    return true;
}

} // namespace PlvHook
