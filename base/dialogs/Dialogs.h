#pragma once
// The program's dialogs have no resources: each is a classic dialog template built in memory and
// run modally. Here are the template builder, the control helpers every dialog shares and the
// small shared dialogs.
#include <windows.h>

#include <commdlg.h>
#include <shobjidl.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvDialogs {

// Window styles of the dialogs: fixed size and sizable (both centred until a place is saved).
inline constexpr DWORD FixedStyle = 0x80C808C0;
inline constexpr DWORD SizableStyle = 0x80CC08C0;
// The completed style of a one-line edit field (WS_BORDER, WS_TABSTOP, ES_AUTOHSCROLL). Every one-line edit
// scrolls its text: without ES_AUTOHSCROLL an edit takes no character past its right edge, and a number
// typed in a narrow box loses its last digits without a word.
inline constexpr DWORD EditStyle = 0x00810080;
// The subclass ids of the two F5 handlers.
inline constexpr UINT_PTR F5ComboSubclassId = 71;
inline constexpr UINT_PTR F5SubclassId = 73;
inline constexpr UINT_PTR F5ButtonSubclassId = 75;

// Appends every character of the text and then one 0 word.
void AppendText(std::vector<WORD>& t, const wchar_t* text);
// Appends one control item: an alignment word when the template's byte length is not a multiple
// of 4, the style with WS_CHILD and WS_VISIBLE, extended style 0, the coordinates in dialog
// units, the id, the class, the text and an empty creation data word. The control count of the
// header is the caller's.
void AddControl(std::vector<WORD>& t, DWORD style, int x, int y, int cx, int cy, WORD id, const wchar_t* cls,
                const wchar_t* text);
// Starts a template: the header with the control count and the size in dialog units, no menu,
// the standard dialog class, the title (already translated) and 9-point "Segoe UI".
void BeginTemplate(std::vector<WORD>& t, DWORD style, WORD count, int cx, int cy, const wchar_t* title);
// The bare header of a dialog whose procedure creates its controls itself: no controls and no
// font (DS_SETFONT is taken out of the style, since the font words are missing).
void BeginBareTemplate(std::vector<WORD>& t, DWORD style, int cx, int cy, const wchar_t* title);
// Runs the template modally with the executable's module; parameter reaches WM_INITDIALOG.
// The dialog's result, or -1 when it could not be shown; only IDOK counts as accepted.
INT_PTR RunDialog(const std::vector<WORD>& t, HWND owner, DLGPROC procedure, LPARAM parameter);

// Enables or disables the control; a control disabled while it or a child of it has the focus
// first hands the focus on to the next tab item (in a dialog box the default-button look
// follows), or to its root window when there is none. A null control does nothing.
void EnableControl(HWND control, bool enable);
// The window's text without leading and trailing white space.
std::wstring TrimmedWindowText(HWND window);
// Enables OK (1) exactly when control 100 holds more than white space.
void EnableOkForText(HWND dialog);

// F5 as a second key for OK: installed on a dialog and each of its child windows, reference
// data = the dialog. The combo form first closes the drop-down list of control 100 and also
// swallows a held F5; the plain form passes a held F5 on.
LRESULT CALLBACK F5PressesOkCombo(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR data);
LRESULT CALLBACK F5PressesOk(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR data);
// The form for a dialog whose F5 button is not OK: a first F5 clicks the button when it is
// enabled and visible, and every F5 is swallowed; reference data = the button.
LRESULT CALLBACK F5PressesButton(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR data);
// Install them on the dialog and every descendant window (the button form: nothing when the
// dialog has no such button).
void SubclassForF5Combo(HWND dialog);
void SubclassForF5(HWND dialog);
void SubclassForF5(HWND dialog, int button);

