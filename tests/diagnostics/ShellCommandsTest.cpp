/*
 * Runs Pilvandor.exe with its -test commands and checks the exit code, the printed lines and the
 * registry values left behind, for languages, elevation, first-run defaults and help files. A
 * fixture resets the program key around each test; the tests then write settings, run the program
 * and read back what it stored. A form the program rejects should end with 2 and print exactly the
 * text of usage.txt. The help tests build on that fixture and run a copy of the program in a
 * temporary folder, so that they decide which help files lie beside it.
 */
#include "base/lang/Tables.h"
#include "base/Registry.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <regex>

using namespace PlvTestSupport;

namespace {

const wchar_t SettingsKey[] = L"Software\\TAVIK\\Pilvandor\\Settings";

// Resetting before a test keeps earlier settings out of it, and resetting after it leaves none
// behind for the next.
class ShellCommandsTest : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
    static std::string Usage() { return ReadFileBytes(SourcePath("tests/data/usage.txt")); }
};

// The 37 lines are one summary, 35 languages and the result, so language number k, counted from 0,
// stands in lines[k + 1]. The Windows language differs between machines and is matched by pattern
// only.
TEST_F(ShellCommandsTest, LangListsTheLanguages)
{
    RunResult run = RunPilvandor(L"-test lang");
    ASSERT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 37u);
    // Every table holds the whole English list, whose length its own test keeps.
    const std::string entries = std::to_string(PlvLang::EnglishTextCount);
    EXPECT_TRUE(std::regex_match(lines[0],
                                 std::regex("saved=auto windows=[a-zA-Z-]+ languages=35 entries=" + entries)))
        << lines[0];
    // English counts 0 entries; the other 34 languages are the ones with tables.
    EXPECT_EQ(lines[1], "language en id=0x0409 rtl=0 entries=0 name=English");
    EXPECT_EQ(lines[2].find("language fr id=0x040C rtl=0 entries=" + entries + " "), 0u) << lines[2];
    // Characters outside ASCII are printed as escapes: the test looks for a backslash and u00e7,
    // not for the letter itself.
    EXPECT_NE(lines[2].find("name=Fran\\u00e7ais"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3].find("language ar id=0x0401 rtl=1 "), 0u) << lines[3];
    EXPECT_EQ(lines[15].find("language he id=0x040D rtl=1 "), 0u) << lines[15];
    EXPECT_EQ(lines[28].find("language sr-Latn id=0x241A rtl=0 "), 0u) << lines[28];
    EXPECT_EQ(lines[36], "result=ok");
}

// The code is typed in capitals and must be stored in small letters. auto removes the value
// instead of storing a word, so an absent value is what stands for the automatic choice.
TEST_F(ShellCommandsTest, LangSetWritesAndRemovesTheChoice)
{
    RunResult run = RunPilvandor(L"-test lang set DE");
    EXPECT_EQ(run.exitCode, 0u);
    std::string code;
    std::wstring stored;
    ASSERT_TRUE(PlvRegistry::ReadString(SettingsKey, L"Language", stored));
    EXPECT_EQ(stored, L"de");
    EXPECT_EQ(Lines(run.output).front().find("saved=de "), 0u);

    run = RunPilvandor(L"-test lang set auto");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(PlvRegistry::ReadString(SettingsKey, L"Language", stored));
    EXPECT_EQ(Lines(run.output).front().find("saved=auto "), 0u);

    run = RunPilvandor(L"-test lang set xx");
    EXPECT_EQ(run.exitCode, 2u);
    EXPECT_EQ(run.output, Usage());
}

struct LangCase {
    const wchar_t* arguments;
    DWORD exitCode;
    const char* output; // null: the usage text
};

TEST_F(ShellCommandsTest, LangTextAndWrongForms)
{
    // English finds any text, as it is returned unchanged. The unknown language zz ends with 2 but
    // still prints a found= line, while check with an unknown code is no error and counts nothing;
    // an unknown word, or too many or too few, prints the usage text.
    const LangCase cases[] = {
        {L"-test lang text en \"&Close\"", 0, "found=1 text=&Close\r\n"},
        {L"-test lang text EN \"anything at all\"", 0, "found=1 text=anything at all\r\n"},
        {L"-test lang text zz X", 2, "found=0 text=\r\n"},
        {L"-test lang check de fr", 2, nullptr},
        {L"-test lang bogus", 2, nullptr},
        {L"-test lang text en", 2, nullptr},
        {L"-test lang check nosuch", 0, "entries=0 problems=0\r\n"},
    };
    for (const LangCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.arguments, c.arguments + wcslen(c.arguments)));
        RunResult run = RunPilvandor(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output, c.output ? std::string(c.output) : Usage());
    }
}

