/*
 * Drives the widgets the way a user at the keyboard does and compares what they then hold. Tests
 * first add widgets to the left pane (0) or the right pane (1) and lay them out, because focus
 * counts the laid-out widgets. Characters go through TypeIntoCalculator, other keys and Ctrl
 * combinations through CalculatorKey, and the outcome is read from the calculator's shared live
 * record: expression, calcResult and history. The later tests build the pane menus, read their
 * entries, run commands and check the stored order of each side.
 */
#include "tests/widgets/WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

class WidgetFocus : public WidgetsTest {
protected:
    // A calculator alone on the right, keyboard-focused: its live record.
    static std::shared_ptr<Live> FocusedCalculator()
    {
        // The left pane stays empty here, so focus index 0 names this right-hand widget.
        Add(KindCalc, 1);
        LayOutPanes();
        SetFocus(true, 0);
        return FindLive(PaneOf(1).slots[0].id);
    }
    // Expects each character to be reported as handled. That holds for a dropped letter too, so a
    // case may contain one, as "q4" does.
    static void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
            EXPECT_TRUE(TypeIntoCalculator(c)) << static_cast<int>(c);
    }
    // The text put on the clipboard, then Ctrl+V.
    static void Paste(const std::wstring& text)
    {
        // A failed ASSERT in this helper leaves only the helper; the calling test runs on.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // CF_UNICODETEXT must end in a null character, hence the one added to the size.
        const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        // The clipboard takes only movable memory, which has to be locked to be written.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
        ASSERT_NE(block, nullptr);
        memcpy(GlobalLock(block), text.c_str(), bytes);
        GlobalUnlock(block);
        // Once the clipboard accepts the block, the system owns it, so it is freed here only when
        // the call fails.
        if (!SetClipboardData(CF_UNICODETEXT, block))
            GlobalFree(block);
        // The clipboard has to be closed before Ctrl+V, as the calculator opens it itself to read
        // the text.
        CloseClipboard();
        ASSERT_TRUE(CalculatorKey('V', true));
    }
};

// The index counts the left pane first and then the right: three clocks on the left are 0 to 2,
// two on the right are 3 and 4.
TEST_F(WidgetFocus, OneIndexOverBothPanes)
{
    for (int i = 0; i < 3; i++)
        Add(KindClock, 0);
    const std::wstring firstRight = Add(KindClock, 1);
    Add(KindClock, 1);
    LayOutPanes();
    ASSERT_EQ(LaidOutCount(), 5);

    struct Case {
        // At either end an arrow key is still handled but the index stays, as with Down on 4. Left
        // is not a focus key: it is refused and moves nothing.
        int from;
        UINT key;
        bool handled;
        int to;
    } cases[] = {
        {3, VK_DOWN, true, 4}, {4, VK_DOWN, true, 4}, {0, VK_UP, true, 0},  {0, VK_END, true, 4},
        {4, VK_HOME, true, 0}, {2, VK_DOWN, true, 3}, {2, VK_LEFT, false, 2},
    };
    for (const Case& c : cases) {
        // Focus starts hidden, so the check on shown below proves that a handled key reveals it
        // and a refused key leaves it hidden.
        SetFocus(false, c.from);
        EXPECT_EQ(MoveFocus(c.key), c.handled) << c.from << " key " << c.key;
        EXPECT_EQ(FocusedIndex(), c.to) << c.from << " key " << c.key;
        EXPECT_EQ(PlvWidgets::Focus().shown, c.handled);
    }
    // An index past the end is brought back to the last widget: 9 of five becomes 4.
    SetFocus(true, 9);
    EXPECT_EQ(FocusedIndex(), 4);
    SetFocus(true, 3);
    EXPECT_EQ(PaneOf(1).slots[0].id, firstRight) << "index 3 names the right pane's first widget";
    EXPECT_FALSE(FocusedIsCalculator());

    // With no widget left the index settles at 0, not -1, so 0 alone does not prove that a widget
    // is there.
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
    // The clock has the focus, so both entry points must refuse the key although a calculator is
    // laid out beside it.
    EXPECT_FALSE(TypeIntoCalculator(L'2'));
    EXPECT_FALSE(CalculatorKey(VK_DELETE, false));
    SetFocus(true, 1);
    ASSERT_TRUE(FocusedIsCalculator());
    std::shared_ptr<Live> calc = FindLive(PaneOf(1).slots[0].id);
    // A dropped letter still counts as handled: five characters go in and four come out. With no
    // result before it, the closing blank is kept as typed.
    for (wchar_t c : std::wstring(L"2xa3 "))
        EXPECT_TRUE(TypeIntoCalculator(c));
    EXPECT_EQ(calc->expression, L"2*3 ") << "x becomes *, a letter is dropped";
    EXPECT_TRUE(CalculatorKey(VK_BACK, true)) << "Ctrl with Backspace acts as Backspace";
    EXPECT_EQ(calc->expression, L"2*3");
    EXPECT_TRUE(CalculatorKey(VK_ESCAPE, false));
    EXPECT_EQ(calc->expression, L"");
    EXPECT_FALSE(CalculatorKey(VK_ESCAPE, false)) << "Escape on an empty expression keeps its meaning";
    EXPECT_FALSE(CalculatorKey(VK_BACK, false));
    // Delete is handled even on an empty expression, unlike Escape and Backspace just above.
    EXPECT_TRUE(CalculatorKey(VK_DELETE, false));
    EXPECT_FALSE(CalculatorKey('C', true)) << "no result to copy";
    EXPECT_FALSE(CalculatorKey('Q', true));
}

