#include "widgets/WidgetList.h"

#include "app/Text.h"
#include "widgets/Registry.h"

namespace PlvWidgets {

namespace {

const wchar_t WidgetsKey[] = L"Software\\TAVIK\\Pilvandor\\Widgets";
const wchar_t* const KindNames[] = {L"clock", L"calendar", L"system", L"calc", L"timer", L"feeds", L"weather"};

std::vector<std::wstring> SplitTabs(const std::wstring& line)
{
    std::vector<std::wstring> parts;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find(L'\t', start);
        parts.push_back(line.substr(start, tab == std::wstring::npos ? std::wstring::npos : tab - start));
        if (tab == std::wstring::npos)
            return parts;
        start = tab + 1;
    }
}

} // namespace

std::wstring KindName(int kind)
{
    return kind >= 0 && kind < static_cast<int>(std::size(KindNames)) ? KindNames[kind] : L"";
}

std::wstring SideName(int side)
{
    return side == 0 ? L"left" : L"right";
}

std::vector<ListEntry> ReadList()
{
    std::vector<std::wstring> lines;
    if (!PlvRegistry::ReadMultiString(WidgetsKey, L"List", lines))
        lines.clear();
    std::vector<ListEntry> entries;
    for (const std::wstring& line : lines) {
        std::vector<std::wstring> parts = SplitTabs(line);
        if (parts.size() < 3 || parts[0].empty())
            continue;
        ListEntry entry;
        entry.id = parts[0];
        entry.kind = -1;
        for (int kind = 0; kind < static_cast<int>(std::size(KindNames)); kind++) {
            if (PlvText::EqualsNoCase(parts[1], KindNames[kind]))
                entry.kind = kind;
        }
        if (entry.kind < 0)
            continue;
        if (PlvText::EqualsNoCase(parts[2], L"left"))
            entry.side = 0;
        else if (PlvText::EqualsNoCase(parts[2], L"right"))
            entry.side = 1;
        else
            continue;
        bool taken = false;
        for (const ListEntry& earlier : entries)
            taken = taken || PlvText::EqualsNoCase(earlier.id, entry.id);
        if (!taken)
            entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace PlvWidgets
