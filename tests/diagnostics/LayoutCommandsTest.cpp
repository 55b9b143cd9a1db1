/*
 * Checks the window geometry that the program prints for a given size, without a window of the
 * test's own. The layout command is the reference: its rectangles are parsed into a map, their
 * centres are fed to the hit command, and the splitter results are compared with the widths and
 * bars it printed. Wrong or oversized arguments must end in the usage text and exit code 2. The
 * program's key is reset before each test, because the expected numbers hold for default settings.
 */
#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace PlvTestSupport;

namespace {

class LayoutCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
};

// Widens the text character by character, which is right for plain ASCII arguments only.
RunResult Pilvandor(const std::string& arguments)
{
    return RunPilvandor(L"-test " + std::wstring(arguments.begin(), arguments.end()));
}

// The rectangle lines of an output by label, as left, top, right, bottom.
std::map<std::string, RECT> Rects(const std::string& output)
{
    std::map<std::string, RECT> rects;
    for (const std::string& line : Lines(output)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        RECT r = {};
        long w = 0, h = 0;
        // All six numbers must be read for a line to count as a rectangle. "recentpx=0" yields one
        // number and is skipped, while "inner=10,10,790,590 size=780x580" yields six. w and h are
        // not kept; they only prove that the size part is there.
        if (sscanf(line.c_str() + equals + 1, "%ld,%ld,%ld,%ld size=%ldx%ld", &r.left, &r.top, &r.right, &r.bottom,
                   &w, &h) == 6)
            rects[line.substr(0, equals)] = r;
    }
    return rects;
}

// rest carries the optional dpi and widths and has to begin with a space, as it is joined straight
// onto y. The output is returned whole, so callers compare it with its line end included.
std::string Zone(const std::string& size, long x, long y, const std::string& rest = "")
{
    RunResult run = Pilvandor("hit " + size + " " + std::to_string(x) + " " + std::to_string(y) + rest);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    return run.output;
}

TEST_F(LayoutCommands, DefaultArgumentsPrintTheSameLayout)
{
    RunResult plain = Pilvandor("layout 800 600");
    ASSERT_TRUE(plain.started);
    ASSERT_EQ(plain.exitCode, 0u) << plain.output;
    // Together these runs pin the defaults: the dpi is 96, and -1 for the left width or the bottom
    // height means that none was given.
    EXPECT_EQ(Pilvandor("layout 800 600 96").output, plain.output);
    EXPECT_EQ(Pilvandor("layout 800 600 96 -1 -1").output, plain.output);
    // The bottom panel's height follows its content: a bottom argument is read and left unused.
    EXPECT_EQ(Pilvandor("layout 800 600 96 -1 250").output, plain.output);

    std::vector<std::string> lines = Lines(plain.output);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "size=800x600 dpi=96");
    // The margin is 10 on each side, so 800 - 2 * 10 = 780 and 600 - 2 * 10 = 580.
    EXPECT_EQ(lines[1], "inner=10,10,790,590 size=780x580");
    EXPECT_EQ(lines[3], "recentpx=0"); // no recent column on a fresh key
    // Every label, in the printed order.
    const char* const labels[] = {"inner=", "left=", "recentpx=", "barv=", "barvhit=", "splithandle1=",
                                  "splithandle2=", "splithandle3=", "righttop=", "barh=", "rightbottom=", "file=",
                                  "settings=", "help=", "picture=", "name=", "newleft=", "lock=", "powertop=",
                                  "pinbox=", "pinsquare=", "ontopbox=", "ontopsquare=", "programs=", "tabs=",
                                  "tabrows=1 tabcount=0", "tabplus=", "poscount=", "pos0=", "pos0tab=0", "barf=",
                                  "footer=", "search=", "searchgrow=", "pins=0 pinglyph=18", "found=", "leftpx=",
                                  "bottompx=", "markdot=2 markstep=4", "tritopleft=10,10,26,26 size=16x16",
                                  "tritopright=774,10,790,26 size=16x16", "programs_cutouts=1",
                                  "programs_cut1=774,10,790,26 size=16x16", "handletop1=", "handleright1=",
                                  "handletop2=", "handleright2=", "handletop3=", "handleright3="};
    // The position only moves forward, so a label printed too early is not found again and the
    // search runs to the end. Lines between two labels are allowed. The equals sign in a label
    // keeps "barv=" from matching the barvhit line.
    size_t at = 0;
    for (const char* label : labels) {
        while (at < lines.size() && lines[at].rfind(label, 0) != 0)
            at++;
        EXPECT_LT(at, lines.size()) << "missing or out of order: " << label << "\n" << plain.output;
    }
    EXPECT_EQ(lines.back(), "handleright3=796,439,798,461 size=2x22");
}

