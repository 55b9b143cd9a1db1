/*
 * Finds the signed-in user's picture file, cuts out its centred square and turns it into a round
 * bitmap, or into a plain disc when there is no usable picture. The path is looked up first among
 * the account pictures in the registry, then among the default ones, and goes through
 * DecodeSquare, RenderTile and TileOf. PictureBitmap does this in one call and waits. TileBitmap
 * hands out a disc while DecodeTile works on a thread, and its caller asks again when the message
 * arrives. Both threads share one Decoded record, guarded by its lock and identified by path and
 * side.
 */
#include "app/UserPicture.h"

#include "base/Elevation.h"
#include "base/Handles.h"
#include "base/Payloads.h"
#include "base/Pictures.h"
#include "base/Sync.h"

#include <objbase.h>
#include <shlobj.h>
#include <wincodec.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace PlvUserTile {

namespace {

// mingw-w64's libuuid has no symbol for it.
constexpr GUID ProgramDataFolder = {0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
constexpr GUID ImagingFactory2 = {0x317d06e8, 0x5f24, 0x433d, {0xbd, 0xf7, 0x79, 0xce, 0x68, 0xd8, 0xab, 0xc2}};

// Each size is also part of a registry value name: 96 is looked up as "Image96".
const int AccountSizes[] = {32, 40, 48, 64, 96, 192, 208, 240, 424, 448, 1080};

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::wstring CurrentUserSid()
{
    return PlvElevation::SidText(PlvElevation::ProcessUserSid(0));
}

std::wstring ChoosePicture(const std::vector<Candidate>& candidates, int wanted)
{
    // One pass keeps two answers. With files for 32, 48 and 96, wanted 40 gives 48 as the closest
    // from above, while wanted 100 leaves fitting null and gives 96. The strict comparisons keep
    // the first of equal sizes.
    const Candidate* fitting = nullptr;
    const Candidate* largest = nullptr;
    for (const Candidate& candidate : candidates) {
        if (!FileExists(candidate.second))
            continue;
        if (candidate.first >= wanted && (!fitting || candidate.first < fitting->first))
            fitting = &candidate;
        if (!largest || candidate.first > largest->first)
            largest = &candidate;
    }
    if (fitting)
        return fitting->second;
    return largest ? largest->second : std::wstring();
}

std::wstring AccountPicturePath(int wanted)
{
    std::wstring sid = CurrentUserSid();
    if (sid.empty())
        return {};
    std::wstring key = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\AccountPicture\\Users\\" + sid;
    std::vector<Candidate> candidates;
    for (int size : AccountSizes) {
        wchar_t name[32];
        swprintf(name, 32, L"Image%d", size);
        wchar_t value[MAX_PATH * 2] = {};
        // Set again for each size, because RegGetValueW overwrites it with the length it found.
        // One character of the zeroed buffer is held back, so the text stays terminated.
        DWORD bytes = sizeof(value) - sizeof(wchar_t);
        DWORD type = 0;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, &type, value, &bytes) != ERROR_SUCCESS)
            continue;
        if (value[0] == L'\0')
            continue;
        candidates.emplace_back(size, value);
    }
    return ChoosePicture(candidates, wanted);
}

std::wstring FallbackPicturePath(int wanted)
{
    wchar_t* folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(ProgramDataFolder, 0, nullptr, &folder)) || !folder) {
        // The shell asks for the buffer to be freed whether or not the call succeeded;
        // CoTaskMemFree accepts null.
        CoTaskMemFree(folder);
        return {};
    }
    std::wstring base = std::wstring(folder) + L"\\Microsoft\\User Account Pictures\\";
    CoTaskMemFree(folder);
    // The file without a number in its name stands in as 448, so it is chosen for a wanted size
    // above 192 when it exists.
    std::vector<Candidate> candidates = {{32, base + L"user-32.png"},
                                         {40, base + L"user-40.png"},
                                         {48, base + L"user-48.png"},
                                         {192, base + L"user-192.png"},
                                         {448, base + L"user.png"}};
    return ChoosePicture(candidates, wanted);
}

std::wstring PicturePath(int wanted, bool* fromAccount)
{
    std::wstring path = AccountPicturePath(wanted);
    if (fromAccount)
        *fromAccount = !path.empty();
    if (path.empty())
        path = FallbackPicturePath(wanted);
    return path;
}

