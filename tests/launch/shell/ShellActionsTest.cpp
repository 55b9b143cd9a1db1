/*
 * Runs the shell helpers against real files, links, processes and the clipboard, and compares
 * their results and error texts. Tests that need files or links use the ShellActions fixture,
 * which joins a COM apartment before each test and owns a temporary folder where its helpers put
 * their inputs. A started program is observed through a marker file that it writes, so those tests
 * wait for the file. The clipboard and the __COMPAT_LAYER variable outlive a single call, so tests
 * that use them first set the state they start from.
 */
#include "base/Sync.h"
#include "base/Text.h"
#include "launch/shell/Shell.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace {

class ShellActions : public testing::Test {
protected:
    void SetUp() override { com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override
    {
        // The apartment is left only if SetUp entered it; a CoUninitialize after a failed call
        // would undo someone else's initialisation.
        if (SUCCEEDED(com))
            CoUninitialize();
    }

    // Returns the link's full path, or an empty string when the link could not be written.
    std::wstring Link(const std::wstring& name, const std::wstring& target, const std::wstring& arguments = L"",
                      bool runAs = false, const std::wstring& workFolder = L"")
    {
        std::wstring path = temp.Path() + L"\\" + name;
        return PlvTestSupport::WriteShortcut(path, target, arguments, workFolder, runAs) ? path : std::wstring();
    }

    std::wstring Touch(const std::wstring& name)
    {
        std::wstring path = temp.Path() + L"\\" + name;
        // CREATE_ALWAYS empties a file that is already there. The handle shares nothing, so it is
        // closed at once to let the code under test open the file.
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        return path;
    }

    // A copy of a built test program with a manifest resource of the given text.
    std::wstring ExeWithManifest(const std::wstring& name, const std::string& manifest)
    {
        std::wstring path = temp.Path() + L"\\" + name;
        if (!CopyFileW(PlvTestSupport::BuiltProgram(L"plv_marker.exe").c_str(), path.c_str(), FALSE))
            return {};
        // FALSE keeps the resources the program already has, so only the manifest is added or
        // replaced.
        HANDLE update = BeginUpdateResourceW(path.c_str(), FALSE);
        if (!update)
            return {};
        // Resource type 24 is a manifest, and id 1 is the one Windows reads when it starts an
        // executable. The size leaves out the string's terminating zero.
        BOOL put = UpdateResourceW(update, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), const_cast<char*>(manifest.data()),
                                   static_cast<DWORD>(manifest.size()));
        // EndUpdateResourceW has to be called even after a failed put, because it also releases
        // the update handle; its second argument then discards the change. The file counts as good
        // only when both the put and the write succeeded.
        if (!EndUpdateResourceW(update, !put) || !put)
            return {};
        return path;
    }

    // Starts as a failure, so TearDown leaves COM alone unless SetUp really initialised it.
    HRESULT com = E_FAIL;
    PlvTestSupport::TempFolder temp;
};

// The level goes into the text as given, which lets a test vary its letter case.
std::string Manifest(const char* level)
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                       "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
                       "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>\r\n"
                       "<requestedExecutionLevel level=\"") +
           level + "\" uiAccess=\"false\"/>\r\n</requestedPrivileges></security></trustInfo></assembly>\r\n";
}

