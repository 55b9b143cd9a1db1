#include "app/FirstRun.h"

#include "appearance/Backgrounds.h"
#include "appearance/Sizes.h"
#include "appearance/Theme.h"
#include "base/Log.h"
#include "base/Settings.h"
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

// Each default goes through the setter of the store that owns it, in this order; a step that
// fails leaves that store's own default.
bool WriteDefaults()
{
    const bool written[] = {
        AddDefaultWidgets({PlvWidgets::AddWidget, PlvWidgets::SetSetting}),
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

bool AddDefaultWidgets(const DefaultWidgetSteps& steps)
{
    const bool calendar = !steps.add(1, 0, -1).empty();
    // The weather widget uses the PC's location whatever became of the calendar.
    const std::wstring weather = steps.add(6, 1, -1);
    const bool here = !weather.empty() && steps.set(weather, L"WeatherHere", L"1");
    return calendar && here;
}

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
