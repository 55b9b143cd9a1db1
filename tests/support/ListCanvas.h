// A window of the test's own whose WM_PRINTCLIENT paints the list kept in its user data, as the
// list windows do, and a memory bitmap of its size the painting is printed into and read back from.
#pragma once

#include "listview/ListView.h"
#include "listview/Paint.h"

#include <windows.h>

namespace PlvTestSupport {

inline LRESULT CALLBACK ListPrintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PRINTCLIENT) {
        if (auto* list = reinterpret_cast<ListView*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            PlvList::Paint(*list, reinterpret_cast<HDC>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct ListCanvas {
    HWND window = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;

    // False when the window could not be made; the bitmap is made either way, as Close expects.
    bool Open(const wchar_t* className, int width, int height)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ListPrintingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = className;
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        HDC screen = GetDC(nullptr);
        memory = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        old = SelectObject(memory, bitmap);
        return window != nullptr;
    }
    void Close()
    {
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        DestroyWindow(window);
    }
    void Render() const
    {
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT);
    }
    COLORREF At(int x, int y) const { return GetPixel(memory, x, y); }
};

} // namespace PlvTestSupport
