// The collections store: ids, Sources lines, the display order, names and renames, create, update
// and delete, adding content, the single items, and the item trees built from them.
#include "panels/Collections.h"

#include "listview/DragDrop.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"
#include "programs/ProgramsView.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <objbase.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

const wchar_t TabsKey[] = L"Software\\TAVIK\\Pilvandor\\Tabs";
const wchar_t GroupsKey[] = L"Software\\TAVIK\\Pilvandor\\Groups";
// Returned when a value cannot be read as the wanted type, so that a missing value differs from an
// empty one, which reads as no texts or as an empty text.
const std::wstring Absent = L"<absent>";

std::wstring Key(const std::wstring& id)
{
    return std::wstring(GroupsKey) + L"\\" + id;
}

void WriteList(const std::wstring& key, const wchar_t* value, const std::vector<std::wstring>& texts)
{
    PlvTestSupport::StoreRawList(key, value, texts);
}

// REG_SZ sizes are in bytes and count the closing null, hence the + 1. The assertion ends only
// this helper on a failure; the calling test runs on.
void WriteText(const std::wstring& key, const wchar_t* value, const std::wstring& text)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), value, REG_SZ, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The stored list; {Absent} when the value is not there.
std::vector<std::wstring> ReadList(const std::wstring& key, const wchar_t* value)
{
    std::vector<wchar_t> buffer(65536);
    DWORD size = static_cast<DWORD>((buffer.size() - 2) * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_MULTI_SZ, nullptr, buffer.data(), &size) !=
        ERROR_SUCCESS)
        return {Absent};
    std::vector<std::wstring> texts;
    // Texts lie one after another, each with its null, and an empty one ends the list. A value
    // that is one null therefore reads as no texts, not as Absent.
    for (const wchar_t* at = buffer.data(); *at; at += wcslen(at) + 1)
        texts.push_back(at);
    return texts;
}

std::wstring ReadText(const std::wstring& key, const wchar_t* value)
{
    wchar_t buffer[1024] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return Absent;
    return buffer;
}

bool KeyExists(const std::wstring& key)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

// Writes straight to the registry, with none of the store's checks, so a test can set up lines
// that do not parse. Without sources the value is not created, which differs from an empty list.
void MakeCollection(const std::wstring& id, const std::wstring& name, const std::vector<std::wstring>& sources = {})
{
    WriteText(Key(id), L"Name", name);
    if (!sources.empty())
        WriteList(Key(id), L"Sources", sources);
}

std::wstring Ids(const std::vector<Collection>& collections)
{
    std::wstring joined;
    for (const Collection& collection : collections)
        joined += (joined.empty() ? L"" : L",") + collection.id;
    return joined;
}

CollectionSource FileSource(const std::wstring& path)
{
    CollectionSource source;
    source.path = path;
    return source;
}

CollectionSource FolderSource(const std::wstring& path, bool withSubfolders = true)
{
    CollectionSource source;
    source.isFolder = true;
    source.withSubfolders = withSubfolders;
    source.path = path;
    return source;
}

CollectionSource WebSource(const std::wstring& address)
{
    CollectionSource source;
    source.isWeb = true;
    source.path = address;
    return source;
}

// Refuses every change of one value of every collection.
const wchar_t* refusedValue = nullptr;
// A null value asks about the whole key, as Delete does, and is let through here, so only single
// values are refused. The match is exact, case included.
bool RefuseNamedValue(const std::wstring&, const wchar_t* value)
{
    return value && refusedValue && wcscmp(value, refusedValue) == 0;
}

// Keeps the tests apart. The program key, the cache of PlvLeftUser and the two write hooks outlive
// a single test, so the key and the cache are reset before and after each one, and the hooks are
// taken off at the end.
class CollectionsStore : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvLeftUser::ForgetCache();
    }
    void TearDown() override
    {
        PlvCollections::SetRefuseWrite(nullptr);
        PlvTabs::SetRefuseWrite(nullptr);
        refusedValue = nullptr;
        PlvLeftUser::ForgetCache();
        PlvTestSupport::ResetProgramKey();
    }
    // Keeps the pointer and not a copy, so the text must live until TearDown; string literals do.
    // Setting refusedValue to nullptr later allows writes again while the hook stays in place.
    void Refuse(const wchar_t* value)
    {
        refusedValue = value;
        PlvCollections::SetRefuseWrite(RefuseNamedValue);
    }
};

} // namespace

