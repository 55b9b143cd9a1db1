// The Windows folders and tools of the left panel: the user's choice, the Explorer list, the
// band's root, a folder's contents through a fake shell, and the recycle bin's count.
#include "panels/WinFolders.h"

#include "base/Text.h"

#include "tests/support/Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

// Key of the two REG_MULTI_SZ values these tests write and read directly: WindowsFolders, the
// chosen rows, and Explorer, the rows that open in Explorer. Several tests expect the defaults for
// an absent value, so they depend on the reset in SetUp.
const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";

using Ids = std::vector<std::wstring>;

// Ends every item with a null and adds one more for the list, so {"a", "b"} is stored as a, 0, b,
// 0, 0: five units, ten bytes. An empty list becomes a single null, a value that is present but
// holds nothing, which ChosenIds treats differently from an absent one. A failed ASSERT returns
// from this helper, not from the test that called it.
void WriteList(const wchar_t* value, const Ids& items)
{
    std::wstring data;
    for (const std::wstring& item : items)
        data += item + L'\0';
    data += L'\0';
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, LeftPanelKey, value, REG_MULTI_SZ, data.data(),
                              static_cast<DWORD>(data.size() * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// Returns an empty list for an absent value, a value of another type and one too long for the
// buffer alike, so it cannot tell absent from empty.
Ids ReadList(const wchar_t* value)
{
    wchar_t buffer[2048] = {};
    // Holds back the last four bytes, which stay zero from the initializer, so the walk below
    // meets an empty string even if the stored data lacked its terminators.
    DWORD size = sizeof(buffer) - 4;
    Ids items;
    if (RegGetValueW(HKEY_CURRENT_USER, LeftPanelKey, value, RRF_RT_REG_MULTI_SZ, nullptr, buffer, &size) ==
        ERROR_SUCCESS) {
        // Steps over a string and its null to the next one; the empty string that closes the list
        // ends the loop.
        for (const wchar_t* at = buffer; *at; at += wcslen(at) + 1)
            items.push_back(at);
    }
    return items;
}

// Answers the module's shell questions from plain fields. QueryRecycleBin runs on the count
// thread, so a test sets the fields it reads before starting a count and changes them again once
// that count's message has arrived.
class FakeShell : public PlvWinFolders::Shell {
public:
    std::vector<PlvWinFolders::Child> children;
    // When false, Children reports failure but still hands over the items, which shows whether the
    // caller drops them.
    bool opens = true;
    bool showHidden = false;
    unsigned build = 19045;
    // Tells a repeated read of the shell from an answer kept in the item.
    int childrenCalls = 0;
    uint64_t count = 0, size = 0;
    bool queryOk = true;
    HANDLE release = nullptr; // when set, the query waits for it
    // Set as soon as the query begins, so a test can know that the count thread is inside it.
    HANDLE entered = nullptr;

    bool Children(const std::wstring&, std::vector<PlvWinFolders::Child>& out) override
    {
        childrenCalls++;
        out = children;
        return opens;
    }
    bool ShowsHiddenItems() override { return showHidden; }
    unsigned WindowsBuild() override { return build; }
    bool QueryRecycleBin(uint64_t& c, uint64_t& s) override
    {
        if (entered)
            SetEvent(entered);
        // The ten-second bound lets the count thread go on even if a failed test never sets the
        // event.
        if (release)
            WaitForSingleObject(release, 10000);
        c = count;
        s = size;
        return queryOk;
    }
};

class WinFolders : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        // The module is given the address of a fixture member, so TearDown has to take it out
        // before the fixture is destroyed.
        PlvWinFolders::SetShell(&fake);
    }
    void TearDown() override
    {
        PlvWinFolders::SetShell(nullptr);
        // Balances successful initializations, S_FALSE included; a failed CoInitializeEx must not
        // be matched by CoUninitialize.
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    // Waits, with a bound, for the count thread's message on a message-only window.
    bool CountAndWait()
    {
        // The window is never seen and exists to give the posted message a queue on this thread. A
        // count that is still fresh makes StartRecycleBinCount refuse and this method return
        // false, so callers invalidate the count first.
        HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (!window || !PlvWinFolders::StartRecycleBinCount(window, WM_APP + 0x2C)) {
            DestroyWindow(window);
            return false;
        }
        bool arrived = false;
        // 500 tries with 10 ms between them give the count about five seconds.
        for (int i = 0; i < 500 && !arrived; i++) {
            MSG msg;
            // The filter takes just this window's count message and leaves other messages queued.
            if (PeekMessageW(&msg, window, WM_APP + 0x2C, WM_APP + 0x2C, PM_REMOVE))
                arrived = true;
            else
                Sleep(10);
        }
        DestroyWindow(window);
        return arrived;
    }
    FakeShell fake;
    HRESULT com = E_FAIL;
};

// A file has the stream attribute and no folder attribute; extra adds more, such as SFGAO_HIDDEN.
// The name "b" gets the path C:\f\b.
PlvWinFolders::Child File(const wchar_t* name, SFGAOF extra = 0)
{
    return {name, std::wstring(L"C:\\f\\") + name, SFGAO_FILESYSTEM | SFGAO_STREAM | extra, -1};
}
// With SFGAO_STREAM as extra, this gives an item that is both folder and stream, as the shell
// reports a zip archive.
PlvWinFolders::Child Folder(const wchar_t* name, SFGAOF extra = 0)
{
    return {name, std::wstring(L"C:\\f\\") + name, SFGAO_FILESYSTEM | SFGAO_FOLDER | extra, -1};
}

// Joins the children's names with commas in their present order, so one comparison checks both
// content and sorting. No children give an empty string.
std::wstring Names(const ListItem& item)
{
    std::wstring names;
    for (const ListItem& child : item.children)
        names += (names.empty() ? L"" : L",") + child.name;
    return names;
}

} // namespace

