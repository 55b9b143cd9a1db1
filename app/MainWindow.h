#pragma once
// The menu's one top-level window.
#include "app/Screen.h"

#include <windows.h>

#include <string>
#include <vector>

struct MainLayout;

class MainWindow {
public:
    static constexpr const wchar_t* ClassName = L"PLV_MainWindow";

    // The running menu's window ("PLV_MainWindow" titled "TAVIK Start Menu"), or null.
    static HWND FindRunning();

    // Builds the window and everything in it; false when it could not be created.
    [[nodiscard]] bool Create(HINSTANCE instance, bool floating);

    HWND Window() const { return window_; }

    // Placement without a window: the saved place per screen layout, the start rectangle next
    // to the Start button, and the user's panel sizes.
    // The key of the mode's place under the current screen layout.
    static std::wstring PlaceKey(bool floating);
    // Left, Top, Width, Height all saved, both sizes at least 100, the centre on a monitor.
    [[nodiscard]] static bool ReadSavedPlace(bool floating, RECT& rect,
                                             const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    // The rectangle to open with; found (may be null) = the saved place was used.
    static RECT StartRect(bool floating, bool* found,
                          const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    // A width x height rectangle next to the Start button on that monitor.
    static void PlaceOnMonitor(RECT& rect, HMONITOR monitor, int width, int height,
                               const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    static bool IsAttachedToStart(bool floating, const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
    // The stored 96-DPI size when present and at most 30000.
    [[nodiscard]] static bool ReadLeftWidthUser(bool floating, unsigned& value);
    [[nodiscard]] static bool ReadRecentWidthUser(bool floating, unsigned& value);
    [[nodiscard]] static bool ReadWidgetsHeightUser(bool floating, unsigned& value);
    // Deletes LeftWidthUser of both modes under every screen layout; false when a delete failed.
    [[nodiscard]] static bool ForgetLeftWidth();

    // Frame drags: the zone 1-8 under a client point (0 inside), and the window rectangle for
    // the cursor when zone kind (0 = move) is dragged from startCursor.
    static int FrameHit(POINT point, int width, int height, int dpi);
    static RECT DragRect(int kind, const RECT& start, POINT startCursor, POINT cursor, int dpi,
                         const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());

    // What lies under a client point: the frame's resize zones first, then the controls drawn
    // into the window (0: nothing, a press there moves the window).
    enum HitKind {
        HitNothing = 0,
        HitTopLeft = 1,
        HitTopRight = 2,
        HitBottomLeft = 3,
        HitBottomRight = 4,
        HitLeft = 5,
        HitRight = 6,
        HitTop = 7,
        HitBottom = 8,
        HitLeftSplitter = 9,
        HitSettings = 11,
        HitHelp = 12,
        HitFile = 13,
        HitBottomEntry = 14,
        HitBottomPlus = 15,
        HitAddButton = 16,
        HitLockButton = 17,
        HitPowerButton = 18,
        HitPin = 19,
        HitUserTile = 20,
        HitRightSplitter = 21,
        HitFooterButton = 22,
        HitOnTop = 23,
        HitWidgetsSplitter = 24,
    };
    static int HitTest(POINT point, const MainLayout& layout, int width, int height, int dpi);
    // The layout while splitter kind (9, 21 or 24) is dragged by dx, dy from the start layout;
    // any other kind gives the start layout.
    static MainLayout SplitterLayout(int kind, const MainLayout& start, int dx, int dy, int width, int height,
                                     int dpi, const std::vector<std::wstring>* slotTexts);

private:
    HWND window_ = nullptr;
};
