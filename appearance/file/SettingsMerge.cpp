// Merging a settings file into the current settings: the plan of what it adds, unites, offers and
// creates, built without writing, and the carrying out of that plan after the automatic backup.
#include "appearance/file/SettingsFile.h"

#include "base/Lang.h"
#include "base/Text.h"
#include "panels/Collections.h"
#include "programs/Arrange.h"
#include "widgets/WidgetList.h"

#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace PlvSettingsFile {

namespace {

const wchar_t PlaceName[] = L"Place";

std::wstring LowerKeyAndName(const std::wstring& key, const std::wstring& name)
{
    // A value name never holds a NUL, so the pair cannot be mistaken for another.
    return PlvText::ToLower(key) + L'\0' + PlvText::ToLower(name);
}

bool KeyIs(const std::wstring& key, const wchar_t* wanted)
{
    return PlvText::EqualsNoCase(key, wanted);
}

// The file's widget list: lines "id TAB kind TAB side" whose words the widgets accept, the
// first line of an id winning. A file that gives the list more than once gives its last.
std::vector<FileWidget> FileWidgets(const std::vector<SettingValue>& fileValues)
{
    std::vector<FileWidget> widgets;
    std::unordered_set<std::wstring> seen;
    const SettingValue* list = nullptr;
    for (const SettingValue& value : fileValues) {
        if (KeyIs(value.key, L"Widgets") && KeyIs(value.name, L"List"))
            list = &value;
    }
    if (list && list->type == REG_MULTI_SZ) {
        for (const std::wstring& line : list->list) {
            size_t first = line.find(L'\t');
            if (first == std::wstring::npos || first == 0)
                continue;
            size_t second = line.find(L'\t', first + 1);
            if (second == std::wstring::npos)
                continue;
            FileWidget widget{line.substr(0, first), line.substr(first + 1, second - first - 1),
                              line.substr(second + 1)};
            int kind = 0, side = 0;
            if (!PlvWidgets::KindFromName(widget.kind, kind) || !PlvWidgets::SideFromName(widget.side, side) ||
                !IsWidgetKey(L"Widgets\\" + widget.id))
                continue;
            if (!seen.insert(PlvText::ToLower(widget.id)).second)
                continue;
            widgets.push_back(std::move(widget));
        }
    }
    return widgets;
}

} // namespace

bool IsMergeableList(const SettingValue& value)
{
    if (value.type != REG_MULTI_SZ)
        return false;
    const std::wstring& name = value.name;
    if (KeyIs(value.key, L"LeftPanel"))
        return KeyIs(name, L"Rows");
    if (KeyIs(value.key, L"Programs"))
        return KeyIs(name, L"Hidden") || KeyIs(name, L"SortByName") || KeyIs(name, L"FoldersFirst");
    return value.key.empty() && KeyIs(name, L"SearchHistory");
}

bool IsFileOrFolderRow(const std::wstring& text)
{
    return text.rfind(L"file\t", 0) == 0 || text.rfind(L"folder\t", 0) == 0;
}

bool MatchWidget(WidgetMatching& matching, const FileWidget& widget, bool exact)
{
    auto both = [](const std::wstring& kind, const std::wstring& side) {
        return PlvText::FoldCase(kind) + L'\t' + PlvText::FoldCase(side);
    };
    if (!matching.indexed) {
        for (size_t i = 0; i < matching.current.size(); i++) {
            const CurrentWidget& current = matching.current[i];
            matching.byKind[PlvText::FoldCase(current.kind)].at.push_back(i);
            matching.byKindAndSide[both(current.kind, current.side)].at.push_back(i);
        }
        matching.indexed = true;
    }
    auto& queues = exact ? matching.byKindAndSide : matching.byKind;
    const auto found = queues.find(exact ? both(widget.kind, widget.side) : PlvText::FoldCase(widget.kind));
    if (found == queues.end())
        return false;
    WidgetMatching::Queue& queue = found->second;
    // What is taken stays taken: the places before the queue's next are never free again.
    while (queue.next < queue.at.size() && matching.current[queue.at[queue.next]].taken)
        queue.next++;
    if (queue.next == queue.at.size())
        return false;
    CurrentWidget& current = matching.current[queue.at[queue.next]];
    current.taken = true;
    matching.renamed[PlvText::ToLower(widget.id)] = current.id;
    if (matching.plan) {
        matching.plan->widgetPairs.push_back({widget.id, current.id});
        if (!exact) {
            SettingValue now;
            now.key = L"Widgets\\" + current.id;
            now.name = PlaceName;
            now.text = current.side;
            SettingValue file = now;
            file.text = PlvText::ToLower(widget.side);
            matching.plan->conflicts.emplace_back(std::move(now), std::move(file));
        }
    }
    return true;
}

