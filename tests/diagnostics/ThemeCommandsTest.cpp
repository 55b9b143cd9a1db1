/*
 * Runs the built program with "-test palette" and "-test kbd" commands and compares the exit code
 * and printed text with fixed expectations. The palette tests first put a saved theme, a
 * background or Windows' own theme values into the registry, then start the program, which reads
 * them in its own process. The keyboard tests need no such state: zones, grid sizes and keys come
 * in as arguments. Registry state is shared between the tests, so the fixture clears it before a
 * test and removes the Windows theme values again afterwards.
 */
#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

const wchar_t* const Personalize = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Compared as text, so the order of the lines and the CR LF ends count as much as the colours.
const char DarkColours[] = "frameouter=55,55,55\r\n"
                           "line=40,100,180\r\n"
                           "ink=220,220,220\r\n"
                           "greyink=110,110,110\r\n"
                           "hotfill=33,54,82\r\n"
                           "btnhotfill=55,55,55\r\n"
                           "opentint=31,42,57\r\n"
                           "tabfill=45,45,45\r\n"
                           "markdot=120,130,145\r\n"
                           "grip=130,130,130\r\n"
                           "handledot=220,220,220\r\n"
                           "defaultarrow=90,150,240\r\n";

const char LightColours[] = "frameouter=225,235,245\r\n"
                            "line=0,120,215\r\n"
                            "ink=30,30,30\r\n"
                            "greyink=150,150,150\r\n"
                            "hotfill=204,232,255\r\n"
                            "btnhotfill=225,235,245\r\n"
                            "opentint=232,242,252\r\n"
                            "tabfill=255,255,255\r\n"
                            "markdot=130,140,155\r\n"
                            "grip=140,130,100\r\n"
                            "handledot=255,255,255\r\n"
                            "defaultarrow=0,120,215\r\n";

// The complete output when no picture is drawn (active=0): choice line, a fixed mean, then the
// colour table. The choice may be empty, as for a background saved as an empty string.
std::string Dark(const std::string& choice)
{
    return "choice=" + choice + " active=0 darkpicture=1 theme=dark file=\r\nmean=30,30,30\r\n" + DarkColours;
}

std::string Light(const std::string& choice)
{
    return "choice=" + choice + " active=0 darkpicture=0 theme=light file=\r\nmean=255,251,240\r\n" + LightColours;
}

// The check is an EXPECT because gtest's ASSERT macros need a function returning void. A missing
// fixture is reported here, so that an empty text is not mistaken for the expected usage.
std::string UsageText()
{
    std::string usage = ReadFileBytes(SourcePath("tests/data/usage.txt"));
    EXPECT_FALSE(usage.empty()) << "the usage fixture is missing";
    return usage;
}

// An ASSERT in a helper leaves the helper, not the calling test: after a failed write the test
// runs on and its later comparisons may fail too.
void WriteDword(const wchar_t* key, const wchar_t* name, DWORD value)
{
    ASSERT_TRUE(PlvSettings::WriteDword(key, name, value));
}

// The registry wants the size in bytes with the closing null: "rgb:102030" is 10 characters, so
// (10 + 1) * 2 = 22 bytes, and an empty text still stores 2.
void WriteSz(const wchar_t* key, const wchar_t* name, const wchar_t* text)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, text,
                              static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

class ThemeCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        ForgetWindowsTheme();
    }
    void TearDown() override { ForgetWindowsTheme(); }
    // The results are ignored because a value that is not there is the usual case. Without this a
    // value left by one test would decide the theme in the next.
    static void ForgetWindowsTheme()
    {
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Personalize, L"AppsUseLightTheme");
        RegDeleteKeyValueW(HKEY_CURRENT_USER, Personalize, L"SystemUsesLightTheme");
    }
    // Compares the whole output, so one extra line fails. The output is added to an exit code
    // failure to show what the program said instead.
    void Expect(const wchar_t* arguments, DWORD exitCode, const std::string& output)
    {
        RunResult run = RunPilvandor(arguments);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, exitCode) << run.output;
        EXPECT_EQ(run.output, output);
    }
    // A drawn colour: its own palette begins with the choice line and the colour as the mean.
    void ExpectDrawn(const wchar_t* arguments, const std::string& head)
    {
        RunResult run = RunPilvandor(arguments);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        // Taking the start from position 0 cannot throw: an output shorter than the head is
        // returned whole and simply fails the comparison.
        EXPECT_EQ(run.output.substr(0, head.size()), head);
    }
};

