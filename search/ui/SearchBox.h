#pragma once
// The search box at the top of the menu: a narrow combo box that chooses the search mode and
// shows only its first letter while closed, and an editable combo box with the typed text and the
// last ten searches. It remembers the mode and the history in the registry and tells its owner
// after every search of the text; what the text is matched against comes from the owner.
// Everything here runs on the UI thread.
#include <windows.h>

#include "programs/items/ListItem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvSearch {

// The mode names in combo order (index = search mode); shown as they are, not translated.
inline constexpr const wchar_t* ModeNames[3] = {L"Wildcards", L"Plain Text", L"Regex"};

// The saved mode: a REG_DWORD of 0 to 2 under the program's key; anything else reads as 0.
int32_t ReadSearchMode(const std::wstring& valueName);
// The history after remembering text: every exactly equal entry removed, the text first, at most
// ten. An empty text leaves the history as it is.
std::vector<std::wstring> RememberedHistory(const std::vector<std::wstring>& history, const std::wstring& text);
// The width of the closed mode combo for a device context with the box's font selected: the
// widest first letter of the mode names, a scroll bar's width at the DPI and the padding.
int32_t ModeBoxWidthFor(HDC dc, int32_t dpi, int32_t padding);

class SearchBox {
public:
    using CandidatesFn = std::function<std::vector<std::wstring>()>;
    // The candidates kept by the owner, the names of its entries, read in place at each keystroke instead
    // of copied.
    using CandidateListFn = std::function<const std::vector<const ListItem*>&()>;
    // The first of the kept candidates from start on that the text matches in the mode (FindInItems).
    using FindCandidateFn = std::function<int32_t(int32_t mode, const std::wstring& text, int32_t start)>;
    using MatchChangedFn = std::function<void(int32_t oldIndex, int32_t newIndex)>;
    using ScaleFn = std::function<int32_t(int32_t size)>;

    // Where Layout puts the two combo boxes.
    struct Places {
        int32_t modeX = 0;
        int32_t modeWidth = 0;
        int32_t editX = 0;
        int32_t editWidth = 0;
        int32_t top = 0;
    };

    SearchBox() = default;
    // The edit's subclass keeps a pointer to the box: it never moves or copies.
    SearchBox(const SearchBox&) = delete;
    SearchBox& operator=(const SearchBox&) = delete;

    void Create(HWND parent, HINSTANCE instance, HFONT boxFont, int32_t modeControlId, int32_t historyControlId,
                const std::wstring& modeValue, const std::wstring& historyValue, CandidatesFn candidatesFn,
                MatchChangedFn matchChangedFn, ScaleFn scaleFn);

    std::wstring Text() const;
    int32_t Mode() const;
    std::vector<std::wstring> Candidates() const;
    int32_t FindMatch(int32_t start) const;
    void SetMatch(int32_t index, bool noMatchNow);
    void Research();
    // Every WM_COMMAND from a child comes here first; true when it was one of the box's.
    bool OnCommand(int32_t controlId, int32_t notificationCode);
    bool DrawModeItem(const DRAWITEMSTRUCT& drawItem);
    // Esc clears the text; Enter belongs to the owner, which takes it before the box sees it.
    bool OnKey(unsigned virtualKey);
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR subclassId,
                                     DWORD_PTR refData);
    void RememberText();
    static void SaveHistory(const std::wstring& valueName, const std::vector<std::wstring>& list);
    bool ShowsNoMatch(HWND control) const;
    int32_t ModeBoxWidth();
    Places Layout(int32_t x, int32_t top, int32_t width, int32_t gap) const;
    void MatchHeights();
    int32_t Scale(int32_t size) const;

    HWND parentWindow = nullptr;
    HWND modeCombo = nullptr;
    HWND historyCombo = nullptr;
    HWND historyEdit = nullptr;
    HFONT font = nullptr; // not owned
    int32_t modeId = 0;
    int32_t historyId = 0;
    std::wstring modeValueName;
    std::wstring historyValueName;
    std::vector<std::wstring> history;
    int32_t currentMatch = -1;
    bool noMatch = false;
    bool suppressNotifications = false;
    int32_t modeBoxWidth = 0;
    CandidatesFn candidates;
    CandidateListFn candidateList; // when set, used in place of candidates
    FindCandidateFn findCandidate; // when set with candidateList, finds in it
    MatchChangedFn matchChanged;
    ScaleFn scale;

private:
    // The drop-down list as wide as its widest text plus a margin, between the given bounds.
    void FitDroppedWidth(HWND combo, const std::vector<std::wstring>& texts, int32_t least, int32_t most);
    // Changes a combo's text or items without the box reacting to its own notifications.
    struct Quiet {
        explicit Quiet(SearchBox& box) : box_(box), was_(box.suppressNotifications) { box.suppressNotifications = true; }
        ~Quiet() { box_.suppressNotifications = was_; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
        SearchBox& box_;
        bool was_;
    };
};

} // namespace PlvSearch
