#pragma once
// Global keyboard shortcuts of programs: one REG_DWORD per program under the Hotkeys key,
// registered as system-wide hot keys on a message-only window of the menu process. Keys that
// Windows will not give can be taken by force: the hook host then catches them and tells the
// menu through the pipe.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PlvHotkeys {

inline constexpr const wchar_t* HotkeysKey = L"Software\\TAVIK\\Pilvandor\\Hotkeys";
inline constexpr const wchar_t* WindowClass = L"PLV_Hotkeys";
// Hot-key ids are this plus the entry's index in the current list.
inline constexpr int FirstHotkeyId = 40960;
// The id of the one-off registration that tries whether keys are free.
inline constexpr int ProbeHotkeyId = 0xBFFF;
// Bit 16 of the stored value: the shortcut was taken by force.
inline constexpr DWORD ForcedBit = 0x10000;

struct Entry {
    std::wstring name; // the program's path, the value's name
    uint16_t code = 0;
    bool forced = false;
};

// What is known about keys that Windows refused.
struct Conflict {
    DWORD error = 0;
    std::wstring windowsUse; // English; empty when Windows does not use the keys
    bool cannotTake = false;
    std::vector<std::wstring> files;
    bool incomplete = false;
};

// The code's parts and rules. A code is usable with a key and Ctrl or Alt.
uint8_t KeyOf(uint16_t code);
bool IsValidHotkey(uint16_t code);
// MOD_ flags for RegisterHotKey, always with MOD_NOREPEAT; the extended-key flag is not passed.
UINT ToModifiers(uint16_t code);
// "Ctrl+Alt+K"; empty for key 0.
std::wstring HotkeyText(uint16_t code);

// The store. Values of another type, with an empty name or with key 0 are left out.
std::vector<Entry> LoadAll();
// The stored code of the program, 0 for none.
uint16_t HotkeyFor(const std::wstring& path);
// The name of the first stored entry with the code that is not the given program; empty for none.
std::wstring OtherOwner(uint16_t code, const std::wstring& path);
// Writes the value (code not 0) or deletes it (an absent value counts as deleted). False on
// failure or an empty name.
[[nodiscard]] bool Store(const std::wstring& path, uint16_t code, bool forced);
// Seam of the tests: refuses the write or delete when it returns false (Wine enforces no
// registry security, so a refused store cannot be made otherwise). Empty puts back the real one.
void SetStoreGateForTests(std::function<bool(const std::wstring& path, uint16_t code)> gate);

// Windows' own use of the keys (matched on the key and the Shift, Ctrl and Alt bits).
struct WindowsUse {
    const wchar_t* text;
    bool cannotTake;
};
bool WindowsKeys(uint16_t code, WindowsUse& use);
Conflict FindConflicts(uint16_t code, DWORD error);
// Adds the shortcut files below the folder whose own hot key is the code; deeper than 12
// levels below the root nothing is looked at. link is an IShellLinkW with IPersistFile.
void ScanShortcutFiles(const std::wstring& folder, uint16_t code, void* link, Conflict& conflict, int depth);
// The explanation shown in the taken dialog, translated.
std::wstring ConflictText(uint16_t code, const Conflict& conflict);

// The hot-key window and its registrations (UI thread). The main window owns the dialogs and
// tells whether a start keeps the menu open (it does while the menu is hidden or minimised).
void SetMainWindow(HWND window);
HWND MainWindowForDialogs();
void CreateHotkeyWindow();
void DestroyHotkeyWindow();
HWND Window();
void RegisterAll();
bool RegisterOne(size_t index);
void UnregisterAll();
// The current list and which entries Windows registered, for tests and the dialog.
std::vector<Entry> CurrentList();
bool IsRegistered(size_t index);
// While the keys dialog is open the program lets go of its own shortcuts, with Windows and with the
// host, so that keys already in use reach the dialog; resuming registers them again (RegisterAll does
// nothing in between).
void SuspendShortcuts();
void ResumeShortcuts();
bool ShortcutsSuspended();
// To the host: code 5, then a 6 for each usable forced entry Windows refused. Nothing when the
// pipe is closed.
void SendForcedShortcuts();
void SyncHost();
// Pipe code 13: starts the first forced, unregistered entry with the code.
void RunForcedShortcut(uint32_t code);
void StartProgram(size_t index);
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Seam of the tests: how an entry's program is started and how the pipe is reached.
struct HostLink {
    std::function<bool()> isConnected;
    std::function<void(uint32_t code, uint32_t value, uint32_t value2)> send;
    std::function<void(const std::wstring& path)> start;
};
// Empty members keep the real ones.
void SetHostLinkForTests(HostLink link);

// The dialogs. KeysDialog: 0 cancelled, 1 keys chosen, 2 clear. TakenDialog: 0 choose other
// keys, 1 force take, 2 cancel.
int KeysDialog(HWND owner, const std::wstring& name, uint16_t initial, uint16_t& chosen);
int TakenDialog(HWND owner, const std::wstring& text, bool forceAllowed, const std::wstring& note);
// Their templates.
std::vector<WORD> KeysTemplate(const std::wstring& name);
std::vector<WORD> TakenTemplate(const std::wstring& text, bool forceAllowed, const std::wstring& note);
// Lines of the taken dialog's text: one, plus one per line break and per 65 characters without one.
int TakenTextLines(const std::wstring& text);

// Everything the shortcut dialog flow shows, so the flow runs in tests without windows.
struct EditUi {
    std::function<int(const std::wstring& name, uint16_t initial, uint16_t& chosen)> keys;
    std::function<int(const std::wstring& text, bool forceAllowed, const std::wstring& note)> taken;
    // A "TAVIK Start Menu" box; returns the button pressed.
    std::function<int(const std::wstring& text, UINT type)> box;
    // Whether the keys are free: 0, or the error of the test registration.
    std::function<DWORD(uint16_t code)> tryKeys;
    std::function<bool()> hostConnected;
    std::function<std::wstring(const std::wstring& path)> displayName;
};
// The real dialogs and boxes, owned by the window.
EditUi WindowUi(HWND owner);
// The flow of the shortcut dialog for one program.
void EditShortcut(const std::wstring& path, const std::wstring& name);
void EditShortcutWith(const std::wstring& path, const std::wstring& name, const EditUi& ui);
// The error of registering the code once under the probe id on the hot-key window: 0 free, 1400
// without the window, else the last error (1409 when that is 0). The program's own unchanged,
// registered shortcut counts as free.
DWORD TryKeys(uint16_t code);

} // namespace PlvHotkeys
