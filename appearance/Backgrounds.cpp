/*
 * Keeps the backgrounds of the window and of the widgets and turns a source string into something
 * to paint. BeginApply resolves the source and settles colours at once; a picture is decoded and
 * built in a PendingPicture, which FinishApply moves into the state it was asked for. Each apply
 * raises the state's generation, so a picture that arrives after a newer apply is dropped. Resize
 * builds the kept pixels again for a new target, and Paint draws whichever state is shown.
 */
#include "appearance/Backgrounds.h"

#include "appearance/Theme.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/ShowPhases.h"
#include "base/Text.h"

#include <algorithm>
#include <cwctype>

namespace PlvBackgrounds {

namespace {

// Index 0 is the window's background and 1 the widgets'. No lock guards them: DecodeImage and
// BuildDecoded touch only the PendingPicture they are given, which is what lets the worker run
// them on its own thread.
BackgroundState states[2];

// Compares with case, unlike the whole words "taskbar" and "window": "RGB:102030" is not taken for
// a colour.
bool StartsWith(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsTaskbarSource(std::wstring_view source)
{
    return PlvText::EqualsNoCase(source, L"taskbar");
}

// The state whose background is shown for which: the widgets follow the window's when their
// source says so.
const BackgroundState& Shown(int which)
{
    if (which == 1 && !IsWindowSource(states[1].source))
        return states[1];
    return states[0];
}

bool IsFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The plain colour of the theme given.
COLORREF PlainOf(bool dark)
{
    // The same colours that WashPixels mixes into a user's picture, so a washed picture leans
    // towards the plain background.
    return dark ? RGB(30, 30, 30) : RGB(255, 251, 240);
}

// The mean over every fourth column and row; a user picture's is washed as its bitmap will be, for the
// theme given.
COLORREF MeanOf(const DecodedImage& image, bool washed, bool dark)
{
    // One sample in sixteen is enough for a mean: a picture of 10 × 10 gives columns and rows 0, 4
    // and 8, so 9 samples.
    unsigned long long sums[3] = {0, 0, 0};
    unsigned long long count = 0;
    for (int y = 0; y < image.height; y += 4) {
        const BYTE* row = image.pixels.data() + static_cast<size_t>(y) * image.width * 4;
        for (int x = 0; x < image.width; x += 4) {
            for (int c = 0; c < 3; c++)
                sums[c] += row[x * 4 + c];
            count++;
        }
    }
    if (count == 0)
        return PlainOf(dark);
    int channels[3];
    int targets[3] = {240, 251, 255};
    for (int c = 0; c < 3; c++) {
        channels[c] = static_cast<int>(sums[c] / count);
        // Has to stay the same sum as in WashPixels, or the mean would no longer fit the bitmap
        // that is drawn.
        if (washed)
            channels[c] = (channels[c] + (dark ? 30 : targets[c])) * 50 / 100;
    }
    // The pixels are kept as blue, green, red, while RGB takes red first.
    return RGB(channels[2], channels[1], channels[0]);
}

// One state's new target; true when what it draws changed.
bool ResizeState(BackgroundState& state, int width, int height, int dpi, bool fast)
{
    bool endOfLiveResize = false;
    if (width == state.targetWidth && height == state.targetHeight && dpi == state.dpi) {
        // With the size and DPI unchanged, only the step from the quick filter to the proper one
        // needs work. A quick request for what is already there changes nothing, not even the
        // flag, so a good bitmap is not replaced by a rougher one.
        if (fast || fast == state.fast)
            return false;
        // A live resize ended where it began: the quick filter's bitmap is built again properly.
        endOfLiveResize = true;
    }
    state.fast = fast;
    state.targetWidth = width;
    state.targetHeight = height;
    state.dpi = dpi;
    // The target is stored even with nothing to draw, because a later BeginApply copies it for its
    // picture.
    if (state.kind == KindNone)
        return false;
    if (state.kind == KindColour) {
        // The brush fills any size, so only the noted size changes and the drawing counts as
        // unchanged.
        if (state.builtKind == KindColour) {
            state.builtWidth = width;
            state.builtHeight = height;
        }
        return false;
    }
    // Remembered first, because BuildBitmap clears the placement. A pattern built again at the
    // same DPI comes out equal and counts as unchanged.
    BackgroundPlacement before = {state.builtKind, state.builtWidth, state.builtHeight, state.builtX, state.builtY};
    BuildBitmap(state);
    // At the end of a live resize the placement is the same but the pixels are better, so the
    // change is reported all the same.
    return endOfLiveResize || before.kind != state.builtKind || before.width != state.builtWidth ||
           before.height != state.builtHeight || before.x != state.builtX || before.y != state.builtY;
}

// The same test as in PaintState, and the two have to agree: otherwise MeanColour would tell the
// mean of a picture while the plain colour is painted.
bool HasDrawing(const BackgroundState& state)
{
    return state.builtKind != KindNone && (state.bitmap || (state.builtKind == KindColour && state.brush));
}

// Searches for the light files and looks for a dark one beside each. "tile_waves_light.png" gives
// the design "waves", with "tile_waves_dark.png" as its dark file if that exists; a dark file
// without a light one is not listed.
void AddDesigns(const std::wstring& folder, const wchar_t* prefix, const wchar_t* extension, int kind,
                std::vector<ShippedDesign>& designs)
{
    std::wstring pattern = folder + L"\\" + prefix + L"*_light" + extension;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<ShippedDesign> ofKind;
    std::wstring prefixText = prefix;
    std::wstring tail = std::wstring(L"_light") + extension;
    do {
        std::wstring fileName = found.cFileName;
        // The pattern also matches "tile__light.png", whose name between prefix and tail would be
        // empty.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fileName.size() <= prefixText.size() + tail.size())
            continue;
        ShippedDesign design;
        design.name = fileName.substr(prefixText.size(), fileName.size() - prefixText.size() - tail.size());
        design.kind = kind;
        design.lightFile = folder + L"\\" + fileName;
        std::wstring dark = folder + L"\\" + prefixText + design.name + L"_dark" + extension;
        if (IsFile(dark))
            design.darkFile = dark;
        ofKind.push_back(std::move(design));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search promises no order. Sorting apart from the list given keeps the designs added
    // earlier in front.
    std::sort(ofKind.begin(), ofKind.end(),
              [](const ShippedDesign& a, const ShippedDesign& b) { return a.name < b.name; });
    designs.insert(designs.end(), ofKind.begin(), ofKind.end());
}

} // namespace

std::wstring ReadWindowSource()
{
    std::wstring source;
    // With nothing stored the window gets a shipped design.
    if (!PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"Background", source))
        return L"builtin:glass";
    return source;
}

std::wstring ReadWidgetsSource()
{
    std::wstring source;
    // With nothing stored the widgets follow the window.
    if (!PlvRegistry::ReadString(PlvSettings::AppearanceKey, L"WidgetsBackground", source))
        return L"window";
    return source;
}

// The first half of an apply, which does all that needs no decode. An empty file in the result
// means nothing is left to decode; otherwise the caller decodes the result and gives it to
// FinishApply.
PendingPicture BeginApply(const std::wstring& source, int which)
{
    PendingPicture pending;
    pending.which = which;
    if (which != 0 && which != 1)
        return pending;
    BackgroundState& state = states[which];
    // From here on a picture still being decoded for an earlier apply no longer matches and will
    // be dropped.
    pending.generation = ++state.generation;
    state.pending = false;
    // The source first: the theme's decision and the resolving below read it.
    state.source = source;
    std::wstring file;
    // Widgets that follow the window have nothing of their own to draw; Shown leads them to the
    // window's state.
    int kind = which == 1 && IsWindowSource(source) ? KindNone : ResolveSource(source, file);
    if (kind == KindColour) {
        COLORREF colour = 0;
        // The colour is looked up a second time, as ResolveSource tells only the kind. If it is
        // gone by now the background falls back to none.
        if (ColourOf(source, colour)) {
            SetColour(state, colour);
            return pending;
        }
        kind = KindNone;
    }
    if (kind == KindNone) {
        state.kind = KindNone;
        state.image = DecodedImage();
        state.mean = PlainColour();
        BuildBitmap(state);
        return pending;
    }
    // Until its picture comes the background draws what it drew, with its colours: a theme change
    // does not flash the plain colour for as long as a large picture takes. The old picture itself goes
    // (a resize meanwhile draws the plain colour): the decode may need its room.
    state.pending = true;
    state.image = DecodedImage();
    pending.file = file;
    pending.dark = PlvTheme::IsDark();
    // The target is copied so that the picture can be built without reading the shared state.
    pending.state.kind = kind;
    pending.state.targetWidth = state.targetWidth;
    pending.state.targetHeight = state.targetHeight;
    pending.state.dpi = state.dpi;
    pending.state.fast = state.fast;
    return pending;
}

bool DecodeImage(PendingPicture& pending)
{
    pending.decoded = !pending.file.empty() && DecodePixels(pending.file, pending.state.image);
    return pending.decoded;
}

// Can be called again on the same decode after the target or the theme in pending has changed,
// since the pixels are kept and the old drawing is replaced. It uses the theme in pending, not the
// one of the moment.
void BuildDecoded(PendingPicture& pending)
{
    BackgroundState& state = pending.state;
    if (!pending.decoded)
        return;
    state.mean = MeanOf(state.image, state.kind == KindImage, pending.dark);
    BuildBitmap(state, pending.dark);
}

void DecodePending(PendingPicture& pending)
{
    if (DecodeImage(pending))
        BuildDecoded(pending);
}

// The second half of an apply. The return value says whether the background can be drawn now; for
// an outdated picture it is false and the state stays untouched.
bool FinishApply(PendingPicture&& pending)
{
    BackgroundState& built = pending.state;
    // The index is tested before it is used, as BeginApply hands back a bad one unchanged.
    const bool current = (pending.which == 0 || pending.which == 1) && states[pending.which].generation == pending.generation;
    if (!current || pending.file.empty() || !pending.decoded) {
        // What was built for an apply that another replaced goes with it.
        DeleteBuilt(built);
        // A picture still wanted but not decoded ends the waiting: the old drawing goes and the
        // plain colour takes its place.
        if (current && !pending.file.empty()) {
            BackgroundState& state = states[pending.which];
            state.pending = false;
            state.kind = KindNone;
            state.image = DecodedImage();
            state.mean = PlainColour();
            BuildBitmap(state);
        }
        return current && IsDrawable(pending.which);
    }
    BackgroundState& state = states[pending.which];
    // The old drawing has served until now and is freed just before the new one moves in.
    DeleteBuilt(state);
    state.pending = false;
    state.kind = built.kind;
    state.image = std::move(built.image);
    state.mean = built.mean;
    // Built for the target the background still has: taken as it is; else built again for the new one.
    if (built.targetWidth == state.targetWidth && built.targetHeight == state.targetHeight &&
        built.dpi == state.dpi && built.fast == state.fast && built.builtKind != KindNone &&
        pending.dark == PlvTheme::IsDark()) {
        state.bitmap = built.bitmap;
        state.brush = built.brush;
        state.builtKind = built.builtKind;
        state.builtWidth = built.builtWidth;
        state.builtHeight = built.builtHeight;
        state.builtX = built.builtX;
        state.builtY = built.builtY;
        // The handles now belong to the state. Left in place they would be deleted a second time
        // when the payload that carried the picture is destroyed.
        built.bitmap = nullptr;
        built.brush = nullptr;
    } else {
        DeleteBuilt(built);
        // The mean depends on the theme but not on the size, so a changed target alone keeps it.
        if (pending.dark != PlvTheme::IsDark())
            state.mean = MeanOf(state.image, state.kind == KindImage, PlvTheme::IsDark());
        BuildBitmap(state);
    }
    return IsDrawable(pending.which);
}

// Does the whole apply on the calling thread and returns when it is done, where ApplySoon leaves
// the decode to the worker if it can. For a colour or none the two later steps find no file and
// change nothing.
bool Apply(const std::wstring& source, int which)
{
    if (which != 0 && which != 1)
        return false;
    PendingPicture pending = BeginApply(source, which);
    DecodePending(pending);
    (void)FinishApply(std::move(pending)); // what it says IsDrawable says too
    return IsDrawable(which);
}

// Widgets that follow the window wait when the window's picture does.
bool IsPending(int which)
{
    return (which == 0 || which == 1) && Shown(which).pending;
}

void Reload()
{
    // Copies: applying replaces the sources read here.
    std::wstring window = states[0].source;
    std::wstring widgets = states[1].source;
    Apply(window, 0);
    Apply(widgets, 1);
}

bool Resize(int width, int height, int dpi, bool fast)
{
    bool changed = false;
    // ResizeState stands to the left of the ||, so the second background is resized even when the
    // first has already changed.
    for (BackgroundState& state : states)
        changed = ResizeState(state, width, height, dpi > 0 ? dpi : 96, fast) || changed;
    // Lets a picture the worker is still decoding be built for this size, and not for the one it
    // was asked with.
    NoteTarget(width, height, dpi > 0 ? dpi : 96, fast);
    return changed;
}

// Tells the kind of a source and, for a picture, the file to load. The file stays empty for a
// colour and for a source that cannot be found.
int ResolveSource(const std::wstring& source, std::wstring& file)
{
    file.clear();
    COLORREF colour = 0;
    if (ColourOf(source, colour))
        return KindColour;
    if (StartsWith(source, L"builtin:")) {
        std::wstring name = source.substr(8);
        // The first design of that name wins, and patterns are listed before landscapes.
        for (const ShippedDesign& design : ListDesigns()) {
            if (!PlvText::EqualsNoCase(design.name, name))
                continue;
            // The theme of this moment picks the file, so a theme change needs the source applied
            // again. A design without a dark file shows its light one.
            file = PlvTheme::IsDark() && !design.darkFile.empty() ? design.darkFile : design.lightFile;
            return design.kind;
        }
        return KindNone;
    }
    std::wstring path;
    if (FilePath(source, path)) {
        if (!path.empty() && IsFile(path)) {
            file = path;
            return KindImage;
        }
    }
    return KindNone;
}

// Takes exactly six hex digits: "1E90FF" gives red 30, green 144 and blue 255. On failure the
// colour is left as it was.
bool ParseRgb(std::wstring_view text, COLORREF& colour)
{
    if (text.size() != 6)
        return false;
    int digits[6];
    for (size_t i = 0; i < 6; i++) {
        digits[i] = PlvText::HexDigit(text[i]);
        if (digits[i] < 0)
            return false;
    }
    colour = RGB(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3], digits[4] * 16 + digits[5]);
    return true;
}

bool IsWindowSource(std::wstring_view source)
{
    return PlvText::EqualsNoCase(source, L"window");
}

bool IsDrawable(int which)
{
    if (which != 0 && which != 1)
        return false;
    return HasDrawing(Shown(which));
}

// Gives the plain colour whenever PaintState would fill with it, so the answer fits what is on the
// screen.
COLORREF MeanColour(int which)
{
    if (which != 0 && which != 1)
        return PlainColour();
    const BackgroundState& state = Shown(which);
    return HasDrawing(state) ? state.mean : PlainColour();
}

BackgroundPlacement Placement(int which)
{
    if (which != 0 && which != 1)
        return {};
    const BackgroundState& state = Shown(which);
    return {state.builtKind, state.builtWidth, state.builtHeight, state.builtX, state.builtY};
}

// The size of the pixels kept for the window's background, so after the 4096 cap.
int ImageWidth()
{
    return states[0].image.width;
}

int ImageHeight()
{
    return states[0].image.height;
}

const char* KindName(int kind)
{
    switch (kind) {
    case KindPattern:
        return "pattern";
    case KindLandscape:
        return "landscape";
    case KindImage:
        return "image";
    case KindColour:
        return "colour";
    default:
        return "none";
    }
}

// False means either not a colour at all or a colour that cannot be found, such as a user's colour
// since removed; ResolveSource then ends at none.
bool ColourOf(const std::wstring& source, COLORREF& colour)
{
    if (IsTaskbarSource(source)) {
        colour = TaskbarColour();
        return true;
    }
    // A malformed value ends here, with no further form tried.
    if (StartsWith(source, L"rgb:"))
        return ParseRgb(std::wstring_view(source).substr(4), colour);
    std::wstring name;
    if (ColourName(source, name)) {
        for (const UserColour& user : ReadUserColours()) {
            if (PlvText::EqualsNoCase(user.name, name)) {
                colour = user.colour;
                return true;
            }
        }
    }
    return false;
}

// True says only that the source has the form of a file; the path can be empty or missing, which
// ResolveSource tests.
bool FilePath(const std::wstring& source, std::wstring& path)
{
    if (!StartsWith(source, L"file:"))
        return false;
    path = source.substr(5);
    return true;
}

bool ColourName(const std::wstring& source, std::wstring& name)
{
    if (!StartsWith(source, L"colour:"))
        return false;
    name = source.substr(7);
    return true;
}

std::wstring BuiltinSource(std::wstring_view name)
{
    return L"builtin:" + std::wstring(name);
}

std::wstring FileSource(std::wstring_view path)
{
    return L"file:" + std::wstring(path);
}

std::wstring ColourSource(std::wstring_view name)
{
    return L"colour:" + std::wstring(name);
}

std::wstring WindowSource()
{
    return L"window";
}

std::wstring RgbSource(COLORREF colour)
{
    wchar_t text[16];
    // Two digits for each part, which ParseRgb needs: RGB(30, 144, 255) gives "rgb:1E90FF", and
    // ColourOf reads the same colour back.
    swprintf(text, 16, L"rgb:%02X%02X%02X", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return text;
}

void Paint(HDC dc, const RECT& rect, POINT origin, int which)
{
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top || (which != 0 && which != 1))
        return;
    PlvShowPhases::Part part(PlvShowPhases::Background);
    PaintState(dc, rect, origin, Shown(which));
}

COLORREF PlainColour()
{
    return PlainOf(PlvTheme::IsDark());
}

// The source as it was applied: for widgets that follow the window it is "window", not the
// window's own source.
std::wstring CurrentSource(int which)
{
    return which == 0 || which == 1 ? states[which].source : std::wstring();
}

bool WindowIsTaskbar()
{
    return IsTaskbarSource(states[0].source);
}

bool UsesTaskbar()
{
    return IsTaskbarSource(states[0].source) || IsTaskbarSource(states[1].source);
}

// The colour last applied, without a new reading of the taskbar; it is left as it was when the
// answer is false.
bool TaskbarColourInUse(COLORREF& colour)
{
    if (!IsTaskbarSource(states[0].source) || states[0].kind != KindColour)
        return false;
    colour = states[0].solid;
    return true;
}

// Reads the taskbar once for both backgrounds and builds only those whose colour differs. True
// tells the caller that something has to be painted again.
bool RefreshTaskbarColour()
{
    if (!UsesTaskbar())
        return false;
    TaskbarReading reading;
    COLORREF colour = TaskbarColour(&reading);
    // A passing obstacle (a full-screen program, a failed copy) says nothing about the taskbar.
    if (reading.unusable)
        return false;
    bool changed = false;
    for (BackgroundState& state : states) {
        if (IsTaskbarSource(state.source) && state.kind == KindColour && state.solid != colour) {
            SetColour(state, colour);
            changed = true;
        }
    }
    return changed;
}

std::wstring DesignsFolder()
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means that the path was cut off, and a folder taken from it would be
    // wrong.
    if (length == 0 || length >= MAX_PATH)
        return {};
    std::wstring folder(path, length);
    size_t slash = folder.rfind(L'\\');
    if (slash == std::wstring::npos)
        return {};
    return folder.substr(0, slash) + L"\\Backgrounds";
}

std::vector<ShippedDesign> ListDesigns()
{
    return ListDesigns(DesignsFolder());
}

std::vector<ShippedDesign> ListDesigns(const std::wstring& folder)
{
    std::vector<ShippedDesign> designs;
    // With an empty folder the search pattern would begin with a backslash and look in the root of
    // the current drive.
    if (folder.empty())
        return designs;
    AddDesigns(folder, L"tile_", L".png", KindPattern, designs);
    AddDesigns(folder, L"scene_", L".jpg", KindLandscape, designs);
    return designs;
}

} // namespace PlvBackgrounds
