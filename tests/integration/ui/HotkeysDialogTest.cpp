// The two shortcut dialogs as real windows: the keys dialog hands back what the hot-key control
// holds, and the taken dialog disables Force Take where it cannot work.
#include "base/App.h"
#include "base/Sync.h"
#include "integration/HookPipe.h"
#include "integration/Hotkeys.h"

#include "Support.h"
#include "tests/app/MainWindowSupport.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace {

// Runs act on the dialog titled "Keyboard Shortcut in PLV" from a thread of its own, once it shows.
class DialogDriver {
public:
    // The search runs for about 8 seconds, 400 tries 20 ms apart. If no dialog shows, the thread
    // ends without calling act and Found stays false, so the join in the destructor still returns.
    explicit DialogDriver(std::function<void(HWND)> act)
    {
        thread_ = PlvSync::Thread([this, act] {
            for (int i = 0; i < 400; i++) {
                HWND dialog = FindWindowW(L"#32770", L"Keyboard Shortcut in PLV");
                // FindWindowW also finds hidden windows, so a dialog still being set up is passed
                // over until it shows.
                if (dialog && IsWindowVisible(dialog)) {
                    act(dialog);
                    found_ = true;
                    return;
                }
                Sleep(20);
            }
        });
    }
    ~DialogDriver() { thread_.join(); }
    // The thread holds this, so the object has to stay where it was made.
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    bool Found() const { return found_; }

private:
    std::atomic<bool> found_{false};
    PlvSync::Thread thread_;
};

// The layout of the hot-key control: modifiers in the high byte, virtual key in the low byte.
// Control is 2 and Alt is 4, which make 0x06, and K is 0x4B, so the value is 0x064B.
constexpr uint16_t CtrlAltK = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'K';

TEST(HotkeysDialog, KeysDialogAnswersKeysClearOrCancel)
{
    struct Case {
        const char* what;
        int button;   // pressed after the control is set
        WORD keys;    // put into the control first; 0 leaves it empty
        int result;
        uint16_t chosen;
    };
    // OK with an empty control answers like the clear button: result 2 and no keys. Cancel answers
    // 0 and leaves chosen at its starting 0, although the control held keys.
    const Case cases[] = {
        {"ok with keys", IDOK, CtrlAltK, 1, CtrlAltK},
        {"ok without keys", IDOK, 0, 2, 0},
        {"clear", 101, CtrlAltK, 2, 0},
        {"cancel", IDCANCEL, CtrlAltK, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> initial{-1};
        // The driver is declared after the variables its lambda refers to, so it is destroyed, and
        // its thread joined, before they go.
        DialogDriver driver([&](HWND dialog) {
            // The keys passed in are read before the case's own replace them; 0x0641 is
            // Ctrl+Alt+A.
            initial = static_cast<int>(SendDlgItemMessageW(dialog, 100, HKM_GETHOTKEY, 0, 0));
            SendDlgItemMessageW(dialog, 100, HKM_SETHOTKEY, c.keys, 0);
            PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(c.button), 0);
        });
        uint16_t chosen = 0;
        EXPECT_EQ(PlvHotkeys::KeysDialog(nullptr, L"Alpha", 0x0641, chosen), c.result);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(initial.load(), 0x0641);
    }
}

