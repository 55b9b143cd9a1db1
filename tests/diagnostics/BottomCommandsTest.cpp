// The bottom panel's -test commands: "bottom" over the collections behind the tabs and "tabs" over
// the panel's slots and geometry, each form with its result words and exit codes.
#include "Support.h"
#include "tests/programs/StartMenuFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// The Order value under this key is a multi-string with one text per position: a collection id
// such as g1, "-" for an empty position, "|1" for a rule, or an item whose id, kind, name and path
// are joined by tab characters, as in "@1\tfile\tA\tC:\\A.txt". The same key holds the id of the
// current tab in Current.
const wchar_t TabsKey[] = L"Software\\TAVIK\\Pilvandor\\Tabs";
// Each collection is a subkey named by its id, with its data in the values Name, Sources, Hidden
// and Names.
const wchar_t GroupsKey[] = L"Software\\TAVIK\\Pilvandor\\Groups";
const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";

// The program's key is emptied on both sides of every test. The tests count on it: new ids start
// again from g1, and counts and positions are compared exactly, so one leftover collection or tab
// would shift them.
class BottomCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

std::wstring Key(const std::wstring& id)
{
    return std::wstring(GroupsKey) + L"\\" + id;
}

// Puts the list straight into the registry without running the program, so a test can start from
// an exact Order, with its blanks and rules, that would otherwise take several commands to build.
void WriteList(const std::wstring& key, const wchar_t* value, const std::vector<std::wstring>& texts)
{
    StoreRawList(key, value, texts);
}

// Gives the single text "<absent>" when the value cannot be read, and an empty vector when it
// exists but holds nothing. The tests rely on that difference, since some edits delete a value and
// others store an empty list.
std::vector<std::wstring> ReadList(const std::wstring& key, const wchar_t* value)
{
    std::vector<wchar_t> buffer(65536);
    // The size is in bytes and leaves out the last two characters of the zero-filled buffer, so
    // the data is always followed by the empty string that ends the loop below.
    DWORD size = static_cast<DWORD>((buffer.size() - 2) * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_MULTI_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS)
        return {L"<absent>"};
    std::vector<std::wstring> texts;
    // Each step skips one string and its terminator, and the first empty string ends the list:
    // "g1", "-", "" gives two texts.
    for (const wchar_t* at = buffer.data(); *at; at += wcslen(at) + 1)
        texts.push_back(at);
    return texts;
}

// Writes nothing but the name, which is enough for the program to list the collection. Sources
// stays absent, and UsageErrorsPrintNothing uses that to see whether a command wrote to it. A
// failed ASSERT leaves only this helper, not the calling test.
void MakeCollection(const std::wstring& id, const std::wstring& name)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, Key(id).c_str(), L"Name", REG_SZ, name.c_str(),
                              static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void MakeFile(const std::wstring& path)
{
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the next run of the program looks for it.
    std::ofstream(path.c_str()) << "x";
}

// The lines that begin with the prefix.
std::vector<std::string> Starting(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            found.push_back(line);
    }
    return found;
}

// The value of key= in a line of key=value pairs; empty when it is not there.
std::string Field(const std::string& line, const std::string& key)
{
    // The key must open the line or follow a space, so "count" is not found inside "tabcount=1".
    size_t at = line.rfind(key + "=", 0) == 0 ? 0 : line.find(" " + key + "=");
    if (at == std::string::npos)
        return {};
    // The value ends at the next space, so a name with blanks comes back cut at its first word.
    // For "result=moved order=g1" and the key order, the space is at 12 and the equals sign at 18,
    // so the value starts at 19. With no space after it, the huge count makes substr stop at the
    // end of the line.
    at = line.find('=', at) + 1;
    return line.substr(at, line.find(' ', at) - at);
}

// The centre of a "label=l,t,r,b size=wxh" line.
POINT Centre(const std::vector<std::string>& lines, const std::string& label)
{
    // The equals sign belongs to the search, so the label tab1 does not pick up a line for tab10.
    std::vector<std::string> found = Starting(lines, label + "=");
    long l = 0, t = 0, r = 0, b = 0;
    // Scanning starts just behind "label=". A missing or unreadable line marks the test as failed
    // but does not stop it, and the caller goes on with whatever was parsed, or with 0,0.
    if (found.empty() || sscanf(found[0].c_str() + label.size() + 1, "%ld,%ld,%ld,%ld", &l, &t, &r, &b) != 4)
        ADD_FAILURE() << "no " << label << " in\n" << Joined(lines);
    return {(l + r) / 2, (t + b) / 2};
}

} // namespace

