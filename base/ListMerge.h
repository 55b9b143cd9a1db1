#pragma once
// One change of a stored list carried onto the list as another writer (a second running copy of
// the program) has left it meanwhile, so that neither change is lost: the three-way merge of
// version control, over list items.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PlvListMerge {

namespace Detail {

// Myers' diff in linear space: the middle snake of a[aLo..aHi) and b[bLo..bHi) splits the pair
// into two smaller ones, so the memory is two diagonals' worth (forward and backward) whatever the
// lengths, and the time grows with the lengths times the number of differences. That product is
// bounded: two long lists that differ almost everywhere would take minutes, so once the steps
// allowed for the lengths are spent, the ranges still open stay unpaired. Fewer pairs are still
// pairs in order; the merge then reads those entries as changed on that side.
template <class T, class Same>
struct Differ {
    const std::vector<T>& a;
    const std::vector<T>& b;
    Same& same;
    std::vector<int>& partner;
    std::vector<ptrdiff_t> forward, backward; // furthest x on each diagonal k, at index k + offset
    ptrdiff_t offset = 0;
    size_t steps = 0; // left to spend

    Differ(const std::vector<T>& a, const std::vector<T>& b, Same& same, std::vector<int>& partner)
        : a(a), b(b), same(same), partner(partner)
    {
        offset = static_cast<ptrdiff_t>(a.size() + b.size()) + 1;
        forward.assign(static_cast<size_t>(2 * offset + 1), 0);
        backward.assign(static_cast<size_t>(2 * offset + 1), 0);
        steps = StepsPerItem * (a.size() + b.size()) + LeastSteps;
    }

    static constexpr size_t StepsPerItem = 32;
    static constexpr size_t LeastSteps = size_t(1) << 22;

    void Pair(size_t i, size_t j) { partner[i] = static_cast<int>(j); }

    void Run(size_t aLo, size_t aHi, size_t bLo, size_t bHi)
    {
        for (;;) {
            while (aLo < aHi && bLo < bHi && same(a[aLo], b[bLo]))
                Pair(aLo++, bLo++);
            while (aLo < aHi && bLo < bHi && same(a[aHi - 1], b[bHi - 1]))
                Pair(--aHi, --bHi);
            if (aLo == aHi || bLo == bHi)
                return;
            size_t x0, y0, x1, y1;
            if (!Middle(aLo, aHi, bLo, bHi, x0, y0, x1, y1))
                return;
            for (size_t x = x0, y = y0; x < x1; x++, y++)
                Pair(x, y);
            // The smaller half by recursion, the other by the loop, keeps the stack shallow.
            if ((x0 - aLo) + (y0 - bLo) < (aHi - x1) + (bHi - y1)) {
                Run(aLo, x0, bLo, y0);
                aLo = x1;
                bLo = y1;
            } else {
                Run(x1, aHi, y1, bHi);
                aHi = x0;
                bHi = y0;
            }
        }
    }

