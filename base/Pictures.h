#pragma once
// The pixel size a picture file announces in its own headers, read before any decoder sees the file.
// Some decoders decode a whole picture as soon as they open it (Wine's do, whatever scale is asked
// for), and the shell reads an icon file's every picture to choose one: a picture too large to hold
// has to be refused from its headers, never from what a decoder reports.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace PlvPictures {

// The containers the decoders choose by their first bytes.
enum class Format { Unknown, Jpeg, Png, Icon, Bitmap, Gif, Tiff };

struct Header {
    Format format = Format::Unknown;
    // The largest frame, entry or canvas the file holds (the one a decoder would need the most for).
    uint32_t width = 0;
    uint32_t height = 0;
};

// The most pixels any picture may have: 8192 x 8192, 256 MiB at 4 bytes a pixel.
inline constexpr uint64_t MostPixels = 1ULL << 26;

// Reads up to count bytes at offset into out; gives how many it read (fewer at the end of the file).
using ReadAt = std::function<size_t(uint64_t offset, void* out, size_t count)>;

// The format by the file's first bytes and the size of its largest frame: JPEG (markers scanned as a
// decoder scans them, stray bytes between segments skipped), PNG, ICO and CUR (every entry, an
// embedded PNG by its own header), BMP, GIF (the canvas and every frame) and TIFF (every directory).
// False for any other content, headers cut short or contradictory, and a size of 0; the format is
// still given when the first bytes named one.
[[nodiscard]] bool PeekSize(const ReadAt& read, Header& header);
// The same for a file; false also when it cannot be opened.
[[nodiscard]] bool ReadSize(const std::wstring& path, Header& header);

// Whether a picture decoder may be given the file: its headers give a size of at most MostPixels.
// A refused file is named in the log with its reason.
[[nodiscard]] bool MayDecode(const std::wstring& path);
// Whether the shell may read the file's icons: a file whose first bytes name no picture (a program
// or library among them) may, a picture or icon file only when MayDecode allows it (and is logged
// when not).
[[nodiscard]] bool MayExtractIcons(const std::wstring& path);

// The text of a format for the log.
const char* FormatName(Format format);

} // namespace PlvPictures