TEST_F(ThemeCommandsTest, PaletteOfTheSavedOrGivenChoiceAndTheme)
{
    // Fresh key: the saved theme is Dark and the window source the shipped glass, drawn dark.
    ExpectDrawn(L"-test palette", "choice=builtin:glass active=1 darkpicture=1 theme=dark file=");
    Expect(L"-test palette none dark", 0, Dark("none"));
    // Command and theme words are taken in any case, and the hex pairs come back as decimal means:
    // 80 is 128.
    ExpectDrawn(L"-test PALETTE rgb:808080 LIGHT",
                "choice=rgb:808080 active=1 darkpicture=0 theme=light file=\r\nmean=128,128,128\r\n");
    ExpectDrawn(L"-test palette rgb:336699", "choice=rgb:336699 active=1 darkpicture=1 theme=dark file=\r\n"
                                             "mean=51,102,153\r\n");
    // Wine's taskbar hides itself and Wine reports an old build: the dark fallback.
    ExpectDrawn(L"-test palette taskbar", "choice=taskbar active=1 darkpicture=1 theme=dark file=\r\nmean=16,16,16\r\n");

    WriteDword(PlvSettings::AppearanceKey, L"Theme", 0);
    WriteSz(PlvSettings::AppearanceKey, L"Background", L"rgb:102030");
    // The theme is light while darkpicture stays 1: that flag follows the picture, whose mean
    // 16,32,48 is dark, and not the theme.
    ExpectDrawn(L"-test palette", "choice=rgb:102030 active=1 darkpicture=1 theme=light file=\r\nmean=16,32,48\r\n");
    Expect(L"-test palette none", 0, Light("none"));
    Expect(L"-test palette none dark", 0, Dark("none"));
    // Nothing is written: the saved theme is still Light.
    DWORD theme = 9;
    // The start value 9 is no theme used here, so the 0 must come from the registry.
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::AppearanceKey, L"Theme", theme));
    EXPECT_EQ(theme, 0u);
}

TEST_F(ThemeCommandsTest, PaletteAsWindowsFollowsWindowsThemeValues)
{
    // Theme 2 is As Windows; the test above uses 0 for Light.
    WriteDword(PlvSettings::AppearanceKey, L"Theme", 2);
    // A background that does not follow the taskbar: the apps' theme value decides.
    WriteSz(PlvSettings::AppearanceKey, L"Background", L"");
    Expect(L"-test palette", 0, Light("")); // no AppsUseLightTheme: light
    WriteDword(Personalize, L"AppsUseLightTheme", 0);
    Expect(L"-test palette", 0, Dark(""));
    WriteDword(Personalize, L"AppsUseLightTheme", 1);
    // The two Windows values now disagree, which shows that the system one has no say here.
    WriteDword(Personalize, L"SystemUsesLightTheme", 0);
    Expect(L"-test palette", 0, Light(""));
    // The light/dark word overrides the saved As Windows.
    Expect(L"-test palette none dark", 0, Dark("none"));
}

TEST_F(ThemeCommandsTest, PaletteUsage)
{
    const std::string usage = UsageText();
    // One word too many, an unknown theme word, a theme given as a number, and far too many words:
    // each ends with exit code 2 and the usage text alone.
    for (const wchar_t* arguments : {L"-test palette none dark extra", L"-test palette none grey",
                                     L"-test palette none 1", L"-test palette a b c d"})
        Expect(arguments, 2, usage);
}

