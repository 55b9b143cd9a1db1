/*
 * Keeps the user's changes to the programs tree, which are hidden items, shown names and folders
 * that list their subfolders first, and applies them to a built tree. Each kind is one
 * multi-string value under ProgramsKey. A change to a single entry reads the value with
 * ReadListForChange, edits the list and writes it back whole through WriteList; it gives up when
 * the read fails, so an unreadable list is not replaced by a nearly empty one. Plain readers take
 * a failed read as an empty list. ApplyToTree handles names and hidden items, and
 * ApplyFoldersFirst reorders children separately.
 */
#include "programs/Custom.h"

#include "base/Registry.h"
#include "programs/ItemKeys.h"

#include <windows.h>

#include <algorithm>

namespace PlvCustom {

namespace {

const wchar_t* const HiddenValue = L"Hidden";
const wchar_t* const NamesValue = L"Names";
const wchar_t* const FoldersFirstValue = L"FoldersFirst";

std::wstring Lower(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// True with an empty list means that the value is absent or of another type, so a change may start
// from nothing. After a failed read the size query tells this apart from other errors, such as
// denied access, which return false and stop the change.
bool RegistryListReader(const wchar_t* valueName, std::vector<std::wstring>& items)
{
    if (PlvRegistry::ReadMultiString(ProgramsKey(), valueName, items))
        return true;
    items.clear();
    DWORD bytes = 0;
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, ProgramsKey(), valueName, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes);
    return status == ERROR_FILE_NOT_FOUND || status == ERROR_UNSUPPORTED_TYPE;
}

ListReader listReader = RegistryListReader;

RefuseListWrite refuseListWrite = nullptr;

bool WriteList(const wchar_t* valueName, const std::vector<std::wstring>& items)
{
    if (refuseListWrite && refuseListWrite(valueName))
        return false;
    return PlvRegistry::WriteMultiString(ProgramsKey(), valueName, items);
}

// A Names string is used only when its first tab is neither its first nor its last character.
bool SplitName(const std::wstring& line, NamePair& pair)
{
    size_t tab = line.find(L'\t');
    if (tab == std::wstring::npos || tab == 0 || tab + 1 == line.size())
        return false;
    pair.first = line.substr(0, tab);
    pair.second = line.substr(tab + 1);
    return true;
}

std::vector<NamePair> NamesOf(const std::vector<std::wstring>& lines)
{
    std::vector<NamePair> pairs;
    for (const std::wstring& line : lines) {
        NamePair pair;
        if (SplitName(line, pair))
            pairs.push_back(std::move(pair));
    }
    return pairs;
}

// An empty key stands for the root, but an empty string would end a multi-string value, so the
// root is listed as a dot.
std::wstring FolderListKey(const std::wstring& folderKey)
{
    return folderKey.empty() ? std::wstring(L".") : folderKey;
}

// The stable partition keeps the order within both halves: file a, folder F, file b, folder G
// become F, G, a, b. The recursion also enters folders that are not listed, as a listed one may
// lie below them.
void FoldersFirstIn(ListItem& folder, const std::wstring& lowerKey, const ProgramsTree& tree,
                    const std::unordered_set<std::wstring>& listed)
{
    if (listed.count(lowerKey))
        std::stable_partition(folder.children.begin(), folder.children.end(),
                              [](const ListItem& child) { return child.isFolder; });
    for (ListItem& child : folder.children) {
        if (!child.isFolder)
            continue;
        FoldersFirstIn(child, Lower(PlvDefaults::ItemKey(child.path, tree.userRoot, tree.commonRoot)), tree, listed);
    }
}

} // namespace

const wchar_t* ProgramsKey()
{
    return L"Software\\TAVIK\\Pilvandor\\Programs";
}

std::vector<std::wstring> ReadProgramsList(const wchar_t* valueName)
{
    std::vector<std::wstring> items;
    if (!PlvRegistry::ReadMultiString(ProgramsKey(), valueName, items))
        items.clear();
    return items;
}

bool ReadListForChange(const wchar_t* valueName, std::vector<std::wstring>& items)
{
    items.clear();
    if (listReader(valueName, items))
        return true;
    items.clear();
    return false;
}

ListReader SetListReader(ListReader reader)
{
    ListReader previous = listReader;
    listReader = reader ? reader : RegistryListReader;
    return previous;
}

void SetRefuseListWrite(RefuseListWrite refuse)
{
    refuseListWrite = refuse;
}

std::vector<std::wstring> ReadHidden()
{
    return ReadProgramsList(HiddenValue);
}

bool Hide(const std::wstring& key)
{
    if (key.empty())
        return false;
    std::vector<std::wstring> hidden;
    if (!ReadListForChange(HiddenValue, hidden))
        return false;
    for (const std::wstring& listed : hidden) {
        if (PlvDefaults::SameKey(listed, key))
            return true;
    }
    hidden.push_back(key);
    return WriteList(HiddenValue, hidden);
}

bool Unhide(const std::wstring& key)
{
    std::vector<std::wstring> hidden;
    if (!ReadListForChange(HiddenValue, hidden))
        return false;
    std::erase_if(hidden, [&](const std::wstring& listed) { return PlvDefaults::SameKey(listed, key); });
    return WriteList(HiddenValue, hidden);
}

bool UnhideAll()
{
    return WriteList(HiddenValue, {});
}

std::vector<NamePair> ReadNames()
{
    return NamesOf(ReadProgramsList(NamesValue));
}

std::wstring ShownNameFor(const std::wstring& key)
{
    for (const NamePair& pair : ReadNames()) {
        if (PlvDefaults::SameKey(pair.first, key))
            return pair.second;
    }
    return {};
}

bool SetShownName(const std::wstring& key, const std::wstring& name)
{
    // A tab inside the key would move the split point and give another key on the next read.
    if (key.empty() || key.find(L'\t') != std::wstring::npos)
        return false;
    std::vector<std::wstring> lines;
    if (!ReadListForChange(NamesValue, lines))
        return false;
    // The list is rebuilt from the lines that split into a key and a name, so unusable lines
    // disappear with the next change. Pairs with this key are left out, and an empty name adds
    // none, which is how RestoreName works.
    std::vector<std::wstring> kept;
    for (const NamePair& pair : NamesOf(lines)) {
        if (!PlvDefaults::SameKey(pair.first, key))
            kept.push_back(pair.first + L"\t" + pair.second);
    }
    if (!name.empty())
        kept.push_back(key + L"\t" + name);
    return WriteList(NamesValue, kept);
}

bool RestoreName(const std::wstring& key)
{
    return SetShownName(key, {});
}

std::wstring ParentKey(const std::wstring& key)
{
    size_t slash = key.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : key.substr(0, slash);
}

// Being listed means folders first, so a folder without an entry gives the default, sorted by
// name, and so does a list that cannot be read.
bool SortedByName(const std::wstring& folderKey)
{
    std::wstring key = FolderListKey(folderKey);
    for (const std::wstring& listed : ReadProgramsList(FoldersFirstValue)) {
        if (PlvDefaults::SameKey(listed, key))
            return false;
    }
    return true;
}

bool SetFoldersFirst(const std::wstring& folderKey, bool sortedByName)
{
    std::wstring key = FolderListKey(folderKey);
    std::vector<std::wstring> listed;
    if (!ReadListForChange(FoldersFirstValue, listed))
        return false;
    // The key is removed in both cases and added back only when folders come first, so it stands
    // in the list once at most.
    std::erase_if(listed, [&](const std::wstring& item) { return PlvDefaults::SameKey(item, key); });
    if (!sortedByName)
        listed.push_back(key);
    return WriteList(FoldersFirstValue, listed);
}

void ApplyToTree(ProgramsTree& tree)
{
    std::unordered_map<std::wstring, std::wstring> names;
    for (const NamePair& pair : ReadNames())
        names[Lower(pair.first)] = pair.second;
    std::unordered_set<std::wstring> hidden;
    for (const std::wstring& key : ReadHidden())
        hidden.insert(Lower(key));
    // Reset before the test below, so that hidden entries of an earlier run do not remain when
    // nothing is hidden any more.
    tree.hidden = ListItem();
    tree.hidden.isFolder = true;
    if (!names.empty() || !hidden.empty())
        ApplyToFolder(tree.root, tree, names, hidden);
}

void ApplyToFolder(ListItem& folder, ProgramsTree& tree, const std::unordered_map<std::wstring, std::wstring>& names,
                   const std::unordered_set<std::wstring>& hidden)
{
    for (size_t i = 0; i < folder.children.size();) {
        ListItem& child = folder.children[i];
        std::wstring key = Lower(PlvDefaults::ItemKey(child.path, tree.userRoot, tree.commonRoot));
        if (!key.empty()) {
            auto named = names.find(key);
            if (named != names.end())
                child.name = named->second;
        }
        // The recursion comes before the move, so a hidden item inside a hidden folder goes to
        // tree.hidden as an entry of its own. It adds to tree.hidden and not to this folder's
        // children, so the reference child stays valid.
        if (child.isFolder)
            ApplyToFolder(child, tree, names, hidden);
        if (!key.empty() && hidden.count(key)) {
            tree.hidden.children.push_back(std::move(child));
            folder.children.erase(folder.children.begin() + static_cast<std::ptrdiff_t>(i));
            // The next child has moved into position i, so i must not advance, or that child would
            // be passed over.
            continue;
        }
        i++;
    }
}

void ApplyFoldersFirst(ProgramsTree& tree)
{
    std::unordered_set<std::wstring> listed;
    for (const std::wstring& key : ReadProgramsList(FoldersFirstValue))
        listed.insert(Lower(key));
    if (listed.empty())
        return;
    FoldersFirstIn(tree.root, L".", tree, listed);
}

} // namespace PlvCustom
