/*
 * Cuts a name that is too wide for its room into a head, the first word with two dots, and a tail,
 * the slice of the rest that fits from a scroll offset on. ShortenText does the cutting through
 * the two functions of a TextMeasurer; the other functions supply one over a device context, whose
 * selected font decides the widths.
 */
#include "listview/Shorten.h"

#include "listview/Metrics.h"

#include <algorithm>
#include <cstdint>

namespace PlvList {

ShortName ShortenText(const TextMeasurer& measurer, const std::wstring& name, int room, int offset)
{
    ShortName result;
    if (room <= 0 || measurer.width(name) <= room) {
        result.head = name;
        return result;
    }
    result.shortened = true;
    std::wstring word;
    std::wstring rest = name;
    const size_t blank = name.find(L' ');
    if (blank != std::wstring::npos) {
        word = name.substr(0, blank);
        rest = name.substr(blank + 1);
    }
    // The head never takes more than two thirds of the room, so that some of the rest shows.
    const int64_t headRoom = static_cast<int64_t>(room) * 2 / 3;
    // With room 90, headRoom is 60; at 10 per letter and 6 for the dots, a word of seven letters
    // shrinks to five (50 + 6). If no letter fits, the head stays empty and the tail gets the
    // whole room.
    const int64_t dots = measurer.width(L"..");
    while (!word.empty() && measurer.width(word) + dots > headRoom)
        word.pop_back();
    if (!word.empty())
        result.head = word + L"..";

    // The offset counts characters of the rest, not pixels. One past the end is clamped, which
    // gives an empty tail and atEnd.
    const size_t start = static_cast<size_t>(std::clamp<int64_t>(offset, 0, static_cast<int64_t>(rest.size())));
    const int tailRoom = room - (result.head.empty() ? 0 : measurer.width(result.head));
    size_t shown = 0;
    if (tailRoom > 0) {
        std::wstring_view remaining = std::wstring_view(rest).substr(start);
        shown = std::min(measurer.fit(remaining, tailRoom), remaining.size());
        result.tail.assign(remaining.substr(0, shown));
    }
    result.atEnd = start + shown >= rest.size();
    return result;
}

TextMeasurer DcMeasurer(HDC dc)
{
    TextMeasurer measurer;
    measurer.width = [dc](std::wstring_view text) {
        SIZE size = {};
        // Text that cannot be measured counts as 0 wide, so ShortenText returns such a name whole.
        if (text.empty() || !GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size))
            return 0;
        return static_cast<int>(size.cx);
    };
    measurer.fit = [dc](std::wstring_view text, int room) -> size_t {
        if (text.empty() || room <= 0)
            return 0;
        int fitted = 0;
        SIZE size = {};
        if (!GetTextExtentExPointW(dc, text.data(), static_cast<int>(text.size()), room, &fitted, nullptr, &size))
            return 0;
        return fitted < 0 ? 0 : static_cast<size_t>(fitted);
    };
    return measurer;
}

ShortName ShortenName(HDC dc, const ListItem& entry, int room, int offset)
{
    return ShortenText(DcMeasurer(dc), entry.name, room, offset);
}

ShortName FitText(const std::wstring& text, int room, int offset, int dpi)
{
    HDC screen = GetDC(nullptr);
    if (!screen)
        return ShortenText(TextMeasurer{[](std::wstring_view) { return 0; },
                                        [](std::wstring_view text, int) { return text.size(); }},
                           text, room, offset);
    HGDIOBJ old = SelectObject(screen, ListFont(dpi));
    ShortName result = ShortenText(DcMeasurer(screen), text, room, offset);
    // The list font must be out of the DC before the DC is released.
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    return result;
}

} // namespace PlvList
