// The collection editor dialog: its template, the name field that also picks the collection,
// the content list with its buttons and row drags, and saving and renaming through the store.
#include "listview/CollectionEditor.h"

#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Places.h"
#include "listview/GroupPick.h"
#include "panels/LeftUser.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>

namespace PlvCollections {

// The number is assigned at run time, so it cannot be a case label; EditorDialogProc compares it
// before its switch. Registration gives 0 on failure, which is also WM_NULL, hence the test for
// nonzero there.
const UINT DragListMessage = RegisterWindowMessageW(DRAGLISTMSGSTRING);

namespace {

const wchar_t TitleNew[] = L"New Collection";
const wchar_t TitleWeb[] = L"Add Web Document";

// Null means the real dialog or message box is used.
EditorAsk askSeam = nullptr;
EditorPick pickSeam = nullptr;
EditorBox boxSeam = nullptr;

// Translates the title but shows the text as given, so callers pass text that is already
// translated. The replacement function receives the untranslated title.
int Box(HWND dialog, const std::wstring& text, const wchar_t* title, UINT flags)
{
    if (boxSeam)
        return boxSeam(dialog, text.c_str(), title, flags);
    return MessageBoxW(dialog, text.c_str(), PlvLang::Translate(title), flags);
}

void Warn(HWND dialog, const std::wstring& text, const wchar_t* title = TitleNew)
{
    (void)Box(dialog, text, title, MB_OK | MB_ICONWARNING);
}

bool Ask(HWND owner, const wchar_t* title, const wchar_t* prompt, const std::wstring& current, std::wstring& answer,
         const wchar_t* original = nullptr, bool* restored = nullptr)
{
    if (askSeam)
        return askSeam(owner, title, prompt, current, answer, original, restored);
    return PlvDialogs::RenameDialog(owner, title, prompt, current, answer, original, restored);
}

// The web address is checked here, blanks alone included, so that its message can say why.
bool AskAddress(HWND owner, const std::wstring& current, std::wstring& answer)
{
    const wchar_t prompt[] = L"Web page address (http:// or https://):";
    if (askSeam)
        return askSeam(owner, TitleWeb, prompt, current, answer, nullptr, nullptr);
    return PlvDialogs::AskTextDialog(owner, TitleWeb, prompt, current, answer);
}

bool Pick(HWND owner, bool folder, const wchar_t* title, const wchar_t* name, std::wstring& path)
{
    if (pickSeam)
        return pickSeam(owner, folder, title, name, path);
    return PlvDialogs::PickPath(owner, folder, title, name, path);
}

HWND Item(HWND dialog, int id)
{
    return GetDlgItem(dialog, id);
}

std::wstring Text(HWND window)
{
    // The reported length can exceed the real one, so the buffer is sized by it plus the
    // terminator and then cut to the count that was copied.
    int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

bool IsBlank(const std::wstring& text)
{
    return text.find_first_not_of(L" \t") == std::wstring::npos;
}

// Strips spaces and tabs at both ends: for " ab " first is 1 and last is 2, so two characters from
// index 1 remain. Blank text gives an empty string.
std::wstring Trimmed(const std::wstring& text)
{
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return {};
    size_t last = text.find_last_not_of(L" \t");
    return text.substr(first, last - first + 1);
}

// Gives -1 (LB_ERR) when no row is selected, so callers check before using it as an index.
int SelectedRow(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, IdContent, LB_GETCURSEL, 0, 0));
}

// Finds the combo row through the item data, which holds an index into state.collections, instead
// of taking the row for that index. A result of -1 can go straight to CB_SETCURSEL, which then
// clears the selection.
int ComboIndexOf(HWND dialog, const EditorState& state, const std::wstring& id)
{
    HWND combo = Item(dialog, IdName);
    int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++) {
        // An error value of -1 turns into a huge size_t and fails the range test.
        auto index = static_cast<size_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0));
        if (index < state.collections.size() && state.collections[index].id == id)
            return i;
    }
    return -1;
}

// Selects the collection's entry and shows its name, without the dialog reacting to it.
void ShowName(HWND dialog, EditorState& state, const std::wstring& id, const std::wstring& name)
{
    // While busy is set, OnCommand ignores notifications from the name field. Otherwise a text set
    // here could pass for typing and clear state.id.
    state.busy = true;
    // Selecting comes first because it writes the entry's text, or nothing for -1, into the edit
    // field; the name set next has the last word.
    SendDlgItemMessageW(dialog, IdName, CB_SETCURSEL, static_cast<WPARAM>(ComboIndexOf(dialog, state, id)), 0);
    SetDlgItemTextW(dialog, IdName, name.c_str());
    state.busy = false;
}

