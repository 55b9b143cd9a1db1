// -test settings window, settings aspect and names renamed: the settings window's controls with
// their rectangles and states, the two aspects' sizes with the pick and the saved choice, and the
// renamed names as the window lists them.
#include "tests/programs/StartMenuFixture.h"

#include "base/Lang.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using PlvTestSupport::HasLine;
using PlvTestSupport::Joined;
using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

// The 4 bytes passed last are the size of a REG_DWORD. The ASSERT leaves this helper only, so
// after a failure the calling test goes on, already marked as failed.
void Number(const wchar_t* key, const wchar_t* name, DWORD value)
{
    std::wstring full = std::wstring(L"Software\\TAVIK\\Pilvandor\\") + key;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, full.c_str(), name, REG_DWORD, &value, 4), ERROR_SUCCESS);
}

// One "control" line's fields by name.
struct ControlLine {
    std::string kind, dlu, px, text, shown;
    // A control that was not listed comes back from the map as a default entry; -2 then matches
    // neither the 0 nor the 1 a test asks for.
    int enabled = -2, checked = -2;
};

// Cuts one value out of a line by looking for the name of the field that follows it, not for the
// next space, so that values with spaces such as "Start at log-&on" come back whole. A missing
// field gives "?"; an empty next, or one that is not found, takes the rest of the line.
std::string Field(const std::string& line, const std::string& name, const std::string& next)
{
    size_t at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return "?";
    at += name.size() + 2;
    size_t end = next.empty() ? line.size() : line.find(" " + next + "=", at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Turns the lines that start with "control id=" into entries keyed by id and skips the others, the
// window line among them. A repeated id keeps its last line. std::stoi throws if enabled or
// checked is missing, since Field then returns "?".
std::map<int, ControlLine> Controls(const Strings& lines)
{
    std::map<int, ControlLine> controls;
    for (const std::string& line : lines) {
        int id = 0;
        if (std::sscanf(line.c_str(), "control id=%d", &id) != 1)
            continue;
        ControlLine c;
        c.kind = Field(line, "kind", "dlu");
        c.dlu = Field(line, "dlu", "px");
        c.px = Field(line, "px", "enabled");
        c.enabled = std::stoi(Field(line, "enabled", "checked"));
        c.checked = std::stoi(Field(line, "checked", "text"));
        c.text = Field(line, "text", "shown");
        c.shown = Field(line, "shown", "");
        controls[id] = c;
    }
    return controls;
}

struct Outer {
    int narrowWidth = 0, narrowHeight = 0, wideWidth = 0, wideHeight = 0;
    std::string pick;
};

// Reads the fields strictly in the order they are printed; all ten conversions must succeed. It
// uses EXPECT because ASSERT cannot stand in a function that returns a value, so the caller still
// gets an Outer whose unread fields are zero or empty. pick takes at most 15 characters, leaving
// room for the terminator.
Outer ReadOuter(const std::string& line)
{
    Outer outer;
    char pick[16] = {};
    int w = 0, h = 0, dpi = 0, nf = 0, wf = 0;
    EXPECT_EQ(std::sscanf(line.c_str(), "work=%dx%d dpi=%d narrow=%dx%d narrowfits=%d wide=%dx%d widefits=%d pick=%15s",
                          &w, &h, &dpi, &outer.narrowWidth, &outer.narrowHeight, &nf, &outer.wideWidth,
                          &outer.wideHeight, &wf, pick),
              10)
        << line;
    outer.pick = pick;
    return outer;
}

class SettingsWindowCommands : public PlvFixture::StartMenuTest {};

// The power buttons section's height for n offered actions: one row even when none is offered.
int PowerHeight(int offered)
{
    // Adding 1 before halving rounds up to whole rows of two: five actions need three rows, so 14
    // * 3 + 13 = 55, while none still gives 14 + 13 = 27.
    return 14 * std::max(1, (offered + 1) / 2) + 13;
}

// Rebuilds the expected layout from the number of power actions Windows offers, since more rows
// push everything under the columns down. With seven actions the section is 14 * 4 + 13 = 69 high:
// the wide columns then end at max(248, 221 + 69) = 290 and the narrow ones at max(339, 277 + 69)
// = 346.
TEST_F(SettingsWindowCommands, EachAspectListsItsControlsWhereItsColumnsPutThem)
{
    // The power section's column ends at powerFixed plus the section's height; with no action
    // offered the lowest column is otherwise the one ending at 248 (wide) or 339 (narrow), which
    // makes the window 660 x 312 and 466 x 403.
    struct Case {
        const wchar_t* arguments;
        const char* aspect;
        int width;
        int otherBottom;
        int powerFixed;
        // x, y and width of the section's frame, with a closing comma so that the computed height
        // can be appended as text.
        const char* powerFrameAt;
        const char* wideRow;
        int wideChecked;
    };
    const Case cases[] = {
        {L"settings window 96 wide", "wide", 660, 248, 221, "431,221,222,", "7,214,204,12", 1},
        {L"settings window 96 narrow", "narrow", 466, 339, 277, "7,214,222,", "237,327,222,12", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PlvTestSupport::Printable(c.arguments));
        Strings lines = RunTest(c.arguments, 0);
        ASSERT_FALSE(lines.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(lines[0].rfind("window title=TAVIK Start Menu - Settings dpi=96 ", 0), 0u) << lines[0];
        std::map<int, ControlLine> controls = Controls(lines);
        int offered = 0;
        // Ids run on from 6120 without a gap, one per offered action. count is used because
        // controls[...] would insert a blank entry for the first absent id.
        while (controls.count(6120 + offered))
            ++offered;
        int bottom = std::max(c.otherBottom, c.powerFixed + PowerHeight(offered));
        auto at = [](int x, int y, int w, int h) {
            return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
        };
        // The window's height is the lowest column's end plus 64: 7 of space, the 29 high frame, 7
        // again, the 14 high buttons and 7 below them.
        std::string header = std::string("aspect=") + c.aspect + " dlu=" + std::to_string(c.width) + "," +
                             std::to_string(bottom + 64);
        EXPECT_NE(lines[0].find(header), std::string::npos) << lines[0];
        // This comes before the first controls[...] lookup, which would add an entry for a missing
        // id and so change size().
        EXPECT_NE(lines[0].find(" controls=" + std::to_string(controls.size())), std::string::npos);
        EXPECT_EQ(controls[1].dlu, at(c.width - 111, bottom + 43, 50, 14));
        EXPECT_EQ(controls[1].kind, "push");
        EXPECT_EQ(controls[2].dlu, at(c.width - 57, bottom + 43, 50, 14));
        EXPECT_EQ(controls[7142].dlu, at(7, bottom + 7, c.width - 14, 29));
        EXPECT_EQ(controls[7142].kind, "groupbox");
        EXPECT_EQ(controls[7144].kind, "field");
        EXPECT_EQ(controls[7135].kind, "list");
        EXPECT_EQ(controls[7153].kind, "edit");
        EXPECT_EQ(controls[7131].kind, "label");
        EXPECT_EQ(controls[7133].kind, "check");
        EXPECT_EQ(controls[7133].text, "Start at log-&on");
        // The aspect row: its label starts 5 in, the Wide box ends at the column's right edge.
        int x = 0, y = 0, w = 0, h = 0;
        ASSERT_EQ(std::sscanf(c.wideRow, "%d,%d,%d,%d", &x, &y, &w, &h), 4);
        // The label ends where the box begins: x + 5 + w - 57 is x + w - 52. For the wide row
        // 7,214,204,12 the label is 12,216,147,8 and the box 159,215,52,10, ending at 211 = 7 +
        // 204.
        EXPECT_EQ(controls[7161].dlu, at(x + 5, y + 2, w - 57, 8));
        EXPECT_EQ(controls[7162].dlu, at(x + w - 52, y + 1, 52, 10));
        EXPECT_EQ(controls[7162].checked, c.wideChecked);
        // The power section: one empty row while no action is offered, else two actions a row,
        // each a glyph and a tick box beside it.
        EXPECT_EQ(controls[6173].dlu, c.powerFrameAt + std::to_string(PowerHeight(offered)));
        int powerX = 0, powerY = 0;
        ASSERT_EQ(std::sscanf(c.powerFrameAt, "%d,%d", &powerX, &powerY), 2);
        int column = (222 - 14) / 2;
        for (int n = 0; n < offered; ++n) {
            SCOPED_TRACE(n);
            // Actions fill the rows from left to right: n = 3 in the wide aspect stands in the
            // right column of the second row, at left 431 + 7 + 104 = 542 and top 221 + 11 + 14 =
            // 246.
            int left = powerX + 7 + (n % 2 ? column : 0), top = powerY + 11 + 14 * (n / 2);
            EXPECT_EQ(controls[6140 + n].dlu, at(left, top, 12, 12));
            EXPECT_EQ(controls[6140 + n].kind, "label");
            EXPECT_EQ(controls[6120 + n].dlu, at(left + 14, top, column - 16, 12));
            EXPECT_EQ(controls[6120 + n].kind, "check");
            EXPECT_FALSE(controls[6120 + n].text.empty());
        }
    }
}

TEST_F(SettingsWindowCommands, APowerTickShowsWhetherItsActionHasAFooterButton)
{
    // A REG_MULTI_SZ list ends with an empty string, hence the extra nulls; sizeof takes them in,
    // where wcslen would stop after the word.
    const wchar_t words[] = L"lock\0\0";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Appearance", L"PowerButtons",
                              REG_MULTI_SZ, words, sizeof(words)),
              ERROR_SUCCESS);
    std::map<int, ControlLine> controls = Controls(RunTest(L"settings window 96 narrow", 0));
    int ticked = 0, found = 0;
    for (int id = 6120; controls.count(id); ++id) {
        SCOPED_TRACE(controls[id].text);
        ++found;
        EXPECT_EQ(controls[id].checked, controls[id].text == "Lock" ? 1 : 0);
        ticked += controls[id].checked;
    }
    // With no actions the loop above checks nothing; this tells that case apart from a missing
    // tick.
    ASSERT_GT(found, 0) << "Windows offers at least one action";
    EXPECT_EQ(ticked, 1);
}

// Lists the wide window at 96 and at 192 dpi and compares the controls pair by pair: the dlu
// rectangles must stay the same while the pixels come out near double.
TEST_F(SettingsWindowCommands, PixelsFollowTheDpi)
{
    Strings normal = RunTest(L"settings window 96 wide", 0);
    Strings doubled = RunTest(L"settings window 192 wide", 0);
    ASSERT_EQ(normal.size(), doubled.size());
    std::map<int, ControlLine> a = Controls(normal), b = Controls(doubled);
    int compared = 0;
    for (const auto& [id, line] : a) {
        int l1, t1, w1, h1, l2, t2, w2, h2;
        ASSERT_EQ(std::sscanf(line.px.c_str(), "%d,%d,%d,%d", &l1, &t1, &w1, &h1), 4);
        // An id that is missing in the second list gives an empty px, for which sscanf does not
        // return 4, so the test stops here.
        ASSERT_EQ(std::sscanf(b[id].px.c_str(), "%d,%d,%d,%d", &l2, &t2, &w2, &h2), 4);
        EXPECT_EQ(b[id].dlu, line.dlu);
        for (auto [one, two] : {std::pair{l1, l2}, {t1, t2}, {w1, w2}, {h1, h2}}) {
            if (one < 20)
                continue; // small sizes are dominated by rounding
            // Whole-number bounds for a factor of 1.7 to 2.4: a width of 100 must become 170 to
            // 240.
            EXPECT_GE(two * 10, one * 17) << id;
            EXPECT_LE(two * 10, one * 24) << id;
            ++compared;
        }
    }
    // Makes sure the skip of small values has not left next to nothing to compare.
    EXPECT_GT(compared, 100);
}

// Lists the controls twice, first with no value stored by this test and then after changing the
// registry and the names, so that the enabled states are seen both ways. The second listing uses
// the narrow aspect, which is why 7162 is unticked there.
TEST_F(SettingsWindowCommands, StatesFollowTheStoredValues)
{
    Strings lines = RunTest(L"settings window 96 wide", 0);
    std::map<int, ControlLine> controls = Controls(lines);
    EXPECT_EQ(controls[7108].enabled, 0); // Scroll vertically off
    for (int id : {7124, 7125, 7154, 7155})
        EXPECT_EQ(controls[id].enabled, 0) << id; // recent programs not shown
    EXPECT_EQ(controls[7153].shown, "7");
    EXPECT_EQ(controls[7144].shown, "No renamed names");
    EXPECT_EQ(controls[7144].enabled, 0);
    EXPECT_EQ(controls[7135].shown, "Same as Windows");
    EXPECT_EQ(controls[7110].enabled, 0); // nothing hidden

    // These writes are matched by checks further down: ScrollVertically enables 7108, ShowRecent
    // the four ids from 7124 to 7155, and HighlightNewDays appears in 7153.
    Number(L"Settings", L"ScrollVertically", 1);
    Number(L"LeftPanel", L"ShowRecent", 1);
    Number(L"Settings", L"HighlightNewDays", 42);
    Number(L"Settings", L"Language", 99);
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    // The inner quotes keep a name with a space together as one argument. One rename is enough to
    // enable 7144 and change its text, and the hidden name enables 7110.
    RunTest(L"names rename \"PlvFx Common.lnk\" Mine", 0);
    RunTest(L"names hide \"PlvFx Both.lnk\"", 0);
    controls = Controls(RunTest(L"settings window 96 narrow", 0));
    EXPECT_EQ(controls[7108].enabled, 1);
    for (int id : {7124, 7125, 7154, 7155})
        EXPECT_EQ(controls[id].enabled, 1) << id;
    EXPECT_EQ(controls[7107].checked, 1);
    EXPECT_EQ(controls[7153].shown, "42");
    EXPECT_EQ(controls[7135].shown, "Same as Windows"); // past the table
    EXPECT_EQ(controls[7144].shown, "0 of 1 ticked");
    EXPECT_EQ(controls[7144].enabled, 1);
    EXPECT_EQ(controls[7110].enabled, 1);
    EXPECT_EQ(controls[7162].checked, 0);
}

// Bad numbers, surplus words, missing values and unknown choices must all print the usage text;
// these calls pass 2 to RunTest where valid commands pass 0. The dpi values 47 and 961 are both
// refused.
TEST_F(SettingsWindowCommands, WrongFormsAreUsage)
{
    for (const wchar_t* arguments :
         {L"settings window 47", L"settings window 961 wide", L"settings window 96 96", L"settings window x",
          L"settings aspect 99 600", L"settings aspect 800 600 96 1", L"settings aspect 800",
          L"settings aspect set sideways", L"settings aspect set wide now", L"settings aspect 800 600 47"}) {
        Strings lines = RunTest(arguments, 2);
        ASSERT_FALSE(lines.empty()) << PlvTestSupport::Printable(arguments);
        EXPECT_EQ(lines[0].rfind("usage:", 0), 0u) << PlvTestSupport::Printable(arguments);
    }
}

// Measures both aspects once in a work area large enough for either, then builds the border cases
// from those sizes, so that no measured size is fixed in the test. When both fit, narrow is the
// pick.
TEST_F(SettingsWindowCommands, AspectPicksTheOneThatFits)
{
    Strings lines = RunTest(L"settings aspect 4000 3000 96", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    Outer outer = ReadOuter(lines[0]);
    EXPECT_NE(lines[0].find("narrowfits=1"), std::string::npos);
    EXPECT_NE(lines[0].find("widefits=1"), std::string::npos);
    EXPECT_EQ(outer.pick, "narrow");
    EXPECT_EQ(lines[1].rfind("chosen=none ", 0), 0u);
    // The cases below rest on these two relations: a height one short of narrow's still holds
    // wide, and narrow's own width is too small for wide.
    EXPECT_GT(outer.wideWidth, outer.narrowWidth);
    EXPECT_GT(outer.narrowHeight, outer.wideHeight);

    struct Case {
        int width, height;
        const char* pick;
    };
    const Case cases[] = {
        {outer.wideWidth, outer.narrowHeight - 1, "wide"},        // only wide fits
        {outer.wideWidth - 1, outer.wideHeight, "wide"},          // neither; wide overflows by 1
        {outer.narrowWidth, outer.wideHeight - 1, "narrow"},      // neither; narrow overflows less
        {outer.narrowWidth, outer.narrowHeight, "narrow"},        // narrow fits exactly
    };
    for (const Case& c : cases) {
        Strings got = RunTest(L"settings aspect " + std::to_wstring(c.width) + L" " + std::to_wstring(c.height) +
                                  L" 96",
                              0);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(ReadOuter(got[0]).pick, c.pick) << got[0];
    }
}

// The aspects are measured in the language the menu shows the window in: the one saved, else the one
// of Windows. The German and French windows are too wide for 1280 x 800 in their wide aspect where
// the English one fits.
TEST_F(SettingsWindowCommands, AspectsAreMeasuredInTheLanguageTheMenuShows)
{
    // en must stay the first case: it sets englishWide, which the German and French widths are
    // then compared with. The last case has no fixed answer about the fit, as Windows' language
    // depends on the machine.
    struct Case {
        const wchar_t* saved; // null: none
        const wchar_t* shown; // null: Windows' language
        const char* wideFits;
    } cases[] = {
        {L"en", L"en", "widefits=1"},
        {L"de", L"de", "widefits=0"},
        {L"fr", L"fr", "widefits=0"},
        {nullptr, nullptr, nullptr},
    };
    int englishWide = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved ? PlvTestSupport::Printable(c.saved) : "none saved");
        ASSERT_TRUE(PlvLang::SaveLanguage(c.saved ? PlvLang::IndexOfCode(c.saved) : -1));
        const std::wstring shown =
            c.shown ? c.shown : PlvLang::Info(static_cast<unsigned>(PlvLang::SystemLanguage())).code;
        // Both forms print the sizes on the line before last: the first prints two lines, the set
        // form three, with its set= line ahead.
        for (const wchar_t* arguments : {L"settings aspect 1280 800 96", L"settings aspect set auto"}) {
            const Strings lines = RunTest(arguments, 0);
            ASSERT_GE(lines.size(), 2u) << Joined(lines);
            const std::string& sizes = lines[lines.size() - 2];
            EXPECT_NE(sizes.find(" lang=" + PlvTestSupport::Printable(shown)), std::string::npos) << sizes;
            // The fit is known for 1280 x 800 alone, so a sizes line for another work area, as the
            // set form may print, is checked for its language only.
            if (c.wideFits && sizes.find("work=1280x800 ") == 0) {
                EXPECT_NE(sizes.find(c.wideFits), std::string::npos) << sizes;
                const Outer outer = ReadOuter(sizes);
                if (shown == L"en")
                    englishWide = outer.wideWidth;
                else
                    EXPECT_GT(outer.wideWidth, englishWide);
            }
        }
    }
}

