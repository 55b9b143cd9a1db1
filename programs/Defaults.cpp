/*
 * Works out which program a folder of the programs list starts, and changes that choice in the
 * registry. Stored folder and item keys are read, resolved to full paths, and then followed in
 * AllDefaults by automatic picks found by walking the tree. Changes run through a Change object,
 * which remembers each value before touching it and puts the values back when it is destroyed
 * without Commit, so an operation commits only after its last step succeeded. The uninstaller
 * checks behind the automatic picks share one process-wide cache under a lock, because several
 * threads build lists.
 */
#include "programs/Defaults.h"

#include "base/FileReads.h"
#include "base/Sync.h"
#include "base/Text.h"
#include "programs/ScanCache.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace PlvDefaults {

namespace {

RefuseChange refuseChange = nullptr;

// The verdict holds only for the size and write time stored beside it; IsUninstaller reads the
// shortcut again as soon as either differs.
struct KnownShortcut {
    uint64_t size = 0;
    uint64_t written = 0;
    bool uninstaller = false;
};
// Never destroyed: the programs watcher, let go at the menu's close, may still look while the
// process ends.
struct Uninstallers {
    // Guards byPath. IsUninstaller holds it for the lookup and for the store, but not while a
    // shortcut is read, so a slow file does not keep other threads waiting.
    PlvSync::Lock lock;
    std::unordered_map<std::wstring, KnownShortcut> byPath; // lower-cased
};
Uninstallers& KnownUninstallers()
{
    // A local static is initialised once even when two threads arrive together, so both get the
    // same map.
    static Uninstallers* const known = new Uninstallers;
    return *known;
}

bool Refused(const wchar_t* subKey, const std::wstring& name)
{
    // Without a hook nothing is refused. Set and Delete ask here but Undo does not, so the earlier
    // steps can still be put back while the hook is refusing.
    return refuseChange && refuseChange(subKey, name);
}

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// The folder keys that enclose a key, parent first: the prefix before each backslash, from the
// last backslash backwards.
std::vector<std::wstring> EnclosingKeys(const std::wstring& key)
{
    std::vector<std::wstring> keys;
    // For a\b\c this gives a\b and then a; a key without a backslash gives nothing. The test at >
    // 0 stops at a leading backslash, where at - 1 would wrap round and start the search again
    // from the end.
    for (size_t at = key.find_last_of(L'\\'); at != std::wstring::npos && at > 0;
         at = key.find_last_of(L'\\', at - 1))
        keys.push_back(key.substr(0, at));
    return keys;
}

std::wstring TextOf(const BYTE* data, DWORD bytes)
{
    // String data in the registry may come with or without its terminator, so the nulls at the end
    // are stripped: 8 bytes holding abc and a null give three characters. An odd last byte is
    // dropped by the division.
    std::wstring text(reinterpret_cast<const wchar_t*>(data), bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// Every value of a key with its type and data, in enumeration order; the walk ends at the first
// value that cannot be read.
struct RawValue {
    std::wstring name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

std::vector<RawValue> EnumerateValues(const wchar_t* subKey)
{
    std::vector<RawValue> values;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD index = 0;; index++) {
        wchar_t name[1024];
        // Both sizes are capacity on the way in and length on the way out, so they have to be set
        // afresh for each value; otherwise a short value would leave too little room for the next.
        DWORD nameLength = 1024;
        BYTE data[4096];
        DWORD dataSize = sizeof(data);
        DWORD type = 0;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        values.push_back(RawValue{std::wstring(name, nameLength), type, std::vector<BYTE>(data, data + dataSize)});
    }
    RegCloseKey(key);
    return values;
}

// The registry changes of one operation, each with what stood there before, so that a refused
// step can put the earlier ones back.
class Change {
public:
    // Runs on every way out, so an operation that returns early after a failed step is rolled back
    // without code of its own.
    ~Change()
    {
        if (!committed_)
            Undo();
    }
    bool SetText(const wchar_t* subKey, const std::wstring& name, const std::wstring& text)
    {
        // The size counts the terminating null: three characters are stored as 8 bytes.
        return Set(subKey, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    bool SetDword(const wchar_t* subKey, const std::wstring& name, DWORD value)
    {
        return Set(subKey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    // A value that is already gone counts as deleted.
    bool Delete(const wchar_t* subKey, const std::wstring& name)
    {
        // Remembered before anything can fail. A refused step is therefore in the list too, and
        // undoing it merely writes back what is still there.
        Remember(subKey, name);
        if (Refused(subKey, name))
            return false;
        HKEY key = nullptr;
        LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_SET_VALUE, &key);
        if (opened == ERROR_FILE_NOT_FOUND)
            return true;
        if (opened != ERROR_SUCCESS)
            return false;
        LONG result = RegDeleteValueW(key, name.c_str());
        RegCloseKey(key);
        return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
    }
    // The writes have already reached the registry; this only keeps the destructor from undoing
    // them. A step made after it would not be rolled back.
    void Commit() { committed_ = true; }

private:
    struct Before {
        // A bare pointer, so the text has to outlive the Change; the callers here pass the
        // constants DefaultsKey and NoAutoDefaultKey.
        const wchar_t* subKey;
        std::wstring name;
        bool existed = false;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };
    bool Set(const wchar_t* subKey, const std::wstring& name, DWORD type, const BYTE* data, DWORD size)
    {
        Remember(subKey, name);
        if (Refused(subKey, name))
            return false;
        HKEY key = nullptr;
        // Opens the key, or creates it when the first value is stored.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, subKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return false;
        LONG result = RegSetValueExW(key, name.c_str(), 0, type, data, size);
        RegCloseKey(key);
        return result == ERROR_SUCCESS;
    }
    void Remember(const wchar_t* subKey, const std::wstring& name)
    {
        Before before{subKey, name};
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, subKey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
            DWORD size = 0;
            // The first query asks for type and size alone, so that data of any length can be
            // kept, and the second one fills the buffer.
            if (RegQueryValueExW(key, name.c_str(), nullptr, &before.type, nullptr, &size) == ERROR_SUCCESS) {
                before.data.resize(size);
                before.existed = RegQueryValueExW(key, name.c_str(), nullptr, &before.type,
                                                  before.data.empty() ? nullptr : before.data.data(),
                                                  &size) == ERROR_SUCCESS;
                // Cut to what the second query returned, in case the value became shorter between
                // the two.
                before.data.resize(size);
            }
            RegCloseKey(key);
        }
        steps_.push_back(std::move(before));
    }
    void Undo()
    {
        // Newest first, so that the oldest state wins when one value was changed twice: for a
        // value that went from A to B to C the steps hold A and B, and going backwards writes B
        // and then A.
        for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CURRENT_USER, step->subKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
                continue;
            if (step->existed)
                RegSetValueExW(key, step->name.c_str(), 0, step->type, step->data.empty() ? nullptr : step->data.data(),
                               static_cast<DWORD>(step->data.size()));
            else
                RegDeleteValueW(key, step->name.c_str());
            RegCloseKey(key);
        }
    }
    std::vector<Before> steps_;
    bool committed_ = false;
};

// Looks for the item key in the data, not in the value names, and so removes the default from the
// parent folder and from each outer folder that stores it. On a refusal it returns at once and
// leaves the rollback to the caller's Change.
bool DeleteMatching(Change& change, const std::wstring& key)
{
    // The values were copied out beforehand, so deleting here does not shift the indexes of a
    // running enumeration.
    for (const RawValue& value : EnumerateValues(DefaultsKey)) {
        if (value.type == REG_SZ && SameKey(TextOf(value.data.data(), static_cast<DWORD>(value.data.size())), key) &&
            !change.Delete(DefaultsKey, value.name))
            return false;
    }
    return true;
}

bool WriteDefault(Change& change, const std::wstring& key)
{
    // An item without a backslash lies in the top list and has no folder that could store it.
    if (key.empty() || key.find(L'\\') == std::wstring::npos)
        return false;
    // For a\b\c.lnk both a\b and a receive a\b\c.lnk, replacing whatever default they had.
    for (const std::wstring& folder : EnclosingKeys(key)) {
        if (!change.SetText(DefaultsKey, folder, key))
            return false;
    }
    return true;
}

std::wstring KeyOf(const ProgramsTree& tree, const std::wstring& path)
{
    return ItemKey(path, tree.userRoot, tree.commonRoot);
}

} // namespace

void SetRefuseChange(RefuseChange refuse)
{
    refuseChange = refuse;
}

std::wstring ParentKey(const std::wstring& key)
{
    size_t at = key.find_last_of(L'\\');
    return at == std::wstring::npos ? std::wstring() : key.substr(0, at);
}

DefaultsList ReadDefaults()
{
    DefaultsList pairs;
    for (const RawValue& value : EnumerateValues(DefaultsKey)) {
        if (value.type == REG_SZ)
            pairs.emplace_back(value.name, TextOf(value.data.data(), static_cast<DWORD>(value.data.size())));
    }
    return pairs;
}

std::wstring ReadDefault(const std::wstring& folderKey)
{
    // An empty name would make the query read the key's unnamed value instead of a folder's.
    if (folderKey.empty())
        return {};
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, DefaultsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return {};
    // The same data limit as in EnumerateValues; a longer value makes the query fail and reads as
    // no default.
    BYTE data[4096];
    DWORD size = sizeof(data), type = 0;
    LONG result = RegQueryValueExW(key, folderKey.c_str(), nullptr, &type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return {};
    return TextOf(data, size);
}

std::wstring DefaultFor(const DefaultsList& list, const std::wstring& folderKey)
{
    if (folderKey.empty())
        return {};
    // The first match wins. AllDefaults puts the explicit pairs in front, so a stored choice is
    // found before an automatic one.
    for (const Pair& pair : list) {
        if (SameKey(pair.first, folderKey))
            return pair.second;
    }
    return {};
}

DefaultsList ExplicitDefaults(const std::wstring& userRoot, const std::wstring& commonRoot)
{
    DefaultsList result;
    for (const Pair& pair : ReadDefaults()) {
        // A pair that does not resolve is left out of the list but stays in the registry, so it
        // counts again once its file is back. Until then AllDefaults may give the folder an
        // automatic pick.
        std::wstring path = ResolveKey(pair.second, userRoot, commonRoot);
        if (!path.empty())
            result.emplace_back(pair.first, path);
    }
    return result;
}

DefaultsList AllDefaults(const ProgramsTree& tree)
{
    DefaultsList list = ExplicitDefaults(tree.userRoot, tree.commonRoot);
    AutoContext context;
    context.tree = &tree;
    // Has to be taken before the walk: AddAutomaticDefaults appends to this same list, and the
    // count marks where the explicit pairs end.
    context.explicitCount = list.size();
    context.list = &list;
    for (const RawValue& value : EnumerateValues(NoAutoDefaultKey)) {
        // The size is tested before the data is read as a DWORD, so a shorter value is never read
        // past its end. As in NoAutoDefaultSet, a stored 0 does not block.
        if (value.type == REG_DWORD && value.data.size() == sizeof(DWORD) &&
            *reinterpret_cast<const DWORD*>(value.data.data()) != 0)
            context.blocked.push_back(value.name);
    }
    AddAutomaticDefaults(tree.root, context);
    return list;
}

// Gives defaults to the folders below the one passed in, not to that folder itself, so the root of
// the tree gets none. It goes deeper only where a folder has no automatic pick; one that has a
// pick holds only files, so there is nothing below it to visit.
void AddAutomaticDefaults(const ListItem& folder, AutoContext& context)
{
    for (const ListItem& child : folder.children) {
        if (!child.isFolder)
            continue;
        const ListItem* automatic = AutomaticDefaultOf(child);
        if (!automatic) {
            AddAutomaticDefaults(child, context);
            continue;
        }
        std::wstring key = KeyOf(*context.tree, child.path);
        if (key.empty())
            continue;
        bool explicitOne = false;
        for (size_t i = 0; i < context.explicitCount && i < context.list->size(); i++)
            explicitOne = explicitOne || SameKey((*context.list)[i].first, key);
        bool blocked = std::any_of(context.blocked.begin(), context.blocked.end(),
                                   [&](const std::wstring& name) { return SameKey(name, key); });
        if (!explicitOne && !blocked)
            context.list->emplace_back(key, automatic->path);
    }
}

// A folder with App and Uninstall App yields App; one with two programs, or with uninstallers
// alone, yields null. The result points into folder.children and is valid only while that list is
// unchanged.
const ListItem* AutomaticDefaultOf(const ListItem& folder)
{
    if (folder.children.empty())
        return nullptr;
    // Checked for all children first, so that no shortcut is read from disk for a folder that a
    // subfolder rules out anyway.
    for (const ListItem& child : folder.children) {
        if (child.isFolder)
            return nullptr;
    }
    const ListItem* program = nullptr;
    for (const ListItem& child : folder.children) {
        if (IsUninstaller(child))
            continue;
        if (program)
            return nullptr; // a second program: no automatic choice
        program = &child;
    }
    return program;
}

bool IsUninstallerName(const std::wstring& name)
{
    return Lower(name).find(L"uninstall") != std::wstring::npos;
}

bool IsUninstallerShortcut(const PlvShell::ShortcutInfo& shortcut)
{
    if (!shortcut.ok)
        return false;
    const std::wstring& target = shortcut.target;
    size_t slash = target.find_last_of(L"\\/");
    std::wstring file = Lower(slash == std::wstring::npos ? target : target.substr(slash + 1));
    // Matches unins000.exe as well as uninstall.exe. Only the file name is compared, so a folder
    // called uninstall in the target's path does not count.
    if (file.size() >= 5 && file.compare(0, 5, L"unins") == 0)
        return true;
    if (file != L"msiexec.exe" && file != L"msiexec")
        return false;
    // The blank in front lets a switch at the very start match. The words have no blank after
    // them, so /x followed directly by a product code is found too, while a plain /i is not.
    std::wstring arguments = L" " + Lower(shortcut.arguments) + L" ";
    for (const wchar_t* word : {L" /x", L" -x", L" /uninstall", L" -uninstall"}) {
        if (arguments.find(word) != std::wstring::npos)
            return true;
    }
    return false;
}

bool IsUninstaller(const ListItem& entry)
{
    // The name rule comes first because it needs no disk access.
    if (IsUninstallerName(entry.name))
        return true;
    if (entry.path.empty())
        return false;
    // Every folder of the tree is looked through on each new tree, on the watcher's thread first
    // and then on the lists': a shortcut is read once for each size and last-write time it has. The
    // look goes through the bounded reader, by the path that reaches the file itself: one that does
    // not answer is no uninstaller, and holds no list.
    struct Look {
        bool got = false;
        WIN32_FILE_ATTRIBUTE_DATA data = {};
    };
    // The callback holds a share of this and its own copy of the path, so it uses nothing on this
    // stack even if it is still running after Run has returned.
    auto look = std::make_shared<Look>();
    const std::wstring path = entry.path;
    if (!PlvFileReads::Run(path, [path, look] {
            look->got = GetFileAttributesExW(PlvFileReads::ReadablePath(path).c_str(), GetFileExInfoStandard,
                                             &look->data) != FALSE;
        }) ||
        !look->got)
        return false;
    const WIN32_FILE_ATTRIBUTE_DATA& data = look->data;
    const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    const uint64_t written =
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    const std::wstring key = Lower(entry.path);
    Uninstallers& uninstallers = KnownUninstallers();
    {
        std::lock_guard<PlvSync::Lock> hold(uninstallers.lock);
        auto known = uninstallers.byPath.find(key);
        if (known != uninstallers.byPath.end() && known->second.size == size && known->second.written == written)
            return known->second.uninstaller;
    }
    // Done without the lock, so two threads may read the same shortcut at once; each then stores
    // its verdict, and the later one stands.
    bool uninstaller = IsUninstallerShortcut(ProgramsView::ReadShortcutQuickly(entry.path));
    std::lock_guard<PlvSync::Lock> hold(uninstallers.lock);
    // Replaces an entry with an older size or time, so the map holds one entry for each path.
    uninstallers.byPath[key] = {size, written, uninstaller};
    return uninstaller;
}

bool NoAutoDefaultSet(const std::wstring& folderKey)
{
    if (folderKey.empty())
        return false;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, NoAutoDefaultKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD value = 0, size = sizeof(value), type = 0;
    LONG result = RegQueryValueExW(key, folderKey.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A failed query, another type or another size all count as not set, which leaves the
    // automatic default on.
    return result == ERROR_SUCCESS && type == REG_DWORD && size == sizeof(value) && value != 0;
}

const ListItem* FindFolder(const ProgramsTree& tree, const ListItem& folder, const std::wstring& key)
{
    for (const ListItem& child : folder.children) {
        if (!child.isFolder)
            continue;
        std::wstring childKey = KeyOf(tree, child.path);
        if (!childKey.empty() && SameKey(childKey, key))
            return &child;
        // The character after the prefix decides whether the child encloses the key: a\b leads to
        // a\b\c but not to a\bc, where a c follows instead of a backslash. Once an enclosing child
        // is found its answer is final, and its siblings are not searched.
        if (!childKey.empty() && childKey.size() < key.size() && PlvText::StartsWithNoCase(key, childKey) &&
            (key[childKey.size()] == L'\\' || childKey.back() == L'\\'))
            return FindFolder(tree, child, key);
    }
    return nullptr;
}

bool FolderHasDefault(const ProgramsTree& tree, const DefaultsList& list, const std::wstring& key)
{
    // A folder in the top list answers false even when it has a default: no folder encloses it
    // that could take the default over, and ToggleDefault turns such a key away as well.
    if (key.find(L'\\') == std::wstring::npos || !FindFolder(tree, tree.root, key))
        return false;
    return !DefaultFor(list, key).empty();
}

bool IsDefaultInFolder(const ProgramsTree& tree, const DefaultsList& list, const std::wstring& key)
{
    if (key.empty() || key.find(L'\\') == std::wstring::npos)
        return false;
    // The list must hold full paths, as AllDefaults returns them, because the parent's default is
    // turned back into an item key below.
    std::wstring parentDefault = DefaultFor(list, ParentKey(key));
    if (FindFolder(tree, tree.root, key)) {
        std::wstring own = DefaultFor(list, key);
        // A folder counts as its parent's default when both start the same program, so two paths
        // are compared here and not two keys.
        return !own.empty() && SameKey(own, parentDefault);
    }
    return !parentDefault.empty() && SameKey(KeyOf(tree, parentDefault), key);
}

bool IsExplicitDefault(const std::wstring& key)
{
    if (key.find(L'\\') == std::wstring::npos)
        return false;
    // Asks the registry itself, not a list, so a program that is a default only by the automatic
    // rule answers false.
    return SameKey(ReadDefault(ParentKey(key)), key);
}

bool SetDefault(const std::wstring& key)
{
    Change change;
    if (!WriteDefault(change, key))
        return false;
    change.Commit();
    return true;
}

bool ClearDefaultsFor(const std::wstring& key)
{
    // Nothing to clear is a success; going on would compare the stored texts with an empty key.
    if (key.empty())
        return true;
    Change change;
    if (!DeleteMatching(change, key))
        return false;
    change.Commit();
    return true;
}

bool ToggleDefault(const ProgramsTree& tree, const DefaultsList& list, const std::wstring& key)
{
    if (key.empty() || key.find(L'\\') == std::wstring::npos)
        return false;
    Change change;
    // The direction comes from the list passed in, so that list should reflect the store as it is
    // now.
    bool on = IsDefaultInFolder(tree, list, key);
    if (FindFolder(tree, tree.root, key)) {
        // A folder inside a folder: its default becomes, or stops being, the enclosing folders'.
        std::wstring path = DefaultFor(list, key);
        std::wstring itemKey = path.empty() ? std::wstring() : KeyOf(tree, path);
        if (itemKey.empty())
            return false;
        // The folder itself is not among its enclosing keys, so its own default stays. For a\b
        // starting a\b\c.lnk only a is written.
        for (const std::wstring& folder : EnclosingKeys(key)) {
            bool done = true;
            if (!on)
                done = change.SetText(DefaultsKey, folder, itemKey);
            else if (SameKey(ReadDefault(folder), itemKey))
                done = change.Delete(DefaultsKey, folder);
            if (!done)
                return false;
        }
        change.Commit();
        return true;
    }
    std::wstring parent = ParentKey(key);
    const ListItem* parentFolder = FindFolder(tree, tree.root, parent);
    const ListItem* automatic = parentFolder ? AutomaticDefaultOf(*parentFolder) : nullptr;
    // True for the program the automatic rule would pick, whether or not NoAutoDefault blocks it
    // at the moment.
    bool isAutomatic = automatic && SameKey(KeyOf(tree, automatic->path), key);
    bool done;
    if (on) {
        // Deleting the stored pairs is not enough for the automatic pick, which the next
        // AllDefaults would add again; the NoAutoDefault value keeps it off.
        done = DeleteMatching(change, key) && (!isAutomatic || change.SetDword(NoAutoDefaultKey, parent, 1));
    } else if (isAutomatic && NoAutoDefaultSet(parent)) {
        // Lifting the block is enough to bring the automatic pick back. No explicit pair is
        // written, so the outer folders are left alone.
        done = change.Delete(NoAutoDefaultKey, parent);
    } else {
        done = WriteDefault(change, key);
    }
    if (!done)
        return false;
    change.Commit();
    return true;
}

} // namespace PlvDefaults
