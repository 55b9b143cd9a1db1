#include "search/Matcher.h"

#include "base/Lang.h"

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

// The folding of the wildcard matcher: that of the regular expression's literal units.
void FoldForGlob(std::wstring& text)
{
    const std::ctype<wchar_t>& fold = Folding();
    for (wchar_t& c : text) {
        if (c < 0x80)
            c = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
        else
            c = fold.tolower(c);
    }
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
        own_.assign(text.begin(), text.end());
        FoldForGlob(own_);
        LoadFolded(own_);
    }

    // The same for a text already folded by FoldForGlob; it must outlive the use of the tables.
    void LoadFolded(std::wstring_view folded)
    {
        text_ = folded;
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
    std::wstring own_;
    std::wstring_view text_;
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
    if (position == 0)
        return true;
    const wchar_t before = name[position - 1];
    // iswalnum keeps to 0-9, A-Z and a-z below 0x80 in every locale: no library call for them.
    if (before < 0x80)
        return !((before >= L'0' && before <= L'9') || (before >= L'A' && before <= L'Z') ||
                 (before >= L'a' && before <= L'z'));
    return !std::iswalnum(before);
}

// The places of a name where a word begins: the first ones from a mask made beforehand (so that
// a search over many names reads no name but its folded form), the others from the name itself.
struct WordStarts {
    static constexpr size_t MaskPlaces = 64;
    const std::wstring* name = nullptr; // read only past the mask
    std::wstring_view view;             // when no name is given
    uint64_t mask = 0;
    size_t known = 0; // the places the mask answers

    bool At(size_t position) const
    {
        if (position < known)
            return ((mask >> position) & 1) != 0;
        return IsWordStart(name ? std::wstring_view(*name) : view, position);
    }
};

