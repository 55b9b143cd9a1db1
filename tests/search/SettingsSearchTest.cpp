/*
 * Checks the settings part of the search: a store that fills itself once from a source function,
 * the matching of kept entries against a typed text, the registry switch, and the shell source
 * itself. The store tests pass in a lambda as the source, so they decide what is found and count
 * how often it is asked. A kept entry's path ends in its number, and that number is what leads
 * from a search hit back to its ID list.
 */
#include "search/SettingsItems.h"

#include "search/Matcher.h"

#include "base/Settings.h"
#include "base/Sync.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using PlvSearch::FoundSetting;
using PlvSearch::SettingsStore;

// A stand-in ID list: any non-null block the store can keep and free.
PIDLIST_ABSOLUTE FakeIdList()
{
    // The block comes from the COM task allocator because ID lists are released with
    // CoTaskMemFree. Its single zero USHORT is the terminator, which makes it a valid empty list.
    void* block = CoTaskMemAlloc(sizeof(USHORT));
    *static_cast<USHORT*>(block) = 0;
    return static_cast<PIDLIST_ABSOLUTE>(block);
}

FoundSetting Found(const std::wstring& name, bool withIdList = true, int icon = 7)
{
    return FoundSetting{name, withIdList ? FakeIdList() : nullptr, icon};
}

TEST(SettingsSearch, KeptEntriesAreNumberedInEnumerationOrder)
{
    // Atomic because the source may run on either of the two threads below.
    std::atomic<int> calls{0};
    SettingsStore store([&](std::vector<FoundSetting>& found) {
        calls++;
        found.push_back(Found(L"Display"));
        found.push_back(Found(L""));                  // no name: left out
        found.push_back(Found(L"Mouse", false));      // no ID list: left out
        found.push_back(Found(L"Sound", true, -1));
        found.push_back(Found(L"Power Options"));
        found.push_back(Found(L"Date and Time"));
    });
    // Two threads asking at once enumerate once.
    PlvSync::Thread other([&] { store.Items(); });
    // Either thread may get here first; the call has to return the full list in both cases.
    const std::vector<ListItem>& items = store.Items();
    other.join();
    EXPECT_EQ(calls.load(), 1);
    // Six were found and two left out. Numbers go to kept entries only, without gaps: Sound is
    // found fourth but becomes 1, and Date and Time becomes 3.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].path, L"::plv-setting\\0");
    EXPECT_EQ(items[1].name, L"Sound");
    EXPECT_EQ(items[1].iconIndex, -1);
    EXPECT_EQ(items[3].name, L"Date and Time");
    EXPECT_EQ(items[3].path, L"::plv-setting\\3");
    EXPECT_EQ(items[3].note, L"Settings");
    EXPECT_FALSE(items[3].isFolder);

    PCIDLIST_ABSOLUTE fourth = store.ItemFor(L"::plv-setting\\3");
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(store.ItemFor(L"::PLV-SETTING\\3"), fourth);
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\3rd"), fourth); // the leading digits count
    EXPECT_NE(store.ItemFor(L"::plv-setting\\0"), fourth);
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\x"), store.ItemFor(L"::plv-setting\\0")); // no digits: 0
    // Nothing at all after the backslash is refused, unlike the text without digits above, which
    // reads as 0.
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\"), nullptr);
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\999"), nullptr);
    EXPECT_EQ(store.ItemFor(L"::plv-settings\\0"), nullptr);
    EXPECT_EQ(store.ItemFor(L"C:\\x.lnk"), nullptr);
    // 2^64 would wrap round to 0 without the overflow check, and 2^64 + 3 to the fourth setting.
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\18446744073709551616"), nullptr);
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\18446744073709551619"), nullptr);
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\99999999999999999999999999"), nullptr);
    size_t index = 0;
    // 2^64 - 1 is the largest number that still fits a 64-bit size_t, so parsing accepts it.
    // Whether such an entry exists is a separate check, the one that refuses 999 above.
    EXPECT_TRUE(PlvSearch::SettingIndexFor(L"::plv-setting\\18446744073709551615", index));
    EXPECT_EQ(index, SIZE_MAX);
}

