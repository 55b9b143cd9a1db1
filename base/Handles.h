#pragma once
// Owners of COM references and GDI objects: what they hold is released when they go out of scope,
// so an early return cannot leak it. Whatever needs COM must go before the apartment is left.
#include <windows.h>

namespace PlvApp {

// One reference to a COM object; filled through its member, e.g. IID_PPV_ARGS(&link.p).
template <typename T>
struct ComPtr {
    T* p = nullptr;

    ComPtr() = default;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;

    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// A top-down 32-bit DIB section of the given size and its pixels, which GDI and the caller share.
// Null, with *bits null, when it cannot be made.
inline HBITMAP NewDib(int width, int height, void** bits)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
    if (bitmap && !*bits) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

// A memory bitmap of the given size to paint a window into before it is shown in one copy, so
// the window never flickers through its half-painted layers; it starts black, as a new bitmap
// does. dc is null when either GDI object could not be made: then nothing is painted.
// A paint onto a window keeps its bitmap for the thread's next one, grown to the largest window
// painted: a show paints each of the menu's windows afresh, and a new bitmap for each, its memory
// handed out page by page as it is first drawn on, cost more than the drawing itself.
struct PaintBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int width = 0;
    int height = 0;

    PaintBuffer(HDC target, int w, int h);
    ~PaintBuffer();
    PaintBuffer(const PaintBuffer&) = delete;
    PaintBuffer& operator=(const PaintBuffer&) = delete;

    void CopyTo(HDC target) const { BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY); }

    // Whether the bitmap is the thread's kept one (for tests).
    bool Kept() const { return kept_; }

private:
    bool kept_ = false;
};

} // namespace PlvApp
