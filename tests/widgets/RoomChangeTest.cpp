// The one check every change that can take a widget's room goes through: a change that leaves a widget
// without the room it had is undone and the box names the widgets it left without room; one whose undo
// fails stands and the box says so; with a choice, OK makes the change again and Cancel leaves it undone.
#include "widgets/Room.h"

#include "tests/widgets/WidgetsFixture.h"

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

// A setting the change raises by one; the window can draw the widgets named in tooTall only while it is
// at most limit, and the others always.
struct World {
    static inline int value = 0;
    static inline int limit = 0;
    static inline std::vector<std::wstring> tooTall;
    static inline int makes = 0, undos = 0;
    static inline bool refuseMake = false, refuseUndo = false;
    static std::vector<std::wstring> Undrawable() { return value > limit ? tooTall : std::vector<std::wstring>(); }
};

const wchar_t MoveOne[] = L" Move a widget to the other panel or remove one.";
const wchar_t KeepOrBack[] = L" Choose OK to keep the change anyway, or Cancel to go back.";

std::wstring NoRoom(const std::wstring& title, const wchar_t* advice = MoveOne)
{
    return L"There would be no room to show " + title + L", even with the menu as tall as the screen." + advice;
}

std::wstring NotUndone(const std::wstring& title)
{
    return L"There is no room to show " + title +
           L", even with the menu as tall as the screen, and the change could not be undone: the registry refused "
           L"the write. Move " +
           title + L" to the other panel or remove a widget.";
}

std::wstring Several(const std::wstring& titles)
{
    return L"There would be no room to show these widgets, even with the menu as tall as the screen: " + titles +
           L"." + MoveOne;
}

std::wstring SeveralNotUndone(const std::wstring& titles)
{
    return L"There is no room to show these widgets, even with the menu as tall as the screen, and the change "
           L"could not be undone (the registry refused the write): " +
           titles + L". Move one of them to the other panel or remove a widget.";
}

class RoomChangeTest : public WidgetsTest {
protected:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        NoRoomBoxes::texts.clear();
        NoRoomBoxes::choices.clear();
        SetNoRoomBox(NoRoomBoxes::Show);
        SetRoomCheck(World::Undrawable);
    }
    void TearDown() override
    {
        SetNoRoomBox(nullptr);
        SetRoomCheck(nullptr);
        WidgetsTest::TearDown();
    }
    static RoomChange Raise()
    {
        RoomChange change;
        change.make = [] {
            World::makes++;
            if (World::refuseMake)
                return false;
            World::value++;
            return true;
        };
        change.undo = [] {
            World::undos++;
            if (World::refuseUndo)
                return false;
            World::value--;
            return true;
        };
        return change;
    }
};

