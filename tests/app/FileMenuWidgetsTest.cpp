// File > Add Widget: the seven kinds, and after them the widgets that found no room, each said to be
// one, so that an existing calendar is never taken for the kind Calendar.
#include "app/MainWindow.h"
#include "base/Lang.h"

#include "tests/widgets/WidgetsFixture.h"

#include <string>
#include <vector>

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

struct Entry {
    std::wstring text;
    bool submenu = false;
};

std::vector<Entry> EntriesOf(HMENU menu)
{
    std::vector<Entry> entries;
    for (int i = 0; i < GetMenuItemCount(menu); i++) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        if (text[0])
            entries.push_back({text, GetSubMenu(menu, i) != nullptr});
    }
    return entries;
}

class FileMenuWidgets : public WidgetsTest {};

TEST_F(FileMenuWidgets, AnUndrawnCalendarIsToldFromTheKindCalendar)
{
    const std::wstring calendar = Add(KindCalendar, 0);
    Add(KindClock, 1);
    RebuildLive();
    // The left pane too short for the calendar: it is drawn nowhere.
    PaneOf(0).area = {0, 0, 300, 40};
    PaneOf(1).area = {400, 0, 700, 3000};
    RelayoutPane(PaneOf(0));
    RelayoutPane(PaneOf(1));
    ASSERT_EQ(Ids(UndrawnEntries(1)), std::vector<std::wstring>{calendar});

    HMENU file = MainWindow::BuildMenu(MainWindow::HitFile);
    ASSERT_NE(file, nullptr);
    HMENU add = nullptr;
    for (int i = 0; i < GetMenuItemCount(file) && !add; i++) {
        wchar_t text[128] = {};
        GetMenuStringW(file, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        if (std::wstring(text) == PlvLang::Translate(L"Add W&idget"))
            add = GetSubMenu(file, i);
    }
    ASSERT_NE(add, nullptr);
    const std::vector<Entry> entries = EntriesOf(add);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[1].text, L"Calendar");
    EXPECT_FALSE(entries[1].submenu) << "the kind, which adds a new one";
    EXPECT_EQ(entries[7].text, L"Calendar (not shown: no room)");
    EXPECT_TRUE(entries[7].submenu) << "the calendar there is, with its own entries";
    for (size_t i = 0; i < entries.size(); i++)
        for (size_t j = i + 1; j < entries.size(); j++)
            EXPECT_NE(entries[i].text, entries[j].text);
    DestroyMenu(file);
}

} // namespace
