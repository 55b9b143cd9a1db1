// -test hotkey: the text of keys, saving shortcuts as the dialog would, and what holds keys that
// Windows refuses.
#include "tests/integration/SetupFixture.h"

#include "integration/Hotkeys.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;

namespace {

// Holds one DWORD per shortcut, named by the shortcut's path. The low byte is the virtual key, the
// next byte the HOTKEYF flags (Shift 1, Ctrl 2, Alt 4, extended 8), and bit 16 marks keys taken by
// force.
const wchar_t HotkeysKey[] = L"Software\\TAVIK\\Pilvandor\\Hotkeys";
const std::wstring PathA = L"C:\\Apps\\Alpha.lnk";
const std::wstring PathB = L"C:\\Apps\\Beta.lnk";

class HotkeyCommands : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
};

// Reads the registry directly, so the tests check what was saved and not only what the command
// prints. A missing value and one of another type both give false.
bool StoredValue(const std::wstring& name, DWORD& value)
{
    DWORD size = sizeof value;
    return RegGetValueW(HKEY_CURRENT_USER, HotkeysKey, name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) ==
           ERROR_SUCCESS;
}

// Writes past the command, to plant values that it would refuse to save itself. RegSetKeyValueW
// creates the key if the reset removed it.
void PutValue(const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, HotkeysKey, name.c_str(), type, data, size), ERROR_SUCCESS);
}

