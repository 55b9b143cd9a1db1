#pragma once
// Program entry and the release identity.
#include <windows.h>

namespace PlvApp {

// The whole process: branch-offs, single instance, COM, the main window and its message loop.
int WinMain(HINSTANCE instance);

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
