#pragma once
// What the item menu asks of the groups: which entry a row starts, whether it is a group row or
// stands in a group's pop-up, the group, separator-line and extra entries of the menu with their
// commands, the separator line's own menu, the asking for a group name and the tip about
// groups.
#include "base/MenuEntries.h"
#include "listview/LeadingRows.h"
#include "programs/items/ListItem.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct ListView;

namespace PlvArrange {

// The entry a click on the row starts and the item menu acts on: for a group row with a path, its
// first member with exactly that path; otherwise, and when no member has it, the row itself.
const ListItem& StartMember(const ListItem& row);
// A group row with a path that one of its members (not the row itself) has exactly.
bool GroupHasDefault(const ListItem& row);
// The row is a group row, or the list is a group's pop-up (then for every index); false for an
// index outside the rows of any other list.
bool IsGroupRowAt(const ListView& list, int row);

// The list key under which the list's group order and groups are stored: the item key of its
// root's path for a sub-list, empty for the top of the programs tree.
std::wstring ListKeyOf(const ListView& list);
// "group:<id>" or "line" for each leading row, in row order; empty without leading rows.
std::vector<std::wstring> LeadingRowTokens(const ListView& list);
// Stores the tokens for the list without a line at the start, a doubled line or lines at the end
// (the value is deleted when nothing is left); false when the store refused.
bool SaveGroupOrder(const std::wstring& listKey, const std::vector<std::wstring>& tokens);
// The same for the change from the tokens as the rows showed them to the tokens, carried onto the
// order as it is stored now, so that what another running copy stored meanwhile stays.
bool SaveGroupOrder(const std::wstring& listKey, const std::vector<std::wstring>& shown,
                    const std::vector<std::wstring>& tokens);

// The separator line's own menu; true when it showed one.
bool LineMenu(const ListView& list, int row, POINT point);
// The grouping of every ticked row when the row is one of them; true when it ran.
bool GroupTickedCommand(const ListView& list, int row);

// Menu builders: each appends its entries and, when it appended any, a separator.
// A leading group row's entries take a snapshot of the head for the line commands.
void AddGroupMenuEntries(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row);
void AddRemoveExtraMenuEntry(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row);
// "Add to &Group..." when the row can be grouped; no separator.
void AddGroupMenuEntry(std::vector<PlvMenu::Entry>& menu, const ListView& list, int row);
// That entry itself, "Add to &Group...".
void AddToGroupEntry(std::vector<PlvMenu::Entry>& menu);

// Command runners: false when the id is not theirs.
bool RunGroupCommand(UINT id, const std::wstring& groupId, const std::wstring& groupName,
                     const std::wstring& memberKey);
bool RemoveExtraCommand(UINT id, const std::wstring& extraId);
bool AddToGroupCommand(UINT id, const ListView& list, int row);

// The rows to be grouped, taken before the name is asked: the rows may change under the dialog.
struct GroupRequest {
    std::wstring listKey;
    std::wstring prompt;
    std::vector<std::wstring> keys; // an empty key is kept
};
GroupRequest GroupRequestFor(const ListView& list, const std::vector<int>& rows);
// Asks for the name among the existing groups' and groups the request's rows under it.
void AskGroupName(const GroupRequest& request);

// The dialogs the commands open; a test puts its own in place (null members: the real ones).
struct GroupDialogs {
    // True with the name when confirmed.
    std::function<bool(const std::wstring& prompt, const std::vector<std::wstring>& names, std::wstring& name)>
        chooseName;
    std::function<void(const std::wstring& groupId)> editGroup;
};
void SetGroupDialogs(GroupDialogs dialogs);

// The tip about groups, shown while "Add to &Group..." stays highlighted: the list window calls
// the first on WM_MENUSELECT (and with no menu and flags 0xFFFF on WM_EXITMENULOOP), the second
// on its timer 3.
inline constexpr UINT GroupTipDelay = 3000;
void GroupTipOnMenuSelect(HWND owner, HMENU menu, UINT item, UINT flags);
void ShowGroupTip(HWND owner);
void HideGroupTip();
// The tooltip window while the tip is shown, else null.
HWND GroupTipWindow();
// The tip's top left for the item's screen rectangle and the tip's size: 8 px (at 96 DPI) right
// of the item, or left of it when it would pass the work area's right edge, never left of the
// work area.
POINT GroupTipPlace(const RECT& item, SIZE tip, const RECT& work, int dpi);

} // namespace PlvArrange
