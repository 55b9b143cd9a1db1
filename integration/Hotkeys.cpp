/*
 * Keeps the keyboard shortcuts of programs in the registry and explains why Windows refused some
 * keys. A shortcut is a 16-bit code, the virtual key in the low byte and HOTKEYF_ flags in the
 * high byte. Lookups go through LoadAll, which reads the registry anew at each call, so what Store
 * wrote shows at the next lookup. For refused keys FindConflicts joins a built-in table of
 * Windows' own keys with a scan of shortcut files, and ConflictText words the result.
 */
#include "integration/Hotkeys.h"

#include "base/Handles.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"

#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <iterator>

namespace PlvHotkeys {

namespace {

constexpr BYTE ModifierMask = HOTKEYF_SHIFT | HOTKEYF_CONTROL | HOTKEYF_ALT;

// A function-local static is built on first use, and the returned reference lets
// SetStoreGateForTests replace it in place. An empty function means no gate.
std::function<bool(const std::wstring&, uint16_t)>& StoreGate()
{
    static std::function<bool(const std::wstring&, uint16_t)> gate;
    return gate;
}

// The mask drops the extended-key flag, so it never decides a match. With VK_DELETE as 0x2E,
// 0x0E2E (Ctrl, Alt and the extended flag) equals the table's 0x062E, since 0x0E and 0x06 both
// give 0x06.
bool SameKeys(uint16_t a, uint16_t b)
{
    return KeyOf(a) == KeyOf(b) && ((a >> 8) & ModifierMask) == ((b >> 8) & ModifierMask);
}

struct WindowsKey {
    uint16_t code;
    WindowsUse use;
};

constexpr uint16_t Keys(BYTE modifiers, BYTE key)
{
    return static_cast<uint16_t>(modifiers << 8 | key);
}

// The flag beside each text becomes Conflict::cannotTake. The texts are the English that
// ConflictText hands to Translate, so rewording one also changes what is looked up.
const WindowsKey WindowsKeyTable[] = {
    {Keys(HOTKEYF_CONTROL | HOTKEYF_ALT, VK_DELETE), {L"the Windows security screen", true}},
    {Keys(HOTKEYF_CONTROL, VK_ESCAPE), {L"the Start menu", true}},
    {Keys(HOTKEYF_CONTROL | HOTKEYF_SHIFT, VK_ESCAPE), {L"Task Manager", false}},
    {Keys(HOTKEYF_ALT, VK_ESCAPE), {L"switching windows", false}},
    {Keys(HOTKEYF_ALT, VK_TAB), {L"switching windows", false}},
    {Keys(HOTKEYF_SHIFT | HOTKEYF_ALT, VK_TAB), {L"switching windows", false}},
    {Keys(HOTKEYF_CONTROL | HOTKEYF_ALT, VK_TAB), {L"switching windows", false}},
    {Keys(HOTKEYF_ALT, VK_F4), {L"closing a window", false}},
    {Keys(HOTKEYF_ALT, VK_SPACE), {L"the window menu", false}},
};

// The folder is not checked for existence: a missing one can still give its path, and
// ScanShortcutFiles then finds nothing there. Empty when Windows gives no path.
std::wstring KnownFolder(REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        result = path;
    CoTaskMemFree(path);
    return result;
}

bool EndsWithLnk(const std::wstring& name)
{
    // The length is tested first because size() - 4 is unsigned and would wrap for a shorter name,
    // making substr throw.
    return name.size() > 3 && PlvText::EqualsNoCase(std::wstring_view(name).substr(name.size() - 4), L".lnk");
}

} // namespace

uint8_t KeyOf(uint16_t code)
{
    return static_cast<uint8_t>(code & 0xFF);
}

bool IsValidHotkey(uint16_t code)
{
    return KeyOf(code) != 0 && ((code >> 8) & (HOTKEYF_CONTROL | HOTKEYF_ALT)) != 0;
}

// The flags cannot be passed through, because the bits differ: HOTKEYF_ has Shift 1, Ctrl 2 and
// Alt 4, MOD_ has Alt 1, Ctrl 2 and Shift 4. Ctrl+Alt is 0x06 in the code and 0x03 here, plus
// MOD_NOREPEAT.
UINT ToModifiers(uint16_t code)
{
    const BYTE flags = static_cast<BYTE>(code >> 8);
    UINT modifiers = MOD_NOREPEAT;
    if (flags & HOTKEYF_SHIFT)
        modifiers |= MOD_SHIFT;
    if (flags & HOTKEYF_CONTROL)
        modifiers |= MOD_CONTROL;
    if (flags & HOTKEYF_ALT)
        modifiers |= MOD_ALT;
    return modifiers;
}

std::wstring HotkeyText(uint16_t code)
{
    const uint8_t key = KeyOf(code);
    if (key == 0)
        return {};
    const BYTE flags = static_cast<BYTE>(code >> 8);
    std::wstring text;
    if (flags & HOTKEYF_CONTROL)
        text += L"Ctrl+";
    if (flags & HOTKEYF_ALT)
        text += L"Alt+";
    if (flags & HOTKEYF_SHIFT)
        text += L"Shift+";
    const UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t name[65] = {};
    int length = 0;
    if (scan != 0) {
        // GetKeyNameTextW wants the layout of a key message: scan code from bit 16, extended flag
        // in bit 24. The flag separates the arrows from the keypad digits.
        LONG lParam = static_cast<LONG>(scan << 16);
        if (flags & HOTKEYF_EXT)
            lParam |= 1 << 24;
        length = GetKeyNameTextW(lParam, name, 65);
    }
    if (length > 0)
        text.append(name, static_cast<size_t>(length));
    else
        text += L"Key " + std::to_wstring(key);
    return text;
}

std::vector<Entry> LoadAll()
{
    std::vector<Entry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, HotkeysKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return entries;
    std::wstring name(32768, L'\0');
    for (DWORD index = 0;; index++) {
        // RegEnumValueW overwrites both sizes with what it found, so they are set again for each
        // value; left over from a short name, they would make a longer one fail.
        DWORD nameLength = 32768;
        DWORD type = 0;
        DWORD data = 0;
        DWORD size = sizeof data;
        LONG status = RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                    reinterpret_cast<BYTE*>(&data), &size);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A value too large for four bytes is of another type or broken: skipped, not the end.
        if (status != ERROR_SUCCESS)
            continue;
        if (type != REG_DWORD || size != sizeof data || nameLength == 0 || (data & 0xFF) == 0)
            continue;
        // A stored 0x1064B splits into code 0x064B, which is Ctrl+Alt+K, and forced true. Higher
        // bits are ignored.
        entries.push_back({name.substr(0, nameLength), static_cast<uint16_t>(data & 0xFFFF), (data & ForcedBit) != 0});
    }
    RegCloseKey(key);
    return entries;
}

