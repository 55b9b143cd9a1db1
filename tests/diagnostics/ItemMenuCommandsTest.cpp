/*
 * Runs the program's uninstall, shellmenu, jump, item and leftuser commands as child processes and
 * checks the lines they print and their exit codes. Each case first prepares what the command will
 * look at: empty files in a temporary folder, and for uninstall also registry entries under HKLM.
 * The fixture notes each registry key as it is created and deletes the noted keys after the case,
 * in the registry view they were written to. The cases rely on the shape of the output, in which
 * the first or last line is often a summary and the lines between are the findings, so they check
 * the number of lines before they index into them.
 */
#include "base/Text.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

using PlvTestSupport::Joined;
using PlvTestSupport::Printable;
using PlvTestSupport::RunTest;
using Strings = std::vector<std::string>;

const wchar_t UninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Returns an empty string when the folder cannot be found. KF_FLAG_DONT_VERIFY gives the path
// without checking that the folder exists.
std::wstring Known(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring text;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        text = path;
    // Has to be called whether the lookup succeeded or not; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return text;
}

// One registry value for Put. With dword set, text must be a decimal number such as "1", because
// Put parses it with std::stoul, which throws on anything that does not start with a number.
struct Value {
    const wchar_t* name;
    std::wstring text; // REG_SZ unless dword is set
    bool dword = false;
};

// Uninstall entries written into the prefix's HKLM (Wine lets any user write it) and removed again.
class ItemMenuCommands : public testing::Test {
protected:
    void SetUp() override { com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    // Runs after a failed ASSERT as well, so the entries do not stay behind to match in a later
    // case.
    void TearDown() override
    {
        // Each successful CoInitializeEx needs one CoUninitialize. S_FALSE, for a thread already
        // initialized, counts as success here too; a failed call must not be balanced.
        if (SUCCEEDED(com))
            CoUninitialize();
        // The view has to be given again, since the same name in the 32-bit and 64-bit views
        // stands for two different keys. RegDeleteKeyExW refuses a key that has subkeys; Put
        // creates none below its entry.
        for (const auto& [view, sub] : made)
            RegDeleteKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(UninstallKey) + sub).c_str(), view, 0);
        PlvTestSupport::ResetProgramKey();
    }

    bool Put(const std::wstring& sub, const std::vector<Value>& values, REGSAM view = KEY_WOW64_64KEY)
    {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(UninstallKey) + sub).c_str(), 0, nullptr, 0,
                            KEY_WRITE | view, nullptr, &key, nullptr) != ERROR_SUCCESS)
            return false;
        // Noted as soon as the key exists and before its values are written, so that TearDown
        // removes it whatever happens next.
        made.push_back({view, sub});
        for (const Value& value : values) {
            if (value.dword) {
                DWORD number = static_cast<DWORD>(std::stoul(value.text));
                RegSetValueExW(key, value.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
            } else {
                // The size is in bytes and includes the terminating null: "Data" takes (4 + 1) * 2
                // = 10 bytes.
                RegSetValueExW(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.text.c_str()),
                               static_cast<DWORD>((value.text.size() + 1) * sizeof(wchar_t)));
            }
        }
        RegCloseKey(key);
        return true;
    }

    // Creates the missing folders and an empty file, and returns the path so that a call can stand
    // inside an initializer. An existing file would be cut to length zero.
    std::wstring Touch(const std::wstring& path)
    {
        SHCreateDirectoryExW(nullptr, path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return path;
    }

    // The "target" line of uninstall PATH.
    std::string Target(const std::wstring& path)
    {
        // Gives the first line that starts with "target ". ADD_FAILURE is used because a fatal
        // ASSERT cannot stand in a function that returns a value; the empty string returned then
        // fails the caller's comparison as well.
        Strings lines = RunTest(L"uninstall \"" + path + L"\"", 0);
        for (const std::string& line : lines) {
            if (line.rfind("target ", 0) == 0)
                return line;
        }
        ADD_FAILURE() << Joined(lines);
        return {};
    }

    // Starts as a failure code, so that TearDown does not uninitialize COM if SetUp never got that
    // far.
    HRESULT com = E_FAIL;
    std::vector<std::pair<REGSAM, std::wstring>> made;
    PlvTestSupport::TempFolder temp;
};

