#include "widgets/Kinds.h"

namespace PlvWidgets {

void PaintSystem(Live& live, const RECT& body, PaintContext& context)
{
    // The system rows are drawn by their own painter, which is not part of the program yet.
    (void)live;
    (void)body;
    (void)context;
}

CounterSample SampleCounters()
{
    return CounterSample();
}

std::vector<DriveInfo> FixedDrives()
{
    return {};
}

int FixedDriveCount()
{
    const DWORD drives = GetLogicalDrives();
    int count = 0;
    for (int bit = 0; bit < 26; bit++) {
        if (!(drives & (1u << bit)))
            continue;
        const wchar_t root[] = {static_cast<wchar_t>(L'A' + bit), L':', L'\\', 0};
        if (GetDriveTypeW(root) == DRIVE_FIXED)
            count++;
    }
    return count;
}

bool HasBattery()
{
    SYSTEM_POWER_STATUS status{};
    return GetSystemPowerStatus(&status) && status.BatteryFlag != 128 && status.BatteryFlag != 255;
}

} // namespace PlvWidgets
