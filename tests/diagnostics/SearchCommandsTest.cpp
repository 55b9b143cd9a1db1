/*
 * Starts the program under test with "-test" command lines and checks its printed lines and exit
 * codes. The fixture lays shortcuts in the user's Programs tree, and Run passes the output back as
 * lines, from which Hits and IndexOf take out the search results. Other cases check registry
 * values before or after a run, since the program runs as its own process and shares only stored
 * settings and shortcuts with the test. The program key and the shortcuts are cleared before and
 * after each case, so the cases can run in any order.
 */
#include "tests/programs/StartMenuFixture.h"

#include "base/Registry.h"
#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using PlvTestSupport::Lines;
using PlvTestSupport::RunPilvandor;
using Strings = std::vector<std::string>;

// Only a whole line counts as found; a line that merely contains the text does not.
bool Has(const Strings& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The hit lines without their numbers ("Iw Notepad origin=programs note="), in order.
Strings Hits(const Strings& lines)
{
    Strings hits;
    for (const std::string& line : lines) {
        // The digit test at index 3 keeps out the summary field "hits=", which has an "s" there.
        // The text is cut at the first "=" only, so "hit1=Iw Nose origin=programs note=" gives "Iw
        // Nose origin=programs note=".
        if (line.rfind("hit", 0) == 0 && line.find('=') != std::string::npos && line[3] >= '0' && line[3] <= '9')
            hits.push_back(line.substr(line.find('=') + 1));
    }
    return hits;
}

// Returns hits.size() for a hit that is not there. The tests therefore read "less than size" as
// present and "equal to size" as absent.
size_t IndexOf(const Strings& hits, const std::string& hit)
{
    return static_cast<size_t>(std::find(hits.begin(), hits.end(), hit) - hits.begin());
}

class SearchCommands : public testing::Test {
protected:
    void SetUp() override
    {
        // The result is kept because only a successful call, S_FALSE included, may be balanced by
        // CoUninitialize in TearDown.
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        PlvTestSupport::ResetProgramKey();
        PlvFixture::Clear();
        // This shortcut lies directly under the user root and not in the "PlvFx Search" folder, so
        // it is deleted by its own path. A missing file is no error here.
        DeleteFileW(TopHelp().c_str());
    }
    void TearDown() override
    {
        PlvFixture::Clear();
        DeleteFileW(TopHelp().c_str());
        PlvTestSupport::ResetProgramKey();
        if (SUCCEEDED(com_))
            CoUninitialize();
    }
    static std::wstring TopHelp() { return PlvFixture::UserRoot() + L"\\Help.lnk"; }
    static bool LaySearchMenu()
    {
        const std::wstring folder = PlvFixture::UserRoot() + L"\\PlvFx Search\\";
        bool ok = true;
        // MakeShortcut stands before "&& ok" so that one failure does not keep the remaining
        // shortcuts from being made.
        for (const wchar_t* name : {L"Notepad", L"Nose", L"Office Word", L"Wordpad", L"Password", L"a+b", L"aab",
                                    L"Alpha\\Help", L"Beta\\Help"})
            ok = PlvFixture::MakeShortcut(folder + name + L".lnk") && ok;
        return PlvFixture::MakeShortcut(TopHelp()) && ok;
    }
    static Strings Run(const std::wstring& arguments, DWORD expectedExit)
    {
        // The checks are EXPECTs, so the lines come back even after a failed start or a wrong exit
        // code. Callers must check the number of lines before they index them.
        PlvTestSupport::RunResult run = RunPilvandor(L"-test " + arguments);
        EXPECT_TRUE(run.started) << "error " << run.startError;
        EXPECT_EQ(run.exitCode, expectedExit) << testing::PrintToString(arguments) << "\n" << run.output;
        return Lines(run.output);
    }
    HRESULT com_ = E_FAIL;
};

TEST_F(SearchCommands, WildcardsPlainTextAndRegexOverTheProgramsTree)
{
    ASSERT_TRUE(LaySearchMenu());
    // The question mark stands for one character, and the pattern need not cover the whole name:
    // "no?e" fits "Nose" and also the "Note" of "Notepad", in either case of letters.
    Strings lines = Run(L"search w no?e", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("mode=W text=no?e names=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" invalid=0 red=0 ms="), std::string::npos) << lines[0];
    Strings hits = Hits(lines);
    EXPECT_LT(IndexOf(hits, "Iw Nose origin=programs note="), hits.size());
    EXPECT_LT(IndexOf(hits, "Iw Notepad origin=programs note="), hits.size());
    EXPECT_TRUE(Has(lines, "head=Results for \"no?e\""));

    // The plus is literal.
    hits = Hits(Run(L"search w a+b", 0));
    EXPECT_LT(IndexOf(hits, "Iw a+b origin=programs note="), hits.size());
    // Read as a regex, "a+b" would match "aab", so its absence shows that the plus was not taken
    // as an operator.
    EXPECT_EQ(IndexOf(hits, "Iw aab origin=programs note="), hits.size());

    // Word starts first: Office Word and Wordpad before Password.
    hits = Hits(Run(L"search p WORD", 0));
    size_t office = IndexOf(hits, "Iw Office Word origin=programs note=");
    size_t wordpad = IndexOf(hits, "Iw Wordpad origin=programs note=");
    size_t password = IndexOf(hits, "I- Password origin=programs note=");
    // A missing hit has the index hits.size(). Once Password is known to be present, the two
    // comparisons below also fail if Office Word or Wordpad is missing.
    ASSERT_LT(password, hits.size());
    EXPECT_LT(office, password);
    EXPECT_LT(wordpad, password);

    // An unclosed group is no valid regex. The command still ends with 0 and reports the bad
    // pattern in its summary line.
    lines = Run(L"search r (", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(" hits=0 invalid=1 red=1 "), std::string::npos) << lines[0];
    EXPECT_TRUE(Hits(lines).empty());
}

TEST_F(SearchCommands, EqualNamesAreToldApartByTheirFolders)
{
    ASSERT_TRUE(LaySearchMenu());
    // Three shortcuts share the name Help, and the one at the top of the tree is told apart as
    // "Programs". The whole list is compared, so the order counts and one more hit would fail the
    // test.
    Strings hits = Hits(Run(L"search p help", 0));
    Strings expected = {"Iw Help (Alpha) origin=programs note=", "Iw Help (Beta) origin=programs note=",
                        "Iw Help (Programs) origin=programs note="};
    EXPECT_EQ(hits, expected);
}

TEST_F(SearchCommands, RunLineHeadAndHistory)
{
    // The length is given because a string built from the pointer alone would end at the first
    // null: 4 + 1 for calc, 5 + 1 for notes and 1 to close the list make 12.
    const std::wstring history(L"calc\0notes\0\0", 12);
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchHistory", REG_MULTI_SZ,
                              history.data(), static_cast<DWORD>(history.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::ProgramKey, L"SearchMode", 2));
    Strings lines = Run(L"search w \"  notepad   readme.txt  \"", 0);
    ASSERT_GE(lines.size(), 6u);
    // The number of hit lines can vary, so the five closing lines are counted from the end.
    size_t run = lines.size() - 5;
    // The outer blanks are gone from the run line and the inner ones stay, while the head below
    // keeps the text as typed. saved_mode shows the stored mode 2 as R, although this search ran
    // with w.
    EXPECT_EQ(lines[run], "run=Run \"notepad   readme.txt\" file=notepad args=readme.txt ok=1");
    EXPECT_EQ(lines[run + 1], "head=Results for \"  notepad   readme.txt  \"");
    EXPECT_EQ(lines[run + 2], "saved_mode=R history=2");
    EXPECT_EQ(lines[run + 3], "history1=calc");
    EXPECT_EQ(lines[run + 4], "history2=notes");

    // Two lone double quotes give nothing to start; several words are searched as one text.
    EXPECT_TRUE(Has(Run(L"search p \\\"\\\"", 0), "run=Run \"\"\"\" file= args= ok=0"));
    // Without quotes the words arrive as separate arguments and are joined by one blank, so the
    // three blanks are lost.
    lines = Run(L"search p calc   -x", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("mode=P text=calc -x ", 0), 0u) << lines[0];
    EXPECT_TRUE(Has(lines, "run=Run \"calc -x\" file=calc args=-x ok=1"));
}

TEST_F(SearchCommands, SearchUsage)
{
    // No mode, no text and an unknown mode each give the usage text and exit code 2.
    for (const wchar_t* arguments : {L"search", L"search w", L"search x notepad"}) {
        Strings lines = Run(arguments, 2);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("usage: ", 0), 0u) << lines[0];
    }
}

TEST_F(SearchCommands, SearchEngineAddressesAndTheSavedEngine)
{
    Strings lines = Run(L"searchengine url \"R&D + 50%\"", 0);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "text=R&D + 50% encoded=R%26D%20%2B%2050%25");
    EXPECT_EQ(lines[1], "url1=https://www.google.com/search?q=R%26D%20%2B%2050%25");
    EXPECT_EQ(lines[9], "url=https://www.google.com/search?q=R%26D%20%2B%2050%25");

    // The name is matched without regard to case, but the engine's own spelling is stored. The 12
    // lines are the set line and the 11 that the bare command prints.
    lines = Run(L"searchengine set brave SEARCH", 0);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "set=ok");
    EXPECT_EQ(lines[1], "engines=8");
    EXPECT_EQ(lines[7], "engine=6 https://www.startpage.com/sp/search?query= Startpage");
    EXPECT_EQ(lines[10], "saved_set=1 saved=7");
    EXPECT_EQ(lines[11], "name=Brave Search");
    std::wstring stored;
    ASSERT_TRUE(PlvRegistry::ReadString(PlvSettings::SettingsKey, L"SearchEngine", stored));
    EXPECT_EQ(stored, L"Brave Search");
    // A new process builds the address from the engine that the run before stored.
    EXPECT_EQ(Run(L"searchengine url x", 0).back(), "url=https://search.brave.com/search?q=x");

    // An unknown name: its own line and exit code 2, no usage text, nothing written.
    lines = Run(L"searchengine set AltaVista", 2);
    EXPECT_EQ(lines, Strings{"set=unknown name=AltaVista"});
    ASSERT_TRUE(PlvRegistry::ReadString(PlvSettings::SettingsKey, L"SearchEngine", stored));
    EXPECT_EQ(stored, L"Brave Search");

    lines = Run(L"searchengine reset", 0);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "reset=ok");
    EXPECT_EQ(lines[10], "saved_set=0 saved=1");
    EXPECT_EQ(lines[11], "name=Google");
    // Reset removes the value instead of writing the default name; Google is what applies when
    // nothing is stored.
    EXPECT_FALSE(PlvRegistry::ReadString(PlvSettings::SettingsKey, L"SearchEngine", stored));

    EXPECT_EQ(Run(L"searchengine", 0).size(), 11u);
    for (const wchar_t* arguments : {L"searchengine set", L"searchengine url", L"searchengine reset now",
                                     L"searchengine list"})
        EXPECT_EQ(Run(arguments, 2).at(0).rfind("usage: ", 0), 0u) << testing::PrintToString(std::wstring(arguments));
}

