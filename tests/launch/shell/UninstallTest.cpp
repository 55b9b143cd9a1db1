/*
 * Follows an uninstall from a program, app or link to the start of its uninstaller. MatchProgram,
 * FindUninstaller and FindMsiUninstaller each give an Uninstaller, and RunUninstaller then starts
 * its command or asks for the removal of its package. The helpers that clean paths, judge folders
 * and split commands have tests of their own, since matching rests on them. The platform functions
 * and the app list are shared state, so TearDown resets both after each test. Some tests also
 * write to Program Files, the drive root or the current user's registry, and delete these entries
 * at their end.
 */
#include "base/Lang.h"
#include "base/Text.h"
#include "launch/shell/Apps.h"
#include "launch/shell/Uninstall.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

namespace {

using PlvUninstall::UninstallEntry;

// KF_FLAG_DONT_VERIFY gives the path even if the folder does not exist. On failure the result is
// empty, and the free still runs because CoTaskMemFree accepts null.
std::wstring Known(REFKNOWNFOLDERID id)
{
    PWSTR path = nullptr;
    std::wstring text;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path)
        text = path;
    CoTaskMemFree(path);
    return text;
}

std::wstring Expanded(const wchar_t* text)
{
    wchar_t buffer[520] = {};
    ExpandEnvironmentStringsW(text, buffer, 520);
    return buffer;
}

// Entry(L"A", ...) gets the key HKLM64\A and the name "Name A". The default command lies in a
// folder that no tested program uses, so the uninstaller pass cannot match by accident.
UninstallEntry Entry(const wchar_t* sub, const std::wstring& icon, const std::wstring& location,
                     const std::wstring& command = L"\"C:\\Elsewhere\\un.exe\"")
{
    return {std::wstring(L"HKLM64\\") + sub, std::wstring(L"Name ") + sub, command, icon, location};
}