TEST_F(WidgetFocus, EnterPutsAResultTheCalculatorReadsAgain)
{
    // Fixes the decimal separator, so that the expected texts do not depend on the regional
    // settings of the PC.
    SetSeparatorSource([]() { return L'.'; });
    const std::shared_ptr<Live> calc = FocusedCalculator();
    ASSERT_NE(calc, nullptr);
    // Enter leaves two forms of one value: calcResult is the short text shown, while the
    // expression gets the number written out in digits, since the calculator does not read
    // exponent form.
    Type(L"10000000*10000000");
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    EXPECT_EQ(calc->calcResult, L"1e+14");
    EXPECT_EQ(calc->expression, L"100000000000000");
    EXPECT_EQ(calc->history.front(), L"10000000*10000000 = 1e+14");
    // An operator goes on from the result, and the new value shows before Enter is pressed:
    // 100000000000000*3 is 3e+14.
    Type(L"*3");
    EXPECT_EQ(calc->calcResult, L"3e+14") << "the result reads back while typing";
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    EXPECT_EQ(calc->calcResult, L"3e+14");

    // An unfinished expression is an error only on Enter. While it is being typed the result is
    // just empty, as the "4+" case further down shows.
    Type(L"+");
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    EXPECT_EQ(calc->calcResult, L"Syntax error");
    EXPECT_EQ(calc->expression, L"300000000000000+") << "a failed Enter keeps the expression";
}