// Replaces the vector that the combo's item data points into, so EditorFillNames has to follow
// before the combo is used again.
void ReadCollections(EditorState& state)
{
    state.collections = ReadAll();
}

// Order counts: the same sources in another sequence are a change.
bool SameContent(const std::vector<CollectionSource>& a, const std::vector<CollectionSource>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].path != b[i].path || a[i].isFolder != b[i].isFolder || a[i].withSubfolders != b[i].withSubfolders ||
            a[i].asSubmenu != b[i].asSubmenu)
            return false;
    }
    return true;
}

void AppendSource(HWND dialog, EditorState& state, const CollectionSource& source)
{
    // The new source goes last, and its row becomes the selected one.
    state.sources.push_back(source);
    state.dirty = true;
    EditorFillContent(dialog, state, static_cast<int>(state.sources.size()) - 1);
}

void OnNamePicked(HWND dialog, EditorState& state)
{
    HWND combo = Item(dialog, IdName);
    int chosen = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (chosen < 0)
        return;
    auto index = static_cast<size_t>(SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(chosen), 0));
    // Picking the collection that is already loaded does nothing, so unsaved edits to it stay.
    if (index >= state.collections.size() || state.collections[index].id == state.id)
        return;
    // No is the default button. On refusal the combo goes back to the entry of state.id; for a new
    // collection that is -1, which empties the name field.
    if (state.dirty && Box(dialog, PlvLang::Translate(L"Discard the changes made to the content?"), TitleNew,
                           MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        state.busy = true;
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(ComboIndexOf(dialog, state, state.id)), 0);
        state.busy = false;
        return;
    }
    const std::wstring id = state.collections[index].id;
    EditorLoad(dialog, state, id);
}

void OnCommand(HWND dialog, EditorState& state, int id, int code)
{
    // Both values are from before the command. Row is -1 without a selection, so each case that
    // indexes sources checks the range first.
    const int row = SelectedRow(dialog);
    const int count = static_cast<int>(state.sources.size());
    switch (id) {
    case IdName:
        if (state.busy)
            return;
        if (code == CBN_SELCHANGE) {
            OnNamePicked(dialog, state);
        } else if (code == CBN_EDITCHANGE) {
            // A typed name makes a new collection of the content shown.
            state.id.clear();
            // The refill ends in EditorUpdateControls, which sees the empty id: it disables
            // Rename, labels the button Create and checks the typed name as a new one.
            EditorFillContent(dialog, state, row);
        }
        return;
    case IdContent:
        // Rebuilding inside the notification does not loop, because LB_SETCURSEL sends no
        // LBN_SELCHANGE.
        if (code == LBN_SELCHANGE)
            EditorFillContent(dialog, state, row);
        return;
    case IDOK:
        // With the name list open, Enter just closes it; a second press saves.
        if (SendDlgItemMessageW(dialog, IdName, CB_GETDROPPEDSTATE, 0, 0)) {
            SendDlgItemMessageW(dialog, IdName, CB_SHOWDROPDOWN, FALSE, 0);
            return;
        }
        // OK accepts the suggested name for a blank field, whereas Create below passes on exactly
        // what was typed.
        if (EditorSave(dialog, state, EditorDefaultName(dialog, state)))
            EndDialog(dialog, IDOK);
        return;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return;
    case IdRename:
        EditorRename(dialog, state);
        return;
    case IdAddFolder:
    case IdAddFile: {
        const bool folder = id == IdAddFolder;
        std::wstring path;
        if (!Pick(dialog, folder, folder ? L"Add Folder to Collection" : L"Add File to Collection",
                  folder ? L"BottomEntryFolder" : L"BottomEntryFile", path) ||
            path.empty())
            return;
        CollectionSource source;
        source.isFolder = folder;
        // A newly added folder starts with its subfolders shown; the checkbox can turn that off.
        source.withSubfolders = folder;
        source.path = path;
        AppendSource(dialog, state, source);
        return;
    }
    case IdAddWeb:
        EditorAddWeb(dialog, state);
        return;
    case IdRemove:
        if (row < 0 || row >= count)
            return;
        state.sources.erase(state.sources.begin() + row);
        state.dirty = true;
        // Count is from before the erase, so count - 2 is the new last row. Removing row 2 of 3
        // selects row 1; removing the sole row gives -1, no selection.
        EditorFillContent(dialog, state, std::min(row, count - 2));
        return;
    case IdUp:
    case IdDown: {
        const int other = id == IdUp ? row - 1 : row + 1;
        // Row needs its own test: with no selection, Down computes other as 0, which would pass by
        // itself.
        if (row < 0 || row >= count || other < 0 || other >= count)
            return;
        std::swap(state.sources[static_cast<size_t>(row)], state.sources[static_cast<size_t>(other)]);
        state.dirty = true;
        EditorFillContent(dialog, state, other);
        return;
    }
    case IdSubfolders:
        if (row < 0 || row >= count)
            return;
        // A source shown as a submenu ignores the checkbox, matching the condition that enables it
        // in EditorUpdateControls.
        if (CollectionSource& source = state.sources[static_cast<size_t>(row)]; source.isFolder && !source.asSubmenu) {
            source.withSubfolders = IsDlgButtonChecked(dialog, IdSubfolders) == BST_CHECKED;
            state.dirty = true;
            EditorFillContent(dialog, state, row);
        }
        return;
    case IdCreate: {
        if (!EditorSave(dialog, state, Text(Item(dialog, IdName))))
            return;
        // The dialog stays open after this save, so its state is read back from the store. The
        // order matters: the names are filled from the fresh vector, and EditorLoad then finds the
        // new entry in the combo, sets state.id and clears dirty.
        ReadCollections(state);
        EditorFillNames(dialog, state);
        EditorLoad(dialog, state, state.savedId);
        return;
    }
    case IdFromStartMenu:
        EditorPickPrograms(dialog, state);
        return;
    default:
        return;
    }
}

} // namespace

