// "Pilvandor.exe -setup ...", run as the installer runs it: exit codes, what changed on disk and
// in the registry, and the lines setup.log gained.
#include "tests/integration/SetupFixture.h"

#include <regex>

using namespace PlvSetupFixture;
using PlvTestSupport::HasLine;
using PlvTestSupport::Joined;
using PlvTestSupport::Printable;

namespace {

// The log comes back as UTF-8 byte strings while paths here are wide, so each path goes through
// this before it is looked for in a log line.
std::string Narrow(const std::wstring& text)
{
    return PlvSetup::ToUtf8(text);
}

bool Exists(const std::wstring& path)
{
    // The attributes are there for files and folders alike, so this answers for both. Any failed
    // query, whatever its cause, reads as absent.
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every file name in a folder (no "." and "..").
std::vector<std::wstring> Entries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    // A folder that is missing ends here too, so an empty result does not prove that the folder
    // exists.
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileW has already filled in the first entry, so it must be handled before the next
    // one is asked for.
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
}

} // namespace

TEST_F(SetupTest, AutostartOnWritesTheQuotedPathAndLogsTheRun)
{
    // The mark is taken before the run, so that LogSince(mark) gives just the lines this run added
    // and the counts below hold.
    size_t mark = LogMark();
    EXPECT_EQ(RunSetup(L"autostart on"), 0u);
    std::wstring value;
    ASSERT_TRUE(ReadRunValue(value));
    // The quotes are part of the stored value: without them a path with a blank could be split at
    // start-up.
    EXPECT_EQ(value, L"\"" + Exe() + L"\"");
    std::vector<std::string> log = LogSince(mark);
    ASSERT_EQ(log.size(), 2u) << Joined(log);
    // regex_match must cover the whole line, so nothing may stand before the time or after the
    // code. The head line carries the result, yet comes before the lines of the steps.
    EXPECT_TRUE(std::regex_match(log[0], std::regex(R"(\d\d\.\d\d \d\d:\d\d:\d\d -setup autostart on rc=0)")))
        << log[0];
    EXPECT_EQ(log[1], "  autostart: on done");

    // Off in any case; a second off finds the value absent, which is no failure.
    for (int round = 0; round < 2; round++) {
        // A new mark for each round keeps the second from passing on the line that the first one
        // logged.
        mark = LogMark();
        EXPECT_EQ(RunSetup(L"AUTOSTART Off"), 0u);
        EXPECT_FALSE(ReadRunValue(value));
        EXPECT_TRUE(HasLine(LogSince(mark), "  autostart: off done")) << Joined(LogSince(mark));
    }
}

TEST_F(SetupTest, WrongWordsOrCountsGiveTwoAndChangeNothing)
{
    // The cases cover an unknown value (autostart maybe), an argument too many (remove now),
    // arguments missing (moved, newfolder F) and an unknown action (bogus).
    const wchar_t* cases[] = {L"autostart maybe", L"pilvandor a b", L"desktop x", L"moved",
                              L"newfolder F",     L"bogus",         L"autostart", L"remove now"};
    for (const wchar_t* words : cases) {
        size_t mark = LogMark();
        EXPECT_EQ(RunSetup(words), 2u) << Printable(words);
        std::vector<std::string> log = LogSince(mark);
        // A refused call logs its head line and no step line. The assertion also ends the test
        // before log[0] is read from an empty list.
        ASSERT_EQ(log.size(), 1u) << Joined(log);
        EXPECT_NE(log[0].find(" -setup " + Narrow(words) + " rc=2"), std::string::npos) << log[0];
        std::wstring value;
        // Nothing is set up before the loop, so a value, menu folder or desktop link found here
        // was left by this case or one before it.
        EXPECT_FALSE(ReadRunValue(value)) << Printable(words);
        EXPECT_FALSE(Exists(MenuFolder())) << Printable(words);
        EXPECT_TRUE(Entries(UserDesktop()).empty()) << Printable(words);
    }
}

