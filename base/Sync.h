#pragma once
// Locks, conditions, threads and one-time set-ups on Windows' own primitives. The standard
// library's types sit on mingw's pthread layer in this build, whose conditions are made of
// semaphores with an entry gate: a broadcast racing timed waits can leave the gate shut, and a
// window closing then waits for ever on a worker's lock. Every lock, wait and thread of the
// program (and of its tests, which share the process with its windows) goes through here.
//
// The names follow the standard types where a reader knows them: a Lock works with
// std::lock_guard and std::unique_lock, a Condition waits as the standard condition variable does.
#include <windows.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

namespace PlvSync {

// An exclusive, non-recursive lock (SRWLOCK): needs no clean-up and cannot fail to be made.
class Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() { AcquireSRWLockExclusive(&lock_); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
    void unlock() { ReleaseSRWLockExclusive(&lock_); }
    SRWLOCK* native_handle() { return &lock_; }

private:
    SRWLOCK lock_ = SRWLOCK_INIT;
};

using Hold = std::unique_lock<Lock>;

// Milliseconds for a system wait: rounded up, so that a wait of a fraction of a millisecond does
// not turn into a spin of zero-length waits, and kept below INFINITE.
template <typename Rep, typename Period>
DWORD WaitMs(std::chrono::duration<Rep, Period> span)
{
    if (span <= span.zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(span).count();
    return ms >= static_cast<decltype(ms)>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

// A condition over a Lock (CONDITION_VARIABLE). A wait lets the lock go while it sleeps and holds
// it again when it returns; it may wake with nothing changed, so waits go with a predicate.
class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    void notify_one() { WakeConditionVariable(&condition_); }
    void notify_all() { WakeAllConditionVariable(&condition_); }

    // One sleep, until a wake or a spurious return: the caller looks at its state again.
    void wait(Hold& hold) { SleepConditionVariableSRW(&condition_, hold.mutex()->native_handle(), INFINITE, 0); }

    template <typename Ready>
    void wait(Hold& hold, Ready ready)
    {
        while (!ready())
            wait(hold);
    }

    // Whether ready() held before the deadline passed (its last answer).
    template <typename Clock, typename Duration, typename Ready>
    bool wait_until(Hold& hold, const std::chrono::time_point<Clock, Duration>& deadline, Ready ready)
    {
        while (!ready()) {
            const auto now = Clock::now();
            if (now >= deadline)
                return ready();
            SleepConditionVariableSRW(&condition_, hold.mutex()->native_handle(), WaitMs(deadline - now), 0);
        }
        return true;
    }

    template <typename Rep, typename Period, typename Ready>
    bool wait_for(Hold& hold, std::chrono::duration<Rep, Period> span, Ready ready)
    {
        return wait_until(hold, std::chrono::steady_clock::now() + span, ready);
    }

private:
    CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};

// A flag set once that any number of threads can wait for (what a promise of nothing was for).
class Signal {
public:
    void Set()
    {
        {
            std::lock_guard<Lock> guard(lock_);
            set_ = true;
        }
        condition_.notify_all();
    }
    bool IsSet()
    {
        std::lock_guard<Lock> guard(lock_);
        return set_;
    }
    void Wait()
    {
        Hold hold(lock_);
        condition_.wait(hold, [this] { return set_; });
    }
    // Whether it was set within the span.
    template <typename Rep, typename Period>
    bool WaitFor(std::chrono::duration<Rep, Period> span)
    {
        Hold hold(lock_);
        return condition_.wait_for(hold, span, [this] { return set_; });
    }

private:
    Lock lock_;
    Condition condition_;
    bool set_ = false;
};

// A thread of CreateThread that runs one callable, which it owns. Its owner waits for it (join)
// or lets it go (detach); one that is neither when it goes out of scope is waited for. A thread
// that could not be made is not joinable, and its callable is destroyed unrun.
class Thread {
public:
    Thread() = default;

    template <typename Body, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Body>, Thread>>>
    explicit Thread(Body&& body)
    {
        using Held = std::decay_t<Body>;
        auto held = std::make_unique<Held>(std::forward<Body>(body));
        handle_ = CreateThread(nullptr, 0, &Run<Held>, held.get(), 0, nullptr);
        if (handle_)
            held.release(); // the thread owns it now
    }

    Thread(Thread&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Thread& operator=(Thread&& other) noexcept
    {
        if (this != &other) {
            join();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread() { join(); }

    bool joinable() const { return handle_ != nullptr; }

    void join()
    {
        if (!handle_)
            return;
        WaitForSingleObject(handle_, INFINITE);
        CloseHandle(handle_);
        handle_ = nullptr;
    }

    void detach()
    {
        if (handle_)
            CloseHandle(std::exchange(handle_, nullptr));
    }

    // Whether the thread has ended, waiting up to the span for it; it stays to be joined.
    template <typename Rep, typename Period>
    bool wait_for(std::chrono::duration<Rep, Period> span) const
    {
        return !handle_ || WaitForSingleObject(handle_, WaitMs(span)) == WAIT_OBJECT_0;
    }

private:
    template <typename Held>
    static DWORD WINAPI Run(void* given)
    {
        std::unique_ptr<Held> body(static_cast<Held*>(given));
        (*body)();
        return 0;
    }

    HANDLE handle_ = nullptr;
};

// The processors the system gives this process's threads, at least one.
inline unsigned Cores()
{
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    return system.dwNumberOfProcessors ? system.dwNumberOfProcessors : 1;
}

// A set-up run once, by the first caller; later callers and those that came at the same time
// return once it is done (INIT_ONCE). A body that throws has not done it: the exception goes to the
// caller that ran the body, and the next caller, one that waited meanwhile or a later one, runs its
// own body as if none had run, as the standard once does.
class Once {
public:
    Once() = default;
    Once(const Once&) = delete;
    Once& operator=(const Once&) = delete;

    template <typename Body>
    void Run(Body&& body)
    {
        // The body runs in this frame rather than in a callback of the system's: an exception leaving
        // it must reach the INIT_ONCE's "failed", which lets the waiting callers go on, instead of
        // passing through the system's frames with every later caller left waiting for ever.
        BOOL pending = FALSE;
        if (!InitOnceBeginInitialize(&once_, 0, &pending, nullptr) || !pending)
            return; // done already (the call fails only for a record that is not an INIT_ONCE)
        try {
            body();
        } catch (...) {
            InitOnceComplete(&once_, INIT_ONCE_INIT_FAILED, nullptr);
            throw;
        }
        InitOnceComplete(&once_, 0, nullptr);
    }

private:
    INIT_ONCE once_ = INIT_ONCE_STATIC_INIT;
};

} // namespace PlvSync
