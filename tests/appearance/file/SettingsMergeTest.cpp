// Merging a settings file: what the plan adds, unites, offers and leaves alone, how widgets of the
// file are matched with the ones here, and what carrying the plan out writes, refuses or keeps.
#include "appearance/file/SettingsFile.h"

#include "panels/Collections.h"
#include "programs/Arrange.h"
#include "widgets/WidgetList.h"

#include "Support.h"
#include "tests/appearance/SettingsValues.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvSettingsTest;

namespace {

// Writes straight to the registry through WriteValue, past the code that owns each key. A failed
// write ends the loop there and is reported with that value's description.
void Store(const Values& values)
{
    for (const SettingValue& value : values)
        ASSERT_TRUE(PlvSettingsFile::WriteValue(value)) << Describe(value);
}

// Puts each conflict on one line as "value here => value in the file", in the plan's own order.
// The tests compare whole vectors, so they pin that order too, which matters because the flags
// given to Merge go by position.
std::vector<std::string> DescribeConflicts(const PlvSettingsFile::SettingsMergePlan& plan)
{
    std::vector<std::string> out;
    for (const auto& [now, file] : plan.conflicts)
        out.push_back(Describe(now) + " => " + Describe(file));
    return out;
}

// The file's values as a parse of its text gives them.
Values ReadBack(const std::wstring& path)
{
    // Failures are recorded with EXPECT, so the caller still gets whatever was parsed. The skipped
    // lines are dropped here.
    std::wstring text, error;
    Values values;
    Texts skipped;
    EXPECT_TRUE(PlvSettingsFile::ReadFile(path, text, error)) << Printable(error);
    EXPECT_TRUE(PlvSettingsFile::Parse(text, values, skipped, error)) << Printable(error);
    return values;
}

std::wstring BackupFolder()
{
    // The shell allocates the path, so it is copied into a wstring and freed with CoTaskMemFree,
    // which accepts null. When the lookup fails the result is an empty string, and the caller has
    // to check for that before building paths from it.
    PWSTR local = nullptr;
    EXPECT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local)));
    std::wstring folder = local ? std::wstring(local) + L"\\TAVIK\\Pilvandor\\Backups" : std::wstring();
    CoTaskMemFree(local);
    return folder;
}

// Gives each test an empty program key and widget code without cached lists, so what Differences
// compares with is just what the test stored.
class SettingsMerge : public testing::Test {
protected:
    void SetUp() override
    {
        // The key is emptied before the caches are dropped, so a list read from the old key cannot
        // outlive it.
        ResetProgramKey();
        PlvWidgets::DropCaches();
    }
    void TearDown() override
    {
        // The write hook is set through a free function and outlasts the fixture. A test that
        // stops at an ASSERT would otherwise leave its refusal in force for the next one.
        PlvSettingsFile::SetRefuseWrite(nullptr);
        ResetProgramKey();
        PlvWidgets::DropCaches();
    }
    TempFolder folder_;
};

