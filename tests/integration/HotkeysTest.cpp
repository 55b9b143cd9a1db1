// Keyboard shortcuts in the menu process: registration with Windows, the host's list of forced
// shortcuts, the starts, and the shortcut dialog's flow driven through a scripted dialog seam.
#include "integration/Hotkeys.h"

#include "base/FileReads.h"
#include "launch/shell/Apps.h"
#include "programs/Defaults.h"
#include "programs/items/ListItem.h"
#include "tests/integration/SetupFixture.h"

#include "HeldReads.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace {

const std::wstring PathA = L"C:\\Apps\\Alpha.lnk";
const std::wstring PathB = L"C:\\Apps\\Beta.lnk";
const std::wstring PathC = L"C:\\Apps\\Gamma.lnk";
constexpr uint16_t CtrlAlt = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8;

struct Sent {
    uint32_t code, value, value2;
    bool operator==(const Sent& o) const { return code == o.code && value == o.value && value2 == o.value2; }
};

class HotkeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        PlvSetupFixture::MakeUserDesktopPlain();
        PlvHotkeys::HostLink link;
        link.isConnected = [this] { return connected; };
        link.send = [this](uint32_t code, uint32_t value, uint32_t value2) { sent.push_back({code, value, value2}); };
        link.start = [this](const std::wstring& path) { started.push_back(path); };
        PlvHotkeys::SetHostLinkForTests(link);
    }
    void TearDown() override
    {
        PlvHotkeys::DestroyHotkeyWindow();
        PlvHotkeys::SetHostLinkForTests({});
        PlvHotkeys::SetStoreGateForTests({});
        for (int id : held)
            UnregisterHotKey(nullptr, id);
        PlvTestSupport::ResetProgramKey();
    }
    // Keys held by this thread, as another program would hold them.
    void Hold(int id, uint16_t code)
    {
        ASSERT_TRUE(RegisterHotKey(nullptr, id, PlvHotkeys::ToModifiers(code), PlvHotkeys::KeyOf(code)));
        held.push_back(id);
    }
    static DWORD Stored(const std::wstring& path)
    {
        DWORD value = 0;
        DWORD size = sizeof value;
        if (RegGetValueW(HKEY_CURRENT_USER, PlvHotkeys::HotkeysKey, path.c_str(), RRF_RT_REG_DWORD, nullptr, &value,
                         &size) != ERROR_SUCCESS)
            return 0;
        return value;
    }
    bool connected = true;
    std::vector<Sent> sent;
    std::vector<std::wstring> started;
    std::vector<int> held;
};

TEST_F(HotkeysTest, RegistersWhatWindowsGivesAndHandsTheRefusedForcedToTheHost)
{
    Hold(1, CtrlAlt | 'J');
    ASSERT_TRUE(PlvHotkeys::Store(PathA, CtrlAlt | 'K', false));
    ASSERT_TRUE(PlvHotkeys::Store(PathB, CtrlAlt | 'J', true));  // refused by Windows: the host holds it
    ASSERT_TRUE(PlvHotkeys::Store(PathC, CtrlAlt | 'L', true));  // accepted: an ordinary hot key
    PlvHotkeys::CreateHotkeyWindow();
    ASSERT_NE(PlvHotkeys::Window(), nullptr);
    const std::vector<PlvHotkeys::Entry> list = PlvHotkeys::CurrentList();
    ASSERT_EQ(list.size(), 3u);
    size_t indexB = 0;
    for (size_t i = 0; i < list.size(); i++) {
        EXPECT_EQ(PlvHotkeys::IsRegistered(i), list[i].name != PathB) << PlvTestSupport::Printable(list[i].name);
        if (list[i].name == PathB)
            indexB = i;
    }
    EXPECT_EQ(sent, (std::vector<Sent>{{5, 0, 0}, {6, 0, CtrlAlt | 'J'}}));

    PlvHotkeys::RunForcedShortcut(CtrlAlt | 'L'); // registered with Windows: not the host's
    EXPECT_TRUE(started.empty());
    PlvHotkeys::RunForcedShortcut(0x10000 | CtrlAlt | 'J');
    EXPECT_EQ(started, std::vector<std::wstring>{PathB});

    // WM_HOTKEY starts the entry of its id; ids outside the list do nothing.
    started.clear();
    HWND window = PlvHotkeys::Window();
    const size_t other = indexB == 0 ? 1 : 0;
    SendMessageW(window, WM_HOTKEY, PlvHotkeys::FirstHotkeyId - 1, 0);
    SendMessageW(window, WM_HOTKEY, PlvHotkeys::FirstHotkeyId + 3, 0);
    SendMessageW(window, WM_HOTKEY, PlvHotkeys::FirstHotkeyId + other, 0);
    EXPECT_EQ(started, std::vector<std::wstring>{list[other].name});

    // The other program lets go: the same list retries, and the host's list is sent without it.
    sent.clear();
    UnregisterHotKey(nullptr, 1);
    held.clear();
    PlvHotkeys::RegisterAll();
    EXPECT_TRUE(PlvHotkeys::IsRegistered(indexB));
    EXPECT_EQ(sent, (std::vector<Sent>{{5, 0, 0}}));
    // Nothing new: nothing sent.
    sent.clear();
    PlvHotkeys::RegisterAll();
    EXPECT_TRUE(sent.empty());

    // A closed pipe gets nothing.
    connected = false;
    ASSERT_TRUE(PlvHotkeys::Store(PathA, 0, false));
    PlvHotkeys::RegisterAll();
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(PlvHotkeys::CurrentList().size(), 2u);
}

