// -test power and powerpins: the Power menu described from a made-up or the real record, the
// forced calls, and the footer's power buttons. None of them runs an action.
#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Used under both the user's and the machine's root, since NoClose is honoured in either place.
const wchar_t ExplorerPolicy[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
const wchar_t FlyoutKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FlyoutMenuSettings";
const wchar_t PowerKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Power";
const wchar_t AppearanceKey[] = L"Software\\TAVIK\\Pilvandor\\Appearance";

// Tests that write policies change machine-wide values, and under default permissions writing to
// HKEY_LOCAL_MACHINE takes administrator rights. A value left behind would change the Power menu
// for later tests, so policies are cleared on both sides of each test.
class PowerCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ClearPolicies();
    }
    void TearDown() override
    {
        ClearPolicies();
        ResetProgramKey();
    }
    static void ClearPolicies()
    {
        // The results are ignored because a value that was never set makes the deletion fail,
        // which is the usual case in SetUp.
        RegDeleteKeyValueW(HKEY_CURRENT_USER, ExplorerPolicy, L"NoClose");
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, ExplorerPolicy, L"NoClose");
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, FlyoutKey, L"ShowHibernateOption");
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, PowerKey, L"HiberFileType");
    }
    static void SetDword(HKEY root, const wchar_t* key, const wchar_t* name, DWORD value)
    {
        // The assertion ends this helper only; the test that called it goes on without the value.
        ASSERT_EQ(RegSetKeyValueW(root, key, name, REG_DWORD, &value, sizeof value), ERROR_SUCCESS);
    }
};

// The numbered row lines ("row1=..."), not the count.
std::vector<std::string> RowLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        // The fourth character must be a digit. It is cast first because isdigit is undefined for
        // negative char values. Shift lines such as "row8.shift" pass as well.
        if (line.rfind("row", 0) == 0 && line.size() > 3 && isdigit(static_cast<unsigned char>(line[3])))
            rows.push_back(line);
    }
    return rows;
}

// Joins the row names with commas: "row6=sleep id=406" has its equals sign at 4 and " id=" at 10,
// so 10 - 4 - 1 = 5 characters give "sleep".
std::string RowNames(const std::vector<std::string>& lines)
{
    std::string names;
    for (const std::string& line : RowLines(lines)) {
        // A shift line has no name of its own; its first equals sign belongs to "call=".
        if (line.find(".shift") != std::string::npos)
            continue;
        const size_t equals = line.find('=');
        const size_t end = line.find(" id=");
        // Without " id=" the rest of the line is taken. That gives "line" for a separator, but for
        // powerpins rows it also keeps the glyph and label, so those results suit a search and not
        // a comparison.
        const size_t length = end == std::string::npos ? end : end - equals - 1;
        names += (names.empty() ? "" : ",") + line.substr(equals + 1, length);
    }
    return names;
}