TEST_F(BottomCommands, SetCreatesACollectionWithExactSources)
{
    TempFolder folder;
    const std::wstring file = folder.Path() + L"\\note.txt";
    MakeFile(file);
    // In "folder:1:" the digit says whether subfolders are included. It comes back as the second
    // tab-separated part of the stored source and as subfolders=1 in the listing.
    std::vector<std::string> lines = RunTest(L"bottom set Work \"folder:1:" + folder.Path() + L"\" \"file:" + file +
                                                 L"\" web:https://host.example/",
                                             0);
    EXPECT_EQ(lines, std::vector<std::string>({"result=created id=g1"}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"),
              std::vector<std::wstring>({L"folder\t1\t" + folder.Path(), L"file\t" + file, L"web\thttps://host.example/"}));

    lines = RunTest(L"tabs", 0);
    EXPECT_TRUE(HasLine(lines, "count=1 current=")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "tab id=g1 name=Work")) << Joined(lines);
    lines = RunTest(L"bottom", 0);
    EXPECT_TRUE(HasLine(lines, "entry id=g1 name=Work tab=0 sources=3 original= order=0")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "source id=g1 kind=web subfolders=0 found=1 path=https://host.example/"))
        << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "source id=g1 kind=folder subfolders=1 found=1 path=" + Printable(folder.Path())))
        << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "tabs=g1 current=")) << Joined(lines);
    // The window's layout lays out the stored tab.
    lines = RunTest(L"layout 800 600", 0);
    EXPECT_FALSE(Starting(lines, "tab1=").empty()) << Joined(lines);
    EXPECT_TRUE(Starting(lines, "tab2=").empty()) << Joined(lines);

    // Names are compared without regard to case or outer blanks, so " wORK " meets the existing
    // Work. The command refuses instead of overwriting, and its message quotes the name trimmed
    // but in the typed case.
    lines = RunTest(L"bottom set \" wORK \"", 1);
    EXPECT_EQ(lines, std::vector<std::string>(
                         {"result=refused reason=A collection named \"wORK\" exists: pick it in the list to update it."}));
    lines = RunTest(L"bottom set \"  \"", 1);
    EXPECT_EQ(lines, std::vector<std::string>({"result=refused reason=Type a name for the collection."}));
    // No sources is no usage error.
    EXPECT_EQ(RunTest(L"bottom set Empty", 0), std::vector<std::string>({"result=created id=g2"}));
    // The value is written even without sources: an empty vector here means it exists with an
    // empty list, where an unwritten one would read "<absent>".
    EXPECT_EQ(ReadList(Key(L"g2"), L"Sources"), std::vector<std::wstring>());
}

TEST_F(BottomCommands, UsageErrorsPrintNothing)
{
    // With g1 in place, the forms that name it can fail only for their wording and not because the
    // collection is missing.
    MakeCollection(L"g1", L"One");
    // A wrong form ends with exit code 2, while a well-formed command that is refused ends with 1.
    // The list holds the near misses: a kind is case-sensitive, the subfolder digit is 0 or 1, a
    // depth of 0 is no depth, and surplus words are errors as much as missing ones.
    const wchar_t* const cases[] = {
        L"bottom set X web:ftp://a",
        L"bottom set X file:",
        L"bottom set X Folder:1:C:\\",
        L"bottom set X folder:2:C:\\",
        L"bottom set",
        L"bottom frob g1",
        L"bottom content g1 0",
        L"bottom content g1 x",
        L"bottom content g1 2 3",
        L"bottom add g1",
        L"bottom add g1 disk:C:\\",
        L"bottom unlist g1",
        L"bottom name g1 C:\\a",
        L"bottom rename g1",
        L"bottom remove g1 g2",
        L"tabs strip 800 600 0 x",
        L"tabs dropat 800 600 96 10",
        L"tabs move 1",
        L"tabs move 1 x",
        L"tabs drop g1 x onto",
        L"tabs swap g1",
        L"tabs item add disk C:\\x",
        L"tabs item add file C:\\x two",
        L"tabs item rename @1",
        L"tabs cut a 1 2 3",
        L"tabs cut a b",
        L"tabs reset now",
        L"tabs frob",
    };
    for (const wchar_t* arguments : cases) {
        RunResult run = RunPilvandor(std::wstring(L"-test ") + arguments);
        EXPECT_EQ(run.exitCode, 2u) << Printable(arguments);
        EXPECT_EQ(run.output.rfind("usage:", 0), 0u) << Printable(arguments) << "\n" << run.output;
    }
    // None of the wrong forms may have written anything to g1 before it was turned down.
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"), std::vector<std::wstring>({L"<absent>"}));
}