TEST_F(WinFolders, ChosenIds)
{
    // No value is stored yet, so these are the defaults.
    EXPECT_EQ(PlvWinFolders::ChosenIds(),
              (Ids{L"desktop", L"thispc", L"controlpanel", L"videos", L"music", L"pictures", L"documents"}));
    // Five stored entries become three: the unknown id goes, the second "apps" goes, and
    // "Downloads" is matched without case and returned in the table's spelling. The order is the
    // table's, not the stored one.
    WriteList(L"WindowsFolders", {L"Downloads", L"apps", L"nosuchrow", L"documents", L"apps"});
    EXPECT_EQ(PlvWinFolders::ChosenIds(), (Ids{L"documents", L"downloads", L"apps"}));
    // A stored empty list is a choice of nothing and must not fall back to the defaults.
    WriteList(L"WindowsFolders", {});
    EXPECT_TRUE(PlvWinFolders::ChosenIds().empty());
    // Pins the size of the whole table, so adding or removing a row has to change this number too.
    EXPECT_EQ(PlvWinFolders::AllIds().size(), 28u);
}

TEST_F(WinFolders, ChoiceEdits)
{
    EXPECT_TRUE(PlvWinFolders::OpensInExplorer(L"recyclebin"));
    EXPECT_TRUE(PlvWinFolders::OpensInExplorer(L"ThisPC"));
    EXPECT_FALSE(PlvWinFolders::OpensInExplorer(L"controlpanel"));
    EXPECT_FALSE(PlvWinFolders::OpensInExplorer(L""));

    // The first edit starts from the default Explorer list and writes out what is left of it, so
    // the other two defaults survive.
    ASSERT_TRUE(PlvWinFolders::SetOpenInExplorer(L"thispc", false));
    EXPECT_EQ(ReadList(L"Explorer"), (Ids{L"recyclebin", L"documents"}));
    // A newly added id goes to the end of the stored list.
    ASSERT_TRUE(PlvWinFolders::SetOpenInExplorer(L"music", true));
    EXPECT_EQ(ReadList(L"Explorer"), (Ids{L"recyclebin", L"documents", L"music"}));

    // With no choice stored, removing one id stores the other six defaults.
    ASSERT_TRUE(PlvWinFolders::RemoveId(L"music"));
    EXPECT_EQ(ReadList(L"WindowsFolders"),
              (Ids{L"desktop", L"thispc", L"controlpanel", L"videos", L"pictures", L"documents"}));

    // Values restored from a file may spell the ids in another case: they go all the same.
    WriteList(L"Explorer", {L"RecycleBin", L"Documents", L"recyclebin"});
    // Both spellings of the id go in one call, while "Documents" keeps the spelling it was stored
    // with.
    ASSERT_TRUE(PlvWinFolders::SetOpenInExplorer(L"recyclebin", false));
    EXPECT_EQ(ReadList(L"Explorer"), (Ids{L"Documents"}));
    EXPECT_FALSE(PlvWinFolders::OpensInExplorer(L"recyclebin"));
    ASSERT_TRUE(PlvWinFolders::RemoveId(L"PICTURES"));
    EXPECT_EQ(ReadList(L"WindowsFolders"), (Ids{L"desktop", L"thispc", L"controlpanel", L"videos", L"documents"}));
    // After the reset the seven defaults count again, and a second reset with nothing to remove
    // still reports success.
    ASSERT_TRUE(PlvWinFolders::ResetChoice());
    EXPECT_EQ(PlvWinFolders::ChosenIds().size(), 7u);
    EXPECT_TRUE(PlvWinFolders::ResetChoice()); // already gone

    EXPECT_TRUE(PlvWinFolders::IsShellFolderId(L"recyclebin"));
    EXPECT_FALSE(PlvWinFolders::IsShellFolderId(L"settings"));
    EXPECT_FALSE(PlvWinFolders::IsShellFolderId(L"taskmanager"));
}