// Replaces the three dialogs for editors opened from now on and for one already open. Null puts
// the real one back.
void SetEditorSeams(EditorAsk ask, EditorPick pick, EditorBox box)
{
    askSeam = ask;
    pickSeam = pick;
    boxSeam = box;
}

std::vector<WORD> EditorTemplate(bool isNew)
{
    std::vector<WORD> t;
    // 17 is the number of add calls below. A dialog template states its control count in the
    // header, so adding or removing a control means changing it too.
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 17, 356, 200,
                              PlvLang::Translate(isNew ? L"New Collection" : L"Edit Collection"));
    const DWORD button = WS_TABSTOP | BS_PUSHBUTTON;
    auto add = [&](DWORD style, int x, int y, int cx, int cy, int id, const wchar_t* cls, const wchar_t* text) {
        PlvDialogs::AddControl(t, style, x, y, cx, cy, static_cast<WORD>(id), cls,
                               text && *text ? PlvLang::Translate(text) : L"");
    };
    // Template order is also tab order, and a label's access key moves to the next control that
    // can take the focus, so this label has to stay right before the combo box.
    add(0, 8, 10, 30, 10, -1, L"STATIC", L"&Name:");
    // For a drop-down combo box the height includes the opened list, hence 120 for a one-line
    // field.
    add(CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 42, 8, 234, 120, IdName, L"COMBOBOX", L"");
    add(button, 290, 7, 58, 14, IdRename, L"BUTTON", L"&Rename...");
    // SS_NOPREFIX shows an ampersand in a suggested name as it is instead of underlining the next
    // letter.
    add(SS_NOPREFIX, 42, 24, 306, 10, IdHint, L"STATIC", L"");
    add(0, 8, 42, 60, 10, -1, L"STATIC", L"Content:");
    // There is no LBS_SORT, because a row's number is used as the index into state.sources.
    // LBS_USETABSTOPS lines up the two columns that ContentRowText separates with a tab.
    add(WS_BORDER | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, 8, 54,
        340, 82, IdContent, L"LISTBOX", L"");
    add(button, 8, 142, 62, 14, IdAddFolder, L"BUTTON", L"Add &Folder...");
    add(button, 74, 142, 56, 14, IdAddFile, L"BUTTON", L"Add F&ile...");
    add(button, 134, 142, 84, 14, IdAddWeb, L"BUTTON", L"Add &Web Document...");
    add(button, 222, 142, 46, 14, IdRemove, L"BUTTON", L"Re&move");
    add(button, 272, 142, 36, 14, IdUp, L"BUTTON", L"U&p");
    add(button, 312, 142, 36, 14, IdDown, L"BUTTON", L"&Down");
    add(WS_TABSTOP | BS_AUTOCHECKBOX, 8, 162, 190, 10, IdSubfolders, L"BUTTON", L"Show &subfolders as submenus");
    add(button, 264, 160, 84, 14, IdFromStartMenu, L"BUTTON", L"From S&tart Menu");
    add(button, 184, 178, 52, 14, IdCreate, L"BUTTON", L"&Create");
    add(WS_TABSTOP | BS_DEFPUSHBUTTON, 240, 178, 52, 14, IDOK, L"BUTTON", L"OK");
    add(button, 296, 178, 52, 14, IDCANCEL, L"BUTTON", L"Cancel");
    return t;
}

