/*
 * Runs the program with "-test widgets ..." arguments and compares the printed lines and the exit
 * code with what the stored settings should give. The widgets live in the registry under the
 * current user, so each command in a test builds on the ones before it, and ids such as w1 and w2
 * depend on the order of the adds. The fixture clears the program's key around every test to keep
 * them independent. Some tests prepare raw registry values, cache files, calendar files or a
 * loopback server first, and a few call the program's functions directly.
 */
#include "diagnostics/WidgetsCommands.h"
#include "panels/Recent.h"
#include "webdata/CacheFiles.h"
#include "webdata/Weather.h"

#include "Loopback.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Holds the values List and NextId. The settings of a widget are in a subkey named by its id, such
// as \w1.
const wchar_t WidgetsKey[] = L"Software\\TAVIK\\Pilvandor\\Widgets";

class WidgetsCommandsTest : public testing::Test {
protected:
    // The key is cleared before a test as well as after it, so widgets left by a run that was cut
    // short cannot shift the ids and counts expected here.
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }

    static std::vector<std::string> Widgets(const std::wstring& arguments, DWORD exitCode = 0)
    {
        return RunTest(L"widgets " + arguments, exitCode);
    }
    // Wrong usage: exit code 2 with the usage text.
    static void ExpectUsage(const std::wstring& arguments)
    {
        // This goes through RunPilvandor to get the raw output: the usage text has to stand at its
        // very start, so nothing may be printed before it.
        RunResult run = RunPilvandor(L"-test widgets " + arguments);
        EXPECT_EQ(run.exitCode, 2u) << Printable(arguments);
        EXPECT_EQ(run.output.find("usage:"), 0u) << Printable(arguments);
    }
    // Reads a multi-string value in two calls, the first for the size and the second for the data.
    // A missing value gives an empty list, which the tests take as "nothing was written".
    static std::vector<std::wstring> StoredLines(const std::wstring& subKey, const wchar_t* value)
    {
        std::vector<std::wstring> lines;
        DWORD bytes = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), value, RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS)
            return lines;
        // The extra element is a zero beyond the stored data, so the walk below stays within
        // terminated text.
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), value, RRF_RT_REG_MULTI_SZ, nullptr, data.data(), &bytes);
        // The strings lie one after another, each with its own terminator, and an empty string
        // ends the list.
        for (const wchar_t* p = data.c_str(); *p; p += wcslen(p) + 1)
            lines.emplace_back(p);
        return lines;
    }
    // Returns -1 when the line does not begin with "need=". The check is an EXPECT because the
    // fatal assertions of GoogleTest can be used only in functions that return void.
    static int NeedOf(const std::string& line)
    {
        int need = -1;
        EXPECT_EQ(sscanf(line.c_str(), "need=%d", &need), 1) << line;
        return need;
    }
};

TEST_F(WidgetsCommandsTest, ListAddAndTheWordsThatAreRefused)
{
    std::vector<std::string> kinds = Widgets(L"kinds");
    ASSERT_EQ(kinds.size(), 7u);
    EXPECT_EQ(kinds[0], "kind=clock name=Clock");
    EXPECT_EQ(kinds[5], "kind=feeds name=News Feeds");
    EXPECT_EQ(kinds[6], "kind=weather name=Weather");
    EXPECT_EQ(Widgets(L""), (std::vector<std::string>{"count=0 left=0 right=0"}));

    // Ids are handed out in the order of adding, whichever side the widget goes to.
    EXPECT_EQ(Widgets(L"add clock left"), (std::vector<std::string>{"add=1 id=w1"}));
    EXPECT_EQ(Widgets(L"add weather right"), (std::vector<std::string>{"add=1 id=w2"}));
    // Kind and side are accepted in any case, and the trailing 0 is the position on the side: w3
    // goes in front of w1, which is why the list below starts with w3.
    EXPECT_EQ(Widgets(L"add CALC Left 0"), (std::vector<std::string>{"add=1 id=w3"}));
    std::vector<std::string> list = Widgets(L"");
    // No argument at all means the same as "list".
    EXPECT_EQ(list, Widgets(L"list"));
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[0], "count=3 left=2 right=1");
    EXPECT_EQ(list[1], "widget1 id=w3 kind=calc place=left name= title=1 frame=1");
    EXPECT_EQ(list[2], "widget2 id=w1 kind=clock place=left name= title=1 frame=1");
    DWORD next = 0, size = sizeof(next);
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, WidgetsKey, L"NextId", RRF_RT_REG_DWORD, nullptr, &next, &size),
              ERROR_SUCCESS);
    // Three adds used up the numbers 1 to 3.
    EXPECT_EQ(next, 4u);

    // These cover a surplus word, an unknown side, an unknown kind, a position that is not a
    // number, an unknown direction and an unknown command. Each has to be refused before anything
    // is stored, which the counts after the loop confirm.
    for (const wchar_t* wrong : {L"list x", L"add clock middle", L"add dial left", L"add clock left x",
                                 L"move w1 up 0", L"nosuch"})
        ExpectUsage(wrong);
    EXPECT_EQ(Widgets(L"").front(), "count=3 left=2 right=1") << "nothing was added";

    // This leaves w1 on the left and w3 and w2 on the right. Removing w2 then gives one widget on
    // each side.
    EXPECT_EQ(Widgets(L"move w3 right 0"), (std::vector<std::string>{"move=1"}));
    EXPECT_EQ(Widgets(L"remove w2"), (std::vector<std::string>{"remove=1"}));
    // Naming a widget that is gone is correct usage with no effect, so it exits with 1 and not
    // with 2.
    EXPECT_EQ(Widgets(L"remove w2", 1), (std::vector<std::string>{"remove=0"}));
    EXPECT_EQ(Widgets(L"").front(), "count=2 left=1 right=1");
    EXPECT_EQ(Widgets(L"reset"), (std::vector<std::string>{"reset=1"}));
    EXPECT_EQ(Widgets(L""), (std::vector<std::string>{"count=0 left=0 right=0"}));
}

