// The widgets' dialogs in the running menu: opened from a widget's menu with the keyboard, confirmed with
// Enter, refused with a warning box that leaves the dialog open, and cancelled with Escape.
#include "appearance/Backgrounds.h"
#include "base/Settings.h"

#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

// Opens widget dialogs in the running menu, types into them as a user would, and checks what they
// stored. The command-line helper RunTest sets up the widgets, then the window starts, a mouse
// click on the widget's body opens its menu or its settings, and the keys that follow go to
// whatever window has the focus. That is why the tests wait for a dialog, a focused control or a
// shown text before they send more keys. Results are read back from the registry values of widget
// w1 or from the lines RunTest returns.
const wchar_t WidgetKey[] = L"Software\\TAVIK\\Pilvandor\\Widgets\\w1";

// Returns "(none)" whenever the read fails: the value is absent, is not a string, or does not fit
// 256 characters. An empty stored string comes back empty, so a test can tell it from a value that
// was never written.
std::wstring Stored(const wchar_t* name)
{
    wchar_t text[256] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, WidgetKey, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return L"(none)";
    return text;
}

// The pause also runs when no dialog came, and null is passed on, so callers assert on the result
// before they send keys.
HWND WaitForWindow(const wchar_t* title)
{
    HWND found = WaitForForegroundDialog(title);
    // The X server hands the keyboard to the new window a little after Wine makes it the foreground.
    Sleep(300);
    return found;
}

class WidgetDialogsScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The program's key starts out cleared, so the first widget added gets the id w1, which
        // WidgetKey and the "widgets set w1" command count on.
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    }
    void TearDown() override
    {
        // The windows close before the key is reset; one still running could write its settings
        // into the key after it was cleared.
        windows_.CloseAll();
        ResetProgramKey();
    }

    // Starts the menu with one widget of the kind on the right and opens the widget's menu.
    HWND StartAndOpenMenu(const wchar_t* kind)
    {
        // The widget is added before the window starts, so it is in the first layout the window
        // makes.
        RunTest(std::wstring(L"widgets add ") + kind + L" right", 0);
        main_ = windows_.Start();
        if (!main_)
            return nullptr;
        // An assertion that fails in ClickBody leaves only ClickBody, so main_ is returned even
        // then. Null means just that the window did not start.
        OpenMenu();
        return main_;
    }
    // Button 3 is the right button in xdotool's numbering, button 1 the left.
    void OpenMenu() { ClickBody(3); }
    // Clicks the first line of the widget's body with the button.
    void ClickBody(int button)
    {
        RECT client{};
        GetClientRect(main_, &client);
        RECT title{};
        // The layout is asked for at the window's own client size and DPI, so the rectangles are
        // in its client coordinates. The loop stops at the first title line, which with a single
        // widget is that widget's.
        for (const std::string& line : RunTest(L"widgets layout " + std::to_wstring(client.right) + L" " +
                                                   std::to_wstring(client.bottom) + L" " +
                                                   std::to_wstring(GetDpiForWindow(main_)),
                                               0))
            if (sscanf(line.c_str(), "  title=%ld,%ld,%ld,%ld", &title.left, &title.top, &title.right,
                       &title.bottom) == 4)
                break;
        // The point is centred under the title, 10 pixels below it: a title of 400,20,600,44 gives
        // 500,54 in the client area, which is then turned into screen coordinates for xdotool.
        POINT at = {(title.left + title.right) / 2, title.bottom + 10};
        ClientToScreen(main_, &at);
        ASSERT_TRUE(XdotoolAndWait(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                                   L" click " + std::to_wstring(button)));
        Sleep(400);
    }

    // Opens the weather widget's settings from its menu with the keyboard focus on the place field.
    void OpenWeatherPlace(HWND& dialog)
    {
        // The dialog goes out through a parameter because gtest's fatal assertions need a function
        // that returns void. They end only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NE(StartAndOpenMenu(L"weather"), nullptr);
        ASSERT_TRUE(PressKeys(L"s"));
        dialog = WaitForWindow(L"Widget Settings: Weather");
        ASSERT_NE(dialog, nullptr);
        // The three Tabs count from control 7000, so it must have the focus before the first is
        // sent. A changed tab order shows up at the check of 7012 below.
        ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
        ASSERT_TRUE(PressKeys(L"Tab Tab Tab"));
        ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7012)));
    }

    FloatingRuns windows_;
    HWND main_ = nullptr;
};