SettingsMergePlan Differences(const std::vector<SettingValue>& fileValues)
{
    SettingsMergePlan plan;
    std::vector<SettingValue> current = Collect();
    std::unordered_map<std::wstring, size_t> currentAt;
    for (size_t i = 0; i < current.size(); i++)
        currentAt.emplace(LowerKeyAndName(current[i].key, current[i].name), i);

    // The list is read again from the registry: a restore in this process writes it behind the
    // widgets' cache.
    PlvWidgets::DropCaches();
    WidgetMatching matching;
    matching.plan = &plan;
    for (const PlvWidgets::ListEntry& entry : PlvWidgets::WholeList())
        matching.current.push_back({entry.id, PlvWidgets::KindName(entry.kind), PlvWidgets::SideName(entry.side)});
    std::vector<FileWidget> fileWidgets = FileWidgets(fileValues);
    std::vector<bool> matched(fileWidgets.size(), false);
    for (size_t i = 0; i < fileWidgets.size(); i++)
        matched[i] = MatchWidget(matching, fileWidgets[i], true);
    // A kind match offers a Place conflict; these come before every other conflict.
    for (size_t i = 0; i < fileWidgets.size(); i++) {
        if (!matched[i])
            matched[i] = MatchWidget(matching, fileWidgets[i], false);
    }
    std::map<std::wstring, size_t> newWidgetAt;
    for (size_t i = 0; i < fileWidgets.size(); i++) {
        if (matched[i])
            continue;
        newWidgetAt[PlvText::ToLower(fileWidgets[i].id)] = plan.newWidgets.size();
        plan.newWidgets.push_back({PlvText::ToLower(fileWidgets[i].kind), PlvText::ToLower(fileWidgets[i].side), {}});
    }

    // A value the file gives more than once counts as its last, as a restore that writes them in
    // order leaves it.
    std::unordered_map<std::wstring, size_t> lastOf;
    for (size_t i = 0; i < fileValues.size(); i++)
        lastOf[LowerKeyAndName(fileValues[i].key, fileValues[i].name)] = i;

    std::map<std::wstring, MergeCollection> collections;
    std::map<std::wstring, MergeGroup> groups;
    std::map<std::wstring, MergeExtra> extras;
    for (size_t index = 0; index < fileValues.size(); index++) {
        if (lastOf[LowerKeyAndName(fileValues[index].key, fileValues[index].name)] != index)
            continue;
        // The file's value as it stands; copied only where the plan keeps it (a list of many
        // thousand items costs as many allocations).
        const SettingValue& value = fileValues[index];
        // The key it goes to: a matched widget's is the current widget's.
        std::wstring key = value.key;
        auto withKey = [&] {
            SettingValue copy = value;
            copy.key = key;
            return copy;
        };
        if (KeyIs(key, L"Widgets"))
            continue;
        if (IsWidgetKey(key)) {
            std::wstring id = PlvText::ToLower(key.substr(8));
            if (auto added = newWidgetAt.find(id); added != newWidgetAt.end()) {
                key.clear();
                plan.newWidgets[added->second].values.push_back(withKey());
                continue;
            }
            auto renamed = matching.renamed.find(id);
            if (renamed == matching.renamed.end())
                continue; // a widget the file's list does not hold
            key = L"Widgets\\" + renamed->second;
        }
        std::wstring name = PlvText::ToLower(value.name);
        if (IsCollectionKey(key)) {
            MergeCollection& collection = collections[key];
            if (name == L"name")
                collection.name = value.text;
            else if (name == L"sources")
                collection.sources = value.list;
            continue;
        }
        if (IsArrangementKey(key) || KeyIs(key, L"Programs\\GroupOrder") || KeyIs(key, L"Tabs") ||
            PlvText::StartsWithNoCase(key, L"Places\\"))
            continue;
        if (IsExtraKey(key)) {
            MergeExtra& extra = extras[key];
            if (name == L"path")
                extra.path = value.text;
            else if (name == L"list")
                extra.list = value.text;
            else if (name == L"prev")
                extra.prev = value.text;
            else if (name == L"next")
                extra.next = value.text;
            else if (name == L"index")
                extra.index = static_cast<int32_t>(value.dword);
            continue;
        }
        if (IsGroupKey(key)) {
            MergeGroup& group = groups[key];
            if (name == L"name")
                group.name = value.text;
            else if (name == L"list")
                group.list = value.text;
            else if (name == L"prev")
                group.prev = value.text;
            else if (name == L"next")
                group.next = value.text;
            else if (name == L"items")
                group.items = value.list;
            else if (name == L"index")
                group.index = static_cast<int32_t>(value.dword);
            continue;
        }
        auto found = currentAt.find(LowerKeyAndName(key, value.name));
        if (found == currentAt.end()) {
            plan.toAdd.push_back(withKey());
            continue;
        }
        const SettingValue& now = current[found->second];
        if (IsMergeableList(value) && now.type == REG_MULTI_SZ) {
            // The items by view: both lists stay as they are until the united one is made.
            const bool rowsOnly = KeyIs(key, L"LeftPanel");
            std::unordered_set<std::wstring_view> held(now.list.begin(), now.list.end());
            std::vector<const std::wstring*> added;
            for (const std::wstring& item : value.list) {
                if ((!rowsOnly || IsFileOrFolderRow(item)) && held.insert(item).second)
                    added.push_back(&item);
            }
            if (added.empty())
                continue;
            SettingValue united = now;
            united.list.reserve(now.list.size() + added.size());
            for (const std::wstring* item : added)
                united.list.push_back(*item);
            plan.mergedLists.push_back(std::move(united));
            continue;
        }
        if (!SameData(now, value))
            plan.conflicts.emplace_back(now, withKey());
    }
    for (auto& [key, collection] : collections) {
        if (!collection.name.empty())
            plan.collections.push_back(std::move(collection));
    }
    for (auto& [key, group] : groups) {
        if (!group.name.empty() && !group.items.empty())
            plan.groups.push_back(std::move(group));
    }
    for (auto& [key, extra] : extras) {
        if (!extra.path.empty())
            plan.extras.push_back(std::move(extra));
    }
    return plan;
}