// One scripted run of the dialog flow: the keys dialog's answers in order, the boxes' answers in
// order; what was shown is kept.
struct Script {
    std::deque<std::pair<int, uint16_t>> keys;
    std::deque<int> boxes;
    int takenAnswer = 2;
    std::vector<uint16_t> keysShown;  // the initial code of each keys dialog
    std::vector<std::wstring> boxTexts;
    std::vector<std::wstring> takenTexts;
    std::vector<bool> forceAllowed;
    std::vector<std::wstring> notes;
    bool connected = true;

    PlvHotkeys::EditUi Ui()
    {
        PlvHotkeys::EditUi ui;
        ui.keys = [this](const std::wstring&, uint16_t initial, uint16_t& chosen) {
            keysShown.push_back(initial);
            if (keys.empty())
                return 0;
            auto [answer, code] = keys.front();
            keys.pop_front();
            chosen = code;
            return answer;
        };
        ui.taken = [this](const std::wstring& text, bool allowed, const std::wstring& note) {
            takenTexts.push_back(text);
            forceAllowed.push_back(allowed);
            notes.push_back(note);
            return takenAnswer;
        };
        ui.box = [this](const std::wstring& text, UINT) {
            boxTexts.push_back(text);
            if (boxes.empty())
                return IDOK;
            int answer = boxes.front();
            boxes.pop_front();
            return answer;
        };
        ui.tryKeys = PlvHotkeys::TryKeys;
        ui.hostConnected = [this] { return connected; };
        ui.displayName = [](const std::wstring& path) { return path == PathB ? L"Beta" : L"Other"; };
        return ui;
    }
};

TEST_F(HotkeysTest, UnchangedOwnShortcutIsSavedWithoutTheTakenDialog)
{
    ASSERT_TRUE(PlvHotkeys::Store(PathA, CtrlAlt | 'K', false));
    PlvHotkeys::CreateHotkeyWindow();
    Script script;
    script.keys = {{1, CtrlAlt | 'K'}};
    PlvHotkeys::EditShortcutWith(PathA, L"Alpha", script.Ui());
    EXPECT_EQ(script.keysShown, std::vector<uint16_t>{CtrlAlt | 'K'});
    EXPECT_TRUE(script.takenTexts.empty());
    EXPECT_TRUE(script.boxTexts.empty());
    EXPECT_EQ(Stored(PathA), static_cast<DWORD>(CtrlAlt | 'K'));

    // Clear removes it; keys without Ctrl or Alt show the keys dialog again.
    script = Script();
    script.keys = {{1, 'K'}, {2, 0}};
    PlvHotkeys::EditShortcutWith(PathA, L"Alpha", script.Ui());
    EXPECT_EQ(script.keysShown, (std::vector<uint16_t>{CtrlAlt | 'K', 'K'}));
    EXPECT_EQ(Stored(PathA), 0u);
    EXPECT_TRUE(PlvHotkeys::CurrentList().empty());
}