TEST(CollectionIds, Numbers)
{
    const struct {
        const wchar_t* id;
        int32_t number;
    } cases[] = {
        {L"g1", 1}, {L"g01", 1}, {L"g999999999", 999999999}, {L"g", 0}, {L"g0", 0}, {L"G1", 0},
        {L"g1a", 0}, {L"g-1", 0}, {L"g1234567890", 0}, {L"", 0}, {L"|1", 0},
    };
    // 0 means no valid id. An id is a small g and digits of a value above 0: g01 counts as 1, nine
    // digits are accepted, ten are not, and G1 fails because case counts.
    for (const auto& c : cases)
        EXPECT_EQ(PlvCollections::IdNumber(c.id), c.number) << PlvTestSupport::Printable(c.id);
}

TEST(CollectionSources, LinesParseAndWriteBack)
{
    const struct {
        const wchar_t* line;
        bool parses;
        bool isFolder, withSubfolders, asSubmenu, isWeb;
        const wchar_t* path;
    } cases[] = {
        {L"folder\t1\tC:\\Data", true, true, true, false, false, L"C:\\Data"},
        {L"folder\t0\tC:\\Data", true, true, false, false, false, L"C:\\Data"},
        {L"submenu\tC:\\Data", true, true, true, true, false, L"C:\\Data"},
        {L"file\tC:\\a.txt", true, false, false, false, false, L"C:\\a.txt"},
        // A web line needs only a non-empty address.
        {L"web\tC:\\x.exe", true, false, false, false, true, L"C:\\x.exe"},
        {L"folder\t2\tC:\\D", false, false, false, false, false, L""},
        {L"Folder\tC:\\D", false, false, false, false, false, L""},
        {L"folder\t1C:\\D", false, false, false, false, false, L""},
        {L"folder\t1\t", false, false, false, false, false, L""},
        {L"file\t", false, false, false, false, false, L""},
        {L"web\t", false, false, false, false, false, L""},
        {L"File\tC:\\a", false, false, false, false, false, L""},
    };
    for (const auto& c : cases) {
        // Starts with a path of its own, so that the empty path expected for the lines that fail
        // shows that ParseSource clears what was there.
        CollectionSource source = FileSource(L"old");
        std::string label = PlvTestSupport::Printable(c.line);
        ASSERT_EQ(PlvCollections::ParseSource(c.line, source), c.parses) << label;
        EXPECT_EQ(source.path, c.path) << label;
        if (!c.parses)
            continue;
        EXPECT_EQ(source.isFolder, c.isFolder) << label;
        EXPECT_EQ(source.withSubfolders, c.withSubfolders) << label;
        EXPECT_EQ(source.asSubmenu, c.asSubmenu) << label;
        EXPECT_EQ(source.isWeb, c.isWeb) << label;
        EXPECT_EQ(PlvCollections::SourceLine(source), c.line) << label;
    }
    // A sub-menu is written as one whatever its subfolder flag says.
    CollectionSource submenu = FolderSource(L"C:\\S", false);
    submenu.asSubmenu = true;
    EXPECT_EQ(PlvCollections::SourceLine(submenu), L"submenu\tC:\\S");
}

TEST(CollectionSources, WebAddressesAndTheirNames)
{
    const struct {
        const wchar_t* text;
        bool isWeb;
        const wchar_t* shown;
    } cases[] = {
        {L"HTTPS://host.example", true, L"host.example"},
        {L"https://h/", true, L"h"},
        {L"http://", false, L"http://"},
        {L"https://", false, L"https://"},
        {L"ftp://a", false, L"a"},
        {L"h/", false, L"h"},
        {L"a/", false, L"a"},
        {L"/", false, L"/"},
        {L"https://h/path/", true, L"h/path"},
    };
    // The name shown loses the scheme, ftp included, and one closing slash, so h/path/ after a
    // scheme gives h/path. Where nothing would be left, as for a scheme alone or a single slash,
    // the text stays whole. A web address needs http or https, in any case, and something after
    // it.
    for (const auto& c : cases) {
        EXPECT_EQ(PlvCollections::IsWebAddress(c.text), c.isWeb) << PlvTestSupport::Printable(c.text);
        EXPECT_EQ(PlvCollections::WebDisplayName(c.text), c.shown) << PlvTestSupport::Printable(c.text);
    }
}

