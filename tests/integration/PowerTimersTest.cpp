// Power timers against a recording Task Scheduler and an injected clock: the task a timer makes,
// refused times, reading and removing, the offered choices and the Lock and Power Timer dialogs.
#include "base/dialogs/Dialogs.h"
#include "integration/Power.h"
#include "integration/Schedule.h"

#include "DialogSupport.h"
#include "FakeTaskScheduler.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <oleauto.h>

#include <atomic>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvDialogTest::TextOf;

namespace {

// Fills the fields as given, without a range check, so tests can also make impossible times such
// as month 13 or hour 24. The weekday and the milliseconds stay 0.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second = 0)
{
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    return time;
}

// Gives times a text form, so that EXPECT_EQ can compare them and a failure prints a readable
// value. Weekday and milliseconds are left out, so a test that cares about them has to check them
// itself.
std::string Shown(const SYSTEMTIME& t)
{
    // Large enough for out-of-range values too: six WORD fields of at most five digits and five
    // separators make 35 characters plus the terminator.
    char text[40];
    snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return text;
}

// The message box the Power Timer shows over the dialog after a timer was set; null when none
// came within 10 s.
HWND ConfirmationBox(HWND dialog)
{
    HWND box = nullptr;
    PlvMainWindowTest::WaitFor(
        [&] {
            // The message box and the timer dialog share the window class and the title, so the
            // search can return the dialog itself. That counts as not found yet and the polling
            // goes on.
            HWND found = FindWindowW(L"#32770", L"Power Timer");
            box = found && found != dialog && IsWindowVisible(found) ? found : nullptr;
            return box != nullptr;
        },
        10000);
    return box;
}

// Gives each test its own fake scheduler and a clock that stands still at now_, so due times and
// proposed times can be written as constants. Recorded calls, tasks and injected failures live in
// fake_ and end with the test.
class PowerTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        // The lambda reads now_ through this at each call, so a test that changed now_ would move
        // the clock at once.
        PlvPower::SetTimerClockForTests([this] { return now_; });
    }
    void TearDown() override
    {
        // The injected clock holds a pointer to this fixture, so it has to be replaced before the
        // fixture is destroyed.
        PlvPower::SetTimerClockForTests({});
        ResetProgramKey();
    }

    // A timer task due at the time, as Task Scheduler would list it.
    void Pending(const std::wstring& label, const SYSTEMTIME& when)
    {
        FakeTaskEntry entry;
        // Has to match the names TimerFor makes, such as "Timer - Restart", because timers are
        // looked up by task name.
        entry.name = L"Timer - " + label;
        SYSTEMTIME at = when;
        // A failed ASSERT leaves just this helper, not the calling test. The entry is then missing
        // and the test's own count shows it.
        ASSERT_TRUE(SystemTimeToVariantTime(&at, &entry.nextRun));
        fake_.tasks.push_back(entry);
        // Lookups treat a missing folder as having no tasks, so an entry alone would not be
        // enough.
        fake_.folderExists = true;
    }

    // Several expected texts follow from this value: the dialogs propose 15:10:00, and 14:05:10
    // itself is the first refused time.
    SYSTEMTIME now_ = At(2030, 1, 1, 14, 5, 10);
    FakeTaskScheduler fake_;
};

// Follows a timer through both steps: TimerFor describes the task, and ScheduleTimer hands it to
// the scheduler, where the fake records the definition that the checks read.
TEST_F(PowerTimers, ATimerIsARunOnceTaskOfThisProgram)
{
    const PlvPower::TimerInfo timer = PlvPower::TimerFor(PlvPower::ActionRestart, L"Restart");
    EXPECT_EQ(timer.taskName, L"Timer - Restart");
    EXPECT_EQ(timer.arguments, L"-power restart");
    ASSERT_FALSE(timer.program.empty());

    std::wstring error;
    // Hour, minute and second have one digit each, so the start text below also proves the zero
    // padding.
    ASSERT_TRUE(PlvPower::ScheduleTimer(timer, At(2030, 1, 2, 7, 5, 9), error)) << Printable(error);
    ASSERT_EQ(fake_.tasks.size(), 1u);
    const FakeTaskEntry& made = fake_.tasks[0];
    EXPECT_EQ(made.name, L"Timer - Restart");
    EXPECT_EQ(made.definition.documentation, L"plv-timer:restart");
    // The program path is stored in quotes, so a folder name with spaces stays part of the path.
    EXPECT_EQ(made.definition.path, L"\"" + timer.program + L"\"");
    EXPECT_EQ(made.definition.arguments, L"-power restart");
    // The same logon type that the schedule tests expect for an ordinary account whose task runs
    // only while it is logged on.
    EXPECT_EQ(made.definition.logonType, 3);
    ASSERT_EQ(made.definition.triggers.size(), 1u);
    EXPECT_EQ(made.definition.triggers[0].type, 1);
    EXPECT_EQ(made.definition.triggers[0].start, L"2030-01-02T07:05:09");
    EXPECT_EQ(fake_.registrations.at(0).flags, 6); // a second timer of the action replaces the first
}

