#pragma once
// The settings window's Appearance section: every change is previewed in the running menu at
// once, written at OK and undone at Cancel.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvAppearance {

struct BackgroundChoice;

// One background box: the window's (0) or the widgets' (1).
struct Chooser {
    int which = 0;
    int id = 0;
    HWND box = nullptr;
    std::wstring sourceAtOpen;
    std::vector<BackgroundChoice>* entries = nullptr; // owned here
    std::vector<HBITMAP> swatches;
    int applied = -1;
    bool confirmed = false; // CBN_SELENDOK came since the list was opened
    Chooser() = default;
    Chooser(const Chooser&) = delete;
    Chooser& operator=(const Chooser&) = delete;
    ~Chooser();
};

// What the section noted when the window opened, and the window it refreshes.
struct Data {
    HWND settings = nullptr;
    HWND main = nullptr;
    bool filling = false;
    unsigned fontSize = 0;
    unsigned theme = 0;
    int iconSize = 0, rowSpacing = 0, leftIconSize = 0, maxNameChars = 0, bottomNameChars = 0, bottomIconSize = 0;
    bool shortenNames = false, bottomIconView = false;
    std::wstring windowSource, widgetsSource;
    Chooser boxes[2];
};

// Fills the box with its entries and selects the source's; the applied index is that entry.
void FillChooser(Chooser& chooser, const std::wstring& source);
// The entry shown when the source in use is not listed: "Same as the window" or "None".
int FallbackChoice(const Chooser& chooser);
// Previews an entry on the running menu; actions and the applied entry do nothing.
void ApplyBackgroundChoice(Data& data, Chooser& chooser, int index);
void DrawBackgroundItem(HWND settings, Data& data, Chooser& chooser, const DRAWITEMSTRUCT& item);
void DropSwatches(Chooser& chooser);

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
// Puts back the values noted at open.
void UndoPreviews(const Data& data);
// Tells the main window its look changed and repaints it at once.
void RefreshMainWindow(HWND main);

} // namespace PlvAppearance
