/*
 * Runs the program's appearance, backgrounds and bgrect test commands and checks their exit code,
 * their printed lines and the values they leave in the registry. A test often writes a value
 * directly, runs a command, then reads the value back, so the saved key is the state that links
 * one command to the next. Exit code 0 goes with success, 1 with a refused or failed request and 2
 * with wrong usage. Tests that need designs of their own run a copy of the executable from a
 * separate folder.
 */
#include "base/Settings.h"

#include "base/Registry.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>

using namespace PlvTestSupport;

namespace {

void WriteSz(const wchar_t* name, const wchar_t* text)
{
    // The size is in bytes and includes the closing null: "101010" is (6 + 1) * 2 = 14 bytes. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::AppearanceKey, name, REG_SZ, text,
                              static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

std::wstring ReadSz(const wchar_t* name)
{
    // A missing value must differ from an empty one: choosing none stores an empty string, while a
    // reset removes the value.
    std::wstring text;
    return PlvRegistry::ReadString(PlvSettings::AppearanceKey, name, text) ? text : L"<absent>";
}

std::vector<std::wstring> UserColourLines()
{
    // The read's result is dropped on purpose of the comparison: a failed read shows up as a
    // mismatch in the caller. Each line is the colour as six hex digits, a tab, then the name.
    std::vector<std::wstring> lines;
    (void)PlvRegistry::ReadMultiString(PlvSettings::AppearanceKey, L"UserColours", lines);
    return lines;
}

bool IsUsage(const RunResult& run)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Both the code and the text must fit, which tells wrong usage from a refused value.
    return run.exitCode == 2 && run.output.rfind("usage:", 0) == 0;
}

// A copy of Pilvandor.exe in a folder of its own, with the designs a test gives it.
class ExeCopy {
public:
    ExeCopy() : exe(folder.Path() + L"\\Pilvandor.exe")
    {
        // The copy sits in a new folder, so it doesn't see the designs that lie beside the built
        // program.
        EXPECT_TRUE(CopyFileW(BuiltProgram(L"Pilvandor.exe").c_str(), exe.c_str(), FALSE));
    }
    std::wstring Designs()
    {
        // Until this is called the copy has no Backgrounds folder, a state one test relies on. The
        // result of the creation is ignored, so a second call just returns the same path.
        std::wstring designs = folder.Path() + L"\\Backgrounds";
        CreateDirectoryW(designs.c_str(), nullptr);
        return designs;
    }
    std::vector<std::string> Run(const std::wstring& arguments, DWORD expectedExit)
    {
        // Adds the -test switch itself, so callers pass only the command. A wrong exit code is
        // recorded but the lines are still returned, and the caller's checks can add detail.
        RunResult run = RunProgram(exe, L"-test " + arguments);
        EXPECT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, expectedExit) << PlvTestSupport::Printable(arguments) << "\n" << run.output;
        return Lines(run.output);
    }

private:
    // Must stay declared before exe: members are initialised in this order, and exe is built from
    // the folder's path.
    TempFolder folder;
    std::wstring exe;
};

class AppearanceCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because only a successful call, S_FALSE included, may be paired with
        // CoUninitialize.
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        // Cleared here as well as in TearDown, so values left by a run that was cut short can't
        // change the results.
        ResetProgramKey();
    }
    void TearDown() override
    {
        ResetProgramKey();
        if (SUCCEEDED(com))
            CoUninitialize();
    }

private:
    // Starts as a failure, so TearDown doesn't uninitialise COM if SetUp never got as far as the
    // call.
    HRESULT com = E_FAIL;
};

