#pragma once
// Which entries of the menu match a search text, in three modes (0 Wildcards, 1 Plain Text,
// 2 Regex; any other value counts as 0), and in which order they are shown. The free functions
// keep no state between calls: the UI thread and the search worker may run them at the same
// time. NameIndex, the search at each keystroke, keeps its folded names and its last text.
#include "programs/items/ListItem.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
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
// root per collection, then the left panel's root, whose children are the panel's rows as it holds
// them (a left root walks only its children that have a path, and nothing below them). No tree: no
// roots. The caller keeps tree and leftRoot alive while it uses the hits.
std::vector<SearchRoot> SearchRoots(const ProgramsTree* tree, const ListItem* leftRoot);
// The same with leftRoot filled with copies of the left panel's entries; no tree: leftRoot untouched.
std::vector<SearchRoot> SearchRoots(ListItem& leftRoot, const ProgramsTree* tree,
                                    const std::vector<ListItem>& leftEntries);
void AllNames(const std::vector<SearchRoot>& roots, std::vector<std::wstring>& names);
// The same as the entries whose names they are, for a list that reads the names in place: valid while the
// roots' trees live, as a NameIndex's hits are.
void AllNameItems(const std::vector<SearchRoot>& roots, std::vector<const ListItem*>& items);
std::vector<std::wstring> AllProgramNames(const ProgramsTree* tree, const std::vector<ListItem>& leftEntries);
void FlattenTree(const ListItem& folder, std::vector<FlatEntry>& out, uint64_t rootIndex);
std::vector<std::wstring> ItemKeys(const ListItem& item);

class NameIndex;

// The hits of one NameIndex::Find in their order, each named only when it is read: a keystroke
// with a hundred thousand hits makes no string for the hits nobody looks at. Reads give nothing
// (an empty hit, a null item) once its index was built again or cleared.
class HitList {
public:
    size_t Size() const { return refs_.size(); }
    bool Valid() const;
    // The hit as NameIndex::Match gives it at that place.
    SearchHit Hit(size_t at) const;
    // The kind of the hit's root (SearchRoot::kind).
    int32_t RootKind(size_t at) const;
    // Its item and its name as shown, without the rest of the hit.
    const ListItem* Item(size_t at) const;
    std::wstring Name(size_t at) const;

private:
    friend class NameIndex;
    struct Ref {
        uint32_t entry;
        bool atWordStart;
        bool suffixed;
    };
    const NameIndex* index_ = nullptr;
    uint64_t generation_ = 0;
    std::vector<Ref> refs_;
};

// The entries of a set of roots with what matching them needs made once, when the roots arrive:
// each name folded as the modes compare it, the keys that tell duplicates apart as numbers, the
// sort order of the names. Match gives exactly the hits of PlvSearch::Match over the same roots,
// in the same order. When the text grows in plain-text or wildcard mode (the last text still
// lies whole inside the new one), only the entries that matched the last text are tried again:
// every name that contains a match of the new text contains one of the old.
// Keeps state between calls: one thread at a time; the roots' trees must stay alive and
// unchanged while it is used (build it again for a new tree).
class NameIndex {
public:
    // Walks the roots as Match does. With stop given, a build that finds it set ends early, the index
    // cleared, and returns false.
    bool Build(const std::vector<SearchRoot>& roots, const std::atomic<bool>* stop = nullptr);
    // The items of one list as the entries of an unnamed folder: their own children are not
    // walked, and no hit gets a folder's name.
    void BuildFlat(const std::vector<ListItem>& items);
    // Takes what another index built (on another thread) over copies of these roots, pointed at the
    // roots themselves; the hit lists of before go stale. False, and nothing changes, when the roots
    // walk to other names or paths than the copies did. The last sharedRoots roots are no copies but the
    // very ones built (the left panel's rows, shared with the worker, whose names and paths no thread
    // changes): their entries are taken as they are, without a walk. Where names are given, the built
    // roots' entries in walk order (AllNameItems over what was built), they are pointed at the roots too.
    bool TakeFrom(NameIndex& built, const std::vector<SearchRoot>& roots, size_t sharedRoots = 0,
                  std::vector<const ListItem*>* names = nullptr);
    void Clear();
    size_t Size() const { return entries_.size(); }

