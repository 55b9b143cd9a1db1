// Picture sizes from the containers' own headers, and the limits every decoding path keeps.
#include "base/Pictures.h"

#include "base/FileReads.h"
#include "base/Handles.h"
#include "base/Log.h"
#include "base/Text.h"

#include <windows.h>

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

namespace PlvPictures {

namespace {

// More directories than this in one TIFF is taken for a crafted loop, not a document.
constexpr int MostTiffDirectories = 4096;
// More icons than this among a program's resources is taken for a crafted file: no library holds so many.
constexpr size_t MostProgramIcons = 65536;

// The file's bytes through a window, so that scanning a JPEG's markers, a GIF's blocks or a program's
// resource directories reads the file in large pieces; larger reads at scattered places go to the
// file directly.
class Bytes {
public:
    explicit Bytes(const ReadAt& read) : read_(read) {}

    // The byte at offset, or -1 past the end.
    int At(uint64_t offset)
    {
        if (!Cover(offset))
            return -1;
        return window_[static_cast<size_t>(offset - start_)];
    }
    bool Read(uint64_t offset, void* out, size_t count)
    {
        if (count == 0)
            return true;
        if (count <= 64 && offset >= start_ && offset - start_ + count <= window_.size()) {
            std::memcpy(out, window_.data() + (offset - start_), count);
            return true;
        }
        return read_(offset, out, count) == count;
    }
    // Reads through the window: for small pieces that lie close together.
    bool Near(uint64_t offset, void* out, size_t count)
    {
        if (count > 64 || !Cover(offset) || offset - start_ + count > window_.size())
            return Read(offset, out, count);
        std::memcpy(out, window_.data() + (offset - start_), count);
        return true;
    }

private:
    bool Cover(uint64_t offset)
    {
        if (offset >= start_ && offset < start_ + window_.size() && offset + 64 <= start_ + window_.size())
            return true;
        if (offset >= start_ && offset < start_ + window_.size() && window_.size() < Window)
            return true; // the window reaches the end of the file
        window_.resize(Window);
        const size_t got = read_(offset, window_.data(), Window);
        window_.resize(std::min(got, static_cast<size_t>(Window)));
        start_ = offset;
        return !window_.empty();
    }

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

// The bytes of a frame at a depth, and a sum of such, both held at the largest number: a crafted file
// may promise more than 64 bits can count.
uint64_t FrameBytes(uint32_t width, uint32_t height, uint32_t bits)
{
    const uint64_t pixels = Pixels(width, height);
    if (bits != 0 && pixels > UINT64_MAX / bits)
        return UINT64_MAX;
    return (pixels * bits + 7) / 8;
}

uint64_t Sum(uint64_t a, uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Keeps the larger of the size so far and another.
void Larger(Header& header, uint32_t width, uint32_t height)
{
    if (Pixels(width, height) > Pixels(header.width, header.height) || header.width == 0 || header.height == 0) {
        header.width = width;
        header.height = height;
    }
}

// One more frame the decoder holds.
void AddFrame(Header& header, uint32_t width, uint32_t height, uint32_t bits)
{
    Larger(header, width, height);
    header.frames++;
    header.bytes = Sum(header.bytes, FrameBytes(width, height, bits));
}

const unsigned char PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A PNG's size and bits a pixel: its samples a pixel by its colour type, each of its bit depth.
bool PeekPngAt(Bytes& bytes, uint64_t at, uint32_t& width, uint32_t& height, uint32_t* bits = nullptr)
{
    unsigned char head[26];
    if (!bytes.Near(at, head, sizeof(head)) || std::memcmp(head, PngSignature, 8) != 0 ||
        Big(head + 8, 4) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    width = Big(head + 16, 4);
    height = Big(head + 20, 4);
    if (bits) {
        const uint32_t depth = head[24] ? head[24] : 8;
        const uint32_t samples = head[25] == 2 ? 3 : head[25] == 4 ? 2 : head[25] == 6 ? 4 : 1;
        *bits = depth * samples;
    }
    // The format's own bound: larger numbers are no size a decoder accepts.
    return width > 0 && height > 0 && width <= INT_MAX && height <= INT_MAX;
}

// A JPEG's markers as a decoder reads them: any bytes up to the next 0xFF are skipped (decoders warn
// of them and go on), fill bytes too, and the first frame header gives the size and the components.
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
        if (!bytes.Near(at, length, 2) || Big(length, 2) < 2)
            return false;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            unsigned char fields[5], count = 0;
            if (Big(length, 2) < 8 || !bytes.Near(at + 2, fields, 5))
                return false;
            // Without its count of components a frame is taken for one of colour.
            const uint32_t components = bytes.Near(at + 7, &count, 1) && count ? count : 3;
            const uint32_t sample = fields[0] > 8 ? 16 : 8;
            AddFrame(header, Big(fields + 3, 2), Big(fields + 1, 2), sample * components);
            return true;
        }
        at += Big(length, 2);
    }
}

// One entry of an icon or cursor file, or one icon among a program's resources: a PNG by its own
// header, else a bitmap header whose height counts the picture and its mask. Decoded, each is 32 bits
// a pixel.
bool PeekIconEntry(Bytes& bytes, uint64_t at, uint32_t& width, uint32_t& height)
{
    unsigned char head[16];
    if (!bytes.Near(at, head, 8))
        return false;
    if (std::memcmp(head, PngSignature, 8) == 0)
        return PeekPngAt(bytes, at, width, height);
    if (!bytes.Near(at, head, 16))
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
        // The shell reads every picture of an icon file to choose one.
        AddFrame(header, width, height, 32);
    }
    return true;
}

bool PeekBitmap(Bytes& bytes, Header& header)
{
    unsigned char head[30];
    if (!bytes.Read(0, head, 18))
        return false;
    const uint64_t size = Little(head + 14, 4);
    int64_t w = 0, h = 0;
    uint32_t bits = 0;
    if (size == 12) {
        if (!bytes.Read(18, head + 18, 8))
            return false;
        w = static_cast<int64_t>(Little(head + 18, 2));
        h = static_cast<int64_t>(Little(head + 20, 2));
        bits = static_cast<uint32_t>(Little(head + 24, 2));
    } else if (size >= 16) {
        if (!bytes.Read(18, head + 18, 12))
            return false;
        w = static_cast<int32_t>(Little(head + 18, 4));
        h = static_cast<int32_t>(Little(head + 22, 4));
        bits = static_cast<uint32_t>(Little(head + 28, 2));
    } else {
        return false;
    }
    if (h < 0)
        h = -h;
    if (w <= 0 || h == 0 || h > INT_MAX)
        return false;
    // No count (a JPEG or PNG inside): decoded to 32 bits.
    AddFrame(header, static_cast<uint32_t>(w), static_cast<uint32_t>(h), bits ? std::min<uint32_t>(bits, 64) : 32);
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
// large as the frame reaches, and may hold every frame's pixels at once, a byte each.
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
    for (;;) {
        const int kind = bytes.At(at);
        if (kind == 0x21) { // an extension: its label, then its blocks
            at += 2;
            if (!SkipGifBlocks(bytes, at))
                break;
        } else if (kind == 0x2C) {
            unsigned char image[10];
            if (!bytes.Near(at, image, sizeof(image)))
                break;
            const uint32_t width = static_cast<uint32_t>(Little(image + 5, 2));
            const uint32_t height = static_cast<uint32_t>(Little(image + 7, 2));
            const uint32_t reachX = static_cast<uint32_t>(Little(image + 1, 2)) + width;
            const uint32_t reachY = static_cast<uint32_t>(Little(image + 3, 2)) + height;
            if (width == 0 || height == 0)
                return false;
            Larger(header, std::max(reachX, canvasWidth), std::max(reachY, canvasHeight));
            header.frames++;
            header.bytes = Sum(header.bytes, FrameBytes(width, height, 8));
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
    if (header.frames == 0 && canvasWidth > 0 && canvasHeight > 0)
        AddFrame(header, canvasWidth, canvasHeight, 8);
    return header.frames > 0;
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
        uint64_t width = 0, height = 0, sampleBits = 1, samples = 1;
        for (uint64_t i = 0; i < count; i++) {
            const unsigned char* entry = entries.data() + i * entrySize;
            const uint64_t tag = number(entry, 2), type = number(entry + 2, 2);
            const unsigned char* value = entry + (big ? 12 : 8);
            const uint64_t v = type == 3 ? number(value, 2) : type == 4 ? number(value, 4) : type == 16 && big ? number(value, 8) : 0;
            if (tag == 256 || tag == 257) {
                (tag == 256 ? width : height) = v;
            } else if (tag == 277 && type == 3) {
                samples = std::max<uint64_t>(v, 1);
            } else if (tag == 258 && type == 3) {
                // One value per sample; past what the entry holds they lie elsewhere, all alike in practice.
                const uint64_t values = number(entry + 4, big ? 8 : 4);
                unsigned char first[2];
                if (values * 2 <= static_cast<uint64_t>(offsetSize))
                    sampleBits = std::max<uint64_t>(v, 1);
                else if (bytes.Read(number(value, offsetSize), first, 2))
                    sampleBits = std::max<uint64_t>(number(first, 2), 1);
            }
        }
        if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
            return false;
        const uint64_t bits = std::min<uint64_t>(sampleBits * samples, 1024);
        AddFrame(header, static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<uint32_t>(bits));
        next = number(entries.data() + count * entrySize, offsetSize);
    }
    return directories > 0;
}

// A program or library (a portable executable): every icon among its resources, each measured by its
// own header, as the shell would decode the one it chooses. A file of the older executable kinds is
// not measured (false); a DOS program holds no icons (true, no frame).
bool PeekProgram(Bytes& bytes, Header& header)
{
    unsigned char dos[64];
    if (!bytes.Read(0, dos, sizeof(dos)))
        return true; // too short to be anything but a DOS program
    const uint64_t pe = Little(dos + 0x3C, 4);
    unsigned char nt[24];
    if (!bytes.Read(pe, nt, sizeof(nt)))
        return true;
    if (std::memcmp(nt, "PE\0\0", 4) != 0)
        return !((nt[0] == 'N' && nt[1] == 'E') || (nt[0] == 'L' && (nt[1] == 'E' || nt[1] == 'X')));
    const size_t sectionCount = static_cast<size_t>(Little(nt + 6, 2));
    const uint64_t optional = pe + 24, optionalSize = Little(nt + 20, 2);
    unsigned char magic[2];
    if (!bytes.Read(optional, magic, 2))
        return false;
    const uint64_t magicValue = Little(magic, 2);
    if (magicValue != 0x10B && magicValue != 0x20B)
        return false;
    const uint64_t countAt = optional + (magicValue == 0x10B ? 92 : 108);
    unsigned char directoryCount[4], resourceEntry[8];
    if (!bytes.Read(countAt, directoryCount, 4))
        return false;
    if (Little(directoryCount, 4) <= 2 || countAt + 4 + 24 > optional + optionalSize)
        return true; // no resource directory: no icons
    if (!bytes.Read(countAt + 4 + 16, resourceEntry, 8))
        return false;
    const uint64_t resourceRva = Little(resourceEntry, 4);
    if (resourceRva == 0)
        return true;
    std::vector<unsigned char> sections;
    try {
        sections.resize(sectionCount * 40);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!bytes.Read(optional + optionalSize, sections.data(), sections.size()))
        return false;
    // Where the bytes of an address of the loaded image lie in the file; false for an address that
    // lies in no section's bytes (past what the section stores, the image holds zeros).
    auto offsetOf = [&](uint64_t rva, uint64_t& offset) {
        for (size_t i = 0; i < sectionCount; i++) {
            const unsigned char* section = sections.data() + i * 40;
            const uint64_t address = Little(section + 12, 4), stored = Little(section + 16, 4);
            if (rva >= address && rva - address < stored) {
                offset = Little(section + 20, 4) + (rva - address);
                return true;
            }
        }
        return false;
    };
    uint64_t root = 0;
    if (!offsetOf(resourceRva, root))
        return false;
    // The entries of one directory of the resource tree: (identifier or name, offset with its flag).
    size_t visited = 0;
    auto entriesOf = [&](uint64_t directory, std::vector<std::pair<uint32_t, uint32_t>>& entries) {
        entries.clear();
        unsigned char head[16];
        if (!bytes.Near(directory, head, sizeof(head)))
            return false;
        const size_t count = static_cast<size_t>(Little(head + 12, 2) + Little(head + 14, 2));
        visited += count;
        if (visited > MostProgramIcons * 4)
            return false;
        std::vector<unsigned char> raw(count * 8);
        if (!bytes.Read(directory + 16, raw.data(), raw.size()))
            return false;
        for (size_t i = 0; i < count; i++)
            entries.emplace_back(static_cast<uint32_t>(Little(raw.data() + i * 8, 4)),
                                 static_cast<uint32_t>(Little(raw.data() + i * 8 + 4, 4)));
        return true;
    };
    size_t icons = 0;
    // One icon's data entry: its bytes measured; bytes no decoder can take are skipped, as the shell
    // finds no icon in them either.
    auto measure = [&](uint32_t entryOffset) {
        unsigned char data[16];
        uint64_t at = 0;
        if (++icons > MostProgramIcons || !bytes.Near(root + entryOffset, data, sizeof(data)))
            return false;
        uint32_t width = 0, height = 0;
        if (offsetOf(Little(data, 4), at) && PeekIconEntry(bytes, at, width, height)) {
            Larger(header, width, height);
            header.frames = 1;
            header.bytes = std::max(header.bytes, FrameBytes(width, height, 32));
        }
        return true;
    };
    std::vector<std::pair<uint32_t, uint32_t>> types, names, languages;
    if (!entriesOf(root, types))
        return false;
    const uint32_t Subdirectory = 0x80000000u, IconType = 3;
    for (const auto& type : types) {
        if (type.first != IconType)
            continue;
        if (!(type.second & Subdirectory) || !entriesOf(root + (type.second & ~Subdirectory), names))
            return false;
        for (const auto& name : names) {
            if (!(name.second & Subdirectory)) {
                if (!measure(name.second))
                    return false;
                continue;
            }
            if (!entriesOf(root + (name.second & ~Subdirectory), languages))
                return false;
            for (const auto& language : languages) {
                if (!(language.second & Subdirectory) && !measure(language.second))
                    return false;
            }
        }
    }
    return true;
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
    if (count >= 2 && head[0] == 'M' && head[1] == 'Z')
        return Format::Program;
    return Format::Unknown;
}

// What the reader found of a file: whether it opened, whether its read was given up, its header.
struct Reading {
    bool opened = false;
    bool givenUp = false;
    bool known = false;
    Header header;
};

// The answers so far, per file while its size and last-write time stay: a program's icons are
// measured once, and a refused file is named in the log once.
struct Kept {
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    Reading reading;
};
std::mutex keptLock;
std::unordered_map<std::wstring, Kept> kept;
constexpr size_t MostKept = 4096;

// Reads the file's headers on the reader's thread (the bytes of a file on a share or a device may
// never come); fresh is false for an answer kept from before.
Reading ReadFrom(const std::wstring& path, bool& fresh)
{
    fresh = false;
    auto result = std::make_shared<Reading>();
    auto isFresh = std::make_shared<bool>(false);
    const bool ended = PlvFileReads::Run(path, [path, result, isFresh] {
        HANDLE file = CreateFileW(PlvFileReads::ReadablePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        result->opened = true;
        BY_HANDLE_FILE_INFORMATION facts = {};
        const bool known = GetFileInformationByHandle(file, &facts) != FALSE;
        const uint64_t size = (static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
        const uint64_t lastWrite =
            (static_cast<uint64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32) | facts.ftLastWriteTime.dwLowDateTime;
        const std::wstring key = PlvText::ToLower(path);
        if (known) {
            std::lock_guard<std::mutex> hold(keptLock);
            auto found = kept.find(key);
            if (found != kept.end() && found->second.size == size && found->second.lastWrite == lastWrite) {
                *result = found->second.reading;
                CloseHandle(file);
                return;
            }
        }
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
        try {
            result->known = PeekSize(read, result->header);
        } catch (const std::bad_alloc&) {
            result->known = false;
        }
        CloseHandle(file);
        *isFresh = true;
        if (!known)
            return;
        std::lock_guard<std::mutex> hold(keptLock);
        if (kept.size() >= MostKept)
            kept.clear();
        try {
            kept[key] = {size, lastWrite, *result};
        } catch (const std::bad_alloc&) {
            // Not kept: read again next time.
        }
    });
    if (!ended) {
        Reading given;
        given.givenUp = true;
        fresh = true;
        return given;
    }
    fresh = *isFresh;
    return *result;
}

// Names a refused file in the log with its reason, once per version of the file; limit is the bytes
// the use allows.
void LogRefusal(const std::wstring& path, const Reading& reading, bool fresh, uint64_t limit)
{
    if (!fresh)
        return;
    const std::string name = PlvLog::Utf8(path);
    const Header& header = reading.header;
    if (reading.givenUp) {
        PlvLog::Print("menu", "picture refused: %s: its read was given up", name.c_str());
    } else if (!reading.known) {
        PlvLog::Print("menu", "picture refused: %s: its pixel size cannot be read from its headers (%s)", name.c_str(),
                      reading.opened ? FormatName(header.format) : "not readable");
    } else if (header.format == Format::Program && limit == MostPaintedBytes) {
        PlvLog::Print("menu", "picture refused: %s is a program, not a picture", name.c_str());
    } else if (Pixels(header.width, header.height) > MostPixels) {
        PlvLog::Print("menu", "picture refused: %s is %ux%u, more than %llu pixels (%s)", name.c_str(), header.width,
                      header.height, static_cast<unsigned long long>(MostPixels), FormatName(header.format));
    } else {
        PlvLog::Print("menu", "picture refused: %s is %ux%u in %u frames, %llu bytes to hold, more than %llu (%s)",
                      name.c_str(), header.width, header.height, header.frames,
                      static_cast<unsigned long long>(header.bytes), static_cast<unsigned long long>(limit),
                      FormatName(header.format));
    }
}

bool WithinLimits(const Header& header)
{
    return Pixels(header.width, header.height) <= MostPixels && header.bytes <= MostBytes;
}

std::atomic<int> decodesWholeAnswer{-1};
std::mutex probeLock;

// A stream over bytes in memory that counts what its reader takes: how far a decoder reads a file
// before it is asked for a pixel.
class CountingStream : public IStream {
public:
    explicit CountingStream(std::string bytes) : bytes_(std::move(bytes)) {}
    virtual ~CountingStream() = default;

    uint64_t Taken() const { return taken_; }
    uint64_t Size() const { return bytes_.size(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ISequentialStream) || IsEqualIID(id, IID_IStream)) {
            *out = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void* out, ULONG count, ULONG* got) override
    {
        const uint64_t left = at_ < bytes_.size() ? bytes_.size() - at_ : 0;
        const ULONG taken = static_cast<ULONG>(std::min<uint64_t>(count, left));
        if (taken)
            std::memcpy(out, bytes_.data() + at_, taken);
        at_ += taken;
        taken_ += taken;
        if (got)
            *got = taken;
        return taken == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        const int64_t base = origin == STREAM_SEEK_SET ? 0
                             : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(at_)
                             : origin == STREAM_SEEK_END ? static_cast<int64_t>(bytes_.size())
                                                         : -1;
        if (base < 0 || base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        at_ = static_cast<uint64_t>(base + move.QuadPart);
        if (position)
            position->QuadPart = at_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return STG_E_INVALIDFUNCTION;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG();
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = bytes_.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    std::string bytes_;
    uint64_t at_ = 0;
    uint64_t taken_ = 0;
    std::atomic<ULONG> references_{1};
};

// A JPEG of noise, so that its scan is far larger than any decoder's read-ahead: made by the system's
// own encoder, in memory. Empty when it cannot be made.
std::string NoiseJpeg(IWICImagingFactory* factory)
{
    constexpr UINT Side = 768;
    PlvApp::ComPtr<IStream> memory;
    memory.p = SHCreateMemStream(nullptr, 0);
    PlvApp::ComPtr<IWICBitmapEncoder> encoder;
    PlvApp::ComPtr<IWICBitmapFrameEncode> frame;
    if (!memory || FAILED(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder.p)) ||
        FAILED(encoder->Initialize(memory.p, WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(&frame.p, nullptr)) || FAILED(frame->Initialize(nullptr)) ||
        FAILED(frame->SetSize(Side, Side)))
        return {};
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return {};
    std::vector<BYTE> pixels(static_cast<size_t>(Side) * Side * 3);
    uint32_t state = 0x2545F491u;
    for (BYTE& byte : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<BYTE>(state);
    }
    if (FAILED(frame->WritePixels(Side, Side * 3, static_cast<UINT>(pixels.size()), pixels.data())) ||
        FAILED(frame->Commit()) || FAILED(encoder->Commit()))
        return {};
    STATSTG stat = {};
    LARGE_INTEGER start = {};
    if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart == 0 ||
        stat.cbSize.QuadPart > (64u << 20) || FAILED(memory->Seek(start, STREAM_SEEK_SET, nullptr)))
        return {};
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG got = 0;
    if (FAILED(memory->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) || got != bytes.size())
        return {};
    return bytes;
}

// How many bits a pixel of a WIC pixel format takes; 0 when the system does not say.
UINT BitsOf(IWICImagingFactory* factory, const WICPixelFormatGUID& format)
{
    PlvApp::ComPtr<IWICComponentInfo> info;
    PlvApp::ComPtr<IWICPixelFormatInfo> pixel;
    UINT bits = 0;
    if (FAILED(factory->CreateComponentInfo(format, &info.p)) ||
        FAILED(info->QueryInterface(IID_PPV_ARGS(&pixel.p))) || FAILED(pixel->GetBitsPerPixel(&bits)))
        return 0;
    return bits;
}

// A frame's own scaling while it decodes (a JPEG's by 1/2, 1/4, 1/8), which mingw-w64's headers leave out.
struct SourceTransform : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT width, UINT height,
                                                 WICPixelFormatGUID* format, WICBitmapTransformOptions transform,
                                                 UINT stride, UINT bufferSize, BYTE* buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width, UINT* height) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClosestPixelFormat(WICPixelFormatGUID* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
constexpr GUID SourceTransformId = {0x3b16811b, 0x6a43, 0x4ec9, {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

// The frame at the decoder's reduced scale: the largest it offers whose bytes fit the working limit.
IWICBitmapSource* Reduced(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const std::wstring& path,
                          UINT width, UINT height)
{
    PlvApp::ComPtr<SourceTransform> transform;
    if (FAILED(frame->QueryInterface(SourceTransformId, reinterpret_cast<void**>(&transform.p))))
        return nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(transform->GetClosestPixelFormat(&format)))
        return nullptr;
    const UINT bits = std::max<UINT>(BitsOf(factory, format), 8);
    double share = std::sqrt(static_cast<double>(MostPaintedBytes) * 8 / bits / (static_cast<double>(width) * height));
    for (int tries = 0; tries < 6; tries++, share /= 2) {
        UINT w = std::max<UINT>(1, static_cast<UINT>(width * share));
        UINT h = std::max<UINT>(1, static_cast<UINT>(height * share));
        if (FAILED(transform->GetClosestSize(&w, &h)) || w == 0 || h == 0 || w >= width)
            continue;
        const uint64_t stride = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
        if (stride * h > MostPaintedBytes || stride * h > UINT_MAX)
            continue;
        std::vector<BYTE> pixels;
        try {
            pixels.resize(static_cast<size_t>(stride * h));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        IWICBitmap* bitmap = nullptr;
        if (FAILED(transform->CopyPixels(nullptr, w, h, &format, WICBitmapTransformRotate0, static_cast<UINT>(stride),
                                         static_cast<UINT>(pixels.size()), pixels.data())) ||
            FAILED(factory->CreateBitmapFromMemory(w, h, format, static_cast<UINT>(stride),
                                                   static_cast<UINT>(pixels.size()), pixels.data(), &bitmap)))
            return nullptr;
        PlvLog::Print("menu", "picture reduced: %s is %ux%u, decoded as %ux%u", PlvLog::Utf8(path).c_str(), width,
                      height, w, h);
        return bitmap;
    }
    return nullptr;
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
    case Format::Program:
        return "program";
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
    case Format::Png: {
        uint32_t width = 0, height = 0, bits = 0;
        known = PeekPngAt(bytes, 0, width, height, &bits);
        if (known)
            AddFrame(header, width, height, bits);
        break;
    }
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
    case Format::Program:
        known = PeekProgram(bytes, header);
        // A program without icons is known to hold nothing to decode.
        if (known && header.frames == 0)
            return true;
        break;
    case Format::Unknown:
        break;
    }
    if (!known || header.width == 0 || header.height == 0) {
        header.width = header.height = 0;
        header.frames = 0;
        header.bytes = 0;
        return false;
    }
    return true;
}

bool ReadSize(const std::wstring& path, Header& header)
{
    bool fresh = false;
    const Reading reading = ReadFrom(path, fresh);
    header = reading.header;
    return reading.known;
}

Decision Decide(bool known, const Header& header, bool decodesWhole)
{
    if (!known)
        return header.format == Format::Unknown && !decodesWhole ? Decision::AskDecoder : Decision::Refuse;
    if (header.format == Format::Program || header.frames == 0)
        return Decision::Refuse;
    if (Pixels(header.width, header.height) <= MostPixels && header.bytes <= MostPaintedBytes)
        return Decision::Decode;
    // A JPEG holds one frame: a decoder that scales while it decodes holds a quarter, a sixteenth, ...
    if (header.format == Format::Jpeg && !decodesWhole && Pixels(header.width, header.height) <= MostReducedPixels)
        return Decision::DecodeReduced;
    return Decision::Refuse;
}

bool MayDecode(const std::wstring& path)
{
    if (PlvFileReads::IsDevicePath(path))
        return false;
    bool fresh = false;
    const Reading reading = ReadFrom(path, fresh);
    if (Decide(reading.known, reading.header, true) == Decision::Decode)
        return true;
    LogRefusal(path, reading, fresh, MostPaintedBytes);
    return false;
}

bool MayExtractIcons(const std::wstring& path)
{
    // The shell opens the file by its plain path, which reaches the device.
    if (PlvFileReads::IsDevicePath(path) || PlvFileReads::NamesDevice(path))
        return false;
    bool fresh = false;
    const Reading reading = ReadFrom(path, fresh);
    if (reading.givenUp) {
        LogRefusal(path, reading, fresh, MostBytes);
        return false;
    }
    // The shell finds no icons in what is no picture nor program; a file it cannot open it cannot read either.
    if (!reading.opened || reading.header.format == Format::Unknown)
        return true;
    if (reading.known && (reading.header.frames == 0 || WithinLimits(reading.header)))
        return true;
    LogRefusal(path, reading, fresh, MostBytes);
    return false;
}

bool DecodersDecodeWhole(IWICImagingFactory* factory)
{
    const int answer = decodesWholeAnswer.load();
    if (answer >= 0)
        return answer == 1;
    std::lock_guard<std::mutex> hold(probeLock);
    if (decodesWholeAnswer.load() >= 0)
        return decodesWholeAnswer.load() == 1;
    bool whole = true; // without a decoder to watch, the safe answer
    const std::string jpeg = factory ? NoiseJpeg(factory) : std::string();
    if (!jpeg.empty()) {
        auto* stream = new (std::nothrow) CountingStream(jpeg);
        if (stream) {
            PlvApp::ComPtr<IWICBitmapDecoder> decoder;
            PlvApp::ComPtr<IWICBitmapFrameDecode> frame;
            UINT width = 0, height = 0;
            if (SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                           &decoder.p)) &&
                SUCCEEDED(decoder->GetFrame(0, &frame.p)) && SUCCEEDED(frame->GetSize(&width, &height)))
                whole = stream->Taken() * 2 > stream->Size();
            PlvLog::Print("menu", "picture decoders: %s (a %u-byte JPEG: %llu bytes read before its pixels)",
                          whole ? "decode whole on opening" : "decode when asked", static_cast<unsigned>(jpeg.size()),
                          static_cast<unsigned long long>(stream->Taken()));
            stream->Release();
        }
    }
    decodesWholeAnswer = whole ? 1 : 0;
    return whole;
}

void SetDecodesWhole(int answer)
{
    decodesWholeAnswer = answer < 0 ? -1 : answer ? 1 : 0;
}

IWICBitmapSource* OpenFirstFrame(IWICImagingFactory* factory, const std::wstring& path)
{
    if (!factory || path.empty() || PlvFileReads::IsDevicePath(path))
        return nullptr;
    bool fresh = false;
    const Reading reading = ReadFrom(path, fresh);
    Decision decision = Decide(reading.known, reading.header, true);
    if (decision != Decision::Decode && !reading.givenUp && reading.opened)
        decision = Decide(reading.known, reading.header, DecodersDecodeWhole(factory));
    if (decision == Decision::Refuse) {
        LogRefusal(path, reading, fresh, MostPaintedBytes);
        return nullptr;
    }
    // A decoder opens the file by the path it is given: a device name's plain path is the device.
    PlvApp::ComPtr<IWICBitmapDecoder> decoder;
    PlvApp::ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0, frames = 0;
    if (FAILED(factory->CreateDecoderFromFilename(PlvFileReads::ReadablePath(path).c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, &decoder.p)) ||
        FAILED(decoder->GetFrameCount(&frames)) || frames == 0 || FAILED(decoder->GetFrame(0, &frame.p)) ||
        FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return nullptr;
    WICPixelFormatGUID format = {};
    UINT bits = SUCCEEDED(frame->GetPixelFormat(&format)) ? BitsOf(factory, format) : 0;
    if (bits == 0)
        bits = 32; // a format the system does not describe: as much as its widest common one
    const bool within =
        Pixels(width, height) <= MostPixels && FrameBytes(width, height, bits) <= MostPaintedBytes / frames;
    if (decision == Decision::Decode) {
        // A decoder that finds more than the headers said is not asked for its pixels either.
        if (Pixels(width, height) > Pixels(reading.header.width, reading.header.height)) {
            PlvLog::Print("menu", "picture refused: %s is %ux%u to its decoder, more than its headers say",
                          PlvLog::Utf8(path).c_str(), width, height);
            return nullptr;
        }
    } else if (decision == Decision::AskDecoder && !within) {
        PlvLog::Print("menu", "picture: %s is %ux%u in %u frames to its decoder (%u bits a pixel)",
                      PlvLog::Utf8(path).c_str(), width, height, frames, bits);
        // Its own reduced scale, or nothing: no frame of it is decoded whole.
        if (frames == 1 && Pixels(width, height) <= MostReducedPixels)
            decision = Decision::DecodeReduced;
        else
            return nullptr;
    }
    if (decision == Decision::DecodeReduced) {
        IWICBitmapSource* reduced = Reduced(factory, frame.p, path, width, height);
        if (!reduced)
            PlvLog::Print("menu", "picture refused: %s is %ux%u and its decoder offers no scale that fits %llu bytes",
                          PlvLog::Utf8(path).c_str(), width, height, static_cast<unsigned long long>(MostPaintedBytes));
        return reduced;
    }
    IWICBitmapSource* result = frame.p;
    frame.p = nullptr;
    return result;
}

void ForgetChecks()
{
    std::lock_guard<std::mutex> hold(keptLock);
    kept.clear();
}

} // namespace PlvPictures
