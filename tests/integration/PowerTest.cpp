// The power and session actions against the recording fake: which Windows call each action
// makes with which flags, the shutdown privilege around it, the other signed-in users, the
// Power menu's rows and the -power switch.
#include "integration/Power.h"

#include "PowerFake.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using PlvTestSupport::PowerFake;

namespace {

// The fake is one shared object reached through PlvTestSupport::Power(), so it is reset both
// before and after a test: recorded calls, planted errors and sessions would otherwise carry over
// into the next one.
class PowerTest : public ::testing::Test {
protected:
    void SetUp() override { Fake().Reset(); }
    void TearDown() override { Fake().Reset(); }
    static PowerFake& Fake() { return PlvTestSupport::Power(); }
    static std::vector<std::string> Calls() { return Fake().calls; }
};

// The order matters, because the tests compare the whole call log: the token is opened, the
// privilege looked up and then enabled before the action itself runs.
const std::vector<std::string> PrivilegeOn = {"OpenProcessToken", "LookupPrivilegeValueW",
                                              "AdjustTokenPrivileges enable"};
// The privilege is put back while the token handle is still open, so the restore has to come
// before the close.
const std::vector<std::string> PrivilegeOff = {"AdjustTokenPrivileges restore", "CloseHandle"};

// Wraps one call in the privilege steps, giving six entries with the call itself at index 3.
// Around("X") is open, lookup, enable, X, restore, close.
std::vector<std::string> Around(const std::string& call)
{
    std::vector<std::string> all = PrivilegeOn;
    all.push_back(call);
    all.insert(all.end(), PrivilegeOff.begin(), PrivilegeOff.end());
    return all;
}

TEST_F(PowerTest, EachActionMakesItsCallWithItsFlags)
{
    PlvPower::Capabilities plain;
    plain.sleepStates = true;
    PlvPower::Capabilities hybrid = plain;
    hybrid.fastStartup = hybrid.hibernateSupported = hybrid.hiberFilePresent = true;
    PlvPower::Capabilities standbyOnly;
    standbyOnly.modernStandby = true;
    // A made-up handle with no window behind it; the expected log names the monitor command, not
    // the handle.
    HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(0x1234));
    struct Case {
        int action;
        bool bootOptions;
        bool forced;
        // A pointer, so that rows can share the records declared above, which must outlive the
        // table.
        const PlvPower::Capabilities* record;
        std::vector<std::string> calls;
    };
    // The InitiateShutdownW flags add up by bits. Restart is 0x4, boot options add 0x400 and
    // forcing adds 0x1, which makes 0x405. Shutdown is 0x8, and the hybrid record adds 0x200, so
    // forced it is 0x209. Boot options leave a shutdown at 0x8, and action 4 keeps 0x0 even with
    // both switches set.
    const Case cases[] = {
        {1, false, false, &plain, {"LockWorkStation"}},
        {2, false, false, &plain, {"WTSDisconnectSession"}},
        {3, false, true, &plain, {"WTSDisconnectSession"}},
        {4, true, true, &plain, {"ExitWindowsEx 0x0 0x80000000"}},
        {5, false, false, &plain, {"SC_MONITORPOWER 0x2"}},
        {6, false, false, &plain, Around("SetSuspendState(sleep)")},
        // Modern standby only: the display goes off and the token is not touched.
        {6, false, false, &standbyOnly, {"SC_MONITORPOWER 0x2"}},
        {7, false, false, &plain, Around("SetSuspendState(hibernate)")},
        {8, false, false, &plain, Around("InitiateShutdownW 0x4")},
        {8, true, false, &plain, Around("InitiateShutdownW 0x404")},
        {8, true, true, &plain, Around("InitiateShutdownW 0x405")},
        {9, true, false, &plain, Around("InitiateShutdownW 0x8")},
        {9, false, false, &hybrid, Around("InitiateShutdownW 0x208")},
        {9, false, true, &hybrid, Around("InitiateShutdownW 0x209")},
    };
    for (const Case& c : cases) {
        // The log grows with every call made, so it is emptied here for the comparison to see this
        // row's calls alone.
        Fake().Reset();
        SCOPED_TRACE(testing::Message() << "action " << c.action << " boot " << c.bootOptions << " forced "
                                        << c.forced);
        EXPECT_EQ(PlvPower::RunAction(c.action, c.bootOptions, *c.record, window, c.forced), 0u);
        EXPECT_EQ(Calls(), c.calls);
        const PlvPower::CallInfo described = PlvPower::DescribeCall(c.action, c.bootOptions, *c.record, c.forced);
        // The description must name the call that does the work. A log of more than one entry is a
        // privileged one, with that call at index 3 after the three token steps; otherwise it is
        // the single entry at index 0. The search is for a part of the entry, since the log adds
        // flags or a mode after the name.
        EXPECT_NE(c.calls[c.calls.size() > 1 ? 3 : 0].find(PlvTestSupport::Printable(described.name)),
                  std::string::npos);
    }
    Fake().Reset();
    // 0 and 10 lie just outside the actions 1 to 9: they return 1 and reach neither the token nor
    // any other recorded call.
    EXPECT_EQ(PlvPower::RunAction(0, false, plain, window, false), 1u);
    EXPECT_EQ(PlvPower::RunAction(10, false, plain, window, false), 1u);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(PowerTest, FailuresComeBackAsTheirErrors)
{
    PlvPower::Capabilities record;
    record.sleepStates = true;
    // The account lacks the privilege: the call succeeds but not everything was assigned.
    Fake().adjustLastError = ERROR_NOT_ALL_ASSIGNED;
    // AdjustTokenPrivileges reports a missing privilege through the last error only, so the return
    // value alone would look like success. The action is then not tried and there is nothing to
    // restore, but the open token is still closed.
    EXPECT_EQ(PlvPower::RunAction(9, false, record, nullptr, false), 1300u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenProcessToken", "LookupPrivilegeValueW",
                                                 "AdjustTokenPrivileges enable", "CloseHandle"}));
    Fake().Reset();
    // Errors are planted by the call's name. When the token never opened there is no handle, so no
    // CloseHandle may follow.
    Fake().errors["OpenProcessToken"] = 5;
    EXPECT_EQ(PlvPower::RunAction(6, false, record, nullptr, false), 5u);
    EXPECT_EQ(Calls(), std::vector<std::string>{"OpenProcessToken"});
    Fake().Reset();
    // Here the token is already open when the lookup fails, so it must be closed, though nothing
    // was enabled.
    Fake().errors["LookupPrivilegeValueW"] = 1313;
    EXPECT_EQ(PlvPower::RunAction(7, false, record, nullptr, false), 1313u);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"OpenProcessToken", "LookupPrivilegeValueW", "CloseHandle"}));
    // Windows' refusal is returned, and the privilege is still put back.
    Fake().Reset();
    Fake().errors["InitiateShutdownW"] = PlvPower::ShutdownUsersLoggedOn;
    EXPECT_EQ(PlvPower::RunAction(8, false, record, nullptr, false), 1191u);
    EXPECT_EQ(Calls(), Around("InitiateShutdownW 0x4"));
    Fake().Reset();
    Fake().errors["LockWorkStation"] = 5;
    EXPECT_EQ(PlvPower::RunAction(1, false, record, nullptr, false), 5u);

    // Error 1191 means that others are signed in only for restart and shutdown. The same number
    // from action 4, or another error from action 9, does not count.
    EXPECT_TRUE(PlvPower::OthersBlockedShutdown(8, 1191));
    EXPECT_TRUE(PlvPower::OthersBlockedShutdown(9, 1191));
    EXPECT_FALSE(PlvPower::OthersBlockedShutdown(4, 1191));
    EXPECT_FALSE(PlvPower::OthersBlockedShutdown(9, 5));
}

