#pragma once
// One change of a stored list carried onto the list as another writer (a second running copy of
// the program) has left it meanwhile, so that neither change is lost: the three-way merge of
// version control, over list items.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace PlvListMerge {

// For each item of a, the index of its partner in b in a longest common subsequence by same, or
// -1. Ties go to dropping from a first, so that an item replaced in place pairs as a replacement.
template <class T, class Same>
std::vector<int> Partners(const std::vector<T>& a, const std::vector<T>& b, Same same)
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

// The change from base to ours, made on theirs. Items pair by identity (sameItem: the same
// entry, whatever else of it changed); an entry kept on both sides takes ours when this writer
// changed it (same: equal as stored), else theirs. Between such entries, a stretch changed on one
// side only takes that side's entries; one changed alike on both takes it once; one changed
// differently on both takes ours' entries (those this writer left as they were follow theirs:
// dropped or changed there), then the entries theirs added: what each writer added stays and
// what either removed stays removed.
template <class T, class Same, class SameItem>
std::vector<T> Rebase(const std::vector<T>& base, const std::vector<T>& ours, const std::vector<T>& theirs, Same same,
                      SameItem sameItem)
{
    const std::vector<int> inOurs = Partners(base, ours, sameItem), inTheirs = Partners(base, theirs, sameItem);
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
    auto holds = [&](const std::vector<T>& list, size_t from, size_t to, const T& item) {
        for (size_t k = from; k < to; k++) {
            if (sameItem(list[k], item))
                return true;
        }
        return false;
    };
    std::vector<T> merged;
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
            merged.insert(merged.end(), theirs.begin() + b, theirs.begin() + bEnd);
        } else if (!theirsChanged || equal(ours, a, aEnd, theirs, b, bEnd)) {
            merged.insert(merged.end(), ours.begin() + a, ours.begin() + aEnd);
        } else {
            for (size_t k = a; k < aEnd; k++) {
                // An entry this writer left as it was follows the other writer: gone, or changed.
                const T* unchanged = nullptr;
                for (size_t m = i; m < j && !unchanged; m++)
                    unchanged = same(base[m], ours[k]) ? &ours[k] : nullptr;
                if (!unchanged) {
                    merged.push_back(ours[k]);
                    continue;
                }
                for (size_t m = b; m < bEnd; m++) {
                    if (sameItem(theirs[m], ours[k])) {
                        merged.push_back(theirs[m]);
                        break;
                    }
                }
            }
            for (size_t k = b; k < bEnd; k++) {
                if (!holds(base, i, j, theirs[k]) && !holds(ours, a, aEnd, theirs[k]))
                    merged.push_back(theirs[k]);
            }
        }
        if (j == base.size())
            return merged;
        merged.push_back(same(base[j], ours[aEnd]) ? theirs[bEnd] : ours[aEnd]);
        i = j + 1;
        a = aEnd + 1;
        b = bEnd + 1;
    }
}

// Items whose identity is their whole value.
template <class T, class Same>
std::vector<T> Rebase(const std::vector<T>& base, const std::vector<T>& ours, const std::vector<T>& theirs, Same same)
{
    return Rebase(base, ours, theirs, same, same);
}

template <class T>
std::vector<T> Rebase(const std::vector<T>& base, const std::vector<T>& ours, const std::vector<T>& theirs)
{
    return Rebase(base, ours, theirs, [](const T& x, const T& y) { return x == y; });
}

} // namespace PlvListMerge