TEST_F(HotkeysTest, AnotherProgramsKeysAreMovedOnlyWhenBothWritesSucceed)
{
    const uint16_t keys = CtrlAlt | 'K';
    struct Case {
        const char* what;
        int refusedWrite; // 0 none, 1 this program's value, 2 the delete of the other's
        bool otherForced;
    };
    const Case cases[] = {{"moved", 0, false}, {"moved forced", 0, true}, {"own write refused", 1, false},
                          {"delete refused", 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlvTestSupport::ResetProgramKey();
        ASSERT_TRUE(PlvHotkeys::Store(PathA, CtrlAlt | 'M', false));
        ASSERT_TRUE(PlvHotkeys::Store(PathB, keys, c.otherForced));
        int writes = 0;
        PlvHotkeys::SetStoreGateForTests([&](const std::wstring&, uint16_t) { return ++writes != c.refusedWrite; });
        Script script;
        script.keys = {{1, keys}};
        script.boxes = {IDYES};
        PlvHotkeys::EditShortcutWith(PathA, L"Alpha", script.Ui());
        PlvHotkeys::SetStoreGateForTests({});
        ASSERT_FALSE(script.boxTexts.empty());
        EXPECT_NE(script.boxTexts[0].find(L"already starts \"Beta\".\n\nGive it to \"Alpha\" instead?"),
                  std::wstring::npos)
            << PlvTestSupport::Printable(script.boxTexts[0]);
        const DWORD forcedBit = c.otherForced ? PlvHotkeys::ForcedBit : 0;
        if (c.refusedWrite == 0) {
            EXPECT_EQ(script.boxTexts.size(), 1u);
            EXPECT_EQ(Stored(PathA), forcedBit | keys);
            EXPECT_EQ(Stored(PathB), 0u);
        } else {
            // Both keep what they had, and the warning is true.
            ASSERT_EQ(script.boxTexts.size(), 2u);
            EXPECT_EQ(script.boxTexts[1], L"The shortcut could not be saved in the registry; nothing was changed.");
            EXPECT_EQ(Stored(PathA), static_cast<DWORD>(CtrlAlt | 'M'));
            EXPECT_EQ(Stored(PathB), forcedBit | keys);
        }
    }

    // No: back to the keys dialog with the chosen keys; nothing changes.
    PlvTestSupport::ResetProgramKey();
    ASSERT_TRUE(PlvHotkeys::Store(PathB, keys, false));
    Script script;
    script.keys = {{1, keys}};
    script.boxes = {IDNO};
    PlvHotkeys::EditShortcutWith(PathA, L"Alpha", script.Ui());
    EXPECT_EQ(script.keysShown, (std::vector<uint16_t>{0, keys}));
    EXPECT_EQ(Stored(PathA), 0u);
    EXPECT_EQ(Stored(PathB), static_cast<DWORD>(keys));
}

TEST_F(HotkeysTest, TakenKeysOfferForceTakeOnlyWhereItCanWork)
{
    PlvHotkeys::CreateHotkeyWindow();
    const uint16_t ctrlEsc = (HOTKEYF_CONTROL << 8) | VK_ESCAPE;
    const uint16_t altF4 = (HOTKEYF_ALT << 8) | VK_F4;
    // Wine hands the keys to anyone: they are held here first, as Windows holds them.
    Hold(2, ctrlEsc);
    Hold(3, altF4);
    const std::wstring note = L"Force Take works only while TAVIK Start Menu replaces the Windows Start menu.";
    struct Case {
        const char* what;
        uint16_t keys;
        bool connected;
        bool allowed;
        const wchar_t* note;
    };
    const Case cases[] = {
        {"ctrl+esc", ctrlEsc, true, false, L""},
        {"ctrl+esc, pipe closed", ctrlEsc, false, false, L""},
        {"alt+f4", altF4, true, true, L""},
        {"alt+f4, pipe closed", altF4, false, false, note.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script script;
        script.connected = c.connected;
        script.keys = {{1, c.keys}};
        PlvHotkeys::EditShortcutWith(PathA, L"Alpha", script.Ui());
        ASSERT_EQ(script.takenTexts.size(), 1u);
        EXPECT_EQ(script.forceAllowed[0], c.allowed);
        EXPECT_EQ(script.notes[0], c.note);
        EXPECT_EQ(Stored(PathA), 0u); // cancelled
    }

    // Force Take, confirmed: stored forced.
    Script script;
    script.keys = {{1, altF4}};
    script.takenAnswer = 1;
    script.boxes = {IDYES};
    PlvHotkeys::EditShortcutWith(PathA, L"Alpha", script.Ui());
    ASSERT_EQ(script.boxTexts.size(), 1u);
    EXPECT_NE(script.boxTexts[0].find(L"Force Take?"), std::wstring::npos);
    EXPECT_EQ(Stored(PathA), PlvHotkeys::ForcedBit | altF4);
}

// A shortcut of the user's with its own keys, as Explorer writes it.
bool WriteKeyedShortcut(const std::wstring& path, const std::wstring& target, WORD keys)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))))
        return false;
    IPersistFile* file = nullptr;
    const bool saved = SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(link->SetHotkey(keys)) &&
                       SUCCEEDED(link->QueryInterface(IID_PPV_ARGS(&file))) && SUCCEEDED(file->Save(path.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return saved;
}

// The item menu's and the taken keys' looks at the user's shortcuts go through the bounded reader, as
// they are made on the UI thread: a shortcut whose bytes never come is given up in its time (its app
// ids, its uninstaller question, the scan for shortcuts with the same keys, which says it is incomplete
// and still names the shortcut that holds the keys), and a look at it once given up waits no more.
TEST_F(HotkeysTest, TheUiThreadsLooksAtAShortcutThatDoesNotAnswerAreGivenUpInTime)
{
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    PWSTR start = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_StartMenu, 0, nullptr, &start)));
    const std::wstring folder = std::wstring(start) + L"\\PlvFx Held Keys";
    CoTaskMemFree(start);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring target = L"C:\\windows\\system32\\notepad.exe";
    const std::wstring held = folder + L"\\Held.lnk", keyed = folder + L"\\Keyed.lnk";
    const uint16_t keys = CtrlAlt | 'J';
    ASSERT_TRUE(WriteKeyedShortcut(held, target, keys));
    ASSERT_TRUE(WriteKeyedShortcut(keyed, target, keys));
    {
        PlvTestSupport::HeldReads hold(L"Held.lnk");
        ASSERT_TRUE(hold.Ready());
        const ULONGLONG begin = GetTickCount64();
        EXPECT_TRUE(PlvApps::AppUserModelIds(held).empty());
        // The read is held as long as the hold lasts: one not given up would never end; twice the limit
        // leaves a busy machine its turns.
        EXPECT_LT(GetTickCount64() - begin, 2 * PlvFileReads::ReadLimitMs);
        EXPECT_TRUE(PlvFileReads::IsGivenUp(held));

        ListItem item;
        item.name = L"Held";
        item.path = held;
        EXPECT_FALSE(PlvDefaults::IsUninstaller(item));
        const PlvHotkeys::Conflict conflict = PlvHotkeys::FindConflicts(keys, ERROR_HOTKEY_ALREADY_REGISTERED);
        EXPECT_TRUE(conflict.incomplete);
        EXPECT_EQ(conflict.files, std::vector<std::wstring>{keyed});
        EXPECT_EQ(hold.Count(), 1) << "a given-up shortcut was read again";
    }
    // Answering, both shortcuts hold the keys.
    const PlvHotkeys::Conflict conflict = PlvHotkeys::FindConflicts(keys, ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_FALSE(conflict.incomplete);
    std::vector<std::wstring> files = conflict.files;
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::wstring>{held, keyed}));
    DeleteFileW(held.c_str());
    DeleteFileW(keyed.c_str());
    RemoveDirectoryW(folder.c_str());
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace
