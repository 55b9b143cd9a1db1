/*
 * Reads a tab-separated table of places into rows with search keys, and resolves what a user
 * types: a place name or a pair of coordinates. The shared table is loaded once, on the first call
 * of Cities(), from the Weather folder beside the program, so a folder override takes effect only
 * when set before that call. Names from the table and from the user pass through the same
 * NormalizeName, which is what lets them compare equal. Searches then walk the rows in file order,
 * and can also be given a table of the caller's own.
 */
#include "webdata/Weather.h"

#include "base/Sync.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>

namespace PlvWeather {

namespace {

// A larger file is not read at all and leaves the table empty.
constexpr DWORD MaxTableBytes = 0xFFFFFF;

// Guards ProgramFolderOverride, which is read and written only while this is held.
PlvSync::Lock ProgramFolderLock;
std::wstring ProgramFolderOverride;

// A text field: bytes are Latin-1 units; "\\" is one backslash and "\uXXXX" one UTF-16 unit.
std::wstring FieldText(const char* begin, const char* end)
{
    std::wstring text;
    text.reserve(end - begin);
    for (const char* p = begin; p < end; ++p) {
        if (*p == '\\' && p + 1 < end && p[1] == '\\') {
            text += L'\\';
            ++p;
        } else if (*p == '\\' && end - p >= 6 && p[1] == 'u') {
            // A character beyond the 16-bit range takes two escapes, one for each surrogate.
            unsigned value = 0;
            for (int i = 2; i < 6; ++i) {
                const char c = p[i];
                int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                if (digit < 0)
                    break;
                value = value * 16 + digit;
            }
            text += (wchar_t)value;
            // The loop's own step takes the sixth character of the escape.
            p += 5;
        } else {
            // Without the step through unsigned char, a byte above 127 would be sign-extended:
            // 0xE9 has to become 0x00E9, not 0xFFE9.
            text += (wchar_t)(unsigned char)*p;
        }
    }
    return text;
}

// strtod and _strtoi64 stop at the field's end because a TAB or the line's end follows it.
double FieldNumber(const std::string& field)
{
    char* end = nullptr;
    const double value = strtod(field.c_str(), &end);
    // A field that does not begin with a number reads as 0, and its row is still kept.
    return end == field.c_str() ? 0 : value;
}

// Returns TRUE even when the file is missing, too large or only partly read. The table then stays
// empty for the life of the process, and searches find nothing.
BOOL CALLBACK LoadCities(PINIT_ONCE, PVOID table, PVOID*)
{
    const std::wstring path = ProgramFolder() + L"\\Weather\\cities.txt";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    LARGE_INTEGER size{};
    std::string bytes;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= MaxTableBytes) {
        bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        if (!ReadFile(file, bytes.data(), (DWORD)bytes.size(), &got, nullptr) || got != bytes.size())
            bytes.clear();
    }
    CloseHandle(file);
    ParseCities(bytes, *static_cast<CityTable*>(table));
    return TRUE;
}

std::wstring TrimSpaces(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L' ') - first + 1);
}

// A number followed by nothing but spaces.
bool ReadHalf(std::wstring half, double& value)
{
    // The conversion below needs at least one character that is not a space, so an empty half is
    // refused here.
    const size_t first = half.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return false;
    half.erase(0, first);
    wchar_t* end = nullptr;
    value = wcstod(half.c_str(), &end);
    if (end == half.c_str())
        return false;
    for (; *end; ++end) {
        if (*end != L' ')
            return false;
    }
    // wcstod accepts "nan", and NaN would pass the caller's range tests, because every comparison
    // with it is false. Infinity is left to those tests.
    return !std::isnan(value);
}

} // namespace

// Appends one row and its two keys for each usable line. rows, nameKeys and secondKeys must grow
// together, since RowMatches uses one index for all three. The columns are name, second name,
// country, latitude, longitude, population and region.
void ParseCities(const std::string& bytes, CityTable& table)
{
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        size_t lineEnd = end;
        if (lineEnd > start && bytes[lineEnd - 1] == '\r')
            --lineEnd;
        const size_t lineStart = start;
        start = end + 1;
        if (lineEnd == lineStart || bytes[lineStart] == '#')
            continue;
        std::vector<std::pair<size_t, size_t>> fields;
        // Splits at most seven fields, so further columns are ignored. A TAB found past lineEnd
        // belongs to a later line and is replaced by the line's end. A line that ends in a TAB
        // gets an empty last field.
        for (size_t at = lineStart; fields.size() < 7;) {
            size_t tab = bytes.find('\t', at);
            if (tab == std::string::npos || tab > lineEnd)
                tab = lineEnd;
            fields.push_back({at, tab});
            if (tab == lineEnd)
                break;
            at = tab + 1;
        }
        if (fields.size() < 6)
            continue;
        auto text = [&](int i) { return FieldText(bytes.data() + fields[i].first, bytes.data() + fields[i].second); };
        auto raw = [&](int i) { return bytes.substr(fields[i].first, fields[i].second - fields[i].first); };
        City city;
        city.name = text(0);
        city.country = text(2);
        city.latitude = FieldNumber(raw(3));
        city.longitude = FieldNumber(raw(4));
        city.population = _strtoi64(raw(5).c_str(), nullptr, 10);
        // The region came later than the six fields; readers of the six pass over it.
        if (fields.size() > 6)
            city.region = text(6);
        // The keys are made before the row is moved into the table, which takes city.name away.
        table.nameKeys.push_back(NormalizeName(city.name));
        table.secondKeys.push_back(NormalizeName(text(1)));
        table.rows.push_back(std::move(city));
    }
}

