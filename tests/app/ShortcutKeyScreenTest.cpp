// A program's keyboard shortcut in the floating menu as a real process: saved before the start,
// registered by the menu, and pressed on the X server as a person would.
#include "app/MainWindow.h"

#include "MainWindowSupport.h"
#include "Support.h"
#include "tests/programs/StartMenuFixture.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <string>

using namespace PlvMainWindowTest;
using namespace PlvTestSupport;

namespace {

class ShortcutKeyScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        ASSERT_TRUE(PlvFixture::PrepareWindowKey());
        link_ = PlvFixture::UserRoot() + L"\\PlvFx Keyed.lnk";
        counter_ = temp_.Path() + L"\\starts.txt";
        ASSERT_TRUE(WriteShortcut(link_, BuiltProgram(L"plv_marker.exe"), L"-append \"" + counter_ + L"\""));
    }
    void TearDown() override
    {
        std::vector<std::wstring> texts;
        AnswerBox(texts);
        runs_.CloseAll();
        PlvFixture::Clear();
        ResetProgramKey();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    int Starts() const
    {
        const std::string text = ReadFileBytes(counter_);
        int count = 0;
        for (size_t at = text.find("started"); at != std::string::npos; at = text.find("started", at + 1))
            count++;
        return count;
    }

    HRESULT com_ = E_FAIL;
    TempFolder temp_;
    std::wstring link_;
    std::wstring counter_;
    FloatingRuns runs_;
};

TEST_F(ShortcutKeyScreenTest, ASavedShortcutStartsItsProgram)
{
    const std::vector<std::string> saved = RunTest(L"hotkey set \"" + link_ + L"\" ctrl+alt+q", 0);
    ASSERT_TRUE(HasLine(saved, "result=ok")) << Joined(saved);
    HWND main = runs_.Start();
    ASSERT_NE(main, nullptr);
    // The keys reach Wine through its window that has the X focus.
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 3000));
    // Other keys start nothing.
    ASSERT_TRUE(XdotoolAndWait(L"key ctrl+alt+w"));
    Sleep(500);
    EXPECT_EQ(Starts(), 0);
    ASSERT_TRUE(XdotoolAndWait(L"key ctrl+alt+q"));
    EXPECT_TRUE(WaitFor([&] { return Starts() == 1; }, 10000)) << "the shortcut's program did not start";
}

} // namespace
