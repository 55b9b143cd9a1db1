/*
 * Keeps each widget's settings and countdowns in the registry, one key per widget id, with a cache
 * in front of the reads. SettingFields is the table that joins a value name to a member, and
 * reading, saving and setting by name all go through it. Countdowns stay outside the table because
 * they are a list, stored as tab-separated lines. ReadSettings fills the cache, and the writing
 * functions drop cached settings before they touch the registry, so the next read sees what was
 * really stored.
 */
#include "widgets/Records.h"

#include "base/ListMerge.h"
#include "base/Registry.h"
#include "base/Text.h"
#include "widgets/WidgetList.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <map>
#include <unordered_map>

namespace PlvWidgets {

namespace {

const wchar_t CountdownsValue[] = L"Countdowns";

// Never destroyed: nothing at process exit runs after it is gone.
std::map<std::wstring, Settings>& Cache()
{
    // Settings by widget id. An entry also stands for a widget with nothing stored, whose defaults
    // are then not looked up again.
    static auto* cache = new std::map<std::wstring, Settings>;
    return *cache;
}

// Like Int and Text below, it sets the one pointer that tells the readers and writers the field's
// type. The pointer leads into the caller's Settings, which must outlive the entry.
SettingField Bool(const wchar_t* name, bool& field)
{
    SettingField entry;
    entry.name = name;
    entry.boolField = &field;
    return entry;
}

// The bounds serve two ways: a stored number outside them is clamped when read, while SetSetting
// refuses it.
SettingField Int(const wchar_t* name, int32_t& field, int32_t min, int32_t max)
{
    SettingField entry;
    entry.name = name;
    entry.intField = &field;
    entry.min = min;
    entry.max = max;
    return entry;
}

SettingField Text(const wchar_t* name, std::wstring& field)
{
    SettingField entry;
    entry.name = name;
    entry.textField = &field;
    return entry;
}

// Leading blanks and a sign, then digits up to the first other character; 0 without digits.
int64_t LeadingNumber(const std::wstring& text)
{
    const wchar_t* p = text.c_str();
    while (*p == L' ' || *p == L'\t')
        p++;
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    int64_t value = 0;
    for (; *p >= L'0' && *p <= L'9'; p++) {
        // Digits that could overflow are skipped. Below INT64_MAX / 10, ten times the value plus 9
        // still fits.
        if (value < INT64_MAX / 10)
            value = value * 10 + (*p - L'0');
    }
    return negative ? -value : value;
}

// Takes no minus sign: "-5" stops at once and gives 0.
uint64_t LeadingUnsigned(const std::wstring& text)
{
    const wchar_t* p = text.c_str();
    while (*p == L' ' || *p == L'\t')
        p++;
    if (*p == L'+')
        p++;
    uint64_t value = 0;
    for (; *p >= L'0' && *p <= L'9'; p++)
        value = value * 10 + static_cast<uint64_t>(*p - L'0');
    return value;
}

// A whole signed decimal (leading blanks and a sign accepted), nothing after it.
bool WholeNumber(const std::wstring& text, int64_t& value)
{
    const wchar_t* p = text.c_str();
    while (*p == L' ' || *p == L'\t')
        p++;
    if (*p == L'+' || *p == L'-')
        p++;
    if (*p < L'0' || *p > L'9')
        return false;
    const wchar_t* digits = p;
    while (*p >= L'0' && *p <= L'9')
        p++;
    // Twelve digits at most, leading zeros included, so LeadingNumber cannot reach its overflow
    // guard. "+0042" gives 42, while "42x" and an empty text are refused.
    if (*p != 0 || p - digits > 12)
        return false;
    value = LeadingNumber(text);
    return true;
}

// One bad countdown refuses the whole list. A tab in a name would shift the fields: the name
// "a<tab>b" reads back as name "a" with length "b", which counts as 0 and is dropped.
bool CountdownsWritable(const std::vector<Countdown>& countdowns)
{
    for (const Countdown& countdown : countdowns) {
        if (countdown.name.find(L'\t') != std::wstring::npos || countdown.length < 1 ||
            countdown.length > MaxCountdownSeconds)
            return false;
    }
    return true;
}

// The "Countdowns" lines that parse, in stored order.
std::vector<Countdown> ParseCountdowns(const std::vector<std::wstring>& lines)
{
    std::vector<Countdown> countdowns;
    for (const std::wstring& line : lines) {
        Countdown countdown;
        if (ParseCountdownLine(line, countdown))
            countdowns.push_back(std::move(countdown));
    }
    return countdowns;
}

// A REG_MULTI_SZ's items up to the first empty one, as PlvRegistry reads a text list.
std::vector<std::wstring> MultiStringItems(const wchar_t* data, size_t units)
{
    std::vector<std::wstring> items;
    size_t at = 0;
    // The bound on units ends the walk even when the data lacks its closing empty item.
    while (at < units && data[at]) {
        size_t end = at;
        while (end < units && data[end])
            end++;
        items.emplace_back(data + at, end - at);
        at = end + 1;
    }
    return items;
}

// A REG_EXPAND_SZ as a read by name gives it: its environment strings expanded.
std::wstring Expanded(const wchar_t* text)
{
    // The first call only asks for the size, which includes the terminator. Returning through
    // c_str() below cuts that terminator off again.
    const DWORD units = ExpandEnvironmentStringsW(text, nullptr, 0);
    if (units == 0)
        return text;
    std::wstring expanded(units, L'\0');
    if (ExpandEnvironmentStringsW(text, expanded.data(), units) == 0)
        return text;
    return expanded.c_str();
}

// Every value the widget's key holds, read in one pass over the key: a layout needs the settings of
// every widget listed, and under Wine each registry call is a round trip to the server (one read by
// name opens, reads twice and closes). A value of the wrong type, or a number wider than 32 bits,
// leaves its default, as a read by name restricted to the type does.
void ReadStoredSettings(const std::wstring& key, Settings& settings)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return;
    // These entries point into settings, so what is stored through them lands in the caller's
    // object.
    std::vector<SettingField> fields = SettingFields(settings);
    // The fields' places by their folded names, the same for every widget.
    static const auto* byName = [] {
        // Only positions are kept, since the pointers in this table die with the local Settings.
        // They fit every later table because SettingFields lists its entries in a fixed order.
        auto* places = new std::unordered_map<std::wstring, size_t>;
        Settings any;
        const std::vector<SettingField> table = SettingFields(any);
        for (size_t i = 0; i < table.size(); i++)
            places->emplace(PlvText::FoldCase(table[i].name), i);
        return places;
    }();
    static const auto* countdownsName = new std::wstring(PlvText::FoldCase(CountdownsValue));
    std::vector<wchar_t> name(256);
    std::vector<BYTE> data(1024);
    int grown = 0;
    for (DWORD index = 0;;) {
        // Both lengths are overwritten by each call, so they start again from the buffers' sizes
        // every round.
        DWORD nameLength = static_cast<DWORD>(name.size());
        // Holds back the four bytes that are zeroed after the data.
        DWORD size = static_cast<DWORD>(data.size() - 2 * sizeof(wchar_t));
        DWORD type = 0;
        LSTATUS status = RegEnumValueW(opened, index, name.data(), &nameLength, nullptr, &type, data.data(), &size);
        if (status == ERROR_MORE_DATA) {
            // A longer name or larger data than the buffers hold (written meanwhile, perhaps): the same
            // index again with room for the largest the key has now.
            DWORD longestName = 0, largestData = 0;
            // Three enlargements are allowed for the whole pass. After that the reading stops, and
            // the values not reached keep their defaults.
            if (++grown > 3 ||
                RegQueryInfoKeyW(opened, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName,
                                 &largestData, nullptr, nullptr) != ERROR_SUCCESS)
                break;
            // The reported longest name does not count the terminator.
            name.resize(std::max<size_t>(name.size(), longestName + 1));
            data.resize(std::max<size_t>(data.size(), largestData + 2 * sizeof(wchar_t)));
            continue;
        }
        // The normal end of the values comes out here too. After any other error, what was read so
        // far stays.
        if (status != ERROR_SUCCESS)
            break;
        // Moves on only after a successful read, so the retry above asks for the same value again.
        index++;
        // Two spare units: a text stored without its terminator still ends.
        std::fill_n(data.begin() + size, 2 * sizeof(wchar_t), BYTE{0});
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        // Registry value names ignore case, so the lookup has to as well.
        const std::wstring folded = PlvText::FoldCase(std::wstring_view(name.data(), nameLength));
        if (folded == *countdownsName) {
            if (type == REG_MULTI_SZ)
                settings.countdowns = ParseCountdowns(MultiStringItems(text, size / sizeof(wchar_t)));
            continue;
        }
        auto found = byName->find(folded);
        if (found == byName->end())
            continue;
        SettingField& field = fields[found->second];
        if (field.textField) {
            if (type == REG_SZ)
                field.textField->assign(text);
            else if (type == REG_EXPAND_SZ)
                *field.textField = Expanded(text);
            continue;
        }
        if (type != REG_DWORD || size > sizeof(DWORD))
            continue;
        // Starts at zero because the data may be shorter than four bytes. A number out of range is
        // clamped, not dropped: a stored WeatherDays of 12 becomes 9, and 0xFFFFFFFF turns into -1
        // and becomes 1.
        DWORD value = 0;
        memcpy(&value, data.data(), size);
        if (field.boolField) {
            *field.boolField = value != 0;
        } else {
            *field.intField = std::clamp(static_cast<int32_t>(value), field.min, field.max);
        }
    }
    RegCloseKey(opened);
}

} // namespace

