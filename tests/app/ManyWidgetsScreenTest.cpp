// A widget list far longer than any pane can show, as an older version's restore or a hand left it in the
// registry: the menu starts and answers while it fits its window around the widgets it can show.
#include "MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "base/Registry.h"
#include "widgets/Records.h"

#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

class ManyWidgetsScreen : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlvFixture::PrepareWindowKey()); }
    void TearDown() override { PlvFixture::Clear(); }
};

// 100,000 clocks listed in the left panel: a first -float start shows its window (a list of 300 held it
// 4 s, one of 100,000 showed none in minutes) and answers WM_NULL from then until its first start's fit
// is done without waiting for anything near the read of every listed widget's settings, which this
// test times on the same registry: a layout that reads them all on the window's thread holds it longer.
TEST_F(ManyWidgetsScreen, AFirstStartOnAHundredThousandListedWidgetsShowsAndAnswers)
{
    constexpr int Count = 100000;
    LocalAppDataRedirect appData;
    std::vector<std::wstring> lines;
    for (int i = 0; i < Count; i++)
        lines.push_back(L"w" + std::to_wstring(i) + L"\tclock\tleft");
    ASSERT_TRUE(PlvRegistry::WriteMultiString(L"Software\\TAVIK\\Pilvandor\\Widgets", L"List", lines));
    const auto readFrom = std::chrono::steady_clock::now();
    for (int i = 0; i < Count; i++)
        (void)PlvWidgets::ReadSettings(L"w" + std::to_wstring(i));
    const double readAllMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readFrom).count();
    PlvWidgets::DropSettingsCache();

    const std::wstring log = appData.MenuLog();
    const std::string fitted = "first start: ";
    Task<RunResult> run = RunAsTask([] { return RunPilvandor(L"-float -deelevated", 900000); });
    HWND window = nullptr;
    WaitFor(
        [&] {
            const std::vector<HWND> shown = MainWindows();
            window = shown.empty() ? nullptr : shown[0];
            return window != nullptr;
        },
        120000);
    ASSERT_NE(window, nullptr) << "no window within 120 s";
    struct Closer {
        HWND window;
        Task<RunResult>& run;
        ~Closer()
        {
            PostMessageW(window, WM_CLOSE, 0, 0);
            run.get();
        }
    } closer{window, run};

    Prober prober(window);
    const bool done = WaitFor(
        [&] { return prober.Probes() >= 3 && ReadFileBytes(log).find(fitted) != std::string::npos; }, 600000);
    prober.Stop();
    ASSERT_TRUE(done) << ReadFileBytes(log);
    // The same window once fitted, answering as a quiet menu does: a figure to set beside the one above
    // when it fails on a busy machine.
    Prober quiet(window);
    WaitFor([&] { return quiet.Probes() >= 20; }, 120000);
    quiet.Stop();
    EXPECT_LE(prober.Longest(), prober.QuietLongest() + readAllMs / 2)
        << prober.Probes() << " probes until the fit, the quiet window's longest " << prober.QuietLongest()
        << " ms; reading every widget's settings took " << readAllMs << " ms; " << quiet.Probes()
        << " probes afterwards took at most " << quiet.Longest() << " ms";
    EXPECT_TRUE(IsWindowVisible(window));
}

} // namespace