uint64_t WordStartMask(std::wstring_view name)
{
    uint64_t mask = 0;
    for (size_t p = 0; p < name.size() && p < WordStarts::MaskPlaces; p++) {
        if (IsWordStart(name, p))
            mask |= uint64_t{1} << p;
    }
    return mask;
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
            if (glob_.Stars() == 0 && std::none_of(glob_.units.begin(), glob_.units.end(),
                                                   [](const GlobUnit& unit) { return unit.any; })) {
                for (const GlobUnit& unit : glob_.units)
                    literal_ += unit.ch;
            }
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

    int32_t Mode() const { return mode_; }

    // Whether the name matches, and whether some counted match begins a word.
    bool Test(std::wstring_view name, bool& atWordStart)
    {
        atWordStart = false;
        if (empty_ || invalid_)
            return false;
        if (mode_ == ModePlainText) {
            lowerName_.assign(name);
            for (wchar_t& c : lowerName_)
                c = LowerUnit(c);
            return TestPlain(WordStarts{nullptr, name}, lowerName_, lower_, atWordStart);
        }
        if (mode_ == ModeWildcards) {
            run_->Load(name);
            return TestGlob(WordStarts{nullptr, name}, name.size(), atWordStart);
        }
        return TestRegex(name, atWordStart);
    }

    // The same with the name's folded forms made beforehand: lowered (Lower) for plain text,
    // folded as the wildcards fold (FoldForGlob) for wildcards, and its WordStartMask; all
    // outlive the call. Outside Regex mode the name itself is read only past the mask.
    bool TestFolded(const std::wstring& name, uint64_t wordStartMask, std::wstring_view lowered,
                    std::wstring_view globFolded, bool& atWordStart)
    {
        atWordStart = false;
        if (empty_ || invalid_)
            return false;
        const WordStarts starts{&name, std::wstring_view(), wordStartMask, WordStarts::MaskPlaces};
        if (mode_ == ModePlainText)
            return TestPlain(starts, lowered, lower_, atWordStart);
        if (mode_ == ModeWildcards) {
            // Without "*" and "?" the expression is its folded text, found from the end of
            // each match on: the plain search over the folded name gives the same matches.
            if (!literal_.empty())
                return TestPlain(starts, globFolded, literal_, atWordStart);
            run_->LoadFolded(globFolded);
            return TestGlob(starts, globFolded.size(), atWordStart);
        }
        return TestRegex(name, atWordStart);
    }

private:
    static bool TestPlain(const WordStarts& starts, std::wstring_view folded, const std::wstring& needle,
                          bool& atWordStart)
    {
        bool matched = false;
        for (size_t p = folded.find(needle); p != std::wstring_view::npos; p = folded.find(needle, p + needle.size())) {
            matched = true;
            if (starts.At(p)) {
                atWordStart = true;
                break;
            }
        }
        return matched;
    }

    bool TestGlob(const WordStarts& starts, size_t length, bool& atWordStart)
    {
        bool matched = false;
        GlobRun& run = *run_;
        EachGlobMatch(run, length, [&](size_t start, size_t) {
            matched = true;
            atWordStart = starts.At(start);
            return !atWordStart;
        });
        return matched;
    }

    bool TestRegex(std::wstring_view name, bool& atWordStart) const
    {
        bool matched = false;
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

    int32_t mode_;
    bool empty_ = false;
    bool invalid_ = false;
    std::wstring lower_;
    std::wstring lowerName_;
    std::wstring literal_; // a wildcard pattern without "*" and "?", folded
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

// A root's entries. The left panel's are its rows as the panel holds them: only those with a path are
// entries, and what a row's pop-up read into it is not walked (another thread may walk these rows
// while the panel's pop-ups fill them).
void WalkRoot(const SearchRoot& root, std::vector<FlatEntry>& out, uint64_t rootIndex)
{
    if (!root.item)
        return;
    if (root.kind != 2) {
        Walk(*root.item, out, rootIndex);
        return;
    }
    for (const ListItem& row : root.item->children) {
        if (IsEntry(row) && !row.path.empty())
            out.emplace_back(&row, root.item, rootIndex);
    }
}

// The folder whose name tells an entry apart from others of its name: none at the top of a collection
// or the left panel, and none when the folder has no name.
const ListItem* TellingFolder(const SearchRoot& root, const ListItem* folder)
{
    const ListItem* parent = root.kind != 0 && folder == root.item ? nullptr : folder;
    return parent && !parent->name.empty() ? parent : nullptr;
}

// The key under which a name sorts as lstrcmpiW orders it (the user's locale, case ignored):
// keys compare bytewise as the function compares the names. False when none can be made.
bool SortKey(const std::wstring& name, std::string& key)
{
    int size = LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(),
                            static_cast<int>(name.size()), nullptr, 0);
    if (size <= 0)
        return false;
    key.resize(static_cast<size_t>(size));
    return LCMapStringW(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.c_str(),
                        static_cast<int>(name.size()), reinterpret_cast<LPWSTR>(key.data()), size) == size;
}

// The order of lstrcmpiW through one sort key per name (word starts first, equal names in the
// order given): the sort then costs one key per name instead of a locale comparison per step.
// Without keys it compares with lstrcmpiW itself.
std::vector<size_t> NameOrder(const std::vector<std::wstring>& names, const std::vector<bool>& wordStarts)
{
    std::vector<std::string> keys(names.size());
    bool keyed = true;
    for (size_t i = 0; keyed && i < names.size(); i++)
        keyed = SortKey(names[i], keys[i]);
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (wordStarts[a] != wordStarts[b])
            return static_cast<bool>(wordStarts[a]);
        if (keyed)
            return keys[a].compare(keys[b]) < 0;
        return lstrcmpiW(names[a].c_str(), names[b].c_str()) < 0;
    });
    return order;
}

