// The bottom panel inside the main window: the window's copy of the store, the slot texts, the
// shortened names with their scrolling on hover, and what the painting puts on screen.
#include "app/MainBottom.h"
#include "app/MainWindow.h"
#include "appearance/Backgrounds.h"
#include "appearance/Palette.h"
#include "appearance/Sizes.h"
#include "base/Settings.h"
#include "listview/LeftPanelList.h"
#include "panels/Collections.h"
#include "panels/LeftUser.h"
#include "panels/Tabs.h"

#include "MenuFixture.h"
#include "PictureBytes.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace PlvTestSupport;

namespace {

class BottomPanelDisplay : public testing::Test {
protected:
    PlvTestSupport::MenuThreadApartment apartment_;

    void SetUp() override
    {
        ResetProgramKey();
        ASSERT_TRUE(PlvSettings::WriteDword(PlvSettings::AppearanceKey, L"Theme", 1));
        ASSERT_TRUE(PlvBackgrounds::SaveWindowSource(L"none"));
        PlvAppearance::SetBottomNameChars(15);
        PlvAppearance::SetBottomIconView(false);
        PlvAppearance::SetBottomIconSize(32);
    }
    void TearDown() override
    {
        if (window_ && window_->hwnd && IsWindow(window_->hwnd))
            DestroyWindow(window_->hwnd);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message != WM_QUIT)
                DispatchMessageW(&msg);
        }
        window_.reset();
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        PlvAppearance::SetBottomIconView(false);
    }

    MainWindow& Open()
    {
        // Another test of this process may have left a class of the same name with its own procedure.
        UnregisterClassW(MainWindow::ClassName, GetModuleHandleW(nullptr));
        window_ = std::make_unique<MainWindow>();
        EXPECT_TRUE(window_->Create(GetModuleHandleW(nullptr), true));
        return *window_;
    }

    static std::wstring Collection(const std::wstring& name)
    {
        std::wstring id;
        EXPECT_TRUE(PlvCollections::Create(name, {}, id));
        return id;
    }
    // Adds a file entry for a row to the slots being built and returns its id.
    static std::wstring FileEntry(std::vector<std::wstring>& slots, const std::wstring& name, const std::wstring& path,
                                  bool folder = false)
    {
        PlvLeftUser::Row row;
        row.kind = folder ? PlvLeftUser::RowFolder : PlvLeftUser::RowFile;
        row.name = name;
        row.path = path;
        std::wstring id = PlvTabs::NewFileEntryId(slots, row);
        slots.push_back(id);
        return id;
    }

    std::unique_ptr<MainWindow> window_;
};

// The window's first reload asks for the files' looks before the lists exist: they come whatever the
// left panel holds, with no reload after, and the files are marked and given their icons.
TEST_F(BottomPanelDisplay, TheFilesAreLookedAtFromTheFirstReloadWhateverTheLeftPanelHolds)
{
    TempFolder temp;
    const std::wstring there = temp.Path() + L"\\there.txt";
    ASSERT_TRUE(WriteBytes(there, ""));
    std::vector<std::wstring> slots;
    FileEntry(slots, L"Gone", temp.Path() + L"\\gone.txt");
    FileEntry(slots, L"There", there);
    FileEntry(slots, L"Folder", temp.Path(), true);
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));

    const struct {
        const char* name;
        std::vector<PlvLeftUser::Row> rows;
    } panels[] = {
        {"no rows", {}},
        {"a line only", {{PlvLeftUser::RowLine, L"", L""}}},
        {"a file of its own", {{PlvLeftUser::RowFile, L"Own", temp.Path() + L"\\own.txt"}}},
        {"the same file", {{PlvLeftUser::RowFile, L"Gone too", temp.Path() + L"\\gone.txt"}}},
    };
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.name);
        ASSERT_TRUE(PlvLeftUser::WriteRows(panel.rows));
        MainWindow& window = Open();
        ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000)) << "the looks did not arrive";
        ASSERT_EQ(window.bottom.entries.size(), 3u);
        EXPECT_EQ(window.bottom.missing, (std::vector<bool>{true, false, false}));
        for (size_t i = 0; i < 3; i++)
            EXPECT_GE(window.bottom.iconIndices[i], 0) << i;
        DestroyWindow(window.hwnd);
        Pump();
        window_.reset();
    }
}

