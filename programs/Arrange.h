#pragma once
// The user's arrangement of the programs tree: groups, extra items, the user's order and the
// group order, applied in this order to every tree being built. The stores live in the registry
// under Programs and are read without a lock: the building thread reads while the UI thread
// writes, and every write starts another build through the watcher.
#include "programs/items/ListItem.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PlvArrange {

// ---- Groups -------------------------------------------------------------------------------

struct Group {
    std::wstring id; // decimal; the name of its key
    std::wstring name;
    std::wstring list; // list key of the list that holds the row; empty: the top list
    std::vector<std::wstring> items;
    std::wstring prev;
    std::wstring next;
    int32_t index = -1; // -1 none, -2 natural place
    std::wstring defaultKey;
};

std::vector<Group> ReadGroups();
bool ReadGroup(const std::wstring& id, Group& group);
std::wstring GroupIdByName(const std::wstring& name);
std::wstring GroupKeyPath(const std::wstring& id);
// Every writer refuses an id that is empty or holds a backslash: such a path names the parent
// key or a key that is no group.
bool WriteGroup(const Group& group);
bool DeleteGroup(const std::wstring& id);
bool CreateGroup(const std::wstring& name, const std::wstring& list, const std::vector<std::wstring>& keys,
                 const std::wstring& prev, const std::wstring& next, int32_t index, std::wstring& id);
// opened, when given, holds the members as the editor read them: the change from them to keys is
// made on the members stored now, so that what another running copy changed meanwhile stays.
bool EditGroup(const std::wstring& id, const std::wstring& name, const std::vector<std::wstring>& keys,
               const std::vector<std::wstring>* opened = nullptr);
bool AddToGroup(const std::wstring& id, const std::vector<std::wstring>& keys);
bool GroupAs(const ProgramsTree& tree, const ListItem& listFolder, const std::wstring& listKey,
             const std::wstring& name, const std::vector<std::wstring>& keys, std::wstring* id);
bool RemoveFromGroup(const std::wstring& id, const std::wstring& key);
bool SetGroupDefault(const std::wstring& id, const std::wstring& key);
bool TakeFromOtherGroups(const std::vector<std::wstring>& keys, const std::wstring& sparedId);
bool MoveGroup(const std::wstring& id, const std::wstring& prev, const std::wstring& next, int32_t index);
bool MoveInGroup(const std::wstring& id, const std::wstring& key, const std::wstring& prev, const std::wstring& next);

// "group:<id>", "extra:<id>" or the row's item key.
std::wstring RowKey(const ProgramsTree& tree, const ListItem& row);
// The folder whose children form the list of that key: the root (or the folder) for an empty
// key; null when no folder has it. Group rows are never lists.
ListItem* FindList(ProgramsTree& tree, const std::wstring& listKey);
ListItem* FindListIn(const ProgramsTree& tree, ListItem& folder, const std::wstring& listKey);

// A number as the C library reads one from text (white space, sign, digits, the rest ignored;
// no digits read 0), limited to the 32-bit range instead of overflowing.
int32_t ReadNumber(const std::wstring& text);

// A test seam under every write and delete of these stores: when set, a change for which it
// returns true is refused as the registry refuses one (Wine enforces no key security). The
// value name is empty for the delete of a whole key.
using RefuseWrite = bool (*)(const std::wstring& subKey, const std::wstring& valueName);
void SetRefuseWrite(RefuseWrite refuse);

// ---- Group rows in the tree -----------------------------------------------------------------

using KeyMap = std::map<std::wstring, const ListItem*>; // lower-cased item key -> entry
using KeySet = std::set<std::wstring>;                  // lower-cased item keys

void ApplyGroups(ProgramsTree& tree);
void MapKeysToEntries(const ProgramsTree& tree, const ListItem& folder, KeyMap& map);
void RemoveGroupedEntries(const ProgramsTree& tree, ListItem& folder, const KeySet& taken);
bool KeyInSet(const KeySet& taken, const ProgramsTree& tree, const ListItem& entry);

// ---- Places, group order and leading rows -------------------------------------------------

void PlaceAt(const std::vector<std::wstring>& keys, int32_t position, std::wstring& prev, std::wstring& next,
             int32_t& index);
int32_t ResolvePlace(const std::vector<std::wstring>& keys, const std::wstring& prev, const std::wstring& next,
                     int32_t index);
std::vector<std::wstring> ReadGroupOrder(const std::wstring& listKey);
bool WriteGroupOrder(const std::wstring& listKey, const std::vector<std::wstring>& tokens);
void ApplyGroupOrder(ProgramsTree& tree);
void PutLeadingRows(ProgramsTree& tree, const std::wstring& listKey);

// ---- Extra items ----------------------------------------------------------------------------

struct Extra {
    std::wstring id;
    std::wstring path;
    std::wstring list;
    std::wstring prev;
    std::wstring next;
    int32_t index = -1;
};

std::vector<Extra> ReadExtras();
bool WriteExtra(const Extra& extra);
bool AddExtra(const std::vector<std::wstring>& paths, const std::wstring& list, const std::wstring& prev,
              const std::wstring& next, int32_t index, int* added);
bool MoveExtra(const std::wstring& id, const std::wstring& prev, const std::wstring& next, int32_t index);
bool DeleteExtra(const std::wstring& id);
std::wstring ExtraKeyPath(const std::wstring& id);
ListItem ExtraEntry(const Extra& extra);
void ApplyExtras(ProgramsTree& tree, ListItem& root);

// ---- The user's order -----------------------------------------------------------------------

struct OrderLine {
    std::wstring key;
    std::wstring list;
    std::wstring prev;
    std::wstring next;
    int32_t index = 0;
};

std::vector<OrderLine> ReadOrder();
bool WriteOrder(const std::vector<OrderLine>& lines);
bool DeleteOrder();
bool PlaceInOrder(const std::wstring& key, const std::wstring& list, const std::wstring& prev,
                  const std::wstring& next, int32_t index);
bool ClearListOrder(const std::wstring& list);
bool ReplaceListOrder(const std::wstring& list, const std::vector<OrderLine>& lines);
void ApplyOrder(ProgramsTree& tree, ListItem& root);

// The undo of the last row move: UI thread only, never stored.
void KeepOrderForUndo(const std::vector<OrderLine>& lines);
bool CanUndoOrderMove();
void ForgetOrderUndo();
bool UndoOrderMove();

} // namespace PlvArrange
