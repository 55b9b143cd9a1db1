/*
 * Drives a real SearchBox, with its mode combo, history combo and edit, inside a hidden owner
 * window and checks its state, its callbacks and the registry. BoxOwner creates the box and passes
 * WM_COMMAND on to it, so a typed character travels from the edit through the combo and the owner
 * to OnCommand, and the resulting search is recorded in changes. The box reads its saved mode and
 * history when it is created, so tests write those values before they build a BoxOwner. All of it
 * runs on one thread with sent messages, so results can be checked right after each call.
 */
#include "search/ui/SearchBox.h"

#include "search/History.h"

#include "base/Settings.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <utility>

namespace {

using Strings = std::vector<std::wstring>;

// The box tells its two combos apart by these IDs in OnCommand, so they must differ from each
// other and from the IDs of other controls.
constexpr int ModeId = 6201;
constexpr int HistoryId = 6202;

// Writes the characters as given, so the caller supplies each string's NUL and the closing one.
// The status is returned so that the ASSERT stands in the test's own body, where a failure ends
// the test and not just a helper.
LSTATUS WriteMultiSz(const std::wstring& data)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                                     &key, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueExW(key, L"SearchHistory", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                            static_cast<DWORD>(data.size() * sizeof(wchar_t)));
    RegCloseKey(key);
    return status;
}

// The raw SearchHistory value: type and bytes; false when absent.
bool ReadRaw(DWORD& type, std::wstring& data)
{
    BYTE buffer[4096];
    // In bytes on the way in and out; a value larger than the buffer makes the read fail and
    // counts as absent here.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchHistory", RRF_RT_ANY | RRF_NOEXPAND, &type,
                     buffer, &size) != ERROR_SUCCESS)
        return false;
    // The closing NULs stay in the string, so tests can compare the exact layout stored.
    data.assign(reinterpret_cast<wchar_t*>(buffer), size / sizeof(wchar_t));
    return true;
}

// An owner window that forwards its children's commands to the box, as the main window does.
class BoxOwner {
public:
    explicit BoxOwner(std::vector<std::wstring> names = {}) : names_(std::move(names))
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlvSearchBoxTestOwner";
        // For a second BoxOwner this fails because the class already exists. The result is
        // ignored, as the window can be created from the class registered before.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"owner", WS_OVERLAPPEDWINDOW, 10, 10, 400, 200, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        // Must come before box.Create so that Proc can find the box once its children send
        // commands. Messages sent during CreateWindowExW arrive earlier, find null and take the
        // default path. The window keeps this address, so the object must stay where it is.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The callbacks hold this as well: names_ is read at each request, and each reported
        // change is added to changes. The font is a stock object and needs no deleting.
        box.Create(
            window, wc.hInstance, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), ModeId, HistoryId,
            L"SearchMode", L"SearchHistory", [this] { return names_; },
            [this](int32_t from, int32_t to) { changes.push_back({from, to}); }, nullptr);
        MoveWindow(box.modeCombo, 4, 4, 40, 150, FALSE);
        MoveWindow(box.historyCombo, 48, 4, 200, 250, FALSE);
    }
    // Destroys the child combos too. It runs before the members are destroyed, so a message sent
    // during the teardown still finds a live box.
    ~BoxOwner() { DestroyWindow(window); }

    // Types the characters into the edit as the keyboard would (WM_CHAR), commands included.
    void Type(const std::wstring& text)
    {
        for (wchar_t c : text)
            SendMessageW(box.historyEdit, WM_CHAR, c, 1);
    }
    // CB_SETCURSEL raises no CBN_SELCHANGE, so the command is handed to the box directly.
    void SelectMode(int mode)
    {
        SendMessageW(box.modeCombo, CB_SETCURSEL, static_cast<WPARAM>(mode), 0);
        box.OnCommand(ModeId, CBN_SELCHANGE);
    }

    HWND window = nullptr;
    PlvSearch::SearchBox box;
    // One pair for each report from the box: the match before and the match after, with -1 for
    // none.
    std::vector<std::pair<int32_t, int32_t>> changes;
    std::vector<std::wstring> names_;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<BoxOwner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // A nonzero lParam means that the command comes from a control, with the ID in the low
        // word and the notification code in the high word. What the box declines goes to
        // DefWindowProcW.
        if (self && message == WM_COMMAND && lParam &&
            self->box.OnCommand(LOWORD(wParam), HIWORD(wParam)))
            return 0;
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