// Items seed a new collection and are ignored when an id is given. The state lives on this stack
// frame and the dialog holds its address, so RunDialog has to last as long as the dialog.
bool EditorDialog(HWND owner, const std::wstring& id, std::wstring& savedId, const std::vector<CollectionSource>& items)
{
    EditorState state;
    state.id = id;
    if (id.empty())
        state.sources = items;
    std::vector<WORD> t = EditorTemplate(id.empty());
    (void)PlvDialogs::RunDialog(t, owner, EditorDialogProc, reinterpret_cast<LPARAM>(&state));
    // What counts is whether something was stored, not how the dialog closed: Create or Rename
    // followed by Cancel still returns true with the id.
    if (!state.saved)
        return false;
    savedId = state.savedId;
    return true;
}

INT_PTR CALLBACK EditorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores the pointer; messages that arrive earlier, such as
    // WM_SETFONT, are left to the default handling.
    auto* state = reinterpret_cast<EditorState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        state = reinterpret_cast<EditorState*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        if (!state)
            return TRUE;
        int tab = 32;
        SendDlgItemMessageW(dialog, IdContent, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tab));
        MakeDragList(Item(dialog, IdContent));
        ReadCollections(*state);
        EditorFillNames(dialog, *state);
        // The id is emptied before loading, and EditorLoad sets it again on success. If the
        // collection cannot be read, the dialog therefore goes on as one for a new collection.
        const std::wstring given = state->id;
        state->id.clear();
        if (!given.empty()) {
            EditorLoad(dialog, *state, given);
        } else {
            // Items handed in count as unsaved, so picking an existing collection asks before
            // dropping them.
            state->dirty = !state->sources.empty();
            EditorFillContent(dialog, *state, state->sources.empty() ? -1 : 0);
        }
        // Posted, so the list opens after this initialisation has returned.
        if (state->id.empty() && !state->collections.empty())
            PostMessageW(dialog, MsgOpenNameList, 0, 0);
        EditorFitLayout(dialog);
        SetFocus(Item(dialog, IdName));
        PlvPlaces::RestoreDialogPlace(dialog, L"bottomentry");
        // FALSE keeps the focus set above; TRUE would let Windows move it to the first control in
        // tab order.
        return FALSE;
    }
    if (!state)
        return FALSE;
    if (DragListMessage && message == DragListMessage) {
        // A dialog procedure's return value just says whether the message was handled, so the drag
        // list's answer travels in DWLP_MSGRESULT.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT,
                          EditorOnDragList(dialog, *state, reinterpret_cast<const DRAGLISTINFO*>(lParam)));
        return TRUE;
    }
    switch (message) {
    case MsgOpenNameList:
        // Checked again on arrival, since a name may have been typed or picked since the message
        // was posted.
        if (state->id.empty() && Text(Item(dialog, IdName)).empty()) {
            state->busy = true;
            SendDlgItemMessageW(dialog, IdName, CB_SHOWDROPDOWN, TRUE, 0);
            // Opening the list can select an entry; clearing the selection keeps the name field
            // empty, and busy hides both steps from OnCommand.
            SendDlgItemMessageW(dialog, IdName, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            state->busy = false;
        }
        return TRUE;
    case WM_COMMAND:
        OnCommand(dialog, *state, LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Replaces the edited content with the stored one without asking; OnNamePicked asks beforehand. If
// reading fails, the state stays untouched.
void EditorLoad(HWND dialog, EditorState& state, const std::wstring& id)
{
    Collection collection;
    if (!Read(id, collection))
        return;
    state.id = id;
    // The loaded copy stays as it was read while sources is edited; EditorSave hands it to Update
    // along with the new content.
    state.sources = state.loaded = collection.sources;
    state.dirty = false;
    // The name has to be in the field before the refill, because EditorUpdateControls reads it
    // from there.
    ShowName(dialog, state, id, collection.name);
    EditorFillContent(dialog, state, 0);
}

void EditorFillNames(HWND dialog, EditorState& state)
{
    HWND combo = Item(dialog, IdName);
    state.busy = true;
    // This empties the edit field as well, so callers that have a current collection show its name
    // again afterwards.
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < state.collections.size(); i++) {
        auto at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.collections[i].name.c_str()));
        // ComboIndexOf and OnNamePicked read this index back to get from a combo row to its
        // collection.
        if (at >= 0)
            SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    state.busy = false;
}

// The kind, a tab, then the path, for example "Folder", tab, "C:\Docs   (subfolders)".
std::wstring ContentRowText(const CollectionSource& source)
{
    std::wstring text;
    // Returns early so that a web address is not looked up as a file and marked as not found.
    if (source.isWeb)
        return PlvLang::Format(L"Web\t%1", source.path);
    // Tested before isFolder, because a folder added by EditorPickPrograms has both flags set.
    if (source.asSubmenu)
        text = PlvLang::Format(L"Submenu\t%1", source.path);
    else if (source.isFolder)
        text = PlvLang::Format(L"Folder\t%1%2", source.path,
                               source.withSubfolders ? PlvLang::Translate(L"   (subfolders)") : L"");
    else
        text = PlvLang::Format(L"File\t%1", source.path);
    if (!PathFileExistsW(source.path.c_str()))
        text += PlvLang::Translate(L"   (not found)");
    return text;
}

// Rebuilds the list from state.sources, selects the row and refreshes the controls, so a caller
// just changes the sources and names the row. A row past the end becomes the last one; for an
// empty collection row 0 becomes -1, no selection.
void EditorFillContent(HWND dialog, EditorState& state, int row)
{
    HWND list = Item(dialog, IdContent);
    // Drawing is held back during the rebuild to avoid flicker, then the whole list is repainted
    // once.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const CollectionSource& source : state.sources)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ContentRowText(source).c_str()));
    const int count = static_cast<int>(state.sources.size());
    if (row >= count)
        row = count - 1;
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    EditorUpdateControls(dialog, state);
}

// Derives the state of the buttons, the checkbox and the hint from the selection, the id and the
// typed name. It changes no sources, so it can be called after a mere change of selection.
void EditorUpdateControls(HWND dialog, EditorState& state)
{
    const int row = SelectedRow(dialog);
    const int count = static_cast<int>(state.sources.size());
    PlvDialogs::EnableControl(Item(dialog, IdRemove), row >= 0);
    PlvDialogs::EnableControl(Item(dialog, IdUp), row > 0);
    PlvDialogs::EnableControl(Item(dialog, IdDown), row >= 0 && row + 1 < count);
    const CollectionSource* source = row >= 0 && row < count ? &state.sources[static_cast<size_t>(row)] : nullptr;
    const bool folder = source && source->isFolder && !source->asSubmenu && !source->isWeb;
    PlvDialogs::EnableControl(Item(dialog, IdSubfolders), folder);
    CheckDlgButton(dialog, IdSubfolders, folder && source->withSubfolders ? BST_CHECKED : BST_UNCHECKED);
    PlvDialogs::EnableControl(Item(dialog, IdRename), !state.id.empty());
    SetDlgItemTextW(dialog, IdCreate, PlvLang::Translate(state.id.empty() ? L"&Create" : L"&Update"));

    const std::wstring typed = Text(Item(dialog, IdName));
    const std::wstring fallback = EditorDefaultName(dialog, state);
    // CheckNewName gives an empty string for an acceptable name and otherwise the reason against
    // it. Passing the id tells it which collection the name is for.
    const std::wstring typedCheck = CheckNewName(typed, state.id);
    const std::wstring fallbackCheck = CheckNewName(fallback, state.id);
    std::wstring hint = typedCheck;
    // With a blank field and an acceptable default name, the hint offers that name, Create stays
    // disabled and OK is enabled. In other cases the hint is the reason itself, or empty.
    if (!typedCheck.empty() && fallbackCheck.empty())
        hint = PlvLang::Format(L"Type a name, or OK names it \"%1\".", fallback);
    SetDlgItemTextW(dialog, IdHint, hint.c_str());
    PlvDialogs::EnableControl(Item(dialog, IdCreate), typedCheck.empty());
    PlvDialogs::EnableControl(Item(dialog, IDOK), fallbackCheck.empty());
}

// The typed name as it stands, or for a blank field a name taken from the first source. The hint
// and OK both use this function, so the name announced is the name saved. With no sources the
// blank text is returned.
std::wstring EditorDefaultName(HWND dialog, const EditorState& state)
{
    const std::wstring typed = Text(Item(dialog, IdName));
    if (!IsBlank(typed) || state.sources.empty())
        return typed;
    const CollectionSource& first = state.sources.front();
    if (first.isWeb || IsWebAddress(first.path))
        return WebDisplayName(first.path);
    return PlvLeftUser::RowForPath(first.path, first.isFolder).name;
}

// Checks the name, then creates or updates in the store. It leaves state.id and dirty alone: OK
// closes the dialog, and Create reloads through savedId.
bool EditorSave(HWND dialog, EditorState& state, const std::wstring& name)
{
    const std::wstring refused = CheckNewName(name, state.id);
    if (!refused.empty()) {
        Warn(dialog, refused);
        return false;
    }
    std::wstring id = state.id;
    // An empty id means a new collection, and Create puts the new id into the local variable.
    bool ok = id.empty() ? Create(name, state.sources, id) : Update(id, name, state.sources, &state.loaded);
    if (!ok) {
        Warn(dialog, PlvLang::Translate(L"The collection could not be saved in the registry."));
        return false;
    }
    state.saved = true;
    state.savedId = id;
    return true;
}

// Renames in the store at once, apart from the content: a later Cancel does not undo it, while
// unsaved content edits stay in the dialog.
void EditorRename(HWND dialog, EditorState& state)
{
    Collection collection;
    if (state.id.empty() || !Read(state.id, collection))
        return;
    const std::wstring original = OriginalName(state.id);
    std::wstring entered;
    bool restore = false;
    if (!Ask(dialog, L"Rename Collection", L"Name of the collection:", collection.name, entered,
             original.empty() ? nullptr : original.c_str(), &restore))
        return;
    const std::wstring other = FindByName(entered);
    // Finding the collection itself is no conflict, so a change that still matches its own name
    // passes. Restoring the original name skips this test.
    if (!restore && !other.empty() && other != state.id) {
        Warn(dialog, PlvLang::Format(L"A collection named \"%1\" exists already: the name was not changed.", entered));
        return;
    }
    if (!(restore ? RestoreName(state.id) : Rename(state.id, entered))) {
        Warn(dialog, PlvLang::Translate(L"The new name could not be saved in the registry; nothing was changed."));
        return;
    }
    state.saved = true;
    state.savedId = state.id;
    // The new name needs a fresh list, and filling the combo clears its field, so ShowName comes
    // after. Sources and dirty are not touched.
    ReadCollections(state);
    EditorFillNames(dialog, state);
    ShowName(dialog, state, state.id, NameOf(state.id));
    EditorFillContent(dialog, state, SelectedRow(dialog));
}

void EditorAddWeb(HWND dialog, EditorState& state)
{
    std::wstring text = L"http://";
    for (;;) {
        std::wstring answer;
        if (!AskAddress(dialog, text, answer))
            return;
        answer = Trimmed(answer);
        // The ends are trimmed already, so a blank found here is inside the address.
        if (IsWebAddress(answer) && answer.find_first_of(L" \t") == std::wstring::npos) {
            CollectionSource source;
            source.path = answer;
            source.isWeb = true;
            AppendSource(dialog, state, source);
            return;
        }
        Warn(dialog, PlvLang::Translate(L"A web page address starts with http:// or https:// and has no spaces."),
             TitleWeb);
        text = answer.empty() ? L"http://" : answer;
    }
}

// Lets the user tick Start menu entries and merges the result: unticked ones go, kept ones stay in
// place, new ones are appended. Sources without a key are not part of the choice and remain. With
// keys A, none, B and the result B, C the content becomes none, B, C.
void EditorPickPrograms(HWND dialog, EditorState& state)
{
    std::vector<std::wstring> keys;
    std::vector<std::wstring> sourceKeys;
    for (const CollectionSource& source : state.sources) {
        std::wstring key = PlvGroupPick::KeyOf(source.path);
        // Added for empty keys too, so that sourceKeys[i] belongs to sources[i] in the merge
        // below.
        sourceKeys.push_back(key);
        if (!key.empty())
            keys.push_back(key);
    }
    // Copied because Run changes keys; the difference between the two shows what is new.
    const std::vector<std::wstring> before = keys;
    const std::wstring typed = Text(Item(dialog, IdName));
    const std::wstring title =
        PlvLang::Format(L"From Start Menu - %1", IsBlank(typed) ? PlvLang::Translate(L"New Collection") : typed);
    if (!PlvGroupPick::Run(dialog, title, keys))
        return;
    auto contains = [](const std::vector<std::wstring>& list, const std::wstring& key) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::wstring& k) { return _wcsicmp(k.c_str(), key.c_str()) == 0; });
    };
    std::vector<CollectionSource> content;
    for (size_t i = 0; i < state.sources.size(); i++) {
        if (sourceKeys[i].empty() || contains(keys, sourceKeys[i]))
            content.push_back(state.sources[i]);
    }
    for (const std::wstring& key : keys) {
        if (contains(before, key))
            continue;
        PlvGroupPick::EntryInfo entry = PlvGroupPick::DescribeEntry(key);
        if (entry.path.empty())
            continue;
        CollectionSource source;
        source.path = entry.path;
        source.isFolder = entry.isFolder;
        source.asSubmenu = entry.isFolder;
        content.push_back(source);
    }
    // Confirming without a change leaves dirty unset, so no needless question about discarding
    // follows.
    if (SameContent(content, state.sources))
        return;
    state.sources = content;
    state.dirty = true;
    EditorFillContent(dialog, state, SelectedRow(dialog));
}