TEST_F(SettingsMerge, TheFileJustExportedChangesNothing)
{
    // The program and the collection's folder source are real paths inside the temporary folder,
    // which goes away with the test.
    std::wstring program = folder_.Path() + L"\\tool.exe", error;
    ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"x", program, error));
    // One value of nearly every sort the merge treats in its own way: united lists, a plain
    // setting, a collection, an extra program, widgets and a window place.
    Store({Multi(L"", L"SearchHistory", {L"one", L"two"}), Dword(L"Settings", L"ColumnLines", 1),
           Multi(L"LeftPanel", L"Rows", {L"file\tC:\\a.txt", L"special\tpc"}),
           Multi(L"Programs", L"Hidden", {L"x.lnk"}), Sz(L"Groups\\g1", L"Name", L"Docs"),
           Multi(L"Groups\\g1", L"Sources", {L"folder\t0\t" + folder_.Path()}),
           Sz(L"Programs\\Extra\\1", L"Path", program),
           Multi(L"Widgets", L"List", {L"w1\tcalendar\tleft", L"w2\tclock\tright"}),
           Sz(L"Widgets\\w1", L"Name", L"Days"), Dword(L"Places\\L1\\Float", L"Left", 5)});
    std::wstring group;
    // The group is made through PlvArrange and not stored by hand, so its record has the shape the
    // program itself writes.
    ASSERT_TRUE(PlvArrange::CreateGroup(L"Tools", L"", {L"Tools\\a.lnk"}, L"", L"", -1, group));
    // Taken after the group is made, so that the comparison after the merge covers it as well.
    Values before = PlvSettingsFile::Collect();
    std::wstring path = folder_.Path() + L"\\now.plvset";
    ASSERT_TRUE(PlvSettingsFile::Export(path, error)) << Printable(error);

    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(ReadBack(path));
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(plan.toAdd.empty()) << Describe(plan.toAdd).front();
    EXPECT_TRUE(plan.mergedLists.empty());
    EXPECT_TRUE(plan.conflicts.empty());
    EXPECT_TRUE(plan.newWidgets.empty());
    // Pairs, collections, groups and extras are listed even when they equal what is here. The
    // merge itself has to leave them alone, which the comparison with "before" proves further
    // down.
    ASSERT_EQ(plan.widgetPairs.size(), 2u);
    EXPECT_EQ(plan.widgetPairs[1].fileId + L"=" + plan.widgetPairs[1].currentId, L"w2=w2");
    ASSERT_EQ(plan.collections.size(), 1u);
    EXPECT_EQ(plan.collections[0].name, L"Docs");
    ASSERT_EQ(plan.groups.size(), 1u);
    EXPECT_EQ(plan.groups[0].items, Texts{L"Tools\\a.lnk"});
    ASSERT_EQ(plan.extras.size(), 1u);
    EXPECT_EQ(plan.extras[0].path, program);

    std::wstring backup;
    // The same string served the export, so it is cleared to show that a successful merge leaves
    // no text in it.
    error.clear();
    // The list of choices may be empty because the plan holds no conflicts. The backup is written
    // even though nothing changes.
    ASSERT_TRUE(PlvSettingsFile::Merge(plan, {}, backup, error)) << Printable(error);
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
    EXPECT_EQ(ReadBack(backup).size(), before.size());
    // Backups are written outside the temporary folder, so each test deletes its own.
    DeleteFileW(backup.c_str());
}

