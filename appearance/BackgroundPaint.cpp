// Decoding pictures, building the bitmap or brush of a background for the window's size, and
// drawing a background into a window's context.
#include "appearance/Backgrounds.h"

#include "appearance/Theme.h"
#include "base/Handles.h"
#include "base/Log.h"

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
// A picture past this many pixels is refused whatever its decoder can do: even a decode at a
// reduced scale reads every pixel of it (16384 x 16384).
constexpr unsigned long long MostPicturePixels = 1ULL << 28;
// Past this a picture is never decoded whole, only at a scale of its decoder's own (8192 x 8192,
// 256 MiB at 4 bytes a pixel).
constexpr unsigned long long MostWholePixels = 1ULL << 26;

// The decoder's own scaling (WIC's IWICBitmapSourceTransform), which mingw-w64's headers lack.
struct SourceTransform : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT bufferSize, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
constexpr GUID SourceTransformId = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

unsigned BigEndian(const unsigned char* bytes, int count)
{
    unsigned value = 0;
    for (int i = 0; i < count; i++)
        value = value << 8 | bytes[i];
    return value;
}

bool PeekJpeg(const ReadAt& read, PictureHeader& header)
{
    unsigned long long at = 2;
    unsigned char marker[4];
    for (;;) {
        if (!read(at, marker, 2) || marker[0] != 0xFF)
            return false;
        if (marker[1] == 0xFF) { // a fill byte before the marker
            at++;
            continue;
        }
        at += 2;
        const unsigned char code = marker[1];
        if (code == 0x01 || (code >= 0xD0 && code <= 0xD8)) // markers without a length
            continue;
        if (code == 0xD9 || code == 0xDA) // the end, or a scan before any frame
            return false;
        if (!read(at, marker, 2))
            return false;
        const unsigned length = BigEndian(marker, 2);
        if (length < 2)
            return false;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            unsigned char fields[5];
            if (length < 7 || !read(at + 2, fields, 5))
                return false;
            header.format = PictureJpeg;
            header.height = BigEndian(fields + 1, 2);
            header.width = BigEndian(fields + 3, 2);
            return true;
        }
        at += length;
    }
}

bool PeekPng(const ReadAt& read, PictureHeader& header)
{
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char bytes[24];
    if (!read(0, bytes, 24) || std::memcmp(bytes, signature, 8) != 0 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return false;
    header.format = PicturePng;
    header.width = BigEndian(bytes + 16, 4);
    header.height = BigEndian(bytes + 20, 4);
    return true;
}

// Reads a file at any offset through one window of 64 KiB, so that walking a header of many small
// segments takes few reads.
class WindowReader {
public:
    explicit WindowReader(HANDLE file) : file_(file) {}
    bool Read(unsigned long long offset, void* out, size_t count)
    {
        if (count > Window)
            return false;
        if (offset < start_ || offset + count > start_ + bytes_.size()) {
            bytes_.resize(Window);
            LARGE_INTEGER at;
            at.QuadPart = static_cast<LONGLONG>(offset);
            DWORD got = 0;
            if (offset > LLONG_MAX || !SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
                !ReadFile(file_, bytes_.data(), Window, &got, nullptr))
                got = 0;
            bytes_.resize(got);
            start_ = offset;
            if (count > got)
                return false;
        }
        std::memcpy(out, bytes_.data() + (offset - start_), count);
        return true;
    }

private:
    static constexpr DWORD Window = 65536;
    HANDLE file_;
    unsigned long long start_ = 0;
    std::vector<BYTE> bytes_;
};

bool ReadPictureHeader(const std::wstring& path, PictureHeader& header)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool known = false;
    try {
        WindowReader reader(file);
        known = PeekPictureSize(
            [&reader](unsigned long long offset, void* out, size_t count) { return reader.Read(offset, out, count); },
            header);
    } catch (const std::bad_alloc&) {
        known = false;
    }
    CloseHandle(file);
    return known;
}

void LogRefused(const std::wstring& file, unsigned width, unsigned height)
{
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
    if (pixels > MostPicturePixels)
        PlvLog::Print("menu", "picture refused: %s is %ux%u, more than %llu pixels", PlvLog::Utf8(file).c_str(), width,
                      height, MostPicturePixels);
    else
        PlvLog::Print("menu", "picture refused: %s is %ux%u, more than %llu pixels, and its decoder cannot reduce it",
                      PlvLog::Utf8(file).c_str(), width, height, MostWholePixels);
}