// To is the final index of the moved source, since it is taken out before it is put back: moving 0
// to 2 in A, B, C, D gives B, C, A, D. Out-of-range or equal indexes change nothing and return
// false.
bool MoveSource(std::vector<CollectionSource>& sources, int from, int to)
{
    const int count = static_cast<int>(sources.size());
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return false;
    CollectionSource moved = sources[static_cast<size_t>(from)];
    sources.erase(sources.begin() + from);
    sources.insert(sources.begin() + to, moved);
    return true;
}

// The list box reports a drag in stages, and dragIndex carries the source row from begin to drop;
// -1 means no drag. The answer's meaning depends on the stage: whether the drag may start, or
// which cursor to show.
LRESULT EditorOnDragList(HWND dialog, EditorState& state, const DRAGLISTINFO* info)
{
    if (!info)
        return 0;
    HWND list = Item(dialog, IdContent);
    const int count = static_cast<int>(state.sources.size());
    switch (info->uNotification) {
    case DL_BEGINDRAG: {
        int row = LBItemFromPt(list, info->ptCursor, FALSE);
        if (row < 0 || row >= count) {
            state.dragIndex = -1;
            return FALSE;
        }
        state.dragIndex = row;
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
        // The rows are unchanged, so updating the controls is enough here.
        EditorUpdateControls(dialog, state);
        return TRUE;
    }
    case DL_DRAGGING: {
        // TRUE scrolls the list when the pointer is above or below it, which makes hidden rows
        // reachable.
        int row = LBItemFromPt(list, info->ptCursor, TRUE);
        // Passing -1 removes the insert mark. Over the dragged row itself no mark is shown, since
        // a drop there moves nothing.
        DrawInsert(dialog, list, row >= 0 && row != state.dragIndex ? row : -1);
        return row < 0 ? DL_STOPCURSOR : DL_MOVECURSOR;
    }
    case DL_DROPPED: {
        int row = LBItemFromPt(list, info->ptCursor, FALSE);
        DrawInsert(dialog, list, -1);
        const int from = state.dragIndex;
        state.dragIndex = -1;
        // A drop outside the rows gives -1, which MoveSource refuses, so the order and dirty stay
        // as they were.
        if (MoveSource(state.sources, from, row)) {
            state.dirty = true;
            EditorFillContent(dialog, state, row);
        }
        return 0;
    }
    case DL_CANCELDRAG:
        DrawInsert(dialog, list, -1);
        state.dragIndex = -1;
        return 0;
    default:
        return 0;
    }
}

