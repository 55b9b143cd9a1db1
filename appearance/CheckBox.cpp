// The check box of owner-drawn lists, drawn as the visual style draws a real one.
#include "appearance/Theme.h"

#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>

namespace PlvTheme {

namespace {

// A null window takes the system DPI. GetDpiForWindow gives 0 for an invalid handle, and 96 then
// stands in, so the metric and theme calls never get a DPI of 0.
int DpiOf(HWND window)
{
    UINT dpi = window ? GetDpiForWindow(window) : GetDpiForSystem();
    return dpi ? static_cast<int>(dpi) : 96;
}

// The cross import library lacks OpenThemeDataForDpi (Windows 10 1703 and later).
HTHEME OpenButtonTheme(HWND window, int dpi)
{
    using OpenForDpi = HTHEME(WINAPI*)(HWND, LPCWSTR, UINT);
    // Looked up on the first call and kept for the process; null when the export is absent, which
    // selects the plain OpenThemeData below.
    static const auto openForDpi = [] {
        HMODULE uxtheme = GetModuleHandleW(L"uxtheme.dll");
        return uxtheme ? reinterpret_cast<OpenForDpi>(GetProcAddress(uxtheme, "OpenThemeDataForDpi")) : nullptr;
    }();
    if (openForDpi)
        return openForDpi(window, L"BUTTON", static_cast<UINT>(dpi));
    return OpenThemeData(window, L"BUTTON");
}

} // namespace

void DrawCheckBox(HWND window, HDC dc, const RECT& rect, bool checked)
{
    int dpi = DpiOf(window);
    int menuCheck = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi));
    if (HTHEME theme = OpenButtonTheme(window, dpi)) {
        int state = checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL;
        SIZE size = {};
        // A failed or empty measurement falls back to the menu check mark's size, so the box never
        // has zero area.
        if (FAILED(GetThemePartSize(theme, dc, BP_CHECKBOX, state, nullptr, TS_DRAW, &size)) || size.cx <= 0 ||
            size.cy <= 0)
            size = {menuCheck, menuCheck};
        // Centres the box in the rectangle: a size of 13 in a span from 0 to 20 starts at (0 + 20
        // - 13) / 2 = 3 and ends at 16.
        int left = (rect.left + rect.right - size.cx) / 2, top = (rect.top + rect.bottom - size.cy) / 2;
        RECT box = {left, top, left + size.cx, top + size.cy};
        DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &box, nullptr);
        CloseThemeData(theme);
        return;
    }
    // Never taller than the row, which keeps a line above and below it.
    int side = std::min(menuCheck + 2, static_cast<int>(rect.bottom - rect.top) - 2);
    // With a menuCheck of 15 and a row from 0 to 16, side is min(17, 14) = 14, so the box runs
    // from 1 to 15.
    int left = (rect.left + rect.right - side) / 2, top = (rect.top + rect.bottom - side) / 2;
    RECT box = {left, top, left + side, top + side};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
}

// Measures the unchecked part at the same DPI that DrawCheckBox uses; without a theme or a usable
// size it returns the unthemed box's width before that is limited by the row.
int CheckBoxWidth(HWND window)
{
    int dpi = DpiOf(window);
    int fallback = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi)) + 2;
    HTHEME theme = OpenButtonTheme(window, dpi);
    if (!theme)
        return fallback;
    HDC dc = GetDC(window);
    SIZE size = {};
    HRESULT hr = GetThemePartSize(theme, dc, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, nullptr, TS_DRAW, &size);
    if (dc)
        ReleaseDC(window, dc);
    CloseThemeData(theme);
    return SUCCEEDED(hr) && size.cx > 0 ? size.cx : fallback;
}

} // namespace PlvTheme