// The frame decoded by its decoder at width x height, as 32bppBGR; none on any failure.
IWICBitmapSource* DecodeScaled(IWICImagingFactory* factory, SourceTransform* transform, UINT width, UINT height)
{
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    const HRESULT closest = transform->GetClosestPixelFormat(&format);
    if (FAILED(closest))
        return nullptr;
    const UINT bits = IsEqualGUID(format, GUID_WICPixelFormat32bppBGR) || IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)
                          ? 32
                      : IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) ? 24
                      : IsEqualGUID(format, GUID_WICPixelFormat8bppGray) ? 8
                                                                          : 0;
    if (bits == 0)
        return nullptr;
    const unsigned long long stride = (static_cast<unsigned long long>(width) * bits / 8 + 3) / 4 * 4;
    const unsigned long long bytes = stride * height;
    if (bytes > UINT_MAX)
        return nullptr;
    PlvApp::ComPtr<IWICBitmap> bitmap;
    try {
        std::vector<BYTE> pixels(static_cast<size_t>(bytes));
        if (FAILED(transform->CopyPixels(nullptr, width, height, &format, WICBitmapTransformRotate0,
                                         static_cast<UINT>(stride), static_cast<UINT>(bytes), pixels.data())) ||
            FAILED(factory->CreateBitmapFromMemory(width, height, format, static_cast<UINT>(stride),
                                                   static_cast<UINT>(bytes), pixels.data(), &bitmap.p)))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    IWICFormatConverter* converter = nullptr;
    if (FAILED(factory->CreateFormatConverter(&converter)))
        return nullptr;
    if (FAILED(converter->Initialize(bitmap.p, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        converter->Release();
        return nullptr;
    }
    return converter;
}

void WashPixels(BYTE* pixels, size_t count)
{
    bool dark = PlvTheme::IsDark();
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
    if (!factory || !source || scaledWidth <= 0 || scaledHeight <= 0 || clip.Width <= 0 || clip.Height <= 0)
        return nullptr;
    unsigned long long bytes = static_cast<unsigned long long>(clip.Width) * static_cast<unsigned long long>(clip.Height) * 4;
    if (bytes > UINT_MAX)
        return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(source->GetSize(&width, &height)))
        return nullptr;
    PlvApp::ComPtr<IWICBitmapScaler> scaler;
    IWICBitmapSource* pixels = source;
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
    if (FAILED(pixels->CopyPixels(&clip, static_cast<UINT>(clip.Width) * 4, static_cast<UINT>(bytes),
                                  static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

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

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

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
    int x1 = Clamp(bx, rect.left, rect.right), x2 = Clamp(bx + width, rect.left, rect.right);
    int y1 = Clamp(by, rect.top, rect.bottom), y2 = Clamp(by + height, rect.top, rect.bottom);
    const int columns[4] = {static_cast<int>(rect.left), x1, x2, static_cast<int>(rect.right)};
    const int rows[4] = {static_cast<int>(rect.top), y1, y2, static_cast<int>(rect.bottom)};
    for (int r = 0; r < 3; r++) {
        int top = rows[r], cellHeight = rows[r + 1] - rows[r];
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
            if (r == 1 && c == 1)
                BitBlt(dc, left, top, cellWidth, cellHeight, memory, sourceLeft, sourceTop, SRCCOPY);
            else
                StretchBlt(dc, left, top, cellWidth, cellHeight, memory, sourceLeft, sourceTop, sourceWidth,
                           sourceHeight, SRCCOPY);
        }
    }
}

} // namespace

IWICImagingFactory* CreateImagingFactory()
{
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(ImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory))))
        return nullptr;
    return factory;
}

bool PeekPictureSize(const ReadAt& read, PictureHeader& header)
{
    header = PictureHeader();
    unsigned char start[2];
    if (!read(0, start, 2))
        return false;
    const bool known = start[0] == 0xFF && start[1] == 0xD8 ? PeekJpeg(read, header)
                       : start[0] == 0x89               ? PeekPng(read, header)
                                                        : false;
    if (!known || header.width == 0 || header.height == 0) {
        header = PictureHeader();
        return false;
    }
    return true;
}

OpenWay ChooseOpen(unsigned width, unsigned height, unsigned closestWidth, unsigned closestHeight)
{
    const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
    if (pixels == 0 || pixels > MostPicturePixels)
        return OpenWay::Refused;
    if (pixels <= MostWholePixels)
        return OpenWay::Whole;
    const unsigned long long closest = static_cast<unsigned long long>(closestWidth) * closestHeight;
    return closest > 0 && closest <= MostWholePixels ? OpenWay::DecoderScaled : OpenWay::Refused;
}