// Follows one file list from matching to the written result. Here are two calendars on the left
// and a clock on the right; of the file's seven rows only w9 and w4 lead to anything.
TEST_F(SettingsMerge, WidgetsAreMatchedByKindAndSideThenByKind)
{
    Store({Multi(L"Widgets", L"List", {L"w1\tcalendar\tleft", L"w2\tcalendar\tleft", L"w3\tclock\tright"}),
           Sz(L"Widgets\\w1", L"Name", L"One"), Dword(L"Widgets", L"Other", 1)});
    // The file's w9 is a calendar on the right, where none stands here, so it falls back to the
    // first calendar, w1. Row w4 has no system widget to match and becomes new. The other rows
    // yield nothing: a kind that is not taken, W9 repeating w9 in another case, an empty id, x1,
    // and a row without a side. The values of w8 are ignored because no row lists it.
    const Values file = {
        Multi(L"Widgets", L"List",
              {L"w9\tcalendar\tright", L"w4\tsystem\tLEFT", L"w5\ttoaster\tleft", L"W9\tclock\tleft", L"\tclock\tleft",
               L"x1\tclock\tleft", L"w6\tclock"}),
        Dword(L"Widgets", L"Other", 2),
        Sz(L"Widgets\\W9", L"Name", L"Nine"),
        Sz(L"Widgets\\w4", L"Name", L"Sys"),
        Dword(L"Widgets\\w4", L"Seconds", 1),
        Sz(L"Widgets\\w5", L"Name", L"Toaster"),
        Sz(L"Widgets\\w8", L"Name", L"Not listed"),
    };
    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(file);
    // The kind match's Place comes first; the file's W9 values land on the calendar it matched.
    EXPECT_EQ(DescribeConflicts(plan),
              (std::vector<std::string>{"Widgets\\w1|Place|1|0|left => Widgets\\w1|Place|1|0|right",
                                        "Widgets\\w1|Name|1|0|One => Widgets\\w1|Name|1|0|Nine"}));
    ASSERT_EQ(plan.widgetPairs.size(), 1u);
    EXPECT_EQ(plan.widgetPairs[0].fileId + L"=" + plan.widgetPairs[0].currentId, L"w9=w1");
    ASSERT_EQ(plan.newWidgets.size(), 1u);
    // The file wrote the side as LEFT; the plan holds it in lower case.
    EXPECT_EQ(plan.newWidgets[0].kind + L" " + plan.newWidgets[0].side, L"system left");
    // The values of a new widget carry an empty key, since its id here is not settled until the
    // merge.
    EXPECT_EQ(Describe(plan.newWidgets[0].values), (std::vector<std::string>{"|Name|1|0|Sys", "|Seconds|4|1|"}));
    EXPECT_TRUE(plan.toAdd.empty()) << Describe(plan.toAdd).front();

    std::wstring backup, error;
    // One flag for each conflict, in the plan's order: first the side, then the name.
    ASSERT_TRUE(PlvSettingsFile::Merge(plan, {true, true}, backup, error)) << Printable(error);
    // The lists must now be read from the registry and not from what was cached before the merge.
    PlvWidgets::DropCaches();
    // The calendar moved after the last right widget; the new one came after the last left one.
    std::vector<PlvWidgets::ListEntry> left = PlvWidgets::SideList(0), right = PlvWidgets::SideList(1);
    ASSERT_EQ(left.size(), 2u);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_EQ(right[0].id + L" " + right[1].id, L"w3 w1");
    EXPECT_EQ(left[0].id, L"w2");
    // The id is chosen during the merge and need not be the file's w4, so it is read from the list
    // and then used to find the widget's key.
    std::wstring added = left[1].id;
    EXPECT_EQ(PlvWidgets::KindName(left[1].kind), L"system");
    Values values;
    PlvSettingsFile::CollectKey(L"Widgets\\" + added, values);
    std::vector<std::string> written = Describe(values);
    // Looks for the name alone, because the new widget's key holds Seconds too.
    EXPECT_NE(std::find(written.begin(), written.end(), "Widgets\\" + Printable(added) + "|Name|1|0|Sys"),
              written.end());
    values.clear();
    PlvSettingsFile::CollectKey(L"Widgets\\w1", values);
    // Place in the conflict stands for the side written in the widgets' list. Taking it moves w1
    // in that list and leaves no value called Place under the widget's own key.
    EXPECT_EQ(Describe(values), std::vector<std::string>{"Widgets\\w1|Name|1|0|Nine"});
    values.clear();
    PlvSettingsFile::CollectKey(L"Widgets", values);
    // The file had 2 for Other. Apart from List, a differing value directly under Widgets is
    // neither offered nor changed.
    EXPECT_EQ(Describe(values).back(), "Widgets|Other|4|1|");
    DeleteFileW(backup.c_str());
}