// A refused time must give its exact message and leave the scheduler untouched. Passed times and
// impossible times have different messages.
TEST_F(PowerTimers, RefusedTimesMakeNoTask)
{
    struct Case {
        SYSTEMTIME when;
        const wchar_t* error;
    };
    // A timer has to lie after now_, so the very same second is refused. 2030 is not a leap year,
    // which makes 29 February invalid, and hour 24 is out of range because a day ends with hour
    // 23.
    const Case cases[] = {
        {At(2030, 1, 1, 14, 5, 10), L"That time has passed: choose a later one."}, // now, to the second
        {At(2029, 12, 31, 23, 59), L"That time has passed: choose a later one."},
        {At(2030, 2, 29, 7, 0), L"The date or the time is not valid."},
        {At(2030, 13, 1, 7, 0), L"The date or the time is not valid."},
        {At(2030, 1, 2, 24, 0), L"The date or the time is not valid."},
    };
    const PlvPower::TimerInfo timer = PlvPower::TimerFor(PlvPower::ActionShutDown, L"Shut down");
    for (const Case& c : cases) {
        std::wstring error;
        EXPECT_FALSE(PlvPower::ScheduleTimer(timer, c.when, error)) << Shown(c.when);
        EXPECT_EQ(error, c.error) << Shown(c.when);
    }
    // The time used with this copy is valid and in the future, which leaves the empty program path
    // as the sole reason to refuse.
    PlvPower::TimerInfo lost = timer;
    lost.program.clear();
    std::wstring error;
    EXPECT_FALSE(PlvPower::ScheduleTimer(lost, At(2031, 1, 1, 0, 0), error));
    EXPECT_EQ(error, L"TAVIK Start Menu could not find its own program.");
    // fake_ lives for the whole test, so this one check covers the five cases and the lost program
    // together.
    EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(PowerTimers, ProposedTimeIsTheNextFullFiveMinutesAnHourLater)
{
    struct Case {
        SYSTEMTIME now;
        SYSTEMTIME proposed;
    };
    // One hour is added and the result moves up to a multiple of five minutes: 14:05:10 becomes
    // 15:05:10 and then 15:10. A time already on a multiple still moves on, so 23:30 gives 00:30
    // and then 00:35 on the next day. The last case carries over into the next year.
    const Case cases[] = {
        {At(2030, 1, 1, 14, 5, 10), At(2030, 1, 1, 15, 10)},
        {At(2030, 1, 1, 14, 3, 59), At(2030, 1, 1, 15, 5)},
        {At(2030, 1, 1, 23, 30), At(2030, 1, 2, 0, 35)},
        {At(2030, 12, 31, 23, 58, 30), At(2031, 1, 1, 1, 0)},
    };
    for (const Case& c : cases) {
        const SYSTEMTIME got = PlvPower::ProposedTimerTime(c.now);
        EXPECT_EQ(Shown(got), Shown(c.proposed)) << Shown(c.now);
        // Checked apart from the rest because Shown leaves the milliseconds out.
        EXPECT_EQ(got.wMilliseconds, 0);
    }
}

// The flag selects the kind: true means the lock timer alone, false means the power timers, which
// include Lock.
TEST_F(PowerTimers, ReadingAndRemovingByKind)
{
    Pending(L"Lock", At(2030, 1, 1, 21, 30));
    Pending(L"Shut down", At(2030, 1, 1, 22, 0, 15));
    std::wstring error;
    std::vector<PlvPower::PendingTimer> lock = PlvPower::ReadTimers(true, error);
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0].label, L"Lock");
    // Seconds appear just when they are not 0: 21:30:00 is shown as 21:30, while 22:00:15 below
    // keeps its seconds.
    EXPECT_EQ(lock[0].when, L"2030-01-01 21:30");
    std::vector<PlvPower::PendingTimer> power = PlvPower::ReadTimers(false, error);
    ASSERT_EQ(power.size(), 2u);
    EXPECT_EQ(power[1].label, L"Shut down");
    EXPECT_EQ(power[1].when, L"2030-01-01 22:00:15");
    EXPECT_TRUE(error.empty());

    // Drops the calls made by reading, so that the count below belongs to RemoveTimers.
    fake_.calls.clear();
    EXPECT_TRUE(PlvPower::RemoveTimers(false, error)); // all nine, the lock timer too
    // Nine deletes are made although two tasks exist: removal goes through the choices without
    // looking first, and deleting a task that is not there counts as success.
    EXPECT_EQ(std::count(fake_.calls.begin(), fake_.calls.end(), std::string("delete")), 9);
    EXPECT_TRUE(fake_.tasks.empty());

    // The failure is injected by step name and stays set until it is cleared. A lookup that fails
    // for a reason other than a missing task has to be reported, not shown as "no timer".
    fake_.failures["gettask"] = E_ACCESSDENIED;
    EXPECT_TRUE(PlvPower::ReadTimers(true, error).empty());
    EXPECT_EQ(error, L"Cannot read the task \"Timer - Lock\" (0x80070005)");
    fake_.failures["delete"] = E_ACCESSDENIED;
    // No task is left by now, so the error can come just from the injected failure, not from a
    // listed timer.
    EXPECT_FALSE(PlvPower::RemoveTimers(true, error));
    EXPECT_EQ(error, L"Failed to delete task (0x80070005)");
}

