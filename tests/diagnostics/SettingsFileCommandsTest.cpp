// -test settingsfile: the settings scope written to a file, a file that cannot be written, a file
// compared with the settings, and a file restored over them or merged into them.
#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// All helpers below read and write under this key of the current user.
const std::wstring Program = L"Software\\TAVIK\\Pilvandor";

// An empty key name means the program key itself. RegSetKeyValueW creates a missing subkey, so
// tests need not lay keys first. A failed ASSERT leaves only this helper, and the calling test
// runs on.
void Number(const wchar_t* key, const wchar_t* name, DWORD value)
{
    std::wstring full = key[0] ? Program + L"\\" + key : Program;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, full.c_str(), name, REG_DWORD, &value, 4), ERROR_SUCCESS);
}

// The value as "type:bytes", or "<absent>".
std::string RawOf(const wchar_t* key, const wchar_t* name)
{
    std::wstring full = key[0] ? Program + L"\\" + key : Program;
    // Values longer than 512 bytes make the read fail and would show as "<absent>", so this is for
    // short values only. A dword of 1 gives "4:" and the bytes 1, 0, 0, 0. Expected strings
    // therefore need their length of 6 spelled out, as the zeros would end them early.
    char data[512] = {};
    DWORD type = 0, bytes = sizeof(data);
    // RRF_NOEXPAND returns text with variables as it is stored; otherwise %TEMP% would come back
    // replaced by a path.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, full.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data, &bytes);
    return status == ERROR_SUCCESS ? std::to_string(type) + ":" + std::string(data, bytes) : "<absent>";
}

// The size takes in the null that c_str() adds. For a REG_MULTI_SZ the caller passes the strings
// with their own nulls and this extra one closes the list: "a.lnk" and its null are 6 characters,
// and 7 are written.
void Text(const wchar_t* key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
{
    std::wstring full = key[0] ? Program + L"\\" + key : Program;
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, full.c_str(), name, type, text.c_str(),
                              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS replaces the file of an earlier call, so tests can reuse one path for several
    // contents.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    // An EXPECT and not an ASSERT, so that a failed write still reaches CloseHandle.
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

// The backup a restore line names, checked for its place and form and then deleted.
void ExpectBackupLine(const std::string& line, const std::string& error)
{
    const std::string head = "result=restored backup=", tail = " error=" + error;
    ASSERT_EQ(line.rfind(head, 0), 0u) << line;
    // This guarantees a backup path of at least one character between head and tail, and it keeps
    // the subtraction for the middle part from wrapping below zero.
    ASSERT_GT(line.size(), head.size() + tail.size()) << line;
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
    std::string backup = line.substr(head.size(), line.size() - head.size() - tail.size());
    const std::string folder = "\\TAVIK\\Pilvandor\\Backups\\PLV settings before restore ";
    size_t at = backup.find(folder);
    ASSERT_NE(at, std::string::npos) << backup;
    // YYYY-MM-DD HH_MM_SS.plvset
    std::string stamp = backup.substr(at + folder.size());
    // 19 characters of date and time and 7 of ".plvset" make 26. The length is asserted first
    // because the loop and the substr below index into the stamp.
    ASSERT_EQ(stamp.size(), 26u) << stamp;
    const std::string form = "dddd-dd-dd dd_dd_dd";
    for (size_t i = 0; i < form.size(); i++) {
        // A "d" in the form stands for any digit, and every other character must match itself. The
        // cast is needed because isdigit is undefined for negative char values.
        bool fits = form[i] == 'd' ? isdigit(static_cast<unsigned char>(stamp[i])) != 0 : stamp[i] == form[i];
        EXPECT_TRUE(fits) << stamp;
    }
    EXPECT_EQ(stamp.substr(19), ".plvset");
    // The deletion also proves that the named backup exists, and it keeps test runs from piling up
    // files in the real Backups folder.
    EXPECT_TRUE(DeleteFileA(backup.c_str())) << backup;
}

// The file's lines without their CR LF; fails when a line lacks its CR LF.
std::vector<std::string> FileLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    // The loop ends exactly at the end of the bytes, so a closing CR LF adds no empty last line,
    // and an empty input gives no lines.
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF: " << bytes.substr(at);
        // Without this break the position would be computed from npos and the loop would start
        // over near the beginning.
        if (end == std::string::npos)
            break;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// The program key is cleared on both sides: before, so that leftovers of a broken run do not count
// as settings, and after, so that none of these values stay behind.
class SettingsFileCommand : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
    TempFolder folder_;
};

TEST_F(SettingsFileCommand, ExportWritesTheScopeOnly)
{
    // Seven values are written and three belong to the scope: SearchMode, ColumnLines and the
    // group's Order. The Theme directly under the program key, Dialogs, Schedule and Hotkeys must
    // stay out of the file.
    Number(L"", L"SearchMode", 2);
    Number(L"", L"Theme", 1);
    Number(L"Settings", L"ColumnLines", 1);
    Number(L"Programs\\Groups\\4", L"Order", 3);
    Number(L"Dialogs\\addgroup", L"X", 5);
    Number(L"Schedule", L"S", 5);
    Number(L"Hotkeys", L"H", 5);
    std::wstring path = folder_.Path() + L"\\out.plvset";
    std::vector<std::string> lines = RunTest(L"settingsfile export \"" + path + L"\"", 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"result=exported values=3 error="}));
    std::string bytes = ReadFileBytes(path);
    // The UTF-8 byte order mark is checked by itself and then skipped, since it would otherwise
    // stick to the first line.
    ASSERT_EQ(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0);
    // "[]" heads the values of the program key itself. "[:marked end]" announces that the file
    // closes with "[:end]", which is how a cut file is recognised later.
    EXPECT_EQ(FileLines(bytes.substr(3)),
              (std::vector<std::string>{"TAVIK Start Menu settings", "format=1", "[:marked end]", "[]",
                                        "SearchMode=dword:2", "[Settings]", "ColumnLines=dword:1",
                                        "[Programs\\Groups\\4]", "Order=dword:3", "[:end]"}));
}

