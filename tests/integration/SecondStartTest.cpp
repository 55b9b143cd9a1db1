// A second start of the menu while the menu runs with its hook host: the start makes sure the window it
// found is the running menu's (its hello), asks it to show itself and ends with 0.
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "base/App.h"

#include "HookTestSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlvHookTest;

namespace {

TEST(SecondStart, TheRunningMenuIsAskedToShowItselfAndTheStartEndsWithZero)
{
    PlvTestSupport::ResetProgramKey();
    ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
    const std::wstring exe = PlvTestSupport::BuiltProgram(L"Pilvandor.exe");
    LogMark mark;
    Background host(exe, L"-hook");
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(WaitFor([&] { return mark.Has("hooks keyboard=1 mouse=1"); }, 8000)) << mark.Text();
    Background menu(exe, L"-deelevated");
    ASSERT_TRUE(menu.Started());
    ASSERT_TRUE(WaitFor([&] { return mark.Has("ready (hidden until a trigger)"); }, 15000)) << mark.Text();
    HWND window = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (window = FindWindowW(MainWindow::ClassName, PlvApp::ProductName)) != nullptr; }));
    EXPECT_FALSE(IsWindowVisible(window));

    const PlvTestSupport::RunResult second = PlvTestSupport::RunPilvandor(L"-deelevated", 30000);
    EXPECT_FALSE(second.timedOut);
    EXPECT_EQ(second.exitCode, 0u);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(window) != FALSE; }, 10000)) << mark.Text();
    EXPECT_TRUE(mark.Has("another menu runs: asked it to show itself")) << mark.Text();
    EXPECT_FALSE(mark.Has("does not answer as the running menu")) << mark.Text();

    menu.End();
    EXPECT_EQ(host.Wait(8000), 0u) << "the host ends with its menu: " << mark.Text();
}

} // namespace