TEST_F(RoomChangeTest, AChangeStandsUnlessItTakesTheRoomAWidgetHadAndAnUndoThatFailsSaysSo)
{
    struct Case {
        const char* name;
        int value, limit;     // before the change
        bool refuseMake, refuseUndo;
        bool offerKeep, answer;
        RoomOutcome outcome;
        int after, makes, undos; // the setting afterwards; the calls of each
        const wchar_t* box;   // L"clock", L"not undone", or none
        bool choice;
    };
    const Case cases[] = {
        {"every widget keeps its room", 0, 5, false, false, false, false, RoomOutcome::Kept, 1, 1, 0, nullptr, false},
        {"its own store refuses it", 0, 0, true, false, false, false, RoomOutcome::NotMade, 0, 1, 0, nullptr, false},
        {"it takes the clock's room", 0, 0, false, false, false, false, RoomOutcome::Refused, 0, 1, 1, L"clock", false},
        {"the box's OK without a choice", 0, 0, false, false, false, true, RoomOutcome::Refused, 0, 1, 1, L"clock",
         false},
        {"the clock had no room before it", 1, 0, false, false, false, false, RoomOutcome::Kept, 2, 1, 0, nullptr, false},
        {"its undo is refused", 0, 0, false, true, false, false, RoomOutcome::Stuck, 1, 1, 1, L"not undone", false},
        {"kept with OK", 0, 0, false, false, true, true, RoomOutcome::Kept, 1, 2, 1, L"clock", true},
        {"left undone with Cancel", 0, 0, false, false, true, false, RoomOutcome::Refused, 0, 1, 1, L"clock", true},
        {"no choice once its undo is refused", 0, 0, false, true, true, true, RoomOutcome::Stuck, 1, 1, 1,
         L"not undone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        SetNoRoomBox(NoRoomBoxes::Show);
        SetRoomCheck(World::Undrawable);
        const std::wstring clock = Add(KindClock, 1);
        World::tooTall = {clock};
        World::value = c.value;
        World::limit = c.limit;
        World::makes = World::undos = 0;
        World::refuseMake = c.refuseMake;
        World::refuseUndo = c.refuseUndo;
        NoRoomBoxes::texts.clear();
        NoRoomBoxes::choices.clear();
        NoRoomBoxes::answer = c.answer;
        RoomChange change = Raise();
        change.offerKeep = c.offerKeep;
        EXPECT_EQ(ChangeWithRoom(change), c.outcome);
        EXPECT_EQ(World::value, c.after);
        EXPECT_EQ(World::makes, c.makes);
        EXPECT_EQ(World::undos, c.undos);
        if (!c.box) {
            EXPECT_TRUE(NoRoomBoxes::texts.empty());
            continue;
        }
        ASSERT_EQ(NoRoomBoxes::texts.size(), 1u);
        EXPECT_EQ(NoRoomBoxes::texts[0], std::wstring(c.box) == L"not undone"
                                             ? NotUndone(L"Clock")
                                             : NoRoom(L"Clock", c.choice ? KeepOrBack : MoveOne));
        EXPECT_EQ(NoRoomBoxes::choices[0], c.choice);
    }
}

// The box names the widget the change was made to when that one lost its room, else every widget that
// lost it, in list order (by its own name, or as the change names it: a widget just renamed by the change
// itself), also when the change could not be undone.
TEST_F(RoomChangeTest, TheBoxNamesTheChangedWidgetWhenItLostItsRoomElseEveryOneThatDid)
{
    const std::wstring calendar = Add(KindCalendar, 0);
    const std::wstring weather = Add(KindWeather, 1);
    const std::wstring clock = Add(KindClock, 1);
    ASSERT_TRUE(SetSetting(weather, L"Name", L"Oslo & Bergen"));
    DropCaches();
    const auto home = [&](const ListEntry& lost) { return lost.id == weather ? std::wstring(L"Home") : std::wstring(); };
    struct Case {
        const char* name;
        std::vector<std::wstring> lost;
        std::wstring subject;
        bool renames, refuseUndo;
        std::wstring box;
    } cases[] = {
        {"a change to the room itself", {clock, weather}, L"", false, false, Several(L"Oslo & Bergen, Clock")},
        {"the changed widget among them", {clock, weather}, clock, false, false, NoRoom(L"Clock")},
        {"the changed widget still drawn", {clock, weather}, calendar, false, false, Several(L"Oslo & Bergen, Clock")},
        {"the changed widget renamed by the change", {clock, weather}, weather, true, false, NoRoom(L"Home")},
        {"another widget than the renamed one", {calendar}, weather, true, false, NoRoom(L"Calendar")},
        {"several, not undone", {clock, weather}, L"", false, true, SeveralNotUndone(L"Oslo & Bergen, Clock")},
        {"the changed widget, not undone", {clock, weather}, weather, false, true, NotUndone(L"Oslo & Bergen")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::tooTall = c.lost;
        World::value = 0;
        World::limit = 0;
        World::refuseMake = false;
        World::refuseUndo = c.refuseUndo;
        NoRoomBoxes::answer = false;
        NoRoomBoxes::texts.clear();
        RoomChange change = Raise();
        if (!c.subject.empty())
            change.subject = [&] { return c.subject; };
        if (c.renames)
            change.title = home;
        EXPECT_EQ(ChangeWithRoom(change), c.refuseUndo ? RoomOutcome::Stuck : RoomOutcome::Refused);
        EXPECT_EQ(NoRoomBoxes::texts, std::vector<std::wstring>{c.box});
    }
}

// What the change undone was, as the user asked for it, and then the widgets it would have left without
// room: the one it was asked of (an added one named by its kind, as it is gone once undone), or those it
// pushed out.
TEST_F(RoomChangeTest, TheBoxSaysWhatWasNotDoneThenWhichWidgetsItWouldLeaveWithoutRoom)
{
    const std::wstring calendar = Add(KindCalendar, 0);
    const std::wstring clock = Add(KindClock, 1);
    ASSERT_TRUE(SetSetting(calendar, L"Name", L"Family"));
    DropCaches();
    enum Lost { ClockOnly, SubjectToo };
    struct Case {
        const char* name;
        RoomAsk ask;
        bool adds;     // the change adds a timer, its subject; else it raises the world's setting
        bool calendarIsSubject;
        Lost lost;
        bool offerKeep;
        std::wstring box;
    };
    const Case cases[] = {
        {"a widget added that pushes the clock out", RoomAsk::AddWidget, true, false, ClockOnly, false,
         L"The widget \"Timer\" was not added. " + NoRoom(L"Clock")},
        {"a widget added that finds no room itself", RoomAsk::AddWidget, true, false, SubjectToo, false,
         L"The widget \"Timer\" was not added. " + NoRoom(L"Timer")},
        {"a widget moved", RoomAsk::MoveWidget, false, true, ClockOnly, false,
         L"The widget \"Family\" was not moved. " + NoRoom(L"Clock")},
        {"settings that leave their own widget no room", RoomAsk::Settings, false, true, SubjectToo, true,
         L"The settings of the widget \"Family\" were not saved. " + NoRoom(L"Family", KeepOrBack)},
        {"a countdown added", RoomAsk::NewCountdown, false, true, ClockOnly, false,
         L"The countdown was not added to the widget \"Family\". " + NoRoom(L"Clock")},
        {"a countdown changed", RoomAsk::EditCountdown, false, true, ClockOnly, false,
         L"The countdown of the widget \"Family\" was not changed. " + NoRoom(L"Clock")},
        {"the left panel's rows", RoomAsk::LeftRows, false, false, SubjectToo, false,
         L"The left panel was not changed. " + Several(L"Family, Clock")},
        {"a size", RoomAsk::Size, false, false, ClockOnly, false, L"The size was not changed. " + NoRoom(L"Clock")},
        {"a change the box does not name", RoomAsk::Other, false, false, ClockOnly, false, NoRoom(L"Clock")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring added;
        World::value = 0;
        World::limit = 0;
        World::refuseMake = World::refuseUndo = false;
        NoRoomBoxes::texts.clear();
        NoRoomBoxes::answer = false;
        RoomChange change = Raise();
        change.ask = c.ask;
        change.offerKeep = c.offerKeep;
        if (c.adds) {
            // The added timer loses its room with the clock, or takes the clock's.
            SetRoomCheck([&] {
                std::vector<std::wstring> ids;
                if (!added.empty())
                    ids.push_back(clock);
                if (!added.empty() && c.lost == SubjectToo)
                    ids.push_back(added);
                return ids;
            });
            change.make = [&] { return !(added = AddWidget(KindTimer, 1, -1)).empty(); };
            change.undo = [&] { return RemoveWidget(std::exchange(added, std::wstring())); };
            change.subject = [&] { return added; };
        } else {
            World::tooTall = {clock};
            if (c.lost == SubjectToo)
                World::tooTall.push_back(calendar);
            SetRoomCheck(World::Undrawable);
            if (c.calendarIsSubject)
                change.subject = [&] { return calendar; };
        }
        EXPECT_EQ(ChangeWithRoom(change), RoomOutcome::Refused);
        EXPECT_EQ(NoRoomBoxes::texts, std::vector<std::wstring>{c.box});
        EXPECT_EQ(WholeList().size(), 2u) << "undone";
    }
}

} // namespace
