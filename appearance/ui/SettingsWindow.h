#pragma once
// The settings window's model: the control records its sections append, the two aspects with
// their sizes and the choice between them, the values the pages show and the state each control
// shows for them. Nothing here opens a window; the dialog builds on these.
#include <windows.h>

#include <string>
#include <vector>

// One name the user gave to something in the menu, with where it is and what it was.
struct RenamedName {
    enum Kind : int { Programs = 0, Left = 1, BottomRow = 2, BottomEntry = 3 };
    int kind = Programs;
    std::wstring now;
    std::wstring where;
    std::wstring original;
    std::wstring key;  // a programs item key or a collection id; empty for a left panel row
    std::wstring path; // a left panel row's or a collection item's path
    int row = -1;      // a left panel row's index

    // "%1 (%2) - was %3" with now, where, original.
    static std::wstring DisplayText(const RenamedName& record);
    // "programs", "left", "bottomrow", "bottomentry"; "?" otherwise.
    static const char* KindName(int kind);
    // The same thing: kind, key, path and row.
    bool SameAs(const RenamedName& other) const
    {
        return kind == other.kind && key == other.key && path == other.path && row == other.row;
    }
};

namespace PlvSettings {

// Every renamed name, sorted by where, then by now (case-insensitively, stable).
std::vector<RenamedName> CollectRenamedNames();
// The name a programs entry has without the user's change.
std::wstring ProgramOriginalName(const std::wstring& key);
// Flags of RestoreRenamedNames.
inline constexpr int RestoredLeftRows = 1;
inline constexpr int RestoredCollection = 2;
// Restores each record; failures gets every record that could not be restored, in order met.
int RestoreRenamedNames(const std::vector<RenamedName>& records, std::vector<RenamedName>& failures);

// One control of the window, in creation order (which is also the tab order).
struct ControlRecord {
    int id = 0;
    const wchar_t* className = L"STATIC";
    DWORD style = 0; // without WS_CHILD and WS_VISIBLE, which the template adds
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::wstring text; // already translated; empty for frames, number boxes and lists
};

// Styles the records use.
inline constexpr DWORD StyleTitle = SS_NOPREFIX;
inline constexpr DWORD StyleFrame = BS_GROUPBOX | WS_CLIPSIBLINGS;
inline constexpr DWORD StyleFirstTick = BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP;
inline constexpr DWORD StyleTick = BS_AUTOCHECKBOX | WS_TABSTOP;
inline constexpr DWORD StylePush = WS_TABSTOP;
inline constexpr DWORD StyleDefaultPush = BS_DEFPUSHBUTTON | WS_TABSTOP;
inline constexpr DWORD StyleList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
inline constexpr DWORD StylePageNumber = ES_CENTER | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
inline constexpr DWORD StyleAppearanceNumber = ES_RIGHT | ES_NUMBER | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
inline constexpr DWORD StyleBackgroundBox =
    CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
inline constexpr DWORD StyleNamesBox = BS_OWNERDRAW | WS_TABSTOP;
// Drawn as the footer draws its buttons' glyphs: where the icon font lacks one, a shape of its own.
inline constexpr DWORD StyleGlyph = SS_OWNERDRAW | SS_NOPREFIX;

// Control ids.
enum : int {
    IdProgramsTitle = 7101, IdProgramsFrame = 7102, IdColumnLines = 7103, IdGroupsFirst = 7104,
    IdDistinctHighlights = 7106, IdScrollVertically = 7107, IdLockWidth = 7108, IdShowStoreApps = 7109,
    IdHiddenItems = 7110,
    IdLeftTitle = 7111, IdLeftFrame = 7112, IdLeftIconView = 7113,
    IdRecentProgramsTitle = 7121, IdRecentProgramsFrame = 7122, IdShowRecent = 7123, IdRecentIconView = 7124,
    IdRecentRight = 7125,
    IdSearchTitle = 7126, IdSearchFrame = 7127, IdSearchSettings = 7128, IdSearchFiles = 7129,
    IdSearchEngine = 7130,
    IdGeneralTitle = 7131, IdGeneralFrame = 7132, IdStartAtLogon = 7133, IdLanguageLabel = 7134,
    IdLanguage = 7135,
    IdNamesTitle = 7141, IdNamesFrame = 7142, IdNamesLabel = 7143, IdNamesBox = 7144,
    IdHighlightNew = 7151, IdDaysLabel = 7152, IdDays = 7153, IdRecentMaxLabel = 7154, IdRecentMax = 7155,
    IdRecentItemsTitle = 7156, IdRecentItemsFrame = 7157,
    IdAspectLabel = 7161, IdWide = 7162,
    IdAppearanceTitle = 6170, IdAppearanceFrame = 6171, IdPowerTitle = 6172, IdPowerFrame = 6173,
    IdPowerTickFirst = 6120, IdPowerGlyphFirst = 6140,
};

// How many digits a number box takes (its limit, and the width it is given); 0 for any other control.
int NumberBoxDigits(int id);

// The window's private messages.
inline constexpr UINT MsgCloseNameList = WM_APP + 0x1F;
inline constexpr UINT MsgChooseBackground = WM_APP + 0x20; // wParam 1: the widgets' box
inline constexpr UINT MsgBackgroundMenu = WM_APP + 0x21;   // wParam the entry, lParam 1: the widgets' box
inline constexpr UINT MsgSwatchMade = WM_APP + 0x22;       // lParam a PlvBackgrounds::MadeSwatch payload
inline constexpr UINT MsgBackgroundsDecoded = WM_APP + 0x23;

// The values the settings pages show.
struct State {
    bool ColumnLines = true;
    bool GroupsFirst = true;
    bool DistinctHighlights = false;
    bool ScrollVertically = false;
    bool LockWidth = true;
    bool ShowStoreApps = true;
    bool LeftIconView = false;
    bool ShowRecent = false;
    bool RecentIconView = false;
    bool RecentRight = true;
    bool SearchSettings = true;
    bool SearchFiles = true;
    bool StartAtLogon = false;
    bool HighlightNew = true;
    int HighlightNewDays = 7; // -1: the box holds no number
    int RecentMax = 20;       // -1: the box holds no number
    int Language = -1;        // index into the language table; -1 = Same as Windows
    bool Wide = false;        // only for the listing of the controls
};

// What the window reports to the main window when it ends.
struct Result {
    bool Relayout = false;     // Scroll vertically or Lock width was written
    bool ReloadBottom = false; // a collection got its original name back
    bool Restart = false;      // the language changed and the user agreed to restart
};

// What one control shows.
struct ControlInfo {
    bool enabled = true;
    int checked = -1; // -1: not a tick box
    std::wstring text;
};

// The sizes of both aspects on one screen: outer window sizes in pixels.
struct AspectFit {
    int narrowWidth = 0, narrowHeight = 0, wideWidth = 0, wideHeight = 0;
    bool narrowFits = false, wideFits = false;
    bool pick = false; // true = wide
};

// One offered action of the footer's power buttons as the section shows it.
struct PowerRow {
    int action = 0;
    std::wstring label;
    std::wstring glyph;
};

// Appends one record; a non-empty text is stored translated, an empty one stays empty.
void AddControl(std::vector<ControlRecord>& records, int id, const wchar_t* className, DWORD style, int x, int y,
                int cx, int cy, const wchar_t* english);
// Appends a section's title label at (x + 5, y), w - 10 wide, then its frame.
void AddSection(std::vector<ControlRecord>& records, int titleId, int frameId, int x, int y, int w, int h,
                const wchar_t* englishTitle);

// The section builders append their records and return the section's bottom.
int AddGeneralSection(std::vector<ControlRecord>& records, int x, int y, int w);
int AddProgramsSection(std::vector<ControlRecord>& records, int x, int y, int w);
int AddRecentItemsSection(std::vector<ControlRecord>& records, int x, int y, int w);
int AddRecentProgramsSection(std::vector<ControlRecord>& records, int x, int y, int w);
int AddLeftPanelSection(std::vector<ControlRecord>& records, int x, int y, int w);
int AddSearchSection(std::vector<ControlRecord>& records, int x, int y, int w);
int AddAspectRow(std::vector<ControlRecord>& records, int x, int y, int w);
// The Names section and the OK and Cancel buttons across the width, below bottom.
void AddNamesAndButtons(std::vector<ControlRecord>& records, int bottom, int width);

// The records of one aspect and the dialog's size in dialog units.
struct Controls {
    std::vector<ControlRecord> records;
    int width = 0, height = 0;
};
// The power rows are the actions Windows offers now.
Controls BuildControls(bool wide);
Controls BuildControls(bool wide, const std::vector<PowerRow>& powerRows);
// The actions the power buttons section lists, as offered now.
std::vector<PowerRow> OfferedPowerRows();

// "label", "list", "edit"; buttons by their type: "check", "groupbox", "field", else "push".
const char* ControlKind(const ControlRecord& record);
std::wstring WindowTitle();

// The dialog base units of "Segoe UI" 9 pt at a DPI: horizontal and vertical.
SIZE BaseUnits(int dpi);
// A rectangle in dialog units (left, top, width, height) in pixels, as MapDialogRect maps it.
RECT DialogUnitsToPixels(const RECT& units, int dpi);
AspectFit AspectSizes(int workWidth, int workHeight, int dpi);
// The pick from outer sizes and a work area: narrow when it fits, else wide when it fits, else
// the smaller overflow, ties to narrow.
void DecideFit(AspectFit& fit, int workWidth, int workHeight);
bool PickAspect(bool savedPresent, bool saved, const AspectFit& fit);
// The aspect the window opens in now, on the monitor where it would open.
bool ChooseAspect(HWND owner);
// The aspect it opens in on a work area of that size.
bool AspectAt(int workWidth, int workHeight, int dpi);

// The pages' values from their stores (Wide false).
State ReadState();
ControlInfo ControlState(int id, const State& state, bool hiddenExist, int nameCount, int tickedCount);

} // namespace PlvSettings

