#pragma once
// The backgrounds of the menu window (0) and of the widget panes (1): the source strings that name
// them, the sources kept in the registry, the pictures decoded and built for the window's size, how
// they are painted, the taskbar's colour that a background may follow, and the user's own colours
// and pictures.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct IWICImagingFactory;
struct IWICBitmapSource;

namespace PlvBackgrounds {

// Kinds a source resolves to.
inline constexpr int KindNone = 0;
inline constexpr int KindPattern = 1;
inline constexpr int KindLandscape = 2;
inline constexpr int KindImage = 3;
inline constexpr int KindColour = 4;

// "none", "pattern", "landscape", "image", "colour"; any other number "none".
const char* KindName(int kind);

// A decoded picture: 4 bytes a pixel (blue, green, red, unused), rows from the top, no gap.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;
};

// One background and what was built from it for the window's size.
struct BackgroundState {
    std::wstring source;
    int kind = KindNone;
    DecodedImage image;
    COLORREF mean = RGB(255, 251, 240);
    int targetWidth = 0;
    int targetHeight = 0;
    int dpi = 96;
    bool fast = false;
    int builtKind = KindNone;
    int builtWidth = 0;
    int builtHeight = 0;
    int builtX = 0;
    int builtY = 0;
    HBITMAP bitmap = nullptr;
    HBRUSH brush = nullptr;
    COLORREF solid = 0;
    unsigned generation = 0; // counts the applies, so that a picture decoded for an older one is dropped
    bool pending = false;    // the picture last applied is still being decoded: what was drawn stays
};

// Where the built background lies in the main window's client area.
struct BackgroundPlacement {
    int kind = KindNone;
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
};

// Appearance\Background; the built-in design "glass" when absent or unreadable. A present but
// empty value is the empty source (no background).
std::wstring ReadWindowSource();
// Appearance\WidgetsBackground; "window" when absent or unreadable.
std::wstring ReadWidgetsSource();

// Write Appearance\Background or Appearance\WidgetsBackground; true when the registry accepted it.
[[nodiscard]] bool SaveWindowSource(const std::wstring& source);
[[nodiscard]] bool SaveWidgetsSource(const std::wstring& source);
// Deletes the saved backgrounds and the user's colours and pictures; true when each is gone.
[[nodiscard]] bool Reset();

// The source makers: "builtin:", "file:" or "colour:" and the name or path; "taskbar"; "window";
// "rgb:" and six upper-case hexadecimal digits.
std::wstring BuiltinSource(std::wstring_view name);
std::wstring FileSource(std::wstring_view path);
std::wstring ColourSource(std::wstring_view name);
std::wstring TaskbarSource();
std::wstring WindowSource();
std::wstring RgbSource(COLORREF colour);
// Whether the source begins with "file:" or "colour:", and the rest.
bool FilePath(const std::wstring& source, std::wstring& path);
bool ColourName(const std::wstring& source, std::wstring& name);

// Makes the source background 0 (window) or 1 (widgets); true when it is then drawable. The picture is
// decoded on the calling thread: for the diagnostic command line and the tests; the menu applies
// through ApplySoon.
bool Apply(const std::wstring& source, int which);
// The same in three steps, so that a picture's decode (seconds for a large one) can run away from the
// UI thread. BeginApply resolves the source and applies it at once when it decodes nothing (a colour,
// none); otherwise the background keeps drawing what it drew (nothing at the start) until FinishApply,
// and the picture to decode is named in what it returns. DecodePending runs on any thread with COM and
// touches no state: DecodeImage reads the file's pixels (the costly part), BuildDecoded takes their
// mean and builds the bitmap for the target and theme the pending picture names (again after a newer
// request changed them). FinishApply makes the decoded picture the background unless it was applied
// again meanwhile; true when it is drawable then.
struct PendingPicture {
    int which = 0;
    unsigned generation = 0;
    std::wstring file; // empty: nothing to decode
    bool decoded = false;
    bool dark = false; // the theme the picture is washed and its mean taken for
    // The picture's state as the decode leaves it: its kind, image and mean, and its bitmap built for the
    // target the background had when the apply began (scaling a large picture takes seconds as well).
    BackgroundState state;
};
PendingPicture BeginApply(const std::wstring& source, int which);
void DecodePending(PendingPicture& pending);
bool DecodeImage(PendingPicture& pending);
void BuildDecoded(PendingPicture& pending);
bool FinishApply(PendingPicture&& pending);
// Applies both current sources again (after a change of theme or of Windows' colours), decoding on
// the calling thread.
void Reload();

