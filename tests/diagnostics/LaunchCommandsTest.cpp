/*
 * Runs the program's item, names and apps test commands and compares the lines they print. Each
 * test hands RunTest the arguments with the exit code it expects, 0 for done, 1 for refused and 2
 * for wrong usage, and gets the output back as lines. The files, shortcuts and the patched program
 * that the commands are pointed at are built in a temporary folder of the fixture. Where a command
 * claims to have written or refused something, the disk or the registry is looked at as well.
 */
#include "tests/programs/StartMenuFixture.h"

#include "Support.h"

#include <gtest/gtest.h>


namespace {

using PlvTestSupport::Joined;
using PlvTestSupport::Printable;
using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

class LaunchCommands : public PlvFixture::StartMenuTest {
protected:
    // Gives an empty string when the shortcut could not be written, so a caller has to check the
    // result before using it as an argument.
    std::wstring Link(const std::wstring& name, const std::wstring& target)
    {
        std::wstring path = temp.Path() + L"\\" + name;
        return PlvTestSupport::WriteShortcut(path, target) ? path : std::wstring();
    }
    std::wstring Touch(const std::wstring& name)
    {
        std::wstring path = temp.Path() + L"\\" + name;
        // CREATE_ALWAYS empties a file that is already there. The handle is closed at once because
        // it is opened with no sharing, which would keep the program under test from opening the
        // file.
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return path;
    }
    // A copy of a built test program whose manifest asks for administrator.
    std::wstring AdminExe()
    {
        std::wstring path = temp.Path() + L"\\needsadmin.exe";
        // Only the copy is patched below, so the built program keeps its own manifest for the
        // other tests. FALSE lets the copy replace an older one.
        if (!CopyFileW(PlvTestSupport::BuiltProgram(L"plv_marker.exe").c_str(), path.c_str(), FALSE))
            return {};
        std::string manifest =
            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\"><trustInfo "
            "xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges><requestedExecutionLevel "
            "level=\"requireAdministrator\" uiAccess=\"false\"/></requestedPrivileges></security></trustInfo>"
            "</assembly>";
        HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
        if (!update)
            return {};
        // The size is the text's length in bytes; the string's closing null is not part of the
        // resource.
        BOOL put = UpdateResourceW(update, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), manifest.data(),
                                   static_cast<DWORD>(manifest.size()));
        // The second argument discards the changes, so a failed put still closes the update handle
        // but writes nothing. The path is returned only when both the put and the final write
        // worked.
        return EndUpdateResourceW(update, !put) && put ? path : std::wstring();
    }

    PlvTestSupport::TempFolder temp;
};

TEST_F(LaunchCommands, ItemPrintsTheTargetAndTheRunAsChoice)
{
    const std::wstring plain = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    const std::wstring admin = AdminExe();
    ASSERT_FALSE(admin.empty());
    const std::wstring text = Touch(L"notes.txt");
    const std::wstring toText = Link(L"notes.lnk", text);
    // The folder does not exist, so this shortcut has a target path but nothing behind it, which
    // is the greyed case further down.
    const std::wstring toMissing = Link(L"missing.lnk", L"C:\\plv-no-such-folder\\tool.exe");
    ASSERT_FALSE(toText.empty() || toMissing.empty());

    Strings lines = RunTest(L"item \"" + plain + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0], "path=" + Printable(plain) + " link=0 target= runasflag=0");
    // rfind with position 0 equals 0 only when the line starts with the text. The value after
    // copy= is left out of this comparison.
    EXPECT_EQ(lines[1].rfind("runas=admin opentarget=none openfolder=containing copy=", 0), 0u) << lines[1];
    // The last 10 characters are exactly the length of " pinned=-1".
    EXPECT_EQ(lines[1].substr(lines[1].size() - 10), " pinned=-1");

    lines = RunTest(L"item \"" + admin + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    // This program asks for administrator by itself, so the choice offered is the opposite one,
    // normal.
    EXPECT_EQ(lines[1].rfind("runas=normal ", 0), 0u) << lines[1];

    // The command word is in capitals here to show that its case does not matter.
    lines = RunTest(L"ITEM \"" + toText + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0], "path=" + Printable(toText) + " link=1 target=" + Printable(text) + " runasflag=0");
    // The copied path is put in quotes only when it holds a space. That depends on where the
    // temporary folder lies, so the expected text is worked out from the path itself.
    EXPECT_EQ(lines[1], "runas=none opentarget=ok openfolder=shortcut copy=" +
                            Printable(text.find(L' ') == std::wstring::npos ? text : L"\"" + text + L"\"") +
                            " pinned=-1");

    lines = RunTest(L"item \"" + toMissing + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[1], "runas=admin opentarget=greyed openfolder=shortcut copy=C:\\plv-no-such-folder\\tool.exe "
                        "pinned=-1");

    lines = RunTest(L"item \"" + plain + L"\" folder", 0);
    EXPECT_EQ(lines.at(1).rfind("runas=none ", 0), 0u);
    RunTest(L"item \"" + plain + L"\" other", 2);
    RunTest(L"item", 2);
}

