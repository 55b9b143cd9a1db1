#pragma once
// Reading a dialog template back item by item, and driving a modal dialog of the test's own
// thread from a second thread.
#include "base/Sync.h"
#include "tests/app/MainWindowSupport.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace PlvDialogTest {

struct TemplateItem {
    size_t offset = 0; // in bytes from the start of the block
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    WORD id = 0;
    std::wstring cls;
    std::wstring text;
    WORD creation = 0;
};

struct TemplateHeader {
    DWORD style = 0;
    WORD count = 0;
    int cx = 0, cy = 0;
    std::wstring title;
    WORD pointSize = 0;
    std::wstring face;
    std::vector<TemplateItem> items;
    bool complete = false; // the block held exactly the header and count items
};

// Walks a classic DLGTEMPLATE block as DialogBoxIndirectParamW reads it.
inline TemplateHeader Walk(const std::vector<WORD>& t)
{
    TemplateHeader header;
    size_t at = 0;
    auto word = [&]() -> WORD { return at < t.size() ? t[at++] : 0; };
    auto text = [&]() {
        std::wstring s;
        while (at < t.size() && t[at])
            s += static_cast<wchar_t>(t[at++]);
        at++;
        return s;
    };
    header.style = MAKELONG(word(), word());
    word();
    word();
    header.count = word();
    word();
    word();
    header.cx = static_cast<short>(word());
    header.cy = static_cast<short>(word());
    word(); // menu
    word(); // class
    header.title = text();
    if (header.style & DS_SETFONT) {
        header.pointSize = word();
        header.face = text();
    }
    for (WORD i = 0; i < header.count && at < t.size(); i++) {
        if (at % 2)
            at++;
        TemplateItem item;
        item.offset = at * 2;
        item.style = MAKELONG(word(), word());
        item.exStyle = MAKELONG(word(), word());
        item.x = static_cast<short>(word());
        item.y = static_cast<short>(word());
        item.cx = static_cast<short>(word());
        item.cy = static_cast<short>(word());
        item.id = word();
        item.cls = text();
        item.text = text();
        item.creation = word();
        header.items.push_back(item);
    }
    header.complete = header.items.size() == header.count && at == t.size();
    return header;
}

// The first visible dialog box with the title, waited for up to timeoutMs.
inline HWND WaitForDialog(const wchar_t* title, DWORD timeoutMs = 10000)
{
    HWND found = nullptr;
    PlvMainWindowTest::WaitFor(
        [&] {
            found = FindWindowW(L"#32770", title);
            return found && IsWindowVisible(found);
        },
        timeoutMs);
    return found && IsWindowVisible(found) ? found : nullptr;
}

// Runs drive(dialog) on a second thread as soon as the dialog titled title is shown, while
// show() runs the modal dialog on this thread. A dialog that never shows fails the test through
// drive receiving null. Returns show()'s result.
template <typename Result>
Result WhileShown(const wchar_t* title, const std::function<Result()>& show, const std::function<void(HWND)>& drive)
{
    PlvSync::Thread driver([&] { drive(WaitForDialog(title)); });
    Result result = show();
    driver.join();
    return result;
}

// Counts the messages of the kinds given that a thread of this process takes from its queue while
// this lives (one counter at a time): a check that an input did nothing first sees that the thread took
// it. A mark of the tests' own, posted behind what a window's queue holds, is counted too.
class TakenMessages {
public:
    TakenMessages(DWORD thread, std::initializer_list<UINT> messages)
    {
        size_t i = 0;
        for (UINT message : messages) {
            if (i + 1 < Kinds)
                watched_[i++] = message;
        }
        watched_[i] = Mark();
        for (std::atomic<int>& count : counts_)
            count = 0;
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, Taken, nullptr, thread);
    }
    ~TakenMessages()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        watched_ = {};
    }
    TakenMessages(const TakenMessages&) = delete;
    TakenMessages& operator=(const TakenMessages&) = delete;

    bool Watching() const { return hook_ != nullptr; }
    int Count(UINT message) const
    {
        for (size_t i = 0; i < Kinds; i++) {
            if (watched_[i] == message)
                return counts_[i].load();
        }
        return 0;
    }
    // True once the window's thread has taken a mark posted behind everything posted to the window so
    // far and then answered a message: what those messages did has been done.
    bool Drained(HWND window, DWORD timeoutMs = 15000) const
    {
        const int before = Count(Mark());
        return PostMessageW(window, Mark(), 0, 0) &&
               PlvMainWindowTest::WaitFor([&] { return Count(Mark()) > before; }, timeoutMs) &&
               PlvMainWindowTest::Answers(window, timeoutMs);
    }

