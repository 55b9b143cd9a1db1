// Putting the groups into a freshly built programs tree, the place rule every arranged row
// follows, and the leading rows at the head of the top list.
#include "programs/Arrange.h"

#include "base/Registry.h"
#include "programs/ArrangeStore.h"
#include "programs/ItemKeys.h"
#include "programs/ListSettings.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>

namespace PlvArrange {

namespace {

// Both the keys of the tree and the item keys stored in a group pass through here before they are
// looked up in the map or the set, so that two spellings differing in case meet. The length is
// handed over as a count and the text is changed in place.
std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The lookup form of an entry's key: under a root C:\Menu the path C:\Menu\Tools\A.lnk becomes
// tools\a.lnk. An entry outside both roots that is no app gives an empty key, which the callers
// must treat as no key.
std::wstring LowerKeyOf(const ProgramsTree& tree, const ListItem& entry)
{
    return Lower(PlvDefaults::ItemKey(entry.path, tree.userRoot, tree.commonRoot));
}

// Keeps one key per row, even an empty one, so that an index into the result is also an index into
// list.children. ResolvePlace and the insert in ApplyGroups rely on that.
std::vector<std::wstring> RowKeys(const ProgramsTree& tree, const ListItem& list)
{
    std::vector<std::wstring> keys;
    keys.reserve(list.children.size());
    for (const ListItem& row : list.children)
        keys.push_back(RowKey(tree, row));
    return keys;
}

// A stored group with copies of the entries it won. The pointer leads into the vector that
// ApplyGroups read, which therefore has to outlive this.
struct Claimed {
    const Group* group = nullptr;
    std::vector<ListItem> members;
};

// Builds the row from members already claimed. When the default key names one of them, the row
// takes that member's path, by which StartMember finds it again; otherwise the path is left unset
// and the first member only lends its icon.
ListItem MakeGroupRow(const ProgramsTree& tree, const Group& group, std::vector<ListItem>&& members)
{
    ListItem row;
    row.name = group.name;
    row.isFolder = true;
    row.groupId = group.id;
    row.groupName = group.name;
    const ListItem* chosen = nullptr;
    if (!group.defaultKey.empty()) {
        for (const ListItem& member : members) {
            if (_wcsicmp(RowKey(tree, member).c_str(), group.defaultKey.c_str()) == 0) {
                chosen = &member;
                break;
            }
        }
    }
    if (chosen) {
        row.path = chosen->path;
        row.iconIndex = chosen->iconIndex;
    } else if (!members.empty()) {
        row.iconIndex = members.front().iconIndex;
    }
    // Moved last: the default's path and the first member's icon are read from members above.
    row.children = std::move(members);
    return row;
}

} // namespace

// Walks the tree with each parent ahead of its contents. The map holds pointers into the tree, so
// no children vector may change while they are in use. emplace keeps the first entry when two have
// the same key.
void MapKeysToEntries(const ProgramsTree& tree, const ListItem& folder, KeyMap& map)
{
    for (const ListItem& child : folder.children) {
        std::wstring key = LowerKeyOf(tree, child);
        if (!key.empty())
            map.emplace(std::move(key), &child);
        if (child.isFolder)
            MapKeysToEntries(tree, child, map);
    }
}

bool KeyInSet(const KeySet& taken, const ProgramsTree& tree, const ListItem& entry)
{
    std::wstring key = LowerKeyOf(tree, entry);
    // An entry without a key is never in the set, so removal leaves it where it is.
    return !key.empty() && taken.count(key) != 0;
}

// Drops the taken entries of this folder first and only then goes into the folders that stay; a
// taken folder leaves with its whole content.
void RemoveGroupedEntries(const ProgramsTree& tree, ListItem& folder, const KeySet& taken)
{
    std::vector<ListItem>& children = folder.children;
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [&](const ListItem& child) { return KeyInSet(taken, tree, child); }),
                   children.end());
    for (ListItem& child : children) {
        if (child.isFolder)
            RemoveGroupedEntries(tree, child, taken);
    }
}