// Typing on after Enter goes on from the value computed, not from the twelve digits shown.
TEST_F(WidgetFocus, TypingOnAfterEnterGoesOnFromTheValue)
{
    SetSeparatorSource([]() { return L'.'; });
    const std::shared_ptr<Live> calc = FocusedCalculator();
    ASSERT_NE(calc, nullptr);
    // The last step subtracts or adds a plain number so that a leftover from rounding would show.
    // After 1/3, *3 and Enter, -1 gives exactly 0, while the same sum from typed decimals at the
    // end of this test gives -1e-16. In the second case the expression reads 2.0000000000000004,
    // yet taking 2 away still shows 0.
    struct Case {
        const wchar_t* first;  // typed and entered
        const wchar_t* then;   // typed and entered after it
        const wchar_t* result; // shown after the second Enter
        const wchar_t* expression;
        const wchar_t* last;   // typed after that
        const wchar_t* lastResult;
    } cases[] = {
        {L"1/3", L"*3", L"1", L"1", L"-1", L"0"},
        {L"2^0.5", L"^2", L"2", L"2.0000000000000004", L"-2", L"0"},
        {L"123456789012345678*10", L"/10", L"1.23456789012e+17", L"123456789012345680", L"-123456789012345680", L"0"},
        {L"0.1+0.2", L"-0.3", L"0", L"0", L"+1", L"1"},
        {L"2/3", L"-0.6666666666666666", L"0", L"0", L"+1", L"1"}, // its digits typed again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(std::wstring(c.first) + L" then " + c.then));
        // Delete drops what the case before left, its result included, so that each case starts
        // from an empty expression.
        ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
        Type(c.first);
        ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
        Type(c.then);
        ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
        EXPECT_EQ(calc->calcResult, c.result);
        EXPECT_EQ(calc->expression, c.expression);
        Type(c.last);
        EXPECT_EQ(calc->calcResult, c.lastResult);
    }
    // Taking back a digit of the result leaves digits of the user's own.
    ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
    Type(L"1/3");
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    // Backspace turns the result into ordinary text. Typing a 3 brings back sixteen threes, but
    // the calculator no longer takes them for the computed 1/3.
    ASSERT_TRUE(CalculatorKey(VK_BACK, false));
    Type(L"3*3");
    EXPECT_EQ(calc->expression, L"0.3333333333333333*3");
    EXPECT_EQ(calc->calcResult, L"1");
    Type(L"-1");
    EXPECT_EQ(calc->calcResult, L"-1e-16") << "the decimal typed, not the value of 1/3";
}