TEST_F(WidgetsCommandsTest, RawListLinesAndStoredValuesOutOfRange)
{
    // Of the six lines three survive: w9, w4 and w5. The w2 line has no side, "middle" is not a
    // side, and W9 repeats w9 because ids are compared without regard to case. The literal's own
    // terminator supplies the empty string that ends the list, and sizeof counts it.
    static const wchar_t list[] = L"w9\tClock\tLEFT\0w2\tcalendar\0w3\tclock\tmiddle\0W9\tweather\tright\0"
                                  L"w4\tfeeds\tright\0w5\tcalendar\tright\0";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey, L"List", REG_MULTI_SZ, list, sizeof(list)), ERROR_SUCCESS);
    // Values that the program would not accept through its own commands, written directly to see
    // how they are read.
    DWORD zero = 0, huge = 0xFFFFFFFFu, hundred = 100;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey, L"NextId", REG_DWORD, &zero, 4), ERROR_SUCCESS);
    const std::wstring w5 = std::wstring(WidgetsKey) + L"\\w5";
    const std::wstring w4 = std::wstring(WidgetsKey) + L"\\w4";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, w5.c_str(), L"Events", REG_DWORD, &huge, 4), ERROR_SUCCESS);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, w4.c_str(), L"Headlines", REG_DWORD, &hundred, 4), ERROR_SUCCESS);
    std::vector<std::string> lines = Widgets(L"");
    // One line of counts and two lines for each of the three widgets: its entry and its settings.
    // The settings of the second widget are therefore at index 4 and those of the third at index
    // 6.
    ASSERT_EQ(lines.size(), 7u) << Joined(lines);
    EXPECT_EQ(lines[0], "count=3 left=1 right=2");
    EXPECT_EQ(lines[1], "widget1 id=w9 kind=clock place=left name= title=1 frame=1");
    // The stored 100 reads as 30 headlines, and further down the huge event count reads as 0.
    EXPECT_EQ(lines[4].find("  headlines=30 feed1="), 0u) << lines[4];
    EXPECT_EQ(lines[6].find("  weeknumbers=0 windowscalendar=1 events=0 ics1="), 0u) << lines[6];
    // A stored NextId of 0 still leads to w1, an id that no listed widget has.
    EXPECT_EQ(Widgets(L"add timer right"), (std::vector<std::string>{"add=1 id=w1"}));
}

// A side listed past what a pane can ever show, as an older version or a hand left it: the list gives
// the widgets a pane can show with their settings and those past the bound by their lines alone, and the
// layout lays out the pane's first and names them as left out.
TEST_F(WidgetsCommandsTest, WidgetsPastWhatAPaneCanShowAreListedByTheirLinesAlone)
{
    std::wstring list;
    for (int i = 0; i < 1822; i++)
        list += L"w" + std::to_wstring(i) + L"\tclock\tleft" + L'\0';
    list += L"r1\tcalendar\tright";
    list += L'\0';
    // The zero before this one ends the last string; this one is the empty string that ends the
    // list.
    list += L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey, L"List", REG_MULTI_SZ, list.data(),
                              static_cast<DWORD>(list.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    const std::vector<std::string> lines = Widgets(L"list");
    // Shown are 1820 clocks on the left and the calendar on the right, 1821 widgets with two lines
    // each. The other three lines are the "leftout" summary and one line for each of the two
    // clocks beyond the bound: 1 + 3642 + 3 = 3646.
    ASSERT_EQ(lines.size(), 1u + 2 * 1821 + 3) << "a line of counts, two of each shown widget, three of the rest";
    EXPECT_EQ(lines[0], "count=1823 left=1822 right=1");
    // The calendar is the 1821st shown widget, so 2 * 1820 lines of clocks and the line of counts
    // come before its entry.
    EXPECT_EQ(lines[2 * 1820 + 1], "widget1821 id=r1 kind=calendar place=right name= title=1 frame=1");
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"leftout=2 most=1820", "leftout1 id=w1820 kind=clock place=left",
                                        "leftout2 id=w1821 kind=clock place=left"}));
    std::string band, note;
    for (const std::string& line : Widgets(L"layout 1024 768")) {
        if (line.rfind("leftband=", 0) == 0)
            band = line;
        if (line.rfind("leftnote=", 0) == 0)
            note = line;
    }
    // The band counts against the 1820 widgets a pane can show and not the 1822 in the list. The
    // note below has to name the two that were cut off.
    EXPECT_NE(band.find(" of 1820 "), std::string::npos) << "the pane lays out what it can show: " << band;
    EXPECT_EQ(note.rfind("leftnote=No room for Clock, Clock", 0), 0u) << note;
}