TEST_F(AppearanceCommandsTest, SetBackgroundsTakesOnlyWhatTheSettingsWindowSaves)
{
    std::vector<std::string> lines = RunTest(L"appearance set background none", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "set=ok");
    EXPECT_TRUE(HasLine(lines, "background=")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "drawn=none file=")) << Joined(lines);
    // None is saved as an empty string, not as the word and not by deleting the value.
    EXPECT_EQ(ReadSz(L"Background"), L"");

    // Three near misses: a form that bgrect takes but the setting doesn't, a prefix with a capital
    // letter, and a path without "file:". Each must exit with 1 and leave the stored value as it
    // was.
    for (const wchar_t* refused : {L"appearance set background rgb:112233", L"appearance set background Builtin:glass",
                                   L"appearance set background C:\\no\\such.png"}) {
        lines = RunTest(refused, 1);
        EXPECT_EQ(lines, (std::vector<std::string>{
                             "set=refused reason=not none, a shipped builtin:NAME, file:PATH, taskbar or colour:NAME"}))
            << Printable(refused);
        EXPECT_EQ(ReadSz(L"Background"), L"") << Printable(refused);
    }
    // The widgets' background has one more choice, window, so its refusal names a longer list.
    lines = RunTest(L"appearance set widgetsbackground rgb:112233", 1);
    EXPECT_EQ(lines[0], "set=refused reason=not window, none, a shipped builtin:NAME, file:PATH, taskbar or colour:NAME");

    lines = RunTest(L"appearance set widgetsbackground window", 0);
    EXPECT_EQ(lines[0], "set=ok");
    EXPECT_TRUE(HasLine(lines, "widgetsbackground=window widgetsdrawn=window")) << Joined(lines);
    // The taskbar choice is drawn as a plain colour, so the file field stays empty.
    lines = RunTest(L"appearance set background taskbar", 0);
    EXPECT_TRUE(HasLine(lines, "drawn=colour file=")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "followswindows=1 aswindowsdark=1 themedrawn=dark")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "drawable=1")) << Joined(lines);
    lines = RunTest(L"appearance set background file:C:\\not\\there.png", 0); // a picture, even missing
    EXPECT_EQ(ReadSz(L"Background"), L"file:C:\\not\\there.png");
    EXPECT_TRUE(HasLine(lines, "drawable=0")) << Joined(lines); // painted in the plain colour

    // The user's pictures: listed once, removed by their path.
    lines = RunTest(L"appearance add C:\\Pictures\\Beach.jpg", 0);
    EXPECT_EQ(lines[0], "add=ok");
    EXPECT_TRUE(HasLine(lines, "userimages=1")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "userimage=C:\\Pictures\\Beach.jpg found=0")) << Joined(lines);
    // The path is matched without regard to case. Removing it again finds nothing and exits with
    // 1.
    EXPECT_EQ(RunTest(L"appearance remove c:\\pictures\\beach.JPG", 0)[0], "remove=ok");
    EXPECT_EQ(RunTest(L"appearance remove c:\\pictures\\beach.JPG", 1), (std::vector<std::string>{"remove=no"}));
    EXPECT_EQ(RunTest(L"appearance reset", 0)[0], "reset=ok");
    EXPECT_EQ(ReadSz(L"Background"), L"<absent>");
}

