// The keyboard shortcut dialog: the keys dialog, the dialog that explains taken keys, and the
// flow between them that stores the choice.
#include "integration/Hotkeys.h"

#include "base/App.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Log.h"
#include "base/Places.h"
#include "base/Text.h"
#include "integration/HookPipe.h"
#include "panels/LeftUser.h"

#include <commctrl.h>

namespace PlvHotkeys {

namespace {

// These ids tie the controls in the two templates to the cases in the two dialog procedures;
// change both together.
constexpr WORD HotkeyControlId = 100;
constexpr WORD ClearId = 101;
constexpr WORD ChooseOtherId = 110;
constexpr WORD ForceTakeId = 111;

// Carries the keys into the dialog and back out. It lives on the stack of KeysDialog, which waits
// for the dialog to end.
struct KeysRecord {
    uint16_t initial = 0;
    uint16_t chosen = 0;
};

// Ends the dialog with 0 for cancel, 1 for keys chosen and 2 for no keys wanted; KeysDialog and
// EditShortcutWith rely on these numbers.
INT_PTR CALLBACK KeysProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // Kept with the window because WM_COMMAND does not bring the record again.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        const auto* record = reinterpret_cast<KeysRecord*>(lParam);
        HWND control = GetDlgItem(dialog, HotkeyControlId);
        // A key alone, or with Shift alone, becomes Ctrl+Alt+key.
        SendMessageW(control, HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_CONTROL | HOTKEYF_ALT, 0));
        SendMessageW(control, HKM_SETHOTKEY, record->initial, 0);
        SetFocus(control);
        PlvPlaces::RestoreDialogPlace(dialog, L"hotkey");
        // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it
        // to its own choice.
        return FALSE;
    }
    case WM_COMMAND: {
        auto* record = reinterpret_cast<KeysRecord*>(GetWindowLongPtrW(dialog, DWLP_USER));
        switch (LOWORD(wParam)) {
        case IDOK: {
            const auto code = static_cast<uint16_t>(SendDlgItemMessageW(dialog, HotkeyControlId, HKM_GETHOTKEY, 0, 0));
            record->chosen = code;
            // OK on an empty field means the same as Clear: the shortcut is removed.
            EndDialog(dialog, KeyOf(code) != 0 ? 1 : 2);
            return TRUE;
        }
        case ClearId:
            EndDialog(dialog, 2);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

// Ends with 0 for other keys, 1 for force and 2 for cancel. Note that 0 means cancel in KeysProc
// but "ask again" here.
INT_PTR CALLBACK TakenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(dialog, ChooseOtherId));
        PlvPlaces::RestoreDialogPlace(dialog, L"hotkeytaken");
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // IDOK, which Enter can send when there is no default button, takes the harmless way back
        // to the keys dialog.
        case IDOK:
        case ChooseOtherId:
            EndDialog(dialog, 0);
            return TRUE;
        case ForceTakeId:
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 2);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int Box(HWND owner, const std::wstring& text, UINT type)
{
    return MessageBoxW(owner, text.c_str(), PlvApp::ProductName, type);
}

void SaveWarning(const EditUi& ui)
{
    ui.box(PlvLang::Translate(L"The shortcut could not be saved in the registry; nothing was changed."),
           MB_OK | MB_ICONWARNING);
}

// Saves c for the program and reloads the registrations.
void Save(const std::wstring& path, uint16_t code, bool forced, const EditUi& ui)
{
    if (!Store(path, code, forced))
        SaveWarning(ui);
    // Runs after a failed store too, so the registrations follow what the registry holds.
    RegisterAll();
}

// The keys of another program move to this one. This program's value is written first, with
// the forced flag the other had (keys Windows refused keep working only through the host), and
// the other's is deleted only then: a failure at either step leaves both as they were.
void MoveKeys(const std::wstring& path, const std::wstring& other, uint16_t code, const EditUi& ui)
{
    // Stays false when the other program is not in the list.
    bool otherForced = false;
    for (const Entry& entry : LoadAll()) {
        if (PlvText::EqualsNoCase(entry.name, other))
            otherForced = entry.forced;
    }
    // Both old values are read before the first Store overwrites them; the way back below needs
    // them.
    const uint16_t previous = HotkeyFor(path);
    bool previousForced = false;
    for (const Entry& entry : LoadAll()) {
        if (PlvText::EqualsNoCase(entry.name, path))
            previousForced = entry.forced;
    }
    if (!Store(path, code, otherForced)) {
        SaveWarning(ui);
    } else if (!Store(other, 0, false)) {
        // Put back what this program had; a failure here leaves two programs with the keys, of
        // which the first in the list starts.
        if (!Store(path, previous, previousForced))
            PlvLog::Print("menu", "hotkeys: the earlier shortcut could not be put back");
        SaveWarning(ui);
    }
    // Reached on success and after either failure, as the registry may have changed in all of
    // these cases.
    RegisterAll();
}

} // namespace