// The first caller loads the table while others wait in InitOnceBeginInitialize. Nothing here
// changes it afterwards, so the reference can be read without a lock.
const CityTable& Cities()
{
    static CityTable table;
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    BOOL pending = FALSE;
    if (!InitOnceBeginInitialize(&once, 0, &pending, nullptr))
        RaiseFailFastException(nullptr, nullptr, 0);
    if (pending) {
        LoadCities(&once, &table, nullptr);
        if (!InitOnceComplete(&once, 0, nullptr))
            throw std::runtime_error("the cities table could not be completed");
    }
    return table;
}

size_t CityCount()
{
    return Cities().rows.size();
}

namespace {

// What a typed place says: a name, then after the last comma a country, and before that, as the place
// list writes a line ("Springfield, MO, US"), maybe a region.
struct PlaceQuery {
    std::wstring key;       // of the whole name part
    std::wstring country;   // empty: any
    std::wstring regionKey; // of the name part before its last comma
    std::wstring region;    // after that comma, without spaces; empty: no region form
};

// "Springfield, MO, US" gives country "us", key "springfield, mo", regionKey "springfield" and
// region "MO". With a single comma, as in "Springfield, MO", the last part is taken for the
// country and there is no region form. "Paris," leaves the country empty, which means any.
PlaceQuery ReadQuery(const std::wstring& typed)
{
    auto withoutSpaces = [](const std::wstring& text) {
        std::wstring out;
        for (wchar_t c : text)
            if (c != L' ')
                out += c;
        return out;
    };
    PlaceQuery query;
    std::wstring namePart = typed;
    const size_t comma = typed.rfind(L',');
    if (comma != std::wstring::npos) {
        namePart = typed.substr(0, comma);
        query.country = withoutSpaces(NormalizeName(typed.substr(comma + 1)));
    }
    query.key = NormalizeName(TrimSpaces(namePart));
    if (const size_t inner = namePart.rfind(L','); comma != std::wstring::npos && inner != std::wstring::npos) {
        query.regionKey = NormalizeName(TrimSpaces(namePart.substr(0, inner)));
        query.region = withoutSpaces(namePart.substr(inner + 1));
    }
    return query;
}

// As a beginning, an empty key would match every row, so callers must rule it out first.
bool KeyMatches(const std::wstring& rowKey, const std::wstring& key, bool whole)
{
    return whole ? rowKey == key : rowKey.compare(0, key.size(), key) == 0;
}

// The row is the place typed: its name or second name is the name typed (whole, or beginning with it), in
// the country typed; or, in the region form, the name before the region in the region typed.
bool RowMatches(const CityTable& table, size_t i, const PlaceQuery& query, bool whole)
{
    const City& row = table.rows[i];
    // The country is compared whole, without regard to case, even when names are matched only by
    // their beginning.
    if (!query.country.empty() && _wcsicmp(row.country.c_str(), query.country.c_str()) != 0)
        return false;
    if (KeyMatches(table.nameKeys[i], query.key, whole) || KeyMatches(table.secondKeys[i], query.key, whole))
        return true;
    // Reached when the whole name part, comma included, is not a name in the row. Only then is the
    // text after its comma tried as a region.
    return !query.region.empty() && !query.regionKey.empty() &&
           _wcsicmp(row.region.c_str(), query.region.c_str()) == 0 &&
           (KeyMatches(table.nameKeys[i], query.regionKey, whole) ||
            KeyMatches(table.secondKeys[i], query.regionKey, whole));
}

} // namespace

std::vector<City> FindCities(const CityTable& table, const std::wstring& typed, size_t maxCount)
{
    std::vector<City> found;
    const PlaceQuery query = ReadQuery(typed);
    if (query.key.empty())
        return found;
    // A place named just as typed comes before the longer names that begin with it (Graham before
    // Grahamstown), whatever their size.
    std::vector<bool> taken(table.rows.size(), false);
    // The first pass takes exact names, the second takes beginnings. An exact name also begins
    // with itself, so taken keeps the second pass from adding it twice. Within a pass the table's
    // order decides, and maxCount limits both together.
    for (bool whole : {true, false}) {
        for (size_t i = 0; i < table.rows.size() && found.size() < maxCount; ++i) {
            if (taken[i] || !RowMatches(table, i, query, whole))
                continue;
            taken[i] = true;
            found.push_back(table.rows[i]);
        }
    }
    return found;
}