TEST_F(HotkeyCommands, TextOfKeys)
{
    struct Case {
        const wchar_t* keys;
        const char* line;
        DWORD exit;
    };
    // The number is flags * 256 + key: Ctrl+Alt is 6 and N is 78, so 6 * 256 + 78 = 1614; Alt+7 is
    // 4 * 256 + 55 = 1079. Keys that can be read but lack Ctrl and Alt, as Shift+N does, give
    // valid=0 and still exit 0. Only text that gives no keys exits with 1.
    const Case cases[] = {
        {L"ctrl+alt+n", "keys=1614 text=Ctrl+Alt+N valid=1", 0},
        {L"CTRL+Alt+F5", "keys=1652 text=Ctrl+Alt+F5 valid=1", 0},
        {L"shift+n", "keys=334 text=Shift+N valid=0", 0},
        {L"n", "keys=78 text=N valid=0", 0},
        {L"alt+7", "keys=1079 text=Alt+7 valid=1", 0},
        {L"ctrl+", "keys=0 text= valid=0", 1},
        {L"ctrl+f25", "keys=0 text= valid=0", 1},
        {L"win+n", "keys=0 text= valid=0", 1},
        {L"ctrl++n", "keys=0 text= valid=0", 1},
        // The keys Windows keeps for itself are no shortcut keys (only "taken" asks about them).
        {L"ctrl+esc", "keys=0 text= valid=0", 1},
        {L"ctrl+alt+delete", "keys=0 text= valid=0", 1},
        {L"alt+space", "keys=0 text= valid=0", 1},
        {L"ctrl+tab", "keys=0 text= valid=0", 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = RunTest(std::wstring(L"hotkey text ") + c.keys, c.exit);
        EXPECT_EQ(lines, std::vector<std::string>{c.line}) << Printable(c.keys);
    }
}

TEST_F(HotkeyCommands, SetRefusesInvalidAndHeldKeysForceTakesThem)
{
    std::vector<std::string> lines = RunTest(L"hotkey set " + PathA + L" ctrl+alt+k", 0);
    DWORD value = 0;
    ASSERT_TRUE(StoredValue(PathA, value));
    // 0x064B is 1611: Ctrl+Alt in the high byte, K (0x4B) in the low one, and no forced bit.
    EXPECT_EQ(value, 0x0000064Bu);
    EXPECT_EQ(lines, (std::vector<std::string>{"hotkey 0 keys=1611 text=Ctrl+Alt+K forced=0 path=C:\\Apps\\Alpha.lnk",
                                               "hotkeys=1", "result=ok"}));

    lines = RunTest(L"hotkey set " + PathB + L" shift+n", 1);
    EXPECT_EQ(lines.front(), "refused=invalid keys");
    EXPECT_EQ(lines.back(), "result=refused");
    // A refusal still prints the list, which holds only the first shortcut.
    EXPECT_TRUE(HasLine(lines, "hotkeys=1")) << Joined(lines);

    // The same keys for another path, told apart from the holder's own path in another case.
    lines = RunTest(L"hotkey set " + PathB + L" Ctrl+Alt+K", 1);
    EXPECT_EQ(lines.front(), "refused=held by C:\\Apps\\Alpha.lnk");
    EXPECT_FALSE(StoredValue(PathB, value));
    // A path in other letters is the same holder, as registry value names ignore case, so saving
    // its own keys again succeeds.
    RunTest(L"hotkey set c:\\apps\\ALPHA.lnk ctrl+alt+k", 0);

    // Force lets two paths hold the same keys. Beta gets 0x00010000 | 0x064B, and Alpha keeps its
    // value.
    lines = RunTest(L"hotkey force " + PathB + L" ctrl+alt+k", 0);
    ASSERT_TRUE(StoredValue(PathB, value));
    EXPECT_EQ(value, 0x0001064Bu);
    EXPECT_TRUE(HasLine(lines, "hotkey 1 keys=1611 text=Ctrl+Alt+K forced=1 path=C:\\Apps\\Beta.lnk")) << Joined(lines);
    // Force overrides another holder but not the rules for valid keys: Shift+K has neither Ctrl
    // nor Alt.
    RunTest(L"hotkey force " + PathB + L" shift+k", 1);
    for (const wchar_t* reserved : {L" ctrl+alt+space", L" ctrl+esc"}) {
        EXPECT_EQ(RunTest(L"hotkey set " + PathA + reserved, 1).front(), "refused=invalid keys");
        EXPECT_EQ(RunTest(L"hotkey force " + PathA + reserved, 1).back(), "result=refused");
    }
    ASSERT_TRUE(StoredValue(PathA, value));
    EXPECT_EQ(value, 0x0000064Bu) << "the refused keys changed nothing";

    lines = RunTest(L"hotkey clear " + PathA, 0);
    EXPECT_FALSE(StoredValue(PathA, value));
    // The one left is Beta: clearing goes by path and not by keys, which both had in common.
    EXPECT_TRUE(HasLine(lines, "hotkeys=1")) << Joined(lines);
    RunTest(L"hotkey clear " + PathA, 0); // an absent value counts as cleared
}

// Three values are planted: one of the wrong type, one with flags but no key, and one good. Only
// the good one is listed, and it is counted from 0 as if the others were absent.
TEST_F(HotkeyCommands, ListingLeavesOutValuesThatAreNoShortcut)
{
    const wchar_t text[] = L"1611";
    PutValue(L"C:\\text.lnk", REG_SZ, text, sizeof text);
    // Ctrl+Alt with a low byte of 0, so there is no key to press.
    const DWORD noKey = 0x0600;
    PutValue(L"C:\\nokey.lnk", REG_DWORD, &noKey, sizeof noKey);
    // The forced bit plus 0x064E, which is why the line shows keys=1614 and forced=1.
    const DWORD good = 0x0001064E;
    PutValue(L"C:\\good.lnk", REG_DWORD, &good, sizeof good);
    const std::vector<std::string> lines = RunTest(L"hotkey", 0);
    EXPECT_EQ(lines, (std::vector<std::string>{"hotkey 0 keys=1614 text=Ctrl+Alt+N forced=1 path=C:\\good.lnk",
                                               "hotkeys=1", "result=ok"}));
    // A missing path and an unknown word are wrong usage, with 2, unlike refused keys, which give
    // 1.
    RunTest(L"hotkey set", 2);
    RunTest(L"hotkey bogus x", 2);
}

TEST_F(HotkeyCommands, TakenNamesWindowsOwnUse)
{
    PlvSetupFixture::MakeUserDesktopPlain();
    struct Case {
        const wchar_t* keys;
        const char* windows;
        int cannotTake;
    };
    const Case cases[] = {
        {L"ctrl+esc", "windows=the Start menu protected=1", 1},
        {L"alt+f4", "windows=closing a window protected=0", 0},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines = RunTest(std::wstring(L"hotkey taken ") + c.keys, 0);
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.front().find(c.windows), std::string::npos) << Joined(lines);
        const std::string& box = lines.back();
        ASSERT_EQ(box.rfind("box=", 0), 0u) << box;
        const std::string end = "These keys cannot be taken.";
        // The closing sentence must be there exactly when the keys are protected. The size is
        // compared first, because the subtraction would wrap on a shorter text.
        EXPECT_EQ(box.size() >= end.size() && box.compare(box.size() - end.size(), end.size(), end) == 0,
                  c.cannotTake == 1)
            << box;
    }
}

