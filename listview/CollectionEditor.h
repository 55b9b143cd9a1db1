#pragma once
// The collection editor: the modal dialog in which a collection is made or changed, its name and
// its content as an ordered list of sources. The name field also chooses the collection: picking
// a name loads it, typing one means a new collection with the content shown. UI thread only.
#include "panels/Collections.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace PlvCollections {

struct EditorState {
    std::wstring id; // the collection edited; empty for a new one (and once the name is typed)
    std::vector<Collection> collections; // every collection in display order, for the name list
    std::vector<CollectionSource> sources;
    std::vector<CollectionSource> loaded; // the sources of the collection as read, before any edit
    bool dirty = false;
    bool busy = false; // the dialog itself is changing the name field
    bool saved = false;
    std::wstring savedId;
    int dragIndex = -1;
};

// The controls.
inline constexpr int IdName = 100;
inline constexpr int IdRename = 101;
inline constexpr int IdHint = 102;
inline constexpr int IdContent = 103;
inline constexpr int IdAddFolder = 104;
inline constexpr int IdAddFile = 105;
inline constexpr int IdRemove = 106;
inline constexpr int IdUp = 107;
inline constexpr int IdDown = 108;
inline constexpr int IdSubfolders = 109;
inline constexpr int IdCreate = 110;
inline constexpr int IdFromStartMenu = 111;
inline constexpr int IdAddWeb = 112;

// Posted to itself at opening: drops the name list down while nothing is loaded or typed.
inline constexpr UINT MsgOpenNameList = WM_APP + 1;
// The drag list box notification ("commctrl_DragListMsg"), registered once at program start; 0
// when it could not be registered.
extern const UINT DragListMessage;

// An empty id opens it for a new collection with the items as its first content. True when a
// collection was created, updated or renamed while it was open (also when left with Cancel after
// that), with the id of the collection saved last.
bool EditorDialog(HWND owner, const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>& items);
std::vector<WORD> EditorTemplate(bool isNew);
INT_PTR CALLBACK EditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The steps of the dialog, on a dialog whose user data is its state.
void EditorLoad(HWND dialog, EditorState& state, const std::wstring& id);
void EditorFillNames(HWND dialog, EditorState& state);
void EditorFillContent(HWND dialog, EditorState& state, int row);
void EditorUpdateControls(HWND dialog, EditorState& state);
std::wstring EditorDefaultName(HWND dialog, const EditorState& state);
std::wstring ContentRowText(const CollectionSource& source);
[[nodiscard]] bool EditorSave(HWND dialog, EditorState& state, const std::wstring& name);
void EditorRename(HWND dialog, EditorState& state);
void EditorAddWeb(HWND dialog, EditorState& state);
void EditorPickPrograms(HWND dialog, EditorState& state);
LRESULT EditorOnDragList(HWND dialog, EditorState& state, const DRAGLISTINFO* info);
// Moves the source at from so that it ends at index to; false when either is not a row or they are equal.
bool MoveSource(std::vector<CollectionSource>& sources, int from, int to);
void EditorFitLayout(HWND dialog);

// Seams of the tests: the line asker (as PlvDialogs::RenameDialog), the picker (as
// PlvDialogs::PickPath) and the message boxes (text and title English, MessageBox flags). Null
// puts back the real ones.
using EditorAsk = bool (*)(HWND owner, const wchar_t* title, const wchar_t* prompt, const std::wstring& current,
                           std::wstring& answer, const wchar_t* original, bool* restored);
using EditorPick = bool (*)(HWND owner, bool folder, const wchar_t* title, const wchar_t* name, std::wstring& path);
using EditorBox = int (*)(HWND owner, const wchar_t* text, const wchar_t* title, UINT flags);
void SetEditorSeams(EditorAsk ask, EditorPick pick, EditorBox box);

} // namespace PlvCollections
