/*
 * Checks how widget settings and countdowns pass between the registry and memory: clamping on
 * reading, refusal on writing, and the text form of a countdown. Some tests store raw values under
 * a widget's key and read them with ReadSettings; others write through SetSetting or
 * WriteCountdowns and read back. Settings are cached between reads, which is why some tests call
 * DropCaches before they read.
 */
#include "WidgetsFixture.h"

#include "base/Registry.h"

using namespace PlvWidgetsTest;
using PlvWidgets::Countdown;

namespace {

using Records = WidgetsTest;

TEST_F(Records, StoredNumbersOutOfRangeAreClamped)
{
    const std::wstring key = PlvWidgets::WidgetKey(L"w1");
    // Events comes back as 0, the lower bound, because these bits are -1 as a signed int; an
    // unsigned reading would have ended at the upper bound instead.
    StoreDword(key, L"Events", 0xFFFFFFFFu);
    StoreDword(key, L"Headlines", 100);
    StoreDword(key, L"WeatherDays", 0);
    StoreDword(key, L"Title", 7);
    PlvWidgets::Settings s = PlvWidgets::ReadSettings(L"w1");
    EXPECT_EQ(s.Events, 0);
    EXPECT_EQ(s.Headlines, 30);
    EXPECT_EQ(s.WeatherDays, 1);
    EXPECT_TRUE(s.Title);
    // Nothing is stored for this id, so the values below are the defaults.
    PlvWidgets::Settings missing = PlvWidgets::ReadSettings(L"w99");
    EXPECT_EQ(missing.Events, 5);
    EXPECT_TRUE(missing.WindowsCalendar);
    EXPECT_EQ(missing.WeatherDays, 3);
    // This number has to change along with the fields that SettingFields lists.
    EXPECT_EQ(PlvWidgets::SettingFields(missing).size(), 46u);
}

TEST_F(Records, SetSettingChecksTypeAndRange)
{
    // SetSetting refuses an id that is not in the list, so the widget must be added first;
    // ReadSettings works without that.
    const std::wstring id = Add(1, 0);
    // Writing refuses what reading would clamp: 21 for Events fails here, while a stored 100 for
    // Headlines reads as 30. The name matches in any case and a leading space passes, but an empty
    // number, trailing letters or "true" for a bool do not.
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool ok;
    } cases[] = {
        {L"Events", L"21", false}, {L"Events", L"-1", false}, {L"Events", L"", false},  {L"Events", L"4x", false},
        {L"events", L" 20", true}, {L"Title", L"true", false}, {L"Title", L"0", true}, {L"WeatherDays", L"10", false},
        {L"WeatherDays", L"9", true}, {L"NoSuch", L"1", false}, {L"Zone1", L"Tokyo Standard Time", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlvWidgets::SetSetting(id, c.name, c.value), c.ok) << PlvTestSupport::Printable(c.name) << "="
                                                                     << PlvTestSupport::Printable(c.value);
    // Makes the next read come from the registry, so the checks cover what was really stored.
    PlvWidgets::DropCaches();
    PlvWidgets::Settings s = PlvWidgets::ReadSettings(id);
    EXPECT_EQ(s.Events, 20);
    EXPECT_FALSE(s.Title);
    EXPECT_EQ(s.WeatherDays, 9);
    EXPECT_FALSE(PlvWidgets::SetSetting(L"w77", L"Title", L"1")) << "an id not in the list";

    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"Name", L"Mine"));
    ASSERT_TRUE(PlvWidgets::SetSetting(id, L"Name", L"-"));
    // Filled beforehand so that the empty text expected below can only come from the read itself.
    std::wstring name = L"left over";
    EXPECT_TRUE(PlvRegistry::ReadString(PlvWidgets::WidgetKey(id), L"Name", name)) << "an empty REG_SZ, not a deletion";
    EXPECT_EQ(name, L"");
}

