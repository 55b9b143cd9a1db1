#pragma once
// The pixel size a picture file announces in its own headers, read before any decoder sees the file.
// Some decoders decode a whole picture as soon as they open it (Wine's do, whatever scale is asked
// for, and every frame of it), and the shell reads an icon file's every picture, or a program's icon,
// to choose one: a picture too large to hold has to be refused from its headers, never from what a
// decoder reports. The headers are read from the very file the decoder or the shell reads then: a
// file is opened once and held against writers until its pictures are read, and no answer is kept
// for a later look at the same path, whose content may have changed with its size and times kept.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
    // How many frames a decoder that opens the file holds, and the bytes it holds for them: every
    // frame at its own depth, and a progressive JPEG's coefficients besides (a program's icons count
    // its largest only: the shell decodes one of them).
    uint32_t frames = 0;
    uint64_t bytes = 0;
    // Of bytes, a progressive JPEG's coefficients (16 bits a sample), which its decoder holds at
    // whatever scale it decodes.
    uint64_t coefficients = 0;
};

// The most pixels any picture or icon may have: 8192 x 8192, 256 MiB at 4 bytes a pixel.
inline constexpr uint64_t MostPixels = 1ULL << 26;
// The most bytes a decoder or the shell may hold of one file: every frame at its own depth.
inline constexpr uint64_t MostBytes = 1ULL << 28;
// The working limit of a picture that is only painted at the window's size or smaller (backgrounds,
// the user's picture, symbols): what one decode holds at once, its decoder's part (PaintedBytes)
// with the painted copy at 4 bytes a pixel and the rows being reduced: 160 MiB, a 24-megapixel
// photograph and its copy. A larger JPEG is decoded at a reduced scale where the decoder offers one,
// up to this many pixels.
inline constexpr uint64_t MostPaintedBytes = 160ULL << 20;
inline constexpr uint64_t MostReducedPixels = 1ULL << 28;
// Icons are drawn at most 256 pixels wide: an icon image of more pixels than 1024 x 1024 is no icon
// a program needs, and the shell would decode it whole to make one of 256 or less.
inline constexpr uint64_t MostIconPixels = 1ULL << 20;
// The pixels a painted decode reads from its decoder at a time.
inline constexpr uint64_t StripPixels = 1ULL << 18;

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

// The size a picture is kept at when it may have at most keptSide pixels a side: the larger side
// scaled to keptSide and the other rounded down, at least 1; unchanged when it fits.
void KeptSize(uint32_t width, uint32_t height, uint32_t keptSide, uint32_t& keptWidth, uint32_t& keptHeight);
// What a painted decode of such a file holds at once when its picture is kept at most keptSide a
// side: what its decoder holds, the kept copy at 4 bytes a pixel and the rows read at a time.
uint64_t PaintedBytes(const Header& header, uint32_t keptSide);

// What the decoders may be handed of a file, by its headers and by what this system's decoders do.
enum class Decision {
    Decode,        // whole: every frame within the limits
    DecodeReduced, // a JPEG past the working limit: at the decoder's reduced scale, where it offers one
    AskDecoder,    // content the headers do not tell: the decoder's own frame size first, pixels after
    Refuse,
};
// known: PeekSize's answer for the header. decodesWhole: the system's decoders decode a picture whole
// when they open it, so that neither a reduced scale nor a question about the size comes before the
// cost. keptSide: the most pixels a side the painted copy keeps.
Decision Decide(bool known, const Header& header, bool decodesWhole, uint32_t keptSide);

// Whether a picture decoder may be given the file whole, its picture kept at most keptSide a side:
// its headers give a size within the limits and the working limit. A refused file is named in the
// log with its reason.
[[nodiscard]] bool MayDecode(const std::wstring& path, uint32_t keptSide);

// The file whose icons the shell reads next, held open so that no other process writes it, or
// renames another file in its place, before the shell has read it; released when it goes.
struct IconHold {
    std::shared_ptr<void> file;
};
// Whether the shell may read the file's icons: a program or library only when its icons are within
// the limits and none has more than MostIconPixels, an icon file likewise, a picture file within the
// limits, another file (a document: the shell draws its type) when it can be read at all. Never a
// file named like a device nor a device path, which the shell would open by its plain path, nor a
// file another process is writing. Refused files are logged. hold, when given, keeps the file that
// was measured held until the caller has handed it to the shell.
[[nodiscard]] bool MayExtractIcons(const std::wstring& path, IconHold* hold = nullptr);

// Decoded pixels: 4 bytes a pixel, rows from the top, no gap between them.
enum class Channels { Bgr, PremultipliedBgra };
struct Pixels {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<unsigned char> bytes;
};

// The first frame of a picture file in 32bppBGR or 32bppPBGRA, as Decide allows it, kept at most
// keptSide a side: the file is opened once and held against writers while the decode lasts, its
// headers are read from that open file and the decoder reads the same; what is larger than the kept
// size is reduced a few rows at a time (a scaler would first copy the whole picture). False, with
// the refusal in the log, otherwise. Needs COM on the thread.
[[nodiscard]] bool DecodeFirstFrame(IWICImagingFactory* factory, const std::wstring& path, uint32_t keptSide,
                                    Channels channels, Pixels& out);
// A WIC source of pixels in the given channels: owning them, or viewing bytes that the caller keeps
// alive and unchanged while the source lives (no copy is made). Null without memory; the caller
// releases it.
IWICBitmapSource* SourceOf(Pixels&& pixels, Channels channels);
IWICBitmapSource* ViewOf(const unsigned char* bytes, uint32_t width, uint32_t height, Channels channels);

// Whether this system's decoders decode a picture whole when they open it (Wine's do): seen once per
// process on a JPEG made for the purpose, whose decoder reads it through a stream that counts its
// reads. Needs COM on the thread.
bool DecodersDecodeWhole(IWICImagingFactory* factory);
// Tests put an answer in its place: 1 whole, 0 not; -1 asks the decoders again.
void SetDecodesWhole(int answer);

// A refused file is named in the log once for each reason; this forgets which were, as a new
// process starts.
void ForgetChecks();

// The text of a format for the log.
const char* FormatName(Format format);

} // namespace PlvPictures
