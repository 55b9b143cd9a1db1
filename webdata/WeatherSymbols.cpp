#include "webdata/Weather.h"

#include "base/Handles.h"
#include "base/Pictures.h"
#include "base/Sync.h"

#include <wincodec.h>

#include <algorithm>
#include <map>

namespace PlvWeather {

namespace {

// Windows 10's best scaler; the cross compiler's headers stop at Fant.
constexpr WICBitmapInterpolationMode HighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// "code|side" to the picture at that side; a null handle remembers a picture that could not be loaded.
struct SymbolCache {
    std::map<std::wstring, HBITMAP> bitmaps;
    PlvSync::Lock lock;
};

SymbolCache& Symbols()
{
    // Never destroyed: a pane on another thread may still free it while the process exits.
    static SymbolCache* const cache = new SymbolCache();
    return *cache;
}

HBITMAP LoadSymbol(const std::wstring& code, int side)
{
    const std::wstring path = SymbolsFolder() + L"\\" + code + L".png";
    PlvApp::ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory.p))))
        return nullptr;
    // The folder lies beside the program, where anyone who can write there can put any picture.
    PlvApp::ComPtr<IWICBitmapSource> frame;
    PlvApp::ComPtr<IWICBitmapScaler> scaler;
    PlvPictures::Pixels decoded;
    const uint32_t keptSide = static_cast<uint32_t>(std::clamp(side * 4, 256, 4096));
    if (!PlvPictures::DecodeFirstFrame(factory.p, path, keptSide, PlvPictures::Channels::PremultipliedBgra, decoded))
        return nullptr;
    frame.p = PlvPictures::SourceOf(std::move(decoded), PlvPictures::Channels::PremultipliedBgra);
    if (!frame || FAILED(factory->CreateBitmapScaler(&scaler.p)) ||
        FAILED(scaler->Initialize(frame.p, side, side, HighQualityCubic)))
        return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = PlvApp::NewDib(side, side, &bits);
    if (!bitmap)
        return nullptr;
    if (FAILED(scaler->CopyPixels(nullptr, side * 4, side * side * 4, static_cast<BYTE*>(bits)))) {
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

} // namespace

std::wstring SymbolsFolder()
{
    return ProgramFolder() + L"\\Weather\\symbols";
}

bool IsSymbolCode(const std::wstring& code)
{
    if (code.empty() || code.size() > 64)
        return false;
    for (wchar_t c : code) {
        if (!((c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return false;
    }
    return true;
}

bool DrawSymbol(HDC dc, const std::wstring& code, const RECT& rect)
{
    // The code comes from a downloaded document: only a plain name may become a file name.
    if (!IsSymbolCode(code))
        return false;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int side = width < height ? width : height;
    if (side <= 2)
        return false;
    const std::wstring key = code + L"|" + std::to_wstring(side);
    HBITMAP bitmap = nullptr;
    {
        SymbolCache& cache = Symbols();
        std::lock_guard<PlvSync::Lock> lock(cache.lock);
        const auto found = cache.bitmaps.find(key);
        if (found != cache.bitmaps.end()) {
            bitmap = found->second;
        } else {
            bitmap = LoadSymbol(code, side);
            cache.bitmaps[key] = bitmap;
        }
    }
    if (!bitmap)
        return false;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return false;
    HGDIOBJ old = SelectObject(memory, bitmap);
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL painted = AlphaBlend(dc, rect.left + (width - side) / 2, rect.top + (height - side) / 2, side, side,
                                    memory, 0, 0, side, side, blend);
    SelectObject(memory, old);
    DeleteDC(memory);
    return painted != FALSE;
}

void FreeSymbols()
{
    SymbolCache& cache = Symbols();
    std::lock_guard<PlvSync::Lock> lock(cache.lock);
    for (auto& entry : cache.bitmaps) {
        if (entry.second)
            DeleteObject(entry.second);
    }
    cache.bitmaps.clear();
}

} // namespace PlvWeather
