#include "HeldReads.h"

#include "base/FileReads.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace PlvTestSupport {

namespace {
std::wstring heldSuffix;
HANDLE heldRelease = nullptr;
std::atomic<int> heldCount{0};

void HoldRead(const std::wstring& path)
{
    if (path.size() >= heldSuffix.size() && path.compare(path.size() - heldSuffix.size(), heldSuffix.size(), heldSuffix) == 0) {
        heldCount++;
        WaitForSingleObject(heldRelease, INFINITE);
    }
}
} // namespace

HeldReads::HeldReads(const wchar_t* suffix)
{
    heldSuffix = suffix;
    heldCount = 0;
    if (!heldRelease)
        heldRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (heldRelease && ResetEvent(heldRelease))
        PlvFileReads::SetReadHook(HoldRead);
}

HeldReads::~HeldReads()
{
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

int HeldReads::Count() const
{
    return heldCount.load();
}

} // namespace PlvTestSupport