    // The snake (x0, y0) to (x1, y1) in the middle of a shortest edit of the two non-empty ranges,
    // whose first and last items differ; false once the steps are spent.
    bool Middle(size_t aLo, size_t aHi, size_t bLo, size_t bHi, size_t& x0, size_t& y0, size_t& x1, size_t& y1)
    {
        const ptrdiff_t n = static_cast<ptrdiff_t>(aHi - aLo), m = static_cast<ptrdiff_t>(bHi - bLo);
        const ptrdiff_t delta = n - m;
        const bool odd = (delta & 1) != 0;
        forward[static_cast<size_t>(offset + 1)] = 0;
        backward[static_cast<size_t>(offset + 1)] = 0;
        for (ptrdiff_t d = 0; d <= (n + m + 1) / 2; d++) {
            // Each round looks at 2d + 2 diagonals; a snake's steps are counted as they go.
            const size_t round = 2 * static_cast<size_t>(d) + 2;
            if (steps < round)
                return false;
            steps -= round;
            for (ptrdiff_t k = -d; k <= d; k += 2) {
                ptrdiff_t* v = forward.data() + offset;
                ptrdiff_t x = (k == -d || (k != d && v[k - 1] < v[k + 1])) ? v[k + 1] : v[k - 1] + 1;
                ptrdiff_t y = x - k;
                const ptrdiff_t startX = x, startY = y;
                while (x < n && y < m && same(a[aLo + x], b[bLo + y]))
                    x++, y++;
                steps -= std::min(steps, static_cast<size_t>(x - startX));
                v[k] = x;
                const ptrdiff_t back = delta - k;
                if (odd && back >= -(d - 1) && back <= d - 1 &&
                    x + backward[static_cast<size_t>(offset + back)] >= n) {
                    x0 = aLo + startX, y0 = bLo + startY, x1 = aLo + x, y1 = bLo + y;
                    return true;
                }
            }
            for (ptrdiff_t k = -d; k <= d; k += 2) {
                ptrdiff_t* v = backward.data() + offset;
                ptrdiff_t x = (k == -d || (k != d && v[k - 1] < v[k + 1])) ? v[k + 1] : v[k - 1] + 1;
                ptrdiff_t y = x - k;
                const ptrdiff_t startX = x, startY = y;
                while (x < n && y < m && same(a[aHi - 1 - x], b[bHi - 1 - y]))
                    x++, y++;
                steps -= std::min(steps, static_cast<size_t>(x - startX));
                v[k] = x;
                const ptrdiff_t ahead = delta - k;
                if (!odd && ahead >= -d && ahead <= d && x + forward[static_cast<size_t>(offset + ahead)] >= n) {
                    x0 = aHi - x, y0 = bHi - y, x1 = aHi - startX, y1 = bHi - startY;
                    return true;
                }
            }
        }
        x0 = x1 = aLo, y0 = y1 = bLo; // not reached: the two searches always meet
        return true;
    }
};

// The pairs of a longest common subsequence from the whole table of its lengths: ties go to
// dropping from a first, so that an item replaced in place pairs as a replacement. Memory in the
// product of the lengths.
template <class T, class Same>
std::vector<int> TablePartners(const std::vector<T>& a, const std::vector<T>& b, Same same)
{
    const size_t n = a.size(), m = b.size();
    // longest[i * (m + 1) + j]: the longest common subsequence of a[i..] and b[j..].
    std::vector<uint32_t> longest((n + 1) * (m + 1), 0);
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            longest[i * (m + 1) + j] = same(a[i], b[j])
                                           ? longest[(i + 1) * (m + 1) + j + 1] + 1
                                           : std::max(longest[(i + 1) * (m + 1) + j], longest[i * (m + 1) + j + 1]);
        }
    }
    std::vector<int> partner(n, -1);
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (same(a[i], b[j])) {
            partner[i++] = static_cast<int>(j++);
        } else if (longest[(i + 1) * (m + 1) + j] >= longest[i * (m + 1) + j + 1]) {
            i++;
        } else {
            j++;
        }
    }
    return partner;
}

template <class T, class Same>
std::vector<int> LinearPartners(const std::vector<T>& a, const std::vector<T>& b, Same same)
{
    std::vector<int> partner(a.size(), -1);
    Differ<T, Same> differ(a, b, same, partner);
    differ.Run(0, a.size(), 0, b.size());
    return partner;
}

// Lists up to about two thousand items on both sides pair by the table (the pairs this merge has
// always given); longer ones by the linear diff, which pairs as many items but may choose other
// ones among equal choices.
inline constexpr size_t TableCells = size_t(1) << 22;

// Where an entry of a merged list came from: this writer's change, an entry both sides kept, or
// the other writer's change.
enum class Origin : unsigned char { Ours, Kept, Theirs };

// The identity an entry is known by (its key): what the caller's key function gives for it.
template <class T, class KeyOf>
using KeyType = std::decay_t<std::invoke_result_t<KeyOf&, const T&>>;

template <class T, class KeyOf>
std::vector<KeyType<T, KeyOf>> KeysOf(const std::vector<T>& items, KeyOf& keyOf)
{
    std::vector<KeyType<T, KeyOf>> keys;
    keys.reserve(items.size());
    for (const T& item : items)
        keys.push_back(keyOf(item));
    return keys;
}

