#pragma once
// This PC's position from Windows' location service, for the weather of "this PC's location".
#include <windows.h>

#include <string>

namespace PlvLocation {

// Asks for access, takes a position up to 30 minutes old or waits at most 10 s for a new one. Blocking;
// the thread must be in the multithreaded apartment. The outputs are written on success only, the
// error (the user's text) on failure only.
[[nodiscard]] bool GetPosition(double& latitude, double& longitude, std::wstring& error);

// The block a PositionThread gets; the thread frees it.
struct PositionArgs {
    bool* ok;
    double* latitude;
    double* longitude;
    std::wstring* error;
};

// A thread's start routine: joins the multithreaded apartment and runs GetPosition into the block's targets.
DWORD WINAPI PositionThread(void* block);

} // namespace PlvLocation
