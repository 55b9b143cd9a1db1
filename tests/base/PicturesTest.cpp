#include "base/Pictures.h"

#include "base/Log.h"

#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <wincodec.h>

#include <cstring>

using namespace PlvTestSupport;
using PlvPictures::Format;

namespace {

// A bitmap info header of the given size fields, as an icon entry or a bitmap file holds it.
std::string InfoHeader(int32_t width, int32_t height)
{
    return LittleEndian(40, 4) + LittleEndian(static_cast<uint32_t>(width), 4) +
           LittleEndian(static_cast<uint32_t>(height), 4) + LittleEndian(1, 2) + LittleEndian(32, 2) +
           std::string(24, '\0');
}

std::string BitmapFile(const std::string& info)
{
    return "BM" + LittleEndian(static_cast<uint32_t>(14 + info.size()), 4) + std::string(4, '\0') +
           LittleEndian(static_cast<uint32_t>(14 + info.size()), 4) + info;
}

std::string Gif(uint16_t canvasWidth, uint16_t canvasHeight, const std::string& blocks)
{
    return "GIF89a" + LittleEndian(canvasWidth, 2) + LittleEndian(canvasHeight, 2) + std::string("\x00\x00\x00", 3) +
           blocks + ";";
}

std::string GifFrame(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    return "," + LittleEndian(left, 2) + LittleEndian(top, 2) + LittleEndian(width, 2) + LittleEndian(height, 2) +
           std::string("\x00\x02\x02\x44\x01\x00", 6);
}

// A little-endian TIFF of directories, each given as (width, height, type of both: 3 short, 4 long),
// a height of 0 leaving the height out; last points the final directory at another offset.
std::string Tiff(const std::vector<std::pair<uint32_t, uint32_t>>& frames, uint16_t type, uint32_t last = 0)
{
    std::string out = "II*" + std::string(1, '\0') + LittleEndian(8, 4);
    for (size_t i = 0; i < frames.size(); i++) {
        const uint32_t start = static_cast<uint32_t>(out.size());
        const int entries = frames[i].second ? 2 : 1;
        out += LittleEndian(entries, 2);
        out += LittleEndian(256, 2) + LittleEndian(type, 2) + LittleEndian(1, 4) + LittleEndian(frames[i].first, 4);
        if (frames[i].second)
            out += LittleEndian(257, 2) + LittleEndian(type, 2) + LittleEndian(1, 4) + LittleEndian(frames[i].second, 4);
        const uint32_t next = i + 1 < frames.size() ? start + 2 + 12 * entries + 4 : last;
        out += LittleEndian(next, 4);
    }
    return out;
}

// A PNG header of any depth and colour type, with one tiny compressed row: what a decoder sets out to hold.
std::string PngHeader(uint32_t width, uint32_t height, char depth, char colourType)
{
    const std::string header = BigEndian(width, 4) + BigEndian(height, 4) + std::string(1, depth) +
                               std::string(1, colourType) + std::string(3, '\0');
    const std::string row("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9);
    return PngSignature + PngChunk("IHDR", header) + PngChunk("IDAT", row) + PngChunk("IEND", "");
}

// Writes the bytes with zeros after them up to size (decoders and the shell stop at a picture's or a
// program's own end), then gives the file the times; false when anything failed.
bool WriteWithTimes(const std::wstring& path, std::string bytes, size_t size, const FILETIME* times)
{
    if (bytes.size() > size)
        return false;
    bytes.resize(size, '\0');
    if (!WriteBytes(path, bytes))
        return false;
    if (!times)
        return true;
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool set = SetFileTime(file, &times[0], &times[1], &times[2]) != FALSE;
    CloseHandle(file);
    return set;
}

bool Times(const std::wstring& path, FILETIME* times, uint64_t& size)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    times[0] = data.ftCreationTime;
    times[1] = data.ftLastAccessTime;
    times[2] = data.ftLastWriteTime;
    size = static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    return true;
}

struct ComScope {
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ComScope()
    {
        if (SUCCEEDED(com))
            CoUninitialize();
    }
};

IWICImagingFactory* Factory()
{
    IWICImagingFactory* factory = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return nullptr;
    return factory;
}

bool Peek(const std::string& bytes, PlvPictures::Header& header)
{
    return PlvPictures::PeekSize(
        [&bytes](uint64_t offset, void* out, size_t count) -> size_t {
            if (offset >= bytes.size())
                return 0;
            const size_t got = std::min<size_t>(count, bytes.size() - offset);
            std::memcpy(out, bytes.data() + offset, got);
            return got;
        },
        header);
}

TEST(PictureSizes, EachContainerGivesItsLargestFrameFromItsHeadersAlone)
{
    const std::string soi("\xFF\xD8", 2);
    const std::string sof = "\xFF\xC0" + BigEndian(17, 2) + std::string("\x08", 1) + BigEndian(48, 2) + BigEndian(64, 2);
    const std::string app = "\xFF\xE0" + BigEndian(16, 2) + std::string(14, 'j');
    const std::string png = HeaderOnlyPng(300, 200);
    const std::string mask(64, '\0');
    const std::string bigTiff = std::string("II+\0\x08\0\0\0", 8) + LittleEndian(16, 4) + LittleEndian(0, 4) +
                                LittleEndian(2, 4) + LittleEndian(0, 4) + LittleEndian(256, 2) + LittleEndian(16, 2) +
                                LittleEndian(1, 4) + LittleEndian(0, 4) + LittleEndian(70000, 4) + LittleEndian(0, 4) +
                                LittleEndian(257, 2) + LittleEndian(16, 2) + LittleEndian(1, 4) + LittleEndian(0, 4) +
                                LittleEndian(10, 4) + LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(0, 4);
    struct {
        const char* what;
        std::string bytes;
        Format format;
        bool known;
        uint32_t width, height;
    } cases[] = {
        {"jpeg", soi + app + sof + std::string(12, '\0'), Format::Jpeg, true, 64, 48},
        {"jpeg with fill bytes", soi + "\xFF\xFF" + sof, Format::Jpeg, true, 64, 48},
        {"jpeg with a stray byte before its frame", soi + app + std::string(1, '\0') + sof, Format::Jpeg, true, 64, 48},
        {"jpeg with stray bytes and a stuffed zero", soi + app + "abc\xFF" + std::string(1, '\0') + "x" + sof,
         Format::Jpeg, true, 64, 48},
        {"jpeg with restart markers", soi + "\xFF\xD0\xFF\x01" + sof, Format::Jpeg, true, 64, 48},
        {"progressive jpeg", soi + "\xFF\xC2" + sof.substr(2), Format::Jpeg, true, 64, 48},
        {"jpeg cut inside its frame header", soi + sof.substr(0, 7), Format::Jpeg, false, 0, 0},
        {"jpeg cut inside a segment", soi + app.substr(0, 9), Format::Jpeg, false, 0, 0},
        {"jpeg with a scan before any frame", soi + "\xFF\xDA" + BigEndian(2, 2) + sof, Format::Jpeg, false, 0, 0},
        {"jpeg of height 0", soi + "\xFF\xC0" + BigEndian(17, 2) + std::string("\x08\x00\x00", 3) + BigEndian(64, 2),
         Format::Jpeg, false, 0, 0},
        {"png", HeaderOnlyPng(30000, 30000), Format::Png, true, 30000, 30000},
        {"png without its header chunk", PngSignature + PngChunk("IEND", ""), Format::Png, false, 0, 0},
        {"png cut in its header", HeaderOnlyPng(30, 30).substr(0, 20), Format::Png, false, 0, 0},
        {"png of width 0", HeaderOnlyPng(0, 30), Format::Png, false, 0, 0},
        {"icon of two pngs", IconHolding({HeaderOnlyPng(32, 32), png}), Format::Icon, true, 300, 200},
        {"icon of a bitmap entry", IconHolding({InfoHeader(48, 96) + mask}), Format::Icon, true, 48, 48},
        {"icon whose large png comes last", IconHolding({InfoHeader(16, 32), HeaderOnlyPng(30000, 30000)}), Format::Icon,
         true, 30000, 30000},
        {"cursor", IconHolding({png}, 2), Format::Icon, true, 300, 200},
        {"icon whose entry lies past its end", IconHolding({png}).substr(0, 30), Format::Icon, false, 0, 0},
        {"icon of no entries", IconHolding({}), Format::Icon, false, 0, 0},
        {"icon entry of an unknown header", IconHolding({LittleEndian(20, 4) + std::string(40, '\0')}), Format::Icon,
         false, 0, 0},
        {"bitmap, rows from the top", BitmapFile(InfoHeader(640, -480)), Format::Bitmap, true, 640, 480},
        {"bitmap of the old header", BitmapFile(LittleEndian(12, 4) + LittleEndian(20, 2) + LittleEndian(10, 2) +
                                                LittleEndian(1, 2) + LittleEndian(24, 2)),
         Format::Bitmap, true, 20, 10},
        {"bitmap of width 0", BitmapFile(InfoHeader(0, 10)), Format::Bitmap, false, 0, 0},
        {"bitmap cut in its header", BitmapFile(InfoHeader(8, 8)).substr(0, 20), Format::Bitmap, false, 0, 0},
        {"gif", Gif(10, 10, GifFrame(0, 0, 5, 5)), Format::Gif, true, 10, 10},
        {"gif whose second frame reaches past its canvas",
         Gif(1, 1, "!\xF9\x04" + std::string(4, '\0') + std::string(1, '\0') + GifFrame(0, 0, 1, 1) +
                       GifFrame(100, 100, 65535, 65535)),
         Format::Gif, true, 65635, 65635},
        {"gif cut in its header", Gif(10, 10, "").substr(0, 9), Format::Gif, false, 0, 0},
        {"tiff", Tiff({{100, 50}}, 3), Format::Tiff, true, 100, 50},
        {"tiff whose second frame is larger", Tiff({{100, 50}, {30000, 30000}}, 4), Format::Tiff, true, 30000, 30000},
        {"big tiff", bigTiff, Format::Tiff, true, 70000, 10},
        {"tiff whose directories loop", Tiff({{100, 50}}, 3, 8), Format::Tiff, false, 0, 0},
        {"tiff without a height", Tiff({{100, 0}}, 3), Format::Tiff, false, 0, 0},
        {"a DOS program", "MZ" + std::string(100, '\0'), Format::Program, true, 0, 0},
        {"a program of the older kind", "MZ" + std::string(58, '\0') + LittleEndian(64, 4) + "NE" + std::string(100, '\0'),
         Format::Program, false, 0, 0},
        {"a program whose icon is a huge png", ProgramWithIcon(HeaderOnlyPng(12000, 12000)), Format::Program, true,
         12000, 12000},
        {"a program whose icon is a bitmap", ProgramWithIcon(InfoHeader(48, 96) + mask), Format::Program, true, 48, 48},
        {"empty", "", Format::Unknown, false, 0, 0},
    };
    for (const auto& c : cases) {
        PlvPictures::Header header;
        header.width = 7;
        EXPECT_EQ(Peek(c.bytes, header), c.known) << c.what;
        EXPECT_EQ(header.format, c.format) << c.what;
        EXPECT_EQ(header.width, c.width) << c.what;
        EXPECT_EQ(header.height, c.height) << c.what;
    }
}

// The decoders' rule and the shell's: no picture is given to a decoder unless its size is known and
// within the limit; the shell may read a file that names no picture at all (a program), never an icon
// file it would have to decode past the limit.
TEST(PictureSizes, DecodersAndTheShellAreGivenOnlyPicturesWithinTheLimit)
{
    TempFolder folder;
    struct {
        const wchar_t* name;
        std::string bytes;
        bool decode, icons;
    } cases[] = {
        // Held at its own depth with its copy kept at 4096 a side at 4 bytes a pixel: 90 MiB and 64 MiB.
        {L"at-working-limit.png", HeaderOnlyPng(5600, 5600), true, true},
        {L"past-working-limit.png", HeaderOnlyPng(5792, 5792), false, true},
        // 8 MiB at its own depth, its copy reduced as it is read: no whole copy at 4 bytes a pixel.
        {L"one-bit.png", ZeroPng(8192, 8192, 1, 0), true, true},
        {L"past-limit.png", HeaderOnlyPng(8193, 8192), false, false},
        {L"small.ico", IconHolding({HeaderOnlyPng(32, 32)}), true, true},
        {L"huge-inside.ico", IconHolding({HeaderOnlyPng(32, 32), HeaderOnlyPng(30000, 30000)}), false, false},
        {L"huge-inside.exe", IconHolding({HeaderOnlyPng(30000, 30000)}), false, false},
        {L"cut.ico", IconHolding({HeaderOnlyPng(32, 32)}).substr(0, 30), false, false},
        {L"program.exe", "MZ" + std::string(200, '\0'), false, true},
        {L"aux.ico", IconHolding({HeaderOnlyPng(30000, 30000)}), false, false},
        // A program's or library's icons are measured before the shell extracts one.
        {L"huge-icon.exe", ProgramWithIcon(HeaderOnlyPng(12000, 12000)), false, false},
        {L"huge-icon.dll", ProgramWithIcon(HeaderOnlyPng(8193, 8192)), false, false},
        {L"small-icon.exe", ProgramWithIcon(HeaderOnlyPng(256, 256)), false, true},
        // Icons are drawn at most 256 pixels wide: one of 1024 x 1024 is the most the shell may decode.
        {L"large-icon.exe", ProgramWithIcon(HeaderOnlyPng(1024, 1024)), false, true},
        {L"icon-at-pixel-limit.exe", ProgramWithIcon(ZeroPng(8192, 8192, 1, 0)), false, false},
        {L"icon-past-icon-limit.dll", ProgramWithIcon(HeaderOnlyPng(1025, 1024)), false, false},
        {L"icon-file-past-icon-limit.ico", IconHolding({HeaderOnlyPng(32, 32), HeaderOnlyPng(2048, 2048)}), true,
         false},
        {L"older-kind.exe", "MZ" + std::string(58, '\0') + LittleEndian(64, 4) + "NE" + std::string(100, '\0'), false, false},
        // Within each frame's limit, more than a decoder may hold at once.
        {L"twelve-frames.gif", ConstantGif(8192, 8192, 12), false, false},
        {L"sixteen-bit.png", ZeroPng(8192, 8192, 16, 6), false, false},
        // Within the limits for the shell, past the working limit of a picture that is only painted.
        {L"eight-bit.png", HeaderOnlyPng(8192, 8192), false, true},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder.Path() + L"\\" + c.name;
        ASSERT_TRUE(WriteBytes(L"\\\\?\\" + path, c.bytes)) << Printable(path);
        const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
        EXPECT_EQ(PlvPictures::MayDecode(path, 4096), c.decode) << Printable(path);
        EXPECT_EQ(PlvPictures::MayExtractIcons(path), c.icons) << Printable(path);
        const std::string log = ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
        EXPECT_EQ(log.find("picture refused: " + PlvLog::Utf8(path)) != std::string::npos, !c.decode || !c.icons)
            << Printable(path) << log;
    }
    // The shell opens a device path or a device's name by its plain path: the device.
    EXPECT_FALSE(PlvPictures::MayExtractIcons(L"\\\\.\\COM1"));
    EXPECT_FALSE(PlvPictures::MayExtractIcons(folder.Path() + L"\\aux.ico"));
    const std::wstring missing = folder.Path() + L"\\missing.png";
    EXPECT_FALSE(PlvPictures::MayDecode(missing, 4096));
    EXPECT_TRUE(PlvPictures::MayExtractIcons(missing));
    PlvPictures::Header header;
    EXPECT_TRUE(PlvPictures::ReadSize(folder.Path() + L"\\huge-inside.ico", header));
    EXPECT_EQ(header.format, Format::Icon);
    EXPECT_EQ(header.width, 30000u);
}

// What a decoder holds of each: every frame, each at its own depth; a program's largest icon.
TEST(PictureSizes, EachContainerCountsWhatItsDecoderHolds)
{
    const std::string sof = "\xFF\xC0" + BigEndian(17, 2) + std::string("\x08", 1) + BigEndian(48, 2) + BigEndian(64, 2);
    struct {
        const char* what;
        std::string bytes;
        uint32_t frames;
        uint64_t held;
    } cases[] = {
        {"rgba png of 16 bits a sample", ZeroPng(100, 10, 16, 6), 1, 100 * 10 * 8},
        {"grey png of 1 bit", ZeroPng(100, 10, 1, 0), 1, 125},
        {"jpeg of three components", "\xFF\xD8" + sof + "\x03" + std::string(12, '\0'), 1, 64 * 48 * 3},
        // Its decoder keeps every coefficient, 16 bits a sample, besides the picture.
        {"progressive jpeg", "\xFF\xD8\xFF\xC2" + sof.substr(2) + "\x03" + std::string(12, '\0'), 1, 64 * 48 * 3 * 3},
        {"grey jpeg", "\xFF\xD8" + sof + "\x01" + std::string(12, '\0'), 1, 64 * 48},
        {"gif of twelve frames", ConstantGif(300, 200, 12), 12, 12 * 300 * 200},
        {"icon of two pngs", IconHolding({HeaderOnlyPng(32, 32), HeaderOnlyPng(300, 200)}), 2, (32 * 32 + 300 * 200) * 4},
        {"bitmap of 24 bits", BitmapFile(InfoHeader(640, -480).replace(14, 2, LittleEndian(24, 2))), 1, 640 * 480 * 3},
        {"program with a huge icon", ProgramWithIcon(HeaderOnlyPng(12000, 12000)), 1, 12000ULL * 12000 * 4},
        {"program without icons", "MZ" + std::string(100, '\0'), 0, 0},
    };
    for (const auto& c : cases) {
        PlvPictures::Header header;
        EXPECT_TRUE(Peek(c.bytes, header)) << c.what;
        EXPECT_EQ(header.frames, c.frames) << c.what;
        EXPECT_EQ(header.bytes, c.held) << c.what;
        EXPECT_EQ(header.coefficients, std::string(c.what) == "progressive jpeg" ? 64 * 48 * 3 * 2u : 0u) << c.what;
    }
}

// What the decoders may be handed: whole when what the decode holds (the decoder's frames, the copy kept
// at 4 bytes a pixel and at most the kept side, the rows read at a time) is within the working limit; a
// larger JPEG at a reduced scale and content the headers do not tell to the decoder's own question only
// where decoders do not decode whole when they open a file (Windows'); everything else refused.
TEST(PictureSizes, TheDecisionCountsWhatTheDecodeHolds)
{
    using PlvPictures::Decision;
    auto header = [](Format format, uint32_t width, uint32_t height, uint32_t frames, uint64_t bytesEach) {
        PlvPictures::Header made;
        made.format = format;
        made.width = width;
        made.height = height;
        made.frames = frames;
        made.bytes = bytesEach * frames;
        return made;
    };
    auto progressive = [&](uint32_t width, uint32_t height) {
        PlvPictures::Header made = header(Format::Jpeg, width, height, 1, 3ULL * width * height);
        made.coefficients = 6ULL * width * height;
        made.bytes += made.coefficients;
        return made;
    };
    const uint64_t mega = 1ULL << 20;
    struct {
        const char* what;
        bool known;
        PlvPictures::Header header;
        uint32_t keptSide;
        Decision whole, lazy;
    } cases[] = {
        {"24-megapixel photograph", true, header(Format::Jpeg, 6000, 4000, 1, 72000000), 4096, Decision::Decode,
         Decision::Decode},
        {"24-megapixel progressive photograph", true, progressive(6000, 4000), 4096, Decision::Refuse,
         Decision::DecodeReduced},
        {"8192x8192 photograph", true, header(Format::Jpeg, 8192, 8192, 1, 192 * mega), 4096, Decision::Refuse,
         Decision::DecodeReduced},
        {"16384x16384 photograph", true, header(Format::Jpeg, 16384, 16384, 1, 768 * mega), 4096, Decision::Refuse,
         Decision::DecodeReduced},
        {"past 256 megapixels", true, header(Format::Jpeg, 16385, 16384, 1, 768 * mega), 4096, Decision::Refuse,
         Decision::Refuse},
        {"1-bit 8192x8192 png", true, header(Format::Png, 8192, 8192, 1, 8 * mega), 4096, Decision::Decode,
         Decision::Decode},
        {"grey 8192x8192 png", true, header(Format::Png, 8192, 8192, 1, 64 * mega), 4096, Decision::Decode,
         Decision::Decode},
        {"8192x8192 gif", true, header(Format::Gif, 8192, 8192, 1, 64 * mega), 4096, Decision::Decode,
         Decision::Decode},
        {"colour 8192x8192 png", true, header(Format::Png, 8192, 8192, 1, 192 * mega), 4096, Decision::Refuse,
         Decision::Refuse},
        // Within the limit at its own depth, past it with its copy: only a small copy fits.
        {"colour 5792x5792 png kept at 4096", true, header(Format::Png, 5792, 5792, 1, 96 * mega), 4096,
         Decision::Refuse, Decision::Refuse},
        {"colour 5792x5792 png kept at 256", true, header(Format::Png, 5792, 5792, 1, 96 * mega), 256,
         Decision::Decode, Decision::Decode},
        {"16-bit png", true, header(Format::Png, 8192, 8192, 1, 512 * mega), 4096, Decision::Refuse, Decision::Refuse},
        {"gif of twelve frames", true, header(Format::Gif, 8192, 8192, 12, 64 * mega), 4096, Decision::Refuse,
         Decision::Refuse},
        {"gif of three small frames", true, header(Format::Gif, 2048, 2048, 3, 4 * mega), 4096, Decision::Decode,
         Decision::Decode},
        {"content the headers do not tell", false, header(Format::Unknown, 0, 0, 0, 0), 4096, Decision::Refuse,
         Decision::AskDecoder},
        {"a jpeg cut short", false, header(Format::Jpeg, 0, 0, 0, 0), 4096, Decision::Refuse, Decision::Refuse},
        {"a program", true, header(Format::Program, 32, 32, 1, 4096), 4096, Decision::Refuse, Decision::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlvPictures::Decide(c.known, c.header, true, c.keptSide), c.whole) << c.what;
        EXPECT_EQ(PlvPictures::Decide(c.known, c.header, false, c.keptSide), c.lazy) << c.what;
    }
    // The copy is kept at most the kept side, at 4 bytes a pixel, beside the decoder's own bytes.
    const PlvPictures::Header large = header(Format::Png, 8192, 4096, 1, mega);
    const PlvPictures::Header small = header(Format::Png, 100, 100, 1, 0);
    EXPECT_EQ(PlvPictures::PaintedBytes(large, 4096) - PlvPictures::PaintedBytes(small, 4096),
              mega + 4096ULL * 2048 * 4 - 100 * 100 * 4);
    EXPECT_EQ(PlvPictures::PaintedBytes(large, 256) - PlvPictures::PaintedBytes(small, 4096),
              mega + 256ULL * 128 * 4 - 100 * 100 * 4);
}

// A file swapped for another of the same size and times, as a copy that keeps the times makes it: what
// the decoders and the shell are then handed is measured from the bytes they read now, never answered
// from an earlier look at the same path.
TEST(PictureSizes, AFileSwappedUnderTheSameSizeAndTimeIsMeasuredAgain)
{
    ComScope com;
    IWICImagingFactory* made = Factory();
    ASSERT_NE(made, nullptr);
    TempFolder folder;
    const std::wstring red = folder.Path() + L"\\red.png", blue = folder.Path() + L"\\blue.png";
    ASSERT_TRUE(WritePicture(red, 16, 16, [](int, int) { return 0xFF0000u; }));
    ASSERT_TRUE(WritePicture(blue, 16, 16, [](int, int) { return 0x0000FFu; }));
    struct {
        const wchar_t* name;
        std::string first, second;
        bool decoded;   // the second, by a decoder; else its refusal is in the log
        DWORD colour;   // of the second's first pixel, when decoded
    } pictures[] = {
        {L"one-bit then sixteen-bit.png", ZeroPng(64, 64, 1, 0), PngHeader(8192, 8192, 16, 6), false, 0},
        {L"red then blue.png", ReadFileBytes(red), ReadFileBytes(blue), true, 0x0000FF},
    };
    for (const auto& c : pictures) {
        SCOPED_TRACE(Printable(c.name));
        const std::wstring path = folder.Path() + L"\\" + c.name;
        const size_t size = std::max(c.first.size(), c.second.size());
        ASSERT_TRUE(WriteWithTimes(path, c.first, size, nullptr));
        FILETIME times[3];
        uint64_t before = 0, after = 0;
        ASSERT_TRUE(Times(path, times, before));
        PlvPictures::Pixels pixels;
        ASSERT_TRUE(PlvPictures::DecodeFirstFrame(made, path, 4096, PlvPictures::Channels::Bgr, pixels));
        ASSERT_TRUE(WriteWithTimes(path, c.second, size, times));
        FILETIME now[3];
        ASSERT_TRUE(Times(path, now, after));
        ASSERT_EQ(after, before);
        ASSERT_EQ(CompareFileTime(&now[2], &times[2]), 0);
        const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
        EXPECT_EQ(PlvPictures::DecodeFirstFrame(made, path, 4096, PlvPictures::Channels::Bgr, pixels), c.decoded);
        const std::string log = ReadFileBytes(PlvLog::LogPath(false)).substr(logStart);
        if (c.decoded) {
            ASSERT_EQ(pixels.bytes.size(), 16u * 16 * 4);
            EXPECT_EQ(pixels.bytes[0] | pixels.bytes[1] << 8 | pixels.bytes[2] << 16, c.colour);
        } else {
            EXPECT_NE(log.find("picture refused: " + PlvLog::Utf8(path) + " is 8192x8192 in 1 frames"),
                      std::string::npos)
                << log;
        }
    }
    made->Release();

    // A program whose icon was measured small, then one of the same size and times whose icon is huge.
    const std::wstring program = folder.Path() + L"\\swapped.exe";
    const std::string small = ProgramWithIcon(HeaderOnlyPng(32, 32)), huge = ProgramWithIcon(HeaderOnlyPng(8192, 8192));
    const size_t size = std::max(small.size(), huge.size());
    ASSERT_TRUE(WriteWithTimes(program, small, size, nullptr));
    FILETIME times[3];
    uint64_t before = 0, after = 0;
    ASSERT_TRUE(Times(program, times, before));
    EXPECT_TRUE(PlvPictures::MayExtractIcons(program));
    ASSERT_TRUE(WriteWithTimes(program, huge, size, times));
    ASSERT_TRUE(Times(program, times, after));
    ASSERT_EQ(after, before);
    EXPECT_FALSE(PlvPictures::MayExtractIcons(program));
}

// The file measured for the shell stays held until the shell has read it: no other program writes it or
// renames another file in its place meanwhile; then it is free again.
TEST(PictureSizes, TheFileMeasuredForTheShellIsHeldUntilItIsReleased)
{
    TempFolder folder;
    const std::wstring program = folder.Path() + L"\\held.exe", other = folder.Path() + L"\\other.exe";
    ASSERT_TRUE(WriteBytes(program, ProgramWithIcon(HeaderOnlyPng(32, 32))));
    ASSERT_TRUE(WriteBytes(other, ProgramWithIcon(HeaderOnlyPng(8192, 8192))));
    auto writable = [&] {
        HANDLE file = CreateFileW(program.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        const DWORD error = GetLastError();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return file != INVALID_HANDLE_VALUE ? ERROR_SUCCESS : error;
    };
    {
        PlvPictures::IconHold hold;
        ASSERT_TRUE(PlvPictures::MayExtractIcons(program, &hold));
        ASSERT_TRUE(hold.file);
        EXPECT_EQ(writable(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(MoveFileExW(other.c_str(), program.c_str(), MOVEFILE_REPLACE_EXISTING));
        // The shell's own read of the file is not in the way.
        EXPECT_EQ(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u);
    }
    EXPECT_EQ(writable(), static_cast<DWORD>(ERROR_SUCCESS));
    // A file another program is writing is not handed to the shell at all, and named in the log.
    const std::wstring written = folder.Path() + L"\\written.exe";
    ASSERT_TRUE(WriteBytes(written, ProgramWithIcon(HeaderOnlyPng(32, 32))));
    HANDLE writing = CreateFileW(written.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writing, INVALID_HANDLE_VALUE);
    const size_t logStart = ReadFileBytes(PlvLog::LogPath(false)).size();
    EXPECT_FALSE(PlvPictures::MayExtractIcons(written));
    CloseHandle(writing);
    EXPECT_NE(ReadFileBytes(PlvLog::LogPath(false)).substr(logStart).find("picture refused: " + PlvLog::Utf8(written) +
                                                                          " is being written by another program"),
              std::string::npos);
    EXPECT_TRUE(PlvPictures::MayExtractIcons(written));
}

// A picture larger than the kept side is reduced as it is read: each kept pixel is the mean of the pixels
// it covers, rounded; a smaller one is copied as it is; premultiplied channels keep alpha with the colour.
TEST(PictureSizes, APictureIsKeptAtMostItsSideAsTheMeanOfThePixelsItCovers)
{
    ComScope com;
    IWICImagingFactory* made = Factory();
    ASSERT_NE(made, nullptr);
    TempFolder folder;
    struct {
        const wchar_t* name;
        int width, height;
        DWORD (*pixel)(int x, int y);
        uint32_t keptSide;
        uint32_t keptWidth, keptHeight;
        DWORD first, last; // the kept picture's first and last pixel, 0x00RRGGBB
    } cases[] = {
        {L"stripes.png", 8, 2, [](int x, int) -> DWORD { return x % 2 ? 0xFFFFFF : 0; }, 4, 4, 1, 0x808080, 0x808080},
        {L"halves.png", 8, 4, [](int x, int) -> DWORD { return x < 4 ? 0x204060 : 0xA0C0E0; }, 2, 2, 1, 0x204060,
         0xA0C0E0},
        {L"uneven.png", 9, 3, [](int x, int) -> DWORD { return x < 6 ? 0x000000 : 0x0000F0; }, 4, 4, 1, 0x000000,
         0x0000F0},
        {L"tall.png", 2, 12, [](int, int y) -> DWORD { return y < 6 ? 0x102030 : 0x302010; }, 4, 1, 4, 0x102030,
         0x302010},
        {L"within.png", 5, 3, [](int x, int y) -> DWORD { return static_cast<DWORD>(x * 40 + y); }, 4096, 5, 3,
         0x000000, 0x0000A2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Printable(c.name));
        const std::wstring path = folder.Path() + L"\\" + c.name;
        ASSERT_TRUE(WritePicture(path, c.width, c.height, c.pixel));
        PlvPictures::Pixels pixels;
        ASSERT_TRUE(PlvPictures::DecodeFirstFrame(made, path, c.keptSide, PlvPictures::Channels::Bgr, pixels));
        EXPECT_EQ(pixels.width, c.keptWidth);
        EXPECT_EQ(pixels.height, c.keptHeight);
        ASSERT_EQ(pixels.bytes.size(), static_cast<size_t>(c.keptWidth) * c.keptHeight * 4);
        auto at = [&](size_t i) {
            const unsigned char* pixel = pixels.bytes.data() + i * 4;
            return static_cast<DWORD>(pixel[0] | pixel[1] << 8 | pixel[2] << 16);
        };
        EXPECT_EQ(at(0), c.first);
        EXPECT_EQ(at(pixels.bytes.size() / 4 - 1), c.last);
    }
    made->Release();
}

} // namespace
