// The -test commands of the palette drawn over a background and of the keyboard's zones and moves.
#include "diagnostics/Commands.h"

#include "appearance/Backgrounds.h"
#include "appearance/Palette.h"
#include "appearance/Theme.h"
#include "base/KeyNav.h"

#include <objbase.h>

#include <climits>
#include <cwctype>

namespace PlvTest {

namespace {

// Prints the parts in the order red, green, blue as decimal numbers, though a COLORREF keeps red
// in its lowest byte: RGB(255, 128, 0) as ink gives "ink=255,128,0".
void PrintColour(const char* name, COLORREF colour)
{
    Print("%s=%d,%d,%d", name, GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

// The numbers of "kbd move" are read as atoi would: leading blanks, a sign, the leading digits;
// 0 when there are none. Never an error, so that any list state can be tried.
int LenientInt(const wchar_t* text)
{
    if (!text)
        return 0;
    while (*text && std::iswspace(*text))
        text++;
    bool negative = false;
    // Only one sign is taken. The step past it happens in the comparison, so the digits start at
    // the next character for a plus as well.
    if (*text == L'+' || *text == L'-')
        negative = *text++ == L'-';
    long long value = 0;
    while (*text >= L'0' && *text <= L'9') {
        value = value * 10 + (*text++ - L'0');
        // Held at one above INT_MAX after each digit, so a long run of digits cannot overflow.
        // That extra one lets "-2147483648" come out exact; "2147483648" is brought down to
        // INT_MAX below, and "-99999999999" ends at INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

// Expects the word "move", four numbers and at least one key, hence six arguments. The numbers go
// on unchecked, negative ones too.
int KbdMove(const Args& args)
{
    if (args.size() < 6)
        return Usage();
    int count = LenientInt(args[1]);
    int perColumn = LenientInt(args[2]);
    int page = LenientInt(args[3]);
    int index = LenientInt(args[4]);
    for (size_t i = 5; i < args.size(); i++) {
        PlvKeyNav::Move move;
        if (!PlvKeyNav::MoveByName(args[i], move))
            return Usage(); // the moves already printed stay in the output
        int next = PlvKeyNav::MoveInGrid(index, count, perColumn, page, move);
        Print("from=%d key=%s to=%d", index, PlvKeyNav::MoveName(static_cast<int>(move)), next);
        // Each key starts where the one before ended, so the printed lines form one path through
        // the grid.
        index = next;
    }
    return 0;
}

// Shared by "next" and "prev". The first zone is the start, and the zones after it are taken out
// of the ring before the step is made.
int KbdRing(const Args& args, bool backwards)
{
    if (args.size() < 2)
        return Usage();
    PlvKeyNav::Pane from;
    if (!PlvKeyNav::PaneByName(args[1], from))
        return Usage();
    PlvKeyNav::Present present;
    // All zones count as present until an argument names them.
    present.fill(true);
    for (size_t i = 2; i < args.size(); i++) {
        PlvKeyNav::Pane absent;
        if (!PlvKeyNav::PaneByName(args[i], absent))
            return Usage();
        present[static_cast<size_t>(absent)] = false;
    }
    PlvKeyNav::Pane reached = PlvKeyNav::NextPane(from, backwards, present);
    Print("from=%s %s=%s", PlvKeyNav::PaneName(static_cast<int>(from)), backwards ? "prev" : "next",
          PlvKeyNav::PaneName(static_cast<int>(reached)));
    return 0;
}

} // namespace

// Without arguments it lists the zones by number; otherwise the first word picks the command, and
// an unknown word gives the usage text and its exit code.
int Kbd(Args& args)
{
    if (args.empty()) {
        for (int zone = 0; zone < PlvKeyNav::PaneCount; zone++)
            Print("zone%d=%s", zone, PlvKeyNav::PaneName(zone));
        return 0;
    }
    if (IsWord(args[0], L"next"))
        return KbdRing(args, false);
    if (IsWord(args[0], L"prev"))
        return KbdRing(args, true);
    if (IsWord(args[0], L"move"))
        return KbdMove(args);
    return Usage();
}

// Optional arguments: the background, then light or dark. All of them are checked before COM is
// started, so no usage return leaves it initialised.
int Palette(Args& args)
{
    if (args.size() > 2)
        return Usage();
    unsigned theme = PlvTheme::ReadTheme();
    if (args.size() == 2) {
        if (IsWord(args[1], L"light"))
            theme = PlvTheme::ThemeLight;
        else if (IsWord(args[1], L"dark"))
            theme = PlvTheme::ThemeDark;
        else
            return Usage();
    }

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // Only in this process's memory: the saved theme and background stay as they are.
    PlvTheme::SetThemeSetting(theme);
    // Without a choice the saved window background is used, and the first output line shows which
    // one that was.
    std::wstring choice = args.empty() ? PlvBackgrounds::ReadWindowSource() : std::wstring(args[0]);
    // Theme, size and background are set in this order before the palette is read, so the colours
    // belong to this choice on a 640 x 720 window at 96 DPI.
    PlvBackgrounds::Resize(640, 720, 96, false);
    bool active = PlvBackgrounds::Apply(choice, 0);
    ::Palette palette = PlvTheme::WindowPalette();
    std::wstring file;
    PlvBackgrounds::ResolveSource(choice, file);

    Print("choice=%s active=%d darkpicture=%d theme=%s file=%s", Ascii(choice).c_str(), active ? 1 : 0,
          palette.Dark ? 1 : 0, PlvTheme::IsDark() ? "dark" : "light", Ascii(file).c_str());
    PrintColour("mean", PlvBackgrounds::MeanColour(0));
    // The printed names differ from the palette's members, as "line" for Accent does; a reader of
    // the output depends on the printed ones.
    PrintColour("frameouter", palette.Frame);
    PrintColour("line", palette.Accent);
    PrintColour("ink", palette.Text);
    PrintColour("greyink", palette.DimText);
    PrintColour("hotfill", palette.HotFill);
    PrintColour("btnhotfill", palette.ButtonFill);
    PrintColour("opentint", palette.SoftFill);
    PrintColour("tabfill", palette.BoxFill);
    PrintColour("markdot", palette.Grip);
    PrintColour("grip", palette.CornerGrip);
    PrintColour("handledot", palette.SplitterDots);
    PrintColour("defaultarrow", palette.Mark);
    // Only a successful start is balanced. S_FALSE, for COM already started on this thread, counts
    // as success and needs its own CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

} // namespace PlvTest
