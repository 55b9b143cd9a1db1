// The left panel's -test commands: the user's rows through every edit, and the Windows folders
// and tools of the lower band.
#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// The tests read the stored lists straight from this key, so they check what was really saved and
// not only what the program prints about it.
const wchar_t LeftPanelKey[] = L"Software\\TAVIK\\Pilvandor\\LeftPanel";

// Every command is a new start of the program, and the rows live on between them in the registry.
// The key is therefore reset on both sides, so that no test sees another's rows and none are left
// after the last.
class LeftCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

// Gives the strings of a multi-string value in their stored order. A value that does not exist, or
// does not fit the buffer, gives an empty list.
std::vector<std::wstring> StoredList(const wchar_t* value)
{
    wchar_t buffer[4096] = {};
    // Four bytes, two characters, are held back from the read. They stay zero, so the walk below
    // meets its closing empty string whatever was stored.
    DWORD size = sizeof(buffer) - 4;
    std::vector<std::wstring> items;
    if (RegGetValueW(HKEY_CURRENT_USER, LeftPanelKey, value, RRF_RT_REG_MULTI_SZ, nullptr, buffer, &size) ==
        ERROR_SUCCESS) {
        // The strings follow one another, each with its own null, and an empty one ends the list.
        // Adding the length plus one lands on the next: for "A", "B" the steps are 0, 2 and then
        // the end at 4.
        for (const wchar_t* at = buffer; *at; at += wcslen(at) + 1)
            items.push_back(at);
    }
    return items;
}

// The row lines of a leftuser listing.
std::vector<std::string> RowLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
        if (line.rfind("row", 0) == 0)
            rows.push_back(line);
    }
    return rows;
}

// Puts C:\name for each name at rows 1, 2, 3 and so on, one start of the program per file. The
// files need not exist, since a row is stored for a missing file too.
void AddFiles(const std::vector<std::wstring>& names)
{
    int row = 1;
    for (const std::wstring& name : names)
        RunTest(L"leftuser add file C:\\" + name + L" " + std::to_wstring(row++), 0);
}

} // namespace

TEST_F(LeftCommands, EmptyRowsAndAnAddedFile)
{
    std::vector<std::string> lines = RunTest(L"leftuser", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("saved=0 ", 0), 0u) << Joined(lines);
    EXPECT_TRUE(HasLine(lines, "view=list")) << Joined(lines);
    EXPECT_TRUE(RowLines(lines).empty()) << Joined(lines);
    // Only the presence of a topgap line is asked for, not its place or value.
    bool topGap = false;
    for (const std::string& line : lines)
        topGap = topGap || line.rfind("topgap=", 0) == 0;
    EXPECT_TRUE(topGap);

    lines = RunTest(L"leftuser add file C:\\a.txt 1", 0);
    // An edit prints its own result first and the listing of the rows after it.
    EXPECT_EQ(lines[0], "edit=saved");
    std::vector<std::string> rows = RowLines(lines);
    ASSERT_EQ(rows.size(), 1u) << Joined(lines);
    EXPECT_EQ(rows[0].rfind("row1=file y=", 0), 0u);
    // The row is accepted and named after the file although the listing marks the file as gone.
    EXPECT_NE(rows[0].find(" gone=1 name=a.txt path=C:\\a.txt"), std::string::npos) << rows[0];
}

TEST_F(LeftCommands, EditsFarPastTheRowsAreRefusedAtOnce)
{
    AddFiles({L"A"});
    for (const wchar_t* edit : {L"leftuser add file C:\\b.txt 2000000000", L"leftuser move 1 2000000000 onto",
                                L"leftuser line 402"}) {
        // A listing of the same rows, timed just before: the start of the program dominates both,
        // while an edit that walked to the far row took minutes.
        ULONGLONG start = GetTickCount64();
        RunTest(L"leftuser", 0);
        const ULONGLONG listing = GetTickCount64() - start;
        start = GetTickCount64();
        std::vector<std::string> lines = RunTest(edit, 1);
        const ULONGLONG took = GetTickCount64() - start;
        // The limit is relative so that it holds on slow machines as well: with a listing of 200
        // ms the edit has to end within 2000 ms.
        EXPECT_LT(took, 10 * listing) << edit << ": " << took << " ms against " << listing << " ms";
        EXPECT_EQ(lines[0], "edit=refused") << edit;
    }
    // A stored row is its kind, name and path with tabs between them. One unchanged row shows that
    // no refused edit left padding or a second row behind.
    EXPECT_EQ(StoredList(L"Rows"), std::vector<std::wstring>{L"file\tA\tC:\\A"});
}