TEST_F(SetupTest, PilvandorMakesTheMenuFolderWithItsLinks)
{
    struct Case {
        std::wstring words;
        std::wstring uninstaller;
    };
    const std::wstring uninstaller = Root + L"\\Uninstall\\unins000.exe";
    for (const Case& c : {Case{L"pilvandor", L""}, Case{L"PILVANDOR \"" + uninstaller + L"\"", uninstaller}}) {
        // The second round must start without the two links of the first, or its count of three
        // would not show that this run made them.
        PlvFixture::RemoveTree(MenuFolder());
        size_t mark = LogMark();
        EXPECT_EQ(RunSetup(c.words), 0u);
        EXPECT_TRUE(HasLine(LogSince(mark), "  pilvandor: made " + Narrow(MenuFolder()))) << Joined(LogSince(mark));
        std::vector<std::wstring> names = Entries(MenuFolder());
        // The exact count catches a link too many, which the loop over the expected names would
        // not notice.
        EXPECT_EQ(names.size(), c.uninstaller.empty() ? 2u : 3u);

        struct Expected {
            const wchar_t* name;
            std::wstring target;
            const wchar_t* arguments;
        };
        std::vector<Expected> links = {{PlvSetup::LinkName, Exe(), L""},
                                       {PlvSetup::WindowLinkName, Exe(), L"-float"}};
        if (!c.uninstaller.empty())
            links.push_back({PlvSetup::UninstallLinkName, c.uninstaller, L""});
        for (const Expected& e : links) {
            std::wstring path = MenuFolder() + L"\\" + e.name;
            PlvSetup::LinkFields fields;
            ASSERT_TRUE(PlvSetup::ReadLinkFields(path, fields)) << Printable(path);
            EXPECT_TRUE(PlvSetup::SamePath(fields.target, e.target)) << Printable(fields.target);
            EXPECT_EQ(fields.arguments, e.arguments);
            EXPECT_TRUE(PlvSetup::SamePath(fields.workFolder, e.target.substr(0, e.target.rfind(L'\\'))))
                << Printable(fields.workFolder);
            EXPECT_EQ(fields.iconPath, L"") << Printable(path);
            EXPECT_EQ(LinkDescription(path), L"TAVIK Start Menu");
        }
    }
}

TEST_F(SetupTest, PilvandorReportsLinksThatCouldNotBeSaved)
{
    // A plain file where the folder belongs: the folder "exists", every link save fails.
    ASSERT_TRUE(WritePlainFile(MenuFolder()));
    size_t mark = LogMark();
    // 1 means that the words were understood but the action failed; 2 is kept for wrong words or
    // counts.
    EXPECT_EQ(RunSetup(L"pilvandor"), 1u);
    EXPECT_TRUE(HasLine(LogSince(mark), "  pilvandor: FAILED in " + Narrow(MenuFolder()))) << Joined(LogSince(mark));
}

