// Every change that can take a widget's room goes through the one check, from where the user makes it: each
// row makes its change while the clock on the right would lose its room to anything that changes what the
// row watches, and the change is refused and undone, the store as it was, with the box that says what the
// user asked for was not done and that it would have left the clock no room. Where the undo itself is
// refused the change stands and the box says so.
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "appearance/ui/SettingsAppearance.h"
#include "appearance/ui/SettingsDialog.h"
#include "listview/LeftPanelList.h"
#include "panels/LeftUser.h"
#include "tests/widgets/WidgetsFixture.h"

#include "DialogSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace PlvWidgets;

namespace {

const wchar_t SettingsTitle[] = L"TAVIK Start Menu - Settings";

struct Boxes {
    static inline std::vector<std::wstring> texts;
    static inline std::vector<bool> choices;
    static bool Show(const std::wstring& text, bool withChoice)
    {
        texts.push_back(text);
        choices.push_back(withChoice);
        return false; // Cancel where there is a choice
    }
};

// The window as the check asks it: the clock loses its room as soon as what the row watches differs from
// what it was when the row was laid.
struct Watch {
    static inline std::function<std::wstring()> state;
    static inline std::wstring laid;
    static inline std::wstring clock;
    static std::vector<std::wstring> Undrawable()
    {
        return state && state() != laid ? std::vector<std::wstring>{clock} : std::vector<std::wstring>();
    }
};

// The box of a change undone says first what was not done, then that the clock would have no room; one that
// could not be undone says that it stands.
std::wstring NoRoom(const std::wstring& notDone, bool choice)
{
    if (notDone.empty())
        return L"There is no room to show Clock, even with the menu as tall as the screen, and the change could not "
               L"be undone: the registry refused the write. Move Clock to the other panel or remove a widget.";
    return notDone + L" There would be no room to show Clock, even with the menu as tall as the screen." +
           (choice ? L" Choose OK to keep the change anyway, or Cancel to go back."
                   : L" Move a widget to the other panel or remove one.");
}

std::wstring ListState()
{
    std::wstring text;
    for (const ListEntry& entry : ReadList())
        text += entry.id + L"@" + std::to_wstring(entry.side) + L" ";
    return text;
}

std::wstring CountdownState(const std::wstring& id)
{
    std::wstring text;
    for (const Countdown& countdown : StoredCountdowns(id))
        text += CountdownLine(countdown) + L"|";
    return text;
}

std::wstring RowsState()
{
    PlvLeftUser::ForgetCache();
    std::wstring text;
    for (const PlvLeftUser::Row& row : PlvLeftUser::ReadRows())
        text += row.path + L"|";
    return text;
}

// The selection of a list of the settings window as the item data it carries.
int Chosen(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : static_cast<int>(SendDlgItemMessageW(dialog, id, CB_GETITEMDATA, index, 0));
}

class RoomChanges : public PlvWidgetsTest::WidgetsTest {
protected:
    void TearDown() override
    {
        Watch::state = nullptr;
        SetRoomCheck(nullptr);
        SetNoRoomBox(nullptr);
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvLeftPanel::SetShowFailure(nullptr);
        PlvTheme::SetFontSizeSetting(0);
        PlvAppearance::SetIconSize(16);
        PlvAppearance::SetBottomIconSize(32);
        PlvLeftUser::ForgetCache();
        WidgetsTest::TearDown();
    }
    // Picks the list's last entry in the settings window and reports what the menu then uses and what the
    // list shows (the window is cancelled afterwards, which would put back any preview anyway).
    static std::wstring PickLast(int list, const std::function<int()>& used)
    {
        std::wstring seen;
        PlvDialogTest::WhileShown<PlvSettings::Result>(
            SettingsTitle, [] { return PlvSettings::ShowDialog(nullptr, false); },
            [&](HWND dialog) {
                ASSERT_NE(dialog, nullptr);
                HWND box = GetDlgItem(dialog, list);
                const LRESULT last = SendMessageW(box, CB_GETCOUNT, 0, 0) - 1;
                SendMessageW(box, CB_SETCURSEL, static_cast<WPARAM>(last), 0);
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), reinterpret_cast<LPARAM>(box));
                seen = std::to_wstring(used()) + L" shown " + std::to_wstring(Chosen(dialog, list));
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            });
        return seen;
    }
};

