#include "widgets/Room.h"

#include "base/App.h"
#include "base/Lang.h"
#include "widgets/Records.h"

#include <algorithm>

namespace PlvWidgets {

namespace {

struct RoomState {
    std::function<std::vector<std::wstring>()> check;
    HWND owner = nullptr;
    NoRoomBox box = nullptr;
};

// Never destroyed: a change may be checked while the process ends.
RoomState& R()
{
    static auto* state = new RoomState;
    return *state;
}

} // namespace

void SetRoomCheck(std::function<std::vector<std::wstring>()> check)
{
    R().check = std::move(check);
}

void SetRoomOwner(HWND owner)
{
    R().owner = owner;
}

std::vector<std::wstring> Undrawable()
{
    return R().check ? R().check() : std::vector<std::wstring>();
}

bool RoomLost(const std::vector<std::wstring>& before, ListEntry& lost)
{
    const std::vector<std::wstring> after = Undrawable();
    if (after.empty())
        return false;
    for (const ListEntry& entry : ReadList()) {
        const bool now = std::find(after.begin(), after.end(), entry.id) != after.end();
        if (now && std::find(before.begin(), before.end(), entry.id) == before.end()) {
            lost = entry;
            return true;
        }
    }
    return false;
}

std::wstring TitleOf(const ListEntry& entry)
{
    const std::wstring name = ReadSettings(entry.id).Name;
    return name.empty() ? std::wstring(PlvLang::Translate(KindDisplayName(entry.kind).c_str())) : name;
}

RoomOutcome ChangeWithRoom(const RoomChange& change)
{
    const std::vector<std::wstring> before = Undrawable();
    if (!change.make || !change.make())
        return RoomOutcome::NotMade;
    ListEntry lost;
    if (!RoomLost(before, lost))
        return RoomOutcome::Kept;
    std::wstring title = change.title ? change.title(lost) : std::wstring();
    if (title.empty())
        title = TitleOf(lost);
    if (!change.undo || !change.undo()) {
        TellNoRoom(title, false, change.owner, false);
        return RoomOutcome::Stuck;
    }
    // A box without the choice answers OK as well: only the choice keeps the change.
    const bool keep = TellNoRoom(title, change.offerKeep, change.owner);
    if (!change.offerKeep || !keep)
        return RoomOutcome::Refused;
    // The user keeps it, once told: made again as it was.
    return change.make() ? RoomOutcome::Kept : RoomOutcome::NotMade;
}

bool TellNoRoom(const std::wstring& title, bool withChoice, HWND owner, bool undone)
{
    // The window has already tried every height its screen allows: more height is not the way.
    const std::wstring text =
        undone ? PlvLang::Format(L"There is no room to show %1, even with the menu as tall as the screen: move it to "
                                 L"the other panel or remove a widget.",
                                 title)
               : PlvLang::Format(L"There is no room to show %1, even with the menu as tall as the screen, and the "
                                 L"change could not be undone: the registry refused the write. Move %1 to the other "
                                 L"panel or remove a widget.",
                                 title);
    if (R().box)
        return R().box(text, withChoice && undone);
    return MessageBoxW(owner ? owner : R().owner, text.c_str(), PlvApp::ProductName,
                       (withChoice && undone ? MB_OKCANCEL | MB_DEFBUTTON2 : MB_OK) | MB_ICONWARNING) == IDOK;
}

void SetNoRoomBox(NoRoomBox box)
{
    R().box = box;
}

} // namespace PlvWidgets