// Estimates how many lines the text takes in the dialog, by counting characters instead of
// measuring them. A line break starts a new line, and so does every 65th character of a run: 64
// characters give 1 line, 65 give 2 and 130 give 3. TakenTemplate turns the count into a height.
int TakenTextLines(const std::wstring& text)
{
    int lines = 1;
    int run = 0;
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines++;
            run = 0;
        } else if (++run == 65) {
            lines++;
            run = 0;
        }
    }
    return lines;
}

std::vector<WORD> KeysTemplate(const std::wstring& name)
{
    std::vector<WORD> t;
    // The 6 is the number of AddControl calls below and must change with them. Their order is also
    // the tab order.
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, 6, 240, 82, PlvLang::Translate(L"Keyboard Shortcut in PLV"));
    // SS_NOPREFIX shows an ampersand in the program's name as it is instead of underlining the
    // next letter, and SS_ENDELLIPSIS shortens a name that is too long for the line.
    PlvDialogs::AddControl(t, SS_NOPREFIX | SS_ENDELLIPSIS, 8, 8, 224, 10, 0xFFFF, L"STATIC",
                           PlvLang::Format(L"Keys that start \"%1\" from any program:", name).c_str());
    PlvDialogs::AddControl(t, WS_BORDER | WS_TABSTOP, 8, 20, 224, 13, HotkeyControlId, HOTKEY_CLASSW, L"");
    // Two lines: the hint is longer than one line in most languages.
    PlvDialogs::AddControl(t, 0, 8, 37, 224, 20, 0xFFFF, L"STATIC",
                           PlvLang::Translate(
                               L"Press the keys: Ctrl or Alt and a key (a key alone becomes Ctrl+Alt+key)."));
    PlvDialogs::AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 74, 60, 50, 14, IDOK, L"BUTTON",
                           PlvLang::Translate(L"OK"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 128, 60, 50, 14, ClearId, L"BUTTON", PlvLang::Translate(L"Cl&ear"));
    PlvDialogs::AddControl(t, WS_TABSTOP, 182, 60, 50, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

// Returns 0, 1 or 2 as KeysProc does. The caller's chosen is written only for 1, so it keeps its
// value after cancel and clear.
int KeysDialog(HWND owner, const std::wstring& name, uint16_t initial, uint16_t& chosen)
{
    // The hot-key control's class has to be registered before the template is used, or its
    // creation fails.
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_HOTKEY_CLASS};
    InitCommonControlsEx(&init);
    KeysRecord record{initial, 0};
    INT_PTR result = PlvDialogs::RunDialog(KeysTemplate(name), owner, KeysProc, reinterpret_cast<LPARAM>(&record));
    if (result == 1)
        chosen = record.chosen;
    // Any other result counts as cancel, so a dialog that did not run changes nothing.
    return result == 1 || result == 2 ? static_cast<int>(result) : 0;
}

// Lays the dialog out around the height of its text, at 9 units a line. For 3 lines h is 27:
// without a note the buttons stand at 47 in a dialog 69 high; with one, the note stands at 43, the
// buttons at 69 and the height is 91. Both leave 8 units below the buttons, so a change to one
// offset needs the matching change in the height.
std::vector<WORD> TakenTemplate(const std::wstring& text, bool forceAllowed, const std::wstring& note)
{
    const int h = 9 * TakenTextLines(text);
    const bool hasNote = !note.empty();
    std::vector<WORD> t;
    // The text and three buttons make 4 controls, the note makes a fifth.
    PlvDialogs::BeginTemplate(t, PlvDialogs::FixedStyle, hasNote ? 5 : 4, 290, h + (hasNote ? 64 : 42),
                              PlvLang::Translate(L"Keyboard Shortcut in PLV"));
    PlvDialogs::AddControl(t, SS_NOPREFIX, 8, 8, 274, h + 4, 0xFFFF, L"STATIC", text.c_str());
    if (hasNote)
        PlvDialogs::AddControl(t, SS_NOPREFIX, 8, h + 16, 274, 18, 0xFFFF, L"STATIC", note.c_str());
    const int y = h + (hasNote ? 42 : 20);
    PlvDialogs::AddControl(t, WS_TABSTOP | BS_DEFPUSHBUTTON, 64, y, 70, 14, ChooseOtherId, L"BUTTON",
                           PlvLang::Translate(L"&Choose Other Keys"));
    // When forcing is not possible the button stays visible but disabled, which also keeps it out
    // of the tab order.
    PlvDialogs::AddControl(t, WS_TABSTOP | (forceAllowed ? 0 : WS_DISABLED), 138, y, 70, 14, ForceTakeId, L"BUTTON",
                           PlvLang::Translate(L"&Force Take..."));
    PlvDialogs::AddControl(t, WS_TABSTOP, 212, y, 70, 14, IDCANCEL, L"BUTTON", PlvLang::Translate(L"Cancel"));
    return t;
}

