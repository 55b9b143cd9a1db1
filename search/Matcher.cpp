#include "search/Matcher.h"

#include "app/lang/Lang.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <locale>
#include <optional>
#include <regex>
#include <unordered_map>
#include <unordered_set>

namespace PlvSearch {

namespace {

// ---- Wildcards without backtracking ------------------------------------------------------
//
// A wildcard pattern is a row of fixed-length segments (literal units and "?") joined by "*".
// Its regular expression runs on std::regex's backtracking engine, which tries every way of
// sharing the text among the stars: with many stars and a name that almost matches, the cost
// explodes, and the search runs at every keystroke. The matcher below gives the same matches
// (same starts and ends, so the same word-start flag) in time proportional to the text length
// times the pattern length.
//
// Facts of the regular expression it follows:
// - "." matches any unit but the ECMAScript line terminators, so neither a star nor "?" crosses
//   one; literal units compare after the regex's own case folding.
// - The search takes the leftmost start at which any match exists; there the greedy stars make
//   the first star as long as possible, then the second, and so on.
// - The iterator goes on from the end of each match; after an empty match (only a pattern of
//   stars can give one, at a line terminator or the end) it goes on one unit further.

struct GlobUnit {
    wchar_t ch = 0; // folded; unused when any
    bool any = false;
};

struct Glob {
    std::vector<GlobUnit> units;
    std::vector<size_t> begin; // per segment: first unit
    std::vector<size_t> length;
    // Each literal unit with how often the pattern needs it: a text with fewer cannot match.
    std::vector<std::pair<wchar_t, size_t>> needed;
    size_t Stars() const { return begin.size() - 1; }
};

// towlower changes nothing but A to Z below 0x80 in any locale: the fast path keeps its results.
inline wchar_t LowerUnit(wchar_t c)
{
    if (c < 0x80)
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
    return static_cast<wchar_t>(std::towlower(c));
}

const std::ctype<wchar_t>& Folding()
{
    // What std::regex's icase translation uses: the global locale's ctype facet.
    return std::use_facet<std::ctype<wchar_t>>(std::locale());
}

bool IsTerminator(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

Glob CompileGlob(const std::wstring& pattern)
{
    const std::ctype<wchar_t>& fold = Folding();
    Glob glob;
    glob.begin.push_back(0);
    glob.length.push_back(0);
    for (wchar_t c : pattern) {
        if (c == L'*') {
            // "**" is the same as "*": an empty segment between two stars changes nothing.
            if (glob.length.back() == 0 && glob.begin.size() > 1)
                continue;
            glob.begin.push_back(glob.units.size());
            glob.length.push_back(0);
            continue;
        }
        GlobUnit unit;
        if (c == L'?')
            unit.any = true;
        else
            unit.ch = fold.tolower(c);
        glob.units.push_back(unit);
        glob.length.back()++;
        if (!unit.any) {
            auto need = std::find_if(glob.needed.begin(), glob.needed.end(),
                                     [&](const std::pair<wchar_t, size_t>& n) { return n.first == unit.ch; });
            if (need == glob.needed.end())
                glob.needed.emplace_back(unit.ch, 1);
            else
                need->second++;
        }
    }
    return glob;
}

class GlobRun {
public:
    explicit GlobRun(const Glob& glob) : glob_(glob) {}

    // Prepares the tables for one text.
    void Load(std::wstring_view text)
    {
        text_.assign(text.begin(), text.end());
        const std::ctype<wchar_t>& fold = Folding();
        for (wchar_t& c : text_) {
            if (c < 0x80)
                c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
            else
                c = fold.tolower(c);
        }
        n_ = text_.size();
        possible_ = n_ >= glob_.units.size();
        for (size_t i = 0; possible_ && i < glob_.needed.size(); i++) {
            const auto& [unit, count] = glob_.needed[i];
            possible_ = static_cast<size_t>(std::count(text_.begin(), text_.end(), unit)) >= count;
        }
        const size_t stars = glob_.Stars();
        if (!possible_) {
            // Segments lie side by side in a match, so one unit too few rules the text out.
            reach_.clear();
            return;
        }
        reach_.assign(stars * (n_ + 1), 0);
        // reach(i, q): segments i..k can be laid out with segment i starting in [q, first
        // line terminator at or after q].
        for (size_t i = stars; i >= 1; i--) {
            for (size_t pos = n_ + 1; pos-- > 0;) {
                bool reachable = Can(i, pos);
                if (!reachable && pos < n_ && !IsTerminator(text_[pos]))
                    reachable = Reach(i, pos + 1);
                reach_[(i - 1) * (n_ + 1) + pos] = reachable ? 1 : 0;
            }
        }
    }

    // The leftmost match from `from` on, as the regular expression's search gives it.
    bool Next(size_t from, size_t& start, size_t& end) const
    {
        if (!possible_)
            return false;
        const size_t stars = glob_.Stars();
        for (size_t p = from; p <= n_; p++) {
            if (!Segment(0, p) || (stars > 0 && !Reach(1, p + glob_.length[0])))
                continue;
            size_t q = p + glob_.length[0];
            for (size_t i = 1; i <= stars; i++) {
                size_t limit = q;
                while (limit < n_ && !IsTerminator(text_[limit]))
                    limit++;
                size_t x = limit;
                while (!Can(i, x))
                    x--; // Reach(i, q) promised one in [q, limit]
                q = x + glob_.length[i];
            }
            start = p;
            end = q;
            return true;
        }
        return false;
    }

private:
    bool Segment(size_t i, size_t pos) const
    {
        const size_t length = glob_.length[i];
        if (pos + length > n_)
            return false;
        const GlobUnit* unit = glob_.units.data() + glob_.begin[i];
        const wchar_t* c = text_.data() + pos;
        for (size_t j = 0; j < length; j++) {
            if (unit[j].any ? IsTerminator(c[j]) : c[j] != unit[j].ch)
                return false;
        }
        return true;
    }
    bool Reach(size_t i, size_t pos) const { return reach_[(i - 1) * (n_ + 1) + pos] != 0; }
    bool Can(size_t i, size_t pos) const
    {
        if (!Segment(i, pos))
            return false;
        return i == glob_.Stars() || Reach(i + 1, pos + glob_.length[i]);
    }

    const Glob& glob_;
    std::wstring text_;
    std::vector<uint8_t> reach_;
    size_t n_ = 0;
    bool possible_ = false;
};

// Calls found(start, end) for each non-empty match in order until it returns false.
template <typename Found> void EachGlobMatch(GlobRun& run, size_t length, Found found)
{
    size_t from = 0;
    while (from <= length) {
        size_t start = 0, end = 0;
        if (!run.Next(from, start, end))
            return;
        if (end > start) {
            if (!found(start, end))
                return;
            from = end;
            continue;
        }
        // An empty match: only stars, at a line terminator or the end, where no longer match
        // can start either.
        if (start >= length)
            return;
        from = start + 1;
    }
}

// ---- The compiled pattern of one call ---------------------------------------------------------

bool IsWordStart(std::wstring_view name, size_t position)
{
    return position == 0 || !std::iswalnum(name[position - 1]);
}

class Pattern {
public:
    Pattern(int32_t mode, const std::wstring& pattern) : mode_(mode == ModePlainText || mode == ModeRegex ? mode : 0)
    {
        if (pattern.empty()) {
            empty_ = true;
            return;
        }
        if (mode_ == ModePlainText) {
            lower_ = Lower(pattern);
            return;
        }
        if (pattern.size() > MaxPatternLength) {
            invalid_ = true;
            return;
        }
        if (mode_ == ModeWildcards) {
            glob_ = CompileGlob(pattern);
            run_.emplace(glob_);
            return;
        }
        try {
            regex_.assign(pattern, std::regex_constants::ECMAScript | std::regex_constants::icase);
        } catch (...) {
            // Also the engine's own size limit (error_space) for an expression too big to run.
            invalid_ = true;
        }
    }

    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    bool Empty() const { return empty_; }
    bool Invalid() const { return invalid_; }

    // Whether the name matches, and whether some counted match begins a word.
    bool Test(std::wstring_view name, bool& atWordStart)
    {
        atWordStart = false;
        if (empty_ || invalid_)
            return false;
        bool matched = false;
        if (mode_ == ModePlainText) {
            lowerName_.assign(name);
            for (wchar_t& c : lowerName_)
                c = LowerUnit(c);
            for (size_t p = lowerName_.find(lower_); p != std::wstring::npos; p = lowerName_.find(lower_, p + lower_.size())) {
                matched = true;
                if (IsWordStart(name, p)) {
                    atWordStart = true;
                    break;
                }
            }
            return matched;
        }
        if (mode_ == ModeWildcards) {
            GlobRun& run = *run_;
            run.Load(name);
            EachGlobMatch(run, name.size(), [&](size_t start, size_t) {
                matched = true;
                atWordStart = IsWordStart(name, start);
                return !atWordStart;
            });
            return matched;
        }
        try {
            using Iterator = std::regex_iterator<std::wstring_view::const_iterator>;
            for (Iterator it(name.begin(), name.end(), regex_), last; it != last; ++it) {
                if (it->length(0) == 0)
                    continue;
                matched = true;
                if (IsWordStart(name, static_cast<size_t>(it->position(0)))) {
                    atWordStart = true;
                    break;
                }
            }
        } catch (...) {
            // The engine gave up on this name (its own complexity or stack limits): no match.
            atWordStart = false;
            return false;
        }
        return matched;
    }

private:
    int32_t mode_;
    bool empty_ = false;
    bool invalid_ = false;
    std::wstring lower_;
    std::wstring lowerName_;
    Glob glob_;
    std::optional<GlobRun> run_; // refers to glob_
    std::wregex regex_;
};

bool IsEntry(const ListItem& item)
{
    return item.kind == KindEntry && item.groupId.empty();
}

void Walk(const ListItem& folder, std::vector<FlatEntry>& out, uint64_t rootIndex)
{
    for (const ListItem& child : folder.children) {
        if (IsEntry(child))
            out.emplace_back(&child, &folder, rootIndex);
        if (child.isFolder)
            Walk(child, out, rootIndex);
    }
}

// The order of lstrcmpiW (the user's locale, case ignored) through one sort key per hit: the
// keys compare as the function does, and the sort then costs one key per hit instead of a
// locale comparison per step. Without keys it compares with lstrcmpiW itself.
void SortHits(std::vector<SearchHit>& hits)
{
    std::vector<std::string> keys(hits.size());
    bool keyed = true;
    for (size_t i = 0; keyed && i < hits.size(); i++) {
        const std::wstring& name = hits[i].name;
        int size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(),
                                static_cast<int>(name.size()), nullptr, 0);
        keyed = size > 0;
        if (!keyed)
            break;
        keys[i].resize(static_cast<size_t>(size));
        keyed = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(),
                             static_cast<int>(name.size()), reinterpret_cast<LPWSTR>(keys[i].data()), size) == size;
    }
    std::vector<size_t> order(hits.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (hits[a].atWordStart != hits[b].atWordStart)
            return hits[a].atWordStart;
        if (keyed)
            return keys[a].compare(keys[b]) < 0;
        return lstrcmpiW(hits[a].name.c_str(), hits[b].name.c_str()) < 0;
    });
    std::vector<SearchHit> sorted;
    sorted.reserve(hits.size());
    for (size_t i : order)
        sorted.push_back(std::move(hits[i]));
    hits.swap(sorted);
}

} // namespace