TEST_F(SettingsFileCommand, ExportOfNothingAndToAMissingFolder)
{
    // With no settings at all the export still succeeds and writes a complete file, from its first
    // lines to the end line.
    std::wstring path = folder_.Path() + L"\\empty.plvset";
    EXPECT_EQ(RunTest(L"settingsfile export \"" + path + L"\"", 0),
              (std::vector<std::string>{"result=exported values=0 error="}));
    EXPECT_EQ(ReadFileBytes(path),
              "\xEF\xBB\xBFTAVIK Start Menu settings\r\nformat=1\r\n[:marked end]\r\n[:end]\r\n");

    std::wstring lost = folder_.Path() + L"\\missing\\out.plvset";
    EXPECT_EQ(RunTest(L"settingsfile export \"" + lost + L"\"", 1),
              (std::vector<std::string>{"result=refused values=0 error=\"" + Printable(lost) + "\" could not be written."}));
    // A refused export must not leave a temporary file beside the target either.
    EXPECT_FALSE(FileExists(lost + L".tmp"));
}

TEST_F(SettingsFileCommand, CheckComparesAFileWithTheSettings)
{
    Number(L"Settings", L"ColumnLines", 1);
    Text(L"Programs\\Groups\\2", L"Name", L"Tools");
    Text(L"Programs\\Groups\\2", L"Items", std::wstring(L"a.lnk\0", 6), REG_MULTI_SZ);
    Text(L"Programs\\Groups\\3", L"Name", L"Empty");
    Text(L"Widgets", L"List", std::wstring(L"w1\tclock\tleft\0", 15), REG_MULTI_SZ);
    Number(L"Widgets\\w1", L"Seconds", 1);
    Number(L"Dialogs\\addgroup", L"X", 5);
    std::wstring path = folder_.Path() + L"\\now.plvset";
    RunTest(L"settingsfile export \"" + path + L"\"", 0);
    // Six of the seven values written are in the scope; the one under Dialogs is not. A file
    // compared with the settings it came from shows nothing to add and no conflict. Two groups
    // were written but one is counted; only group 2 has Items.
    EXPECT_EQ(RunTest(L"settingsfile check \"" + path + L"\"", 0),
              (std::vector<std::string>{"values=6 skipped=0 add=0 lists=0 conflicts=0 groups=1", "widgets pairs=1 new=0",
                                        "widget pair file=w1 here=w1"}));

    // Another file: a value outside the scope, one to add, one that differs, a new widget.
    std::wstring other = folder_.Path() + L"\\other.plvset";
    // This file has bare LF line ends and no end marker, and both are accepted. Theme is skipped
    // and the other four values count. New is added and holds the largest dword. ColumnLines
    // conflicts, being text here and a number in the registry, and its tab is printed as a blank.
    // In the list %09 is a tab and %00 parts the items, so w1 pairs with the present widget and w7
    // is new with one value.
    WriteBytes(other, "TAVIK Start Menu settings\nformat=1\n[]\nTheme=dword:2\n[Settings]\nColumnLines=sz:a\tb\n"
                      "New=dword:4294967295\n[Widgets]\nList=multi:w1%09clock%09left%00w7%09calendar%09right\n"
                      "[Widgets\\w7]\nName=sz:Days\n");
    EXPECT_EQ(RunTest(L"settingsfile check \"" + other + L"\"", 0),
              (std::vector<std::string>{"values=4 skipped=1 add=1 lists=0 conflicts=1 groups=0", "skipped \\Theme",
                                        "widgets pairs=1 new=1", "widget pair file=w1 here=w1",
                                        "widget new kind=calendar place=right values=1",
                                        "conflict Settings\\ColumnLines now=1 file=a b"}));
    // The check only reports: the value it counted as one to add has not been written.
    EXPECT_EQ(RawOf(L"Settings", L"New"), "<absent>");
}

