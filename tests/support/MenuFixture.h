// Helpers for tests that run a main window inside the test process: pumping its messages while
// waiting, reading the rows of its lists, and closing it so the next case can create it again.
#pragma once

#include "app/MainWindow.h"
#include "base/Com.h"
#include "launch/Launch.h"
#include "listview/ListView.h"

#include "Support.h"

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PlvTestSupport {

// The apartment the menu's window thread is in, entered for a case's life before its window is made.
// A thread that joined none counts as a member of the process's shared apartment once any worker has
// made that; the single-threaded shell objects a window makes (the drop target's drag helper) are then
// made on a thread of COM's own and reached by marshalling, which the menu never does, and which under
// Wine can wait for ever on a busy machine.
using MenuThreadApartment = PlvApp::ComScope;

inline void PumpFor(DWORD ms)
{
    ULONGLONG end = GetTickCount64() + ms;
    PumpUntil([&] { return GetTickCount64() >= end; }, ms + 50);
}

// Puts the pointer at the screen point through a point beside it. Wine moves the X pointer only when the
// place asked differs from the one it last knew, and a late pointer event (a move an earlier step made)
// can leave Wine knowing the point while the X pointer stands elsewhere: GetCursorPos reads the X pointer
// once Wine's place is 100 ms old, and a pointer put again at the same point would never go there.
inline void PutPointer(POINT screen)
{
    SetCursorPos(screen.x + 1, screen.y);
    SetCursorPos(screen.x, screen.y);
}

// Puts the pointer at the screen point and waits until it has stayed there: a pointer move of an earlier
// window test may still arrive from the X server. False when it never settled there.
inline bool SettlePointer(POINT screen)
{
    auto at = [&] {
        POINT now = {};
        return GetCursorPos(&now) && now.x == screen.x && now.y == screen.y;
    };
    for (int attempt = 0; attempt < 20; attempt++) {
        PutPointer(screen);
        PumpUntil(at, 1000);
        PumpFor(60);
        if (at())
            return true;
    }
    return false;
}

inline std::vector<std::wstring> RowNames(const ListView& list)
{
    std::vector<std::wstring> names;
    for (const ListItem& row : PlvList::Rows(list))
        names.push_back(row.name);
    return names;
}

// The index of the first row of that name, -1 when none has it.
inline int RowNamed(const ListView& list, const std::wstring& name)
{
    const std::vector<ListItem>& rows = PlvList::Rows(list);
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// Destroys the window (if it still stands) and lets its teardown messages run before the object goes.
inline void DestroyMainWindow(std::unique_ptr<MainWindow>& window)
{
    if (window && window->hwnd && IsWindow(window->hwnd))
        DestroyWindow(window->hwnd);
    Pump();
    window.reset();
}

// While it lives, every start of the lists is recorded by its file and none runs: no keys are
// held, no box is shown, nothing is recorded as recent.
class RecordedStarts {
public:
    RecordedStarts()
    {
        PlvLaunch::Platform platform;
        platform.keysDown = [] { return false; };
        platform.execute = [this](SHELLEXECUTEINFOW& info) {
            files.push_back(info.lpFile ? info.lpFile : L"");
            return true;
        };
        platform.warn = [](HWND, const std::wstring&) {};
        platform.recordRecent = [](const std::wstring&, const std::wstring&) {};
        platform.post = [](HWND, UINT, WPARAM) {};
        PlvLaunch::SetPlatform(platform);
    }
    ~RecordedStarts() { PlvLaunch::SetPlatform({}); }
    RecordedStarts(const RecordedStarts&) = delete;
    RecordedStarts& operator=(const RecordedStarts&) = delete;

    std::vector<std::wstring> files;
};

} // namespace PlvTestSupport