TEST(CollectionSources, ForPathsAndNewOnes)
{
    EXPECT_TRUE(PlvCollections::SourcesForPaths(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false, {}).empty());
    EXPECT_TRUE(PlvCollections::SourcesForPaths(L"", true, {}).empty());
    std::vector<CollectionSource> web = PlvCollections::SourcesForPaths(L"https://example.com/", false, {});
    ASSERT_EQ(web.size(), 1u);
    EXPECT_TRUE(web[0].isWeb);
    // A list of folders takes the place of the first path. Of its five entries the :: one and the
    // empty one are skipped and c:\a repeats C:\A, which leaves two.
    std::vector<CollectionSource> merged =
        PlvCollections::SourcesForPaths(L"C:\\ignored", true, {L"C:\\A", L"::{x}", L"", L"c:\\a", L"C:\\B"});
    ASSERT_EQ(merged.size(), 2u) << "the same folder twice (other case) gives one source";
    EXPECT_TRUE(merged[0].isFolder && merged[0].withSubfolders);
    EXPECT_EQ(merged[1].path, L"C:\\B");
    std::vector<CollectionSource> folder = PlvCollections::SourcesForPaths(L"C:\\F", true, {});
    ASSERT_EQ(folder.size(), 1u);
    EXPECT_TRUE(folder[0].isFolder && folder[0].withSubfolders && !folder[0].asSubmenu);

    Collection collection;
    collection.sources = {FileSource(L"C:\\a.txt"), FolderSource(L"C:\\F")};
    // Same path but another kind is another source; withSubfolders does not count.
    std::vector<CollectionSource> fresh = PlvCollections::NewSources(
        collection, {FileSource(L"c:\\A.TXT"), FolderSource(L"C:\\f", false), FolderSource(L"C:\\a.txt"),
                     FileSource(L"C:\\F"), FileSource(L"C:\\f")});
    // The first two repeat what the collection has, and the last repeats the C:\F just before it
    // in the list, so a batch is checked against itself too.
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_TRUE(fresh[0].isFolder);
    EXPECT_EQ(fresh[0].path, L"C:\\a.txt");
    EXPECT_FALSE(fresh[1].isFolder);
    EXPECT_EQ(fresh[1].path, L"C:\\F");
}

TEST_F(CollectionsStore, ReadingAndTheDisplayOrder)
{
    for (const wchar_t* id : {L"g9", L"g5", L"g2", L"g1"})
        MakeCollection(id, std::wstring(L"C ") + id);
    WriteText(Key(L"g4"), L"Name", L"");     // no collection: an empty name
    WriteText(Key(L"gx"), L"Name", L"Other"); // no valid id
    // Slots are read in turn: - is an empty one, the second g5 is passed over, g4 has no name and
    // g77 no key. The collections without a slot, g1 and g9, follow by number.
    WriteList(TabsKey, L"Order", {L"g5", L"-", L"g2", L"g5", L"g4", L"g77"});
    EXPECT_EQ(Ids(PlvCollections::ReadAll()), L"g5,g2,g1,g9");
    // ListIds goes by number and needs only a valid id, so nameless g4 is in it and gx is not.
    EXPECT_EQ(PlvCollections::ListIds(), std::vector<std::wstring>({L"g1", L"g2", L"g4", L"g5", L"g9"}));

    WriteList(Key(L"g2"), L"Sources", {L"file\tC:\\a", L"folder\t2\tC:\\D", L"web\thttps://x/"});
    WriteList(Key(L"g2"), L"Hidden", {L"C:\\h"});
    WriteList(Key(L"g2"), L"Names", {L"C:\\a\tA"});
    WriteList(Key(L"g2"), L"Order", {L"C:\\a", L"https://x/"});
    Collection collection;
    ASSERT_TRUE(PlvCollections::Read(L"g2", collection));
    EXPECT_EQ(collection.name, L"C g2");
    EXPECT_EQ(collection.sources.size(), 2u);
    EXPECT_EQ(collection.sourceLines.size(), 3u) << "the line that does not parse is kept as stored";
    EXPECT_EQ(collection.hidden, std::vector<std::wstring>({L"C:\\h"}));
    EXPECT_EQ(collection.order.size(), 2u);
    EXPECT_FALSE(PlvCollections::Read(L"g4", collection));
    EXPECT_TRUE(collection.id.empty() && collection.sourceLines.empty());
    EXPECT_EQ(PlvCollections::NameOf(L"g9"), L"C g9");
    // Registry key names ignore case, so opening G9 would reach g9; the empty name shows that the
    // form of the id is checked as well.
    EXPECT_EQ(PlvCollections::NameOf(L"G9"), L"");
    EXPECT_EQ(PlvCollections::FindByName(L"  c G1 "), L"g1");
    EXPECT_EQ(PlvCollections::FindByName(L"Nothing"), L"");
}

