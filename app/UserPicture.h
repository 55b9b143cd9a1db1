#pragma once
// The signed-in user's picture as the title band shows it: the account picture Windows keeps (or
// Windows' default user picture), cut to a circle; a plain disc when there is none.
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace PlvUserTile {

// The process user's SID as a string; empty on failure.
std::wstring CurrentUserSid();

// A picture file with the pixel size it was made for.
using Candidate = std::pair<int, std::wstring>;
// Among the candidates whose file exists: the smallest not below wanted (the first of equal
// sizes), else the largest; empty when none exists.
std::wstring ChoosePicture(const std::vector<Candidate>& candidates, int wanted);
// The account's own picture for the size; empty when the user has none that exists.
std::wstring AccountPicturePath(int wanted);
// Windows' default user picture for the size; empty when none exists.
std::wstring FallbackPicturePath(int wanted);
// The account picture, else the default one; fromAccount (may be null) tells which.
std::wstring PicturePath(int wanted, bool* fromAccount = nullptr);

// Decodes the file's centred square, scaled to side x side, as premultiplied BGRA pixels.
[[nodiscard]] bool DecodeSquare(const std::wstring& path, int side, std::vector<uint32_t>& pixels);
// The round tile: picture (side x side premultiplied BGRA, or null for none) cut to a circle with
// 16 samples per pixel at the edge; without a picture a disc of the colour. Outside the circle
// every pixel is transparent black.
std::vector<uint32_t> RenderTile(int side, const std::vector<uint32_t>* picture, COLORREF colour);
// A new top-down 32-bit DIB section holding the round tile (the caller deletes it); null for a
// side of 0 or less or when the section cannot be made.
HBITMAP PictureBitmap(int side, COLORREF colour);
// The same without waiting for the decode, which may take seconds for a large picture: the tile of the
// picture decoded for that side when there is one, else a disc of the colour while the picture is
// decoded on a thread of its own, which then posts message to window (no payload). UI thread only.
HBITMAP TileBitmap(int side, COLORREF colour, HWND window, UINT message);

} // namespace PlvUserTile