// Shortcut files under the user's Start menu that carry keys of their own.
class TakenFiles : public HotkeyCommands {
protected:
    // The base resets the program key first. A folder left by an earlier run is removed, as
    // CreateDirectoryW fails on one that exists. COM comes last and is needed to write the
    // shortcuts.
    void SetUp() override
    {
        HotkeyCommands::SetUp();
        PlvSetupFixture::MakeUserDesktopPlain();
        root_ = PlvSetup::KnownFolderPath(FOLDERID_StartMenu) + L"\\PlvHotkeyFx";
        PlvFixture::RemoveTree(root_);
        ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
        com_ = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    }
    // Undoes SetUp in reverse order, and runs even when an ASSERT in SetUp has failed.
    void TearDown() override
    {
        PlvFixture::RemoveTree(root_);
        if (SUCCEEDED(com_))
            CoUninitialize();
        HotkeyCommands::TearDown();
    }
    // A shortcut whose header carries the hot key (offset 64 of the file).
    void Link(const std::wstring& path, WORD hotkey)
    {
        ASSERT_TRUE(WriteShortcut(path, L"C:\\windows\\notepad.exe"));
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        // The shortcut is written first and then patched in place. The two bytes at offset 64 are
        // the key and the HOTKEYF flags, the same layout as the low word of a stored value, so
        // 0x064B can be written as it is.
        SetFilePointer(file, 64, nullptr, FILE_BEGIN);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, &hotkey, sizeof hotkey, &written, nullptr));
        CloseHandle(file);
    }
    // Returns a folder at the given level, where level 1 is root_ itself: Nested(12) adds d1 to
    // d11. A later Nested(13) walks the same chain, where creating existing folders fails without
    // harm, and adds d12.
    std::wstring Nested(int depth)
    {
        std::wstring folder = root_;
        for (int i = 1; i < depth; i++) {
            folder += L"\\d" + std::to_wstring(i);
            CreateDirectoryW(folder.c_str(), nullptr);
        }
        return folder;
    }
    std::wstring root_;
    // Starts as a failure, so TearDown does not call CoUninitialize when SetUp stopped before COM
    // was started.
    HRESULT com_ = E_FAIL;
};

TEST_F(TakenFiles, ListsFiveAndCountsTheRest)
{
    const WORD ctrlAltK = 0x064B;
    for (int i = 1; i <= 5; i++)
        Link(root_ + L"\\k" + std::to_wstring(i) + L".lnk", ctrlAltK);
    // The extended-key flag only names the key: it still matches.
    Link(root_ + L"\\ext.lnk", ctrlAltK | (HOTKEYF_EXT << 8));
    // Two files that must not match: another key (0x4C is L), and the same key with Shift added,
    // which makes 0x074B.
    Link(root_ + L"\\other.lnk", 0x064C);
    Link(root_ + L"\\shifted.lnk", ctrlAltK | (HOTKEYF_SHIFT << 8));
    const std::vector<std::string> lines = RunTest(L"hotkey taken ctrl+alt+k", 0);
    int files = 0;
    for (const std::string& line : lines)
        files += line.rfind("file=", 0) == 0 ? 1 : 0;
    // Five plain files and the one with the extended flag make six; the command prints each of
    // them, while the box below stops at five.
    EXPECT_EQ(files, 6) << Joined(lines);
    EXPECT_NE(lines.front().find(" files=6 "), std::string::npos) << lines.front();
    // The box's text is longer than a line of the command: it is read in-process.
    const PlvHotkeys::Conflict conflict = PlvHotkeys::FindConflicts(0x064B, ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_EQ(conflict.files.size(), 6u);
    const std::wstring box = PlvHotkeys::ConflictText(0x064B, conflict);
    // Six files less the five listed leave one.
    EXPECT_NE(box.find(L"\n    ... and 1 more"), std::wstring::npos) << Printable(box);
    size_t listed = 0;
    // Each listed path contains the folder's name once, so counting the name counts the files
    // shown.
    for (size_t at = box.find(L"PlvHotkeyFx\\"); at != std::wstring::npos; at = box.find(L"PlvHotkeyFx\\", at + 1))
        listed++;
    EXPECT_EQ(listed, 5u) << Printable(box);
    // With files found, the box must not also say that the holder is unknown.
    EXPECT_EQ(box.find(L"could not find out"), std::wstring::npos) << Printable(box);
}

TEST_F(TakenFiles, LooksTwelveFoldersDownAndNoFurther)
{
    // The Start menu is the scan's root; its sub folder here is the first level.
    const std::wstring deepest = Nested(12);
    Link(deepest + L"\\deep12.lnk", 0x064B);
    const std::wstring tooDeep = Nested(13);
    Link(tooDeep + L"\\deep13.lnk", 0x064B);
    const std::vector<std::string> lines = RunTest(L"hotkey taken ctrl+alt+k", 0);
    EXPECT_TRUE(HasLine(lines, "file=" + Printable(deepest + L"\\deep12.lnk"))) << Joined(lines);
    EXPECT_FALSE(HasLine(lines, "file=" + Printable(tooDeep + L"\\deep13.lnk"))) << Joined(lines);
}

} // namespace
