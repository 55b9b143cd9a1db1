// "-test menu": the title band's menus as built, item by item; "-test about": the About text.
#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// The key is reset after each test as well as before, because FileMenuInItsOrder has the program
// save an arrangement that changes the File menu.
class MenuCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

TEST_F(MenuCommands, FileMenuInItsOrder)
{
    // The first line counts top-level items only, here 0 to 11. Submenu rows follow their parent
    // as item=parent.child and add to the number of lines but not to that count.
    const std::vector<std::string> lines = RunTest(L"menu file", 0);
    // Equal texts do not mean equal commands: &File... is id 9 under the left panel and id 16
    // under the bottom panel. A change to the wording alone also breaks this comparison, as the
    // ampersands and dots are part of it.
    const std::vector<std::string> expected = {
        "items=12",
        "item=0 id=8 state=enabled text=Add &Windows Folders...",
        "item=1 submenu state=enabled text=Add to &Left Panel",
        "item=1.0 id=9 state=enabled text=&File...",
        "item=1.1 id=10 state=enabled text=F&older...",
        "item=1.2 id=18 state=enabled text=New &Collection...",
        "item=2 id=11 state=enabled text=Add Separator Li&ne",
        "item=3 submenu state=enabled text=Add to Bottom &Panel",
        "item=3.0 id=16 state=enabled text=&File...",
        "item=3.1 id=17 state=enabled text=F&older...",
        "item=3.2 id=3 state=enabled text=New &Collection...",
        "item=4 submenu state=enabled text=Add W&idget",
        "item=4.0 id=500 state=enabled text=Clock",
        "item=4.1 id=501 state=enabled text=Calendar",
        "item=4.2 id=502 state=enabled text=System",
        "item=4.3 id=503 state=enabled text=Calculator",
        "item=4.4 id=504 state=enabled text=Timer",
        "item=4.5 id=505 state=enabled text=News Feeds",
        "item=4.6 id=506 state=enabled text=Weather",
        "item=5 id=480 state=enabled text=&Sort in Natural Order...",
        "item=6 separator",
        "item=7 id=5 state=enabled text=&Export Settings...",
        "item=8 id=6 state=enabled text=Restore Settings (&Overwrite)...",
        "item=9 id=7 state=enabled text=Restore Settings (&Merge)...",
        "item=10 separator",
        "item=11 id=1 state=enabled text=E&xit",
    };
    EXPECT_EQ(lines, expected) << Joined(lines);

    // Once an arrangement is saved, the entry becomes a submenu that can also restore it.
    ASSERT_EQ(RunTest(L"order natural", 0), (std::vector<std::string>{"natural=1"}));
    const std::vector<std::string> after = RunTest(L"menu file", 0);
    // Guards the fixed indexes up to 23 below.
    ASSERT_GE(after.size(), 24u) << Joined(after);
    // Index 19 is item 5: the count line, items 0 to 4 and their 3 + 3 + 7 submenu rows come
    // before it.
    EXPECT_EQ(after[19], "item=5 submenu state=enabled text=&Sort in Natural Order");
    // Sorting keeps id 480 when it moves into the submenu; its parent row has no id.
    EXPECT_EQ(after[20], "item=5.0 id=480 state=enabled text=&Sort and Save Arrangement...");
    EXPECT_EQ(after[21], "item=5.1 separator");
    // Only the beginning is compared, because the text goes on after "Restore Arrangement ".
    EXPECT_EQ(after[22].rfind("item=5.2 id=481 state=enabled text=Restore Arrangement ", 0), 0u) << after[22];
    EXPECT_EQ(after[23], "item=6 separator");
}

TEST_F(MenuCommands, AddButtonMenuHoldsTheThreeNewLeftRows)
{
    // These are the ids and texts of rows 1.0 to 1.2 in the File menu, now numbered as top-level
    // items.
    const std::vector<std::string> lines = RunTest(L"menu newleft", 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"items=3", "item=0 id=9 state=enabled text=&File...",
                                               "item=1 id=10 state=enabled text=F&older...",
                                               "item=2 id=18 state=enabled text=New &Collection..."}))
        << Joined(lines);
}