TEST_F(SettingsFileCommand, CheckRefusesWhatIsNoSettingsFile)
{
    Number(L"Settings", L"ColumnLines", 1);
    std::string before = RawOf(L"Settings", L"ColumnLines");
    struct Case {
        // Plain pointers, so the widgets string below must stay alive and unchanged while the
        // cases are used. The contents end at their first null and cannot hold one.
        const char* bytes;
        const char* error;
    };
    std::string widgets = "TAVIK Start Menu settings\r\nformat=1\r\n[Widgets]\r\nList=multi:";
    // 1821 items, numbered 0 to 1820, are one more than the 1820 allowed. The separator %00 goes
    // before each item but the first.
    for (int i = 0; i < 1821; i++)
        widgets += (i ? "%00w" : "w") + std::to_string(i) + "%09clock%09left";
    widgets += "\r\n";
    // The dword case uses 4294967296, which is 2 to the power of 32 and so one above the largest
    // dword. The last case has a key line without its closing bracket.
    const Case cases[] = {
        {"just some text\r\n", "This is not a TAVIK Start Menu settings file (its first lines are not PLV's)."},
        {widgets.c_str(), "The file puts 1821 widgets in the left panel, more than a panel can show (1820 at most)."},
        {"TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:4294967296\r\n",
         "Line 4 of the file cannot be read: a dword is a number."},
        {"TAVIK Start Menu settings\r\nformat=1\r\n[\r\n", "Line 3 of the file cannot be read: a key line is \"[key]\"."},
    };
    std::wstring path = folder_.Path() + L"\\bad.plvset";
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        // The check and both kinds of restore must refuse with the same single line, before
        // anything is backed up or written.
        for (const wchar_t* form : {L"check", L"restore overwrite", L"restore merge"}) {
            EXPECT_EQ(RunTest(L"settingsfile " + std::wstring(form) + L" \"" + path + L"\"", 1),
                      (std::vector<std::string>{std::string("result=refused error=") + c.error}));
        }
    }
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), before);
    // Wrong command lines end with 2, unlike a refused file, which ends with 1: a missing path, an
    // unknown kind of restore, one word too many, and a merge without its file.
    for (const wchar_t* usage : {L"settingsfile check", L"settingsfile restore sideways x", L"settingsfile check a b",
                                 L"settingsfile restore merge"})
        RunTest(usage, 2);
}

