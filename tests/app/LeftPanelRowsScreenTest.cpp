// A left panel of tens of thousands of rows merged from a settings file: the menu's start is not held
// by their files, and its window answers while a worker looks at them.
#include "MainWindowSupport.h"
#include "tests/programs/StartMenuFixture.h"

#include "appearance/file/SettingsFile.h"
#include "base/Log.h"

#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvMainWindowTest;

namespace {

class LeftPanelRowsScreen : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(PlvFixture::PrepareWindowKey()); }
    void TearDown() override { PlvFixture::Clear(); }
};

// 25,000 rows of programs that are not there, merged with exit 0: a -float start shows its window (about
// 1.5 s on a quiet machine) before the worker has looked at the rows, and the window answers WM_NULL from
// then until the worker has looked at every row's file and found each one missing, without waiting for
// anything near the looks' own time, which the menu logs: looks on the window's thread would hold it
// that long.
TEST_F(LeftPanelRowsScreen, AStartWithTwentyFiveThousandMissingRowsShowsAndAnswersWhileTheyAreLookedAt)
{
    constexpr int RowCount = 25000;
    LocalAppDataRedirect appData;
    TempFolder folder;
    PlvSettingsFile::SettingValue rows;
    rows.key = L"LeftPanel";
    rows.name = L"Rows";
    rows.type = REG_MULTI_SZ;
    for (int i = 0; i < RowCount; i++)
        rows.list.push_back(L"file\tp" + std::to_wstring(i) + L"\tC:\\p\\p" + std::to_wstring(i) + L".exe");
    const std::wstring file = folder.Path() + L"\\rows.plvset";
    std::wstring error;
    ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(PlvSettingsFile::Format({rows}), file, error)) << Printable(error);
    const RunResult merged = RunPilvandor(L"-test settingsfile restore merge \"" + file + L"\"", 120000);
    ASSERT_EQ(merged.exitCode, 0u) << merged.output;
    ASSERT_NE(merged.output.find("result=restored"), std::string::npos) << merged.output;

    // The run outlives the looks, which take minutes on a busy machine (a drive look is a call to another
    // process under Wine); the window's own close ends it.
    SaveDefaultFloatingPlace();
    const std::string looked =
        "left panel: looked at " + std::to_string(RowCount) + " of " + std::to_string(RowCount) + " paths";
    const std::wstring log = appData.MenuLog();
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
    EXPECT_EQ(ReadFileBytes(log).find(looked), std::string::npos) << "the window waited for the looks";
    struct Closer {
        HWND window;
        Task<RunResult>& run;
        ~Closer()
        {
            PostMessageW(window, WM_CLOSE, 0, 0);
            run.get();
        }
    } closer{window, run};

    const std::string allMissing = ", " + std::to_string(RowCount) + " missing";
    // A few probes on after the looks, which on a busy machine may end before the first probe is answered.
    Prober prober(window);
    const bool done =
        WaitFor([&] { return ReadFileBytes(log).find(looked) != std::string::npos && prober.Probes() >= 3; }, 600000);
    prober.Stop();
    const std::string text = ReadFileBytes(log);
    ASSERT_TRUE(done) << text;
    const size_t from = text.find(looked);
    const std::string line = text.substr(from, text.find_first_of("\r\n", from) - from);
    const size_t comma = line.find(',');
    EXPECT_EQ(comma == std::string::npos ? std::string() : line.substr(comma), allMissing) << line;
    // The same window, its rows looked at, answering as a quiet menu does: a figure to set beside the
    // one above when it fails on a busy machine.
    Prober quiet(window);
    WaitFor([&] { return quiet.Probes() >= 20; }, 120000);
    quiet.Stop();
    const double lookMs = LoggedMs(text, looked);
    ASSERT_GT(lookMs, 0.0) << line;
    EXPECT_LE(prober.Longest(), prober.QuietLongest() + lookMs / 2)
        << prober.Probes() << " probes while the rows were looked at, the quiet window's longest "
        << prober.QuietLongest() << " ms; the looks took " << lookMs << " ms; " << quiet.Probes()
        << " probes afterwards took at most " << quiet.Longest() << " ms";
    EXPECT_TRUE(IsWindowVisible(window));
}

} // namespace