TEST_F(SettingsWindowCommands, SetWritesTheChoiceAndAutoForgetsIt)
{
    Strings lines = RunTest(L"settings aspect set wide", 0);
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines[0], "set=wide ok=1");
    EXPECT_EQ(lines[2].rfind("chosen=wide ", 0), 0u) << lines[2];
    // A work area that holds both: the saved wide choice is honoured.
    Strings big = RunTest(L"settings aspect 4000 3000 96", 0);
    EXPECT_NE(big[1].find("opensat=wide"), std::string::npos) << big[1];

    lines = RunTest(L"settings aspect set NARROW", 0);
    // The result line repeats the word as typed, while the choice itself is recognised without
    // regard to case and printed in small letters.
    EXPECT_EQ(lines[0], "set=NARROW ok=1");
    EXPECT_EQ(lines[2].rfind("chosen=narrow ", 0), 0u);
    for (int round = 0; round < 2; ++round) { // the second time nothing is saved
        lines = RunTest(L"settings aspect set auto", 0);
        EXPECT_EQ(lines[0], "set=auto ok=1");
        EXPECT_EQ(lines[2].rfind("chosen=none ", 0), 0u);
    }
}

// Renames in the order zed, Beta, alpha, Tool and expects them sorted by the new name without
// regard to case: plain character order would put Beta and Tool before alpha. A name in a folder
// shows it after Programs in where, while key keeps the whole relative path.
TEST_F(SettingsWindowCommands, RenamedNamesTellWhereAndWhatTheyWere)
{
    ASSERT_TRUE(PlvFixture::LayStartMenu());
    Strings empty = RunTest(L"names renamed", 0);
    EXPECT_EQ(empty, (Strings{"renamed=0"}));
    RunTest(L"names rename \"PlvFx Folder\\a2.lnk\" zed", 0);
    RunTest(L"names rename \"PlvFx Common.lnk\" Beta", 0);
    RunTest(L"names rename \"PlvFx Both.lnk\" alpha", 0);
    RunTest(L"names rename \"Gone\\old tool.lnk\" Tool", 0);
    Strings lines = RunTest(L"names renamed", 0);
    EXPECT_EQ(lines, (Strings{
                         "name kind=programs now=alpha where=Programs original=PlvFx Both key=PlvFx Both.lnk path= "
                         "row=-1",
                         "name kind=programs now=Beta where=Programs original=PlvFx Common key=PlvFx Common.lnk path= "
                         "row=-1",
                         "name kind=programs now=Tool where=Programs\\Gone original=old tool.lnk key=Gone\\old "
                         "tool.lnk path= row=-1",
                         "name kind=programs now=zed where=Programs\\PlvFx Folder original=a2 key=PlvFx "
                         "Folder\\a2.lnk path= row=-1",
                         "renamed=4",
                     }));
}

} // namespace

