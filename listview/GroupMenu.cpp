/*
 * Builds the menu entries for groups, separator lines and extras, runs the commands chosen from
 * them, and shows a delayed tooltip about grouping. A command works on keys and tokens copied out
 * of the list beforehand, because pop-ups close, dialogs open and trees are replaced before the
 * result is stored. A changed order of leading rows passes through the two SaveGroupOrder
 * overloads: the longer one carries the change onto the stored order, the shorter one strips
 * surplus lines and writes. The menu snapshot, the dialog replacements and the tip state are
 * single objects shared by the whole process.
 */
#include "listview/GroupMenu.h"

#include "base/ListMerge.h"
#include "base/dialogs/Dialogs.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "listview/EditGroup.h"
#include "listview/GroupDrag.h"
#include "listview/ItemMenu.h"
#include "listview/ListWindow.h"
#include "listview/Popups.h"
#include "programs/Arrange.h"
#include "programs/ItemKeys.h"

#include <commctrl.h>

#include <algorithm>

namespace PlvArrange {

namespace {

using namespace ProgramsViewImpl;

const wchar_t GroupNotSaved[] = L"The group could not be saved in the registry; nothing was changed.";
// Stands for a separator line in an order. Group tokens carry the prefix "group:", so even a group
// whose id is "line" stays distinct as "group:line".
const wchar_t LineToken[] = L"line";

// The head of the list whose menu showed a leading group row's entries: the line commands run
// after the menu has closed, when the rows may have been replaced by a new tree.
struct MenuSnapshot {
    std::wstring listKey;
    // One token per leading row, so an index here is also a row number. InsertLine uses the list
    // twice: as the order the user saw and as the start of the changed order.
    std::vector<std::wstring> tokens;
    // At -1 no snapshot has been taken, and InsertLine then stores nothing.
    int row = -1;
};
// Overwritten each time AddGroupMenuEntries builds a menu for a leading group row; menus for other
// rows leave it as it was.
MenuSnapshot snapshot;

// Empty members select the real dialogs, so each one can be replaced on its own.
GroupDialogs dialogs;

// Passes through three states: all null when idle, menu and owner set while the timer runs, and
// window set as well once the tooltip exists. HideGroupTip brings it back to idle from either of
// the others.
struct GroupTip {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    HWND window = nullptr;
    std::wstring text; // the tooltip keeps a pointer to it
};
GroupTip tip;

HWND MainWindow()
{
    return PlvList::MainWindowHandle();
}

std::wstring GroupToken(const std::wstring& groupId)
{
    return L"group:" + groupId;
}

// Checks the range itself, so callers may pass row - 1 or row + 1 at the edges of the list.
bool IsLineAt(const ListView& list, int row)
{
    return row >= 0 && row < PlvList::RowCount(list) && PlvList::RowAt(list, row).kind == KindLine;
}

void EditGroup(const std::wstring& groupId)
{
    if (dialogs.editGroup)
        dialogs.editGroup(groupId);
    else
        (void)PlvDialogs::EditGroupDialog(MainWindow(), groupId); // it tells its own failures
}

// A true result means the name was confirmed; on false AskGroupName drops the whole request.
bool ChooseName(const std::wstring& prompt, const std::vector<std::wstring>& names, std::wstring& name)
{
    if (dialogs.chooseName)
        return dialogs.chooseName(prompt, names, name);
    return PlvDialogs::ChooseGroup(MainWindow(), L"Group Name", prompt, names, name);
}

// Position is the index the new line takes. With two groups and row 1, "above" gives 1, between
// them, and "below" gives 2, which equals the size and appends. An unusable snapshot returns true,
// since false would bring up the message about a failed save.
bool InsertLine(UINT id)
{
    const int position = snapshot.row + (id == CmdLineBelow ? 1 : 0);
    // A snapshot from another menu, or rows that changed since, never reach past its tokens.
    if (snapshot.row < 0 || position > static_cast<int>(snapshot.tokens.size()))
        return true;
    std::vector<std::wstring> tokens = snapshot.tokens;
    tokens.insert(tokens.begin() + position, LineToken);
    return SaveGroupOrder(snapshot.listKey, snapshot.tokens, tokens);
}

// Choosing the member that is already the stored default passes an empty key instead of its own.
// The stored group is read afresh, and when that fails the member is set as the default.
bool ToggleGroupDefault(const std::wstring& groupId, const std::wstring& memberKey)
{
    Group group;
    if (ReadGroup(groupId, group) && PlvDefaults::SameKey(group.defaultKey, memberKey))
        return SetGroupDefault(groupId, std::wstring());
    return SetGroupDefault(groupId, memberKey);
}

// Scales a length given for 96 DPI: 8 becomes 12 at 144. A DPI of zero or less counts as 96.
int ScaledPixels(int value, int dpi)
{
    return MulDiv(value, dpi > 0 ? dpi : 96, 96);
}

} // namespace

// The result refers either to an element of row.children or to the row itself, so it is usable
// only as long as the row stays unchanged.
const ListItem& StartMember(const ListItem& row)
{
    if (!row.IsGroupRow() || row.path.empty())
        return row;
    for (const ListItem& member : row.children) {
        if (member.path == row.path)
            return member;
    }
    return row;
}

bool GroupHasDefault(const ListItem& row)
{
    // Compares addresses: StartMember hands back the row itself exactly when no member was
    // matched.
    return &StartMember(row) != &row;
}

bool IsGroupRowAt(const ListView& list, int row)
{
    if (list.root && list.root->IsGroupRow())
        return true;
    return row >= 0 && row < PlvList::RowCount(list) && PlvList::RowAt(list, row).IsGroupRow();
}

std::wstring ListKeyOf(const ListView& list)
{
    const ProgramsTree* tree = PlvList::CurrentTree;
    // The top of the tree is recognised by the address of its root, not by its path. A missing
    // tree or a list without a root gives the empty key too.
    if (!tree || !list.root || list.root == &tree->root)
        return {};
    return KeyOfPath(list.root->path);
}

std::vector<std::wstring> LeadingRowTokens(const ListView& list)
{
    std::vector<std::wstring> tokens;
    const int leading = LeadingRowCount(list);
    for (int row = 0; row < leading; row++) {
        const ListItem& item = PlvList::RowAt(list, row);
        // Any leading row that is not a group row is recorded as a line.
        tokens.push_back(item.IsGroupRow() ? GroupToken(item.groupId) : std::wstring(LineToken));
    }
    return tokens;
}

bool SaveGroupOrder(const std::wstring& listKey, const std::vector<std::wstring>& tokens)
{
    std::vector<std::wstring> kept;
    for (const std::wstring& token : tokens) {
        // Skips a line at the start or straight after another. The tokens line, group:a, line,
        // line, group:b, line leave this loop as group:a, line, group:b, line, and the loop below
        // removes the last one.
        if (token == LineToken && (kept.empty() || kept.back() == LineToken))
            continue;
        kept.push_back(token);
    }
    while (!kept.empty() && kept.back() == LineToken)
        kept.pop_back();
    return WriteGroupOrder(listKey, kept);
}

bool SaveGroupOrder(const std::wstring& listKey, const std::vector<std::wstring>& shown,
                    const std::vector<std::wstring>& tokens)
{
    const auto same = PlvText::EqualsNoCase;
    // Ignores case, so a group token that differs from a stored one only in case is not added a
    // second time.
    auto holds = [&](const std::vector<std::wstring>& list, const std::wstring& token) {
        return std::any_of(list.begin(), list.end(), [&](const std::wstring& other) { return same(other, token); });
    };
    // Groups the order does not name stand after those it does, as the rows put them.
    std::vector<std::wstring> stored = ReadGroupOrder(listKey);
    for (const std::wstring& token : shown) {
        if (!same(token, LineToken) && !holds(stored, token))
            stored.push_back(token);
    }
    std::vector<std::wstring> merged;
    auto key = [](const std::wstring& token) { return PlvText::FoldCase(token); };
    for (const std::wstring& token : PlvListMerge::Rebase(shown, tokens, stored, same, key)) {
        // A group is kept only at its first place, while lines may repeat because they all share
        // one token. Doubled lines are reduced afterwards by the shorter overload.
        if (same(token, LineToken) || !holds(merged, token))
            merged.push_back(token);
    }
    return SaveGroupOrder(listKey, merged);
}

bool LineMenu(const ListView& list, int row, POINT point)
{
    HMENU menu = PlvMenu::Build({PlvMenu::Item(CmdRemoveLine, PlvLang::Translate(L"&Remove Separator Line"))});
    if (!menu)
        return false;
    // Taken before the menu shows: a tree that arrives meanwhile is held until it has closed.
    const std::wstring listKey = ListKeyOf(list);
    std::vector<std::wstring> tokens = LeadingRowTokens(list);
    UINT id = TrackMenu(menu, list.hwnd, point);
    DestroyMenu(menu);
    ApplyHeldScan();
    // From here on only the copies are used, as the held scan may have replaced the rows. The row
    // must still index a line among the copied tokens. A menu closed without a choice also returns
    // true, because it was shown.
    if (id != CmdRemoveLine || row < 0 || row >= static_cast<int>(tokens.size()) || tokens[row] != LineToken)
        return true;
    // The untouched copy is what the merge compares with, so only the removal of this one line is
    // carried over.
    const std::vector<std::wstring> shown = tokens;
    tokens.erase(tokens.begin() + row);
    PlvList::ClosePopups(1);
    if (!SaveGroupOrder(listKey, shown, tokens))
        ShowMessage(PlvLang::Translate(GroupNotSaved));
    return true;
}

bool GroupTickedCommand(const ListView& list, int row)
{
    if (!PlvList::CurrentTree || !IsTicked(list, row))
        return false;
    // Taken first: closing the pop-ups may destroy the list.
    GroupRequest request = GroupRequestFor(list, TickedRows(list));
    if (request.keys.empty())
        return false;
    PlvList::ClosePopups(list.level + 1);
    // Must follow TickedRows above, which reads the ticks.
    ClearTicks();
    AskGroupName(request);
    return true;
}

void AddGroupMenuEntries(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row)
{
    using PlvMenu::Item;
    const int count = PlvList::RowCount(list);
    if (row < 0 || row >= count)
        return;
    const ListItem& item = PlvList::RowAt(list, row);
    const size_t before = menu.size();
    if (item.IsGroupRow()) {
        const int leading = LeadingRowCount(list);
        if (row < leading) {
            // InsertLine later reads this in place of the list, so the tokens and the row have to
            // be taken together.
            snapshot = MenuSnapshot{ListKeyOf(list), LeadingRowTokens(list), row};
            // The flag is true where SaveGroupOrder would drop the new line again: before the
            // first row or next to an existing line. The entry below applies the same rule to the
            // last leading row. With two groups and no line, row 0 has it set for "above" but not
            // for "below".
            menu.push_back(Item(CmdLineAbove, PlvLang::Translate(L"Add Separator Line &Above"),
                                row == 0 || IsLineAt(list, row - 1)));
            menu.push_back(Item(CmdLineBelow, PlvLang::Translate(L"Add Separator Line &Below"),
                                row == leading - 1 || IsLineAt(list, row + 1)));
        }
        const std::wstring name = PlvText::MenuEscape(item.groupName);
        menu.push_back(Item(CmdEditGroup, PlvLang::Format(L"&Edit %1...", name)));
        // Group rows outside the leading ones get just this entry and the one before it, as
        // separator lines belong to the leading rows.
        menu.push_back(Item(CmdUngroup, PlvLang::Format(L"Un&group %1...", name)));
    } else if (list.root && list.root->IsGroupRow()) {
        // The last argument is true for the member whose path the group row carries; an empty path
        // matches no member, even one without a path.
        menu.push_back(Item(CmdGroupDefault, PlvLang::Translate(L"Start by Default"), false,
                            !list.root->path.empty() && list.root->path == item.path));
        menu.push_back(
            Item(CmdRemoveFromGroup, PlvLang::Format(L"Remove from %1", PlvText::MenuEscape(list.root->groupName))));
    }
    // Comparing sizes keeps a separator from being added for a row that got no entries.
    if (menu.size() > before)
        menu.push_back(PlvMenu::Separator());
}

void AddRemoveExtraMenuEntry(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row)
{
    if (row < 0 || row >= PlvList::RowCount(list))
        return;
    const ListItem& item = PlvList::RowAt(list, row);
    if (item.extraId.empty())
        return;
    menu.push_back(
        PlvMenu::Item(CmdRemoveExtra, PlvLang::Format(L"R&emove %1 from PLV", PlvText::MenuEscape(item.name))));
    menu.push_back(PlvMenu::Separator());
}

void AddGroupMenuEntry(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row)
{
    if (CanGroupRow(list, row))
        AddToGroupEntry(menu);
}

void AddToGroupEntry(std::vector<PlvMenu::Entry>& menu)
{
    menu.push_back(PlvMenu::Item(CmdAddToGroup, PlvLang::Translate(L"Add to &Group...")));
}

// True means the id was handled, also when the user declined or the save failed. The groupName
// serves only the question before ungrouping, and memberKey only the two commands on a member.
bool RunGroupCommand(UINT id, const std::wstring& groupId, const std::wstring& groupName,
                     const std::wstring& memberKey)
{
    // Tested before anything else, so that an id belonging to another runner closes no pop-ups.
    if (id != CmdUngroup && id != CmdGroupDefault && id != CmdRemoveFromGroup && id != CmdLineAbove &&
        id != CmdLineBelow && id != CmdEditGroup)
        return false;
    PlvList::ClosePopups(1);
    bool saved = true;
    switch (id) {
    case CmdEditGroup:
        EditGroup(groupId);
        return true;
    case CmdLineAbove:
    case CmdLineBelow:
        saved = InsertLine(id);
        break;
    case CmdUngroup:
        // Any answer but Yes leaves the group as it is and shows no message.
        if (AskYesNoYesFirst(PlvLang::Format(L"Ungroup \"%1\"?\n\nIts items show again where they were.",
                                             groupName)) != IDYES)
            return true;
        saved = DeleteGroup(groupId);
        break;
    case CmdGroupDefault:
        saved = ToggleGroupDefault(groupId, memberKey);
        break;
    case CmdRemoveFromGroup:
        saved = RemoveFromGroup(groupId, memberKey);
        break;
    default:
        break;
    }
    if (!saved)
        ShowMessage(PlvLang::Translate(GroupNotSaved));
    return true;
}

// Returns true even when the deletion fails, since the user has been told by then.
bool RemoveExtraCommand(UINT id, const std::wstring& extraId)
{
    if (id != CmdRemoveExtra)
        return false;
    PlvList::ClosePopups(1);
    if (!DeleteExtra(extraId))
        ShowMessage(PlvLang::Translate(L"The item could not be removed from the registry; nothing was changed."));
    return true;
}

bool AddToGroupCommand(UINT id, const ListView& list, int row)
{
    if (id != CmdAddToGroup)
        return false;
    // Taken first: closing the pop-ups may destroy the list.
    GroupRequest request = GroupRequestFor(list, {row});
    PlvList::ClosePopups(1);
    ClearTicks();
    AskGroupName(request);
    return true;
}

// Keys follow the order of the given rows, and rows out of range are skipped. In a list of 10
// rows, {4, 99, 2} gives the keys of rows 4 and 2 and a prompt for 2 items. When no row is left,
// keys is empty, which the callers take as nothing to do.
GroupRequest GroupRequestFor(const ListView& list, const std::vector<int>& rows)
{
    GroupRequest request;
    const int count = PlvList::RowCount(list);
    std::wstring firstName;
    for (int row : rows) {
        if (row < 0 || row >= count)
            continue;
        const ListItem& item = PlvList::RowAt(list, row);
        // True until the first usable row has added its key, so the name comes from that row even
        // if rows before it were skipped.
        if (request.keys.empty())
            firstName = item.name;
        request.keys.push_back(KeyOfPath(item.path));
    }
    if (!request.keys.empty())
        request.listKey = ListKeyOf(list);
    if (request.keys.size() == 1)
        request.prompt = PlvLang::Format(L"Group \"%1\" as:", PlvText::MenuEscape(firstName));
    else
        request.prompt = PlvLang::Format(L"Group the %1 selected items as:", std::to_wstring(request.keys.size()));
    return request;
}

void AskGroupName(const GroupRequest& request)
{
    if (request.keys.empty())
        return;
    std::vector<std::wstring> names;
    for (const Group& group : ReadGroups())
        names.push_back(group.name);
    std::wstring name;
    if (!ChooseName(request.prompt, names, name))
        return;
    // Looked up only after the dialog has closed, because the tree may have been replaced while it
    // was open. The folder is found again by its key; if it is gone, the user gets the same
    // message as for a refused save.
    ProgramsTree* tree = PlvList::CurrentTree;
    const ListItem* folder = tree ? FindList(*tree, request.listKey) : nullptr;
    if (!folder || !GroupAs(*tree, *folder, request.listKey, name, request.keys, nullptr))
        ShowMessage(PlvLang::Translate(GroupNotSaved));
}

// Replaces both members at once, so passing an empty GroupDialogs brings the real dialogs back.
void SetGroupDialogs(GroupDialogs given)
{
    dialogs = std::move(given);
}

// ---- The tip about groups -------------------------------------------------------------------

void GroupTipOnMenuSelect(HWND owner, HMENU menu, UINT item, UINT flags)
{
    // With MF_POPUP set, item is a position in the menu and not a command id, so it could equal
    // CmdAddToGroup by chance. Flags of 0xFFFF with a null menu tell that the menu has closed.
    if (!menu || flags == 0xFFFF || (flags & MF_POPUP) || item != CmdAddToGroup) {
        HideGroupTip();
        return;
    }
    // A repeated message for the same entry neither restarts the delay nor hides a tip already
    // shown.
    if (tip.menu == menu && tip.owner == owner)
        return;
    HideGroupTip();
    tip.menu = menu;
    tip.owner = owner;
    SetTimer(owner, PlvList::TimerGroupTip, GroupTipDelay, nullptr);
}

POINT GroupTipPlace(const RECT& item, SIZE size, const RECT& work, int dpi)
{
    const int gap = ScaledPixels(8, dpi);
    POINT place = {item.right + gap, item.top};
    // With an item from 400 to 600, a tip 300 wide, a gap of 8 and a work area from 0 to 800, the
    // right side would end at 908, so the tip goes to 400 - 8 - 300 = 92. Only the horizontal
    // place is adjusted.
    if (place.x + size.cx > work.right)
        place.x = std::max(static_cast<int>(work.left), static_cast<int>(item.left) - gap - static_cast<int>(size.cx));
    return place;
}

void ShowGroupTip(HWND owner)
{
    // A window timer repeats until it is killed, and the tip needs just one tick.
    KillTimer(owner, PlvList::TimerGroupTip);
    // A tick may arrive when nothing is waiting, for another window, or with the tip already up.
    if (!tip.menu || tip.owner != owner || tip.window)
        return;
    const int count = GetMenuItemCount(tip.menu);
    if (count <= 0)
        return;
    int position = -1;
    for (int i = 0; i < count; i++) {
        if (GetMenuItemID(tip.menu, i) == CmdAddToGroup)
            position = i;
    }
    RECT item = {};
    if (position < 0 || !GetMenuItemRect(owner, tip.menu, static_cast<UINT>(position), &item))
        return;
    HWND window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                  0, 0, 0, 0, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return;
    tip.window = window;
    tip.text = PlvLang::Translate(
        L"A group shows several items of a list as one row: a click starts its first item, its arrow shows them "
        L"all.\r\nAdd to Group... puts this item in a new group or in an existing one.\r\nTo group several items: "
        L"Shift + click one, Shift + click another (the items between them are selected),\r\nCtrl + click adds or "
        L"removes one, then right click a selected item.");
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof(tool);
    // A tracking tooltip appears and moves only on request, and TTF_ABSOLUTE puts it at exactly
    // the coordinates sent.
    tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    tool.hwnd = owner;
    tool.uId = 1;
    tool.lpszText = tip.text.data();
    SendMessageW(window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    const int dpi = PlvList::ListDpi();
    // Setting a maximum width is also what makes the tooltip honour the line breaks in its text.
    SendMessageW(window, TTM_SETMAXTIPWIDTH, 0, ScaledPixels(560, dpi));
    POINT place = {item.right + ScaledPixels(8, dpi), item.top};
    SendMessageW(window, TTM_TRACKPOSITION, 0, MAKELPARAM(place.x, place.y));
    SendMessageW(window, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
    // The tip's size is known only once it shows: then it moves left of the menu when needed.
    RECT shown = {};
    MONITORINFO monitor = {sizeof(monitor)};
    if (GetWindowRect(window, &shown) &&
        GetMonitorInfoW(MonitorFromRect(&item, MONITOR_DEFAULTTONEAREST), &monitor)) {
        POINT moved = GroupTipPlace(item, SIZE{shown.right - shown.left, shown.bottom - shown.top}, monitor.rcWork,
                                    dpi);
        if (moved.x != place.x)
            SendMessageW(window, TTM_TRACKPOSITION, 0, MAKELPARAM(moved.x, moved.y));
    }
}

// May be called at any time: without an owner or a window the matching step is skipped.
void HideGroupTip()
{
    if (tip.owner)
        KillTimer(tip.owner, PlvList::TimerGroupTip);
    if (tip.window) {
        TTTOOLINFOW tool = {};
        tool.cbSize = sizeof(tool);
        tool.hwnd = tip.owner;
        // The tooltip finds a tool by hwnd and uId together, so both must equal those given in
        // ShowGroupTip.
        tool.uId = 1;
        SendMessageW(tip.window, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
        DestroyWindow(tip.window);
    }
    // Comes last, as it frees the text and forgets the window handle that the steps above still
    // need.
    tip = GroupTip{};
}

HWND GroupTipWindow()
{
    return tip.window;
}

} // namespace PlvArrange