TEST_F(ShellCommandsTest, LangCheckAllCountsEveryTable)
{
    RunResult run = RunPilvandor(L"-test lang check all");
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_FALSE(lines.empty());
    std::smatch match;
    // The totals stand in the last line. match points into that string, so lines must outlive it.
    ASSERT_TRUE(std::regex_match(lines.back(), match, std::regex(R"(entries=(\d+) problems=(\d+))"))) << lines.back();
    EXPECT_EQ(match[2].str(), "0") << run.output;
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(match[1].str(), std::to_string(34 * PlvLang::EnglishTextCount))
        << "each translated table holds every English text";
}

// Without an argument the answer depends on how the tests themselves were started, so only the
// allowed words are checked. For the test's own process id, which surely exists, unknown is not
// accepted.
TEST_F(ShellCommandsTest, ElevationReportsTheTokens)
{
    RunResult run = RunPilvandor(L"-test elevation");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(std::regex_match(run.output, std::regex("kind=(default|full|limited|unknown) shell=(same|other|none) "
                                                        "candrop=[01]\r\n")))
        << run.output;

    std::string self = std::to_string(GetCurrentProcessId());
    run = RunPilvandor(L"-test elevation " + std::wstring(self.begin(), self.end()));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(std::regex_match(run.output, std::regex("pid=" + self + " kind=(default|full|limited)\r\n")))
        << run.output;

    // A process id nobody has: the token cannot be read.
    run = RunPilvandor(L"-test elevation 2147483644");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "pid=2147483644 kind=unknown\r\n");

    for (const wchar_t* wrong : {L"-test elevation 1 2", L"-test elevation 0", L"-test elevation -5",
                                 L"-test elevation x"}) {
        run = RunPilvandor(wrong);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output, Usage());
    }
}

} // namespace

namespace {

// An absent value leaves 0xDEAD in place, which none of the tests expects, so a missing setting
// cannot pass for a stored 0.
DWORD Dword(const wchar_t* subKey, const wchar_t* name)
{
    DWORD value = 0xDEAD, size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, subKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
}

std::wstring Text(const wchar_t* subKey, const wchar_t* name)
{
    std::wstring text;
    return PlvRegistry::ReadString(subKey, name, text) ? text : L"<absent>";
}

// The plain command only reports, so the apply after it still finds a new user; once apply has
// written the defaults, the same report says fresh=0.
TEST_F(ShellCommandsTest, FirstRunWritesTheDefaultsOnceForANewUser)
{
    RunResult run = RunPilvandor(L"-test firstrun");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.output, "fresh=1 enabled=1\r\n");

    run = RunPilvandor(L"-test firstrun apply");
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 7u) << run.output;
    EXPECT_EQ(lines[0], "apply=made");
    EXPECT_EQ(lines[1], "fresh=0 enabled=1");
    EXPECT_EQ(lines[2], "widget 0 id=w1 kind=calendar place=left");
    EXPECT_EQ(lines[3], "widget 1 id=w2 kind=weather place=right");
    EXPECT_EQ(lines[4], "widgets=2 recentshown=1 recenticons=1 recentright=1");
    EXPECT_EQ(lines[5], "distincthighlights=1");
    EXPECT_EQ(lines[6], "background=taskbar widgetsbackground=taskbar");
    EXPECT_EQ(Dword(L"Software\\TAVIK\\Pilvandor\\Widgets\\w2", L"WeatherHere"), 1u);

    const wchar_t* appearance = L"Software\\TAVIK\\Pilvandor\\Appearance";
    EXPECT_EQ(Dword(appearance, L"Theme"), 2u);
    EXPECT_EQ(Dword(appearance, L"BottomNameChars"), 20u);
    EXPECT_EQ(Text(appearance, L"Background"), L"taskbar");
    EXPECT_EQ(Dword(L"Software\\TAVIK\\Pilvandor\\LeftPanel", L"ShowRecent"), 1u);
    EXPECT_EQ(Dword(L"Software\\TAVIK\\Pilvandor\\Settings", L"DistinctHighlights"), 1u);
    // The footer's power buttons: every action the power menu offers, in its order.
    const std::vector<std::string> pins = Lines(RunPilvandor(L"-test powerpins").output);
    std::string offered;
    for (const std::string& line : pins) {
        if (line.rfind("row", 0) != 0)
            continue;
        EXPECT_NE(line.find(" pinned=1"), std::string::npos) << line;
        const size_t equals = line.find('=');
        // Takes the word between the first equals sign and " glyph=": in a line starting
        // "row0=lock glyph=" these are at 4 and 9, so 9 - 4 - 1 = 4 characters, lock. The words
        // are joined by commas to match the shown= line.
        offered += (offered.empty() ? "" : ",") + line.substr(equals + 1, line.find(" glyph=") - equals - 1);
    }
    EXPECT_FALSE(offered.empty());
    EXPECT_EQ(pins.back(), "shown=" + offered);

    // The key exists now: a second run writes nothing, even over a value the user changed.
    DWORD light = 0;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, appearance, L"Theme", REG_DWORD, &light, 4), ERROR_SUCCESS);
    // Theme was 2 after the first apply; it must still be the 0 written here once the second has
    // run.
    run = RunPilvandor(L"-test firstrun apply");
    EXPECT_EQ(Lines(run.output).front(), "apply=notfresh");
    EXPECT_EQ(Dword(appearance, L"Theme"), 0u);

    for (const wchar_t* wrong : {L"-test firstrun now", L"-test firstrun apply apply"}) {
        run = RunPilvandor(wrong);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output, Usage());
    }
}

