#pragma once
// The header bars above a list whose content is temporary: above the search results ("Results for
// "text"") and above the programs list while it shows a folder. Each has a close box at its right
// end; a click on it posts a message that ends the search or the folder view.
#include <windows.h>

#include <functional>
#include <string>

namespace PlvList {

// The main window's message that clears the search, and the programs list's that closes the
// folder view.
inline constexpr UINT MsgClearSearchHead = WM_APP + 0x1D;
inline constexpr UINT MsgCloseFolderView = WM_APP + 0x2B;

inline constexpr const wchar_t* FoundHeadClass = L"TavikPilvandorFoundHead";

// "Results for "<text>"" in the current language: the one text of the results header, also
// printed by the diagnostic command line.
std::wstring ResultsHeadText(const std::wstring& searchText);
// The same for the search the results list shows now.
std::wstring ResultsHeadCurrentText();

} // namespace PlvList

// One header bar.
struct FoundHead {
    HWND window = nullptr;
    bool hot = false;      // the mouse is over the close box
    bool tracking = false; // a TME_LEAVE request is active
    std::function<std::wstring()> text;
    std::function<HWND()> target; // none: the bar's parent, the main window
    UINT closeMessage = 0;

    // Registers the class on first use and creates the hidden bar; false when either fails.
    static bool Create(FoundHead& head, HWND parent, HINSTANCE instance);
    static void Show(FoundHead& head, bool show);
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static void SetHot(FoundHead& head, bool hot);
    static void Paint(FoundHead& head, HDC dc);

    // The close box of a client rectangle: the square at its right end.
    static RECT CloseBox(const RECT& client);
    // Half the size of the X for a client height.
    static int CrossHalf(int height);
    // Where a bar goes at the top of a rectangle one row high, and what is left below it.
    static RECT BandOf(RECT& rect, int rowHeight);
};

namespace PlvList {

FoundHead& ResultsHead();
FoundHead& FolderHead();

bool CreateResultsHead(HWND parent, HINSTANCE instance);
bool CreateFolderHead(HWND parent, HINSTANCE instance);
// Move the bar to the top of the rectangle (one row high at most); the rectangle keeps the rest.
void PlaceResultsHead(RECT& rect);
void PlaceFolderHead(RECT& rect);
void ShowResultsHead(bool show);
void ShowFoundHead(bool show);
void RepaintResultsHead();
// Destroys both bars (the main window's teardown; they die with it in any case).
void DestroyHeads();

} // namespace PlvList