// Runs one file through each outcome a value can have, then merges with the single conflict
// declined and reads the registry back.
TEST_F(SettingsMerge, ValuesAreAddedUnitedOfferedOrLeftAlone)
{
    // ColumnLines is text here and a number in the file, so the two differ by type though both say
    // 1. The values under Tabs, GroupOrder, Arrangements and Places differ from the file's, to
    // show that they are still left out of the plan.
    Store({Multi(L"LeftPanel", L"Rows", {L"file\tC:\\a.txt"}), Multi(L"Programs", L"Hidden", {L"x"}),
           Multi(L"Programs", L"SortByName", {L"Tools"}), Multi(L"", L"SearchHistory", {L"old"}),
           Sz(L"Settings", L"ColumnLines", L"1"), Dword(L"Settings", L"Same", 3), Dword(L"Tabs", L"Count", 1),
           Dword(L"Programs\\GroupOrder", L"A", 1), Dword(L"Programs\\Arrangements\\1", L"A", 1),
           Dword(L"Places\\L1\\Float", L"Left", 1)});
    // Keys and names are matched without regard to case: "leftpanel" with "rows" meets LeftPanel
    // and Rows, and "SETTINGS" with "same" counts as equal. Places\L9 does not exist here and is
    // still not added, so that key is left out whether or not it is present.
    const Values file = {
        Multi(L"leftpanel", L"rows", {L"file\tC:\\a.txt", L"folder\tC:\\b", L"special\tpc", L"File\tC:\\c"}),
        Multi(L"Programs", L"Hidden", {L"y", L"y", L"x", L"special\tz"}),
        Multi(L"Programs", L"SortByName", {L"Tools"}),
        Multi(L"", L"SearchHistory", {L"new"}),
        Dword(L"Settings", L"ColumnLines", 1),
        Dword(L"SETTINGS", L"same", 3),
        Dword(L"Appearance", L"Fresh", 7),
        Dword(L"Tabs", L"Count", 2),
        Dword(L"Programs\\GroupOrder", L"A", 2),
        Dword(L"Programs\\Arrangements\\1", L"A", 2),
        Dword(L"Places\\L1\\Float", L"Left", 2),
        Dword(L"Places\\L9", L"Left", 2),
        Sz(L"Programs\\Groups\\1", L"Name", L"Empty"),
        Multi(L"Programs\\Groups\\1", L"Items", {}),
        Sz(L"Programs\\Groups\\2", L"Name", L"Full"),
        Multi(L"Programs\\Groups\\2", L"Items", {L"a.lnk"}),
        Dword(L"Programs\\Groups\\2", L"Index", 0xFFFFFFFE),
        Multi(L"Groups\\g3", L"Sources", {L"web\thttps://example.org/"}),
        Sz(L"Groups\\g4", L"NAME", L"Named"),
        Sz(L"Programs\\Extra\\1", L"List", L"nowhere"),
    };
    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(file);
    EXPECT_EQ(Describe(plan.toAdd), std::vector<std::string>{"Appearance|Fresh|4|7|"});
    // Entries of here come first, then the file's new ones, each once: x with y, y, x, special
    // gives x, y, special. Among the panel's rows only file and folder rows are taken over, so
    // "special" and the capitalised "File" drop out there. SortByName is equal on both sides and
    // is not listed. A tab is printed as "?".
    EXPECT_EQ(Describe(plan.mergedLists),
              (std::vector<std::string>{"LeftPanel|Rows|7|0||<file?C:\\a.txt>|<folder?C:\\b>",
                                        "Programs|Hidden|7|0||<x>|<y>|<special?z>",
                                        "|SearchHistory|7|0||<old>|<new>"}));
    EXPECT_EQ(DescribeConflicts(plan),
              std::vector<std::string>{"Settings|ColumnLines|1|0|1 => Settings|ColumnLines|4|1|"});
    // Group 1 has a name but no items and is left out of the plan.
    ASSERT_EQ(plan.groups.size(), 1u);
    EXPECT_EQ(plan.groups[0].name, L"Full");
    // The index is stored as an unsigned DWORD and read as signed: 0xFFFFFFFE becomes -2.
    EXPECT_EQ(plan.groups[0].index, -2);
    // g3 has sources but no name and is dropped. g4 has a name, found although it is spelled NAME,
    // and stays in the plan without sources.
    ASSERT_EQ(plan.collections.size(), 1u);
    EXPECT_EQ(plan.collections[0].name, L"Named");
    // The extra entry has a List but no Path.
    EXPECT_TRUE(plan.extras.empty());

    // Nothing ticked: the conflict keeps its value while additions and lists are written.
    std::wstring backup, error;
    ASSERT_TRUE(PlvSettingsFile::Merge(plan, {false}, backup, error)) << Printable(error);
    // CollectKey appends, so the three calls fill one vector in call order. It gives a key's own
    // values without those of its subkeys, which is why GroupOrder and Arrangements do not show up
    // under Programs.
    Values now;
    PlvSettingsFile::CollectKey(L"Settings", now);
    PlvSettingsFile::CollectKey(L"Appearance", now);
    PlvSettingsFile::CollectKey(L"Programs", now);
    EXPECT_EQ(Describe(now), (std::vector<std::string>{"Settings|ColumnLines|1|0|1", "Settings|Same|4|3|",
                                                       "Appearance|Fresh|4|7|", "Programs|Hidden|7|0||<x>|<y>|<special?z>",
                                                       "Programs|SortByName|7|0||<Tools>"}));
    // The group is looked up by name, because the id it gets here need not be the file's 2.
    std::wstring full = PlvArrange::GroupIdByName(L"Full");
    ASSERT_FALSE(full.empty());
    PlvArrange::Group group;
    ASSERT_TRUE(PlvArrange::ReadGroup(full, group));
    EXPECT_EQ(group.items, Texts{L"a.lnk"});
    EXPECT_TRUE(PlvArrange::GroupIdByName(L"Empty").empty());
    // A collection without sources is not created.
    EXPECT_TRUE(PlvCollections::FindByName(L"Named").empty());
    DeleteFileW(backup.c_str());
}

