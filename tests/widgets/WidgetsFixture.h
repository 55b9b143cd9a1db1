#pragma once
// What the widgets' in-process tests share: a fresh program key and widget caches for every case, the
// seams put back afterwards, and small helpers to store a list and lay both panes out without windows.
#include "widgets/ui/Kinds.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PlvWidgetsTest {

inline const std::wstring WidgetsKey = L"Software\\TAVIK\\Pilvandor\\Widgets";

class WidgetsTest : public testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { Fresh(); }

    static void Fresh()
    {
        PlvTestSupport::ResetProgramKey();
        PlvWidgets::DropCaches();
        PlvWidgets::SetThreadStarter(nullptr);
        PlvWidgets::SetTickSource(nullptr);
        PlvWidgets::SetUtcSource(nullptr);
        PlvWidgets::SetSystemCalls(nullptr);
        PlvWidgets::SetSeparatorSource(nullptr);
        PlvWidgets::SetTimerSource(nullptr);
        PlvWidgets::SetZoneEnumerator(nullptr);
        // No browser and no box from a test: links go nowhere unless a case says otherwise.
        PlvWidgets::SetLinkShell([](HWND, const std::wstring&) -> INT_PTR { return 0; });
        PlvWidgets::SetLinkBox([](HWND, const std::wstring&) {});
        PlvWidgets::SetSettingsDialog(nullptr);
        PlvWidgets::SetCountdownDialog(nullptr);
        // No window answers for the room, and no box from it opens in a test.
        PlvWidgets::SetRoomCheck(nullptr);
        PlvWidgets::SetNoRoomBox([](const std::wstring&, bool) { return false; });
        // Nothing left over shows in the next case, and no real box ever opens in a test.
        PlvWidgets::SetCountdownBox([](const std::wstring&) {});
        (void)PlvWidgets::ReportEndedCountdowns();
        PlvWidgets::RebuildLive();
        for (int side = 0; side < 2; side++)
            PlvWidgets::PlacePane(side, {}, false);
        for (int side = 0; side < 2; side++) {
            PlvWidgets::Pane& pane = PlvWidgets::PaneOf(side);
            pane.area = {};
            pane.slots.clear();
            pane.rows.clear();
        }
        PlvWidgets::SetFocus(false, 0);
        PlvWidgets::SetMenuShown(false);
    }

    // Stores the raw "List" lines as another version might have left them.
    static void StoreList(const std::vector<std::wstring>& lines)
    {
        std::wstring data;
        for (const std::wstring& line : lines)
            data += line + L'\0';
        data += L'\0';
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, WidgetsKey.c_str(), L"List", REG_MULTI_SZ, data.data(),
                                  static_cast<DWORD>(data.size() * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        PlvWidgets::DropCaches();
    }

    static void StoreDword(const std::wstring& subKey, const wchar_t* name, DWORD value)
    {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), name, REG_DWORD, &value, sizeof(value)),
                  ERROR_SUCCESS);
        PlvWidgets::DropCaches();
    }

    static std::wstring Add(int kind, int side, int position = -1)
    {
        std::wstring id = PlvWidgets::AddWidget(kind, side, position);
        EXPECT_FALSE(id.empty());
        return id;
    }

    // Lays both panes out (without windows) in tall areas so every widget gets a slot.
    static void LayOutPanes()
    {
        PlvWidgets::RebuildLive();
        PlvWidgets::PaneOf(0).area = {0, 0, 300, 3000};
        PlvWidgets::PaneOf(1).area = {400, 0, 700, 3000};
        PlvWidgets::RelayoutPane(PlvWidgets::PaneOf(0));
        PlvWidgets::RelayoutPane(PlvWidgets::PaneOf(1));
    }

    static std::vector<std::wstring> Ids(const std::vector<PlvWidgets::ListEntry>& entries)
    {
        std::vector<std::wstring> ids;
        for (const PlvWidgets::ListEntry& entry : entries)
            ids.push_back(entry.id);
        return ids;
    }
};

// The room check's boxes shown, in order, each answered with answer.
struct NoRoomBoxes {
    static inline std::vector<std::wstring> texts;
    static inline std::vector<bool> choices;
    static inline bool answer = false;
    static bool Show(const std::wstring& text, bool withChoice)
    {
        texts.push_back(text);
        choices.push_back(withChoice);
        return answer;
    }
};

} // namespace PlvWidgetsTest