// Compares what is offered with what the capabilities record allows: the lock timer depends on the
// lock switch, the power timer on the same rules as the power menu.
TEST_F(PowerTimers, OfferedChoices)
{
    PlvPower::Capabilities record;
    std::vector<PlvPower::TimerInfo> lock = PlvPower::AvailableTimers(true, record);
    ASSERT_EQ(lock.size(), 1u);
    EXPECT_EQ(lock[0].label, L"Lock");
    record.disableLockWorkstation = true;
    EXPECT_TRUE(PlvPower::AvailableTimers(true, record).empty());

    // The power timer follows the power menu.
    record = {};
    record.hideRestart = true;
    std::vector<int> menu;
    for (const PlvPower::MenuEntry& entry : PlvPower::MenuEntries(record)) {
        // Menu entries with action 0 have nothing a timer could run, so they stay out of the
        // comparison.
        if (entry.action)
            menu.push_back(entry.action);
    }
    std::vector<int> offered;
    for (const PlvPower::TimerInfo& timer : PlvPower::AvailableTimers(false, record))
        offered.push_back(timer.action);
    // Only the menu's list is sorted, so the comparison also requires AvailableTimers to return
    // its actions in ascending order.
    std::sort(menu.begin(), menu.end());
    EXPECT_EQ(offered, menu);
    EXPECT_EQ(std::find(offered.begin(), offered.end(), PlvPower::ActionRestart), offered.end());
    // TimerChoices takes no capabilities record, so hiding Restart does not shorten this list.
    EXPECT_EQ(PlvPower::TimerChoices(false).size(), 9u);
}