TEST_F(ThemeCommandsTest, KbdListsZonesAndWalksTheRing)
{
    Expect(L"-test kbd", 0,
           "zone0=search\r\nzone1=mode\r\nzone2=top\r\nzone3=left\r\nzone4=programs\r\nzone5=recent\r\n"
           "zone6=widgets\r\nzone7=tabs\r\nzone8=footer\r\n");
    // The word after next or prev is the start zone, and the words after it are zones to pass
    // over. From left with programs to footer absent, the walk runs off the end and wraps round to
    // search.
    struct {
        const wchar_t* arguments;
        const char* output;
    } cases[] = {
        {L"-test kbd next search mode", "from=search next=top\r\n"},
        {L"-test kbd prev search", "from=search prev=footer\r\n"},
        {L"-test kbd next search", "from=search next=mode\r\n"},
        {L"-test kbd NEXT Programs recent widgets", "from=programs next=tabs\r\n"},
        {L"-test kbd next left programs recent widgets tabs footer", "from=left next=search\r\n"},
        {L"-test kbd prev tabs widgets recent programs left top mode", "from=tabs prev=search\r\n"},
        {L"-test kbd next footer", "from=footer next=search\r\n"},
        // The start zone may itself be marked absent; search is never absent.
        {L"-test kbd prev mode mode search", "from=mode prev=search\r\n"},
    };
    for (const auto& c : cases)
        Expect(c.arguments, 0, c.output);
}

TEST_F(ThemeCommandsTest, KbdMovesThroughTheGrid)
{
    // The numbers are item count, rows in a column, page step and start index; each key then moves
    // on from the last result. Items run down the columns, so right adds the row count: 6 + 4 = 10
    // is held at the last index, 9. With a page of 8, 5 goes to 9 and back to 1. A start beyond
    // the end counts as 0, so 15 up gives 0, and an empty grid gives -1.
    struct {
        const wchar_t* arguments;
        const char* output;
    } cases[] = {
        {L"-test kbd move 10 4 4 9 right", "from=9 key=right to=9\r\n"},
        {L"-test kbd move 10 4 4 6 right", "from=6 key=right to=9\r\n"},
        {L"-test kbd move 10 4 4 2 right left left down",
         "from=2 key=right to=6\r\nfrom=6 key=left to=2\r\nfrom=2 key=left to=2\r\nfrom=2 key=down to=3\r\n"},
        {L"-test kbd move 10 4 8 5 pagedown pageup", "from=5 key=pagedown to=9\r\nfrom=9 key=pageup to=1\r\n"},
        {L"-test kbd move 10 4 4 3 end home up", "from=3 key=end to=9\r\nfrom=9 key=home to=0\r\nfrom=0 key=up to=0\r\n"},
        {L"-test kbd move 0 4 4 0 down right", "from=0 key=down to=-1\r\nfrom=-1 key=right to=-1\r\n"},
        {L"-test kbd move 10 4 4 15 up", "from=15 key=up to=0\r\n"},
        {L"-test kbd move 10 4 4 -1 End", "from=-1 key=end to=9\r\n"},
        // The numbers are read leniently: leading digits count, anything else is 0.
        {L"-test kbd move 10abc 4x 4 5 right", "from=5 key=right to=9\r\n"},
        {L"-test kbd move ten 4 4 5 down", "from=5 key=down to=-1\r\n"},
        {L"-test kbd move 10 four 4 5 down", "from=5 key=down to=6\r\n"},
        {L"-test kbd move 10 4 4 +3 down", "from=3 key=down to=4\r\n"},
        {L"-test kbd move 10 4 4 99999999999 down", "from=2147483647 key=down to=1\r\n"},
    };
    for (const auto& c : cases)
        Expect(c.arguments, 0, c.output);
}

TEST_F(ThemeCommandsTest, KbdUsage)
{
    const std::string usage = UsageText();
    // Moves are printed as the keys are read, so the valid "up" has its line before the bad key
    // brings the usage text. With the bad key first, as in the last case below, no move is
    // printed.
    Expect(L"-test kbd move 10 4 4 1 up sideways", 2, "from=1 key=up to=0\r\n" + usage);
    for (const wchar_t* arguments :
         {L"-test kbd move 10 4 4 1", L"-test kbd move", L"-test kbd next", L"-test kbd prev",
          L"-test kbd next nowhere", L"-test kbd next search nowhere", L"-test kbd sideways",
          L"-test kbd move 10 4 4 1 sideways up"})
        Expect(arguments, 2, usage);
}

} // namespace
