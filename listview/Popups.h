#pragma once
// Cascading pop-ups: a folder row opens a borderless list of its children beside it after the
// menu-show delay or at once on a click; a click outside closes them through a thread mouse hook.
#include "listview/ListView.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace PlvList {

// The open pop-ups, deepest last; entry i is the pop-up of level i + 1.
extern std::vector<std::unique_ptr<ListView>> PopupStack;
// The top-level list whose pop-ups are open.
extern ListView* CascadeRoot;
extern HHOOK PopupHook;
extern bool PopupsHidden;

void OpenPopup(ListView& list, int row);
// Sets the mouse hook that closes the pop-ups on a press elsewhere, unless it is set.
void HookPopupMouse();
void ClosePopups(int level);
void HidePopups();
void DestroyHiddenPopups();
// The pop-up record of a window, or null.
ListView* PopupOf(HWND window);
bool IsPopupWindow(HWND window);

void SetHover(ListView& list, int row, bool byMouse);
void OnHoverTimer(ListView& list);
void StopHoverTimers();
// A mouse move at the position the keyboard or an Esc stopped the timers at is ignored; any other
// clears it.
bool HoverStoppedAt(POINT screen);
// The menu show delay the hover waits (at least 1 ms).
UINT HoverDelay();

void RememberOpenPath();
void ReopenPath();
bool CancelAll();
bool CancelOneLevel();
// The shell drag of a path out of the program, with the pop-ups' mouse hook off for its modal
// loop and set again afterwards while pop-ups are open and shown.
void DragOutUnhooked(const std::wstring& path, bool rightButton);

// The width of a pop-up's columns from its widest text.
int PopupColumnWidth(int textWidth, int iconSize, int workWidth, bool shortenNames, int dpi);

// What the mouse hook does with a press outside the pop-ups.
enum class HookAction { PassOn, CloseAndPassOn, CloseAndSwallow };
struct HookPress {
    bool onPopup = false;        // the press is on one of the pop-ups
    bool onMainWindow = false;   // on the main window's own surface
    bool onFixedList = false;    // on one of the five fixed lists
    bool left = false;           // left button (else right or middle)
    bool right = false;
    bool keepsOpenRow = false;   // a left press on the fixed list's open folder row that starts its program
    bool groupOrTick = false;    // the programs list's group row or a tick click
    bool tickCloses = false;     // the tick click closes the pop-ups (and passes on)
};
HookAction DecidePress(const HookPress& press);

} // namespace PlvList