TEST_F(BottomPanelDisplay, ReloadBuildsEntriesSlotTextsAndForgetsACurrentIdWithoutATab)
{
    std::vector<std::wstring> slots;
    std::wstring a = Collection(L"Alpha");
    slots.push_back(a);
    slots.push_back(L"");
    FileEntry(slots, L"Gone", L"C:\\no such folder\\gone.txt");
    slots.push_back(PlvTabs::NewSeparatorId(slots));
    FileEntry(slots, L"Share", L"\\\\server\\share\\doc.txt");
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));

    MainWindow& window = Open();
    ASSERT_TRUE(PlvTabs::WriteCurrent(L"g99"));
    PlvTabs::Reload(window);

    const PlvTabs::Model& model = window.bottom;
    ASSERT_EQ(model.entries.size(), 3u);
    EXPECT_EQ(model.iconIndices[0], -1);
    // The files are looked at by the left panel's worker, not by the reload: a local path that is gone
    // is dimmed once its look arrives; a network path never counts as missing.
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000)) << "the looks did not arrive";
    EXPECT_EQ(model.missing, (std::vector<bool>{false, true, false}));
    EXPECT_GE(model.iconIndices[1], 0);
    EXPECT_GE(model.iconIndices[2], 0);
    std::vector<std::wstring> expected = {L"Alpha", L"", std::wstring(1, PlvTabs::IconMark) + L"Gone",
                                          std::wstring(1, PlvTabs::SeparatorMark),
                                          std::wstring(1, PlvTabs::IconMark) + L"Share"};
    EXPECT_EQ(PlvTabs::SlotTexts(window), expected);
    // An entry that stopped resolving since the reload keeps its slot as "?".
    window.bottom.entries[0].name.clear();
    expected[0] = L"?";
    EXPECT_EQ(PlvTabs::SlotTexts(window), expected);
    PlvTabs::Reload(window);
    // Current naming no tab leaves none current in memory; the registry keeps it.
    EXPECT_EQ(PlvTabs::CurrentIndex(window), -1);
    EXPECT_TRUE(model.currentId.empty());
    EXPECT_EQ(PlvTabs::ReadCurrent(), L"g99");

    ASSERT_TRUE(PlvTabs::WriteCurrent(a));
    PlvTabs::Reload(window);
    EXPECT_EQ(PlvTabs::CurrentIndex(window), 0);

    PlvLeftUser::Row row;
    EXPECT_TRUE(PlvTabs::RowForEntry(a, row));
    EXPECT_EQ(row.kind, PlvLeftUser::RowCollection);
    EXPECT_EQ(row.name, L"Alpha");
    EXPECT_EQ(row.path, a);
    EXPECT_TRUE(PlvTabs::RowForEntry(model.entries[1].id, row));
    EXPECT_EQ(row.path, L"C:\\no such folder\\gone.txt");
    row.kind = PlvLeftUser::RowFile;
    row.path = L"x";
    EXPECT_FALSE(PlvTabs::RowForEntry(L"g77", row));
    EXPECT_EQ(row.kind, PlvLeftUser::Row{}.kind);
    EXPECT_TRUE(row.path.empty());
}

