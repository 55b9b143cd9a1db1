// The hot-key window: registrations with Windows, the host's list of forced shortcuts and the
// start of a shortcut's program.
#include "integration/Hotkeys.h"

#include "base/Log.h"
#include "base/Text.h"
#include "integration/HookPipe.h"
#include "launch/Launch.h"
#include "panels/LeftUser.h"
#include "programs/items/ListItem.h"

namespace PlvHotkeys {

namespace {

// The two vectors run in parallel: registered[i] tells whether Windows granted the keys of
// entries[i]. The same index, added to FirstHotkeyId, is the hot-key id, so the list must not
// change order while its keys are registered.
struct State {
    HWND window = nullptr;
    HWND mainWindow = nullptr;
    std::vector<Entry> entries;
    std::vector<bool> registered;
    HostLink link;
    bool suspended = false;
};

State& Hotkeys()
{
    static State state;
    return state;
}

// A callback set through the link goes first; one that is not set falls back to the real pipe on
// its own, here as well as in Send.
bool HostConnected()
{
    const State& s = Hotkeys();
    return s.link.isConnected ? s.link.isConnected() : PlvHook::IsConnected();
}

void Send(uint32_t code, uint32_t value, uint32_t value2)
{
    const State& s = Hotkeys();
    if (s.link.send)
        s.link.send(code, value, value2);
    else
        PlvHook::SendToHost(code, value, value2);
}

// Order counts too, because the hot-key ids come from the positions.
bool SameList(const std::vector<Entry>& a, const std::vector<Entry>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i].code != b[i].code || a[i].forced != b[i].forced || !PlvText::EqualsNoCase(a[i].name, b[i].name))
            return false;
    }
    return true;
}

} // namespace

void SetMainWindow(HWND window)
{
    Hotkeys().mainWindow = window;
}

void SetHostLinkForTests(HostLink link)
{
    Hotkeys().link = std::move(link);
}

HWND MainWindowForDialogs()
{
    return Hotkeys().mainWindow;
}

HWND Window()
{
    return Hotkeys().window;
}

// May be called again: an existing window is kept and only the shortcuts are reloaded.
void CreateHotkeyWindow()
{
    State& s = Hotkeys();
    if (!s.window) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = WindowClass;
        RegisterClassExW(&wc); // a class left from an earlier window serves as well
        // A message-only window is never shown and serves to receive WM_HOTKEY.
        s.window = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        if (!s.window) {
            PlvLog::Print("menu", "hotkeys: no window (error %lu)", GetLastError());
            return;
        }
    }
    RegisterAll();
}

void DestroyHotkeyWindow()
{
    State& s = Hotkeys();
    // Has to come before the window goes, since the keys are released through its handle.
    UnregisterAll();
    if (s.window)
        ::DestroyWindow(s.window);
    s.window = nullptr;
}

std::vector<Entry> CurrentList()
{
    return Hotkeys().entries;
}

bool IsRegistered(size_t index)
{
    const State& s = Hotkeys();
    return index < s.registered.size() && s.registered[index];
}

// Only tries the registration; the callers record the answer in registered. False also covers keys
// that someone else holds.
bool RegisterOne(size_t index)
{
    State& s = Hotkeys();
    if (!s.window || index >= s.entries.size() || !IsValidHotkey(s.entries[index].code))
        return false;
    const uint16_t code = s.entries[index].code;
    return RegisterHotKey(s.window, FirstHotkeyId + static_cast<int>(index), ToModifiers(code), KeyOf(code)) != FALSE;
}

void UnregisterAll()
{
    State& s = Hotkeys();
    for (size_t i = 0; i < s.registered.size(); i++) {
        if (s.registered[i] && s.window)
            UnregisterHotKey(s.window, FirstHotkeyId + static_cast<int>(i));
    }
    // With the list empty, the next RegisterAll sees a difference from any stored shortcuts and
    // registers them afresh.
    s.entries.clear();
    s.registered.clear();
}

// Brings the registrations in line with the registry. An unchanged list keeps its registered keys
// and only retries the refused ones; a changed list is released and built anew. Without a window
// or while suspended it does nothing.
void RegisterAll()
{
    State& s = Hotkeys();
    if (!s.window || s.suspended)
        return;
    std::vector<Entry> stored = LoadAll();
    if (SameList(stored, s.entries)) {
        // Keys another program has let go of since are taken now.
        bool any = false;
        for (size_t i = 0; i < s.entries.size(); i++) {
            if (!s.registered[i] && RegisterOne(i)) {
                s.registered[i] = true;
                any = true;
            }
        }
        // An entry that Windows now grants must leave the host's list, or both would handle its
        // keys.
        if (any)
            SendForcedShortcuts();
        return;
    }
    // The old ids belong to the old positions, so they are released before the list is replaced.
    UnregisterAll();
    s.entries = std::move(stored);
    s.registered.assign(s.entries.size(), false);
    for (size_t i = 0; i < s.entries.size(); i++)
        s.registered[i] = RegisterOne(i);
    SendForcedShortcuts();
}