// An export cut at a line end holds only whole lines; without its end line it is refused by the
// check, the restore and the merge as any cut file, and nothing of the settings changes.
TEST_F(SettingsFileCommand, AnExportCutAtALineEndIsRefused)
{
    Number(L"Settings", L"ColumnLines", 1);
    Text(L"Menu", L"Left", L"10");
    Number(L"Places\\L1\\Float", L"Left", 5);
    std::wstring path = folder_.Path() + L"\\whole.plvset", cut = folder_.Path() + L"\\cut.plvset";
    RunTest(L"settingsfile export \"" + path + L"\"", 0);
    const std::string whole = ReadFileBytes(path);
    // Cut after its last value, and after its first key line: every line there is whole.
    const size_t lastEnd = whole.size() - std::string("[:end]\r\n").size();
    // "[:marked end]" has 13 characters and its line end 2, so adding 15 starts the search at the
    // first key line. The last 2 keep that line's own CR LF in the cut.
    const size_t firstKey = whole.find("\r\n", whole.find("[:marked end]") + 15) + 2;
    for (const size_t length : {lastEnd, firstKey}) {
        WriteBytes(cut, whole.substr(0, length));
        const size_t lines = static_cast<size_t>(std::count(whole.begin(), whole.begin() + length, '\n')) + 1;
        const std::string refused = "result=refused error=Line " + std::to_string(lines) +
                                    " of the file cannot be read: its line end is missing: the file was cut off.";
        for (const wchar_t* form : {L"check", L"restore overwrite", L"restore merge"}) {
            // The cut after the last value goes through all three forms, the shorter one only
            // through the overwrite.
            if (length == lastEnd || std::wstring(form) == L"restore overwrite") {
                EXPECT_EQ(RunTest(L"settingsfile " + std::wstring(form) + L" \"" + cut + L"\"", 1),
                          (std::vector<std::string>{refused}));
            }
        }
    }
    // Still the 1 written at the start, so none of the refused runs changed it.
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\1\0\0\0", 6));

    // The whole export is restored and merged.
    Number(L"Settings", L"ColumnLines", 0);
    // Only ColumnLines was changed since the export. The other two values equal the file's, so
    // they count neither as added nor as conflicts, and take-all lets the file win the one
    // conflict.
    std::vector<std::string> lines = RunTest(L"settingsfile restore merge \"" + path + L"\" take-all", 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "values=3 skipped=0 add=0 lists=0 conflicts=1 groups=0");
    ExpectBackupLine(lines[3], "");
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\1\0\0\0", 6));
    Number(L"Settings", L"ColumnLines", 0);
    // This value is not in the export, so the overwrite must remove it.
    Number(L"Appearance", L"Gone", 4);
    lines = RunTest(L"settingsfile restore overwrite \"" + path + L"\"", 0);
    ASSERT_EQ(lines.size(), 4u);
    ExpectBackupLine(lines[3], "");
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\1\0\0\0", 6));
    EXPECT_EQ(RawOf(L"Appearance", L"Gone"), "<absent>");
    EXPECT_EQ(RawOf(L"Places\\L1\\Float", L"Left"), std::string("4:\5\0\0\0", 6));
}

TEST_F(SettingsFileCommand, RestoreMergeTakesConflictsOnlyWhenAskedTo)
{
    Number(L"Settings", L"ColumnLines", 0);
    Number(L"Appearance", L"Kept", 4);
    std::wstring path = folder_.Path() + L"\\merge.plvset";
    WriteBytes(path, "TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:1\r\n"
                     "[Appearance]\r\nFresh=dword:7\r\n");
    // Without take-all a conflict is listed but the present value stays. Fresh has no counterpart
    // and is added, so the run still changes the settings and makes a backup.
    std::vector<std::string> lines = RunTest(L"settingsfile restore merge \"" + path + L"\"", 0);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "values=2 skipped=0 add=1 lists=0 conflicts=1 groups=0");
    EXPECT_EQ(lines[2], "conflict Settings\\ColumnLines now=0 file=1");
    ExpectBackupLine(lines[3], "");
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\0\0\0\0", 6));
    EXPECT_EQ(RawOf(L"Appearance", L"Fresh"), std::string("4:\7\0\0\0", 6));
    EXPECT_EQ(RawOf(L"Appearance", L"Kept"), std::string("4:\4\0\0\0", 6));

    lines = RunTest(L"settingsfile restore merge \"" + path + L"\" take-all", 0);
    ASSERT_EQ(lines.size(), 4u);
    // Fresh now equals the file's value, so add drops to 0, while the conflict left open by the
    // first merge is still there and is settled this time.
    EXPECT_EQ(lines[0], "values=2 skipped=0 add=0 lists=0 conflicts=1 groups=0");
    ExpectBackupLine(lines[3], "");
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\1\0\0\0", 6));
    EXPECT_EQ(RawOf(L"Appearance", L"Kept"), std::string("4:\4\0\0\0", 6));
}