// A file that gives a value more than once (a hand-edited file, one joined from two): each such value is
// named once, key and name in any case, and the merge takes the last, as the restore that writes them in
// order does; a list given twice unites only the last, and so does the widgets' list.
TEST_F(SettingsMerge, AValueGivenTwiceIsNamedAndTheLastTaken)
{
    Store({Dword(L"Settings", L"ColumnLines", 0), Multi(L"Programs", L"Hidden", {L"x"}),
           Multi(L"Widgets", L"List", {L"w1\tclock\tleft"})});
    // In a multi value %00 parts the entries and %09 stands for a tab, so "a%00b" is the two
    // entries a and b. ColumnLines is given three times across two spellings of its section.
    const std::wstring text = L"TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:1\r\n"
                              L"[Programs]\r\nHidden=multi:a%00b\r\n[settings]\r\nCOLUMNLINES=dword:2\r\n"
                              L"ColumnLines=dword:3\r\n[Programs]\r\nHidden=multi:c\r\n[Appearance]\r\nFresh=dword:7\r\n"
                              L"[Widgets]\r\nList=multi:w1%09clock%09left\r\nList=multi:w1%09calendar%09right\r\n";
    Values values;
    Texts skipped;
    std::wstring error;
    ASSERT_TRUE(PlvSettingsFile::Parse(text, values, skipped, error)) << Printable(error);
    // Each repeated value is named in the spelling of its second appearance: COLUMNLINES, not the
    // ColumnLines that comes third.
    EXPECT_EQ(PlvSettingsFile::GivenTwice(values),
              (Texts{L"settings\\COLUMNLINES", L"Programs\\Hidden", L"Widgets\\List"}));
    // Key and name must both agree: x under A and x under B are two values, and so are x and y
    // under A.
    EXPECT_TRUE(PlvSettingsFile::GivenTwice({Dword(L"A", L"x", 1), Dword(L"B", L"x", 1), Dword(L"A", L"y", 1)})
                    .empty());

    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(values);
    // The third giving wins, so the file's side is 3. Each side keeps its own spelling of the key.
    EXPECT_EQ(DescribeConflicts(plan),
              std::vector<std::string>{"Settings|ColumnLines|4|0| => settings|ColumnLines|4|3|"});
    // The a and b of the first giving are gone; x from here is united with c alone.
    EXPECT_EQ(Describe(plan.mergedLists), std::vector<std::string>{"Programs|Hidden|7|0||<x>|<c>"});
    EXPECT_EQ(Describe(plan.toAdd), std::vector<std::string>{"Appearance|Fresh|4|7|"});
    // The last list makes w1 a calendar. No calendar exists here, so it is new even though a clock
    // already has the id w1: ids play no part in matching. The first list would have paired the
    // two clocks.
    ASSERT_EQ(plan.newWidgets.size(), 1u);
    EXPECT_EQ(plan.newWidgets[0].kind + L" " + plan.newWidgets[0].side, L"calendar right");
    EXPECT_TRUE(plan.widgetPairs.empty());
}

// A hook for SetRefuseWrite: it is asked before a value is written, and true refuses that value.
// The comparison is exact, so it relies on the spelling used in the test's file.
bool RefuseFresh(const std::wstring& key, const std::wstring& name)
{
    return key == L"Appearance" && name == L"Fresh";
}