TEST_F(WidgetsCommandsTest, SetAndCountdownWriteOnlyWhatReadsBack)
{
    Widgets(L"add clock left");
    Widgets(L"add timer right");
    const std::wstring w1 = std::wstring(WidgetsKey) + L"\\w1";
    const std::wstring w2 = std::wstring(WidgetsKey) + L"\\w2";
    DWORD events = 0, size = sizeof(events);
    // A value is either stored or refused with set=0 and exit code 1, and the neighbours 9 and 10
    // show the upper bound of WeatherDays. w1 is a clock and still takes a weather setting, so
    // settings are not tied to the kind. The last case shows that id and setting name are matched
    // in any case, and that a zone name is stored without a check that the zone exists.
    struct Case {
        const wchar_t* arguments;
        const char* line;
        DWORD exitCode;
    } cases[] = {
        {L"set w1 Events 21", "set=0", 1},     {L"set w1 Title true", "set=0", 1},
        {L"set w1 WeatherDays 10", "set=0", 1}, {L"set w1 WeatherDays 9", "set=1", 0},
        {L"set w7 Title 1", "set=0", 1},        {L"set w1 Name -", "set=1", 0},
        {L"set W1 zone1 tokyo", "set=1", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Widgets(c.arguments, c.exitCode), (std::vector<std::string>{c.line})) << Printable(c.arguments);
    // The value must be present and still be 5, so the refused 21 neither replaced nor removed it.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, w1.c_str(), L"Events", RRF_RT_REG_DWORD, nullptr, &events, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(events, 5u) << "the refused value was not written";
    DWORD type = 0, bytes = 0;
    // Only the type and the size are asked for. After "Name -" the value must still exist as a
    // string and not be deleted.
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, w1.c_str(), L"Name", RRF_RT_ANY, &type, nullptr, &bytes), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    EXPECT_EQ(Widgets(L"countdown w2 Tea 300"), (std::vector<std::string>{"countdown=1"}));
    // The stored line holds, separated by tabs, the same four values the list prints below: the
    // name, the 300 seconds, the 0 for not running and the 300 left.
    EXPECT_EQ(StoredLines(w2, L"Countdowns"), (std::vector<std::wstring>{L"Tea\t300\t0\t300"}));
    std::vector<std::string> list = Widgets(L"");
    EXPECT_EQ(list.back(), "  countdown name=Tea seconds=300 running=0 left=300");
    // All of these count as wrong usage: a widget that is no timer, a length of 0 or above 360000,
    // a name with a tab, an unknown id and a length that is no number. The tab matters because it
    // separates the fields of the stored line.
    for (const wchar_t* wrong : {L"countdown w1 Tea 300", L"countdown w2 Tea 0", L"countdown w2 Tea 360001",
                                 L"countdown w2 \"Tea\ttime\" 60", L"countdown w9 Tea 60", L"countdown w2 Tea x"})
        ExpectUsage(wrong);
    EXPECT_EQ(StoredLines(w2, L"Countdowns").size(), 1u) << "nothing more was written";
    EXPECT_TRUE(StoredLines(w1, L"Countdowns").empty());
    // 360000 is the longest countdown accepted; 360001 was refused above.
    EXPECT_EQ(Widgets(L"countdown w2 Long 360000"), (std::vector<std::string>{"countdown=1"}));
}

TEST_F(WidgetsCommandsTest, NeededHeightsFollowTheSettings)
{
    // An empty side needs no height but still reports its widths. The optional last argument
    // scales them: 144 against the usual 96 dots per inch is 1.5, which turns 240 into 360 and 260
    // into 390 on the right.
    EXPECT_EQ(Widgets(L"need right 300"), (std::vector<std::string>{"need=0 minwidth=240 autowidth=260"}));
    EXPECT_EQ(Widgets(L"need left 300 144"), (std::vector<std::string>{"need=0 minwidth=300 autowidth=390"}));
    Widgets(L"add clock right");
    const std::string base = Widgets(L"need right 300").front();
    EXPECT_NE(base.find(" minwidth=240 autowidth=260"), std::string::npos) << base;
    EXPECT_NE(Widgets(L"need right 300 144").front().find(" minwidth=360 autowidth=390"), std::string::npos);
    const int need = NeedOf(base);
    Widgets(L"set w1 Date 0");
    const int noDate = NeedOf(Widgets(L"need right 300").front());
    // The height of a text line depends on the font, so no fixed number is expected. Switching the
    // date off removes exactly one line, and the difference serves as the unit for the checks
    // below.
    const int lh = need - noDate;
    EXPECT_GT(lh, 8) << "one line height";
    Widgets(L"set w1 Zone1 \"Tokyo Standard Time\"");
    // The zone adds a line where the date had been, so the height is back at the first value.
    EXPECT_EQ(NeedOf(Widgets(L"need right 300").front()), noDate + lh);
    Widgets(L"set w1 Title 0");
    // Without its title the widget loses one line and a gap of 4. The terms are left unsummed to
    // show this; the result is noDate - 4, the value the next check expects at a width of 900.
    EXPECT_EQ(NeedOf(Widgets(L"need right 300").front()), noDate + lh - 4 - lh);
    EXPECT_EQ(NeedOf(Widgets(L"need right 900").front()), noDate - 4) << "the width does not matter";
}