void SortHits(std::vector<SearchHit>& hits)
{
    std::vector<std::wstring> names;
    std::vector<bool> wordStarts;
    names.reserve(hits.size());
    wordStarts.reserve(hits.size());
    for (const SearchHit& hit : hits) {
        names.push_back(hit.name);
        wordStarts.push_back(hit.atWordStart);
    }
    std::vector<SearchHit> sorted;
    sorted.reserve(hits.size());
    for (size_t i : NameOrder(names, wordStarts))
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
    for (size_t i = 0; i < roots.size(); i++)
        WalkRoot(roots[i], entries, i);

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

// ---- The index of one set of roots ----------------------------------------------------------

bool HitList::Valid() const
{
    return index_ && index_->generation_ == generation_;
}

int32_t HitList::RootKind(size_t at) const
{
    if (!Valid() || at >= refs_.size())
        return 0;
    return index_->roots_[index_->entries_[refs_[at].entry].root].kind;
}

SearchHit HitList::Hit(size_t at) const
{
    if (!Valid() || at >= refs_.size())
        return SearchHit{};
    const NameIndex::Entry& entry = index_->entries_[refs_[at].entry];
    const SearchRoot& root = index_->roots_[entry.root];
    return SearchHit{entry.item, index_->HitName(refs_[at]), refs_[at].atWordStart, root.name, root.kind};
}

const ListItem* HitList::Item(size_t at) const
{
    if (!Valid() || at >= refs_.size())
        return nullptr;
    return index_->entries_[refs_[at].entry].item;
}

std::wstring HitList::Name(size_t at) const
{
    if (!Valid() || at >= refs_.size())
        return std::wstring();
    return index_->HitName(refs_[at]);
}

void NameIndex::Clear()
{
    generation_++;
    roots_.clear();
    folded_.clear();
    entries_.clear();
    keyIds_.clear();
    byRank_.clear();
    keySeen_.clear();
    nameStamp_.clear();
    nameCount_.clear();
    hitStamp_.clear();
    hitFlags_.clear();
    stamp_ = 0;
    haveLast_ = false;
    lastPattern_.clear();
    lastMatched_.clear();
    lastNarrowed_ = false;
}

// The keys, names and sort keys of a build, each kind in one text of its own with the place and length
// of each: a string for each would leave hundreds of thousands of small blocks freed behind in the heap,
// which the process keeps.
struct NameIndex::Gathered {
    std::wstring keyText;
    std::vector<uint32_t> keyAt, keyLength; // by the key's place in keyIds_
    std::string sortText;
    std::vector<uint32_t> sortAt, sortLength; // by entry * 2 (+1 for "name (folder)")
    std::string sortKey;                      // the key being made, its room used again

    void AddSortKey(size_t slot)
    {
        if (sortAt.size() <= slot) {
            sortAt.resize(slot + 1, 0);
            sortLength.resize(slot + 1, 0);
        }
        sortAt[slot] = static_cast<uint32_t>(sortText.size());
        sortLength[slot] = static_cast<uint32_t>(sortKey.size());
        sortText += sortKey;
    }
    std::string_view SortKeyOf(size_t slot) const
    {
        return std::string_view(sortText).substr(sortAt[slot], sortLength[slot]);
    }
};

namespace {

// Gives each of count texts a number, equal texts the same one, in the order each first appears (ids[i]
// for text(i)); returns how many differ. An open table of the texts' places rather than a map of copies.
template <typename TextAt>
uint32_t NumberTexts(size_t count, TextAt text, std::vector<uint32_t>& ids)
{
    ids.assign(count, 0);
    size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    std::vector<uint32_t> table(size, 0); // a text's place + 1; 0 empty
    uint32_t next = 0;
    for (size_t i = 0; i < count; i++) {
        const std::wstring_view value = text(i);
        size_t slot = std::hash<std::wstring_view>()(value) & (size - 1);
        while (table[slot] != 0 && text(table[slot] - 1) != value)
            slot = (slot + 1) & (size - 1);
        if (table[slot] == 0) {
            table[slot] = static_cast<uint32_t>(i + 1);
            ids[i] = next++;
        } else {
            ids[i] = ids[table[slot] - 1];
        }
    }
    return next;
}

} // namespace

bool NameIndex::Build(const std::vector<SearchRoot>& roots, const std::atomic<bool>* stop)
{
    Clear();
    roots_ = roots;
    std::vector<FlatEntry> flat;
    for (size_t i = 0; i < roots.size(); i++)
        WalkRoot(roots[i], flat, i);
    auto stopped = [&] {
        if (!stop || !stop->load())
            return false;
        Clear();
        return true;
    };
    Gathered gathered;
    entries_.reserve(flat.size());
    for (size_t i = 0; i < flat.size(); i++) {
        // A fold of hundreds of thousands of names takes seconds: one no longer wanted ends early.
        if (i % 4096 == 0 && stopped())
            return false;
        const auto& [item, folder, rootIndex] = flat[i];
        AddEntry(*item, TellingFolder(roots[rootIndex], folder), static_cast<uint32_t>(rootIndex), gathered);
    }
    if (stopped())
        return false;
    Finish(gathered);
    return true;
}

bool NameIndex::TakeFrom(NameIndex& built, const std::vector<SearchRoot>& roots, size_t sharedRoots,
                         std::vector<const ListItem*>* names)
{
    if (roots.size() != built.roots_.size() || sharedRoots > roots.size() ||
        (names && names->size() != built.entries_.size()))
        return false;
    // The shared roots' entries come last in walk order; the others are walked and compared.
    const size_t walked = roots.size() - sharedRoots;
    for (size_t i = walked; i < roots.size(); i++) {
        if (roots[i].item != built.roots_[i].item || roots[i].kind != built.roots_[i].kind)
            return false;
    }
    std::vector<FlatEntry> flat;
    for (size_t i = 0; i < walked; i++)
        WalkRoot(roots[i], flat, i);
    if (flat.size() > built.entries_.size() ||
        (flat.size() < built.entries_.size() && built.entries_[flat.size()].root < walked))
        return false;
    for (size_t i = 0; i < flat.size(); i++) {
        const auto& [item, folder, rootIndex] = flat[i];
        const Entry& entry = built.entries_[i];
        const ListItem* telling = TellingFolder(roots[rootIndex], folder);
        // What was folded and keyed: the names, the folder's that tells an entry apart, the paths.
        if (entry.root != rootIndex || entry.item->name != item->name || entry.item->path != item->path ||
            entry.item->sourcePaths != item->sourcePaths || !entry.folder != !telling ||
            (telling && telling->name != entry.folder->name))
            return false;
    }
    const uint64_t generation = generation_ + 1;
    *this = std::move(built);
    built.Clear();
    generation_ = generation;
    roots_ = roots;
    for (size_t i = 0; i < flat.size(); i++) {
        const auto& [item, folder, rootIndex] = flat[i];
        entries_[i].item = item;
        entries_[i].folder = TellingFolder(roots[rootIndex], folder);
        if (names)
            (*names)[i] = item;
    }
    return true;
}

void NameIndex::BuildFlat(const std::vector<ListItem>& items)
{
    Clear();
    roots_.push_back(SearchRoot{nullptr, std::wstring(), 0});
    Gathered gathered;
    entries_.reserve(items.size());
    for (const ListItem& item : items) {
        if (IsEntry(item))
            AddEntry(item, nullptr, 0, gathered);
    }
    Finish(gathered);
}

void NameIndex::AddEntry(const ListItem& item, const ListItem* folder, uint32_t root, Gathered& gathered)
{
    Entry entry;
    entry.item = &item;
    entry.folder = folder;
    entry.root = root;
    std::wstring lowered = Lower(item.name);
    entry.wordStartMask = WordStartMask(item.name);
    entry.length = static_cast<uint32_t>(lowered.size());
    entry.loweredAt = entry.globAt = static_cast<uint32_t>(folded_.size());
    folded_ += lowered;
    if (std::any_of(item.name.begin(), item.name.end(), [](wchar_t c) { return c >= 0x80; })) {
        std::wstring folded = item.name;
        FoldForGlob(folded);
        if (folded != lowered) {
            entry.globAt = static_cast<uint32_t>(folded_.size());
            folded_ += folded;
        }
    }
    entry.firstKey = static_cast<uint32_t>(keyIds_.size());
    for (const std::wstring& key : ItemKeys(item)) {
        gathered.keyAt.push_back(static_cast<uint32_t>(gathered.keyText.size()));
        gathered.keyLength.push_back(static_cast<uint32_t>(key.size()));
        gathered.keyText += key;
        keyIds_.push_back(0); // numbered once all are gathered
    }
    entry.keyCount = static_cast<uint32_t>(keyIds_.size()) - entry.firstKey;
    entry.keyed = SortKey(item.name, gathered.sortKey);
    if (entry.keyed)
        gathered.AddSortKey(2 * entries_.size());
    entries_.push_back(entry);
}

void NameIndex::Finish(Gathered& gathered)
{
    const size_t count = entries_.size();
    const std::wstring_view keyText(gathered.keyText);
    const size_t keyCount = NumberTexts(
        keyIds_.size(), [&](size_t i) { return keyText.substr(gathered.keyAt[i], gathered.keyLength[i]); }, keyIds_);
    gathered.keyText = std::wstring();
    gathered.keyAt = std::vector<uint32_t>();
    gathered.keyLength = std::vector<uint32_t>();
    std::vector<uint32_t> nameIds;
    const std::wstring_view folded(folded_);
    const size_t nameCount = NumberTexts(
        count, [&](size_t i) { return folded.substr(entries_[i].loweredAt, entries_[i].length); }, nameIds);
    for (size_t i = 0; i < count; i++)
        entries_[i].nameId = nameIds[i];
    nameIds = std::vector<uint32_t>();
    // Only a name that two entries share can ever get its folder's name: those names with the
    // folder added get their sort keys now too, so that no keystroke makes a key.
    std::vector<uint32_t> sharing(nameCount, 0);
    for (const Entry& entry : entries_)
        sharing[entry.nameId]++;
    std::vector<uint32_t> slots;
    slots.reserve(count);
    for (size_t i = 0; i < count; i++) {
        Entry& entry = entries_[i];
        if (entry.keyed)
            slots.push_back(static_cast<uint32_t>(2 * i));
        if (entry.folder && sharing[entry.nameId] >= 2) {
            entry.suffixKeyed = SortKey(HitName(HitRef{static_cast<uint32_t>(i), false, true}), gathered.sortKey);
            if (entry.suffixKeyed) {
                gathered.AddSortKey(2 * i + 1);
                slots.push_back(static_cast<uint32_t>(2 * i + 1));
            }
        }
    }
    auto key = [&](uint32_t slot) { return gathered.SortKeyOf(slot); };
    // One order for bare and suffixed names alike: by key, equal keys in walk order.
    std::stable_sort(slots.begin(), slots.end(), [&](uint32_t a, uint32_t b) {
        int order = key(a).compare(key(b));
        return order != 0 ? order < 0 : (a >> 1) < (b >> 1);
    });
    uint32_t rank = 0;
    for (size_t i = 0; i < slots.size(); i++) {
        if (i > 0 && key(slots[i]) != key(slots[i - 1]))
            rank++;
        Entry& entry = entries_[slots[i] >> 1];
        if (slots[i] & 1)
            entry.suffixRank = rank;
        else
            entry.rank = rank;
    }
    byRank_ = std::move(slots);
    keySeen_.assign(keyCount, 0);
    nameStamp_.assign(nameCount, 0);
    nameCount_.assign(nameCount, 0);
    hitStamp_.assign(count, 0);
    hitFlags_.assign(count, 0);
}

uint32_t NameIndex::NextStamp()
{
    if (++stamp_ == 0) {
        // After four thousand million calls the stamps start again from a clean slate.
        std::fill(keySeen_.begin(), keySeen_.end(), 0);
        std::fill(nameStamp_.begin(), nameStamp_.end(), 0);
        std::fill(hitStamp_.begin(), hitStamp_.end(), 0);
        stamp_ = 1;
    }
    return stamp_;
}

std::wstring NameIndex::HitName(const HitRef& ref) const
{
    const Entry& entry = entries_[ref.entry];
    if (!ref.suffixed)
        return entry.item->name;
    std::wstring name;
    name.reserve(entry.item->name.size() + entry.folder->name.size() + 3);
    name.append(entry.item->name).append(L" (").append(entry.folder->name).append(L")");
    return name;
}

void NameIndex::Order(std::vector<HitRef>& refs)
{
    if (OrderByRank(refs))
        return;
    // A name without a sort key: the comparison of the names themselves, made for every hit.
    std::vector<std::wstring> names;
    std::vector<bool> wordStarts;
    names.reserve(refs.size());
    wordStarts.reserve(refs.size());
    for (const HitRef& ref : refs) {
        names.push_back(HitName(ref));
        wordStarts.push_back(ref.atWordStart);
    }
    std::vector<HitRef> sorted;
    sorted.reserve(refs.size());
    for (size_t i : NameOrder(names, wordStarts))
        sorted.push_back(refs[i]);
    refs.swap(sorted);
}

bool NameIndex::OrderByRank(std::vector<HitRef>& refs)
{
    for (const HitRef& ref : refs) {
        const Entry& entry = entries_[ref.entry];
        if (ref.suffixed ? !entry.suffixKeyed : !entry.keyed)
            return false;
    }
    // Word starts first, then the rank of the name as shown, then the walk.
    if (refs.size() * 16 >= entries_.size()) {
        // Many hits: reading the ranked names once costs less than sorting the hits.
        const uint32_t stamp = NextStamp();
        for (const HitRef& ref : refs) {
            hitStamp_[ref.entry] = stamp;
            hitFlags_[ref.entry] = static_cast<uint8_t>((ref.atWordStart ? 2 : 0) | (ref.suffixed ? 1 : 0));
        }
        size_t out = 0;
        for (uint8_t wordStart : {2, 0}) {
            for (uint32_t slot : byRank_) {
                const uint32_t index = slot >> 1;
                if (hitStamp_[index] == stamp && hitFlags_[index] == (wordStart | (slot & 1)))
                    refs[out++] = HitRef{index, wordStart != 0, (slot & 1) != 0};
            }
        }
        return true;
    }
    std::vector<uint64_t> packed(refs.size());
    for (size_t i = 0; i < refs.size(); i++) {
        const HitRef& ref = refs[i];
        const Entry& entry = entries_[ref.entry];
        hitFlags_[ref.entry] = ref.suffixed ? 1 : 0;
        packed[i] = (ref.atWordStart ? 0 : 1ull << 63) |
                    static_cast<uint64_t>(ref.suffixed ? entry.suffixRank : entry.rank) << 32 | ref.entry;
    }
    std::sort(packed.begin(), packed.end());
    for (size_t i = 0; i < packed.size(); i++) {
        const uint32_t index = static_cast<uint32_t>(packed[i]);
        refs[i] = HitRef{index, (packed[i] >> 63) == 0, hitFlags_[index] != 0};
    }
    return true;
}

std::vector<SearchHit> NameIndex::Match(int32_t mode, const std::wstring& pattern, bool* invalid)
{
    const HitList found = Find(mode, pattern, invalid);
    std::vector<SearchHit> hits;
    hits.reserve(found.Size());
    for (size_t i = 0; i < found.Size(); i++)
        hits.push_back(found.Hit(i));
    return hits;
}

bool NameIndex::Narrows(int32_t effective, const std::wstring& pattern) const
{
    // A name with a match of the new text has one of the last text inside it: in plain text the
    // lowered last text lies in the lowered new one, and with wildcards the last pattern's
    // expression is a run of the new one's, whose match is not empty once it holds more than
    // stars. A regular expression may match more as it grows ("a" then "a|b"): never narrowed.
    return haveLast_ && effective == lastMode_ && effective != ModeRegex &&
           pattern.find(lastPattern_) != std::wstring::npos &&
           (effective == ModePlainText || lastPattern_.find_first_not_of(L'*') != std::wstring::npos);
}

template <typename Compiled>
bool NameIndex::Test(Compiled& compiled, uint32_t index, bool& atWordStart) const
{
    const Entry& entry = entries_[index];
    const std::wstring_view folded(folded_);
    return compiled.TestFolded(entry.item->name, entry.wordStartMask, folded.substr(entry.loweredAt, entry.length),
                               folded.substr(entry.globAt, entry.length), atWordStart);
}

int32_t NameIndex::FirstMatch(int32_t mode, const std::wstring& pattern, int32_t start, bool* invalid)
{
    if (invalid)
        *invalid = false;
    if (pattern.empty() || entries_.empty())
        return -1;
    if (start < 0 || static_cast<size_t>(start) >= entries_.size())
        start = 0;
    Pattern compiled(mode, pattern);
    if (compiled.Invalid()) {
        if (invalid)
            *invalid = true;
        return -1;
    }
    bool atWordStart = false;
    const uint32_t from = static_cast<uint32_t>(start);
    if (Narrows(compiled.Mode(), pattern)) {
        // The entries that matched the last text, in walk order: those from start on, then those before.
        const auto split = std::lower_bound(lastMatched_.begin(), lastMatched_.end(), from);
        for (auto at = split; at != lastMatched_.end(); ++at) {
            if (Test(compiled, *at, atWordStart))
                return static_cast<int32_t>(*at);
        }
        for (auto at = lastMatched_.begin(); at != split; ++at) {
            if (Test(compiled, *at, atWordStart))
                return static_cast<int32_t>(*at);
        }
        return -1;
    }
    for (size_t i = 0; i < entries_.size(); i++) {
        const uint32_t index = static_cast<uint32_t>((from + i) % entries_.size());
        if (Test(compiled, index, atWordStart))
            return static_cast<int32_t>(index);
    }
    return -1;
}

HitList NameIndex::Find(int32_t mode, const std::wstring& pattern, bool* invalid)
{
    if (invalid)
        *invalid = false;
    lastNarrowed_ = false;
    HitList hits;
    hits.index_ = this;
    hits.generation_ = generation_;
    Pattern compiled(mode, pattern);
    if (compiled.Empty() || compiled.Invalid()) {
        if (compiled.Invalid() && invalid)
            *invalid = true;
        haveLast_ = false;
        return hits;
    }

    const bool narrow = Narrows(compiled.Mode(), pattern);
    std::vector<uint32_t> matched;
    std::vector<uint8_t> wordStarts;
    const size_t candidates = narrow ? lastMatched_.size() : entries_.size();
    matched.reserve(candidates);
    wordStarts.reserve(candidates);
    auto test = [&](uint32_t index) {
        bool atWordStart = false;
        if (Test(compiled, index, atWordStart)) {
            matched.push_back(index);
            wordStarts.push_back(atWordStart ? 1 : 0);
        }
    };
    if (narrow) {
        for (uint32_t index : lastMatched_)
            test(index);
    } else {
        for (size_t index = 0; index < entries_.size(); index++)
            test(static_cast<uint32_t>(index));
    }

    // Duplicates are dropped among the matched entries, not among the last hits: an entry kept
    // out by an earlier one of the same file comes back when that one stops matching.
    const uint32_t stamp = NextStamp();
    std::vector<HitRef> refs;
    refs.reserve(matched.size());
    for (size_t k = 0; k < matched.size(); k++) {
        const Entry& entry = entries_[matched[k]];
        const uint32_t* keys = keyIds_.data() + entry.firstKey;
        bool duplicate = false;
        for (uint32_t j = 0; j < entry.keyCount && !duplicate; j++)
            duplicate = keySeen_[keys[j]] == stamp;
        if (duplicate)
            continue;
        for (uint32_t j = 0; j < entry.keyCount; j++)
            keySeen_[keys[j]] = stamp;
        refs.push_back(HitRef{matched[k], wordStarts[k] != 0, false});
    }
    for (const HitRef& ref : refs) {
        const uint32_t id = entries_[ref.entry].nameId;
        if (nameStamp_[id] != stamp) {
            nameStamp_[id] = stamp;
            nameCount_[id] = 0;
        }
        nameCount_[id]++;
    }
    for (HitRef& ref : refs) {
        const Entry& entry = entries_[ref.entry];
        ref.suffixed = entry.folder && nameCount_[entry.nameId] >= 2;
    }

    haveLast_ = true;
    lastMode_ = compiled.Mode();
    lastPattern_ = pattern;
    lastMatched_ = std::move(matched);
    lastNarrowed_ = narrow;

    Order(refs);
    hits.refs_ = std::move(refs);
    return hits;
}

std::vector<SearchRoot> SearchRoots(const ProgramsTree* tree, const ListItem* leftRoot)
{
    std::vector<SearchRoot> roots;
    if (!tree)
        return roots;
    roots.push_back(SearchRoot{&tree->root, std::wstring(), 0});
    roots.push_back(SearchRoot{&tree->hidden, std::wstring(), 0});
    for (const ListItem& collection : tree->collectionTrees)
        roots.push_back(SearchRoot{&collection, collection.name, 1});
    roots.push_back(SearchRoot{leftRoot, std::wstring(), 2});
    return roots;
}

std::vector<SearchRoot> SearchRoots(ListItem& leftRoot, const ProgramsTree* tree,
                                    const std::vector<ListItem>& leftEntries)
{
    if (!tree)
        return {};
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
    return SearchRoots(tree, &leftRoot);
}

void AllNames(const std::vector<SearchRoot>& roots, std::vector<std::wstring>& names)
{
    names.clear();
    std::vector<FlatEntry> entries;
    for (size_t i = 0; i < roots.size(); i++)
        WalkRoot(roots[i], entries, i);
    names.reserve(entries.size());
    for (const FlatEntry& entry : entries)
        names.push_back(std::get<0>(entry)->name);
}

void AllNameItems(const std::vector<SearchRoot>& roots, std::vector<const ListItem*>& items)
{
    items.clear();
    std::vector<FlatEntry> entries;
    for (size_t i = 0; i < roots.size(); i++)
        WalkRoot(roots[i], entries, i);
    items.reserve(entries.size());
    for (const FlatEntry& entry : entries)
        items.push_back(std::get<0>(entry));
}

std::vector<std::wstring> AllProgramNames(const ProgramsTree* tree, const std::vector<ListItem>& leftEntries)
{
    ListItem leftRoot;
    std::vector<std::wstring> names;
    AllNames(SearchRoots(leftRoot, tree, leftEntries), names);
    return names;
}

namespace {

template <typename Name>
int32_t FindInNames(size_t count, Name name, int32_t mode, const std::wstring& pattern, int32_t start, bool* invalid)
{
    if (invalid)
        *invalid = false;
    if (pattern.empty() || count == 0)
        return -1;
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
        if (compiled.Test(name(index), atWordStart))
            return static_cast<int32_t>(index);
    }
    return -1;
}

} // namespace

int32_t FindInList(const std::vector<std::wstring>& list, int32_t mode, const std::wstring& pattern, int32_t start,
                   bool* invalid)
{
    return FindInNames(
        list.size(), [&](size_t i) -> std::wstring_view { return list[i]; }, mode, pattern, start, invalid);
}

int32_t FindInItems(const std::vector<const ListItem*>& list, int32_t mode, const std::wstring& pattern, int32_t start,
                    bool* invalid)
{
    return FindInNames(
        list.size(), [&](size_t i) -> std::wstring_view { return list[i]->name; }, mode, pattern, start, invalid);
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