void CappedSize(unsigned width, unsigned height, unsigned& cappedWidth, unsigned& cappedHeight)
{
    cappedWidth = width;
    cappedHeight = height;
    if (width <= static_cast<unsigned>(MaxSide) && height <= static_cast<unsigned>(MaxSide))
        return;
    const double factor = static_cast<double>(MaxSide) / (width > height ? width : height);
    cappedWidth = std::max(1u, static_cast<unsigned>(width * factor));
    cappedHeight = std::max(1u, static_cast<unsigned>(height * factor));
}

IWICBitmapSource* OpenImage(IWICImagingFactory* factory, const std::wstring& file)
{
    if (!factory || file.empty())
        return nullptr;
    // Some decoders decode the whole picture as soon as they open the file (Wine's do): a size no
    // decoder may take is refused from the header, before one sees it. A JPEG decoder may reduce.
    PictureHeader header;
    if (ReadPictureHeader(file, header)) {
        unsigned closestWidth = 0, closestHeight = 0;
        if (header.format == PictureJpeg)
            CappedSize(header.width, header.height, closestWidth, closestHeight);
        if (ChooseOpen(header.width, header.height, closestWidth, closestHeight) == OpenWay::Refused) {
            LogRefused(file, header.width, header.height);
            return nullptr;
        }
    }
    PlvApp::ComPtr<IWICBitmapDecoder> decoder;
    PlvApp::ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(factory->CreateDecoderFromFilename(file.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                  &decoder.p)) ||
        FAILED(decoder->GetFrame(0, &frame.p)) || FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return nullptr;
    unsigned cappedWidth = 0, cappedHeight = 0;
    CappedSize(width, height, cappedWidth, cappedHeight);
    PlvApp::ComPtr<SourceTransform> transform;
    UINT closestWidth = 0, closestHeight = 0;
    if (static_cast<unsigned long long>(width) * height > MostWholePixels &&
        SUCCEEDED(frame->QueryInterface(SourceTransformId, reinterpret_cast<void**>(&transform.p)))) {
        closestWidth = cappedWidth;
        closestHeight = cappedHeight;
        if (FAILED(transform->GetClosestSize(&closestWidth, &closestHeight)))
            closestWidth = closestHeight = 0;
    }
    PlvApp::ComPtr<IWICBitmapSource> decoded;
    switch (ChooseOpen(width, height, closestWidth, closestHeight)) {
    case OpenWay::Refused:
        LogRefused(file, width, height);
        return nullptr;
    case OpenWay::DecoderScaled:
        decoded.p = DecodeScaled(factory, transform.p, closestWidth, closestHeight);
        break;
    case OpenWay::Whole: {
        PlvApp::ComPtr<IWICFormatConverter> converter;
        if (SUCCEEDED(factory->CreateFormatConverter(&converter.p)) &&
            SUCCEEDED(converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                            WICBitmapPaletteTypeCustom))) {
            decoded.p = converter.p;
            converter.p = nullptr;
        }
        break;
    }
    }
    UINT decodedWidth = 0, decodedHeight = 0;
    if (!decoded || FAILED(decoded->GetSize(&decodedWidth, &decodedHeight)))
        return nullptr;
    if (decodedWidth == cappedWidth && decodedHeight == cappedHeight) {
        IWICBitmapSource* result = decoded.p;
        decoded.p = nullptr;
        return result;
    }
    IWICBitmapScaler* scaler = nullptr;
    if (FAILED(factory->CreateBitmapScaler(&scaler)))
        return nullptr;
    if (FAILED(scaler->Initialize(decoded.p, cappedWidth, cappedHeight, WICBitmapInterpolationModeFant))) {
        scaler->Release();
        return nullptr;
    }
    return scaler;
}

bool DecodePixels(const std::wstring& file, DecodedImage& image)
{
    image = DecodedImage();
    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvApp::ComPtr<IWICBitmapSource> source;
    source.p = OpenImage(factory.p, file);
    UINT width = 0, height = 0;
    if (!source || FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0)
        return false;
    size_t bytes = static_cast<size_t>(width) * 4 * height;
    std::vector<BYTE> pixels(bytes);
    if (FAILED(source->CopyPixels(nullptr, width * 4, static_cast<UINT>(bytes), pixels.data())))
        return false;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.pixels.swap(pixels);
    return true;
}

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

