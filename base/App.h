#pragma once
// The release identity: name, build and version, and the program's registered messages.
#include <windows.h>

namespace PlvApp {

unsigned BuildNumber();
double VersionNumber();
const char* ReleaseText();
const char* PhaseText();

// "TAVIK_Pilvandor_Show", registered on first use.
UINT ShowMessageId();

// The common controls' drag list box message, registered before the entry runs.
extern const UINT DragListMsg;

inline constexpr const wchar_t* ProductName = L"TAVIK Start Menu";

} // namespace PlvApp
