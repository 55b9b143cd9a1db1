// The group store: one key per group under Programs\Groups. A writer always writes its own group
// first and only then takes the members from the other groups, so that a refused write never
// loses a membership: until the take is done the group with the smaller id keeps a doubly listed
// key. A refused take puts every group back as it was, so a false result still means that
// nothing was changed.
#include "programs/Arrange.h"

#include "base/ListMerge.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "programs/ArrangeStore.h"

#include <windows.h>

#include <algorithm>

namespace PlvArrange {

namespace {

// Member keys and group names are compared this way, without regard to case. Ids are compared
// exactly in ReadGroup and TakeFromOtherGroups.
bool SameText(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// An item key by which SameText's equals hash alike.
std::wstring FoldedKey(const std::wstring& key)
{
    return PlvText::FoldCase(key);
}

bool Holds(const std::vector<std::wstring>& keys, const std::wstring& key)
{
    return std::any_of(keys.begin(), keys.end(), [&](const std::wstring& k) { return SameText(k, key); });
}

// The keys in their order without empty ones and without a second spelling of one key.
std::vector<std::wstring> CleanKeys(const std::vector<std::wstring>& keys)
{
    std::vector<std::wstring> clean;
    for (const std::wstring& key : keys) {
        // The first spelling stays: A.lnk, a.lnk, B.lnk becomes A.lnk, B.lnk.
        if (!key.empty() && !Holds(clean, key))
            clean.push_back(key);
    }
    return clean;
}

// Values are read leniently: a failed read of the items gives an empty list rather than an error.
Group ReadGroupKey(const std::wstring& id)
{
    const std::wstring path = GroupKeyPath(id);
    Group group;
    group.id = id;
    group.name = ReadText(path, L"Name");
    group.list = ReadText(path, L"List");
    if (!PlvRegistry::ReadMultiString(path, L"Items", group.items))
        group.items.clear();
    group.prev = ReadText(path, L"Prev");
    group.next = ReadText(path, L"Next");
    group.index = ReadIndex(path, L"Index");
    // Without a stored default the first member stands in. The methods that read a group, change
    // it and write it back then store this choice as a real value.
    if (!PlvRegistry::ReadString(path, L"Default", group.defaultKey))
        group.defaultKey = group.items.empty() ? std::wstring() : group.items.front();
    return group;
}

// Writes an existing group changed; when the write fails, the old values go back as far as
// the registry lets them.
bool Rewrite(const Group& changed, const Group& before)
{
    if (WriteGroup(changed))
        return true;
    (void)WriteGroup(before);
    return false;
}

// TakeFromOtherGroups, and when one of its writes is refused, the groups it had to change are
// written back as they were (as far as the registry lets them); the caller undoes its own write.
bool TakeOrPutBack(const std::vector<std::wstring>& keys, const std::wstring& sparedId)
{
    // This snapshot has to be read before the take, as it is the only record of what the other
    // groups held.
    const std::vector<Group> before = ReadGroups();
    if (TakeFromOtherGroups(keys, sparedId))
        return true;
    for (const Group& group : before) {
        // Picks the groups that list one of the keys, as only those can have been changed. One
        // that was deleted because it ran empty is created again by WriteGroup.
        const bool gaveUp = std::any_of(group.items.begin(), group.items.end(),
                                        [&](const std::wstring& member) { return Holds(keys, member); });
        if (group.id != sparedId && gaveUp)
            (void)WriteGroup(group);
    }
    return false;
}

} // namespace

std::wstring GroupKeyPath(const std::wstring& id)
{
    return std::wstring(GroupsKey) + L"\\" + id;
}

// Sorted by id, so the result does not hang on the order in which the subkeys are listed.
// ApplyGroups and GroupIdByName both let the first match win and depend on this order.
std::vector<Group> ReadGroups()
{
    std::vector<Group> groups;
    for (const std::wstring& id : SubkeyNames(GroupsKey))
        groups.push_back(ReadGroupKey(id));
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return IdLess(a.id, b.id); });
    return groups;
}

// Looks through the groups that exist, so an id without a key gives false, and group is then left
// untouched.
bool ReadGroup(const std::wstring& id, Group& group)
{
    if (!IsKeyId(id))
        return false;
    for (Group& found : ReadGroups()) {
        if (found.id == id) {
            group = std::move(found);
            return true;
        }
    }
    return false;
}

// When several groups have the name, the one first in id order is returned. An empty result means
// none, which GroupAs takes as the sign to create one.
std::wstring GroupIdByName(const std::wstring& name)
{
    for (const Group& group : ReadGroups()) {
        if (SameText(group.name, name))
            return group.id;
    }
    return {};
}