TEST_F(RoomChanges, EachChangeIsRefusedWithTheBoxAndUndone)
{
    struct Case {
        const char* name;
        // Lays the widgets and whatever the change starts from; the state the row watches.
        std::function<void()> lay;
        std::function<std::wstring()> state;
        // Makes the change as the user does; the state right after it (for the settings window, while it is
        // still open).
        std::function<std::wstring()> act;
        // What the box says was not done; empty where the change could not be undone.
        std::wstring notDone;
        bool choice = false;
    };
    static std::wstring calendar, timer;
    auto paneCommand = [](int slot, UINT command) {
        return [slot, command] {
            RunPaneCommand(PaneOf(1), slot, -1, command);
            return std::wstring();
        };
    };
    const Case cases[] = {
        {"a widget added", [] {}, ListState, paneCommand(-1, CmdAddBase + KindCalc),
         L"The widget \"Calculator\" was not added."},
        {"a widget moved up", [] { calendar = Add(KindCalendar, 1); }, ListState, paneCommand(1, CmdMoveUp),
         L"The widget \"Calendar\" was not moved."},
        {"a widget moved to the left panel", [] { calendar = Add(KindCalendar, 1); }, ListState,
         paneCommand(1, CmdMoveSide), L"The widget \"Calendar\" was not moved."},
        {"a widget's settings",
         [] {
             calendar = Add(KindCalendar, 1);
             static int dialogs = 0;
             dialogs = 0;
             // OK once with more event lines; after the box's Cancel the dialog comes back and is cancelled.
             SetSettingsDialog([](HWND, int, Settings& settings) {
                 settings.Events = 12;
                 return ++dialogs == 1;
             });
         },
         [] { return std::to_wstring(ReadSettings(calendar).Events); }, paneCommand(1, CmdSettings),
         L"The settings of the widget \"Calendar\" were not saved.", true},
        {"a new countdown",
         [] {
             timer = Add(KindTimer, 1);
             SetCountdownDialog([](HWND, bool, Countdown& countdown) {
                 countdown.name = L"Kettle";
                 countdown.length = 180;
                 return true;
             });
         },
         [] { return CountdownState(timer); }, paneCommand(1, KindMenuBase + MenuNewCountdown),
         L"The countdown was not added to the widget \"Timer\"."},
        {"a countdown edited",
         [] {
             timer = Add(KindTimer, 1);
             Countdown tea;
             tea.name = L"Tea";
             tea.length = 300;
             tea.left = 120;
             ASSERT_TRUE(WriteCountdowns(timer, {tea}));
             DropCaches();
             SetCountdownDialog([](HWND, bool, Countdown& countdown) {
                 countdown.name = L"Tea for the whole house, steeped slowly";
                 countdown.length = 240;
                 return true;
             });
         },
         [] { return CountdownState(timer); },
         [] {
             std::shared_ptr<Live> live = FindLive(timer);
             EXPECT_TRUE(live);
             Row row;
             row.code = RowCountdown;
             row.param1 = 0;
             if (live)
                 (void)RunMenuCommand(nullptr, *live, &row, KindMenuBase + MenuEditCountdown, KindMenuBase);
             return std::wstring();
         },
         L"The countdown of the widget \"Timer\" was not changed."},
        {"a program pinned", [] {}, RowsState,
         [] {
             PlvLeftPanel::AddPath(L"C:\\windows\\notepad.exe", false);
             return std::wstring();
         },
         L"The left panel was not changed."},
        {"a program pinned, the rows refused their way back",
         [] {
             static int writes = 0;
             writes = 0;
             PlvLeftUser::SetRefuseWrite([] { return ++writes > 1; });
         },
         RowsState,
         [] {
             PlvLeftPanel::AddPath(L"C:\\windows\\notepad.exe", false);
             return std::wstring();
         },
         L""},
        {"a larger font", [] { PlvTheme::SetFontSizeSetting(0); },
         [] { return std::to_wstring(PlvTheme::FontSizeSetting()) + L" shown 0"; },
         [] { return PickLast(6104, [] { return static_cast<int>(PlvTheme::FontSizeSetting()); }); },
         L"The size was not changed."},
        {"a larger icon size", [] { PlvAppearance::SetIconSize(16); },
         [] { return std::to_wstring(PlvAppearance::IconSize()) + L" shown 16"; },
         [] { return PickLast(6108, PlvAppearance::IconSize); }, L"The size was not changed."},
        {"a larger icon size of the bottom panel", [] { PlvAppearance::SetBottomIconSize(32); },
         [] { return std::to_wstring(PlvAppearance::BottomIconSize()) + L" shown 32"; },
         [] { return PickLast(6167, PlvAppearance::BottomIconSize); }, L"The size was not changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        PlvLeftUser::SetRefuseWrite(nullptr);
        PlvLeftUser::ForgetCache();
        PlvLeftPanel::SetShowFailure([](const wchar_t* text) { ADD_FAILURE() << PlvTestSupport::Printable(text); });
        Watch::clock = Add(KindClock, 1);
        ASSERT_NO_FATAL_FAILURE(c.lay());
        LayOutPanes();
        Watch::state = c.state;
        Watch::laid = c.state();
        SetRoomCheck(Watch::Undrawable);
        SetNoRoomBox(Boxes::Show);
        Boxes::texts.clear();
        Boxes::choices.clear();
        const std::wstring during = c.act();
        const std::wstring after = c.state();
        Watch::state = nullptr;
        ASSERT_EQ(Boxes::texts.size(), 1u);
        EXPECT_EQ(Boxes::texts[0], NoRoom(c.notDone, c.choice));
        EXPECT_EQ(Boxes::choices[0], c.choice);
        if (!during.empty()) {
            EXPECT_EQ(PlvTestSupport::Printable(during), PlvTestSupport::Printable(Watch::laid));
        }
        if (!c.notDone.empty()) {
            EXPECT_EQ(PlvTestSupport::Printable(after), PlvTestSupport::Printable(Watch::laid)) << "undone";
        } else {
            EXPECT_NE(after, Watch::laid) << "the change stands";
        }
    }
}

} // namespace