// Fits the controls to their labels, whose widths change with language and font. The steps build
// on each other: the button row decides the dialog's width, and the right-hand controls are placed
// from edges that are final after the widening.
void EditorFitLayout(HWND dialog)
{
    // Converts two horizontal distances at once: left turns 4 dialog units into the pixel gap
    // between controls, right turns 10 units into the extra width around a label.
    RECT units = {4, 0, 10, 0};
    MapDialogRect(dialog, &units);
    const int gap = units.left;
    const int extra = units.right;
    auto rectOf = [&](int id) {
        RECT rect = {};
        if (HWND control = Item(dialog, id)) {
            GetWindowRect(control, &rect);
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
        }
        return rect;
    };
    // 1. The row of content buttons, each as wide as its label needs.
    const int leftEdge = rectOf(IdAddFolder).left;
    int x = leftEdge;
    for (int id : {IdAddFolder, IdAddFile, IdAddWeb, IdRemove, IdUp, IdDown}) {
        int width = PlvDialogs::NeededWidth(dialog, id, nullptr, extra);
        PlvDialogs::MoveControlX(dialog, id, x, width);
        x += width + gap;
    }
    // Takes off the gap added after the last button.
    const int rowRight = x - gap;
    // 2. Widen the dialog when that row comes closer to the right edge than to the left one.
    RECT client = {};
    GetClientRect(dialog, &client);
    // Makes the right margin equal to the left one. With leftEdge 12, client.right 500 and
    // rowRight 520 it is 12 - (500 - 520) = 32 pixels; zero or less means there is room enough.
    const int grow = leftEdge - (client.right - rowRight);
    if (grow > 0) {
        RECT frame = {};
        GetWindowRect(dialog, &frame);
        SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left + grow, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Controls tied to the right edge move by the added width; those that span the dialog get
        // wider by it instead.
        for (int id : {IdRename, IdFromStartMenu, IdCreate, IDOK, IDCANCEL}) {
            RECT rect = rectOf(id);
            PlvDialogs::MoveControlX(dialog, id, rect.left + grow, rect.right - rect.left);
        }
        for (int id : {IdName, IdHint, IdContent}) {
            RECT rect = rectOf(id);
            MoveWindow(Item(dialog, id), rect.left, rect.top, rect.right - rect.left + grow, rect.bottom - rect.top,
                       FALSE);
        }
    }
    // 3. Rename grows to the left; the name field ends one gap before it.
    RECT rename = rectOf(IdRename);
    const int renameWidth = PlvDialogs::NeededWidth(dialog, IdRename, nullptr, extra);
    // A short label leaves Rename and the name field at their present widths.
    if (renameWidth > rename.right - rename.left) {
        PlvDialogs::MoveControlX(dialog, IdRename, rename.right - renameWidth, renameWidth);
        RECT name = rectOf(IdName);
        // At least 10 pixels wide, however long the Rename label is.
        SetWindowPos(Item(dialog, IdName), nullptr, 0, 0,
                     std::max<int>(10, rename.right - renameWidth - gap - name.left), name.bottom - name.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // 4. From Start Menu keeps its right edge.
    RECT from = rectOf(IdFromStartMenu);
    const int fromWidth = PlvDialogs::NeededWidth(dialog, IdFromStartMenu, nullptr, extra);
    PlvDialogs::MoveControlX(dialog, IdFromStartMenu, from.right - fromWidth, fromWidth);
    // 5. Cancel, OK and Create/Update right to left from Cancel's right edge.
    int right = rectOf(IDCANCEL).right;
    const std::wstring update = PlvLang::Translate(L"&Update");
    const std::wstring create = PlvLang::Translate(L"&Create");
    for (int id : {IDCANCEL, IDOK, IdCreate}) {
        // EditorUpdateControls switches this button between Create and Update, so it gets the
        // width of the longer label and need not be laid out again.
        int width = id == IdCreate ? std::max(PlvDialogs::NeededWidth(dialog, id, update.c_str(), extra),
                                              PlvDialogs::NeededWidth(dialog, id, create.c_str(), extra))
                                   : PlvDialogs::NeededWidth(dialog, id, nullptr, extra);
        PlvDialogs::MoveControlX(dialog, id, right - width, width);
        // The next button ends one gap before this one: with right at 500, a width of 80 and a gap
        // of 6, it ends at 414.
        right -= width + gap;
    }
}

} // namespace PlvCollections