bool WriteGroup(const Group& group)
{
    if (!IsKeyId(group.id))
        return false;
    const std::wstring path = GroupKeyPath(group.id);
    // The chain stops at the first refused write and leaves the earlier values in place. Callers
    // that promise to change nothing on failure have to undo it themselves, as Rewrite and
    // CreateGroup do.
    return CreateKey(path) && SetText(path, L"Name", group.name) && SetText(path, L"List", group.list) &&
           SetList(path, L"Items", group.items) && SetText(path, L"Prev", group.prev) &&
           SetText(path, L"Next", group.next) && SetIndex(path, L"Index", group.index) &&
           SetText(path, L"Default", group.defaultKey);
}

bool DeleteGroup(const std::wstring& id)
{
    // The id becomes part of the path of a whole key tree to delete, so it is checked before the
    // path is built.
    if (!IsKeyId(id))
        return false;
    return DeleteKeyTree(GroupKeyPath(id));
}

// Writes the new group, then takes its members from the others; if either step fails the new key
// is deleted again. id is set only on success, and GroupAs relies on it staying empty otherwise.
bool CreateGroup(const std::wstring& name, const std::wstring& list, const std::vector<std::wstring>& keys,
                 const std::wstring& prev, const std::wstring& next, int32_t index, std::wstring& id)
{
    std::vector<std::wstring> members = CleanKeys(keys);
    if (name.empty() || members.empty())
        return false;
    std::vector<std::wstring> ids;
    for (const Group& group : ReadGroups())
        ids.push_back(group.id);
    Group group;
    // The new id is worked out from the ids in use; an empty one means none could be given.
    group.id = NextId(ids);
    if (group.id.empty())
        return false;
    group.name = name;
    group.list = list;
    group.items = std::move(members);
    group.prev = prev;
    group.next = next;
    group.index = index;
    if (!WriteGroup(group)) {
        // A group without all its values is no group: take the key away again.
        (void)DeleteGroup(group.id);
        return false;
    }
    if (!TakeOrPutBack(group.items, group.id)) {
        (void)DeleteGroup(group.id);
        return false;
    }
    id = group.id;
    return true;
}

// Nothing is written until the name, the id and the resulting members have passed their checks. An
// edit that leaves no members is refused, whereas RemoveFromGroup deletes the group in that case.
bool EditGroup(const std::wstring& id, const std::wstring& name, const std::vector<std::wstring>& keys,
               const std::vector<std::wstring>* opened)
{
    Group before;
    if (name.empty() || !ReadGroup(id, before))
        return false;
    Group group = before;
    group.name = name;
    // With opened, Rebase works from that list, the new keys and the items stored now; without it
    // the new keys simply replace the stored ones. CleanKeys comes last, so both ways end without
    // empty or doubled keys.
    group.items = CleanKeys(opened ? PlvListMerge::Rebase(*opened, keys, before.items, SameText, FoldedKey) : keys);
    if (group.items.empty())
        return false;
    // A default that is no longer a member is dropped before the group is written.
    if (!group.defaultKey.empty() && !Holds(group.items, group.defaultKey))
        group.defaultKey.clear();
    if (!Rewrite(group, before))
        return false;
    if (TakeOrPutBack(group.items, group.id))
        return true;
    (void)WriteGroup(before);
    return false;
}

bool AddToGroup(const std::wstring& id, const std::vector<std::wstring>& keys)
{
    Group before;
    if (!ReadGroup(id, before))
        return false;
    std::vector<std::wstring> added = CleanKeys(keys);
    if (added.empty())
        return false;
    Group group = before;
    // Keys already held keep their place and spelling, new ones go to the end: A, B with b, C
    // added becomes A, B, C.
    for (const std::wstring& key : added) {
        if (!Holds(group.items, key))
            group.items.push_back(key);
    }
    if (!Rewrite(group, before))
        return false;
    // Only the keys asked for are taken from the other groups, not all the members of this one.
    if (TakeOrPutBack(added, group.id))
        return true;
    (void)WriteGroup(before);
    return false;
}

