/*
 * Checks which shortcut a click on a Start menu folder starts, and when the click opens the
 * sub-menu instead. Each test lays real shortcuts in the user's Start menu, runs the program's
 * commands one after another and compares printed lines and exit codes. The choice carries over
 * between runs, so a change made by "default" shows in the next "clickfolder" and "defaults". An
 * explicit default wins over the automatic one.
 */
#include "tests/programs/StartMenuFixture.h"

#include "Support.h"

#include <gtest/gtest.h>

namespace {

using PlvTestSupport::HasLine;
using PlvTestSupport::Printable;
using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

class DefaultsCommands : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        // The base class goes first, and the shortcuts are added to what it has prepared. PlvFx
        // Tool holds a program and its uninstaller, PlvFx Gone an uninstaller alone.
        StartMenuTest::SetUp();
        user_ = PlvFixture::UserRoot();
        ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\PlvFx Tool\\Tool.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\PlvFx Tool\\Uninstall Tool.lnk"));
        ASSERT_TRUE(PlvFixture::MakeShortcut(user_ + L"\\PlvFx Gone\\Uninstall Gone.lnk"));
    }
    void TearDown() override
    {
        StartMenuTest::TearDown();
        PlvTestSupport::ResetProgramKey();
    }
    std::string ToolPath() const { return Printable(user_ + L"\\PlvFx Tool\\Tool.lnk"); }
    std::wstring user_;
};

TEST_F(DefaultsCommands, AFolderOfOneProgramAndItsUninstallerStartsTheProgram)
{
    // The folder is found in any case, and the answer prints its name as it is on disk.
    Strings click = RunTest(L"clickfolder \"plvfx tool\"", 0);
    ASSERT_EQ(click.size(), 4u);
    EXPECT_EQ(click[0], "folder=PlvFx Tool");
    EXPECT_EQ(click[1], "click=start");
    EXPECT_EQ(click[2], "target=" + ToolPath());
    EXPECT_EQ(click[3].rfind("icon=", 0), 0u);

    Strings defaults = RunTest(L"defaults", 0);
    EXPECT_EQ(defaults[0], "count=0");
    EXPECT_TRUE(HasLine(defaults, "auto folder=PlvFx Tool item=" + ToolPath()));
    EXPECT_TRUE(HasLine(defaults, "banned folder=PlvFx Tool item=Uninstall Tool"));
    EXPECT_TRUE(HasLine(defaults, "banned folder=PlvFx Gone item=Uninstall Gone"));
    EXPECT_TRUE(HasLine(defaults, "skipped uninstaller folder=PlvFx Gone item=Uninstall Gone"));
    EXPECT_FALSE(HasLine(defaults, "skipped uninstaller folder=PlvFx Tool item=Tool"));

    // With its uninstaller passed over, this folder has nothing left to start, so the click opens
    // the sub-menu.
    EXPECT_EQ(RunTest(L"clickfolder \"PlvFx Gone\"", 0)[1], "click=submenu");
}

TEST_F(DefaultsCommands, TogglingTheAutomaticDefaultWritesAndClearsNoAutoDefault)
{
    // Switching the automatic default off records a mark for the folder, and the second toggle
    // removes it. Neither step sets an explicit default, so the count stays 0.
    EXPECT_EQ(RunTest(L"default toggle \"PlvFx Tool\\Tool.lnk\"", 0),
              (Strings{"toggle=ok checked_before=1 checked_after=0 noauto=1"}));
    EXPECT_EQ(RunTest(L"clickfolder \"PlvFx Tool\"", 0)[1], "click=submenu");
    EXPECT_EQ(RunTest(L"default toggle \"PlvFx Tool\\Tool.lnk\"", 0),
              (Strings{"toggle=ok checked_before=0 checked_after=1 noauto=0"}));
    EXPECT_EQ(RunTest(L"clickfolder \"PlvFx Tool\"", 0)[1], "click=start");
    EXPECT_EQ(RunTest(L"defaults", 0)[0], "count=0") << "no explicit value was written";
}

TEST_F(DefaultsCommands, SetAndClearAnExplicitDefault)
{
    // An uninstaller is never picked automatically but may be chosen by hand. Clearing that choice
    // brings the automatic default back. The action word is accepted in capitals too.
    EXPECT_EQ(RunTest(L"default SET \"PlvFx Tool\\Uninstall Tool.lnk\"", 0), (Strings{"set=ok isdefault=1"}));
    Strings click = RunTest(L"clickfolder \"PlvFx Tool\"", 0);
    EXPECT_EQ(click[2], "target=" + Printable(user_ + L"\\PlvFx Tool\\Uninstall Tool.lnk"));
    Strings defaults = RunTest(L"defaults", 0);
    EXPECT_EQ(defaults[0], "count=1");
    EXPECT_EQ(defaults[1], "default folder=PlvFx Tool item=PlvFx Tool\\Uninstall Tool.lnk found=1");
    EXPECT_FALSE(HasLine(defaults, "auto folder=PlvFx Tool item=" + ToolPath())) << "the explicit one wins";
    EXPECT_EQ(RunTest(L"default clear \"PlvFx Tool\\Uninstall Tool.lnk\"", 0), (Strings{"clear=ok isdefault=0"}));
    EXPECT_EQ(RunTest(L"clickfolder \"PlvFx Tool\"", 0)[2], "target=" + ToolPath());
}

TEST_F(DefaultsCommands, ATopLevelKeyIsRefused)
{
    // A key without a folder part has no folder whose default it could be, so it is refused with 1
    // and nothing is stored.
    EXPECT_EQ(RunTest(L"default set PlvFxTop.lnk", 1), (Strings{"set=failed isdefault=0"}));
    EXPECT_EQ(RunTest(L"default toggle Tools", 1),
              (Strings{"toggle=failed checked_before=0 checked_after=0 noauto=0"}));
    EXPECT_EQ(RunTest(L"defaults", 0)[0], "count=0");
}

TEST_F(DefaultsCommands, WrongFormsAndUnknownFolders)
{
    // The path of a shortcut is a valid form that names no folder, hence 1; the malformed commands
    // below end with 2.
    EXPECT_EQ(RunTest(L"clickfolder \"PlvFx Tool\\Tool.lnk\"", 1), (Strings{"folder=notfound"}));
    for (const wchar_t* arguments : {L"defaults x", L"default set", L"default move X\\Y.lnk", L"clickfolder",
                                     L"clickfolder a b", L"default set a b"}) {
        Strings lines = RunTest(arguments, 2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("usage:", 0), 0u) << Printable(arguments);
    }
}

} // namespace
