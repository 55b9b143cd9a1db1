/*
 * Checks the text and bar rows that SystemRows builds, and the helpers below it for byte sizes,
 * counter samples and drives, against a table of fake system calls. A case sets static fields in
 * Fake, the lambdas of the table answer from them, and the code under test reaches them through
 * SetSystemCalls. Rates and CPU load need two counter samples, which the cases write straight into
 * a Live. The fields outlive a case, so SetUp resets them before each one.
 */
#include "tests/widgets/WidgetsFixture.h"

using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

using SystemWidget = WidgetsTest;

// What the fake sources answer; each case sets what it needs.
struct Fake {
    static inline bool timesOk = true;
    static inline uint64_t idle = 0, kernel = 0, user = 0;
    static inline bool interfacesOk = true;
    static inline std::vector<InterfaceRow> interfaces;
    static inline uint64_t memoryTotal = 0, memoryAvailable = 0;
    static inline DWORD drives = 0;
    static inline std::vector<std::wstring> fixed;
    static inline bool spaceOk = true;
    static inline SYSTEM_POWER_STATUS power{};
    static inline uint64_t tick = 0;

    // Restores every field a case may change, since static members would otherwise carry one
    // case's answers into the next.
    static void Reset()
    {
        timesOk = interfacesOk = spaceOk = true;
        idle = kernel = user = 0;
        interfaces.clear();
        memoryTotal = memoryAvailable = 0;
        drives = 0;
        fixed.clear();
        power = {};
        // An all-zero status would not do as the default: HasBattery answers false to flag 128, so
        // a case has no battery row unless it sets another flag.
        power.BatteryFlag = 128;
        tick = 0;
    }
    // The table is a function-local static, so the pointer handed to SetSystemCalls stays valid
    // after SetUp returns. Its lambdas capture nothing and read the fields when called, so a case
    // can change an answer halfway through.
    static const SystemCalls& Calls()
    {
        static const SystemCalls calls = {
            [](uint64_t& i, uint64_t& k, uint64_t& u) {
                i = idle, k = kernel, u = user;
                return timesOk;
            },
            [](std::vector<InterfaceRow>& rows) {
                rows = interfaces;
                return interfacesOk;
            },
            [](uint64_t& total, uint64_t& available) {
                total = memoryTotal, available = memoryAvailable;
                return true;
            },
            []() { return drives; },
            [](const std::wstring& root) -> UINT {
                for (const std::wstring& f : fixed)
                    if (f == root)
                        return DRIVE_FIXED;
                // A root in the drive mask but not in the fixed list counts as remote, which lets
                // a case offer a drive that must be left out.
                return DRIVE_REMOTE;
            },
            [](const std::wstring& root, uint64_t& freeBytes, uint64_t& totalBytes) {
                // The figures are filled in even when spaceOk is false, so a caller that ignores
                // the result would show them and fail the case.
                freeBytes = root == L"C:\\" ? 1536 : 7;
                totalBytes = root == L"C:\\" ? 4096 : 9;
                return spaceOk;
            },
            [](SYSTEM_POWER_STATUS& status) {
                status = power;
                return true;
            },
            []() { return tick; },
        };
        return calls;
    }
};

class SystemFake : public SystemWidget {
protected:
    void SetUp() override
    {
        SystemWidget::SetUp();
        Fake::Reset();
        SetSystemCalls(&Fake::Calls());
        // A fixed separator keeps the expected texts independent of the locale of the machine that
        // runs the tests.
        SetSeparatorSource([]() { return L'.'; });
    }
    // Every row off except the ones named by the case.
    static void Only(Live& live, bool cpu, bool memory, bool drives, bool network, bool uptime, bool battery)
    {
        Settings& s = live.settings;
        s.Cpu = cpu, s.Memory = memory, s.Drives = drives, s.Network = network, s.Uptime = uptime, s.Battery = battery;
    }
    static std::vector<std::wstring> Texts(const Live& live)
    {
        std::vector<std::wstring> texts;
        for (const TextRow& row : SystemRows(live))
            texts.push_back(row.text);
        return texts;
    }
};