private:
    static constexpr size_t Kinds = 4;
    static UINT Mark()
    {
        static const UINT mark = RegisterWindowMessageW(L"PlvTestQueueMark");
        return mark;
    }
    static LRESULT CALLBACK Taken(int code, WPARAM removal, LPARAM message)
    {
        if (code == HC_ACTION && removal == PM_REMOVE) {
            const UINT kind = reinterpret_cast<const MSG*>(message)->message;
            for (size_t i = 0; i < Kinds; i++) {
                if (watched_[i] != 0 && watched_[i] == kind)
                    counts_[i]++;
            }
        }
        return CallNextHookEx(nullptr, code, removal, message);
    }

    static inline std::array<UINT, Kinds> watched_ = {};
    static inline std::array<std::atomic<int>, Kinds> counts_;
    HHOOK hook_ = nullptr;
};

// True when the dialog still shows once its thread has come back from the command that showed a box
// (OK, a button): the rest of that command has run by then.
inline bool StaysAfterBox(HWND dialog)
{
    return PlvMainWindowTest::Answers(dialog) && IsWindowVisible(dialog) != FALSE;
}

// The window text of a window of another thread.
inline std::wstring TextOf(HWND window)
{
    wchar_t text[512] = {};
    SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return text;
}

// The children of a window of the class, in z order.
inline std::vector<HWND> ChildrenOf(HWND parent, const wchar_t* cls)
{
    std::vector<HWND> found;
    for (HWND child = FindWindowExW(parent, nullptr, cls, nullptr); child;
         child = FindWindowExW(parent, child, cls, nullptr))
        found.push_back(child);
    return found;
}

// The texts of a dialog's labels, tick boxes and buttons that are wider than their controls show,
// measured in the font given (the dialog's own, or for a window of another process the same font
// made again) with what the control draws beside its text: a tick box's box (12 pixels at 96 DPI and
// one), the gap of half a digit's width and the pixel its focus frame takes before the text; a push
// button's outline, edge and focus frame, 4 pixels on each side. "id \"text\" needs N px, has M px"
// for each. A left-aligned label two lines high or more is measured with its words wrapped at its
// width: "id \"text\" needs N px high, has M px". Hidden controls, frames, owner-drawn buttons and
// controls without text are passed over.
inline std::vector<std::string> CutTexts(HWND dialog, HFONT font)
{
    std::vector<std::string> cut;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc)
        return {"no device context"};
    HGDIOBJ old = SelectObject(dc, font);
    const UINT dpi = GetDpiForWindow(dialog) ? GetDpiForWindow(dialog) : 96;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        wchar_t cls[32] = {};
        GetClassNameW(child, cls, 32);
        const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
        const bool isStatic = lstrcmpiW(cls, L"Static") == 0, isButton = lstrcmpiW(cls, L"Button") == 0;
        const DWORD type = style & 0xF;
        if (!(isStatic || isButton) || (isButton && (type == BS_GROUPBOX || type == BS_OWNERDRAW)) ||
            (isStatic && (type == SS_ICON || type == SS_BITMAP || type == SS_OWNERDRAW || (style & SS_CENTER))))
            continue;
        wchar_t text[512] = {};
        const int length = static_cast<int>(SendMessageW(child, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text)));
        if (length <= 0)
            continue;
        RECT client = {};
        GetClientRect(child, &client);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(dc, &metrics);
        // A left-aligned label two lines high or more wraps its words: it needs the height they take.
        if (isStatic && type == SS_LEFT && metrics.tmHeight > 0 && client.bottom >= 2 * metrics.tmHeight) {
            RECT lines = {0, 0, client.right, 0};
            DrawTextW(dc, text, length, &lines,
                      DT_CALCRECT | DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0));
            if (lines.bottom > client.bottom || lines.right > client.right)
                cut.push_back(std::to_string(GetDlgCtrlID(child)) + " \"" + PlvTestSupport::Printable(text) +
                              "\" needs " + std::to_string(lines.bottom) + " px high, has " +
                              std::to_string(client.bottom) + " px");
            continue;
        }
        RECT need = {};
        UINT format = DT_CALCRECT | DT_SINGLELINE;
        if (isStatic && (style & SS_NOPREFIX))
            format |= DT_NOPREFIX;
        DrawTextW(dc, text, length, &need, format);
        int room = client.right;
        const bool tick = type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON ||
                          type == BS_RADIOBUTTON || type == BS_AUTO3STATE || type == BS_3STATE;
        if (isButton && tick) {
            SIZE zero = {};
            GetTextExtentPoint32W(dc, L"0", 1, &zero);
            room -= MulDiv(12, static_cast<int>(dpi), 96) + 1 + zero.cx / 2 + 1;
        } else if (isButton) {
            room -= 2 * 4;
        }
        if (need.right > room)
            cut.push_back(std::to_string(GetDlgCtrlID(child)) + " \"" + PlvTestSupport::Printable(text) + "\" needs " +
                          std::to_string(need.right) + " px, has " + std::to_string(room) + " px");
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return cut;
}

} // namespace PlvDialogTest
