/*
 * Reads and writes strings and string lists under HKEY_CURRENT_USER, and can save one value's raw
 * bytes to put them back later. The text readers share ReadValue, which returns a zero-padded
 * buffer that they cut at the terminators. SaveValue and RestoreValue work as a pair through
 * SavedValue and bypass that text handling, so a value of any type survives the round trip.
 */
#include "base/Registry.h"

#include <windows.h>

namespace PlvRegistry {

namespace {

// Size, then data: the value may grow between the two calls (another process writing it), in
// which case the data read answers ERROR_MORE_DATA; one more round with the new size settles it.
LSTATUS ReadValue(const std::wstring& subKey, const std::wstring& valueName, DWORD typeFlags, size_t spareUnits,
                  std::wstring& buffer)
{
    // This starting value only lets the loop begin; a value that outgrows the buffer in both
    // rounds is returned as this error.
    LSTATUS status = ERROR_MORE_DATA;
    for (int round = 0; round < 2 && status == ERROR_MORE_DATA; round++) {
        DWORD bytes = 0;
        status = RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str(), typeFlags, nullptr, nullptr,
                              &bytes);
        if (status != ERROR_SUCCESS)
            return status;
        // The size is in bytes and the buffer in wchar_t: 10 bytes with one spare unit make 6
        // units, or 12 bytes of room. The buffer is not trimmed after the read, so callers must
        // stop at a terminator.
        buffer.assign(bytes / sizeof(wchar_t) + spareUnits, L'\0');
        DWORD room = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str(), typeFlags, nullptr,
                              buffer.data(), &room);
    }
    return status;
}

} // namespace

bool ReadString(const std::wstring& subKey, const std::wstring& valueName, std::wstring& text)
{
    // Cleared before the read, so a failure cannot leave the caller's earlier text in place.
    text.clear();
    std::wstring buffer;
    if (ReadValue(subKey, valueName, RRF_RT_REG_SZ, 1, buffer) != ERROR_SUCCESS)
        return false;
    // Copying up to the first null drops the terminator and the spare unit, and also anything
    // stored after an embedded null.
    text.assign(buffer.c_str());
    return true;
}

bool ReadMultiString(const std::wstring& subKey, const std::wstring& valueName, std::vector<std::wstring>& items)
{
    return ReadMultiStringStatus(subKey, valueName, items) == ERROR_SUCCESS;
}

long ReadMultiStringStatus(const std::wstring& subKey, const std::wstring& valueName, std::vector<std::wstring>& items)
{
    items.clear();
    std::wstring buffer;
    // Two spare units: the list is split correctly even when the stored data lacks its terminators.
    LSTATUS status = ReadValue(subKey, valueName, RRF_RT_REG_MULTI_SZ, 2, buffer);
    // Both codes mean there is nothing stored, so callers need to test only one for absence.
    if (status == ERROR_PATH_NOT_FOUND)
        status = ERROR_FILE_NOT_FOUND;
    if (status != ERROR_SUCCESS)
        return status;
    const wchar_t* at = buffer.c_str();
    // For "a", null, "bc", null, null the pointer advances 2 units, then 3, and stops on the last
    // null. The zeroed spare units stop it in the same way when the stored terminators are
    // missing.
    while (*at) {
        std::wstring item(at);
        at += item.size() + 1;
        items.push_back(std::move(item));
    }
    return ERROR_SUCCESS;
}

bool WriteMultiString(const std::wstring& subKey, const std::wstring& valueName,
                      const std::vector<std::wstring>& items)
{
    std::wstring data;
    for (const std::wstring& item : items) {
        // A null inside an item would split it in two at the next read, so it is refused like an
        // empty one. The write comes after the loop, so a refused list leaves the stored value
        // untouched.
        if (item.empty() || item.find(L'\0') != std::wstring::npos)
            return false;
        data += item;
        data += L'\0';
    }
    // The extra null ends the list: "a" and "bc" take 6 units, 12 bytes. An empty list is this
    // single null and reads back as empty.
    data += L'\0';
    return RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str(), REG_MULTI_SZ, data.data(),
                           static_cast<DWORD>(data.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SaveValue(const std::wstring& subKey, const std::wstring& valueName, SavedValue& saved)
{
    saved = SavedValue();
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, KEY_QUERY_VALUE, &key);
    // A missing key is a successful save of an absent value, and RestoreValue will then delete
    // whatever has appeared since.
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
        return true;
    if (status != ERROR_SUCCESS)
        return false;
    // RegQueryValueExW rather than RegGetValueW, which adds a missing string terminator: the bytes
    // must come back as they were. The value may grow between the size and the data (ERROR_MORE_DATA).
    status = ERROR_MORE_DATA;
    for (int round = 0; round < 2 && status == ERROR_MORE_DATA; round++) {
        DWORD bytes = 0, type = REG_NONE;
        status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            break;
        saved.data.assign(bytes, 0);
        status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, saved.data.empty() ? nullptr : saved.data.data(),
                                  &bytes);
        if (status == ERROR_SUCCESS) {
            // The value may have shrunk between the two calls, so the length from the second one
            // counts.
            saved.data.resize(bytes);
            saved.type = type;
            saved.present = true;
        }
    }
    RegCloseKey(key);
    // The key exists but the value does not: again a success, with present still false.
    if (status == ERROR_FILE_NOT_FOUND)
        return true;
    // Drops the buffer sized for a read that failed, so saved holds no half-read bytes.
    if (status != ERROR_SUCCESS)
        saved = SavedValue();
    return status == ERROR_SUCCESS;
}

bool RestoreValue(const std::wstring& subKey, const std::wstring& valueName, const SavedValue& saved)
{
    if (!saved.present) {
        // Only the value is deleted; a key created in the meantime stays.
        LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str());
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND;
    }
    // The bytes go back under their saved type with no terminator added, and RegSetKeyValueW
    // creates the key if it has gone.
    return RegSetKeyValueW(HKEY_CURRENT_USER, subKey.c_str(), valueName.c_str(), saved.type,
                           saved.data.empty() ? nullptr : saved.data.data(),
                           static_cast<DWORD>(saved.data.size())) == ERROR_SUCCESS;
}

} // namespace PlvRegistry