TEST_F(LayoutCommands, WrongArgumentsAreUsage)
{
    // A left width without a bottom height is refused, as are zero or negative sizes, a zero dpi,
    // a missing or extra argument, a number with letters after it such as 800x, and a bar other
    // than V or H.
    const char* const cases[] = {
        "layout 800 600 96 200", "layout 800", "layout 0 600", "layout 800 -600", "layout 800 600 0",
        "layout 800 600 96 -1 -1 7", "layout 800x 600", "hit 800 600 5 5 96 200", "hit 0 600 5 5", "hit 800 600 5",
        "hit 800 600 5 y", "split V 10 800", "split X 10 800 600", "split V ten 800 600", "split H 10 800 600 96 -1",
    };
    for (const char* arguments : cases) {
        RunResult run = Pilvandor(arguments);
        EXPECT_EQ(run.exitCode, 2u) << arguments;
        EXPECT_EQ(Lines(run.output).at(0).rfind("usage: Pilvandor.exe -test", 0), 0u) << arguments << "\n" << run.output;
    }
}

// A width or height past the largest window is wrong usage, for every command that lays out a
// window of a given size, and the run ends at once instead of laying it out. 32767 is the largest
// side still laid out.
TEST_F(LayoutCommands, SizesPastTheLargestWindowAreUsage)
{
    // 32768 is one past the limit. 2147483648 no longer fits a signed 32-bit number, and
    // 4294967296 would become 0 if it were cut to 32 bits, so these also catch a check made after
    // a narrowing conversion. Width and height are tried separately, since each needs its own
    // check.
    const char* const cases[] = {
        "layout 2147483648 600",
        "layout 800 2147483648",
        "layout 2147483647 600 96",
        "layout 32768 600",
        "hit 2147483648 600 10 10",
        "hit 800 4294967296 10 10",
        "split V 10 2147483648 600",
        "split H 10 800 2147483648",
        "vscroll 2147483648 600",
        "vscroll 800 2147483648",
        "tabs strip 2147483648 600 96 A B",
        "tabs strip 800 2147483648 96 A B",
        "tabs dropat 2147483648 600 96 10 10 A B",
        "tabs dropat 800 2147483648 96 10 10 A B",
        "lefttop 2147483648 600",
        "lefttop 800 99999999999",
        "fitsize 2147483648 600",
        "fitsize 800 2147483648",
        "widgets layout 2147483648 600",
        "widgets layout 800 2147483648 96",
    };
    // A few runs at a time: the cases are independent, and one after the other they would cost
    // the suite a start of the program each.
    const size_t batch = 5;
    // The 20 cases make four rounds of five. std::min keeps the last round inside the array when
    // the number of cases is not a multiple of the batch.
    for (size_t first = 0; first < std::size(cases); first += batch) {
        std::vector<std::pair<const char*, Task<RunResult>>> runs;
        for (size_t i = first; i < std::min(first + batch, std::size(cases)); i++) {
            // The lambda takes its own copy of this string, because the task may still be running
            // when this pass of the loop has ended.
            std::wstring arguments = L"-test " + std::wstring(cases[i], cases[i] + strlen(cases[i]));
            // Far longer than a start of the program takes, far shorter than laying out such a window.
            runs.emplace_back(cases[i], RunAsTask([arguments] { return RunPilvandor(arguments, 15000); }));
        }
        for (auto& [arguments, done] : runs) {
            // get waits for the run, so a whole batch has finished before the next one is started.
            RunResult run = done.get();
            ASSERT_TRUE(run.started) << arguments;
            EXPECT_FALSE(run.timedOut) << arguments;
            EXPECT_EQ(run.exitCode, 2u) << arguments;
            std::vector<std::string> lines = Lines(run.output);
            EXPECT_TRUE(!lines.empty() && lines[0].rfind("usage: Pilvandor.exe -test", 0) == 0)
                << arguments << "\n" << run.output;
        }
    }
    RunResult largest = Pilvandor("layout 32767 32767");
    EXPECT_EQ(largest.exitCode, 0u) << largest.output;
    // 32767 less the margin of 10 on each side gives 32747.
    EXPECT_TRUE(HasLine(Lines(largest.output), "inner=10,10,32757,32757 size=32747x32747")) << largest.output;
}

