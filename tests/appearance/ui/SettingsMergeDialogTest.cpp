// The merge dialog: how values read in it, its template, its rows, and the ticks Merge and Cancel
// give back.
#include "appearance/file/SettingsFile.h"

#include "base/Lang.h"
#include "base/Places.h"

#include "DialogSupport.h"
#include "Support.h"
#include "tests/appearance/SettingsValues.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace PlvDialogTest;
using namespace PlvTestSupport;
using namespace PlvSettingsTest;

namespace {

// Serves as the caption that WhileShown looks the dialog up by, the title expected in the
// template, and the text handed to Translate for the other languages, so all three must agree.
const wchar_t Title[] = L"Restore Settings (Merge)";
using Conflicts = std::vector<std::pair<SettingValue, SettingValue>>;

TEST(SettingsMergeValueText, NumbersTextsAndListsReadAsShown)
{
    // One hundred characters is past the limit the cases pin down: the result is 77 characters
    // plus three dots, 80 in all, while a text of exactly 80 comes back whole.
    std::wstring hundred(100, L'x');
    struct Case {
        SettingValue value;
        std::wstring shown;
    };
    // Numbers read as unsigned, so 0xFFFFFFFF is 4294967295 and not -1. Each tab turns into one
    // space, so two tabs leave two spaces, and this holds inside list items too. An empty list
    // gives an empty text.
    const Case cases[] = {
        {Dword(L"", L"a", 0xFFFFFFFF), L"4294967295"},
        {Dword(L"", L"a", 0), L"0"},
        {Multi(L"", L"a", {L"a", L"b", L"c"}), L"a | b | c"},
        {Multi(L"", L"a", {}), L""},
        {Sz(L"", L"a", hundred), std::wstring(77, L'x') + L"..."},
        {Sz(L"", L"a", std::wstring(80, L'y')), std::wstring(80, L'y')},
        {Sz(L"", L"a", L"a\tb\t\tc"), L"a b  c"},
        {Multi(L"", L"a", {L"file\tC:\\x", L"y"}), L"file C:\\x | y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvSettingsFile::ValueText(c.value), c.shown) << Describe(c.value);
}

TEST(SettingsMergeDialogTemplate, FourControlsOnAFixedFrame)
{
    TemplateHeader t = Walk(PlvSettingsFile::MergeDialogTemplate());
    // A fatal check, since the fields below mean little if the walk did not reach the template's
    // end.
    ASSERT_TRUE(t.complete);
    EXPECT_EQ(t.style, 0x80C808C0u);
    EXPECT_EQ(t.cx, 380);
    EXPECT_EQ(t.cy, 200);
    EXPECT_EQ(t.title, Title);
    EXPECT_EQ(t.face, L"Segoe UI");
    // Also fatal, because the checks below index items 0 to 3.
    ASSERT_EQ(t.count, 4);
    EXPECT_EQ(t.items[0].cls, L"STATIC");
    EXPECT_EQ(t.items[1].cls, L"SysListView32");
    EXPECT_EQ(t.items[1].id, 100);
    EXPECT_EQ(t.items[1].style, 0x50818005u);
    // Packs position and width into one comparison, 8364. The list starts at 8 and ends at 8 + 364
    // = 372, which leaves the same margin of 8 in a dialog 380 wide.
    EXPECT_EQ(t.items[1].x * 1000 + t.items[1].cx, 8 * 1000 + 364);
    EXPECT_EQ(t.items[2].id, IDOK);
    EXPECT_EQ(t.items[2].style, 0x50010001u);
    EXPECT_EQ(t.items[2].text, L"Merge");
    EXPECT_EQ(t.items[3].id, IDCANCEL);
    EXPECT_EQ(t.items[3].style, 0x50010000u);
}

// Asks the list view for one cell. The row travels in wParam and the column in iSubItem; a text
// longer than 255 characters would be cut to fit the buffer.
std::wstring CellText(HWND list, int row, int column)
{
    wchar_t text[256] = {};
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
    return text;
}

class SettingsMergeDialog : public testing::Test {
protected:
    void SetUp() override { ResetProgramKey(); }
    void TearDown() override { ResetProgramKey(); }
    // In each pair the first value appears in the second column and the other in the third. The
    // cases cover a value with no subkey, one in a nested subkey, and one whose two sides differ
    // in type as well as content.
    const Conflicts conflicts_ = {
        {Multi(L"", L"SearchHistory", {L"a", L"b"}), Multi(L"", L"SearchHistory", {L"c"})},
        {Sz(L"Widgets\\w1", L"Place", L"left"), Sz(L"Widgets\\w1", L"Place", L"right")},
        {Sz(L"Settings", L"ColumnLines", L"1"), Dword(L"Settings", L"ColumnLines", 0xFFFFFFFF)},
    };
};

TEST_F(SettingsMergeDialog, RowsShowEachConflictAndMergeGivesTheTicks)
{
    std::vector<std::vector<std::wstring>> rows;
    std::vector<int> widths;
    // Starts with a single true so that the result shows the old content being replaced by one
    // tick per conflict, not added to.
    std::vector<bool> ticks = {true};
    bool merged = WhileShown<bool>(
        Title, [&] { return PlvSettingsFile::MergeDialog(nullptr, conflicts_, ticks); },
        [&](HWND dialog) {
            // A fatal check in here leaves only this callback; the expectations after WhileShown
            // still run, and the size checks there keep them from indexing empty vectors.
            ASSERT_NE(dialog, nullptr);
            HWND list = GetDlgItem(dialog, 100);
            int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            for (int row = 0; row < count; row++)
                rows.push_back({CellText(list, row, 0), CellText(list, row, 1), CellText(list, row, 2)});
            for (int column = 0; column < 3; column++)
                widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0)));
            // The list's inner width goes in as a fourth entry, after the three columns, for the
            // proportions checked below.
            RECT inner = {};
            GetClientRect(list, &inner);
            widths.push_back(inner.right);
            LVITEMW tick = {};
            tick.stateMask = LVIS_STATEIMAGEMASK;
            // In a list view with check boxes, state image 2 is the ticked box and 1 the empty
            // one. Only row 1 is ticked, so the other two rows show that conflicts start unticked.
            tick.state = INDEXTOSTATEIMAGEMASK(2);
            SendMessageW(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&tick));
            // Posted, not sent, so this callback can finish before the dialog acts on the button
            // and closes.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
    EXPECT_TRUE(merged);
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::wstring>{L"SearchHistory", L"a | b", L"c"}));
    EXPECT_EQ(rows[1], (std::vector<std::wstring>{L"Widgets\\w1\\Place", L"left", L"right"}));
    EXPECT_EQ(rows[2], (std::vector<std::wstring>{L"Settings\\ColumnLines", L"1", L"4294967295"}));
    ASSERT_EQ(widths.size(), 4u);
    int w = widths[3];
    EXPECT_GT(w, 300);
    // With an inner width of 400 the columns are 136, 132 and 128, which together stay 4 short of
    // the full width.
    EXPECT_EQ(widths[0], w * 34 / 100);
    EXPECT_EQ(widths[1], w * 33 / 100);
    EXPECT_EQ(widths[2], w * 33 / 100 - 4);
}

