// Extra items: files and folders from anywhere that the user put into the programs list, one key
// each under Programs\Extra, turned into rows of every tree being built.
#include "programs/Arrange.h"

#include "base/FileReads.h"
#include "programs/ArrangeStore.h"
#include "programs/ProgramsView.h"

#include <windows.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>

namespace PlvArrange {

namespace {

Extra ReadExtraKey(const std::wstring& id)
{
    const std::wstring path = ExtraKeyPath(id);
    Extra extra;
    extra.id = id;
    extra.path = ReadText(path, L"Path");
    extra.list = ReadText(path, L"List");
    extra.prev = ReadText(path, L"Prev");
    extra.next = ReadText(path, L"Next");
    extra.index = ReadIndex(path, L"Index");
    return extra;
}

// A fixed or RAM drive named by letter: only such a path may be read on disk for its icon.
bool IsLocalPath(const std::wstring& path)
{
    if (path.size() < 3 || path[1] != L':' || PathIsUNCW(path.c_str()))
        return false;
    const wchar_t root[] = {path[0], L':', L'\\', 0};
    UINT type = GetDriveTypeW(root);
    return type == DRIVE_FIXED || type == DRIVE_RAMDISK;
}

ListItem* ListOf(const ProgramsTree& tree, ListItem& root, const Extra& extra)
{
    ListItem* list = FindListIn(tree, root, extra.list);
    // An extra whose list is not found goes into the top list, so it stays visible.
    return list ? list : &root;
}

} // namespace

std::wstring ExtraKeyPath(const std::wstring& id)
{
    return std::wstring(ExtraKey) + L"\\" + id;
}

std::vector<Extra> ReadExtras()
{
    std::vector<Extra> extras;
    for (const std::wstring& id : SubkeyNames(ExtraKey)) {
        Extra extra = ReadExtraKey(id);
        // Without a path there is nothing to show or start, so such a key yields no extra.
        if (!extra.path.empty())
            extras.push_back(std::move(extra));
    }
    // ApplyExtras inserts in this order, so the ids and not the registry's enumeration decide
    // which of two extras is placed first.
    std::stable_sort(extras.begin(), extras.end(), [](const Extra& a, const Extra& b) { return IdLess(a.id, b.id); });
    return extras;
}

bool WriteExtra(const Extra& extra)
{
    // The id becomes part of a registry path, so it is checked before any key is created.
    if (!IsKeyId(extra.id))
        return false;
    const std::wstring path = ExtraKeyPath(extra.id);
    // Stops at the first write that fails and leaves the earlier values standing; AddExtra deletes
    // the key in that case.
    return CreateKey(path) && SetText(path, L"Path", extra.path) && SetText(path, L"List", extra.list) &&
           SetText(path, L"Prev", extra.prev) && SetText(path, L"Next", extra.next) &&
           SetIndex(path, L"Index", extra.index);
}

// Adds the paths as a run that keeps its order: each new extra becomes the prev of the one after
// it, while next is the same for all. If the first gets id 5, the second stores extra:5 as its
// prev. On a false return the extras already added stay, and added holds their number.
bool AddExtra(const std::vector<std::wstring>& paths, const std::wstring& list, const std::wstring& prev,
              const std::wstring& next, int32_t index, int* added)
{
    if (added)
        *added = 0;
    std::vector<Extra> extras = ReadExtras();
    std::vector<std::wstring> ids, known;
    for (const Extra& extra : extras) {
        ids.push_back(extra.id);
        known.push_back(extra.path);
    }
    std::wstring nextId = NextId(ids);
    std::wstring place = prev;
    for (const std::wstring& path : paths) {
        // A path that cannot be found is passed over and does not fail the call.
        if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        // Paths added in this loop join the known ones, so a path given twice, even in different
        // case, is added once.
        if (std::any_of(known.begin(), known.end(),
                        [&](const std::wstring& k) { return _wcsicmp(k.c_str(), path.c_str()) == 0; }))
            continue;
        if (nextId.empty())
            return false; // no id is left below the 32-bit limit
        Extra extra{nextId, path, list, place, next, index};
        if (!WriteExtra(extra)) {
            // Half an extra would show in the wrong place: take its key away again.
            (void)DeleteExtra(extra.id);
            return false;
        }
        if (added)
            ++*added;
        known.push_back(path);
        place = L"extra:" + extra.id;
        ids.push_back(extra.id);
        nextId = NextId(ids);
        // Only a real position moves on, 3 then 4; a negative index such as -2 is a mark and is
        // stored unchanged for each path.
        if (index >= 0)
            index++;
    }
    return true;
}

bool MoveExtra(const std::wstring& id, const std::wstring& prev, const std::wstring& next, int32_t index)
{
    if (!IsKeyId(id))
        return false;
    // Starts from the stored record, so the path and the list are kept and only the place changes.
    // An id without a stored extra returns false.
    for (Extra& extra : ReadExtras()) {
        if (extra.id != id)
            continue;
        extra.prev = prev;
        extra.next = next;
        extra.index = index;
        return WriteExtra(extra);
    }
    return false;
}

bool DeleteExtra(const std::wstring& id)
{
    if (!IsKeyId(id))
        return false;
    return DeleteKeyTree(ExtraKeyPath(id));
}

ListItem ExtraEntry(const Extra& extra)
{
    ListItem row;
    row.path = extra.path;
    row.extraId = extra.id;
    DWORD attributes = GetFileAttributesW(extra.path.c_str());
    row.isMissing = attributes == INVALID_FILE_ATTRIBUTES;
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path has
    // to be ruled out first.
    row.isFolder = !row.isMissing && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    row.isShellFolder = row.isFolder;
    // A network, removable or missing path is described from its attributes alone, never read; a local
    // file's icon as the programs list finds one (its source measured, a device name never handed to the
    // shell), its name from the shell, which decodes nothing for it.
    const bool local = !row.isMissing && IsLocalPath(extra.path) && !PlvFileReads::NamesDevice(extra.path);
    const DWORD asAttributes = row.isFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    SHFILEINFOW info = {};
    if (local && SHGetFileInfoW(extra.path.c_str(), asAttributes, &info, sizeof(info), SHGFI_DISPLAYNAME))
        row.name = info.szDisplayName;
    if (local)
        row.iconIndex = ProgramsView::EntryIcon(extra.path);
    // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the attributes passed in,
    // without opening the path. This serves the paths that are not local and also a local file for
    // which EntryIcon gave no icon.
    info = SHFILEINFOW{};
    if (row.iconIndex < 0 &&
        SHGetFileInfoW(extra.path.c_str(), asAttributes, &info, sizeof(info),
                       SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_SMALLICON | SHGFI_USEFILEATTRIBUTES)) {
        row.iconIndex = info.iIcon;
        if (row.name.empty())
            row.name = info.szDisplayName;
    }
    if (row.name.empty()) {
        size_t slash = extra.path.find_last_of(L'\\');
        row.name = slash == std::wstring::npos ? extra.path : extra.path.substr(slash + 1);
    }
    return row;
}

// Works in two passes: extras with index -2 are sorted in by name first, then the others are
// placed by their neighbours, which may be rows from the first pass.
void ApplyExtras(ProgramsTree& tree, ListItem& root)
{
    const std::vector<Extra> extras = ReadExtras();
    for (const Extra& extra : extras) {
        if (extra.index != -2)
            continue;
        ListItem* list = ListOf(tree, root, extra);
        ListItem row = ExtraEntry(extra);
        // Inserts before the first row with a greater name, numbers compared by value: App 9 goes
        // between App 8 and App 10. Group rows are passed over, equal names go after the existing
        // one, and without a greater name the row goes last.
        auto at = std::find_if(list->children.begin(), list->children.end(), [&](const ListItem& child) {
            return !child.IsGroupRow() && StrCmpLogicalW(child.name.c_str(), row.name.c_str()) > 0;
        });
        list->children.insert(at, std::move(row));
    }
    for (const Extra& extra : extras) {
        if (extra.index == -2)
            continue;
        // Looked up again for each extra, because an insertion can move the rows of a list in
        // memory and leave earlier pointers to them stale.
        ListItem* list = ListOf(tree, root, extra);
        std::vector<std::wstring> keys;
        for (const ListItem& child : list->children)
            keys.push_back(RowKey(tree, child));
        // The keys are collected anew each time so that they include the extras just inserted. The
        // position is used as an offset, so it has to lie between 0 and the number of children.
        int32_t position = ResolvePlace(keys, extra.prev, extra.next, extra.index);
        list->children.insert(list->children.begin() + position, ExtraEntry(extra));
    }
}

} // namespace PlvArrange