TEST_F(PowerTest, OtherUsersLeaveOutTheOwnSessionBlanksAndRepeats)
{
    Fake().ownSession = 2;
    Fake().sessions = {0, 1, 2, 3, 4, 5, 6};
    Fake().userNames = {{1, L"Anna"}, {2, L"Me"}, {3, L""}, {4, L"anna"}, {5, L"Bo"}};
    // Session 2 is the own one, 3 has a blank name, and 0 and 6 have no name at all. "anna" in
    // session 4 repeats "Anna" but for its case, so the first spelling stays and Bo follows in
    // session order.
    EXPECT_EQ(PlvPower::OtherSignedInUsers(), (std::vector<std::wstring>{L"Anna", L"Bo"}));
    EXPECT_EQ(PlvPower::OthersSignedInWarning(9, {L"Anna", L"Bo"}),
              L"Other users are signed in to this computer.\n\nSigned in: Anna, Bo\n\nShut down anyway? Their open "
              L"programs will close and their unsaved work will be lost.");
    // Sessions that cannot be read give an empty list even though the fake still holds the names.
    // The warning then drops its "Signed in" paragraph and keeps the rest.
    Fake().sessionsRead = false;
    EXPECT_TRUE(PlvPower::OtherSignedInUsers().empty());
    EXPECT_EQ(PlvPower::OthersSignedInWarning(8, {}),
              L"Other users are signed in to this computer.\n\nRestart anyway? Their open programs will close and "
              L"their unsaved work will be lost.");
}

