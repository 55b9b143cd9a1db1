// The settings window's records, sections and aspects.
#include "appearance/ui/SettingsWindow.h"

#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "base/Screen.h"
#include "base/Sync.h"
#include "integration/Power.h"
#include "integration/Setup.h"
#include "launch/shell/Apps.h"
#include "panels/Recent.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"
#include "search/FileSearch.h"
#include "search/SettingsItems.h"

#include <algorithm>
#include <map>

namespace PlvSettings {

namespace {

// Both are dialog units, not pixels: a quarter of the base width across, an eighth of the base
// height down. The x, y, cx and cy of the records stay in these units, and DialogUnitsToPixels
// turns them into pixels.
inline constexpr int SectionGap = 7;
inline constexpr int Top = 7;

// The aspect row and the sections share one stacking rule: each starts 7 below the one above.
using Builder = int (*)(std::vector<ControlRecord>&, int, int, int);

// Runs the builders from top to bottom and gives the bottom edge of the last section. Each builder
// returns its own bottom edge, so the next start follows from it. The power section needs the rows
// as an extra argument, which the Builder signature has no place for; it is therefore slotted in
// by position.
int Stack(std::vector<ControlRecord>& records, int x, int w, std::initializer_list<Builder> builders,
          const std::vector<PowerRow>& powerRows, bool powerAfter, size_t powerAt)
{
    int y = Top;
    size_t index = 0;
    for (Builder builder : builders) {
        // The power section goes in front of the builder with this index. With powerAt 3 in the
        // narrow aspect it lands after the recent items and before the search section.
        if (powerAfter && index == powerAt)
            y = PlvAppearance::AddPowerSection(records, x, y, w, powerRows) + SectionGap;
        y = builder(records, x, y, w) + SectionGap;
        ++index;
    }
    // The loop only looks before a builder, so a powerAt equal to the number of builders is met
    // here. In the wide aspect one builder and powerAt 1 put the power section below Appearance,
    // which ends at 7 + 207 = 214, so it starts at 221.
    if (powerAfter && index == powerAt)
        y = PlvAppearance::AddPowerSection(records, x, y, w, powerRows) + SectionGap;
    // Takes off the gap added after the last section, so that the result is a real bottom edge
    // that columns can be compared by.
    return y - SectionGap;
}

int AppearanceBuilder(std::vector<ControlRecord>& records, int x, int y, int w)
{
    return PlvAppearance::AddAppearanceSection(records, x, y, w);
}

// The records of a column, laid out for English, widened where the chosen language's texts need
// more room; gives how much wider the column became.
int FitToTexts(std::vector<ControlRecord>& records, int left, int width)
{
    // The boxes are in the order of the records; the copying back below relies on the same index
    // meaning the same control.
    std::vector<PlvDialogs::FitBox> boxes;
    for (const ControlRecord& record : records)
        // A power button's glyph is drawn in a symbol font of its own, centred in its square.
        boxes.push_back({record.x, record.y, record.cx, record.cy,
                         record.style == StyleGlyph ? 0
                                                    : PlvDialogs::TextNeed(record.className, record.style, record.text)});
    const int wider = PlvDialogs::FitColumn(boxes, left, width);
    for (size_t i = 0; i < records.size(); i++) {
        // Only x and cx come back. Heights and vertical places stay as stacked, so the bottom edge
        // Stack has already given remains true after the fitting.
        records[i].x = static_cast<short>(boxes[i].x);
        records[i].cx = static_cast<short>(boxes[i].cx);
    }
    return wider;
}

// Moves the records right by the widening of the columns before them.
void ShiftRight(std::vector<ControlRecord>& records, int by)
{
    for (ControlRecord& record : records)
        record.x = static_cast<short>(record.x + by);
}

} // namespace

// The digits go to NumberBoxNeed, so a box is wide enough for its largest value: 365 and 100 take
// three digits, 50 takes two. When a range grows by a digit, its case here has to follow. Ids
// without a case give 0.
int NumberBoxDigits(int id)
{
    switch (id) {
    case IdDays:        // 1..365
    case 6115:          // the maximum name width, 10..100
    case 6163:          // the bottom panel's name width, 4..100
        return 3;
    case IdRecentMax:   // 1..50
        return 2;
    default:
        return 0;
    }
}

// The shared way of making a record, in dialog units. The text is translated here, so a set of
// records holds the language of the moment it was built and must be built again for another. The
// class name is kept as a pointer and has to outlive the record; the callers here pass literals.
void AddControl(std::vector<ControlRecord>& records, int id, const wchar_t* className, DWORD style, int x, int y,
                int cx, int cy, const wchar_t* english)
{
    ControlRecord record;
    record.id = id;
    record.className = className;
    record.style = style;
    record.x = static_cast<short>(x);
    record.y = static_cast<short>(y);
    record.cx = static_cast<short>(cx);
    record.cy = static_cast<short>(cy);
    // Null or empty leaves the record's text empty, as for frames, lists and number boxes, which
    // have no caption of their own.
    if (english && *english)
        record.text = PlvLang::Translate(english);
    records.push_back(std::move(record));
}

// The title is a label of its own, lying on the frame's top line and 5 units in from either side,
// while the group box gets no text. Both share the same y, and h covers the whole section from
// that line down.
void AddSection(std::vector<ControlRecord>& records, int titleId, int frameId, int x, int y, int w, int h,
                const wchar_t* englishTitle)
{
    AddControl(records, titleId, L"STATIC", StyleTitle, x + 5, y, w - 10, 8, englishTitle);
    AddControl(records, frameId, L"BUTTON", StyleFrame, x, y, w, h, nullptr);
}

// Like each section builder, returns the bottom edge, y plus the frame's height. The height given
// to AddSection and the one in the return value must stay equal, or the next section overlaps the
// frame or drifts away from it. At y 7 this one ends at 48 and the next starts at 55.
int AddGeneralSection(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddSection(records, IdGeneralTitle, IdGeneralFrame, x, y, w, 41, L" General ");
    AddControl(records, IdStartAtLogon, L"BUTTON", StyleFirstTick, x + 7, y + 11, w - 14, 10, L"Start at log-&on");
    AddControl(records, IdLanguageLabel, L"STATIC", 0, x + 7, y + 25, 42, 8, L"Lang&uage:");
    // For a drop-down combo box the height covers the opened list too, which is why 160 can stand
    // in a frame of 41. Starting at x + 51 and w - 58 wide, it ends 7 short of the frame's right
    // edge.
    AddControl(records, IdLanguage, L"COMBOBOX", StyleList, x + 51, y + 23, w - 58, 160, nullptr);
    return y + 41;
}

int AddProgramsSection(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddSection(records, IdProgramsTitle, IdProgramsFrame, x, y, w, 104, L" Programs ");
    AddControl(records, IdColumnLines, L"BUTTON", StyleFirstTick, x + 7, y + 11, w - 14, 10,
               L"Blue &lines between columns");
    AddControl(records, IdGroupsFirst, L"BUTTON", StyleTick, x + 7, y + 23, w - 14, 10,
               L"&Groups first, above an End of Groups line");
    AddControl(records, IdDistinctHighlights, L"BUTTON", StyleTick, x + 7, y + 35, w - 14, 10,
               L"Distinct &highlights");
    AddControl(records, IdScrollVertically, L"BUTTON", StyleTick, x + 7, y + 47, w - 14, 10, L"Scroll &vertically");
    // Set 12 further in than its neighbours because it depends on the box above: ControlState
    // enables it only while vertical scrolling is ticked. The width is cut by the same 12, so the
    // right edge stays in line.
    AddControl(records, IdLockWidth, L"BUTTON", StyleTick, x + 19, y + 59, w - 26, 10, L"Lock &width");
    AddControl(records, IdShowStoreApps, L"BUTTON", StyleTick, x + 7, y + 71, w - 14, 10, L"Show S&tore apps");
    AddControl(records, IdHiddenItems, L"BUTTON", StylePush, x + 7, y + 84, 80, 14, L"Hidden &items...");
    return y + 104;
}

int AddRecentItemsSection(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddSection(records, IdRecentItemsTitle, IdRecentItemsFrame, x, y, w, 41, L" Recent items ");
    AddControl(records, IdHighlightNew, L"BUTTON", StyleFirstTick, x + 7, y + 11, w - 14, 10,
               L"Highlight new and updated &programs");
    AddControl(records, IdDaysLabel, L"STATIC", 0, x + 19, y + 25, 80, 8, L"Number of da&ys:");
    // At least 20 wide, and wider when three digits need it. The English layout does not reserve
    // more, so growth here is left to the space at the right of the box.
    AddControl(records, IdDays, L"EDIT", StylePageNumber, x + 102, y + 23,
               std::max(20, PlvDialogs::NumberBoxNeed(NumberBoxDigits(IdDays))), 12, nullptr);
    return y + 41;
}

// The three settings under the first tick box are indented because they depend on it; ControlState
// disables them, and the label of the number, while the recent programs are not shown.
int AddRecentProgramsSection(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddSection(records, IdRecentProgramsTitle, IdRecentProgramsFrame, x, y, w, 65, L" Recently used programs ");
    AddControl(records, IdShowRecent, L"BUTTON", StyleFirstTick, x + 7, y + 11, w - 14, 10,
               L"Show &recently used programs");
    AddControl(records, IdRecentIconView, L"BUTTON", StyleTick, x + 19, y + 23, w - 26, 10, L"Icon vi&ew");
    AddControl(records, IdRecentRight, L"BUTTON", StyleTick, x + 19, y + 35, w - 26, 10, L"On the right si&de");
    AddControl(records, IdRecentMaxLabel, L"STATIC", 0, x + 19, y + 49, 110, 8, L"Ma&ximum number of programs:");
    AddControl(records, IdRecentMax, L"EDIT", StylePageNumber, x + 132, y + 46,
               std::max(20, PlvDialogs::NumberBoxNeed(NumberBoxDigits(IdRecentMax))), 12, nullptr);
    return y + 65;
}

int AddLeftPanelSection(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddSection(records, IdLeftTitle, IdLeftFrame, x, y, w, 27, L" Left panel ");
    AddControl(records, IdLeftIconView, L"BUTTON", StyleFirstTick, x + 7, y + 11, w - 14, 10, L"I&con view");
    return y + 27;
}

int AddSearchSection(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddSection(records, IdSearchTitle, IdSearchFrame, x, y, w, 56, L" Search ");
    AddControl(records, IdSearchSettings, L"BUTTON", StyleFirstTick, x + 7, y + 11, w - 14, 10,
               L"Search Windows setti&ngs");
    AddControl(records, IdSearchFiles, L"BUTTON", StyleTick, x + 7, y + 23, w - 14, 10, L"Search &files");
    AddControl(records, IdSearchEngine, L"BUTTON", StylePush, x + 7, y + 36, 100, 14,
               L"Default &search engine...");
    return y + 56;
}

// A row without a frame, so it returns only its 12 units. The tick box is flush with the right
// edge and the label ends where it begins: with w 204 the label runs from 5 to 152 and the box
// from 152 to 204. The label is 8 high and the box 10, so starting one unit lower centres it on
// the box.
int AddAspectRow(std::vector<ControlRecord>& records, int x, int y, int w)
{
    AddControl(records, IdAspectLabel, L"STATIC", 0, x + 5, y + 2, w - 57, 8, L"Settings Panel Aspect:");
    AddControl(records, IdWide, L"BUTTON", StyleFirstTick, x + w - 52, y + 1, 52, 10, L"Wide");
    return y + 12;
}

// Places the part that spans all columns, so it needs the lowest bottom edge and the final width
// first. The buttons are counted from the right edge: Cancel ends 7 before it and OK ends 4 before
// Cancel. Their lower edge is bottom + 57, and 7 of margin makes up the 64 that BuildControls adds
// for the height.
void AddNamesAndButtons(std::vector<ControlRecord>& records, int bottom, int width)
{
    AddControl(records, IdNamesTitle, L"STATIC", StyleTitle, 12, bottom + 7, 194, 8, L" Names ");
    AddControl(records, IdNamesFrame, L"BUTTON", StyleFrame, 7, bottom + 7, width - 14, 29, nullptr);
    AddControl(records, IdNamesLabel, L"STATIC", 0, 14, bottom + 20, 92, 8, L"Restore original na&mes:");
    AddControl(records, IdNamesBox, L"BUTTON", StyleNamesBox, 106, bottom + 18, width - 120, 12, nullptr);
    AddControl(records, IDOK, L"BUTTON", StyleDefaultPush, width - 111, bottom + 43, 50, 14, L"OK");
    AddControl(records, IDCANCEL, L"BUTTON", StylePush, width - 57, bottom + 43, 50, 14, L"Cancel");
}

// One row for each action the power code reports as available, in its order. The row's position
// later decides its control ids, so the same order has to be used when ids are turned back into
// actions.
std::vector<PowerRow> OfferedPowerRows()
{
    std::vector<PowerRow> rows;
    for (int action : PlvPower::AvailableActions())
        rows.push_back({action, PlvPower::PlainActionLabel(action), std::wstring(1, PlvPower::ActionGlyph(action))});
    return rows;
}

Controls BuildControls(bool wide)
{
    return BuildControls(wide, OfferedPowerRows());
}

// Builds the whole window in one of two aspects: three columns when wide, two when narrow, with
// the names and buttons below. Nothing is created on screen, so AspectSizes can call it just to
// measure.
Controls BuildControls(bool wide, const std::vector<PowerRow>& powerRows)
{
    Controls result;
    std::vector<ControlRecord>& records = result.records;
    int bottom = 0;
    // Each column is laid out for English, then widened for the texts of the chosen language; the
    // columns after it move right by as much.
    int wider = 0;
    // Calls must go from left to right, because bottom and wider carry over from one to the next.
    // If the first column widens by 10, the second starts at 229 instead of 219; if that one
    // widens by 5, the third starts at 446 instead of 431.
    auto column = [&](int x, int w, std::initializer_list<Builder> builders, bool powerAfter, size_t powerAt) {
        std::vector<ControlRecord> part;
        bottom = std::max(bottom, Stack(part, x, w, builders, powerRows, powerAfter, powerAt));
        // Shifted before the fitting, since FitToTexts is told the column's left edge as x +
        // wider, and wider still holds only the growth of the columns before this one.
        ShiftRight(part, wider);
        wider += FitToTexts(part, x + wider, w);
        records.insert(records.end(), part.begin(), part.end());
    };
    if (wide) {
        // The English width: the last column starts at 431, is 222 wide and is followed by a
        // margin of 7. Columns lie 8 apart, as 7 + 204 + 8 = 219. Changing a column means changing
        // the starts after it and this sum.
        result.width = 660;
        column(7, 204, {AddGeneralSection, AddProgramsSection, AddRecentItemsSection, AddAspectRow}, false, 0);
        column(219, 204, {AddRecentProgramsSection, AddLeftPanelSection, AddSearchSection}, false, 0);
        column(431, 222, {AppearanceBuilder}, true, 1);
    } else {
        // The same sum for two columns: 7 + 222 + 8 = 237 for the second start, and 237 + 222 + 7
        // = 466.
        result.width = 466;
        column(7, 222, {AddGeneralSection, AddProgramsSection, AddRecentItemsSection, AddSearchSection}, true, 3);
        column(237, 222, {AppearanceBuilder, AddLeftPanelSection, AddRecentProgramsSection, AddAspectRow}, false, 0);
    }
    // The growth of the columns has to be in the width before the tail is laid out, as the buttons
    // are placed from the right edge.
    result.width += wider;
    std::vector<ControlRecord> tail;
    AddNamesAndButtons(tail, bottom, result.width);
    // Long button or name texts can widen the tail beyond the columns; then the window grows once
    // more and the columns stay where they are.
    result.width += FitToTexts(tail, 7, result.width - 14);
    records.insert(records.end(), tail.begin(), tail.end());
    result.height = bottom + 64;
    return result;
}

// Gives a short word for what a record is. Labels, lists and edits are told by class; what is left
// is taken for a button and told by its style. Window class names ignore case, hence the
// comparison without it. The results are literals and need no freeing.
const char* ControlKind(const ControlRecord& record)
{
    if (lstrcmpiW(record.className, L"STATIC") == 0)
        return "label";
    if (lstrcmpiW(record.className, L"COMBOBOX") == 0)
        return "list";
    if (lstrcmpiW(record.className, L"EDIT") == 0)
        return "edit";
    // A button's type sits in the low four bits of its style; the mask removes flags such as
    // WS_TABSTOP that would keep the cases from matching. Plain and default push buttons both end
    // in the default case.
    switch (record.style & 0xF) {
    case BS_AUTOCHECKBOX:
        return "check";
    case BS_GROUPBOX:
        return "groupbox";
    case BS_OWNERDRAW:
        return "field";
    default:
        return "push";
    }
}

std::wstring WindowTitle()
{
    return PlvLang::Translate(L"TAVIK Start Menu - Settings");
}

// Gives the pixel size that dialog units are counted in: average character width and height of the
// 9-point Segoe UI at this DPI. DialogUnitsToPixels divides it by 4 across and by 8 down.
SIZE BaseUnits(int dpi)
{
    if (dpi <= 0)
        dpi = 96;
    // Measuring creates a font and a DC; the window's DPI rarely changes, so keep each result.
    static PlvSync::Lock lock;
    static std::map<int, SIZE> known;
    // Held until the return, so the map is never read while another thread adds to it, and two
    // threads cannot measure the same DPI at once.
    std::lock_guard<PlvSync::Lock> guard(lock);
    auto found = known.find(dpi);
    if (found != known.end())
        return found->second;
    // Scaled from 6 by 13 at 96 DPI, so 192 gives 12 by 26. These values stand unless both
    // measurements below succeed.
    SIZE units = {MulDiv(6, dpi, 96), MulDiv(13, dpi, 96)}; // a plausible answer when GDI fails
    // A negative height asks for the character height without internal leading: 12 pixels at 96
    // DPI, 18 at 144.
    HFONT font = CreateFontW(-MulDiv(12, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    HDC dc = CreateCompatibleDC(nullptr);
    if (font && dc) {
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICW metrics = {};
        SIZE extent = {};
        static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (GetTextMetricsW(dc, &metrics) && GetTextExtentPoint32W(dc, alphabet, 52, &extent) && extent.cx > 0) {
            // The average over 52 letters, rounded to the nearest pixel in whole numbers. An
            // extent of 390 gives 390 / 26 = 15, then (15 + 1) / 2 = 8 for an average of 7.5.
            units.cx = (extent.cx / 26 + 1) / 2;
            units.cy = metrics.tmHeight;
        }
        // The font must be out of the DC before it is deleted, as GDI objects may not be deleted
        // while selected.
        SelectObject(dc, old);
    }
    if (dc)
        DeleteDC(dc);
    if (font)
        DeleteObject(font);
    known[dpi] = units;
    return units;
}

// In both the argument and the result, right and bottom hold a width and a height, not edges.
// Passing an ordinary rectangle with a left or top other than 0 gives a wrong size.
RECT DialogUnitsToPixels(const RECT& units, int dpi)
{
    SIZE base = BaseUnits(dpi);
    // Edges are mapped one by one as MapDialogRect maps them, so these rectangles are the window's.
    int left = MulDiv(units.left, base.cx, 4);
    int top = MulDiv(units.top, base.cy, 8);
    // The far edge is rounded by itself and the width follows by subtraction. With a base width of
    // 7, x 14 and width 42 give the edges 25 and 98, so 73 pixels, where mapping 42 alone would
    // give 74.
    int right = MulDiv(units.left + units.right, base.cx, 4);
    int bottom = MulDiv(units.top + units.bottom, base.cy, 8);
    return {left, top, right - left, bottom - top};
}

namespace {

// Turns a layout's size into that of the whole window with caption and border, which is what has
// to fit in the work area.
SIZE OuterSize(int widthUnits, int heightUnits, int dpi)
{
    RECT inner = DialogUnitsToPixels({0, 0, widthUnits, heightUnits}, dpi);
    RECT outer = {0, 0, inner.right, inner.bottom};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // The frame is sized for the monitor's own DPI; the fallback takes no DPI, and serves only
    // when the first call fails.
    if (!AdjustWindowRectExForDpi(&outer, style, FALSE, WS_EX_DLGMODALFRAME, static_cast<UINT>(dpi)))
        AdjustWindowRectEx(&outer, style, FALSE, WS_EX_DLGMODALFRAME);
    // The adjusting moves left and top below 0, so the size is the difference of the edges and not
    // right and bottom alone.
    return {outer.right - outer.left, outer.bottom - outer.top};
}

} // namespace

// Expects the four sizes to be filled in and works out the rest; pick is true for wide. Narrow
// wins whenever it fits, even if wide fits as well.
void DecideFit(AspectFit& fit, int workWidth, int workHeight)
{
    fit.narrowFits = fit.narrowWidth <= workWidth && fit.narrowHeight <= workHeight;
    fit.wideFits = fit.wideWidth <= workWidth && fit.wideHeight <= workHeight;
    if (fit.narrowFits)
        fit.pick = false;
    else if (fit.wideFits)
        fit.pick = true;
    else {
        // Counts only what sticks out, so room to spare in one direction does not hide an excess
        // in the other. On a work area of 1000 by 700, narrow at 800 by 900 is 200 over and wide
        // at 1100 by 650 is 100 over, so wide is picked. A tie goes to narrow.
        auto over = [&](int width, int height) {
            return std::max(0, width - workWidth) + std::max(0, height - workHeight);
        };
        fit.pick = over(fit.wideWidth, fit.wideHeight) < over(fit.narrowWidth, fit.narrowHeight);
    }
}

// Both layouts are really built, as their sizes depend on the language's texts and on the number
// of power rows. The answer holds only for that language, those rows and this DPI.
AspectFit AspectSizes(int workWidth, int workHeight, int dpi)
{
    AspectFit fit;
    Controls narrow = BuildControls(false);
    Controls wide = BuildControls(true);
    SIZE narrowSize = OuterSize(narrow.width, narrow.height, dpi);
    SIZE wideSize = OuterSize(wide.width, wide.height, dpi);
    fit.narrowWidth = narrowSize.cx;
    fit.narrowHeight = narrowSize.cy;
    fit.wideWidth = wideSize.cx;
    fit.wideHeight = wideSize.cy;
    DecideFit(fit, workWidth, workHeight);
    return fit;
}

bool PickAspect(bool savedPresent, bool saved, const AspectFit& fit)
{
    // The saved aspect counts only while it fits the work area. Saved wide on a screen where only
    // narrow fits gives narrow, and the saved value itself is left alone, so it counts again on a
    // larger screen.
    if (savedPresent && (saved ? fit.wideFits : fit.narrowFits))
        return saved;
    return fit.pick;
}

bool AspectAt(int workWidth, int workHeight, int dpi)
{
    bool saved = false;
    bool present = ReadSettingsWide(saved);
    return PickAspect(present, saved, AspectSizes(workWidth, workHeight, dpi));
}

// Decides the aspect before there is a window to ask for its monitor. The monitor comes from the
// dialog's stored place, else from the owner, else it is the primary one.
bool ChooseAspect(HWND owner)
{
    bool saved = false;
    bool present = ReadSettingsWide(saved);
    HMONITOR monitor = nullptr;
    int x = 0, y = 0;
    // The second place is read only when the first has none. A stored point may lie on a monitor
    // that is gone, so the nearest one is taken.
    if (PlvPlaces::ReadXY(PlvPlaces::DialogPlaceKey(L"settingsnarrow"), x, y) ||
        PlvPlaces::ReadXY(PlvPlaces::DialogPlaceKey(L"settings"), x, y))
        monitor = MonitorFromPoint({x, y}, MONITOR_DEFAULTTONEAREST);
    else if (owner)
        monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
    if (!monitor)
        monitor = MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info = {sizeof(info)};
    UINT dpi = monitor ? PlvScreen::MonitorDpi(monitor) : 0;
    // Without a work area or DPI nothing can be measured: a saved choice is then followed
    // unchecked, and wide is the answer when there is none.
    if (!monitor || !GetMonitorInfoW(monitor, &info) || dpi == 0)
        return present ? saved : true;
    // Taken as differences because a monitor beside the primary one has a left or top other than
    // 0, even a negative one.
    AspectFit fit = AspectSizes(info.rcWork.right - info.rcWork.left, info.rcWork.bottom - info.rcWork.top,
                                static_cast<int>(dpi));
    return PickAspect(present, saved, fit);
}

// Collects the current values from the parts that own them into one copy, which ControlState then
// turns into what the controls show.
State ReadState()
{
    State state;
    state.ColumnLines = ColumnLines();
    state.GroupsFirst = GroupsFirst();
    state.DistinctHighlights = DistinctHighlights();
    state.ScrollVertically = ScrollVertically();
    state.LockWidth = LockWidthValue();
    state.ShowStoreApps = PlvApps::ShowStoreAppsOn();
    state.LeftIconView = LeftIconView();
    state.ShowRecent = PlvRecent::IsShown();
    state.RecentIconView = PlvRecent::IsIconView();
    state.RecentRight = PlvRecent::RightSide();
    state.SearchSettings = PlvSearch::SearchSettingsOn();
    state.SearchFiles = PlvSearch::SearchFilesOn();
    state.StartAtLogon = PlvSetup::StartsAtLogon();
    state.HighlightNew = PlvHighlight::Enabled();
    state.HighlightNewDays = PlvHighlight::NewDays();
    state.RecentMax = PlvRecent::MaxCount();
    state.Language = PlvLang::SavedLanguage();
    // Not read from a setting like the fields above: the aspect in use comes out of PickAspect and
    // can differ from the saved one.
    state.Wide = false;
    return state;
}

namespace {

// A negative number shows as an empty box; 0 shows as "0".
std::wstring NumberText(int value)
{
    return value < 0 ? std::wstring() : std::to_wstring(value);
}

} // namespace

// Works out a control's tick, whether it is enabled and its text from the arguments, without
// touching a window. An id without a case, such as a title or frame, keeps the defaults of
// ControlInfo.
ControlInfo ControlState(int id, const State& state, bool hiddenExist, int nameCount, int tickedCount)
{
    ControlInfo info;
    switch (id) {
    case IdColumnLines: info.checked = state.ColumnLines; break;
    case IdGroupsFirst: info.checked = state.GroupsFirst; break;
    case IdDistinctHighlights: info.checked = state.DistinctHighlights; break;
    case IdScrollVertically: info.checked = state.ScrollVertically; break;
    case IdLockWidth:
        // The tick keeps its own value while the box is disabled, so it is still there when
        // vertical scrolling comes back. The settings under the recent programs work the same way.
        info.checked = state.LockWidth;
        info.enabled = state.ScrollVertically;
        break;
    case IdShowStoreApps: info.checked = state.ShowStoreApps; break;
    case IdLeftIconView: info.checked = state.LeftIconView; break;
    case IdShowRecent: info.checked = state.ShowRecent; break;
    case IdRecentIconView:
        info.checked = state.RecentIconView;
        info.enabled = state.ShowRecent;
        break;
    case IdRecentRight:
        info.checked = state.RecentRight;
        info.enabled = state.ShowRecent;
        break;
    case IdRecentMaxLabel: info.enabled = state.ShowRecent; break;
    case IdRecentMax:
        info.enabled = state.ShowRecent;
        info.text = NumberText(state.RecentMax);
        break;
    case IdHighlightNew: info.checked = state.HighlightNew; break;
    case IdDaysLabel: info.enabled = state.HighlightNew; break;
    case IdDays:
        info.enabled = state.HighlightNew;
        info.text = NumberText(state.HighlightNewDays);
        break;
    case IdSearchSettings: info.checked = state.SearchSettings; break;
    case IdSearchFiles: info.checked = state.SearchFiles; break;
    case IdStartAtLogon: info.checked = state.StartAtLogon; break;
    case IdWide: info.checked = state.Wide; break;
    case IdHiddenItems: info.enabled = hiddenExist; break;
    case IdNamesBox:
        // With no names to restore the box is disabled and says so; with 12 names and 3 ticked it
        // reads "3 of 12 ticked" in the user's language.
        info.enabled = nameCount > 0;
        info.text = nameCount > 0 ? PlvLang::Format(L"%1 of %2 ticked", std::to_wstring(tickedCount),
                                                    std::to_wstring(nameCount))
                                  : std::wstring(PlvLang::Translate(L"No renamed names"));
        break;
    case IdLanguage:
        // A number outside the list of languages, negative ones included, means following Windows.
        // The check comes first because the number is used as an index below.
        if (state.Language < 0 || state.Language >= static_cast<int>(PlvLang::Count()))
            info.text = PlvLang::Translate(L"Same as Windows");
        else
            info.text = PlvLang::Info(static_cast<unsigned>(state.Language)).nativeName;
        break;
    default: break;
    }
    return info;
}

} // namespace PlvSettings

namespace PlvAppearance {

using PlvSettings::AddControl;

// The label lies 2 lower than the list to line up with its text. The row is moved on by 16 for the
// caller, so calls in a row stack by themselves.
void AddListRow(std::vector<PlvSettings::ControlRecord>& records, int labelId, int listId, int x, int& row, int w,
                int listHeight, const wchar_t* english)
{
    AddControl(records, labelId, L"STATIC", 0, x + 7, row + 2, 82, 8, english);
    AddControl(records, listId, L"COMBOBOX", PlvSettings::StyleList, x + 89, row, w - 96, listHeight, nullptr);
    row += 16;
}

int AddAppearanceSection(std::vector<PlvSettings::ControlRecord>& records, int x, int y, int w)
{
    using namespace PlvSettings;
    AddSection(records, IdAppearanceTitle, IdAppearanceFrame, x, y, w, 207, L" Appearance ");
    // Four rows from y + 11 end at y + 75, just where the fixed tick box below begins. Adding a
    // row here means moving the fixed offsets after it and both 207s.
    int row = y + 11;
    AddListRow(records, 6103, 6104, x, row, w, 160, L"Font size:");
    AddListRow(records, 6107, 6108, x, row, w, 80, L"Icon size:");
    AddListRow(records, 6111, 6112, x, row, w, 120, L"Left panel icon size:");
    AddListRow(records, 6109, 6110, x, row, w, 80, L"Row spacing:");
    AddControl(records, 6113, L"BUTTON", StyleTick, x + 7, y + 75, w - 14, 10, L"Shorten Long N&ames");
    // The boxes are as wide as their digits need; "characters" follows them to the column's edge.
    const int box = std::max(22, PlvDialogs::NumberBoxNeed(NumberBoxDigits(6115)));
    AddControl(records, 6114, L"STATIC", 0, x + 19, y + 90, 84, 8, L"Maximum Name Width:");
    // One box width serves this control and 6163, since NumberBoxDigits gives three for both.
    AddControl(records, 6115, L"EDIT", StyleAppearanceNumber, x + 105, y + 88, box, 12, nullptr);
    // Starts 3 after the box and ends 7 before the frame's edge. With w 222 and a box of 22 it
    // starts at x + 130 and is 85 wide.
    AddControl(records, 6116, L"STATIC", 0, x + 108 + box, y + 90, w - 115 - box, 8, L"characters");
    AddControl(records, 6162, L"STATIC", 0, x + 7, y + 106, 96, 8, L"Bottom panel name width:");
    AddControl(records, 6163, L"EDIT", StyleAppearanceNumber, x + 105, y + 104, box, 12, nullptr);
    AddControl(records, 6164, L"STATIC", 0, x + 108 + box, y + 106, w - 115 - box, 8, L"characters");
    AddControl(records, 6165, L"BUTTON", StyleTick, x + 7, y + 120, w - 14, 10, L"&Bottom panel icon view");
    // Two rows from here end at y + 165, where the first background box starts. The background
    // rows are placed by hand because they lie 20 apart, not 16.
    row = y + 133;
    AddListRow(records, 6166, 6167, x, row, w, 120, L"Bottom panel icon size:");
    AddListRow(records, 6105, 6106, x, row, w, 80, L"Theme:");
    AddControl(records, 6101, L"STATIC", 0, x + 7, y + 169, 82, 8, L"Background:");
    AddControl(records, 6102, L"COMBOBOX", StyleBackgroundBox, x + 89, y + 165, w - 96, 220, nullptr);
    AddControl(records, 6160, L"STATIC", 0, x + 7, y + 189, 82, 8, L"Widgets background:");
    AddControl(records, 6161, L"COMBOBOX", StyleBackgroundBox, x + 89, y + 185, w - 96, 220, nullptr);
    return y + 207;
}

// Lays the actions out in two columns, filled left to right and then down. Row n gets the ids
// IdPowerGlyphFirst + n and IdPowerTickFirst + n, so n is the link between a control and its
// action.
int AddPowerSection(std::vector<PlvSettings::ControlRecord>& records, int x, int y, int w,
                    const std::vector<PlvSettings::PowerRow>& rows)
{
    using namespace PlvSettings;
    int height = PowerSectionHeight(static_cast<int>(rows.size()));
    AddSection(records, IdPowerTitle, IdPowerFrame, x, y, w, height, L" Power buttons in the footer ");
    int column = (w - 14) / 2;
    for (size_t n = 0; n < rows.size(); ++n) {
        // With w 222 a column is 104 wide. Row 3 is odd, so it stands at x + 7 + 104, and 3 / 2 =
        // 1 puts it one line of 14 below the first.
        int left = x + 7 + (n % 2 ? column : 0);
        int top = y + 11 + 14 * static_cast<int>(n / 2);
        int index = static_cast<int>(n);
        // The glyph and the label are the action's own texts, already in the user's language.
        records.push_back({IdPowerGlyphFirst + index, L"STATIC", StyleGlyph, static_cast<short>(left),
                           static_cast<short>(top), 12, 12, rows[n].glyph});
        // The tick box starts 2 after the glyph's 12 units, and its width leaves 2 free before the
        // next column.
        records.push_back({IdPowerTickFirst + index, L"BUTTON", StyleTick, static_cast<short>(left + 14),
                           static_cast<short>(top), static_cast<short>(column - 16), 12, rows[n].label});
    }
    return y + height;
}

} // namespace PlvAppearance
