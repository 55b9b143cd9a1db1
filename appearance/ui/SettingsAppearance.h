#pragma once
// The settings window's Appearance and Power buttons sections: every change is previewed in the
// running menu at once, written at OK and undone at Cancel. The two background boxes also make,
// edit and remove the user's colours and pictures, which are written at once.
#include "appearance/ui/SettingsWindow.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvAppearance {

// One background box: the window's (0) or the widgets' (1).
struct Chooser {
    int which = 0;
    int id = 0;
    HWND box = nullptr;
    HWND list = nullptr;            // the box's drop-down list
    WNDPROC listProc = nullptr;     // the list's own procedure, under BackgroundListProc
    std::wstring sourceAtOpen;      // what Cancel puts back
    std::vector<BackgroundChoice> entries;
    std::vector<HBITMAP> swatches;  // one per entry, made when first drawn
    std::vector<bool> made;         // a swatch was tried (a failed one is not tried again)
    unsigned swatchTag = 0;         // of the swatches asked for since they were last dropped
    std::wstring addedPicture;      // a picture just added whose decode has not ended: checked when it has
    int applied = -1;
    bool pending = false;           // a chooser was asked for and has not started yet
    bool colourChooser = false;     // which chooser the action entry asks for
    bool confirmed = false;         // CBN_SELENDOK came since the list was opened
    bool swallowUp = false;         // the list ate a button-down and eats its button-up too
    Chooser() = default;
    Chooser(const Chooser&) = delete;
    Chooser& operator=(const Chooser&) = delete;
    ~Chooser();
};

// What the sections noted when the window opened, and the window they refresh.
struct Data {
    HWND settings = nullptr;
    HWND main = nullptr;
    bool focusWidgets = false;
    bool filling = false;
    unsigned fontSize = 0;
    unsigned theme = 0;
    int iconSize = 0, rowSpacing = 0, leftIconSize = 0, maxNameChars = 0, bottomNameChars = 0, bottomIconSize = 0;
    bool shortenNames = false, bottomIconView = false;
    std::vector<int> footerButtons; // at open
    std::vector<int> offered;       // the n-th owns the ids 6120 + n and 6140 + n
    POINT menuPoint = {};           // where a background entry's menu opens, on the screen
    int removeMarkWidth = 0;        // of "(-)" with its margins, in pixels
    Chooser boxes[2];
};

// Fills the box with its entries and selects the source's; the applied index is that entry.
void FillChooser(Chooser& chooser, const std::wstring& source);
// The entry shown when the source in use is not listed: "Same as the window" or "None".
int FallbackChoice(const Chooser& chooser);
// Previews an entry on the running menu; actions and the applied entry do nothing.
void ApplyBackgroundChoice(Data& data, Chooser& chooser, int index);
void DrawBackgroundItem(HWND settings, Data& data, Chooser& chooser, const DRAWITEMSTRUCT& item);
// The boxes' item height at the settings window's DPI; false for other controls.
bool MeasureItem(HWND settings, MEASUREITEMSTRUCT& item);
void DropSwatches(Chooser& chooser);
// Both boxes, repainted with their lists.
void DropAllSwatches(Data& data);
// A swatch the pictures' worker made (lParam of PlvSettings::MsgSwatchMade) goes to the entry that
// asked for it, unless the swatches were dropped since.
void TakeSwatch(Data& data, HWND settings, LPARAM lParam);
// A picture just added whose decode has now ended and gave nothing drawable is reported.
void CheckAddedPictures(HWND settings, Data& data);
// Puts BackgroundListProc on the box's drop-down list, the previous procedure kept in the box.
void AttachList(Data& data, Chooser& chooser);
// The procedure put on each box's drop-down list, which finds its box through "PLV_AppData".
LRESULT CALLBACK BackgroundListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam);

// The colour chooser for a new colour (index -1) or the user colour at the index.
void ColourBox(HWND owner, Data& data, Chooser& chooser, int index);
// The picture chooser: adds a user picture and shows it in the box.
void AddImage(HWND owner, Data& data, Chooser& chooser);
// The right-click menu of a user colour or picture: Edit (colours) and Remove.
void ChoiceMenu(HWND owner, Data& data, Chooser& chooser, int index);
// That menu: "&Edit..." for a colour of the user's, and "&Remove".
HMENU ChoiceMenuItems(bool colour);
// Removes a user colour or picture, asking first when the other box uses it.
void RemoveChoice(HWND owner, Data& data, Chooser& chooser, int index);

// Seams of the tests: the colour dialog the colour chooser runs (the kit's by default), and the
// command an entry menu returns (TrackPopupMenu by default). Empty puts back the real ones.
using ColourDialogRunner = std::function<bool(HWND owner, const std::wstring& oldName, std::wstring& name,
                                              COLORREF& colour, std::function<void(COLORREF)> preview)>;
void SetColourDialogForTests(ColourDialogRunner runner);
using MenuRunner = std::function<UINT(HMENU menu, POINT at)>;
void SetChoiceMenuForTests(MenuRunner runner);

// 0 (Windows' size), then the offered sizes.
std::vector<int> FontSizeChoices();
// Untranslated: "N pt", or "Default (N pt)" with Windows' size at the DPI, or "Default".
std::wstring FontSizeLabel(int size, int dpi);
// The label the list shows, translated.
std::wstring FontSizeText(int size, int dpi);

// Notes the values, fills the controls; the caller owns the result (DeleteData).
Data* CreatePage(HWND settings, HWND main, bool focusWidgets);
void DeleteData(Data* data);
// True when the section took the message.
bool HandleMessage(Data& data, HWND settings, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
bool Dispatch(Data* data, HWND settings, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
// Writes every value in memory; a refused group is reported and stays in use.
void SaveAll(HWND settings, const Data& data);
// Puts back the values noted at open; nothing without a record.
void UndoPreviews(const Data* data);
// Tells the main window its look changed and repaints it at once.
void RefreshMainWindow(HWND main);
// Fills the Theme list again; its As Windows entry tells what Windows gives now.
void FillThemeList(HWND settings);

} // namespace PlvAppearance