TEST_F(WinFolders, ToolNamesFollowTheWindowsBuild)
{
    // The build is changed between calls within one test, so ToolName must ask the shell again and
    // not keep the first answer.
    fake.build = 19045;
    EXPECT_EQ(PlvWinFolders::ToolName(L"apps"), L"Apps and Features");
    fake.build = 22000;
    EXPECT_EQ(PlvWinFolders::ToolName(L"apps"), L"Installed apps");
    EXPECT_EQ(PlvWinFolders::ToolName(L"taskmanager"), L"Task Manager");
    // A folder's id is no tool and gives an empty name.
    EXPECT_EQ(PlvWinFolders::ToolName(L"desktop"), L"");
}

TEST_F(WinFolders, RootWithNothingChosen)
{
    WriteList(L"WindowsFolders", {});
    ListItem root = PlvWinFolders::BuildRoot();
    // Ends the test before the indexes below could run past the children.
    ASSERT_GE(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, L"Run...");
    EXPECT_EQ(root.children[1].kind, KindLine);
    ASSERT_EQ(root.children.size(), 3u); // Wine gives the Programs folder
    EXPECT_EQ(root.children[2].kind, KindProgramsRow);
    EXPECT_FALSE(root.children[2].isShellFolder);
}

TEST_F(WinFolders, RootMarksTheFoldersThatOpenInExplorer)
{
    WriteList(L"WindowsFolders", {L"documents", L"music", L"taskmanager"});
    ListItem root = PlvWinFolders::BuildRoot();
    // Three fixed rows, as in the test above, and three chosen ones at indexes 2 to 4.
    ASSERT_EQ(root.children.size(), 6u);
    // Table order: music before documents.
    EXPECT_FALSE(root.children[2].opensInExplorer);
    // No Explorer list is stored, so the defaults apply: documents is among them and music is not.
    EXPECT_TRUE(root.children[3].opensInExplorer);
    EXPECT_FALSE(root.children[4].opensInExplorer);
    EXPECT_FALSE(root.children[4].isFolder);
    // The same path is found with false and not with true, so the flag is part of the lookup and
    // not a hint.
    EXPECT_EQ(PlvWinFolders::IdForTarget(root.children[4].path, false), L"taskmanager");
    EXPECT_EQ(PlvWinFolders::IdForTarget(root.children[4].path, true), L"");
    EXPECT_EQ(PlvWinFolders::IdForTarget(L"", false), L"");
}

