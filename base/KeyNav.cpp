/*
 * Turns zone and key names into enum values and back, and works out where the focus or the list
 * cursor lands after a key. Nothing is kept between calls: the caller passes the zone or index it
 * holds and stores what comes back. The name tables are indexed by the enum values, so the two
 * orders must change together. Moves in a row or a list stop at the ends, while the walk through
 * the zones wraps around.
 */
#include "base/KeyNav.h"

#include <cwctype>
#include <iterator>

namespace PlvKeyNav {

namespace {

const char* const PaneNames[PaneCount] = {"search", "mode",    "top",  "left",  "programs",
                                          "recent", "widgets", "tabs", "footer"};
const char* const MoveNames[MoveCount] = {"up", "down", "left", "right", "home", "end", "pageup", "pagedown"};

// Table names are short ASCII words; a name longer than any of them never matches.
bool NameIs(std::wstring_view name, const char* tableName)
{
    // Against "top", "to" runs out inside the loop and fails there; "tops" gets through it with i
    // at 3 and fails on its size of 4.
    size_t i = 0;
    for (; tableName[i] && i < 15; i++) {
        if (i >= name.size() || std::towlower(name[i]) != static_cast<wchar_t>(tableName[i]))
            return false;
    }
    return i == name.size();
}

int FindName(std::wstring_view name, const char* const* names, int count)
{
    for (int i = 0; i < count; i++) {
        if (NameIs(name, names[i]))
            return i;
    }
    return -1;
}

} // namespace

bool PaneByName(std::wstring_view name, Pane& pane)
{
    int found = FindName(name, PaneNames, PaneCount);
    if (found < 0)
        return false;
    pane = static_cast<Pane>(found);
    return true;
}

const char* PaneName(int pane)
{
    return pane >= 0 && pane < PaneCount ? PaneNames[pane] : "?";
}

bool MoveByName(std::wstring_view name, Move& move)
{
    int found = FindName(name, MoveNames, MoveCount);
    if (found < 0)
        return false;
    move = static_cast<Move>(found);
    return true;
}

const char* MoveName(int move)
{
    return move >= 0 && move < MoveCount ? MoveNames[move] : "?";
}

Pane NextPane(Pane pane, bool backwards, const Present& present)
{
    // A zone number from outside the ring starts from the search box rather than reading past
    // the flags.
    int at = static_cast<int>(pane);
    if (at < 0 || at >= PaneCount)
        at = 0;
    for (int steps = 0; steps < PaneCount; steps++) {
        // Adding 8 modulo 9 steps back without a negative remainder: from 2 it gives 10 % 9 = 1.
        // Nine steps come round to 0 at the latest, which is taken whatever its flag says.
        at = (at + (backwards ? PaneCount - 1 : 1)) % PaneCount;
        if (at == 0 || present[static_cast<size_t>(at)])
            return static_cast<Pane>(at);
    }
    return Pane::Search;
}

int StepInRow(int index, int count, int step)
{
    if (count <= 0)
        return -1;
    int next = index + step;
    if (next < 0)
        return 0;
    if (next > count - 1)
        return count - 1;
    return next;
}

int MoveInGrid(int index, int count, int perColumn, int page, Move move)
{
    if (count <= 0)
        return -1;
    // An index outside the list counts as the first item and the move still applies from there:
    // Down with -1 gives 1.
    if (index < 0 || index > count - 1)
        index = 0;
    int last = count - 1;
    if (page <= 0)
        page = 1;
    if (perColumn <= 0)
        perColumn = 1;
    // 64-bit sums: the diagnostic command passes page sizes and counts unchecked.
    long long next = index;
    switch (move) {
    case Move::Up:
        next = index - 1LL;
        break;
    case Move::Down:
        next = index + 1LL;
        break;
    case Move::Left:
        next = index >= perColumn ? index - static_cast<long long>(perColumn) : index;
        break;
    case Move::Right: {
        long long column = index / perColumn + 1LL;
        // Rounded up: 10 items, 4 to a column, make (9 + 4) / 4 = 3 columns. Right from 7 gives
        // 11, which the clamp below turns into 9, the end of the short last column; from 8, in
        // column 3 already, the cursor stays.
        long long columns = (static_cast<long long>(last) + perColumn) / perColumn;
        next = column >= columns ? index : index + static_cast<long long>(perColumn);
        break;
    }
    case Move::Home:
        next = 0;
        break;
    case Move::End:
        next = last;
        break;
    case Move::PageUp:
        next = index - static_cast<long long>(page);
        break;
    case Move::PageDown:
        next = index + static_cast<long long>(page);
        break;
    default:
        break;
    }
    if (next < 0)
        next = 0;
    if (next > last)
        next = last;
    return static_cast<int>(next);
}

} // namespace PlvKeyNav
