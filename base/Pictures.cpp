// Picture sizes from the containers' own headers, and the limits every decoding path keeps.
#include "base/Pictures.h"

#include "base/FileReads.h"
#include "base/Handles.h"
#include "base/Log.h"
#include "base/Sync.h"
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
#include <initializer_list>
#include <memory>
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

uint64_t PixelCount(uint32_t width, uint32_t height)
{
    return static_cast<uint64_t>(width) * height;
}

// The bytes of a frame at a depth, and a sum of such, both held at the largest number: a crafted file
// may promise more than 64 bits can count.
uint64_t FrameBytes(uint32_t width, uint32_t height, uint32_t bits)
{
    const uint64_t pixels = PixelCount(width, height);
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
    if (PixelCount(width, height) > PixelCount(header.width, header.height) || header.width == 0 ||
        header.height == 0) {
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
            const uint32_t width = Big(fields + 3, 2), height = Big(fields + 1, 2);
            AddFrame(header, width, height, sample * components);
            // A progressive scan refines every coefficient of the picture: its decoder keeps them all.
            if (code == 0xC2 || code == 0xC6 || code == 0xCA || code == 0xCE) {
                header.coefficients = FrameBytes(width, height, 16 * components);
                header.bytes = Sum(header.bytes, header.coefficients);
            }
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

// A file opened for the pictures' reads, closed with its last owner. Until then no other process can
// write it (nor, for the shell's reads, rename another file in its place).
struct OpenFile {
    explicit OpenFile(HANDLE opened) : handle(opened) {}
    ~OpenFile() { CloseHandle(handle); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    // Up to count bytes at offset, whatever other reader of the handle did before; how many came.
    size_t ReadAt(uint64_t offset, void* out, size_t count) const
    {
        if (offset > static_cast<uint64_t>(LLONG_MAX) || count > MAXDWORD)
            return 0;
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(handle, out, static_cast<DWORD>(count), &got, &at))
            return 0;
        return got;
    }

    HANDLE handle;
};

// What the reader found of a file: whether it opened, whether its read was given up or another
// process was writing it, its header, and the file itself, still open.
struct Reading {
    bool opened = false;
    bool givenUp = false;
    bool busy = false;
    bool known = false;
    uint64_t size = 0;
    uint64_t lastWrite = 0;
    Header header;
    std::shared_ptr<OpenFile> file;
};

// How the reads hold a file: a decoder reads the open file itself, so that another file may be
// renamed in its place meanwhile; the shell opens the file by its path again, so that nothing may.
enum class Sharing { ForDecoder, ForShell };

// Opens the file and reads its headers on the reader's thread (the bytes of a file on a share or a
// device may never come). The reading owns the open file; a reading given up closes it when its
// read ends.
Reading ReadFrom(const std::wstring& path, Sharing sharing)
{
    std::shared_ptr<Reading> result;
    try {
        result = std::make_shared<Reading>();
    } catch (const std::bad_alloc&) {
        return Reading();
    }
    const DWORD share = sharing == Sharing::ForDecoder ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
    const bool ended = PlvFileReads::Run(path, [path, result, share] {
        HANDLE handle = CreateFileW(PlvFileReads::ReadablePath(path).c_str(), GENERIC_READ, share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            result->busy = GetLastError() == ERROR_SHARING_VIOLATION;
            return;
        }
        try {
            result->file = std::make_shared<OpenFile>(handle);
        } catch (const std::bad_alloc&) {
            CloseHandle(handle);
            return;
        }
        result->opened = true;
        BY_HANDLE_FILE_INFORMATION facts = {};
        if (GetFileInformationByHandle(handle, &facts)) {
            result->size = (static_cast<uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
            result->lastWrite = (static_cast<uint64_t>(facts.ftLastWriteTime.dwHighDateTime) << 32) |
                                facts.ftLastWriteTime.dwLowDateTime;
        }
        const std::shared_ptr<OpenFile> file = result->file;
        try {
            result->known = PeekSize(
                [file](uint64_t offset, void* out, size_t count) { return file->ReadAt(offset, out, count); },
                result->header);
        } catch (const std::bad_alloc&) {
            result->known = false;
        }
    });
    if (!ended) {
        Reading given;
        given.givenUp = true;
        return given;
    }
    return *result;
}

// The refusals logged, per lower-cased path: a file refused again for the same reason, as every scan
// and every theme change asks, is named once. Never destroyed: a worker let go at the menu's close
// may still refuse a picture while the process ends.
struct Logged {
    PlvSync::Lock lock;
    std::unordered_map<std::wstring, std::string> byPath;
};
Logged& TheLogged()
{
    static Logged* const logged = new Logged;
    return *logged;
}
constexpr size_t MostLogged = 4096;

void LogOnce(const std::wstring& path, const Reading& reading, const std::string& line)
{
    // The reason and the version of the file it was found in.
    char version[48];
    snprintf(version, sizeof(version), "|%llu|%llu", static_cast<unsigned long long>(reading.size),
             static_cast<unsigned long long>(reading.lastWrite));
    const std::string key = line + version;
    {
        Logged& logged = TheLogged();
        std::lock_guard<PlvSync::Lock> hold(logged.lock);
        const std::wstring name = PlvText::ToLower(path);
        auto found = logged.byPath.find(name);
        if (found != logged.byPath.end() && found->second == key)
            return;
        if (logged.byPath.size() >= MostLogged)
            logged.byPath.clear();
        try {
            logged.byPath[name] = key;
        } catch (const std::bad_alloc&) {
            // Named again next time.
        }
    }
    PlvLog::Print("menu", "%s", line.c_str());
}

// Names a refused file in the log with its reason; limit is the bytes the use allows, keptSide the
// painted copy's largest side (0 for the shell's use).
void LogRefusal(const std::wstring& path, const Reading& reading, uint64_t limit, uint32_t keptSide)
{
    const std::string name = PlvLog::Utf8(path);
    const Header& header = reading.header;
    char line[1024];
    if (reading.givenUp) {
        snprintf(line, sizeof(line), "picture refused: %s: its read was given up", name.c_str());
    } else if (reading.busy) {
        snprintf(line, sizeof(line), "picture refused: %s is being written by another program", name.c_str());
    } else if (!reading.known) {
        snprintf(line, sizeof(line), "picture refused: %s: its pixel size cannot be read from its headers (%s)",
                 name.c_str(), reading.opened ? FormatName(header.format) : "not readable");
    } else if (header.format == Format::Program && keptSide > 0) {
        snprintf(line, sizeof(line), "picture refused: %s is a program, not a picture", name.c_str());
    } else if (PixelCount(header.width, header.height) > MostPixels) {
        snprintf(line, sizeof(line), "picture refused: %s is %ux%u, more than %llu pixels (%s)", name.c_str(),
                 header.width, header.height, static_cast<unsigned long long>(MostPixels), FormatName(header.format));
    } else if (keptSide == 0 && (header.format == Format::Icon || header.format == Format::Program) &&
               PixelCount(header.width, header.height) > MostIconPixels) {
        snprintf(line, sizeof(line), "picture refused: %s holds an icon of %ux%u, more than %llu pixels (%s)",
                 name.c_str(), header.width, header.height, static_cast<unsigned long long>(MostIconPixels),
                 FormatName(header.format));
    } else {
        const uint64_t held = keptSide > 0 ? PaintedBytes(header, keptSide) : header.bytes;
        snprintf(line, sizeof(line),
                 "picture refused: %s is %ux%u in %u frames, %llu bytes to hold, more than %llu (%s)", name.c_str(),
                 header.width, header.height, header.frames, static_cast<unsigned long long>(held),
                 static_cast<unsigned long long>(limit), FormatName(header.format));
    }
    LogOnce(path, reading, line);
}

bool WithinLimits(const Header& header)
{
    return PixelCount(header.width, header.height) <= MostPixels && header.bytes <= MostBytes;
}

std::atomic<int> decodesWholeAnswer{-1};
PlvSync::Lock probeLock;

// The reference count of a COM object of this file, and its answer for the interfaces it has.
template <typename Interface>
class Counted : public Interface {
public:
    virtual ~Counted() = default;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // IUnknown's QueryInterface for IUnknown and the ids given, each an interface this object is.
    HRESULT Answer(REFIID id, void** out, std::initializer_list<const IID*> ids)
    {
        if (!out)
            return E_POINTER;
        bool known = IsEqualIID(id, IID_IUnknown);
        for (const IID* each : ids)
            known = known || IsEqualIID(id, *each);
        *out = known ? static_cast<Interface*>(this) : nullptr;
        if (!known)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
};

// A stream a decoder reads, over bytes that a derived class gives by their offset.
class ReadStream : public Counted<IStream> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        return Answer(id, out, {&IID_ISequentialStream, &IID_IStream});
    }
    HRESULT STDMETHODCALLTYPE Read(void* out, ULONG count, ULONG* got) override
    {
        if (!out && count)
            return STG_E_INVALIDPOINTER;
        const uint64_t left = at_ < Size() ? Size() - at_ : 0;
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, left));
        const size_t taken = wanted ? ReadAt(at_, out, wanted) : 0;
        at_ += taken;
        if (got)
            *got = static_cast<ULONG>(taken);
        return taken == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        const int64_t base = origin == STREAM_SEEK_SET ? 0
                             : origin == STREAM_SEEK_CUR ? static_cast<int64_t>(at_)
                             : origin == STREAM_SEEK_END ? static_cast<int64_t>(Size())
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
        stat->cbSize.QuadPart = Size();
        stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

protected:
    virtual uint64_t Size() const = 0;
    virtual size_t ReadAt(uint64_t offset, void* out, size_t count) = 0;

private:
    uint64_t at_ = 0;
};

// Bytes in memory that count what their reader takes: how far a decoder reads a file before it is
// asked for a pixel.
class CountingStream : public ReadStream {
public:
    explicit CountingStream(std::string bytes) : bytes_(std::move(bytes)) {}

    uint64_t Taken() const { return taken_; }
    uint64_t Size() const override { return bytes_.size(); }

protected:
    size_t ReadAt(uint64_t offset, void* out, size_t count) override
    {
        std::memcpy(out, bytes_.data() + offset, count);
        taken_ += count;
        return count;
    }

private:
    std::string bytes_;
    uint64_t taken_ = 0;
};

// The open file whose headers were read: the decoder reads those very bytes, and the file stays
// held while the decoder keeps the stream.
class FileStream : public ReadStream {
public:
    FileStream(std::shared_ptr<OpenFile> file, uint64_t size) : file_(std::move(file)), size_(size) {}

protected:
    uint64_t Size() const override { return size_; }
    size_t ReadAt(uint64_t offset, void* out, size_t count) override { return file_->ReadAt(offset, out, count); }

private:
    std::shared_ptr<OpenFile> file_;
    uint64_t size_;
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

// The frame at the decoder's reduced scale, the largest it offers whose bytes fit in room, read into a
// bitmap of its own; null when it offers none.
IWICBitmapSource* Reduced(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const std::wstring& path,
                          UINT width, UINT height, uint64_t room)
{
    PlvApp::ComPtr<SourceTransform> transform;
    if (room == 0 || FAILED(frame->QueryInterface(SourceTransformId, reinterpret_cast<void**>(&transform.p))))
        return nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(transform->GetClosestPixelFormat(&format)))
        return nullptr;
    const UINT bits = std::max<UINT>(BitsOf(factory, format), 8);
    double share = std::sqrt(static_cast<double>(room) * 8 / bits / (static_cast<double>(width) * height));
    for (int tries = 0; tries < 6; tries++, share /= 2) {
        UINT w = std::max<UINT>(1, static_cast<UINT>(width * share));
        UINT h = std::max<UINT>(1, static_cast<UINT>(height * share));
        if (FAILED(transform->GetClosestSize(&w, &h)) || w == 0 || h == 0 || w >= width)
            continue;
        const uint64_t stride = (static_cast<uint64_t>(w) * bits + 31) / 32 * 4;
        if (stride * h > room || stride * h > UINT_MAX)
            continue;
        // The decoder writes into the bitmap's own memory: no second copy of the reduced frame.
        PlvApp::ComPtr<IWICBitmap> bitmap;
        PlvApp::ComPtr<IWICBitmapLock> lock;
        UINT size = 0, lockStride = 0;
        BYTE* pixels = nullptr;
        WICRect whole = {0, 0, static_cast<INT>(w), static_cast<INT>(h)};
        if (FAILED(factory->CreateBitmap(w, h, format, WICBitmapCacheOnLoad, &bitmap.p)) ||
            FAILED(bitmap->Lock(&whole, WICBitmapLockWrite, &lock.p)) || FAILED(lock->GetStride(&lockStride)) ||
            FAILED(lock->GetDataPointer(&size, &pixels)) || !pixels ||
            FAILED(transform->CopyPixels(nullptr, w, h, &format, WICBitmapTransformRotate0, lockStride, size, pixels)))
            return nullptr;
        lock.p->Release();
        lock.p = nullptr;
        PlvLog::Print("menu", "picture reduced: %s is %ux%u, decoded as %ux%u", PlvLog::Utf8(path).c_str(), width,
                      height, w, h);
        IWICBitmapSource* result = bitmap.p;
        bitmap.p = nullptr;
        return result;
    }
    return nullptr;
}

const WICPixelFormatGUID& FormatOf(Channels channels)
{
    return channels == Channels::Bgr ? GUID_WICPixelFormat32bppBGR : GUID_WICPixelFormat32bppPBGRA;
}

// Pixels of 4 bytes in memory as a WIC source: its own, or the caller's seen through it.
class PixelSource : public Counted<IWICBitmapSource> {
public:
    PixelSource(Pixels&& owned, Channels channels)
        : owned_(std::move(owned.bytes)), bytes_(owned_.data()), width_(owned.width), height_(owned.height),
          format_(FormatOf(channels))
    {
    }
    PixelSource(const unsigned char* bytes, uint32_t width, uint32_t height, Channels channels)
        : bytes_(bytes), width_(width), height_(height), format_(FormatOf(channels))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override
    {
        return Answer(id, out, {&IID_IWICBitmapSource});
    }
    HRESULT STDMETHODCALLTYPE GetSize(UINT* width, UINT* height) override
    {
        if (!width || !height)
            return E_INVALIDARG;
        *width = width_;
        *height = height_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID* format) override
    {
        if (!format)
            return E_INVALIDARG;
        *format = format_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double* x, double* y) override
    {
        if (!x || !y)
            return E_INVALIDARG;
        *x = *y = 96.0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette*) override { return WINCODEC_ERR_PALETTEUNAVAILABLE; }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect* rect, UINT stride, UINT size, BYTE* out) override
    {
        WICRect part = rect ? *rect : WICRect{0, 0, static_cast<INT>(width_), static_cast<INT>(height_)};
        if (!out || part.X < 0 || part.Y < 0 || part.Width <= 0 || part.Height <= 0 ||
            static_cast<uint64_t>(part.X) + part.Width > width_ ||
            static_cast<uint64_t>(part.Y) + part.Height > height_)
            return E_INVALIDARG;
        const uint64_t row = static_cast<uint64_t>(part.Width) * 4;
        if (stride < row || static_cast<uint64_t>(stride) * (part.Height - 1) + row > size)
            return WINCODEC_ERR_INSUFFICIENTBUFFER;
        for (INT y = 0; y < part.Height; y++)
            std::memcpy(out + static_cast<size_t>(y) * stride,
                        bytes_ + (static_cast<size_t>(part.Y + y) * width_ + part.X) * 4, static_cast<size_t>(row));
        return S_OK;
    }

private:
    std::vector<unsigned char> owned_;
    const unsigned char* bytes_;
    uint32_t width_;
    uint32_t height_;
    WICPixelFormatGUID format_;
};