TEST_F(BottomCommands, MissingAndRefusedCollections)
{
    MakeCollection(L"g1", L"One");
    // Ids are matched exactly, so G1 does not find g1, although names are compared without case.
    EXPECT_EQ(RunTest(L"bottom content g99", 1), std::vector<std::string>({"error=no entry g99"}));
    EXPECT_EQ(RunTest(L"bottom content G1", 1), std::vector<std::string>({"error=no entry G1"}));
    // An empty id has to be refused: joined to the Groups key it would name the parent of all
    // collections. The listing further down shows that g1 survived.
    EXPECT_EQ(RunTest(L"bottom remove \"\"", 1), std::vector<std::string>({"result=refused"}));
    EXPECT_EQ(RunTest(L"bottom rename g7 X", 1), std::vector<std::string>({"result=refused"}));
    // Counts of -1 say that there is no such collection, which keeps the answer apart from a
    // collection that has 0 sources.
    EXPECT_EQ(RunTest(L"bottom unlist g7 C:\\a", 1), std::vector<std::string>({"result=gone sources=-1 hidden=-1"}));
    EXPECT_EQ(RunTest(L"bottom add g7 file:C:\\a", 1), std::vector<std::string>({"result=gone sources=-1"}));
    std::vector<std::string> lines = RunTest(L"bottom", 0);
    EXPECT_FALSE(Starting(lines, "entry id=g1 name=One").empty()) << Joined(lines);

    // With the last number taken no new collection can be made: refused, nothing written.
    MakeCollection(L"g999999999", L"Last");
    EXPECT_EQ(RunTest(L"bottom set X", 1),
              std::vector<std::string>({"result=refused reason=the registry refused the write"}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"<absent>"}));
}

TEST_F(BottomCommands, ContentPrintsFoldersBeforeTheirChildren)
{
    TempFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"\\Sub").c_str(), nullptr));
    for (const wchar_t* name : {L"\\a.txt", L"\\z.txt", L"\\Sub\\s1.txt", L"\\Sub\\s2.txt"})
        MakeFile(folder.Path() + name);
    ASSERT_EQ(RunTest(L"bottom set F \"folder:1:" + folder.Path() + L"\"", 0).size(), 1u);
    std::vector<std::string> lines = RunTest(L"bottom content g1 2", 0);
    std::vector<std::string> rows = Starting(lines, "row ");
    ASSERT_EQ(rows.size(), 5u) << Joined(lines);
    const std::string base = Printable(folder.Path());
    // Rows come depth first and sorted by name at each level, with files and folders mixed: Sub
    // stands between a.txt and z.txt, and its two files follow it at once.
    EXPECT_EQ(rows[0], "row depth=1 kind=item name=a.txt path=" + base + "\\a.txt");
    EXPECT_EQ(rows[1], "row depth=1 kind=folder name=Sub path=" + base + "\\Sub");
    EXPECT_EQ(rows[2], "row depth=2 kind=item name=s1.txt path=" + base + "\\Sub\\s1.txt");
    EXPECT_EQ(rows[3], "row depth=2 kind=item name=s2.txt path=" + base + "\\Sub\\s2.txt");
    EXPECT_EQ(rows[4], "row depth=1 kind=item name=z.txt path=" + base + "\\z.txt");
    // The last line counts all printed rows in rows and those of depth 1 in top: five rows, of
    // which a.txt, Sub and z.txt are the three at the top. Without a depth, only that first level
    // is printed.
    EXPECT_EQ(Field(lines.back(), "rows"), "5");
    EXPECT_EQ(Field(lines.back(), "top"), "3");
    EXPECT_EQ(Starting(RunTest(L"bottom content g1", 0), "row ").size(), 3u);

    // A sub-menu over a folder that holds a link back to itself gives a bounded tree.
    ASSERT_TRUE(PlvFixture::MakeFolderLink(folder.Path() + L"\\Sub\\Back", folder.Path() + L"\\Sub"));
    ASSERT_EQ(RunTest(L"bottom add g1 \"submenu:" + folder.Path() + L"\\Sub\"", 0),
              std::vector<std::string>({"result=added sources=2"}));
    lines = RunTest(L"bottom content g1 64", 0);
    ASSERT_FALSE(lines.empty());
    int printed = std::stoi(Field(lines.back(), "rows"));
    // Followed through all 64 levels, Back would repeat s1.txt and s2.txt each time and print well
    // over a hundred rows. The upper bound of twelve therefore catches a walk that does not stop
    // at the link, while the lower one makes sure the added sub-menu is shown at all.
    EXPECT_GE(printed, 8);
    EXPECT_LE(printed, 12) << Joined(lines);
}

