// Decoding pictures, building the bitmap or brush of a background for the window's size, and
// drawing a background into a window's context.
#include "appearance/Backgrounds.h"

#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Log.h"
#include "base/Pictures.h"

#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace PlvBackgrounds {

namespace {

// mingw-w64's libuuid has no symbol for it.
constexpr GUID ImagingFactory2 = {0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}};
// Windows 10's scaler mode, missing from mingw-w64's enumeration.
constexpr WICBitmapInterpolationMode InterpolationHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// The decode cap: 4096 a side, so a state never keeps more than 64 MiB of pixels, and no bitmap
// built from a picture holds more pixels than that either.
constexpr int MaxSide = 4096;
constexpr long long MaxPixels = 16777216;
void WashPixels(BYTE* pixels, size_t count, bool dark)
{
    const int targets[3] = {dark ? 30 : 240, dark ? 30 : 251, dark ? 30 : 255};
    for (size_t i = 0; i < count; i++) {
        BYTE* pixel = pixels + i * 4;
        for (int c = 0; c < 3; c++)
            pixel[c] = static_cast<BYTE>((pixel[c] + targets[c]) * 50 / 100);
    }
}

// The part clip (in the scaled picture) of the source scaled to scaledWidth × scaledHeight, as a new
// DIB section of the part's size.
HBITMAP MakeBitmapPart(IWICImagingFactory* factory, IWICBitmapSource* source, int scaledWidth, int scaledHeight,
                       const WICRect& clip, bool fast)
{
    // The clip is counted in the scaled picture, not in the source, and has to lie inside it.
    if (!factory || !source || scaledWidth <= 0 || scaledHeight <= 0 || clip.Width <= 0 || clip.Height <= 0)
        return nullptr;
    // Counted in 64 bits because CopyPixels takes its buffer size as a UINT: a part of 32768 ×
    // 32768 would need 4294967296 bytes, one more than a UINT holds, and is refused.
    unsigned long long bytes = static_cast<unsigned long long>(clip.Width) * static_cast<unsigned long long>(clip.Height) * 4;
    if (bytes > UINT_MAX)
        return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(source->GetSize(&width, &height)))
        return nullptr;
    PlvApp::ComPtr<IWICBitmapScaler> scaler;
    // Borrowed, never released here: it points at the caller's source or at the scaler, which its
    // ComPtr keeps alive until the pixels are copied.
    IWICBitmapSource* pixels = source;
    // A source that already has the wanted size is copied as it is, without any filter.
    if (width != static_cast<UINT>(scaledWidth) || height != static_cast<UINT>(scaledHeight)) {
        if (FAILED(factory->CreateBitmapScaler(&scaler.p)) ||
            FAILED(scaler->Initialize(source, scaledWidth, scaledHeight,
                                      fast ? WICBitmapInterpolationModeLinear : InterpolationHighQualityCubic)))
            return nullptr;
        pixels = scaler.p;
    }
    void* bits = nullptr;
    HBITMAP bitmap = PlvApp::NewDib(clip.Width, clip.Height, &bits);
    if (!bitmap)
        return nullptr;
    // Rows of 4-byte pixels need no padding, so the stride is the width times 4. Only the clip is
    // asked for, so a huge scaled picture never has to exist in memory as a whole.
    if (FAILED(pixels->CopyPixels(&clip, static_cast<UINT>(clip.Width) * 4, static_cast<UINT>(bytes),
                                  static_cast<BYTE*>(bits)))) {
        // Until it is returned the bitmap belongs to this function, so a failed copy has to delete
        // it.
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}


int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// The remainder of value in 0 to size - 1, for negative values too: C++ gives -100 % 96 as -4,
// which becomes 92. A size of zero or less gives 0 instead of a division by zero.
int Wrap(int value, int size)
{
    if (size <= 0)
        return 0;
    int rest = value % size;
    return rest < 0 ? rest + size : rest;
}