std::wstring Lower(std::wstring_view text)
{
    std::wstring lower(text);
    for (wchar_t& c : lower)
        c = LowerUnit(c);
    return lower;
}

std::wstring WildcardToRegex(const std::wstring& pattern)
{
    static const std::wstring special = L".\\+()[]{}^$|";
    std::wstring regex;
    regex.reserve(pattern.size() * 2);
    for (wchar_t c : pattern) {
        if (c == L'*')
            regex += L".*";
        else if (c == L'?')
            regex += L'.';
        else {
            if (special.find(c) != std::wstring::npos)
                regex += L'\\';
            regex += c;
        }
    }
    return regex;
}

bool WildcardMatches(const std::wstring& pattern, std::wstring_view text,
                     std::vector<std::pair<size_t, size_t>>& matches)
{
    matches.clear();
    if (pattern.empty() || pattern.size() > MaxPatternLength)
        return false;
    Glob glob = CompileGlob(pattern);
    GlobRun run(glob);
    run.Load(text);
    EachGlobMatch(run, text.size(), [&](size_t start, size_t end) {
        matches.emplace_back(start, end);
        return true;
    });
    return true;
}

void FlattenTree(const ListItem& folder, std::vector<FlatEntry>& out, uint64_t rootIndex)
{
    Walk(folder, out, rootIndex);
}