    // The hits in their order, named when read.
    HitList Find(int32_t mode, const std::wstring& pattern, bool* invalid = nullptr);
    // The same hits, every one named.
    std::vector<SearchHit> Match(int32_t mode, const std::wstring& pattern, bool* invalid = nullptr);
    // Whether the last Match tried only the entries that matched the text before it.
    bool LastNarrowed() const { return lastNarrowed_; }
    // The first entry in walk order (AllNameItems of the roots) from start on, wrapping around, whose name
    // matches: what FindInItems finds over those items, read from the folded names, and only among the
    // entries that matched the last text where Find would narrow to them. -1 when none does. Leaves the
    // last text as it was.
    int32_t FirstMatch(int32_t mode, const std::wstring& pattern, int32_t start, bool* invalid = nullptr);

private:
    friend class HitList;
    struct Entry {
        const ListItem* item = nullptr;
        const ListItem* folder = nullptr; // whose name tells equal names apart; null: none
        uint32_t root = 0;
        uint32_t nameId = 0;     // of the lower-cased name
        uint32_t firstKey = 0;   // into keyIds_
        uint32_t keyCount = 0;
        uint32_t rank = 0;       // of the name's sort key among all shown names
        uint32_t suffixRank = 0; // the same for "name (folder)"
        bool keyed = false;      // the name has a sort key
        bool suffixKeyed = false; // "name (folder)" has one (made only for shared names)
        // The name folded as plain text compares it (Lower) and as the wildcards do (FoldForGlob,
        // most often the same place), both of its length, in folded_.
        uint32_t loweredAt = 0;
        uint32_t globAt = 0;
        uint32_t length = 0;
        uint64_t wordStartMask = 0; // bit p: a word begins at place p of the name
    };
    using HitRef = HitList::Ref;
    // What a build gathers until the ranks are made (Matcher.cpp).
    struct Gathered;

    void AddEntry(const ListItem& item, const ListItem* folder, uint32_t root, Gathered& gathered);
    void Finish(Gathered& gathered);
    uint32_t NextStamp();
    // Whether a text in that mode need only be tried on the entries that matched the last text.
    bool Narrows(int32_t effectiveMode, const std::wstring& pattern) const;
    // Whether the entry's name matches the compiled text, read from its folded forms (Matcher.cpp).
    template <typename Compiled>
    bool Test(Compiled& compiled, uint32_t index, bool& atWordStart) const;
    // Sorts the hits as Match sorts them, by their ranks or, when a name has no sort key, by the
    // names themselves.
    void Order(std::vector<HitRef>& refs);
    bool OrderByRank(std::vector<HitRef>& refs);
    std::wstring HitName(const HitRef& ref) const;

    std::vector<SearchRoot> roots_;
    uint64_t generation_ = 0; // changes whenever the entries do: the hit lists of before go stale
    std::vector<Entry> entries_;
    std::wstring folded_; // the folded names one after the other: a search reads them in a row
    std::vector<uint32_t> keyIds_;
    std::vector<uint32_t> byRank_; // entry index * 2 (+1 for "name (folder)"), in (rank, walk) order
    // Per call stamps, so nothing is cleared between calls.
    std::vector<uint32_t> keySeen_;
    std::vector<uint32_t> nameStamp_;
    std::vector<uint32_t> nameCount_;
    std::vector<uint32_t> hitStamp_;
    std::vector<uint8_t> hitFlags_;
    uint32_t stamp_ = 0;
    // The last text, to narrow the next one.
    bool haveLast_ = false;
    int32_t lastMode_ = 0;
    std::wstring lastPattern_;
    std::vector<uint32_t> lastMatched_; // before duplicates were dropped, in walk order
    bool lastNarrowed_ = false;
};

// The first string from start on, wrapping around, that matches; -1 when none does.
int32_t FindInList(const std::vector<std::wstring>& list, int32_t mode, const std::wstring& pattern, int32_t start,
                   bool* invalid = nullptr);
// The same over the names of the items.
int32_t FindInItems(const std::vector<const ListItem*>& list, int32_t mode, const std::wstring& pattern, int32_t start,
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
