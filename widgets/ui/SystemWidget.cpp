// The interface table's headers need winsock2.h ahead of windows.h.
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>

#include "widgets/ui/Kinds.h"

#include "base/Lang.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace PlvWidgets {

namespace {

uint64_t FromFileTime(const FILETIME& time)
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. The result counts units of 100 ns.
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

bool RealTimes(uint64_t& idle, uint64_t& kernel, uint64_t& user)
{
    FILETIME i{}, k{}, u{};
    if (!GetSystemTimes(&i, &k, &u))
        return false;
    idle = FromFileTime(i);
    kernel = FromFileTime(k);
    user = FromFileTime(u);
    return true;
}

bool RealInterfaces(std::vector<InterfaceRow>& rows)
{
    MIB_IF_TABLE2* table = nullptr;
    // On success the system allocates the table, so the path past this check must reach
    // FreeMibTable. The rows are copied out first and nothing keeps a pointer into the table.
    if (GetIfTable2(&table) != NO_ERROR || !table)
        return false;
    for (ULONG i = 0; i < table->NumEntries; i++) {
        const MIB_IF_ROW2& row = table->Table[i];
        InterfaceRow own;
        own.operStatus = static_cast<uint32_t>(row.OperStatus);
        own.type = row.Type;
        own.hardware = row.InterfaceAndOperStatusFlags.HardwareInterface != 0;
        own.filter = row.InterfaceAndOperStatusFlags.FilterInterface != 0;
        own.inOctets = row.InOctets;
        own.outOctets = row.OutOctets;
        rows.push_back(own);
    }
    FreeMibTable(table);
    return true;
}

bool RealMemory(uint64_t& total, uint64_t& available)
{
    MEMORYSTATUSEX status{};
    // The call fails unless the structure carries its own size beforehand.
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return false;
    total = status.ullTotalPhys;
    available = status.ullAvailPhys;
    return true;
}

DWORD RealLogicalDrives()
{
    return GetLogicalDrives();
}

UINT RealDriveType(const std::wstring& root)
{
    return GetDriveTypeW(root.c_str());
}

bool RealFreeSpace(const std::wstring& root, uint64_t& freeBytes, uint64_t& totalBytes)
{
    // The first figure is what the calling user may still write, which a disk quota can make
    // smaller than the volume's free space.
    ULARGE_INTEGER available{}, total{};
    if (!GetDiskFreeSpaceExW(root.c_str(), &available, &total, nullptr))
        return false;
    freeBytes = available.QuadPart;
    totalBytes = total.QuadPart;
    return true;
}

bool RealPower(SYSTEM_POWER_STATUS& status)
{
    return GetSystemPowerStatus(&status) != FALSE;
}

uint64_t RealTick()
{
    return GetTickCount64();
}

const SystemCalls RealCalls = {RealTimes,  RealInterfaces, RealMemory, RealLogicalDrives, RealDriveType,
                               RealFreeSpace, RealPower,   RealTick};
// Every system reading below goes through this pointer, so SetSystemCalls can swap the whole set
// at once.
const SystemCalls* calls = &RealCalls;

wchar_t LocaleSeparator()
{
    wchar_t text[8] = {};
    // The returned length includes the terminating zero, so anything below 2 means failure or an
    // empty separator, and the point stands in. Only the first unit of a longer separator is used.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8) < 2 || text[0] == 0)
        return L'.';
    return text[0];
}

SeparatorSource separatorSource = LocaleSeparator;

// The fixed drives' roots in letter order.
std::vector<std::wstring> FixedRoots()
{
    std::vector<std::wstring> roots;
    const DWORD drives = calls->logicalDrives();
    for (int bit = 0; bit < 26; bit++) {
        // Bit 0 stands for A:, bit 1 for B: and so on. A mask of 0, which is also what a failed
        // call gives, yields no roots.
        if (!(drives & (1u << bit)))
            continue;
        std::wstring root = {static_cast<wchar_t>(L'A' + bit), L':', L'\\'};
        if (calls->driveType(root) == DRIVE_FIXED)
            roots.push_back(root);
    }
    return roots;
}

std::wstring Decimal(uint64_t value)
{
    return std::to_wstring(value);
}

} // namespace

// Null puts the real calls back. Only the pointer is kept, so the caller's table must outlive its
// use here.
void SetSystemCalls(const SystemCalls* own)
{
    calls = own ? own : &RealCalls;
}

const SystemCalls& CurrentSystemCalls()
{
    return *calls;
}

void SetSeparatorSource(SeparatorSource source)
{
    separatorSource = source ? source : LocaleSeparator;
}

wchar_t DecimalSeparator()
{
    return separatorSource();
}

