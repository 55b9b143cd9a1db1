/*
 * Runs the built program with its -test pin, lefttop and picker commands and compares the printed
 * lines and exit codes with fixed text. What one run saves in the registry is there for the next,
 * so runs within a test build on each other and their order matters. The fixture resets that state
 * before each test. Accepted commands end with 0, while malformed ones end with 2 and print the
 * usage text.
 */
#include "base/Places.h"

#include "Support.h"

#include <gtest/gtest.h>

using namespace PlvTestSupport;

namespace {

class WindowCommands : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
};

// Steps share saved state, so the expected line of one can depend on those before it.
struct Step {
    const wchar_t* arguments;
    // The mode comes back in lower case, but the action word is echoed as typed: "FLOAT Reset"
    // gives "Reset=ok float".
    const char* line;
    DWORD exitCode;
};

// Each step writes (or not) and reads back through the same flags the window uses.
TEST_F(WindowCommands, PinWritesAndReadsBackTheChoicesOfEachMode)
{
    const Step steps[] = {
        {L"-test pin float off", "off=ok float pin=0 saved=1", 0},
        {L"-test pin menu on", "on=ok menu pin=1 saved=1", 0},
        {L"-test pin FLOAT Reset", "Reset=ok float pin=1 saved=0", 0}, // absent: a floating window stays open
        {L"-test pin float reset", "reset=ok float pin=1 saved=0", 0},  // already absent
        {L"-test pin menu reset", "reset=ok menu pin=0 saved=0", 0},    // absent: the menu hides
        {L"-test pin menu ontop on", "ontop=ok menu ontop=1", 0},
        {L"-test pin float ontop off", "ontop=ok float ontop=0", 0},
        {L"-test pin menu ontop off", "ontop=ok menu ontop=0", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.line);
        RunResult run = RunPilvandor(step.arguments);
        EXPECT_EQ(run.exitCode, step.exitCode);
        std::vector<std::string> lines = Lines(run.output);
        // Stops the test here, because lines[0] below must exist.
        ASSERT_EQ(lines.size(), 1u) << run.output;
        EXPECT_EQ(lines[0], step.line);
    }
}

TEST_F(WindowCommands, PinRefusesOtherFormsWithTheUsage)
{
    for (const wchar_t* arguments :
         {L"-test pin", L"-test pin float", L"-test pin menu ontop maybe", L"-test pin menu ontop", L"-test pin window on",
          L"-test pin float maybe", L"-test pin float on extra", L"-test pin menu ontop on extra",
          L"-test pin float pin on"}) {
        SCOPED_TRACE(testing::Message() << "case " << arguments);
        RunResult run = RunPilvandor(arguments);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(run.output.find("usage: Pilvandor.exe -test"), std::string::npos) << run.output;
    }
    // Nothing was written.
    RunResult run = RunPilvandor(L"-test pin menu reset");
    EXPECT_EQ(Lines(run.output)[0], "reset=ok menu pin=0 saved=0");
}

// A wrong exit code is recorded but does not stop the caller, so callers check the number of lines
// before indexing them.
std::vector<std::string> LeftTop(const wchar_t* arguments, DWORD expectedExit = 0)
{
    RunResult run = RunPilvandor(arguments);
    EXPECT_EQ(run.exitCode, expectedExit) << run.output;
    return Lines(run.output);
}