TEST_F(PowerCommands, RowsOfAMadeUpState)
{
    // The same row 6 is carried out differently by state: aoac turns to SC_MONITORPOWER, s1s3 to
    // SetSuspendState.
    std::vector<std::string> lines = RunTest(L"power rows aoac=1", 0);
    EXPECT_TRUE(HasLine(lines, "row6=sleep id=406 text=&Sleep call=SC_MONITORPOWER flags=0x2 ask=1")) << Joined(lines);
    lines = RunTest(L"power rows s1s3=1", 0);
    EXPECT_TRUE(HasLine(lines, "row6=sleep id=406 text=&Sleep call=SetSuspendState(sleep) flags=0x0 ask=1"))
        << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "row8.shift call=InitiateShutdownW flags=0x404 tip=Shift + click: restart to the "
                               "advanced startup options (recovery, safe mode)"))
        << Joined(lines);

    // Names are accepted in either case. Fast startup needs the hibernation state, the file and
    // the setting together here, and adds 0x200, the hybrid flag of InitiateShutdownW, to 0x8.
    lines = RunTest(L"power rows S4=1 HIBERFILE=1 hiberboot=1", 0);
    EXPECT_TRUE(HasLine(lines, "faststartup=1 lockallowed=1")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "row8=shut down id=409 text=Sh&ut Down call=InitiateShutdownW flags=0x208 ask=1"))
        << Joined(lines);
    // The later of two equal names wins, so hiberboot ends at 0 and the flags fall back to 0x8.
    lines = RunTest(L"power rows S4=1 HIBERFILE=1 hiberboot=1 hiberboot=0", 0);
    EXPECT_TRUE(HasLine(lines, "row8=shut down id=409 text=Sh&ut Down call=InitiateShutdownW flags=0x8 ask=1"))
        << Joined(lines);

    // A remote session gains disconnect and loses sleep and turning off the display.
    lines = RunTest(L"power rows remote=1", 0);
    EXPECT_EQ(RowNames(lines), "lock,disconnect,sign out,line,restart,shut down");

    // With no words given, the state starts from zeros, but sleep is still marked as shown. The
    // middle of the line is left unchecked.
    lines = RunTest(L"power rows", 0);
    ASSERT_FALSE(lines.empty());
    const std::string end = "showsleep=1 showhibernate=0";
    EXPECT_EQ(lines.front().rfind("state s1s3=0 aoac=0 ", 0), 0u) << lines.front();
    EXPECT_EQ(lines.front().substr(lines.front().size() - end.size()), end);

    // A value has to be exactly 0 or 1: "s4=10" is refused although it begins with a valid digit.
    for (const wchar_t* wrong : {L"power rows s4=2", L"power rows s4", L"power rows x=1", L"power rows s4=10",
                                 L"power bogus", L"power others x"})
        RunTest(wrong, 2);
}

TEST_F(PowerCommands, PoliciesOfTheRealRecord)
{
    SetDword(HKEY_CURRENT_USER, ExplorerPolicy, L"NoClose", 1);
    std::vector<std::string> lines = RunTest(L"power", 0);
    std::vector<std::string> rows = RowLines(lines);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().rfind("row", 0), 0u);
    // With NoClose set, the display row comes last, so no restart or shut down row can follow it.
    EXPECT_NE(rows.back().find("=turn off the display id=405"), std::string::npos) << Joined(lines);

    // 0 for the user does not lift 1 for the machine.
    SetDword(HKEY_CURRENT_USER, ExplorerPolicy, L"NoClose", 0);
    SetDword(HKEY_LOCAL_MACHINE, ExplorerPolicy, L"NoClose", 1);
    rows = RowLines(RunTest(L"power", 0));
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows.back().find("=turn off the display id=405"), std::string::npos);

    ClearPolicies();
    SetDword(HKEY_LOCAL_MACHINE, FlyoutKey, L"ShowHibernateOption", 1);
    lines = RunTest(L"power", 0);
    EXPECT_NE(RowNames(lines).find("hibernate"), std::string::npos) << Joined(lines);
    // The flyout value is still 1 at this point, so the loss of the hibernate row comes from
    // HiberFileType.
    SetDword(HKEY_LOCAL_MACHINE, PowerKey, L"HiberFileType", 1);
    lines = RunTest(L"power", 0);
    EXPECT_EQ(RowNames(lines).find("hibernate"), std::string::npos) << Joined(lines);
}

