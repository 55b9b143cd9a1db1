// The user's order: one line per moved row in the Order value of Programs, applied in stored
// order to every tree being built, and the one-step undo of the last move.
#include "programs/Arrange.h"

#include "base/ListMerge.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "programs/ArrangeStore.h"
#include "programs/Custom.h"

#include <windows.h>

#include <algorithm>

namespace PlvArrange {

namespace {

// The two states around the last move: lines is the order to go back to, after the base against
// which later changes show. held is a flag of its own because an empty order is a valid state to
// return to.
struct OrderUndo {
    std::vector<OrderLine> lines;
    std::vector<OrderLine> after; // as the move left the order
    bool held = false;
};
OrderUndo undo; // UI thread only

std::wstring Format(const OrderLine& line)
{
    return line.key + L"\t" + line.list + L"\t" + line.prev + L"\t" + line.next + L"\t" + std::to_wstring(line.index);
}

} // namespace

std::vector<OrderLine> ReadOrder()
{
    std::vector<OrderLine> lines;
    std::vector<std::wstring> strings;
    if (!PlvRegistry::ReadMultiString(PlvCustom::ProgramsKey(), L"Order", strings))
        return lines;
    for (const std::wstring& text : strings) {
        std::vector<std::wstring> fields = PlvText::SplitAtTabs(text);
        // A line without exactly five fields or with an empty key is dropped. The callers that
        // read, change and write back the whole list thereby remove it from the stored value too.
        if (fields.size() != 5 || fields[0].empty())
            continue;
        lines.push_back(OrderLine{fields[0], fields[1], fields[2], fields[3], ReadNumber(fields[4])});
    }
    return lines;
}

bool WriteOrder(const std::vector<OrderLine>& lines)
{
    // An empty order is kept as an absent value, not as an empty list.
    if (lines.empty())
        return DeleteOrder();
    std::vector<std::wstring> strings;
    for (const OrderLine& line : lines)
        strings.push_back(Format(line));
    return SetList(PlvCustom::ProgramsKey(), L"Order", strings);
}

bool DeleteOrder()
{
    return DeleteValue(PlvCustom::ProgramsKey(), L"Order");
}

bool PlaceInOrder(const std::wstring& key, const std::wstring& list, const std::wstring& prev,
                  const std::wstring& next, int32_t index)
{
    if (key.empty())
        return false;
    std::vector<OrderLine> lines = ReadOrder();
    auto earlier = std::find_if(lines.begin(), lines.end(),
                                [&](const OrderLine& line) { return _wcsicmp(line.key.c_str(), key.c_str()) == 0; });
    // The key's earlier line goes and the new one is added at the end, because lines are replayed
    // in stored order. Moving A, then B, then A again stores B, A: A is placed last, next to a B
    // that already stands in its place.
    if (earlier != lines.end())
        lines.erase(earlier);
    lines.push_back(OrderLine{key, list, prev, next, index});
    return WriteOrder(lines);
}

bool ClearListOrder(const std::wstring& list)
{
    std::vector<OrderLine> lines = ReadOrder();
    size_t before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const OrderLine& line) { return _wcsicmp(line.list.c_str(), list.c_str()) == 0; }),
                lines.end());
    // No line belonged to the list, so the stored value is left untouched and the call counts as
    // done.
    if (lines.size() == before)
        return true;
    return WriteOrder(lines);
}

bool ReplaceListOrder(const std::wstring& list, const std::vector<OrderLine>& replacement)
{
    std::vector<OrderLine> lines = ReadOrder();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const OrderLine& line) { return _wcsicmp(line.list.c_str(), list.c_str()) == 0; }),
                lines.end());
    for (OrderLine line : replacement) {
        // The list name is set here whatever the caller's line held, so the new lines cannot land
        // in another list. An empty replacement just removes the list's lines.
        line.list = list;
        lines.push_back(std::move(line));
    }
    return WriteOrder(lines);
}

void ApplyOrder(ProgramsTree& tree, ListItem& root)
{
    for (const OrderLine& line : ReadOrder()) {
        ListItem* list = FindListIn(tree, root, line.list);
        if (!list)
            continue; // unlike groups and extras, a moved row never falls back to the top list
        std::vector<ListItem>& children = list->children;
        auto found = std::find_if(children.begin(), children.end(), [&](const ListItem& row) {
            return _wcsicmp(RowKey(tree, row).c_str(), line.key.c_str()) == 0;
        });
        if (found == children.end())
            continue;
        // The row is taken out before the keys are collected, so the place is counted among the
        // other rows only. With rows A B C D and B moved, the keys are A C D; position 3 puts B at
        // the end, and a position outside 0 to 3 would break the insert.
        ListItem row = std::move(*found);
        children.erase(found);
        std::vector<std::wstring> keys;
        keys.reserve(children.size());
        for (const ListItem& other : children)
            keys.push_back(RowKey(tree, other));
        int32_t position = ResolvePlace(keys, line.prev, line.next, line.index);
        children.insert(children.begin() + position, std::move(row));
    }
}

void KeepOrderForUndo(const std::vector<OrderLine>& lines)
{
    undo.lines = lines;
    // Must be called once the move is stored, with the lines from before it: the order read here
    // is taken for the result of the move. A further call replaces the step held before.
    undo.after = ReadOrder();
    undo.held = true;
}

bool CanUndoOrderMove()
{
    return undo.held;
}

void ForgetOrderUndo()
{
    undo.lines.clear();
    undo.after.clear();
    undo.held = false;
}

bool UndoOrderMove()
{
    if (!undo.held)
        return false;
    // Only the move is taken back: lines another running copy stored since it stay.
    auto same = [](const OrderLine& a, const OrderLine& b) {
        return a.key == b.key && a.list == b.list && a.prev == b.prev && a.next == b.next && a.index == b.index;
    };
    // Rows are matched by key without regard to case, while same compares the fields exactly, so a
    // key stored in another case is the same row with a changed line.
    auto row = [](const OrderLine& line) { return PlvText::FoldCase(line.key); };
    if (!WriteOrder(PlvListMerge::Rebase(undo.after, undo.lines, ReadOrder(), same, row)))
        return false;
    // Forgotten only after the write succeeded, so a failed undo can be tried again.
    ForgetOrderUndo();
    return true;
}

} // namespace PlvArrange