void SuspendShortcuts()
{
    State& s = Hotkeys();
    if (s.suspended)
        return;
    UnregisterAll();
    s.suspended = true;
    // The host would swallow a forced shortcut's keys before the dialog sees them.
    if (HostConnected())
        Send(PlvHook::CodeClearForced, 0, 0);
}

void ResumeShortcuts()
{
    State& s = Hotkeys();
    if (!s.suspended)
        return;
    // Must be cleared first, as RegisterAll returns at once while it is set.
    s.suspended = false;
    RegisterAll();
}

bool ShortcutsSuspended()
{
    return Hotkeys().suspended;
}

// Rebuilds the host's list from nothing. Forced entries that Windows did register are left out,
// because WM_HOTKEY already starts them: of two forced entries with one registered, the host gets
// one.
void SendForcedShortcuts()
{
    if (!HostConnected())
        return;
    const State& s = Hotkeys();
    Send(PlvHook::CodeClearForced, 0, 0);
    for (size_t i = 0; i < s.entries.size(); i++) {
        const Entry& entry = s.entries[i];
        if (entry.forced && IsValidHotkey(entry.code) && !s.registered[i])
            Send(PlvHook::CodeAddForced, 0, entry.code);
    }
}

void SyncHost()
{
    SendForcedShortcuts();
}

void RunForcedShortcut(uint32_t code)
{
    const State& s = Hotkeys();
    for (size_t i = 0; i < s.entries.size(); i++) {
        // The same conditions as for sending, so a late message for an entry that Windows has
        // registered since starts nothing. Only the low 16 bits hold the keys.
        if (s.entries[i].forced && !s.registered[i] && s.entries[i].code == (code & 0xFFFF)) {
            StartProgram(i);
            return;
        }
    }
}

void StartProgram(size_t index)
{
    const State& s = Hotkeys();
    if (index >= s.entries.size())
        return;
    // A copy, so the path stays valid even if the list is reloaded during the start.
    const std::wstring path = s.entries[index].name;
    if (s.link.start) {
        s.link.start(path);
        return;
    }
    ListItem item;
    item.path = path;
    item.name = PlvLeftUser::RowForPath(path, false).name;
    // A start from a shortcut must not hide a menu that is not shown.
    const bool keepOpen = !s.mainWindow || !IsWindowVisible(s.mainWindow) || IsIconic(s.mainWindow);
    if (!PlvLaunch::StartItem(item, keepOpen, false))
        PlvLog::Print("menu", "hotkeys: %s did not start", PlvLog::Utf8(path).c_str());
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY) {
        const auto id = static_cast<int64_t>(wParam);
        const auto count = static_cast<int64_t>(Hotkeys().entries.size());
        // A message can still be waiting when the list has become shorter, so the id is checked:
        // with 3 entries only FirstHotkeyId to FirstHotkeyId + 2 count.
        if (id >= FirstHotkeyId && id < FirstHotkeyId + count)
            StartProgram(static_cast<size_t>(id - FirstHotkeyId));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Returns 0 when the keys can be had, otherwise an error code for FindConflicts.
DWORD TryKeys(uint16_t code)
{
    const State& s = Hotkeys();
    // Keys already registered here would make the probe below fail, though no other program holds
    // them.
    for (size_t i = 0; i < s.entries.size(); i++) {
        if (s.entries[i].code == code && s.registered[i])
            return 0;
    }
    if (!s.window)
        return ERROR_INVALID_WINDOW_HANDLE; // no window to register on
    // The only sure test is to register the keys; they are released at once under an id of their
    // own, which no list entry should share.
    if (RegisterHotKey(s.window, ProbeHotkeyId, ToModifiers(code), KeyOf(code))) {
        UnregisterHotKey(s.window, ProbeHotkeyId);
        return 0;
    }
    DWORD error = GetLastError();
    // A failure must not come back as 0, which means free.
    return error != 0 ? error : ERROR_HOTKEY_ALREADY_REGISTERED;
}

} // namespace PlvHotkeys
