#pragma once
// The two small dialogs of the programs list's own changes: the hidden entries, which the user
// can show again, and one entry's properties.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvCustom {

// What the properties dialog shows and edits; the caller fills it and carries out the result.
struct EntryProperties {
    std::wstring shownName; // on OK: the trimmed text of the name field
    std::wstring file;
    bool isShortcut = false; // the file is a shortcut whose link could be read
    std::wstring target;
    std::wstring arguments;
    std::wstring startIn;
    bool canStartByDefault = false;
    bool startByDefault = false; // on OK: the check box
    bool canHide = false;
    bool hidden = false; // on OK: the check box
};

// "Hidden Items": lists the hidden entries; returns when it is closed.
void HiddenDialog(HWND owner);
INT_PTR CALLBACK HiddenDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Refills the list from the registry, sorted without regard to case, the first line selected.
void FillHiddenList(HWND dialog);
void ShowNotSaved(HWND dialog);
std::vector<WORD> HiddenTemplate();

// "Start Menu Properties": 1 after OK (the record holds the new name and check box states), 2
// after "Windows Properties" (the record unchanged), 0 after Cancel or Escape.
int PropertiesDialog(HWND owner, EntryProperties& entry);
INT_PTR CALLBACK PropertiesDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::vector<WORD> PropertiesTemplate();

} // namespace PlvCustom