TEST_F(CollectionsStore, NewIdsAndNames)
{
    std::wstring id = L"stale";
    ASSERT_TRUE(PlvCollections::Create(L"  First ", {}, id));
    EXPECT_EQ(id, L"g1");
    EXPECT_EQ(ReadText(Key(L"g1"), L"Name"), L"First");
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"), std::vector<std::wstring>()) << "written as one NUL";
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"g1"}));

    // Numbers are not reused while a higher one exists, even without a Name.
    MakeCollection(L"g3", L"Three");
    WriteText(Key(L"g7"), L"Other", L"no name");
    // The new number is one above the highest key, 7 + 1 = 8, although g7 has no Name; the gap at
    // g2 is not filled.
    ASSERT_TRUE(PlvCollections::Create(L"Next", {FileSource(L"C:\\a.txt")}, id));
    EXPECT_EQ(id, L"g8");
    EXPECT_EQ(ReadList(Key(L"g8"), L"Sources"), std::vector<std::wstring>({L"file\tC:\\a.txt"}));

    EXPECT_EQ(PlvCollections::CheckNewName(L"  ", L""), L"Type a name for the collection.");
    EXPECT_EQ(PlvCollections::CheckNewName(L" next", L""),
              L"A collection named \"next\" exists: pick it in the list to update it.");
    // The second argument is the collection being named, whose own name does not count as taken.
    // An empty id is passed for one still to be made.
    EXPECT_EQ(PlvCollections::CheckNewName(L"NEXT", L"g8"), L"");
    EXPECT_FALSE(PlvCollections::Create(L"three", {}, id));
    EXPECT_EQ(PlvCollections::ListIds().size(), 4u);
}

TEST_F(CollectionsStore, TheLastNumberRefusesANewCollection)
{
    MakeCollection(L"g999999999", L"Last");
    std::wstring id;
    // The next number would have ten digits, which is no valid id. Create gives up instead of
    // looking for a free lower number, and touches neither the keys nor the slots.
    EXPECT_FALSE(PlvCollections::Create(L"X", {}, id));
    EXPECT_EQ(id, L"");
    EXPECT_EQ(PlvCollections::ListIds(), std::vector<std::wstring>({L"g999999999"}));
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({Absent}));
}

TEST_F(CollectionsStore, ACreateWhoseSlotIsRefusedKeepsItsKey)
{
    // Refuses the slot in Order but not the key. Create then returns false yet still hands out g1,
    // and the key is not taken back; a collection without a slot is still listed, after those that
    // have one.
    PlvTabs::SetRefuseWrite([](const wchar_t*) { return true; });
    std::wstring id;
    EXPECT_FALSE(PlvCollections::Create(L"Kept", {}, id));
    EXPECT_EQ(id, L"g1");
    EXPECT_EQ(ReadText(Key(L"g1"), L"Name"), L"Kept");
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({Absent}));

    // A refused Name writes nothing at all.
    PlvTabs::SetRefuseWrite(nullptr);
    Refuse(L"Name");
    EXPECT_FALSE(PlvCollections::Create(L"Other", {}, id));
    EXPECT_FALSE(KeyExists(Key(L"g2")));
}

TEST_F(CollectionsStore, RenameKeepsTheFirstNameUntilItIsGivenBack)
{
    MakeCollection(L"g1", L"Tools");
    MakeCollection(L"g2", L"Games");
    // A change of case alone counts as a rename and sets OriginalName. The next rename leaves that
    // value as it is, so it holds the first name, Tools, and not tools.
    ASSERT_TRUE(PlvCollections::Rename(L"g1", L"tools"));
    EXPECT_EQ(ReadText(Key(L"g1"), L"OriginalName"), L"Tools");
    ASSERT_TRUE(PlvCollections::Rename(L"g1", L" Work "));
    EXPECT_EQ(PlvCollections::NameOf(L"g1"), L"Work");
    EXPECT_EQ(PlvCollections::OriginalName(L"g1"), L"Tools");
    EXPECT_FALSE(PlvCollections::Rename(L"g1", L"GAMES"));
    EXPECT_FALSE(PlvCollections::Rename(L"g1", L"  "));
    EXPECT_FALSE(PlvCollections::Rename(L"g5", L"New"));
    ASSERT_TRUE(PlvCollections::RestoreName(L"g1"));
    EXPECT_EQ(PlvCollections::NameOf(L"g1"), L"Tools");
    EXPECT_EQ(ReadText(Key(L"g1"), L"OriginalName"), Absent);
    EXPECT_FALSE(PlvCollections::RestoreName(L"g1")) << "nothing to give back";

    // Its own name with spaces around: written again, no OriginalName.
    ASSERT_TRUE(PlvCollections::Rename(L"g2", L"  Games "));
    EXPECT_EQ(ReadText(Key(L"g2"), L"OriginalName"), Absent);

    // A refused OriginalName leaves the name alone.
    Refuse(L"OriginalName");
    // Were the name changed without OriginalName, the first name would be lost and RestoreName
    // could not bring it back.
    EXPECT_FALSE(PlvCollections::Rename(L"g2", L"Play"));
    EXPECT_EQ(PlvCollections::NameOf(L"g2"), L"Games");
}