// Apart from the countdowns, a setting missing from this table is neither read, saved nor settable
// by name. The names are the registry's value names, so renaming one loses what users have stored
// under it.
std::vector<SettingField> SettingFields(Settings& s)
{
    return {
        Text(L"Name", s.Name),
        Bool(L"Title", s.Title),
        Bool(L"Frame", s.Frame),
        Bool(L"Seconds", s.Seconds),
        Bool(L"Date", s.Date),
        Text(L"Zone1", s.Zone1),
        Text(L"Label1", s.Label1),
        Text(L"Zone2", s.Zone2),
        Text(L"Label2", s.Label2),
        Text(L"Zone3", s.Zone3),
        Text(L"Label3", s.Label3),
        Bool(L"WeekNumbers", s.WeekNumbers),
        Bool(L"WindowsCalendar", s.WindowsCalendar),
        Int(L"Events", s.Events, 0, 20),
        Text(L"IcsName1", s.IcsName1),
        Text(L"IcsUrl1", s.IcsUrl1),
        Text(L"IcsName2", s.IcsName2),
        Text(L"IcsUrl2", s.IcsUrl2),
        Text(L"IcsName3", s.IcsName3),
        Text(L"IcsUrl3", s.IcsUrl3),
        Text(L"IcsName4", s.IcsName4),
        Text(L"IcsUrl4", s.IcsUrl4),
        Text(L"IcsName5", s.IcsName5),
        Text(L"IcsUrl5", s.IcsUrl5),
        Bool(L"Cpu", s.Cpu),
        Bool(L"Memory", s.Memory),
        Bool(L"Drives", s.Drives),
        Bool(L"Network", s.Network),
        Bool(L"Uptime", s.Uptime),
        Bool(L"Battery", s.Battery),
        Bool(L"Stopwatch", s.Stopwatch),
        Bool(L"PowerTimers", s.PowerTimers),
        Bool(L"Sound", s.Sound),
        Int(L"Headlines", s.Headlines, 1, 30),
        Text(L"Feed1", s.Feed1),
        Text(L"Feed2", s.Feed2),
        Text(L"Feed3", s.Feed3),
        Text(L"Feed4", s.Feed4),
        Text(L"Feed5", s.Feed5),
        Text(L"WeatherPlace", s.WeatherPlace),
        Text(L"WeatherLat", s.WeatherLat),
        Text(L"WeatherLon", s.WeatherLon),
        Bool(L"WeatherHere", s.WeatherHere),
        Int(L"WeatherDays", s.WeatherDays, 1, 9),
        Bool(L"WeatherHours", s.WeatherHours),
        Int(L"WeatherUnits", s.WeatherUnits, 0, 2),
    };
}