// Clearing the key on both sides keeps a mode or history saved by one test out of the box that the
// next one creates.
class SearchBoxTest : public testing::Test {
protected:
    void SetUp() override { PlvTestSupport::ResetProgramKey(); }
    void TearDown() override { PlvTestSupport::ResetProgramKey(); }
};

TEST_F(SearchBoxTest, SavedModeOfAnotherTypeOrOutOfRangeReadsAsWildcards)
{
    // Valid modes are 0 to 2, so 3 and 0xFFFFFFFF read as 0. The REG_SZ case stores "2" with its
    // NUL, which is four bytes like a DWORD, so only the type can rule it out; its value field is
    // used just in the failure text.
    struct Case {
        DWORD type;
        DWORD value;
        int32_t mode;
    } cases[] = {
        {REG_DWORD, 2, 2}, {REG_DWORD, 1, 1}, {REG_DWORD, 3, 0}, {REG_DWORD, 0xFFFFFFFF, 0},
        {REG_SZ, 0, 0},    {REG_BINARY, 1, 0},
    };
    for (const Case& c : cases) {
        if (c.type == REG_SZ)
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchMode", REG_SZ, L"2", 4),
                      ERROR_SUCCESS);
        else
            ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, L"SearchMode", c.type, &c.value,
                                      sizeof(c.value)),
                      ERROR_SUCCESS);
        EXPECT_EQ(PlvSearch::ReadSearchMode(L"SearchMode"), c.mode) << c.type << " " << c.value;
        // A new owner for each case, because the box takes up the saved mode at creation.
        BoxOwner owner;
        EXPECT_EQ(owner.box.Mode(), c.mode);
    }
    PlvTestSupport::ResetProgramKey();
    EXPECT_EQ(PlvSearch::ReadSearchMode(L"SearchMode"), 0);
}

TEST_F(SearchBoxTest, AnEmptyStringEndsTheStoredHistory)
{
    ASSERT_EQ(WriteMultiSz(std::wstring(L"alpha\0\0beta\0\0", 13)), ERROR_SUCCESS);
    Strings history;
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_EQ(history, Strings{L"alpha"});
    BoxOwner owner;
    EXPECT_EQ(owner.box.history, Strings{L"alpha"});
    // The combo's list is filled from the same reading, so beta is missing there too.
    EXPECT_EQ(SendMessageW(owner.box.historyCombo, CB_GETCOUNT, 0, 0), 1);
}