TEST_F(SettingsFileCommand, RestoreOverwriteReplacesTheScope)
{
    Number(L"Settings", L"ColumnLines", 0);
    Number(L"Appearance", L"Gone", 4);
    // Schedule lies outside the scope, so this value must outlive the overwrite that removes Gone.
    Number(L"Schedule", L"S", 5);
    std::wstring path = folder_.Path() + L"\\overwrite.plvset";
    WriteBytes(path, "TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:1\r\n");
    // The word is accepted in capitals too. One value in the file against two in the scope does
    // not need "anyway".
    std::vector<std::string> lines = RunTest(L"settingsfile restore OVERWRITE \"" + path + L"\"", 0);
    ASSERT_EQ(lines.size(), 4u);
    // The counts describe what the file holds. Gone, which the overwrite is about to remove, does
    // not appear in them.
    EXPECT_EQ(lines[0], "values=1 skipped=0 add=0 lists=0 conflicts=1 groups=0");
    EXPECT_EQ(lines[2], "conflict Settings\\ColumnLines now=0 file=1");
    ExpectBackupLine(lines[3], "");
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\1\0\0\0", 6));
    EXPECT_EQ(RawOf(L"Appearance", L"Gone"), "<absent>");
    EXPECT_EQ(RawOf(L"Schedule", L"S"), std::string("4:\5\0\0\0", 6));
}

// An export cut right after its second line reads as an old file without settings: an overwrite
// with it, or with any file of far fewer settings than there are, is refused as the window asks
// about it, unless the command says "anyway".
TEST_F(SettingsFileCommand, AnOverwriteToFarFewerSettingsGoesOnOnlyWhenToldTo)
{
    Number(L"Settings", L"ColumnLines", 1);
    Number(L"Appearance", L"Theme", 2);
    Text(L"Menu", L"Left", L"10");
    std::wstring whole = folder_.Path() + L"\\whole.plvset", cut = folder_.Path() + L"\\cut.plvset";
    RunTest(L"settingsfile export \"" + whole + L"\"", 0);
    const std::string bytes = ReadFileBytes(whole);
    // The inner find gives the end of the first line and the outer one the end of the second, and
    // the last 2 keep that line end. The marker line is cut off with the rest, so nothing tells
    // the reader to expect an end line.
    WriteBytes(cut, bytes.substr(0, bytes.find("\r\n", bytes.find("\r\n") + 2) + 2));
    // The export has been read into bytes by now, so its path is reused for a valid file with a
    // single value.
    WriteBytes(whole, "TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:0\r\n");
    for (const std::wstring& path : {cut, whole}) {
        std::vector<std::string> lines = RunTest(L"settingsfile restore overwrite \"" + path + L"\"", 1);
        ASSERT_FALSE(lines.empty());
        // The comparison is printed before the refusal, so the refusal is looked for in the last
        // line. The 3 are the values written at the start, against 0 in the cut file and 1 in the
        // other.
        EXPECT_EQ(lines.back(), "result=refused error=The file holds " + std::string(path == cut ? "0" : "1") +
                                    " settings; there are 3 now.");
        EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\1\0\0\0", 6));
        EXPECT_EQ(RawOf(L"Appearance", L"Theme"), std::string("4:\2\0\0\0", 6));
    }
    // A merge removes nothing: it is not asked about.
    std::vector<std::string> lines = RunTest(L"settingsfile restore merge \"" + cut + L"\"", 0);
    ASSERT_FALSE(lines.empty());
    ExpectBackupLine(lines.back(), "");

    lines = RunTest(L"settingsfile restore overwrite \"" + cut + L"\" anyway", 0);
    ASSERT_FALSE(lines.empty());
    ExpectBackupLine(lines.back(), "");
    // The file holds no settings, so an overwrite that was told to go on leaves none of the scope.
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), "<absent>");
    EXPECT_EQ(RawOf(L"Appearance", L"Theme"), "<absent>");
}

