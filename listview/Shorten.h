#pragma once
// Long names cut to their first word and as much of the rest as fits, and the sideways roll of
// that rest. The cutting works over a measurer, so that it can be checked with exact widths.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace PlvList {

struct ShortName {
    bool shortened = false;
    std::wstring head; // first word and "..", or empty; the whole name when not shortened
    std::wstring tail; // the part of the rest that fits, from the scroll offset on
    bool atEnd = true; // the tail reaches the end of the name
};

// How wide text is, and how many of its leading characters fit into a room.
struct TextMeasurer {
    std::function<int(std::wstring_view)> width;
    std::function<size_t(std::wstring_view, int)> fit;
};

ShortName ShortenText(const TextMeasurer& measurer, const std::wstring& name, int room, int offset);

// Measuring in the DC's font; the DC must hold the list font.
TextMeasurer DcMeasurer(HDC dc);
ShortName ShortenName(HDC dc, const ListItem& entry, int room, int offset);
// With a screen DC and the list font at the DPI.
ShortName FitText(const std::wstring& text, int room, int offset, int dpi);

} // namespace PlvList