TEST_F(AppearanceCommandsTest, UserColoursAreAddedEditedAndRemoved)
{
    EXPECT_EQ(RunTest(L"appearance colour add Green 00ff00", 0), (std::vector<std::string>{"add=1 reason="}));
    // Typed as 00ff00 but stored in capitals, which the comparisons below depend on.
    EXPECT_EQ(UserColourLines(), (std::vector<std::wstring>{L"00FF00\tGreen"}));
    // The same name and colour in another case count as used, so nothing is added.
    EXPECT_EQ(RunTest(L"appearance colour add green 00ff00", 1), (std::vector<std::string>{"add=0 reason=used"}));
    EXPECT_EQ(RunTest(L"appearance colour add Red ff0000", 0), (std::vector<std::string>{"add=1 reason="}));
    // An edit to another colour's name changes nothing.
    EXPECT_EQ(RunTest(L"appearance colour edit Green Red 00ff00", 1), (std::vector<std::string>{"edit=0 reason=used"}));
    EXPECT_EQ(UserColourLines(), (std::vector<std::wstring>{L"00FF00\tGreen", L"FF0000\tRed"}));
    // The background refers to a colour by name, here in a different case from the stored "Green".
    // Renaming the colour must carry this reference along, or the background would point at a name
    // that is gone.
    WriteSz(L"Background", L"colour:green");
    EXPECT_EQ(RunTest(L"appearance colour edit Green Lime 32CD32", 0), (std::vector<std::string>{"edit=1 reason="}));
    // The edited colour keeps its place: Lime stands first, where Green was.
    EXPECT_EQ(UserColourLines(), (std::vector<std::wstring>{L"32CD32\tLime", L"FF0000\tRed"}));
    EXPECT_EQ(ReadSz(L"Background"), L"colour:Lime");
    std::vector<std::string> lines = RunTest(L"appearance colours", 0);
    // One taskbar line, one count line and two colours make four.
    ASSERT_EQ(lines.size(), 4u) << Joined(lines);
    EXPECT_EQ(lines[0].rfind("taskbar rgb=", 0), 0u);
    EXPECT_EQ(lines[1], "usercolours=2");
    EXPECT_EQ(lines[2], "colour rgb=32CD32 name=Lime");
    EXPECT_EQ(RunTest(L"appearance colour remove lime", 0), (std::vector<std::string>{"remove=1 reason="}));
    EXPECT_EQ(RunTest(L"appearance colour remove lime", 1), (std::vector<std::string>{"remove=0 reason="}));
    EXPECT_EQ(ReadSz(L"Background"), L"colour:Lime"); // left as it was: it now draws nothing

    // Each line breaks the form of a command: five hex digits, a missing colour, an unknown verb,
    // a word for a number, a size or name outside the choices, or an argument too many or too few.
    for (const wchar_t* usage : {L"-test appearance colour add X 00FF0",
                                 L"-test appearance colour edit A B", L"-test appearance colour paint A 00FF00",
                                 L"-test appearance set font big", L"-test appearance set icon 28",
                                 L"-test appearance set spacing wide", L"-test appearance set theme blue",
                                 L"-test appearance pixel 1", L"-test appearance pixel a 1",
                                 L"-test appearance fonts 1", L"-test appearance rows 1", L"-test appearance what"}) {
        RunResult run = RunPilvandor(usage);
        EXPECT_TRUE(IsUsage(run)) << Printable(usage) << "\n" << run.output;
    }
    // Red alone is left, so none of the malformed commands touched the list.
    EXPECT_EQ(UserColourLines(), (std::vector<std::wstring>{L"FF0000\tRed"}));
}