// Places that share a name are told apart in the lookup's list: by their region, else their coordinates.
TEST_F(WidgetDialogsScreenTest, TypedSpringfieldListsEightDifferentPlaces)
{
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWeatherPlace(dialog));
    ASSERT_TRUE(TypeText(L"Springfield"));
    EXPECT_TRUE(EditComesToShow(GetDlgItem(dialog, 7012), L"Springfield"));
    HWND list = GetDlgItem(dialog, 7013);
    ASSERT_NE(list, nullptr) << "the place list";
    std::vector<std::wstring> rows;
    // Each poll reads the whole list afresh, so rows from an earlier try are not counted twice.
    auto read = [&] {
        rows.clear();
        const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; i++) {
            wchar_t text[256] = {};
            // LB_GETTEXT takes no buffer size, so the length is checked first; a row of 255
            // characters or more is recorded as empty text.
            if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < 255)
                SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return !rows.empty();
    };
    EXPECT_TRUE(WaitFor(read, 3000)) << "no rows";
    // The places named Springfield itself (others begin so: Springfield Gardens), each row its own text.
    std::vector<std::wstring> springfields;
    for (const std::wstring& row : rows) {
        if (row.rfind(L"Springfield, ", 0) == 0)
            springfields.push_back(row);
    }
    EXPECT_EQ(springfields.size(), 8u);
    std::vector<std::wstring> distinct = springfields;
    std::sort(distinct.begin(), distinct.end());
    // std::unique drops only neighbours that are equal, hence the sort before it. Eight left of
    // eight means that no two are the same.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), 8u);
    std::vector<std::wstring> all = rows;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end()) << "no two rows alike";
    EXPECT_EQ(rows.empty() ? std::wstring() : rows[0], L"Springfield, MO, US") << "the most populous first";
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 3000));
}

TEST_F(WidgetDialogsScreenTest, TheWeatherSettingsStoreTypedCoordinatesAndRefuseTwelveDays)
{
    HWND dialog = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenWeatherPlace(dialog));
    // The quotes keep the text and its space together as one argument; the field shows it without
    // them, as the next line checks.
    ASSERT_TRUE(TypeText(L"\"59.91, 10.75\""));
    EXPECT_TRUE(EditComesToShow(GetDlgItem(dialog, 7012), L"59.91, 10.75"));
    ASSERT_TRUE(PressKeys(L"Return"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 3000));
    // Coordinates are stored as text with four decimals, so 59.91 becomes 59.9100, while the place
    // keeps the text as typed. The wait allows for values written a little after the dialog has
    // gone.
    EXPECT_TRUE(WaitFor([] { return Stored(L"WeatherLat") == L"59.9100"; }, 3000));
    EXPECT_EQ(Stored(L"WeatherPlace"), L"59.91, 10.75");
    EXPECT_EQ(Stored(L"WeatherLon"), L"10.7500");
    bool placed = false;
    for (const std::string& line : RunTest(L"dialogs", 0))
        placed = placed || (line.rfind("dialog=widget saved=", 0) == 0 && line.find("saved=none") == std::string::npos);
    EXPECT_TRUE(placed) << "the dialog's place is kept";

    // Days 12: the warning, the dialog stays, and Escape writes nothing.
    OpenMenu();
    ASSERT_TRUE(PressKeys(L"s"));
    dialog = WaitForWindow(L"Widget Settings: Weather");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
    ASSERT_TRUE(PressKeys(L"Tab Tab Tab Tab Tab Tab"));
    ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7020)));
    ASSERT_TRUE(TypeText(L"12"));
    EXPECT_TRUE(EditComesToShow(GetDlgItem(dialog, 7020), L"12"));
    ASSERT_TRUE(PressKeys(L"Return"));
    ASSERT_NE(WaitForWindow(L"TAVIK Start Menu"), nullptr);
    std::vector<std::wstring> said;
    AnswerBox(said);
    EXPECT_EQ(said, std::vector<std::wstring>{L"Days: takes a number from 1 to 9."});
    EXPECT_TRUE(IsWindowVisible(dialog));
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 3000));
    // No days value exists at all, so the dialog confirmed earlier did not write one either.
    EXPECT_EQ(Stored(L"WeatherDays"), L"(none)");
    EXPECT_EQ(Stored(L"WeatherPlace"), L"59.91, 10.75");
}

