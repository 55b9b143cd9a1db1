// The settings file's text: the scope, the escapes, the writer and the reader, and the file itself.
#include "appearance/file/SettingsFile.h"

#include "base/Files.h"
#include "base/Lang.h"
#include "base/Text.h"
#include "widgets/WidgetList.h"

#include <cwctype>
#include <unordered_map>

namespace PlvSettingsFile {

namespace {

// Parse compares this line and the next one whole and with case, so a change to either makes the
// files already written unreadable.
const wchar_t Title[] = L"TAVIK Start Menu settings";
const wchar_t FormatLine[] = L"format=1";
// An export's third line and its last: key lines of a key outside the scope with no value under
// it, which readers from before the marks skip. A file that begins with the first and lacks the
// second was cut, also when the cut fell at a line end.
const wchar_t StartMark[] = L"[:marked end]";
// To the reader both marks are ordinary key lines: each becomes the current key, and with no value
// line under it nothing is added or skipped.
const wchar_t EndMark[] = L"[:end]";
// 16,777,216 bytes. The bound also keeps the casts of the size to DWORD and int in ReadFile free
// of loss.
constexpr DWORD MaxFileBytes = 0x1000000;

// Takes ASCII digits only. Empty text is refused, so "dword:" with nothing after it is a fault and
// not a zero.
bool AllDigits(std::wstring_view text)
{
    if (text.empty())
        return false;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return false;
    }
    return true;
}

// The prefix (case ignored) followed by one or more digits.
bool PrefixAndDigits(const std::wstring& key, std::wstring_view prefix)
{
    // The digits must run to the end of the key: Groups\g12 leaves "12" and passes, while
    // Groups\g12\Sub leaves "12\Sub" and fails, so subkeys of a numbered key do not match.
    return key.size() > prefix.size() && PlvText::StartsWithNoCase(key, prefix) &&
           AllDigits(std::wstring_view(key).substr(prefix.size()));
}

std::wstring LineError(size_t line, const wchar_t* reason)
{
    // line counts from 1. The reason comes in as the English text and is translated here, so
    // callers must not translate it first.
    return PlvLang::Format(L"Line %1 of the file cannot be read: ", std::to_wstring(line)) + PlvLang::Translate(reason);
}

// The digits as a DWORD; false for anything else, also for a number above 4294967295 (a
// larger one must not come back as its low bits).
bool ReadDword(const std::wstring& data, uint32_t& value)
{
    if (!AllDigits(data))
        return false;
    // The test after each digit keeps number at 4294967295 or less before the next step, so the
    // 64-bit product cannot overflow. For "4294967296" the last step gives 429496729 * 10 + 6, one
    // above the limit, and is refused.
    uint64_t number = 0;
    for (wchar_t c : data) {
        number = number * 10 + static_cast<uint64_t>(c - L'0');
        if (number > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

bool SameData(const SettingValue& a, const SettingValue& b)
{
    // All the data fields can be compared whatever the type, because a value leaves the fields its
    // type does not use at their defaults. Code that fills a SettingValue must keep to that, or
    // equal values will look different.
    return a.type == b.type && a.dword == b.dword && a.text == b.text && a.list == b.list;
}

bool IsCollectionKey(const std::wstring& key)
{
    return PrefixAndDigits(key, L"Groups\\g");
}

bool IsGroupKey(const std::wstring& key)
{
    return PrefixAndDigits(key, L"Programs\\Groups\\");
}

bool IsExtraKey(const std::wstring& key)
{
    return PrefixAndDigits(key, L"Programs\\Extra\\");
}

bool IsArrangementKey(const std::wstring& key)
{
    return PrefixAndDigits(key, L"Programs\\Arrangements\\");
}

bool IsWidgetKey(const std::wstring& key)
{
    return PlvText::EqualsNoCase(key, L"Widgets") || PrefixAndDigits(key, L"Widgets\\w");
}

const std::vector<std::wstring>& KnownKeys()
{
    // Holds only the keys with fixed names that are matched whole; InScope tests the numbered
    // keys, the group order, the widgets and the places on its own.
    static const std::vector<std::wstring> keys = {L"Appearance", L"Defaults", L"NoAutoDefault", L"Float", L"Menu",
                                                   L"LeftPanel",  L"Settings", L"Tabs",          L"Programs"};
    return keys;
}

bool InScope(const std::wstring& key, const std::wstring& name)
{
    // The empty key is the program's own key, of which only these two values are carried.
    if (key.empty())
        return name == L"SearchMode" || name == L"SearchHistory";
    if (IsCollectionKey(key) || IsGroupKey(key) || IsExtraKey(key) || IsArrangementKey(key) || IsWidgetKey(key) ||
        PlvText::EqualsNoCase(key, L"Programs\\GroupOrder"))
        return true;
    // The prefix is 7 characters long, so something must follow the backslash. Whatever follows is
    // accepted, deeper subkeys too.
    if (key.size() > 7 && PlvText::StartsWithNoCase(key, L"Places\\"))
        return true;
    for (const std::wstring& known : KnownKeys()) {
        if (PlvText::EqualsNoCase(key, known))
            return true;
    }
    // A known key does not bring its subkeys into scope. The change record's RestoreUnderWay also
    // ends here, so Parse puts a file's values under it among the skipped ones.
    return false;
}

// Escapes just what would mislead Parse: line ends split lines, the first "=" ends the name, and a
// leading "[" marks a key line. "%" is escaped too, so that Unescape can tell it from an escape.
// The name "[a=b" becomes "%5Ba%3Db"; as data it stays as it is.
std::wstring Escape(const std::wstring& text, bool isName)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        wchar_t c = text[i];
        if (c == L'%')
            out += L"%25";
        else if (c == L'\t')
            out += L"%09";
        else if (c == L'\n')
            out += L"%0A";
        else if (c == L'\r')
            out += L"%0D";
        else if (isName && c == L'=')
            out += L"%3D";
        else if (isName && c == L'[' && i == 0)
            out += L"%5B";
        else
            out += c;
    }
    return out;
}

// text is cleared before field is read, so the two must not be the same string. After a failure
// text is empty, but items may hold the items finished before the fault.
bool Unescape(const std::wstring& field, std::wstring& text, std::vector<std::wstring>* items)
{
    text.clear();
    if (items)
        items->clear();
    std::wstring current;
    for (size_t i = 0; i < field.size(); i++) {
        if (field[i] != L'%') {
            // The run up to the next escape at once: a list of many thousand items is read in one
            // pass with one allocation an item.
            size_t end = field.find(L'%', i);
            if (end == std::wstring::npos)
                end = field.size();
            current.append(field, i, end - i);
            // The loop's own i++ then lands on the "%" or on the end of the field.
            i = end - 1;
            continue;
        }
        // An escape needs three characters from its "%" on: in "a%4" only two are left, so it is
        // refused.
        if (field.size() - i < 3)
            return false;
        int high = PlvText::HexDigit(field[i + 1]), low = PlvText::HexDigit(field[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // Each escape stands for one UTF-16 unit from 0 to 255, not for a UTF-8 byte: "%E9" gives
        // 14 * 16 + 9 = 233, the character U+00E9.
        int code = high * 16 + low;
        i += 2;
        if (code != 0) {
            current += static_cast<wchar_t>(code);
        } else if (items) {
            items->push_back(std::move(current));
            // A moved-from string has no promised content, so it is emptied before the next item
            // is gathered.
            current.clear();
        } else {
            return false;
        }
    }
    // The item after the last "%00" has no separator of its own: "a%00b" gives "a" in the loop and
    // "b" here. It is copied because text takes the same string next.
    if (items)
        items->push_back(current);
    text = std::move(current);
    return true;
}

// A key line is written only when the key changes, so values of one key should stand together. If
// they do not, the key line is repeated, which Parse accepts.
std::wstring Format(const std::vector<SettingValue>& values)
{
    std::wstring out = std::wstring(Title) + L"\r\n" + FormatLine + L"\r\n" + StartMark + L"\r\n";
    // No real key is this one control character, so the first value gets its key line even when
    // its key is empty. Starting from an empty string would leave out "[]", and Parse would put
    // those values under the start mark's key and skip them.
    std::wstring currentKey(1, wchar_t(1));
    for (const SettingValue& value : values) {
        if (value.key != currentKey) {
            out += L"[" + value.key + L"]\r\n";
            currentKey = value.key;
        }
        out += Escape(value.name, true) + L"=";
        if (value.type == REG_DWORD) {
            out += L"dword:" + std::to_wstring(value.dword);
        } else if (value.type == REG_SZ) {
            out += L"sz:" + Escape(value.text, false);
        } else {
            // The separator goes in after each item is escaped, so its "%" is not escaped again:
            // "a" and "b" give "multi:a%00b". An empty list and a list of one empty item both give
            // "multi:", which Parse reads as the empty list.
            out += L"multi:";
            for (size_t i = 0; i < value.list.size(); i++) {
                if (i)
                    out += L"%00";
                out += Escape(value.list[i], false);
            }
        }
        out += L"\r\n";
    }
    return out + EndMark + L"\r\n";
}

bool Parse(const std::wstring& text, std::vector<SettingValue>& values, std::vector<std::wstring>& skipped,
           std::wstring& error)
{
    // After a failure values and skipped hold what was read before the fault, so a caller must
    // drop them when this returns false.
    values.clear();
    skipped.clear();
    error.clear();
    std::vector<std::wstring> lines;
    // A text that ends in a line feed gives one more, empty, line at the end: "a\r\n" becomes "a"
    // and "". The check for a cut file below relies on it.
    for (size_t start = 0;;) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    if (lines.size() < 2 || lines[0] != Title || lines[1] != FormatLine) {
        error = PlvLang::Translate(L"This is not a TAVIK Start Menu settings file (its first lines are not PLV's).");
        return false;
    }
    // The writer ends every line, the last one too; a last line without its end is a file cut
    // off in a copy or a download, whose missing values a restore would delete.
    if (!lines.back().empty()) {
        error = LineError(lines.size(), L"its line end is missing: the file was cut off.");
        return false;
    }
    // A file cut at a line end holds only whole lines: its end mark tells it from a whole one.
    if (lines.size() > 2 && lines[2] == StartMark) {
        // Blank lines after the end mark are allowed. The search stops at index 2, the start mark
        // itself, so a file with nothing after that mark counts as cut. Files without a start mark
        // skip this check.
        size_t last = lines.size() - 1;
        while (last > 2 && lines[last].empty())
            last--;
        if (last <= 2 || lines[last] != EndMark) {
            error = LineError(lines.size(), L"its line end is missing: the file was cut off.");
            return false;
        }
    }
    // A flag of its own is needed because "[]" is a valid key line whose key is the empty string.
    bool haveKey = false;
    std::wstring key;
    for (size_t index = 2; index < lines.size(); index++) {
        const std::wstring& line = lines[index];
        size_t number = index + 1;
        if (line.empty())
            continue;
        if (line[0] == L'[') {
            // "[" alone has no closing bracket of its own: its first character is not its last.
            if (line.size() < 2 || line.back() != L']' ||
                line.find_first_of(L"[]", 1) != line.size() - 1) {
                error = LineError(number, L"a key line is \"[key]\".");
                return false;
            }
            key = line.substr(1, line.size() - 2);
            haveKey = true;
            continue;
        }
        // Only the first "=" and the first ":" after it split the line, so data may hold both:
        // "Run=sz:C:\a=b" gives the name "Run", the type "sz" and the data "C:\a=b".
        size_t equals = line.find(L'=');
        size_t colon = equals == std::wstring::npos ? std::wstring::npos : line.find(L':', equals + 1);
        SettingValue value;
        // Without "=" colon is npos as well, so the test stops before it cuts a name out of the
        // line.
        if (!haveKey || colon == std::wstring::npos || !Unescape(line.substr(0, equals), value.name)) {
            error = LineError(number, L"a value line is \"name=type:data\" under a [key].");
            return false;
        }
        value.key = key;
        std::wstring word = line.substr(equals + 1, colon - equals - 1);
        std::wstring data = line.substr(colon + 1);
        if (word == L"dword") {
            value.type = REG_DWORD;
            if (!ReadDword(data, value.dword)) {
                error = LineError(number, L"a dword is a number.");
                return false;
            }
        } else if (word == L"sz") {
            value.type = REG_SZ;
            if (!Unescape(data, value.text)) {
                error = LineError(number, L"a % must be followed by two hex digits.");
                return false;
            }
        } else if (word == L"multi") {
            value.type = REG_MULTI_SZ;
            // Takes the last item, which Unescape also gives as text. Keeping it out of value.text
            // lets SameData compare lists correctly.
            std::wstring last;
            if (!Unescape(data, last, &value.list)) {
                error = LineError(number, L"a % must be followed by two hex digits.");
                return false;
            }
            if (value.list.size() == 1 && value.list[0].empty())
                value.list.clear();
        } else {
            error = LineError(number, L"the type is dword, sz or multi.");
            return false;
        }
        // Scope is tested only after the whole line was read, so a malformed value refuses the
        // file even when its key would have been skipped.
        if (InScope(value.key, value.name))
            values.push_back(std::move(value));
        else
            skipped.push_back(value.key + L"\\" + value.name);
    }
    return true;
}

bool WidgetsFit(const std::vector<SettingValue>& values, std::wstring& error)
{
    const SettingValue* list = nullptr;
    for (const SettingValue& value : values) {
        if (PlvText::EqualsNoCase(value.key, L"Widgets") && PlvText::EqualsNoCase(value.name, L"List"))
            list = &value;
    }
    // No list, or a last one of another type, leaves nothing to count and passes.
    if (!list || list->type != REG_MULTI_SZ)
        return true;
    // Counted as the menu reads the list: lines it skips show nothing.
    size_t count[2] = {0, 0};
    for (const PlvWidgets::ListEntry& entry : PlvWidgets::ParseList(list->list))
        count[entry.side == 0 ? 0 : 1]++;
    // The left side is tested first; when both are too full, the error tells of the left one only.
    return WidgetsFit(count[0], 0, error) && WidgetsFit(count[1], 1, error);
}

bool WidgetsFit(size_t count, int side, std::wstring& error)
{
    // A count equal to the bound still fits, and error is then left as it was.
    if (count <= PlvWidgets::MostInPane)
        return true;
    error = PlvLang::Format(side == 0 ? L"The file puts %1 widgets in the left panel, more than a panel can show (%2 "
                                        L"at most)."
                                      : L"The file puts %1 widgets in the right panel, more than a panel can show "
                                        L"(%2 at most).",
                            std::to_wstring(count), std::to_wstring(PlvWidgets::MostInPane));
    return false;
}

std::vector<std::wstring> GivenTwice(const std::vector<SettingValue>& values)
{
    std::unordered_map<std::wstring, int> times;
    std::vector<std::wstring> twice;
    for (const SettingValue& value : values) {
        // A value name never holds a NUL: the pair stands for one key and name only.
        if (++times[PlvText::ToLower(value.key) + L'\0' + PlvText::ToLower(value.name)] == 2)
            twice.push_back(value.key + L"\\" + value.name);
    }
    return twice;
}

bool ReadFile(const std::wstring& path, std::wstring& text, std::wstring& error)
{
    text.clear();
    error.clear();
    // Sharing for reading only makes the open fail while another program has the file open for
    // writing, and keeps new writers out until it is closed, so the size taken below still holds
    // for the read.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = PlvLang::Format(L"\"%1\" could not be opened.", path);
        return false;
    }
    LARGE_INTEGER size = {};
    if (!GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        error = PlvLang::Format(L"\"%1\" could not be read.", path);
        return false;
    }
    if (size.QuadPart > MaxFileBytes) {
        CloseHandle(file);
        error = PlvLang::Format(L"\"%1\" is too big to be a settings file.", path);
        return false;
    }
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    BOOL ok = bytes.empty() || ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    // A read that gives fewer bytes than the size is a failure too, so a partial text never
    // reaches the caller.
    if (!ok || read != bytes.size()) {
        error = PlvLang::Format(L"\"%1\" could not be read.", path);
        return false;
    }
    size_t skip = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // An empty file, or one with only the mark, is read as empty text, since MultiByteToWideChar
    // fails on a length of 0. Parse then refuses it for its missing first lines.
    if (bytes.size() == skip)
        return true;
    // This first call only counts the UTF-16 units. The flag makes invalid UTF-8 fail here instead
    // of being replaced by other characters, and with the length given no closing NUL is counted.
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip,
                                    static_cast<int>(bytes.size() - skip), nullptr, 0);
    if (units <= 0) {
        error = PlvLang::Format(L"\"%1\" is not a UTF-8 text file.", path);
        return false;
    }
    text.assign(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data() + skip, static_cast<int>(bytes.size() - skip),
                        text.data(), units);
    return true;
}

bool WriteUtf8File(const std::wstring& text, const std::wstring& path, std::wstring& error, bool replace,
                   DWORD* lastError)
{
    error.clear();
    // ReadFile skips these three mark bytes, so the text comes back without them and its first
    // line still equals the title.
    if (PlvFiles::WriteWhole(path, "\xEF\xBB\xBF" + PlvText::Utf8(text), replace, lastError))
        return true;
    error = PlvLang::Format(L"\"%1\" could not be written.", path);
    return false;
}

} // namespace PlvSettingsFile