// The bytes a painted decode holds besides its decoder's and its copy's: the rows read at a time, at
// 4 bytes a pixel, with the rows the converter reads for them at up to 16 bytes a pixel.
constexpr uint64_t StripBytes = StripPixels * 20;

// Copies a source of 4 bytes a pixel into out at keptWidth x keptHeight, each kept pixel the mean of
// the pixels it covers, reading at most StripPixels at a time: the system's scalers first copy the
// whole source (Wine's do), which for a large picture is many times the kept copy.
bool CopyKept(IWICBitmapSource* source, uint32_t width, uint32_t height, uint32_t keptWidth, uint32_t keptHeight,
              std::vector<unsigned char>& out)
{
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(width, StripPixels));
    const uint32_t rows = static_cast<uint32_t>(std::max<uint64_t>(1, StripPixels / width));
    std::vector<unsigned char> strip(static_cast<size_t>(chunk) * std::min(rows, height) * 4);
    out.assign(static_cast<size_t>(keptWidth) * keptHeight * 4, 0);
    if (keptWidth == width && keptHeight == height) {
        for (uint32_t y = 0; y < height; y += rows) {
            const uint32_t count = std::min(rows, height - y);
            for (uint32_t x = 0; x < width; x += chunk) {
                const uint32_t columns = std::min(chunk, width - x);
                const WICRect part = {static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(columns),
                                      static_cast<INT>(count)};
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                if (FAILED(source->CopyPixels(&part, width * 4, static_cast<UINT>(out.size() - at), out.data() + at)))
                    return false;
            }
        }
        return true;
    }
    // Kept column k covers the source columns from starts[k] up to starts[k + 1].
    std::vector<uint32_t> starts(keptWidth + 1);
    for (uint32_t k = 0; k <= keptWidth; k++)
        starts[k] = static_cast<uint32_t>(static_cast<uint64_t>(k) * width / keptWidth);
    std::vector<uint64_t> sums(static_cast<size_t>(keptWidth) * 4);
    for (uint32_t kept = 0; kept < keptHeight; kept++) {
        const uint32_t top = static_cast<uint32_t>(static_cast<uint64_t>(kept) * height / keptHeight);
        const uint32_t bottom = static_cast<uint32_t>(static_cast<uint64_t>(kept + 1) * height / keptHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (uint32_t y = top; y < bottom; y += rows) {
            const uint32_t count = std::min(rows, bottom - y);
            for (uint32_t x = 0; x < width; x += chunk) {
                const uint32_t columns = std::min(chunk, width - x);
                const WICRect part = {static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(columns),
                                      static_cast<INT>(count)};
                if (FAILED(source->CopyPixels(&part, columns * 4, static_cast<UINT>(strip.size()), strip.data())))
                    return false;
                const uint32_t first =
                    static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), x) - starts.begin()) - 1;
                for (uint32_t r = 0; r < count; r++) {
                    const unsigned char* pixel = strip.data() + static_cast<size_t>(r) * columns * 4;
                    uint32_t column = x;
                    for (uint32_t k = first; k < keptWidth && column < x + columns; k++) {
                        uint64_t* sum = sums.data() + static_cast<size_t>(k) * 4;
                        const uint32_t end = std::min(starts[k + 1], x + columns);
                        for (; column < end; column++, pixel += 4) {
                            sum[0] += pixel[0];
                            sum[1] += pixel[1];
                            sum[2] += pixel[2];
                            sum[3] += pixel[3];
                        }
                    }
                }
            }
        }
        unsigned char* row = out.data() + static_cast<size_t>(kept) * keptWidth * 4;
        for (uint32_t k = 0; k < keptWidth; k++) {
            const uint64_t covered = static_cast<uint64_t>(starts[k + 1] - starts[k]) * (bottom - top);
            const uint64_t* sum = sums.data() + static_cast<size_t>(k) * 4;
            for (int c = 0; c < 4; c++)
                row[k * 4 + c] = static_cast<unsigned char>((sum[c] + covered / 2) / covered);
        }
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
    const Reading reading = ReadFrom(path, Sharing::ForDecoder);
    header = reading.header;
    return reading.known;
}