TEST_F(SetupTest, NewFolderAndShortcutOnlyInsideTheProgramsFolders)
{
    const std::wstring user = PlvFixture::UserRoot();
    // This must come before the removal below: with an empty root that path would be \PlvFx Setup,
    // at the top of the current drive.
    ASSERT_FALSE(user.empty());
    // A failed ASSERT leaves the test before the clean-up at its end, so what such a run left
    // behind is cleared here first.
    PlvFixture::RemoveTree(user + L"\\PlvFx Setup");
    const std::wstring outside = Root + L"\\Outside";
    // As text this begins with the allowed folder, but the two ".." lead out of it:
    // C:\a\b\c\..\..\PlvFxEscape is C:\a\PlvFxEscape. Comparing only the start of the unresolved
    // path would let it through.
    const std::wstring escaping = user + L"\\..\\..\\PlvFxEscape";
    const std::wstring file = Root + L"\\Pilvandor.exe";

    // The head line holds each argument after one blank, without the quotes of the command line.
    size_t mark = LogMark();
    EXPECT_EQ(RunSetup(L"newfolder \"" + outside + L"\" \"A B\""), 1u);
    std::vector<std::string> log = LogSince(mark);
    ASSERT_EQ(log.size(), 2u) << Joined(log);
    EXPECT_NE(log[0].find(" -setup newfolder " + Narrow(outside) + " A B rc=1"), std::string::npos) << log[0];
    // rfind from position 0 can match only at the start of the line, so 0 means that it begins
    // with this text. The reason after the colon is left open.
    EXPECT_EQ(log[1].rfind("  newfolder: FAILED The folder \"A B\" could not be made: ", 0), 0u) << log[1];
    EXPECT_FALSE(Exists(outside));

    // With the newfolder call above, these make up the four pairs of two actions and two forbidden
    // places.
    for (const std::wstring& words :
         {L"newshortcut \"" + outside + L"\" \"" + file + L"\"", L"newfolder \"" + escaping + L"\" Made",
          L"newshortcut \"" + escaping + L"\" \"" + file + L"\""}) {
        mark = LogMark();
        EXPECT_EQ(RunSetup(words), 1u) << Printable(words);
        log = LogSince(mark);
        ASSERT_EQ(log.size(), 2u) << Joined(log);
        EXPECT_NE(log[1].find(": FAILED "), std::string::npos) << log[1];
    }
    EXPECT_FALSE(Exists(outside));
    EXPECT_FALSE(Exists(PlvSetup::FullPath(escaping)));

    mark = LogMark();
    // The parent folder was removed at the start, so success here also shows that missing folders
    // on the way are made.
    EXPECT_EQ(RunSetup(L"newfolder \"" + user + L"\\PlvFx Setup\" Made"), 0u);
    EXPECT_TRUE(HasLine(LogSince(mark), "  newfolder: made " + Narrow(user + L"\\PlvFx Setup\\Made")))
        << Joined(LogSince(mark));
    mark = LogMark();
    EXPECT_EQ(RunSetup(L"NewShortcut \"" + user + L"\\PlvFx Setup\" \"" + file + L"\""), 0u);
    // The link takes the name of the file with .lnk in place of its extension: Pilvandor.exe
    // becomes Pilvandor.lnk.
    const std::wstring made = user + L"\\PlvFx Setup\\Pilvandor.lnk";
    // This action is logged in the letter case it was typed in, while "AUTOSTART Off" is logged as
    // "autostart: off".
    EXPECT_TRUE(HasLine(LogSince(mark), "  NewShortcut: made " + Narrow(made))) << Joined(LogSince(mark));
    EXPECT_TRUE(Exists(made));
    PlvFixture::RemoveTree(user + L"\\PlvFx Setup");
}

TEST_F(SetupTest, RemoveTakesTheProductsLinksAndKeepsTheUsers)
{
    ASSERT_EQ(RunSetup(L"pilvandor \"" + Root + L"\\unins000.exe\""), 0u);
    ASSERT_EQ(RunSetup(L"autostart on"), 0u);
    // The two links differ in what decides their fate: this one has no arguments and goes, the
    // other starts the program with -float and counts as customised.
    const std::wstring standard = UserDesktop() + L"\\TAVIK Start Menu.lnk";
    const std::wstring custom = PublicDesktop() + L"\\My Menu.lnk";
    ASSERT_TRUE(PlvSetup::CreateLink(standard, Exe(), L"", L"TAVIK Start Menu"));
    ASSERT_TRUE(WriteLink(custom, {Exe(), L"-float"}));
    // The key is reset after the preparing runs and before the one under test, so that a key found
    // at the end can only come from after this point.
    PlvTestSupport::ResetProgramKey();

    size_t mark = LogMark();
    EXPECT_EQ(RunSetup(L"remove"), 0u);
    std::vector<std::string> log = LogSince(mark);
    EXPECT_TRUE(HasLine(log, "  autostart: off done")) << Joined(log);
    // The number tells whether the folder went, not how many links did: three links were in it and
    // the line says 1.
    EXPECT_TRUE(HasLine(log, "  pilvandor: removed=1")) << Joined(log);
    EXPECT_TRUE(HasLine(log, "  desktop: removed " + Narrow(standard))) << Joined(log);
    EXPECT_TRUE(HasLine(log, "  desktop: kept " + Narrow(custom) + " (customised: args)")) << Joined(log);
    std::wstring value;
    EXPECT_FALSE(ReadRunValue(value));
    EXPECT_FALSE(Exists(MenuFolder()));
    EXPECT_FALSE(Exists(standard));
    EXPECT_TRUE(Exists(custom));
    // The uninstaller's run leaves the program's own settings as they were: absent.
    EXPECT_FALSE(ProgramKeyExists());
}