TEST_F(ShellActions, RunAsChoiceFollowsExtensionManifestAndLinkFlag)
{
    std::wstring plain = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    std::wstring admin = ExeWithManifest(L"admin.exe", Manifest("requireAdministrator"));
    std::wstring adminCase = ExeWithManifest(L"admincase.exe", Manifest("REQUIREADMINISTRATOR"));
    std::wstring invoker = ExeWithManifest(L"invoker.exe", Manifest("asInvoker"));
    ASSERT_FALSE(admin.empty());
    ASSERT_FALSE(adminCase.empty());
    ASSERT_FALSE(invoker.empty());
    std::wstring text = Touch(L"notes.txt");
    std::wstring batch = Touch(L"RUN.BAT");

    // The choice is what can be offered, not how the program starts by default. A program that
    // needs no administrator gives RunAsAdmin, one whose manifest demands it gives RunAsNormal,
    // and something that is not a program gives RunAsNone. A link is judged by its target:
    // plain.lnk answers as plain does, text.lnk as notes.txt does. The folder flag overrides the
    // path, so even plain gives RunAsNone with it.
    struct Case {
        std::wstring path;
        bool folder;
        int choice;
    } cases[] = {
        {plain, false, PlvShell::RunAsAdmin},
        {invoker, false, PlvShell::RunAsAdmin},
        {admin, false, PlvShell::RunAsNormal},
        {adminCase, false, PlvShell::RunAsNormal},
        {batch, false, PlvShell::RunAsAdmin},
        {text, false, PlvShell::RunAsNone},
        {plain, true, PlvShell::RunAsNone},
        {L"", false, PlvShell::RunAsNone},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", false, PlvShell::RunAsNone},
        {Link(L"plain.lnk", plain), false, PlvShell::RunAsAdmin},
        {Link(L"admin.LNK", admin), false, PlvShell::RunAsNormal},
        {Link(L"text.lnk", text), false, PlvShell::RunAsNone},
        // A manifest on a network share is never read.
        {L"\\\\server\\share\\admin.exe", false, PlvShell::RunAsAdmin},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlvShell::RunAsChoice(c.path, c.folder), c.choice) << testing::PrintToString(c.path);
    }
    // RequiresAdministrator answers from the manifest alone. The batch file gives false here
    // although RunAsChoice offers RunAsAdmin for it, because there the extension decides.
    EXPECT_TRUE(PlvShell::RequiresAdministrator(admin));
    EXPECT_FALSE(PlvShell::RequiresAdministrator(plain));
    EXPECT_FALSE(PlvShell::RequiresAdministrator(batch));
}

TEST_F(ShellActions, ALinkWithTheRunAsFlagOffersTheNormalUser)
{
    std::wstring plain = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    std::wstring flagged = Link(L"flagged.lnk", plain, L"", true);
    // The flag is read back first because a shell may drop it when saving. Without it the link is
    // like plain.lnk above, for which RunAsAdmin is the right answer.
    if (!PlvShell::ReadShortcut(flagged).runAsAdmin)
        GTEST_SKIP() << "this shell does not keep a link's run-as flag";
    EXPECT_EQ(PlvShell::RunAsChoice(flagged, false), PlvShell::RunAsNormal);
}