void KeptSize(uint32_t width, uint32_t height, uint32_t keptSide, uint32_t& keptWidth, uint32_t& keptHeight)
{
    keptWidth = width;
    keptHeight = height;
    if (keptSide == 0 || (width <= keptSide && height <= keptSide))
        return;
    const double factor = static_cast<double>(keptSide) / std::max(width, height);
    keptWidth = std::max(1u, static_cast<uint32_t>(width * factor));
    keptHeight = std::max(1u, static_cast<uint32_t>(height * factor));
}

uint64_t PaintedBytes(const Header& header, uint32_t keptSide)
{
    uint32_t keptWidth = 0, keptHeight = 0;
    KeptSize(header.width, header.height, keptSide, keptWidth, keptHeight);
    return Sum(Sum(header.bytes, FrameBytes(keptWidth, keptHeight, 32)), StripBytes);
}

Decision Decide(bool known, const Header& header, bool decodesWhole, uint32_t keptSide)
{
    if (!known)
        return header.format == Format::Unknown && !decodesWhole ? Decision::AskDecoder : Decision::Refuse;
    if (header.format == Format::Program || header.frames == 0)
        return Decision::Refuse;
    if (PixelCount(header.width, header.height) <= MostPixels && PaintedBytes(header, keptSide) <= MostPaintedBytes)
        return Decision::Decode;
    // A JPEG holds one frame: a decoder that scales while it decodes holds a quarter, a sixteenth, ...
    if (header.format == Format::Jpeg && !decodesWhole && PixelCount(header.width, header.height) <= MostReducedPixels)
        return Decision::DecodeReduced;
    return Decision::Refuse;
}