// With 15 characters shown, a 20-character name rests at its start, steps one character at a
// time, rests at its end and jumps back, as long as it stays hovered.
TEST_F(BottomPanelDisplay, AHoveredShortenedNameScrollsOnItsTimer)
{
    std::vector<std::wstring> slots;
    slots.push_back(Collection(L"Tab"));
    const std::wstring name = L"ABCDEFGHIJKLMNOPQRST";
    FileEntry(slots, name, L"C:\\windows\\notepad.exe");
    FileEntry(slots, L"Short", L"C:\\windows\\regedit.exe");
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));
    MainWindow& window = Open();
    PlvTabs::Reload(window);
    PlvTabs::Model& model = window.bottom;

    // A collection tab never becomes hot; a name that fits is hot without a timer.
    PlvTabs::SetHotEntry(window, 0);
    EXPECT_EQ(model.hotEntry, -1);
    EXPECT_EQ(model.scrollTimerMs, 0u);
    PlvTabs::SetHotEntry(window, 2);
    EXPECT_EQ(model.hotEntry, 2);
    EXPECT_EQ(model.scrollTimerMs, 0u);

    PlvTabs::SetHotEntry(window, 1);
    ASSERT_EQ(model.hotEntry, 1);
    EXPECT_EQ(PlvTabs::CharsCut(window, 1), 5);
    // (first character shown, milliseconds it stays), merged over ticks that show the same.
    std::vector<std::pair<int, unsigned>> shown;
    auto record = [&] {
        std::wstring text = PlvAppearance::NameWindow(name, 15, model.scrollOffset);
        int first = static_cast<int>(name.find(text));
        if (!shown.empty() && shown.back().first == first)
            shown.back().second += model.scrollTimerMs;
        else
            shown.emplace_back(first, model.scrollTimerMs);
    };
    record();
    for (int tick = 0; tick < 10; tick++) {
        PlvTabs::OnNameScrollTimer(window);
        record();
    }
    const std::vector<std::pair<int, unsigned>> expected = {{0, 650},  {1, 150}, {2, 150}, {3, 150}, {4, 150},
                                                            {5, 1000}, {0, 1150}, {1, 150}, {2, 150}};
    EXPECT_EQ(shown, expected);

    // Leaving the entry, or a reload, stops the scrolling.
    PlvTabs::SetHotEntry(window, -1);
    EXPECT_EQ(model.hotEntry, -1);
    EXPECT_EQ(model.scrollOffset, 0);
    EXPECT_EQ(model.scrollTimerMs, 0u);
    PlvTabs::SetHotEntry(window, 1);
    PlvTabs::OnNameScrollTimer(window);
    PlvTabs::Reload(window);
    EXPECT_EQ(model.hotEntry, -1);
    EXPECT_EQ(model.scrollTimerMs, 0u);
    // A tick that arrives for an entry that is gone only stops the timer.
    model.hotEntry = 9;
    model.scrollPhase = 1;
    PlvTabs::OnNameScrollTimer(window);
    EXPECT_EQ(model.scrollPhase, 1);
    EXPECT_EQ(model.scrollTimerMs, 0u);
}

TEST_F(BottomPanelDisplay, WhichNamesCountAsShortenedInEachView)
{
    std::vector<std::wstring> slots;
    slots.push_back(Collection(L"A collection with a long name"));
    FileEntry(slots, L"Notes", L"C:\\windows\\notepad.exe");
    FileEntry(slots, L"My Notes", L"C:\\windows\\notepad.exe");
    FileEntry(slots, L"Exactly15Chars!", L"C:\\windows\\regedit.exe");
    FileEntry(slots, L"Sixteen chars ok", L"C:\\windows");
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));
    MainWindow& window = Open();
    PlvTabs::Reload(window);

    struct Case {
        bool iconView;
        int iconSize;
        std::vector<bool> cut; // per entry
    };
    const Case cases[] = {
        {false, 32, {false, false, false, false, true}}, // list view: longer than 15 characters
        {true, 32, {false, true, true, true, true}},     // small tiles show no label at all
        {true, 48, {false, false, true, true, true}},    // a label shows one word that fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "icon view " << c.iconView << " size " << c.iconSize);
        PlvAppearance::SetBottomIconView(c.iconView);
        PlvAppearance::SetBottomIconSize(c.iconSize);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(PlvTabs::NameIsCut(window, i), c.cut[static_cast<size_t>(i)]) << "entry " << i;
        EXPECT_FALSE(PlvTabs::NameIsCut(window, 5));
        EXPECT_EQ(PlvTabs::CharsCut(window, 0), 0);
    }
    PlvAppearance::SetBottomIconView(false);
    EXPECT_EQ(PlvTabs::CharsCut(window, 4), 1);
    // In icon view the cut is what the tile's width does not hold: a long word is cut, a short
    // one is not.
    PlvAppearance::SetBottomIconView(true);
    EXPECT_EQ(PlvTabs::CharsCut(window, 1), 0);
    EXPECT_GT(PlvTabs::CharsCut(window, 4), 0);
}

