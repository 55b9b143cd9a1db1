// The items' keyboard shortcuts on the command line: the stored list, the text of keys, what
// holds keys that Windows refuses, and saving a shortcut as the dialog would.
#include "base/Text.h"
#include "diagnostics/Commands.h"
#include "integration/Hotkeys.h"

#include <commctrl.h>

namespace PlvTest {

namespace {

// Loads the list afresh on each call, so after a change it shows what is now stored. The closing
// count makes an empty list visible as hotkeys=0.
void PrintShortcuts()
{
    const std::vector<PlvHotkeys::Entry> entries = PlvHotkeys::LoadAll();
    for (size_t i = 0; i < entries.size(); i++) {
        const PlvHotkeys::Entry& entry = entries[i];
        Print("hotkey %d keys=%u text=%s forced=%d path=%s", static_cast<int>(i), static_cast<unsigned>(entry.code),
              Ascii(PlvHotkeys::HotkeyText(entry.code)).c_str(), entry.forced ? 1 : 0, Ascii(entry.name).c_str());
    }
    Print("hotkeys=%d", static_cast<int>(entries.size()));
}

std::wstring Lowered(std::wstring_view text)
{
    std::wstring result(text);
    for (wchar_t& c : result)
        c = static_cast<wchar_t>(towlower(c));
    return result;
}

// Finds out whether the keys are free by registering them for a moment, then looks up what holds
// them. Being taken is an answer and not a failure, so the exit code is 0 either way.
int Taken(uint16_t code)
{
    DWORD error = 0;
    // With no window the registration belongs to this thread. It is released at once under the
    // same id, so that the probe does not hold the keys itself.
    if (RegisterHotKey(nullptr, 49150, PlvHotkeys::ToModifiers(code), PlvHotkeys::KeyOf(code))) {
        UnregisterHotKey(nullptr, 49150);
    } else {
        // Read before any other call can overwrite it. A zero is replaced because error == 0 means
        // "free" in the line printed below.
        error = GetLastError();
        if (error == 0)
            error = ERROR_HOTKEY_ALREADY_REGISTERED;
    }
    // Opened before the search for conflicts and left when the function returns.
    ComApartment com;
    const PlvHotkeys::Conflict conflict = PlvHotkeys::FindConflicts(code, error);
    Print("keys=%u text=%s free=%d error=%lu windows=%s protected=%d files=%d incomplete=%d",
          static_cast<unsigned>(code),
          Ascii(PlvHotkeys::HotkeyText(code)).c_str(), error == 0 ? 1 : 0, error, Ascii(conflict.windowsUse).c_str(),
          conflict.cannotTake ? 1 : 0, static_cast<int>(conflict.files.size()), conflict.incomplete ? 1 : 0);
    for (const std::wstring& file : conflict.files)
        Print("file=%s", Ascii(file).c_str());
    std::wstring box;
    // Line breaks become " | " so that the box's text fits on one output line; Ascii would
    // otherwise turn them into "?".
    for (wchar_t c : PlvHotkeys::ConflictText(code, conflict)) {
        if (c == L'\n')
            box += L" | ";
        else
            box += c;
    }
    Print("box=%s", Ascii(box).c_str());
    return 0;
}

} // namespace

namespace {

// The keys text: modifiers joined by "+" and a letter, a digit or F1 to F24 as the key. With
// reserved, also the keys Windows keeps for itself (esc, tab, space, delete), so that "taken" can
// ask what holds them; a shortcut can never be made of them.
uint16_t ParseKeysText(const std::wstring& text, bool reserved)
{
    unsigned modifiers = 0;
    size_t start = 0;
    // Each part that ends in "+" must be a modifier, and what follows the last "+" is the key.
    // "ctrl+alt+n" takes two rounds and leaves start at 9, where "n" begins. Blanks are not
    // trimmed, so "ctrl + n" is refused; a repeated modifier changes nothing.
    for (;;) {
        const size_t plus = text.find(L'+', start);
        if (plus == std::wstring::npos)
            break;
        const std::wstring part = Lowered(std::wstring_view(text).substr(start, plus - start));
        if (part == L"ctrl")
            modifiers |= HOTKEYF_CONTROL;
        else if (part == L"alt")
            modifiers |= HOTKEYF_ALT;
        else if (part == L"shift")
            modifiers |= HOTKEYF_SHIFT;
        else
            return 0;
        start = plus + 1;
    }
    const std::wstring key = Lowered(std::wstring_view(text).substr(start));
    unsigned vk = 0;
    // iswalnum may also accept letters outside ASCII, hence the limit of 128. For letters and
    // digits the virtual-key code equals the upper-case ASCII code: "n" gives 78. A lone "f" is a
    // letter and is handled here.
    if (key.size() == 1 && iswalnum(key[0]) && key[0] < 128) {
        vk = static_cast<unsigned>(towupper(key[0])) & 0xFF;
    } else if (key.size() >= 2 && key.size() <= 3 && key[0] == L'f') {
        int number = 0;
        // At most two digits can follow the "f", so the number cannot overflow.
        for (size_t i = 1; i < key.size(); i++) {
            if (key[i] < L'0' || key[i] > L'9')
                return 0;
            number = number * 10 + (key[i] - L'0');
        }
        // "f05" is refused for its leading zero, and "f0" and "f25" for their range.
        if (key[1] == L'0' || number < 1 || number > 24)
            return 0;
        // The function keys' codes are consecutive, so "f5" is VK_F1 + 4.
        vk = static_cast<unsigned>(VK_F1 - 1 + number);
    } else if (reserved) {
        const struct {
            const wchar_t* name;
            unsigned vk;
        } named[] = {{L"esc", VK_ESCAPE}, {L"tab", VK_TAB}, {L"space", VK_SPACE}, {L"delete", VK_DELETE}};
        for (const auto& entry : named) {
            if (key == entry.name)
                vk = entry.vk;
        }
    }
    // Catches whatever named no key, such as the empty rest of "ctrl+" or "esc" without reserved.
    if (vk == 0)
        return 0;
    // Modifiers go in the high byte and the key in the low one. "ctrl+alt+n" has 2 + 4 = 6 as
    // modifiers, so 6 * 256 + 78 = 1614.
    return static_cast<uint16_t>(modifiers * 256 + vk);
}

} // namespace

// "ctrl+esc" gives 0 here, while "taken" reads it as 2 * 256 + 27 = 539. A key without modifiers
// does read, so callers that store one must also ask IsValidHotkey.
uint16_t ParseKeys(const std::wstring& text)
{
    return ParseKeysText(text, false);
}

// "text" and "taken" answer and return at once. The other forms, and no arguments at all, go on to
// print the stored list and a result line.
int Hotkey(Args& args)
{
    const size_t count = args.size();
    if (count == 2 && IsWord(args[0], L"text")) {
        const uint16_t code = ParseKeys(args[1]);
        Print("keys=%u text=%s valid=%d", static_cast<unsigned>(code), Ascii(PlvHotkeys::HotkeyText(code)).c_str(),
              PlvHotkeys::IsValidHotkey(code) ? 1 : 0);
        return code == 0 ? 1 : 0;
    }
    if (count == 2 && IsWord(args[0], L"taken"))
        return Taken(ParseKeysText(args[1], true));

    // Starts as true so that a plain listing ends with "ok".
    bool saved = true;
    if (count == 3 && IsWord(args[0], L"set")) {
        const std::wstring path = args[1];
        const uint16_t code = ParseKeys(args[2]);
        // The owner is looked up with the path, so that only a different item counts as a holder;
        // keys that did not read are not looked up.
        const std::wstring holder = code != 0 ? PlvHotkeys::OtherOwner(code, path) : std::wstring();
        if (!PlvHotkeys::IsValidHotkey(code)) {
            Print("refused=invalid keys");
            saved = false;
        } else if (!holder.empty()) {
            Print("refused=held by %s", Ascii(holder).c_str());
            saved = false;
        } else {
            saved = PlvHotkeys::Store(path, code, false);
        }
    } else if (count == 2 && IsWord(args[0], L"clear")) {
        // Code 0 stands for no shortcut, so clearing is a store as well.
        saved = PlvHotkeys::Store(args[1], 0, false);
    } else if (count == 3 && IsWord(args[0], L"force")) {
        const uint16_t code = ParseKeys(args[2]);
        // Unlike "set", this does not ask for another owner. The keys must still be valid, or
        // Store is not called.
        saved = PlvHotkeys::IsValidHotkey(code) && PlvHotkeys::Store(args[1], code, true);
    } else if (count != 0) {
        return Usage();
    }
    // Printed after a refusal too, so the list shows what is stored in either case.
    PrintShortcuts();
    Print("result=%s", saved ? "ok" : "refused");
    return saved ? 0 : 1;
}

} // namespace PlvTest