bool MayDecode(const std::wstring& path, uint32_t keptSide)
{
    if (PlvFileReads::IsDevicePath(path))
        return false;
    const Reading reading = ReadFrom(path, Sharing::ForDecoder);
    if (Decide(reading.known, reading.header, true, keptSide) == Decision::Decode)
        return true;
    LogRefusal(path, reading, MostPaintedBytes, keptSide);
    return false;
}

bool MayExtractIcons(const std::wstring& path, IconHold* hold)
{
    if (hold)
        hold->file.reset();
    // The shell opens the file by its plain path, which reaches the device.
    if (PlvFileReads::IsDevicePath(path) || PlvFileReads::NamesDevice(path))
        return false;
    const Reading reading = ReadFrom(path, Sharing::ForShell);
    if (reading.givenUp || reading.busy) {
        LogRefusal(path, reading, MostBytes, 0);
        return false;
    }
    const Header& header = reading.header;
    const bool iconsOnly = header.format == Format::Icon || header.format == Format::Program;
    // The shell finds no icons in what is no picture nor program; a file it cannot open it cannot read either.
    const bool iconWithin = !iconsOnly || PixelCount(header.width, header.height) <= MostIconPixels;
    const bool allowed = !reading.opened || header.format == Format::Unknown ||
                         (reading.known && (header.frames == 0 || (WithinLimits(header) && iconWithin)));
    if (!allowed) {
        LogRefusal(path, reading, MostBytes, 0);
        return false;
    }
    if (hold)
        hold->file = reading.file;
    return true;
}