TEST_F(SettingsFileCommand, RestoreOverwriteRoundTripsAndPutsBackWhatTheRegistryRefuses)
{
    // The names and texts here clash with the file's own syntax: an equals sign and an opening
    // bracket in names, and a tab, a percent sign and a line end in a text. Each must come back
    // unchanged.
    Text(L"Menu", L"a=b", L"\tx=[y%\r\n");
    Text(L"Menu", L"[start", L"[kept");
    Text(L"Appearance", L"Background", L"%TEMP%\\x.png", REG_EXPAND_SZ);
    // An empty item between two others has to survive as well, although an empty string normally
    // closes such a list.
    Text(L"", L"SearchHistory", std::wstring(L"one\0\0two\0", 10), REG_MULTI_SZ);
    Text(L"Groups\\g2", L"Name", L"Docs");
    Text(L"Groups\\g2", L"Sources", std::wstring(L"web\thttps://example.org/\0", 27), REG_MULTI_SZ);
    Text(L"Programs\\Groups\\4", L"Items", std::wstring(L"a.lnk\0", 6), REG_MULTI_SZ);
    Text(L"Widgets", L"List", std::wstring(L"w1\tclock\tleft\0", 15), REG_MULTI_SZ);
    Number(L"Places\\L1\\Float", L"Left", 5);
    Number(L"Places\\L1\\Float\\Deep", L"Top", 6);
    std::wstring first = folder_.Path() + L"\\first.plvset", second = folder_.Path() + L"\\second.plvset";
    RunTest(L"settingsfile export \"" + first + L"\"", 0);

    // The settings now differ from the file in three ways: one value has another type and content,
    // one is extra, and one key is gone. The overwrite has to undo all of them.
    Number(L"Menu", L"a=b", 1);
    Number(L"Tabs", L"New", 1);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, (Program + L"\\Places\\L1\\Float\\Deep").c_str()), ERROR_SUCCESS);
    std::vector<std::string> lines = RunTest(L"settingsfile restore overwrite \"" + first + L"\"", 0);
    ASSERT_FALSE(lines.empty());
    ExpectBackupLine(lines.back(), "");
    RunTest(L"settingsfile export \"" + second + L"\"", 0);
    std::string bytes = ReadFileBytes(first);
    // In a name the equals sign and a leading bracket are escaped, as %3D and %5B. In a value both
    // stand as they are, since the first plain equals sign already ended the name.
    for (const char* line : {"\r\na%3Db=sz:%09x=[y%25%0D%0A\r\n", "\r\n%5Bstart=sz:[kept\r\n"})
        EXPECT_NE(bytes.find(line), std::string::npos) << line;
    // Two exports that agree byte for byte show that the overwrite restored the whole scope,
    // including values not looked at one by one.
    EXPECT_EQ(ReadFileBytes(second), bytes);
    EXPECT_EQ(RawOf(L"Tabs", L"New"), "<absent>");
    // Text with variables comes back as plain text, unexpanded.
    std::wstring plain = L"%TEMP%\\x.png";
    // The value was written as REG_EXPAND_SZ and is now type 1, REG_SZ. The expected bytes are the
    // UTF-16 text with its null, two bytes per character.
    EXPECT_EQ(RawOf(L"Appearance", L"Background"),
              "1:" + std::string(reinterpret_cast<const char*>(plain.c_str()), (plain.size() + 1) * 2));

    // The third value lies under a key name the registry refuses.
    std::wstring refused = folder_.Path() + L"\\refused.plvset";
    // Registry key names are limited to 255 characters, so one of 300 cannot be created. Two
    // values that can be written come before it.
    WriteBytes(refused, "TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:1\r\n"
                        "[Appearance]\r\nA=dword:2\r\n[Places\\" + std::string(300, 'x') + "]\r\nLeft=dword:3\r\n");
    // "anyway" is needed because the file holds far fewer settings than there are now; without it
    // the run would be refused before it reached the registry.
    lines = RunTest(L"settingsfile restore overwrite \"" + refused + L"\" anyway", 1);
    ASSERT_FALSE(lines.empty());
    // The line is cut at the command line's 511 characters; the reason begins within them.
    EXPECT_EQ(lines.back().rfind("result=refused backup=", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(" error=The registry refused a value (Places\\" + std::string(300, 'x') + "\\Left)"),
              std::string::npos)
        << lines.back();
    size_t end = lines.back().find(" error=");
    ASSERT_NE(end, std::string::npos);
    // "result=refused backup=" has 22 characters, so the path runs from there to " error=".
    // ExpectBackupLine cannot be used, as it expects a restored line.
    EXPECT_TRUE(DeleteFileA(lines.back().substr(22, end - 22).c_str())) << lines.back();
    std::wstring third = folder_.Path() + L"\\third.plvset";
    RunTest(L"settingsfile export \"" + third + L"\"", 0);
    // The export equals the first one again, so the settings removed or replaced before the
    // failure were all put back.
    EXPECT_EQ(ReadFileBytes(third), bytes);
}

