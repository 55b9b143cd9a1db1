#pragma once
// The release identity: name, build and version, the program's registered messages, and whether it
// runs under Wine.
#include <windows.h>

namespace PlvApp {

unsigned BuildNumber();
double VersionNumber();
const char* ReleaseText();
const char* PhaseText();

// "TAVIK_Pilvandor_Show", registered on first use.
UINT ShowMessageId();

// Whether the process runs under Wine (ntdll exports its version only there), looked at once: what
// only Wine needs is switched on by this and by nothing else.
bool RunsUnderWine();

// "TAVIK_Pilvandor_Hello": a start asks a window of the menu's class whether it is the running menu,
// with a fresh number in wParam. Only the menu that holds the running menu's name answers, with
// HelloAnswer(number, its process id), never 0; a window that does not know the message answers 0.
UINT HelloMessageId();
LRESULT HelloAnswer(WPARAM number, DWORD processId);
// Whether this process holds the running menu's name; set once it took it.
void SetHoldsMenuName(bool holds);
bool HoldsMenuName();

// The common controls' drag list box message, registered before the entry runs.
extern const UINT DragListMsg;

inline constexpr const wchar_t* ProductName = L"TAVIK Start Menu";

} // namespace PlvApp