TEST_F(WinFolders, FolderContentsAreSortedFoldersFirstAndReadOnce)
{
    // Nine items of which six are listed. The hidden one and the last two, which carry no
    // attributes, are left out; the archive sorts among the files although it has the folder
    // attribute. B9 comes before B10 because digits compare as numbers, and letter case does not
    // affect the order.
    fake.children = {File(L"b"), File(L"A"), Folder(L"z"), Folder(L"B10"), Folder(L"B9"),
                     File(L"secret", SFGAO_HIDDEN), Folder(L"archive.zip", SFGAO_STREAM),
                     {L"::{X}", L"::{X}", 0, -1}, {L"noname", L"", 0, -1}};
    ListItem folder;
    folder.path = L"C:\\f";
    ASSERT_TRUE(PlvWinFolders::ReadFolder(folder));
    EXPECT_EQ(Names(folder), L"B9,B10,z,A,archive.zip,b");
    EXPECT_TRUE(folder.childrenRead);
    // The item is marked as read, so the second call succeeds without asking the shell, which the
    // call count shows.
    ASSERT_TRUE(PlvWinFolders::ReadFolder(folder));
    EXPECT_EQ(fake.childrenCalls, 1);

    fake.showHidden = true;
    // A new item is needed, as the first one would answer from the children it already has.
    ListItem again;
    again.path = L"C:\\f";
    ASSERT_TRUE(PlvWinFolders::ReadFolder(again));
    EXPECT_NE(Names(again).find(L"secret"), std::wstring::npos);

    // A folder that fails to open still counts as read and stays empty, although the fake handed
    // over its items.
    fake.opens = false;
    ListItem closed;
    closed.path = L"C:\\g";
    EXPECT_FALSE(PlvWinFolders::ReadFolder(closed));
    EXPECT_TRUE(closed.childrenRead);
    EXPECT_TRUE(closed.children.empty());
}