TEST_F(LaunchCommands, NewShortcutNumbersTheNamesOfOneTarget)
{
    const std::wstring target = Touch(L"x.txt");
    const std::wstring folder = PlvFixture::UserRoot() + L"\\PlvFxNames";
    // The order matters: each run finds the shortcuts left by the runs before it, so the same
    // target gives x.lnk, then x (2).lnk, then x (3).lnk.
    const char* names[] = {"x.lnk", "x (2).lnk", "x (3).lnk"};
    for (const char* name : names) {
        Strings lines = RunTest(L"names newshortcut PlvFxNames \"" + target + L"\"", 0);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0],
                  "dir=" + Printable(folder) + " made=" + Printable(folder) + "\\" + name + " denied=0 error=");
        EXPECT_EQ(lines[1], "result=saved");
    }
    EXPECT_TRUE(PlvTestSupport::FileExists(folder + L"\\x (3).lnk"));
}

TEST_F(LaunchCommands, NewFolderGivesTheNameRuleForBadNames)
{
    const std::string rule = "error=A folder name cannot be empty nor hold any of \\ / : * ? \" < > |.";
    // The last name is a pair of quotes, which reaches the program as an empty argument. The other
    // two break the rule with dots and with a slash.
    for (const wchar_t* name : {L"..", L"a/b", L"\"\""}) {
        Strings lines = RunTest(std::wstring(L"names newfolder . ") + name, 1);
        ASSERT_GE(lines.size(), 2u) << Printable(name);
        EXPECT_EQ(lines[0], "dir=" + Printable(PlvFixture::UserRoot()) + " made= denied=0 " + rule);
        EXPECT_EQ(lines[1], "result=refused");
    }
    Strings lines = RunTest(L"names newfolder . PlvFxMade", 0);
    EXPECT_EQ(lines.at(0), "dir=" + Printable(PlvFixture::UserRoot()) + " made=" + Printable(PlvFixture::UserRoot()) +
                               "\\PlvFxMade denied=0 error=");
    // A REL that goes up and comes back in stays inside: it is made where it points.
    lines = RunTest(L"names newfolder PlvFxMade\\..\\PlvFxOther Inner", 0);
    EXPECT_TRUE(PlvTestSupport::FileExists(PlvFixture::UserRoot() + L"\\PlvFxOther\\Inner"));
}

TEST_F(LaunchCommands, NothingIsMadeOutsideTheProgramsFolders)
{
    const std::wstring target = Touch(L"x.txt");
    const std::wstring outside = temp.Path() + L"\\row.lnk";
    const std::wstring up = PlvFixture::UserRoot() + L"\\..";
    // madeAt is where the folder or shortcut would land if the path were followed instead of
    // refused.
    struct Case {
        std::wstring arguments;
        std::wstring madeAt;
    } cases[] = {
        {L"names newfolder .. PlvEscape", up + L"\\PlvEscape"},
        {L"names newfolder ..\\.. PlvEscape", up + L"\\..\\PlvEscape"},
        {L"names newfolder . PlvEscape \"" + outside + L"\"", temp.Path() + L"\\PlvEscape"},
        {L"names newshortcut .. \"" + target + L"\"", up + L"\\x.lnk"},
        {L"names newshortcut . \"" + target + L"\" \"" + outside + L"\"", temp.Path() + L"\\x.lnk"},
    };
    for (const Case& c : cases) {
        Strings lines = RunTest(c.arguments, 1);
        ASSERT_GE(lines.size(), 2u) << Printable(c.arguments);
        EXPECT_NE(lines[0].find(" made= denied=0 error="), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(" error=The "), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "result=refused");
        // Looks at the disk too, so a command that reports a refusal but has already made the item
        // still fails.
        EXPECT_FALSE(PlvTestSupport::FileExists(c.madeAt)) << Printable(c.madeAt);
    }
}

TEST_F(LaunchCommands, AppsListsNothingUnderThisShellAndShowWrites)
{
    Strings lines = RunTest(L"apps all", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    // The time after ms= differs from run to run, so the comparison stops in front of it.
    EXPECT_EQ(lines[0].rfind("apps=0 packaged=0 ms=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - 8), " shown=1");
    EXPECT_EQ(lines[1], "result=ok");

    lines = RunTest(L"apps show 0", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 8), " shown=0");
    // Starting at 7 keeps the 0 checked below from being the variable's own starting value.
    DWORD value = 7, size = sizeof(value);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Programs", L"ShowStoreApps",
                           RRF_RT_REG_DWORD, nullptr, &value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 0u);
    lines = RunTest(L"apps SHOW 1", 0);
    EXPECT_EQ(lines.at(0).substr(lines[0].size() - 8), " shown=1");

    // The switch takes 0 or 1, the second word must be a known one, and all takes nothing after
    // it.
    RunTest(L"apps show 2", 2);
    RunTest(L"apps other", 2);
    RunTest(L"apps all more", 2);
}

} // namespace