// Works in three passes: copy each listed entry to the first group that claims it, remove the
// claimed ones from the tree, then insert a row for each group that won something. The copies must
// come first because the removal destroys what the map points to.
void ApplyGroups(ProgramsTree& tree)
{
    const std::vector<Group> groups = ReadGroups();
    if (groups.empty())
        return;
    KeyMap map;
    MapKeysToEntries(tree, tree.root, map);
    KeySet taken;
    std::vector<Claimed> claimed(groups.size());
    for (size_t g = 0; g < groups.size(); g++) {
        claimed[g].group = &groups[g];
        for (const std::wstring& item : groups[g].items) {
            std::wstring key = Lower(item);
            auto found = map.find(key);
            // Skips a key with no entry in the tree and one an earlier group already has. When
            // groups 1 and 2 both list tools\a.lnk, the one that ReadGroups sorts first gets it.
            if (found == map.end() || taken.count(key))
                continue;
            claimed[g].members.push_back(*found->second);
            taken.insert(std::move(key));
        }
    }
    // The copies are made: the mapped entries may go now.
    map.clear();
    RemoveGroupedEntries(tree, tree.root, taken);
    for (Claimed& group : claimed) {
        // A claimed folder was copied whole, so it can still hold entries that were claimed on
        // their own. If one group takes the folder tools and another takes tools\a.lnk, this
        // removes a.lnk from the folder's copy.
        for (ListItem& member : group.members) {
            if (member.isFolder)
                RemoveGroupedEntries(tree, member, taken);
        }
    }

    // Groups with index -2 go in first, sorted by name with digits compared as numbers, so Set 2
    // comes before Set 10. The others follow in the order of ReadGroups, so their stored
    // neighbours are looked up in lists that already hold the name-sorted rows.
    std::vector<Claimed*> natural, placed;
    for (Claimed& group : claimed) {
        if (group.members.empty())
            continue;
        (group.group->index == -2 ? natural : placed).push_back(&group);
    }
    std::stable_sort(natural.begin(), natural.end(), [](const Claimed* a, const Claimed* b) {
        return StrCmpLogicalW(a->group->name.c_str(), b->group->name.c_str()) < 0;
    });
    natural.insert(natural.end(), placed.begin(), placed.end());

    std::map<const ListItem*, int32_t> naturalPlaced;
    for (Claimed* group : natural) {
        const Group& stored = *group->group;
        ListItem* list = FindList(tree, stored.list);
        // A group whose list cannot be found is shown in the top list rather than lost.
        if (!list)
            list = &tree.root;
        int32_t position;
        if (stored.index == -2) {
            // Counts up from the head of the list: in the top list the first such group gets 0,
            // the next 1.
            position = naturalPlaced[list]++;
        } else {
            // The keys are read again for each group because every insert shifts the rows behind
            // it.
            position = ResolvePlace(RowKeys(tree, *list), stored.prev, stored.next, stored.index);
        }
        position = std::min(position, static_cast<int32_t>(list->children.size()));
        list->children.insert(list->children.begin() + position,
                              MakeGroupRow(tree, stored, std::move(group->members)));
    }
}

// Describes a position by its two neighbours and a number, the form ResolvePlace reads back. With
// keys a, b, c, position 1 gives prev a, next b, index 1; position 9 is cut to 3 and gives prev c
// and an empty next.
void PlaceAt(const std::vector<std::wstring>& keys, int32_t position, std::wstring& prev, std::wstring& next,
             int32_t& index)
{
    const int32_t count = static_cast<int32_t>(keys.size());
    index = std::clamp(position, 0, count);
    prev = index > 0 ? keys[static_cast<size_t>(index) - 1] : std::wstring();
    next = index < count ? keys[static_cast<size_t>(index)] : std::wstring();
}