// Painting into a bitmap of a known colour: what changed and in which colours.
struct Canvas {
    static constexpr int Width = 400;
    static constexpr int Height = 60;
    static constexpr COLORREF Blank = RGB(1, 2, 3);
    HDC dc = CreateCompatibleDC(nullptr);
    DWORD* bits = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Canvas()
    {
        BITMAPINFO info = {};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 32, BI_RGB};
        void* data = nullptr;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &data, nullptr, 0);
        bits = static_cast<DWORD*>(data);
        old = SelectObject(dc, bitmap);
        RECT all = {0, 0, Width, Height};
        HBRUSH brush = CreateSolidBrush(Blank);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const
    {
        DWORD p = bits[y * Width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    int Count(const RECT& rect, COLORREF colour) const
    {
        GdiFlush();
        int n = 0;
        for (int y = rect.top; y < rect.bottom; y++) {
            for (int x = rect.left; x < rect.right; x++)
                n += At(x, y) == colour;
        }
        return n;
    }
    int Changed() const { return Width * Height - Count({0, 0, Width, Height}, Blank); }
};

TEST_F(BottomPanelDisplay, PaintingDimsMissingFilesDrawsSeparatorsAndNothingForAnEmptyBand)
{
    std::vector<std::wstring> slots;
    FileEntry(slots, L"Gone file", L"C:\\no such folder\\gone.txt");
    FileEntry(slots, L"Share file", L"\\\\server\\share\\doc.txt");
    slots.push_back(PlvTabs::NewSeparatorId(slots));
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));
    MainWindow& window = Open();
    PlvTabs::Reload(window);
    // The gone file is dimmed once the worker's look at it has arrived.
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000)) << "the looks did not arrive";
    const Palette palette = PlvTheme::WindowPalette();
    ASSERT_NE(palette.DimText, palette.Text);

    PlvTabs::PanelRects panel;
    panel.band = {0, 10, 400, 50};
    panel.entries = {{0, 10, 150, 50}, {150, 10, 300, 50}};
    panel.slots = {panel.entries[0], panel.entries[1], {300, 10, 340, 50}};
    panel.slotEntry = {0, 1, -1};
    panel.slotIsSeparator = {false, false, true};
    panel.plus = {360, 10, 400, 50};
    const RECT line = {0, 7, 400, 10};
    {
        Canvas canvas;
        PlvTabs::Paint(window, canvas.dc, panel, line);
        EXPECT_GT(canvas.Count(panel.entries[0], palette.DimText), 0);
        EXPECT_EQ(canvas.Count(panel.entries[1], palette.DimText), 0);
        EXPECT_GT(canvas.Count(panel.entries[1], palette.Text), 0);
        // The accent line, and the separator's 3-pixel bar in the middle of its slot.
        EXPECT_EQ(canvas.Count(line, palette.Accent), 400 * 3);
        EXPECT_EQ(canvas.Count({318, 30, 321, 31}, palette.Accent), 3);
        EXPECT_EQ(canvas.Count({300, 30, 318, 31}, palette.Accent), 0);
        EXPECT_GT(canvas.Count(panel.plus, palette.Text), 0);
    }
    {
        Canvas canvas;
        panel.band.bottom = panel.band.top;
        PlvTabs::Paint(window, canvas.dc, panel, line);
        EXPECT_EQ(canvas.Changed(), 0);
    }
}

