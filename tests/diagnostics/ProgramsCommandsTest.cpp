/*
 * Checks the commands that list the merged Start menu, store renamed, hidden and sorted entries,
 * change list settings and report new items. Most tests lay a known Start menu or write registry
 * values, run the program through RunTest with the exit code it should give, and then look for
 * exact lines in its output. What one run stores is meant to be seen by the next, so the steps
 * inside a test depend on their order. Exit code 1 stands for a well-formed request that was
 * refused, 2 for wrong usage.
 */
#include "tests/programs/StartMenuFixture.h"

#include "base/Registry.h"
#include "programs/Custom.h"
#include "programs/ListSettings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using PlvTestSupport::HasLine;
using PlvTestSupport::Joined;
using PlvTestSupport::Printable;
using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

// A missing line gives lines.size(), so a check that index plus offset is below the size catches
// both an absent line and a list that is cut short.
size_t IndexOf(const Strings& lines, const std::string& line)
{
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

class ProgramsCommands : public PlvFixture::StartMenuTest {};

TEST_F(ProgramsCommands, ProgramsPrintsTheMergedTree)
{
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    Strings lines = RunTest(L"programs 3", 0);
    ASSERT_GE(lines.size(), 5u);
    // Only the beginning is fixed, because the scan time follows it.
    EXPECT_EQ(lines[0].rfind("scan=ok ms=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "userroot=" + Printable(PlvFixture::UserRoot()));
    EXPECT_EQ(lines[2], "commonroot=" + Printable(PlvFixture::CommonRoot()));
    // Counted instead of searched for, since an entry that was not merged would show up twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "entry=I icon=yes n=0 name=PlvFx Both"), 1);
    EXPECT_TRUE(HasLine(lines, "entry=I icon=yes n=0 name=PlvFx Common"));
    // n counts direct children: a2, a10, Same and Sub. The entry deep belongs to Sub, so five rows
    // follow a folder with n=4.
    size_t folder = IndexOf(lines, "entry=F icon=yes n=4 name=PlvFx Folder");
    ASSERT_LT(folder + 6, lines.size()) << Joined(lines);
    // Numbers inside names sort by value, a2 before a10, and two more blanks mark each level down.
    // Depth 3 is what brings out deep.
    Strings expected = {"entry=  I icon=yes n=0 name=a2", "entry=  I icon=yes n=0 name=a10",
                        "entry=  I icon=yes n=0 name=Same", "entry=  F icon=yes n=1 name=Sub",
                        "entry=    I icon=yes n=0 name=deep"};
    EXPECT_EQ(Strings(lines.begin() + static_cast<long>(folder) + 1, lines.begin() + static_cast<long>(folder) + 6),
              expected);
    EXPECT_FALSE(HasLine(lines, "entry=  I icon=yes n=0 name=secret"));
    EXPECT_FALSE(HasLine(lines, "entry=  I icon=yes n=0 name=system"));

    // Depth 0 and 1 print the same: the top list only.
    Strings zero = RunTest(L"programs 0", 0), one = RunTest(L"programs", 0);
    // The three-iterator std::equal below reads as many lines from one as zero has, so the sizes
    // must agree first.
    ASSERT_EQ(zero.size(), one.size());
    // Starts at the second line, as the first holds a time that differs between runs.
    EXPECT_TRUE(std::equal(zero.begin() + 1, zero.end(), one.begin() + 1));
    EXPECT_FALSE(HasLine(one, "entry=  I icon=yes n=0 name=a2"));
}

TEST_F(ProgramsCommands, ProgramsRefusesBadDepths)
{
    for (const wchar_t* arguments : {L"programs -1", L"programs x", L"programs 1 2"}) {
        Strings lines = RunTest(arguments, 2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("usage:", 0), 0u);
    }
}

TEST_F(ProgramsCommands, NamesChangeTheRegistryAndTheNextScan)
{
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    Strings lines = RunTest(L"names rename \"PlvFx Folder\\a2.lnk\" Zed", 0);
    // Each change prints its result followed by the complete stored list, so an exact comparison
    // also shows that nothing else was stored.
    EXPECT_EQ(lines, (Strings{"result=saved", "name rel=PlvFx Folder\\a2.lnk name=Zed"}));
    lines = RunTest(L"names hide \"PlvFx Common.lnk\"", 0);
    EXPECT_EQ(lines.back(), "hidden rel=PlvFx Common.lnk");
    // The dot stands for the top list; other keys are paths relative to the Programs root.
    lines = RunTest(L"names sort . folders", 0);
    EXPECT_EQ(lines.back(), "foldersfirst rel=.");
    lines = RunTest(L"names sort \"PlvFx Folder\" folders", 0);
    EXPECT_EQ(lines.back(), "foldersfirst rel=PlvFx Folder");

    lines = RunTest(L"programs 2", 0);
    EXPECT_FALSE(HasLine(lines, "entry=I icon=yes n=0 name=PlvFx Common"));
    size_t folder = IndexOf(lines, "entry=F icon=yes n=4 name=PlvFx Folder");
    ASSERT_LT(folder + 4, lines.size()) << Joined(lines);
    // Depth 2 leaves out deep, so the four children take four rows. Sub moves to the front as a
    // folder, and a2, now Zed, sorts by its new name to the end.
    EXPECT_EQ(lines[folder + 1], "entry=  F icon=yes n=1 name=Sub");
    EXPECT_EQ(lines[folder + 4], "entry=  I icon=yes n=0 name=Zed");
    // Folders first in the top list: no folder follows the first entry.
    size_t firstItem = 5;
    while (firstItem < lines.size() && lines[firstItem].rfind("entry=I", 0) != 0)
        firstItem++;
    for (size_t i = firstItem; i < lines.size(); i++)
        EXPECT_NE(lines[i].rfind("entry=F", 0), 0u) << lines[i];

    // The key is found although its case differs from the stored one, and the remaining settings
    // stay.
    lines = RunTest(L"names restore \"plvfx folder\\A2.LNK\"", 0);
    EXPECT_EQ(lines, (Strings{"result=saved", "hidden rel=PlvFx Common.lnk", "foldersfirst rel=.",
                              "foldersfirst rel=PlvFx Folder"}));
    lines = RunTest(L"names unhide ALL", 0);
    EXPECT_FALSE(HasLine(lines, "hidden rel=PlvFx Common.lnk"));
    // Sorting by name is the default and is stored as the absence of a foldersfirst line.
    lines = RunTest(L"names sort . byname", 0);
    EXPECT_FALSE(HasLine(lines, "foldersfirst rel=."));
    EXPECT_TRUE(HasLine(RunTest(L"programs", 0), "entry=I icon=yes n=0 name=PlvFx Common"));
}

TEST_F(ProgramsCommands, NamesStoresKeysAsGivenAndRefusesAnEmptyOne)
{
    // The key is not checked against the disk: a path with no entry behind it is stored unchanged.
    EXPECT_EQ(RunTest(L"names hide ..\\..\\x.lnk", 0).back(), "hidden rel=..\\..\\x.lnk");
    // An empty key is refused with exit code 1, and the list still printed shows that the earlier
    // entry survived.
    EXPECT_EQ(RunTest(L"names hide \"\"", 1), (Strings{"result=refused", "hidden rel=..\\..\\x.lnk"}));
    EXPECT_EQ(RunTest(L"names rename \"\" X", 1)[0], "result=refused");
    EXPECT_EQ(RunTest(L"names", 0), (Strings{"hidden rel=..\\..\\x.lnk"}));
    for (const wchar_t* arguments : {L"names hide", L"names rename a", L"names sort a sideways", L"names bogus x",
                                     L"names unhide a b"}) {
        Strings lines = RunTest(arguments, 2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("usage:", 0), 0u) << testing::PrintToString(std::wstring(arguments));
    }
}

TEST_F(ProgramsCommands, SettingsSetsListFlagsWithinTheirBounds)
{
    // Run before anything is set, so these are the defaults.
    Strings lines = RunTest(L"settings", 0);
    EXPECT_TRUE(HasLine(lines, "columnlines=1"));
    EXPECT_TRUE(HasLine(lines, "scrollvertically=0 lockwidth=1 locked=0"));
    EXPECT_TRUE(HasLine(lines, "groupsfirst=1"));
    EXPECT_TRUE(HasLine(lines, "highlightnew=1 newdays=7"));

    // The width lock can be changed only while vertical scrolling is on. The same command succeeds
    // below once ScrollVertically is 1.
    EXPECT_EQ(RunTest(L"settings set lockwidth 0", 1), (Strings{"set=lockwidth value=0 result=refused"}));
    DWORD stored = 0;
    EXPECT_FALSE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"LockWidth", stored)) << "nothing written";
    lines = RunTest(L"settings set ScrollVertically 1", 0);
    EXPECT_EQ(lines[0], "set=ScrollVertically value=1 result=ok");
    // locked is derived: it is 1 when both scrollvertically and lockwidth are 1.
    EXPECT_TRUE(HasLine(lines, "scrollvertically=1 lockwidth=1 locked=1"));
    lines = RunTest(L"settings set lockwidth 0", 0);
    EXPECT_TRUE(HasLine(lines, "scrollvertically=1 lockwidth=0 locked=0"));
    // 365 is the largest accepted value; 0 and 366 below count as wrong usage, not as a refusal.
    lines = RunTest(L"settings set newdays 365", 0);
    EXPECT_TRUE(HasLine(lines, "highlightnew=1 newdays=365"));
    for (const wchar_t* arguments : {L"settings set newdays 0", L"settings set newdays 366",
                                     L"settings set scrollvertically 2", L"settings set bogus 1",
                                     L"settings set groupsfirst", L"settings get groupsfirst 1"}) {
        Strings usage = RunTest(arguments, 2);
        ASSERT_FALSE(usage.empty());
        EXPECT_EQ(usage[0].rfind("usage:", 0), 0u) << testing::PrintToString(std::wstring(arguments));
    }
}

TEST_F(ProgramsCommands, SettingsEndWithTheSearchEngine)
{
    struct Case {
        // The null case has to stay first, because a value written by one case remains until the
        // next overwrites it.
        const wchar_t* stored; // null: no value
        const char* line;
    } cases[] = {
        {nullptr, "searchengine_set=0 searchengine=Google"},
        {L"duckduckgo", "searchengine_set=1 searchengine=DuckDuckGo"},
        {L"Brave Search", "searchengine_set=1 searchengine=Brave Search"},
        {L"Altavista", "searchengine_set=1 searchengine=Google"},
        {L"", "searchengine_set=1 searchengine=Google"},
    };
    for (const Case& c : cases) {
        if (c.stored) {
            // The size is in bytes and includes the terminator: "duckduckgo" takes (10 + 1) * 2 =
            // 22.
            const DWORD bytes = static_cast<DWORD>((wcslen(c.stored) + 1) * sizeof(wchar_t));
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"SearchEngine", REG_SZ, c.stored,
                                      bytes),
                      ERROR_SUCCESS);
        }
        Strings lines = RunTest(L"settings", 0);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.line) << Joined(lines);
    }
    // A successful write lists the same way.
    EXPECT_EQ(RunTest(L"settings set newdays 30", 0).back(), "searchengine_set=1 searchengine=Google");
}