// Width in pixels of the text as the control shows it (accelerator marks taken out, in the
// control's font; the dialog's when the control is missing) plus the padding; 0 without a
// device context.
int LabelWidth(HWND dialog, int id, const wchar_t* text, int padding);
// The largest of the control's present width, its own text's and the further text's width.
int NeededWidth(HWND dialog, int id, const wchar_t* further, int padding);
// Moves the control to x with the width, keeping its top and height; nothing when it is missing.
void MoveControlX(HWND dialog, int id, int x, int width);

// Templates laid out for English texts are widened where a language's texts need more room.
// One control of a column, in dialog units; need is the width its text needs (0 for none).
struct FitBox {
    int x = 0, y = 0, cx = 0, cy = 0;
    int need = 0;
};
// The width in dialog units that a control of the class and style needs to show the text whole
// in the templates' font (9-point "Segoe UI"): a check box's box, a button's margins included.
// 0 for an empty text or a control that shows none (edits, lists, frames).
int TextNeed(const wchar_t* cls, DWORD style, const std::wstring& text);
// The height in dialog units that a left-aligned label cx units wide needs to show the text whole,
// its words wrapped onto as many lines as they take, in the templates' font. 0 for an empty text.
int WrappedTextHeight(const std::wstring& text, int cx);
// The width in dialog units that a one-line edit needs to show that many of the widest digits whole in the
// templates' font, with its margins and edge.
int NumberBoxNeed(int digits);
// Widens the controls of a column (from left, width wide) whose texts need more room; a control
// that grows pushes the controls to its right on its row, and when a row then runs past the
// column's inner edge (7 units inside its right), the column grows: the controls that reached
// that edge (frames, lists, full-width ticks) stretch with it. Gives how much wider the column
// became (0 when every text fitted).
int FitColumn(std::vector<FitBox>& boxes, int left, int width);

// Asks for a line of text (a new name, an address). Title and prompt are English and translated
// here. With an original name that differs from the current one, the dialog shows it and offers
// to restore it. True when the user accepted a change: a text that is not blank and differs
// from the current name (exactly: a change of case counts), returned as typed; or the original
// name, restored set. False when cancelled, unchanged, blank or not shown; newName is then
// untouched. restored (optional) is cleared first.
bool RenameDialog(HWND owner, const wchar_t* title, const wchar_t* prompt, const std::wstring& current,
                  std::wstring& newName, const wchar_t* original = nullptr, bool* restored = nullptr);
// The same dialog for a text that the caller checks itself (a web address): OK takes any text
// that is not empty, blanks alone included, and answer gets it as typed. False when cancelled,
// unchanged, empty or not shown; answer is then untouched.
bool AskTextDialog(HWND owner, const wchar_t* title, const wchar_t* prompt, const std::wstring& current,
                   std::wstring& answer);
// Whether the rename dialog shows the original name: given, not empty, and not exactly the current name.
bool ShowsOriginalName(const std::wstring& current, const wchar_t* original);
// The rename dialog's template; an empty original gives the small form without the restore row.
std::vector<WORD> RenameTemplate(const wchar_t* title, const wchar_t* prompt, const std::wstring& original);

// The chooser: asks for the name of a group or a collection, an existing one from the list or a
// new one typed. The record lives on the caller's stack for the dialog's lifetime.
struct ChooserRequest {
    std::wstring itemName;   // collection mode: the item to be added
    std::wstring chosenName; // out: the trimmed text when OK ended the dialog
    bool hasEntries = false; // the list holds at least one name
    std::wstring labelText;  // group mode: the line above the list
    std::vector<std::wstring> names; // group mode: the names to list, in their order
    bool groupMode = false;
};
// Collection mode: lists the collections in the bottom panel's order. True with the trimmed name
// when OK ended it with a name that is not blank.
bool ChooseCollection(HWND owner, const std::wstring& itemName, std::wstring& name);
// Group mode: the caller's caption (English, translated here), label (already filled in and
// translated) and names in their order; F5 presses OK.
bool ChooseGroup(HWND owner, const wchar_t* caption, const std::wstring& label, const std::vector<std::wstring>& names,
                 std::wstring& name);