// A widget too tall for its pane is passed over, and the ones after it are laid out in its stead, in
// their order: a timer of fifty countdowns on the right, a calendar of twenty event lines with week
// numbers on the left (a fresh profile's size).
TEST_F(WidgetsCommandsTest, LayoutPassesOverAWidgetThatDoesNotFit)
{
    std::vector<std::wstring> fiftyCountdowns = {L"add clock right", L"add timer right", L"add clock right"};
    // Appends the same step fifty times, which makes the timer, w2, too tall while the clocks on
    // both sides of it still fit.
    fiftyCountdowns.insert(fiftyCountdowns.end(), 50, L"countdown w2 Egg 60");
    struct Case {
        const char* name;
        std::vector<std::wstring> steps;
        const wchar_t* size;
        const char* cellsKey; // "rightcells=" or "leftband="
        // On the right the key and the count are the same text. On the left the count stands
        // further along in the "leftband=" line, so it is searched for anywhere in the line that
        // was found.
        std::string cells;    // the part of that line from the count on
        const char* cellPrefix;
        std::string ids;
        std::string note; // the line that names the widget passed over
    } cases[] = {
        {"right",
         fiftyCountdowns,
         L"layout 800 600",
         "rightcells=",
         "rightcells=2 of 3",
         "cell id=",
         "w1;w3;",
         "note=No room for Timer"},
        {"left",
         {L"add calendar left", L"add clock left", L"set w1 Events 20", L"set w1 WeekNumbers 1"},
         L"layout 996 614",
         "leftband=",
         "leftcells=1 of 2",
         "leftcell id=",
         "w2;",
         "leftnote=No room for Calendar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp ran only once for both cases. Without this reset the second case would keep the
        // widgets of the first and its ids would not start at w1.
        ResetProgramKey();
        for (const std::wstring& step : c.steps)
            Widgets(step);
        std::vector<std::string> lines = Widgets(c.size);
        std::string cells, ids;
        for (const std::string& line : lines) {
            if (line.find(c.cellsKey) == 0)
                cells = line;
            // Takes the rest of the line as the id. Both prefixes must match at the start, so
            // "cell id=" does not pick up a "leftcell id=" line. The result "w1;w3;" shows the
            // order as well as the gap.
            if (line.find(c.cellPrefix) == 0)
                ids += line.substr(std::string(c.cellPrefix).size()) + ";";
        }
        EXPECT_NE(cells.find(c.cells), std::string::npos) << Joined(lines);
        EXPECT_EQ(ids, c.ids) << Joined(lines);
        // The note has to match as a whole line, so naming any further widget fails.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.note), lines.end()) << Joined(lines);
    }
}

// The right column of the menu at heights that hold all five widgets down to none: every widget the pane
// leaves out is named in the note under the drawn ones, in the language shown, and a pane that draws every
// widget has no note. The weather has its place and no forecast yet.
TEST_F(WidgetsCommandsTest, LayoutNamesEveryWidgetLeftOutInTheLanguageShown)
{
    // The order of the adds fixes the ids w1 to w5, and the lists of names below follow the same
    // order. The coordinates give the weather widget its place.
    for (const wchar_t* step : {L"add weather right", L"add clock right", L"add system right", L"add calc right",
                                L"add timer right", L"set w1 WeatherLat 59.9139", L"set w1 WeatherLon 10.7522"})
        Widgets(step);
    struct Language {
        const wchar_t* code;
        std::string noRoom;
        std::vector<std::string> names; // of w1 to w5
    } languages[] = {
        {L"en", "No room for ", {"Weather", "Clock", "System", "Calculator", "Timer"}},
        {L"de", "Kein Platz f\\u00fcr ", {"Wetter", "Uhr", "System", "Rechner", "Timer"}},
    };
    // The counters prove that the heights really cover both outcomes. Otherwise the comparison
    // could pass with every layout falling on the same side.
    int leftOut = 0, whole = 0;
    for (const Language& language : languages) {
        for (int height : {1200, 700, 560, 480, 400, 330, 260, 200}) {
            SCOPED_TRACE(Printable(language.code) + " " + std::to_string(height));
            const std::vector<std::string> lines =
                Widgets(L"layout 800 " + std::to_wstring(height) + L" " + language.code);
            std::vector<std::string> drawn;
            // The start value "-" cannot pass for a note. The program has to print a "note=" line
            // at every height, with nothing after it when all five widgets are drawn.
            std::string note = "-";
            for (const std::string& line : lines) {
                if (line.rfind("cell id=", 0) == 0)
                    drawn.push_back(line.substr(8));
                if (line.rfind("note=", 0) == 0)
                    note = line.substr(5);
            }
            // The expected note is built from the ids that got no cell, in list order. If only w1
            // to w3 are drawn, it is "No room for Calculator, Timer" in English.
            std::string missing;
            for (int i = 0; i < 5; i++) {
                const std::string id = "w" + std::to_string(i + 1);
                if (std::find(drawn.begin(), drawn.end(), id) == drawn.end())
                    missing += (missing.empty() ? "" : ", ") + language.names[static_cast<size_t>(i)];
            }
            EXPECT_EQ(note, missing.empty() ? "" : language.noRoom + missing) << Joined(lines);
            (missing.empty() ? whole : leftOut)++;
        }
    }
    EXPECT_GT(whole, 0) << "a height that draws every widget";
    // There are 16 layouts, eight heights in two languages, and at least half of them must leave
    // something out.
    EXPECT_GE(leftOut, 8) << "heights that leave widgets out, in both languages";
}

// The weather laid out as the pane shows it once its place's forecast is in the cache: as tall as its days,
// the same at every height, and the widgets it then leaves no room for named in the note, where without the
// forecast every widget was drawn.
TEST_F(WidgetsCommandsTest, LayoutTakesTheWeatherWithTheForecastItsCacheHolds)
{
    for (const wchar_t* step : {L"add weather right", L"add clock right", L"add system right", L"add calc right",
                                L"add timer right", L"set w1 WeatherLat 59.9139", L"set w1 WeatherLon 10.7522"})
        Widgets(step);
    // The path is made from the coordinates, so they have to be the ones set on w1 above. It has
    // no extension: .json and .meta are added to it.
    const std::wstring cache = PlvWeather::CachePath(59.9139, 10.7522);
    ASSERT_FALSE(cache.empty());
    // Deletes the cache files on every way out of the test, including a failed assertion. They are
    // not in the registry key, so TearDown would not remove them.
    struct Remove {
        std::wstring base;
        ~Remove()
        {
            DeleteFileW((base + L".json").c_str());
            DeleteFileW((base + L".meta").c_str());
        }
    } remove{cache};
    // A forecast left in the cache would make the first round of layouts measure the tall weather
    // widget already. It does not matter if the files do not exist.
    DeleteFileW((cache + L".json").c_str());
    DeleteFileW((cache + L".meta").c_str());
    struct Laid {
        // Stays -1 when w1 has no cell, which the checks below tell apart from a real height.
        int weather = -1; // the weather's height
        int drawn = 0;
        std::string note, missing; // the note, and the one that names what has no cell
    };
    // Runs one layout and collects the ids of the cells, the weather's height and the printed
    // note, then works out from the missing ids what that note should say.
    auto layout = [&](int height) {
        const char* const names[] = {"Weather", "Clock", "System", "Calculator", "Timer"};
        Laid laid;
        std::vector<std::string> cells;
        for (const std::string& line : Widgets(L"layout 800 " + std::to_wstring(height))) {
            long left = 0, top = 0, right = 0, bottom = 0, w = 0, h = 0;
            // A line with a rectangle belongs to the last "cell id=" line before it. So the height
            // is taken only while w1 is the latest cell, and only from the first such line.
            if (line.rfind("cell id=", 0) == 0)
                cells.push_back(line.substr(8));
            else if (!cells.empty() && cells.back() == "w1" && laid.weather < 0 &&
                     sscanf(line.c_str(), "  rc=%ld,%ld,%ld,%ld size=%ldx%ld", &left, &top, &right, &bottom, &w,
                            &h) == 6)
                laid.weather = static_cast<int>(h);
            if (line.rfind("note=", 0) == 0)
                laid.note = line.substr(5);
        }
        laid.drawn = static_cast<int>(cells.size());
        std::string list;
        for (int i = 0; i < 5; i++) {
            if (std::find(cells.begin(), cells.end(), "w" + std::to_string(i + 1)) == cells.end())
                list += (list.empty() ? "" : ", ") + std::string(names[i]);
        }
        laid.missing = list.empty() ? "" : "No room for " + list;
        return laid;
    };
    const int heights[] = {1200, 760, 640, 560};
    std::vector<Laid> without;
    // All heights are measured before the forecast is written, because the file then stays in
    // place for the rest of the test.
    for (int height : heights)
        without.push_back(layout(height));
    ASSERT_TRUE(PlvWidgets::WriteCacheFile(cache + L".json",
                                           ReadFileBytes(SourcePath("tests/webdata/weather/forecast.json"))));
    int pushedOut = 0;
    // The growth at the first height is kept as the measure, and the growth at the others must
    // equal it. -1 means not measured yet.
    int grown = -1;
    for (size_t i = 0; i < std::size(heights); i++) {
        SCOPED_TRACE(heights[i]);
        const Laid with = layout(heights[i]);
        // Fails if w1 was not drawn, since its height would be -1. The next check then asks for a
        // cell more than 100 taller with the forecast.
        ASSERT_GT(without[i].weather, 0);
        ASSERT_GT(with.weather, without[i].weather + 100) << "the forecast's days";
        if (grown < 0)
            grown = with.weather - without[i].weather;
        EXPECT_EQ(with.weather - without[i].weather, grown) << "the same forecast at every height";
        EXPECT_LE(with.drawn, without[i].drawn);
        // The note must name exactly the widgets without a cell, and be empty if there are none.
        EXPECT_EQ(with.note, with.missing);
        // Counts the heights where the taller weather alone turned a full column into one with
        // widgets missing. At least one must exist, or the test would not have shown the effect.
        if (without[i].drawn == 5 && with.drawn < 5) {
            pushedOut++;
            EXPECT_EQ(without[i].note, "");
        }
    }
    EXPECT_GT(pushedOut, 0) << "a height whose five widgets the forecast leaves without room";
}

TEST_F(WidgetsCommandsTest, LayoutTellsTheRightColumnTheMenuKeepsEvenWithoutRoomForIt)
{
    auto firstLine = [](const wchar_t* size) { return Widgets(std::wstring(L"layout ") + size).front(); };
    // Reads the three numbers at the start of the line and returns the second, or -1 if the line
    // has another form.
    auto recentWidth = [](const std::string& line) {
        int panel = -1, width = -1, widgets = -1;
        EXPECT_EQ(sscanf(line.c_str(), "rightpanel=%d recentpx=%d widgetspx=%d", &panel, &width, &widgets), 3) << line;
        return width;
    };
    EXPECT_EQ(firstLine(L"1000 700"), "rightpanel=0 recentpx=0 widgetspx=0");

    Widgets(L"add clock right");
    const std::string narrow = firstLine(L"300 600");
    // Two things are told apart here: rightpanel=1 says that the menu has a right column, and
    // recentpx=0 that this window gives it no width.
    EXPECT_EQ(narrow.rfind("rightpanel=1 recentpx=0 ", 0), 0u) << "a window too narrow for the column: " << narrow;
    const std::string wide = firstLine(L"1200 700");
    EXPECT_EQ(wide.rfind("rightpanel=1 ", 0), 0u) << wide;
    EXPECT_GT(recentWidth(wide), 0) << wide;

    // With the clock gone only the recent programs can keep the column. Showing them on the right
    // must bring it back, and moving them to the left must take it away.
    Widgets(L"remove w1");
    ASSERT_TRUE(PlvRecent::SetShown(true));
    EXPECT_EQ(firstLine(L"1200 700").rfind("rightpanel=1 ", 0), 0u) << "the recent programs on the right";
    ASSERT_TRUE(PlvRecent::SetRightSide(false));
    EXPECT_EQ(firstLine(L"1200 700").rfind("rightpanel=0 recentpx=0 ", 0), 0u) << "the recent programs on the left";
}

TEST_F(WidgetsCommandsTest, ZonesAndClockData)
{
    std::vector<std::string> zones = Widgets(L"zones");
    ASSERT_FALSE(zones.empty());
    int count = 0;
    ASSERT_EQ(sscanf(zones[0].c_str(), "zones=%d", &count), 1);
    EXPECT_GT(count, 0);
    std::string tokyo;
    for (const std::string& line : zones) {
        // Matches at the start of the line and up to "display=", so a zone whose key merely begins
        // with the same words is not taken.
        if (line.find("zone key=Tokyo Standard Time display=") == 0)
            tokyo = line;
    }
    ASSERT_FALSE(tokyo.empty()) << Joined(zones);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // The 5 skips the text " now=" itself, so that the scan begins at the year.
    ASSERT_EQ(sscanf(tokyo.c_str() + tokyo.find(" now=") + 5, "%d-%d-%d_%d:%d", &year, &month, &day, &hour, &minute),
              5)
        << tokyo;
    SYSTEMTIME utc{};
    // The clock is read after the command has finished, so it is never behind the printed time in
    // a normal run. That is why the tolerance below lies only under nine hours.
    GetSystemTime(&utc);
    FILETIME now{}, there{};
    SystemTimeToFileTime(&utc, &now);
    // The third member is the day of the week, which SystemTimeToFileTime ignores. The seconds are
    // 0 because the command prints none.
    SYSTEMTIME shown = {static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day),
                        static_cast<WORD>(hour), static_cast<WORD>(minute), 0, 0};
    SystemTimeToFileTime(&shown, &there);
    // File times count steps of 100 nanoseconds, 600,000,000 to the minute. Tokyo is nine hours
    // ahead of UTC with no summer time. If it prints 12:30 and the clock here then says 03:30:45,
    // the difference is 539.25 minutes, cut to 539, within the allowed 538 to 540.
    const long long minutes = ((static_cast<long long>(there.dwHighDateTime) << 32 | there.dwLowDateTime) -
                               (static_cast<long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime)) /
                              600000000LL;
    EXPECT_GE(minutes, 9 * 60 - 2) << tokyo;
    EXPECT_LE(minutes, 9 * 60) << tokyo;

    Widgets(L"add clock left");
    // The key is found in any case but printed back as it was typed, as the check on data[1]
    // shows.
    Widgets(L"set w1 Zone1 \"tokyo standard time\"");
    // Zone2 stays unset and gets no line, so the output has three lines. A zone that Windows does
    // not know keeps its line and shows "?" for the time.
    Widgets(L"set w1 Zone3 \"Nowhere Standard Time\"");
    std::vector<std::string> data = Widgets(L"data w1");
    ASSERT_EQ(data.size(), 3u) << Joined(data);
    EXPECT_EQ(data[0], "kind=clock");
    EXPECT_EQ(data[1].find("zone1 key=tokyo standard time now=20"), 0u) << data[1];
    EXPECT_EQ(data[2], "zone3 key=Nowhere Standard Time now=?");
    EXPECT_EQ(Widgets(L"data nosuch", 1), (std::vector<std::string>{"data=0"}));
}

