/*
 * Checks how a search turns into rows and what the list then does with them. BuildResultRows fills
 * a state with finished rows, while BuildHitRows keeps the program hits as they are and makes a
 * row when At first reads it. The later tests follow such a state through freezing, dropped hits,
 * a kept selection and arriving icons. Others cover when files are asked for and their answers
 * taken, how keys move the selection, and what activating a row starts. Program hits point at
 * items of the menu's tree, so the tree must outlive the states built from it.
 */
#include "listview/Results.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>

using PlvTestSupport::Printable;

namespace {

// Sets the name and path and leaves the rest at its defaults. An empty path stands for the Run row
// in the tests below.
ListItem Row(const wchar_t* name, const wchar_t* path)
{
    ListItem item;
    item.name = name;
    item.path = path;
    return item;
}

// Reads resultsRoot.children directly, which suits states filled by BuildResultRows. The tests of
// hits go through At instead, because there a row is made on reading.
std::vector<std::wstring> Names(const PlvList::SearchResultsState& state)
{
    std::vector<std::wstring> names;
    for (const ListItem& row : state.resultsRoot.children)
        names.push_back(row.name);
    return names;
}

// A state as it is just after typing, with no rows and no kept files. With valid false the query
// cannot be used as a pattern.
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
    // Kept files count only together with the query and mode they were found for, so all three are
    // set to match the state.
    state.fileResults = {Row(L"notes.txt", L"C:\\d\\notes.txt")};
    state.fileResultsQuery = L"no";
    state.fileResultsMode = 0;
    std::vector<ListItem> settings;
    for (int i = 0; i < 10; i++)
        settings.push_back(Row((L"Setting " + std::to_wstring(i)).c_str(), L"::plv-setting\\1"));
    // One program, eight of the ten settings, one file and the Run row make 11 rows. The settings
    // take indexes 1 to 8, so the last one kept is "Setting 7" and the Run row lands at 10. The
    // closing 7 is the Run row's icon.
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

// Two rows mean the kept file and the Run row; one means the file was left out and the Run row
// stands alone.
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
    // A program and a setting are passed in on purpose: with an invalid pattern they must not
    // show, even though the caller supplied them.
    PlvList::BuildResultRows(state, {Row(L"A", L"a")}, {Row(L"S", L"s")}, true, -1);
    EXPECT_EQ(Names(state), (std::vector<std::wstring>{L"Run \"([\""}));
    EXPECT_EQ(state.runRowIndex, 0);

    auto none = State(L"zzz", 0, true);
    PlvList::BuildResultRows(none, {}, {}, true, -1);
    EXPECT_EQ(none.runRowIndex, 0);
    EXPECT_EQ(none.resultsRoot.children.size(), 1u);
}

// The hit's own name replaces the item's and its rootName becomes the note, while path and
// arguments come from the item. The hit holds only a pointer, so the item has to live as long as
// the hit is used.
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

// Copying a folder's children into each row would copy whole subtrees, so the row stays empty and
// the folder itself is found through rowSources, which runs parallel to the rows.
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
    // Index 1 lies past the single entry in rowSources, so the row stands for itself; a null entry
    // is treated the same way below.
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
        // The kept files belong to "not" in mode 0, so a case with that same pair needs no new
        // query.
        state.fileResultsQuery = L"not";
        state.fileResultsMode = 0;
        EXPECT_EQ(PlvList::NeedsFileQuery(state, c.filesOn), c.asked) << c.query << " " << c.mode;
    }
}

// File answers arrive later than the typing that asked for them, so the sequence, text, mode and
// visibility must all still fit; each failing case changes just one of them.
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
    // Here the answer's mode equals the state's and it is still refused, so the mode comparison
    // alone is not enough: Regex takes no file results at all.
    EXPECT_FALSE(PlvList::AcceptsFileResults(state, 5, L"note", 2, true));
}