TEST_F(SystemFake, ByteSizesAndRates)
{
    // The unit steps at 1024 and stops at TiB, so 2^50 bytes read 1024 TiB. Scaled values below
    // 100 get one decimal and larger ones none: 153600 / 1024 gives 150 KiB, while 99.5 MiB keeps
    // its half. UINT64_MAX lies one byte short of 2^24 TiB and rounds up to it.
    struct Case {
        uint64_t bytes;
        const wchar_t* text;
    } cases[] = {
        {0, L"0 B"},
        {1023, L"1023 B"},
        {1024, L"1.0 KiB"},
        {1536, L"1.5 KiB"},
        {153600, L"150 KiB"},
        {100ull << 20, L"100 MiB"},
        {(199ull << 20) / 2, L"99.5 MiB"},
        {1ull << 50, L"1024 TiB"},
        {UINT64_MAX, L"16777216 TiB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ByteSizeText(c.bytes), c.text) << c.bytes;
    EXPECT_EQ(RateText(-5), L"0 B/s");
    // NaN compares false with everything, so a test for a rate below zero would not catch it; it
    // must still read as zero.
    EXPECT_EQ(RateText(0.0 / 0.0), L"0 B/s");
    EXPECT_EQ(RateText(1572864.9), L"1.5 MiB/s");
    SetSeparatorSource([]() { return L','; });
    EXPECT_EQ(ByteSizeText((199ull << 20) / 2), L"99,5 MiB");
    EXPECT_EQ(RateText(1536), L"1,5 KiB/s");
}

TEST_F(SystemFake, TheUsersSeparatorIsTheLocalesFirstCharacter)
{
    // Drops the fixed dot from SetUp, so that DecimalSeparator asks the locale itself.
    SetSeparatorSource(nullptr);
    wchar_t text[8] = {};
    // The returned length includes the terminating null, so 2 means at least one real character to
    // compare.
    ASSERT_GE(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8), 2);
    EXPECT_EQ(DecimalSeparator(), text[0]);
}

TEST_F(SystemFake, SamplingAddsOnlyHardwareInterfacesThatAreUp)
{
    Fake::idle = 10, Fake::kernel = 30, Fake::user = 5, Fake::tick = 777;
    // Only the first two rows may count: 100 + 1000 received and 10 + 1000 sent. Each other row
    // fails a single condition and carries bytes of its own, so counting it by mistake would
    // change both sums.
    Fake::interfaces = {
        {1, 6, true, false, 100, 10},     // counted
        {1, 71, true, false, 1000, 1000}, // counted
        {2, 6, true, false, 5, 5},        // down
        {1, 24, true, false, 7, 7},       // loopback
        {1, 6, false, false, 9, 9},       // software
        {1, 6, true, true, 11, 11},       // a filter over a counted adapter
    };
    CounterSample sample = SampleCounters();
    EXPECT_TRUE(sample.valid);
    EXPECT_EQ(sample.received, 1100u);
    EXPECT_EQ(sample.sent, 1010u);
    EXPECT_EQ(sample.idle, 10u);
    EXPECT_EQ(sample.kernel, 30u);
    EXPECT_EQ(sample.user, 5u);
    EXPECT_EQ(sample.tick, 777u);

    // The fake still hands over its rows here, so the zero sums show that rows from a failed call
    // are dropped.
    Fake::interfacesOk = false;
    sample = SampleCounters();
    EXPECT_TRUE(sample.valid) << "no interface table still gives the times";
    EXPECT_EQ(sample.received + sample.sent, 0u);

    // Without the times the whole sample is void: the tick stays 0 although the fake clock still
    // says 777.
    Fake::timesOk = false;
    sample = SampleCounters();
    EXPECT_FALSE(sample.valid);
    EXPECT_EQ(sample.tick, 0u);
}

TEST_F(SystemFake, FixedDrivesInLetterOrderWithZerosWhenSpaceIsUnknown)
{
    // Bit n stands for the letter n places after A, so this offers C, D, Z and A. The fixed list
    // is in another order, which shows that the result follows the letters.
    Fake::drives = (1u << 2) | (1u << 3) | (1u << 25) | (1u << 0);
    Fake::fixed = {L"Z:\\", L"C:\\", L"A:\\"}; // D: is not fixed
    EXPECT_EQ(FixedDriveCount(), 3);
    std::vector<DriveInfo> drives = FixedDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[0].root, L"A:\\");
    EXPECT_EQ(drives[1].root, L"C:\\");
    EXPECT_EQ(drives[1].freeBytes, 1536u);
    EXPECT_EQ(drives[1].totalBytes, 4096u);
    EXPECT_EQ(drives[2].root, L"Z:\\");
    // A drive whose space can't be read stays in the list with zeros, so the number of rows does
    // not change.
    Fake::spaceOk = false;
    drives = FixedDrives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_EQ(drives[1].freeBytes + drives[1].totalBytes, 0u);
}