// The action ids in menu order, with 0 for the break between two groups.
std::vector<int> Rows(const PlvPower::Capabilities& record)
{
    std::vector<int> ids;
    for (const PlvPower::MenuEntry& row : PlvPower::MenuEntries(record))
        ids.push_back(row.action);
    return ids;
}

TEST_F(PowerTest, MenuRowsFollowTheComputerAndPolicy)
{
    PlvPower::Capabilities base;
    base.sleepStates = true;
    PlvPower::Capabilities remote = base;
    remote.remoteSession = true;
    PlvPower::Capabilities noClose = base;
    noClose.noClose = true;
    PlvPower::Capabilities hibernate = base;
    // The hibernate row, 7, is expected with all three flags set; the reduced case below keeps
    // them and loses the row through hiberFileReduced alone.
    hibernate.showHibernateOption = hibernate.hibernateSupported = hibernate.hiberFilePresent = true;
    PlvPower::Capabilities reduced = hibernate;
    reduced.hiberFileReduced = true;
    PlvPower::Capabilities noSleepOption = base;
    noSleepOption.showSleepOption = false;
    // With everything but the display hidden, no break may be left over before or after the single
    // row.
    PlvPower::Capabilities bare;
    bare.hideLock = bare.hideSignOut = bare.hideSwitchAccount = true;
    bare.remoteSession = false;
    bare.noClose = true;
    // A remote session swaps row 2 for 3 and loses 5 and 6. With noClose, rows 6, 8 and 9 go, and
    // so does the break that stood before 8.
    const struct {
        const char* what;
        PlvPower::Capabilities record;
        std::vector<int> rows;
    } cases[] = {
        {"plain", base, {1, 2, 4, 0, 5, 6, 0, 8, 9}},
        {"remote", remote, {1, 3, 4, 0, 8, 9}},
        {"noclose", noClose, {1, 2, 4, 0, 5}},
        {"hibernate", hibernate, {1, 2, 4, 0, 5, 6, 7, 0, 8, 9}},
        {"reduced file", reduced, {1, 2, 4, 0, 5, 6, 0, 8, 9}},
        {"sleep option off", noSleepOption, {1, 2, 4, 0, 5, 0, 8, 9}},
        {"only the display", bare, {5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rows(c.record), c.rows) << c.what;
}

TEST_F(PowerTest, PowerSwitchRunsTheWordWithoutAsking)
{
    // The words are matched whole, so "shut down" with a space is unknown. An unknown or empty
    // word returns 2 before any call is made.
    EXPECT_EQ(PlvPower::RunPowerSwitch(L"shut down", Fake()), 2);
    EXPECT_EQ(PlvPower::RunPowerSwitch(L"", Fake()), 2);
    EXPECT_TRUE(Calls().empty());
    // Case does not matter in the word; 0 means that the action succeeded.
    EXPECT_EQ(PlvPower::RunPowerSwitch(L"LOCK", Fake()), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"LockWorkStation"});
    Fake().Reset();
    Fake().errors["InitiateShutdownW"] = PlvPower::ShutdownUsersLoggedOn;
    // A refused action returns 1, whatever Windows' own error was, and is not tried again with
    // force: the log holds one InitiateShutdownW with 0x4.
    EXPECT_EQ(PlvPower::RunPowerSwitch(L"restart", Fake()), 1);
    EXPECT_EQ(Calls(), Around("InitiateShutdownW 0x4"));
    // The display goes off through a window of this thread.
    Fake().Reset();
    EXPECT_EQ(PlvPower::RunPowerSwitch(L"turnoffthedisplay", Fake()), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"SC_MONITORPOWER 0x2"});
}