bool RunChooser(HWND owner, const wchar_t* caption, const wchar_t* okText, ChooserRequest& request,
                std::wstring& name);
std::vector<WORD> ChooserTemplate(const wchar_t* caption, const wchar_t* okText, bool groupMode);
INT_PTR CALLBACK ChooserProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The colour box: names a background colour of the user's own and picks it with Windows' colour
// dialog or an eyedropper dragged onto any point of the screen. name is the colour's present
// name, empty for a new colour. True when OK was pressed with a name that CheckColourName
// accepts: newName (trimmed) and colour are then set; otherwise both are untouched. preview, when
// given, sees each colour the user picks while the box is open.
bool ColourDialog(HWND owner, const std::wstring& name, std::wstring& newName, COLORREF& colour,
                  std::function<void(COLORREF)> preview = {});
// "#RRGGBB   (r, g, b)".
std::wstring ColourText(COLORREF colour);
// The colour box's template; its title tells a new colour from an edited one.
std::vector<WORD> ColourTemplate(bool editing);
// A target drawn in code as a cursor of side pixels (at least 8) with its hot spot in the centre:
// black, with a white outline from 48 pixels up; null when it cannot be made.
HCURSOR MakeTargetCursor(int side);
// The eyedropper target's window procedure (it replaces the control's own).
LRESULT CALLBACK TargetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Seam of the tests: Windows' colour dialog (ChooseColorW). Empty puts back the real one.
using ColourChooser = std::function<BOOL(CHOOSECOLORW& choose)>;
void SetColourChooserForTests(ColourChooser chooser);

// File and folder pickers: the shell's common item dialog under a picker name, which reopens in
// the folder it last showed and at the rectangle it last had on the same screen layout.
struct PickerPlace {
    bool valid = false; // X, Y, W and H were all read, W and H above 0
    int x = 0, y = 0, width = 0, height = 0;
    std::wstring folder; // empty when absent or unreadable
};
// Software\TAVIK\Pilvandor\Pickers\<name>: where Folder lies; its per-layout copy holds X, Y, W, H.
std::wstring PickerKey(const wchar_t* name);
PickerPlace ReadPickerPlace(const wchar_t* name);
// The item's file-system path; empty for a null item or one without a path.
std::wstring FileSystemPath(IShellItem* item);
// The file-system path of the dialog's current folder; empty when it has none.
std::wstring DialogFolder(IFileDialog* dialog);
// Shows the configured dialog with the name's remembered folder and place and saves both again,
// also when the user cancels. The HRESULT of the dialog's Show.
HRESULT ShowPicker(IFileDialog* dialog, HWND owner, const wchar_t* name);
// Asks for one existing file (a chosen shortcut stays the shortcut) or folder; the title is
// English and translated here. False when cancelled or on any failure.
bool PickPath(HWND owner, bool folder, const wchar_t* title, const wchar_t* name, std::wstring& path);
// Keeps the picker's last normal rectangle and applies the saved place when it is first shown
// (subclass id 1, reference data = the picker's event sink).
LRESULT CALLBACK PickerSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                    DWORD_PTR data);

// The shell's open-file and save-file dialogs, or what the tests put in their place.
HRESULT MakeOpenPicker(IFileOpenDialog** dialog);
HRESULT MakeSavePicker(IFileSaveDialog** dialog);

// Seams of the tests: how the pickers make their dialogs, and the screen-layout signature they
// see. Empty puts back the real ones.
using PickerMaker = std::function<HRESULT(IFileOpenDialog** dialog)>;
void SetPickerMakerForTests(PickerMaker maker);
using SavePickerMaker = std::function<HRESULT(IFileSaveDialog** dialog)>;
void SetSavePickerMakerForTests(SavePickerMaker maker);
void SetPickerLayoutForTests(std::function<std::wstring()> layout);

} // namespace PlvDialogs