// The hint wraps onto as many lines as its words take and the buttons widen for their texts, so a
// language with longer words than English loses none of them.
TEST_F(SettingsMergeDialog, EveryControlShowsItsWholeTextInEveryLanguage)
{
    // The language is shared state, so it is put back after the loop. A fatal check inside the
    // callback leaves only the callback and cannot skip that.
    const int before = PlvLang::Current();
    for (unsigned language = 0; language < PlvLang::Count(); language++) {
        PlvLang::UseForTests(language);
        const std::string code = Printable(PlvLang::Info(language).code);
        // The caption changes with the language, so the dialog has to be looked up by its
        // translated title.
        const std::wstring title = PlvLang::Translate(Title);
        std::vector<bool> ticks;
        WhileShown<bool>(
            title.c_str(), [&] { return PlvSettingsFile::MergeDialog(nullptr, conflicts_, ticks); },
            [&](HWND dialog) {
                ASSERT_TRUE(dialog) << code;
                const HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
                std::vector<std::string> cut = CutTexts(dialog, font);
                EXPECT_TRUE(cut.empty()) << code << ": " << Joined(cut);
                // The list keeps its place under the hint and the buttons under the list, inside the dialog.
                RECT hint = {}, list = {}, merge = {}, cancel = {}, inner = {};
                GetWindowRect(FindWindowExW(dialog, nullptr, L"Static", nullptr), &hint);
                GetWindowRect(GetDlgItem(dialog, 100), &list);
                GetWindowRect(GetDlgItem(dialog, IDOK), &merge);
                GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
                GetClientRect(dialog, &inner);
                // Window rectangles are in screen coordinates and the client rectangle is not, so
                // its two corners are mapped to the screen before the comparisons.
                MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&inner), 2);
                EXPECT_LE(hint.bottom, list.top) << code;
                EXPECT_LE(list.bottom, merge.top) << code;
                EXPECT_LE(merge.right, cancel.left) << code;
                EXPECT_GE(merge.left, inner.left) << code;
                EXPECT_LE(cancel.right, inner.right) << code;
                EXPECT_LE(cancel.bottom, inner.bottom) << code;
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            });
    }
    PlvLang::UseForTests(static_cast<unsigned>(before));
}

TEST_F(SettingsMergeDialog, CancelLeavesTheTicksAlone)
{
    // Two entries for three conflicts: had Cancel written the ticks back, the size would change to
    // three even where the values matched.
    std::vector<bool> ticks = {true, true};
    bool merged = WhileShown<bool>(
        Title, [&] { return PlvSettingsFile::MergeDialog(nullptr, conflicts_, ticks); },
        [&](HWND dialog) {
            ASSERT_NE(dialog, nullptr);
            LVITEMW tick = {};
            tick.stateMask = LVIS_STATEIMAGEMASK;
            tick.state = INDEXTOSTATEIMAGEMASK(2);
            SendMessageW(GetDlgItem(dialog, 100), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&tick));
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    EXPECT_FALSE(merged);
    EXPECT_EQ(ticks, (std::vector<bool>{true, true}));
    // The dialog's place is kept for the next time, under the screen layout's copy of its key.
    std::wstring key = PlvPlaces::PlacesKey(L"Software\\TAVIK\\Pilvandor\\Dialogs\\SettingsFile");
    HKEY place = nullptr;
    // Only the key's existence is checked, not what is stored in it. A failed open leaves the
    // handle null, hence the test before closing.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &place), ERROR_SUCCESS) << Printable(key);
    if (place)
        RegCloseKey(place);
}

} // namespace
