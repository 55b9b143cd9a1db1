/*
 * Runs the program's order, progroups and extras commands against a small Start menu laid out on
 * disk, and checks how groups, added items and moved rows combine into one list. Commands and
 * direct PlvArrange calls share the same registry store, so a test can plant a state with one and
 * read it with the other. On the command line "-" stands for the top list or for an absent
 * neighbour, and prints as an empty field. Sorting into natural order and restoring both save the
 * current arrangement first, and the later tests follow those saves.
 */
#include "tests/programs/StartMenuFixture.h"

#include "programs/Arrange.h"
#include "programs/Arrangements.h"
#include "programs/ArrangeStore.h"
#include "programs/Custom.h"
#include "programs/ListSettings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

using PlvTestSupport::HasLine;
using PlvTestSupport::Joined;
using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

// A new top-level entry must also be added to the name lists in SetUp and RemoveLaid, or it would
// be hidden and then left behind. T1 and T2 need no entry there, as Tools covers them.
const wchar_t* const Laid[] = {L"A.lnk", L"B.lnk", L"C.lnk", L"D.lnk", L"Tools\\T1.lnk", L"Tools\\T2.lnk"};

// The lines that start with the prefix, in order.
Strings Starting(const Strings& lines, const std::string& prefix)
{
    Strings found;
    for (const std::string& line : lines) {
        // A bare "row" also matches "rowclick" and the numbered "row0"; callers add more of the
        // line when they want just one kind.
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// The top list is A, B, C, D and the folder Tools: the prefix's own empty folders are hidden.
class ArrangeCommands : public PlvFixture::StartMenuTest {
protected:
    void SetUp() override
    {
        PlvFixture::StartMenuTest::SetUp();
        // Clears what a run that was cut short may have left before the shortcuts are made anew.
        RemoveLaid();
        const std::wstring user = PlvFixture::UserRoot();
        for (const wchar_t* rel : Laid)
            ASSERT_TRUE(PlvFixture::MakeShortcut(user + L"\\" + rel));
        // Whatever else the roots hold (the prefix's own folders, what other cases left) is hidden.
        for (const std::wstring& root : {user, PlvFixture::CommonRoot()}) {
            WIN32_FIND_DATAW found;
            HANDLE find = FindFirstFileW((root + L"\\*").c_str(), &found);
            if (find == INVALID_HANDLE_VALUE)
                continue;
            do {
                const std::wstring name = found.cFileName;
                // The wildcard search also returns "." and "..", which must not be hidden.
                bool laid = name == L"." || name == L"..";
                for (const wchar_t* mine : {L"A.lnk", L"B.lnk", L"C.lnk", L"D.lnk", L"Tools"})
                    laid = laid || name == mine;
                // EXPECT rather than ASSERT: leaving the function here would skip FindClose and
                // the second root.
                if (!laid) {
                    EXPECT_TRUE(PlvCustom::Hide(name));
                }
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
    }
    void TearDown() override
    {
        // Removed before the base class takes down its own state, the reverse of the order in
        // SetUp.
        RemoveLaid();
        PlvFixture::StartMenuTest::TearDown();
    }
    static void RemoveLaid()
    {
        const std::wstring user = PlvFixture::UserRoot();
        for (const wchar_t* name : {L"A.lnk", L"B.lnk", L"C.lnk", L"D.lnk", L"Tools"})
            PlvFixture::RemoveTree(user + L"\\" + name);
    }
};

TEST_F(ArrangeCommands, GroupRowStandsWhereItsFirstMemberStood)
{
    // The starting order that the places below are worked out from.
    EXPECT_EQ(Starting(RunTest(L"order rows -", 0), "row"),
              (Strings{"row0 key=A.lnk name=A", "row1 key=B.lnk name=B", "row2 key=C.lnk name=C",
                       "row3 key=D.lnk name=D", "row4 key=Tools name=Tools"}));
    EXPECT_EQ(RunTest(L"progroups group Pair - C.lnk A.lnk", 0), (Strings{"grouped=1 id=1 list_found=1"}));
    Strings lines = RunTest(L"progroups", 0);
    ASSERT_GE(lines.size(), 5u) << Joined(lines);
    // Without A and C the list is B, D, Tools. C is the first member named and stood between B and
    // D, so the group gets those neighbours and index 1. The members keep the order given, not the
    // order of the list.
    EXPECT_EQ(lines[0], "group id=1 name=Pair list= prev=B.lnk next=D.lnk index=1 items=C.lnk|A.lnk default=");
    EXPECT_EQ(lines[1], "grouporder list=. tokens= groupsfirst=1");
    // Five rows: the group, the end of the groups, B, D and Tools.
    EXPECT_EQ(lines[2].rfind("row id=1 list= at=0 of=5 name=Pair default=", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(" members=C.lnk|A.lnk"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "rowclick id=1 target=");
    EXPECT_EQ(lines[4], "endgroups list= at=1 of=5");

    // The key is matched in any case, but the member's own spelling is what gets printed. Until a
    // default is set the group's click target is empty.
    EXPECT_EQ(RunTest(L"progroups default 1 a.LNK", 0), (Strings{"default=1"}));
    lines = RunTest(L"progroups", 0);
    EXPECT_EQ(lines[0], "group id=1 name=Pair list= prev=B.lnk next=D.lnk index=1 items=C.lnk|A.lnk default=A.lnk");
    EXPECT_TRUE(HasLine(lines, "rowclick id=1 target=" +
                                   PlvTestSupport::Printable(PlvFixture::UserRoot() + L"\\A.lnk")))
        << Joined(lines);

    // With groups no longer first, the row moves to its saved place after B. The endgroups row
    // disappears, so the total drops from 5 to 4.
    ASSERT_TRUE(PlvSettings::SetGroupsFirst(false));
    lines = RunTest(L"progroups", 0);
    EXPECT_EQ(Starting(lines, "row id=1 list= at=1 of=4").size(), 1u) << Joined(lines);
    EXPECT_TRUE(Starting(lines, "endgroups").empty());
}

TEST_F(ArrangeCommands, GroupOrderPutsTheLeadingRows)
{
    // Makes GA, GB and GC, which take the ids 1, 2 and 3 used in the order below.
    for (const wchar_t* key : {L"A.lnk", L"B.lnk", L"C.lnk"})
        EXPECT_EQ(RunTest(std::wstring(L"progroups group G") + key[0] + L" - " + key, 0).size(), 1u);
    // Group 9 doesn't exist and drops out. A line at the start goes, and lines that meet become
    // one: what remains is 3, line, 1. Group 2 isn't named, so it follows the named ones.
    EXPECT_EQ(RunTest(L"progroups order - line group:3 line line group:9 line group:1", 0), (Strings{"order=1"}));
    Strings lines = RunTest(L"progroups", 0);
    Strings head;
    for (const std::string& line : lines) {
        // The space after "row" keeps out the rowclick lines. Cutting at " of=" leaves only the
        // kind, id and place to compare.
        if (line.rfind("row ", 0) == 0 || line.rfind("line ", 0) == 0 || line.rfind("endgroups ", 0) == 0)
            head.push_back(line.substr(0, line.find(" of=")));
    }
    EXPECT_EQ(head, (Strings{"row id=3 list= at=0", "line list= at=1", "row id=1 list= at=2", "row id=2 list= at=3",
                             "endgroups list= at=4"}))
        << Joined(lines);
    // An order without tokens clears the saved one.
    EXPECT_EQ(RunTest(L"progroups order -", 0), (Strings{"order=1"}));
    EXPECT_TRUE(PlvArrange::ReadGroupOrder(L"").empty());
    // With no neighbours the index decides, and 9 is brought down to the end, 2. When A is given
    // as the previous row, the place is 1, whatever the index says. An empty list can only give 0.
    EXPECT_EQ(RunTest(L"progroups place A B -- - - 9", 0), (Strings{"place=2 of=2"}));
    EXPECT_EQ(RunTest(L"progroups place A B -- A - 0", 0), (Strings{"place=1 of=2"}));
    EXPECT_EQ(RunTest(L"progroups place -- - - 3", 0), (Strings{"place=0 of=0"}));
    for (const wchar_t* wrong : {L"progroups add 7", L"progroups default 7", L"progroups place A B", L"progroups x"})
        EXPECT_EQ(RunTest(wrong, 2)[0].rfind("usage:", 0), 0u) << PlvTestSupport::Printable(wrong);
}

TEST_F(ArrangeCommands, GroupWritersMendTheirInput)
{
    // An empty member key is dropped, not written as the end of the list.
    EXPECT_EQ(RunTest(L"progroups group G - C.lnk \"\" D.lnk", 0), (Strings{"grouped=1 id=1 list_found=1"}));
    // Without C and D the list is A, B, Tools, so the place C held is index 2, between B and
    // Tools.
    EXPECT_EQ(RunTest(L"progroups", 0)[0],
              "group id=1 name=G list= prev=B.lnk next=Tools index=2 items=C.lnk|D.lnk default=");

    // An empty id would name the whole store.
    ASSERT_TRUE(PlvArrange::WriteExtra({L"1", L"C:\\windows", L"", L"", L"", 0}));
    EXPECT_EQ(RunTest(L"progroups ungroup \"\"", 1), (Strings{"ungroup=0"}));
    EXPECT_EQ(RunTest(L"extras remove \"\"", 1), (Strings{"removed=0"}));
    // Counting both stores shows that the refused removals deleted nothing.
    EXPECT_EQ(PlvArrange::ReadGroups().size(), 1u);
    EXPECT_EQ(PlvArrange::ReadExtras().size(), 1u);
}

TEST_F(ArrangeCommands, LongSubkeyNamesHideNoGroupOrExtra)
{
    // A subkey name of 70 characters. Enumeration that stopped at a name too long for its buffer
    // could miss the real entries and hand out an id already taken.
    const std::wstring zeros(70, L'0');
    ASSERT_TRUE(PlvArrange::WriteGroup({L"1", L"One", L"", {L"B.lnk"}, L"", L"", -1, L""}));
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, PlvArrange::GroupKeyPath(zeros).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // Id 2 proves that group 1 was seen when the next number was chosen.
    EXPECT_EQ(RunTest(L"progroups group Pair - C.lnk A.lnk", 0), (Strings{"grouped=1 id=2 list_found=1"}));
    Strings lines = RunTest(L"progroups", 0);
    EXPECT_EQ(lines[0], "group id=1 name=One list= prev= next= index=-1 items=B.lnk default=");

    const std::wstring windows = L"C:\\windows", system = L"C:\\windows\\system32";
    ASSERT_TRUE(PlvArrange::WriteExtra({L"1", windows, L"", L"", L"", 0}));
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, PlvArrange::ExtraKeyPath(zeros).c_str(), 0, nullptr, 0, KEY_WRITE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The folder has to exist, because a missing path isn't added.
    EXPECT_EQ(RunTest(L"extras add - - - 0 C:\\windows\\system32", 0), (Strings{"added=1 ok=1"}));
    std::vector<PlvArrange::Extra> extras = PlvArrange::ReadExtras();
    ASSERT_EQ(extras.size(), 2u);
    EXPECT_EQ(extras[0].path, windows);
    EXPECT_EQ(extras[1].id, L"2");

    // 2147483647 is the highest signed 32-bit number, so no higher id can follow. The command must
    // fail with an empty id instead of wrapping round to a negative one.
    ASSERT_TRUE(PlvArrange::WriteGroup({L"2147483647", L"Last", L"", {L"D.lnk"}, L"", L"", -1, L""}));
    EXPECT_EQ(RunTest(L"progroups group Full - C.lnk", 1), (Strings{"grouped=0 id= list_found=1"}));
}

TEST_F(ArrangeCommands, ExtrasStandAtTheirPlaceInDroppedOrder)
{
    PlvTestSupport::TempFolder folder;
    std::vector<std::wstring> files;
    for (const wchar_t* name : {L"P1.txt", L"P2.txt", L"P3.txt"}) {
        files.push_back(folder.Path() + L"\\" + name);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the command looks for it.
        std::ofstream(files.back().c_str()) << "x";
    }
    // Paths are quoted because the temporary folder's path may contain spaces.
    const std::wstring add = L"extras add - B.lnk C.lnk 2 \"" + files[0] + L"\" \"" + files[1] + L"\" \"" + files[2] +
                             L"\"";
    EXPECT_EQ(RunTest(add, 0), (Strings{"added=3 ok=1"}));
    Strings lines = RunTest(L"extras", 0);
    Strings records = Starting(lines, "extra ");
    ASSERT_EQ(records.size(), 3u) << Joined(lines);
    // The first item takes the neighbours and index given. Each later one names the item before it
    // as its previous row and adds one to the index, which keeps the dropped order.
    EXPECT_EQ(records[0].rfind("extra id=1 list= prev=B.lnk next=C.lnk index=2 path=", 0), 0u) << records[0];
    EXPECT_EQ(records[1].rfind("extra id=2 list= prev=extra:1 next=C.lnk index=3 path=", 0), 0u) << records[1];
    EXPECT_EQ(records[2].rfind("extra id=3 list= prev=extra:2 next=C.lnk index=4 path=", 0), 0u) << records[2];
    Strings keys;
    // Cuts out the text between " key=" and " name=". In "row2 key=extra:1 name=" these start at 4
    // and 16, so the key begins at 9 and is 16 - 4 - 5 = 7 characters long.
    for (const std::string& row : Starting(RunTest(L"order rows -", 0), "row"))
        keys.push_back(row.substr(row.find(" key=") + 5, row.find(" name=") - row.find(" key=") - 5));
    EXPECT_EQ(keys, (Strings{"A.lnk", "B.lnk", "extra:1", "extra:2", "extra:3", "C.lnk", "D.lnk", "Tools"}));

    // The same path in capitals is already listed and the other file doesn't exist, so nothing is
    // added. That still counts as success: ok=1 and exit code 0.
    std::wstring upper = files[0];
    std::transform(upper.begin(), upper.end(), upper.begin(), ::towupper);
    EXPECT_EQ(RunTest(L"extras add - - - 0 \"" + upper + L"\" \"" + folder.Path() + L"\\missing.txt\"", 0),
              (Strings{"added=0 ok=1"}));
    // An item whose file is gone keeps its row and is only marked, until it is removed by id.
    ASSERT_TRUE(DeleteFileW(files[1].c_str()));
    lines = Starting(RunTest(L"extras", 0), "row id=2 ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" kind=item gone=1 "), std::string::npos) << lines[0];
    EXPECT_EQ(RunTest(L"extras remove 2", 0), (Strings{"removed=1"}));
    EXPECT_EQ(RunTest(L"extras remove 2", 0), (Strings{"removed=1"})) << "already gone";
}

TEST_F(ArrangeCommands, OrderMovesRowsAndResets)
{
    // The arguments are key, list, previous row, next row and index. C as the previous row decides
    // the place, so the index 0 doesn't send A to the top.
    EXPECT_EQ(RunTest(L"order move A.lnk - C.lnk - 0", 0), (Strings{"move=1"}));
    Strings rows = Starting(RunTest(L"order rows -", 0), "row");
    EXPECT_EQ(rows, (Strings{"row0 key=B.lnk name=B", "row1 key=C.lnk name=C", "row2 key=A.lnk name=A",
                             "row3 key=D.lnk name=D", "row4 key=Tools name=Tools"}));
    Strings lines = RunTest(L"order", 0);
    EXPECT_EQ(lines[0], "line key=A.lnk list= prev=C.lnk next= index=0");
    // The next row, T1, is enough to place T2, so the x where the index belongs doesn't stop the
    // move.
    EXPECT_EQ(RunTest(L"order move Tools\\T2.lnk Tools - Tools\\T1.lnk x", 0), (Strings{"move=1"}));
    // The list is named in lower case here and still finds Tools.
    EXPECT_EQ(Starting(RunTest(L"order rows tools", 0), "row"),
              (Strings{"row0 key=Tools\\T2.lnk name=T2", "row1 key=Tools\\T1.lnk name=T1"}));
    EXPECT_EQ(RunTest(L"order clear -", 0), (Strings{"clear=1"}));
    EXPECT_EQ(RunTest(L"order reset", 0), (Strings{"reset=1"}));
    EXPECT_EQ(RunTest(L"order reset", 0), (Strings{"reset=1"})) << "no value";
    EXPECT_EQ(RunTest(L"order rows Gone", 1), (Strings{"list=Gone found=0"}));
    // Moving, clearing and resetting save no arrangement, so there is nothing to restore either.
    EXPECT_TRUE(RunTest(L"order saves", 0).empty());
    EXPECT_EQ(RunTest(L"order restore 1", 1), (Strings{"restore=0"}));
    EXPECT_EQ(RunTest(L"order reset x", 2)[0].rfind("usage:", 0), 0u);
}

// The ids printed by "order saves", in the order printed.
Strings SavedIds()
{
    Strings ids;
    // "save id=" is 8 characters long, so the id starts at 8. In "save id=12 when=soon" the next
    // field starts at 10, which leaves 2 characters.
    for (const std::string& line : RunTest(L"order saves", 0))
        ids.push_back(line.substr(8, line.find(" when=") - 8));
    return ids;
}

TEST_F(ArrangeCommands, SortAndRestoreBringBackTheMainPanel)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring file = folder.Path() + L"\\P1.txt";
    std::ofstream(file.c_str()) << "x";
    // Sets up one of each thing a save must hold: a group, an added item, a moved row, a group
    // order and the folder setting. ASSERT is used because the restore proves little if one of
    // them is absent.
    ASSERT_EQ(RunTest(L"progroups group Pair - C.lnk A.lnk", 0), (Strings{"grouped=1 id=1 list_found=1"}));
    ASSERT_EQ(RunTest(L"extras add - B.lnk D.lnk 2 \"" + file + L"\"", 0), (Strings{"added=1 ok=1"}));
    ASSERT_EQ(RunTest(L"order move D.lnk - - B.lnk 0", 0), (Strings{"move=1"}));
    ASSERT_EQ(RunTest(L"progroups order - line group:1", 0), (Strings{"order=1"}));
    ASSERT_TRUE(PlvCustom::SetFoldersFirst(L"", false));
    // Whole outputs are kept, so the restore is later compared line by line and not just by a few
    // fields.
    const Strings rows = RunTest(L"order rows -", 0), groups = RunTest(L"progroups", 0),
                  extras = RunTest(L"extras", 0);

    EXPECT_EQ(RunTest(L"order natural", 0), (Strings{"natural=1"}));
    // The first save in an empty store gets the number 1.
    const std::wstring path = PlvArrangements::KeyPath(L"1");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD values = 0;
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A guard on the stored form: a save that gains or loses a value must change this number too.
    EXPECT_EQ(values, 6u);
    const std::wstring saved = PlvArrange::ReadText(path, L"Saved");
    // A time such as "2026-01-02 03:04:05" has 19 characters.
    EXPECT_EQ(saved.size(), 19u);
    // The setting was passed as false above and the save holds 1, so don't read this number as the
    // same bool.
    EXPECT_EQ(PlvArrange::ReadIndex(path, L"FoldersFirst"), 1);
    const Strings saves = RunTest(L"order saves", 0);
    ASSERT_EQ(saves.size(), 1u);
    const std::string when = "save id=1 when=" + PlvTestSupport::Printable(saved) + " shown=";
    EXPECT_EQ(saves[0].rfind(when, 0), 0u) << saves[0];
    EXPECT_NE(saves[0].substr(when.size()), PlvTestSupport::Printable(saved)) << "shown in the user's format";

    // Natural order: the group first, the extra at its natural place, no order lines, folders not first.
    EXPECT_NE(RunTest(L"order rows -", 0), rows);
    EXPECT_TRUE(PlvArrange::ReadOrder().empty());
    EXPECT_TRUE(PlvArrange::ReadGroupOrder(L"").empty());
    EXPECT_TRUE(PlvCustom::SortedByName(L""));

    // All three outputs must match the snapshots, since a restore that left out the group order or
    // an item's place would still print plausible rows.
    EXPECT_EQ(RunTest(L"order restore 1", 0), (Strings{"restore=1"}));
    EXPECT_EQ(RunTest(L"order rows -", 0), rows);
    EXPECT_EQ(RunTest(L"progroups", 0), groups);
    EXPECT_EQ(RunTest(L"extras", 0), extras);
    EXPECT_EQ(SavedIds(), (Strings{"2", "1"})) << "the natural order was saved before the restore";
}

TEST_F(ArrangeCommands, TheLastTenArrangementsAreKept)
{
    // Eleven sorts make the saves 1 to 11. Only ten are kept, so the oldest, 1, is gone.
    for (int sort = 0; sort < 11; sort++)
        ASSERT_EQ(RunTest(L"order natural", 0), (Strings{"natural=1"})) << sort;
    EXPECT_EQ(SavedIds(), (Strings{"11", "10", "9", "8", "7", "6", "5", "4", "3", "2"}));
    // The restore first saves the current state as 12, which pushes 2 out. The contents of 2 must
    // therefore be read before the save, or they would be lost.
    EXPECT_EQ(RunTest(L"order restore 2", 0), (Strings{"restore=1"})) << "pruned by its own save, restored all the same";
    EXPECT_EQ(SavedIds(), (Strings{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));

    // Text that isn't a time is printed unchanged in both fields.
    ASSERT_TRUE(PlvArrange::SetText(PlvArrangements::KeyPath(L"12"), L"Saved", L"soon"));
    EXPECT_EQ(RunTest(L"order saves", 0)[0], "save id=12 when=soon shown=soon");

    // Without a Saved time there is nothing to restore, and nothing is saved either.
    ASSERT_TRUE(PlvArrange::DeleteValue(PlvArrangements::KeyPath(L"3"), L"Saved"));
    EXPECT_EQ(RunTest(L"order restore 3", 1), (Strings{"restore=0"}));
    EXPECT_EQ(RunTest(L"order restore 99", 1), (Strings{"restore=0"}));
    // Still ten, with 12 the last: neither failed restore added a save or pushed one out. Numbers
    // lists the lowest first, the reverse of "order saves".
    EXPECT_EQ(PlvArrangements::Numbers().size(), 10u);
    EXPECT_EQ(PlvArrangements::Numbers().back(), L"12");
}

TEST_F(ArrangeCommands, HandMadeArrangementNumbersNeitherHangNorOverflow)
{
    // Names padded with zeros, 001 to 010. The next number is 11, and dropping the oldest must use
    // the name as stored: a key named "1" doesn't exist, so deleting that would never bring the
    // count down.
    for (int n = 1; n <= 10; n++) {
        wchar_t name[8];
        swprintf(name, 8, L"%03d", n);
        ASSERT_TRUE(PlvArrange::CreateKey(PlvArrangements::KeyPath(name)));
        ASSERT_TRUE(PlvArrange::SetText(PlvArrangements::KeyPath(name), L"Saved", L"2026-01-02 03:04:05"));
    }
    EXPECT_EQ(RunTest(L"order natural", 0), (Strings{"natural=1"}));
    EXPECT_EQ(SavedIds(), (Strings{"11", "010", "009", "008", "007", "006", "005", "004", "003", "002"}));

    // Empties the store, so that the highest possible number is the only one in it.
    ASSERT_TRUE(PlvArrange::DeleteKeyTree(L"Software\\TAVIK\\Pilvandor\\Programs\\Arrangements"));
    ASSERT_TRUE(PlvArrange::CreateKey(PlvArrangements::KeyPath(L"2147483647")));
    ASSERT_TRUE(PlvArrange::SetText(PlvArrangements::KeyPath(L"2147483647"), L"Saved", L"2026-01-02 03:04:05"));
    // No number follows 2147483647, so the save can't be made and the sort fails as a whole.
    EXPECT_EQ(RunTest(L"order natural", 1), (Strings{"natural=0"}));
    EXPECT_EQ(PlvArrangements::Numbers(), (std::vector<std::wstring>{L"2147483647"}));
    // Counts the subkeys directly, so a half-made save under some other name would show up too.
    EXPECT_EQ(PlvArrange::SubkeyNames(L"Software\\TAVIK\\Pilvandor\\Programs\\Arrangements").size(), 1u);
}

} // namespace