TEST_F(ShellCommandsTest, FirstRunListsWidgetsAsciiOnly)
{
    // A doubled id and a line without its fields are skipped; names are compared without case.
    static const wchar_t list[] = L"w1\tcalendar\tleft\0w\u00e9\tWEATHER\tRight\0w1\tclock\tleft\0bad\0";
    // sizeof counts the nulls between the entries, where a string length would stop at the first
    // one; the literal's own terminator supplies the empty string that ends the list. Writing the
    // value also creates the program key, hence fresh=0 below.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\TAVIK\\Pilvandor\\Widgets", L"List", REG_MULTI_SZ, list,
                              sizeof(list)),
              ERROR_SUCCESS);
    RunResult run = RunPilvandor(L"-test firstrun");
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0], "fresh=0 enabled=1");
    EXPECT_EQ(lines[1], "widget 0 id=w1 kind=calendar place=left");
    // The letter outside ASCII is printed as a question mark, and kind and place come out in small
    // letters.
    EXPECT_EQ(lines[2], "widget 1 id=w? kind=weather place=right");
    EXPECT_EQ(lines[3].find("widgets=2 "), 0u) << lines[3];
}

} // namespace

namespace {

TEST_F(ShellCommandsTest, LangTextFindsTranslations)
{
    // Each translation must be found, differ from the English text and keep an ampersand, which
    // marks the access key in Windows labels.
    for (const wchar_t* code : {L"fr", L"de", L"ja", L"ru", L"ar"}) {
        RunResult run = RunPilvandor(std::wstring(L"-test lang text ") + code + L" \"&Close\"");
        EXPECT_EQ(run.exitCode, 0u);
        ASSERT_EQ(run.output.find("found=1 text="), 0u) << run.output;
        EXPECT_NE(run.output, "found=1 text=&Close\r\n") << "not translated";
        EXPECT_NE(run.output.find('&'), std::string::npos) << run.output;
    }
}

} // namespace

