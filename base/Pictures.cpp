// Picture sizes from the containers' own headers, and the one limit every decoding path keeps.
#include "base/Pictures.h"

#include "base/Log.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <set>
#include <vector>

namespace PlvPictures {

namespace {

// More directories than this in one TIFF is taken for a crafted loop, not a document.
constexpr int MostTiffDirectories = 4096;

// The file's bytes through a window, so that scanning a JPEG's markers or a GIF's blocks byte by byte
// reads the file in large pieces; small reads at scattered places go to the file directly.
class Bytes {
public:
    explicit Bytes(const ReadAt& read) : read_(read) {}

    // The byte at offset, or -1 past the end.
    int At(uint64_t offset)
    {
        if (offset < start_ || offset >= start_ + window_.size()) {
            window_.resize(Window);
            const size_t got = read_(offset, window_.data(), Window);
            window_.resize(std::min(got, static_cast<size_t>(Window)));
            start_ = offset;
            if (window_.empty())
                return -1;
        }
        return window_[static_cast<size_t>(offset - start_)];
    }
    bool Read(uint64_t offset, void* out, size_t count) { return count == 0 || read_(offset, out, count) == count; }

private:
    static constexpr size_t Window = 65536;
    const ReadAt& read_;
    uint64_t start_ = 0;
    std::vector<unsigned char> window_;
};

uint32_t Big(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; i++)
        value = value << 8 | bytes[i];
    return value;
}

uint64_t Little(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; i--)
        value = value << 8 | bytes[i];
    return value;
}

uint64_t Pixels(uint32_t width, uint32_t height)
{
    return static_cast<uint64_t>(width) * height;
}

// Keeps the larger of the size so far and another.
void Larger(Header& header, uint32_t width, uint32_t height)
{
    if (Pixels(width, height) > Pixels(header.width, header.height) || header.width == 0 || header.height == 0) {
        header.width = width;
        header.height = height;
    }
}

const unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool PeekPngAt(Bytes& bytes, uint64_t at, uint32_t& width, uint32_t& height)
{
    unsigned char head[24];
    if (!bytes.Read(at, head, sizeof(head)) || std::memcmp(head, PngSignature, 8) != 0 ||
        Big(head + 8, 4) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    width = Big(head + 16, 4);
    height = Big(head + 20, 4);
    // The format's own bound: larger numbers are no size a decoder accepts.
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX;
}

// A JPEG's markers as a decoder reads them: any bytes up to the next 0xFF are skipped (decoders warn
// of them and go on), fill bytes too, and the first frame header gives the size.
bool PeekJpeg(Bytes& bytes, Header& header)
{
    uint64_t at = 2;
    for (;;) {
        int c = bytes.At(at);
        while (c >= 0 && c != 0xFF)
            c = bytes.At(++at);
        while (c == 0xFF)
            c = bytes.At(++at);
        if (c < 0)
            return false;
        at++;
        const unsigned code = static_cast<unsigned>(c);
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD7)) // no marker, or one without a length
            continue;
        if (code == 0xD8 || code == 0xD9 || code == 0xDA) // a second start, the end, or a scan before any frame
            return false;
        unsigned char length[2];
        if (!bytes.Read(at, length, 2) || Big(length, 2) < 2)
            return false;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            unsigned char fields[5];
            if (Big(length, 2) < 8 || !bytes.Read(at + 2, fields, 5))
                return false;
            header.height = Big(fields + 1, 2);
            header.width = Big(fields + 3, 2);
            return true;
        }
        at += Big(length, 2);
    }
}