// The real shell on a real folder: under Wine its shell item enumeration fails, and the folder's own
// listing gives the items.
TEST_F(WinFolders, TheShellListsARealFoldersItems)
{
    // Removes the fake that SetUp installed, so this test reaches the real shell.
    PlvWinFolders::SetShell(nullptr);
    PlvTestSupport::TempFolder folder;
    ASSERT_TRUE(CreateDirectoryW((folder.Path() + L"\\Sub").c_str(), nullptr));
    // Sub has to exist before the file inside it can be created. That file must not be listed,
    // since a read covers one level; this is why three children are expected below.
    for (const wchar_t* name : {L"\\note.txt", L"\\Sub\\deep.txt", L"\\zeta.txt"}) {
        HANDLE file = CreateFileW((folder.Path() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    ListItem item;
    item.path = folder.Path();
    ASSERT_TRUE(PlvWinFolders::ReadFolder(item));
    ASSERT_EQ(item.children.size(), 3u) << PlvTestSupport::Printable(Names(item));
    EXPECT_EQ(item.children[0].name, L"Sub");
    EXPECT_TRUE(item.children[0].isFolder);
    // Compared without case, so the test does not depend on how the shell spells the path.
    EXPECT_TRUE(PlvText::EqualsNoCase(item.children[0].path, folder.Path() + L"\\Sub"));
    EXPECT_FALSE(item.children[1].isFolder);
    EXPECT_TRUE(PlvText::EqualsNoCase(item.children[2].path, folder.Path() + L"\\zeta.txt"));

    ListItem missing;
    missing.path = folder.Path() + L"\\PlvFx none";
    EXPECT_FALSE(PlvWinFolders::ReadFolder(missing));
}

TEST_F(WinFolders, RecycleBinChildrenShowTheirFileNames)
{
    // A deleted item's display name can be its full former path, of which the part after the last
    // backslash is shown. A name without a backslash stays whole.
    fake.children = {{L"C:\\Users\\me\\old.txt", L"C:\\$Recycle.Bin\\1", SFGAO_FILESYSTEM, -1},
                     {L"plain", L"C:\\$Recycle.Bin\\2", SFGAO_FILESYSTEM, -1}};
    ListItem bin;
    bin.path = L"::{645ff040-5081-101b-9f08-00aa002f954e}";
    ASSERT_TRUE(PlvWinFolders::IsRecycleBin(bin));
    ASSERT_TRUE(PlvWinFolders::ReadFolder(bin));
    EXPECT_EQ(Names(bin), L"old.txt,plain");
}

TEST_F(WinFolders, RecycleBinCount)
{
    // The count is kept by the module and outlives a test, so an earlier result is discarded
    // first.
    PlvWinFolders::InvalidateRecycleBinCount();
    EXPECT_EQ(PlvWinFolders::RecycleBinText(), L"Counting...");
    fake.count = 1;
    // 12800 / 1024 = 12.5, so the text also shows that one decimal is kept.
    fake.size = 12800;
    ASSERT_TRUE(CountAndWait());
    EXPECT_TRUE(PlvWinFolders::RecycleBinCountReady());
    EXPECT_EQ(PlvWinFolders::RecycleBinText(), L"1 item, 12.5 KB");
    // A fresh count is not made again.
    EXPECT_FALSE(PlvWinFolders::StartRecycleBinCount(nullptr, WM_APP + 0x2C));

    PlvWinFolders::InvalidateRecycleBinCount();
    // The size is still 12800, so "Empty" follows from the item count alone.
    fake.count = 0;
    ASSERT_TRUE(CountAndWait());
    EXPECT_EQ(PlvWinFolders::RecycleBinText(), L"Empty");

    PlvWinFolders::InvalidateRecycleBinCount();
    // A failed query still posts its message, and the text is then empty, neither "Empty" nor
    // "Counting...".
    fake.queryOk = false;
    ASSERT_TRUE(CountAndWait());
    EXPECT_EQ(PlvWinFolders::RecycleBinText(), L"");
    // Leaves no finished count behind for a later test.
    PlvWinFolders::InvalidateRecycleBinCount();
}

TEST_F(WinFolders, InvalidationDuringACountKeepsCounting)
{
    PlvWinFolders::InvalidateRecycleBinCount();
    fake.count = 3;
    // Both events are manual-reset and start unset, so once set they stay set whichever side comes
    // first.
    fake.entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    fake.release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(PlvWinFolders::StartRecycleBinCount(window, WM_APP + 0x2C));
    // Without this wait the invalidation could come before the query had begun, and the test would
    // not cover a count in progress.
    ASSERT_EQ(WaitForSingleObject(fake.entered, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(PlvWinFolders::RecycleBinCounting());
    // Only one count runs at a time.
    EXPECT_TRUE(PlvWinFolders::StartRecycleBinCount(window, WM_APP + 0x2C));
    // The query is held at this moment, so its answer is already out of date when it is released.
    PlvWinFolders::InvalidateRecycleBinCount();
    SetEvent(fake.release);
    bool arrived = false;
    for (int i = 0; i < 500 && !arrived; i++) {
        MSG msg;
        arrived = PeekMessageW(&msg, window, WM_APP + 0x2C, WM_APP + 0x2C, PM_REMOVE);
        if (!arrived)
            Sleep(10);
    }
    EXPECT_TRUE(arrived);
    // The outdated count ends and posts its message, but its three items are not taken as a
    // result: the text stays at "Counting..." until a new count is made.
    EXPECT_FALSE(PlvWinFolders::RecycleBinCounting());
    EXPECT_FALSE(PlvWinFolders::RecycleBinCountReady());
    EXPECT_EQ(PlvWinFolders::RecycleBinText(), L"Counting...");
    DestroyWindow(window);
    // The thread has posted, so it no longer waits on the events.
    CloseHandle(fake.release);
    CloseHandle(fake.entered);
    fake.release = fake.entered = nullptr;
}
