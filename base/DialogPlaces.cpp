// Every dialog reopens where the user left it, per screen layout, always inside a work area.
#include "base/Places.h"

#include "base/Settings.h"
#include "base/Text.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace PlvPlaces {

namespace {

// Maps a dialog's name to the registry key its place is stored under. The schedule's key lies
// outside "Dialogs", so the fallback path in DialogPlaceKey could not stand in for its row.
const DialogName Dialogs[] = {
    {L"addfolders", L"Software\\TAVIK\\Pilvandor\\Dialogs\\AddFolders"},
    {L"addgroup", L"Software\\TAVIK\\Pilvandor\\Dialogs\\AddGroup"},
    {L"bottomentry", L"Software\\TAVIK\\Pilvandor\\Dialogs\\BottomEntry"},
    {L"hidden", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Hidden"},
    {L"hotkey", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Hotkey"},
    {L"hotkeytaken", L"Software\\TAVIK\\Pilvandor\\Dialogs\\HotkeyTaken"},
    {L"name", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Name"},
    {L"powertimer", L"Software\\TAVIK\\Pilvandor\\Dialogs\\PowerTimer"},
    {L"properties", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Properties"},
    {L"schedule", L"Software\\TAVIK\\Pilvandor\\Schedule"},
    {L"schedulemenu", L"Software\\TAVIK\\Pilvandor\\Dialogs\\ScheduleMenu"},
    {L"settings", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Settings"},
    {L"settingsnarrow", L"Software\\TAVIK\\Pilvandor\\Dialogs\\SettingsNarrow"},
    {L"settingsfile", L"Software\\TAVIK\\Pilvandor\\Dialogs\\SettingsFile"},
    {L"websearch", L"Software\\TAVIK\\Pilvandor\\Dialogs\\WebSearch"},
    {L"editgroup", L"Software\\TAVIK\\Pilvandor\\Dialogs\\EditGroup"},
    {L"grouppick", L"Software\\TAVIK\\Pilvandor\\Dialogs\\GroupPick"},
    {L"colourbox", L"Software\\TAVIK\\Pilvandor\\Dialogs\\ColourBox"},
    {L"widget", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Widget"},
    {L"countdown", L"Software\\TAVIK\\Pilvandor\\Dialogs\\Countdown"},
};

// Subclass ids: "PLPL" keeps a dialog's place, "PLDR" drags a captionless window.
constexpr UINT_PTR PlaceSubclassId = 0x504C504C;
constexpr UINT_PTR DragSubclassId = 0x504C4452;

// What one dialog's subclass needs to save its place: the key to write to, the screen layout that
// key belongs to, and the smallest outer size in pixels, which counts only for a sizable dialog.
struct PlaceRecord {
    std::wstring key;
    std::wstring layout;
    bool sizable = false;
    int minWidth = 0;
    int minHeight = 0;
};

// A drag in progress. The offset runs from the window's top left corner to the cursor at the
// press, in screen pixels, so the grabbed point stays under the cursor.
struct DragRecord {
    bool dragging = false;
    int offsetX = 0;
    int offsetY = 0;
};

// Writes the dialog's outer rectangle under the record's key, or nothing when that rectangle would
// be misleading.
void SaveDialogPlace(HWND dialog, const PlaceRecord& record)
{
    RECT rect = {};
    // A minimized window's rectangle is not the place the user chose, so the older saved place
    // stands.
    if (IsIconic(dialog) || !GetWindowRect(dialog, &rect))
        return;
    // A rectangle of the old screens must not land among the new layout's places.
    if (ScreenLayoutKey() != record.layout)
        return;
    if (record.sizable) {
        WINDOWPLACEMENT placement = {};
        placement.length = sizeof(placement);
        // A maximized dialog saves its restored rectangle, or the next opening would take the
        // maximized size for a normal one.
        if (GetWindowPlacement(dialog, &placement) && placement.showCmd == SW_SHOWMAXIMIZED)
            rect = placement.rcNormalPosition;
    }
    // Failures only mean the next opening uses the older place.
    (void)WriteDword(record.key, L"X", static_cast<DWORD>(rect.left));
    (void)WriteDword(record.key, L"Y", static_cast<DWORD>(rect.top));
    // A fixed dialog stores no size; its size comes from how it is created.
    if (record.sizable) {
        (void)WriteDword(record.key, L"W", static_cast<DWORD>(rect.right - rect.left));
        (void)WriteDword(record.key, L"H", static_cast<DWORD>(rect.bottom - rect.top));
    }
}

// Keeps one dialog's place from its first showing to its end. The record travels as the subclass
// data and belongs to this procedure, which frees it with the window.
LRESULT CALLBACK KeepPlaceProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* record = reinterpret_cast<PlaceRecord*>(data);
    switch (message) {
    case WM_SHOWWINDOW:
        if (wParam) {
            // The visible frame, not the invisible resize borders, must stay on the screen.
            RECT frame = {};
            if (FAILED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof(frame))))
                GetWindowRect(window, &frame);
            POINT clamped =
                ClampToWorkArea(frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
            if (clamped.x != frame.left || clamped.y != frame.top) {
                RECT rect = {};
                GetWindowRect(window, &rect);
                // Moves the outer rectangle by the frame's correction: with the frame at -10, the
                // window at -17 and the work area starting at 0, the window goes to -7 and its
                // visible edge to 0.
                SetWindowPos(window, nullptr, rect.left + clamped.x - frame.left, rect.top + clamped.y - frame.top, 0,
                             0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
        break;
    case WM_GETMINMAXINFO:
        if (record->sizable) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            info->ptMinTrackSize.x = record->minWidth;
            info->ptMinTrackSize.y = record->minHeight;
            // Returning here keeps the limits from being overwritten further down the chain.
            return 0;
        }
        break;
    case WM_DESTROY:
        // The window still has its rectangle at this point, so this is the last good moment to
        // save it.
        SaveDialogPlace(window, *record);
        break;
    case WM_NCDESTROY:
        // This is the last message the window gets. The subclass goes before the record, so no
        // later call can receive a freed pointer.
        RemoveWindowSubclass(window, KeepPlaceProc, PlaceSubclassId);
        delete record;
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Moves a window by its own background: a press notes the offset and takes the capture, moves
// follow the cursor, and the release or a lost capture ends the drag.
LRESULT CALLBACK DragProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* record = reinterpret_cast<DragRecord*>(data);
    switch (message) {
    case WM_LBUTTONDOWN: {
        POINT cursor = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The message gives client coordinates while the window's rectangle is in screen ones; the
        // offset needs both in the same system.
        ClientToScreen(window, &cursor);
        RECT rect = {};
        GetWindowRect(window, &rect);
        record->offsetX = cursor.x - rect.left;
        record->offsetY = cursor.y - rect.top;
        record->dragging = true;
        // Without the capture the moves would stop as soon as a fast cursor left the window.
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (record->dragging && GetCapture() == window) {
            POINT cursor = {};
            // Asks for the screen position, since the message's coordinates are relative to a
            // client area that itself moves during the drag.
            GetCursorPos(&cursor);
            RECT rect = {};
            GetWindowRect(window, &rect);
            MONITORINFO info = {};
            info.cbSize = sizeof(info);
            // The monitor under the cursor sets the limits, not the window's own, so the window
            // can be carried to another screen.
            if (GetMonitorInfoW(MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST), &info)) {
                int margin = PlvScreen::Scale(48, static_cast<int>(GetDpiForWindow(window)));
                POINT wanted = {cursor.x - record->offsetX, cursor.y - record->offsetY};
                POINT place = LimitDrag(wanted, rect.right - rect.left, rect.bottom - rect.top, info.rcWork, margin);
                SetWindowPos(window, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (record->dragging) {
            // Cleared first because ReleaseCapture sends WM_CAPTURECHANGED back into this
            // procedure before it returns.
            record->dragging = false;
            if (GetCapture() == window)
                ReleaseCapture();
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window may take the capture without any button release arriving here; the drag
        // must end then too.
        record->dragging = false;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, DragProc, DragSubclassId);
        delete record;
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// The cross import library lacks GetWindowSubclass, which older comctl32 exports by ordinal only.
bool FindSubclassData(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR& data)
{
    using GetSubclass = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
    HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
    if (!comctl)
        return false;
    auto get = reinterpret_cast<GetSubclass>(GetProcAddress(comctl, "GetWindowSubclass"));
    // The name is tried first and the ordinal only when the name is not exported.
    if (!get)
        get = reinterpret_cast<GetSubclass>(GetProcAddress(comctl, MAKEINTRESOURCEA(411)));
    return get && get(window, proc, id, &data);
}

RECT WorkAreaNear(HWND window)
{
    MONITORINFO info = {};
    // On failure the empty rectangle makes KeepDialogPlace fall back to the minimum size, as its
    // upper limit becomes max(minimum, 0).
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
        return {0, 0, 0, 0};
    return info.rcWork;
}

} // namespace

const DialogName* DialogNameTable(int& count)
{
    count = static_cast<int>(std::size(Dialogs));
    return Dialogs;
}

// Looks the name up without regard to case. A name that is not in the table still gets a key of
// its own under "Dialogs".
std::wstring DialogPlaceKey(std::wstring_view name)
{
    for (const DialogName& row : Dialogs) {
        if (PlvText::EqualsNoCase(row.name, name))
            return PlacesKey(row.key);
    }
    return PlacesKey(std::wstring(PlvSettings::ProgramKey) + L"\\Dialogs\\" + std::wstring(name));
}

// Shifts a rectangle into the work area without resizing it. With a work area from 0 to 1920, x
// 1800 and width 400 give 1520. Left and top are applied last, so a window larger than the area
// keeps its top left corner visible.
POINT ClampInto(const RECT& work, int x, int y, int width, int height)
{
    // In 64 bits: a saved corner near the end of the range must not wrap round into the work area.
    int64_t left = x, top = y;
    if (left + width > work.right)
        left = static_cast<int64_t>(work.right) - width;
    if (top + height > work.bottom)
        top = static_cast<int64_t>(work.bottom) - height;
    left = std::max<int64_t>(left, work.left);
    top = std::max<int64_t>(top, work.top);
    return {static_cast<LONG>(left), static_cast<LONG>(top)};
}

POINT ClampToWorkArea(int x, int y, int width, int height, const PlvScreen::Desktop& desktop)
{
    // Limits the far edge to the int range: a saved x of 2147483000 plus a width of 800 becomes
    // INT_MAX instead of overflowing.
    auto end = [](int start, int size) {
        return static_cast<LONG>(std::clamp<int64_t>(static_cast<int64_t>(start) + size, INT_MIN, INT_MAX));
    };
    RECT rect = {x, y, end(x, width), end(y, height)};
    MONITORINFO info = {};
    // With no monitor information the position is returned unchanged.
    if (!desktop.Info(desktop.FromRect(rect, MONITOR_DEFAULTTONEAREST), info))
        return {x, y};
    return ClampInto(info.rcWork, x, y, width, height);
}

bool ReadDword(const std::wstring& key, const wchar_t* valueName, DWORD& value)
{
    return PlvSettings::ReadDword(key.c_str(), valueName, value);
}

bool ReadXY(const std::wstring& key, int& x, int& y)
{
    DWORD dx = 0, dy = 0;
    if (!ReadDword(key, L"X", dx) || !ReadDword(key, L"Y", dy))
        return false;
    // Undoes the cast made when saving: a left edge of -1200, on a screen left of the primary one,
    // is stored as 0xFFFFFB50 and becomes -1200 again.
    x = static_cast<int>(dx);
    y = static_cast<int>(dy);
    return true;
}

bool ReadWH(const std::wstring& key, int& width, int& height)
{
    DWORD w = 0, h = 0;
    if (!ReadDword(key, L"W", w) || !ReadDword(key, L"H", h))
        return false;
    // A zero or negative size counts as none saved; width and height are then left untouched.
    if (static_cast<int>(w) <= 0 || static_cast<int>(h) <= 0)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool WriteDword(const std::wstring& key, const wchar_t* valueName, DWORD value)
{
    return PlvSettings::WriteDword(key.c_str(), valueName, value);
}

void RestoreDialogPlace(HWND dialog, std::wstring_view name)
{
    KeepDialogPlace(dialog, name, false, 0, 0);
}

void RestoreSizableDialogPlace(HWND dialog, std::wstring_view name, int minWidth, int minHeight)
{
    KeepDialogPlace(dialog, name, true, minWidth, minHeight);
}

// Puts the dialog at its saved place and attaches the subclass that saves it again. Call it once
// per dialog, before it is shown: the check on WM_SHOWWINDOW then covers the first showing, and a
// second call would replace the pointer to the first record.
void KeepDialogPlace(HWND dialog, std::wstring_view name, bool sizable, int minWidth, int minHeight)
{
    auto record = std::make_unique<PlaceRecord>();
    record->layout = ScreenLayoutKey();
    record->key = DialogPlaceKey(name);
    record->sizable = sizable;
    RECT now = {};
    GetWindowRect(dialog, &now);
    int width = now.right - now.left, height = now.bottom - now.top;
    // A minimum of 0 or less means that the dialog may not become smaller than it is now.
    record->minWidth = minWidth > 0 ? minWidth : width;
    record->minHeight = minHeight > 0 ? minHeight : height;

    bool setSize = false;
    int savedW = 0, savedH = 0;
    if (sizable && ReadWH(record->key, savedW, savedH)) {
        RECT work = WorkAreaNear(dialog);
        // Fits the saved size between the minimum and the work area, the minimum winning. With a
        // minimum of 600 and a work area 1280 wide, a saved 1500 becomes 1280 and a saved 400
        // becomes 600.
        width = std::min(std::max(savedW, record->minWidth), std::max<int>(record->minWidth, work.right - work.left));
        height =
            std::min(std::max(savedH, record->minHeight), std::max<int>(record->minHeight, work.bottom - work.top));
        setSize = true;
    }
    // SWP_NOSIZE makes SetWindowPos ignore the width and height passed below when no size was
    // restored.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (setSize ? 0 : SWP_NOSIZE);
    int x = 0, y = 0;
    if (ReadXY(record->key, x, y)) {
        POINT place = ClampToWorkArea(x, y, width, height);
        SetWindowPos(dialog, nullptr, place.x, place.y, width, height, flags);
    } else if (setSize) {
        // A size without a saved position can still push the dialog over the edge, so the present
        // corner is clamped for the new size.
        POINT place = ClampToWorkArea(now.left, now.top, width, height);
        SetWindowPos(dialog, nullptr, place.x, place.y, width, height, flags);
    }

    // If attaching fails, the unique_ptr frees the record; the dialog works on, but its place is
    // not saved.
    if (SetWindowSubclass(dialog, KeepPlaceProc, PlaceSubclassId, reinterpret_cast<DWORD_PTR>(record.get())))
        record.release(); // owned by the subclass until WM_NCDESTROY
}

void DragAnywhere(HWND dialog)
{
    // A press on a control goes to the control; only the dialog's own background starts a drag.
    MoveByDragging(dialog);
}

// Lets one open dialog change to another name's place, as when its layout and size change. It only
// returns the new corner; moving and resizing are left to the caller.
POINT SwitchDialogPlace(HWND dialog, std::wstring_view name, int width, int height)
{
    RECT now = {};
    GetWindowRect(dialog, &now);
    DWORD_PTR data = 0;
    // A dialog without a kept place just stays where it is, clamped for the new size.
    if (!FindSubclassData(dialog, KeepPlaceProc, PlaceSubclassId, data) || !data)
        return ClampToWorkArea(now.left, now.top, width, height);
    auto* record = reinterpret_cast<PlaceRecord*>(data);
    // Must come before the key changes, or the old form's rectangle would be saved under the new
    // name.
    SaveDialogPlace(dialog, *record);
    record->key = DialogPlaceKey(name);
    // Taken afresh, because SaveDialogPlace drops the place when the record's layout differs from
    // the current one.
    record->layout = ScreenLayoutKey();
    DWORD x = 0, y = 0;
    // Nothing saved under the new name: the dialog keeps its present corner. A missing Y alone
    // keeps only the present top.
    if (!ReadDword(record->key, L"X", x))
        return ClampToWorkArea(now.left, now.top, width, height);
    int top = ReadDword(record->key, L"Y", y) ? static_cast<int>(y) : now.top;
    return ClampToWorkArea(static_cast<int>(x), top, width, height);
}

// Keeps at least a margin's width of the window within the work area on each side. With a work
// area from 0 to 1920, a margin of 48 and a width of 400, x stays between -352 and 1872.
POINT LimitDrag(POINT wanted, int width, int height, const RECT& work, int margin)
{
    // The upper limits are applied first, so on a tiny work area the window keeps its left and
    // top margin visible.
    POINT place = wanted;
    if (place.x > work.right - margin)
        place.x = work.right - margin;
    if (place.x < work.left + margin - width)
        place.x = work.left + margin - width;
    if (place.y > work.bottom - margin)
        place.y = work.bottom - margin;
    if (place.y < work.top + margin - height)
        place.y = work.top + margin - height;
    return place;
}

void MoveByDragging(HWND window)
{
    auto record = std::make_unique<DragRecord>();
    if (SetWindowSubclass(window, DragProc, DragSubclassId, reinterpret_cast<DWORD_PTR>(record.get())))
        record.release(); // owned by the subclass until WM_NCDESTROY
}

} // namespace PlvPlaces