TEST_F(WidgetsCommandsTest, RenderDrawsTheFrameInTheLineColour)
{
    TempFolder folder;
    const std::wstring png = folder.Path() + L"\\right.png";
    Widgets(L"add clock right");
    EXPECT_EQ(Widgets(L"render right 300 600 \"" + png + L"\""), (std::vector<std::string>{"render=1 cells=1"}));
    int r = -1, g = -1, b = -1;
    // The colour is asked from the program itself, so the test holds whatever palette is in use.
    // The assertion after the loop fails if no "line=" came.
    for (const std::string& line : RunTest(L"palette", 0)) {
        if (line.find("line=") == 0) {
            ASSERT_EQ(sscanf(line.c_str(), "line=%d,%d,%d", &r, &g, &b), 3);
        }
    }
    ASSERT_GE(r, 0);
    // Red is in the third byte, green in the second and blue in the lowest. The top byte is 0, and
    // the pixels are compared as whole values.
    const DWORD lineColour = static_cast<DWORD>(r << 16 | g << 8 | b);
    UINT width = 0, height = 0;
    std::vector<DWORD> pixels = ReadPicture(png, width, height);
    ASSERT_EQ(width, 300u);
    ASSERT_EQ(height, 600u);
    // The picture is stored row by row, so the index is row times width plus column: 30 * 300 + 6
    // is column 6 of row 30. Column 3 of the same row lies in the margin.
    EXPECT_EQ(pixels[30 * 300 + 6], lineColour) << "the left edge of the frame";
    EXPECT_NE(pixels[30 * 300 + 3], lineColour) << "the margin outside it";

    // A side without widgets still renders successfully, with no cells.
    EXPECT_EQ(Widgets(L"render left 300 600 \"" + png + L"\""), (std::vector<std::string>{"render=1 cells=0"}));
    // A width of 49 and a height of 4001 are outside the accepted sizes. The other two name an
    // unknown side and leave out the file.
    for (const wchar_t* wrong : {L"render right 49 600 x.png", L"render right 300 4001 x.png",
                                 L"render middle 300 600 x.png", L"render right 300 600"})
        ExpectUsage(wrong);
}