bool DecodersDecodeWhole(IWICImagingFactory* factory)
{
    const int answer = decodesWholeAnswer.load();
    if (answer >= 0)
        return answer == 1;
    std::lock_guard<PlvSync::Lock> hold(probeLock);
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

bool DecodeFirstFrame(IWICImagingFactory* factory, const std::wstring& path, uint32_t keptSide, Channels channels,
                      Pixels& out)
{
    out = PlvPictures::Pixels();
    if (!factory || path.empty() || keptSide == 0 || PlvFileReads::IsDevicePath(path))
        return false;
    const Reading reading = ReadFrom(path, Sharing::ForDecoder);
    Decision decision = Decide(reading.known, reading.header, true, keptSide);
    if (decision != Decision::Decode && reading.file)
        decision = Decide(reading.known, reading.header, DecodersDecodeWhole(factory), keptSide);
    if (decision == Decision::Refuse || !reading.file) {
        LogRefusal(path, reading, MostPaintedBytes, keptSide);
        return false;
    }
    // The decoder reads the file the headers were read from, which no other process can write meanwhile:
    // a decoder given the path would open whatever lies there by then.
    PlvApp::ComPtr<IStream> stream;
    stream.p = new (std::nothrow) FileStream(reading.file, reading.size);
    PlvApp::ComPtr<IWICBitmapDecoder> decoder;
    PlvApp::ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0, frames = 0;
    if (!stream ||
        FAILED(factory->CreateDecoderFromStream(stream.p, nullptr, WICDecodeMetadataCacheOnDemand, &decoder.p)) ||
        FAILED(decoder->GetFrameCount(&frames)) || frames == 0 || FAILED(decoder->GetFrame(0, &frame.p)) ||
        FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0)
        return false;
    WICPixelFormatGUID format = {};
    UINT bits = SUCCEEDED(frame->GetPixelFormat(&format)) ? BitsOf(factory, format) : 0;
    if (bits == 0)
        bits = 32; // a format the system does not describe: as much as its widest common one
    Header asked;
    asked.width = width;
    asked.height = height;
    asked.frames = frames;
    const uint64_t frameBytes = FrameBytes(width, height, bits);
    asked.bytes = frameBytes > UINT64_MAX / frames ? UINT64_MAX : frameBytes * frames;
    const bool within = PixelCount(width, height) <= MostPixels && PaintedBytes(asked, keptSide) <= MostPaintedBytes;
    if (decision == Decision::Decode) {
        // A decoder that finds more than the headers said is not asked for its pixels either.
        if (PixelCount(width, height) > PixelCount(reading.header.width, reading.header.height)) {
            LogOnce(path, reading,
                    "picture refused: " + PlvLog::Utf8(path) + " is " + std::to_string(width) + "x" +
                        std::to_string(height) + " to its decoder, more than its headers say");
            return false;
        }
    } else if (decision == Decision::AskDecoder && !within) {
        PlvLog::Print("menu", "picture: %s is %ux%u in %u frames to its decoder (%u bits a pixel)",
                      PlvLog::Utf8(path).c_str(), width, height, frames, bits);
        // Its own reduced scale, or nothing: no frame of it is decoded whole.
        if (frames == 1 && PixelCount(width, height) <= MostReducedPixels)
            decision = Decision::DecodeReduced;
        else
            return false;
    }
    uint32_t keptWidth = 0, keptHeight = 0;
    KeptSize(width, height, keptSide, keptWidth, keptHeight);
    PlvApp::ComPtr<IWICBitmapSource> source;
    if (decision == Decision::DecodeReduced) {
        // What the reduced frame may take: the working limit less the kept copy, the rows and the
        // coefficients a progressive JPEG's decoder keeps at any scale.
        const uint64_t others =
            Sum(Sum(FrameBytes(keptWidth, keptHeight, 32), StripBytes), reading.header.coefficients);
        const uint64_t room = others < MostPaintedBytes ? MostPaintedBytes - others : 0;
        source.p = Reduced(factory, frame.p, path, width, height, room);
        if (!source) {
            PlvLog::Print("menu", "picture refused: %s is %ux%u and its decoder offers no scale that fits %llu bytes",
                          PlvLog::Utf8(path).c_str(), width, height, static_cast<unsigned long long>(MostPaintedBytes));
            return false;
        }
        if (FAILED(source->GetSize(&width, &height)) || width == 0 || height == 0)
            return false;
        KeptSize(width, height, keptSide, keptWidth, keptHeight);
    } else {
        source.p = frame.p; // the reference moves
        frame.p = nullptr;
    }
    PlvApp::ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter.p)) ||
        FAILED(converter->Initialize(source.p, FormatOf(channels), WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    try {
        if (!CopyKept(converter.p, width, height, keptWidth, keptHeight, out.bytes)) {
            out = PlvPictures::Pixels();
            return false;
        }
    } catch (const std::bad_alloc&) {
        out = PlvPictures::Pixels();
        return false;
    }
    out.width = keptWidth;
    out.height = keptHeight;
    return true;
}

IWICBitmapSource* SourceOf(Pixels&& pixels, Channels channels)
{
    if (pixels.width == 0 || pixels.height == 0 ||
        pixels.bytes.size() != static_cast<size_t>(pixels.width) * pixels.height * 4)
        return nullptr;
    return new (std::nothrow) PixelSource(std::move(pixels), channels);
}

IWICBitmapSource* ViewOf(const unsigned char* bytes, uint32_t width, uint32_t height, Channels channels)
{
    if (!bytes || width == 0 || height == 0)
        return nullptr;
    return new (std::nothrow) PixelSource(bytes, width, height, channels);
}

void ForgetChecks()
{
    Logged& logged = TheLogged();
    std::lock_guard<PlvSync::Lock> hold(logged.lock);
    logged.byPath.clear();
}

} // namespace PlvPictures
