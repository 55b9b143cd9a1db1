/*
 * Turns typed text into the address of a web search and keeps the user's engine in the registry.
 * Engines are handled by their index in one fixed table, but saved by name, and CurrentEngine
 * turns the saved name back into an index. QueryUrl joins the table's prefix to the text from
 * EncodeQuery. An index outside the table gives an empty string or false rather than an error.
 */
#include "search/WebSearch.h"

#include "base/Registry.h"
#include "base/Settings.h"

#include <windows.h>

#include <cwctype>
#include <iterator>
#include <string_view>

namespace PlvWebSearch {

namespace {

struct Engine {
    const wchar_t* name;
    const wchar_t* prefix;
};

// The first entry is the default when nothing usable is saved. Since the name is what gets saved,
// reordering keeps a user's choice, while renaming an engine loses it. Each prefix ends at the
// equals sign of its query parameter, so the encoded text can follow directly.
const Engine Engines[] = {
    {L"Google", L"https://www.google.com/search?q="},
    {L"Bing", L"https://www.bing.com/search?q="},
    {L"DuckDuckGo", L"https://duckduckgo.com/?q="},
    {L"Qwant", L"https://www.qwant.com/?q="},
    {L"Ecosia", L"https://www.ecosia.org/search?q="},
    {L"Startpage", L"https://www.startpage.com/sp/search?query="},
    {L"Brave Search", L"https://search.brave.com/search?q="},
    {L"Yahoo", L"https://search.yahoo.com/search?p="},
};

const wchar_t* const EngineValue = L"SearchEngine";

bool InRange(int32_t index)
{
    return index >= 0 && index < EngineCount();
}

// Tests the ASCII ranges directly, so the result does not depend on the locale.
bool Unreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

} // namespace

int32_t EngineCount()
{
    return static_cast<int32_t>(std::size(Engines));
}

std::wstring EngineName(int32_t index)
{
    return InRange(index) ? Engines[index].name : L"";
}

std::wstring EngineUrl(int32_t index)
{
    return InRange(index) ? Engines[index].prefix : L"";
}

int32_t EngineIndex(const std::wstring& name)
{
    for (int32_t i = 0; i < EngineCount(); i++) {
        if (CompareStringOrdinal(name.c_str(), static_cast<int>(name.size()), Engines[i].name, -1, TRUE) == CSTR_EQUAL)
            return i;
    }
    return -1;
}

// wasSet tells a missing value from an unknown name: both give engine 0, but an unknown name was
// still read and sets it to true.
int32_t CurrentEngine(bool* wasSet)
{
    std::wstring name;
    bool read = PlvRegistry::ReadString(PlvSettings::SettingsKey, EngineValue, name);
    if (wasSet)
        *wasSet = read;
    int32_t index = read ? EngineIndex(name) : -1;
    return index < 0 ? 0 : index;
}

namespace {
RefuseSave refuseSave = nullptr;
}

void SetRefuseSaveForTests(RefuseSave refuse)
{
    refuseSave = refuse;
}

bool SaveEngine(int32_t index)
{
    if (!InRange(index) || (refuseSave && refuseSave()))
        return false;
    const std::wstring name = Engines[index].name;
    // The size is in bytes and counts the terminating null, as REG_SZ needs: "Bing" is (4 + 1) * 2
    // = 10.
    return RegSetKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, EngineValue, REG_SZ, name.c_str(),
                           static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool ForgetEngine()
{
    LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, PlvSettings::SettingsKey, EngineValue);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
}

std::wstring EncodeQuery(const std::wstring& text)
{
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first]))
        first++;
    while (last > first && std::iswspace(text[last - 1]))
        last--;
    if (first == last)
        return std::wstring();
    std::wstring_view trimmed(text.data() + first, last - first);
    // The first call only measures. The length is passed explicitly because the view is not
    // null-terminated at the trimmed end, and so no null is counted in size.
    int size = WideCharToMultiByte(CP_UTF8, 0, trimmed.data(), static_cast<int>(trimmed.size()), nullptr, 0, nullptr,
                                   nullptr);
    if (size <= 0)
        return std::wstring();
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, trimmed.data(), static_cast<int>(trimmed.size()), utf8.data(), size, nullptr,
                        nullptr);
    static const wchar_t Hex[] = L"0123456789ABCDEF";
    std::wstring encoded;
    // Three characters per byte is the worst case, when every byte is escaped.
    encoded.reserve(utf8.size() * 3);
    for (char c : utf8) {
        // char may be signed: without this cast a byte from 0x80 up would give a negative index
        // into Hex. The letter é is the bytes C3 A9 and becomes %C3%A9; a space becomes %20.
        unsigned char byte = static_cast<unsigned char>(c);
        if (Unreserved(byte)) {
            encoded += static_cast<wchar_t>(byte);
        } else {
            encoded += L'%';
            encoded += Hex[byte >> 4];
            encoded += Hex[byte & 0x0F];
        }
    }
    return encoded;
}

std::wstring QueryUrl(int32_t index, const std::wstring& text)
{
    if (!InRange(index))
        return std::wstring();
    std::wstring encoded = EncodeQuery(text);
    // Blank text gives no address, so the engine is never opened with an empty query. For " a b "
    // and index 1 the result is the Bing prefix followed by a%20b.
    if (encoded.empty())
        return std::wstring();
    return Engines[index].prefix + encoded;
}

} // namespace PlvWebSearch