// The neighbour before wins, then the neighbour after, and the number counts only when neither is
// there. With keys a, x, b, a prev of a gives 1; if prev is gone, a next of b gives 2; if both are
// gone, an index of 7 is cut to 3. The result is always a valid insert position.
int32_t ResolvePlace(const std::vector<std::wstring>& keys, const std::wstring& prev, const std::wstring& next,
                     int32_t index)
{
    const int32_t count = static_cast<int32_t>(keys.size());
    for (int32_t at = 0; !prev.empty() && at < count; at++) {
        if (_wcsicmp(keys[static_cast<size_t>(at)].c_str(), prev.c_str()) == 0)
            return at + 1;
    }
    for (int32_t at = 0; !next.empty() && at < count; at++) {
        if (_wcsicmp(keys[static_cast<size_t>(at)].c_str(), next.c_str()) == 0)
            return at;
    }
    return std::clamp(index, 0, count);
}

std::vector<std::wstring> ReadGroupOrder(const std::wstring& listKey)
{
    std::vector<std::wstring> tokens;
    // The top list has an empty key and is stored under the value name "."; WriteGroupOrder must
    // use the same name. A failed read counts as no order.
    if (!PlvRegistry::ReadMultiString(GroupOrderKey, listKey.empty() ? L"." : listKey, tokens))
        tokens.clear();
    return tokens;
}

bool WriteGroupOrder(const std::wstring& listKey, const std::vector<std::wstring>& tokens)
{
    const std::wstring name = listKey.empty() ? L"." : listKey;
    // An empty order is stored as no value at all, which ReadGroupOrder reads back as empty.
    if (tokens.empty())
        return DeleteValue(GroupOrderKey, name);
    return SetList(GroupOrderKey, name, tokens);
}

// Moves group rows that already stand in the top list, so it belongs after ApplyGroups.
void ApplyGroupOrder(ProgramsTree& tree)
{
    if (PlvSettings::GroupsFirst())
        PutLeadingRows(tree, std::wstring());
}

// Rebuilds the top list as group rows in stored order, the groups the order does not name, an end
// row, then all other rows in their old sequence. listKey only picks the order to read; the rows
// are always those of tree.root.
void PutLeadingRows(ProgramsTree& tree, const std::wstring& listKey)
{
    std::vector<ListItem>& children = tree.root.children;
    if (std::none_of(children.begin(), children.end(), [](const ListItem& row) { return row.IsGroupRow(); }))
        return; // the usual case: no head to build
    std::vector<ListItem> groupRows, others;
    for (ListItem& row : children)
        (row.IsGroupRow() ? groupRows : others).push_back(std::move(row));
    children.clear();
    std::vector<bool> used(groupRows.size(), false);
    bool linePending = false;
    for (const std::wstring& token : ReadGroupOrder(listKey)) {
        if (_wcsicmp(token.c_str(), L"line") == 0) {
            // A line is only remembered here and added when a further group follows. The order
            // line, group:2, line, group:9, group:1 without a group 9 gives group 2, a line, group
            // 1: no line at the head, none doubled and none left at the end.
            linePending = true;
            continue;
        }
        for (size_t i = 0; i < groupRows.size(); i++) {
            // A used row has been moved from, so it must be skipped before its id is looked at; a
            // repeated token then matches nothing.
            if (used[i] || _wcsicmp((L"group:" + groupRows[i].groupId).c_str(), token.c_str()) != 0)
                continue;
            used[i] = true;
            if (linePending && !children.empty()) {
                ListItem line;
                line.kind = KindLine;
                children.push_back(std::move(line));
            }
            linePending = false;
            children.push_back(std::move(groupRows[i]));
            break;
        }
    }
    for (size_t i = 0; i < groupRows.size(); i++) {
        if (!used[i])
            children.push_back(std::move(groupRows[i]));
    }
    ListItem end;
    end.kind = KindEndOfGroups;
    children.push_back(std::move(end));
    for (ListItem& row : others)
        children.push_back(std::move(row));
}

} // namespace PlvArrange