TEST_F(PowerTimers, LockTimerOffersLockAloneWithTheDateFocused)
{
    // Starts as true, the opposite of what is expected, so the test fails if the callback gets no
    // dialog.
    bool comboEnabled = true;
    std::wstring status, entry;
    HWND focused = nullptr, datePicker = nullptr;
    SYSTEMTIME date = {}, time = {};
    const bool changed = PlvDialogTest::WhileShown<bool>(
        L"Lock Timer", [] { return PlvPower::TimerDialog(nullptr, true, 0); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            HWND combo = GetDlgItem(dialog, 100);
            comboEnabled = IsWindowEnabled(combo);
            wchar_t text[64] = {};
            // Reads the entry the combo box shows; the control is disabled, but it still answers
            // WM_GETTEXT.
            SendMessageW(combo, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
            entry = text;
            status = TextOf(GetDlgItem(dialog, 103));
            datePicker = GetDlgItem(dialog, 101);
            // GetFocus answers just for the calling thread, so the focus is asked from the thread
            // that owns the dialog.
            GUITHREADINFO info = {sizeof info};
            if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info))
                focused = info.hwndFocus;
            SendMessageW(datePicker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
            SendMessageW(GetDlgItem(dialog, 102), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
            // Posted, not sent, so the callback can return without waiting for the dialog to
            // close.
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_FALSE(changed);
    EXPECT_FALSE(comboEnabled);
    EXPECT_EQ(entry, L"Lock");
    EXPECT_EQ(status, L"No timer is set.");
    // A date picker can pass the focus to a window inside itself, so a child counts as well.
    EXPECT_TRUE(focused == datePicker || IsChild(datePicker, focused));
    // Each picker fills a whole SYSTEMTIME. The day is taken from the date picker and the hour
    // from the time picker, and joined they must give the proposal for 14:05:10, which is
    // 15:10:00.
    EXPECT_EQ(Shown(At(date.wYear, date.wMonth, date.wDay, time.wHour, time.wMinute, time.wSecond)),
              "2030-01-01 15:10:00");
}

// Opens the dialog twice: first with a pending timer that is removed, then to set a timer after
// another choice was picked in the list.
TEST_F(PowerTimers, PowerTimerSetsLockAndRemovesAll)
{
    Pending(L"Shut down", At(2030, 1, 1, 22, 0));
    std::wstring status, afterRemove;
    bool removeEnabled = false;
    bool changed = PlvDialogTest::WhileShown<bool>(
        L"Power Timer", [] { return PlvPower::TimerDialog(nullptr, false, PlvPower::ActionShutDown); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            status = TextOf(GetDlgItem(dialog, 103));
            removeEnabled = IsWindowEnabled(GetDlgItem(dialog, 104));
            // Sent, so the removal is finished when the call returns and the status read next is
            // the new one.
            SendMessageW(dialog, WM_COMMAND, 104, 0);
            afterRemove = TextOf(GetDlgItem(dialog, 103));
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_EQ(status, L"Set: Shut down on 2030-01-01 at 22:00");
    EXPECT_TRUE(removeEnabled);
    EXPECT_EQ(afterRemove, L"No timer is set.");
    EXPECT_TRUE(changed); // removing was tried
    EXPECT_TRUE(fake_.tasks.empty());

    // Lock chosen in the Power Timer makes the Lock Timer's task.
    std::wstring confirmation;
    changed = PlvDialogTest::WhileShown<bool>(
        L"Power Timer", [] { return PlvPower::TimerDialog(nullptr, false, PlvPower::ActionShutDown); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            // CB_SETCURSEL sends no selection notification to the dialog, so this works only if OK
            // reads the combo box itself. Entry 0 is Lock here, although the dialog was opened for
            // Shut down.
            SendMessageW(GetDlgItem(dialog, 100), CB_SETCURSEL, 0, 0);
            // Has to be posted: OK opens a modal message box, and a sent message would not return
            // until that box was closed, leaving nobody to look for it.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
            HWND box = ConfirmationBox(dialog);
            if (!box)
                return;
            // The text sits in a Static control of the box. Joining the texts of all of them
            // avoids relying on their order.
            for (HWND child : PlvDialogTest::ChildrenOf(box, L"Static"))
                confirmation += TextOf(child);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
    EXPECT_TRUE(changed);
    ASSERT_EQ(fake_.tasks.size(), 1u);
    EXPECT_EQ(fake_.tasks[0].name, L"Timer - Lock");
    EXPECT_EQ(fake_.tasks[0].definition.documentation, L"plv-timer:lock");
    EXPECT_EQ(fake_.tasks[0].definition.triggers.at(0).start, L"2030-01-01T15:10:00");
    EXPECT_EQ(confirmation, L"Timer set: Lock on 2030-01-01 at 15:10:00.\r\n\r\nIt is the Task Scheduler task "
                            L"\"Timer - Lock\" (folder \\TAVIK Start Menu): it happens even if TAVIK Start Menu is "
                            L"not running.");
}

// Counts, on the dialog's own thread, its windows and those that hold the F5 handler which
// swallows a held key (subclasses can only be asked on their window's thread).
struct F5Probe {
    // Lies in the WM_APP range, which Windows leaves to applications, so no system message is
    // mistaken for it.
    static constexpr UINT Message = WM_APP + 0x3F1;
    // Static because a hook procedure gets no context pointer, and atomic because the hook writes
    // on the dialog's thread while the test's callback polls. A test has to set both to 0 before
    // use.
    static inline std::atomic<int> windows{0}, swallowing{0};
    static void Count(HWND window)
    {
        // The import library has no entry for it: comctl32 exports it by name and as ordinal 411.
        using GetSubclass = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR*);
        HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
        auto get = comctl ? reinterpret_cast<GetSubclass>(GetProcAddress(comctl, "GetWindowSubclass")) : nullptr;
        if (comctl && !get)
            get = reinterpret_cast<GetSubclass>(GetProcAddress(comctl, MAKEINTRESOURCEA(411)));
        windows++;
        DWORD_PTR data = 0;
        // Succeeds only when this very callback and id are installed on the window. If the
        // function was not found, the window is counted but not as swallowing, so the test fails
        // instead of passing unnoticed.
        if (get && get(window, PlvDialogs::F5PressesOkCombo, PlvDialogs::F5ComboSubclassId, &data))
            swallowing++;
    }
    static LRESULT CALLBACK Hook(int code, WPARAM remove, LPARAM lParam)
    {
        const MSG* message = reinterpret_cast<const MSG*>(lParam);
        // A message that is merely peeked at stays in the queue and would come past again, so
        // counting waits until it is removed.
        if (code == HC_ACTION && remove == PM_REMOVE && message->message == Message) {
            Count(message->hwnd);
            // EnumChildWindows also walks the children of children, so windows inside the combo
            // box and the pickers are counted too.
            EnumChildWindows(
                message->hwnd,
                [](HWND child, LPARAM) -> BOOL {
                    Count(child);
                    return TRUE;
                },
                0);
        }
        return CallNextHookEx(nullptr, code, remove, lParam);
    }
};

TEST_F(PowerTimers, F5SetsOneTimerAndAHeldF5IsSwallowedEverywhere)
{
    // Installed for the test's own thread, because TimerDialog runs its message loop there.
    HHOOK hook = SetWindowsHookExW(WH_GETMESSAGE, F5Probe::Hook, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hook);
    F5Probe::windows = 0;
    F5Probe::swallowing = 0;
    // A value other than 0, so the check below fails if the callback never gets as far as reading
    // the count.
    size_t tasksAfterHeld = 99;
    const bool changed = PlvDialogTest::WhileShown<bool>(
        L"Power Timer", [] { return PlvPower::TimerDialog(nullptr, false, PlvPower::ActionShutDown); },
        [&](HWND dialog) {
            if (!dialog)
                return;
            // A WH_GETMESSAGE hook sees queued messages only, so the request must be posted.
            PostMessageW(dialog, F5Probe::Message, 0, 0);
            PlvMainWindowTest::WaitFor([] { return F5Probe::windows > 0; }, 10000);
            // The low word is the repeat count 1, and 0x3F in bits 16 to 23 is the scan code. Bit
            // 30 says the key was already down, which is how a repeat of a held key looks:
            // 0x403F0001.
            const LPARAM first = 0x003F0001, held = first | (1 << 30);
            // Sent straight to each control's window procedure, so its subclass has to swallow the
            // key without help from the dialog's message loop.
            for (int id : {100, 101, 102, IDOK})
                SendMessageW(GetDlgItem(dialog, id), WM_KEYDOWN, VK_F5, held);
            tasksAfterHeld = fake_.tasks.size();
            // A fresh key press, posted for the same reason as OK: it leads to the modal
            // confirmation. It goes to the date picker to show that F5 works from inside a
            // control.
            PostMessageW(GetDlgItem(dialog, 101), WM_KEYDOWN, VK_F5, first);
            HWND box = ConfirmationBox(dialog);
            if (box)
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            else
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    // Comes before the checks, since a failed ASSERT would leave the test with the hook still
    // installed.
    UnhookWindowsHookEx(hook);
    // Without a lower bound the next check would also pass with no window counted, as 0 equals 0.
    EXPECT_GT(F5Probe::windows.load(), 8);
    EXPECT_EQ(F5Probe::swallowing.load(), F5Probe::windows.load()) << "the dialog and every control";
    EXPECT_EQ(tasksAfterHeld, 0u) << "a held F5 sets nothing";
    EXPECT_TRUE(changed);
    ASSERT_EQ(fake_.tasks.size(), 1u);
    EXPECT_EQ(fake_.tasks[0].name, L"Timer - Shut down");
}

} // namespace
