#pragma once
// Picture files written byte by byte: headers that promise more pixels than the file holds, in the
// containers the decoders accept, for the tests of the refusal before any decode.
#include "Support.h"

#include <windows.h>

#include <cstdint>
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

inline bool WriteBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream file(path.c_str(), std::ios::binary);
    file << bytes;
    return static_cast<bool>(file);
}

} // namespace PlvTestSupport