TEST_F(ShellActions, QuotedTargetAndTargetPresence)
{
    // The blank in the folder name is what makes the target need quotes.
    std::wstring spaced = temp.Path() + L"\\with blank";
    ASSERT_TRUE(CreateDirectoryW(spaced.c_str(), nullptr));
    std::wstring target = spaced + L"\\tool.exe";
    CloseHandle(CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::wstring toSpaced = Link(L"spaced.lnk", target);
    std::wstring plain = PlvTestSupport::BuiltProgram(L"plv_marker.exe");
    std::wstring toPlain = Link(L"plain.lnk", plain);
    // The link itself is valid and readable; only what it points to does not exist.
    std::wstring toMissing = Link(L"missing.lnk", L"C:\\plv-no-such-folder\\tool.exe");
    ASSERT_FALSE(toSpaced.empty() || toPlain.empty() || toMissing.empty());

    // QuotedTarget follows a link to its target and adds quotes only when the path holds a blank.
    // A path that is no link is treated the same way, as the two C: paths below show.
    EXPECT_EQ(PlvShell::QuotedTarget(toSpaced), L"\"" + target + L"\"");
    // A build folder with a blank in its path would rightly give quotes, so the unquoted case is
    // checked only where there is none.
    if (plain.find(L' ') == std::wstring::npos) {
        EXPECT_EQ(PlvShell::QuotedTarget(toPlain), plain);
    }
    EXPECT_EQ(PlvShell::QuotedTarget(L"C:\\a b\\c.txt"), L"\"C:\\a b\\c.txt\"");
    EXPECT_EQ(PlvShell::QuotedTarget(L"C:\\ab\\c.txt"), L"C:\\ab\\c.txt");

    EXPECT_TRUE(PlvShell::HasTargetFile(toSpaced));
    EXPECT_FALSE(PlvShell::HasTargetFile(toMissing));
    // The file exists but is not a link, and the answer is still false: the question is whether a
    // link's target is there.
    EXPECT_FALSE(PlvShell::HasTargetFile(target));
    // The two leading backslashes are enough for a true answer. A relative name and a bare drive
    // without a backslash both give false.
    EXPECT_TRUE(PlvShell::IsNetworkOrRemovable(L"\\\\server\\share\\x.exe"));
    EXPECT_FALSE(PlvShell::IsNetworkOrRemovable(L"C:\\x.exe"));
    EXPECT_FALSE(PlvShell::IsNetworkOrRemovable(L"x.exe"));
    EXPECT_FALSE(PlvShell::IsNetworkOrRemovable(L"C:"));
}

TEST(ShellPaths, ParentFolderOrAndJoinPath)
{
    // A path on a drive gives its parent, and for a file in the root that is "C:" without a
    // backslash. A bare name, a path with an empty parent, a "::{...}" name and an apps-folder
    // name have no usable parent, so folder and name are joined instead. An empty name adds no
    // backslash, and an empty folder gives an empty result whatever the name is.
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* result;
    } cases[] = {
        {L"C:\\Start\\Tools\\x.lnk", L"C:\\Root", L"Rel", L"C:\\Start\\Tools"},
        {L"C:\\x.lnk", L"C:\\Root", L"Rel", L"C:"},
        {L"x.lnk", L"C:\\Root", L"Rel", L"C:\\Root\\Rel"},
        {L"\\x.lnk", L"C:\\Root", L"Rel", L"C:\\Root\\Rel"},
        {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\x", L"C:\\Root", L"Rel", L"C:\\Root\\Rel"},
        {L"shell:AppsFolder\\A\\B!x", L"C:\\Root", L"Rel", L"C:\\Root\\Rel"},
        {L"", L"C:\\Root", L"", L"C:\\Root"},
        {L"", L"", L"Rel", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvShell::ParentFolderOr(c.path, c.folder, c.name), c.result) << testing::PrintToString(c.path);
    // JoinPath puts its own backslash in without looking at the end of the folder, so "C:\A\" and
    // "b" give two in a row. Callers should pass folders without a trailing one.
    EXPECT_EQ(PlvShell::JoinPath(L"C:\\A\\", L"b"), L"C:\\A\\\\b");
}

TEST(ShellErrors, TextOfAnErrorWithoutSystemTextIsItsUnsignedNumber)
{
    // Bit 29 marks a code as defined by an application, so Windows has no text for it. 0xE0001234
    // is 3758101044 unsigned; printed as a signed number it would be -536866252.
    EXPECT_EQ(PlvShell::ErrorText(0xE0001234u), L"error 3758101044");
    SetLastError(0xE0001234u);
    EXPECT_EQ(PlvShell::LastErrorText(), L"error 3758101044");
    // System messages end in a line break, which must be trimmed. The text depends on the display
    // language, so only its shape is checked.
    std::wstring known = PlvShell::ErrorText(ERROR_ACCESS_DENIED);
    EXPECT_FALSE(known.empty());
    EXPECT_NE(known.back(), L'\n');
    EXPECT_NE(known.back(), L' ');
}

TEST_F(ShellActions, NewFolderRefusesBadNamesAndTakenNames)
{
    const std::wstring rule = L"A folder name cannot be empty nor hold any of \\ / : * ? \" < > |.";
    // The outputs start with wrong values so that a call that forgets to set them is noticed.
    std::wstring made, error = L"old";
    bool denied = true;
    // The names "." and ".." hold no forbidden character, yet they are refused under the same rule
    // because they stand for folders that already exist.
    for (const wchar_t* name : {L"..", L".", L"a/b", L"a\\b", L"", L"x:y", L"a|b", L"q\""}) {
        EXPECT_FALSE(PlvShell::NewFolder(temp.Path(), name, made, error, &denied));
        EXPECT_EQ(error, rule) << testing::PrintToString(std::wstring(name));
        EXPECT_FALSE(denied);
        EXPECT_TRUE(made.empty());
    }
    Touch(L"taken");
    EXPECT_FALSE(PlvShell::NewFolder(temp.Path(), L"taken", made, error, &denied));
    EXPECT_EQ(error, L"\"taken\" is already there.");
    // An empty parent means that no Programs folder is known, which has a text of its own. The
    // denied flag is optional and left out here.
    EXPECT_FALSE(PlvShell::NewFolder(L"", L"x", made, error));
    EXPECT_EQ(error, L"Windows gave no Programs folder for this user.");

    // The folder and its missing parents are made.
    std::wstring deep = temp.Path() + L"\\one\\two";
    ASSERT_TRUE(PlvShell::NewFolder(deep, L"Tools", made, error, &denied));
    EXPECT_EQ(made, deep + L"\\Tools");
    EXPECT_TRUE(error.empty());
    EXPECT_NE(GetFileAttributesW(made.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

    // MakeFolders succeeds on a folder that is already there and leaves the error text alone,
    // while NewFolder clears it on success.
    error = L"kept";
    EXPECT_TRUE(PlvShell::MakeFolders(deep, error));
    EXPECT_EQ(error, L"kept");
}

TEST_F(ShellActions, NewShortcutNumbersTakenNamesAndNeverOverwrites)
{
    std::wstring target = Touch(L"x.txt");
    // This folder is not made here, so the first NewShortcut has to create it.
    std::wstring folder = temp.Path() + L"\\links";
    std::vector<std::wstring> made;
    for (int i = 0; i < 3; i++) {
        std::wstring path, error;
        bool denied = true;
        ASSERT_TRUE(PlvShell::NewShortcut(folder, target, path, error, &denied)) << PlvText::Utf8(error);
        EXPECT_TRUE(error.empty());
        EXPECT_FALSE(denied);
        made.push_back(path);
    }
    // The link takes the target's name without its extension, so x.txt gives x.lnk. Numbering
    // starts at 2, since the unnumbered link counts as the first.
    EXPECT_EQ(made, (std::vector<std::wstring>{folder + L"\\x.lnk", folder + L"\\x (2).lnk", folder + L"\\x (3).lnk"}));
    PlvShell::ShortcutInfo link = PlvShell::ReadShortcut(made[0]);
    ASSERT_TRUE(link.ok);
    EXPECT_EQ(_wcsicmp(link.target.c_str(), target.c_str()), 0);
    // The working folder is the one that holds the target.
    EXPECT_EQ(_wcsicmp(link.workFolder.c_str(), temp.Path().c_str()), 0);
    EXPECT_TRUE(link.arguments.empty());

    std::wstring path, error;
    // A leading dot does not start an extension, so ".profile" keeps its whole name, while "a.b.c"
    // loses only ".c". Neither target exists, which does not stop a link from being made.
    ASSERT_TRUE(PlvShell::NewShortcut(folder, temp.Path() + L"\\.profile", path, error));
    EXPECT_EQ(path, folder + L"\\.profile.lnk");
    ASSERT_TRUE(PlvShell::NewShortcut(folder, temp.Path() + L"\\a.b.c", path, error));
    EXPECT_EQ(path, folder + L"\\a.b.lnk");
    // For a target in the drive root the working folder is "C:" without a backslash, as with
    // ParentFolderOr.
    ASSERT_TRUE(PlvShell::NewShortcut(folder, L"C:\\plv-root-file.txt", path, error));
    EXPECT_EQ(PlvShell::ReadShortcut(path).workFolder, L"C:");

    EXPECT_FALSE(PlvShell::NewShortcut(folder, L"", path, error));
    EXPECT_EQ(error, L"No file was chosen.");
    EXPECT_FALSE(PlvShell::NewShortcut(L"", target, path, error));
    EXPECT_EQ(error, L"Windows gave no Programs folder for this user.");

    // Every name up to 999 taken: refused, and the last one is left as it was.
    std::wstring full = temp.Path() + L"\\full";
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr));
    CloseHandle(CreateFileW((full + L"\\y.lnk").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // With y.lnk and y (2).lnk to y (999).lnk all 999 allowed names are in use.
    for (int n = 2; n < 1000; n++) {
        std::wstring name = full + L"\\y (" + std::to_wstring(n) + L").lnk";
        CloseHandle(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    EXPECT_FALSE(PlvShell::NewShortcut(full, temp.Path() + L"\\y.txt", path, error));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(error, L"The shortcut \"" + full + L"\\y (999).lnk\" could not be saved.");
    // The placeholder was made empty, so any link data in it would show that it had been
    // overwritten.
    EXPECT_EQ(PlvTestSupport::ReadFileBytes(full + L"\\y (999).lnk"), "");
}

TEST(ProgramsFolders, OnlyTheRootsAndWhatLiesInsideThemPass)
{
    const std::wstring user = L"C:\\Users\\u\\Start Menu\\Programs";
    const std::wstring common = L"C:\\ProgramData\\Start Menu\\Programs";
    // The folder is normalised before it is compared: slashes turn into backslashes, a trailing
    // one goes, and "." and ".." are resolved. So Programs\Tools\..\Games passes as
    // Programs\Games, while Programs\.. ends up outside and fails. "Programs2" begins with the
    // root's text but is a sibling, so a match has to end at a backslash. Letter case is ignored
    // in the comparison and kept in the result.
    struct Case {
        std::wstring folder;
        bool inside;
        std::wstring normalised;
    } cases[] = {
        {user, true, user},
        {user + L"\\", true, user},
        {user + L"\\Tools", true, user + L"\\Tools"},
        {user + L"\\Tools\\..\\Games", true, user + L"\\Games"},
        {user + L"/Tools/Sub", true, user + L"\\Tools\\Sub"},
        {L"c:\\users\\U\\start menu\\programs\\x", true, L"c:\\users\\U\\start menu\\programs\\x"},
        {common + L"\\.\\Admin", true, common + L"\\Admin"},
        {user + L"\\..", false, L""},
        {user + L"\\..\\..\\Desktop", false, L""},
        {user + L"2", false, L""},
        {L"C:\\Windows", false, L""},
        {L"Programs\\x", false, L""},
        {L"", false, L""},
    };
    for (const Case& c : cases) {
        std::wstring normalised;
        EXPECT_EQ(PlvShell::ProgramsFolderFor(c.folder, user, common, normalised), c.inside)
            << testing::PrintToString(c.folder);
        if (c.inside) {
            EXPECT_EQ(normalised, c.normalised);
        }
    }
    std::wstring normalised;
    // An empty root must match nothing; treated as a plain prefix it would let every path through.
    EXPECT_FALSE(PlvShell::ProgramsFolderFor(user + L"\\x", L"", L"", normalised));
}

TEST_F(ShellActions, RunAsNormalUserSetsTheLayerForTheStartAndRestoresALongValueWhole)
{
    std::wstring marker = temp.Path() + L"\\marker.txt";
    std::wstring link = Link(L"marker.lnk", PlvTestSupport::BuiltProgram(L"plv_marker.exe"),
                             L"\"" + marker + L"\" from link", false, temp.Path());
    ASSERT_FALSE(link.empty());
    // The value has 606 characters, 6 from "Layer " and 600 from the filler, so a save into a
    // small fixed buffer would fail or cut it short.
    const std::wstring longValue = L"Layer " + std::wstring(600, L'x');
    ASSERT_TRUE(SetEnvironmentVariableW(L"__COMPAT_LAYER", longValue.c_str()));

    std::wstring error = L"old";
    ASSERT_TRUE(PlvShell::RunAs(nullptr, link, PlvShell::RunAsNormal, error)) << PlvText::Utf8(error);
    EXPECT_TRUE(error.empty());
    std::wstring after(1024, L'\0');
    // On success the returned length leaves out the terminating zero, so the resize cuts the
    // buffer to exactly the value. The 1024 characters leave room for all 606.
    after.resize(GetEnvironmentVariableW(L"__COMPAT_LAYER", after.data(), 1024));
    EXPECT_EQ(after, longValue);

    // RunAs can return before the started program has written anything, so the marker is polled
    // for up to ten seconds.
    ULONGLONG until = GetTickCount64() + 10000;
    while (!PlvTestSupport::FileExists(marker) && GetTickCount64() < until)
        Sleep(50);
    std::string text = PlvTestSupport::ReadFileBytes(marker);
    // The link's first argument is the marker path, so the program reports only the rest, "from
    // link". The second check shows that the program got the RunAsInvoker layer, although this
    // process already has its long value back.
    EXPECT_NE(text.find("args=from link\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("compat=RunAsInvoker\r\n"), std::string::npos) << text;

    // Absent before, absent after.
    ASSERT_TRUE(SetEnvironmentVariableW(L"__COMPAT_LAYER", nullptr));
    // The first start's marker has to go, or the wait below would end at once and prove nothing
    // about the second start.
    DeleteFileW(marker.c_str());
    ASSERT_TRUE(PlvShell::RunAs(nullptr, link, PlvShell::RunAsNormal, error));
    // A zero result alone does not say why the call failed, so the error code is checked too. It
    // is cleared first, so that an older not-found code cannot pass for this one.
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(L"__COMPAT_LAYER", nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
    until = GetTickCount64() + 10000;
    while (!PlvTestSupport::FileExists(marker) && GetTickCount64() < until)
        Sleep(50);
    EXPECT_TRUE(PlvTestSupport::FileExists(marker));
}

TEST_F(ShellActions, RunAsFailuresCarryTheirTexts)
{
    std::wstring missing = temp.Path() + L"\\gone.exe";
    std::wstring error;
    EXPECT_FALSE(PlvShell::RunAs(nullptr, missing, PlvShell::RunAsAdmin, error));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. What follows the colon is left open because it comes from the system.
    EXPECT_EQ(error.rfind(L"\"" + missing + L"\" could not be started as administrator: ", 0), 0u)
        << PlvText::Utf8(error);
    EXPECT_FALSE(PlvShell::RunAs(nullptr, missing, PlvShell::RunAsNormal, error));
    EXPECT_EQ(error.rfind(L"\"" + missing + L"\" could not be started as a normal user: ", 0), 0u)
        << PlvText::Utf8(error);
    error = L"old";
    // A choice of 3 is refused without any text, and the old text is cleared so that a caller does
    // not show a stale one.
    EXPECT_FALSE(PlvShell::RunAs(nullptr, missing, 3, error));
    EXPECT_TRUE(error.empty());
}

TEST(Clipboard, AnEmptyTextIsOneTerminatingZero)
{
    ASSERT_TRUE(PlvShell::CopyToClipboard(nullptr, L""));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(data, nullptr);
    // GlobalSize may report more than was asked for, so only the lower bound is checked.
    EXPECT_EQ(GlobalSize(data) >= sizeof(wchar_t), true);
    const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], L'\0');
    // The memory belongs to the clipboard: it is unlocked but not freed, and this must happen
    // before the clipboard is closed.
    GlobalUnlock(data);
    CloseClipboard();

    ASSERT_TRUE(PlvShell::CopyToClipboard(nullptr, L"\"C:\\a b\\c.exe\""));
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)))),
              L"\"C:\\a b\\c.exe\"");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    CloseClipboard();
}

// The text on the clipboard now, or "(closed)" when it cannot be opened.
std::wstring ClipboardNow()
{
    std::wstring text;
    return PlvTestSupport::ReadClipboardText(text) ? text : L"(closed)";
}

// Another program that has the clipboard open for a moment (as one reading what was just copied does)
// does not make a copy fail; one that keeps it open does, and what it holds stays.
TEST(Clipboard, ACopyWaitsForAMomentsHolderButNotForOneThatKeepsIt)
{
    ASSERT_TRUE(PlvShell::CopyToClipboard(nullptr, L"before"));
    // The order matters. The first round must leave "after a moment" on the clipboard, and the
    // second expects that same text to survive the refused copy.
    for (const bool keeps : {false, true}) {
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // The holder opens the clipboard for a window of its own, as another program does.
        PlvSync::Thread holder([&] {
            // A window belongs to the thread that creates it and can be destroyed only there, so
            // the holder does both itself.
            HWND window = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                          nullptr);
            const bool open = window && OpenClipboard(window);
            // The event is set even when opening failed, so the main thread does not sit out its
            // full wait; the openHere check then reports the failure.
            SetEvent(opened);
            if (open) {
                // The short holder lets go after 60 milliseconds by itself, so CopyToClipboard has
                // to keep trying at least that long. The other one waits until the copy has given
                // its answer.
                WaitForSingleObject(release, keeps ? INFINITE : 60);
                CloseClipboard();
            }
            if (window)
                DestroyWindow(window);
        });
        const bool holderOpened = WaitForSingleObject(opened, 10000) == WAIT_OBJECT_0;
        if (!holderOpened)
            SetEvent(release); // else a holder that opens it late keeps it for ever, and the case waits for the holder
        ASSERT_TRUE(holderOpened);
        // OpenClipboard fails while another window has the clipboard open, which proves that the
        // holder really stands in the way.
        const BOOL openHere = OpenClipboard(nullptr);
        if (openHere)
            CloseClipboard();
        EXPECT_FALSE(openHere) << "the holder has the clipboard open";
        const bool copied = PlvShell::CopyToClipboard(nullptr, keeps ? L"kept out" : L"after a moment");
        // This has to come before the join, because the keeping holder waits for the event without
        // a time limit.
        SetEvent(release);
        holder.join();
        CloseHandle(opened);
        CloseHandle(release);
        EXPECT_EQ(copied, !keeps) << (keeps ? "kept open" : "open a moment");
        EXPECT_EQ(ClipboardNow(), L"after a moment") << (keeps ? "kept open" : "open a moment");
    }
}

} // namespace
