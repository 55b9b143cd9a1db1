#include "widgets/Room.h"

#include "base/App.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "widgets/Records.h"

#include <algorithm>
#include <unordered_set>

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
    std::vector<std::wstring> ids = R().check ? R().check() : std::vector<std::wstring>();
    // Those listed past what a pane can ever show are never drawn, whatever the window answers.
    for (const ListEntry& entry : LeftOut())
        ids.push_back(entry.id);
    return ids;
}

bool RoomLost(const std::vector<std::wstring>& before, std::vector<ListEntry>& lost)
{
    lost.clear();
    const std::vector<std::wstring> after = Undrawable();
    if (after.empty())
        return false;
    const std::unordered_set<std::wstring> was(before.begin(), before.end()), now(after.begin(), after.end());
    for (const ListEntry& entry : WholeList()) {
        if (now.count(entry.id) > 0 && was.count(entry.id) == 0)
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
    auto titleOf = [&](const ListEntry& entry) {
        std::wstring title = change.title ? change.title(entry) : std::wstring();
        return title.empty() ? TitleOf(entry) : title;
    };
    // Named while the change stands: an added widget is gone once undone.
    std::wstring subjectTitle;
    ListEntry subjectEntry;
    if (!subject.empty() && FindEntry(subject, subjectEntry))
        subjectTitle = titleOf(subjectEntry);
    const auto own = std::find_if(lost.begin(), lost.end(), [&](const ListEntry& entry) {
        return !subject.empty() && PlvText::EqualsNoCase(entry.id, subject);
    });
    if (own != lost.end())
        lost = {*own};
    std::vector<std::wstring> titles;
    for (const ListEntry& entry : lost)
        titles.push_back(titleOf(entry));
    if (!change.undo || !change.undo()) {
        TellNoRoom(NoRoomText(change.ask, subjectTitle, titles, false, false), false, change.owner);
        return RoomOutcome::Stuck;
    }
    // A box without the choice answers OK as well: only the choice keeps the change.
    const bool keep =
        TellNoRoom(NoRoomText(change.ask, subjectTitle, titles, change.offerKeep, true), change.offerKeep, change.owner);
    if (!change.offerKeep || !keep)
        return RoomOutcome::Refused;
    // The user keeps it, once told: made again as it was.
    return change.make() ? RoomOutcome::Kept : RoomOutcome::NotMade;
}

std::wstring NoRoomText(RoomAsk ask, const std::wstring& subject, const std::vector<std::wstring>& titles,
                        bool withChoice, bool undone)
{
    std::wstring names;
    for (const std::wstring& title : titles)
        names += (names.empty() ? L"" : L", ") + title;
    // The window has already tried every height its screen allows: more height is not the way.
    if (!undone)
        return titles.size() == 1
                   ? PlvLang::Format(L"There is no room to show %1, even with the menu as tall as the screen, and "
                                     L"the change could not be undone: the registry refused the write. Move %1 to "
                                     L"the other panel or remove a widget.",
                                     names)
                   : PlvLang::Format(L"There is no room to show these widgets, even with the menu as tall as the "
                                     L"screen, and the change could not be undone (the registry refused the "
                                     L"write): %1. Move one of them to the other panel or remove a widget.",
                                     names);
    // The user asked for one thing and another widget may be what stands in the way: the box says first
    // what was not done, then which widgets it would have left without room. A widget's ask whose
    // title is not known is told as a change the box does not name.
    if (subject.empty() && ask != RoomAsk::LeftRows && ask != RoomAsk::Size)
        ask = RoomAsk::Other;
    std::wstring text;
    switch (ask) {
    case RoomAsk::AddWidget:
        text = PlvLang::Format(L"The widget \"%1\" was not added.", subject);
        break;
    case RoomAsk::MoveWidget:
        text = PlvLang::Format(L"The widget \"%1\" was not moved.", subject);
        break;
    case RoomAsk::Settings:
        text = PlvLang::Format(L"The settings of the widget \"%1\" were not saved.", subject);
        break;
    case RoomAsk::NewCountdown:
        text = PlvLang::Format(L"The countdown was not added to the widget \"%1\".", subject);
        break;
    case RoomAsk::EditCountdown:
        text = PlvLang::Format(L"The countdown of the widget \"%1\" was not changed.", subject);
        break;
    case RoomAsk::LeftRows:
        text = PlvLang::Translate(L"The left panel was not changed.");
        break;
    case RoomAsk::Size:
        text = PlvLang::Translate(L"The size was not changed.");
        break;
    case RoomAsk::Other:
        break;
    }
    text += (text.empty() ? L"" : L" ") +
            (titles.size() == 1 ? PlvLang::Format(L"There would be no room to show %1, even with the menu as tall "
                                                  L"as the screen.",
                                                  names)
                                : PlvLang::Format(L"There would be no room to show these widgets, even with the "
                                                  L"menu as tall as the screen: %1.",
                                                  names));
    text += L" ";
    text += withChoice ? PlvLang::Translate(L"Choose OK to keep the change anyway, or Cancel to go back.")
                       : PlvLang::Translate(L"Move a widget to the other panel or remove one.");
    return text;
}

bool TellNoRoom(const std::wstring& text, bool withChoice, HWND owner)
{
    if (R().box)
        return R().box(text, withChoice);
    return MessageBoxW(owner ? owner : R().owner, text.c_str(), PlvApp::ProductName,
                       (withChoice ? MB_OKCANCEL | MB_DEFBUTTON2 : MB_OK) | MB_ICONWARNING) == IDOK;
}

void SetNoRoomBox(NoRoomBox box)
{
    R().box = box;
}

} // namespace PlvWidgets
