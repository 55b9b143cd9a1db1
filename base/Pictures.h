#pragma once
// The pixel size a picture file announces in its own headers, read before any decoder sees the file.
// Some decoders decode a whole picture as soon as they open it (Wine's do, whatever scale is asked
// for, and every frame of it), and the shell reads an icon file's every picture, or a program's icon,
// to choose one: a picture too large to hold has to be refused from its headers, never from what a
// decoder reports.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct IWICImagingFactory;
struct IWICBitmapSource;

namespace PlvPictures {

// The containers the decoders choose by their first bytes, and programs and libraries, whose icons
// the shell decodes from their resources.
enum class Format { Unknown, Jpeg, Png, Icon, Bitmap, Gif, Tiff, Program };

struct Header {
    Format format = Format::Unknown;
    // The largest frame, entry or canvas the file holds (the one a decoder would need the most for).
    uint32_t width = 0;
    uint32_t height = 0;
    // How many frames a decoder that opens the file holds, and their bytes together, each frame at its
    // own depth (a program's icons count its largest only: the shell decodes one of them).
    uint32_t frames = 0;
    uint64_t bytes = 0;
};

// The most pixels any picture or icon may have: 8192 x 8192, 256 MiB at 4 bytes a pixel.
inline constexpr uint64_t MostPixels = 1ULL << 26;
// The most bytes a decoder or the shell may hold of one file: every frame at its own depth.
inline constexpr uint64_t MostBytes = 1ULL << 28;
// The working limit of a picture that is only painted at the window's size or smaller (backgrounds,
// the user's picture, symbols): 96 MiB a decoder holds, a 24-megapixel photograph whole. A larger
// JPEG is decoded at a reduced scale where the decoder offers one, up to this many pixels.
inline constexpr uint64_t MostPaintedBytes = 96ULL << 20;
inline constexpr uint64_t MostReducedPixels = 1ULL << 28;

// Reads up to count bytes at offset into out; gives how many it read (fewer at the end of the file).
using ReadAt = std::function<size_t(uint64_t offset, void* out, size_t count)>;

// The format by the file's first bytes and the size of its largest frame: JPEG (markers scanned as a
// decoder scans them, stray bytes between segments skipped), PNG, ICO and CUR (every entry, an
// embedded PNG by its own header), BMP, GIF (the canvas and every frame), TIFF (every directory) and
// programs and libraries (every icon among their resources, an embedded PNG by its own header).
// False for any other content, headers cut short or contradictory, and a size of 0; the format is
// still given when the first bytes named one. A program without icons is known, with no frame.
[[nodiscard]] bool PeekSize(const ReadAt& read, Header& header);
// The same for a file, read through a bounded reader; false also when it cannot be opened or its read
// was given up.
[[nodiscard]] bool ReadSize(const std::wstring& path, Header& header);

// What the decoders may be handed of a file, by its headers and by what this system's decoders do.
enum class Decision {
    Decode,        // whole: every frame within the limits
    DecodeReduced, // a JPEG past the working limit: at the decoder's reduced scale, where it offers one
    AskDecoder,    // content the headers do not tell: the decoder's own frame size first, pixels after
    Refuse,
};
// known: PeekSize's answer for the header. decodesWhole: the system's decoders decode a picture whole
// when they open it, so that neither a reduced scale nor a question about the size comes before the
// cost.
Decision Decide(bool known, const Header& header, bool decodesWhole);

// Whether a picture decoder may be given the file whole: its headers give a size within the limits
// and the working limit. A refused file is named in the log with its reason.
[[nodiscard]] bool MayDecode(const std::wstring& path);
// Whether the shell may read the file's icons: a program or library only when its icons are within
// the limits, a picture or icon file likewise, another file (a document: the shell draws its type)
// when it can be read at all. Never a file named like a device nor a device path, which the shell
// would open by its plain path. Refused files are logged.
[[nodiscard]] bool MayExtractIcons(const std::wstring& path);

// The first frame of a picture file, whole or at a reduced scale, as Decide allows it; null (and the
// refusal in the log) otherwise. Needs COM on the thread; the caller releases what it gets.
IWICBitmapSource* OpenFirstFrame(IWICImagingFactory* factory, const std::wstring& path);

// Whether this system's decoders decode a picture whole when they open it (Wine's do): seen once per
// process on a JPEG made for the purpose, whose decoder reads it through a stream that counts its
// reads. Needs COM on the thread.
bool DecodersDecodeWhole(IWICImagingFactory* factory);
// Tests put an answer in its place: 1 whole, 0 not; -1 asks the decoders again.
void SetDecodesWhole(int answer);

// The checks above keep their answer per file while its size and last-write time stay the same (a
// refusal is logged once); this forgets them, as a new process starts.
void ForgetChecks();

// The text of a format for the log.
const char* FormatName(Format format);

} // namespace PlvPictures