HBITMAP MakeBitmap(IWICImagingFactory* factory, IWICBitmapSource* source, int width, int height, bool fast)
{
    WICRect whole = {0, 0, width, height};
    return MakeBitmapPart(factory, source, width, height, whole, fast);
}

void WashImage(HBITMAP bitmap)
{
    DIBSECTION section = {};
    if (!bitmap || GetObjectW(bitmap, sizeof(section), &section) != sizeof(section) || !section.dsBm.bmBits ||
        section.dsBm.bmBitsPixel != 32)
        return;
    size_t count = static_cast<size_t>(section.dsBm.bmWidth) * static_cast<size_t>(std::abs(section.dsBm.bmHeight));
    WashPixels(static_cast<BYTE*>(section.dsBm.bmBits), count);
}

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
    long long width = std::max<long long>(targetWidth, static_cast<long long>(scaledWidth));
    long long height = std::max<long long>(targetHeight, static_cast<long long>(scaledHeight));
    plan.scaledWidth = static_cast<int>(width);
    plan.scaledHeight = static_cast<int>(height);
    int x = static_cast<int>((targetWidth - width) / 2), y = static_cast<int>((targetHeight - height) / 2);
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
    plan.height = targetHeight;
    plan.clipX = -x;
    plan.clipY = -y;
    return true;
}

void BuildBitmap(BackgroundState& state)
{
    DeleteBuilt(state);
    if (state.kind == KindColour) {
        state.brush = CreateSolidBrush(state.solid);
        if (state.brush) {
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

    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvApp::ComPtr<IWICBitmap> picture;
    if (!factory ||
        FAILED(factory->CreateBitmapFromMemory(state.image.width, state.image.height, GUID_WICPixelFormat32bppBGR,
                                               static_cast<UINT>(state.image.width) * 4,
                                               static_cast<UINT>(state.image.pixels.size()),
                                               state.image.pixels.data(), &picture.p)))
        return;
    HBITMAP bitmap = MakeBitmapPart(factory.p, picture.p, scaledWidth, scaledHeight, part, state.fast);
    if (!bitmap)
        return;
    if (state.kind == KindImage)
        WashImage(bitmap);
    if (state.kind == KindPattern) {
        state.brush = CreatePatternBrush(bitmap);
        if (!state.brush) {
            DeleteObject(bitmap);
            return;
        }
    }
    state.bitmap = bitmap;
    state.builtKind = state.kind;
    state.builtWidth = part.Width;
    state.builtHeight = part.Height;
    state.builtX = x;
    state.builtY = y;
}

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

HBITMAP Swatch(const std::wstring& source, int size)
{
    if (size <= 0)
        return nullptr;
    std::wstring file;
    int kind = ResolveSource(source, file);
    if (kind == KindNone)
        return nullptr;
    if (kind == KindColour) {
        COLORREF colour = 0;
        if (!ColourOf(source, colour))
            return nullptr;
        HDC screen = GetDC(nullptr);
        if (!screen)
            return nullptr;
        HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
        HDC memory = bitmap ? CreateCompatibleDC(screen) : nullptr;
        ReleaseDC(nullptr, screen);
        if (!memory) {
            if (bitmap)
                DeleteObject(bitmap);
            return nullptr;
        }
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT square = {0, 0, size, size};
        FillWith(memory, square, colour);
        SelectObject(memory, old);
        DeleteDC(memory);
        return bitmap;
    }

    PlvApp::ComPtr<IWICImagingFactory> factory;
    factory.p = CreateImagingFactory();
    PlvApp::ComPtr<IWICBitmapSource> picture;
    picture.p = OpenImage(factory.p, file);
    UINT width = 0, height = 0;
    if (!picture || FAILED(picture->GetSize(&width, &height)))
        return nullptr;
    WICRect part = {};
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
        WashImage(bitmap);
    return bitmap;
}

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
        SetBrushOrgEx(dc, Wrap(-origin.x, state.builtWidth), Wrap(-origin.y, state.builtHeight), &previous);
        FillRect(dc, &rect, state.brush);
        SetBrushOrgEx(dc, previous.x, previous.y, nullptr);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    if (!memory) {
        FillPlain(dc, rect);
        return;
    }
    HGDIOBJ old = SelectObject(memory, state.bitmap);
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    PaintPicture(dc, rect, memory, state.builtX - origin.x, state.builtY - origin.y, state.builtWidth,
                 state.builtHeight);
    if (mode)
        SetStretchBltMode(dc, mode);
    SelectObject(memory, old);
    DeleteDC(memory);
}

} // namespace PlvBackgrounds