void FillWith(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    if (!brush)
        return;
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The bitmap at (bx, by) of size width × height drawn 1:1 where it lies and continued by its
// outermost rows and columns wherever the rectangle reaches past it.
void PaintPicture(HDC dc, const RECT& rect, HDC memory, int bx, int by, int width, int height)
{
    // The edges of the bitmap, held inside the rectangle, cut it into three columns and three
    // rows. With a rectangle from 0 to 100 and a bitmap 110 wide at -20, the columns are 0, 0, 90
    // and 100: the left one is empty, the middle one starts at source column 20, and the right one
    // repeats column 109.
    int x1 = Clamp(bx, rect.left, rect.right), x2 = Clamp(bx + width, rect.left, rect.right);
    int y1 = Clamp(by, rect.top, rect.bottom), y2 = Clamp(by + height, rect.top, rect.bottom);
    const int columns[4] = {static_cast<int>(rect.left), x1, x2, static_cast<int>(rect.right)};
    const int rows[4] = {static_cast<int>(rect.top), y1, y2, static_cast<int>(rect.bottom)};
    for (int r = 0; r < 3; r++) {
        int top = rows[r], cellHeight = rows[r + 1] - rows[r];
        // A cell is empty where the bitmap reaches the rectangle's edge or passes it.
        if (cellHeight <= 0)
            continue;
        // The source rows: the first or last row above and below the bitmap, else its own rows.
        int sourceTop = r == 0 ? 0 : r == 2 ? height - 1 : top - by;
        int sourceHeight = r == 1 ? cellHeight : 1;
        for (int c = 0; c < 3; c++) {
            int left = columns[c], cellWidth = columns[c + 1] - columns[c];
            if (cellWidth <= 0)
                continue;
            int sourceLeft = c == 0 ? 0 : c == 2 ? width - 1 : left - bx;
            int sourceWidth = c == 1 ? cellWidth : 1;
            // Only the middle cell has as many source pixels as target pixels; the others stretch
            // a single row, a single column or a corner pixel.
            if (r == 1 && c == 1)
                BitBlt(dc, left, top, cellWidth, cellHeight, memory, sourceLeft, sourceTop, SRCCOPY);
            else
                StretchBlt(dc, left, top, cellWidth, cellHeight, memory, sourceLeft, sourceTop, sourceWidth,
                           sourceHeight, SRCCOPY);
        }
    }
}

} // namespace

// Frees what was built and clears its placement, but leaves the kind, the kept pixels and the
// target, from which BuildBitmap can build again. A pattern brush does not own its bitmap, so both
// are deleted. Calling it twice does no harm, as the handles are cleared.
void DeleteBuilt(BackgroundState& state)
{
    if (state.brush)
        DeleteObject(state.brush);
    if (state.bitmap)
        DeleteObject(state.bitmap);
    state.brush = nullptr;
    state.bitmap = nullptr;
    state.builtKind = KindNone;
    state.builtWidth = state.builtHeight = state.builtX = state.builtY = 0;
}