TEST_F(CollectionsStore, UpdateDropsTheItemOrderOnlyWhenTheSourcesChangeOrder)
{
    const std::vector<std::wstring> lines = {L"file\tC:\\a", L"junk", L"folder\t1\tC:\\F"};
    const struct {
        std::vector<CollectionSource> sources;
        bool orderKept;
    } cases[] = {
        {{FolderSource(L"C:\\F"), FileSource(L"C:\\a")}, false},
        {{FileSource(L"C:\\A"), FolderSource(L"C:\\f", false), FileSource(L"C:\\b")}, true},
        {{FolderSource(L"C:\\F")}, true},
    };
    // Only sources found in both the old and the new list count for the order, matched by kind and
    // path without case. F before a turns their order round; a, F and a new b, or F alone, does
    // not.
    for (const auto& c : cases) {
        PlvTestSupport::ResetProgramKey();
        MakeCollection(L"g1", L"Mine", lines);
        WriteList(Key(L"g1"), L"Order", {L"C:\\a"});
        ASSERT_TRUE(PlvCollections::Update(L"g1", L"Ours", c.sources));
        EXPECT_EQ(ReadList(Key(L"g1"), L"Order") != std::vector<std::wstring>({Absent}), c.orderKept);
        EXPECT_EQ(ReadList(Key(L"g1"), L"Sources").size(), c.sources.size()) << "the unparsable line is dropped";
        EXPECT_EQ(PlvCollections::NameOf(L"g1"), L"Ours");
    }
    MakeCollection(L"g2", L"Other");
    EXPECT_FALSE(PlvCollections::Update(L"g1", L"other", {}));
    EXPECT_FALSE(PlvCollections::Update(L"g9", L"New", {}));
}

// The editor read [a, b]; while it was open another running copy added c and removed b. What
// the user did is made on that.
TEST_F(CollectionsStore, AnUpdateFromTheEditorKeepsWhatAnotherCopyChanged)
{
    const std::vector<CollectionSource> opened = {FileSource(L"C:\\a"), FileSource(L"C:\\b")};
    struct Case {
        const char* what;
        std::vector<CollectionSource> edited;
        std::vector<std::wstring> stored;
    };
    // c, which the editor did not know, stays behind the edited sources. b is in the edited list
    // only because it was there at opening, so its removal by the other copy holds. What the user
    // added, took away or turned into a folder is done on top.
    const Case cases[] = {
        {"added d", {FileSource(L"C:\\a"), FileSource(L"C:\\b"), FileSource(L"C:\\d")},
         {L"file\tC:\\a", L"file\tC:\\d", L"file\tC:\\c"}},
        {"removed a", {FileSource(L"C:\\b")}, {L"file\tC:\\c"}},
        {"a into a folder", {FolderSource(L"C:\\a"), FileSource(L"C:\\b")},
         {L"folder\t1\tC:\\a", L"file\tC:\\c"}},
    };
    for (const Case& c : cases) {
        PlvTestSupport::ResetProgramKey();
        MakeCollection(L"g1", L"Mine", {L"file\tC:\\a", L"file\tC:\\c"});
        // Passing the list as opened is what makes this a merge; without it the edited list
        // replaces the stored one, as in the test above.
        ASSERT_TRUE(PlvCollections::Update(L"g1", L"Mine", c.edited, &opened)) << c.what;
        EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"), c.stored) << c.what;
    }
}

TEST_F(CollectionsStore, DeleteTidiesTheSlotAndCurrent)
{
    MakeCollection(L"g1", L"One");
    MakeCollection(L"g2", L"Two");
    // A subkey makes sure the whole tree goes: RegDeleteKeyW refuses a key that has subkeys.
    WriteList(Key(L"g2") + L"\\Sub", L"Any", {L"x"});
    WriteList(TabsKey, L"Order", {L"g2", L"g1"});
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"g2"));
    ASSERT_TRUE(PlvCollections::Delete(L"g2"));
    EXPECT_FALSE(KeyExists(Key(L"g2")));
    // The slot becomes - and is not removed, so g1 keeps its place. Current named g2 and is
    // cleared with it.
    EXPECT_EQ(ReadList(TabsKey, L"Order"), std::vector<std::wstring>({L"-", L"g1"}));
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"");

    // An id without a key: true, and its slot is still emptied. Current naming another stays.
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"g1"));
    WriteList(TabsKey, L"Order", {L"g1", L"g5"});
    EXPECT_TRUE(PlvCollections::Delete(L"g5"));
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"g1");
    // Neither is a valid id. The registry ignores case, so acting on G1 would have deleted g1,
    // which the lines below still find.
    EXPECT_FALSE(PlvCollections::Delete(L""));
    EXPECT_FALSE(PlvCollections::Delete(L"G1"));

    PlvCollections::SetRefuseWrite([](const std::wstring&, const wchar_t* value) { return value == nullptr; });
    EXPECT_FALSE(PlvCollections::Delete(L"g1"));
    EXPECT_TRUE(KeyExists(Key(L"g1")));
}