std::wstring WidgetKey(const std::wstring& id)
{
    return L"Software\\TAVIK\\Pilvandor\\Widgets\\" + id;
}

// Expects name, length, end and left, and ignores further parts. A refused line leaves countdown
// untouched. The remaining time is forced into 0 to length: a length of 300 with 400 left gives
// 300.
bool ParseCountdownLine(const std::wstring& line, Countdown& countdown)
{
    const std::vector<std::wstring> parts = PlvText::SplitAtTabs(line);
    if (parts.size() < 4)
        return false;
    int64_t length = LeadingNumber(parts[1]);
    if (length < 1 || length > MaxCountdownSeconds)
        return false;
    int64_t left = LeadingNumber(parts[3]);
    countdown.name = parts[0];
    countdown.length = static_cast<int32_t>(length);
    countdown.end = LeadingUnsigned(parts[2]);
    countdown.left = static_cast<int32_t>(left < 0 ? 0 : left > length ? length : left);
    return true;
}

// The order of the parts must match ParseCountdownLine. Tabs in the name are not escaped, which is
// why WriteCountdowns checks the list first.
std::wstring CountdownLine(const Countdown& countdown)
{
    return countdown.name + L"\t" + std::to_wstring(countdown.length) + L"\t" + std::to_wstring(countdown.end) +
           L"\t" + std::to_wstring(countdown.left);
}