namespace {

// Expects the default and ten sizes. Labels must rise strictly, while row heights may stay equal
// from one size to the next. The key is reset first so that the last check can tell whether the
// command stored a FontSize.
TEST(AppearanceFonts, OneLinePerChoiceWithTheDefaultFirst)
{
    PlvTestSupport::ResetProgramKey();
    Strings lines = RunTest(L"appearance fonts", 0);
    ASSERT_EQ(lines.size(), 11u) << Joined(lines);
    EXPECT_EQ(lines[0].rfind("font Default", 0), 0u) << lines[0];
    int previous = 0, previousRow = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        int label = 0, menu = 0, row = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "font %d pt menupt=%d", &label, &menu), 2) << lines[i];
        EXPECT_EQ(menu, label) << "a chosen size is the menu's size";
        EXPECT_GT(label, previous);
        ASSERT_EQ(std::sscanf(Field(lines[i], "rowh", "gap").c_str(), "%d", &row), 1);
        EXPECT_GE(row, previousRow) << "rows grow with the font";
        previous = label;
        previousRow = row;
    }
    // Only the memory changed: nothing was saved.
    DWORD stored = 0;
    EXPECT_NE(RegGetValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Appearance", L"FontSize", RRF_RT_REG_DWORD,
                           nullptr, &stored, nullptr),
              ERROR_SUCCESS);
}

} // namespace

