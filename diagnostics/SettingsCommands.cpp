// The settings command of -test: the saved choices, and setting one of them.
#include "diagnostics/Commands.h"

#include "appearance/Sizes.h"
#include "programs/Highlight.h"
#include "programs/ListSettings.h"
#include "search/WebSearch.h"

namespace PlvTest {

namespace {

// Runs both for the bare command and after a successful set, so the lines after "set=" show the
// values as read back through the same getters. Switches print as 1 or 0, sizes and counts as
// plain numbers.
void PrintSettingsListing()
{
    Print("columnlines=%d", PlvSettings::ColumnLines() ? 1 : 0);
    Print("distincthighlights=%d", PlvSettings::DistinctHighlights() ? 1 : 0);
    Print("scrollvertically=%d lockwidth=%d locked=%d", PlvSettings::ScrollVertically() ? 1 : 0,
          PlvSettings::LockWidthValue() ? 1 : 0, PlvSettings::WidthLocked() ? 1 : 0);
    Print("lefticonview=%d lefticonsize=%d", PlvSettings::LeftIconView() ? 1 : 0, PlvAppearance::LeftIconSize());
    Print("groupsfirst=%d", PlvSettings::GroupsFirst() ? 1 : 0);
    Print("highlightnew=%d newdays=%d", PlvHighlight::Enabled() ? 1 : 0, PlvHighlight::NewDays());
    Print("shortennames=%d maxnamechars=%d", PlvAppearance::ShortenNames() ? 1 : 0, PlvAppearance::MaxNameChars());
    Print("bottomnamechars=%d", PlvAppearance::BottomNameChars());
    Print("bottomiconview=%d bottomiconsize=%d", PlvAppearance::BottomIconView() ? 1 : 0,
          PlvAppearance::BottomIconSize());
    // The flag and the index come from one call, so searchengine_set and the name printed beside
    // it belong to the same reading.
    bool engineSet = false;
    const int32_t engine = PlvWebSearch::CurrentEngine(&engineSet);
    Print("searchengine_set=%d searchengine=%s", engineSet ? 1 : 0, Ascii(PlvWebSearch::EngineName(engine)).c_str());
}

// One row of the set table. Both low and high are allowed values, and write returns false when the
// value was not saved. It is a plain function pointer, so a lambda given here can capture nothing.
struct SettingName {
    const wchar_t* name;
    int low, high;
    bool (*write)(int value);
};

// In the appearance rows && stops at a failed save, so the running value stays as it was; after a
// good save the comma drops what the setter returns and yields true. A name that is listed but has
// no row here, such as lefticonsize, can be read but not set: it ends in Usage.
const SettingName SettingNames[] = {
    // The appearance values are saved and, when the registry took them, used by this process too.
    {L"maxnamechars", 10, 100,
     [](int v) { return PlvAppearance::SaveMaxNameChars(v) && (PlvAppearance::SetMaxNameChars(v), true); }},
    {L"bottomnamechars", 4, 100,
     [](int v) { return PlvAppearance::SaveBottomNameChars(v) && (PlvAppearance::SetBottomNameChars(v), true); }},
    {L"bottomiconsize", 16, 96,
     [](int v) { return PlvAppearance::SaveBottomIconSize(v) && (PlvAppearance::SetBottomIconSize(v), true); }},
    {L"newdays", 1, 365, [](int v) { return PlvHighlight::SetNewDays(v); }},
    {L"bottomiconview", 0, 1,
     [](int v) { return PlvAppearance::SaveBottomIconView(v != 0) && (PlvAppearance::SetBottomIconView(v != 0), true); }},
    {L"shortennames", 0, 1,
     [](int v) { return PlvAppearance::SaveShortenNames(v != 0) && (PlvAppearance::SetShortenNames(v != 0), true); }},
    {L"scrollvertically", 0, 1, [](int v) { return PlvSettings::SetScrollVertically(v != 0); }},
    {L"lockwidth", 0, 1, [](int v) { return PlvSettings::SetLockWidth(v != 0); }},
    {L"lefticonview", 0, 1, [](int v) { return PlvSettings::SetLeftIconView(v != 0); }},
    {L"groupsfirst", 0, 1, [](int v) { return PlvSettings::SetGroupsFirst(v != 0); }},
    {L"highlightnew", 0, 1, [](int v) { return PlvHighlight::SetEnabled(v != 0); }},
};

} // namespace

int Settings(Args& args)
{
    if (args.empty()) {
        PrintSettingsListing();
        return 0;
    }
    int value = 0;
    // The count is tested first, so args[1] and args[2] exist from here on.
    if (args.size() != 3 || !IsWord(args[0], L"set") || !ParseInt(args[2], value))
        return Usage();
    for (const SettingName& setting : SettingNames) {
        if (!IsWord(args[1], setting.name))
            continue;
        // ParseInt clamps instead of failing, so this check also catches overlong numbers: newdays
        // takes 1 and 365, while 366 and 99999999999 (clamped to 2147483647) both end in Usage
        // with nothing written.
        if (value < setting.low || value > setting.high)
            return Usage();
        bool written = setting.write(value);
        Print("set=%s value=%d result=%s", Ascii(args[1]).c_str(), value, written ? "ok" : "refused");
        // A refused save exits with 1, apart from the 2 of wrong usage, and prints no listing.
        if (!written)
            return 1;
        PrintSettingsListing();
        return 0;
    }
    // Reached when no row bears the name.
    return Usage();
}

} // namespace PlvTest