TEST(SettingsSearch, AFailedEnumerationIsNotRepeated)
{
    int calls = 0;
    // The source adds nothing, and the empty list must still count as the finished answer.
    SettingsStore store([&](std::vector<FoundSetting>&) { calls++; });
    EXPECT_TRUE(store.Items().empty());
    EXPECT_TRUE(store.Items().empty());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(store.ItemFor(L"::plv-setting\\0"), nullptr);
}

TEST(SettingsSearch, MatchingKeepsTheMatchersOrderAndCap)
{
    std::vector<ListItem> kept;
    // Even numbers give "Display 100" to "Display 118", odd ones "Change display 101" to "Change
    // display 119".
    for (int i = 0; i < 20; i++) {
        ListItem item;
        item.name = (i % 2 ? L"Change display " : L"Display ") + std::to_wstring(100 + i);
        item.path = L"::plv-setting\\" + std::to_wstring(i);
        kept.push_back(item);
    }
    // All 20 names match, and the ten that begin with "Change" sort first, so the cap of 8 ends at
    // "Change display 115".
    std::vector<ListItem> results = PlvSearch::MatchSettingsIn(kept, PlvSearch::ModePlainText, L"display", 8);
    ASSERT_EQ(results.size(), 8u);
    // Word starts all; by name: "Change display 101", "Change display 103", ...
    for (size_t i = 0; i < results.size(); i++)
        EXPECT_EQ(results[i].name, L"Change display " + std::to_wstring(101 + 2 * i));
    EXPECT_EQ(results[0].path, L"::plv-setting\\1");
    EXPECT_TRUE(PlvSearch::MatchSettingsIn(kept, PlvSearch::ModePlainText, L"", 8).empty());
    // Numbers 100 to 109 fit, five under each wording, so the pattern may also match from the
    // middle of a name.
    EXPECT_EQ(PlvSearch::MatchSettingsIn(kept, PlvSearch::ModeWildcards, L"dis*10?", 100).size(), 10u);
    bool sameNames = true;
    std::vector<ListItem> twins(2, kept[0]);
    twins[1].path = L"::plv-setting\\1";
    for (const ListItem& hit : PlvSearch::MatchSettingsIn(twins, PlvSearch::ModePlainText, L"display", 8))
        sameNames = sameNames && hit.name == kept[0].name; // their folder has no name: no " ()"
    EXPECT_TRUE(sameNames);
}

TEST(SettingsSearch, TheSettingIsOnUnlessTurnedOff)
{
    PlvTestSupport::ResetProgramKey();
    EXPECT_TRUE(PlvSearch::SearchSettingsOn());
    ASSERT_TRUE(PlvSearch::SetSearchSettings(false));
    EXPECT_FALSE(PlvSearch::SearchSettingsOn());
    // Starts at a value other than 0, so a read that left it untouched would not pass.
    DWORD value = 7;
    ASSERT_TRUE(PlvSettings::ReadDword(PlvSettings::SettingsKey, L"SearchSettings", value));
    EXPECT_EQ(value, 0u);
    ASSERT_TRUE(PlvSearch::SetSearchSettings(true));
    EXPECT_TRUE(PlvSearch::SearchSettingsOn());
    // A value of another type reads as on.
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, L"SearchSettings", REG_SZ, L"0", 4),
              ERROR_SUCCESS);
    // The stored text is "0", so a reader that converted it to a number would report off.
    EXPECT_TRUE(PlvSearch::SearchSettingsOn());
    // Removes the text value so that later tests don't find it.
    PlvTestSupport::ResetProgramKey();
}

TEST(SettingsSearch, TheShellSourceEnumeratesNothingUnderWine)
{
    // Wine cannot bind the folder's item enumerator; on Windows this lists the Control Panel tasks.
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::vector<FoundSetting> found;
    PlvSearch::ShellSettingsSource(found);
    // The caller owns the ID lists it was handed, so they are freed before the check, whatever its
    // outcome.
    for (FoundSetting& setting : found)
        CoTaskMemFree(setting.idList);
    EXPECT_TRUE(found.empty());
    if (SUCCEEDED(com))
        CoUninitialize();
}

} // namespace
