// The main window inside the test process with widgets on its sides.
#include "MenuFixture.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/FirstRun.h"
#include "app/MainWindow.h"
#include "base/KeyNav.h"
#include "base/Sync.h"
#include "webdata/Weather.h"
#include "widgets/Records.h"
#include "widgets/ui/Kinds.h"
#include "widgets/ui/Panes.h"
#include "widgets/WidgetList.h"

#include "Loopback.h"
#include "MainWindowSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

class WidgetPanesWindow : public testing::Test {
protected:
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        ASSERT_TRUE(PlvWidgets::DeleteAll());
    }
    void TearDown() override
    {
        DestroyMainWindow(window_);
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        (void)PlvWidgets::DeleteAll();
        PlvFixture::Clear();
    }
    void Open()
    {
        window_ = std::make_unique<MainWindow>();
        ASSERT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        PumpFor(100);
    }
    bool PanesAtLayout()
    {
        const MainLayout layout = window_->GetLayout();
        const RECT right = PlvWidgets::PaneOf(1).area;
        return EqualRect(&right, &layout.Widgets) == TRUE && !IsRectEmpty(&right) == PlvWidgets::SideHasWidgets(1);
    }

    std::unique_ptr<MainWindow> window_;
};

// The first run's calendar on the left and weather on the right both show once the first start
// has fitted the window to its programs.
TEST_F(WidgetPanesWindow, TheFirstRunsWidgetsShowAtTheFirstStartsSize)
{
    ASSERT_TRUE(PlvFixture::MakeNumberedPrograms(12));
    ASSERT_TRUE(PlvApp::AddDefaultWidgets({PlvWidgets::AddWidget, PlvWidgets::SetSetting}));
    ASSERT_EQ(PlvWidgets::SideList(0).size(), 1u);
    ASSERT_EQ(PlvWidgets::SideList(1).size(), 1u);

    Open();
    ASSERT_TRUE(PumpUntil([&] { return !window_->fitPending; }, 20000)) << "no first-start fit";
    ASSERT_TRUE(PumpUntil([&] { return PanesAtLayout(); }, 5000));
    PumpFor(100);
    EXPECT_EQ(PlvWidgets::PaneOf(0).slots.size(), 1u) << "the calendar";
    EXPECT_EQ(PlvWidgets::PaneOf(1).slots.size(), 1u) << "the weather";
    EXPECT_TRUE(IsWindowVisible(PlvWidgets::PaneWindow(0)));
    EXPECT_TRUE(IsWindowVisible(PlvWidgets::PaneWindow(1)));
}

// Typed as the keyboard types into the focused search edit (each key down, its character, up), the
// widget zone hands the keys to the calculator: after a result a digit starts the next sum and an
// operator goes on from the result.
TEST_F(WidgetPanesWindow, AfterACalculatorResultADigitStartsTheNextSumAndAnOperatorGoesOn)
{
    const std::wstring id = PlvWidgets::AddWidget(PlvWidgets::KindCalc, 1, 0);
    ASSERT_FALSE(id.empty());
    Open();
    HWND edit = window_->searchBox.historyEdit;
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(PumpUntil([] { return PlvWidgets::LaidOutCount() == 1; }, 10000)) << "the calculator is not drawn";
    const std::shared_ptr<PlvWidgets::Live> calc = PlvWidgets::FindLive(id);
    ASSERT_NE(calc, nullptr);
    auto press = [&](UINT key, wchar_t character) {
        SendMessageW(edit, WM_KEYDOWN, key, 1);
        SendMessageW(edit, WM_CHAR, character, 1);
        SendMessageW(edit, WM_KEYUP, key, 0xC0000001);
        Pump();
    };
    auto type = [&](const std::wstring& keys) { // "\r" is Enter
        for (wchar_t c : keys)
            press(c == L'\r' ? VK_RETURN : LOBYTE(VkKeyScanW(c)), c);
    };

    // Tab walks the zones to the widgets, as a user reaches the calculator without the mouse.
    constexpr int WidgetsZone = static_cast<int>(PlvKeyNav::Pane::Widgets);
    for (int i = 0; i < 12 && window_->keyZone != WidgetsZone; i++)
        press(VK_TAB, L'\t');
    ASSERT_EQ(window_->keyZone, WidgetsZone);
    ASSERT_TRUE(PlvWidgets::FocusedIsCalculator());

    type(L"2+3\r4*2\r");
    EXPECT_EQ(calc->history, (std::vector<std::wstring>{L"4*2 = 8", L"2+3 = 5"})) << "not 54*2 = 108";
    EXPECT_EQ(calc->calcResult, L"8");
    type(L"*3\r");
    EXPECT_EQ(calc->history.front(), L"8*3 = 24");
    type(L"1-30\r+4\r");
    EXPECT_EQ(calc->history.front(), L"(-29)+4 = -25") << "a negative result goes on bracketed";
    EXPECT_EQ(calc->history.size(), 3u);
    EXPECT_EQ(calc->expression, L"(-25)");
    EXPECT_EQ(window_->searchBox.Text(), L"") << "the keys were the calculator's, not the search's";
}