TEST_F(SearchBoxTest, RememberingMovesOnlyTheExactTextToTheFront)
{
    // The comparison is case-sensitive: notes moves to the front and Notes stays as an entry of
    // its own.
    EXPECT_EQ(PlvSearch::RememberedHistory({L"Notes", L"notes", L"x"}, L"notes"), (Strings{L"notes", L"Notes", L"x"}));
    EXPECT_EQ(PlvSearch::RememberedHistory({L"a"}, L""), Strings{L"a"});
    Strings ten;
    for (int i = 0; i < 10; i++)
        ten.push_back(L"t" + std::to_wstring(i));
    // With t0 to t9 already there, the new text makes eleven, so t9 falls off the end and t8
    // becomes the last.
    Strings after = PlvSearch::RememberedHistory(ten, L"new");
    ASSERT_EQ(after.size(), 10u);
    EXPECT_EQ(after.front(), L"new");
    EXPECT_EQ(after.back(), L"t8"); // the oldest dropped

    // Through the box: the registry, the combo's list, the text and the caret.
    ASSERT_EQ(WriteMultiSz(std::wstring(L"Notes\0notes\0x\0\0", 15)), ERROR_SUCCESS);
    BoxOwner owner;
    SetWindowTextW(owner.box.historyCombo, L"notes");
    owner.box.RememberText();
    DWORD type = 0;
    std::wstring raw;
    ASSERT_TRUE(ReadRaw(type, raw));
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    EXPECT_EQ(raw, std::wstring(L"notes\0Notes\0x\0\0", 15));
    EXPECT_EQ(SendMessageW(owner.box.historyCombo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(owner.box.Text(), L"notes");
    DWORD start = 0, end = 0;
    SendMessageW(owner.box.historyEdit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Both ends at 5, the length of "notes", mean that the caret stands after the text with
    // nothing selected.
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(end, 5u);
}

// A second running copy remembered a search after this box read the history: both stay.
TEST_F(SearchBoxTest, RememberingKeepsWhatAnotherCopyRememberedMeanwhile)
{
    ASSERT_EQ(WriteMultiSz(std::wstring(L"older\0\0", 7)), ERROR_SUCCESS);
    BoxOwner owner;
    ASSERT_EQ(owner.box.history, Strings{L"older"});
    // The box still holds only "older" in memory. RememberText has to read the registry again
    // before it adds its text, or "theirs" would be overwritten.
    ASSERT_EQ(WriteMultiSz(std::wstring(L"theirs\0older\0\0", 14)), ERROR_SUCCESS);
    SetWindowTextW(owner.box.historyCombo, L"ours");
    owner.box.RememberText();
    DWORD type = 0;
    std::wstring raw;
    ASSERT_TRUE(ReadRaw(type, raw));
    EXPECT_EQ(raw, std::wstring(L"ours\0theirs\0older\0\0", 19));
    EXPECT_EQ(owner.box.history, (Strings{L"ours", L"theirs", L"older"}));
    EXPECT_EQ(SendMessageW(owner.box.historyCombo, CB_GETCOUNT, 0, 0), 3);
}

TEST_F(SearchBoxTest, RememberingAnEmptyTextWritesNothingAndAnEmptyHistoryIsOneNul)
{
    BoxOwner owner;
    owner.box.RememberText();
    DWORD type = 0;
    std::wstring raw;
    // Empty text does not even create the value.
    EXPECT_FALSE(ReadRaw(type, raw));
    PlvSearch::SearchBox::SaveHistory(L"SearchHistory", {});
    ASSERT_TRUE(ReadRaw(type, raw));
    // The single NUL reads back as an empty string at the very start, which ends the list with no
    // entries.
    EXPECT_EQ(raw, std::wstring(1, L'\0'));
    Strings history{L"stale"};
    PlvSearch::ReadHistory(L"SearchHistory", history);
    EXPECT_TRUE(history.empty());
}

TEST_F(SearchBoxTest, TypingSearchesTheCandidatesButARegexOnlyWhenAsked)
{
    BoxOwner owner({L"Calculator", L"Paint", L"Notepad"});
    owner.Type(L"pa");
    EXPECT_EQ(owner.box.Text(), L"pa");
    // Notepad contains "pa" as well, but Paint stands before it in the list and is the match.
    EXPECT_EQ(owner.box.currentMatch, 1);
    EXPECT_FALSE(owner.box.noMatch);
    ASSERT_FALSE(owner.changes.empty());
    // The p had already found Paint, so the a reports a change from 1 to 1: a search is reported
    // even when the match stays put.
    EXPECT_EQ(owner.changes.back(), std::make_pair(1, 1));
    owner.Type(L"q");
    EXPECT_EQ(owner.box.currentMatch, -1);
    EXPECT_TRUE(owner.box.noMatch);
    // The no-match state is shown for the edit alone, not for the combo around it.
    EXPECT_TRUE(owner.box.ShowsNoMatch(owner.box.historyEdit));
    EXPECT_FALSE(owner.box.ShowsNoMatch(owner.box.historyCombo));

    // Regex: nothing is tried while typing, not even an invalid expression.
    owner.SelectMode(2);
    // 9 is no mode, so the check below can pass only with a value really read.
    DWORD saved = 9;
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::ProgramKey, L"SearchMode", saved));
    EXPECT_EQ(saved, 2u);
    owner.Type(L"(");
    EXPECT_EQ(owner.box.Text(), L"paq(");
    // Leaving noMatch false tells "not searched yet" apart from "searched and found nothing"; the
    // switch to regex also cleared the flag left by "paq".
    EXPECT_FALSE(owner.box.noMatch);
    EXPECT_EQ(owner.box.currentMatch, -1);
    // Plain text searches the same text at once.
    owner.SelectMode(1);
    // No candidate contains "paq(", and changing the mode is enough to run the search without
    // another key.
    EXPECT_TRUE(owner.box.noMatch);
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::ProgramKey, L"SearchMode", saved));
    EXPECT_EQ(saved, 1u);
}