// Adds to the group with this name or creates one where the first chosen row stood. listFolder and
// listKey must mean the same list: the neighbours are read from the one, and ApplyGroups later
// looks for them in the other.
bool GroupAs(const ProgramsTree& tree, const ListItem& listFolder, const std::wstring& listKey,
             const std::wstring& name, const std::vector<std::wstring>& keys, std::wstring* id)
{
    std::vector<std::wstring> chosen = CleanKeys(keys);
    if (chosen.empty() || name.empty())
        return false;
    std::wstring existing = GroupIdByName(name);
    if (!existing.empty()) {
        // id is filled in even when the adding then fails, so callers must go by the return value.
        if (id)
            *id = existing;
        return AddToGroup(existing, chosen);
    }
    std::vector<std::wstring> others;
    int32_t position = -1;
    // The position counts only the rows that stay behind, since the chosen ones leave the list.
    // With rows A, B, C, D and chosen C, A, the place is 1 among B, D, so prev is B and next is D.
    for (const ListItem& row : listFolder.children) {
        std::wstring key = RowKey(tree, row);
        if (position < 0 && SameText(key, chosen.front()))
            position = static_cast<int32_t>(others.size());
        if (!Holds(chosen, key))
            others.push_back(std::move(key));
    }
    std::wstring prev, next;
    int32_t index = 0;
    // When the first chosen key is not a row of this list, the group goes to its head.
    PlaceAt(others, position < 0 ? 0 : position, prev, next, index);
    std::wstring made;
    bool done = CreateGroup(name, listKey, chosen, prev, next, index, made);
    if (id)
        *id = made;
    return done;
}

// A group that loses its last member is deleted. A key that is not a member still leads to a write
// of the unchanged group.
bool RemoveFromGroup(const std::wstring& id, const std::wstring& key)
{
    Group group;
    if (!ReadGroup(id, group))
        return false;
    group.items.erase(std::remove_if(group.items.begin(), group.items.end(),
                                     [&](const std::wstring& member) { return SameText(member, key); }),
                      group.items.end());
    if (SameText(group.defaultKey, key))
        group.defaultKey.clear();
    if (group.items.empty())
        return DeleteGroup(group.id);
    return WriteGroup(group);
}

bool SetGroupDefault(const std::wstring& id, const std::wstring& key)
{
    Group group;
    if (!ReadGroup(id, group))
        return false;
    if (key.empty()) {
        group.defaultKey.clear();
        return WriteGroup(group);
    }
    // The member's own stored spelling becomes the default, not the one passed in. A key that is
    // no member is refused without a write.
    for (const std::wstring& member : group.items) {
        if (SameText(member, key)) {
            group.defaultKey = member;
            return WriteGroup(group);
        }
    }
    return false;
}

// Goes on after a refused write, so a false result can leave some groups changed; TakeOrPutBack
// exists to undo that.
bool TakeFromOtherGroups(const std::vector<std::wstring>& keys, const std::wstring& sparedId)
{
    bool all = true;
    for (Group& group : ReadGroups()) {
        if (group.id == sparedId)
            continue;
        size_t before = group.items.size();
        group.items.erase(std::remove_if(group.items.begin(), group.items.end(),
                                         [&](const std::wstring& member) { return Holds(keys, member); }),
                          group.items.end());
        // A group that lost nothing is not written, so its values cannot suffer from a failed
        // write.
        if (group.items.size() == before)
            continue;
        if (!(group.items.empty() ? DeleteGroup(group.id) : WriteGroup(group)))
            all = false;
    }
    return all;
}

// Only stores the place; ApplyGroups works it out with ResolvePlace when the tree is built. An
// index of -2 makes it ignore both neighbours and sort the group by name.
bool MoveGroup(const std::wstring& id, const std::wstring& prev, const std::wstring& next, int32_t index)
{
    Group group;
    if (!ReadGroup(id, group))
        return false;
    group.prev = prev;
    group.next = next;
    group.index = index;
    return WriteGroup(group);
}

bool MoveInGroup(const std::wstring& id, const std::wstring& key, const std::wstring& prev, const std::wstring& next)
{
    Group group;
    if (!ReadGroup(id, group) || group.items.empty())
        return false;
    auto found = std::find_if(group.items.begin(), group.items.end(),
                              [&](const std::wstring& member) { return SameText(member, key); });
    if (found == group.items.end())
        return false;
    // Copied before the erase destroys it, and put back in its stored spelling.
    std::wstring member = *found;
    group.items.erase(found);
    auto equalTo = [&](const std::wstring& other) {
        return [&other](const std::wstring& m) { return SameText(m, other); };
    };
    // Searched only after the erase, which makes older iterators invalid. In A, B, C, moving A
    // with prev C leaves B, C and gives B, C, A; moving C with only next A gives C, A, B. With
    // neither neighbour found the member goes to the end.
    auto at = group.items.end();
    if (!prev.empty()) {
        auto after = std::find_if(group.items.begin(), group.items.end(), equalTo(prev));
        if (after != group.items.end())
            at = after + 1;
    }
    if (at == group.items.end() && !next.empty())
        at = std::find_if(group.items.begin(), group.items.end(), equalTo(next));
    group.items.insert(at, member);
    return WriteGroup(group);
}

} // namespace PlvArrange