// The service answers a hotel's sign-in page: the widget names that answer and when it asks again, not
// "Reading the forecast..."; Read Again, chosen in the widget's menu, says that the service is not asked
// yet and sends nothing; once the entry is due, Read Again shows the good forecast.
TEST_F(WidgetPanesWindow, AWeatherFailureIsNamedAndReadAgainSaysWhenItAsks)
{
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    ClearProxyVariables();
    PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(server.Port()));
    const std::wstring base = PlvWeather::CachePath(59.9139, 10.7522);
    ASSERT_FALSE(base.empty());
    DeleteFileW((base + L".json").c_str());
    DeleteFileW((base + L".meta").c_str());
    server.SetFile(L"forecast.status", "200");
    server.SetFile(L"forecast.body", "<html><body>Sign in to the hotel's network</body></html>");

    const std::wstring id = PlvWidgets::AddWidget(PlvWidgets::KindWeather, 1, 0);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"WeatherPlace", L"Oslo"));
    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"WeatherLat", L"59.9139"));
    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"WeatherLon", L"10.7522"));
    Open();
    auto note = [&] {
        const std::shared_ptr<PlvWidgets::Live> live = PlvWidgets::FindLive(id);
        return live ? live->weatherNote : std::wstring();
    };
    auto requests = [&] {
        const std::string log = server.Log();
        size_t count = 0;
        for (size_t at = log.find("GET /weatherapi/"); at != std::string::npos; at = log.find("GET /weatherapi/", at + 1))
            count++;
        return count;
    };
    const std::wstring page = L"The answer was a web page, not MET Norway's forecast: ";
    ASSERT_TRUE(PumpUntil([&] { return note().rfind(page, 0) == 0; }, 20000)) << Printable(note());
    EXPECT_NE(note().find(L"Next try at "), std::wstring::npos) << Printable(note());
    EXPECT_EQ(requests(), 1u);

    // Read Again from the widget's menu, by the X mouse: the menu's loop runs inside this thread's pump, so
    // a helper thread waits for the menu and clicks its first item, "Read Again".
    PlvSync::Thread clicker;
    auto readAgain = [&] {
        if (clicker.joinable())
            clicker.join();
        const RECT body = PlvWidgets::PaneOf(1).slots.at(0).body;
        POINT at = {(body.left + body.right) / 2, body.top + 4};
        // The slots stand in the main window's client coordinates.
        ClientToScreen(GetParent(PlvWidgets::PaneWindow(1)), &at);
        clicker = PlvSync::Thread([] {
            HWND menu = nullptr;
            PlvMainWindowTest::WaitFor([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); },
                    10000);
            RECT rect{};
            if (menu && GetWindowRect(menu, &rect))
                PlvMainWindowTest::XdotoolAndWait(L"mousemove " + std::to_wstring(rect.left + 30) + L" " +
                                                  std::to_wstring(rect.top + MulDiv(12, GetDpiForWindow(menu), 96)) +
                                                  L" sleep 0.2 click 1");
        });
        return PlvMainWindowTest::RunXdotool(L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) +
                                             L" sleep 0.2 click 3");
    };
    ASSERT_TRUE(readAgain());
    ASSERT_TRUE(PumpUntil([&] { return note().find(L"Read Again: MET Norway is not asked again before ") !=
                                       std::wstring::npos; }, 30000))
        << Printable(note());
    EXPECT_EQ(note().rfind(page, 0), 0u) << "the failure stays named: " << Printable(note());
    EXPECT_EQ(requests(), 1u) << "nothing was sent";

    // Ten minutes later (the entry made due: a sign-in page is no visit of the service) the service answers
    // a forecast.
    server.SetFile(L"forecast.body", ReadFileBytes(SourcePath("tests/webdata/weather/forecast.json")));
    const std::string meta = ReadFileBytes(base + L".meta");
    ASSERT_NE(meta.find("failure="), std::string::npos) << meta;
    ASSERT_NE(meta.find("\r\nretry="), std::string::npos) << meta;
    {
        HANDLE file = CreateFileW((base + L".meta").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        const std::string due = "fetched=1\r\n" + meta.substr(meta.find("expires="), meta.find("retry=") - meta.find("expires="));
        DWORD written = 0;
        WriteFile(file, due.data(), static_cast<DWORD>(due.size()), &written, nullptr);
        CloseHandle(file);
    }
    ASSERT_TRUE(readAgain());
    ASSERT_TRUE(PumpUntil([&] {
        const std::shared_ptr<PlvWidgets::Live> live = PlvWidgets::FindLive(id);
        return live && live->forecast.valid;
    }, 20000)) << Printable(note());
    EXPECT_EQ(note(), L"");
    EXPECT_EQ(requests(), 2u);
    clicker.join();
    PlvWeather::SetServiceBaseForTests(L"");
    DeleteFileW((base + L".json").c_str());
    DeleteFileW((base + L".meta").c_str());
}

} // namespace
