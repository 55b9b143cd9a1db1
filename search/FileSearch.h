#pragma once
// The files that Windows Search indexes, as search results: one query of the index for the
// longest plain piece of the pattern, the Start-menu shortcuts left out (the programs list has
// them), every file checked by the same matcher as the programs.
#include "programs/items/ListItem.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PlvSearch {

// At most this many rows are asked of the index, and this many files are shown.
inline constexpr int32_t IndexRowLimit = 50;
inline constexpr int32_t MaxFileResults = 8;

// One row of the index: its display path, display name and item type.
struct IndexRow {
    std::wstring path;
    std::wstring name;
    std::wstring type;
    bool typeRead = false; // the type column came without error
};

// Where file names come from: Windows Search (WindowsSearchIndex), or a fixture in the tests.
class FileIndex {
public:
    virtual ~FileIndex() = default;
    // Rows for the LIKE term in the index's order; false with an error text when the query failed.
    virtual bool Query(const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error) = 0;
};

class WindowsSearchIndex : public FileIndex {
public:
    bool Query(const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error) override;
};

// The search with the Windows index and the user's and the common Programs folders left out.
// status (when given): why nothing was asked, or the index's error; empty otherwise.
std::vector<ListItem> FileSearch(int32_t mode, const std::wstring& text, int32_t maxCount,
                                 std::wstring* status = nullptr);
// The same over any index, leaving out files below the given folders (empty ones are ignored).
std::vector<ListItem> FileSearchIn(FileIndex& index, int32_t mode, const std::wstring& text, int32_t maxCount,
                                   std::wstring* status, const std::vector<std::wstring>& skippedFolders);

// One query of the Windows Search index over OLE DB (the caller's thread is in COM). False with
// "<step> failed (0x%08X)" when a step fails; a missing table is no failure.
bool QueryIndex(const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error);
// The SQL of one query for a term (the term never holds a quote).
std::wstring IndexQueryText(const std::wstring& term);
// "%" + the longest run of plain characters + "%"; empty when the text has none.
std::wstring IndexTerm(int32_t mode, const std::wstring& text);

// A file row as a list item: name, path, the small system icon (by attributes only) and the
// containing folder as its note.
ListItem FileItemOf(const IndexRow& row);
// Whether the path lies below the folder: longer, begins with it (case-insensitive) and has a
// backslash right after it. An empty folder holds nothing.
bool IsInsideFolder(const std::wstring& path, const std::wstring& folder);

// The user's and the common Programs folders, as the programs tree finds them.
std::vector<std::wstring> ProgramsFolders();

// Settings\SearchFiles: absent or unreadable reads as on.
bool SearchFilesOn();
[[nodiscard]] bool SetSearchFiles(bool on);

} // namespace PlvSearch