class Uninstall : public testing::Test {
protected:
    void SetUp() override { com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        // The replaced functions capture locals of the test by reference, so they must not stay
        // installed once the test is over.
        PlvUninstall::SetPlatform({});
        PlvApps::SetAppList({});
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    // An empty file, its folders made.
    std::wstring Touch(const std::wstring& path)
    {
        // The parent is everything before the last backslash, so the path has to contain one.
        SHCreateDirectoryExW(nullptr, path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
        CloseHandle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        return path;
    }

    HRESULT com = E_FAIL;
    PlvTestSupport::TempFolder temp;
};

TEST_F(Uninstall, CleanPathCutsQuotesBlanksAndOnlyARealIconIndex)
{
    // The second argument asks for the icon index to be cut. Only a comma followed by a number
    // counts as one: ",-101" goes, while the comma in "A,B\tool.exe" stays. Without the request
    // even ",0" is kept. Blanks, quotes and trailing backslashes are removed either way, and text
    // made of nothing else gives an empty path.
    struct Case {
        const wchar_t* text;
        bool cut;
        std::wstring expected;
    } cases[] = {
        {L"  \"C:\\Apps\\tool.exe\",0", true, L"C:\\Apps\\tool.exe"},
        {L"C:\\Apps\\tool.exe,-101", true, L"C:\\Apps\\tool.exe"},
        {L"C:\\Apps\\A,B\\tool.exe", true, L"C:\\Apps\\A,B\\tool.exe"},
        {L"C:\\Apps\\Suite\\\\ \"", false, L"C:\\Apps\\Suite"},
        {L"C:\\Apps\\tool.exe,0", false, L"C:\\Apps\\tool.exe,0"},
        {L"%SystemRoot%\\tool.exe", false, Expanded(L"%SystemRoot%\\tool.exe")},
        {L" \" ", true, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvUninstall::CleanPath(c.text, c.cut), c.expected) << PlvText::Utf8(c.text);
    EXPECT_EQ(PlvUninstall::FolderOf(L"C:\\Apps\\tool.exe"), L"C:\\Apps");
    EXPECT_EQ(PlvUninstall::FolderOf(L"tool.exe"), L"");
}

TEST_F(Uninstall, SharedFoldersAndDriveRootsAreTooGeneral)
{
    // Many programs share these folders, so an entry that names one as its location says nothing
    // about which program it belongs to.
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_Windows, FOLDERID_ProgramData, FOLDERID_Profile,
                                FOLDERID_ProgramFilesCommon, FOLDERID_LocalAppData, FOLDERID_RoamingAppData}) {
        std::wstring folder = Known(id);
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(PlvUninstall::IsTooGeneralFolder(folder)) << PlvText::Utf8(folder);
        // Compared without regard to case.
        std::wstring upper = folder;
        CharUpperW(upper.data());
        EXPECT_TRUE(PlvUninstall::IsTooGeneralFolder(upper)) << PlvText::Utf8(upper);
    }
    EXPECT_TRUE(PlvUninstall::IsTooGeneralFolder(L"C:\\"));
    EXPECT_TRUE(PlvUninstall::IsTooGeneralFolder(L""));
    // One level below a shared folder is already specific enough to belong to one product.
    EXPECT_FALSE(PlvUninstall::IsTooGeneralFolder(Known(FOLDERID_ProgramFiles) + L"\\Vendor"));
    EXPECT_FALSE(PlvUninstall::IsTooGeneralFolder(Known(FOLDERID_ProgramData) + L"\\Vendor"));
}

TEST_F(Uninstall, ThePassesMatchIconThenLocationThenTheUninstallersFolder)
{
    const std::wstring exe = L"C:\\Apps\\Suite\\bin\\tool.exe";
    struct Case {
        const char* what;
        std::vector<UninstallEntry> entries;
        std::wstring exe;
        std::wstring key; // empty: no match
        // Names the pass that matched and is empty when none did, so a right key found by the
        // wrong pass still fails.
        std::wstring how;
    } cases[] = {
        {"quoted icon with index", {Entry(L"A", L"\"c:\\apps\\suite\\BIN\\tool.exe\",0", L"")}, exe, L"HKLM64\\A",
         L"displayicon"},
        {"comma inside a folder name",
         {Entry(L"A", L"C:\\Apps\\A,B\\tool.exe", L"")}, L"C:\\Apps\\A,B\\tool.exe", L"HKLM64\\A", L"displayicon"},
        {"icon beats location", {Entry(L"A", L"", L"C:\\Apps\\Suite\\"), Entry(L"B", exe, L"")}, exe, L"HKLM64\\B",
         L"displayicon"},
        {"the longer location wins",
         {Entry(L"A", L"", L"C:\\Apps\\"), Entry(L"B", L"", L"C:\\Apps\\Suite\\"), Entry(L"C", L"", L"C:\\Apps\\Su")},
         exe, L"HKLM64\\B", L"location"},
        {"an exe directly in the location", {Entry(L"A", L"", L"C:\\Apps\\Suite\\bin\\")}, exe, L"HKLM64\\A",
         L"location"},
        {"a location that only starts the name", {Entry(L"A", L"", L"C:\\Apps\\Sui")}, exe, L"", L""},
        {"the ProgramData location claims nothing",
         {Entry(L"A", L"", Known(FOLDERID_ProgramData))}, Known(FOLDERID_ProgramData) + L"\\Vendor\\tool.exe", L"",
         L""},
        {"the profile location claims nothing",
         {Entry(L"A", L"", Known(FOLDERID_Profile) + L"\\")}, Known(FOLDERID_Profile) + L"\\Tools\\tool.exe", L"",
         L""},
        {"a drive root claims nothing", {Entry(L"A", L"", L"C:\\")}, exe, L"", L""},
        {"the uninstaller's folder",
         {Entry(L"A", L"", L"", L"\"C:\\Apps\\Other\\unins000.exe\" /S"),
          Entry(L"B", L"", L"", L"\"C:\\Apps\\Suite\\bin\\unins000.exe\" /S")},
         exe, L"HKLM64\\B", L"uninstaller"},
        {"no uninstaller pass in Program Files",
         {Entry(L"A", L"", L"", L"\"" + Known(FOLDERID_ProgramFiles) + L"\\un.exe\"")},
         Known(FOLDERID_ProgramFiles) + L"\\tool.exe", L"", L""},
    };
    for (const Case& c : cases) {
        PlvUninstall::Uninstaller found = PlvUninstall::MatchProgram(c.entries, c.exe);
        EXPECT_EQ(found.key, c.key) << c.what;
        EXPECT_EQ(found.how, c.how) << c.what;
        // A match from the entries has KindProgram whichever pass found it.
        EXPECT_EQ(found.kind, c.key.empty() ? PlvUninstall::KindNone : PlvUninstall::KindProgram) << c.what;
    }
}

TEST_F(Uninstall, AnUnquotedPathWithBlanksSplitsOnlyAtAnExistingProgram)
{
    // The blank in "Plv Two" makes an unquoted command ambiguous: it could end at "Plv" or at
    // "uninst.exe".
    const std::wstring folder = temp.Path() + L"\\Plv Two";
    const std::wstring uninst = Touch(folder + L"\\uninst.exe");
    // A planted program where the first blank would cut the path.
    Touch(temp.Path() + L"\\Plv.exe");
    // Paths without blanks: the first word is the program, present or not, whatever its kind.
    const std::wstring plain = temp.Path() + L"\\Plain";
    const std::wstring script = Touch(plain + L"\\uninstall.cmd");
    const std::wstring batch = Touch(plain + L"\\remove.bat");
    const std::wstring console = Touch(plain + L"\\manage.msc");
    // A folder whose name looks like a file with an extension; it exists but must not be taken for
    // a program.
    SHCreateDirectoryExW(nullptr, (plain + L"\\Tools.d").c_str(), nullptr);
    // A quoted path or a first word without a folder is taken as it stands, which leaves finding
    // MsiExec.exe to Windows. When the path has blanks, the split needs an existing file, so
    // gone.exe fails in "Plv Two" but passes in "Plain". The file uninst.exe exists, yet
    // "uninst.exe.bak" is refused, because the program has to end at a blank or at the end of the
    // command. The "Plain" cases need a temporary folder without blanks in its path.
    struct Case {
        std::wstring command;
        bool ok;
        std::wstring program;
        std::wstring arguments;
    } cases[] = {
        {uninst + L" /S", true, uninst, L"/S"},
        {L"\"" + uninst + L"\" /S /D=x y", true, uninst, L"/S /D=x y"},
        {uninst, true, uninst, L""},
        {L"MsiExec.exe /X{11111111-2222-3333-4444-555555555555}", true, L"MsiExec.exe",
         L"/X{11111111-2222-3333-4444-555555555555}"},
        {script + L" /q", true, script, L"/q"},
        {batch + L" /silent now", true, batch, L"/silent now"},
        {console + L" /s", true, console, L"/s"},
        {plain + L"\\gone.exe /S", true, plain + L"\\gone.exe", L"/S"},
        {plain + L"\\Tools.d /S", false, L"", L""},
        {folder + L"\\gone.exe /S", false, L"", L""},
        {folder + L"\\uninst.exe.bak /S", false, L"", L""},
        {L"   ", false, L"", L""},
    };
    for (const Case& c : cases) {
        std::wstring program = L"x", arguments = L"x";
        EXPECT_EQ(PlvUninstall::SplitUninstallCommand(c.command, program, arguments), c.ok) << PlvText::Utf8(c.command);
        if (c.ok) {
            EXPECT_EQ(program, c.program) << PlvText::Utf8(c.command);
            EXPECT_EQ(arguments, c.arguments) << PlvText::Utf8(c.command);
        }
    }
    // The uninstaller pass reads such commands too.
    for (const std::wstring& command : {uninst + L" /S", script + L" /q"}) {
        // Both commands have a single argument, so cutting at the last blank leaves the program's
        // path, and FolderOf gives the folder where app.exe is said to lie.
        PlvUninstall::Uninstaller found = PlvUninstall::MatchProgram(
            {Entry(L"A", L"", L"", command)}, PlvUninstall::FolderOf(command.substr(0, command.rfind(L' '))) + L"\\app.exe");
        EXPECT_EQ(found.how, L"uninstaller") << PlvText::Utf8(command);
    }
}

TEST_F(Uninstall, TheUninstallerStartsItsOwnProgramNeverAPlantedOne)
{
    const std::wstring files = Known(FOLDERID_ProgramFiles);
    const std::wstring folder = files + L"\\Plv Two";
    const std::wstring planted = files.substr(0, files.rfind(L'\\')) + L"\\Program.exe"; // C:\Program.exe
    // The test means something only if the path has a blank where Windows could cut it and pick
    // Program.exe.
    ASSERT_TRUE(files.find(L' ') != std::wstring::npos);
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const std::wstring marker = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    // Both places get the same marker program, so the arguments tell which one ran. Cut at the
    // first blank, the planted copy would get "Files\Plv" as its first argument and not the marker
    // path. Writing to Program Files and the drive root normally takes administrator rights.
    ASSERT_TRUE(CopyFileW(marker.c_str(), (folder + L"\\uninst.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(marker.c_str(), planted.c_str(), FALSE));
    const std::wstring written = temp.Path() + L"\\uninst-ran.txt";

    PlvUninstall::Uninstaller uninstaller;
    uninstaller.kind = PlvUninstall::KindProgram;
    uninstaller.name = L"Plv Two";
    // The command is left unquoted on purpose, as that is the form that can be cut wrongly.
    uninstaller.command = folder + L"\\uninst.exe " + written + L" /S";
    std::wstring error = L"x";
    EXPECT_TRUE(PlvUninstall::RunUninstaller(nullptr, uninstaller, error));
    EXPECT_EQ(error, L"");
    ULONGLONG end = GetTickCount64() + 10000;
    while (!PlvTestSupport::FileExists(written) && GetTickCount64() < end)
        Sleep(50);
    std::string text = PlvTestSupport::ReadFileBytes(written);
    // plv_marker writes the arguments after its marker file: the real one got "/S".
    EXPECT_NE(text.find("args=/S"), std::string::npos) << text;

    // A command whose program does not exist starts nothing.
    uninstaller.command = files + L"\\Plv Gone\\uninst.exe " + written + L" /S";
    // The path has blanks and no existing file to end it, so the command cannot be split and fails
    // before any start is tried.
    EXPECT_FALSE(PlvUninstall::RunUninstaller(nullptr, uninstaller, error));
    EXPECT_EQ(error, PlvLang::Format(L"The uninstaller's command line could not be read: %1", uninstaller.command));

    // A default Uninstaller stands for "nothing found" and gets a message of its own.
    EXPECT_FALSE(PlvUninstall::RunUninstaller(nullptr, PlvUninstall::Uninstaller{}, error));
    EXPECT_EQ(error, PlvLang::Translate(L"No uninstaller was found for this item."));

    // A script uninstaller in a path without blanks starts, its arguments after it.
    const std::wstring script = Touch(temp.Path() + L"\\Plain\\uninstall.cmd");
    const std::wstring scriptRan = temp.Path() + L"\\script-ran.txt";
    // In a batch file %* stands for all the arguments, so the script writes what it was given into
    // the file.
    const std::string body = "@echo %*> \"" + PlvText::Utf8(scriptRan) + "\"\r\n";
    HANDLE file = CreateFileW(script.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(file, body.data(), static_cast<DWORD>(body.size()), &wrote, nullptr);
    CloseHandle(file);
    uninstaller.command = script + L" /q";
    EXPECT_TRUE(PlvUninstall::RunUninstaller(nullptr, uninstaller, error)) << PlvText::Utf8(error);
    end = GetTickCount64() + 10000;
    // The wait looks for the content, not just the file, because the command processor creates the
    // file before it writes the line.
    while (PlvTestSupport::ReadFileBytes(scriptRan).find("/q") == std::string::npos && GetTickCount64() < end)
        Sleep(50);
    EXPECT_NE(PlvTestSupport::ReadFileBytes(scriptRan).find("/q"), std::string::npos);

    // A stale program path is handed to Windows, whose own error comes back.
    uninstaller.command = temp.Path() + L"\\Plain\\gone.exe /S";
    // This path has no blank, so it splits although the program is gone, and the failure comes
    // from the start itself.
    EXPECT_FALSE(PlvUninstall::RunUninstaller(nullptr, uninstaller, error));
    auto started = [&](DWORD code) {
        return PlvLang::Format(L"The uninstaller of %1 could not be started (Windows error %2).\n\n%3", L"Plv Two",
                               std::to_wstring(code), uninstaller.command);
    };
    // Either of the two not-found codes will do, as which one comes back is up to Windows.
    EXPECT_TRUE(error == started(ERROR_FILE_NOT_FOUND) || error == started(ERROR_PATH_NOT_FOUND))
        << PlvText::Utf8(error);

    // Left in the drive root, the planted program could be started by any unquoted command under
    // Program Files. RemoveDirectoryW removes only an empty folder, so the copy in it is deleted
    // first.
    DeleteFileW(planted.c_str());
    DeleteFileW((folder + L"\\uninst.exe").c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST_F(Uninstall, PackagesAreFoundByTheirAppIdAndRemovedOnAThread)
{
    std::wstring askedFamily;
    PlvUninstall::Platform platform;
    // The answer is built from the family asked for, so the full name found later shows which
    // family was passed.
    platform.packageFullName = [&](const std::wstring& family) {
        askedFamily = family;
        return family + L"_1.0.0.0_x64__abc";
    };
    // Captured by reference, so changing it further down changes the answer of the function
    // already installed.
    bool threadStarts = true;
    std::wstring removing;
    platform.startRemoval = [&](const std::wstring& full, const std::wstring&) {
        removing = full;
        return threadStarts;
    };
    PlvUninstall::SetPlatform(platform);
    PlvApps::AppEntry store{L"Store App", L"Vendor.App_abc!Main", L"", L"C:\\Program Files\\WindowsApps\\Vendor.App", true};
    PlvApps::AppEntry system{L"System App", L"Windows.App_abc!Main", L"", L"", true};
    PlvApps::AppEntry desktop{L"Desktop", L"C:\\Tools\\tool.exe", L"C:\\Tools\\tool.exe", L"", false};
    PlvApps::SetAppList({store, system, desktop});

    // The app is found without regard to case and its name comes from the list, but the family is
    // cut from the id as it was asked. So "vendor.app_abc!main" gives the family "vendor.app_abc",
    // the part before the "!", and from it the full name checked below.
    PlvUninstall::Uninstaller found = PlvUninstall::FindUninstaller(L"shell:AppsFolder\\vendor.app_abc!main");
    EXPECT_EQ(found.kind, PlvUninstall::KindPackage);
    EXPECT_EQ(found.name, L"Store App");
    EXPECT_EQ(found.full, L"vendor.app_abc_1.0.0.0_x64__abc");
    EXPECT_EQ(askedFamily, L"vendor.app_abc");
    EXPECT_EQ(PlvUninstall::ConfirmText(found),
              PlvLang::Format(L"Uninstall %1?\n\nWindows removes this app and its data for this user.", L"Store App"));
    // This entry has an empty fourth field where the store app names a folder under WindowsApps,
    // and it gets no uninstaller although the fake platform would give it a full name. The desktop
    // entry's id is a plain path without a "!".
    EXPECT_EQ(PlvUninstall::FindUninstaller(L"shell:AppsFolder\\Windows.App_abc!Main").kind, PlvUninstall::KindNone);
    EXPECT_EQ(PlvUninstall::FindUninstaller(L"shell:AppsFolder\\C:\\Tools\\tool.exe").kind, PlvUninstall::KindNone);
    EXPECT_EQ(PlvUninstall::PackageFullName(L"NoBang"), L"");

    std::wstring error;
    EXPECT_TRUE(PlvUninstall::RunUninstaller(nullptr, found, error));
    EXPECT_EQ(removing, found.full);
    threadStarts = false;
    // A removal that does not start is reported to the caller at once, with the app's name in the
    // text.
    EXPECT_FALSE(PlvUninstall::RunUninstaller(nullptr, found, error));
    EXPECT_EQ(error, PlvLang::Format(L"The removal of %1 could not be started.", L"Store App"));
}

TEST_F(Uninstall, AnAdvertisedShortcutMatchesTheEntryOfItsProductCode)
{
    const wchar_t product[] = L"{0C0FFEE0-1111-2222-3333-444455556666}";
    const std::wstring keyPath = std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + product;
    HKEY key = nullptr;
    // The key is made under the current user, so no administrator rights are needed.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const wchar_t name[] = L"Plv Msi App";
    const wchar_t command[] = L"MsiExec.exe /X{0C0FFEE0-1111-2222-3333-444455556666}";
    // The sizes are in bytes and include the terminating zero, as a REG_SZ value should be stored.
    RegSetValueExW(key, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof(name));
    RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command), sizeof(command));
    RegCloseKey(key);

    std::wstring answer;
    PlvUninstall::Platform platform;
    // One fake serves all three cases below: a product code with an entry, a code without one, and
    // a link that has no code.
    platform.msiProductCode = [&](const std::wstring&, std::wstring& code) {
        code = answer;
        return !answer.empty();
    };
    PlvUninstall::SetPlatform(platform);
    // The code is given in lower case while the registry key is in capitals. The match ignores
    // case, and the key comes back as the registry spells it.
    answer = L"{0c0ffee0-1111-2222-3333-444455556666}";
    PlvUninstall::Uninstaller found = PlvUninstall::FindMsiUninstaller(L"C:\\x\\advertised.lnk");
    EXPECT_EQ(found.how, L"msi");
    EXPECT_EQ(found.key, std::wstring(L"HKCU\\") + product);
    EXPECT_EQ(found.name, name);
    EXPECT_EQ(found.command, command);
    answer = L"{99999999-1111-2222-3333-444455556666}";
    EXPECT_EQ(PlvUninstall::FindMsiUninstaller(L"C:\\x\\advertised.lnk").kind, PlvUninstall::KindNone);
    answer.clear();
    EXPECT_EQ(PlvUninstall::FindMsiUninstaller(L"C:\\x\\advertised.lnk").kind, PlvUninstall::KindNone);
    // Left behind, the key would remain in this user's list of installed programs.
    RegDeleteKeyW(HKEY_CURRENT_USER, keyPath.c_str());
}

} // namespace