TEST_F(PowerTest, CapabilitiesComeFromTheSystem)
{
    Fake().capabilities.SystemS3 = TRUE;
    Fake().capabilities.SystemS4 = TRUE;
    Fake().remote = true;
    PlvPower::Capabilities record = PlvPower::ReadCapabilities();
    EXPECT_TRUE(record.sleepStates);
    EXPECT_TRUE(record.hibernateSupported);
    // S4 support alone does not imply a hibernation file, which is reported separately and is left
    // unset here.
    EXPECT_FALSE(record.hiberFilePresent);
    EXPECT_TRUE(record.remoteSession);
    // The fake still has S3 and S4 set, so the two false results show that nothing is taken from a
    // failed read.
    Fake().havePowerCapabilities = false;
    record = PlvPower::ReadCapabilities();
    EXPECT_FALSE(record.sleepStates);
    EXPECT_FALSE(record.hibernateSupported);
}

// Each show asks only the lock's own two policies: they must decide as the whole record does,
// either hive counting for the user's policy and only a value of 1 hiding.
TEST_F(PowerTest, LockAvailabilityAloneAgreesWithTheWholeRecord)
{
    const wchar_t* system = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
    const wchar_t* start = L"SOFTWARE\\Microsoft\\PolicyManager\\current\\device\\Start";
    struct Case {
        HKEY root;
        const wchar_t* key;
        const wchar_t* name;
        DWORD value;
        bool available;
    };
    // The first row sets no policy and gives the default. HideLock counts in the machine hive
    // only, and HideFastUserSwitching, though it shares a key with DisableLockWorkstation, must
    // not affect the lock.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, 0, true},
        {HKEY_LOCAL_MACHINE, start, L"HideLock", 1, false},
        {HKEY_LOCAL_MACHINE, start, L"HideLock", 0, true},
        {HKEY_LOCAL_MACHINE, start, L"HideLock", 2, true},
        {HKEY_CURRENT_USER, start, L"HideLock", 1, true},
        {HKEY_CURRENT_USER, system, L"DisableLockWorkstation", 1, false},
        {HKEY_LOCAL_MACHINE, system, L"DisableLockWorkstation", 1, false},
        {HKEY_LOCAL_MACHINE, system, L"HideFastUserSwitching", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(&c - cases));
        if (c.root) {
            // A value that was not written would leave the row testing the default, so the test
            // stops here.
            ASSERT_EQ(RegSetKeyValueW(c.root, c.key, c.name, REG_DWORD, &c.value, sizeof c.value), ERROR_SUCCESS);
        }
        const bool alone = PlvPower::ReadLockAvailable();
        const bool whole = PlvPower::LockAvailable(PlvPower::ReadCapabilities());
        // The value is removed after both reads and before the next row, or an earlier policy
        // would go on hiding the lock there.
        if (c.root)
            RegDeleteKeyValueW(c.root, c.key, c.name);
        // Both results are held against the expected value, not against each other, so that the
        // two going wrong together is noticed as well.
        EXPECT_EQ(alone, c.available);
        EXPECT_EQ(whole, c.available);
    }
}

} // namespace