TEST_F(WidgetsCommandsTest, FirstRunAddsACalendarAndAWeatherWidgetHere)
{
    RunTest(L"firstrun apply", 0);
    // Without "apply" the command reports the widgets that the first call has put in place.
    std::vector<std::string> lines = RunTest(L"firstrun", 0);
    EXPECT_TRUE(HasLine(lines, "widget 0 id=w1 kind=calendar place=left")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "widget 1 id=w2 kind=weather place=right")) << Joined(lines);
    std::vector<std::string> list = Widgets(L"");
    // A line of counts and two lines for each of the two widgets, so the settings of the weather
    // widget are the last line, at index 4.
    ASSERT_EQ(list.size(), 5u) << Joined(list);
    EXPECT_NE(list[4].find(" here=1 "), std::string::npos) << list[4];
}

TEST(WidgetsCommands, ParseDateTakesThreeNumbersOfAValidRange)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        // The refused cases leave these out. They are then zero and are not compared.
        WORD year, month, day;
    } cases[] = {
        {L"2024-02-29", true, 2024, 2, 29},
        {L"1601-1-1", true, 1601, 1, 1},
        {L"1600-12-31", false},
        {L"2024-13-01", false},
        {L"2024-00-10", false},
        {L"2024-01-32", false},
        {L"2024-01", false},
        {L"2024-01-01x", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        SYSTEMTIME date{};
        // The hour is set beforehand to prove that a successful parse clears the time of day and
        // not only fills in the date.
        date.wHour = 7;
        ASSERT_EQ(PlvTest::ParseDate(c.text, date), c.ok) << Printable(c.text);
        if (c.ok) {
            EXPECT_EQ(date.wYear, c.year);
            EXPECT_EQ(date.wMonth, c.month);
            EXPECT_EQ(date.wDay, c.day);
            EXPECT_EQ(date.wHour, 0) << "the time of day is midnight";
        }
    }
}