// One entry of an icon or cursor file: a PNG by its own header, else a bitmap header whose height
// counts the picture and its mask.
bool PeekIconEntry(Bytes& bytes, uint64_t at, uint32_t& width, uint32_t& height)
{
    unsigned char head[24];
    if (!bytes.Read(at, head, 8))
        return false;
    if (std::memcmp(head, PngSignature, 8) == 0)
        return PeekPngAt(bytes, at, width, height);
    if (!bytes.Read(at, head, 16))
        return false;
    const uint64_t size = Little(head, 4);
    int64_t w = 0, h = 0;
    if (size == 12) {
        w = static_cast<int64_t>(Little(head + 4, 2));
        h = static_cast<int64_t>(Little(head + 6, 2));
    } else if (size >= 40) {
        w = static_cast<int32_t>(Little(head + 4, 4));
        h = static_cast<int32_t>(Little(head + 8, 4));
    } else {
        return false;
    }
    if (h < 0)
        h = -h;
    if (w <= 0 || h == 0)
        return false;
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>((h + 1) / 2);
    return true;
}

bool PeekIcon(Bytes& bytes, Header& header)
{
    unsigned char head[6];
    if (!bytes.Read(0, head, 6))
        return false;
    const size_t count = static_cast<size_t>(Little(head + 4, 2));
    if (count == 0)
        return false;
    std::vector<unsigned char> entries;
    try {
        entries.resize(count * 16);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!bytes.Read(6, entries.data(), entries.size()))
        return false;
    for (size_t i = 0; i < count; i++) {
        const unsigned char* entry = entries.data() + i * 16;
        uint32_t width = 0, height = 0;
        if (!PeekIconEntry(bytes, Little(entry + 12, 4), width, height))
            return false;
        Larger(header, width, height);
    }
    return true;
}

bool PeekBitmap(Bytes& bytes, Header& header)
{
    unsigned char head[26];
    if (!bytes.Read(0, head, 18))
        return false;
    const uint64_t size = Little(head + 14, 4);
    int64_t w = 0, h = 0;
    if (size == 12) {
        if (!bytes.Read(18, head + 18, 4))
            return false;
        w = static_cast<int64_t>(Little(head + 18, 2));
        h = static_cast<int64_t>(Little(head + 20, 2));
    } else if (size >= 16) {
        if (!bytes.Read(18, head + 18, 8))
            return false;
        w = static_cast<int32_t>(Little(head + 18, 4));
        h = static_cast<int32_t>(Little(head + 22, 4));
    } else {
        return false;
    }
    if (h < 0)
        h = -h;
    if (w <= 0 || h == 0 || h > INT_MAX)
        return false;
    header.width = static_cast<uint32_t>(w);
    header.height = static_cast<uint32_t>(h);
    return true;
}

// Skips a GIF's chain of data blocks; false when the file ends inside it.
bool SkipGifBlocks(Bytes& bytes, uint64_t& at)
{
    for (;;) {
        const int size = bytes.At(at);
        if (size < 0)
            return false;
        at += 1 + static_cast<uint64_t>(size);
        if (size == 0)
            return true;
    }
}

// The canvas and every frame: a decoder that opens the file may lay out each frame on a canvas as
// large as the frame reaches.
bool PeekGif(Bytes& bytes, Header& header)
{
    unsigned char head[13];
    if (!bytes.Read(0, head, sizeof(head)))
        return false;
    const uint32_t canvasWidth = static_cast<uint32_t>(Little(head + 6, 2));
    const uint32_t canvasHeight = static_cast<uint32_t>(Little(head + 8, 2));
    if (canvasWidth > 0 && canvasHeight > 0)
        Larger(header, canvasWidth, canvasHeight);
    uint64_t at = 13;
    if (head[10] & 0x80)
        at += 3ULL << ((head[10] & 7) + 1);
    bool frames = false;
    for (;;) {
        const int kind = bytes.At(at);
        if (kind == 0x21) { // an extension: its label, then its blocks
            at += 2;
            if (!SkipGifBlocks(bytes, at))
                break;
        } else if (kind == 0x2C) {
            unsigned char image[10];
            if (!bytes.Read(at, image, sizeof(image)))
                break;
            const uint32_t reachX = static_cast<uint32_t>(Little(image + 1, 2) + Little(image + 5, 2));
            const uint32_t reachY = static_cast<uint32_t>(Little(image + 3, 2) + Little(image + 7, 2));
            if (Little(image + 5, 2) == 0 || Little(image + 7, 2) == 0)
                return false;
            Larger(header, std::max(reachX, canvasWidth), std::max(reachY, canvasHeight));
            frames = true;
            at += 10;
            if (image[9] & 0x80)
                at += 3ULL << ((image[9] & 7) + 1);
            at += 1; // the code size
            if (!SkipGifBlocks(bytes, at))
                break;
        } else {
            break; // the trailer, or bytes a decoder stops at
        }
    }
    return frames || (canvasWidth > 0 && canvasHeight > 0);
}