// Shortened names get a tooltip with the whole name; names that fit get none.
TEST_F(BottomPanelDisplay, ShortenedNamesGetTheirWholeNameAsATooltip)
{
    std::vector<std::wstring> slots;
    slots.push_back(Collection(L"Tab"));
    FileEntry(slots, L"A name much longer than fifteen", L"C:\\windows\\notepad.exe");
    FileEntry(slots, L"Short", L"C:\\windows\\regedit.exe");
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));
    MainWindow& window = Open();
    SetWindowPos(window.hwnd, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    PlvTabs::Reload(window);
    window.ApplyLayout();
    ASSERT_NE(window.tooltips, nullptr);
    auto tip = [&](UINT id, std::wstring& text) {
        wchar_t buffer[256] = {};
        TTTOOLINFOW info = {};
        info.cbSize = sizeof(info);
        info.hwnd = window.hwnd;
        info.uId = id;
        info.lpszText = buffer;
        bool found = SendMessageW(window.tooltips, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
        text = buffer;
        return found;
    };
    std::wstring text;
    EXPECT_FALSE(tip(MainWindow::BottomTipFirstId + 0, text)); // a tab
    EXPECT_TRUE(tip(MainWindow::BottomTipFirstId + 1, text));
    EXPECT_EQ(text, L"A name much longer than fifteen");
    EXPECT_FALSE(tip(MainWindow::BottomTipFirstId + 2, text));
    EXPECT_EQ(window.bottomTipCount, 2);
    // After a reload without shortened names the tools go.
    PlvAppearance::SetBottomNameChars(60);
    window.ApplyLayout();
    EXPECT_FALSE(tip(MainWindow::BottomTipFirstId + 1, text));
    EXPECT_EQ(window.bottomTipCount, 0);
}

// The panel's own drag marks the empty slots and its insertion bar; an outside hover frames its target.
TEST_F(BottomPanelDisplay, DropMarksShowTheEmptySlotsTheBarAndTheHoveredTarget)
{
    std::vector<std::wstring> slots = {Collection(L"A"), Collection(L"B")};
    ASSERT_TRUE(PlvTabs::WriteOrder(slots));
    MainWindow& window = Open();
    PlvTabs::Reload(window);
    // The gone file is dimmed once the worker's look at it has arrived.
    ASSERT_TRUE(PumpUntil([] { return !PlvLeftPanel::LooksPending(); }, 20000)) << "the looks did not arrive";
    const Palette palette = PlvTheme::WindowPalette();
    PlvTabs::PanelRects panel;
    panel.band = {0, 10, 400, 50};
    panel.entries = {{0, 10, 100, 50}, {100, 10, 200, 50}};
    panel.slots = {panel.entries[0], panel.entries[1], {200, 10, 300, 50}};
    panel.slotEntry = {0, 1, -1};
    panel.slotIsSeparator = {false, false, false};
    panel.plus = {360, 10, 400, 50};
    PlvTabs::Model& model = window.bottom;
    {
        Canvas canvas;
        PlvTabs::PaintDropMarks(window, canvas.dc, panel);
        EXPECT_EQ(canvas.Changed(), 0); // nothing while no drag runs
    }
    {
        // B dragged before A: the bar at A's left edge, the empty slot dotted.
        model.dragging = true;
        model.pressedId = slots[1];
        model.dropPlace = {0, PlvLeftUser::MarkBefore};
        model.dropMarker = {-1, 10, 2, 50};
        Canvas canvas;
        PlvTabs::PaintDropMarks(window, canvas.dc, panel);
        EXPECT_EQ(canvas.Count({0, 10, 2, 50}, palette.Accent), 2 * 40);
        EXPECT_GT(canvas.Count({202, 11, 298, 12}, palette.DimText), 0);
        // Onto itself: no bar.
        model.dropPlace = {1, PlvLeftUser::MarkBefore};
        model.dropMarker = {99, 10, 102, 50};
        Canvas same;
        PlvTabs::PaintDropMarks(window, same.dc, panel);
        EXPECT_EQ(same.Count({99, 10, 102, 50}, palette.Accent), 0);
        model.dragging = false;
    }
    {
        model.hoverHit = -2; // an outside drag over "+"
        Canvas canvas;
        PlvTabs::PaintDropMarks(window, canvas.dc, panel);
        EXPECT_EQ(canvas.Count({360, 10, 361, 50}, palette.Accent), 40);
        EXPECT_EQ(canvas.Count({0, 10, 300, 50}, palette.Accent), 0);
    }
}

} // namespace
