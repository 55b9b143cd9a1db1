#pragma once
// Picture files written byte by byte: headers that promise more pixels than the file holds, in the
// containers the decoders accept, for the tests of the refusal before any decode.
#include "Support.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <fstream>
#include <string>
#include <vector>

namespace PlvTestSupport {

inline std::string BigEndian(uint32_t value, int count)
{
    std::string bytes;
    for (int i = count - 1; i >= 0; i--)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string LittleEndian(uint32_t value, int count)
{
    std::string bytes;
    for (int i = 0; i < count; i++)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : type + data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; bit++)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return BigEndian(static_cast<uint32_t>(data.size()), 4) + type + data + BigEndian(~crc, 4);
}

inline const std::string PngSignature("\x89PNG\r\n\x1A\n", 8);

// A PNG whose header says width x height, with one tiny compressed row: a decoder that believes the
// header sets out to hold every pixel.
inline std::string HeaderOnlyPng(uint32_t width, uint32_t height)
{
    const std::string header = BigEndian(width, 4) + BigEndian(height, 4) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string row("\x78\x9C\x63\x00\x00\x00\x01\x00\x01", 9); // zlib of one zero byte
    return PngSignature + PngChunk("IHDR", header) + PngChunk("IDAT", row) + PngChunk("IEND", "");
}

// An icon file of the given entries (each a PNG or a bitmap header with its pixels), in that order.
inline std::string IconHolding(const std::vector<std::string>& entries, uint16_t type = 1)
{
    std::string out = LittleEndian(0, 2) + LittleEndian(type, 2) + LittleEndian(static_cast<uint32_t>(entries.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const std::string& entry : entries) {
        out += std::string(4, '\0') + LittleEndian(1, 2) + LittleEndian(32, 2) +
               LittleEndian(static_cast<uint32_t>(entry.size()), 4) + LittleEndian(offset, 4);
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const std::string& entry : entries)
        out += entry;
    return out;
}

// A small JPEG of the encoder's own making whose frame header then says width x height, with two
// full-size APP segments before it, cut after its scan's header with a few bytes of scan and its end
// mark: a decoder that believes the header fills every pixel it promises. strayBytes are put just
// before the frame header's marker, where a decoder skips them with a warning.
inline std::string HeaderOnlyJpeg(const std::wstring& folder, uint32_t width, uint32_t height,
                                  const std::string& strayBytes = "")
{
    const std::wstring small = folder + L"\\small-" + std::to_wstring(GetTickCount64()) + L".jpg";
    if (!WritePicture(small, 16, 12, [](int, int) { return 0x336699u; }, true))
        return {};
    const std::string encoded = ReadFileBytes(small);
    DeleteFileW(small.c_str());
    std::string out = encoded.substr(0, 2);
    const std::string app = "\xFF\xE5" + BigEndian(65535, 2) + std::string(65533, 'a');
    out += app + app;
    for (size_t at = 2; at + 4 <= encoded.size();) {
        const unsigned char marker = static_cast<unsigned char>(encoded[at + 1]);
        const size_t length = static_cast<unsigned char>(encoded[at + 2]) << 8 | static_cast<unsigned char>(encoded[at + 3]);
        std::string segment = encoded.substr(at, 2 + length);
        if (marker == 0xC0 || marker == 0xC2) {
            segment.replace(5, 4, BigEndian(height, 2) + BigEndian(width, 2));
            out += strayBytes;
        }
        out += segment;
        if (marker == 0xDA)
            return out + std::string(64, '\0') + "\xFF\xD9";
        at += 2 + length;
    }
    return {};
}

// Bits packed the way deflate and GIF pack them: each value's lowest bit first.
class LowBitsFirst {
public:
    void Put(uint32_t value, int count)
    {
        for (int i = 0; i < count; i++) {
            if (used_ == 0)
                bytes_ += '\0';
            if (value >> i & 1)
                bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
            used_ = (used_ + 1) % 8;
        }
    }
    // A Huffman code, which deflate writes from its highest bit.
    void PutCode(uint32_t code, int count)
    {
        for (int i = count - 1; i >= 0; i--)
            Put(code >> i & 1, 1);
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0;
};

// A zlib stream of count zero bytes, compressed as a real encoder would (one literal, then matches of
// 258 at distance 1 in fixed codes): a decoder inflates every byte of it.
inline std::string ZlibOfZeros(uint64_t count)
{
    LowBitsFirst bits;
    bits.Put(1, 1); // the last block
    bits.Put(1, 2); // fixed codes
    uint64_t left = count;
    if (left > 0) {
        bits.PutCode(0x30, 8); // the literal 0
        left--;
    }
    for (; left >= 258; left -= 258) {
        bits.PutCode(0xC5, 8); // length 258
        bits.PutCode(0, 5);    // distance 1
    }
    for (; left > 0; left--)
        bits.PutCode(0x30, 8);
    bits.PutCode(0, 7); // the block's end
    const uint32_t adler = static_cast<uint32_t>(count % 65521) << 16 | 1;
    return std::string("\x78\x01", 2) + bits.Bytes() + BigEndian(adler, 4);
}

// A whole PNG of width x height zero pixels of the colour type and bit depth (0 grey, 2 RGB, 6 RGBA):
// every row present and compressed, so that a decoder decodes and holds all of it.
inline std::string ZeroPng(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType)
{
    const uint32_t samples = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * samples * depth + 7) / 8;
    const std::string header = BigEndian(width, 4) + BigEndian(height, 4) + static_cast<char>(depth) +
                               static_cast<char>(colourType) + std::string(3, '\0');
    return PngSignature + PngChunk("IHDR", header) + PngChunk("IDAT", ZlibOfZeros((rowBytes + 1) * height)) +
           PngChunk("IEND", "");
}

// A GIF of frames frames, each width x height of the palette's first colour, compressed as giflib
// compresses (codes widened as the table grows, a clear code when it is full): a decoder decodes every
// pixel of every frame.
inline std::string ConstantGif(uint16_t width, uint16_t height, int frames)
{
    std::string out = "GIF89a" + LittleEndian(width, 2) + LittleEndian(height, 2) + std::string("\x81\x00\x00", 3) +
                      std::string("\x00\x00\x00\xFF\xFF\xFF\x80\x80\x80\x40\x40\x40", 12);
    for (int frame = 0; frame < frames; frame++) {
        out += "\x21\xF9\x04" + std::string("\x04\x0A\x00\x00\x00", 5); // 0.1 s, kept
        out += "," + LittleEndian(0, 2) + LittleEndian(0, 2) + LittleEndian(width, 2) + LittleEndian(height, 2) +
               std::string(1, '\0') + std::string(1, '\x02');
        LowBitsFirst bits;
        const uint32_t clear = 4, end = 5;
        int codeBits = 3;
        uint32_t next = 6, longest = 1;
        auto emit = [&](uint32_t code) {
            bits.Put(code, codeBits);
            if (next >= (1u << codeBits) && codeBits < 12)
                codeBits++;
        };
        emit(clear);
        // The table holds runs of 1 to longest zeros: run n is code 0 for one, else 4 + n.
        for (uint64_t left = static_cast<uint64_t>(width) * height; left > 0;) {
            const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(longest, left));
            emit(run == 1 ? 0 : 4 + run);
            left -= run;
            if (left == 0)
                break;
            if (next >= 4095) {
                emit(clear);
                codeBits = 3;
                next = 6;
                longest = 1;
            } else {
                next++;
                longest++;
            }
        }
        emit(end);
        const std::string& data = bits.Bytes();
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t size = std::min<size_t>(255, data.size() - at);
            out += static_cast<char>(size) + data.substr(at, size);
        }
        out += std::string(1, '\0');
    }
    return out + ";";
}