// Every directory of a TIFF (each is a frame), in either byte order, classic or big.
bool PeekTiff(Bytes& bytes, Header& header)
{
    unsigned char head[16];
    if (!bytes.Read(0, head, 8))
        return false;
    const bool little = head[0] == 'I';
    auto number = [little](const unsigned char* at, int count) -> uint64_t {
        if (little)
            return Little(at, count);
        uint64_t value = 0;
        for (int i = 0; i < count; i++)
            value = value << 8 | at[i];
        return value;
    };
    const bool big = number(head + 2, 2) == 43;
    uint64_t next = 0;
    if (big) {
        if (!bytes.Read(0, head, 16) || number(head + 4, 2) != 8 || number(head + 6, 2) != 0)
            return false;
        next = number(head + 8, 8);
    } else {
        next = number(head + 4, 4);
    }
    const int countSize = big ? 8 : 2, entrySize = big ? 20 : 12, offsetSize = big ? 8 : 4;
    std::set<uint64_t> seen;
    int directories = 0;
    while (next != 0) {
        if (!seen.insert(next).second || ++directories > MostTiffDirectories)
            return false;
        unsigned char countBytes[8];
        if (!bytes.Read(next, countBytes, static_cast<size_t>(countSize)))
            return false;
        const uint64_t count = number(countBytes, countSize);
        if (count == 0 || count > 65535)
            return false;
        std::vector<unsigned char> entries(static_cast<size_t>(count) * entrySize + offsetSize);
        if (!bytes.Read(next + countSize, entries.data(), entries.size()))
            return false;
        uint64_t width = 0, height = 0;
        for (uint64_t i = 0; i < count; i++) {
            const unsigned char* entry = entries.data() + i * entrySize;
            const uint64_t tag = number(entry, 2), type = number(entry + 2, 2);
            if (tag != 256 && tag != 257)
                continue;
            const unsigned char* value = entry + (big ? 12 : 8);
            const uint64_t v = type == 3 ? number(value, 2) : type == 4 ? number(value, 4) : type == 16 && big ? number(value, 8) : 0;
            (tag == 256 ? width : height) = v;
        }
        if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
            return false;
        Larger(header, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        next = number(entries.data() + count * entrySize, offsetSize);
    }
    return directories > 0;
}

Format Sniff(const unsigned char* head, size_t count)
{
    if (count >= 2 && head[0] == 0xFF && head[1] == 0xD8)
        return Format::Jpeg;
    if (count >= 8 && std::memcmp(head, PngSignature, 8) == 0)
        return Format::Png;
    if (count >= 4 && head[0] == 0 && head[1] == 0 && (head[2] == 1 || head[2] == 2) && head[3] == 0)
        return Format::Icon;
    if (count >= 2 && head[0] == 'B' && head[1] == 'M')
        return Format::Bitmap;
    if (count >= 6 && std::memcmp(head, "GIF8", 4) == 0 && (head[4] == '7' || head[4] == '9') && head[5] == 'a')
        return Format::Gif;
    if (count >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                       (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))))
        return Format::Tiff;
    return Format::Unknown;
}