TEST(WidgetsCommands, ReadWholeFileReadsAtMostEightMebibytes)
{
    TempFolder folder;
    const std::wstring empty = folder.Path() + L"\\empty.txt";
    const std::wstring big = folder.Path() + L"\\big.txt";
    // A failed assertion in here ends only the lambda and not the test. For an empty text nothing
    // is written, and creating the file is all that is needed.
    auto write = [](const std::wstring& path, const std::string& bytes) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ASSERT_TRUE(bytes.empty() || WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr));
        CloseHandle(file);
    };
    write(empty, "");
    // One byte more than the limit, 8,388,609 in all, and only that last byte is a 'z'. The text
    // read must have 8,388,608 bytes and no 'z', which shows that the end is cut off and the start
    // kept.
    std::string content(8 * 1024 * 1024 + 1, 'a');
    content.back() = 'z';
    write(big, content);

    // The old text must be gone after an empty file is read: reading replaces the content and does
    // not append to it.
    std::string bytes = "left over";
    EXPECT_TRUE(PlvTest::ReadWholeFile(empty.c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
    ASSERT_TRUE(PlvTest::ReadWholeFile(big.c_str(), bytes));
    EXPECT_EQ(bytes.size(), 8u * 1024 * 1024);
    EXPECT_EQ(bytes.find('z'), std::string::npos);
    EXPECT_FALSE(PlvTest::ReadWholeFile((folder.Path() + L"\\missing.txt").c_str(), bytes));
}

} // namespace