TEST_F(BottomCommands, EditsOfItemsAndNames)
{
    TempFolder folder;
    const std::wstring inside = folder.Path() + L"\\in.txt", single = folder.Path() + L"\\single.txt";
    MakeFile(inside);
    MakeFile(single);
    ASSERT_EQ(RunTest(L"bottom set Mix \"folder:0:" + folder.Path() + L"\" \"file:" + single + L"\"", 0).size(), 1u);

    // The file in.txt is there only through its folder, so no source can be taken away for it: its
    // path goes to Hidden and the two sources stay. The file single.txt has a source of its own,
    // and unlisting it drops that source and leaves hidden at 1.
    EXPECT_EQ(RunTest(L"bottom unlist g1 \"" + inside + L"\"", 0),
              std::vector<std::string>({"result=hiddenrow sources=2 hidden=1"}));
    EXPECT_EQ(RunTest(L"bottom unlist g1 \"" + single + L"\"", 0),
              std::vector<std::string>({"result=removedsource sources=1 hidden=1"}));
    // Dropping the file again brings its source back; the hidden one is shown again.
    EXPECT_EQ(RunTest(L"bottom drop g1 \"" + single + L"\" \"" + inside + L"\"", 0),
              std::vector<std::string>({"gives kind=file subfolders=0 path=" + Printable(single),
                                        "gives kind=file subfolders=0 path=" + Printable(inside),
                                        "result=added sources=3"}));
    // Both dropped files became sources beside the folder, hence three. Once its last path is gone
    // the Hidden value is deleted, not kept as an empty list.
    EXPECT_EQ(ReadList(Key(L"g1"), L"Hidden"), std::vector<std::wstring>({L"<absent>"}));
    // A path that does not exist yields no "gives" line and adds nothing, yet the command still
    // ends with 0.
    EXPECT_EQ(RunTest(L"bottom drop g1 C:\\no-such-file", 0), std::vector<std::string>({"result=already sources=3"}));
    EXPECT_EQ(RunTest(L"bottom add g1 \"file:" + single + L"\"", 0),
              std::vector<std::string>({"result=already sources=3"}));
    // Unlike set, addto takes a name that exists as its target, again without regard to case and
    // outer blanks, and creates a collection only when none matches. This fourth source of g1 is
    // counted in the entry line below.
    EXPECT_EQ(RunTest(L"bottom addto \" mix\" web:http://a.example", 0),
              std::vector<std::string>({"result=added id=g1"}));
    EXPECT_EQ(RunTest(L"bottom addto Other web:http://a.example", 0),
              std::vector<std::string>({"result=created id=g2"}));

    EXPECT_EQ(RunTest(L"bottom name g1 \"" + single + L"\" Mine", 0),
              std::vector<std::string>({"result=saved names=1"}));
    // A dash in place of a name takes the given name away, and with the last one the Names value
    // itself is deleted.
    EXPECT_EQ(RunTest(L"bottom name g1 \"" + single + L"\" -", 0),
              std::vector<std::string>({"result=saved names=0"}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Names"), std::vector<std::wstring>({L"<absent>"}));
    EXPECT_EQ(RunTest(L"bottom order g1 B A", 0), std::vector<std::string>({"result=saved order=2"}));
    EXPECT_EQ(RunTest(L"bottom order g1", 0), std::vector<std::string>({"result=saved order=0"}));

    EXPECT_EQ(RunTest(L"bottom rename g1 Renamed", 0), std::vector<std::string>({"result=renamed"}));
    std::vector<std::string> lines = RunTest(L"bottom", 0);
    // The first rename keeps the old name as original. Restoring uses it up, so the second
    // restorename has nothing to go back to and is refused.
    EXPECT_FALSE(Starting(lines, "entry id=g1 name=Renamed tab=0 sources=4 original=Mix ").empty()) << Joined(lines);
    EXPECT_EQ(RunTest(L"bottom restorename g1", 0), std::vector<std::string>({"result=restored"}));
    EXPECT_EQ(RunTest(L"bottom restorename g1", 1), std::vector<std::string>({"result=refused"}));
    EXPECT_EQ(RunTest(L"bottom remove g1", 0), std::vector<std::string>({"result=removed"}));
    // The tab of g1 went with its collection; the one left belongs to g2, made by addto above.
    EXPECT_EQ(RunTest(L"tabs", 0)[0], "count=1 current=");
}

TEST_F(BottomCommands, ListingAndPositions)
{
    for (const wchar_t* id : {L"g1", L"g2", L"g3"})
        MakeCollection(id, std::wstring(L"N") + id);
    // Seven positions but three tabs: tab numbers skip blanks and rules, so g1 is 0, @1 is 1 and
    // g3 is 2.
    WriteList(TabsKey, L"Order", {L"g1", L"-", L"-", L"|1", L"@1\tfile\tA\tC:\\A.txt", L"-", L"g3"});
    // g2 sits in the left panel: no tab.
    WriteList(LeftPanelKey, L"Rows", {L"collection\tNg2\tg2"});
    std::vector<std::string> lines = RunTest(L"tabs", 0);
    EXPECT_EQ(lines[0], "count=3 current=");
    EXPECT_TRUE(HasLine(lines, "item id=@1 kind=file name=A path=C:\\A.txt shown=A cut=0")) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "positions=g1,-,-,|1,@1,-,g3")) << Joined(lines);
    lines = RunTest(L"bottom", 0);
    EXPECT_FALSE(Starting(lines, "entry id=g2 name=Ng2 tab=-1 ").empty()) << Joined(lines);
    EXPECT_FALSE(Starting(lines, "entry id=g3 name=Ng3 tab=2 ").empty()) << Joined(lines);
    // The tab characters inside the stored item are printed as question marks.
    EXPECT_TRUE(HasLine(lines, "tabs=g1,@1?file?A?C:\\A.txt,g3 current=")) << Joined(lines);

    // Removing the left-panel collection changes nothing; an unknown id is refused.
    EXPECT_EQ(RunTest(L"tabs remove g2", 0), std::vector<std::string>({"remove=ok count=3"}));
    EXPECT_EQ(RunTest(L"tabs remove g9", 1), std::vector<std::string>({"remove=no count=3"}));
    EXPECT_EQ(ReadList(TabsKey, L"Order").size(), 7u);
    EXPECT_EQ(RunTest(L"tabs remove @1", 0), std::vector<std::string>({"remove=ok count=2"}));

    // A stored current id of 300 characters is far too long to be a real one and must read as no
    // current tab.
    std::wstring longCurrent(300, L'g');
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, TabsKey, L"Current", REG_SZ, longCurrent.c_str(),
                              static_cast<DWORD>((longCurrent.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    EXPECT_EQ(RunTest(L"tabs", 0)[0], "count=2 current=");
    // Reset deletes the stored order, not the collections: g1 and g3 still count as tabs without
    // it, while g2 stays in the left panel.
    EXPECT_EQ(RunTest(L"tabs reset", 0), std::vector<std::string>({"reset=ok count=2"}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"<absent>"}));
    EXPECT_EQ(RunTest(L"tabs add g9", 1), std::vector<std::string>({"add=no count=2"}));
}

TEST_F(BottomCommands, MovesDropsAndSwaps)
{
    for (const wchar_t* id : {L"g1", L"g2", L"g3"})
        MakeCollection(id, std::wstring(L"N") + id);
    WriteList(TabsKey, L"Order", {L"g1", L"|1", L"g2", L"-", L"g3"});
    // Both numbers of move count tabs, and the second is a gap between them. Moving 2 to 0 gives
    // g3, g1, g2, while the rule and the blank keep positions 1 and 3. Gap 3 lies behind the last
    // tab, so it is a valid target but no valid source, and gap 1 is where tab 0 already ends, so
    // nothing changes.
    EXPECT_EQ(RunTest(L"tabs move 2 0", 0), std::vector<std::string>({"result=moved order=g3,g1,g2 current="}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g3", L"|1", L"g1", L"-", L"g2"}));
    EXPECT_EQ(RunTest(L"tabs move 0 3", 0), std::vector<std::string>({"result=moved order=g1,g2,g3 current="}));
    EXPECT_EQ(RunTest(L"tabs move 3 0", 1), std::vector<std::string>({"result=invalid order=g1,g2,g3 current="}));
    EXPECT_EQ(RunTest(L"tabs move 0 1", 0), std::vector<std::string>({"result=nochange order=g1,g2,g3 current="}));

    EXPECT_EQ(RunTest(L"tabs swap g1 left", 0), std::vector<std::string>({"result=nochange positions=g1,|1,g2,-,g3"}));
    // Swap and drop work on positions instead. At the right end the list grows by one: g3 goes
    // from 4 to 5 and leaves a blank behind.
    EXPECT_EQ(RunTest(L"tabs swap g3 right", 0), std::vector<std::string>({"result=moved positions=g1,|1,g2,-,-,g3"}));
    EXPECT_EQ(RunTest(L"tabs swap g9 right", 1), std::vector<std::string>({"result=invalid positions=g1,|1,g2,-,-,g3"}));
    // Taking g3 out of position 5 and inserting it at 1 pushes the rule and g2 along, and the
    // blanks left at the end are cut off. Dropping onto 5 then leaves a blank at 1 and fills
    // position 4 with another.
    EXPECT_EQ(RunTest(L"tabs drop g3 1 before", 0), std::vector<std::string>({"result=moved positions=g1,g3,|1,g2"}));
    EXPECT_EQ(RunTest(L"tabs drop g3 5 onto", 0), std::vector<std::string>({"result=moved positions=g1,-,|1,g2,-,g3"}));
    EXPECT_EQ(RunTest(L"tabs drop g3 5 onto", 0), std::vector<std::string>({"result=nochange positions=g1,-,|1,g2,-,g3"}));
    EXPECT_EQ(RunTest(L"tabs drop @5 3 before", 1), std::vector<std::string>({"result=invalid positions=g1,-,|1,g2,-,g3"}));

    // Slots never grow without bound: far targets are refused at once, however large. Each refusal is
    // weighed against a refusal of a tab that is not there, timed just before: the start of the program
    // dominates both, while a walk to the far slot took minutes.
    const std::vector<std::wstring> before = ReadList(TabsKey, L"Order");
    // The number 2147483647 is the largest signed 32-bit value, so "after" would overflow if one
    // were simply added to it. From the same list 406 is refused and 405, tried at the end, is
    // accepted, which pins the exact limit.
    for (const wchar_t* arguments : {L"tabs drop g1 2000000000 onto", L"tabs drop g1 2147483647 after",
                                     L"tabs drop g1 406 onto", L"tabs item add file C:\\x.txt 2000000000"}) {
        const double plain = ElapsedMs([&] { RunTest(L"tabs drop @5 3 before", 1); });
        std::string result;
        const double took = ElapsedMs([&] { result = Field(RunTest(arguments, 1).at(0), "result"); });
        EXPECT_EQ(result, "invalid") << Printable(arguments);
        EXPECT_LT(took, 10 * plain) << Printable(arguments) << ": " << took << " ms against " << plain << " ms";
    }
    EXPECT_EQ(ReadList(TabsKey, L"Order"), before);
    EXPECT_EQ(Field(RunTest(L"tabs drop g1 405 onto", 0).at(0), "result"), "moved");
}

TEST_F(BottomCommands, FileAndFolderItems)
{
    MakeCollection(L"g1", L"One");
    WriteList(TabsKey, L"Order", {L"g1", L"-", L"-", L"-"});
    EXPECT_EQ(RunTest(L"tabs item add folder C:\\windows", 0),
              std::vector<std::string>({"result=added id=@1 positions=g1,@1"}));
    // The list ends at position 1, so landing on 3 fills position 2 with a blank. The add before
    // it named no position and took the first place behind g1.
    EXPECT_EQ(RunTest(L"tabs item add file C:\\windows\\win.ini 3 x", 0),
              std::vector<std::string>({"result=added id=@2 positions=g1,@1,-,@2"}));
    EXPECT_EQ(RunTest(L"tabs item add file C:\\windows\\win.ini 0 onto", 1),
              std::vector<std::string>({"result=invalid id= positions=g1,@1,-,@2"}));
    // Inserting before 1 moves @1 to 2, where the blank takes up the shift, so @2 keeps position
    // 3.
    EXPECT_EQ(RunTest(L"tabs item add file C:\\a.txt 1 before", 0),
              std::vector<std::string>({"result=added id=@3 positions=g1,@3,@1,@2"}));
    std::vector<std::string> lines = RunTest(L"tabs", 0);
    EXPECT_TRUE(HasLine(lines, "item id=@1 kind=folder name=windows path=C:\\windows shown=windows cut=0"))
        << Joined(lines);
    EXPECT_EQ(RunTest(L"tabs item rename @2 \"A name longer than fifteen\"", 0),
              std::vector<std::string>({"rename=ok id=@2 positions=g1,@3,@1,@2"}));
    lines = RunTest(L"tabs", 0);
    // The stored name stays whole; only the shown text is cut, here to its first 15 characters.
    EXPECT_TRUE(HasLine(lines, "item id=@2 kind=file name=A name longer than fifteen path=C:\\windows\\win.ini "
                               "shown=A name longer t cut=1"))
        << Joined(lines);
    EXPECT_EQ(RunTest(L"tabs item rename @9 X", 1), std::vector<std::string>({"rename=no id= positions=g1,@3,@1,@2"}));
}

TEST_F(BottomCommands, CutStripAndDropAt)
{
    // The name has 30 characters, so with 10 shown the text can start at 20 at the latest. The
    // offset 1000 is held to that and shows the last ten, though the line repeats the number as
    // given. A width of 0 means no cutting.
    EXPECT_EQ(RunTest(L"tabs cut abcdefghijklmnopqrstuvwxyz0123 10 1000", 0),
              std::vector<std::string>({"name=abcdefghijklmnopqrstuvwxyz0123 chars=10 offset=1000 shown=uvwxyz0123"}));
    EXPECT_EQ(RunTest(L"tabs cut abcdefghijklmnopqrstuvwxyz0123 0", 0),
              std::vector<std::string>(
                  {"name=abcdefghijklmnopqrstuvwxyz0123 chars=0 offset=0 shown=abcdefghijklmnopqrstuvwxyz0123"}));

    std::vector<std::string> strip = RunTest(L"tabs strip 800 600 96 A - -", 0);
    EXPECT_EQ(strip[0], "size=800x600 dpi=96 names=3");
    EXPECT_FALSE(Starting(strip, "rule=").empty());
    ASSERT_FALSE(Starting(strip, "tabrows=").empty()) << Joined(strip);
    EXPECT_EQ(Field(Starting(strip, "tabrows=")[0], "tabcount"), "1");
    // The points come from the strip's own output for the same size, dpi and names, so the drops
    // below hit their targets without fixed coordinates.
    POINT plus = Centre(strip, "tabplus");
    POINT empty2 = Centre(strip, "pos2");
    POINT tab = Centre(strip, "tab1");
    std::vector<std::string> lines =
        RunTest(L"tabs dropat 800 600 96 " + std::to_wstring(plus.x) + L" " + std::to_wstring(plus.y) + L" A - -", 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "item"), "plus");
    EXPECT_EQ(Field(lines[0], "pos"), "none");
    lines = RunTest(L"tabs dropat 800 600 96 " + std::to_wstring(empty2.x) + L" " + std::to_wstring(empty2.y) +
                        L" A - -",
                    0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "item"), "empty2");
    EXPECT_EQ(Field(lines[0], "pos"), "2");
    EXPECT_EQ(Field(lines[0], "mode"), "onto");
    // One pixel right of the centre is already the right half of the tab, hence "after". The strip
    // counts its tabs from 1 and dropat from 0, so tab1 is item 0.
    lines = RunTest(L"tabs dropat 800 600 96 " + std::to_wstring(tab.x + 1) + L" " + std::to_wstring(tab.y) +
                        L" A - -",
                    0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Field(lines[0], "item"), "0");
    EXPECT_EQ(Field(lines[0], "mode"), "after");
    // An item's name is shortened like the panel's.
    strip = RunTest(L"tabs strip 800 600 96 \"@A long item name indeed\"", 0);
    EXPECT_EQ(strip[0], "size=800x600 dpi=96 names=1");
}