// A path that reaches the file itself: a plain full path taken literally, so that a file named like a
// device (aux.ico) is that file; any other form as given.
std::wstring LiteralPath(const std::wstring& path)
{
    const bool plain = path.size() > 3 && path[1] == L':' && path[2] == L'\\' && path.find(L'/') == std::wstring::npos &&
                       path.find(L"\\.\\") == std::wstring::npos && path.find(L"\\..\\") == std::wstring::npos &&
                       path.back() != L'.';
    return plain ? L"\\\\?\\" + path : path;
}

bool ReadFrom(const std::wstring& path, Header& header, bool& opened)
{
    header = Header();
    HANDLE file = CreateFileW(LiteralPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    opened = file != INVALID_HANDLE_VALUE;
    if (!opened)
        return false;
    ReadAt read = [file](uint64_t offset, void* out, size_t count) -> size_t {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        if (offset > static_cast<uint64_t>(LLONG_MAX) || count > MAXDWORD ||
            !SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file, out, static_cast<DWORD>(count), &got, nullptr))
            return 0;
        return got;
    };
    bool known = false;
    try {
        known = PeekSize(read, header);
    } catch (const std::bad_alloc&) {
        known = false;
    }
    CloseHandle(file);
    return known;
}

bool Check(const std::wstring& path, bool onlyPictures)
{
    Header header;
    bool opened = false;
    const bool known = ReadFrom(path, header, opened);
    // The shell finds no icons in what is no picture; a file it cannot open it cannot read either.
    if (onlyPictures && (!opened || header.format == Format::Unknown))
        return true;
    const std::string name = PlvLog::Utf8(path);
    if (!known) {
        PlvLog::Print("menu", "picture refused: %s: its pixel size cannot be read from its headers (%s)", name.c_str(),
                      opened ? FormatName(header.format) : "not readable");
        return false;
    }
    if (Pixels(header.width, header.height) > MostPixels) {
        PlvLog::Print("menu", "picture refused: %s is %ux%u, more than %llu pixels (%s)", name.c_str(), header.width,
                      header.height, static_cast<unsigned long long>(MostPixels), FormatName(header.format));
        return false;
    }
    return true;
}

} // namespace

const char* FormatName(Format format)
{
    switch (format) {
    case Format::Jpeg:
        return "JPEG";
    case Format::Png:
        return "PNG";
    case Format::Icon:
        return "icon";
    case Format::Bitmap:
        return "bitmap";
    case Format::Gif:
        return "GIF";
    case Format::Tiff:
        return "TIFF";
    case Format::Unknown:
        break;
    }
    return "no known picture";
}

bool PeekSize(const ReadAt& read, Header& header)
{
    header = Header();
    Bytes bytes(read);
    unsigned char head[8] = {};
    const size_t got = read(0, head, sizeof(head));
    header.format = Sniff(head, std::min(got, sizeof(head)));
    bool known = false;
    switch (header.format) {
    case Format::Jpeg:
        known = PeekJpeg(bytes, header);
        break;
    case Format::Png:
        known = PeekPngAt(bytes, 0, header.width, header.height);
        break;
    case Format::Icon:
        known = PeekIcon(bytes, header);
        break;
    case Format::Bitmap:
        known = PeekBitmap(bytes, header);
        break;
    case Format::Gif:
        known = PeekGif(bytes, header);
        break;
    case Format::Tiff:
        known = PeekTiff(bytes, header);
        break;
    case Format::Unknown:
        break;
    }
    if (!known || header.width == 0 || header.height == 0) {
        header.width = header.height = 0;
        return false;
    }
    return true;
}

bool ReadSize(const std::wstring& path, Header& header)
{
    bool opened = false;
    return ReadFrom(path, header, opened);
}

bool MayDecode(const std::wstring& path)
{
    return Check(path, false);
}

bool MayExtractIcons(const std::wstring& path)
{
    return Check(path, true);
}

} // namespace PlvPictures