namespace PlvAppearance {

// One entry of a background box.
struct BackgroundChoice {
    enum Kind : int { AddPicture = 0, None = 1, Shipped = 2, UserPicture = 3, AddColour = 4, Taskbar = 5,
                      UserColour = 6, SameAsWindow = 7 };
    int kind = None;
    std::wstring source; // empty for the actions and for None
    std::wstring label;  // English for the fixed entries; the box translates them
    bool missing = false; // a user picture whose file is gone or is a folder
};
// The entries of the window's box, or of the widgets' box (which starts with "Same as the window").
std::vector<BackgroundChoice> BackgroundChoices(bool widgets);
// The first entry that is no action and has the source (case-insensitively); -1 when none.
int FindChoice(const std::vector<BackgroundChoice>& choices, const std::wstring& source);
std::wstring CapitaliseFirst(const std::wstring& text);
// A picture's label: its file name without folder and extension.
std::wstring PictureLabel(const std::wstring& path);

// A label at (x + 7, row + 2) and a drop-down list at (x + 89, row); advances row by 16.
void AddListRow(std::vector<PlvSettings::ControlRecord>& records, int labelId, int listId, int x, int& row, int w,
                int listHeight, const wchar_t* english);
int AddAppearanceSection(std::vector<PlvSettings::ControlRecord>& records, int x, int y, int w);
int AddPowerSection(std::vector<PlvSettings::ControlRecord>& records, int x, int y, int w,
                    const std::vector<PlvSettings::PowerRow>& rows);
inline int PowerSectionHeight(int offered)
{
    return 14 * (((offered + 1) / 2) > 1 ? (offered + 1) / 2 : 1) + 13;
}

} // namespace PlvAppearance