// The pictures' worker: one thread that decodes the backgrounds' pictures, and the settings window's
// swatches of pictures, away from the UI thread. The menu's window gives itself and the message the
// decoded pictures are posted with (a DecodedPictures payload); the worker starts at the first picture.
// Null stops it (a decode under way ends alone, its post refused) and applying decodes on the calling
// thread again.
void SetDecodeWindow(HWND window, UINT message);
// Applies the source as Apply does, its picture decoded on the worker while a decode window is set:
// what the background drew stays until the picture comes. A newer request for the same background
// replaces one not yet taken, and one that names the picture being decoded takes that decode: a burst
// of theme changes decodes once.
void ApplySoon(const std::wstring& source, int which);
// Both current sources again through ApplySoon.
void ReloadSoon();
// Whether the picture last applied to the background shown as which is still being decoded.
bool IsPending(int which);
// The target the worker builds decoded pictures for, kept by Resize: a window laid out again while a
// picture was decoded does not rebuild it on the UI thread.
void NoteTarget(int width, int height, int dpi, bool fast);
// What the worker posts: pictures to finish on the UI thread; freed unfinished, it deletes what was
// built for them.
struct DecodedPictures {
    std::vector<PendingPicture> pictures;
    DecodedPictures() = default;
    DecodedPictures(const DecodedPictures&) = delete;
    DecodedPictures& operator=(const DecodedPictures&) = delete;
    ~DecodedPictures();
};
// The decode window's message: the posted pictures become the backgrounds (one applied again meanwhile
// is dropped); false when lParam is no payload the worker posted to the window.
bool TakeDecoded(HWND window, UINT message, LPARAM lParam);
// A swatch made on the worker, posted to the window that asked with its message.
struct MadeSwatch {
    std::wstring source;
    int size = 0;
    unsigned tag = 0;
    HBITMAP bitmap = nullptr; // owned until taken
    MadeSwatch() = default;
    MadeSwatch(MadeSwatch&& other) noexcept;
    MadeSwatch& operator=(MadeSwatch&&) = delete;
    ~MadeSwatch();
};
// The swatch of a source (Swatch) when it decodes nothing, or while no decode window is set; else null
// at once, and the swatch is made on the worker and posted to the window with the message as a
// MadeSwatch carrying the tag. A picture that gives none posts nothing.
HBITMAP SwatchSoon(const std::wstring& source, int size, HWND window, UINT message, unsigned tag);
// Tests: called on the worker with the file before each decode (it may hold the decode); null: none.
using DecodeHook = void (*)(const std::wstring& file);
void SetDecodeHookForTests(DecodeHook hook);

// Gives both backgrounds the window's client size and DPI (0 = 96); true when either changed.
bool Resize(int width, int height, int dpi, bool fast);

// The kind of a source and, for designs and pictures, the file it draws (emptied first).
int ResolveSource(const std::wstring& source, std::wstring& file);
// The colour of "taskbar", a valid "rgb:" source or an existing "colour:" name.
[[nodiscard]] bool ColourOf(const std::wstring& source, COLORREF& colour);
// Exactly six hexadecimal digits, red first.
[[nodiscard]] bool ParseRgb(std::wstring_view text, COLORREF& colour);
// Whether the source is "window" (any case): the widgets take the window's background.
bool IsWindowSource(std::wstring_view source);

bool IsDrawable(int which);
// The colour palettes are made from: the background's mean, or the plain theme colour.
COLORREF MeanColour(int which);
BackgroundPlacement Placement(int which);
// 0x1E1E1E when the menu is drawn dark, 0xF0FBFF when light.
COLORREF PlainColour();
// The source last applied (1 gives the widgets' own, "window" included).
std::wstring CurrentSource(int which);
// The decoded picture of the window's background.
int ImageWidth();
int ImageHeight();

