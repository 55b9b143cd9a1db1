#pragma once
// The menu's one top-level window.
#include <windows.h>

class MainWindow {
public:
    static constexpr const wchar_t* ClassName = L"PLV_MainWindow";

    // The running menu's window ("PLV_MainWindow" titled "TAVIK Start Menu"), or null.
    static HWND FindRunning();

    // Builds the window and everything in it; false when it could not be created.
    [[nodiscard]] bool Create(HINSTANCE instance, bool floating);

    HWND Window() const { return window_; }

private:
    HWND window_ = nullptr;
};