TEST_F(SettingsMerge, ARefusedValueLeavesTheRestWrittenAndNamesTheBackup)
{
    Store({Multi(L"Programs", L"Hidden", {L"x"}), Dword(L"Settings", L"ColumnLines", 0)});
    // Fresh comes before Later, so Later being written proves that the merge goes on after a
    // refusal.
    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(
        {Dword(L"Appearance", L"Fresh", 7), Multi(L"Programs", L"Hidden", {L"y"}), Dword(L"Settings", L"ColumnLines", 1),
         Dword(L"Appearance", L"Later", 1)});
    ASSERT_EQ(plan.conflicts.size(), 1u);
    // Set after the starting values are stored and the plan is made, so that it meets the merge's
    // writes alone.
    PlvSettingsFile::SetRefuseWrite(RefuseFresh);
    std::wstring backup, error;
    EXPECT_FALSE(PlvSettingsFile::Merge(plan, {true}, backup, error));
    PlvSettingsFile::SetRefuseWrite(nullptr);
    EXPECT_EQ(error, L"The registry refused some values; the backup of before is \"" + backup + L"\".");
    Values now;
    PlvSettingsFile::CollectKey(L"Appearance", now);
    PlvSettingsFile::CollectKey(L"Programs", now);
    PlvSettingsFile::CollectKey(L"Settings", now);
    // Everything but Fresh arrived: the later addition, the united list and the conflict that was
    // ticked.
    EXPECT_EQ(Describe(now), (std::vector<std::string>{"Appearance|Later|4|1|", "Programs|Hidden|7|0||<x>|<y>",
                                                       "Settings|ColumnLines|4|1|"}));
    // The backup holds the state of before.
    EXPECT_EQ(Describe(ReadBack(backup)),
              (std::vector<std::string>{"Settings|ColumnLines|4|0|", "Programs|Hidden|7|0||<x>"}));
    DeleteFileW(backup.c_str());
}

// A type of its own, so that EXPECT_THROW cannot be satisfied by some other exception.
struct Killed {};
// Stands in for the process ending in mid-merge: the throw leaves Merge before it can reach its
// normal end. Values ahead of Later in the plan's additions are already in the registry by then.
bool KillAtLater(const std::wstring& key, const std::wstring& name)
{
    if (key == L"Appearance" && name == L"Later")
        throw Killed{};
    return false;
}

// A merge killed after its first writes (the value added, the list united, the conflict taken)
// is found at the next start and the settings of before come back, its additions gone.
TEST_F(SettingsMerge, AMergeKilledHalfWayIsRolledBackAtTheNextStart)
{
    Store({Multi(L"Programs", L"Hidden", {L"x"}), Dword(L"Settings", L"ColumnLines", 0),
           Multi(L"Widgets", L"List", {L"w1\tclock\tleft"})});
    // Store wrote the list behind the widget code's back, so anything it had cached is dropped
    // before the state is recorded.
    PlvWidgets::DropCaches();
    const Values before = PlvSettingsFile::Collect();
    PlvSettingsFile::SettingsMergePlan plan = PlvSettingsFile::Differences(
        {Dword(L"Appearance", L"Fresh", 7), Multi(L"Programs", L"Hidden", {L"y"}), Dword(L"Settings", L"ColumnLines", 1),
         Dword(L"Appearance", L"Later", 1)});
    PlvSettingsFile::SetRefuseWrite(KillAtLater);
    std::wstring backup, error, message;
    EXPECT_THROW((void)PlvSettingsFile::Merge(plan, {true}, backup, error), Killed);
    PlvSettingsFile::SetRefuseWrite(nullptr);
    Values half;
    PlvSettingsFile::CollectKey(L"Appearance", half);
    // Fresh is in and Later is not, so the merge really was cut between two writes and there is
    // something to roll back.
    EXPECT_EQ(Describe(half), std::vector<std::string>{"Appearance|Fresh|4|7|"});

    ASSERT_TRUE(PlvSettingsFile::RecoverUnfinished(message));
    EXPECT_EQ(message, L"A merge of settings was cut off before it ended. The settings from before it were put back "
                       L"from its backup \"" + backup + L"\".");
    // The whole settings are compared, so this also shows that Fresh was removed again and not
    // merely that old values were rewritten.
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
    // The first recovery used up the record of the cut-off merge, so a second start finds nothing
    // to do.
    EXPECT_FALSE(PlvSettingsFile::RecoverUnfinished(message));

    // Carried out to its end, or refused part way, a merge leaves no record.
    PlvSettingsFile::SetRefuseWrite(RefuseFresh);
    // The old plan fits again because recovery brought back the state it was made from. This merge
    // fails on Fresh but runs to its end, and so leaves no record.
    EXPECT_FALSE(PlvSettingsFile::Merge(plan, {true}, backup, error));
    PlvSettingsFile::SetRefuseWrite(nullptr);
    EXPECT_FALSE(PlvSettingsFile::RecoverUnfinished(message));
    EXPECT_TRUE(message.empty());
    DeleteFileW(backup.c_str());
}