int TakenDialog(HWND owner, const std::wstring& text, bool forceAllowed, const std::wstring& note)
{
    INT_PTR result = PlvDialogs::RunDialog(TakenTemplate(text, forceAllowed, note), owner, TakenProc, 0);
    // Unexpected results become 2, the cancel of this dialog, so that a failure neither forces
    // keys nor loops back to the keys dialog.
    return result == 0 || result == 1 ? static_cast<int>(result) : 2;
}

// Binds the questions of EditShortcutWith to real dialogs and the real system. The lambdas copy
// the owner handle, so the result can be used after this function has returned.
EditUi WindowUi(HWND owner)
{
    EditUi ui;
    ui.keys = [owner](const std::wstring& name, uint16_t initial, uint16_t& chosen) {
        // Whatever the answer, the shortcuts are registered again before the flow goes on: the test
        // of whether the chosen keys are free counts the program's own registered ones.
        SuspendShortcuts();
        const int answer = KeysDialog(owner, name, initial, chosen);
        ResumeShortcuts();
        return answer;
    };
    ui.taken = [owner](const std::wstring& text, bool forceAllowed, const std::wstring& note) {
        return TakenDialog(owner, text, forceAllowed, note);
    };
    ui.box = [owner](const std::wstring& text, UINT type) { return Box(owner, text, type); };
    ui.tryKeys = TryKeys;
    ui.hostConnected = [] { return PlvHook::IsConnected(); };
    ui.displayName = [](const std::wstring& path) { return PlvLeftUser::RowForPath(path, false).name; };
    return ui;
}

void EditShortcut(const std::wstring& path, const std::wstring& name)
{
    EditShortcutWith(path, name, WindowUi(MainWindowForDialogs()));
}

// Asks for keys until they are stored, removed or given up. Every "continue" reopens the keys
// dialog, and since code then already holds the last choice, the user goes on from those keys
// rather than from the stored ones. The registry is written only through Store, after the last
// question for that path has been answered, so giving up leaves it as it was.
void EditShortcutWith(const std::wstring& path, const std::wstring& name, const EditUi& ui)
{
    uint16_t code = HotkeyFor(path);
    for (;;) {
        uint16_t chosen = code;
        const int answer = ui.keys(name, code, chosen);
        if (answer == 0)
            return;
        // Clearing needs no conflict test: the value is removed and the registrations are reloaded
        // whether or not that worked.
        if (answer == 2) {
            if (!Store(path, 0, false))
                ui.box(PlvLang::Translate(L"The shortcut could not be removed from the registry; nothing was changed."),
                       MB_OK | MB_ICONWARNING);
            RegisterAll();
            return;
        }
        code = chosen;
        // Keys that break the rule go straight back to the dialog, before any lookup uses them.
        if (!IsValidHotkey(code))
            continue;
        const std::wstring keys = HotkeyText(code);
        // This test has to come before tryKeys. TryKeys reports keys that PLV itself has
        // registered as free, so another program's shortcut would otherwise be saved a second time
        // without a question.
        const std::wstring other = OtherOwner(code, path);
        if (!other.empty()) {
            const std::wstring question = PlvLang::Format(L"%1 already starts \"%2\".\n\nGive it to \"%3\" instead?",
                                                          keys, ui.displayName(other), name);
            // No is the default button, so pressing Enter does not take the keys away.
            if (ui.box(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
                continue;
            MoveKeys(path, other, code, ui);
            return;
        }
        const DWORD error = ui.tryKeys(code);
        // Windows would grant the keys, so they are saved without the forced flag.
        if (error == 0) {
            Save(path, code, false, ui);
            return;
        }
        const Conflict conflict = FindConflicts(code, error);
        const bool connected = ui.hostConnected();
        // Catching keys is the host's work, so it needs a connected host as well as keys that can
        // be taken.
        const bool forceAllowed = connected && !conflict.cannotTake;
        std::wstring note;
        // The note appears only where the missing host is the sole obstacle; for keys that cannot
        // be taken at all it would promise too much.
        if (!connected && !conflict.cannotTake)
            note = PlvLang::Translate(L"Force Take works only while TAVIK Start Menu replaces the Windows Start menu.");
        const int choice = ui.taken(ConflictText(code, conflict), forceAllowed, note);
        if (choice == 2)
            return;
        if (choice == 0)
            continue;
        const std::wstring question = PlvLang::Format(
            L"PLV will catch %1 before the other program and use it to start \"%2\".\n\nWhile PLV runs, the other "
            L"program normally no longer gets these keys; its own setting is not changed. Some keys cannot be caught, "
            L"and if PLV stops catching them, the other program gets them again.\n\nForce Take?",
            keys, name);
        if (ui.box(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            continue;
        // With the flag set, the reload in Save passes the keys to a connected host if Windows
        // still refuses to register them.
        Save(path, code, true, ui);
        return;
    }
}

} // namespace PlvHotkeys
