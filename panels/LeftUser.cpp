#include "panels/LeftUser.h"

#include <algorithm>

namespace PlvLeftUser {

namespace {

bool IsSpaceAt(const std::vector<Row>& rows, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < rows.size() &&
           (rows[static_cast<size_t>(index)].kind == RowSpace || rows[static_cast<size_t>(index)].kind == RowSmallSpace);
}

bool AllSpaces(const std::vector<Row>& rows, const std::vector<int32_t>& group)
{
    return !group.empty() && std::all_of(group.begin(), group.end(), [&](int32_t i) { return IsSpaceAt(rows, i); });
}

std::vector<int32_t> Visible(size_t count, const std::vector<bool>& hidden)
{
    std::vector<int32_t> shown;
    for (size_t i = 0; i < count; i++) {
        if (!hidden[i])
            shown.push_back(static_cast<int32_t>(i));
    }
    return shown;
}

} // namespace

int RowHeight(const Row& row, int rowHeight)
{
    return row.kind == RowSmallSpace ? rowHeight / 2 : rowHeight;
}

int RowsHeight(const std::vector<Row>& rows, const std::vector<int32_t>& shown, int rowHeight)
{
    int total = 0;
    for (int32_t index : shown) {
        bool inside = index >= 0 && static_cast<size_t>(index) < rows.size();
        total += inside ? RowHeight(rows[static_cast<size_t>(index)], rowHeight) : rowHeight;
    }
    return total;
}

std::vector<int32_t> ShownRows(const std::vector<Row>& rows, int height, const HeightOf& heightOf)
{
    std::vector<std::vector<int32_t>> candidates;
    for (size_t i = 0; i < rows.size(); i++) {
        if (IsSpaceAt(rows, static_cast<int32_t>(i)))
            candidates.push_back({static_cast<int32_t>(i)});
    }
    return FitRows(rows, height, candidates, heightOf);
}

std::vector<int32_t> FitRows(const std::vector<Row>& rows, int height,
                             const std::vector<std::vector<int32_t>>& candidates, const HeightOf& heightOf)
{
    int available = std::max(0, height);
    std::vector<bool> hidden(rows.size(), false);
    int32_t first = 0;
    while (static_cast<size_t>(first) < rows.size() && IsSpaceAt(rows, first))
        first++;
    auto tooTall = [&] { return heightOf(Visible(rows.size(), hidden)) > available; };
    auto hide = [&](const std::vector<int32_t>& group) {
        for (int32_t i : group)
            hidden[static_cast<size_t>(i)] = true;
    };
    for (const std::vector<int32_t>& group : candidates) {
        if (!tooTall())
            break;
        if (AllSpaces(rows, group) && group.back() < first)
            hide(group);
    }
    for (auto group = candidates.rbegin(); group != candidates.rend(); ++group) {
        if (!tooTall())
            break;
        if (AllSpaces(rows, *group) && group->front() > first)
            hide(*group);
    }
    std::vector<int32_t> shown = Visible(rows.size(), hidden);
    int32_t next = static_cast<int32_t>(rows.size());
    for (int added = 0; added < 400; added++) {
        shown.push_back(next + added);
        int need = heightOf(shown);
        if (need > available || need < 1) {
            shown.pop_back();
            break;
        }
    }
    return shown;
}

} // namespace PlvLeftUser
