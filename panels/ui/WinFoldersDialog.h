#pragma once
// "Add Windows Folders": the user ticks which Windows folders and tools the left panel shows and,
// for the folders that can, whether a click opens them in Explorer. Nothing is written before OK.
#include <windows.h>

#include <string>
#include <vector>

namespace PlvWinFolders {

// The dialog's record, its creation parameter and user data; one entry per row in every list.
struct ChooserState {
    std::vector<std::wstring> listedIds;
    std::vector<std::wstring> tickedIds; // filled by OK, in row order
    std::vector<bool> canOpenInExplorer; // a Windows folder with a known folder
    std::vector<bool> opensInExplorer;   // the row's Explorer box is ticked
};

// True when it wrote WindowsFolders or Explorer and nothing was refused; the caller then rebuilds
// the Windows Folders list. False when cancelled, when nothing changed or when a write was refused
// (the user is told, and the registry holds what it held before the dialog).
bool ChooserDialog(HWND owner);
INT_PTR CALLBACK ChooserDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
std::vector<WORD> ChooserTemplate();

// The list's two columns for its client width: the Explorer column a third of it but at least
// 60 pixels, the name column the rest less a vertical scroll bar and 4 pixels.
struct ChooserColumns {
    int name = 0;
    int explorer = 0;
};
ChooserColumns ChooserColumnWidths(int clientWidth, int scrollBarWidth);

// The Explorer list to store: the stored ids the dialog does not list (kept whatever they are),
// then the listed rows whose Explorer box is ticked, in row order.
std::vector<std::wstring> NewExplorerIds(const std::vector<std::wstring>& stored, const ChooserState& state);

enum class SaveOutcome { Unchanged, Saved, Refused };
// Writes what differs from the registry after OK: Explorer (compared without regard to order),
// then WindowsFolders (in order). A refused WindowsFolders puts Explorer back as it was, so that
// a refusal changes nothing. Shows no message.
SaveOutcome SaveChooser(const ChooserState& state);

} // namespace PlvWinFolders