TEST_F(SystemFake, CpuRoundsHalvesUpAndWaitsForTwoSamples)
{
    // The total is kernel plus user, and the load is the part of it that is not idle. With 875
    // idle of 1000 the load is 0.125, shown as 13 %, while the bar keeps the unrounded fraction. A
    // total of 0 must not be divided by, and 5000 idle of 1000 must not wrap around in unsigned
    // arithmetic.
    struct Case {
        uint64_t idleDelta, kernelDelta, userDelta;
        const wchar_t* text;
        double fraction;
    } cases[] = {
        {875, 600, 400, L"CPU: 13 %", 0.125},
        {876, 600, 400, L"CPU: 12 %", 0.124},
        {0, 0, 0, L"CPU: 0 %", 0},
        {5000, 600, 400, L"CPU: 0 %", 0}, // idle beyond the total is clipped
        {0, 300, 700, L"CPU: 100 %", 1},
    };
    for (const Case& c : cases) {
        Live live;
        Only(live, true, false, false, false, false, false);
        // The earlier sample starts above zero, so only differences between the two give the
        // expected load.
        live.previousCounters = {100, 1000, 1000, 0, 0, 1000, true};
        live.counters = {100 + c.idleDelta, 1000 + c.kernelDelta, 1000 + c.userDelta, 0, 0, 2000, true};
        std::vector<TextRow> rows = SystemRows(live);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].text, c.text);
        EXPECT_NEAR(rows[0].fraction, c.fraction, 1e-9) << c.idleDelta;
    }
    // Both samples are valid but share one tick, so there is no span to measure. The dots differ
    // from the 0 % above, where time passed and the counters stood still.
    Live first;
    Only(first, true, false, false, true, false, false);
    first.counters = {1, 2, 3, 4, 5, 2000, true};
    first.previousCounters = {1, 2, 3, 4, 5, 2000, true}; // no time between them
    std::vector<TextRow> rows = SystemRows(first);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, L"CPU: ...");
    EXPECT_EQ(rows[0].fraction, 0) << "an empty bar";
    EXPECT_EQ(rows[1].text, L"Network: in ..., out ...");
    EXPECT_LT(rows[1].fraction, 0) << "the network row has no bar";
}

TEST_F(SystemFake, NetworkRatesNeverGoNegative)
{
    Live live;
    Only(live, false, false, false, true, false, false);
    // Received drops from 5000 to 4000, which as an unsigned difference would be huge. Sent grows
    // by 3072 bytes in 2000 ms, which is 1536 B/s or 1.5 KiB/s.
    live.previousCounters = {0, 0, 0, 5000, 100, 1000, true};
    live.counters = {0, 0, 0, 4000, 3172, 3000, true}; // received fell: an adapter went away
    EXPECT_EQ(Texts(live), std::vector<std::wstring>{L"Network: in 0 B/s, out 1.5 KiB/s"});
}

TEST_F(SystemFake, MemoryDrivesUptimeAndBattery)
{
    Fake::memoryTotal = 4ull << 30;
    Fake::memoryAvailable = 1ull << 30;
    Fake::drives = (1u << 2) | (1u << 3);
    Fake::fixed = {L"C:\\", L"D:\\"};
    // 90061 s is one day, one hour, one minute and one second; the odd second and the 999 ms are
    // cut off.
    Fake::tick = 90061ull * 1000 + 999;
    Fake::power.BatteryFlag = 1;
    Fake::power.BatteryLifePercent = 57;
    Fake::power.ACLineStatus = 1;
    Live live;
    // The number of drive rows follows the drives present now, the figures come from this list. D:
    // has no entry yet and so gets dots and an empty bar. For C: the text tells the free space but
    // the bar the used part, 1 - 1024 / 4096 = 0.75.
    live.drives = {{L"C:\\", 1024, 4096}}; // D: appeared since the last read
    std::vector<TextRow> rows = SystemRows(live);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1].text, L"Memory: 3.0 GiB of 4.0 GiB used");
    EXPECT_DOUBLE_EQ(rows[1].fraction, 0.75);
    EXPECT_EQ(rows[2].text, L"C:\\ 1.0 KiB free of 4.0 KiB");
    EXPECT_DOUBLE_EQ(rows[2].fraction, 0.75);
    EXPECT_EQ(rows[3].text, L"...");
    EXPECT_EQ(rows[3].fraction, 0);
    EXPECT_EQ(rows[5].text, L"Up time: 1 d 01:01");
    EXPECT_EQ(rows[6].text, L"Battery: 57 %, plugged in");
    EXPECT_DOUBLE_EQ(rows[6].fraction, 0.57);

    Fake::power.ACLineStatus = 0;
    // 255 must not appear as a percentage, so it falls back to 0.
    Fake::power.BatteryLifePercent = 255; // unknown
    EXPECT_EQ(SystemRows(live).back().text, L"Battery: 0 %");

    for (BYTE flag : {BYTE(128), BYTE(255)}) {
        Fake::power.BatteryFlag = flag;
        EXPECT_FALSE(HasBattery());
        EXPECT_EQ(SystemRows(live).size(), 6u) << "no battery row for flag " << flag;
    }
    Only(live, false, false, false, false, false, false);
    EXPECT_TRUE(SystemRows(live).empty());
}

TEST_F(SystemFake, NoDiskFiguresGiveAnEmptyBar)
{
    Fake::drives = 1u << 2;
    Fake::fixed = {L"C:\\"};
    Live live;
    Only(live, false, true, true, false, false, false);
    // An entry with zeros still prints its figures, unlike a missing entry, which gives dots. Both
    // totals here are 0, and the bars must come out as 0 instead of the NaN of 0 / 0.
    live.drives = {{L"C:\\", 0, 0}};
    std::vector<TextRow> rows = SystemRows(live);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text, L"Memory: 0 B of 0 B used");
    EXPECT_EQ(rows[1].text, L"C:\\ 0 B free of 0 B");
    EXPECT_EQ(rows[0].fraction, 0);
    EXPECT_EQ(rows[1].fraction, 0);
}

} // namespace
