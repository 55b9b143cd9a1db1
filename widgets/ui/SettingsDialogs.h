#pragma once
// The widgets' dialogs are built in memory from a list of rows: the settings page of each kind and the
// countdown dialog of the timer. The builder is a pure function, so the bytes can be read back.
#include "webdata/Weather.h"
#include "widgets/ui/Kinds.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvWidgets {

// One row of a dialog.
enum DialogItemKind {
    ItemText = 0,       // label, one edit
    ItemCheck = 1,      // one check box carrying the label
    ItemNumber = 2,     // label, a short digits-only edit
    ItemChoice = 3,     // label, a drop-down list
    ItemHeading = 4,    // a text line across the dialog
    ItemTextPair = 5,   // label, a short edit, a longer edit, optionally "File..."
    ItemTextChoice = 6, // label, a short edit, a drop-down list
    ItemPlace = 7,      // label, an edit, the matching places under it
};

struct DialogItem {
    int32_t kind = ItemText;
    std::wstring label; // already translated
    // A heading over pair rows names their two edits' columns on a second row (ids: primary,
    // second), already translated.
    std::wstring column1, column2;
    std::wstring* text1 = nullptr;
    std::wstring* text2 = nullptr;
    bool* flag = nullptr;
    int32_t* number = nullptr; // the number, or the chosen index of a choice
    int32_t minimum = 0, maximum = 0;
    std::vector<std::wstring> choiceTexts;
    std::vector<std::wstring> choiceValues; // what a text-and-choice row stores, parallel to the texts
    std::wstring* choiceTarget = nullptr;
    std::wstring cue1, cue2;
    std::wstring* latitude = nullptr;
    std::wstring* longitude = nullptr;
    bool fileButton = false;
    // A text row's check on OK: a text it refuses keeps the dialog open with the refusal shown
    // and the focus back on the row's edit.
    std::function<bool(const std::wstring&)> accepts;
    std::wstring refusal; // already translated
};

// What the dialog procedure keeps while a dialog is open; its address is the creation parameter.
struct DialogContext {
    std::vector<DialogItem> items;
    std::wstring placeName;
    std::vector<PlvWeather::City> found;
    std::wstring placeAtOpening;
    bool settingPlace = false; // the program itself is changing the place edit
};

// Ids of the item with index i.
constexpr int ItemIdBase = 7000;
inline int PrimaryId(size_t i) { return ItemIdBase + 4 * static_cast<int>(i); }
inline int SecondId(size_t i) { return ItemIdBase + 1 + 4 * static_cast<int>(i); }
inline int LabelId(size_t i) { return ItemIdBase + 2 + 4 * static_cast<int>(i); }
inline int FileButtonId(size_t i) { return ItemIdBase + 3 + 4 * static_cast<int>(i); }

// The dialog's template words (caption already translated).
std::vector<WORD> DialogTemplate(const std::wstring& caption, const std::vector<DialogItem>& items);
// Runs the dialog modally; true when it ended with OK.
bool RunDialogTemplate(HWND owner, const std::wstring& caption, const std::vector<DialogItem>& items,
                       const std::wstring& placeName);
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Reads every item into its settings; false after the first item that fails (its warning shown, the
// focus on its control).
bool AcceptDialog(HWND dialog, DialogContext& context);

// The settings dialog of a widget of the kind on a copy of its settings; true when confirmed.
bool SettingsDialogOf(HWND owner, int kind, Settings& settings);
// The countdown dialog on a copy; true with the new name and length when confirmed.
bool CountdownDialogOf(HWND owner, bool newOne, Countdown& countdown);
// The items of a kind's settings page over the record.
std::vector<DialogItem> SettingsItems(int kind, Settings& settings);

// Seconds of "h:mm:ss", "m:ss" or a number of minutes; 0 for an invalid text or one outside 1 s .. 100 h.
int ParseCountdownLength(const std::wstring& text);
bool ChooseCalendarFile(HWND owner, std::wstring& path);
// The file's name for a calendar: after the last "\", cut at its last "." unless that is its first unit.
std::wstring CalendarNameOfPath(const std::wstring& path);

DialogItem CheckItem(const wchar_t* label, bool& setting);
DialogItem NumberItem(const wchar_t* label, int32_t& setting, int32_t minimum, int32_t maximum);
DialogItem HeadingItem(const wchar_t* text);
// Spaces and tabs off both ends.
std::wstring TrimBlanks(const std::wstring& text);
// "name, cc".
std::wstring CityLine(const PlvWeather::City& city);
// The place list's lines: CityLine, and the coordinates where places of one line are still alike.
std::vector<std::wstring> CityLines(const std::vector<PlvWeather::City>& cities);

// Seams of the tests: the warning boxes (owner, text) and the modal run of a dialog. Null puts back the real ones.
using WarningBox = std::function<void(HWND owner, const std::wstring& text)>;
void SetWarningBoxForTests(WarningBox box);
using DialogRunner = std::function<bool(HWND owner, const std::wstring& caption, const std::vector<DialogItem>& items,
                                        const std::wstring& placeName)>;
void SetDialogRunnerForTests(DialogRunner runner);

} // namespace PlvWidgets