// A program (64-bit, no code) whose resources hold one icon group of one icon, the bytes given (a PNG
// or a bitmap header with its pixels): the shell extracts that icon as it would any program's.
inline std::string ProgramWithIcon(const std::string& icon)
{
    // The resource section: the type, name and language directories, two data entries, the group, the icon.
    auto directory = [](std::initializer_list<std::pair<uint32_t, uint32_t>> entries) {
        std::string out = std::string(12, '\0') + LittleEndian(0, 2) + LittleEndian(static_cast<uint32_t>(entries.size()), 2);
        for (const auto& entry : entries)
            out += LittleEndian(entry.first, 4) + LittleEndian(entry.second, 4);
        return out;
    };
    const uint32_t Sub = 0x80000000u, Section = 0x1000, GroupAt = 0xA0, IconAt = 0xB8;
    std::string rsrc = directory({{3, Sub | 0x20}, {14, Sub | 0x38}}); // 0x00
    rsrc += directory({{1, Sub | 0x50}});                                // 0x20: the icons
    rsrc += directory({{1, Sub | 0x68}});                                // 0x38: the groups
    rsrc += directory({{0x409, 0x80}});                                  // 0x50
    rsrc += directory({{0x409, 0x90}});                                  // 0x68
    rsrc += LittleEndian(Section + IconAt, 4) + LittleEndian(static_cast<uint32_t>(icon.size()), 4) + std::string(8, '\0');
    rsrc += LittleEndian(Section + GroupAt, 4) + LittleEndian(20, 4) + std::string(8, '\0');
    rsrc += LittleEndian(0, 2) + LittleEndian(1, 2) + LittleEndian(1, 2) + std::string(4, '\0') + LittleEndian(1, 2) +
            LittleEndian(32, 2) + LittleEndian(static_cast<uint32_t>(icon.size()), 4) + LittleEndian(1, 2);
    rsrc += std::string(IconAt - rsrc.size(), '\0') + icon;
    const uint32_t rsrcSize = static_cast<uint32_t>(rsrc.size());
    const uint32_t rawSize = (rsrcSize + 0x1FF) & ~0x1FFu;
    const uint32_t imageSize = Section + ((rsrcSize + 0xFFF) & ~0xFFFu);

    std::string out = "MZ" + std::string(0x3A, '\0') + LittleEndian(0x40, 4);
    out += std::string("PE\0\0", 4) + LittleEndian(0x8664, 2) + LittleEndian(1, 2) + std::string(12, '\0') +
           LittleEndian(240, 2) + LittleEndian(0x22, 2);
    std::string optional = LittleEndian(0x20B, 2) + std::string(2, '\0') + LittleEndian(0, 4) + LittleEndian(rawSize, 4) +
                           LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(Section, 4) +
                           LittleEndian(0x40000000, 4) + LittleEndian(1, 4) + // image base 0x140000000
                           LittleEndian(0x1000, 4) + LittleEndian(0x200, 4) + LittleEndian(6, 2) + LittleEndian(0, 2) +
                           LittleEndian(0, 4) + LittleEndian(6, 2) + LittleEndian(0, 2) + LittleEndian(0, 4) +
                           LittleEndian(imageSize, 4) + LittleEndian(0x200, 4) + LittleEndian(0, 4) + LittleEndian(2, 2) +
                           LittleEndian(0, 2);
    for (uint32_t size : {0x100000u, 0x1000u, 0x100000u, 0x1000u})
        optional += LittleEndian(size, 4) + LittleEndian(0, 4);
    optional += LittleEndian(0, 4) + LittleEndian(16, 4);
    for (int i = 0; i < 16; i++)
        optional += i == 2 ? LittleEndian(Section, 4) + LittleEndian(rsrcSize, 4) : std::string(8, '\0');
    out += optional;
    out += std::string(".rsrc\0\0\0", 8) + LittleEndian(rsrcSize, 4) + LittleEndian(Section, 4) + LittleEndian(rawSize, 4) +
           LittleEndian(0x200, 4) + std::string(12, '\0') + LittleEndian(0x40000040, 4);
    out += std::string(0x200 - out.size(), '\0');
    return out + rsrc + std::string(rawSize - rsrcSize, '\0');
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream file(path.c_str(), std::ios::binary);
    file << bytes;
    return static_cast<bool>(file);
}

} // namespace PlvTestSupport
