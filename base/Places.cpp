/*
 * Files remembered window places in the registry under a key that names the current monitor
 * arrangement, and moves values stored without such a key into that form. SignatureOf turns the
 * monitors into a short text, and PlacesKeyFor inserts that text into a key path below ProgramKey.
 * Adoption runs in a fixed order: collect the old values, drop those the layout already has, check
 * that they fit the screens, then copy, read back and delete each one. Nothing is kept in memory
 * between calls, so each result reflects the registry and the screens at that moment.
 */
#include "base/Places.h"

#include "base/Settings.h"
#include "base/Text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cwctype>

namespace PlvPlaces {

namespace {

const std::wstring ProgramKey = PlvSettings::ProgramKey;

BOOL CALLBACK CollectTerm(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    auto* terms = reinterpret_cast<std::vector<MonitorTerm>*>(data);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // A monitor that cannot be read is left out, so it does not appear in the signature.
    if (GetMonitorInfoW(monitor, &info))
        terms->push_back({info.rcMonitor, (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    // Returning FALSE would end the enumeration and lose the remaining monitors.
    return TRUE;
}

const wchar_t* const WindowValues[] = {L"Left",          L"Top",           L"Width",           L"Height",
                                       L"LeftWidthUser", L"RecentWidthUser", L"WidgetsHeightUser"};
// X and Y must stay first: CollectOldPlaces reads only the first two of these for Schedule.
const wchar_t* const PlaceValues[] = {L"X", L"Y", L"W", L"H"};

void CollectValues(const std::wstring& relative, const wchar_t* const* names, size_t count,
                   std::vector<OldPlace>& out)
{
    std::wstring key = ProgramKey + L"\\" + relative;
    for (size_t i = 0; i < count; i++) {
        DWORD data = 0;
        // Only values that could be read become records, so a half-stored place yields fewer
        // records, not zeros.
        if (PlvSettings::ReadDword(key.c_str(), names[i], data))
            out.push_back({relative, names[i], data});
    }
}

bool ValueExists(const std::wstring& key, const std::wstring& value)
{
    // No buffer and no size are passed, so this only asks whether a value of any type is there.
    // Any error counts as absent.
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value.c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

} // namespace

std::wstring SignatureOf(std::vector<MonitorTerm> monitors)
{
    if (monitors.empty())
        return L"none";
    // Sorting makes the text independent of the order in which Windows enumerates. A 1920x1080
    // primary with a 2560x1440 screen at left -2560 gives "1920x1080+2560x1440". Positions only
    // decide the order, so moving that second screen to the right side gives the same signature.
    std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorTerm& a, const MonitorTerm& b) {
        if (a.primary != b.primary)
            return a.primary;
        if (a.rect.left != b.rect.left)
            return a.rect.left < b.rect.left;
        return a.rect.top < b.rect.top;
    });
    std::wstring signature;
    for (const MonitorTerm& term : monitors) {
        if (!signature.empty())
            signature += L'+';
        signature += std::to_wstring(term.rect.right - term.rect.left) + L"x" +
                     std::to_wstring(term.rect.bottom - term.rect.top);
    }
    return signature;
}

std::wstring ScreenLayoutKey()
{
    std::vector<MonitorTerm> terms;
    // The enumeration finishes before the call returns, so handing the callback a pointer to a
    // local vector is sound.
    EnumDisplayMonitors(nullptr, nullptr, CollectTerm, reinterpret_cast<LPARAM>(&terms));
    return SignatureOf(std::move(terms));
}

// For the signature "1920x1080", ProgramKey\Menu becomes ProgramKey\Places\1920x1080\Menu. The
// path must not be converted already: a key under Places is itself below the program's key and
// would get a second prefix.
std::wstring PlacesKeyFor(std::wstring_view key, std::wstring_view signature)
{
    // Only a key below the program's own gets a per-layout copy.
    if (key.size() <= ProgramKey.size() + 1 || key[ProgramKey.size()] != L'\\' ||
        !PlvText::EqualsNoCase(key.substr(0, ProgramKey.size()), ProgramKey))
        return std::wstring(key);
    // The part cut off after the program's key still begins with its backslash, so none is added
    // after the signature.
    return ProgramKey + L"\\Places\\" + std::wstring(signature) + std::wstring(key.substr(ProgramKey.size()));
}

std::wstring PlacesKey(std::wstring_view key)
{
    // The screens are enumerated on each call, so the same key can give another path after a
    // monitor is added or removed.
    return PlacesKeyFor(key, ScreenLayoutKey());
}

std::vector<std::wstring> SubkeyNames(const std::wstring& key)
{
    std::vector<std::wstring> names;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; index++) {
        wchar_t name[256];
        // The call takes the buffer size here and returns the name's length without its
        // terminator, so it has to be set again for each subkey.
        DWORD length = static_cast<DWORD>(std::size(name));
        if (RegEnumKeyExW(handle, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(handle);
    return names;
}

bool KeyIsEmpty(const std::wstring& key)
{
    HKEY handle = nullptr;
    // A key that cannot be opened counts as not empty, which keeps the cleanup in AdoptOldPlaces
    // from trying to delete it.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    DWORD subkeys = 0, values = 0;
    LSTATUS status = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                      nullptr, nullptr, nullptr);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

std::vector<OldPlace> CollectOldPlaces()
{
    std::vector<OldPlace> out;
    CollectValues(L"Float", WindowValues, std::size(WindowValues), out);
    CollectValues(L"Menu", WindowValues, std::size(WindowValues), out);
    CollectValues(L"Schedule", PlaceValues, 2, out);
    // These two parents hold one subkey per place, so their names come from the registry and not
    // from a fixed list. Only one level is searched.
    for (const wchar_t* parent : {L"Dialogs", L"Pickers"}) {
        for (const std::wstring& sub : SubkeyNames(ProgramKey + L"\\" + parent))
            CollectValues(std::wstring(parent) + L"\\" + sub, PlaceValues, std::size(PlaceValues), out);
    }
    return out;
}

bool HasOldPlaces()
{
    return !CollectOldPlaces().empty();
}

bool OldPlacesFit(const PlvScreen::Desktop& desktop)
{
    for (const wchar_t* name : {L"Float", L"Menu"}) {
        std::wstring key = ProgramKey + L"\\" + name;
        DWORD left = 0, top = 0, width = 0, height = 0;
        // A window lacking any of the four values is skipped and does not count as a misfit. With
        // neither window complete the answer is true.
        if (!PlvSettings::ReadDword(key.c_str(), L"Left", left) || !PlvSettings::ReadDword(key.c_str(), L"Top", top) ||
            !PlvSettings::ReadDword(key.c_str(), L"Width", width) ||
            !PlvSettings::ReadDword(key.c_str(), L"Height", height))
            continue;
        // The size is unsigned and the corner signed; the centre is found in 64 bits, so that
        // numbers near the ends of the range cannot wrap round onto a monitor.
        int64_t w = width, h = height;
        // A stored left of 0xFFFFFF00 is read as -256; with a width of 400 the centre lies at -56,
        // on a screen left of the primary.
        int64_t x = static_cast<int32_t>(left) + w / 2, y = static_cast<int32_t>(top) + h / 2;
        // Only the upper end needs a test: half an unsigned size is never negative, so the sum
        // cannot fall below the smallest LONG.
        if (x > INT_MAX || y > INT_MAX)
            return false;
        MONITORINFO info = {};
        // With MONITOR_DEFAULTTONULL a centre on no screen gives null, where the nearest monitor
        // would hide the misfit.
        HMONITOR monitor = desktop.FromPoint({static_cast<LONG>(x), static_cast<LONG>(y)}, MONITOR_DEFAULTTONULL);
        if (!monitor || !desktop.Info(monitor, info))
            return false;
        // Only the size is compared with the work area, so a window partly over an edge still fits
        // while its centre is on the monitor.
        if (info.rcWork.right - info.rcWork.left < w || info.rcWork.bottom - info.rcWork.top < h)
            return false;
    }
    return true;
}

bool LayoutHasPlaces(std::wstring_view signature)
{
    HKEY handle = nullptr;
    std::wstring key = ProgramKey + L"\\Places\\" + std::wstring(signature);
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

std::vector<std::wstring> ListLayouts()
{
    return SubkeyNames(ProgramKey + L"\\Places");
}

int AdoptOldPlaces(std::wstring_view signature, int* count, const PlvScreen::Desktop& desktop)
{
    // Set before the first return, so that the results which move nothing report 0.
    if (count)
        *count = 0;
    std::vector<OldPlace> records = CollectOldPlaces();
    if (records.empty())
        return AdoptNoOld;
    // A layout that already has places still takes the old values it lacks: values left behind
    // by a write that failed at an earlier adoption would otherwise stay old for ever. Values
    // the layout already holds are its own, newer ones; the old ones wait for another layout.
    if (LayoutHasPlaces(signature)) {
        // After this the records hold only what the layout lacks, so the copy loop cannot
        // overwrite one of its newer values.
        std::erase_if(records, [&](const OldPlace& record) {
            return ValueExists(PlacesKeyFor(ProgramKey + L"\\" + record.key, signature), record.value);
        });
        if (records.empty())
            return AdoptHasLayout;
    }
    // This reads Float and Menu from the registry again, so it judges their whole old places, not
    // just the remaining records. Nothing has been written yet, so a refusal leaves all as it was.
    if (!OldPlacesFit(desktop))
        return AdoptNotFitting;

    int moved = 0;
    bool failed = false;
    for (const OldPlace& record : records) {
        std::wstring oldKey = ProgramKey + L"\\" + record.key;
        std::wstring target = PlacesKeyFor(oldKey, signature);
        DWORD back = 0;
        // The old value is deleted only after the copy reads back equal.
        if (PlvSettings::WriteDword(target.c_str(), record.value.c_str(), record.data) &&
            PlvSettings::ReadDword(target.c_str(), record.value.c_str(), back) && back == record.data) {
            // The copy is in place; losing the old value now loses nothing.
            RegDeleteKeyValueW(HKEY_CURRENT_USER, oldKey.c_str(), record.value.c_str());
            moved++;
        } else {
            // The old value stays and the loop goes on, so a later call finds it again and can
            // retry.
            failed = true;
        }
    }
    std::wstring dialogs = ProgramKey + L"\\Dialogs";
    // The names are gathered before any deletion, so removing keys does not disturb the
    // enumeration. A subkey still holding a value that failed to move is kept.
    for (const std::wstring& sub : SubkeyNames(dialogs)) {
        if (KeyIsEmpty(dialogs + L"\\" + sub))
            RegDeleteKeyW(HKEY_CURRENT_USER, (dialogs + L"\\" + sub).c_str());
    }
    // This comes after the subkeys because RegDeleteKeyW refuses a key that still has some.
    if (KeyIsEmpty(dialogs))
        RegDeleteKeyW(HKEY_CURRENT_USER, dialogs.c_str());
    if (count)
        *count = moved;
    // One failure decides the result even when other values moved; count still tells how many did.
    return failed ? AdoptFailed : AdoptMoved;
}

const char* AdoptResultName(int code)
{
    // The order must follow the values of AdoptResult, which serve as the index.
    static const char* const Names[] = {"noold", "haslayout", "notfitting", "moved", "failed"};
    return code >= 0 && code < static_cast<int>(std::size(Names)) ? Names[code] : "?";
}

} // namespace PlvPlaces