CounterSample SampleCounters()
{
    CounterSample sample;
    // Without processor times the whole sample is dropped for a default one, and the interfaces
    // and the tick are not read.
    if (!calls->times(sample.idle, sample.kernel, sample.user))
        return CounterSample();
    std::vector<InterfaceRow> rows;
    // A failed interface read does not void the sample: the processor times still count and the
    // byte sums stay as they were constructed.
    if (calls->interfaces(rows)) {
        for (const InterfaceRow& row : rows) {
            // Up, not the loopback, a real adapter rather than a filter layered over one: each byte once.
            if (row.operStatus != 1 || row.type == 24 || !row.hardware || row.filter)
                continue;
            sample.received += row.inOctets;
            sample.sent += row.outOctets;
        }
    }
    // SystemRows divides the byte differences by the distance between two of these ticks, so the
    // tick is taken right after the counters.
    sample.tick = calls->tick();
    sample.valid = true;
    return sample;
}

std::vector<DriveInfo> FixedDrives()
{
    std::vector<DriveInfo> drives;
    for (const std::wstring& root : FixedRoots()) {
        DriveInfo drive;
        drive.root = root;
        // A drive whose space can't be read stays in the list with zeros. Leaving it out would
        // shift the later drives, which SystemRows matches by position.
        if (!calls->freeSpace(root, drive.freeBytes, drive.totalBytes))
            drive.freeBytes = drive.totalBytes = 0;
        drives.push_back(drive);
    }
    return drives;
}

int FixedDriveCount()
{
    return static_cast<int>(FixedRoots().size());
}

bool HasBattery()
{
    SYSTEM_POWER_STATUS status{};
    // Flag 128 reports that there is no system battery and 255 that the state is unknown; both
    // count as no battery, as does a failed call.
    return calls->power(status) && status.BatteryFlag != 128 && status.BatteryFlag != 255;
}

std::wstring ByteSizeText(uint64_t bytes)
{
    static const wchar_t* const Units[] = {L"B", L"KiB", L"MiB", L"GiB", L"TiB"};
    double x = static_cast<double>(bytes);
    int unit = 0;
    // Stops at TiB, so larger sizes just grow in that unit. 1536 is divided once and becomes 1.5
    // KiB.
    while (x >= 1024 && unit < 4) {
        unit++;
        x /= 1024;
    }
    wchar_t text[64];
    // One decimal is shown only below 100 and never for plain bytes: 153600 gives "150 KiB", not
    // "150.0 KiB".
    swprintf(text, 64, unit == 0 || x >= 100 ? L"%.0f %ls" : L"%.1f %ls", x, Units[unit]);
    std::wstring result = text;
    // The number is formatted with a point and the unit names contain none, so this replaces the
    // decimal separator alone.
    std::replace(result.begin(), result.end(), L'.', DecimalSeparator());
    return result;
}

std::wstring RateText(double bytesPerSecond)
{
    // NaN and negative rates both land on 0.
    const double rate = bytesPerSecond > 0 ? bytesPerSecond : 0;
    // The literal rounds to 2 to the power of 64 as a double. From there on the cast would be
    // undefined, so the rate is capped instead.
    const uint64_t whole = rate >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(rate);
    return ByteSizeText(whole) + L"/s";
}