TEST_F(LeftCommands, MovesAndTheirUndo)
{
    AddFiles({L"A", L"B", L"C", L"D"});
    RunTest(L"leftuser move 1 4 before", 0);
    // A moves in front of D and leaves a space in its old row, so the rows below do not shift up:
    // A B C D becomes space B C A D.
    EXPECT_EQ(StoredList(L"Rows"), (std::vector<std::wstring>{L"space", L"file\tB\tC:\\B", L"file\tC\tC:\\C",
                                                             L"file\tA\tC:\\A", L"file\tD\tC:\\D"}));
    std::vector<std::wstring> before = StoredList(L"Rows");

    // The move and its undo happen in one run, with a result line for each. Afterwards the list
    // must equal the one saved just before.
    std::vector<std::string> lines = RunTest(L"leftuser move 4 1 before undo", 0);
    EXPECT_EQ(lines[0], "edit=saved");
    EXPECT_EQ(lines[1], "undo=saved");
    EXPECT_TRUE(HasLine(lines, "locked=0 canundo=0")) << Joined(lines);
    EXPECT_EQ(StoredList(L"Rows"), before);

    // A space does not move.
    lines = RunTest(L"leftuser move 1 3 onto", 1);
    EXPECT_EQ(lines[0], "edit=refused");
    EXPECT_EQ(StoredList(L"Rows"), before);

    // Row 2, B, changes places with the space above it. The rename that follows relies on this, as
    // it needs B in row 1.
    lines = RunTest(L"leftuser swap 2 up", 0);
    EXPECT_TRUE(HasLine(lines, "locked=0 canundo=1")) << Joined(lines);
    // The words after the row number form the name together, without quotes. The path of the row
    // stays as it was.
    lines = RunTest(L"leftuser rename 1 My Tools", 0);
    EXPECT_EQ(StoredList(L"Rows")[0], L"file\tMy Tools\tC:\\B");
}

TEST_F(LeftCommands, LockDropAndUsage)
{
    std::vector<std::string> lines = RunTest(L"leftuser lock on", 0);
    EXPECT_EQ(lines[0], "lock=saved");
    EXPECT_TRUE(HasLine(lines, "locked=1 canundo=0")) << Joined(lines);

    // The key holds no rows here, so a point this far down finds no place and gives place=0 with
    // mode none.
    lines = RunTest(L"leftuser dropat 5000", 0);
    EXPECT_EQ(lines[0], "place=0 mode=none y=5000");

    // Rows count from 1, so 0 is wrong usage, and so are unknown modes, missing numbers and a
    // switch that is not a number. These end with exit code 2, unlike an edit that is understood
    // but refused, which ends with 1.
    for (const wchar_t* wrong : {L"leftuser move 0 1 onto", L"leftuser move 1 1 across", L"leftuser dropat x",
                                 L"leftuser space wide 1", L"leftuser remove", L"leftpanel open 0",
                                 L"leftpanel open", L"leftpanel open 2 -1", L"leftpanel folders explorer thispc yes"}) {
        RunResult run = RunPilvandor(std::wstring(L"-test ") + wrong);
        EXPECT_EQ(run.exitCode, 2u) << Printable(wrong);
        EXPECT_EQ(run.output.rfind("usage:", 0), 0u) << Printable(wrong) << run.output.substr(0, 80);
    }
}