TEST_F(PowerCommands, OthersDescribesTheForcedCalls)
{
    const std::vector<std::string> lines = RunTest(L"power others", 0);
    ASSERT_EQ(lines.size(), 4u) << Joined(lines);
    // The forced calls are described even when nobody else is signed in.
    EXPECT_EQ(lines[0], "others=0");
    // Forcing adds 1 to the flags: 0x4 becomes 0x5, and the shift variant's 0x404 becomes 0x405.
    EXPECT_EQ(lines[1].rfind("restart forced call=InitiateShutdownW flags=0x5 refused1191=1 question=Other users are "
                             "signed in to this computer.||Restart anyway?",
                             0),
              0u)
        << lines[1];
    // The digits are left open because the shutdown flags depend on fast startup, which here comes
    // from the real machine.
    EXPECT_EQ(lines[2].rfind("shut down forced call=InitiateShutdownW flags=0x", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("question=Other users are signed in to this computer.||Shut down anyway?"),
              std::string::npos);
    EXPECT_EQ(lines[3], "restart.shift forced call=InitiateShutdownW flags=0x405 signout1191=0");
}

std::vector<std::wstring> StoredButtons(DWORD& bytes)
{
    wchar_t buffer[256] = {};
    // Keeps the last four bytes of the zeroed buffer out of reach, so the walk below finds an end.
    bytes = sizeof buffer - 4;
    std::vector<std::wstring> words;
    if (RegGetValueW(HKEY_CURRENT_USER, AppearanceKey, L"PowerButtons", RRF_RT_REG_MULTI_SZ, nullptr, buffer,
                     &bytes) != ERROR_SUCCESS) {
        // Zero bytes tell the caller that the read failed, while an empty list that was stored
        // still has a size.
        bytes = 0;
        return words;
    }
    // Words stand one after the other, each with its own terminator, and an empty word ends the
    // list. From "shutdown" the step is 8 + 1 characters to "lock".
    for (const wchar_t* at = buffer; *at; at += wcslen(at) + 1)
        words.push_back(at);
    return words;
}

TEST_F(PowerCommands, FooterButtonsAreReadCleanAndShownInMenuOrder)
{
    // The written final \0 and the one the language adds form the double terminator of a
    // REG_MULTI_SZ, and sizeof counts both.
    const wchar_t stored[] = L"sleep\0SLEEP\0lock\0bogus\0";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, AppearanceKey, L"PowerButtons", REG_MULTI_SZ, stored, sizeof stored),
              ERROR_SUCCESS);
    std::vector<std::string> lines = RunTest(L"powerpins", 0);
    // Whether sleep is offered depends on the machine, as does its row number, so the second
    // condition searches the rows for the name.
    const bool sleepOffered = HasLine(lines, "row5=sleep glyph=E708 label=Sleep pinned=1") ||
                              RowNames(lines).find("sleep") != std::string::npos;
    EXPECT_TRUE(HasLine(lines, "row1=lock glyph=E72E label=Lock pinned=1")) << Joined(lines);
    // The repeated sleep and the unknown word are gone, and lock comes first although it was
    // stored last.
    EXPECT_EQ(lines.back(), sleepOffered ? "shown=lock,sleep" : "shown=lock");
    EXPECT_EQ(RunTest(L"power pins", 0), lines);

    lines = RunTest(L"powerpins set shutdown lock", 0);
    EXPECT_EQ(lines.front(), "saved=1");
    EXPECT_EQ(lines.back(), "shown=lock,shutdown");
    // Shutdown is the last row, so its number equals the number of rows.
    EXPECT_TRUE(HasLine(lines, "row" + std::to_string(RowLines(lines).size()) +
                                   "=shutdown glyph=E7E8 label=Shut Down pinned=1"))
        << Joined(lines);
    DWORD bytes = 0;
    // Saving keeps the order in which the words were given; sorting happens on display.
    EXPECT_EQ(StoredButtons(bytes), (std::vector<std::wstring>{L"shutdown", L"lock"}));

    // The layout draws them in menu order, whatever the stored order.
    lines = RunTest(L"layout 1400 900", 0);
    EXPECT_TRUE(HasLine(lines, "pin0cmd=lock")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "pin1cmd=shutdown")) << Joined(lines);
    bool counted = false;
    for (const std::string& line : lines)
        counted = counted || line.rfind("pins=2 ", 0) == 0;
    EXPECT_TRUE(counted) << Joined(lines);

    // Reading skips an unknown word, but setting refuses the whole list for one, and the stored
    // value stays as it was.
    RunTest(L"power pins set lock bogus", 2);
    RunTest(L"powerpins set", 2);
    EXPECT_EQ(StoredButtons(bytes), (std::vector<std::wstring>{L"shutdown", L"lock"}));

    lines = RunTest(L"powerpins clear", 0);
    EXPECT_EQ(lines.back(), "shown=");
    for (const std::string& row : RowLines(lines))
        EXPECT_NE(row.find("pinned=0"), std::string::npos) << row;
    EXPECT_TRUE(StoredButtons(bytes).empty());
    // Clearing leaves an empty list of one terminator in the registry. A missing value would have
    // given 0 bytes.
    EXPECT_EQ(bytes, sizeof(wchar_t));
}

} // namespace