std::vector<TextRow> SystemRows(const Live& live)
{
    // The widest figures a row can show: a row is measured with them and keeps its height.
    const std::wstring size = ByteSizeText(1023ull << 20), rate = RateText(1023.0 * 1024 * 1024);
    const Settings& s = live.settings;
    const CounterSample& now = live.counters;
    const CounterSample& before = live.previousCounters;
    // Processor load and network rates are differences of two samples. Both must be valid and the
    // tick must have advanced, otherwise the rates would divide by zero; until then those rows
    // show "...".
    const bool usable = now.valid && before.valid && now.tick > before.tick;
    std::vector<TextRow> rows;
    if (s.Cpu) {
        if (usable) {
            // The system counts idle time within kernel time, so kernel plus user is the whole
            // interval. With kernel up by 80, user by 20 and idle by 70, the total is 100, busy is
            // 30 and the row says 30 %.
            const uint64_t total = (now.kernel - before.kernel) + (now.user - before.user);
            // The min keeps the unsigned subtraction from wrapping when idle has grown by more
            // than the total.
            const uint64_t busy = total - std::min(now.idle - before.idle, total);
            const double fraction = total == 0 ? 0 : static_cast<double>(busy) / static_cast<double>(total);
            rows.push_back({PlvLang::Format(L"CPU: %1 %", Decimal(static_cast<uint64_t>(std::llround(fraction * 100)))),
                            fraction});
        } else {
            rows.push_back({PlvLang::Format(L"CPU: %1", L"..."), 0});
        }
        // Set for both branches, so the row keeps its height when "..." gives way to a figure.
        rows.back().measure = PlvLang::Format(L"CPU: %1 %", L"100");
    }
    if (s.Memory) {
        uint64_t total = 0, available = 0;
        // A failed reading shows as 0 of 0 with an empty bar; the zero total is caught before the
        // division below.
        if (!calls->memory(total, available))
            total = available = 0;
        const uint64_t used = total - std::min(available, total);
        rows.push_back({PlvLang::Format(L"Memory: %1 of %2 used", ByteSizeText(used), ByteSizeText(total)),
                        total == 0 ? 0 : static_cast<double>(used) / static_cast<double>(total),
                        PlvLang::Format(L"Memory: %1 of %2 used", size, size)});
    }
    if (s.Drives) {
        // The drives are counted now, while their sizes come from the stored live.drives. A drive
        // with no stored entry yet gets a "..." row, so the number of rows follows the drives
        // present.
        const int count = FixedDriveCount();
        for (int i = 0; i < count; i++) {
            if (static_cast<size_t>(i) < live.drives.size()) {
                const DriveInfo& drive = live.drives[static_cast<size_t>(i)];
                const uint64_t used = drive.totalBytes - std::min(drive.freeBytes, drive.totalBytes);
                rows.push_back({PlvLang::Format(L"%1 %2 free of %3", drive.root, ByteSizeText(drive.freeBytes),
                                                ByteSizeText(drive.totalBytes)),
                                drive.totalBytes == 0
                                    ? 0
                                    : static_cast<double>(used) / static_cast<double>(drive.totalBytes)});
            } else {
                rows.push_back({L"...", 0});
            }
            rows.back().measure = PlvLang::Format(L"%1 %2 free of %3", L"W:\\", size, size);
        }
    }
    if (s.Network) {
        std::wstring in = L"...", out = L"...";
        if (usable) {
            // Ticks are milliseconds. 3145728 bytes received over 2000 ms make 1572864 a second,
            // shown as 1.5 MiB/s.
            const double seconds = static_cast<double>(now.tick - before.tick) / 1000.0;
            // A counter that fell (an adapter went away) counts as nothing for this interval.
            in = RateText(static_cast<double>(now.received - std::min(before.received, now.received)) / seconds);
            out = RateText(static_cast<double>(now.sent - std::min(before.sent, now.sent)) / seconds);
        }
        // A fraction of -1 marks a row without a bar; SystemRowHeight then adds no space for one.
        rows.push_back({PlvLang::Format(L"Network: in %1, out %2", in, out), -1,
                        PlvLang::Format(L"Network: in %1, out %2", rate, rate)});
    }
    if (s.Uptime) {
        // A tick of 93784000 ms is 93784 s: 1 day, hour 26 % 24 = 2 and minute 1563 % 60 = 3, so
        // the row reads 1 d 02:03.
        const uint64_t seconds = calls->tick() / 1000;
        wchar_t clock[32];
        swprintf(clock, 32, L"%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600 % 24),
                 static_cast<unsigned long long>(seconds / 60 % 60));
        rows.push_back({PlvLang::Format(L"Up time: %1 d %2", Decimal(seconds / 86400), clock), -1,
                        PlvLang::Format(L"Up time: %1 d %2", L"999", L"23:59")});
    }
    if (s.Battery && HasBattery()) {
        SYSTEM_POWER_STATUS status{};
        (void)calls->power(status); // HasBattery just read it; a failure now leaves 0 %
        // The system reports 255 for an unknown charge; anything above 100 is shown as 0.
        const int percent = status.BatteryLifePercent <= 100 ? status.BatteryLifePercent : 0;
        const wchar_t* text = status.ACLineStatus == 1 ? L"Battery: %1 %, plugged in" : L"Battery: %1 %";
        rows.push_back({PlvLang::Format(text, std::to_wstring(percent)), percent / 100.0,
                        PlvLang::Format(L"Battery: %1 %, plugged in", L"100")});
    }
    return rows;
}

int SystemRowHeight(HDC dc, const TextRow& row, int width, int lineHeight, int dpi)
{
    // Measures the widest text where the row has one, otherwise the text itself, so changing
    // figures don't move the rows below. Rows with a bar, even an empty one at 0, get 5 more
    // scaled pixels.
    return WrappedHeight(dc, row.measure.empty() ? row.text : row.measure, width, lineHeight) +
           (row.fraction >= 0 ? Px(5, dpi) : 0);
}

void PaintSystem(Live& live, const RECT& body, PaintContext& context)
{
    // The font must be selected before the loop, since SystemRowHeight measures with whatever font
    // the device context holds.
    SelectObject(context.dc, context.baseFont);
    for (const TextRow& row : SystemRows(live))
        DrawBarRow(context, body, row.text, row.fraction,
                   SystemRowHeight(context.dc, row, body.right - body.left, context.lineHeight, context.dpi));
}

} // namespace PlvWidgets
