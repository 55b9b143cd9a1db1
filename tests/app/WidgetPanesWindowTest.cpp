// The main window inside the test process with widgets on its sides.
#include "MenuFixture.h"
#include "tests/programs/StartMenuFixture.h"

#include "app/FirstRun.h"
#include "app/MainWindow.h"
#include "widgets/Records.h"
#include "widgets/ui/Panes.h"
#include "widgets/WidgetList.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

class WidgetPanesWindow : public testing::Test {
protected:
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

} // namespace