namespace {

// Needs COM; every object it makes is released before it returns.
bool DecodeSquareWithCom(const std::wstring& path, int side, std::vector<uint32_t>& pixels)
{
    PlvApp::ComPtr<IWICImagingFactory> factory;
    PlvApp::ComPtr<IWICBitmapSource> frame;
    UINT width = 0, height = 0;
    // The file is the account's, not ours: what it costs is read from its own headers before a decoder
    // (which may decode it whole on opening) sees it, and a large one is kept at a few times the tile.
    if (FAILED(CoCreateInstance(ImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&factory.p))))
        return false;
    PlvPictures::Pixels decoded;
    // Four times the tile, within limits: side 48 gives 192 and is raised to 256, side 100 gives
    // 400, side 2000 gives 8000 and is lowered to 4096.
    const uint32_t keptSide = static_cast<uint32_t>(std::clamp(side * 4, 256, 4096));
    if (!PlvPictures::DecodeFirstFrame(factory.p, path, keptSide, PlvPictures::Channels::PremultipliedBgra, decoded))
        return false;
    frame.p = PlvPictures::SourceOf(std::move(decoded), PlvPictures::Channels::PremultipliedBgra);
    if (!frame || FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return false;
    // The shorter edge sets the square and the rest is cut evenly from both ends: 640 x 480 gives
    // a 480 square starting at x 80, y 0.
    UINT square = width < height ? width : height;
    WICRect cut = {static_cast<INT>((width - square) / 2), static_cast<INT>((height - square) / 2),
                   static_cast<INT>(square), static_cast<INT>(square)};
    std::vector<uint32_t> out(static_cast<size_t>(side) * side);
    PlvApp::ComPtr<IWICBitmapClipper> clipper;
    PlvApp::ComPtr<IWICBitmapScaler> scaler;
    PlvApp::ComPtr<IWICFormatConverter> converter;
    // The stages are chained, each reading from the one before: cut, scale, convert. CopyPixels at
    // the end pulls the pixels through, with rows of side * 4 bytes and no padding. Any failure
    // leaves the caller's vector untouched, since out is swapped in only after success.
    if (FAILED(factory->CreateBitmapClipper(&clipper.p)) || FAILED(clipper->Initialize(frame.p, &cut)) ||
        FAILED(factory->CreateBitmapScaler(&scaler.p)) ||
        FAILED(scaler->Initialize(clipper.p, side, side, WICBitmapInterpolationModeFant)) ||
        FAILED(factory->CreateFormatConverter(&converter.p)) ||
        FAILED(converter->Initialize(scaler.p, GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)) ||
        FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(side) * 4, static_cast<UINT>(out.size() * 4),
                                     reinterpret_cast<BYTE*>(out.data()))))
        return false;
    pixels.swap(out);
    return true;
}

} // namespace

bool DecodeSquare(const std::wstring& path, int side, std::vector<uint32_t>& pixels)
{
    if (side <= 0)
        return false;
    // Callers outside the UI thread (the diagnostic line) may have no apartment yet.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    bool ok = DecodeSquareWithCom(path, side, pixels);
    // CoUninitialize must match each successful call, including S_FALSE for a thread that already
    // had an apartment. A thread in another apartment model makes the call fail; decoding still
    // goes ahead there, but there is nothing to undo.
    if (SUCCEEDED(com))
        CoUninitialize();
    return ok;
}

std::vector<uint32_t> RenderTile(int side, const std::vector<uint32_t>* picture, COLORREF colour)
{
    if (side <= 0)
        return {};
    std::vector<uint32_t> tile(static_cast<size_t>(side) * side, 0);
    // A picture of another size counts as none, which also keeps the index used below within its
    // bounds.
    bool usePicture = picture && picture->size() == tile.size();
    // The middles of four equal strips of a pixel. Used on both axes they give 16 sample points,
    // so n runs from 0 to 16.
    static const double Offsets[] = {0.125, 0.375, 0.625, 0.875};
    double centre = side / 2.0, radius2 = centre * centre;
    for (int y = 0; y < side; y++) {
        for (int x = 0; x < side; x++) {
            unsigned n = 0;
            for (double oy : Offsets) {
                for (double ox : Offsets) {
                    double dx = x + ox - centre, dy = y + oy - centre;
                    if (dx * dx + dy * dy <= radius2)
                        n++;
                }
            }
            // The tile starts as zeros, so skipped pixels stay transparent. With side 32 the
            // sample of pixel (0, 0) nearest the centre is 15.125 away on each axis; 457.5 is
            // above 256, so n is 0.
            if (n == 0)
                continue;
            size_t at = static_cast<size_t>(y) * side + x;
            uint32_t b, g, r, a;
            if (usePicture) {
                uint32_t p = (*picture)[at];
                // Multiplying by n and shifting by 4 scales by n / 16: 255 stays 255 at n = 16 and
                // becomes 127 at n = 8. Alpha and colours are scaled alike, which keeps the pixel
                // premultiplied.
                b = ((p & 0xFF) * n) >> 4;
                g = (((p >> 8) & 0xFF) * n) >> 4;
                r = (((p >> 16) & 0xFF) * n) >> 4;
                a = (((p >> 24) & 0xFF) * n) >> 4;
            } else {
                b = (GetBValue(colour) * n) >> 4;
                g = (GetGValue(colour) * n) >> 4;
                r = (GetRValue(colour) * n) >> 4;
                a = (255u * n) >> 4;
            }
            tile[at] = b | (g << 8) | (r << 16) | (a << 24);
        }
    }
    return tile;
}

