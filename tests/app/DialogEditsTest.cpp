// The dialog kit's convention in every dialog the program builds: each one-line edit scrolls its text
// (ES_AUTOHSCROLL), so that a character typed past the box's right edge is kept, not dropped without a word.
#include "appearance/ui/SettingsDialog.h"
#include "base/dialogs/Dialogs.h"
#include "integration/Schedule.h"
#include "listview/EditGroup.h"
#include "programs/ui/CustomDialogs.h"
#include "widgets/WidgetList.h"
#include "widgets/ui/SettingsDialogs.h"

#include "DialogSupport.h"
#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads the template words alone, so no window is created. The dialogs known to have an edit are
// listed by hand, the widget settings dialogs are appended, and then each template is walked.
TEST(DialogEdits, EveryOneLineEditScrollsItsText)
{
    struct Source {
        std::string name;
        std::vector<WORD> words;
    };
    std::vector<Source> sources = {
        {"rename", PlvDialogs::RenameTemplate(L"Rename", L"New name:", L"Notepad")},
        {"new colour", PlvDialogs::ColourTemplate(false)},
        {"colour", PlvDialogs::ColourTemplate(true)},
        {"edit group", PlvDialogs::EditGroupTemplate()},
        {"properties", PlvCustom::PropertiesTemplate()},
        {"schedule", PlvSchedule::ScheduleTemplate(L"Schedule")},
        {"settings, narrow", PlvSettings::DialogTemplate(PlvSettings::BuildControls(false))},
        {"settings, wide", PlvSettings::DialogTemplate(PlvSettings::BuildControls(true))},
    };
    // Taken before the widget dialogs are appended, so indexes 0 to 7 are the dialogs that must
    // have an edit; a widget kind may have none.
    const size_t withEdits = sources.size();
    for (int kind = 0; kind < PlvWidgets::KindCount; kind++) {
        PlvWidgets::Settings settings;
        sources.push_back({"widget " + PlvTestSupport::Printable(PlvWidgets::KindName(kind)),
                           PlvWidgets::DialogTemplate(L"Widget Settings", PlvWidgets::SettingsItems(kind, settings))});
    }
    size_t edits = 0;
    for (size_t s = 0; s < sources.size(); s++) {
        SCOPED_TRACE(sources[s].name);
        const PlvDialogTest::TemplateHeader header = PlvDialogTest::Walk(sources[s].words);
        // Edits missing from an incomplete walk would go unchecked, so the test stops here.
        ASSERT_TRUE(header.complete);
        size_t here = 0;
        for (const PlvDialogTest::TemplateItem& item : header.items) {
            // The class name is compared without regard to case, and multi-line edits are left
            // out.
            if (lstrcmpiW(item.cls.c_str(), L"EDIT") != 0 || (item.style & ES_MULTILINE))
                continue;
            here++;
            EXPECT_TRUE(item.style & ES_AUTOHSCROLL) << "edit " << item.id << " style 0x" << std::hex << item.style;
        }
        // Without this, a dialog whose edits were not recognised would pass with nothing checked.
        if (s < withEdits) {
            EXPECT_GT(here, 0u) << "each of these dialogs has a one-line edit";
        }
        edits += here;
    }
    // One edit in each of the eight listed dialogs gives 8, so at least one more must have been
    // found, in a widget dialog or beside another.
    EXPECT_GT(edits, withEdits);
}

} // namespace