namespace {

TEST_F(WidgetsCommandsTest, CalcPrintsTheValueOrTheErrorAndAlwaysExitsZero)
{
    // Powers group from the right: 2^3^2 is 2^9 = 512, where grouping from the left would give 64.
    // A percent sign with no operand after it divides by 100, and between two operands it gives
    // the remainder, so "50% % 3" is 0.5 modulo 3 = 0.5. For the same reason 5%0 counts as a
    // division by zero. The result may be printed with an exponent, but 1e5 is not accepted as
    // input.
    struct Case {
        const wchar_t* arguments;
        const char* line;
    } cases[] = {
        {L"12*(3+4)", "ok=1 value=84 error="},
        {L"\"2^3^2\"", "ok=1 value=512 error="},
        {L"\"(1+2)%\"", "ok=1 value=0.03 error="},
        {L"\"50% % 3\"", "ok=1 value=0.5 error="},
        {L"10^15", "ok=1 value=1e+15 error="},
        {L"0.1+0.2-0.3", "ok=1 value=0 error="},
        {L"4503599627370497-4503599627370496", "ok=1 value=1 error="},
        {L"1000000000000000.1-1000000000000000", "ok=1 value=0.1 error="},
        {L"1/10^99", "ok=1 value=1e-99 error="},
        {L"0*-1", "ok=1 value=0 error="},
        {L"\" \"", "ok=0 value= error=Syntax error"},
        {L"1e5", "ok=0 value= error=Syntax error"},
        {L"5%0", "ok=0 value= error=Division by zero"},
        {L"(1+2", "ok=0 value= error=A closing bracket is missing"},
        {L"10^400", "ok=0 value= error=The result is out of range"},
    };
    for (const Case& c : cases) {
        // Errors in an expression are part of the normal output, so exit code 0 is expected for
        // them too. Only a wrong number of arguments, tested after the loop, is wrong usage.
        std::vector<std::string> lines = Widgets(std::wstring(L"calc ") + c.arguments);
        ASSERT_EQ(lines.size(), 1u) << Printable(c.arguments);
        EXPECT_EQ(lines[0], c.line) << Printable(c.arguments);
    }
    ExpectUsage(L"calc");
    ExpectUsage(L"calc 1 2");
}

TEST_F(WidgetsCommandsTest, SystemDataUnderWine)
{
    std::vector<std::string> added = Widgets(L"add system right");
    ASSERT_EQ(added.size(), 1u);
    // The id is cut out of the answer "add=1 id=...". It consists of ASCII characters, so widening
    // it one by one below is enough.
    const std::string id = added[0].substr(added[0].find("id=") + 3);
    std::vector<std::string> lines = Widgets(L"data " + std::wstring(id.begin(), id.end()));
    // The order is fixed: kind, processor, memory and network, then one line for each drive, and
    // the battery line last. Without any drive that makes five lines.
    ASSERT_GE(lines.size(), 5u) << Joined(lines);
    EXPECT_EQ(lines[0], "kind=system");
    int cpu = -1;
    ASSERT_EQ(sscanf(lines[1].c_str(), "cpu=%d", &cpu), 1) << lines[1];
    EXPECT_GE(cpu, 0);
    EXPECT_LE(cpu, 100);
    EXPECT_EQ(lines[2].rfind("memory used=", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(" total="), std::string::npos);
    EXPECT_EQ(lines[2].find("total=0 B"), std::string::npos) << "Wine gives the host's memory";
    EXPECT_EQ(lines[3].rfind("netin=", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("/s netout="), std::string::npos);
    EXPECT_EQ(lines[3].back(), 's');
    int battery = -1, driveCount = -1;
    ASSERT_EQ(sscanf(lines.back().c_str(), "battery=%d drivecount=%d", &battery, &driveCount), 2) << lines.back();
    EXPECT_EQ(battery, 0) << "Wine reports no system battery";
    // Five lines are not about drives, so the printed count must equal the remaining ones: six
    // lines mean one drive.
    EXPECT_EQ(static_cast<size_t>(driveCount), lines.size() - 5) << Joined(lines);
    int cDrives = 0;
    // Starts after the four leading lines and stops before the last, which is the battery line.
    for (size_t i = 4; i + 1 < lines.size(); i++) {
        EXPECT_EQ(lines[i].rfind("drive root=", 0), 0u) << lines[i];
        if (lines[i].rfind("drive root=C:\\ free=", 0) == 0)
            cDrives++;
    }
    EXPECT_EQ(cDrives, 1) << Joined(lines);
}

} // namespace

namespace {

// Gives the local date that many days from today, in the given pattern, which must take three
// unsigned numbers: year, month and day. The days are added to a file time, 864,000,000,000 steps
// of 100 nanoseconds each, so the ends of months and years come out right. Both conversions treat
// the time alike, so the local date stays local.
std::string DateIn(int days, const char* pattern)
{
    SYSTEMTIME today{};
    GetLocalTime(&today);
    FILETIME time{};
    SystemTimeToFileTime(&today, &time);
    const uint64_t value = ((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) +
                           static_cast<uint64_t>(days) * 864000000000ull;
    time = {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    SYSTEMTIME day{};
    FileTimeToSystemTime(&time, &day);
    char text[32];
    snprintf(text, sizeof(text), pattern, day.wYear, day.wMonth, day.wDay);
    return text;
}

// Replaces an existing file of that name, and closes the handle so that the program can open the
// file, since it is not shared. A failed assertion ends only this helper.
void WriteFixture(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// Builds one event of a calendar file. VALUE=DATE makes it an all-day event, and its day is
// counted from today so that it always lies ahead.
std::string AllDay(int days, const std::string& summary)
{
    return "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + DateIn(days, "%04u%02u%02u") + "\r\nSUMMARY:" + summary +
           "\r\nEND:VEVENT\r\n";
}

TEST_F(WidgetsCommandsTest, CalendarDataFromFilesAndWindowsCalendarUnderWine)
{
    std::vector<std::string> wincal = Widgets(L"wincal");
    EXPECT_EQ(wincal, std::vector<std::string>{"events=0 fixtures=0 note=Windows' calendar could not be read "
                                               "(0x80040154)."});
    ExpectUsage(L"wincal x");

    CreateDirectoryW(L"C:\\cal", nullptr);
    // Two events: one tomorrow with an empty summary and one the day after. The first is counted
    // in "events=2" but gets no line of its own.
    WriteFixture(L"C:\\cal\\work.ics", "BEGIN:VCALENDAR\r\n" + AllDay(2, "zz work") + AllDay(1, "") + "END:VCALENDAR\r\n");
    WriteFixture(L"C:\\cal\\home.ics", "BEGIN:VCALENDAR\r\n" + AllDay(2, "zz home") + "END:VCALENDAR\r\n");
    // This file must not exist, as it is used below as the source that cannot be read.
    DeleteFileW(L"C:\\cal\\none.ics");
    ASSERT_EQ(Widgets(L"add calendar right"), std::vector<std::string>{"add=1 id=w1"});
    // With Windows' calendar switched off the file is the only source, so no note about that
    // calendar can get into the output.
    for (const wchar_t* set : {L"set w1 WindowsCalendar 0", L"set w1 IcsUrl1 C:\\cal\\work.ics"})
        ASSERT_EQ(Widgets(set), std::vector<std::string>{"set=1"});
    const std::string day2 = "event start=" + DateIn(2, "%04u-%02u-%02u") + "_00:00 allday=1 text=";
    // The command reads the sources three times in one run, the last time afresh, and all three
    // must agree.
    std::vector<std::string> lines = Widgets(L"data w1");
    EXPECT_EQ(lines, (std::vector<std::string>{"kind=calendar", "read1 events=2 note=", day2 + "zz work",
                                               "read2 events=2 note=", day2 + "zz work", "read3fresh events=2 note=",
                                               day2 + "zz work"}))
        << "one source: no name appended, the untitled line not printed";

    // Once there is more than one source, the name of each is added to its events in brackets.
    for (const wchar_t* set : {L"set w1 IcsName1 Work", L"set w1 IcsUrl2 C:\\cal\\home.ics", L"set w1 IcsName2 Home",
                               L"set w1 IcsUrl3 C:\\cal\\none.ics"})
        ASSERT_EQ(Widgets(set), std::vector<std::string>{"set=1"});
    lines = Widgets(L"data w1");
    // The line with the kind, then three reads of three lines each: a header and the two events
    // that have a text.
    ASSERT_EQ(lines.size(), 10u) << Joined(lines);
    // Two events come from work.ics and one from home.ics. A source that fails adds a note and
    // does not hold back the events of the others.
    EXPECT_EQ(lines[1], "read1 events=3 note=A calendar file: the file \"C:\\cal\\none.ics\" cannot be read (error 2).");
    EXPECT_EQ(lines[2], day2 + "zz home (Home)") << "equal starts ordered by text";
    EXPECT_EQ(lines[3], day2 + "zz work (Work)");
    DeleteFileW(L"C:\\cal\\work.ics");
    DeleteFileW(L"C:\\cal\\home.ics");
    RemoveDirectoryW(L"C:\\cal");
}

} // namespace

namespace {

TEST_F(WidgetsCommandsTest, CalendarLinksAreDownloadedOnceUnlessAFreshReadIsAsked)
{
    ClearProxyVariables();
    // This test has a server of its own, so the log holds only the requests made here and can be
    // counted from its start.
    LoopbackServer server;
    ASSERT_NE(server.Port(), 0);
    server.SetFile(L"cal.ics", "BEGIN:VCALENDAR\r\n" + AllDay(3, "zz linked") + "END:VCALENDAR\r\n");
    ASSERT_EQ(Widgets(L"add calendar right"), std::vector<std::string>{"add=1 id=w1"});
    for (const std::wstring& set : {std::wstring(L"set w1 WindowsCalendar 0"), L"set w1 IcsUrl1 " + server.Url(L"/file/cal.ics")})
        ASSERT_EQ(Widgets(set), std::vector<std::string>{"set=1"});
    const std::string day3 = "event start=" + DateIn(3, "%04u-%02u-%02u") + "_00:00 allday=1 text=zz linked";
    EXPECT_EQ(Widgets(L"data w1"), (std::vector<std::string>{"kind=calendar", "read1 events=1 note=", day3,
                                                             "read2 events=1 note=", day3,
                                                             "read3fresh events=1 note=", day3}));
    const std::string log = server.Log();
    size_t gets = 0;
    // Each search goes on one character after the last hit, so every request is counted once.
    for (size_t at = log.find("GET /file/cal.ics"); at != std::string::npos; at = log.find("GET /file/cal.ics", at + 1))
        gets++;
    EXPECT_EQ(gets, 2u) << "read1 and read2 share one download, read3fresh makes another\n" << log;

    // The next run must ask the server again and report its 404: the copy downloaded by the run
    // before is not used in its place, not even for the first read.
    server.RemoveFile(L"cal.ics");
    const std::string failed = "read1 events=0 note=A calendar link: The server answered 404.";
    EXPECT_TRUE(HasLine(Widgets(L"data w1"), failed));
}

} // namespace