// A widget's key is read in one pass over its values: each value as a read of it by name, restricted to its
// field's type, would take it (the name in any case; a text with its environment expanded or without its
// terminator; a 32-bit number only as REG_DWORD), and no value, however long its name or data, ends the
// pass before the ones after it.
TEST_F(Records, AWidgetsKeyIsReadAsEachValueReadByNameWouldBe)
{
    const std::wstring key = PlvWidgets::WidgetKey(L"w1");
    // A failing ASSERT returns only from the lambda, which must therefore return void; the test is
    // marked as failed but goes on.
    auto store = [&](const std::wstring& name, DWORD type, const void* data, size_t bytes) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), type, data, static_cast<DWORD>(bytes)),
                  ERROR_SUCCESS)
            << PlvTestSupport::Printable(name);
    };
    // Registry sizes are in bytes and normally count the terminator: "0" takes (1 + 1) * 2 = 4.
    // With terminated set to false the data ends at the last character.
    auto text = [&](const std::wstring& name, DWORD type, const std::wstring& value, bool terminated = true) {
        store(name, type, value.c_str(), (value.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
    };
    const DWORD zero = 0, five = 5;
    // The value 3 differs from the default 5 of Events and Headlines, so a number taken despite
    // its wrong type or size would show.
    const unsigned long long wide = 3;
    // Both are meant to outgrow a modest buffer. Enumerating values then reports ERROR_MORE_DATA,
    // which must not be taken for the end of the key.
    const std::wstring longName(300, L'n'), longUrl = L"https://example.org/" + std::wstring(3000, L'a') + L".ics";
    text(longName, REG_SZ, L"no field's");
    store(L"tITLE", REG_DWORD, &zero, sizeof(zero));
    text(L"Frame", REG_SZ, L"0");
    store(L"Events", REG_QWORD, &wide, sizeof(wide));
    store(L"Headlines", REG_DWORD, &wide, sizeof(wide)); // eight bytes under REG_DWORD
    store(L"Date", REG_BINARY, &zero, sizeof(zero));
    store(L"Name", REG_DWORD, &five, sizeof(five));
    text(L"Label1", REG_EXPAND_SZ, L"%SystemRoot%\\zone");
    text(L"Zone1", REG_SZ, L"Tokyo Standard Time", false);
    text(L"IcsUrl1", REG_SZ, longUrl);
    store(L"WeatherDays", REG_DWORD, &five, sizeof(five));
    // REG_MULTI_SZ is a run of null-terminated strings closed by an empty one. The nulls are
    // appended as single characters because a literal containing them would be cut at the first.
    // The second line has length 0 and is skipped on reading, which leaves one countdown.
    const std::wstring countdowns = std::wstring(L"Tea\t300\t0\t120") + L'\0' + L"Tea\t0\t0\t0" + L'\0' + L'\0';
    store(L"COUNTDOWNS", REG_MULTI_SZ, countdowns.c_str(), countdowns.size() * sizeof(wchar_t));
    PlvWidgets::DropCaches();

    // The expected text is expanded at run time, since the Windows directory can differ between
    // machines.
    wchar_t expanded[MAX_PATH] = {};
    ASSERT_GT(ExpandEnvironmentStringsW(L"%SystemRoot%\\zone", expanded, MAX_PATH), 0u);
    const PlvWidgets::Settings s = PlvWidgets::ReadSettings(L"w1");
    EXPECT_FALSE(s.Title) << "a name in another case";
    EXPECT_TRUE(s.Frame) << "a bool stored as text keeps its default";
    EXPECT_EQ(s.Events, 5) << "a REG_QWORD is no 32-bit number";
    EXPECT_EQ(s.Headlines, 5) << "a REG_DWORD of eight bytes is no 32-bit number";
    EXPECT_TRUE(s.Date) << "REG_BINARY is not REG_DWORD";
    EXPECT_EQ(s.Name, L"") << "a number is no text";
    EXPECT_EQ(s.Label1, expanded);
    EXPECT_EQ(s.Zone1, L"Tokyo Standard Time") << "a text stored without its terminator";
    EXPECT_EQ(s.IcsUrl1, longUrl) << "a text longer than a first read holds";
    EXPECT_EQ(s.WeatherDays, 5);
    ASSERT_EQ(s.countdowns.size(), 1u) << "the line that parses";
    EXPECT_EQ(s.countdowns[0].left, 120);
}

TEST_F(Records, CountdownLinesThatReadAndThatAreSkipped)
{
    // A line holds name, length, end and left, separated by tabs. The length must lie in 1 to
    // 360000 or the line is refused, whereas left is clamped to 0 to length: 500 becomes 300 and
    // -4 becomes 0. Numbers are read leniently, so " 25x" gives 25, an empty name is accepted, and
    // a fifth field is ignored.
    struct Case {
        const wchar_t* line;
        bool ok;
        int length, left;
        unsigned long long end;
    } cases[] = {
        {L"Tea\t300\t0\t300", true, 300, 300, 0},
        {L"Tea\t300\t0", false},
        {L"Tea\t0\t0\t0", false},
        {L"Tea\t360001\t0\t1", false},
        {L"Tea\t360000\t0\t1", true, 360000, 1, 0},
        {L"Tea\t300\t0\t500", true, 300, 300, 0},
        {L"Tea\t300\t0\t-4", true, 300, 0, 0},
        {L"\t 25x\t133000000000000000\t7\tmore", true, 25, 7, 133000000000000000ull},
    };
    for (const Case& c : cases) {
        Countdown countdown;
        ASSERT_EQ(PlvWidgets::ParseCountdownLine(c.line, countdown), c.ok) << PlvTestSupport::Printable(c.line);
        // Refused rows give no expected numbers, so there is nothing further to compare.
        if (!c.ok)
            continue;
        EXPECT_EQ(countdown.length, c.length);
        EXPECT_EQ(countdown.left, c.left);
        EXPECT_EQ(countdown.end, c.end);
    }
}

TEST_F(Records, WrittenCountdownsReadBackAndUnreadableOnesAreRefused)
{
    const std::wstring id = Add(4, 1);
    (void)PlvWidgets::ReadSettings(id); // cached now: the write must drop it
    // Members are in the order of the stored line: name, length, end, left. The second entry shows
    // that an empty name survives the round trip.
    std::vector<Countdown> list = {{L"Tea", 300, 0, 120}, {L"", 5, 133000000000000000ull, 5}};
    ASSERT_TRUE(PlvWidgets::WriteCountdowns(id, list));
    std::vector<Countdown> read = PlvWidgets::ReadSettings(id).countdowns;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].left, 120);
    EXPECT_EQ(read[1].end, 133000000000000000ull);

    // Each list breaks one rule: a tab in the name, which would shift the fields of the stored
    // line, a length above the maximum, and a length of 0. In the last list a valid entry comes
    // first, and it must not be written on its own: a list is stored whole or not at all.
    const std::vector<std::vector<Countdown>> refused = {
        {{L"Tea\ttime", 300, 0, 300}},
        {{L"Long", PlvWidgets::MaxCountdownSeconds + 1, 0, 1}},
        {{L"Tea", 300, 0, 300}, {L"None", 0, 0, 0}},
    };
    for (const std::vector<Countdown>& bad : refused) {
        EXPECT_FALSE(PlvWidgets::WriteCountdowns(id, bad));
        // The two entries are those of the accepted write above.
        EXPECT_EQ(PlvWidgets::ReadSettings(id).countdowns.size(), 2u) << "nothing was written";
    }
}

} // namespace