TEST_F(SearchCommands, SettingsSearchSettingAndSearch)
{
    Strings lines = Run(L"settingsearch on 0", 0);
    EXPECT_EQ(lines, Strings{"on=0 result=ok"});
    // Starts at 9, which is neither setting, so the check cannot pass on a value that was never
    // read.
    DWORD value = 9;
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"SearchSettings", value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Run(L"settingsearch ON 1", 0), Strings{"on=1 result=ok"});

    // Under Wine the shell lists no settings: the search prints its lines with no hits.
    lines = Run(L"settingsearch Display w", 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("hits=0 ms=", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" on=1 error="), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "tasks=0");

    // "on 2" writes nothing: "on" is searched as plain text.
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"SearchSettings", 0));
    lines = Run(L"settingsearch on 2", 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" on=0 error="), std::string::npos) << lines[0];
    EXPECT_EQ(Run(L"settingsearch", 2)[0].rfind("usage: ", 0), 0u);
    EXPECT_EQ(Run(L"settingsearch a b c", 2)[0].rfind("usage: ", 0), 0u);
}

TEST_F(SearchCommands, FilesSettingAndSearch)
{
    EXPECT_EQ(Run(L"files on 0", 0), Strings{"on=0 result=ok"});
    DWORD value = 9;
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"SearchFiles", value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Run(L"files ON 1", 0), Strings{"on=1 result=ok"});

    // Wine has no Windows Search provider: no files, and the failing step with its code.
    Strings lines = Run(L"files note", 0);
    ASSERT_EQ(lines.size(), 1u);
    // The time varies from run to run, so the line is matched by a pattern, which regex_match
    // applies to the whole line.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("hits=0 ms=[0-9]+ on=1 error=.+ failed \\(0x[0-9A-F]{8}\\)")))
        << lines[0];

    // Regex mode and a text without a plain run never ask the index; "on 2" is a search for "on".
    EXPECT_TRUE(std::regex_match(Run(L"files note r", 0).at(0),
                                 std::regex("hits=0 ms=[0-9]+ on=1 error=Regex: the index is not asked")));
    // The percent sign and the underscore leave no plain text to look up.
    EXPECT_TRUE(std::regex_match(Run(L"files %_ w", 0).at(0),
                                 std::regex("hits=0 ms=[0-9]+ on=1 error=nothing plain to ask the index")));
    ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::SettingsKey, L"SearchFiles", 0));
    lines = Run(L"files on 2", 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" on=0 error="), std::string::npos) << lines[0];
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"SearchFiles", value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Run(L"files", 2)[0].rfind("usage: ", 0), 0u);
    EXPECT_EQ(Run(L"files a b c", 2)[0].rfind("usage: ", 0), 0u);
}

} // namespace