namespace {

// The one picture decoded off the UI thread: for which file and side, and whether its decode ended.
// Never destroyed: a decode is never waited for, and may end while the process ends.
struct Decoded {
    // Held for each access to the other fields. Path and side say whose result this is; pixels
    // count only when both ended and decoded are true.
    PlvSync::Lock lock;
    std::wstring path;
    int side = 0;
    bool ended = false;
    bool decoded = false;
    std::vector<uint32_t> pixels;
};
Decoded& DecodedTile()
{
    static Decoded* const decoded = new Decoded;
    return *decoded;
}

HBITMAP TileOf(int side, const std::vector<uint32_t>* picture, COLORREF colour)
{
    void* bits = nullptr;
    HBITMAP bitmap = PlvApp::NewDib(side, side, &bits);
    if (!bitmap)
        return nullptr;
    std::vector<uint32_t> tile = RenderTile(side, picture, colour);
    // The rows can be copied in one block because a 32-bit row needs no padding and the tile is
    // top-down like the section.
    std::memcpy(bits, tile.data(), tile.size() * sizeof(uint32_t));
    GdiFlush();
    return bitmap;
}

// Holds its own copy of what the thread needs, so nothing in it depends on the caller's locals.
struct TileJob {
    std::wstring path;
    int side = 0;
    HWND window = nullptr;
    UINT message = 0;
};

DWORD WINAPI DecodeTile(void* parameter)
{
    // The thread owns the job from here, so each return frees it.
    std::unique_ptr<TileJob> job(static_cast<TileJob*>(parameter));
    std::vector<uint32_t> pixels;
    // Decoded before the lock is taken, so TileBitmap is not held up on the UI thread meanwhile.
    const bool decoded = DecodeSquare(job->path, job->side, pixels);
    {
        Decoded& decodedTile = DecodedTile();
        std::lock_guard<PlvSync::Lock> hold(decodedTile.lock);
        // A newer request (another side or file) has the record now: this one is dropped.
        if (decodedTile.path != job->path || decodedTile.side != job->side)
            return 0;
        // Set after a failed decode too: later calls for the same file and side then get the disc
        // without starting another thread. The message is posted after the lock is released, when
        // the record is already complete.
        decodedTile.ended = true;
        decodedTile.decoded = decoded;
        decodedTile.pixels.swap(pixels);
    }
    (void)PlvPayloads::PostCommand(job->window, job->message);
    return 0;
}

} // namespace

HBITMAP TileBitmap(int side, COLORREF colour, HWND window, UINT message)
{
    if (side <= 0)
        return nullptr;
    const std::wstring path = PicturePath(side);
    if (path.empty())
        return TileOf(side, nullptr, colour);
    Decoded& decodedTile = DecodedTile();
    {
        std::lock_guard<PlvSync::Lock> hold(decodedTile.lock);
        if (decodedTile.path == path && decodedTile.side == side) {
            // A decode for this tile is under way, so no second thread is started.
            if (!decodedTile.ended)
                return TileOf(side, nullptr, colour);
            // The lock stays held while the tile is drawn, because TileOf reads the shared pixels
            // directly.
            return TileOf(side, decodedTile.decoded ? &decodedTile.pixels : nullptr, colour);
        }
        // The record is claimed before the thread starts. DecodeTile compares its job with it at
        // the end, and would drop its own result if the claim came later.
        decodedTile.path = path;
        decodedTile.side = side;
        decodedTile.ended = decodedTile.decoded = false;
        decodedTile.pixels.clear();
    }
    auto job = std::make_unique<TileJob>(TileJob{path, side, window, message});
    if (HANDLE thread = CreateThread(nullptr, 0, DecodeTile, job.get(), 0, nullptr)) {
        // Given up only once the thread exists; if CreateThread fails, the unique_ptr still frees
        // the job. The thread may already have deleted it here, so job must not be read any more.
        // Closing the handle does not stop the thread.
        job.release();
        CloseHandle(thread);
        return TileOf(side, nullptr, colour);
    }
    // Without a thread the picture is decoded here, as it always was.
    std::vector<uint32_t> pixels;
    const bool decoded = DecodeSquare(path, side, pixels);
    // No check of path and side is needed here: only this function changes them, on the UI thread,
    // and an older thread with another key drops its result.
    std::lock_guard<PlvSync::Lock> hold(decodedTile.lock);
    decodedTile.ended = true;
    decodedTile.decoded = decoded;
    decodedTile.pixels = pixels;
    return TileOf(side, decoded ? &pixels : nullptr, colour);
}

// Neither reads nor fills the shared record, so each call decodes the file again.
HBITMAP PictureBitmap(int side, COLORREF colour)
{
    if (side <= 0)
        return nullptr;
    std::vector<uint32_t> picture;
    std::wstring path = PicturePath(side);
    bool decoded = !path.empty() && DecodeSquare(path, side, picture);
    return TileOf(side, decoded ? &picture : nullptr, colour);
}

} // namespace PlvUserTile
