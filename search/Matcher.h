#pragma once
// Which entries of the menu match a search text, in three modes (0 Wildcards, 1 Plain Text,
// 2 Regex; any other value counts as 0), and in which order they are shown. Nothing here keeps
// state between calls: the UI thread and the search worker may run it at the same time.
#include "programs/ListItem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace PlvSearch {

inline constexpr int32_t ModeWildcards = 0;
inline constexpr int32_t ModePlainText = 1;
inline constexpr int32_t ModeRegex = 2;

// Longer wildcard and regular-expression patterns match nothing and count as invalid: the cost
// of a pattern grows with its length, and nobody types a search this long.
inline constexpr size_t MaxPatternLength = 256;

struct SearchRoot {
    const ListItem* item = nullptr; // not owned; a null item is skipped
    std::wstring name;              // empty for every root but a collection's
    int32_t kind = 0;               // 0 programs, 1 collection, 2 left panel
};

} // namespace PlvSearch

struct SearchHit {
    const ListItem* item = nullptr; // into the tree of its root; valid while that tree lives
    std::wstring name;              // with " (folder)" when another hit has the same name
    bool atWordStart = false;
    std::wstring rootName;
    int32_t rootKind = 0;
};

namespace PlvSearch {

// One entry of a walk: the entry, the folder it lies in, the index of its root.
using FlatEntry = std::tuple<const ListItem*, const ListItem*, uint64_t>;

std::vector<SearchHit> Match(const std::vector<SearchRoot>& roots, int32_t mode, const std::wstring& pattern,
                             bool* invalid = nullptr);
std::vector<SearchHit> MatchTree(const ListItem* tree, int32_t mode, const std::wstring& pattern,
                                 bool* invalid = nullptr);

// The roots of a search of the whole menu: the programs tree's root and its hidden entries, one
// root per collection, then leftRoot filled with copies of the left panel's entries. No tree: no
// roots, leftRoot untouched. The caller keeps tree and leftRoot alive while it uses the hits.
std::vector<SearchRoot> SearchRoots(ListItem& leftRoot, const ProgramsTree* tree,
                                    const std::vector<ListItem>& leftEntries);
void AllNames(const std::vector<SearchRoot>& roots, std::vector<std::wstring>& names);
std::vector<std::wstring> AllProgramNames(const ProgramsTree* tree, const std::vector<ListItem>& leftEntries);
void FlattenTree(const ListItem& folder, std::vector<FlatEntry>& out, uint64_t rootIndex);
std::vector<std::wstring> ItemKeys(const ListItem& item);

// The first string from start on, wrapping around, that matches; -1 when none does.
int32_t FindInList(const std::vector<std::wstring>& list, int32_t mode, const std::wstring& pattern, int32_t start,
                   bool* invalid = nullptr);

std::wstring WildcardToRegex(const std::wstring& pattern);
std::wstring Lower(std::wstring_view text);
std::wstring TrimBlanks(std::wstring_view text);
std::wstring RunRowLabel(const std::wstring& text);
bool SplitCommandLine(const std::wstring& text, std::wstring& program, std::wstring& arguments);

// The non-empty matches (start, end) of a wildcard pattern in a text, as the regular expression
// of WildcardToRegex (ECMAScript, case-insensitive) gives them one after the other, found without
// backtracking: time grows with the text length times the pattern length, whatever the number of
// "*". False, with none, for an empty pattern or one over MaxPatternLength.
bool WildcardMatches(const std::wstring& pattern, std::wstring_view text,
                     std::vector<std::pair<size_t, size_t>>& matches);

} // namespace PlvSearch