TEST(HotkeysDialog, TheHintFitsItsLines)
{
    std::atomic<int> needed{-1}, given{-1};
    DialogDriver driver([&](HWND dialog) {
        // The hint is the last static text before the buttons.
        HWND hint = nullptr;
        // The children come in z-order, which for a fresh dialog is the order of its template, so
        // the last static met is the hint.
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[16] = {};
            GetClassNameW(child, name, 16);
            if (lstrcmpiW(name, L"Static") == 0)
                hint = child;
        }
        if (hint) {
            wchar_t text[256] = {};
            GetWindowTextW(hint, text, 256);
            RECT rect = {};
            GetClientRect(hint, &rect);
            HDC dc = GetDC(hint);
            // The text has to be measured in the control's own font, since a DC from GetDC starts
            // with the default one.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hint, WM_GETFONT, 0, 0)));
            RECT need = {0, 0, rect.right, 0};
            // DT_CALCRECT draws nothing: starting from the control's width, it sets need.bottom to
            // the height that the wrapped lines take.
            DrawTextW(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(dc, old);
            ReleaseDC(hint, dc);
            needed = need.bottom;
            given = rect.bottom;
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    uint16_t chosen = 0;
    PlvHotkeys::KeysDialog(nullptr, L"Alpha", 0, chosen);
    // The starting -1 makes this fail when no dialog or hint was found, before the two heights are
    // compared.
    ASSERT_GT(needed.load(), 0);
    EXPECT_LE(needed.load(), given.load()) << "the hint's lines fit its control";
}

// The shortcut dialog as the menu runs it, with keys pressed on the X keyboard: the program's own
// shortcuts let go while the dialog is open, so keys another program of the menu has reach the dialog
// (and start nothing), and they are taken again when it closes, whatever the answer.
class HotkeysDialogFlow : public testing::Test {
protected:
    void SetUp() override
    {
        PlvTestSupport::ResetProgramKey();
        // With this link the program takes a host for connected, and what it would send or start
        // is recorded instead.
        PlvHotkeys::HostLink link;
        link.isConnected = [] { return true; };
        link.send = [this](uint32_t code, uint32_t, uint32_t value2) {
            // The driver's thread reads the record while the dialog runs in the test's thread, so
            // both sides take the lock.
            std::lock_guard<PlvSync::Lock> hold(lock_);
            sent_.push_back({code, value2});
        };
        link.start = [this](const std::wstring& path) {
            std::lock_guard<PlvSync::Lock> hold(lock_);
            started_.push_back(path);
        };
        PlvHotkeys::SetHostLinkForTests(link);
    }
    void TearDown() override
    {
        // The window goes while the recording link is still set, so anything sent on the way out
        // is still caught by it.
        PlvHotkeys::DestroyHotkeyWindow();
        PlvHotkeys::SetHostLinkForTests({});
        // A hot key registered without a window belongs to the thread that registered it, here the
        // test's own, so it has to be given back from this thread.
        if (held_)
            UnregisterHotKey(nullptr, HeldId);
        PlvTestSupport::ResetProgramKey();
    }
    std::vector<std::pair<uint32_t, uint32_t>> Sent()
    {
        std::lock_guard<PlvSync::Lock> hold(lock_);
        return sent_;
    }
    void ClearSent()
    {
        std::lock_guard<PlvSync::Lock> hold(lock_);
        sent_.clear();
    }
    size_t Starts()
    {
        std::lock_guard<PlvSync::Lock> hold(lock_);
        return started_.size();
    }
    // Whether another thread could register the keys now: nobody holds them.
    static bool FreeElsewhere(uint16_t code)
    {
        // RegisterHotKey refuses keys that are already registered, so a try from a short-lived
        // thread shows whether they are taken. A successful try is undone at once, and the join
        // makes the result ready to read.
        bool free = false;
        PlvSync::Thread([&] {
            free = RegisterHotKey(nullptr, 0x7001, PlvHotkeys::ToModifiers(code), PlvHotkeys::KeyOf(code)) != FALSE;
            if (free)
                UnregisterHotKey(nullptr, 0x7001);
        }).join();
        return free;
    }

    static constexpr int HeldId = 0x7002;
    static constexpr uint16_t CtrlAltN = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'N';
    static constexpr uint16_t CtrlAltJ = (HOTKEYF_CONTROL | HOTKEYF_ALT) << 8 | 'J';
    const std::wstring notepad_ = L"C:\\Apps\\Notepad.lnk";
    const std::wstring wordpad_ = L"C:\\Apps\\WordPad.lnk";
    const std::wstring forced_ = L"C:\\Apps\\Forced.lnk";
    bool held_ = false;
    PlvSync::Lock lock_;
    std::vector<std::pair<uint32_t, uint32_t>> sent_;
    std::vector<std::wstring> started_;
};

TEST_F(HotkeysDialogFlow, KeysAnotherProgramHasReachTheDialogAndMoveWhenTheUserSaysYes)
{
    // Notepad's keys are registered; a forced shortcut Windows refused is held by the host.
    ASSERT_TRUE(PlvHotkeys::Store(notepad_, CtrlAltN, false));
    ASSERT_TRUE(PlvHotkeys::Store(forced_, CtrlAltJ, true));
    // Taking these keys first makes Windows refuse them to the program, which leaves the forced
    // shortcut to the host. It has to happen before the hotkey window is created.
    ASSERT_TRUE(RegisterHotKey(nullptr, HeldId, PlvHotkeys::ToModifiers(CtrlAltJ), PlvHotkeys::KeyOf(CtrlAltJ)));
    held_ = true;
    PlvHotkeys::CreateHotkeyWindow();
    ASSERT_NE(PlvHotkeys::Window(), nullptr);
    ASSERT_FALSE(FreeElsewhere(CtrlAltN)) << "the menu holds Notepad's keys";
    // Drops what creating the window sent, so that the list read in the dialog holds only what
    // opening it caused.
    ClearSent();

    std::atomic<bool> freeWhileOpen{false}, reached{false};
    std::vector<std::pair<uint32_t, uint32_t>> sentWhileOpen;
    std::wstring question;
    DialogDriver driver([&](HWND dialog) {
        // The findings are stored before the message that lets the dialog go on is posted, because
        // the test reads them once EditShortcutWith returns.
        freeWhileOpen = FreeElsewhere(CtrlAltN);
        sentWhileOpen = Sent();
        SetForegroundWindow(dialog);
        // The synthetic keys go to the window that has the keyboard, so the dialog must be in
        // front first.
        PlvMainWindowTest::WaitFor([&] { return GetForegroundWindow() == dialog; }, 3000);
        PlvMainWindowTest::XdotoolAndWait(L"key ctrl+alt+n");
        reached = PlvMainWindowTest::WaitFor(
            [&] { return SendDlgItemMessageW(dialog, 100, HKM_GETHOTKEY, 0, 0) == CtrlAltN; }, 5000);
        // Without the keys the dialog is cancelled, so the test fails on its checks and does not
        // wait in an open dialog.
        PostMessageW(dialog, WM_COMMAND, reached ? IDOK : IDCANCEL, 0);
        if (!reached)
            return;
        // "Ctrl+Alt+N already starts ... Give it to ...?"
        HWND box = nullptr;
        PlvMainWindowTest::WaitFor([&] { return (box = FindWindowW(L"#32770", PlvApp::ProductName)) != nullptr; },
                                   5000);
        if (!box)
            return;
        wchar_t text[512] = {};
        // 0xFFFF is the control id that a message box gives its text.
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        question = text;
        PostMessageW(box, WM_COMMAND, IDYES, 0);
    });
    PlvHotkeys::EditShortcutWith(wordpad_, L"WordPad", PlvHotkeys::WindowUi(nullptr));

    EXPECT_TRUE(driver.Found());
    EXPECT_TRUE(freeWhileOpen.load()) << "the dialog's keys were still the menu's";
    const std::vector<std::pair<uint32_t, uint32_t>> clear = {{PlvHook::CodeClearForced, 0}};
    EXPECT_EQ(sentWhileOpen, clear) << "the host let go of the forced keys";
    ASSERT_TRUE(reached.load()) << "the pressed keys did not reach the dialog";
    EXPECT_EQ(Starts(), 0u) << "the keys started Notepad";
    EXPECT_NE(question.find(L"already starts"), std::wstring::npos) << PlvTestSupport::Printable(question);
    EXPECT_EQ(PlvHotkeys::HotkeyFor(wordpad_), CtrlAltN);
    EXPECT_EQ(PlvHotkeys::HotkeyFor(notepad_), 0);
    EXPECT_FALSE(FreeElsewhere(CtrlAltN)) << "WordPad's keys are registered after the dialog";
    EXPECT_FALSE(PlvHotkeys::ShortcutsSuspended());
    const std::vector<std::pair<uint32_t, uint32_t>> sent = Sent();
    // At least two entries are needed before the index size() - 2 is formed, which would wrap on a
    // shorter list. The last two show the order: the host is cleared first, then given Ctrl+Alt+J
    // again.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2].first, PlvHook::CodeClearForced);
    EXPECT_EQ(sent.back(), std::make_pair(PlvHook::CodeAddForced, uint32_t{CtrlAltJ})) << "the host holds them again";
}

TEST_F(HotkeysDialogFlow, CancelTakesTheShortcutsBackAsTheyWere)
{
    ASSERT_TRUE(PlvHotkeys::Store(notepad_, CtrlAltN, false));
    PlvHotkeys::CreateHotkeyWindow();
    // Finding the keys free in the dialog proves a release only if they were held before, which is
    // checked here.
    ASSERT_FALSE(FreeElsewhere(CtrlAltN));
    std::atomic<bool> freeWhileOpen{false};
    DialogDriver driver([&](HWND dialog) {
        freeWhileOpen = FreeElsewhere(CtrlAltN);
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    PlvHotkeys::EditShortcutWith(wordpad_, L"WordPad", PlvHotkeys::WindowUi(nullptr));
    EXPECT_TRUE(driver.Found());
    EXPECT_TRUE(freeWhileOpen.load());
    EXPECT_FALSE(FreeElsewhere(CtrlAltN)) << "Notepad's keys are the menu's again";
    EXPECT_EQ(PlvHotkeys::HotkeyFor(notepad_), CtrlAltN);
    EXPECT_EQ(PlvHotkeys::HotkeyFor(wordpad_), 0);
}

TEST(HotkeysDialog, TakenDialogDisablesForceTakeWhereItCannotWork)
{
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        std::atomic<int> enabled{-1};
        std::atomic<int> noteShown{-1};
        DialogDriver driver([&](HWND dialog) {
            // This is read before the command is posted, as the command closes the dialog and
            // takes the button with it.
            enabled = IsWindowEnabled(GetDlgItem(dialog, 111)) ? 1 : 0;
            // The note is the second static text; without one there is only the explanation.
            int statics = 0;
            for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                wchar_t name[16] = {};
                GetClassNameW(child, name, 16);
                statics += lstrcmpiW(name, L"Static") == 0 ? 1 : 0;
            }
            noteShown = statics == 2 ? 1 : 0;
            PostMessageW(dialog, WM_COMMAND, 111, 0);
        });
        const std::wstring note =
            allowed ? L"" : L"Force Take works only while TAVIK Start Menu replaces the Windows Start menu.";
        const int result = PlvHotkeys::TakenDialog(nullptr, L"Ctrl+Alt+K is already used.", allowed, note);
        EXPECT_EQ(enabled.load(), allowed ? 1 : 0);
        EXPECT_EQ(noteShown.load(), allowed ? 0 : 1);
        EXPECT_EQ(result, 1); // the command came, whether or not a person could press the button
    }
    EXPECT_EQ(PlvHotkeys::TakenTextLines(L"one"), 1);
    // A blank line counts, so two words with an empty line between them are three lines; 130
    // characters without a space or newline wrap to three as well.
    EXPECT_EQ(PlvHotkeys::TakenTextLines(L"one\n\ntwo"), 3);
    EXPECT_EQ(PlvHotkeys::TakenTextLines(std::wstring(130, L'x')), 3);
}

} // namespace