// Succeeds only when exactly one row matches by its whole name; otherwise city is left as it was.
// A row that matches by both its names counts once.
bool FindPlace(const CityTable& table, const std::wstring& typed, City& city)
{
    const PlaceQuery query = ReadQuery(typed);
    if (query.key.empty())
        return false;
    // The row count serves as "none yet", as no index can reach it.
    size_t match = table.rows.size();
    for (size_t i = 0; i < table.rows.size(); ++i) {
        if (!RowMatches(table, i, query, true))
            continue;
        if (match != table.rows.size())
            return false; // another place of that name: the user picks
        match = i;
    }
    // A name alone does not say which country's place is meant, even where the table knows one.
    if (match == table.rows.size() || (query.country.empty() && !table.rows[match].country.empty()))
        return false;
    city = table.rows[match];
    return true;
}

bool FindPlace(const std::wstring& typed, City& city)
{
    return FindPlace(Cities(), typed, city);
}

std::vector<City> FindCities(const std::wstring& typed, size_t maxCount)
{
    return FindCities(Cities(), typed, maxCount);
}

// The separator decides how commas are read. With a semicolon they are decimal marks, so "59,91;
// 10,75" gives 59.91 and 10.75. Without one the first comma splits the halves, as in "59.91,
// 10.75", and white space is tried last. "59,91 10,75" is refused, because its second half, "91
// 10,75", is more than one number.
bool ParseLatLon(const std::wstring& text, double& latitude, double& longitude)
{
    std::wstring first, second;
    size_t split = text.find(L';');
    if (split != std::wstring::npos) {
        first = text.substr(0, split);
        second = text.substr(split + 1);
        for (std::wstring* half : {&first, &second}) {
            for (wchar_t& c : *half) {
                if (c == L',')
                    c = L'.';
            }
        }
    } else if ((split = text.find(L',')) != std::wstring::npos) {
        first = text.substr(0, split);
        second = text.substr(split + 1);
    } else {
        const size_t start = text.find_first_not_of(L" \t");
        split = start == std::wstring::npos ? std::wstring::npos : text.find_first_of(L" \t", start);
        if (split == std::wstring::npos)
            return false;
        first = text.substr(0, split);
        second = text.substr(split + 1);
    }
    double lat = 0, lon = 0;
    if (!ReadHalf(first, lat) || !ReadHalf(second, lon))
        return false;
    if (lat < -90 || lat > 90 || lon < -180 || lon > 180)
        return false;
    // The caller's values change only after both halves have been read and found in range.
    latitude = lat;
    longitude = lon;
    return true;
}

// 59.91273 becomes 59.91 when coarse and 59.9127 otherwise. Four decimals are also what the
// forecast's request and cache name carry.
void RoundLatLon(double& latitude, double& longitude, bool coarse)
{
    const double factor = coarse ? 100.0 : 10000.0;
    latitude = std::round(latitude * factor) / factor;
    longitude = std::round(longitude * factor) / factor;
}

// Makes the key by which names are compared: accents are split off and dropped, then letters are
// lowered, so "Ålesund" becomes "alesund". A letter that Unicode does not decompose stays itself:
// "Tromsø" keeps its ø and does not match "Tromso".
std::wstring NormalizeName(const std::wstring& text)
{
    if (text.empty())
        return {};
    std::wstring decomposed = text;
    // Without a buffer the call returns only an estimate of the length, hence the second call's
    // own count below. If either fails, the text is used undecomposed.
    const int needed = NormalizeString(NormalizationD, text.c_str(), (int)text.size(), nullptr, 0);
    if (needed > 0) {
        std::wstring buffer(needed + 8, L'\0');
        const int made = NormalizeString(NormalizationD, text.c_str(), (int)text.size(), buffer.data(),
                                         (int)buffer.size());
        if (made > 0)
            decomposed.assign(buffer.data(), made);
    }
    std::wstring key;
    key.reserve(decomposed.size());
    for (wchar_t c : decomposed) {
        if (c < 0x300 || c > 0x36F)
            key += c;
    }
    if (!key.empty())
        CharLowerBuffW(key.data(), (DWORD)key.size());
    return key;
}

// Gives the folder without a closing backslash, or an empty text when the program's path cannot be
// had.
std::wstring ProgramFolder()
{
    {
        std::lock_guard<PlvSync::Lock> lock(ProgramFolderLock);
        if (!ProgramFolderOverride.empty())
            return ProgramFolderOverride;
    }
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off; it is dropped rather than used as a wrong
    // folder.
    std::wstring folder(path, length < MAX_PATH ? length : 0);
    const size_t slash = folder.rfind(L'\\');
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
}

// An empty folder brings back the program's own.
void SetProgramFolderForTests(const std::wstring& folder)
{
    std::lock_guard<PlvSync::Lock> lock(ProgramFolderLock);
    ProgramFolderOverride = folder;
}

} // namespace PlvWeather
