// The -test commands of the appearance: the saved backgrounds with the user's colours and pictures,
// the taskbar's colour and screen pixels, font size, theme, icon size and row spacing; the shipped
// designs; and how a background is laid out and painted on a window of any size.
#include "diagnostics/Commands.h"

#include "app/MainLayout.h"
#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "appearance/ui/SettingsAppearance.h"
#include "appearance/ui/SettingsWindow.h"
#include "base/Handles.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Text.h"
#include "listview/Metrics.h"

#include <objbase.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace PlvTest {

namespace {

// bgrect allocates its size several times over and scales pattern tiles by the DPI: the bounds of
// "widgets render" and Windows' largest scale (500 %).
constexpr int MaxRenderSide = 4000;
// 96 DPI is 100 %, so 500 % is 480.
constexpr int MaxRenderDpi = 480;

// Turns a save's result into the word printed after "set=" or "reset=".
const char* Ok(bool ok)
{
    return ok ? "ok" : "failed";
}

// Writes red first, the order ParseColour reads. A COLORREF keeps red in its lowest byte, so
// printing the number whole would swap red and blue. RGB(255, 128, 0) gives FF8000.
std::string Hex(COLORREF colour)
{
    // Each part is one byte and so two digits: six characters and the end mark fit.
    char text[8];
    snprintf(text, sizeof(text), "%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

// The saved source V is one the settings window could have saved: none, a shipped design, a
// picture, the taskbar, a user colour (and for the widgets, the window's).
bool AcceptedSource(const std::wstring& source, bool widgets)
{
    // The window's own source has a meaning for the widgets alone; for the window it has to pass
    // the tests below like any other text.
    if (widgets && PlvBackgrounds::IsWindowSource(source))
        return true;
    // Refused before the resolving below, in any letter case, so whatever ResolveSource makes of
    // such a text does not matter.
    if (PlvText::StartsWithNoCase(source, L"rgb:"))
        return false;
    std::wstring file, path;
    // Either answer is enough: a source that resolves to no kind still passes when FilePath takes
    // it as a picture's path.
    return PlvBackgrounds::ResolveSource(source, file) != PlvBackgrounds::KindNone ||
           PlvBackgrounds::FilePath(source, path);
}

// Prints the state as it is read back. The setting commands end here after a successful save, so
// their output shows what was really stored, not what was asked for. Its result is 0 even when the
// background cannot be drawn; that is told by the drawable line.
int Listing()
{
    // The saved theme is handed to PlvTheme first, before IsDark is asked and the background
    // applied below.
    PlvTheme::SetThemeSetting(PlvTheme::ReadTheme());
    std::wstring source = PlvBackgrounds::ReadWindowSource();
    std::wstring file;
    int kind = PlvBackgrounds::ResolveSource(source, file);
    Print("fontsize=%u", PlvTheme::ReadFontSize());
    unsigned theme = PlvTheme::ReadTheme();
    Print("theme=%s windowsdark=%d drawn=%s", Ascii(PlvTheme::ThemeName(theme)).c_str(),
          PlvTheme::AppsUseDark() ? 1 : 0, PlvTheme::IsDark() ? "dark" : "light");
    // These lines are fixed texts chosen by IsDark; no search box is created or measured here.
    if (PlvTheme::IsDark())
        Print("searchcue=plv colour=160,160,160");
    else
        Print("searchcue=windows colour=-1,-1,-1");
    Print("background=%s", Ascii(source).c_str());
    Print("drawn=%s file=%s", PlvBackgrounds::KindName(kind), Ascii(file).c_str());
    std::vector<std::wstring> images = PlvBackgrounds::ReadUserImages();
    Print("userimages=%zu", images.size());
    for (const std::wstring& image : images)
        Print("userimage=%s found=%d", Ascii(image).c_str(),
              GetFileAttributesW(image.c_str()) != INVALID_FILE_ATTRIBUTES ? 1 : 0);
    Print("usercolours=%zu", PlvBackgrounds::ReadUserColours().size());
    std::wstring widgets = PlvBackgrounds::ReadWidgetsSource();
    std::wstring widgetsFile;
    Print("widgetsbackground=%s widgetsdrawn=%s", Ascii(widgets).c_str(),
          PlvBackgrounds::IsWindowSource(widgets)
              ? "window"
              : PlvBackgrounds::KindName(PlvBackgrounds::ResolveSource(widgets, widgetsFile)));
    // A picture that cannot be used is painted in the plain colour: the saved source stays.
    const bool drawable = PlvBackgrounds::Apply(source, 0);
    Print("drawable=%d", drawable ? 1 : 0);
    // IsDark is asked again here because Apply has run since the "drawn=" line: the two can be
    // compared in one listing.
    Print("followswindows=%d aswindowsdark=%d themedrawn=%s", PlvBackgrounds::WindowIsTaskbar() ? 1 : 0,
          PlvTheme::WindowsIsDark() ? 1 : 0, PlvTheme::IsDark() ? "dark" : "light");
    return 0;
}

// Saves the window's or the widgets' source. Refused and failed saves both give 1, told apart by
// the printed "set=refused" or "set=failed".
int SetSource(const wchar_t* value, bool widgets)
{
    // The word none stands for the empty source, which skips the check below and is saved as it
    // is.
    std::wstring source = IsWord(value, L"none") ? std::wstring() : std::wstring(value);
    if (!source.empty() && !AcceptedSource(source, widgets)) {
        Print(widgets ? "set=refused reason=not window, none, a shipped builtin:NAME, file:PATH, taskbar or colour:NAME"
                      : "set=refused reason=not none, a shipped builtin:NAME, file:PATH, taskbar or colour:NAME");
        return 1;
    }
    bool saved = widgets ? PlvBackgrounds::SaveWidgetsSource(source) : PlvBackgrounds::SaveWindowSource(source);
    Print("set=%s", Ok(saved));
    return saved ? Listing() : 1;
}

// The word default leaves points at 0, and a typed 0 means the same. Other numbers have to be
// among FontSizes(); text that is no number gets the usage instead of a refusal.
int SetFont(const wchar_t* value)
{
    int points = 0;
    if (!IsWord(value, L"default") && !ParseInt(value, points))
        return Usage();
    // 0 is the default rather than an offered size, so it is not looked up in the list.
    if (points != 0) {
        bool offered = false;
        for (int size : PlvTheme::FontSizes())
            offered = offered || size == points;
        if (!offered) {
            Print("set=refused reason=not default or an offered size");
            return 1;
        }
    }
    // The sign is tested before the cast, because a negative number would turn into a huge
    // unsigned one.
    bool saved = points >= 0 && PlvTheme::SaveFontSize(static_cast<unsigned>(points));
    Print("set=%s", Ok(saved));
    return saved ? Listing() : 1;
}

// Whatever is not icon is handled as spacing; AppearanceForm lets just these two words through.
// The value is both saved and set in this process.
int SetIconOrSpacing(const wchar_t* what, const wchar_t* value)
{
    bool saved = false;
    if (IsWord(what, L"icon")) {
        int size = 0;
        if (!ParseInt(value, size) || (size != 16 && size != 20 && size != 24))
            return Usage();
        saved = PlvAppearance::SaveIconSize(size);
        // Set even when the save failed, so the line printed at the end shows the row height for
        // the value asked for, next to "set=failed".
        PlvAppearance::SetIconSize(size);
    } else {
        // Kept apart from the chosen value, so that a choice whose number is 0 is not mistaken for
        // no match.
        bool found = false;
        int chosen = 0;
        for (int spacing : PlvAppearance::RowSpacingChoices()) {
            // The value is matched by the spacing's name, not its number, and the first match is
            // kept.
            if (!found && IsWord(value, PlvAppearance::RowSpacingName(spacing))) {
                found = true;
                chosen = spacing;
            }
        }
        if (!found)
            return Usage();
        saved = PlvAppearance::SaveRowSpacing(chosen);
        PlvAppearance::SetRowSpacing(chosen);
    }
    // Row height depends on the scale, so "rowh" is given for the system's DPI and can differ
    // between machines with the same settings.
    UINT dpi = GetDpiForSystem();
    Print("set=%s icon=%d spacing=%s rowh=%d", Ok(saved), PlvAppearance::IconSize(),
          Ascii(PlvAppearance::RowSpacingName(PlvAppearance::RowSpacing())).c_str(),
          PlvList::RowHeight(static_cast<int>(dpi)));
    return saved ? Listing() : 1;
}

// Takes the three words and nothing else, so an unknown one leaves the saved theme alone. Listing
// then reads the theme back and puts it into effect for this process.
int SetTheme(const wchar_t* value)
{
    unsigned theme = 0;
    if (IsWord(value, L"light"))
        theme = PlvTheme::ThemeLight;
    else if (IsWord(value, L"dark"))
        theme = PlvTheme::ThemeDark;
    else if (IsWord(value, L"windows"))
        theme = PlvTheme::ThemeAsWindows;
    else
        return Usage();
    bool saved = PlvTheme::SaveTheme(theme);
    Print("set=%s", Ok(saved));
    return saved ? Listing() : 1;
}

// The colour is passed apart from the reading because TaskbarColour returns it as its result and
// fills the reading through a pointer.
void PrintReadingLine(const PlvBackgrounds::TaskbarReading& reading, COLORREF colour)
{
    Print("taskbar rgb=%s source=%s accent=%d light=%d win11=%d transparency=%d read=%s", Hex(colour).c_str(),
          Ascii(reading.source).c_str(), reading.accent ? 1 : 0, reading.light ? 1 : 0, reading.newBuild ? 1 : 0,
          reading.transparency ? 1 : 0, Ascii(reading.read).c_str());
}

// Prints the taskbar's colour with how it was found, then the user's colours. An empty list is no
// failure: the result is 0 with "usercolours=0".
int Colours()
{
    PlvBackgrounds::TaskbarReading reading;
    COLORREF colour = PlvBackgrounds::TaskbarColour(&reading);
    PrintReadingLine(reading, colour);
    std::vector<PlvBackgrounds::UserColour> colours = PlvBackgrounds::ReadUserColours();
    Print("usercolours=%zu", colours.size());
    for (const PlvBackgrounds::UserColour& user : colours)
        Print("colour rgb=%s name=%s", Hex(user.colour).c_str(), Ascii(user.name).c_str());
    return 0;
}

// Times one TaskbarColour call and prints where its colour came from, then the colour kept in the
// registry. The result is 0 however the colour was found; "passing" carries the verdict.
int Taskbar()
{
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    PlvBackgrounds::TaskbarReading reading;
    COLORREF colour = PlvBackgrounds::TaskbarColour(&reading);
    QueryPerformanceCounter(&end);
    // Ticks times 1000 over ticks per second: 25,000 ticks at 10,000,000 a second are 2.5 ms.
    // Multiplying by 1000.0 first keeps the division out of whole numbers.
    double ms = frequency.QuadPart ? (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart : 0.0;
    Print("taskbarsource=%s taskbarrgb=%s rgb=%d,%d,%d transparency=%d read=%s", Ascii(reading.source).c_str(),
          Hex(colour).c_str(), GetRValue(colour), GetGValue(colour), GetBValue(colour), reading.transparency ? 1 : 0,
          Ascii(reading.read).c_str());
    const RECT& r = reading.captured;
    // The share is held in tenths of a percent: 873 prints as 87.3%. "passing" is 1 when the
    // reading says it came from the screen.
    Print("rect=%ld,%ld,%ld,%ld share=%d.%d%% passing=%d ms=%.1f", r.left, r.top, r.right, r.bottom,
          reading.share / 10, reading.share % 10, reading.read == L"screen" ? 1 : 0, ms);
    std::wstring text;
    COLORREF kept = 0;
    // The text has to be present and parse as a colour; if either fails, kept is 0.
    bool haveKept = PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"TaskbarRgb", text) &&
                    PlvBackgrounds::ParseRgb(text, kept);
    // Without a kept colour the printed value is 000000, the same as a kept black, so read
    // "keptrgb" together with "kept".
    Print("kept=%d keptrgb=%s always=1", haveKept ? 1 : 0, Hex(haveKept ? kept : 0).c_str());
    return 0;
}

// Handles "colour add NAME RRGGBB", "colour edit OLD NEW RRGGBB" and "colour remove NAME". The
// number of arguments is matched exactly, and a colour that does not parse falls through to the
// usage before anything is written.
int ColourEdit(Args& args)
{
    COLORREF colour = 0;
    std::wstring reason;
    bool written = false;
    // CheckColourName is called for its reason text alone, and before the write, while the list is
    // still as the command found it. Whether the command succeeded is decided by AddUserColour's
    // own answer.
    if (args.size() == 4 && IsWord(args[1], L"add") && ParseColour(args[3], colour)) {
        (void)PlvBackgrounds::CheckColourName(args[2], L"", &reason);
        written = PlvBackgrounds::AddUserColour(args[2], colour);
    } else if (args.size() == 5 && IsWord(args[1], L"edit") && ParseColour(args[4], colour)) {
        (void)PlvBackgrounds::CheckColourName(args[3], args[2], &reason);
        written = PlvBackgrounds::EditUserColour(args[2], args[3], colour);
    } else if (args.size() == 3 && IsWord(args[1], L"remove")) {
        // No name check is made here, so a failed removal prints an empty reason.
        written = PlvBackgrounds::RemoveUserColour(args[2]);
    } else {
        return Usage();
    }
    Print("%s=%d reason=%s", Ascii(args[1]).c_str(), written ? 1 : 0, Ascii(reason).c_str());
    return written ? 0 : 1;
}

// Each font size choice with the sizes it gives a 640 x 720 window; the setting ends at the default.
int FontChoices()
{
    // The screen's DPI is read from its device context, which has to be given back with ReleaseDC.
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    // Covers both a missing device context and a useless answer, so that the layout is computed
    // for a real scale: 96 is 100 %.
    if (dpi <= 0)
        dpi = 96;
    for (int size : PlvAppearance::FontSizeChoices()) {
        // Set in this process and not saved. It has to come before Compute and the size calls,
        // which are asked anew for each choice.
        PlvTheme::SetFontSizeSetting(static_cast<unsigned>(size));
        MainLayout layout = MainLayout::Compute(640, 720, dpi, -1, nullptr, -1, -1);
        Print("font %s menupt=%d buttonpt=%d menubuttonpt=%d menubtnh=%ld rowh=%d gap=%d leftpx=%d tabsh=%ld dpi=%u",
              Ascii(PlvAppearance::FontSizeLabel(size, dpi)).c_str(), PlvTheme::EffectiveFontSize(dpi),
              PlvTheme::BaseFontPoints(), PlvTheme::TitleFontPoints(), layout.File.bottom - layout.File.top,
              PlvList::RowHeight(dpi), PlvList::ColumnGap(dpi),
              static_cast<int>(layout.LeftColumn.right - layout.LeftColumn.left),
              layout.Bottom.bottom - layout.Bottom.top, static_cast<unsigned>(dpi));
    }
    PlvTheme::SetFontSizeSetting(0);
    return 0;
}

// The window background box's entries and the one the saved source selects.
int BackgroundRows()
{
    // The same list and the same lookup give both the rows and the selected index, so the index
    // fits the rows printed below.
    std::vector<PlvAppearance::BackgroundChoice> choices = PlvAppearance::BackgroundChoices(false);
    int selected = PlvAppearance::FindChoice(choices, PlvBackgrounds::ReadWindowSource());
    Print("rows=%d selected=%d", static_cast<int>(choices.size()), selected);
    // Indexed by the choice's kind number, so the order has to follow those numbers: kind 2 prints
    // "shipped". A new kind needs its word here and a higher bound in the test below.
    static const char* const kinds[] = {"add", "none", "shipped", "user", "addcolour", "taskbar", "colour"};
    for (size_t i = 0; i < choices.size(); ++i) {
        const PlvAppearance::BackgroundChoice& choice = choices[i];
        // A number outside 0 to 6 prints as "user" rather than reading past the table.
        const char* kind = choice.kind >= 0 && choice.kind <= 6 ? kinds[choice.kind] : "user";
        Print("row %d type=%s label=%s choice=%s missing=%d", static_cast<int>(i), kind, Ascii(choice.label).c_str(),
              Ascii(choice.source).c_str(), choice.missing ? 1 : 0);
    }
    return 0;
}

// Picks the form by the number of arguments and the leading words, so a missing or extra argument
// reaches the usage at the end instead of being ignored. No arguments at all give the listing.
int AppearanceForm(Args& args)
{
    size_t count = args.size();
    if (count == 1 && IsWord(args[0], L"fonts"))
        return FontChoices();
    if (count == 3 && IsWord(args[0], L"set") && IsWord(args[1], L"background"))
        return SetSource(args[2], false);
    if (count == 3 && IsWord(args[0], L"set") && IsWord(args[1], L"widgetsbackground"))
        return SetSource(args[2], true);
    if (count == 2 && (IsWord(args[0], L"add") || IsWord(args[0], L"remove"))) {
        bool adding = IsWord(args[0], L"add");
        // Both calls answer with one bool; a "no" ends with 1 and skips the listing.
        bool done = adding ? PlvBackgrounds::AddUserImage(args[1]) : PlvBackgrounds::RemoveUserImage(args[1]);
        Print("%s=%s", adding ? "add" : "remove", done ? "ok" : "no");
        return done ? Listing() : 1;
    }
    if (count == 1 && IsWord(args[0], L"reset")) {
        bool done = PlvBackgrounds::Reset();
        Print("reset=%s", Ok(done));
        return done ? Listing() : 1;
    }
    if (count == 3 && IsWord(args[0], L"set") && IsWord(args[1], L"font"))
        return SetFont(args[2]);
    if (count == 3 && IsWord(args[0], L"set") && (IsWord(args[1], L"icon") || IsWord(args[1], L"spacing")))
        return SetIconOrSpacing(args[1], args[2]);
    if (count == 3 && IsWord(args[0], L"set") && IsWord(args[1], L"theme"))
        return SetTheme(args[2]);
    if (count == 1 && IsWord(args[0], L"rows"))
        return BackgroundRows();
    if (count == 1 && IsWord(args[0], L"colours"))
        return Colours();
    // Let through with any count from three up, since add, edit and remove take different numbers;
    // ColourEdit checks the exact count.
    if (count >= 3 && IsWord(args[0], L"colour"))
        return ColourEdit(args);
    if (count == 1 && IsWord(args[0], L"taskbar"))
        return Taskbar();
    if (count == 3 && IsWord(args[0], L"pixel")) {
        int x = 0, y = 0;
        if (!ParseInt(args[1], x) || !ParseInt(args[2], y))
            return Usage();
        // The point goes to ScreenPixel as typed; both numbers have parsed by here, but their
        // range is not checked.
        COLORREF colour = PlvBackgrounds::ScreenPixel(POINT{x, y});
        Print("pixel x=%d y=%d rgb=%s", x, y, Hex(colour).c_str());
        return 0;
    }
    if (count == 0)
        return Listing();
    return Usage();
}

// The start has to come from QueryPerformanceCounter and the frequency from
// QueryPerformanceFrequency. A frequency of 0 gives 0 instead of a division by zero.
double MillisecondsSince(const LARGE_INTEGER& start, const LARGE_INTEGER& frequency)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return frequency.QuadPart ? (now.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart : 0.0;
}

} // namespace

// Reads six characters as red, green and blue, so FF8000 becomes RGB(255, 128, 0). The colour is
// written on success alone; on failure the caller's value stays.
bool ParseColour(const wchar_t* text, COLORREF& colour)
{
    // The length is tested first because swscanf stops after the third pair and would not notice
    // further text.
    if (!text || wcslen(text) != 6)
        return false;
    unsigned red = 0, green = 0, blue = 0;
    if (swscanf(text, L"%2x%2x%2x", &red, &green, &blue) != 3)
        return false;
    colour = RGB(red, green, blue);
    return true;
}

// Paints the background into a bitmap of its own and returns a copy of the pixels, width times
// height of them, row after row. The offset is the place in the window where the bitmap's corner
// lies, so a part can be painted alone and compared with the whole. An empty result means a size
// of 0 or less, or a bitmap or device context that could not be made.
std::vector<DWORD> RenderBackground(int width, int height, POINT offset)
{
    std::vector<DWORD> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    void* bits = nullptr;
    HBITMAP bitmap = PlvApp::NewDib(width, height, &bits);
    // Not tried without a bitmap, so the one test below covers both failures, and the bitmap is
    // freed there if it was made.
    HDC dc = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc) {
        if (bitmap)
            DeleteObject(bitmap);
        return pixels;
    }
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    PlvBackgrounds::Paint(dc, all, offset, 0);
    // GDI may hold drawing calls back in a batch; they have to be finished before the bitmap's
    // memory is read directly.
    GdiFlush();
    const DWORD* first = static_cast<const DWORD*>(bits);
    // Copied while the bitmap lives, since its memory goes with it. At 32 bits a pixel the rows
    // have no padding, so one run covers them all.
    pixels.assign(first, first + static_cast<size_t>(width) * height);
    // The top byte is no colour and GDI may leave anything in it; cleared, two pixels compare
    // equal when their colours do.
    for (DWORD& pixel : pixels)
        pixel &= 0x00FFFFFF;
    // The former bitmap is selected back first: a bitmap still selected into a device context
    // cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    return pixels;
}

// The apartment object stands in this outer function, so it lasts through whichever form runs, its
// listing included.
int Appearance(Args& args)
{
    ComApartment com;
    return AppearanceForm(args);
}

// Checks each shipped design: both pictures have to give a size and a preview has to be made. One
// failing design, or an empty list, makes the result 1.
int Backgrounds(Args& args)
{
    (void)args;
    ComApartment com;
    std::vector<PlvBackgrounds::ShippedDesign> designs = PlvBackgrounds::ListDesigns();
    Print("folder=%s", Ascii(PlvBackgrounds::DesignsFolder()).c_str());
    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    // Started after the designs are listed, so the time covers reading sizes, making previews and
    // printing, not the search of the folder.
    QueryPerformanceCounter(&start);
    int bad = 0;
    for (const PlvBackgrounds::ShippedDesign& design : designs) {
        int lightWidth = 0, lightHeight = 0, darkWidth = 0, darkHeight = 0;
        bool light = PlvBackgrounds::ImageSize(design.lightFile, lightWidth, lightHeight);
        // An empty dark file name counts as missing without being opened, and a missing dark
        // picture makes the design bad.
        bool dark = !design.darkFile.empty() && PlvBackgrounds::ImageSize(design.darkFile, darkWidth, darkHeight);
        HBITMAP preview = PlvBackgrounds::Swatch(PlvBackgrounds::BuiltinSource(design.name), 24);
        char darkText[32] = "missing";
        if (dark)
            snprintf(darkText, sizeof(darkText), "%dx%d", darkWidth, darkHeight);
        Print("design name=%s kind=%s light=%dx%d dark=%s preview=%d", Ascii(design.name).c_str(),
              PlvBackgrounds::KindName(design.kind), lightWidth, lightHeight, darkText, preview ? 1 : 0);
        if (!light || !dark || !preview)
            bad++;
        // The preview is made just to see that it can be, and this function owns the bitmap.
        if (preview)
            DeleteObject(preview);
    }
    Print("count=%zu bad=%d ms=%lld", designs.size(), bad,
          static_cast<long long>(MillisecondsSince(start, frequency)));
    return bad > 0 || designs.empty() ? 1 : 0;
}

// Applies a background to a window of the given size, then checks that the programs list's part,
// painted alone, matches the same area of the whole. It also measures the colour step at the right
// edge and the time of resizing. The choice is the fourth argument or, without one, the saved
// source.
int BgRect(Args& args)
{
    int width = 0, height = 0, dpi = 0;
    // The sizes are bounded before anything is allocated: 4000 x 4000 pixels of four bytes are
    // already 64 million bytes for one rendering.
    if ((args.size() != 3 && args.size() != 4) || !ParsePositive(args[0], width) || !ParsePositive(args[1], height) ||
        !ParsePositive(args[2], dpi) || width > MaxRenderSide || height > MaxRenderSide || dpi > MaxRenderDpi)
        return Usage();
    ComApartment com;
    std::wstring choice = args.size() == 4 ? std::wstring(args[3]) : PlvBackgrounds::ReadWindowSource();
    // The size is set before the choice is applied, and the placement is asked for after both.
    PlvBackgrounds::Resize(width, height, dpi, false);
    bool active = PlvBackgrounds::Apply(choice, 0);
    PlvBackgrounds::BackgroundPlacement placed = PlvBackgrounds::Placement(0);
    Print("choice=%s active=%d kind=%s source=%dx%d", Ascii(choice).c_str(), active ? 1 : 0,
          PlvBackgrounds::KindName(placed.kind), PlvBackgrounds::ImageWidth(), PlvBackgrounds::ImageHeight());
    Print("picture=%dx%d at=%d,%d", placed.width, placed.height, placed.x, placed.y);
    MainLayout layout = MainLayout::Compute(width, height, dpi, -1, nullptr, -1, -1);
    const RECT& programs = layout.ProgramsList;
    PrintRect("programs", programs);

    std::vector<DWORD> whole = RenderBackground(width, height, POINT{0, 0});
    int programsWidth = programs.right - programs.left, programsHeight = programs.bottom - programs.top;
    // The list's corner is the offset: with the list at 20,40 the part's first pixel is to match
    // the whole's pixel at 20,40.
    std::vector<DWORD> part = RenderBackground(programsWidth, programsHeight, POINT{programs.left, programs.top});
    // A list area without width or height also ends here, since RenderBackground returns nothing
    // for it.
    if (whole.empty() || part.empty()) {
        Print("seam=error");
        return 1;
    }
    long differing = 0;
    for (int i = 0; i < programsHeight; i++) {
        for (int j = 0; j < programsWidth; j++) {
            int y = programs.top + i, x = programs.left + j;
            // A list pixel outside the window has no counterpart and counts as differing. The test
            // also comes first in the condition below, which keeps the index within the whole's
            // pixels.
            bool inside = x >= 0 && y >= 0 && x < width && y < height;
            if (!inside || part[static_cast<size_t>(i) * programsWidth + j] != whole[static_cast<size_t>(y) * width + x])
                differing++;
        }
    }
    Print("seam view diff=%ld of %ld", differing, static_cast<long>(programsWidth) * programsHeight);

    // Eight columns starting just right of the window, to see whether the background runs on
    // without a jump. The first column alone is compared; if the strip could not be painted, the
    // loop is skipped and the step stays 0.
    std::vector<DWORD> strip = RenderBackground(8, height, POINT{width, 0});
    long maxStep = 0;
    for (int y = 0; y < height && !strip.empty(); y++) {
        DWORD last = whole[static_cast<size_t>(y) * width + width - 1];
        DWORD next = strip[static_cast<size_t>(y) * 8];
        // Blue, green and red in turn, at shifts 0, 8 and 16. The largest step of any one of them
        // is kept, not their sum.
        for (int shift = 0; shift <= 16; shift += 8) {
            // Made signed before subtracting, as DWORDs would wrap round: 0x20 against 0x25 gives
            // 5.
            long step = std::labs(static_cast<long>((last >> shift) & 0xFF) - static_cast<long>((next >> shift) & 0xFF));
            if (step > maxStep)
                maxStep = step;
        }
    }
    Print("seam beyond maxstep=%ld", maxStep);

    LARGE_INTEGER frequency, start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    // Each step has a new size, so no call repeats the one before: 800 x 600 goes to 803 x 602 and
    // ends at 830 x 620. The sum is divided by the ten steps.
    for (int j = 1; j <= 10; j++)
        PlvBackgrounds::Resize(width + 3 * j, height + 2 * j, dpi, false);
    double full = MillisecondsSince(start, frequency) / 10;
    QueryPerformanceCounter(&start);
    // The same ten steps, now shrinking and with the last argument true, for comparison with the
    // full ones.
    for (int j = 1; j <= 10; j++)
        PlvBackgrounds::Resize(width - 3 * j, height - 2 * j, dpi, true);
    double quick = MillisecondsSince(start, frequency) / 10;
    // The size is that of the last quick step, so just the last argument differs: "end_redo" tells
    // whether a full pass still had work to do. The same call again shows whether Resize then
    // reports nothing to do.
    bool endRedo = PlvBackgrounds::Resize(width - 30, height - 20, dpi, false);
    bool thenNothing = !PlvBackgrounds::Resize(width - 30, height - 20, dpi, false);
    Print("resize ms_per_step full=%.1f quick=%.1f end_redo=%d then_nothing=%d", full, quick, endRedo ? 1 : 0,
          thenNothing ? 1 : 0);
    // The mismatch count alone decides the result here; the edge step, the times and the two
    // resize answers are printed for the reader to judge.
    return differing != 0 ? 1 : 0;
}

} // namespace PlvTest