TEST_F(LeftCommands, WindowsFolderRows)
{
    std::vector<std::string> lines = RunTest(L"leftpanel", 0);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("row1=item icon=yes name=Run... ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "row2=line icon=no name= path=");
    EXPECT_EQ(lines.back().rfind("row", 0), 0u);
    // The last row is reached through back(), which leaves the number of rows in between open.
    EXPECT_NE(lines.back().find("=programs "), std::string::npos) << lines.back();

    lines = RunTest(L"leftpanel open 999", 1);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[1], "open=refused reason=row 999 is not a Windows folder");
    lines = RunTest(L"leftpanel open 3 0", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    // Only the exit code and the presence of an open= line are fixed; what follows the equals sign
    // is left open.
    EXPECT_EQ(lines[1].rfind("open=", 0), 0u);
}

TEST_F(LeftCommands, FolderChoice)
{
    std::vector<std::string> lines = RunTest(L"leftpanel folders", 0);
    const char* defaults[] = {"desktop", "thispc", "controlpanel", "videos", "music", "pictures", "documents"};
    int chosen = 0;
    for (const std::string& line : lines) {
        if (line.find(" chosen=1 ") != std::string::npos)
            chosen++;
    }
    // The count together with the seven names checked below shows that no other folder is chosen
    // by default.
    EXPECT_EQ(chosen, 7) << Joined(lines);
    for (const char* id : defaults) {
        std::string prefix = std::string("folder id=") + id + " offered=1 chosen=1 ";
        bool found = false;
        for (const std::string& line : lines)
            found = found || line.rfind(prefix, 0) == 0;
        EXPECT_TRUE(found) << id;
    }
    // Reads the number after " explorer=", which is 10 characters long. The space after the id
    // keeps it from matching a longer id. -99 means that the folder has no line at all, apart from
    // the -1 the program prints itself. lines is captured by reference, so the calls have to come
    // before it is filled again.
    auto explorerOf = [&](const std::string& id) {
        for (const std::string& line : lines) {
            if (line.rfind("folder id=" + id + " ", 0) == 0) {
                size_t at = line.find(" explorer=");
                return atoi(line.c_str() + at + 10);
            }
        }
        return -99;
    };
    EXPECT_EQ(explorerOf("recyclebin"), 1);
    EXPECT_EQ(explorerOf("thispc"), 1);
    EXPECT_EQ(explorerOf("documents"), 1);
    EXPECT_EQ(explorerOf("music"), 0);
    EXPECT_EQ(explorerOf("settings"), -1);
    EXPECT_EQ(explorerOf("taskmanager"), -1);
    EXPECT_EQ(lines.back(), "result=ok");

    RunTest(L"leftpanel folders remove music", 0);
    // The remaining six are stored in the order of the defaults, with only music taken out.
    EXPECT_EQ(StoredList(L"WindowsFolders"), (std::vector<std::wstring>{L"desktop", L"thispc", L"controlpanel",
                                                                       L"videos", L"pictures", L"documents"}));
    RunTest(L"leftpanel folders explorer thispc 0", 0);
    // Of the folders that had explorer=1, only thispc leaves the stored list.
    EXPECT_EQ(StoredList(L"Explorer"), (std::vector<std::wstring>{L"recyclebin", L"documents"}));

    lines = RunTest(L"leftpanel folders set recyclebin", 0);
    bool tip = false;
    for (const std::string& line : lines)
        // The query's own answer depends on the host's trash folder under Wine; the tip is the point.
        tip = tip || line.rfind("recyclebin tip=Counting... known=0 count=", 0) == 0;
    EXPECT_TRUE(tip) << Joined(lines);
}

TEST_F(LeftCommands, PinnedRowsAreSearchedAndKnownToTheItemMenu)
{
    TempFolder temp;
    // The file is really made, under an unusual name that other search results are unlikely to
    // share.
    std::wstring file = temp.Path() + L"\\Quasarpad.txt";
    HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    // The separator line takes row 1, so the file below goes to row 2 and the search has to get
    // past a row that is no file.
    RunTest(L"leftuser line 1", 0);
    RunTest(L"leftuser add file \"" + file + L"\" 2", 0);

    std::vector<std::string> lines = RunTest(L"search p quasar", 0);
    bool left = false;
    // The query is lower case and only part of the name, yet it must find the file. origin=left
    // shows that the hit came from the left panel's rows.
    for (const std::string& line : lines)
        left = left || (line.rfind("hit", 0) == 0 && line.find(" Quasarpad.txt origin=left ") != std::string::npos);
    EXPECT_TRUE(left) << Joined(lines);

    lines = RunTest(L"item \"" + file + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    EXPECT_NE(lines[1].find(" pinned=1"), std::string::npos) << lines[1];
    lines = RunTest(L"item \"" + temp.Path() + L"\\other.txt\"", 0);
    // A file in the same folder without a row gives -1, so it is the full path that counts and not
    // the folder.
    EXPECT_NE(lines[1].find(" pinned=-1"), std::string::npos) << lines[1];
}

// A tool is offered exactly while its program lies in the system folder.
TEST_F(LeftCommands, AToolIsOfferedOnceItsProgramIsThere)
{
    wchar_t system[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    ASSERT_GT(length, 0u);
    std::wstring tool = std::wstring(system, length) + L"\\devmgmt.msc";
    DeleteFileW(tool.c_str());
    // Each call starts the program again, so it sees the system folder as it is at that moment. It
    // gives the number after " offered=", or -1 when the tool is not listed at all.
    auto offered = [] {
        for (const std::string& line : RunTest(L"leftpanel folders", 0)) {
            if (line.rfind("folder id=devicemanager ", 0) == 0)
                return atoi(line.c_str() + line.find(" offered=") + 9);
        }
        return -1;
    };
    EXPECT_EQ(offered(), 0);
    // CREATE_NEW fails if the file is already there, which confirms that the 0 above was read
    // without it. An empty file is enough, as only its presence counts.
    HANDLE file = CreateFileW(tool.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    // The answer is kept and checked only after the file is deleted, so a failed check does not
    // leave the file in the system folder.
    int withTool = offered();
    DeleteFileW(tool.c_str());
    EXPECT_EQ(withTool, 1);
}