TEST_F(MenuCommands, PowerMenuHoldsActionsThenTheTimer)
{
    const std::vector<std::string> lines = RunTest(L"menu power", 0);
    // The smallest valid listing is the count, one action, a separator and the timer.
    ASSERT_GE(lines.size(), 4u) << Joined(lines);
    // This menu has no submenus, so the count must equal the number of lines after the first. With
    // ten lines it says items=9 and the timer is item=8.
    ASSERT_EQ(lines[0], "items=" + std::to_string(lines.size() - 1));
    EXPECT_EQ(lines.back(), "item=" + std::to_string(lines.size() - 2) + " id=460 state=enabled text=Set a &Timer...");
    EXPECT_EQ(lines[lines.size() - 2], "item=" + std::to_string(lines.size() - 3) + " separator");
    int actions = 0;
    // Stops before the closing separator and the timer, which are checked above. Adding 2 to i
    // avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 2 < lines.size(); i++) {
        // The blank at the end keeps item=1 from matching item=10.
        const std::string label = "item=" + std::to_string(i - 1) + " ";
        ASSERT_EQ(lines[i].rfind(label, 0), 0u) << lines[i];
        const std::string rest = lines[i].substr(label.size());
        if (rest == "separator")
            continue;
        unsigned id = 0;
        // Which actions appear is left open, since the menu follows the machine; the test just
        // requires an id from 401 to 409.
        ASSERT_EQ(sscanf(rest.c_str(), "id=%u", &id), 1) << lines[i];
        EXPECT_GE(id, 401u) << lines[i];
        EXPECT_LE(id, 409u) << lines[i];
        actions++;
    }
    // Separators are skipped in the loop, so a menu made of nothing else would otherwise pass.
    EXPECT_GT(actions, 0) << Joined(lines);
}

TEST_F(MenuCommands, HelpMenuWithoutHelpFilesGreysEveryLanguage)
{
    const std::vector<std::string> lines = RunTest(L"menu help", 0);
    // One count line, four top-level items, the system language with its separator, and 35
    // languages make 42 lines.
    ASSERT_EQ(lines.size(), 1u + 4u + 2u + 35u) << Joined(lines);
    EXPECT_EQ(lines[0], "items=4");
    EXPECT_EQ(lines[1], "item=0 id=301 state=enabled text=&About");
    EXPECT_EQ(lines[2], "item=1 separator");
    EXPECT_EQ(lines[3], "item=2 submenu state=enabled text=&Windows Help");
    // A row can be grayed and checked at once; the two states are joined by a comma.
    EXPECT_EQ(lines[4], "item=2.0 id=303 state=grayed,checked text=&System Language (English)");
    EXPECT_EQ(lines[5], "item=2.1 separator");
    for (int i = 0; i < 35; i++) {
        const std::string prefix =
            "item=2." + std::to_string(i + 2) + " id=" + std::to_string(310 + i) + " state=grayed text=";
        EXPECT_EQ(lines[6 + i].rfind(prefix, 0), 0u) << lines[6 + i];
    }
    EXPECT_EQ(lines[6], "item=2.2 id=310 state=grayed text=English");
    EXPECT_EQ(lines.back(), "item=3 id=304 state=grayed text=&Manual (PDF)");
}

TEST_F(MenuCommands, OtherWordsAndCountsAreUsage)
{
    // RunPilvandor takes the whole command line, so "-test" is spelled out here, unlike in the
    // RunTest calls.
    for (const wchar_t* arguments : {L"-test menu settings", L"-test menu", L"-test menu file x", L"-test menu tab"}) {
        const RunResult run = RunPilvandor(arguments);
        ASSERT_TRUE(run.started);
        // A wrong word and a wrong number of words end alike, with exit code 2 and the usage text
        // at the very start of the output.
        EXPECT_EQ(run.exitCode, 2u) << arguments;
        EXPECT_EQ(run.output.rfind("usage:", 0), 0u) << arguments << "\n" << run.output;
    }
}

TEST_F(MenuCommands, AboutBeginsWithTheReleaseLineAndABlankLine)
{
    const std::vector<std::string> version = RunTest(L"version", 0);
    ASSERT_FALSE(version.empty());
    ASSERT_EQ(version[0].rfind("release=", 0), 0u);
    const std::vector<std::string> about = RunTest(L"about", 0);
    // Three lines at least, so that the loop below has a contact line to look at.
    ASSERT_GE(about.size(), 3u) << Joined(about);
    // Dropping the eight characters of "release=" leaves the bare release text. Comparing the two
    // commands means a new release needs no change here.
    EXPECT_EQ(about[0], version[0].substr(8));
    EXPECT_EQ(about[1], "");
    // The contact lines follow, none of them empty.
    for (size_t i = 2; i < about.size(); i++)
        EXPECT_FALSE(about[i].empty()) << Joined(about);
    // With an argument the word is no command of its own.
    EXPECT_EQ(RunPilvandor(L"-test about x").exitCode, 2u);
}

} // namespace