// Whether the window's source is "taskbar", and whether it is drawn as the taskbar's colour.
bool WindowIsTaskbar();
bool UsesTaskbar();
[[nodiscard]] bool TaskbarColourInUse(COLORREF& colour);
// Reads the taskbar's colour again and recolours the backgrounds following it; true when one changed.
bool RefreshTaskbarColour();

// The shipped designs beside the executable.
struct ShippedDesign {
    std::wstring name;
    int kind = KindNone; // pattern or landscape
    std::wstring lightFile;
    std::wstring darkFile; // empty when the design has no dark variant
};
// The executable's folder and "\Backgrounds"; empty when the module path cannot be read.
std::wstring DesignsFolder();
// Patterns first, then landscapes, each sorted by name: of the designs folder, or of another.
std::vector<ShippedDesign> ListDesigns();
std::vector<ShippedDesign> ListDesigns(const std::wstring& folder);

// Pictures and bitmaps. WIC objects live for one operation; the caller releases what it gets.
IWICImagingFactory* CreateImagingFactory();
// The file's first frame as 32bppBGR, reduced to at most 4096 pixels a side, decoded into memory. A
// picture is refused (and named in the log) before any decoder opens it unless its headers give a size
// within the limits of PlvPictures, or the decoder, asked first, offers one
// (PlvPictures::DecodeFirstFrame).
IWICBitmapSource* OpenImage(IWICImagingFactory* factory, const std::wstring& file);

// The size a picture is reduced to: at most 4096 a side, the larger side scaled to 4096 and the other
// rounded down, at least 1.
void CappedSize(unsigned width, unsigned height, unsigned& cappedWidth, unsigned& cappedHeight);
[[nodiscard]] bool DecodePixels(const std::wstring& file, DecodedImage& image);
[[nodiscard]] bool ImageSize(const std::wstring& file, int& width, int& height);
// A top-down 32-bit DIB section of the size holding the source, scaled when its size differs.
HBITMAP MakeBitmap(IWICImagingFactory* factory, IWICBitmapSource* source, int width, int height, bool fast);
// Blends a DIB section's pixels half-way toward the plain theme colour (of the theme given, or the
// current one).
void WashImage(HBITMAP bitmap);
void WashImage(HBITMAP bitmap, bool dark);
// Builds the state's bitmap and brush for its target, washed for the theme given or the current one.
void BuildBitmap(BackgroundState& state);
void BuildBitmap(BackgroundState& state, bool dark);
// Makes the state a colour background.
void SetColour(BackgroundState& state, COLORREF colour);
// Deletes the state's bitmap and brush; nothing is built then.
void DeleteBuilt(BackgroundState& state);
// The size and place of the bitmap that covers a target with a picture (landscapes and user
// pictures); false when nothing can be built.
struct CoverPlan {
    int scaledWidth = 0;  // the whole scaled picture
    int scaledHeight = 0;
    int width = 0;        // the bitmap built: the whole scaled picture, or its part over the target
    int height = 0;
    int x = 0;            // the bitmap's place in the target
    int y = 0;
    int clipX = 0;        // the built part's corner inside the scaled picture
    int clipY = 0;
};
[[nodiscard]] bool PlanCover(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight, CoverPlan& plan);

// Paints background which (0 window, 1 widgets) into the rectangle as if the context's point (0, 0)
// lay at origin inside the main window; nothing for an empty rectangle.
void Paint(HDC dc, const RECT& rect, POINT origin, int which);
// The same for one state, drawable or not.
void PaintState(HDC dc, const RECT& rect, POINT origin, const BackgroundState& state);
void FillPlain(HDC dc, const RECT& rect);
// A size × size preview of the source, or null; the caller deletes it.
HBITMAP Swatch(const std::wstring& source, int size);
// The same for a resolved pattern, landscape or picture, washed for the theme given.
HBITMAP SwatchOfFile(int kind, const std::wstring& file, int size, bool dark);