// The left panel's rows as they stand.
std::vector<std::wstring> RowsNow()
{
    std::vector<std::wstring> rows;
    DWORD bytes = 0;
    const std::wstring key = Program + L"\\LeftPanel";
    // The first call has no buffer and only asks for the size in bytes. A missing value gives no
    // rows.
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Rows", RRF_RT_REG_MULTI_SZ, nullptr, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return rows;
    // The one extra zero character guarantees that the find below meets a null even if the stored
    // data lacks its closing one.
    std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"Rows", RRF_RT_REG_MULTI_SZ, nullptr, data.data(), &bytes) !=
        ERROR_SUCCESS)
        return rows;
    // An empty string closes the list, so reading stops there and whatever lies behind it is
    // ignored.
    for (size_t at = 0; at < data.size() && data[at];) {
        const size_t end = data.find(L'\0', at);
        rows.push_back(data.substr(at, end - at));
        at = end + 1;
    }
    return rows;
}

// A settings file of left panel rows "file TAB C:\<prefix>\<n>.txt" for n from first on.
std::string RowsFile(const std::string& prefix, int first, int count)
{
    // For "one", 0 and 2 the value reads file%09C:\one\0.txt%00file%09C:\one\1.txt. There is no
    // marker line, so the file needs no end line.
    std::string text = "TAVIK Start Menu settings\r\nformat=1\r\n[LeftPanel]\r\nRows=multi:";
    for (int n = first; n < first + count; n++)
        text += (n > first ? "%00" : "") + std::string("file%09C:\\") + prefix + "\\" + std::to_string(n) + ".txt";
    return text + "\r\n";
}

// The same row as RowsFile writes, but with a real tab, as the registry holds it after a merge.
std::wstring Row(const std::wstring& prefix, int n)
{
    return L"file\tC:\\" + prefix + L"\\" + std::to_wstring(n) + L".txt";
}

// Two merges of 30,000 rows each started at once, three times: each plans from the settings as the
// other left them (the second waits for the first), so both files' rows are in the left panel after
// both said "restored". Unlocked, the second one's list, planned from the settings before the first
// wrote, lost the first one's rows.
TEST_F(SettingsFileCommand, TwoMergesAtOnceKeepBothFilesRows)
{
    const std::wstring first = folder_.Path() + L"\\first.plvset", second = folder_.Path() + L"\\second.plvset";
    WriteBytes(first, RowsFile("one", 0, 30000));
    WriteBytes(second, RowsFile("two", 0, 30000));
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        // Each round starts again from the single row written below; rows left from the round
        // before would hide a loss.
        ResetProgramKey();
        Text(L"LeftPanel", L"Rows", std::wstring(L"file\tC:\\here.txt\0", 18), REG_MULTI_SZ);
        Task<RunResult> a = RunAsTask([&] {
            return RunPilvandor(L"-test settingsfile restore merge \"" + first + L"\"", 120000);
        });
        Task<RunResult> b = RunAsTask([&] {
            return RunPilvandor(L"-test settingsfile restore merge \"" + second + L"\"", 120000);
        });
        // Both results are awaited before anything is checked, since the two tasks use the paths
        // by reference and the registry must be at rest when it is read.
        const RunResult ranA = a.get(), ranB = b.get();
        ASSERT_FALSE(ranA.timedOut || ranB.timedOut);
        std::vector<std::wstring> expected = {L"file\tC:\\here.txt"};
        // The pairs hold pointers to the results, so the long outputs are not copied.
        for (const auto& [ran, prefix] : {std::pair{&ranA, L"one"}, std::pair{&ranB, L"two"}}) {
            const std::vector<std::string> lines = Lines(ran->output);
            ASSERT_FALSE(lines.empty());
            // A refused merge must leave no rows, so none are expected of it and the comparison
            // below stays exact. The test still fails through the exit codes at the end of the
            // round.
            if (ran->exitCode != 0) {
                EXPECT_EQ(lines.back().rfind("result=refused ", 0), 0u) << ran->output;
                continue;
            }
            EXPECT_EQ(lines.back().rfind("result=restored ", 0), 0u) << ran->output;
            for (int n = 0; n < 30000; n++)
                expected.push_back(Row(prefix, n));
        }
        std::vector<std::wstring> rows = RowsNow();
        // Either merge may come first, so the order of the rows is not fixed. With both restored
        // there are 60,001 of them.
        std::sort(rows.begin(), rows.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(rows.size(), expected.size());
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print both lists on a
        // failure.
        EXPECT_TRUE(rows == expected) << ranA.output << ranB.output;
        EXPECT_EQ(ranA.exitCode + ranB.exitCode, 0u) << "a merge did not wait for the other";
    }
}

