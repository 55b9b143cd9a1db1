#pragma once
// Remembered places, kept once per arrangement of screens: the screen-layout signature, the
// per-layout copy of a key, the adoption of places stored before layouts existed, and the
// places of the dialogs.
#include "base/Screen.h"

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace PlvPlaces {

// One monitor as the signature sees it: its full rectangle and whether it is the primary.
struct MonitorTerm {
    RECT rect = {};
    bool primary = false;
};
// "WxH" per monitor, primary first, then by left and by top (stable), joined by "+"; "none"
// without monitors.
std::wstring SignatureOf(std::vector<MonitorTerm> monitors);
// The signature of the screens as they are now.
std::wstring ScreenLayoutKey();

// A key under the program's key becomes its copy under Places\<signature>; any other key is
// returned unchanged.
std::wstring PlacesKeyFor(std::wstring_view key, std::wstring_view signature);
std::wstring PlacesKey(std::wstring_view key);

// A place value stored the old way, directly under the program's key.
struct OldPlace {
    std::wstring key; // relative to the program's key
    std::wstring value;
    DWORD data = 0;
};
std::vector<OldPlace> CollectOldPlaces();
bool HasOldPlaces();
// The old Float and Menu places each lie on a monitor whose work area can hold them.
bool OldPlacesFit(const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
bool LayoutHasPlaces(std::wstring_view signature);
// The layouts that have places, in the registry's order.
std::vector<std::wstring> ListLayouts();
// A key's subkeys (names up to 255 characters); empty when the key cannot be opened.
std::vector<std::wstring> SubkeyNames(const std::wstring& key);
// The key opens and has neither subkeys nor values.
bool KeyIsEmpty(const std::wstring& key);

enum AdoptResult { AdoptNoOld = 0, AdoptHasLayout = 1, AdoptNotFitting = 2, AdoptMoved = 3, AdoptFailed = 4 };
// Moves the old places into the layout's copy; count (may be null) = the values moved.
int AdoptOldPlaces(std::wstring_view signature, int* count,
                   const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());
// "noold", "haslayout", "notfitting", "moved", "failed"; "?" otherwise.
const char* AdoptResultName(int code);

// Dialog places.
struct DialogName {
    const wchar_t* name;
    const wchar_t* key;
};
const DialogName* DialogNameTable(int& count);
// The table's key for the name (or Dialogs\<name> as given), as the current layout's copy.
std::wstring DialogPlaceKey(std::wstring_view name);

// The top-left at which a w x h rectangle at x, y lies inside the work area: right and bottom
// pulled in first, then left and top, so an oversized rectangle starts at the left or top edge.
POINT ClampInto(const RECT& work, int x, int y, int width, int height);
// The same in the work area of the monitor nearest to the rectangle; unchanged when unreadable.
POINT ClampToWorkArea(int x, int y, int width, int height,
                      const PlvScreen::Desktop& desktop = PlvScreen::SystemDesktop());

[[nodiscard]] bool ReadDword(const std::wstring& key, const wchar_t* valueName, DWORD& value);
[[nodiscard]] bool ReadXY(const std::wstring& key, int& x, int& y);
[[nodiscard]] bool ReadWH(const std::wstring& key, int& width, int& height);
[[nodiscard]] bool WriteDword(const std::wstring& key, const wchar_t* valueName, DWORD value);

// Restores a dialog's place at WM_INITDIALOG and saves it again when the dialog is destroyed.
void RestoreDialogPlace(HWND dialog, std::wstring_view name);
void RestoreSizableDialogPlace(HWND dialog, std::wstring_view name, int minWidth, int minHeight);
void KeepDialogPlace(HWND dialog, std::wstring_view name, bool sizable, int minWidth, int minHeight);
// Saves the place and switches the dialog to another name; returns where to show it at that size.
POINT SwitchDialogPlace(HWND dialog, std::wstring_view name, int width, int height);
// Lets a captionless window be dragged by its own background.
void MoveByDragging(HWND window);
// Lets a dialog be moved by a left-button drag anywhere on its client area, at least 48 pixels
// (at 96 DPI) of it kept inside the work area under the cursor on every side.
void DragAnywhere(HWND dialog);
// Where a window dragged to wanted stays: margin pixels of it kept inside the work area.
POINT LimitDrag(POINT wanted, int width, int height, const RECT& work, int margin);

} // namespace PlvPlaces
