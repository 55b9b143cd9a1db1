#include "listview/Results.h"

#include <gtest/gtest.h>

namespace {

ListItem Row(const wchar_t* name, const wchar_t* path)
{
    ListItem item;
    item.name = name;
    item.path = path;
    return item;
}

std::vector<std::wstring> Names(const PlvList::SearchResultsState& state)
{
    std::vector<std::wstring> names;
    for (const ListItem& row : state.resultsRoot.children)
        names.push_back(row.name);
    return names;
}

PlvList::SearchResultsState State(const wchar_t* query, int mode, bool valid)
{
    PlvList::SearchResultsState state;
    state.query = query;
    state.mode = mode;
    state.patternValid = valid;
    return state;
}

TEST(SearchResultRows, ProgramsThenSettingsThenFilesThenTheRunRow)
{
    auto state = State(L"no", 0, true);
    state.fileResults = {Row(L"notes.txt", L"C:\\d\\notes.txt")};
    state.fileResultsQuery = L"no";
    state.fileResultsMode = 0;
    std::vector<ListItem> settings;
    for (int i = 0; i < 10; i++)
        settings.push_back(Row((L"Setting " + std::to_wstring(i)).c_str(), L"::plv-setting\\1"));
    PlvList::BuildResultRows(state, {Row(L"Notepad", L"C:\\n.lnk")}, settings, true, 7);
    auto names = Names(state);
    ASSERT_EQ(names.size(), 1u + 8u + 1u + 1u); // eight settings at most
    EXPECT_EQ(names[0], L"Notepad");
    EXPECT_EQ(names[8], L"Setting 7");
    EXPECT_EQ(names[9], L"notes.txt");
    EXPECT_EQ(names[10], L"Run \"no\"");
    EXPECT_EQ(state.runRowIndex, 10);
    EXPECT_EQ(state.resultsRoot.children[10].iconIndex, 7);
    EXPECT_TRUE(state.resultsRoot.isFolder);
}

TEST(SearchResultRows, KeptFilesOnlyForTheSameQueryModeAndSetting)
{
    struct Case {
        const wchar_t* filesQuery;
        int filesMode;
        bool filesOn;
        size_t rows;
    } cases[] = {
        {L"note", 0, true, 2},  // found for this text and mode
        {L"Note", 0, true, 1},  // another text (exact comparison)
        {L"note", 1, true, 1},  // another mode
        {L"note", 0, false, 1}, // file search switched off
    };
    for (const Case& c : cases) {
        auto state = State(L"note", 0, true);
        state.fileResults = {Row(L"note.txt", L"C:\\note.txt")};
        state.fileResultsQuery = c.filesQuery;
        state.fileResultsMode = c.filesMode;
        PlvList::BuildResultRows(state, {}, {}, c.filesOn, -1);
        EXPECT_EQ(state.resultsRoot.children.size(), c.rows) << c.filesQuery << " " << c.filesMode;
    }
}

TEST(SearchResultRows, AnInvalidPatternOrNoMatchOffersOnlyTheRunRow)
{
    auto state = State(L"([", 2, false);
    PlvList::BuildResultRows(state, {Row(L"A", L"a")}, {Row(L"S", L"s")}, true, -1);
    EXPECT_EQ(Names(state), (std::vector<std::wstring>{L"Run \"([\""}));
    EXPECT_EQ(state.runRowIndex, 0);

    auto none = State(L"zzz", 0, true);
    PlvList::BuildResultRows(none, {}, {}, true, -1);
    EXPECT_EQ(none.runRowIndex, 0);
    EXPECT_EQ(none.resultsRoot.children.size(), 1u);
}

TEST(SearchResultRows, AHitIsACopyNamedAsTheHit)
{
    ListItem item = Row(L"Paint", L"C:\\p.lnk");
    item.arguments = L"/x";
    SearchHit hit;
    hit.item = &item;
    hit.name = L"Paint (Accessories)";
    hit.rootName = L"Tools";
    ListItem row = PlvList::ResultRowFromHit(hit);
    EXPECT_EQ(row.name, L"Paint (Accessories)");
    EXPECT_EQ(row.path, L"C:\\p.lnk");
    EXPECT_EQ(row.arguments, L"/x");
    EXPECT_EQ(row.note, L"Tools");
}

TEST(SearchResultRows, AFolderHitsRowCarriesNoSubtreeAndPointsAtItsFolder)
{
    ListItem folder = Row(L"Games", L"C:\\Games");
    folder.isFolder = true;
    folder.iconIndex = 7;
    folder.children = {Row(L"Chess", L"C:\\Games\\Chess.lnk")};
    SearchHit folderHit;
    folderHit.item = &folder;
    folderHit.name = L"Games";
    ListItem folderRow = PlvList::ResultRowFromHit(folderHit);
    EXPECT_TRUE(folderRow.isFolder);
    EXPECT_EQ(folderRow.iconIndex, 7);
    EXPECT_EQ(folderRow.path, L"C:\\Games");
    EXPECT_TRUE(folderRow.children.empty());
    PlvList::SearchResultsState state;
    state.rowSources = {&folder};
    EXPECT_EQ(&PlvList::ResultRowFolder(state, 0, folderRow), &folder);
    EXPECT_EQ(&PlvList::ResultRowFolder(state, 1, folderRow), &folderRow);
    state.rowSources = {nullptr};
    EXPECT_EQ(&PlvList::ResultRowFolder(state, 0, folderRow), &folderRow);
}

TEST(FileQuery, AskedOnlyForANewTextOrModeOutsideRegex)
{
    struct Case {
        const wchar_t* query;
        int mode;
        bool valid;
        bool filesOn;
        bool asked;
    } cases[] = {
        {L"note", 0, true, true, true},   // not found yet
        {L"not", 0, true, true, false},   // the kept files are for this text and mode
        {L"not", 1, true, true, true},    // another mode
        {L"note", 2, true, true, false},  // regular expressions never search files
        {L"note", 0, false, true, false}, // nothing can be matched
        {L"note", 0, true, false, false}, // the setting is off
    };
    for (const Case& c : cases) {
        auto state = State(c.query, c.mode, c.valid);
        state.fileResultsQuery = L"not";
        state.fileResultsMode = 0;
        EXPECT_EQ(PlvList::NeedsFileQuery(state, c.filesOn), c.asked) << c.query << " " << c.mode;
    }
}

TEST(FileResultsArriving, OnlyTheAnswerToTheLatestQueryInTheCurrentModeIsTaken)
{
    auto state = State(L"note", 0, true);
    state.fileSequence = 5;
    struct Case {
        int sequence;
        const wchar_t* query;
        int mode;
        bool visible;
        bool taken;
    } cases[] = {
        {5, L"note", 0, true, true},
        {4, L"note", 0, true, false},  // typed further meanwhile
        {5, L"Note", 0, true, false},  // another text
        {5, L"note", 0, false, false}, // the list was hidden
        {5, L"note", 1, true, false},  // the mode changed since
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvList::AcceptsFileResults(state, c.sequence, c.query, c.mode, c.visible), c.taken) << c.sequence;

    // A wildcard query's answer arriving after the switch to Regex is not taken as Regex results.
    state.mode = 2;
    EXPECT_FALSE(PlvList::AcceptsFileResults(state, 5, L"note", 0, true));
    EXPECT_FALSE(PlvList::AcceptsFileResults(state, 5, L"note", 2, true));
}

TEST(KeptSelection, TheSameRowByWhatItIsNotByItsIndex)
{
    std::vector<ListItem> before = {Row(L"Notes", L"C:\\n.lnk"), Row(L"Run \"no\"", L"")};
    std::vector<ListItem> after = {Row(L"Notes", L"C:\\n.lnk"), Row(L"notes.txt", L"C:\\d\\notes.txt"),
                                   Row(L"Run \"no\"", L"")};
    // The selected Run row stays the Run row: Enter must not open the file now at its index.
    EXPECT_EQ(PlvList::KeptSelection(before, 1, 1, after, 2), 2);
    EXPECT_EQ(PlvList::KeptSelection(before, 0, 1, after, 2), 0);

    std::vector<ListItem> twoSame = {Row(L"Other", L"C:\\x"), Row(L"B", L"C:\\same"), Row(L"A", L"C:\\same"),
                                     Row(L"Run", L"")};
    std::vector<ListItem> was = {Row(L"A", L"C:\\same"), Row(L"Run", L"")};
    EXPECT_EQ(PlvList::KeptSelection(was, 0, 1, twoSame, 3), 2);   // path and name
    was[0].name = L"C";
    EXPECT_EQ(PlvList::KeptSelection(was, 0, 1, twoSame, 3), 1);   // the path alone
    was[0].path = L"C:\\gone";
    EXPECT_EQ(PlvList::KeptSelection(was, 0, 1, twoSame, 3), 0);   // gone: as a fresh fill
    EXPECT_EQ(PlvList::KeptSelection(was, -1, 1, twoSame, 3), 0);
    EXPECT_EQ(PlvList::KeptSelection(was, 0, 1, {}, -1), -1);
}

TEST(ResultSelectionKeys, MovesClampedToTheRows)
{
    struct Case {
        int selection, rows;
        UINT key;
        int visible, to;
    } cases[] = {
        {0, 10, VK_DOWN, 5, 1},   {9, 10, VK_DOWN, 5, 9},  {0, 10, VK_UP, 5, 0},    {4, 10, VK_UP, 5, 3},
        {2, 10, VK_NEXT, 5, 7},   {9, 10, VK_NEXT, 5, 9},  {7, 10, VK_PRIOR, 5, 2}, {2, 10, VK_PRIOR, 5, 0},
        {-1, 10, VK_DOWN, 5, 1},  {3, 10, VK_HOME, 5, -1}, {0, 0, VK_DOWN, 5, -1},  {0, 3, VK_NEXT, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvList::MovedSelection(c.selection, c.rows, c.key, c.visible), c.to)
            << c.selection << " key " << c.key;
}

TEST(ResultSelectionKeys, TheListScrollsOnlyWhenTheSelectionLeavesTheView)
{
    EXPECT_EQ(PlvList::FirstRowShowing(0, 3, 5), 0);
    EXPECT_EQ(PlvList::FirstRowShowing(0, 5, 5), 1);
    EXPECT_EQ(PlvList::FirstRowShowing(4, 2, 5), 2);
    EXPECT_EQ(PlvList::FirstRowShowing(4, 8, 5), 4);
}

TEST(ResultActivation, EnterStartsWhatAClickStarts)
{
    ListItem program = Row(L"Tool", L"C:\\tool.lnk");
    program.arguments = L"--fast";
    program.runAsAdmin = true;
    ListItem folder = Row(L"Games", L"C:\\Games");
    folder.isFolder = true;
    ListItem shellFolder = Row(L"Documents", L"C:\\Users\\u\\Documents");
    shellFolder.isFolder = shellFolder.isShellFolder = true;
    std::vector<ListItem> rows = {program, folder, shellFolder, Row(L"Run \"t\"", L"")};

    auto start = PlvList::DecideActivation(rows, 0, 3, L"");
    EXPECT_EQ(start.kind, PlvList::ResultActivation::Start);
    EXPECT_EQ(start.item.arguments, L"--fast"); // not the name and path only
    EXPECT_TRUE(start.item.runAsAdmin);

    EXPECT_EQ(PlvList::DecideActivation(rows, 1, 3, L"").kind, PlvList::ResultActivation::OpenPopup);
    auto withDefault = PlvList::DecideActivation(rows, 1, 3, L"C:\\Games\\play.lnk");
    EXPECT_EQ(withDefault.kind, PlvList::ResultActivation::Start);
    EXPECT_EQ(withDefault.item.path, L"C:\\Games\\play.lnk");
    EXPECT_EQ(withDefault.item.name, L"Games");
    auto shell = PlvList::DecideActivation(rows, 2, 3, L"");
    EXPECT_EQ(shell.kind, PlvList::ResultActivation::Start);
    EXPECT_EQ(shell.item.path, L"C:\\Users\\u\\Documents");

    EXPECT_EQ(PlvList::DecideActivation(rows, 3, 3, L"").kind, PlvList::ResultActivation::RunTyped);
    EXPECT_EQ(PlvList::DecideActivation(rows, 4, 3, L"").kind, PlvList::ResultActivation::Nothing);
    EXPECT_EQ(PlvList::DecideActivation(rows, -1, 3, L"").kind, PlvList::ResultActivation::Nothing);
}

} // namespace