TEST_F(SetupTest, RemoveGoesThroughEveryStepWhenOneCannot)
{
    // A user's file keeps the folder; that is no failure.
    ASSERT_EQ(RunSetup(L"pilvandor"), 0u);
    ASSERT_TRUE(WritePlainFile(MenuFolder() + L"\\notes.txt"));
    size_t mark = LogMark();
    EXPECT_EQ(RunSetup(L"remove"), 0u);
    // Both product links are deleted, as the entries below show, but the folder stays for
    // notes.txt, so the number is 0.
    EXPECT_TRUE(HasLine(LogSince(mark), "  pilvandor: removed=0")) << Joined(LogSince(mark));
    EXPECT_EQ(Entries(MenuFolder()), std::vector<std::wstring>{L"notes.txt"});
    // Otherwise notes.txt would still hold the folder in the second half, and the read-only link
    // would not be the reason for removed=0.
    PlvFixture::RemoveTree(MenuFolder());

    // A read-only product link stays (Wine will not delete it either): still done. A read-only
    // standard desktop link that cannot go fails the run, after every other step.
    ASSERT_EQ(RunSetup(L"pilvandor"), 0u);
    ASSERT_EQ(RunSetup(L"autostart on"), 0u);
    const std::wstring stuck = MenuFolder() + L"\\" + PlvSetup::WindowLinkName;
    ASSERT_TRUE(SetFileAttributesW(stuck.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::wstring locked = PublicDesktop() + L"\\TAVIK Start Menu.lnk";
    // Neither the file name nor the desktop decides: Start.lnk points to the program without
    // arguments, so it is removed like a link with the standard name.
    const std::wstring other = UserDesktop() + L"\\Start.lnk";
    ASSERT_TRUE(PlvSetup::CreateLink(locked, Exe(), L"", L"TAVIK Start Menu"));
    ASSERT_TRUE(PlvSetup::CreateLink(other, Exe(), L"", L"TAVIK Start Menu"));
    ASSERT_TRUE(SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));

    mark = LogMark();
    EXPECT_EQ(RunSetup(L"remove"), 1u);
    std::vector<std::string> log = LogSince(mark);
    EXPECT_TRUE(HasLine(log, "  pilvandor: removed=0")) << Joined(log);
    EXPECT_TRUE(HasLine(log, "  desktop: FAILED to remove " + Narrow(locked))) << Joined(log);
    EXPECT_TRUE(HasLine(log, "  desktop: removed " + Narrow(other))) << Joined(log);
    std::wstring value;
    EXPECT_FALSE(ReadRunValue(value));
    // The other menu link is gone, so one link that cannot be deleted does not stop the rest.
    EXPECT_EQ(Entries(MenuFolder()), std::vector<std::wstring>{PlvSetup::WindowLinkName});
    EXPECT_TRUE(Exists(locked));
    EXPECT_FALSE(Exists(other));
}

TEST_F(SetupTest, MovedFollowsTheProgramButNotItsFormerNeighbours)
{
    const std::wstring oldFolder = Root + L"\\Old", newFolder = Root + L"\\New";
    ASSERT_TRUE(CreateDirectoryW(oldFolder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(newFolder.c_str(), nullptr));
    const std::wstring exe = newFolder + L"\\Pilvandor.exe";
    ASSERT_TRUE(CopyFileW(Exe().c_str(), exe.c_str(), FALSE));
    // A link follows if its file is found under the same name in the new folder. helper.exe is
    // there, so a link to Old\helper.exe will point to New\helper.exe; sibling.exe is not, so its
    // link stays.
    ASSERT_TRUE(WritePlainFile(newFolder + L"\\helper.exe"));
    ASSERT_TRUE(WritePlainFile(oldFolder + L"\\sibling.exe")); // stays behind in the old folder

    ASSERT_TRUE(CreateDirectoryW(MenuFolder().c_str(), nullptr));
    const std::wstring menuLink = MenuFolder() + L"\\" + PlvSetup::LinkName;
    const std::wstring desktopLink = UserDesktop() + L"\\Menu.lnk";
    const std::wstring helperLink = PublicDesktop() + L"\\Helper.lnk";
    const std::wstring siblingLink = UserDesktop() + L"\\Sibling.lnk";
    ASSERT_TRUE(PlvSetup::CreateLink(menuLink, oldFolder + L"\\Pilvandor.exe", L"", L"TAVIK Start Menu"));
    // Every field gets a value of its own, so that one lost when the link is rewritten shows up in
    // the checks below.
    ASSERT_TRUE(WriteLink(desktopLink, {oldFolder + L"\\Pilvandor.exe", L"-float", oldFolder, oldFolder +
                                            L"\\Pilvandor.exe", 2, SW_SHOWMAXIMIZED, 0x0641}));
    ASSERT_TRUE(WriteLink(helperLink, {oldFolder + L"\\helper.exe"}));
    ASSERT_TRUE(WriteLink(siblingLink, {oldFolder + L"\\sibling.exe", L"", oldFolder}));
    const std::string siblingBytes = PlvTestSupport::ReadFileBytes(siblingLink);
    PlvSetup::LinkFields before;
    // The show command is compared with what the link gave back before the move, not with the
    // value passed in.
    ASSERT_TRUE(PlvSetup::ReadLinkFields(desktopLink, before));
    // The size counts bytes with the closing null: \Pilvandor.exe has 14 characters, the null
    // makes 15. The path is stored without quotes on purpose of the check below, which expects
    // them after the move.
    ASSERT_TRUE(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSetup::RunKey, PlvSetup::RunValue, REG_SZ,
                                (oldFolder + L"\\Pilvandor.exe").c_str(),
                                static_cast<DWORD>((oldFolder.size() + 15) * sizeof(wchar_t))) == ERROR_SUCCESS);

    size_t mark = LogMark();
    // The copy in the new folder is the one that runs. The argument names the old place; the new
    // one comes from where the running program lies.
    EXPECT_EQ(RunSetup(L"moved \"" + oldFolder + L"\\Pilvandor.exe\"", exe), 0u);
    std::vector<std::string> log = LogSince(mark);
    for (const std::wstring& link : {menuLink, desktopLink, helperLink})
        EXPECT_TRUE(HasLine(log, "  moved: " + Narrow(link) + " now points into " + Narrow(newFolder))) << Joined(log);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "  moved: from " + Narrow(oldFolder) + " to " + Narrow(newFolder));
    EXPECT_TRUE(HasLine(log, "  autostart: on done")) << Joined(log);
    std::wstring value;
    ASSERT_TRUE(ReadRunValue(value));
    EXPECT_EQ(value, L"\"" + exe + L"\"");

    PlvSetup::LinkFields moved;
    ASSERT_TRUE(PlvSetup::ReadLinkFields(desktopLink, moved));
    EXPECT_TRUE(PlvSetup::SamePath(moved.target, exe)) << Printable(moved.target);
    EXPECT_TRUE(PlvSetup::SamePath(moved.workFolder, newFolder)) << Printable(moved.workFolder);
    EXPECT_TRUE(PlvSetup::SamePath(moved.iconPath, exe)) << Printable(moved.iconPath);
    EXPECT_EQ(moved.iconIndex, 2);
    EXPECT_EQ(moved.arguments, L"-float");
    EXPECT_EQ(moved.showCommand, before.showCommand);
    EXPECT_EQ(moved.hotkey, 0x0641);
    PlvSetup::LinkFields helper;
    ASSERT_TRUE(PlvSetup::ReadLinkFields(helperLink, helper));
    EXPECT_TRUE(PlvSetup::SamePath(helper.target, newFolder + L"\\helper.exe")) << Printable(helper.target);
    // What did not come along keeps its link exactly as it was.
    EXPECT_EQ(PlvTestSupport::ReadFileBytes(siblingLink), siblingBytes);
    EXPECT_FALSE(HasLine(log, "  moved: " + Narrow(siblingLink) + " now points into " + Narrow(newFolder)));
}

