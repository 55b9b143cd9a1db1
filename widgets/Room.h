#pragma once
// Room for the widgets: every change that can make a widget taller or take room from the panes (a widget
// added or moved, its settings, a countdown, a font, an icon size, a row of the left panel) goes through
// one check, so that none leaves a widget without room that had it. The window that draws the widgets
// answers which of them it cannot draw at any height its screen allows; the change and its undo are the
// caller's.
#include "widgets/WidgetList.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace PlvWidgets {

// The main window answers which listed widgets it cannot draw at any height within its work area, at the
// width it keeps (ids); without an answer it can draw every one.
void SetRoomCheck(std::function<std::vector<std::wstring>()> check);
// The window the boxes stand over when a change names none (the panes' main window).
void SetRoomOwner(HWND owner);
std::vector<std::wstring> Undrawable();
// True when a change made since before (Undrawable() as it answered before the change) left a listed
// widget undrawable that was not so before; lost gets every such one in list order.
bool RoomLost(const std::vector<std::wstring>& before, std::vector<ListEntry>& lost);

// The title a widget shows: its Name, else the translated display name of its kind.
std::wstring TitleOf(const ListEntry& entry);

// What the user asked for, so that a box that refuses it says what was not done.
enum class RoomAsk {
    Other,         // a change the box does not name
    AddWidget,     // the subject widget added
    MoveWidget,    // the subject widget moved
    Settings,      // the subject widget's settings saved
    NewCountdown,  // a countdown added to the subject widget
    EditCountdown, // a countdown of the subject widget changed
    LeftRows,      // the left panel's own rows changed
    Size,          // a size of the appearance (font, icons, rows)
};

// One change as the check runs it.
struct RoomChange {
    RoomAsk ask = RoomAsk::Other;
    // Makes the change; false when it was not made (nothing changed, nothing to check).
    std::function<bool()> make;
    // Puts back what stood before it; false when that could not be done.
    std::function<bool()> undo;
    // The id of the widget the change is made to (one added, moved or edited), once it is made; none or
    // empty for a change to the room itself. When that widget is left without room the box names it alone;
    // otherwise it names every widget the change pushed out.
    std::function<std::wstring()> subject;
    // Names a widget left without room; TitleOf when empty (a widget just renamed by the change
    // itself is named as the user named it).
    std::function<std::wstring(const ListEntry& lost)> title;
    // The box offers to keep the change anyway: OK makes it again, Cancel leaves it undone.
    bool offerKeep = false;
    // The box's owner; the one given to SetRoomOwner when null.
    HWND owner = nullptr;
};

enum class RoomOutcome {
    Kept,    // made, and every widget that had room has it still (or the user chose to keep it)
    NotMade, // make (or the remake the user chose) failed: what stood before stands
    Refused, // it left a widget without room: undone, and the user told
    Stuck,   // it left a widget without room and could not be undone: it stands, and the user told so
};

// Notes what is undrawable, makes the change, sees whether a widget lost its room, and if so undoes it
// and tells the user which widgets (or that the undo failed).
[[nodiscard]] RoomOutcome ChangeWithRoom(const RoomChange& change);

// The text of the box that tells the user there is no room to show the widgets of those titles (one or
// more), even with the menu as tall as its screen allows. Undone: what the user asked for (of the
// subject's title) was not done, then why, then what to do, or the choice's meaning. Not undone: the
// change stands, and the box says it could not be taken back.
std::wstring NoRoomText(RoomAsk ask, const std::wstring& subject, const std::vector<std::wstring>& titles,
                        bool withChoice, bool undone);
// That box; with a choice (OK and Cancel), true when the user chose OK.
bool TellNoRoom(const std::wstring& text, bool withChoice, HWND owner = nullptr);
// Seam under that box: what it would show and whether it offers the choice, answering for the user;
// null puts the box back.
using NoRoomBox = bool (*)(const std::wstring& text, bool withChoice);
void SetNoRoomBox(NoRoomBox box);

} // namespace PlvWidgets