TEST_F(AppearanceCommandsTest, FontThemeIconSpacingAndPixel)
{
    // A number that isn't offered is refused with exit code 1, whereas "big" in the test above is
    // no number and gives usage with 2.
    EXPECT_EQ(RunTest(L"appearance set font 15", 1),
              (std::vector<std::string>{"set=refused reason=not default or an offered size"}));
    std::vector<std::string> lines = RunTest(L"appearance set font default", 0);
    EXPECT_EQ(lines[0], "set=ok");
    EXPECT_TRUE(HasLine(lines, "fontsize=0")) << Joined(lines);
    // Names are read in any case and printed in their own spelling. The icon size is left open
    // here, since it has not been set yet.
    lines = RunTest(L"appearance set spacing TIGHT", 0);
    EXPECT_EQ(lines[0].rfind("set=ok icon=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" spacing=Tight rowh="), std::string::npos) << lines[0];
    lines = RunTest(L"appearance set icon 24", 0);
    // Spacing is still Tight from the earlier command, so setting the icon doesn't disturb it.
    EXPECT_EQ(lines[0].rfind("set=ok icon=24 spacing=Tight rowh=", 0), 0u) << lines[0];
    lines = RunTest(L"appearance set theme light", 0);
    EXPECT_TRUE(HasLine(lines, "theme=Light windowsdark=0 drawn=light")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "searchcue=windows colour=-1,-1,-1")) << Joined(lines);
    // Negative coordinates are valid numbers, unlike the letter in "pixel a 1". This far point
    // reads as black and still exits with 0.
    EXPECT_EQ(RunTest(L"appearance pixel -30000 -30000", 0),
              (std::vector<std::string>{"pixel x=-30000 y=-30000 rgb=000000"}));
}

TEST_F(AppearanceCommandsTest, TaskbarColourKeptAndFollowedByAsWindows)
{
    // 1E90FF is 30,144,255 in decimal, the form the rgb field prints below.
    WriteSz(L"TaskbarRgb", L"1E90FF");
    std::vector<std::string> lines = RunTest(L"appearance taskbar", 0);
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    // Wine's taskbar hides itself, so the saved colour stands in; the command writes nothing.
    EXPECT_EQ(lines[0], "taskbarsource=kept taskbarrgb=1E90FF rgb=30,144,255 transparency=1 read=autohide");
    EXPECT_EQ(lines[1].rfind("rect=0,0,0,0 share=0.0% passing=0 ms=", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "kept=1 keptrgb=1E90FF always=1");

    // Theme 2 makes the theme follow Windows. With the taskbar as background, the kept taskbar
    // colour then decides between dark and light.
    DWORD asWindows = 2;
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", asWindows));
    WriteSz(L"Background", L"taskbar");
    struct {
        const wchar_t* kept;
        const char* drawn;
    } cases[] = {{L"101010", "dark"}, {L"EEEEEE", "light"}};
    for (const auto& c : cases) {
        // 101010 is 16 in each channel and must draw dark; EEEEEE is 238 and must draw light. The
        // flag expected in the output is derived from the first letter of the drawn name.
        WriteSz(L"TaskbarRgb", c.kept);
        lines = RunTest(L"appearance", 0);
        EXPECT_TRUE(HasLine(lines, std::string("followswindows=1 aswindowsdark=") + (c.drawn[0] == 'd' ? "1" : "0") +
                                       " themedrawn=" + c.drawn))
            << Joined(lines);
    }
}

TEST_F(AppearanceCommandsTest, BackgroundsChecksTheShippedDesigns)
{
    RunResult run = RunPilvandor(L"-test backgrounds x");
    EXPECT_TRUE(IsUsage(run)) << run.output;

    // The designs the build puts beside the executable: every one readable in both themes.
    std::vector<std::string> shipped = RunTest(L"backgrounds", 0);
    // A heading and a count line surround the designs, so three lines mean at least one design.
    ASSERT_GE(shipped.size(), 3u) << Joined(shipped);
    EXPECT_TRUE(HasLine(shipped, "design name=glass kind=pattern light=96x96 dark=96x96 preview=1")) << Joined(shipped);
    // Equal positions alone would also hold if neither text were found, so the next check rules
    // that out.
    EXPECT_EQ(shipped.back().find(" bad=0 ms="), shipped.back().find(" bad=")) << shipped.back();
    EXPECT_NE(shipped.back().find(" bad=0 ms="), std::string::npos) << shipped.back();

    // With no Backgrounds folder the count is 0 and nothing is bad, yet the exit code is 1:
    // finding no design at all is a failure.
    ExeCopy bare;
    std::vector<std::string> lines = bare.Run(L"backgrounds", 1);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[1].rfind("count=0 bad=0 ms=", 0), 0u) << lines[1];

    ExeCopy fixture;
    std::wstring designs = fixture.Designs();
    // The dots have both themes and pass although their sizes differ, 32x32 and 32x16. The lake
    // has no dark picture, so it alone makes bad=1 and the exit code 1.
    ASSERT_TRUE(WritePicture(designs + L"\\tile_dots_light.png", 32, 32, [](int, int) { return 0x336699u; }));
    ASSERT_TRUE(WritePicture(designs + L"\\tile_dots_dark.png", 32, 16, [](int, int) { return 0x112233u; }));
    ASSERT_TRUE(WritePicture(designs + L"\\scene_lake_light.jpg", 300, 200, [](int, int) { return 0x808080u; }, true));
    lines = fixture.Run(L"backgrounds", 1);
    ASSERT_EQ(lines.size(), 4u) << Joined(lines);
    EXPECT_EQ(lines[1], "design name=dots kind=pattern light=32x32 dark=32x16 preview=1");
    EXPECT_EQ(lines[2], "design name=lake kind=landscape light=300x200 dark=missing preview=1");
    EXPECT_EQ(lines[3].rfind("count=2 bad=1 ms=", 0), 0u) << lines[3];
}

TEST_F(AppearanceCommandsTest, BgRectPaintsWithoutSeams)
{
    ExeCopy fixture;
    std::wstring designs = fixture.Designs();
    // A checkerboard of 8-pixel squares: (0,0) gives 0 and the pale colour, (8,0) gives 1 and the
    // dark one. A plain tile would hide a shifted seam.
    ASSERT_TRUE(WritePicture(designs + L"\\tile_dots_light.png", 64, 64,
                             [](int x, int y) { return (x / 8 + y / 8) % 2 ? 0x336699u : 0xDDEEFFu; }));
    TempFolder pictures;
    std::wstring picture = pictures.Path() + L"\\wide.png";
    // Colour changes from pixel to pixel, by 7 across and 3 down. The highest value is 999 * 7 +
    // 499 * 3 = 8490, so the mask cuts nothing off.
    ASSERT_TRUE(WritePicture(picture, 1000, 500, [](int x, int y) { return static_cast<DWORD>(x * 7 + y * 3) & 0xFFFFFFu; }));

    // The wide picture is scaled to cover 640x720: 720 / 500 = 1.44 gives 1440x720, and (640 -
    // 1440) / 2 = -400 centres it. Its head is null because the path changes with each temporary
    // folder, so that line is built in the loop.
    struct {
        std::wstring choice;
        const char* head;
        const char* placed;
        int endRedo;
    } cases[] = {
        {L"rgb:336699", "choice=rgb:336699 active=1 kind=colour source=0x0", "picture=640x720 at=0,0", 0},
        {L"builtin:dots", "choice=builtin:dots active=1 kind=pattern source=64x64", "picture=64x64 at=0,0", 1},
        {L"file:" + picture, nullptr, "picture=1440x720 at=-400,0", 1},
    };
    for (const auto& c : cases) {
        // Run from the copy, so that builtin:dots is found among the designs written above.
        std::vector<std::string> lines = fixture.Run(L"bgrect 640 720 96 " + c.choice, 0);
        ASSERT_EQ(lines.size(), 6u) << Joined(lines);
        if (c.head)
            EXPECT_EQ(lines[0], c.head);
        else
            EXPECT_EQ(lines[0], "choice=" + Printable(c.choice) + " active=1 kind=image source=1000x500");
        EXPECT_EQ(lines[1], c.placed);
        EXPECT_EQ(lines[2].rfind("programs=", 0), 0u) << lines[2];
        // The one seam figure held to an exact value: no pixel of the view may differ.
        EXPECT_EQ(lines[3].rfind("seam view diff=0 of ", 0), 0u) << lines[3];
        EXPECT_EQ(lines[4].rfind("seam beyond maxstep=", 0), 0u) << lines[4];
        // Timings vary from run to run, so only the start and the end of the resize line are
        // compared. A plain colour expects no redo at the end, a pattern or picture expects one.
        std::string tail = " end_redo=" + std::to_string(c.endRedo) + " then_nothing=1";
        EXPECT_EQ(lines[5].rfind("resize ms_per_step full=", 0), 0u) << lines[5];
        EXPECT_EQ(lines[5].substr(lines[5].size() - tail.size()), tail) << lines[5];
    }

    // Sizes beyond what a window can have are usage, not an allocation of gigabytes.
    for (const wchar_t* usage : {L"-test bgrect 4001 720 96", L"-test bgrect 640 4001 96", L"-test bgrect 640 720 481",
                                 L"-test bgrect 0 720 96", L"-test bgrect 640 720", L"-test bgrect 640 720 96 a b"}) {
        RunResult run = RunPilvandor(usage);
        EXPECT_TRUE(IsUsage(run)) << Printable(usage) << "\n" << run.output;
    }
    // The largest values accepted, each one below a size or DPI refused above.
    std::vector<std::string> lines = RunTest(L"bgrect 4000 4000 480 rgb:102030", 0);
    EXPECT_TRUE(HasLine(lines, "picture=4000x4000 at=0,0")) << Joined(lines);
    // Without a choice, the saved source: on a fresh key the shipped glass, its tile at 144 DPI.
    lines = RunTest(L"bgrect 800 600 144", 0);
    ASSERT_GE(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0], "choice=builtin:glass active=1 kind=pattern source=96x96");
    EXPECT_EQ(lines[1], "picture=144x144 at=0,0");
}

} // namespace
