#include "base/Handles.h"

namespace PlvApp {

namespace {

// The bitmap kept between the paints of one thread. Only a window's own paint uses it: a memory
// DC's target (a print into a picture) may want another format. A paint inside another paint
// makes a bitmap of its own.
struct KeptBitmap {
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    bool inUse = false;
    ~KeptBitmap()
    {
        if (bitmap)
            DeleteObject(bitmap);
    }
};

thread_local KeptBitmap kept;

HBITMAP TakeKept(HDC target, int width, int height)
{
    if (kept.inUse || GetObjectType(target) != OBJ_DC)
        return nullptr;
    if (!kept.bitmap || kept.width < width || kept.height < height) {
        const int w = width > kept.width ? width : kept.width, h = height > kept.height ? height : kept.height;
        HBITMAP grown = CreateCompatibleBitmap(target, w, h);
        if (!grown)
            return nullptr;
        if (kept.bitmap)
            DeleteObject(kept.bitmap);
        kept.bitmap = grown;
        kept.width = w;
        kept.height = h;
    }
    kept.inUse = true;
    return kept.bitmap;
}

} // namespace

PaintBuffer::PaintBuffer(HDC target, int w, int h) : width(w), height(h)
{
    if (w <= 0 || h <= 0)
        return;
    HDC memory = CreateCompatibleDC(target);
    if (!memory)
        return;
    bitmap = TakeKept(target, w, h);
    kept_ = bitmap != nullptr;
    if (!bitmap)
        bitmap = CreateCompatibleBitmap(target, width, height);
    if (!bitmap) {
        DeleteDC(memory);
        return;
    }
    dc = memory;
    oldBitmap = SelectObject(dc, bitmap);
    // The last paint's pixels go: whatever a painter leaves undrawn is black, as in a new bitmap,
    // and nothing is drawn past the size asked for.
    if (kept_) {
        PatBlt(dc, 0, 0, width, height, BLACKNESS);
        IntersectClipRect(dc, 0, 0, width, height);
    }
}

PaintBuffer::~PaintBuffer()
{
    if (!dc)
        return;
    SelectObject(dc, oldBitmap);
    if (kept_)
        kept.inUse = false;
    else
        DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace PlvApp