// A refused length keeps the dialog open in front of the menu: the warning is the dialog's own,
// and after it the keys go on in the refused length.
TEST_F(WidgetDialogsScreenTest, ANewCountdownRefusesAnInvalidLengthInItsOpenDialog)
{
    ASSERT_NE(StartAndOpenMenu(L"timer"), nullptr);
    ASSERT_TRUE(PressKeys(L"n"));
    HWND dialog = WaitForWindow(L"New Countdown");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
    ASSERT_TRUE(TypeText(L"Tea"));
    ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7000), L"Tea"));
    ASSERT_TRUE(PressKeys(L"Tab"));
    ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7004)));
    ASSERT_TRUE(TypeText(L"1::2"));
    ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7004), L"1::2"));
    ASSERT_TRUE(PressKeys(L"Return"));
    HWND box = WaitForWindow(L"TAVIK Start Menu");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog) << "the warning is the dialog's";
    EXPECT_TRUE(IsWindowVisible(dialog)) << "the dialog stays open under its warning";
    // Above the menu: the dialog comes before the main window in the z order.
    bool dialogFirst = false;
    // The walk goes from the topmost window downwards, so whichever of the two is met first lies
    // in front.
    for (HWND window = GetTopWindow(nullptr); window; window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == dialog) {
            dialogFirst = true;
            break;
        }
        if (window == main_)
            break;
    }
    EXPECT_TRUE(dialogFirst) << "the dialog went behind the menu";
    std::vector<std::wstring> said;
    AnswerBox(said);
    EXPECT_EQ(said, std::vector<std::wstring>{
                        L"The length is h:mm:ss (or a number of minutes), from 1 second to 100 hours."});
    ASSERT_TRUE(IsWindow(dialog)) << "the same dialog stays";
    EXPECT_TRUE(FocusComesTo(GetDlgItem(dialog, 7004))) << "the focus is back on the refused length";
    EXPECT_EQ(EditText(GetDlgItem(dialog, 7000)), L"Tea");
    // The typed text replaces the refused "1::2" rather than adding to it, which the exact
    // comparison on the next line confirms.
    ASSERT_TRUE(TypeText(L"2:30"));
    ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7004), L"2:30"));
    ASSERT_TRUE(PressKeys(L"Return"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 3000));
    EXPECT_TRUE(WaitFor(
        [] {
            // Two parts are read as minutes and seconds: 2:30 is 2 * 60 + 30 = 150 seconds. The
            // new countdown is stored stopped, with its full length left.
            for (const std::string& line : RunTest(L"widgets", 0))
                if (line == "  countdown name=Tea seconds=150 running=0 left=150")
                    return true;
            return false;
        },
        5000));

    // Escape writes nothing.
    OpenMenu();
    ASSERT_TRUE(PressKeys(L"n"));
    dialog = WaitForWindow(L"New Countdown");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(FocusComesTo(GetDlgItem(dialog, 7000)));
    ASSERT_TRUE(TypeText(L"Egg"));
    ASSERT_TRUE(EditComesToShow(GetDlgItem(dialog, 7000), L"Egg"));
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 3000));
    // Only Tea from the first dialog may be there; a second countdown would mean that Escape had
    // saved Egg.
    int countdowns = 0;
    for (const std::string& line : RunTest(L"widgets", 0))
        countdowns += line.rfind("  countdown ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(countdowns, 1);
}

TEST_F(WidgetDialogsScreenTest, AClickOnTheFeedsPromptOpensTheWidgetsSettings)
{
    RunTest(L"widgets add feeds right", 0);
    RunTest(L"widgets set w1 Name Morning", 0);
    main_ = windows_.Start();
    ASSERT_NE(main_, nullptr);
    // This is a left click; the widget has no feed address yet, so its body shows the prompt.
    ClickBody(1);
    HWND dialog = WaitForWindow(L"Widget Settings: Morning");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(EditText(GetDlgItem(dialog, 7000)), L"Morning");
    ASSERT_TRUE(PressKeys(L"Escape"));
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }, 3000));
    EXPECT_EQ(Stored(L"Name"), L"Morning");
}

} // namespace
