#include "widgets/WidgetList.h"

#include "base/Lang.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "widgets/Records.h"

namespace PlvWidgets {

namespace {

const wchar_t WidgetsKey[] = L"Software\\TAVIK\\Pilvandor\\Widgets";
const wchar_t* const KindNames[KindCount] = {L"clock", L"calendar", L"system", L"calc",
                                             L"timer", L"feeds",    L"weather"};
const wchar_t* const KindDisplayNames[KindCount] = {L"Clock", L"Calendar",   L"System", L"Calculator",
                                                    L"Timer", L"News Feeds", L"Weather"};

struct ListCache {
    bool valid = false;
    std::vector<ListEntry> entries;
};

// Never destroyed, like every record a worker or an exit path could still reach.
ListCache& Cached()
{
    static auto* cache = new ListCache;
    return *cache;
}

// The list as stored now, for a change: another running copy may have changed it since this one
// cached it, and writing back the cached list would undo that.
std::vector<ListEntry> StoredList()
{
    Cached().valid = false;
    return ReadList();
}

int IndexOf(const std::vector<ListEntry>& entries, const std::wstring& id)
{
    for (size_t i = 0; i < entries.size(); i++) {
        if (PlvText::EqualsNoCase(entries[i].id, id))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

std::wstring KindName(int kind)
{
    return kind >= 0 && kind < KindCount ? KindNames[kind] : L"";
}

std::wstring KindDisplayName(int kind)
{
    return kind >= 0 && kind < KindCount ? KindDisplayNames[kind] : L"";
}

bool KindFromName(const std::wstring& text, int& kind)
{
    for (int k = 0; k < KindCount; k++) {
        if (PlvText::EqualsNoCase(text, KindNames[k])) {
            kind = k;
            return true;
        }
    }
    return false;
}

std::wstring SideName(int side)
{
    return side == 0 ? L"left" : L"right";
}

bool SideFromName(const std::wstring& text, int& side)
{
    if (PlvText::EqualsNoCase(text, L"left"))
        side = 0;
    else if (PlvText::EqualsNoCase(text, L"right"))
        side = 1;
    else
        return false;
    return true;
}

void DropCaches()
{
    Cached().valid = false;
    Cached().entries.clear();
    DropSettingsCache();
}

std::vector<ListEntry> ReadList()
{
    if (Cached().valid)
        return Cached().entries;
    std::vector<std::wstring> lines;
    if (!PlvRegistry::ReadMultiString(WidgetsKey, L"List", lines))
        lines.clear();
    std::vector<ListEntry> entries;
    for (const std::wstring& line : lines) {
        std::vector<std::wstring> parts = PlvText::SplitAtTabs(line);
        if (parts.size() < 3 || parts[0].empty())
            continue;
        ListEntry entry;
        entry.id = parts[0];
        if (!KindFromName(parts[1], entry.kind) || !SideFromName(parts[2], entry.side))
            continue;
        if (IndexOf(entries, entry.id) < 0)
            entries.push_back(std::move(entry));
    }
    Cached().entries = entries;
    Cached().valid = true;
    return entries;
}

bool WriteList(const std::vector<ListEntry>& entries)
{
    DropCaches();
    std::vector<std::wstring> lines;
    for (const ListEntry& entry : entries)
        lines.push_back(entry.id + L"\t" + KindName(entry.kind) + L"\t" + SideName(entry.side));
    return PlvRegistry::WriteMultiString(WidgetsKey, L"List", lines);
}

bool FindEntry(const std::wstring& id, ListEntry& entry)
{
    std::vector<ListEntry> entries = ReadList();
    int index = IndexOf(entries, id);
    if (index < 0)
        return false;
    entry = entries[index];
    return true;
}

std::vector<ListEntry> SideList(int side)
{
    std::vector<ListEntry> found;
    for (const ListEntry& entry : ReadList()) {
        if (entry.side == side)
            found.push_back(entry);
    }
    return found;
}

bool SideHasWidgets(int side)
{
    for (const ListEntry& entry : ReadList()) {
        if (entry.side == side)
            return true;
    }
    return false;
}

size_t InsertionIndex(const std::vector<ListEntry>& entries, int side, int position)
{
    int count = 0;
    size_t afterLast = entries.size();
    bool any = false;
    for (size_t i = 0; i < entries.size(); i++) {
        if (entries[i].side != side)
            continue;
        if (position >= 0 && count == position)
            return i;
        count++;
        any = true;
        afterLast = i + 1;
    }
    return any ? afterLast : entries.size();
}

std::wstring AddWidget(int kind, int side, int position)
{
    DWORD next = 1;
    DWORD size = sizeof(next);
    if (RegGetValueW(HKEY_CURRENT_USER, WidgetsKey, L"NextId", RRF_RT_REG_DWORD, nullptr, &next, &size) !=
        ERROR_SUCCESS)
        next = 1;
    std::vector<ListEntry> entries = StoredList();
    int64_t n = static_cast<int32_t>(next);
    auto candidate = [&n] { return n >= 2 ? n : 1; };
    while (IndexOf(entries, L"w" + std::to_wstring(candidate())) >= 0)
        n = candidate() + 1;
    const int64_t number = candidate();
    ListEntry entry;
    entry.id = L"w" + std::to_wstring(number);
    entry.kind = kind;
    entry.side = side;
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(InsertionIndex(entries, side, position)), entry);
    if (!SaveSettings(entry.id, Settings()))
        return L"";
    DWORD nextValue = static_cast<DWORD>(number + 1);
    if (RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey, L"NextId", REG_DWORD, &nextValue, sizeof(nextValue)) !=
        ERROR_SUCCESS)
        return L"";
    if (!WriteList(entries))
        return L"";
    return entry.id;
}

void AppendAddMenu(HMENU menu, UINT base)
{
    for (int kind = 0; kind < KindCount; kind++)
        AppendMenuW(menu, MF_STRING, base + kind, PlvLang::Translate(KindDisplayNames[kind]));
}

bool MoveWidget(const std::wstring& id, int side, int position)
{
    std::vector<ListEntry> entries = StoredList();
    int index = IndexOf(entries, id);
    if (index < 0)
        return false;
    ListEntry entry = entries[index];
    entries.erase(entries.begin() + index);
    entry.side = side;
    entries.insert(entries.begin() + static_cast<ptrdiff_t>(InsertionIndex(entries, side, position)), entry);
    return WriteList(entries);
}

bool RemoveWidget(const std::wstring& id)
{
    std::vector<ListEntry> entries = StoredList();
    int index = IndexOf(entries, id);
    if (index < 0)
        return false;
    const std::wstring listed = entries[index].id;
    entries.erase(entries.begin() + index);
    if (!WriteList(entries))
        return false;
    DropCaches();
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, WidgetKey(listed).c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

bool DeleteAll()
{
    DropCaches();
    LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, WidgetsKey);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

} // namespace PlvWidgets
