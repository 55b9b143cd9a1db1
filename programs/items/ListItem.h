#pragma once
// The row of every list and node of every item tree, and the whole programs model that the
// watcher hands to the programs list.
#include <cstdint>
#include <string>
#include <vector>

// What sort of row a ListItem is (its `kind`).
enum ListItemKind : int32_t {
    KindEntry = 0,
    KindProgramsRow = 1,
    KindLine = 2,
    KindSpace = 3,
    KindSmallSpace = 4,
    KindRecentLine = 5,
    KindEndOfGroups = 6,
    KindCollection = 7,
};

struct ListItem {
    std::wstring name;
    std::wstring path;
    std::vector<std::wstring> sourcePaths; // the real folders of a folder row, user root first
    bool isFolder = false;
    int32_t iconIndex = -1; // into the system small-icon image list; -1 none
    std::vector<ListItem> children;
    bool isShellFolder = false;
    bool opensInExplorer = false;
    bool childrenRead = false;
    int32_t kind = KindEntry;
    bool isMissing = false;
    std::wstring note;
    std::wstring groupId; // non-empty on a group row only
    std::wstring groupName;
    std::wstring extraId;
    std::wstring arguments;
    bool runAsAdmin = false;
    bool isRecent = false;
    std::wstring collectionId;
    uint64_t newestTime = 0; // FILETIME units; 0 unknown

    ListItem() = default;
    // Deep: strings, source folders and the whole subtree.
    ListItem(const ListItem& other) { CopyConstruct(other); }
    ListItem& operator=(const ListItem& other)
    {
        CopyFrom(other);
        return *this;
    }
    // Strings and vectors are taken over and left empty in the source; flags and numbers copied.
    ListItem(ListItem&& other) noexcept { MoveConstruct(std::move(other)); }
    ListItem& operator=(ListItem&& other) noexcept
    {
        MoveFrom(std::move(other));
        return *this;
    }
    ~ListItem() = default;

    void CopyConstruct(const ListItem& other) { CopyFrom(other); }
    void CopyFrom(const ListItem& other);
    void MoveConstruct(ListItem&& other) noexcept { MoveFrom(std::move(other)); }
    void MoveFrom(ListItem&& other) noexcept;
    static void DestroyVector(std::vector<ListItem>& items);

    bool IsGroupRow() const { return !groupId.empty(); }
};

struct ProgramsTree {
    ListItem root;           // "Programs": its children are the top list
    std::wstring userRoot;   // FOLDERID_Programs, also when it does not exist
    std::wstring commonRoot; // FOLDERID_CommonPrograms
    int32_t folderCount = 0;
    int32_t itemCount = 0;
    std::vector<std::wstring> collectionIds;
    std::vector<ListItem> collectionTrees; // parallel to collectionIds
    ListItem hidden;                       // the entries that the hidden list took out
};