// A list of 100,000 rows, half of them new, is compared with 100,000 rows now in not much longer
// than a list of 1,000 (an item looked for in the whole list took minutes); the new rows are united
// once each.
TEST_F(SettingsFileCommand, AHundredThousandRowListIsCheckedInNotMuchLongerThanAThousand)
{
    // The registry gets rows 0 to rows - 1 and the file as many from rows / 2 on. With 1,000 that
    // is 0 to 999 against 500 to 1499, so half of the file's rows are new.
    auto check = [&](int rows) {
        std::wstring now;
        for (int n = 0; n < rows; n++)
            now += Row(L"rows", n) + L'\0';
        Text(L"LeftPanel", L"Rows", now + L'\0', REG_MULTI_SZ);
        const std::wstring path = folder_.Path() + L"\\rows.plvset";
        // The insertion goes before the last two characters, the closing CR LF, so that the
        // repeated last row (1499 with 1,000 rows) still belongs to the list's line.
        std::string file = RowsFile("rows", rows / 2, rows);
        // given twice in the list: united once
        file.insert(file.size() - 2, "%00file%09C:\\rows\\" + std::to_string(rows / 2 + rows - 1) + ".txt");
        WriteBytes(path, file);
        // The clock starts after the registry value and the file are written, so only the run of
        // the program is measured.
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(RunTest(L"settingsfile check \"" + path + L"\"", 0),
                  (std::vector<std::string>{"values=1 skipped=0 add=0 lists=1 conflicts=0 groups=0",
                                            "widgets pairs=0 new=0"}))
            << rows;
        return GetTickCount64() - start;
    };
    // The start of the program dominates a check of 1,000 rows; the quadratic look took minutes.
    const ULONGLONG thousand = check(1000);
    const ULONGLONG hundredThousand = check(100000);
    // A hundred times the rows may take less than ten times as long. The fixed cost of starting
    // the program leaves room for linear work, while a comparison of each row with each other
    // would grow ten thousandfold.
    EXPECT_LT(hundredThousand, 10 * thousand) << hundredThousand << " ms against " << thousand << " ms";
    printf("100,000 rows: %llu ms, 1,000 rows: %llu ms\n", hundredThousand, thousand);
}

// A value given twice is named by the check, and the merge takes the last.
TEST_F(SettingsFileCommand, AValueGivenTwiceIsNamed)
{
    Number(L"Settings", L"ColumnLines", 0);
    std::wstring path = folder_.Path() + L"\\twice.plvset";
    WriteBytes(path, "TAVIK Start Menu settings\r\nformat=1\r\n[Settings]\r\nColumnLines=dword:1\r\n"
                     "ColumnLines=dword:2\r\n[Appearance]\r\nFresh=dword:7\r\n");
    // Both lines of the repeated value count in values=3, but it makes only one conflict, shown
    // with the 2 given last. Fresh is the one to add.
    EXPECT_EQ(RunTest(L"settingsfile check \"" + path + L"\"", 0),
              (std::vector<std::string>{"values=3 skipped=0 add=1 lists=0 conflicts=1 groups=0",
                                        "twice Settings\\ColumnLines", "widgets pairs=0 new=0",
                                        "conflict Settings\\ColumnLines now=0 file=2"}));
    std::vector<std::string> lines = RunTest(L"settingsfile restore merge \"" + path + L"\" take-all", 0);
    // The line that names the repeated value makes five lines here, so the result stands at index
    // 4.
    ASSERT_EQ(lines.size(), 5u);
    ExpectBackupLine(lines[4], "");
    EXPECT_EQ(RawOf(L"Settings", L"ColumnLines"), std::string("4:\2\0\0\0", 6));
}

} // namespace