TEST_F(ProgramsCommands, NewItemsListsTheFreshFixtureEntries)
{
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    Strings lines = RunTest(L"newitems", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("highlightnew=1 newdays=7 asked=7 cutoff=", 0), 0u) << lines[0];
    // Looks for the text anywhere in a "new kind=" line, since the path after it depends on where
    // the fixture lies.
    auto isNew = [&](const std::string& tail) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.rfind("new kind=", 0) == 0 && line.size() > tail.size() &&
                   line.find(tail) != std::string::npos;
        });
    };
    EXPECT_TRUE(isNew("name=PlvFx Folder path="));
    // Entries inside folders carry their folder path in the name.
    EXPECT_TRUE(isNew("name=PlvFx Folder\\Sub\\deep path="));
    EXPECT_EQ(lines.back().rfind("newrows=", 0), 0u);

    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"HighlightNew", 0));
    lines = RunTest(L"newitems", 0);
    // With highlighting off there is no cutoff date and therefore no new row.
    EXPECT_NE(lines[0].find("cutoff=none"), std::string::npos);
    for (const std::string& line : lines)
        EXPECT_NE(line.rfind("new kind=", 0), 0u) << line;
    // A number of days on the command line overrides the switch: highlightnew is still 0, yet rows
    // are listed again.
    lines = RunTest(L"newitems 365", 0);
    EXPECT_EQ(lines[0].rfind("highlightnew=0 newdays=7 asked=365 cutoff=", 0), 0u) << lines[0];
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("new kind=", 0) == 0; }));

    // The path is quoted because the entry's name contains a blank.
    std::wstring stamp = L"newitems stamp \"" + PlvFixture::UserRoot() + L"\\PlvFx Both.lnk\"";
    lines = RunTest(stamp, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("stamp date=", 0), 0u);
    EXPECT_NE(lines[0].find(" from=file path="), std::string::npos) << lines[0];
    // A missing file is an answer and not an error: the exit code stays 0 and the date is none.
    EXPECT_NE(RunTest(L"newitems stamp C:\\PlvFx-absent.lnk", 0)[0].find("date=none from=none"), std::string::npos);
    for (const wchar_t* arguments : {L"newitems 0", L"newitems 366", L"newitems a b", L"newitems stamp a b"})
        EXPECT_EQ(RunTest(arguments, 2)[0].rfind("usage:", 0), 0u);
}

} // namespace