namespace {

// A copy of Pilvandor.exe in a folder of its own, with help files laid beside it.
class HelpChmCommand : public ShellCommandsTest {
protected:
    // The base SetUp is called by hand because this override replaces it, and without the call the
    // key would not be reset.
    void SetUp() override
    {
        ShellCommandsTest::SetUp();
        exe_ = folder_.Path() + L"\\Pilvandor.exe";
        ASSERT_TRUE(CopyFileW(BuiltProgram(L"Pilvandor.exe").c_str(), exe_.c_str(), FALSE));
    }
    // Lays an empty file: the tests look at which help files are present, not at what they hold.
    void Put(const wchar_t* name)
    {
        HANDLE file = CreateFileW((folder_.Path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    RunResult Run(const wchar_t* arguments) { return RunProgram(exe_, std::wstring(L"-test helpchm ") + arguments); }
    std::string In(const char* name) const { return Printable(folder_.Path()) + "\\" + name; }
    static std::wstring Saved()
    {
        std::wstring code;
        return PlvRegistry::ReadString(SettingsKey, L"HelpLanguage", code) ? code : L"<absent>";
    }

    TempFolder folder_;
    std::wstring exe_;
};

// "saved=... windows=XX system=..." with the Windows language taken out.
std::string WithoutWindows(const std::string& line)
{
    // The pattern takes the space on both sides and puts one back: "saved=fr windows=en-US
    // system=en" becomes "saved=fr system=en".
    return std::regex_replace(line, std::regex(" windows=[A-Za-z-]+ "), " ");
}

TEST_F(HelpChmCommand, WithoutHelpFilesNothingOpens)
{
    RunResult run = Run(L"");
    ASSERT_EQ(run.exitCode, 0u) << run.output;
    std::vector<std::string> lines = Lines(run.output);
    // 35 language lines, then the saved choice, the manuals and the result at indexes 35, 36 and
    // 37.
    ASSERT_EQ(lines.size(), 38u) << run.output;
    EXPECT_EQ(lines[0], "chm en present=0 opens=- file=" + In("Pilvandor.chm"));
    EXPECT_EQ(lines[1], "chm fr present=0 opens=- file=" + In("Pilvandor_fr.chm"));
    for (size_t i = 0; i < 35; i++)
        EXPECT_NE(lines[i].find(" present=0 opens=- file="), std::string::npos) << lines[i];
    EXPECT_EQ(WithoutWindows(lines[35]), "saved=system system=- default=- present=0 languages=35");
    EXPECT_EQ(lines[36], "pdfs=0 manual=- manualfile=-");
    EXPECT_EQ(lines[37], "result=ok");
}

// One English file serves all 35 languages: the others have present=0 but opens=en. A choice may
// be saved even without a file for it, so fr is kept though no French help is there.
TEST_F(HelpChmCommand, EnglishHelpOpensForEveryLanguageAndSetSavesTheChoice)
{
    Put(L"Pilvandor.chm");
    RunResult run = Run(L"");
    std::vector<std::string> lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 38u) << run.output;
    EXPECT_EQ(lines[0], "chm en present=1 opens=en file=" + In("Pilvandor.chm"));
    for (size_t i = 1; i < 35; i++)
        EXPECT_NE(lines[i].find(" present=0 opens=en file="), std::string::npos) << lines[i];
    EXPECT_EQ(WithoutWindows(lines[35]), "saved=system system=en default=en present=1 languages=35");

    run = Run(L"set fr");
    EXPECT_EQ(run.exitCode, 0u);
    lines = Lines(run.output);
    ASSERT_EQ(lines.size(), 38u) << run.output;
    EXPECT_EQ(WithoutWindows(lines[35]), "saved=fr system=en default=en present=1 languages=35");
    EXPECT_EQ(lines[37], "result=ok");
    EXPECT_EQ(Saved(), L"fr");

    run = Run(L"set SYSTEM");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(Lines(run.output)[35].find("saved=system "), 0u) << run.output;
    EXPECT_EQ(Saved(), L"<absent>");

    for (const wchar_t* wrong : {L"set xx", L"set", L"set fr de", L"show"}) {
        SCOPED_TRACE(Printable(wrong));
        run = Run(wrong);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_EQ(run.output, Usage());
    }
    EXPECT_EQ(Saved(), L"<absent>");
}

TEST_F(HelpChmCommand, ManualOfTheSavedLanguageElseTheAutomaticOne)
{
    // The size of 6 bytes is two letters and the terminator, 2 bytes each.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, SettingsKey, L"HelpLanguage", REG_SZ, L"de", 6), ERROR_SUCCESS);
    Put(L"Pilvandor.pdf");
    RunResult run = Run(L"");
    std::vector<std::string> lines = Lines(run.output);
    // A line for each manual present is put in after the 35 language lines, so the later lines
    // move down: 39 lines with one manual, 40 with two.
    ASSERT_EQ(lines.size(), 39u) << run.output;
    EXPECT_EQ(lines[35], "pdf en present=1 file=" + In("Pilvandor.pdf"));
    EXPECT_EQ(lines[36].find("saved=de "), 0u) << lines[36];
    EXPECT_EQ(lines[37], "pdfs=1 manual=en manualfile=" + In("Pilvandor.pdf"));

    // With German saved but no German manual the English one was chosen; now that the German one
    // exists it is preferred.
    Put(L"Pilvandor_de.pdf");
    lines = Lines(Run(L"").output);
    ASSERT_EQ(lines.size(), 40u);
    EXPECT_EQ(lines[38], "pdfs=2 manual=de manualfile=" + In("Pilvandor_de.pdf"));
}

} // namespace