// AddSources answers 0 when something changed, 1 when all was already there and shown, 2 for no
// such collection, 3 for Sources that cannot be read and 4 for a refused write.
TEST_F(CollectionsStore, AddingSources)
{
    MakeCollection(L"g1", L"Mine", {L"junk", L"file\tC:\\a"});
    WriteList(Key(L"g1"), L"Hidden", {L"C:\\A", L"C:\\kept"});
    // A present source whose path is hidden: shown again, Sources untouched; then already there.
    EXPECT_EQ(PlvCollections::AddSources(L"g1", {FileSource(L"c:\\a")}), 0);
    EXPECT_EQ(ReadList(Key(L"g1"), L"Hidden"), std::vector<std::wstring>({L"C:\\kept"}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"), std::vector<std::wstring>({L"junk", L"file\tC:\\a"}));
    EXPECT_EQ(PlvCollections::AddSources(L"g1", {FileSource(L"c:\\a")}), 1);

    // One call can do both kinds of work: C:\kept is new to Sources and also leaves Hidden, whose
    // last entry it was. The second web address differs only in case, so one line is added for the
    // two.
    EXPECT_EQ(PlvCollections::AddSources(L"g1", {FolderSource(L"C:\\kept"), WebSource(L"https://x/"),
                                                 WebSource(L"HTTPS://X/")}),
              0);
    EXPECT_EQ(ReadList(Key(L"g1"), L"Hidden"), std::vector<std::wstring>({Absent})) << "emptied: deleted";
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"),
              std::vector<std::wstring>({L"junk", L"file\tC:\\a", L"folder\t1\tC:\\kept", L"web\thttps://x/"}));

    EXPECT_EQ(PlvCollections::AddSources(L"g9", {FileSource(L"C:\\b")}), 2);
    Refuse(L"Sources");
    EXPECT_EQ(PlvCollections::AddSources(L"g1", {FileSource(L"C:\\b")}), 4);
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources").size(), 4u);

    // Absent Sources is no lines; Sources of another type cannot be read.
    MakeCollection(L"g2", L"Bare");
    refusedValue = nullptr;
    EXPECT_EQ(PlvCollections::AddSources(L"g2", {FileSource(L"C:\\b")}), 0);
    EXPECT_EQ(ReadList(Key(L"g2"), L"Sources"), std::vector<std::wstring>({L"file\tC:\\b"}));
    // A REG_SZ where a list belongs. Taking it for an empty list would overwrite it, so the answer
    // is 3 and the text stays.
    WriteText(Key(L"g2"), L"Sources", L"file\tC:\\c");
    EXPECT_EQ(PlvCollections::AddSources(L"g2", {FileSource(L"C:\\d")}), 3);
    EXPECT_EQ(ReadText(Key(L"g2"), L"Sources"), L"file\tC:\\c");
}

// AddToCollection has codes of its own: 0 added to a collection found by name, 1 made a new one, 2
// nothing new to add, 3 failed. 3 covers no sources, a blank name and a refused write, which
// AddSources reports as 4.
TEST_F(CollectionsStore, AddingToACollectionByName)
{
    MakeCollection(L"g1", L"Work", {L"file\tC:\\a"});
    std::wstring id = L"stale";
    EXPECT_EQ(PlvCollections::AddToCollection(L"  wORK ", {FileSource(L"C:\\b")}, id), 0);
    EXPECT_EQ(id, L"g1");
    EXPECT_EQ(PlvCollections::AddToCollection(L"work", {FileSource(L"C:\\B")}, id), 2);
    EXPECT_EQ(PlvCollections::AddToCollection(L"Play", {FileSource(L"C:\\c")}, id), 1);
    EXPECT_EQ(id, L"g2");
    EXPECT_EQ(PlvCollections::AddToCollection(L"Play", {}, id), 3);
    EXPECT_EQ(id, L"");
    EXPECT_EQ(PlvCollections::AddToCollection(L" ", {FileSource(L"C:\\c")}, id), 3);
    Refuse(L"Sources");
    EXPECT_EQ(PlvCollections::AddToCollection(L"Play", {FileSource(L"C:\\d")}, id), 3);
}

// RemoveItem answers 0 when it took source lines away, 1 when the item is hidden instead, 2 for an
// empty path or an unknown collection and 4 for a refused write.
TEST_F(CollectionsStore, RemovingItems)
{
    // A file named by two lines (the second in other case) and by an unparsable line.
    MakeCollection(L"g1", L"Mine", {L"file\tC:\\a.txt", L"folder\t1\tC:\\F", L"file\tc:\\A.TXT", L"fil\tC:\\a.txt"});
    // Both lines that parse to this path go in one call, case ignored. The fil line names no
    // source, so it stays as stored.
    EXPECT_EQ(PlvCollections::RemoveItem(L"g1", L"C:\\A.txt"), 0);
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"), std::vector<std::wstring>({L"folder\t1\tC:\\F", L"fil\tC:\\a.txt"}));

    // An item of a folder source is hidden, once.
    EXPECT_EQ(PlvCollections::RemoveItem(L"g1", L"C:\\F\\x.txt"), 1);
    EXPECT_EQ(ReadList(Key(L"g1"), L"Hidden"), std::vector<std::wstring>({L"C:\\F\\x.txt"}));
    // With Hidden refused, a try to write would give 4. The 1 for the same path in other case
    // therefore proves that nothing was written.
    Refuse(L"Hidden");
    EXPECT_EQ(PlvCollections::RemoveItem(L"g1", L"c:\\f\\X.txt"), 1) << "already hidden: nothing written";
    EXPECT_EQ(PlvCollections::RemoveItem(L"g1", L"C:\\F\\y.txt"), 4);
    EXPECT_EQ(ReadList(Key(L"g1"), L"Hidden"), std::vector<std::wstring>({L"C:\\F\\x.txt"}));

    EXPECT_EQ(PlvCollections::RemoveItem(L"g1", L""), 2);
    EXPECT_EQ(PlvCollections::RemoveItem(L"g7", L"C:\\a"), 2);

    // The last file source leaves an empty Sources and the Name.
    MakeCollection(L"g2", L"One", {L"web\thttps://x/"});
    Refuse(L"Sources");
    EXPECT_EQ(PlvCollections::RemoveItem(L"g2", L"https://x/"), 4);
    refusedValue = nullptr;
    EXPECT_EQ(PlvCollections::RemoveItem(L"g2", L"HTTPS://X/"), 0);
    EXPECT_EQ(ReadList(Key(L"g2"), L"Sources"), std::vector<std::wstring>());
    EXPECT_EQ(PlvCollections::NameOf(L"g2"), L"One");
}

TEST_F(CollectionsStore, ItemNamesOrderAndContent)
{
    MakeCollection(L"g1", L"Mine", {L"file\tC:\\a"});
    ASSERT_TRUE(PlvCollections::SetItemName(L"g1", L"C:\\a", L"  Alpha "));
    ASSERT_TRUE(PlvCollections::SetItemName(L"g1", L"C:\\b", L"Beta"));
    // The same path in other case replaces the old line, and the new line goes to the end with the
    // case just given.
    ASSERT_TRUE(PlvCollections::SetItemName(L"g1", L"c:\\A", L"Again"));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Names"), std::vector<std::wstring>({L"C:\\b\tBeta", L"c:\\A\tAgain"}));
    Collection collection;
    ASSERT_TRUE(PlvCollections::Read(L"g1", collection));
    EXPECT_EQ(PlvCollections::ItemName(collection, L"C:\\A"), L"Again");
    // A line without a tab names nothing. For C:\y the search ends at its first line, which is
    // blank, and does not go on to Later.
    collection.names = {L"C:\\x", L"C:\\y\t", L"C:\\y\tLater"};
    EXPECT_EQ(PlvCollections::ItemName(collection, L"C:\\x"), L"");
    EXPECT_EQ(PlvCollections::ItemName(collection, L"C:\\y"), L"");

    // A blank name takes the line out, and when the last line goes the value is deleted and not
    // left as an empty list.
    ASSERT_TRUE(PlvCollections::SetItemName(L"g1", L"C:\\b", L"   "));
    ASSERT_TRUE(PlvCollections::SetItemName(L"g1", L"C:\\a", L""));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Names"), std::vector<std::wstring>({Absent}));
    EXPECT_FALSE(PlvCollections::SetItemName(L"g1", L"", L"x"));
    EXPECT_FALSE(PlvCollections::SetItemName(L"g4", L"C:\\a", L"x"));

    ASSERT_TRUE(PlvCollections::SetOrder(L"g1", {L"C:\\b", L"C:\\a"}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Order"), std::vector<std::wstring>({L"C:\\b", L"C:\\a"}));
    ASSERT_TRUE(PlvCollections::SetOrder(L"g1", {}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Order"), std::vector<std::wstring>({Absent}));
    EXPECT_FALSE(PlvCollections::SetOrder(L"g4", {L"C:\\a"}));

    // A snapshot written back puts every value as it was, deleting the ones it lacked.
    Collection before;
    ASSERT_TRUE(PlvCollections::Read(L"g1", before));
    // The snapshot now has a hidden path that the store lacks, and no order where the store is
    // about to get one, so WriteContent has both to write and to delete.
    before.hidden = {L"C:\\h"};
    ASSERT_TRUE(PlvCollections::SetOrder(L"g1", {L"C:\\z"}));
    ASSERT_TRUE(PlvCollections::WriteContent(before));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Sources"), std::vector<std::wstring>({L"file\tC:\\a"}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Hidden"), std::vector<std::wstring>({L"C:\\h"}));
    EXPECT_EQ(ReadList(Key(L"g1"), L"Order"), std::vector<std::wstring>({Absent}));
    before.id = L"g0";
    EXPECT_FALSE(PlvCollections::WriteContent(before));
}

TEST_F(CollectionsStore, ItemTreesFollowOrderNamesAndHidden)
{
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    PlvTestSupport::TempFolder folder;
    const std::wstring a = folder.Path() + L"\\A.txt", b = folder.Path() + L"\\B.txt", c = folder.Path() + L"\\C.txt";
    for (const std::wstring& path : {a, b, c})
        std::ofstream(path.c_str()) << "x";
    // Six sources give four items: missing.txt does not exist, and the folder line names A.txt,
    // which is a file. Neither gets an item.
    MakeCollection(L"g1", L"Mine",
                   {L"file\t" + c, L"file\t" + a, L"file\t" + b, L"file\t" + folder.Path() + L"\\missing.txt",
                    L"folder\t1\t" + a, L"web\thttps://h/"});
    // b and a are listed, in that order; C:\nothing matches no item and is passed over. c and the
    // web address follow as the sources have them.
    WriteList(Key(L"g1"), L"Order", {b, L"C:\\nothing", a});
    // A later line for a path names it over an earlier one; a line with nothing after its tab names nothing.
    WriteList(Key(L"g1"), L"Names", {a + L"\t", c + L"\tZed", c + L"\tLater"});
    MakeCollection(L"g2", L"Other", {L"file\t" + a, L"file\t" + a, L"file\t" + b});
    WriteList(Key(L"g2"), L"Hidden", {b});

    ProgramsTree tree;
    PlvCollections::BuildItemTrees(PlvCollections::ReadAll(), tree);
    ASSERT_EQ(tree.collectionIds, std::vector<std::wstring>({L"g1", L"g2"}));
    ASSERT_EQ(tree.collectionTrees.size(), 2u);
    const ListItem& mine = tree.collectionTrees[0];
    EXPECT_EQ(mine.name, L"Mine");
    EXPECT_TRUE(mine.isFolder);
    EXPECT_EQ(mine.iconIndex, -1);
    std::vector<std::wstring> names;
    for (const ListItem& item : mine.children)
        names.push_back(item.name);
    // Listed first in Order's order, then the others as their sources gave them.
    EXPECT_EQ(names, std::vector<std::wstring>({L"B.txt", L"A.txt", L"Later", L"h"}));
    // Two sources naming one file give two items; a hidden path none.
    ASSERT_EQ(tree.collectionTrees[1].children.size(), 2u);
    EXPECT_EQ(tree.collectionTrees[1].children[1].path, a);
    // CoUninitialize must pair only with a successful start. S_FALSE, for a thread that already
    // had COM, counts as success and needs its call; a failure, such as another threading mode
    // already set, must not get one.
    if (SUCCEEDED(com))
        CoUninitialize();
}

TEST_F(CollectionsStore, DroppedPathsBecomeSources)
{
    PlvTestSupport::TempFolder folder;
    const std::wstring file = folder.Path() + L"\\f.txt";
    std::ofstream(file.c_str()) << "x";
    // The kind comes from the disk, not from the text of the path: missing gives nothing, and the
    // rest keep their order.
    std::vector<CollectionSource> sources =
        PlvDragDrop::SourcesFromPaths({folder.Path() + L"\\missing", file, folder.Path()});
    ASSERT_EQ(sources.size(), 2u);
    EXPECT_FALSE(sources[0].isFolder);
    EXPECT_TRUE(sources[1].isFolder && sources[1].withSubfolders);
    MakeCollection(L"g1", L"Mine");
    // 1 covers both a path that gives no source and one already there; 0 means it was added and 2
    // that there is no such collection.
    EXPECT_EQ(PlvDragDrop::AddPathsToCollection(L"g1", {folder.Path() + L"\\missing"}), 1);
    EXPECT_EQ(PlvDragDrop::AddPathsToCollection(L"g1", {file}), 0);
    EXPECT_EQ(PlvDragDrop::AddPathsToCollection(L"g1", {file}), 1);
    EXPECT_EQ(PlvDragDrop::AddPathsToCollection(L"g3", {file}), 2);
}