TEST_F(SetupTest, MovedWithinTheSameFolderOrWithoutAFolderDoesNothing)
{
    // "other" with its quotes has 7 characters, 8 with the null. The value names no program of
    // ours, so any rewriting of the autostart entry would show.
    ASSERT_TRUE(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSetup::RunKey, PlvSetup::RunValue, REG_SZ, L"\"other\"",
                                8 * sizeof(wchar_t)) == ERROR_SUCCESS);
    // The program's own path, the same path with a "." part and in capitals, and a bare name
    // without a folder must all end in the same way.
    for (const std::wstring& previous : {Exe(), Root + L"\\.\\PILVANDOR.EXE", std::wstring(L"Pilvandor.exe")}) {
        size_t mark = LogMark();
        EXPECT_EQ(RunSetup(L"moved \"" + previous + L"\""), 0u) << Printable(previous);
        std::vector<std::string> log = LogSince(mark);
        ASSERT_EQ(log.size(), 2u) << Joined(log);
        EXPECT_EQ(log[1], "  moved: the same folder, nothing to do");
    }
    std::wstring value;
    ASSERT_TRUE(ReadRunValue(value));
    EXPECT_EQ(value, L"\"other\"");
}

TEST_F(SetupTest, TheLogCutsLongMessagesAndNeverStopsTheAction)
{
    // The error text repeats the name: the message passes 2047 characters and is cut there.
    std::wstring name(2500, L'n');
    size_t mark = LogMark();
    EXPECT_EQ(RunSetup(L"newfolder \"" + Root + L"\" " + name), 1u);
    std::vector<std::string> log = LogSince(mark);
    ASSERT_EQ(log.size(), 2u) << log.size();
    // The head line is not cut: all 2500 characters of the name are there with the result after
    // them.
    EXPECT_NE(log[0].find(Narrow(name) + " rc=1"), std::string::npos);
    // The two blanks of the indent come on top of the limit, which makes 2049. The message is
    // plain ASCII here, so bytes and characters agree.
    EXPECT_EQ(log[1].size(), 2u + 2047u);

    // A folder where the log belongs: nothing is logged, the action still runs.
    std::wstring logPath = SetupLogPath();
    std::wstring saved = logPath + L".plvsaved";
    // The real log must make way first, as a folder cannot be created under a name in use. had
    // remembers whether there was one to put back.
    bool had = MoveFileW(logPath.c_str(), saved.c_str()) != FALSE;
    ASSERT_TRUE(CreateDirectoryW(logPath.c_str(), nullptr));
    EXPECT_EQ(RunSetup(L"autostart on"), 0u);
    std::wstring value;
    EXPECT_TRUE(ReadRunValue(value));
    EXPECT_TRUE(Entries(logPath).empty());
    // The folder must go before the log returns, because MoveFileW does not replace what exists.
    // RemoveDirectoryW takes only an empty folder, which the check above expects.
    RemoveDirectoryW(logPath.c_str());
    if (had)
        MoveFileW(saved.c_str(), logPath.c_str());
}
