#pragma once
// Collections of files, folders, sub-menus and web pages: their store under Groups (one key per
// collection, nothing kept in memory), the edits of a whole collection and of its single items,
// and the item trees the lists show. Callable from any thread; the registry is the only state.
#include "programs/items/ListItem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CollectionSource {
    bool isFolder = false;       // also set for a sub-menu
    bool withSubfolders = false; // a folder's subfolders shown as sub-menus
    std::wstring path;           // a path or a web address
    bool asSubmenu = false;
    bool isWeb = false;
};

struct Collection {
    std::wstring id; // "g" and a number
    std::wstring name;
    std::vector<CollectionSource> sources;  // the Sources lines that parse
    std::vector<std::wstring> hidden;       // paths left out
    std::vector<std::wstring> names;        // path, tab, shown name
    std::vector<std::wstring> order;        // paths in the user's order
    std::vector<std::wstring> sourceLines;  // Sources as stored, lines that do not parse included
};

namespace PlvCollections {

// Registry paths: the Groups key (which the programs watcher watches) and one collection's key.
const wchar_t* GroupsKey(); // "Software\TAVIK\Pilvandor\Groups"
std::wstring KeyPath(const std::wstring& id);

// The number of an id: "g" and one to nine decimal digits; 0 for anything else (and "g0").
int32_t IdNumber(std::wstring_view id);

// One Sources line and back. Lines that do not parse are kept as stored by every edit but Update.
[[nodiscard]] bool ParseSource(const std::wstring& line, CollectionSource& source);
std::wstring SourceLine(const CollectionSource& source);
// The same kind (folder, sub-menu, web flags) and the same path ignoring case.
bool SameSource(const CollectionSource& a, const CollectionSource& b);

// Reading.
std::vector<std::wstring> ListIds();        // the valid subkeys of Groups, by number
std::vector<Collection> ReadAll();          // the bottom panel's order first, then by number
// The valid ids in that order, without reading them (some may not be readable collections).
std::vector<std::wstring> DisplayOrderIds();
[[nodiscard]] bool Read(const std::wstring& id, Collection& collection);
std::wstring NameOf(const std::wstring& id);
std::wstring OriginalName(const std::wstring& id);
std::wstring FindByName(const std::wstring& name);
// Empty when the name may be used for the collection currently edited (empty id: a new one),
// else the translated text to show.
std::wstring CheckNewName(const std::wstring& name, const std::wstring& currentId);

// Writing a whole collection.
[[nodiscard]] bool WriteNameAndSources(const std::wstring& id, const std::wstring& name,
                                       const std::vector<CollectionSource>& sources);
[[nodiscard]] bool Create(const std::wstring& name, const std::vector<CollectionSource>& sources, std::wstring& id);
// opened, when given, holds the sources as the editor read them: the change from them to sources
// is made on the sources stored now, so that what another running copy changed meanwhile stays.
[[nodiscard]] bool Update(const std::wstring& id, const std::wstring& name, const std::vector<CollectionSource>& sources,
                          const std::vector<CollectionSource>* opened = nullptr);
[[nodiscard]] bool Rename(const std::wstring& id, const std::wstring& newName);
[[nodiscard]] bool RestoreName(const std::wstring& id);
[[nodiscard]] bool Delete(const std::wstring& id);

bool IsWebAddress(std::wstring_view text);
// The address without its scheme and one trailing slash; the address itself when nothing is left.
std::wstring WebDisplayName(std::wstring_view address);

// Sources for an item chosen or dropped: a merged programs folder gives one folder source per
// source folder; a single path a folder, web or file source. Paths beginning "::" give none.
std::vector<CollectionSource> SourcesForPaths(const std::wstring& path, bool isFolder,
                                              const std::vector<std::wstring>& sourceFolders);
void AddSourceForPath(bool isFolder, const std::wstring& path, std::vector<CollectionSource>& sources);
// The candidates that the collection does not hold yet, without repeats.
std::vector<CollectionSource> NewSources(const Collection& collection, const std::vector<CollectionSource>& candidates);

// AddSources: 0 added (or hidden items shown again), 1 already there, 2 gone, 3 Sources unreadable,
// 4 write failed.
int AddSources(const std::wstring& id, const std::vector<CollectionSource>& sources);
// AddToCollection: 0 added, 1 created, 2 already there, 3 refused or failed.
int AddToCollection(const std::wstring& name, const std::vector<CollectionSource>& sources, std::wstring& id);

// Items. RemoveItem: 0 left Sources, 1 hidden, 2 gone or no path, 3 Sources unreadable, 4 write failed.
int RemoveItem(const std::wstring& id, const std::wstring& itemPath);
std::wstring ItemName(const Collection& collection, const std::wstring& itemPath);
[[nodiscard]] bool SetItemName(const std::wstring& id, const std::wstring& itemPath, const std::wstring& name);
[[nodiscard]] bool SetOrder(const std::wstring& id, const std::vector<std::wstring>& paths);
// Puts back Sources, Hidden, Names and Order of a record read before a change that failed halfway.
[[nodiscard]] bool WriteContent(const Collection& collection);

// A test seam under every write and deletion: when set and returning true for the collection and
// the value (null: the collection's whole key), the change is refused as the registry refuses one.
using RefuseWrite = bool (*)(const std::wstring& id, const wchar_t* valueName);
void SetRefuseWrite(RefuseWrite refuse);

} // namespace PlvCollections
