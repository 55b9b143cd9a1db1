/*
 * Finds the text to show in the user's language for an English one, which itself serves as the
 * key. The language is an index into one table, decided once from the saved code or else the
 * system's language and then kept for the whole process; a lookup goes from that index to the
 * language's map, and whatever is missing on the way falls back to English. Saving a choice writes
 * the registry only and leaves the language in use as it is. The last functions check the
 * translation tables for mistakes and for English left standing in a translation.
 */
#include "base/Lang.h"

#include "base/lang/Tables.h"
#include "base/Registry.h"
#include "base/Settings.h"
#include "base/Sync.h"
#include "base/Text.h"

#include <atomic>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>

namespace PlvLang {

namespace {

// A language's index is its place here. English must stay first: index 0 means no translation and
// is the fallback for an unknown index or language. The registry holds the code, not the index, so
// the others may move, but the first entry of a primary language is the one its unlisted variants
// get.
const LanguageInfo Languages[] = {
    {L"en", L"English", 0x0409, 0, nullptr},
    {L"fr", L"Français", 0x040C, 0, PairsFr},
    {L"ar", L"العربية", 0x0401, 1, PairsAr},
    {L"bg", L"Български", 0x0402, 0, PairsBg},
    {L"zh-CN", L"中文（简体）", 0x0804, 0, PairsZhCn},
    {L"zh-TW", L"中文（繁體）", 0x0404, 0, PairsZhTw},
    {L"hr", L"Hrvatski", 0x041A, 0, PairsHr},
    {L"cs", L"Čeština", 0x0405, 0, PairsCs},
    {L"da", L"Dansk", 0x0406, 0, PairsDa},
    {L"nl", L"Nederlands", 0x0413, 0, PairsNl},
    {L"et", L"Eesti", 0x0425, 0, PairsEt},
    {L"fi", L"Suomi", 0x040B, 0, PairsFi},
    {L"de", L"Deutsch", 0x0407, 0, PairsDe},
    {L"el", L"Ελληνικά", 0x0408, 0, PairsEl},
    {L"he", L"עברית", 0x040D, 1, PairsHe},
    {L"hu", L"Magyar", 0x040E, 0, PairsHu},
    {L"it", L"Italiano", 0x0410, 0, PairsIt},
    {L"ja", L"日本語", 0x0411, 0, PairsJa},
    {L"ko", L"한국어", 0x0412, 0, PairsKo},
    {L"lv", L"Latviešu", 0x0426, 0, PairsLv},
    {L"lt", L"Lietuvių", 0x0427, 0, PairsLt},
    {L"nb", L"Norsk bokmål", 0x0414, 0, PairsNb},
    {L"pl", L"Polski", 0x0415, 0, PairsPl},
    {L"pt-BR", L"Português (Brasil)", 0x0416, 0, PairsPtBr},
    {L"pt-PT", L"Português (Portugal)", 0x0816, 0, PairsPtPt},
    {L"ro", L"Română", 0x0418, 0, PairsRo},
    {L"ru", L"Русский", 0x0419, 0, PairsRu},
    {L"sr-Latn", L"Srpski (latinica)", 0x241A, 0, PairsSrLatn},
    {L"sk", L"Slovenčina", 0x041B, 0, PairsSk},
    {L"sl", L"Slovenščina", 0x0424, 0, PairsSl},
    {L"es", L"Español", 0x0C0A, 0, PairsEs},
    {L"sv", L"Svenska", 0x041D, 0, PairsSv},
    {L"th", L"ไทย", 0x041E, 0, PairsTh},
    {L"tr", L"Türkçe", 0x041F, 0, PairsTr},
    {L"uk", L"Українська", 0x0422, 0, PairsUk},
};
constexpr unsigned LanguageCount = static_cast<unsigned>(std::size(Languages));

const wchar_t* const LanguageValue = L"Language";

// -2 until the first Current(). Decide() gives 0 or more, so a decided language is never taken for
// an undecided one.
std::atomic<int> current{-2};

// One map per language, built on its first lookup; afterwards only read, so lookups take no lock.
// Never destroyed: a worker let go at the menu's close may still translate while the process ends.
using Map = std::unordered_map<std::wstring_view, const wchar_t*>;
// The keys are views of the pair tables' own text and the values point into it, so those tables
// must live as long as the map.
struct LanguageMap {
    PlvSync::Once built;
    Map map;
};
LanguageMap& Slot(unsigned index)
{
    // The first call makes the maps of every language, still empty. If the allocation throws, the
    // static stays unset and the next call tries again. The index is not checked here: callers
    // keep it below LanguageCount.
    static LanguageMap* const maps = new LanguageMap[LanguageCount];
    return maps[index];
}

// Null when the map could not be built (out of memory): the next lookup tries again.
const Map* MapOf(unsigned index)
{
    try {
        LanguageMap& slot = Slot(index); // the maps' own record may not be had either
        slot.built.Run([&] {
            // Filled aside and moved in as the last step, so that running out of memory midway
            // leaves no half-filled map in the slot.
            Map built;
            for (const Pair* pair = Languages[index].pairs; pair && pair->english; pair++)
                built.emplace(pair->english, pair->translation); // the first of a doubled text wins
            slot.map = std::move(built);
        });
        return &slot.map;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The translation, or null for none; a map that cannot be built gives none, so the text shows in
// English rather than an exception leaving the lookup.
const wchar_t* Lookup(unsigned index, const wchar_t* english)
{
    const Map* map = MapOf(index);
    if (!map)
        return nullptr;
    auto found = map->find(english);
    // An empty translation counts as missing, so that a gap in a table shows the English text and
    // not a blank.
    if (found == map->end() || !found->second || !*found->second)
        return nullptr;
    return found->second;
}

// The saved language if its code is in the table, else the system's: a code this table does not
// know is passed over, not an error.
int Decide()
{
    std::wstring code;
    if (PlvRegistry::ReadString(PlvSettings::SettingsKey, LanguageValue, code)) {
        int index = IndexOfCode(code);
        if (index >= 0)
            return index;
    }
    return SystemLanguage();
}

// The set of placeholders a text uses, each digit counted once.
unsigned PlaceholderSet(std::wstring_view text)
{
    unsigned set = 0;
    for (size_t i = 0; i + 1 < text.size(); i++) {
        // Bit 0 stands for %1, bit 2 for %3: "%2 of %1, %2" gives 3. The loop's i + 1 keeps the
        // look ahead inside the text and an empty text out of the loop.
        if (text[i] == L'%' && text[i + 1] >= L'1' && text[i + 1] <= L'3')
            set |= 1u << (text[i + 1] - L'1');
    }
    return set;
}

size_t CountOf(std::wstring_view text, wchar_t unit)
{
    size_t count = 0;
    for (wchar_t c : text)
        count += c == unit;
    return count;
}

} // namespace

int Current()
{
    int index = current.load();
    if (index == -2) {
        int decided = Decide();
        // Two threads deciding at once find the same answer; the first one stored stands.
        current.compare_exchange_strong(index, decided);
        index = current.load();
    }
    return index;
}

int ChosenLanguage()
{
    // Read afresh each time, past the kept index: after a SaveLanguage this gives the new choice
    // while Current() still gives the old one.
    return Decide();
}

const wchar_t* Translate(const wchar_t* english)
{
    if (!english)
        return nullptr;
    int index = Current();
    // Index 0 needs no map. The pointer returned is the table's or the caller's own, so it lasts
    // only as long as the caller's text when there is no translation.
    if (index < 1 || index >= static_cast<int>(LanguageCount))
        return english;
    const wchar_t* translation = Lookup(static_cast<unsigned>(index), english);
    return translation ? translation : english;
}

std::wstring Format(const wchar_t* english, const std::wstring& first, const std::wstring& second,
                    const std::wstring& third)
{
    const wchar_t* text = Translate(english);
    if (!text)
        return {};
    std::wstring out;
    out.reserve(wcslen(text) + first.size() + second.size() + third.size());
    for (const wchar_t* at = text; *at; at++) {
        // The placeholders are looked for in the translated text, so a language may put them in
        // another order or repeat one. Values are appended without being searched, so a "%2"
        // inside a name is not replaced. A lone % or a "%7" is copied as it is; at the text's end
        // at[1] is the terminator.
        if (at[0] == L'%' && at[1] >= L'1' && at[1] <= L'3') {
            // A name put into a text (a box's, a title's) reorders nothing of the text around it.
            out += PlvText::BidiInert(at[1] == L'1' ? first : at[1] == L'2' ? second : third);
            at++;
        } else {
            out += *at;
        }
    }
    return out;
}

void ForceEnglish()
{
    // Stored whatever was there: called before the first Current() it spares the decision, called
    // later it replaces it.
    current = 0;
}

void UseForTests(unsigned index)
{
    current = static_cast<int>(index < LanguageCount ? index : 0);
}

const LanguageInfo& Info(unsigned index)
{
    return Languages[index < LanguageCount ? index : 0];
}

unsigned Count()
{
    return LanguageCount;
}

int IndexOfCode(const std::wstring& code)
{
    for (unsigned i = 0; i < LanguageCount; i++) {
        if (PlvText::EqualsNoCase(code, Languages[i].code))
            return static_cast<int>(i);
    }
    // Not found is negative, and callers test the sign: Decide then asks the system, SavedLanguage
    // answers -1 and LanguageForLangId takes English.
    return -2;
}

unsigned PairCount(unsigned index)
{
    if (index == 0 || index >= LanguageCount)
        return 0;
    unsigned count = 0;
    // Counts the table's entries, not the map's: a doubled text counts twice here but has one
    // place in the map.
    for (const Pair* pair = Languages[index].pairs; pair && pair->english; pair++)
        count++;
    return count;
}

int SavedLanguage()
{
    std::wstring code;
    if (!PlvRegistry::ReadString(PlvSettings::SettingsKey, LanguageValue, code))
        return -1;
    int index = IndexOfCode(code);
    // -1 stands both for nothing saved and for a code the table does not know.
    return index >= 0 ? index : -1;
}

// An index in the table saves its code; any other, such as -1, removes the saved value, so that
// the next decision goes by the system's language.
bool SaveLanguage(int index)
{
    if (index >= 0 && index < static_cast<int>(LanguageCount)) {
        const wchar_t* code = Languages[index].code;
        // The size is in bytes and takes in the terminator: "fr" is (2 + 1) * 2 = 6. The call
        // creates the key when it does not exist yet.
        return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, LanguageValue, REG_SZ, code,
                               static_cast<DWORD>((wcslen(code) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND)
        return true; // no Settings key: no saved language either
    if (status != ERROR_SUCCESS)
        return false; // the value may still be there: not a success
    status = RegDeleteValueW(key, LanguageValue);
    RegCloseKey(key);
    // A value that was not there is as good as deleted.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// An exact match comes first, then the languages listed in two variants, then the first entry of
// the same primary language, then English. 0x040A is not listed, but its primary part 0x0A is that
// of 0x0C0A, so it gets "es".
int LanguageForLangId(LANGID id)
{
    for (unsigned i = 0; i < LanguageCount; i++) {
        if (Languages[i].langId == id)
            return static_cast<int>(i);
    }
    // A LANGID holds the primary language in its low 10 bits and the variant above them: 0x0C04 is
    // primary 0x04, variant 3.
    unsigned primary = id & 0x3FF;
    unsigned sub = id >> 10;
    auto byCode = [](const wchar_t* code) {
        int index = IndexOfCode(code);
        return index >= 0 ? index : 0;
    };
    // Chinese, Croatian with Serbian, and Portuguese each share one primary number between two
    // entries, so the scan below would give every variant the first of the two. Here 0x1004
    // (variant 4) gets "zh-CN" and 0x0C04 (variant 3) "zh-TW".
    switch (primary) {
    case 0x04:
        return byCode(sub == 2 || sub == 4 ? L"zh-CN" : L"zh-TW");
    case 0x1A:
        return byCode(sub == 1 || sub == 4 ? L"hr" : L"sr-Latn");
    case 0x16:
        return byCode(id == 0x0416 ? L"pt-BR" : L"pt-PT");
    default:
        break;
    }
    for (unsigned i = 0; i < LanguageCount; i++) {
        if ((Languages[i].langId & 0x3FF) == primary)
            return static_cast<int>(i);
    }
    return 0;
}

int SystemLanguage()
{
    return LanguageForLangId(GetUserDefaultUILanguage());
}

std::wstring TranslateInto(unsigned index, const std::wstring& english)
{
    if (index == 0 || index >= LanguageCount)
        return english;
    const wchar_t* translation = Lookup(index, english.c_str());
    // Unlike Translate, a missing translation gives an empty text, so that the caller can tell it
    // from one that equals the English.
    return translation ? translation : std::wstring();
}

// Gives the English text and what is wrong with it, one entry per problem, so a pair may appear
// several times. The null english that ends a table ends the check; a null table has no problems.
std::vector<std::pair<std::wstring, std::wstring>> CheckPairs(const Pair* pairs)
{
    std::vector<std::pair<std::wstring, std::wstring>> problems;
    std::set<std::wstring_view> seen;
    for (const Pair* pair = pairs; pair && pair->english; pair++) {
        std::wstring_view english = pair->english;
        auto problem = [&](const wchar_t* what) { problems.emplace_back(std::wstring(english), what); };
        if (!seen.insert(english).second)
            problem(L"twice");
        if (!pair->translation || !*pair->translation) {
            problem(L"no text");
            // The checks below read the translation, which may be null here.
            continue;
        }
        std::wstring_view translation = pair->translation;
        if (PlaceholderSet(english) != PlaceholderSet(translation))
            problem(L"not the same %N");
        size_t ampEnglish = CountOf(english, L'&'), ampTranslation = CountOf(translation, L'&');
        // Both texts have an & or neither has, and the translation may have one more than the
        // English: for "&Open" two pass and three are reported; for a text without any, one is
        // reported.
        if ((ampEnglish == 0) != (ampTranslation == 0) || ampTranslation > ampEnglish + 1)
            problem(L"not the same accelerator (&)");
        if (CountOf(english, L'\t') != CountOf(translation, L'\t'))
            problem(L"not the same tabs");
        if (CountOf(english, L'\n') != CountOf(translation, L'\n'))
            problem(L"not the same line breaks");
    }
    return problems;
}

namespace {

// text is a view of the string the word was cut from, which must outlive it; start and end are
// offsets in that string, end one past the last character.
struct Word {
    std::wstring_view text;
    size_t start = 0, end = 0;
    bool small = false; // only a..z: an English word, not a name or a number
};

std::vector<Word> WordsOf(std::wstring_view text)
{
    auto inWord = [](wchar_t c) {
        // Only ASCII letters count, so an accented letter or another script ends a word:
        // "Français" gives "Fran" and "ais".
        return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'\'';
    };
    std::vector<Word> words;
    for (size_t at = 0; at < text.size();) {
        if (!inWord(text[at])) {
            at++;
            continue;
        }
        size_t end = at;
        bool small = true;
        while (end < text.size() && inWord(text[end])) {
            small = small && text[end] >= L'a' && text[end] <= L'z';
            end++;
        }
        words.push_back({text.substr(at, end - at), at, end, small});
        at = end;
    }
    return words;
}

} // namespace

// Finds the longest run of words that stands in both texts in the same order, by trying every pair
// of starting words. Only the words are compared, case included, not what lies between them. For
// "Open the file now" and "Ouvrir the file now" it returns "the file now", characters 7 to 19 of
// the translation.
std::wstring EnglishInside(const std::wstring& english, const std::wstring& translated)
{
    const std::vector<Word> en = WordsOf(english), tr = WordsOf(translated);
    size_t bestStart = 0, bestEnd = 0, bestLength = 0;
    for (size_t i = 0; i < tr.size(); i++) {
        for (size_t j = 0; j < en.size(); j++) {
            size_t length = 0, small = 0;
            while (i + length < tr.size() && j + length < en.size() && tr[i + length].text == en[j + length].text) {
                small += tr[i + length].small ? 1 : 0;
                length++;
            }
            // Three words, two of them all small letters, keep names and numbers that rightly stay
            // the same from counting: "Windows 10 Pro" has no small word. Of runs equally long the
            // first is kept.
            if (length >= 3 && small >= 2 && length > bestLength) {
                bestLength = length;
                bestStart = tr[i].start;
                bestEnd = tr[i + length - 1].end;
            }
        }
    }
    // Without a run both offsets are still 0 and the result is empty.
    return translated.substr(bestStart, bestEnd - bestStart);
}

std::vector<std::pair<std::wstring, std::wstring>> CheckTranslations(unsigned index)
{
    // English has no table to check, so it gives an empty list, as does an index outside the
    // table.
    if (index == 0 || index >= LanguageCount)
        return {};
    return CheckPairs(Languages[index].pairs);
}

} // namespace PlvLang