TEST_F(WindowCommands, LeftTopShowsTheDrawnPictureAndTheFlagsOfBothModes)
{
    std::vector<std::string> lines = LeftTop(L"-test lefttop");
    ASSERT_EQ(lines.size(), 19u) << testing::PrintToString(lines);
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(lines[0].rfind("name=", 0), 0u);
    EXPECT_GT(lines[0].size(), 5u); // Windows always has a name for the account
    // Wine keeps no account pictures and no default ones: the disc is drawn instead.
    EXPECT_EQ(lines[1], "picture_px=40 picture_from=none picture=");
    // An opaque centre and a clear corner are what a disc leaves in a square bitmap.
    EXPECT_EQ(lines[2], "picture_bitmap=40x40 centre_alpha=255 corner_alpha=0");
    EXPECT_EQ(lines[3], "float pin=1 saved=0 ontop=0");
    EXPECT_EQ(lines[4], "menu pin=0 saved=0 ontop=0");
    EXPECT_EQ(lines[5], "size=640x720 dpi=96");
    EXPECT_EQ(lines[6].rfind("left=10,10,", 0), 0u);
    EXPECT_EQ(lines[8].rfind("picture=", 0), 0u);
    EXPECT_NE(lines[8].find("size=40x40"), std::string::npos);
    EXPECT_EQ(lines[18].rfind("leftpx=", 0), 0u);
    // The same rectangles as the layout of that size prints.
    RunResult layout = RunPilvandor(L"-test layout 640 720");
    // The added line break makes a match run to the end of the line: "left=10,10,4" alone would
    // also be found inside "left=10,10,40".
    for (size_t i = 6; i < lines.size(); i++)
        EXPECT_NE(layout.output.find(lines[i] + "\r\n"), std::string::npos) << lines[i];

    ASSERT_EQ(RunPilvandor(L"-test pin float off").exitCode, 0u);
    ASSERT_EQ(RunPilvandor(L"-test pin menu ontop on").exitCode, 0u);
    lines = LeftTop(L"-test lefttop 800 600 144");
    ASSERT_EQ(lines.size(), 19u);
    // The 40 pixels at 96 dpi grow with the dpi: 40 * 144 / 96 = 60. The window size given is not
    // scaled.
    EXPECT_EQ(lines[1], "picture_px=60 picture_from=none picture=");
    EXPECT_EQ(lines[2], "picture_bitmap=60x60 centre_alpha=255 corner_alpha=0");
    EXPECT_EQ(lines[3], "float pin=0 saved=1 ontop=0");
    // "saved" speaks of the pin value alone, so it stays 0 although ontop was written.
    EXPECT_EQ(lines[4], "menu pin=0 saved=0 ontop=1");
    EXPECT_EQ(lines[5], "size=800x600 dpi=144");
}

TEST_F(WindowCommands, LeftTopRefusesOtherFormsWithTheUsage)
{
    // In turn: a width without a height, a zero width, a negative height, a zero dpi, one argument
    // too many, and words for numbers.
    for (const wchar_t* arguments : {L"-test lefttop 640", L"-test lefttop 0 720", L"-test lefttop 640 -1",
                                     L"-test lefttop 640 720 0", L"-test lefttop 640 720 96 1", L"-test lefttop a b"}) {
        SCOPED_TRACE(testing::Message() << "case " << arguments);
        RunResult run = RunPilvandor(arguments);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_NE(run.output.find("usage: Pilvandor.exe -test"), std::string::npos);
    }
}

// The saved place of a picker is read on the current screen layout; its folder on every layout.
TEST_F(WindowCommands, PickerShowsTheSavedPlaceAndFolder)
{
    RunResult run = RunPilvandor(L"-test picker SettingsExport");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "picker=SettingsExport placed=0\r\nfolder=\r\n");

    std::wstring place = PlvPlaces::PlacesKey(L"Software\\TAVIK\\Pilvandor\\Pickers\\SettingsExport");
    auto put = [&](const wchar_t* name, DWORD value) {
        // ASSERT leaves only this lambda, so after a failed write the test goes on with the
        // failure recorded.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, place.c_str(), name, REG_DWORD, &value, 4), ERROR_SUCCESS);
    };
    // Stored as the unsigned 4294967256 and expected back as -40, since a place may lie left of
    // the main screen.
    put(L"X", static_cast<DWORD>(-40));
    put(L"Y", 30);
    put(L"W", 640);
    put(L"H", 480);
    const wchar_t folder[] = L"C:\\users\\Stor\u00e9";
    // The folder goes in the picker's own key, not the one from PlacesKey. The size is in bytes
    // with the terminator: 15 characters, 30 bytes.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Pickers\\SettingsExport", L"Folder",
                              REG_SZ, folder, sizeof(folder)),
              ERROR_SUCCESS);
    run = RunPilvandor(L"-test picker settingsexport");
    EXPECT_EQ(run.exitCode, 0u);
    // Registry key names ignore case, so the lower-case name finds the same values. The accented
    // letter is printed as "?".
    EXPECT_EQ(run.output, "picker=settingsexport placed=1\r\nrect=-40,30,640,480\r\nfolder=C:\\users\\Stor?\r\n");

    // A zero width alone makes the place count as not saved and drops the rect line, while the
    // folder is still shown.
    put(L"W", 0);
    run = RunPilvandor(L"-test picker SettingsExport");
    EXPECT_EQ(run.output, "picker=SettingsExport placed=0\r\nfolder=C:\\users\\Stor?\r\n");

    // Only exactly one name: other counts end in the usage text.
    std::string usage = ReadFileBytes(SourcePath("tests/data/usage.txt"));
    for (const wchar_t* wrong : {L"-test picker", L"-test picker A B"}) {
        run = RunPilvandor(wrong);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output, usage);
    }
}

} // namespace
