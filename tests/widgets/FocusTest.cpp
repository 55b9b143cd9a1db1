/*
 * Checks keyboard focus over the widgets of two panes, and the keys a focused calculator takes.
 * Focus is one index that counts through pane 0 and goes on into pane 1. Each test adds its
 * widgets and lays the panes out before it moves the focus.
 */
#include "WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using WidgetFocus = WidgetsTest;

TEST_F(WidgetFocus, OneIndexOverBothPanes)
{
    // Pane 0 gets indices 0 to 2, and the two clocks added to pane 1 become 3 and 4.
    for (int i = 0; i < 3; i++)
        Add(KindClock, 0);
    const std::wstring firstRight = Add(KindClock, 1);
    Add(KindClock, 1);
    LayOutPanes();
    ASSERT_EQ(LaidOutCount(), 5);

    struct Case {
        int from;
        UINT key;
        bool handled;
        int to;
    } cases[] = {
        {3, VK_DOWN, true, 4}, {4, VK_DOWN, true, 4}, {0, VK_UP, true, 0},  {0, VK_END, true, 4},
        {4, VK_HOME, true, 0}, {2, VK_DOWN, true, 3}, {2, VK_LEFT, false, 2},
    };
    for (const Case& c : cases) {
        // Starts with the focus hidden, so the check of shown below proves that the key turned it
        // on. A handled key shows it even if the index stays, as Down does at 4.
        SetFocus(false, c.from);
        EXPECT_EQ(MoveFocus(c.key), c.handled) << c.from << " key " << c.key;
        EXPECT_EQ(FocusedIndex(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(PlvWidgets::Focus().shown, c.handled);
    }
    // An index past the end is held at the last widget, 5 - 1 = 4; with both panes emptied further
    // down, the same 9 gives 0.
    SetFocus(true, 9);
    EXPECT_EQ(FocusedIndex(), 4);
    SetFocus(true, 3);
    EXPECT_EQ(PaneOf(1).slots[0].id, firstRight) << "index 3 names the right pane's first widget";
    EXPECT_FALSE(FocusedIsCalculator());

    PaneOf(0).slots.clear();
    PaneOf(1).slots.clear();
    SetFocus(true, 9);
    EXPECT_EQ(FocusedIndex(), 0);
    EXPECT_FALSE(MoveFocus(VK_DOWN)) << "nothing laid out";
}

TEST_F(WidgetFocus, CalculatorKeysNeedAFocusedCalculator)
{
    Add(KindClock, 0);
    Add(KindCalc, 1);
    LayOutPanes();
    SetFocus(true, 0);
    EXPECT_FALSE(TypeIntoCalculator(L'2'));
    EXPECT_FALSE(CalculatorKey(VK_DELETE, false));
    SetFocus(true, 1);
    ASSERT_TRUE(FocusedIsCalculator());
    std::shared_ptr<Live> calc = FindLive(PaneOf(1).slots[0].id);
    // True means the key was consumed, not that it was inserted: the letter a is swallowed without
    // a trace. The trailing space is kept, and it is what Backspace removes next.
    for (wchar_t c : std::wstring(L"2xa3 "))
        EXPECT_TRUE(TypeIntoCalculator(c));
    EXPECT_EQ(calc->expression, L"2*3 ") << "x becomes *, a letter is dropped";
    EXPECT_TRUE(CalculatorKey(VK_BACK, true)) << "Ctrl with Backspace acts as Backspace";
    EXPECT_EQ(calc->expression, L"2*3");
    EXPECT_TRUE(CalculatorKey(VK_ESCAPE, false));
    EXPECT_EQ(calc->expression, L"");
    // With nothing left to clear, Escape and Backspace are reported as unhandled, while Delete is
    // still taken.
    EXPECT_FALSE(CalculatorKey(VK_ESCAPE, false)) << "Escape on an empty expression keeps its meaning";
    EXPECT_FALSE(CalculatorKey(VK_BACK, false));
    EXPECT_TRUE(CalculatorKey(VK_DELETE, false));
    EXPECT_FALSE(CalculatorKey('C', true)) << "no result to copy";
    EXPECT_FALSE(CalculatorKey('Q', true));
}

} // namespace
