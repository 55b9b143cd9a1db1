/*
 * Checks the file search in two parts: how a typed text becomes a term for the Windows index, and
 * how the rows that come back are filtered into list items. FixtureIndex stands in for the index,
 * so most tests need no search service and can see which terms were asked. One test does query the
 * Windows index and accepts either rows or a well-formed error. The rest cover the on/off setting
 * and the folder check that keeps Start menu entries out.
 */
#include "search/FileSearch.h"

#include "search/Matcher.h"

#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <regex>

namespace {

using PlvSearch::IndexRow;

// Answers every query with the same rows and remembers the terms it was asked for.
class FixtureIndex : public PlvSearch::FileIndex {
public:
    explicit FixtureIndex(std::vector<IndexRow> rows, bool fails = false) : rows_(std::move(rows)), fails_(fails) {}
    // The term is noted before the outcome is decided, so failed queries are recorded too. A
    // failure sets the error and leaves rows untouched.
    bool Query(const std::wstring& term, std::vector<IndexRow>& rows, std::wstring& error) override
    {
        terms.push_back(term);
        if (fails_) {
            error = L"Windows Search's provider failed (0x800401F3)";
            return false;
        }
        rows = rows_;
        return true;
    }
    std::vector<std::wstring> terms;

private:
    std::vector<IndexRow> rows_;
    bool fails_;
};

IndexRow Row(const std::wstring& path, const std::wstring& type = L".txt")
{
    IndexRow row;
    row.path = path;
    // The name is what follows the last backslash. Without one, rfind gives npos, adding 1 wraps
    // to 0, and the whole path becomes the name.
    row.name = path.substr(path.rfind(L'\\') + 1);
    row.type = type;
    row.typeRead = true;
    return row;
}

std::vector<std::wstring> Names(const std::vector<ListItem>& items)
{
    std::vector<std::wstring> names;
    for (const ListItem& item : items)
        names.push_back(item.name);
    return names;
}

TEST(FileSearch, IndexTermIsTheLongestPlainRunBetweenPercentSigns)
{
    // In mode 0 the wildcards split the text as well: "no?e" falls into "no" and "e", and the
    // longer run wins. In mode 1 the question mark stays, but percent signs, underscores, brackets
    // and quotes still split, so "[]'" leaves nothing and gives an empty term.
    struct Case {
        int32_t mode;
        const wchar_t* text;
        const wchar_t* term;
    } cases[] = {
        {0, L"note", L"%note%"},
        {0, L"*.txt", L"%.txt%"},
        {1, L"*.txt", L"%*.txt%"},   // plain text: the star is a character like any other
        {2, L"*.txt", L"%*.txt%"},
        {7, L"*.txt", L"%.txt%"},    // an unknown mode counts as wildcards
        {0, L"a_b%cd", L"%cd%"},
        {0, L"ab_cd", L"%ab%"},      // of equal runs the first wins
        {0, L"%_", L""},
        {1, L"[]'", L""},
        {0, L"O'Brien", L"%Brien%"}, // the quote never reaches the query
        {0, L"no?e", L"%no%"},
        {1, L"no?e", L"%no?e%"},
        {0, L"Mixed Case", L"%Mixed Case%"},
        {0, L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvSearch::IndexTerm(c.mode, c.text), c.term) << "mode " << c.mode;
}

TEST(FileSearch, QueryAsksFiftyNewestNamesLikeTheTerm)
{
    // The term goes into the quoted LIKE text as it stands, already carrying the percent signs
    // that IndexTerm put around it.
    EXPECT_EQ(PlvSearch::IndexQueryText(L"%note%"),
              L"SELECT TOP 50 System.ItemPathDisplay, System.ItemNameDisplay, System.ItemType FROM SystemIndex "
              L"WHERE SCOPE='file:' AND System.ItemNameDisplay LIKE '%note%' ORDER BY System.DateModified DESC");
}

TEST(FileSearch, StartMenuShortcutsAreLeftOutButLookAlikeFoldersAreKept)
{
    const std::wstring programs = L"C:\\users\\u\\Start Menu\\Programs";
    // Two rows lie inside the programs folder, one of them spelled in capitals, and must go.
    // "Programs2" merely begins with the same letters and stays.
    FixtureIndex index({Row(programs + L"\\Notes.lnk", L".lnk"), Row(L"C:\\users\\u\\Start Menu\\Programs2\\Notes.txt"),
                        Row(L"C:\\USERS\\U\\START MENU\\PROGRAMS\\Tools\\notes.url", L".url"),
                        Row(L"C:\\data\\notes.md")});
    // Starts with old text, because a successful search must clear the status.
    std::wstring status = L"stale";
    std::vector<ListItem> files =
        PlvSearch::FileSearchIn(index, 1, L"notes", 8, &status, {programs, std::wstring()});
    EXPECT_EQ(Names(files), (std::vector<std::wstring>{L"Notes.txt", L"notes.md"}));
    EXPECT_EQ(status, L"");
    ASSERT_EQ(index.terms.size(), 1u);
    EXPECT_EQ(index.terms[0], L"%notes%");
    EXPECT_EQ(files[1].path, L"C:\\data\\notes.md");
    // The note is the file's folder, without the backslash at its end.
    EXPECT_EQ(files[1].note, L"C:\\data");
    EXPECT_FALSE(files[1].isFolder);
    EXPECT_GE(files[1].iconIndex, 0);
}

TEST(FileSearch, EveryFileIsCheckedByTheMatcherAndAtMostTheCountIsKept)
{
    std::vector<IndexRow> rows;
    for (int i = 0; i < 12; i++)
        rows.push_back(Row(L"C:\\d\\note" + std::to_wstring(i) + L".txt"));
    // Both extra rows contain "no", so an index asked for "%no%" could return them. "nothing.doc"
    // fails no?e because its fourth letter is h, while "Nose" fits.
    rows.insert(rows.begin() + 1, Row(L"C:\\d\\nothing.doc"));
    rows.insert(rows.begin() + 2, Row(L"C:\\d\\Nose", L"Directory"));
    FixtureIndex index(rows);
    // The index is asked for "no"; the wildcard no?e keeps Nose and the note files only.
    std::vector<ListItem> files = PlvSearch::FileSearchIn(index, 0, L"no?e", 8, nullptr, {});
    EXPECT_EQ(index.terms, (std::vector<std::wstring>{L"%no%"}));
    // Fourteen rows go in and thirteen match; the limit of 8 cuts the list after note6, in the
    // order the index gave.
    EXPECT_EQ(Names(files), (std::vector<std::wstring>{L"note0.txt", L"Nose", L"note1.txt", L"note2.txt", L"note3.txt",
                                                       L"note4.txt", L"note5.txt", L"note6.txt"}));
    // A folder row keeps isFolder off (it is started like a file) but gets a folder icon.
    EXPECT_FALSE(files[1].isFolder);
    EXPECT_GE(files[1].iconIndex, 0);
}

TEST(FileSearch, NothingIsAskedForRegexEmptyOrUnplainTexts)
{
    FixtureIndex index({Row(L"C:\\d\\note.txt")});
    struct Case {
        int32_t mode;
        const wchar_t* text;
        const wchar_t* status;
    } cases[] = {
        {2, L"note", L"Regex: the index is not asked"},
        {2, L"", L""},
        {0, L"", L""},
        {0, L"%_", L"nothing plain to ask the index"},
        {0, L"*?", L"nothing plain to ask the index"},
    };
    // An empty text gives an empty status even in regex mode, so the check for empty text comes
    // before the one for the mode.
    for (const Case& c : cases) {
        std::wstring status = L"stale";
        EXPECT_TRUE(PlvSearch::FileSearchIn(index, c.mode, c.text, 8, &status, {}).empty());
        EXPECT_EQ(status, c.status);
    }
    // The fixture has a row that would match "note", so this shows that the query was really
    // skipped, not just its result dropped.
    EXPECT_TRUE(index.terms.empty());
}

TEST(FileSearch, AFailedQueryGivesNoFilesAndItsErrorAsStatus)
{
    FixtureIndex index({Row(L"C:\\d\\note.txt")}, true);
    std::wstring status;
    EXPECT_TRUE(PlvSearch::FileSearchIn(index, 1, L"note", 8, &status, {}).empty());
    EXPECT_EQ(status, L"Windows Search's provider failed (0x800401F3)");
}

TEST(FileSearch, TheWindowsIndexAnswersRowsOrAStepFailureWithItsCode)
{
    // Wine has no Windows Search provider: the failure must name the step and the code.
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<IndexRow> rows;
    std::wstring error;
    // Whether the provider exists depends on the machine, so both outcomes are accepted. A failure
    // must end in "failed" with eight uppercase hex digits and bring no rows; a success must leave
    // the error empty.
    bool ok = PlvSearch::QueryIndex(L"%note%", rows, error);
    if (SUCCEEDED(com))
        CoUninitialize();
    if (!ok) {
        std::string narrow(error.begin(), error.end());
        EXPECT_TRUE(std::regex_match(narrow, std::regex(".+ failed \\(0x[0-9A-F]{8}\\)"))) << narrow;
        EXPECT_TRUE(rows.empty());
    } else {
        EXPECT_EQ(error, L"");
    }
}

TEST(FileSearch, TheSettingReadsOnUntilWrittenOff)
{
    // With the key reset there is no stored value, and a missing value counts as on.
    PlvTestSupport::ResetProgramKey();
    EXPECT_TRUE(PlvSearch::SearchFilesOn());
    ASSERT_TRUE(PlvSearch::SetSearchFiles(false));
    EXPECT_FALSE(PlvSearch::SearchFilesOn());
    // Starts at 7, so a read that left the variable untouched could not pass for a stored 0.
    DWORD value = 7;
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"SearchFiles", value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(PlvSearch::SetSearchFiles(true));
    EXPECT_TRUE(PlvSearch::SearchFilesOn());
    // A value of another type reads as on.
    RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"SearchFiles", REG_SZ, L"0", 4);
    // The four bytes are the character "0" and its closing null. Read as text it might look like
    // off, but the wrong type makes the setting fall back to on.
    EXPECT_TRUE(PlvSearch::SearchFilesOn());
    PlvTestSupport::ResetProgramKey();
}

TEST(FileSearch, InsideFolderNeedsABackslashAfterTheFolder)
{
    // The folder is given without a backslash at its end and case is ignored. "C:\P2\a.lnk" starts
    // with "C:\P", but the next character is 2, so it lies outside. The folder itself is not
    // inside itself, and an empty folder contains nothing.
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    } cases[] = {
        {L"C:\\P\\a.lnk", L"C:\\P", true},
        {L"c:\\p\\a.lnk", L"C:\\P", true},
        {L"C:\\P2\\a.lnk", L"C:\\P", false},
        {L"C:\\P", L"C:\\P", false},
        {L"C:\\P\\", L"C:\\P", true}, // longer and the backslash follows
        {L"C:\\P\\a", L"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvSearch::IsInsideFolder(c.path, c.folder), c.inside);
}

} // namespace