TEST_F(LayoutCommands, HitAtTheCentreOfEachPrintedRectangle)
{
    const std::string size = "900 700";
    std::map<std::string, RECT> rects = Rects(Pilvandor("layout " + size).output);
    // Pairs a label of the layout with the zone expected at its centre. Several labels share a
    // zone: a box and its square act as one, and barv lies within the wider barvhit.
    const std::pair<const char*, const char*> cases[] = {
        {"file", "file"},         {"settings", "settings"}, {"help", "help"},        {"newleft", "newleft"},
        {"lock", "lock"},         {"powertop", "powertop"}, {"pinbox", "pin"},       {"pinsquare", "pin"},
        {"ontopbox", "ontop"},    {"ontopsquare", "ontop"}, {"barvhit", "splitv"},   {"barv", "splitv"},
        {"tabplus", "tabplus"},   {"picture", "?"},         {"programs", "move"},    {"found", "move"},
        {"search", "move"},       {"barf", "move"},         {"pos0", "move"},
    };
    for (const auto& [label, zone] : cases) {
        // Checked first because rects[label] would otherwise add an empty rectangle, and the test
        // would go on to probe 0,0.
        ASSERT_TRUE(rects.count(label)) << label;
        const RECT& r = rects[label];
        EXPECT_EQ(Zone(size, (r.left + r.right) / 2, (r.top + r.bottom) / 2), "zone=" + std::string(zone) + "\r\n")
            << label;
    }
    // The window is 900 by 700, so 899 and 699 are its last pixels. A point near two edges is a
    // corner, a point near one edge is that side, and a point outside at -40,-40 still counts as
    // the top left corner.
    const std::tuple<long, long, const char*> frame[] = {
        {3, 3, "tl"}, {896, 2, "tr"}, {1, 699, "bl"}, {899, 699, "br"}, {-40, -40, "tl"},
        {2, 350, "l"}, {897, 350, "r"}, {450, 1, "t"}, {450, 698, "b"},
    };
    for (const auto& [x, y, zone] : frame)
        EXPECT_EQ(Zone(size, x, y), "zone=" + std::string(zone) + "\r\n") << x << "," << y;
}

TEST_F(LayoutCommands, HitTakesTheDpiAndTheLeftWidth)
{
    std::map<std::string, RECT> rects = Rects(Pilvandor("layout 1000 800 144 400 -1").output);
    // The reference stays good through the later rects["left"] lookups, since std::map does not
    // move its entries when one is added.
    const RECT& bar = rects["barvhit"];
    // A left width passed as an argument is in real pixels: at 144 dpi it stays 400 and is not
    // scaled to 600.
    EXPECT_EQ(rects["left"].right - rects["left"].left, 400);
    EXPECT_EQ(Zone("1000 800", (bar.left + bar.right) / 2, 300, " 144 400 -1"), "zone=splitv\r\n");
    // Without the left width the splitter is somewhere else, so the same point is no longer on it.
    EXPECT_EQ(Zone("1000 800", (bar.left + bar.right) / 2, 300, " 144"), "zone=move\r\n");
}