TEST_F(SettingsMerge, NoBackupNoChange)
{
    // A file standing where the backups' folder goes.
    std::wstring folder = BackupFolder();
    // With an empty folder the pattern below would become "\*.plvset" and match in the root of the
    // drive.
    ASSERT_FALSE(folder.empty());
    // The result is ignored, as the folder may be there already. It only has to exist for
    // RemoveDirectoryW to succeed below.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    WIN32_FIND_DATAW found = {};
    HANDLE find = FindFirstFileW((folder + L"\\*.plvset").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do
            DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // This succeeds only on an empty folder. Anything in it besides .plvset files stops the test
    // here and is kept.
    ASSERT_TRUE(RemoveDirectoryW(folder.c_str()));
    std::wstring writeError;
    // A plain file under the folder's name keeps the folder from being created, so the backup has
    // nowhere to go.
    ASSERT_TRUE(PlvSettingsFile::WriteUtf8File(L"in the way", folder, writeError));

    Store({Dword(L"Settings", L"ColumnLines", 0)});
    const Values file = {Dword(L"Settings", L"ColumnLines", 1), Dword(L"Appearance", L"Fresh", 7)};
    Values before = PlvSettingsFile::Collect();
    std::wstring backup, error;
    // The path of the backup that could not be written is still handed back, since the message
    // quotes it.
    EXPECT_FALSE(PlvSettingsFile::Merge(PlvSettingsFile::Differences(file), {true}, backup, error));
    EXPECT_EQ(error, L"The automatic backup of the current settings could not be written: nothing was merged. \"" +
                         backup + L"\" could not be written.");
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
    // Restore takes the file's values directly, without a plan, and has the same duty: no backup,
    // no change.
    EXPECT_FALSE(PlvSettingsFile::Restore(file, backup, error));
    EXPECT_EQ(error, L"The automatic backup of the current settings could not be written: nothing was restored. \"" +
                         backup + L"\" could not be written.");
    EXPECT_EQ(Describe(PlvSettingsFile::Collect()), Describe(before));
    // Clears the way, so that later merges can create the folder again.
    EXPECT_TRUE(DeleteFileW(folder.c_str()));
}

TEST(SettingsMergeLists, WhichListsAndRowsAreUnited)
{
    struct Case {
        const wchar_t* key;
        const wchar_t* name;
        DWORD type;
        bool mergeable;
    };
    // A list is united only when key, name and type all fit. SearchHistory counts at the top and
    // not under Settings, and Rows counts under LeftPanel and not under Programs, while the case
    // of the letters does not matter.
    const Case cases[] = {
        {L"LeftPanel", L"Rows", REG_MULTI_SZ, true},       {L"leftpanel", L"ROWS", REG_MULTI_SZ, true},
        {L"Programs", L"Hidden", REG_MULTI_SZ, true},      {L"Programs", L"SortByName", REG_MULTI_SZ, true},
        {L"Programs", L"FoldersFirst", REG_MULTI_SZ, true}, {L"", L"SearchHistory", REG_MULTI_SZ, true},
        {L"", L"SearchHistory", REG_SZ, false},             {L"Settings", L"SearchHistory", REG_MULTI_SZ, false},
        {L"LeftPanel", L"Hidden", REG_MULTI_SZ, false},     {L"Programs", L"Rows", REG_MULTI_SZ, false},
    };
    for (const Case& c : cases) {
        SettingValue value = Multi(c.key, c.name, {});
        // Multi has already set its own type; this replaces it, so that the REG_SZ row can be
        // tried.
        value.type = c.type;
        EXPECT_EQ(PlvSettingsFile::IsMergeableList(value), c.mergeable) << Describe(value);
    }
    struct Row {
        const wchar_t* text;
        bool fileOrFolder;
    };
    // Unlike keys and names, the word that opens a row is compared exactly and must be followed by
    // a tab. This is why "File" with a capital is not taken over from a file's panel rows.
    const Row rows[] = {{L"file\tC:\\a", true}, {L"folder\tC:\\b", true}, {L"File\tC:\\a", false},
                        {L"file C:\\a", false}, {L"files\tC:\\a", false}, {L"special\tpc", false}};
    for (const Row& row : rows)
        EXPECT_EQ(PlvSettingsFile::IsFileOrFolderRow(row.text), row.fileOrFolder) << Printable(row.text);
}

} // namespace
