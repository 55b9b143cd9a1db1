// The arranging commands of -test: groups and the group order, extra items, and the user's order
// with the saved arrangements. The keys are passed on as typed; the stores do every check.
#include "diagnostics/Commands.h"

#include "base/Com.h"
#include "listview/FolderRows.h"
#include "programs/Arrange.h"
#include "programs/Arrangements.h"
#include "programs/Defaults.h"
#include "programs/ListSettings.h"
#include "programs/ProgramsView.h"

#include <string>
#include <vector>

namespace PlvTest {

namespace {

// "-" or "." alone stands for the empty text: no key, or the top list.
std::wstring ArgOrNone(const wchar_t* argument)
{
    std::wstring text = argument;
    // The whole argument has to match, so a key that merely begins with "-" or "." passes through
    // unchanged.
    return text == L"-" || text == L"." ? std::wstring() : text;
}

// Copies the tail of the arguments into strings of their own. from may equal args.size(), which
// gives an empty vector, but must not exceed it, because the range would then start past its end.
// The callers below test their argument count first.
std::vector<std::wstring> ArgsFrom(const Args& args, size_t from)
{
    return std::vector<std::wstring>(args.begin() + static_cast<long>(from), args.end());
}

// The separator goes between parts: {a, b} gives "a|b", a single part gets none, and an empty
// vector gives an empty text.
std::string JoinedAscii(const std::vector<std::wstring>& parts, const char* separator = "|")
{
    std::string text;
    for (size_t i = 0; i < parts.size(); i++)
        text += (i ? separator : "") + Ascii(parts[i]);
    return text;
}

// "word=1" or "word=0" with the word as typed; the exit code.
int Done(const wchar_t* word, bool done)
{
    Print("%s=%d", Ascii(word).c_str(), done ? 1 : 0);
    return done ? 0 : 1;
}

// Walks one list and, by recursion, the folders nested in it. Plain items print nothing. A group's
// members are named in the group's own row line and are not walked, so a folder that sits inside a
// group is not entered.
void PrintGroupRows(const ProgramsTree& tree, const PlvDefaults::DefaultsList& defaults, const ListItem& list,
                    const std::wstring& listKey)
{
    // Counts every child, also those that print nothing, so at is the real index in the list and
    // the printed values can have gaps. With a line at 0, an item at 1 and a group at 2, the
    // output shows at=0 and at=2, both with of=3.
    const int of = static_cast<int>(list.children.size());
    const std::string key = Ascii(listKey);
    for (int at = 0; at < of; at++) {
        const ListItem& row = list.children[static_cast<size_t>(at)];
        if (row.kind == KindLine || row.kind == KindEndOfGroups) {
            Print("%s list=%s at=%d of=%d", row.kind == KindLine ? "line" : "endgroups", key.c_str(), at, of);
        } else if (row.IsGroupRow()) {
            std::vector<std::wstring> members;
            for (const ListItem& member : row.children)
                members.push_back(PlvArrange::RowKey(tree, member));
            Print("row id=%s list=%s at=%d of=%d name=%s default=%s members=%s", Ascii(row.groupId).c_str(),
                  key.c_str(), at, of, Ascii(row.groupName).c_str(), Ascii(row.name).c_str(),
                  JoinedAscii(members).c_str());
            Print("rowclick id=%s target=%s", Ascii(row.groupId).c_str(),
                  Ascii(PlvList::DefaultTargetOf(tree, defaults, row)).c_str());
        } else if (row.isFolder) {
            // The folder's own row key serves as the list key of its children; the outermost call
            // passes an empty key for the top list.
            PrintGroupRows(tree, defaults, row, PlvArrange::RowKey(tree, row));
        }
    }
}

// Searches nested folders for rows that carry an extraId. That test comes first, so an extra that
// is itself a folder is reported but not entered. Group rows are not entered either.
void PrintExtraRows(const ProgramsTree& tree, const ListItem& list, const std::wstring& listKey)
{
    const int of = static_cast<int>(list.children.size());
    for (int at = 0; at < of; at++) {
        const ListItem& row = list.children[static_cast<size_t>(at)];
        if (!row.extraId.empty()) {
            Print("row id=%s list=%s at=%d of=%d kind=%s gone=%d name=%s path=%s", Ascii(row.extraId).c_str(),
                  Ascii(listKey).c_str(), at, of, row.isFolder ? "folder" : "item", row.isMissing ? 1 : 0,
                  Ascii(row.name).c_str(), Ascii(row.path).c_str());
        } else if (row.isFolder && !row.IsGroupRow()) {
            PrintExtraRows(tree, row, PlvArrange::RowKey(tree, row));
        }
    }
}

void PrintRows(const ProgramsTree& tree, const ListItem& list)
{
    int at = 0;
    for (const ListItem& row : list.children)
        Print("row%d key=%s name=%s", at++, Ascii(PlvArrange::RowKey(tree, row)).c_str(), Ascii(row.name).c_str());
}

// Prints the stored groups and the top list's group order first, then the rows of a freshly built
// tree, so that what is saved can be compared with what the lists hold.
int ListGroups()
{
    for (const PlvArrange::Group& group : PlvArrange::ReadGroups()) {
        Print("group id=%s name=%s list=%s prev=%s next=%s index=%d items=%s default=%s", Ascii(group.id).c_str(),
              Ascii(group.name).c_str(), Ascii(group.list).c_str(), Ascii(group.prev).c_str(),
              Ascii(group.next).c_str(), group.index, JoinedAscii(group.items).c_str(),
              Ascii(group.defaultKey).c_str());
    }
    Print("grouporder list=. tokens=%s groupsfirst=%d", JoinedAscii(PlvArrange::ReadGroupOrder(L"")).c_str(),
          PlvSettings::GroupsFirst() ? 1 : 0);
    // Declared before the tree, so it is destroyed after it: the scope covers the build and the
    // whole life of the tree.
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    PrintGroupRows(tree, PlvDefaults::AllDefaults(tree), tree.root, std::wstring());
    return 0;
}

// place KEY... -- PREV NEXT INDEX
int Place(const Args& args)
{
    // Index 0 is the word itself. For "place a b -- a - 1" the search stops at 3, and 7 - 3 = 4
    // means that exactly three arguments follow the dashes. The keys are then {a, b}, with a
    // before the place, nothing after it and index 1.
    size_t dashes = 1;
    // The argument is a plain pointer; without the conversion to std::wstring the comparison would
    // be between addresses, not texts.
    while (dashes < args.size() && std::wstring(args[dashes]) != L"--")
        dashes++;
    if (dashes >= args.size() || args.size() - dashes != 4)
        return Usage();
    std::vector<std::wstring> keys(args.begin() + 1, args.begin() + static_cast<long>(dashes));
    int32_t place = PlvArrange::ResolvePlace(keys, ArgOrNone(args[dashes + 1]), ArgOrNone(args[dashes + 2]),
                                             PlvArrange::ReadNumber(args[dashes + 3]));
    Print("place=%d of=%d", place, static_cast<int>(keys.size()));
    return 0;
}

// group NAME LIST ITEM...
int GroupCommand(const Args& args)
{
    PlvApp::ComScope com;
    ProgramsTree tree;
    ProgramsView::BuildProgramsTree(tree);
    const std::wstring listKey = ArgOrNone(args[2]);
    ListItem* list = PlvArrange::FindList(tree, listKey);
    std::wstring id;
    // The && keeps *list from being evaluated when FindList returned null. list_found in the
    // output then tells an unknown list from a grouping that failed.
    bool grouped = list && PlvArrange::GroupAs(tree, *list, listKey, args[1], ArgsFrom(args, 3), &id);
    if (!grouped)
        id.clear();
    Print("grouped=%d id=%s list_found=%d", grouped ? 1 : 0, Ascii(id).c_str(), list ? 1 : 0);
    return grouped ? 0 : 1;
}

} // namespace

// Most forms match by word and argument count together, so a known word with a wrong count falls
// through to Usage. The count includes the word: "remove" with 3 is the word, a group and an item.
int ProGroups(Args& args)
{
    if (args.empty() || IsWord(args[0], L"list"))
        return ListGroups();
    const wchar_t* form = args[0];
    const size_t count = args.size();
    if (IsWord(form, L"place"))
        return Place(args);
    if (IsWord(form, L"group") && count >= 4)
        return GroupCommand(args);
    if (IsWord(form, L"add") && count >= 3)
        return Done(form, PlvArrange::AddToGroup(args[1], ArgsFrom(args, 2)));
    if (IsWord(form, L"default") && count == 3)
        return Done(form, PlvArrange::SetGroupDefault(args[1], ArgOrNone(args[2])));
    if (IsWord(form, L"moveitem") && count == 5)
        return Done(form, PlvArrange::MoveInGroup(args[1], args[2], ArgOrNone(args[3]), ArgOrNone(args[4])));
    // With no tokens after the list, ArgsFrom(args, 2) is empty and an empty order is passed on.
    if (IsWord(form, L"order") && count >= 2)
        return Done(form, PlvArrange::WriteGroupOrder(ArgOrNone(args[1]), ArgsFrom(args, 2)));
    if (IsWord(form, L"remove") && count == 3)
        return Done(form, PlvArrange::RemoveFromGroup(args[1], args[2]));
    if (IsWord(form, L"move") && count == 5)
        return Done(form, PlvArrange::MoveGroup(args[1], ArgOrNone(args[2]), ArgOrNone(args[3]),
                                                PlvArrange::ReadNumber(args[4])));
    if (IsWord(form, L"ungroup") && count == 2)
        return Done(form, PlvArrange::DeleteGroup(args[1]));
    if (IsWord(form, L"edit") && count >= 4)
        return Done(form, PlvArrange::EditGroup(args[1], args[2], ArgsFrom(args, 3)));
    return Usage();
}

int Extras(Args& args)
{
    if (args.empty() || IsWord(args[0], L"list")) {
        // The stored records come first, then the rows found in the built tree; the id links the
        // two kinds of line.
        for (const PlvArrange::Extra& extra : PlvArrange::ReadExtras()) {
            Print("extra id=%s list=%s prev=%s next=%s index=%d path=%s", Ascii(extra.id).c_str(),
                  Ascii(extra.list).c_str(), Ascii(extra.prev).c_str(), Ascii(extra.next).c_str(), extra.index,
                  Ascii(extra.path).c_str());
        }
        PlvApp::ComScope com;
        ProgramsTree tree;
        ProgramsView::BuildProgramsTree(tree);
        PrintExtraRows(tree, tree.root, std::wstring());
        return 0;
    }
    // The six are the word, list, previous key, next key, index and at least one path. More paths
    // may follow, since everything from argument 5 on is taken as a path.
    if (IsWord(args[0], L"add") && args.size() >= 6) {
        int added = 0;
        // The exit code follows ok; the number added is only reported.
        bool ok = PlvArrange::AddExtra(ArgsFrom(args, 5), ArgOrNone(args[1]), ArgOrNone(args[2]), ArgOrNone(args[3]),
                                       PlvArrange::ReadNumber(args[4]), &added);
        Print("added=%d ok=%d", added, ok ? 1 : 0);
        return ok ? 0 : 1;
    }
    if (IsWord(args[0], L"remove") && args.size() == 2) {
        bool removed = PlvArrange::DeleteExtra(args[1]);
        Print("removed=%d", removed ? 1 : 0);
        return removed ? 0 : 1;
    }
    return Usage();
}

int Order(Args& args)
{
    if (args.empty() || IsWord(args[0], L"list")) {
        for (const PlvArrange::OrderLine& line : PlvArrange::ReadOrder()) {
            Print("line key=%s list=%s prev=%s next=%s index=%d", Ascii(line.key).c_str(), Ascii(line.list).c_str(),
                  Ascii(line.prev).c_str(), Ascii(line.next).c_str(), line.index);
        }
        PlvApp::ComScope com;
        ProgramsTree tree;
        ProgramsView::BuildProgramsTree(tree);
        // Shows the top list alone. The "rows" form does the same for a list given by its key.
        PrintRows(tree, tree.root);
        return 0;
    }
    const wchar_t* form = args[0];
    const size_t count = args.size();
    if (IsWord(form, L"move") && count == 6)
        return Done(form, PlvArrange::PlaceInOrder(args[1], ArgOrNone(args[2]), ArgOrNone(args[3]),
                                                   ArgOrNone(args[4]), PlvArrange::ReadNumber(args[5])));
    // Clearing works on one list, with "." for the top one, while the reset below takes no list at
    // all.
    if (IsWord(form, L"clear") && count == 2)
        return Done(form, PlvArrange::ClearListOrder(ArgOrNone(args[1])));
    if (IsWord(form, L"reset") && count == 1)
        return Done(form, PlvArrange::DeleteOrder());
    if (IsWord(form, L"natural") && count == 1)
        return Done(form, PlvArrangements::SortNaturalOrder());
    if (IsWord(form, L"restore") && count == 2)
        return Done(form, PlvArrangements::Restore(args[1]));
    if (IsWord(form, L"rows") && count == 2) {
        PlvApp::ComScope com;
        ProgramsTree tree;
        ProgramsView::BuildProgramsTree(tree);
        // The pointer leads into tree, so tree has to stay alive until the rows are printed.
        const ListItem* list = PlvArrange::FindList(tree, ArgOrNone(args[1]));
        // The key is printed as typed, so "." shows as "." and not as an empty text. The line
        // comes before the null test so that an unknown list is reported too.
        Print("list=%s found=%d", Ascii(args[1]).c_str(), list ? 1 : 0);
        if (!list)
            return 1;
        PrintRows(tree, *list);
        return 0;
    }
    if (IsWord(form, L"saves") && count == 1) {
        for (const PlvArrangements::Saved& saved : PlvArrangements::List()) {
            Print("save id=%s when=%s shown=%s", Ascii(saved.number).c_str(), Ascii(saved.saved).c_str(),
                  Ascii(PlvArrangements::SavedText(saved)).c_str());
        }
        return 0;
    }
    return Usage();
}

} // namespace PlvTest