// Drops the copies of an entry that came from both sides' changes beyond what the sides hold: an
// entry that no list holds twice stands once (moved on both sides, or added at two places); one
// that a list holds more than once (an empty slot, a separator) as often as base with both sides'
// additions and removals. Ours' copies stay first, then the kept ones, then theirs' (an entry at our
// place takes theirs' version when we left it as it was, as a kept one does). Entries are found by
// their keys, so the time grows with the lengths of the lists, however many entries both changed.
template <class T, class Key, class Same>
void DropExtraCopies(std::vector<T>& merged, const std::vector<Key>& mergedKeys, const std::vector<Origin>& origin,
                     const std::vector<T>& base, const std::vector<Key>& baseKeys, const std::vector<Key>& oursKeys,
                     const std::vector<Key>& theirsKeys, Same same)
{
    std::unordered_set<Key> theirsChanged;
    for (size_t p = 0; p < merged.size(); p++) {
        if (origin[p] == Origin::Theirs)
            theirsChanged.insert(mergedKeys[p]);
    }
    if (theirsChanged.empty())
        return;
    // The entries that both writers' changes name, each with its places in the merged list and in base
    // and how often each side holds it.
    struct Named {
        std::vector<size_t> copies, inBase;
        ptrdiff_t inOurs = 0, inTheirs = 0;
    };
    std::unordered_map<Key, Named> named;
    for (size_t p = 0; p < merged.size(); p++) {
        if (origin[p] == Origin::Ours && theirsChanged.count(mergedKeys[p]))
            named.try_emplace(mergedKeys[p]);
    }
    if (named.empty())
        return;
    for (size_t p = 0; p < merged.size(); p++) {
        if (auto found = named.find(mergedKeys[p]); found != named.end())
            found->second.copies.push_back(p);
    }
    for (size_t p = 0; p < baseKeys.size(); p++) {
        if (auto found = named.find(baseKeys[p]); found != named.end())
            found->second.inBase.push_back(p);
    }
    for (const Key& key : oursKeys) {
        if (auto found = named.find(key); found != named.end())
            found->second.inOurs++;
    }
    for (const Key& key : theirsKeys) {
        if (auto found = named.find(key); found != named.end())
            found->second.inTheirs++;
    }
    std::vector<bool> dropped(merged.size(), false);
    bool any = false;
    for (auto& [key, entry] : named) {
        std::vector<size_t>& copies = entry.copies;
        const ptrdiff_t inBase = static_cast<ptrdiff_t>(entry.inBase.size());
        const size_t allowed =
            std::max({inBase, entry.inOurs, entry.inTheirs}) <= 1
                ? 1
                : static_cast<size_t>(std::max<ptrdiff_t>(0, entry.inOurs + entry.inTheirs - inBase));
        if (copies.size() <= allowed)
            continue;
        std::stable_sort(copies.begin(), copies.end(), [&](size_t x, size_t y) { return origin[x] < origin[y]; });
        for (size_t k = allowed; k < copies.size(); k++)
            dropped[copies[k]] = true;
        // One entry that stands at our place: theirs' version of it when we left it as it was.
        if (allowed == 1 && origin[copies.back()] == Origin::Theirs &&
            std::any_of(entry.inBase.begin(), entry.inBase.end(),
                        [&](size_t b) { return same(base[b], merged[copies[0]]); }))
            merged[copies[0]] = merged[copies.back()];
        any = true;
    }
    if (!any)
        return;
    size_t kept = 0;
    for (size_t p = 0; p < merged.size(); p++) {
        if (dropped[p])
            continue;
        if (kept != p)
            merged[kept] = std::move(merged[p]);
        kept++;
    }
    merged.resize(kept);
}

} // namespace Detail

// For each item of a, the index of its partner in b in a longest common subsequence by same, or
// -1.
template <class T, class Same>
std::vector<int> Partners(const std::vector<T>& a, const std::vector<T>& b, Same same)
{
    if ((a.size() + 1) * (b.size() + 1) <= Detail::TableCells)
        return Detail::TablePartners(a, b, same);
    return Detail::LinearPartners(a, b, same);
}