// The arguments are the old rows, the old selection, the old Run row's index, the new rows and the
// new Run row's index. The Run row is matched by its role, other rows by what they hold.
TEST(KeptSelection, TheSameRowByWhatItIsNotByItsIndex)
{
    std::vector<ListItem> before = {Row(L"Notes", L"C:\\n.lnk"), Row(L"Run \"no\"", L"")};
    std::vector<ListItem> after = {Row(L"Notes", L"C:\\n.lnk"), Row(L"notes.txt", L"C:\\d\\notes.txt"),
                                   Row(L"Run \"no\"", L"")};
    // The selected Run row stays the Run row: Enter must not open the file now at its index.
    EXPECT_EQ(PlvList::KeptSelection(before, 1, 1, after, 2), 2);
    EXPECT_EQ(PlvList::KeptSelection(before, 0, 1, after, 2), 0);

    // Two new rows share a path, to show the order of preference: path and name together give 2,
    // the path alone gives the first such row, 1, and no match gives 0. No earlier selection also
    // gives 0, and an empty list gives -1.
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

// Programs "Tool 000" onwards in two folders: every name is shared, so every hit is named with its
// folder. Each folder's entries are shuffled so that the order of the hits is not the walk's.
struct ManyHits {
    // The hits point into this tree, so it must stay unchanged once the index is built. leftRoot
    // stays empty, which leaves the two folders as the only source of hits.
    ProgramsTree tree;
    ListItem leftRoot;
    PlvSearch::NameIndex index;
    std::vector<SearchHit> all; // a full match of "tool", every hit named

    explicit ManyHits(int perFolder)
    {
        tree.root.isFolder = true;
        for (const wchar_t* side : {L"Left", L"Right"}) {
            ListItem folder = Row(side, (std::wstring(L"C:\\") + side).c_str());
            folder.isFolder = true;
            for (int i = 0; i < perFolder; i++) {
                // Steps through every number below perFolder once, out of order: with 250, i = 35
                // gives 245 and i = 36 gives 252 % 250 = 2.
                const int k = (i * 7) % perFolder; // 7 shares no factor with the counts used
                wchar_t name[16];
                swprintf(name, 16, L"Tool %03d", k);
                folder.children.push_back(Row(name, (folder.path + L"\\" + name + L".lnk").c_str()));
            }
            tree.root.children.push_back(std::move(folder));
        }
        // Built only after both folders are in place, since a later push_back could move the items
        // the hits point to.
        index.Build(PlvSearch::SearchRoots(leftRoot, &tree, {}));
        all = index.Match(PlvSearch::ModePlainText, L"tool");
    }

    // The state of a search for "tool" whose program rows are the hits, with the given files.
    PlvList::SearchResultsState Shown(std::vector<ListItem> files = {})
    {
        // The files' query and mode are set to the state's own, or BuildHitRows would be given
        // files that belong to another search. Find leaves the naming of a hit to the moment it is
        // read, where Match above names them all at once.
        PlvList::SearchResultsState state = State(L"tool", PlvSearch::ModePlainText, true);
        state.fileResults = std::move(files);
        state.fileResultsQuery = L"tool";
        state.fileResultsMode = PlvSearch::ModePlainText;
        PlvList::BuildHitRows(state, index.Find(PlvSearch::ModePlainText, L"tool"), {Row(L"Tool settings", L"s")},
                              true, 7);
        return state;
    }
};

TEST(SearchHitRows, AHitBecomesARowOnlyWhenReadNamedAsTheFullMatchNamesIt)
{
    ManyHits menu(250);
    ASSERT_EQ(menu.all.size(), 500u);
    // Equal names are ordered by folder, so Tool k sits at 2k for Left and 2k + 1 for Right.
    EXPECT_EQ(menu.all[1].name, L"Tool 000 (Right)");
    PlvList::SearchResultsState state = menu.Shown();
    ASSERT_EQ(state.Count(), 500 + 1 + 1); // the hits, one setting, the Run row
    EXPECT_EQ(state.runRowIndex, 501);
    // Made only looks a row up and returns null for one not yet read, so this loop does not itself
    // make the rows it checks.
    for (int32_t row = 0; row < 500; row++)
        ASSERT_EQ(state.Made(row), nullptr) << "row " << row << " was made before it was read";
    EXPECT_EQ(state.At(500).name, L"Tool settings");
    EXPECT_EQ(state.At(501).name, L"Run \"tool\"");
    EXPECT_EQ(state.At(501).iconIndex, 7);

    // Read out of order: each row is the row of the hit at its place, made once.
    for (int32_t row : {499, 0, 250, 1, 250}) {
        // Holds a reference, not a copy, because the check on Made compares addresses: reading a
        // row again must give the same object.
        const ListItem& made = state.At(row);
        const ListItem expected = PlvList::ResultRowFromHit(menu.all[static_cast<size_t>(row)]);
        EXPECT_EQ(made.name, expected.name) << "row " << row;
        EXPECT_EQ(made.path, expected.path) << "row " << row;
        EXPECT_EQ(state.Made(row), &made) << "row " << row;
        EXPECT_EQ(&PlvList::ResultRowFolder(state, row, made), menu.all[static_cast<size_t>(row)].item);
    }
    // Five reads of four different rows. The setting and the Run row were read too, but only rows
    // made from hits are counted here.
    EXPECT_EQ(state.madeRows.size(), 4u);
    EXPECT_EQ(state.Made(2), nullptr);
    EXPECT_EQ(state.Made(502), nullptr);

    // A new text forgets the rows of the last.
    PlvList::BuildHitRows(state, menu.index.Find(PlvSearch::ModePlainText, L"tool 00"), {}, false, 7);
    // "tool 00" matches 000 to 009 in both folders, 20 hits, and with no settings and files off
    // only the Run row follows.
    EXPECT_EQ(state.Count(), 20 + 1);
    EXPECT_TRUE(state.madeRows.empty());
    EXPECT_EQ(state.At(2).name, L"Tool 001 (Left)");
}

TEST(SearchHitRows, FrozenRowsKeepWhatWasReadAndNeedTheIndexNoMore)
{
    // 40 per folder give hits 0 to 79, then the setting at 80, the file at 81 and the Run row at
    // 82.
    ManyHits menu(40);
    PlvList::SearchResultsState state = menu.Shown({Row(L"tool.txt", L"C:\\d\\tool.txt")});
    const int32_t count = state.Count();
    const int32_t runRow = state.runRowIndex;
    // A shown row whose icon arrived: the frozen row is that row, not one made afresh.
    ProgramsView::ProgramIcons icons;
    // Reading row 5 makes it, so the icon has a row to land on. The 42 is looked for again after
    // freezing to prove that the made row was carried over.
    icons.paths = {state.At(5).path};
    icons.icons = {42};
    std::vector<const ListItem*> changed;
    PlvList::ApplyIconsToResultRows(state, icons, changed);
    ASSERT_EQ(changed.size(), 1u);

    ListView list;
    list.root = &state.resultsRoot;
    list.rowSource = &state;
    // Rows hands out a plain vector, so each row still unmade has to be made now. After that the
    // hits and the made rows are no longer needed and are let go.
    EXPECT_EQ(PlvList::Rows(list).size(), static_cast<size_t>(count)) << "a list reading every row freezes them";
    EXPECT_EQ(state.programHits.Size(), 0u);
    EXPECT_TRUE(state.madeRows.empty());
    // With the index emptied, a name still taken from it would fail in the loop below. The row
    // sources still work, since they point at the tree and not at the index.
    menu.index.Clear();
    ASSERT_EQ(state.Count(), count);
    EXPECT_EQ(state.runRowIndex, runRow);
    for (int32_t row = 0; row < 80; row++) {
        EXPECT_EQ(state.At(row).name, menu.all[static_cast<size_t>(row)].name) << "row " << row;
        EXPECT_EQ(&PlvList::ResultRowFolder(state, row, state.At(row)), menu.all[static_cast<size_t>(row)].item);
    }
    EXPECT_EQ(state.At(5).iconIndex, 42);
    EXPECT_EQ(state.At(80).name, L"Tool settings");
    EXPECT_EQ(state.At(81).name, L"tool.txt");
    EXPECT_EQ(state.At(runRow).name, L"Run \"tool\"");
}

TEST(SearchHitRows, DroppedHitsLeaveTheRowsAfterThemAndTheRunRow)
{
    ManyHits menu(50);
    PlvList::SearchResultsState state = menu.Shown({Row(L"tool.txt", L"C:\\d\\tool.txt")});
    (void)state.At(3);
    // 100 hits, the setting at 100 and the file at 101 put the Run row at 102. Dropping the hits
    // moves the rest up by 100, so the Run row's index must become 2.
    ASSERT_EQ(state.runRowIndex, 102);
    PlvList::DropResultHits(state);
    EXPECT_EQ(state.Count(), 3);
    EXPECT_EQ(state.runRowIndex, 2);
    EXPECT_TRUE(state.madeRows.empty());
    EXPECT_EQ(state.At(0).name, L"Tool settings");
    EXPECT_EQ(state.At(state.runRowIndex).name, L"Run \"tool\"");
}

TEST(SearchHitRows, TheKeptSelectionMakesOnlyTheRowsWithItsPath)
{
    ManyHits menu(250);
    // Hit 301 is Tool 150 in Right. The file row shares its path, so one path leads both to a hit
    // and to a row after the hits.
    const std::wstring path = menu.all[301].item->path;
    PlvList::SearchResultsState state = menu.Shown({Row(L"shared.txt", path.c_str())});
    // A copy, so the old selection does not depend on the state being searched. This read also
    // makes the one row that the count at the end allows.
    ListItem selected = state.At(301);
    ListItem renamed = Row(L"Renamed", path.c_str());
    ListItem file = Row(L"shared.txt", path.c_str());
    ListItem gone = Row(L"Gone", L"C:\\gone.lnk");
    struct Case {
        const ListItem* old;
        bool wasRun;
        int32_t kept;
    } cases[] = {
        {&selected, false, 301}, // path and name
        {&renamed, false, 301},  // the path alone: its first row
        {&file, false, 501},     // the file row of the same path, after the setting
        {&gone, false, 0},       // gone: as a fresh fill
        {nullptr, false, 0},     // nothing was selected
        {&selected, true, 502},  // the Run row stays the Run row
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvList::KeptSelection(c.old, c.wasRun, state), c.kept) << (c.old ? Printable(c.old->name) : "none");
    EXPECT_EQ(state.madeRows.size(), 1u) << "only the hit with the path was made";

    // A state never filled has not even a Run row, so there is nothing to select.
    PlvList::SearchResultsState empty;
    EXPECT_EQ(PlvList::KeptSelection(&selected, false, empty), -1);
}

TEST(SearchHitRows, ArrivingIconsReachTheRowsMadeAndMakeNoOther)
{
    ManyHits menu(30);
    PlvList::SearchResultsState state = menu.Shown({Row(L"tool.txt", L"C:\\d\\tool.txt")});
    const ListItem& made = state.At(2);
    ProgramsView::ProgramIcons icons;
    // Paths and icons are parallel lists. The first path belongs to a row already made, the second
    // to hit 9, which was not read, and the third to the file row at 60 + 1 = 61.
    icons.paths = {made.path, menu.all[9].item->path, L"C:\\d\\tool.txt"};
    icons.icons = {11, 12, 13};
    std::vector<const ListItem*> changed;
    PlvList::ApplyIconsToResultRows(state, icons, changed);
    EXPECT_EQ(made.iconIndex, 11);
    EXPECT_EQ(state.At(61).iconIndex, 13);
    EXPECT_EQ(state.Made(9), nullptr) << "a row not shown is made when read, from its tree item";
    // Sorted on both sides so that the test does not depend on the order in which the changed rows
    // are reported.
    std::sort(changed.begin(), changed.end());
    std::vector<const ListItem*> expected = {&made, &state.At(61)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected);
}

// A page is the number of visible rows, so 2 + 5 = 7, but at least one row: with none visible, 0
// still moves to 1. A selection of -1 counts as row 0, so Down gives 1. Home is not handled and
// returns -1, as does an empty list.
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

// The arguments are the first row shown, the selection and the rows that fit. Below the view the
// selection becomes the last visible row, 5 - 5 + 1 = 1; above it, the first. From row 4 five rows
// reach to 8, so that one needs no scrolling.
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
    // The Run row is at 3, the index given to each call below. The last argument is the folder's
    // default program, empty when it has none.
    std::vector<ListItem> rows = {program, folder, shellFolder, Row(L"Run \"t\"", L"")};

    auto start = PlvList::DecideActivation(rows, 0, 3, L"");
    EXPECT_EQ(start.kind, PlvList::ResultActivation::Start);
    EXPECT_EQ(start.item.arguments, L"--fast"); // not the name and path only
    EXPECT_TRUE(start.item.runAsAdmin);

    EXPECT_EQ(PlvList::DecideActivation(rows, 1, 3, L"").kind, PlvList::ResultActivation::OpenPopup);
    // A default program turns opening the folder into a start: the path is replaced by the
    // program's, while the name stays the folder's.
    auto withDefault = PlvList::DecideActivation(rows, 1, 3, L"C:\\Games\\play.lnk");
    EXPECT_EQ(withDefault.kind, PlvList::ResultActivation::Start);
    EXPECT_EQ(withDefault.item.path, L"C:\\Games\\play.lnk");
    EXPECT_EQ(withDefault.item.name, L"Games");
    // A shell folder is started by its own path instead of opening a pop-up, although isFolder is
    // set as well.
    auto shell = PlvList::DecideActivation(rows, 2, 3, L"");
    EXPECT_EQ(shell.kind, PlvList::ResultActivation::Start);
    EXPECT_EQ(shell.item.path, L"C:\\Users\\u\\Documents");

    EXPECT_EQ(PlvList::DecideActivation(rows, 3, 3, L"").kind, PlvList::ResultActivation::RunTyped);
    // Index 4 is one past the last row and -1 means no selection; both must be caught before the
    // rows are read.
    EXPECT_EQ(PlvList::DecideActivation(rows, 4, 3, L"").kind, PlvList::ResultActivation::Nothing);
    EXPECT_EQ(PlvList::DecideActivation(rows, -1, 3, L"").kind, PlvList::ResultActivation::Nothing);
}

} // namespace