TEST_F(ItemMenuCommands, UninstallMatchesTheEntriesThatInstalledTheProgram)
{
    // icon.exe, comma.exe and deep.exe all lie under Apps, which is itself the install location of
    // PlvFxShort. They show which evidence wins: a matching icon comes before a matching location,
    // and of two locations the longer one is taken.
    const std::wstring apps = temp.Path() + L"\\Apps";
    const std::wstring iconExe = Touch(apps + L"\\Icon\\icon.exe");
    const std::wstring commaExe = Touch(apps + L"\\A,B\\comma.exe");
    const std::wstring deepExe = Touch(apps + L"\\Suite\\bin\\deep.exe");
    const std::wstring beside = Touch(temp.Path() + L"\\Plv Tools\\beside.exe");
    const std::wstring hiddenExe = Touch(temp.Path() + L"\\Hidden\\hidden.exe");
    const std::wstring dataExe = Touch(Known(FOLDERID_ProgramData) + L"\\PlvFxData\\data.exe");
    const std::wstring profileExe = Touch(Known(FOLDERID_Profile) + L"\\PlvFxTools\\profile.exe");
    const std::wstring rootExe = Touch(L"C:\\plvfxroot.exe");

    ASSERT_TRUE(Put(L"PlvFxIcon", {{L"DisplayName", L"Icon App"},
                                   {L"UninstallString", L"\"" + apps + L"\\Icon\\un.exe\" /S"},
                                   {L"DisplayIcon", L"\"" + iconExe + L"\",0"}}));
    // The folder name holds a comma and the icon is given without an index. Cutting the value at
    // its comma would leave "...\\A" and lose the match; the program would then be credited to
    // Short.
    ASSERT_TRUE(Put(L"PlvFxComma", {{L"DisplayName", L"Comma App"},
                                    {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                    {L"DisplayIcon", commaExe}}));
    ASSERT_TRUE(Put(L"PlvFxShort", {{L"DisplayName", L"Short"},
                                    {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                    {L"InstallLocation", apps + L"\\"}}));
    ASSERT_TRUE(Put(L"PlvFxLong", {{L"DisplayName", L"Long"},
                                   {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                   {L"InstallLocation", apps + L"\\Suite\\"}}));
    ASSERT_TRUE(Put(L"PlvFxUninst", {{L"DisplayName", L"Tools"},
                                     {L"UninstallString", temp.Path() + L"\\Plv Tools\\unins000.exe /SILENT"}}));
    // Written without quotes around a path with a blank, as some installers do.
    Touch(temp.Path() + L"\\Plv Tools\\unins000.exe");
    // This entry and the next two claim a whole shared folder: ProgramData, the user's profile and
    // the root of the drive. Such a location says nothing about who installed a file below it, so
    // the programs placed there must come out as kind=none.
    ASSERT_TRUE(Put(L"PlvFxData", {{L"DisplayName", L"Data"},
                                   {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                   {L"InstallLocation", Known(FOLDERID_ProgramData)}}));
    ASSERT_TRUE(Put(L"PlvFxProfile", {{L"DisplayName", L"Profile"},
                                      {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                      {L"InstallLocation", Known(FOLDERID_Profile) + L"\\"}}));
    ASSERT_TRUE(Put(L"PlvFxRoot", {{L"DisplayName", L"Root"},
                                   {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                   {L"InstallLocation", L"C:\\"}}));
    // Entries that never match, though their icon names the program.
    ASSERT_TRUE(Put(L"PlvFxSystem", {{L"DisplayName", L"System"},
                                     {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                     {L"DisplayIcon", hiddenExe},
                                     {L"SystemComponent", L"1", true}}));
    ASSERT_TRUE(Put(L"PlvFxUpdate", {{L"DisplayName", L"Update"},
                                     {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                     {L"DisplayIcon", hiddenExe},
                                     {L"ParentKeyName", L"PlvFxIcon"}}));
    ASSERT_TRUE(Put(L"PlvFxNoCommand", {{L"DisplayName", L"No command"}, {L"DisplayIcon", hiddenExe}}));

    // For a match the command prints three lines: the time taken, the target and the question for
    // the user. For no match the question is left out, as the shortcut case below shows with its
    // two lines.
    Strings lines = RunTest(L"uninstall \"" + iconExe + L"\"", 0);
    ASSERT_EQ(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines[0].rfind("ms=", 0), 0u);
    const std::string command = Printable(L"\"" + apps + L"\\Icon\\un.exe\" /S");
    EXPECT_EQ(lines[1], "target kind=program how=displayicon name=Icon App key=HKLM64\\PlvFxIcon full= command=" +
                            command + " path=" + Printable(iconExe));
    EXPECT_EQ(lines[2], "question=Uninstall Icon App???Its own uninstaller starts:?" + command);

    struct Case {
        std::wstring path;
        // The blank at the end belongs to the check: without it "name=Short" would also accept a
        // longer name that begins the same way. The rows leave out the uninstall command, which
        // the icon case has compared in full.
        std::string start; // the line's beginning
    } cases[] = {
        {commaExe, "target kind=program how=displayicon name=Comma App key=HKLM64\\PlvFxComma "},
        {deepExe, "target kind=program how=location name=Long key=HKLM64\\PlvFxLong "},
        {apps + L"\\Other\\other.exe", "target kind=program how=location name=Short "},
        {beside, "target kind=program how=uninstaller name=Tools key=HKLM64\\PlvFxUninst "},
        {dataExe, "target kind=none how= name= key= "},
        {profileExe, "target kind=none how= name= key= "},
        {rootExe, "target kind=none how= name= key= "},
        {hiddenExe, "target kind=none how= name= key= "},
    };
    // The second call, after <<, is made only when the comparison fails, so a passing row runs the
    // program once.
    for (const Case& c : cases)
        EXPECT_EQ(Target(c.path).rfind(c.start, 0), 0u) << Printable(c.path) << "\n" << Target(c.path);
    // These three files lie outside the temporary folder and are removed by hand. Each file goes
    // before its folder, because RemoveDirectoryW removes only empty folders.
    DeleteFileW(dataExe.c_str());
    RemoveDirectoryW((Known(FOLDERID_ProgramData) + L"\\PlvFxData").c_str());
    DeleteFileW(profileExe.c_str());
    RemoveDirectoryW((Known(FOLDERID_Profile) + L"\\PlvFxTools").c_str());
    DeleteFileW(rootExe.c_str());
}

TEST_F(ItemMenuCommands, UninstallPrefersThe64BitViewAndIgnoresDocuments)
{
    const std::wstring exe = Touch(temp.Path() + L"\\Both\\both.exe");
    // The 32-bit entry is written first and the two are otherwise the same, so key=HKLM64 in the
    // answer can come only from the preference for the 64-bit view and not from the order of
    // writing.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})
        ASSERT_TRUE(Put(L"PlvFxBoth", {{L"DisplayName", L"Both"},
                                       {L"UninstallString", L"\"C:\\x\\un.exe\""},
                                       {L"DisplayIcon", exe}},
                        view));
    EXPECT_EQ(Target(exe).rfind("target kind=program how=displayicon name=Both key=HKLM64\\PlvFxBoth ", 0), 0u);

    const std::wstring text = Touch(temp.Path() + L"\\notes.txt");
    const std::wstring link = temp.Path() + L"\\notes.lnk";
    ASSERT_TRUE(PlvTestSupport::WriteShortcut(link, text));
    Strings lines = RunTest(L"uninstall \"" + link + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    // A shortcut to a document is no program, and path= names the shortcut itself and not the file
    // it leads to.
    EXPECT_EQ(lines[1], "target kind=none how= name= key= full= command= path=" + Printable(link));

    lines = RunTest(L"uninstall all", 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("items=", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(" found="), std::string::npos);
    EXPECT_NE(lines.back().find(" ms_each="), std::string::npos);
    RunTest(L"uninstall", 2);
    RunTest(L"uninstall a b", 2);
}

TEST_F(ItemMenuCommands, ShellMenuListsTheShellsEntriesWithoutDeleteOrCut)
{
    const std::wstring file = Touch(temp.Path() + L"\\menu.txt");
    Strings lines = RunTest(L"shellmenu \"" + file + L"\"", 0);
    // Also makes the index lines.size() - 2 below valid: at least two entries and the summary.
    ASSERT_GE(lines.size(), 3u) << Joined(lines);
    EXPECT_EQ(lines.front(), "entry -");
    EXPECT_EQ(lines.back().rfind("shellmenu path=" + Printable(file) + " entries=", 0), 0u);
    EXPECT_NE(lines.back().find(" nodelete=1 flag=1"), std::string::npos) << lines.back();
    bool open = false;
    // Stops before the last line, which is the summary. Writing i + 1 < size avoids the
    // subtraction, which would wrap round for an empty list.
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const std::string& line = lines[i];
        // The blank after the verb keeps a longer one such as openas from being taken for open.
        open = open || (line.rfind("entry id=", 0) == 0 && line.find(" verb=open ") != std::string::npos);
        EXPECT_EQ(line.find(" verb=delete "), std::string::npos) << line;
        EXPECT_EQ(line.find(" verb=cut "), std::string::npos) << line;
        if (i > 0) {
            // A separator may not follow another one, which is what would remain if an entry
            // between two separators were taken out without tidying up.
            EXPECT_FALSE(line == "entry -" && lines[i - 1] == "entry -") << Joined(lines);
        }
    }
    EXPECT_TRUE(open) << Joined(lines);
    EXPECT_NE(lines[lines.size() - 2], "entry -") << Joined(lines);
    // The count includes separators: with 12 lines of output, 11 are entries and the summary must
    // say entries=11.
    EXPECT_EQ(lines.back(), "shellmenu path=" + Printable(file) + " entries=" + std::to_string(lines.size() - 1) +
                                " nodelete=1 flag=1");

    const std::wstring missing = temp.Path() + L"\\no-such-file.txt";
    lines = RunTest(L"shellmenu \"" + missing + L"\"", 1);
    ASSERT_EQ(lines.size(), 1u) << Joined(lines);
    EXPECT_EQ(lines[0], "shellmenu path=" + Printable(missing) + " entries=0 nodelete=1 flag=1");
    RunTest(L"shellmenu", 2);
}

TEST_F(ItemMenuCommands, JumpListsNoDocumentsUnderThisShellAndChecksItsWords)
{
    const std::wstring exe = Touch(temp.Path() + L"\\jump.exe");
    // Both elements have to be std::wstring for the braced list to have one type, hence the
    // explicit conversion of the second. The command takes either a path or the word id followed
    // by an application ID.
    for (const std::wstring& arguments : {L"jump \"" + exe + L"\"", std::wstring(L"jump id Vendor.App_abc!Main")}) {
        Strings lines = RunTest(arguments, 0);
        ASSERT_GE(lines.size(), 2u) << Joined(lines);
        EXPECT_EQ(lines[lines.size() - 2].rfind("appid=", 0), 0u) << Joined(lines);
        EXPECT_NE(lines[lines.size() - 2].find(" ms="), std::string::npos);
        EXPECT_EQ(lines.back(), "docs=0 max=10");
    }
    EXPECT_EQ(RunTest(L"jump id Vendor.App_abc!Main", 0).front().rfind("appid=Vendor.App_abc!Main ms=", 0), 0u);
    for (const wchar_t* wrong : {L"jump", L"jump id", L"jump a b"})
        RunTest(wrong, 2);
}

TEST_F(ItemMenuCommands, ItemFindsThePinnedRowInAnyLetterCase)
{
    const std::wstring file = Touch(temp.Path() + L"\\Pinned Tool.exe");
    std::wstring other = file;
    // Changes the letters in place and leaves the length alone, so the two strings differ in
    // letter case and nothing else.
    CharUpperW(other.data());
    // Checked before the file is pinned, so that the match found later is known to come from the
    // row added in between. at(1) throws if the second line is missing.
    EXPECT_NE(RunTest(L"item \"" + other + L"\"", 0).at(1).find(" pinned=-1"), std::string::npos);
    // The listing names the row that took the path ("rowN=file ... path=PATH"), counted from 1.
    int row = 0;
    for (const std::string& line : RunTest(L"leftuser add file \"" + file + L"\"", 0)) {
        if (line.rfind("row", 0) == 0 && line.find(" path=" + Printable(file)) != std::string::npos)
            row = std::stoi(line.substr(3));
    }
    ASSERT_GT(row, 0);
    Strings lines = RunTest(L"item \"" + other + L"\"", 0);
    ASSERT_EQ(lines.size(), 2u) << Joined(lines);
    // Rows are counted from 1 in the listing and from 0 here, so row 3 is expected as pinned=2.
    // The search runs from the end of the line because the path earlier in it could hold the same
    // text.
    EXPECT_EQ(lines[1].substr(lines[1].rfind(" pinned=")), " pinned=" + std::to_string(row - 1)) << lines[1];
}

} // namespace