TEST_F(SearchBoxTest, EscClearsTheTextAndEnterIsLeftToTheOwner)
{
    BoxOwner owner({L"Notepad"});
    owner.Type(L"zz");
    ASSERT_TRUE(owner.box.noMatch);
    size_t before = owner.changes.size();
    // False tells the owner that the key was not used, so it can act on Enter itself.
    EXPECT_FALSE(owner.box.OnKey(VK_RETURN));
    EXPECT_FALSE(owner.box.OnKey('A'));
    EXPECT_EQ(owner.changes.size(), before);

    // Esc reaches the box through the edit's own key handling.
    SendMessageW(owner.box.historyEdit, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(owner.box.Text(), L"");
    EXPECT_FALSE(owner.box.noMatch);
    ASSERT_EQ(owner.changes.size(), before + 1); // one search, no echo of the cleared text
    // Empty text has no match, yet noMatch stays false: it does not count as a failed search.
    EXPECT_EQ(owner.changes.back().second, -1);

    // The edit asks for Enter and Esc so that a dialog manager leaves them to it.
    MSG enter = {owner.box.historyEdit, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
    // WM_GETDLGCODE carries the pending message in lParam, so the edit can base its answer on the
    // key.
    LRESULT code = SendMessageW(owner.box.historyEdit, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
    EXPECT_TRUE(code & DLGC_WANTALLKEYS);
    // A disabled box takes nothing.
    EnableWindow(owner.box.historyCombo, FALSE);
    // Esc is otherwise taken by the box, so false here comes from the disabled combo.
    EXPECT_FALSE(owner.box.OnKey(VK_ESCAPE));
}

TEST_F(SearchBoxTest, AHistoryChoiceBecomesTheTextAndIsSearched)
{
    ASSERT_EQ(WriteMultiSz(std::wstring(L"calc\0paint\0\0", 12)), ERROR_SUCCESS);
    BoxOwner owner({L"Notepad", L"Paint"});
    // Selects row 1, "paint", without a notification; the command below stands in for the user's
    // choice.
    SendMessageW(owner.box.historyCombo, CB_SETCURSEL, 1, 0);
    owner.box.OnCommand(HistoryId, CBN_SELCHANGE);
    EXPECT_EQ(owner.box.Text(), L"paint");
    // "paint" finds Paint, so the default mode ignores case.
    EXPECT_EQ(owner.box.currentMatch, 1);
    EXPECT_EQ(owner.changes.size(), 1u);
    // Commands of other controls are not the box's.
    EXPECT_FALSE(owner.box.OnCommand(1234, CBN_SELCHANGE));
}

TEST_F(SearchBoxTest, AMatchBeyondTheCandidatesCountsAsNone)
{
    BoxOwner owner({L"a", L"b"});
    // With two candidates the valid indexes are 0 and 1; 5 is turned into -1 before it is stored
    // or reported.
    owner.box.SetMatch(5, false);
    EXPECT_EQ(owner.box.currentMatch, -1);
    ASSERT_FALSE(owner.changes.empty());
    EXPECT_EQ(owner.changes.back(), std::make_pair(-1, -1));
    owner.box.SetMatch(1, false);
    EXPECT_EQ(owner.changes.back(), std::make_pair(-1, 1));
}

TEST_F(SearchBoxTest, AKeptCandidateListIsReadInPlaceOfACopy)
{
    // With a kept list the copying callback is never asked, and the list it keeps is searched.
    BoxOwner owner({L"never asked"});
    const std::vector<std::wstring> names = {L"Calculator", L"Paint", L"Notepad"};
    // Sized in full up front: growing the vector later could move the items and leave the pointers
    // in kept dangling.
    std::vector<ListItem> entries(names.size());
    std::vector<const ListItem*> kept;
    for (size_t i = 0; i < names.size(); i++) {
        entries[i].name = names[i];
        kept.push_back(&entries[i]);
    }
    int reads = 0;
    owner.box.candidates = [] {
        ADD_FAILURE() << "the copy was asked for";
        return std::vector<std::wstring>();
    };
    // The return type is spelled out because a deduced one would return a copy of the vector, not
    // the kept list itself.
    owner.box.candidateList = [&]() -> const std::vector<const ListItem*>& {
        reads++;
        return kept;
    };
    owner.Type(L"no");
    EXPECT_EQ(owner.box.currentMatch, 2);
    EXPECT_GT(reads, 0);
    // The last valid index is 2, so 3 is the first one beyond the list. The bound has to come from
    // the kept list, as the other callback would fail the test.
    owner.box.SetMatch(3, false); // beyond the kept list
    EXPECT_EQ(owner.box.currentMatch, -1);
    // The names are built from the kept items, again without the copying callback.
    EXPECT_EQ(owner.box.Candidates(), names);
}

TEST_F(SearchBoxTest, TheModeBoxAndTheEditShareTheSearchRectangle)
{
    BoxOwner owner;
    // The mode box takes 42 and the gap 4, so the edit starts at 10 + 42 + 4 = 56 and gets 300 -
    // 46 = 254. Both end at the right edge, 310.
    PlvSearch::SearchBox::Places places = owner.box.Layout(10, 5, 300, 4);
    EXPECT_EQ(places.modeX, 10);
    EXPECT_EQ(places.modeWidth, 42); // not measured yet
    EXPECT_EQ(places.editX, 56);
    EXPECT_EQ(places.editWidth, 254);
    EXPECT_EQ(places.top, 5);
    owner.box.scale = [](int32_t size) { return MulDiv(size, 144, 96); };
    // Until the width is measured, the default 42 goes through scale: 42 * 144 / 96 = 63. This
    // check has to precede ModeBoxWidth, whose result Layout uses from then on.
    EXPECT_EQ(owner.box.Layout(0, 0, 300, 6).modeWidth, 63);
    int32_t measured = owner.box.ModeBoxWidth();
    EXPECT_GT(measured, GetSystemMetricsForDpi(SM_CXVSCROLL, 96) + 18);
    EXPECT_EQ(owner.box.Layout(0, 0, 300, 6).modeWidth, measured);
}

TEST_F(SearchBoxTest, DropDownListsAreWideEnoughButNeverWiderThanTheScreen)
{
    // 600 wide letters far exceed the screen, so the width is set by the limit and not by the
    // text.
    std::wstring longEntry(600, L'W');
    ASSERT_EQ(WriteMultiSz(longEntry + std::wstring(L"\0x\0\0", 4)), ERROR_SUCCESS);
    BoxOwner owner;
    // The list is widened in answer to CBN_DROPDOWN, so the test sends that command before it asks
    // for the width.
    owner.box.OnCommand(HistoryId, CBN_DROPDOWN);
    EXPECT_EQ(SendMessageW(owner.box.historyCombo, CB_GETDROPPEDWIDTH, 0, 0), GetSystemMetrics(SM_CXSCREEN) - 40);
    owner.box.OnCommand(ModeId, CBN_DROPDOWN);
    HDC dc = GetDC(owner.box.modeCombo);
    // Measures in the box's own font, since a new device context starts with the system font and
    // would give another width.
    SelectObject(dc, owner.box.font);
    SIZE plain = {};
    GetTextExtentPoint32W(dc, L"Plain Text", 10, &plain);
    ReleaseDC(owner.box.modeCombo, dc);
    EXPECT_GE(SendMessageW(owner.box.modeCombo, CB_GETDROPPEDWIDTH, 0, 0), plain.cx + 16);
}

TEST_F(SearchBoxTest, OnlyTheModeCombosItemsAreDrawnByTheBox)
{
    BoxOwner owner;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's context: a new memory context holds a monochrome bitmap, and one
    // compatible with it could not show the highlight colour.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_COMBOBOX;
    item.hwndItem = owner.box.historyCombo;
    item.hDC = dc;
    item.rcItem = {0, 0, 40, 20};
    EXPECT_FALSE(owner.box.DrawModeItem(item));
    item.hwndItem = owner.box.modeCombo;
    item.itemID = 0;
    item.itemState = ODS_SELECTED;
    EXPECT_TRUE(owner.box.DrawModeItem(item));
    // A selected item is filled with the highlight colour.
    EXPECT_EQ(GetPixel(dc, 1, 1), GetSysColor(COLOR_HIGHLIGHT));
    // No mode has index 7, but the item belongs to the mode combo, so the box still reports it as
    // handled.
    item.itemID = 7;
    EXPECT_TRUE(owner.box.DrawModeItem(item));
    // The old bitmap goes back first, because a bitmap cannot be deleted while it is selected into
    // a context.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

} // namespace
