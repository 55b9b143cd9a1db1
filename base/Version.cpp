#include "base/App.h"

#include <atomic>
#include <cstdint>

namespace PlvApp {

const UINT DragListMsg = RegisterWindowMessageW(L"commctrl_DragListMsg");

unsigned BuildNumber()
{
    return 197;
}

double VersionNumber()
{
    return 1.0;
}

const char* ReleaseText()
{
    return "TAVIK Start Menu 1.0 Built 197, December 4, 2026. Made by TAVIK for everyone who starts their day "
           "from the Start button.";
}

const char* PhaseText()
{
    return "";
}

UINT ShowMessageId()
{
    // A function-local static is initialised once even when two threads ask first at once.
    static const UINT id = RegisterWindowMessageW(L"TAVIK_Pilvandor_Show");
    return id;
}

UINT HelloMessageId()
{
    static const UINT id = RegisterWindowMessageW(L"TAVIK_Pilvandor_Hello");
    return id;
}

LRESULT HelloAnswer(WPARAM number, DWORD processId)
{
    // The number mixed with the answering process's id: a window that gives one answer to every
    // question, or another process's answer, is told apart.
    uint64_t x = static_cast<uint64_t>(number) ^ (static_cast<uint64_t>(processId) * 0x9E3779B97F4A7C15ull) ^
                 0x544156494B504C56ull;
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return static_cast<LRESULT>(x | 1);
}

namespace {
std::atomic<bool> holdsMenuName{false};
}

void SetHoldsMenuName(bool holds)
{
    holdsMenuName = holds;
}

bool HoldsMenuName()
{
    return holdsMenuName;
}

bool RunsUnderWine()
{
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine;
}

} // namespace PlvApp