TEST_F(LayoutCommands, SplitMovesTheLeftSplitterWithinItsBounds)
{
    std::map<std::string, RECT> rects = Rects(Pilvandor("layout 1000 700").output);
    // The default left width is also the smallest one, as the drag far to the left below shows.
    const long least = rects["left"].right - rects["left"].left;

    RunResult right = Pilvandor("split V 120 1000 700");
    ASSERT_EQ(right.exitCode, 0u);
    std::vector<std::string> lines = Lines(right.output);
    ASSERT_EQ(lines.size(), 4u) << right.output;
    EXPECT_EQ(lines[0], "bar=V d=120");
    EXPECT_EQ(lines[1].rfind("start leftpx=" + std::to_string(least) + " bottompx=", 0), 0u) << lines[1];
    // The search for the space starts at 7, just past "result ", so the cut falls right after the
    // leftpx number. The whole number is compared that way, and 1200 cannot pass for 120.
    EXPECT_EQ(lines[2].substr(0, lines[2].find(' ', 7)), "result leftpx=" + std::to_string(least + 120));
    // The bar starts where the left part ends: the margin of 10, the least width and the 120
    // dragged. It is 3 wide.
    const long barLeft = 10 + least + 120;
    EXPECT_EQ(lines[3].rfind("resultbar=" + std::to_string(barLeft) + ",10," + std::to_string(barLeft + 3) + ",", 0),
              0u)
        << lines[3];

    // A drag far to the left stops at the least width; far to the right leaves the middle m(80).
    std::vector<std::string> back = Lines(Pilvandor("split v -5000 1000 700").output);
    // d= repeats the distance asked for; only the result is held to the bounds. The lower-case v
    // is accepted and printed as V.
    EXPECT_EQ(back[0], "bar=V d=-5000");
    EXPECT_EQ(back[2].rfind("result leftpx=" + std::to_string(least) + " ", 0), 0u) << back[2];
    std::vector<std::string> wide = Lines(Pilvandor("split V 5000 1000 700 96 -1 -1").output);
    // The inner width is 1000 - 20 = 980, so the widest left part is 980 - 4 - 80 - 3 = 893.
    EXPECT_EQ(wide[2].rfind("result leftpx=" + std::to_string(980 - 4 - 80 - 3) + " ", 0), 0u) << wide[2];

    // From a dragged start the drag adds to it.
    std::vector<std::string> from = Lines(Pilvandor("split V -50 1000 700 96 500 -1").output);
    EXPECT_EQ(from[1].rfind("start leftpx=500 ", 0), 0u) << from[1];
    EXPECT_EQ(from[2].rfind("result leftpx=450 ", 0), 0u) << from[2];
}

TEST_F(LayoutCommands, SplitHLeavesTheBottomAsItIs)
{
    RunResult run = Pilvandor("split h 10 800 600");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "bar=H d=10");
    // The lines differ in their first word, start or result. Everything from the first space on
    // must be equal, so neither the left width nor the bottom height has changed.
    EXPECT_EQ(lines[1].substr(lines[1].find(' ')), lines[2].substr(lines[2].find(' ')));
    std::map<std::string, RECT> rects = Rects(Pilvandor("layout 800 600").output);
    // The expected bar is taken from a layout of the same size, so the split command must leave it
    // where the layout puts it.
    const RECT& barh = rects["barh"];
    char expected[96];
    snprintf(expected, sizeof expected, "resultbar=%ld,%ld,%ld,%ld size=%ldx%ld", barh.left, barh.top, barh.right,
             barh.bottom, barh.right - barh.left, barh.bottom - barh.top);
    EXPECT_EQ(lines[3], expected);
}

} // namespace