bool Merge(const SettingsMergePlan& plan, const std::vector<bool>& ticks, std::wstring& backupPath,
           std::wstring& error)
{
    backupPath.clear();
    size_t added[2] = {0, 0};
    for (const MergeWidget& widget : plan.newWidgets) {
        int side = 0;
        if (PlvWidgets::SideFromName(widget.side, side))
            added[side == 0 ? 0 : 1]++;
    }
    if (!WidgetsFit(added[0], 0, error) || !WidgetsFit(added[1], 1, error))
        return false;
    // The plan is only as current as the settings it was made from: its maker holds the lock from
    // then on, and this takes it again (or alone, for a plan of the state as it stands).
    ChangeLock lock;
    std::wstring lockError;
    if (!TakeForChange(lock, lockError)) {
        error = lockError;
        return false;
    }
    std::wstring backupError = error;
    if (!BeginChange(L"merge", CollectUnfileable(), backupPath, backupError)) {
        error = PlvLang::Format(
            L"The automatic backup of the current settings could not be written: nothing was merged. %1", backupError);
        return false;
    }
    error.clear();
    // No roll-back: each part stands alone and a refusal only marks the whole as incomplete; the
    // backup is the way back.
    bool ok = true;
    for (const SettingValue& value : plan.toAdd)
        ok = WriteValue(value) && ok;
    for (const SettingValue& value : plan.mergedLists)
        ok = WriteValue(value) && ok;
    // The list is written once for all the moves and once for all the new widgets: each write is the
    // whole list, which may be long.
    std::vector<std::pair<std::wstring, int>> moves;
    for (size_t i = 0; i < plan.conflicts.size(); i++) {
        if (i >= ticks.size() || !ticks[i])
            continue;
        const SettingValue& file = plan.conflicts[i].second;
        if (KeyIs(file.key, L"Widgets") || !IsWidgetKey(file.key) || !KeyIs(file.name, PlaceName)) {
            ok = WriteValue(file) && ok;
            continue;
        }
        // A widget's place is its line in the list, not a value of its key.
        int side = 0;
        if (PlvWidgets::SideFromName(file.text, side))
            moves.emplace_back(file.key.substr(8), side);
        else
            ok = false;
    }
    if (!moves.empty() && !PlvWidgets::MoveWidgetsToEnd(moves))
        ok = false;
    std::vector<PlvWidgets::ListEntry> wanted;
    std::vector<const MergeWidget*> made;
    for (const MergeWidget& widget : plan.newWidgets) {
        PlvWidgets::ListEntry entry;
        if (!PlvWidgets::KindFromName(widget.kind, entry.kind) || !PlvWidgets::SideFromName(widget.side, entry.side))
            continue;
        wanted.push_back(entry);
        made.push_back(&widget);
    }
    const std::vector<std::wstring> ids = PlvWidgets::AddWidgets(wanted);
    for (size_t i = 0; i < made.size(); i++) {
        const std::wstring id = i < ids.size() ? ids[i] : std::wstring();
        if (id.empty()) {
            ok = false;
            continue;
        }
        for (SettingValue value : made[i]->values) {
            value.key = L"Widgets\\" + id;
            ok = WriteValue(value) && ok;
        }
    }
    for (const MergeCollection& collection : plan.collections) {
        std::vector<CollectionSource> sources;
        for (const std::wstring& line : collection.sources) {
            CollectionSource source;
            if (PlvCollections::ParseSource(line, source))
                sources.push_back(source);
        }
        std::wstring id;
        if (!sources.empty() && PlvCollections::AddToCollection(collection.name, sources, id) == 3)
            ok = false;
    }
    for (const MergeGroup& group : plan.groups) {
        std::wstring id = PlvArrange::GroupIdByName(group.name);
        bool written = id.empty() ? PlvArrange::CreateGroup(group.name, group.list, group.items, group.prev,
                                                            group.next, group.index, id)
                                  : PlvArrange::AddToGroup(id, group.items);
        ok = written && ok;
    }
    for (const MergeExtra& extra : plan.extras)
        ok = PlvArrange::AddExtra({extra.path}, extra.list, extra.prev, extra.next, extra.index, nullptr) && ok;
    EndChange();
    if (!ok)
        error = PlvLang::Format(L"The registry refused some values; the backup of before is \"%1\".", backupPath);
    return ok;
}

} // namespace PlvSettingsFile
