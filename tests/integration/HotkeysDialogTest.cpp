// The two shortcut dialogs as real windows: the keys dialog hands back what the hot-key control
// holds, and the taken dialog disables Force Take where it cannot work.
#include "integration/Hotkeys.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// Runs act on the dialog titled "Keyboard Shortcut in PLV" from a thread of its own, once it shows.
class DialogDriver {
public:
    explicit DialogDriver(std::function<void(HWND)> act)
    {
        thread_ = std::thread([this, act] {
            for (int i = 0; i < 400; i++) {
                HWND dialog = FindWindowW(L"#32770", L"Keyboard Shortcut in PLV");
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
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;
    bool Found() const { return found_; }

private:
    std::atomic<bool> found_{false};
    std::thread thread_;
};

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
    const Case cases[] = {
        {"ok with keys", IDOK, CtrlAltK, 1, CtrlAltK},
        {"ok without keys", IDOK, 0, 2, 0},
        {"clear", 101, CtrlAltK, 2, 0},
        {"cancel", IDCANCEL, CtrlAltK, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<int> initial{-1};
        DialogDriver driver([&](HWND dialog) {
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

TEST(HotkeysDialog, TakenDialogDisablesForceTakeWhereItCannotWork)
{
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        std::atomic<int> enabled{-1};
        std::atomic<int> noteShown{-1};
        DialogDriver driver([&](HWND dialog) {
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
    EXPECT_EQ(PlvHotkeys::TakenTextLines(L"one\n\ntwo"), 3);
    EXPECT_EQ(PlvHotkeys::TakenTextLines(std::wstring(130, L'x')), 3);
}

} // namespace
