// The title band's menus as data: the Help menu follows the help files beside the executable and
// the saved help language; the Power menu follows the rows of the power actions.
#include "app/BandMenus.h"
#include "app/Help.h"
#include "base/Lang.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PlvTestSupport;
using PlvMenu::Entry;

namespace {

// Checks the entry lists that the band menu builders return, without opening a window or a popup.
// Each Help test gets a temporary folder as the help folder and a reset program key, puts empty
// files in the folder, and then builds the menu, since the files and the saved language have to be
// in place before HelpEntries runs. State and EnabledLanguages turn the entries into short strings
// and id lists that can be compared whole. The Power test needs none of this, because its rows are
// passed in directly.
class HelpMenu : public testing::Test {
protected:
    void SetUp() override
    {
        ResetProgramKey();
        PlvHelp::SetFolderForTests(folder_.Path());
    }
    void TearDown() override
    {
        // The members are destroyed only after TearDown, so the help folder is set away from
        // folder_ while that folder still exists.
        PlvHelp::SetFolderForTests(L"");
        ResetProgramKey();
    }
    void Put(const wchar_t* name)
    {
        HANDLE file = CreateFileW((folder_.Path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    // "enabled" or "grayed", then ",checked" when ticked, for an id anywhere in the menu.
    static std::string State(const std::vector<Entry>& menu, UINT id)
    {
        // The search goes into submenus too, so language ids are found from the top-level menu.
        const Entry* entry = PlvMenu::Find(menu, id);
        if (!entry)
            return "missing";
        return std::string(entry->greyed ? "grayed" : "enabled") + (entry->checked ? ",checked" : "");
    }
    // The language ids that are not greyed.
    static std::vector<UINT> EnabledLanguages(const std::vector<Entry>& menu)
    {
        std::vector<UINT> ids;
        for (UINT id = 310; id < 345; id++) {
            // Comparing only the start counts "enabled,checked" as enabled too, and leaves out
            // both "grayed" and "missing".
            if (State(menu, id).rfind("enabled", 0) == 0)
                ids.push_back(id);
        }
        return ids;
    }
    TempFolder folder_;
};

TEST_F(HelpMenu, FollowsTheHelpFiles)
{
    // A language's id is 310 plus its index, so the 35 ids run from 310 to 344.
    const UINT fr = 310 + static_cast<UINT>(PlvLang::IndexOfCode(L"fr"));
    struct Case {
        std::vector<const wchar_t*> files;
        std::string system, manual;
        std::vector<UINT> enabled;
    };
    std::vector<UINT> all;
    for (UINT id = 310; id < 345; id++)
        all.push_back(id);
    // No language is saved here, so the system entry, 303, stays ticked even when greyed. The file
    // without a language suffix enables all 35 languages, while the French one alone enables only
    // French.
    const Case cases[] = {
        {{}, "grayed,checked", "grayed", {}},
        {{L"Pilvandor.chm"}, "enabled,checked", "grayed", all},
        {{L"Pilvandor.chm", L"Pilvandor.pdf"}, "enabled,checked", "enabled", all},
        {{L"Pilvandor_fr.chm"}, "grayed,checked", "grayed", {fr}},
    };
    for (const Case& c : cases) {
        // A new folder for each case keeps earlier files out: a leftover Pilvandor.chm would
        // enable every language in the French case.
        TempFolder folder;
        PlvHelp::SetFolderForTests(folder.Path());
        for (const wchar_t* name : c.files) {
            HANDLE file = CreateFileW((folder.Path() + L"\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            CloseHandle(file);
        }
        const std::vector<Entry> menu = PlvBandMenus::HelpEntries();
        const std::string files = c.files.empty() ? "none" : Printable(c.files[0]);
        ASSERT_EQ(menu.size(), 4u);
        EXPECT_EQ(menu[0].id, 301u);
        EXPECT_TRUE(menu[1].separator);
        // 37 is the system language entry, a separator and the 35 languages.
        ASSERT_EQ(menu[2].sub.size(), 37u);
        EXPECT_EQ(menu[2].sub[0].label, L"&System Language (English)");
        EXPECT_TRUE(menu[2].sub[1].separator);
        EXPECT_EQ(State(menu, 303), c.system) << files;
        EXPECT_EQ(State(menu, 304), c.manual) << files;
        EXPECT_EQ(EnabledLanguages(menu), c.enabled) << files;
    }
}

TEST_F(HelpMenu, TicksTheSavedHelpLanguage)
{
    Put(L"Pilvandor.chm");
    const int de = PlvLang::IndexOfCode(L"de");
    ASSERT_TRUE(PlvHelp::SaveHelpLanguage(de));
    const std::vector<Entry> menu = PlvBandMenus::HelpEntries();
    EXPECT_EQ(State(menu, 303), "enabled");
    EXPECT_EQ(State(menu, 310 + static_cast<UINT>(de)), "enabled,checked");
    // Language 310 is available but not chosen, so the tick must be on German alone.
    EXPECT_EQ(State(menu, 310), "enabled");
}

TEST(PowerMenu, RowsBecomeItemsAndSeparatorsBeforeTheTimer)
{
    // A row's id becomes 400 plus its number, so 8 gives 408, and the row numbered 0 becomes a
    // separator. Four rows, one more separator and the timer make six entries.
    const std::vector<PlvPower::MenuEntry> rows = {{1, L"&Lock"}, {0, L""}, {8, L"&Restart"}, {9, L"Sh&ut Down"}};
    const std::vector<Entry> menu = PlvBandMenus::PowerEntries(rows);
    ASSERT_EQ(menu.size(), 6u);
    EXPECT_EQ(menu[0].id, 401u);
    EXPECT_EQ(menu[0].label, L"&Lock");
    EXPECT_TRUE(menu[1].separator);
    EXPECT_EQ(menu[2].id, 408u);
    EXPECT_EQ(menu[3].id, 409u);
    EXPECT_TRUE(menu[4].separator);
    EXPECT_EQ(menu[5].id, 460u);
    EXPECT_EQ(menu[5].label, L"Set a &Timer...");
    // Without rows only the timer is left.
    EXPECT_EQ(PlvMenu::Ids(PlvBandMenus::PowerEntries({})), (std::vector<UINT>{460}));
}

} // namespace