// The change from base to ours, made on theirs. Items pair by identity (keyOf: the same key is the
// same entry, whatever else of it changed; its type is hashed); an entry kept on both sides takes
// ours when this writer changed it (same: equal as stored, which entries of different keys never
// are), else theirs. Between such entries, a stretch changed on one side only takes that side's
// entries; one changed alike on both takes it once; one changed differently on both takes ours'
// entries (those this writer left as they were follow theirs: dropped or changed there), then the
// entries theirs added: what each writer added stays and what either removed stays removed. An
// entry moved on both sides reads as added at two places: it stands once, at this writer's place
// (see Detail::DropExtraCopies). Every step looks entries up by their keys: the time grows with the
// lengths, and the pairing itself is bounded (see Detail::Differ).
template <class T, class Same, class KeyOf>
std::vector<T> Rebase(const std::vector<T>& base, const std::vector<T>& ours, const std::vector<T>& theirs, Same same,
                      KeyOf keyOf)
{
    using Key = Detail::KeyType<T, KeyOf>;
    const std::vector<Key> baseKeys = Detail::KeysOf(base, keyOf), oursKeys = Detail::KeysOf(ours, keyOf),
                           theirsKeys = Detail::KeysOf(theirs, keyOf);
    auto sameKey = [](const Key& x, const Key& y) { return x == y; };
    const std::vector<int> inOurs = Partners(baseKeys, oursKeys, sameKey),
                           inTheirs = Partners(baseKeys, theirsKeys, sameKey);
    auto equal = [&](const std::vector<T>& x, size_t xFrom, size_t xTo, const std::vector<T>& y, size_t yFrom,
                     size_t yTo) {
        if (xTo - xFrom != yTo - yFrom)
            return false;
        for (size_t k = 0; k < xTo - xFrom; k++) {
            if (!same(x[xFrom + k], y[yFrom + k]))
                return false;
        }
        return true;
    };
    std::vector<T> merged;
    std::vector<Key> mergedKeys;
    std::vector<Detail::Origin> origin;
    auto take = [&](const T& item, const Key& key, Detail::Origin from) {
        merged.push_back(item);
        mergedKeys.push_back(key);
        origin.push_back(from);
    };
    size_t i = 0, a = 0, b = 0;
    for (;;) {
        // The next entry of base that both sides kept closes the stretch before it.
        size_t j = i;
        while (j < base.size() && (inOurs[j] < 0 || inTheirs[j] < 0))
            j++;
        const size_t aEnd = j < base.size() ? static_cast<size_t>(inOurs[j]) : ours.size();
        const size_t bEnd = j < base.size() ? static_cast<size_t>(inTheirs[j]) : theirs.size();
        const bool oursChanged = !equal(base, i, j, ours, a, aEnd);
        const bool theirsChanged = !equal(base, i, j, theirs, b, bEnd);
        if (!oursChanged) {
            for (size_t k = b; k < bEnd; k++)
                take(theirs[k], theirsKeys[k], Detail::Origin::Theirs);
        } else if (!theirsChanged || equal(ours, a, aEnd, theirs, b, bEnd)) {
            for (size_t k = a; k < aEnd; k++)
                take(ours[k], oursKeys[k], Detail::Origin::Ours);
        } else {
            // The stretch's entries by key: base's places, theirs' first place, the keys ours holds.
            std::unordered_map<Key, std::vector<size_t>> inBase;
            for (size_t m = i; m < j; m++)
                inBase[baseKeys[m]].push_back(m);
            std::unordered_map<Key, size_t> inTheirsStretch;
            for (size_t m = b; m < bEnd; m++)
                inTheirsStretch.try_emplace(theirsKeys[m], m);
            const std::unordered_set<Key> inOursStretch(oursKeys.begin() + static_cast<ptrdiff_t>(a),
                                                        oursKeys.begin() + static_cast<ptrdiff_t>(aEnd));
            for (size_t k = a; k < aEnd; k++) {
                // An entry this writer left as it was follows the other writer: gone, or changed.
                const auto places = inBase.find(oursKeys[k]);
                const bool unchanged =
                    places != inBase.end() && std::any_of(places->second.begin(), places->second.end(),
                                                          [&](size_t m) { return same(base[m], ours[k]); });
                if (!unchanged) {
                    take(ours[k], oursKeys[k], Detail::Origin::Ours);
                    continue;
                }
                if (const auto there = inTheirsStretch.find(oursKeys[k]); there != inTheirsStretch.end())
                    take(theirs[there->second], theirsKeys[there->second], Detail::Origin::Theirs);
            }
            for (size_t k = b; k < bEnd; k++) {
                if (!inBase.count(theirsKeys[k]) && !inOursStretch.count(theirsKeys[k]))
                    take(theirs[k], theirsKeys[k], Detail::Origin::Theirs);
            }
        }
        if (j == base.size()) {
            Detail::DropExtraCopies(merged, mergedKeys, origin, base, baseKeys, oursKeys, theirsKeys, same);
            return merged;
        }
        if (same(base[j], ours[aEnd]))
            take(theirs[bEnd], theirsKeys[bEnd], Detail::Origin::Kept);
        else
            take(ours[aEnd], oursKeys[aEnd], Detail::Origin::Kept);
        i = j + 1;
        a = aEnd + 1;
        b = bEnd + 1;
    }
}

// Items whose identity is their whole value.
template <class T>
std::vector<T> Rebase(const std::vector<T>& base, const std::vector<T>& ours, const std::vector<T>& theirs)
{
    return Rebase(
        base, ours, theirs, [](const T& x, const T& y) { return x == y; }, [](const T& item) { return item; });
}

} // namespace PlvListMerge