// The caller owns the reference returned and needs COM initialised on its thread; null when the
// factory cannot be made.
IWICImagingFactory* CreateImagingFactory()
{
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(ImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

// Uses the same MaxSide as the decodes below, so the answer needs no picture to be opened.
void CappedSize(unsigned width, unsigned height, unsigned& cappedWidth, unsigned& cappedHeight)
{
    uint32_t keptWidth = 0, keptHeight = 0;
    PlvPictures::KeptSize(width, height, MaxSide, keptWidth, keptHeight);
    cappedWidth = keptWidth;
    cappedHeight = keptHeight;
}

// The pixels move into the source returned, which the callers hold in a ComPtr. A null factory
// gives null, so callers can pass on what CreateImagingFactory returned without testing it first.
IWICBitmapSource* OpenImage(IWICImagingFactory* factory, const std::wstring& file)
{
    // Some decoders decode the whole picture, every frame of it, as soon as they open the file (Wine's
    // do, whatever scale is asked for later): what it costs is read from the file's own headers first,
    // and a picture past 4096 a side is reduced as it is read, never held whole at 4 bytes a pixel.
    PlvPictures::Pixels pixels;
    if (!factory || file.empty() ||
        !PlvPictures::DecodeFirstFrame(factory, file, MaxSide, PlvPictures::Channels::Bgr, pixels))
        return nullptr;
    return PlvPictures::SourceOf(std::move(pixels), PlvPictures::Channels::Bgr);
}

// Decodes as OpenImage does, but hands out the bare pixels, which a state keeps so that it can be
// built again for another size or theme without reading the file.
bool DecodePixels(const std::wstring& file, DecodedImage& image)
{
    // Cleared first, so a failed decode leaves an empty image and not the one before.
    image = DecodedImage();
    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvPictures::Pixels pixels;
    if (!factory || file.empty() ||
        !PlvPictures::DecodeFirstFrame(factory.p, file, MaxSide, PlvPictures::Channels::Bgr, pixels))
        return false;
    image.width = static_cast<int>(pixels.width);
    image.height = static_cast<int>(pixels.height);
    // The buffer changes hands without a copy; it can be as large as 64 MiB.
    image.pixels.swap(pixels.bytes);
    return true;
}

// Opens the picture through OpenImage, so it costs a decode, and the size given is the one after
// the 4096 cap, which can be smaller than the file's own.
bool ImageSize(const std::wstring& file, int& width, int& height)
{
    width = height = 0;
    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvApp::ComPtr<IWICBitmapSource> source;
    source.p = OpenImage(factory.p, file);
    UINT w = 0, h = 0;
    if (!source || FAILED(source->GetSize(&w, &h)))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The whole source is stretched to width × height without regard to its proportions; a caller that
// wants them kept clips the source first.
HBITMAP MakeBitmap(IWICImagingFactory* factory, IWICBitmapSource* source, int width, int height, bool fast)
{
    WICRect whole = {0, 0, width, height};
    return MakeBitmapPart(factory, source, width, height, whole, fast);
}

// For callers that want the theme of this moment; the worker passes the theme its request was made
// with.
void WashImage(HBITMAP bitmap)
{
    WashImage(bitmap, PlvTheme::IsDark());
}

// Washes in place, so a second call on the same bitmap would wash it further.
void WashImage(HBITMAP bitmap, bool dark)
{
    // GetObjectW fills a whole DIBSECTION only for a DIB section; for any other bitmap it returns
    // a smaller size, and the pixels cannot be reached through a pointer.
    DIBSECTION section = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32)
        return;
    // A DIB's height can be negative, which tells the row order only. At 32 bits the rows have no
    // padding, so they can be washed as one run.
    size_t count = static_cast<size_t>(section.dsBm.bmWidth) * static_cast<size_t>(std::abs(section.dsBm.bmHeight));
    WashPixels(static_cast<BYTE*>(section.dsBm.bmBits), count, dark);
}

// Takes the larger of the two ratios, so that the picture covers the target on both sides, and
// centres the overhang. A picture of 1000 × 500 for a target of 800 × 600 is scaled by 1.2 to 1200
// × 600 and placed at x = -200, y = 0.
bool PlanCover(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight, CoverPlan& plan)
{
    plan = CoverPlan();
    if (pictureWidth <= 0 || pictureHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return false;
    double scale = std::max(static_cast<double>(targetHeight) / pictureHeight,
                            static_cast<double>(targetWidth) / pictureWidth);
    double scaledWidth = std::round(pictureWidth * scale), scaledHeight = std::round(pictureHeight * scale);
    // WIC takes sizes as 32-bit numbers: a picture that would need more cannot be built at all.
    if (scaledWidth > INT_MAX || scaledHeight > INT_MAX)
        return false;
    // Rounding must not leave a side short of the target. As neither side is smaller than the
    // target's, x and y below are zero or negative.
    long long width = std::max<long long>(targetWidth, static_cast<long long>(scaledWidth));
    long long height = std::max<long long>(targetHeight, static_cast<long long>(scaledHeight));
    plan.scaledWidth = static_cast<int>(width);
    plan.scaledHeight = static_cast<int>(height);
    int x = static_cast<int>((targetWidth - width) / 2), y = static_cast<int>((targetHeight - height) / 2);
    // Both sides fit in an int, so their product fits in 64 bits.
    if (width * height <= MaxPixels) {
        plan.width = plan.scaledWidth;
        plan.height = plan.scaledHeight;
        plan.x = x;
        plan.y = y;
        return true;
    }
    // A picture far from the window's shape would cover it with gigabytes: only the part that
    // shows is built, and it lies over the target exactly.
    plan.width = targetWidth;
    // For example a picture of 4096 × 1 on 1920 × 1080 is scaled by 1080 to 4423680 × 1080. Only
    // 1920 × 1080 of it is built, starting at column 2210880 of the scaled picture.
    plan.height = targetHeight;
    plan.clipX = -x;
    plan.clipY = -y;
    return true;
}

void BuildBitmap(BackgroundState& state)
{
    BuildBitmap(state, PlvTheme::IsDark());
}

// Builds from the state's kind, kept pixels, target and DPI. The old drawing is deleted first, so
// each early return leaves the state with nothing built, which PaintState answers with the plain
// colour.
void BuildBitmap(BackgroundState& state, bool dark)
{
    DeleteBuilt(state);
    if (state.kind == KindColour) {
        state.brush = CreateSolidBrush(state.solid);
        if (state.brush) {
            // A solid brush fits every size; the target is noted only so that the placement tells
            // the window's size.
            state.builtKind = KindColour;
            state.builtWidth = state.targetWidth;
            state.builtHeight = state.targetHeight;
        }
        return;
    }
    if (state.kind == KindNone || state.image.width <= 0 || state.image.height <= 0 || state.targetWidth <= 0 ||
        state.targetHeight <= 0)
        return;

    int scaledWidth = 0, scaledHeight = 0;
    WICRect part = {};
    int x = 0, y = 0;
    // A pattern follows the DPI and not the window: a tile 64 pixels wide becomes 80 at 120 DPI.
    // Very small tiles keep at least one pixel.
    if (state.kind == KindPattern) {
        int dpi = state.dpi > 0 ? state.dpi : 96;
        scaledWidth = std::max(1, MulDiv(state.image.width, dpi, 96));
        scaledHeight = std::max(1, MulDiv(state.image.height, dpi, 96));
        part = {0, 0, scaledWidth, scaledHeight};
    } else {
        CoverPlan plan;
        if (!PlanCover(state.image.width, state.image.height, state.targetWidth, state.targetHeight, plan))
            return;
        scaledWidth = plan.scaledWidth;
        scaledHeight = plan.scaledHeight;
        part = {plan.clipX, plan.clipY, plan.width, plan.height};
        x = plan.x;
        y = plan.y;
    }

    // The scaler reads the kept pixels where they lie: a bitmap made from them would be a second copy.
    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvApp::ComPtr<IWICBitmapSource> picture;
    // The view below reads this buffer by width and height alone, so a buffer of another size
    // would be read wrongly or past its end.
    if (state.image.pixels.size() != static_cast<size_t>(state.image.width) * state.image.height * 4)
        return;
    picture.p = PlvPictures::ViewOf(state.image.pixels.data(), static_cast<uint32_t>(state.image.width),
                                    static_cast<uint32_t>(state.image.height), PlvPictures::Channels::Bgr);
    if (!factory || !picture)
        return;
    HBITMAP bitmap = MakeBitmapPart(factory.p, picture.p, scaledWidth, scaledHeight, part, state.fast);
    if (!bitmap)
        return;
    // Only the user's own pictures are washed; the shipped patterns and landscapes are drawn with
    // their own colours.
    if (state.kind == KindImage)
        WashImage(bitmap, dark);
    if (state.kind == KindPattern) {
        state.brush = CreatePatternBrush(bitmap);
        // Without its brush a pattern cannot be painted, so the bitmap goes too and the state
        // stays unbuilt.
        if (!state.brush) {
            DeleteObject(bitmap);
            return;
        }
    }
    // The state takes the bitmap only now that every step has succeeded. For a pattern the built
    // size is that of one tile, which PaintState needs to align the brush.
    state.bitmap = bitmap;
    state.builtKind = state.kind;
    state.builtWidth = part.Width;
    state.builtHeight = part.Height;
    state.builtX = x;
    state.builtY = y;
}

// A colour is its own mean and needs no pixels, so a picture kept from before is let go.
void SetColour(BackgroundState& state, COLORREF colour)
{
    state.kind = KindColour;
    state.solid = colour;
    state.mean = colour;
    state.image = DecodedImage();
    BuildBitmap(state);
}

void FillPlain(HDC dc, const RECT& rect)
{
    FillWith(dc, rect, PlainColour());
}

// The caller owns the bitmap. Null means no size, a source that resolves to nothing, or a failure.
HBITMAP Swatch(const std::wstring& source, int size)
{
    if (size <= 0)
        return nullptr;
    std::wstring file;
    int kind = ResolveSource(source, file);
    if (kind == KindNone)
        return nullptr;
    if (kind != KindColour)
        return SwatchOfFile(kind, file, size, PlvTheme::IsDark());
    COLORREF colour = 0;
    if (!ColourOf(source, colour))
        return nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and a bitmap
    // compatible with that would be monochrome too.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
    HDC memory = bitmap ? CreateCompatibleDC(screen) : nullptr;
    ReleaseDC(nullptr, screen);
    // A null context stands for either failure, of the bitmap or of the context itself.
    if (!memory) {
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT square = {0, 0, size, size};
    FillWith(memory, square, colour);
    // The bitmap has to leave the context before it is handed out, as GDI lets it be selected into
    // only one at a time.
    SelectObject(memory, old);
    DeleteDC(memory);
    return bitmap;
}

// The theme is passed in because the worker calls this with the one its job was made under. A
// colour has no file and is refused.
HBITMAP SwatchOfFile(int kind, const std::wstring& file, int size, bool dark)
{
    if (size <= 0 || (kind != KindPattern && kind != KindLandscape && kind != KindImage))
        return nullptr;
    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvApp::ComPtr<IWICBitmapSource> picture;
    picture.p = OpenImage(factory.p, file);
    UINT width = 0, height = 0;
    // A missing factory shows here as a missing picture, so the factory can be used below without
    // a test of its own.
    if (!picture || FAILED(picture->GetSize(&width, &height)))
        return nullptr;
    WICRect part = {};
    // A pattern shows its top left corner, up to 96 pixels a side; other pictures show their
    // central square. From 1600 × 900 that is 900 × 900 starting at column 350.
    if (kind == KindPattern) {
        part = {0, 0, static_cast<INT>(std::min(width, 96u)), static_cast<INT>(std::min(height, 96u))};
    } else {
        UINT side = std::min(width, height);
        part = {static_cast<INT>((width - side) / 2), static_cast<INT>((height - side) / 2), static_cast<INT>(side),
                static_cast<INT>(side)};
    }
    PlvApp::ComPtr<IWICBitmapClipper> clipper;
    if (FAILED(factory->CreateBitmapClipper(&clipper.p)) || FAILED(clipper->Initialize(picture.p, &part)))
        return nullptr;
    HBITMAP bitmap = MakeBitmap(factory.p, clipper.p, size, size, false);
    if (bitmap && kind == KindImage)
        WashImage(bitmap, dark);
    return bitmap;
}

// The origin is the point of the background that lies at the context's (0, 0), so a window showing
// only a part of the background passes that part's offset and the pieces join without a seam.
void PaintState(HDC dc, const RECT& rect, POINT origin, const BackgroundState& state)
{
    bool drawable =
        state.builtKind != KindNone && (state.bitmap || (state.builtKind == KindColour && state.brush));
    if (!drawable) {
        FillPlain(dc, rect);
        return;
    }
    if (state.builtKind == KindColour) {
        FillRect(dc, &rect, state.brush);
        return;
    }
    if (state.builtKind == KindPattern) {
        POINT previous;
        // With tiles 96 wide and an origin of x = 100 the brush starts at 92, so the context's
        // column 0 shows the tile's column 4, as 100 % 96 asks.
        SetBrushOrgEx(dc, Wrap(-origin.x, state.builtWidth), Wrap(-origin.y, state.builtHeight), &previous);
        FillRect(dc, &rect, state.brush);
        // The caller's context gets its brush origin back, so later fills with its own brushes do
        // not shift.
        SetBrushOrgEx(dc, previous.x, previous.y, nullptr);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) {
        FillPlain(dc, rect);
        return;
    }
    HGDIOBJ old = SelectObject(memory, state.bitmap);
    // Used for the stretched edges only. The old mode is put back below; a zero would mean that
    // setting it failed.
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    PaintPicture(dc, rect, memory, state.builtX - origin.x, state.builtY - origin.y, state.builtWidth,
                 state.builtHeight);
    if (mode)
        SetStretchBltMode(dc, mode);
    SelectObject(memory, old);
    DeleteDC(memory);
}

} // namespace PlvBackgrounds