// A paste goes in as it was copied, or not at all, with a line that says why.
TEST_F(WidgetFocus, APasteIsTakenWholeOrRefused)
{
    SetSeparatorSource([]() { return L'.'; });
    const std::shared_ptr<Live> calc = FocusedCalculator();
    ASSERT_NE(calc, nullptr);
    const std::wstring unreadable = L"Not pasted: the calculator cannot read all of that text.";
    // A null expression stands for "7+" followed by the pasted text. The limit is 200 units with
    // what is already there: 2 + 198 fits, 2 + 199 does not. Blanks and line breaks at the ends
    // are cut off, a tab inside is kept, and a line break inside refuses the paste. A pasted x is
    // refused too, although a typed one becomes *.
    struct Case {
        std::wstring text;
        const wchar_t* expression;
        std::wstring result;
    } cases[] = {
        {L"1e-99", L"7+", unreadable},
        {L"2x3", L"7+", unreadable},
        {L"1\r\n2", L"7+", unreadable},
        {L"\u00bd", L"7+", unreadable},
        {std::wstring(250, L'1'), L"7+", L"The expression is too long"},
        {std::wstring(199, L'1'), L"7+", L"The expression is too long"},
        {std::wstring(198, L'1'), nullptr, L"1.11111111111e+197"}, // 200 units in all
        {L"12\r\n", L"7+12", L"19"},
        {L" \t(1 +\t2)\t", L"7+(1 +\t2)", L"10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(c.text.substr(0, 20)));
        ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
        // An expression that is not a result makes the paste append to it. A refused paste must
        // leave this "7+" as it was and put its reason in calcResult.
        Type(L"7+");
        Paste(c.text);
        EXPECT_EQ(calc->expression, c.expression ? std::wstring(c.expression) : L"7+" + c.text);
        EXPECT_EQ(calc->calcResult, c.result);
    }

    // A result in exponent form, copied and pasted back, is refused, not changed into another number.
    ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
    // Ctrl+C copies the short form, 1e-99. If the paste dropped the e as typing drops a letter, it
    // would become 1-99, which is -98. The paste still counts as handled, though it is refused.
    Type(L"1/10^99");
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    ASSERT_EQ(calc->calcResult, L"1e-99");
    ASSERT_TRUE(CalculatorKey('C', true));
    ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
    ASSERT_TRUE(CalculatorKey('V', true));
    EXPECT_EQ(calc->expression, L"");
    EXPECT_EQ(calc->calcResult, unreadable);
}

// After Enter the input holds the result: what is typed next either starts a new expression or goes on
// from the result, decided by its first character that is not a blank.
TEST_F(WidgetFocus, AfterAResultADigitStartsAnewAndAnOperatorGoesOn)
{
    SetSeparatorSource([]() { return L','; });
    const std::shared_ptr<Live> calc = FocusedCalculator();
    ASSERT_NE(calc, nullptr);
    // Both . and , are taken as decimal marks, while results show the comma set above. A leading
    // blank waits for the next character: " 4" gives "4", but " +4" gives "5 +4". A negative
    // result is put in brackets before a power, so 1-6 and then ^2 reads (-5)^2, which is 25 and
    // not -25.
    struct Case {
        const wchar_t* first; // typed and entered
        const wchar_t* then;  // typed after the result
        const wchar_t* expression;
        const wchar_t* result;
    } cases[] = {
        {L"2+3", L"4*2", L"4*2", L"8"},
        {L"2+3", L"*2", L"5*2", L"10"},
        {L"2+3", L"x2", L"5*2", L"10"},
        {L"2+3", L"-1", L"5-1", L"4"},
        {L"2+3", L"%", L"5%", L"0,05"},
        {L"2+3", L"^2", L"5^2", L"25"},
        {L"2+3", L".5", L".5", L"0,5"},
        {L"2+3", L",5", L",5", L"0,5"},
        {L"2+3", L"(1+1)", L"(1+1)", L"2"},
        {L"2+3", L" 4", L"4", L"4"},
        {L"2+3", L" +4", L"5 +4", L"9"},
        {L"2+3", L"q4", L"4", L"4"}, // a dropped letter decides nothing
        {L"2+3", L"4+", L"4+", L""},
        {L"2+3", L"+4*2", L"5+4*2", L"13"},
        {L"1-6", L"^2", L"(-5)^2", L"25"},
        {L"1-6", L"7", L"7", L"7"},
        {L"1,5*3", L"*2", L"4,5*2", L"9"},
        {L"1,5*3", L"1", L"1", L"1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(std::wstring(c.first) + L" then " + c.then));
        ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
        Type(c.first);
        ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
        Type(c.then);
        EXPECT_EQ(calc->expression, c.expression);
        EXPECT_EQ(calc->calcResult, c.result);
    }

    // Only the first character after the result decides: the rest of the typing goes on as usual.
    ASSERT_TRUE(CalculatorKey(VK_DELETE, false));
    Type(L"10+5");
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    // The + settles that 15 is kept, so the 2 typed separately after it joins the 1 and does not
    // start a new expression.
    Type(L"+1");
    Type(L"2");
    EXPECT_EQ(calc->expression, L"15+12");
    // An edited result is the user's own expression: digits go on it.
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    ASSERT_TRUE(CalculatorKey(VK_BACK, false));
    Type(L"9");
    EXPECT_EQ(calc->expression, L"29") << "27, its 7 taken back, then 9";
    // A result entered again is still the result.
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    Type(L"3");
    EXPECT_EQ(calc->expression, L"3");
    EXPECT_EQ(calc->history.front(), L"29 = 29");

    // A paste is typing too: pasted digits start anew, a pasted operator goes on.
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    Paste(L"12");
    EXPECT_EQ(calc->expression, L"12");
    ASSERT_TRUE(CalculatorKey(VK_RETURN, false));
    Paste(L"*2");
    EXPECT_EQ(calc->expression, L"12*2");
    EXPECT_EQ(calc->calcResult, L"24");
}

} // namespace

namespace {

using PaneMenu = PlvWidgetsTest::WidgetsTest;

// Finds the entry by its command id, not its position, which is what FALSE selects. A missing
// entry fails the test and reads as not grey.
bool Grey(HMENU menu, UINT id)
{
    MENUITEMINFOW info = {sizeof(info), MIIM_STATE};
    EXPECT_TRUE(GetMenuItemInfoW(menu, id, FALSE, &info)) << id;
    return (info.fState & MF_GRAYED) != 0;
}

// Gives an empty text when the menu has no such entry, because the buffer starts zeroed. The &
// that marks the access key is part of the text.
std::wstring TextOf(HMENU menu, UINT id)
{
    wchar_t text[64] = {};
    GetMenuStringW(menu, id, text, 64, MF_BYCOMMAND);
    return text;
}

TEST_F(PaneMenu, MoveEntriesAreGreyAtTheEndsOfTheSide)
{
    // The ids run in the order of adding: w1, w2 and w3 on the right, w4 on the left.
    Add(KindClock, 1);
    Add(KindTimer, 1);
    Add(KindClock, 1);
    Add(KindClock, 0);
    LayOutPanes();
    struct Case {
        int slot;
        bool upGrey, downGrey;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}};
    for (const Case& c : cases) {
        // The test owns each menu it builds and destroys it itself.
        HMENU menu = BuildMenu(PaneOf(1), c.slot, -1);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Grey(menu, CmdMoveUp), c.upGrey) << c.slot;
        EXPECT_EQ(Grey(menu, CmdMoveDown), c.downGrey) << c.slot;
        EXPECT_EQ(TextOf(menu, CmdMoveSide), L"Move to the &Left Panel");
        DestroyMenu(menu);
    }
    HMENU left = BuildMenu(PaneOf(0), 0, -1);
    EXPECT_TRUE(Grey(left, CmdMoveUp)) << "the only widget of its side";
    EXPECT_TRUE(Grey(left, CmdMoveDown));
    EXPECT_EQ(TextOf(left, CmdMoveSide), L"Move to the Ri&ght Panel");
    DestroyMenu(left);
    // Entries that belong to the kind carry ids counted from KindMenuBase, which keeps them apart
    // from the pane's own commands.
    HMENU timer = BuildMenu(PaneOf(1), 1, -1);
    EXPECT_EQ(TextOf(timer, KindMenuBase + MenuNewCountdown), L"&New Countdown...") << "the kind's entries come first";
    EXPECT_EQ(GetMenuItemID(timer, 0), KindMenuBase + MenuNewCountdown);
    DestroyMenu(timer);
    HMENU outside = BuildMenu(PaneOf(1), -1, -1);
    ASSERT_EQ(GetMenuItemCount(outside), 2) << "outside every widget: Add Widget and the background";
    EXPECT_EQ(TextOf(outside, CmdBackground), L"Widgets &Background...");
    DestroyMenu(outside);

    // Slot 2 holds w3, which changes places with w2 above it. The check reads the side's stored
    // list, so no new layout is needed.
    RunPaneCommand(PaneOf(1), 2, -1, CmdMoveUp);
    EXPECT_EQ(Ids(SideList(1)), (std::vector<std::wstring>{L"w1", L"w3", L"w2"}));
    // The kind to add is carried in the command id itself. Slot -1 means no widget was hit, and
    // the new one goes to the end of that side.
    RunPaneCommand(PaneOf(1), -1, -1, CmdAddBase + KindWeather);
    EXPECT_EQ(SideList(1).back().kind, KindWeather);
}

TEST_F(PaneMenu, DropPositionsCountTheDraggedWidgetOnce)
{
    for (int i = 0; i < 3; i++)
        Add(KindClock, 1);
    Add(KindClock, 0);
    // The answer counts the list without the dragged widget. Below the third of w1, w2, w3 is slot
    // 3, but without w2 only w1 and w3 remain, so the position is 2. In the other pane nothing is
    // taken out, so slot 1 stays 1. An unknown id gives -1.
    EXPECT_EQ(DropPosition(L"w2", 1, 3), 2) << "below the third of its own side";
    EXPECT_EQ(DropPosition(L"w2", 1, 0), 0);
    EXPECT_EQ(DropPosition(L"w2", 0, 1), 1) << "into the other pane";
    EXPECT_EQ(DropPosition(L"w9", 1, 1), -1);
}

} // namespace