// Returns a copy, so callers can change it without altering the cache.
Settings ReadSettings(const std::wstring& id)
{
    auto cached = Cache().find(id);
    if (cached != Cache().end())
        return cached->second;
    Settings settings;
    ReadStoredSettings(WidgetKey(id), settings);
    Cache()[id] = settings;
    return settings;
}

// Goes past the cache, so that UpdateCountdowns merges with what the registry holds now.
std::vector<Countdown> StoredCountdowns(const std::wstring& id)
{
    std::vector<std::wstring> lines;
    if (!PlvRegistry::ReadMultiString(WidgetKey(id), CountdownsValue, lines))
        return {};
    return ParseCountdowns(lines);
}

// Rebases the change from before to countdowns onto the stored list, instead of overwriting that
// list. On success the caller's list becomes the merged one; on failure it stays as it was.
bool UpdateCountdowns(const std::wstring& id, const std::vector<Countdown>& before, std::vector<Countdown>& countdowns)
{
    auto same = [](const Countdown& a, const Countdown& b) {
        return a.name == b.name && a.length == b.length && a.end == b.end && a.left == b.left;
    };
    // A countdown is the same one while it runs or pauses; an edit makes it another.
    auto countdownKey = [](const Countdown& c) { return c.name + L'\0' + std::to_wstring(c.length); };
    std::vector<Countdown> merged = PlvListMerge::Rebase(before, countdowns, StoredCountdowns(id), same, countdownKey);
    if (!WriteCountdowns(id, merged))
        return false;
    countdowns = std::move(merged);
    return true;
}

bool WriteCountdowns(const std::wstring& id, const std::vector<Countdown>& countdowns)
{
    // Dropped even when the write is then refused or fails, so the next read shows what is really
    // stored.
    Cache().erase(id);
    // A line that would read back shifted or not at all would be reported as saved and then lost.
    if (!CountdownsWritable(countdowns))
        return false;
    std::vector<std::wstring> lines;
    for (const Countdown& countdown : countdowns)
        lines.push_back(CountdownLine(countdown));
    return PlvRegistry::WriteMultiString(WidgetKey(id), CountdownsValue, lines);
}

bool SaveSettings(const std::wstring& id, const Settings& settings)
{
    DropCaches();
    // SettingFields needs an object it can point into for writing, and the parameter is const.
    Settings copy = settings;
    const std::wstring key = WidgetKey(id);
    bool ok = true;
    for (const SettingField& field : SettingFields(copy)) {
        LSTATUS status;
        if (field.textField) {
            const std::wstring& text = *field.textField;
            // The size is in bytes and includes the terminator.
            status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), field.name.c_str(), REG_SZ, text.c_str(),
                                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        } else {
            DWORD value = field.boolField ? (*field.boolField ? 1u : 0u) : static_cast<DWORD>(*field.intField);
            status = RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), field.name.c_str(), REG_DWORD, &value,
                                     sizeof(value));
        }
        // One failure does not stop the loop; the remaining values are still written, and the
        // result reports it at the end.
        ok = ok && status == ERROR_SUCCESS;
    }
    // Called on its own line because ok && WriteCountdowns(...) would skip the countdowns after an
    // earlier failure.
    bool countdowns = WriteCountdowns(id, copy.countdowns);
    return ok && countdowns;
}

// Changes one setting from text and then saves the whole set. An unknown widget, an unknown name
// or a value that does not fit the field returns false before anything is written.
bool SetSetting(const std::wstring& id, const std::wstring& name, const std::wstring& value)
{
    ListEntry entry;
    if (!FindEntry(id, entry))
        return false;
    Settings settings = ReadSettings(entry.id);
    bool found = false;
    for (SettingField& field : SettingFields(settings)) {
        if (!PlvText::EqualsNoCase(field.name, name))
            continue;
        found = true;
        if (field.boolField) {
            if (value != L"0" && value != L"1")
                return false;
            *field.boolField = value == L"1";
        } else if (field.intField) {
            int64_t number = 0;
            // The range is checked on the 64-bit number, before narrowing could turn a large one
            // into a valid one.
            if (!WholeNumber(value, number) || number < field.min || number > field.max)
                return false;
            *field.intField = static_cast<int32_t>(number);
        } else {
            *field.textField = value == L"-" ? std::wstring() : value;
        }
        break;
    }
    return found && SaveSettings(entry.id, settings);
}

// Makes the next ReadSettings of every widget go back to the registry.
void DropSettingsCache()
{
    Cache().clear();
}

} // namespace PlvWidgets