std::vector<std::wstring> ItemKeys(const ListItem& item)
{
    std::vector<std::wstring> keys;
    if (!item.path.empty())
        keys.push_back(Lower(item.path));
    for (const std::wstring& source : item.sourcePaths)
        keys.push_back(Lower(source));
    return keys;
}

std::vector<SearchHit> Match(const std::vector<SearchRoot>& roots, int32_t mode, const std::wstring& pattern,
                             bool* invalid)
{
    if (invalid)
        *invalid = false;
    std::vector<SearchHit> hits;
    Pattern compiled(mode, pattern);
    if (compiled.Empty())
        return hits;
    if (compiled.Invalid()) {
        if (invalid)
            *invalid = true;
        return hits;
    }

    std::vector<FlatEntry> entries;
    for (size_t i = 0; i < roots.size(); i++) {
        if (roots[i].item)
            Walk(*roots[i].item, entries, i);
    }

    std::unordered_set<std::wstring> seen;
    std::vector<const ListItem*> parents;
    for (const auto& [item, folder, rootIndex] : entries) {
        bool atWordStart = false;
        if (!compiled.Test(item->name, atWordStart))
            continue;
        std::vector<std::wstring> keys = ItemKeys(*item);
        bool duplicate = false;
        for (const std::wstring& key : keys) {
            if (seen.count(key)) {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
            continue;
        for (std::wstring& key : keys)
            seen.insert(std::move(key));
        const SearchRoot& root = roots[rootIndex];
        hits.push_back(SearchHit{item, item->name, atWordStart, root.name, root.kind});
        // An entry at the top of a collection or the left panel has no folder to be told by.
        parents.push_back(root.kind != 0 && folder == root.item ? nullptr : folder);
    }

    std::unordered_map<std::wstring, int> counts;
    for (const SearchHit& hit : hits)
        counts[Lower(hit.name)]++;
    for (size_t i = 0; i < hits.size(); i++) {
        // A shared name whose folder has no name of its own (the settings' unnamed folder)
        // keeps its bare name: "Name ()" tells nothing apart.
        if (parents[i] && !parents[i]->name.empty() && counts[Lower(hits[i].name)] >= 2)
            hits[i].name += L" (" + parents[i]->name + L")";
    }

    SortHits(hits);
    return hits;
}

std::vector<SearchHit> MatchTree(const ListItem* tree, int32_t mode, const std::wstring& pattern, bool* invalid)
{
    return Match({SearchRoot{tree, std::wstring(), 0}}, mode, pattern, invalid);
}

std::vector<SearchRoot> SearchRoots(ListItem& leftRoot, const ProgramsTree* tree,
                                    const std::vector<ListItem>& leftEntries)
{
    std::vector<SearchRoot> roots;
    if (!tree)
        return roots;
    roots.push_back(SearchRoot{&tree->root, std::wstring(), 0});
    roots.push_back(SearchRoot{&tree->hidden, std::wstring(), 0});
    for (const ListItem& collection : tree->collectionTrees)
        roots.push_back(SearchRoot{&collection, collection.name, 1});
    leftRoot = ListItem();
    leftRoot.isFolder = true;
    for (const ListItem& entry : leftEntries) {
        if (entry.kind != KindEntry || entry.path.empty())
            continue;
        ListItem copy = entry;
        copy.children.clear();
        copy.isShellFolder = false;
        leftRoot.children.push_back(std::move(copy));
    }
    roots.push_back(SearchRoot{&leftRoot, std::wstring(), 2});
    return roots;
}

void AllNames(const std::vector<SearchRoot>& roots, std::vector<std::wstring>& names)
{
    names.clear();
    std::vector<FlatEntry> entries;
    for (size_t i = 0; i < roots.size(); i++) {
        if (roots[i].item)
            Walk(*roots[i].item, entries, i);
    }
    names.reserve(entries.size());
    for (const FlatEntry& entry : entries)
        names.push_back(std::get<0>(entry)->name);
}

std::vector<std::wstring> AllProgramNames(const ProgramsTree* tree, const std::vector<ListItem>& leftEntries)
{
    ListItem leftRoot;
    std::vector<std::wstring> names;
    AllNames(SearchRoots(leftRoot, tree, leftEntries), names);
    return names;
}

int32_t FindInList(const std::vector<std::wstring>& list, int32_t mode, const std::wstring& pattern, int32_t start,
                   bool* invalid)
{
    if (invalid)
        *invalid = false;
    if (pattern.empty() || list.empty())
        return -1;
    const size_t count = list.size();
    if (start < 0 || static_cast<size_t>(start) >= count)
        start = 0;
    Pattern compiled(mode, pattern);
    if (compiled.Invalid()) {
        if (invalid)
            *invalid = true;
        return -1;
    }
    for (size_t i = 0; i < count; i++) {
        size_t index = (static_cast<size_t>(start) + i) % count;
        bool atWordStart = false;
        if (compiled.Test(list[index], atWordStart))
            return static_cast<int32_t>(index);
    }
    return -1;
}

std::wstring TrimBlanks(std::wstring_view text)
{
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos)
        return std::wstring();
    size_t last = text.find_last_not_of(L" \t");
    return std::wstring(text.substr(first, last - first + 1));
}

std::wstring RunRowLabel(const std::wstring& text)
{
    return PlvLang::Format(L"Run \"%1\"", TrimBlanks(text));
}

bool SplitCommandLine(const std::wstring& text, std::wstring& program, std::wstring& arguments)
{
    program.clear();
    arguments.clear();
    std::wstring trimmed = TrimBlanks(text);
    if (trimmed.empty())
        return false;
    if (trimmed[0] == L'"') {
        size_t close = trimmed.find(L'"', 1);
        if (close == std::wstring::npos) {
            program = trimmed.substr(1);
        } else {
            program = trimmed.substr(1, close - 1);
            arguments = TrimBlanks(std::wstring_view(trimmed).substr(close + 1));
        }
        if (program.empty()) {
            arguments.clear();
            return false;
        }
        return true;
    }
    if (PathFileExistsW(trimmed.c_str()) || (trimmed.size() >= 3 && trimmed.find(L"://") != std::wstring::npos)) {
        program = trimmed;
        return true;
    }
    size_t blank = trimmed.find_first_of(L" \t");
    if (blank == std::wstring::npos) {
        program = trimmed;
        return true;
    }
    program = trimmed.substr(0, blank);
    arguments = TrimBlanks(std::wstring_view(trimmed).substr(blank));
    return true;
}

} // namespace PlvSearch
