#include "app/FirstRun.h"

#include "app/Log.h"
#include "app/Settings.h"
#include "app/Theme.h"
#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "integration/Power.h"
#include "panels/Recent.h"
#include "programs/ListSettings.h"
#include "widgets/Records.h"
#include "widgets/WidgetList.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace PlvApp {

namespace {

// Each default goes through the setter of the store that owns it, in this order. Steps whose
// store is not part of this build yet count as not written: the result says "partial" and that
// store's own default applies until it lands.
// A calendar on the left, a weather widget on the right that uses the PC's location.
bool AddDefaultWidgets()
{
    const bool calendar = !PlvWidgets::AddWidget(1, 0, -1).empty();
    const std::wstring weather = PlvWidgets::AddWidget(6, 1, -1);
    return calendar && !weather.empty() && PlvWidgets::SetSetting(weather, L"WeatherHere", L"1");
}

bool WriteDefaults()
{
    const bool written[] = {
        AddDefaultWidgets(),
        PlvRecent::SetShown(true),
        PlvRecent::SetIconView(true),
        PlvBackgrounds::SaveWindowSource(PlvBackgrounds::TaskbarSource()),
        PlvTheme::SaveTheme(2),
        PlvPower::WritePowerButtons(PlvPower::AvailableActions()), // every action this PC offers, in menu order
        PlvAppearance::SaveBottomNameChars(20),
        PlvBackgrounds::SaveWidgetsSource(PlvBackgrounds::TaskbarSource()),
        PlvSettings::SetDistinctHighlights(true),
    };
    return std::all_of(std::begin(written), std::end(written), [](bool step) { return step; });
}

} // namespace

FirstRunResult WriteFirstRunDefaults()
{
    // Two processes starting at once: the second waits until the first has written everything
    // and then finds the key existing.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\TAVIK_Pilvandor_FirstRun");
    bool owned = false;
    if (mutex) {
        DWORD wait = WaitForSingleObject(mutex, 5000);
        owned = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
    }

    FirstRunResult result;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &key, &disposition) != ERROR_SUCCESS) {
        result = FirstRunFailed;
    } else {
        RegCloseKey(key);
        if (disposition != REG_CREATED_NEW_KEY) {
            result = FirstRunNotFresh;
        } else {
            result = WriteDefaults() ? FirstRunMade : FirstRunPartial;
            PlvLog::Print("first", "first run: the defaults written (%s)", FirstRunResultName(result));
        }
    }

    if (owned)
        ReleaseMutex(mutex);
    if (mutex)
        CloseHandle(mutex);
    return result;
}

bool ProgramKeyAbsent()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, PlvSettings::ProgramKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return true;
    RegCloseKey(key);
    return false;
}

const char* FirstRunResultName(int result)
{
    switch (result) {
    case FirstRunNotFresh: return "notfresh";
    case FirstRunMade: return "made";
    case FirstRunPartial: return "partial";
    default: return "failed";
    }
}

} // namespace PlvApp
