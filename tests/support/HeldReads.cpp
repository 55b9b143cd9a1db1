/*
 * Blocks reads of matching files inside the read hook, on one manual-reset event. The constructor
 * resets the shared state before it installs HoldRead, which counts each matching read or try and
 * then waits, and Release sets the event for all waiters at once. This state belongs to the
 * process, not to the HeldReads object.
 */
#include "HeldReads.h"

#include "base/FileReads.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace PlvTestSupport {

namespace {
std::wstring heldSuffix;
HANDLE heldRelease = nullptr;
std::atomic<int> heldCount{0}, triesCount{0}, mostHeldReads{0};
std::atomic<bool> triesGo{false};

void HoldRead(const std::wstring& path, PlvFileReads::ReadKind kind)
{
    if (path.size() < heldSuffix.size() ||
        path.compare(path.size() - heldSuffix.size(), heldSuffix.size(), heldSuffix) != 0)
        return;
    if (kind == PlvFileReads::ReadKind::Try) {
        triesCount++;
        if (triesGo)
            return;
    } else if (++heldCount > mostHeldReads) {
        // A read past the limit goes on but is still counted: with a limit of 1, the second read
        // raises heldCount to 2 and returns here.
        return;
    }
    WaitForSingleObject(heldRelease, INFINITE);
}
} // namespace

HeldReads::HeldReads(const wchar_t* suffix, int mostHeld)
{
    heldSuffix = suffix;
    heldCount = 0;
    triesCount = 0;
    mostHeldReads = mostHeld;
    triesGo = false;
    if (!heldRelease)
        heldRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (heldRelease && ResetEvent(heldRelease))
        PlvFileReads::SetReadHook(HoldRead);
}

HeldReads::~HeldReads()
{
    // Waiters go first, since removing the hook would not wake them.
    Release();
    PlvFileReads::SetReadHook(nullptr);
    PlvFileReads::ForgetGivenUp();
    // A read released just now may still be on its way out of the wait: the event is never closed (one
    // handle for the process's life).
}

bool HeldReads::Ready() const
{
    return heldRelease != nullptr;
}

void HeldReads::Release()
{
    if (heldRelease)
        SetEvent(heldRelease);
}

void HeldReads::LetTriesGo()
{
    triesGo = true;
}

int HeldReads::Count() const
{
    return heldCount.load();
}

int HeldReads::Tries() const
{
    return triesCount.load();
}

} // namespace PlvTestSupport