// The taskbar's colour and how it was found.
struct TaskbarReading {
    bool accent = false;
    bool light = false;
    bool newBuild = false;
    bool transparency = false;
    std::wstring source; // "accent", "light", "dark", "screen" or "kept"
    std::wstring read;   // "screen", or why the screen gave nothing; empty until measured
    RECT captured = {};
    int share = 0; // in thousandths of the pixels sampled
    bool unusable = false;
    bool hadSaved = false;
};
COLORREF TaskbarColour(TaskbarReading* reading = nullptr);
[[nodiscard]] bool SampleTaskbar(COLORREF& colour, TaskbarReading& reading);
[[nodiscard]] bool ReadSavedTaskbarRgb(COLORREF& colour);
// The menu window is left out of the taskbar's pixels; with it set, a measured colour is saved and
// each new way of finding the colour is logged.
void SetMenuWindow(HWND window);
void LogTaskbarReading(const TaskbarReading& reading, COLORREF colour);
// The colour of one pixel of the screen; 0 when it cannot be read.
COLORREF ScreenPixel(POINT point);

// The dominant colour of a captured top-down 32-bit picture (0x00RRGGBB a pixel) whose top-left lies
// at the screen point origin, sampling every second pixel and leaving out those inside leftOut.
// share is in thousandths; false when too few pixels are near the dominant colour.
[[nodiscard]] bool DominantColour(const std::vector<DWORD>& pixels, int width, int height, POINT origin,
                                  const RECT* leftOut, COLORREF& colour, int& share);

// What the screen says about the taskbar (a seam: Wine's taskbar is not Windows').
struct TaskbarFacts {
    bool found = false;
    bool visible = false;
    bool autoHide = false;
    bool covered = false; // busy, a full-screen Direct3D program or presentation mode
    bool haveRects = false;
    RECT monitor = {};
    RECT taskbar = {};
    bool haveMenu = false; // the menu window's rectangle, when it is set, shown and not minimised
    RECT menu = {};
};
inline constexpr int CopyOk = 0;
inline constexpr int CopyNoDc = 1;
inline constexpr int CopyFailed = 2;
class TaskbarScreen {
public:
    virtual ~TaskbarScreen() = default;
    virtual void Look(HWND menuWindow, TaskbarFacts& facts) = 0;
    // The rectangle's pixels, top-down, 0x00RRGGBB each; CopyOk, CopyNoDc or CopyFailed.
    virtual int Copy(const RECT& rect, std::vector<DWORD>& pixels) = 0;
};
// Windows' colour values (a seam for the same reason); absent values are not "have".
struct WindowsColours {
    bool havePrevalence = false;
    DWORD prevalence = 0;
    bool haveLight = false;
    DWORD light = 0;
    bool haveTransparency = false;
    DWORD transparency = 0;
    bool havePalette = false;
    std::vector<BYTE> palette;
    bool haveAccent = false;
    DWORD accent = 0;
    DWORD build = 0;
};
WindowsColours ReadWindowsColours();
// Null puts the real screen and registry back. Forget drops the saved colour read into memory and
// the last logged key, as a new process starts.
void SetTaskbarSeams(TaskbarScreen* screen, const WindowsColours* colours);
void ForgetTaskbarMemory();

// The user's named colours (Appearance\UserColours) and pictures (Appearance\UserImages).
struct UserColour {
    std::wstring name;
    COLORREF colour = 0;
};
std::vector<UserColour> ReadUserColours();
[[nodiscard]] bool WriteUserColours(const std::vector<UserColour>& colours);
std::vector<std::wstring> ReadUserImages();
// The text without leading and trailing spaces, tabs, carriage returns and line feeds.
std::wstring TrimName(std::wstring_view text);
// Whether name (trimmed) may be given to a colour whose present name is ownName (empty for a new
// colour); reason, when given, is "empty", "used" or the empty text.
[[nodiscard]] bool CheckColourName(std::wstring_view name, std::wstring_view ownName, std::wstring* reason = nullptr);
[[nodiscard]] bool AddUserColour(std::wstring_view name, COLORREF colour);
// Renames and recolours a colour, and the saved backgrounds that name it.
[[nodiscard]] bool EditUserColour(std::wstring_view oldName, std::wstring_view newName, COLORREF colour);
[[nodiscard]] bool RemoveUserColour(std::wstring_view name);
[[nodiscard]] bool AddUserImage(const std::wstring& path);
[[nodiscard]] bool RemoveUserImage(const std::wstring& path);

} // namespace PlvBackgrounds