uint16_t HotkeyFor(const std::wstring& path)
{
    for (const Entry& entry : LoadAll()) {
        if (PlvText::EqualsNoCase(entry.name, path))
            return entry.code;
    }
    return 0;
}

std::wstring OtherOwner(uint16_t code, const std::wstring& path)
{
    for (const Entry& entry : LoadAll()) {
        if (entry.code == code && !PlvText::EqualsNoCase(entry.name, path))
            return entry.name;
    }
    return {};
}

bool Store(const std::wstring& path, uint16_t code, bool forced)
{
    if (path.empty())
        return false;
    if (StoreGate() && !StoreGate()(path, code))
        return false;
    HKEY key = nullptr;
    // Creates the key when it is absent, even for a delete, which then finds no value and still
    // counts as done.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, HotkeysKey, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LONG status;
    if (code != 0) {
        DWORD data = (forced ? ForcedBit : 0) + code;
        status = RegSetValueExW(key, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
    } else {
        status = RegDeleteValueW(key, path.c_str());
        if (status == ERROR_FILE_NOT_FOUND)
            status = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

void SetStoreGateForTests(std::function<bool(const std::wstring&, uint16_t)> gate)
{
    StoreGate() = std::move(gate);
}

bool WindowsKeys(uint16_t code, WindowsUse& use)
{
    for (const WindowsKey& known : WindowsKeyTable) {
        if (SameKeys(known.code, code)) {
            use = known.use;
            return true;
        }
    }
    return false;
}

void ScanShortcutFiles(const std::wstring& folder, uint16_t code, Conflict& conflict, int depth)
{
    if (depth > 12)
        return;
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        // An absent folder is no gap in the result, but another error, such as access denied, is.
        // It is read before another call can replace it.
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            conflict.incomplete = true;
        return;
    }
    do {
        const std::wstring name = found.cFileName;
        // Without this test the scan would enter the folder itself and its parent. In a do-while,
        // continue goes to the FindNextFileW condition, so skipped entries still advance the
        // search.
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A junction may lead back up the tree; it is not followed.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                ScanShortcutFiles(path, code, conflict, depth + 1);
            continue;
        }
        if (!EndsWithLnk(name))
            continue;
        // Read through the bounded reader, as the UI thread asks: a shortcut whose bytes do not come
        // leaves the scan incomplete instead of holding the menu.
        const PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(path);
        if (link.givenUp)
            conflict.incomplete = true;
        if (link.ok && link.hotkey != 0 && SameKeys(link.hotkey, code))
            conflict.files.push_back(path);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

Conflict FindConflicts(uint16_t code, DWORD error)
{
    Conflict conflict;
    conflict.error = error;
    WindowsUse use = {};
    if (WindowsKeys(code, use)) {
        conflict.windowsUse = use.text;
        conflict.cannotTake = use.cannotTake;
    }
    std::vector<std::wstring> scanned;
    const KNOWNFOLDERID roots[] = {FOLDERID_Desktop, FOLDERID_PublicDesktop, FOLDERID_StartMenu,
                                   FOLDERID_CommonStartMenu};
    for (const KNOWNFOLDERID& id : roots) {
        std::wstring folder = KnownFolder(id);
        if (folder.empty())
            continue;
        // Two ids can lead to one path when a folder is redirected; scanning it once keeps its
        // files from being listed twice.
        bool seen = false;
        for (const std::wstring& earlier : scanned)
            seen = seen || PlvText::EqualsNoCase(earlier, folder);
        if (seen)
            continue;
        scanned.push_back(folder);
        ScanShortcutFiles(folder, code, conflict, 0);
    }
    return conflict;
}

std::wstring ConflictText(uint16_t code, const Conflict& conflict)
{
    const std::wstring keys = HotkeyText(code);
    std::wstring text;
    // Error 0 and ERROR_HOTKEY_ALREADY_REGISTERED both get the plain "already used" sentence; any
    // other error is shown with its number.
    if (conflict.error != 0 && conflict.error != ERROR_HOTKEY_ALREADY_REGISTERED)
        text = PlvLang::Format(L"Windows would not give %1 to PLV (Windows error %2).", keys,
                               std::to_wstring(conflict.error));
    else
        text = PlvLang::Format(L"%1 is already used.", keys);
    if (!conflict.windowsUse.empty())
        text += L"\n\n" + PlvLang::Format(L"Windows uses it: %1.", PlvLang::Translate(conflict.windowsUse.c_str()));
    if (!conflict.files.empty()) {
        text += L"\n\n";
        text += PlvLang::Translate(
            L"Shortcut files with these keys (Windows Explorer handles them; one of them may be the one):");
        // With 7 files, five paths are listed and a last line says that 2 more exist; with exactly
        // 5 that line is left out.
        for (size_t i = 0; i < conflict.files.size() && i < 5; i++)
            text += L"\n    " + conflict.files[i];
        if (conflict.files.size() > 5)
            text += L"\n    " + PlvLang::Format(L"... and %1 more", std::to_wstring(conflict.files.size() - 5));
    }
    // An incomplete scan that found nothing also comes here, so this text and the next can appear
    // together.
    if (conflict.windowsUse.empty() && conflict.files.empty()) {
        text += L"\n\n";
        text += PlvLang::Translate(L"PLV could not find out what uses it: it may be Windows or another program.");
    }
    if (conflict.incomplete) {
        text += L"\n";
        text += PlvLang::Translate(L"Some folders could not be read.");
    }
    if (conflict.cannotTake) {
        text += L"\n\n";
        text += PlvLang::Translate(L"These keys cannot be taken.");
    }
    return text;
}

} // namespace PlvHotkeys