namespace {

// The registry wants the size in bytes with the terminator included: the 11 characters of
// colour:Gone take (11 + 1) * 2 = 24 bytes.
void SaveBackground(const wchar_t* source)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Appearance", L"Background", REG_SZ,
                              source, static_cast<DWORD>((wcslen(source) + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

TEST(AppearanceRows, TheWindowBoxListsActionsDesignsColoursAndPictures)
{
    PlvTestSupport::ResetProgramKey();
    PlvTestSupport::TempFolder folder;
    // A name that begins with a dot must keep its whole text as the label, while beach.2023.jpg
    // loses just its last extension.
    std::wstring present = folder.Path() + L"\\.hidden";
    HANDLE file = CreateFileW(present.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    RunTest(L"appearance colour add Sky 87CEEB", 0);
    RunTest(L"appearance add D:\\Photos\\beach.2023.jpg", 0);
    RunTest(L"appearance add \"" + present + L"\"", 0);

    Strings lines = RunTest(L"appearance rows", 0);
    ASSERT_GE(lines.size(), 8u) << Joined(lines);
    EXPECT_EQ(lines[1], "row 0 type=add label=+ choice= missing=0");
    EXPECT_EQ(lines[2], "row 1 type=addcolour label=+ New color... choice= missing=0");
    EXPECT_EQ(lines[3], "row 2 type=none label=None choice= missing=0");
    EXPECT_EQ(lines[4], "row 3 type=taskbar label=Same as the taskbar choice=taskbar missing=0");
    bool glass = false;
    for (const std::string& line : lines)
        glass = glass || line.find("type=shipped label=Glass choice=builtin:glass missing=0") != std::string::npos;
    EXPECT_TRUE(glass);
    size_t n = lines.size();
    // The added entries are counted from the end, and their text is compared from " type=" on,
    // because the row numbers depend on how many shipped designs come before them.
    EXPECT_EQ(lines[n - 3].substr(lines[n - 3].find(" type=")), " type=colour label=Sky choice=colour:Sky missing=0");
    EXPECT_EQ(lines[n - 2].substr(lines[n - 2].find(" type=")),
              " type=user label=beach.2023 choice=file:D:\\Photos\\beach.2023.jpg missing=1");
    EXPECT_EQ(lines[n - 1].substr(lines[n - 1].find(" type=")),
              " type=user label=.hidden choice=file:" + PlvTestSupport::Printable(present) + " missing=0");

    // Selected: the saved source's entry; absent reads as the glass design; a source no entry has, -1.
    auto selected = [&](const std::string& suffix) {
        Strings got = RunTest(L"appearance rows", 0);
        // Takes the first row that ends with the suffix and builds the summary it should lead to:
        // got[i] is row i - 1, and the rows are all lines but the first.
        for (size_t i = 1; i < got.size(); ++i)
            if (got[i].size() >= suffix.size() && got[i].compare(got[i].size() - suffix.size(), suffix.size(), suffix) == 0)
                return "rows=" + std::to_string(got.size() - 1) + " selected=" + std::to_string(i - 1) == got[0];
        return false;
    };
    EXPECT_TRUE(selected("choice=builtin:glass missing=0"));
    SaveBackground(L"COLOUR:sky");
    EXPECT_TRUE(selected("choice=colour:Sky missing=0"));
    SaveBackground(L"");
    EXPECT_TRUE(selected("type=none label=None choice= missing=0"));
    SaveBackground(L"colour:Gone");
    EXPECT_EQ(RunTest(L"appearance rows", 0)[0], "rows=" + std::to_string(n - 1) + " selected=-1");
    // TEST has no fixture to clean up after it, so the key is reset here.
    PlvTestSupport::ResetProgramKey();
}

} // namespace
