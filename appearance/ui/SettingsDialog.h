#pragma once
// The settings window: one modal dialog built from the records of every section, its pages read
// from and written to their owners at OK.
#include "appearance/ui/SettingsAppearance.h"
#include "appearance/ui/SettingsWindow.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvSettings {

// The record the window works on while it is open; the caller owns it.
struct DialogData {
    HWND owner = nullptr;
    State snapshot;
    std::vector<RenamedName> names;
    std::vector<bool> ticked;
    HWND nameList = nullptr; // the names' pop-up list while it is open
    bool busy = false;        // the program itself is setting ticks in the list
    bool clickClosed = false; // the press on the names box is what closed the list
    Result result;
    bool focusWidgets = false;
    PlvAppearance::Data* appearance = nullptr; // made at WM_INITDIALOG, freed after the dialog
    bool wide = false;
    // The aspect stored when the window opened, and whether the window has stored its own since.
    bool storedWidePresent = false, storedWide = false;
    bool wideWritten = false;
};

// Runs the window modally.
Result ShowDialog(HWND owner, bool focusWidgetsBackground);
// The settings window while it is open, else null: a caller opens no second one meanwhile.
HWND OpenDialog();
// The backgrounds' pictures decoded on their worker were taken: an open window checks the picture the
// user just added, which it could not check before.
void NoteBackgroundsDecoded();
INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The template of the records: the style, title and font every dialog of the kit has.
std::vector<WORD> DialogTemplate(const Controls& controls);

State ReadControls(HWND dialog);
void InitControls(HWND dialog, DialogData& data);
void UpdateEnabled(HWND dialog, DialogData& data);
// True when the window may close.
bool Apply(HWND dialog, DialogData& data);

// What writing the changed values did.
struct WriteOutcome {
    int written = 0;
    int refused = 0;
    bool repaintLists = false;
    bool relayout = false;
    bool rebuildLeft = false;
    bool recentChanged = false;
};
// Writes each value of shown that differs from snapshot, in the pages' order.
WriteOutcome WriteChanges(const State& shown, const State& snapshot);
// The message after refused writes: none was written, or some were.
const wchar_t* RefusalText(const WriteOutcome& outcome);

// Test seam under every setter the apply calls: when it returns true for the value's name the
// write is refused as the registry refuses one. Null puts back none.
using RefuseSetter = bool (*)(const wchar_t* valueName);
void SetRefuseSetterForTests(RefuseSetter refuse);

// Each section title narrowed to its text; never widened.
void FitTitlesToText(HWND dialog);
// The aspect row's label narrowed to its text, the Wide box moved up to 4 dialog units after it.
void FitLabelToText(HWND dialog);

void LoadRenamedNames(DialogData& data, const std::vector<RenamedName>& keepTicked);
int TickedCount(const DialogData& data);
// The names' pop-up list: row 0 "Tick all", then one row per name.
void OpenNameList(HWND dialog, DialogData& data);
void CloseNameList(HWND dialog, DialogData& data);
void OnNameTicked(HWND dialog, DialogData& data, int row);
void SetRowTick(HWND list, int row, bool ticked);
// Where the list goes: below the box when it fits, else above when there is more room there.
// Returns the list's screen rectangle for its wanted width and height.
RECT NameListRect(const RECT& box, const RECT& work, int width, int wantedHeight, int minimumHeight);

} // namespace PlvSettings
