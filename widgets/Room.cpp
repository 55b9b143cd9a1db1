#include "widgets/Room.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Text.h"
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

bool RoomLost(const std::vector<std::wstring>& before, std::vector<ListEntry>& lost)
{
    lost.clear();
    const std::vector<std::wstring> after = Undrawable();
    if (after.empty())
        return false;
    for (const ListEntry& entry : ReadList()) {
        const bool now = std::find(after.begin(), after.end(), entry.id) != after.end();
        if (now && std::find(before.begin(), before.end(), entry.id) == before.end())
            lost.push_back(entry);
    }
    return !lost.empty();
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
    std::vector<ListEntry> lost;
    if (!RoomLost(before, lost))
        return RoomOutcome::Kept;
    // The widget the user just added or changed is the one to name when it is left out, whatever came
    // before it in the list; the others it pushed out are then not the change's point.
    const std::wstring subject = change.subject ? change.subject() : std::wstring();
    const auto own = std::find_if(lost.begin(), lost.end(), [&](const ListEntry& entry) {
        return !subject.empty() && PlvText::EqualsNoCase(entry.id, subject);
    });
    if (own != lost.end())
        lost = {*own};
    std::vector<std::wstring> titles;
    for (const ListEntry& entry : lost) {
        std::wstring title = change.title ? change.title(entry) : std::wstring();
        titles.push_back(title.empty() ? TitleOf(entry) : title);
    }
    if (!change.undo || !change.undo()) {
        TellNoRoom(titles, false, change.owner, false);
        return RoomOutcome::Stuck;
    }
    // A box without the choice answers OK as well: only the choice keeps the change.
    const bool keep = TellNoRoom(titles, change.offerKeep, change.owner);
    if (!change.offerKeep || !keep)
        return RoomOutcome::Refused;
    // The user keeps it, once told: made again as it was.
    return change.make() ? RoomOutcome::Kept : RoomOutcome::NotMade;
}

bool TellNoRoom(const std::vector<std::wstring>& titles, bool withChoice, HWND owner, bool undone)
{
    std::wstring names;
    for (const std::wstring& title : titles)
        names += (names.empty() ? L"" : L", ") + title;
    // The window has already tried every height its screen allows: more height is not the way.
    std::wstring text;
    if (titles.size() == 1)
        text = undone ? PlvLang::Format(L"There is no room to show %1, even with the menu as tall as the screen: move "
                                        L"it to the other panel or remove a widget.",
                                        names)
                      : PlvLang::Format(L"There is no room to show %1, even with the menu as tall as the screen, and "
                                        L"the change could not be undone: the registry refused the write. Move %1 to "
                                        L"the other panel or remove a widget.",
                                        names);
    else
        text = undone ? PlvLang::Format(L"There is no room to show these widgets, even with the menu as tall as the "
                                        L"screen: %1. Move one of them to the other panel or remove a widget.",
                                        names)
                      : PlvLang::Format(L"There is no room to show these widgets, even with the menu as tall as the "
                                        L"screen, and the change could not be undone (the registry refused the "
                                        L"write): %1. Move one of them to the other panel or remove a widget.",
                                        names);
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
