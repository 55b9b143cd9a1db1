/*
 * Turns full paths into keys that do not depend on where the two roots lie, and turns such keys
 * back into files. ItemKey cuts off the root or builds an app key; ResolveKey tries the key under
 * the user root and then the common root. App keys do not come back this way, because ResolveKey
 * refuses a colon.
 */
#include "programs/ItemKeys.h"

#include "base/Text.h"
#include "launch/shell/Apps.h"

#include <windows.h>

namespace PlvDefaults {

bool SameKey(std::wstring_view a, std::wstring_view b)
{
    return PlvText::EqualsNoCase(a, b);
}

bool IsUnderRoot(std::wstring_view path, std::wstring_view root)
{
    if (root.empty() || path.size() <= root.size())
        return false;
    if (!PlvText::EqualsNoCase(path.substr(0, root.size()), root))
        return false;
    // The match must end at a folder border: C:\MenuOld\a.lnk is not under C:\Menu.
    return path[root.size()] == L'\\' || root.back() == L'\\';
}

std::wstring ItemKey(std::wstring_view path, std::wstring_view userRoot, std::wstring_view commonRoot)
{
    if (PlvApps::IsAppsFolderName(path))
        return L"app:" + PlvApps::AppIdOf(path);
    for (std::wstring_view root : {userRoot, commonRoot}) {
        if (!IsUnderRoot(path, root))
            continue;
        size_t at = root.size();
        // A root that ends in a backslash has already covered the separator.
        if (at < path.size() && path[at] == L'\\')
            at++;
        return std::wstring(path.substr(at));
    }
    return {};
}

// Refuses a colon, as in a drive letter, and any part that is exactly one or two dots: a\..\b
// fails, a..b passes.
bool IsSafeRelativeKey(std::wstring_view key)
{
    if (key.empty() || key.find(L':') != std::wstring_view::npos)
        return false;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find_first_of(L"\\/", start);
        if (end == std::wstring_view::npos)
            end = key.size();
        std::wstring_view part = key.substr(start, end - start);
        if (part == L"." || part == L"..")
            return false;
        start = end + 1;
    }
    return true;
}

std::wstring ResolveKey(std::wstring_view key, std::wstring_view userRoot, std::wstring_view commonRoot)
{
    // A key comes from the registry, which a restored settings file may have filled: joined to a
    // root it must not name anything outside that root, since a click starts what it names.
    if (!IsSafeRelativeKey(key))
        return {};
    for (std::wstring_view root : {userRoot, commonRoot}) {
        if (root.empty())
            continue;
        std::wstring joined = std::wstring(root) + L"\\" + std::wstring(key);
        wchar_t full[MAX_PATH * 4];
        DWORD length = GetFullPathNameW(joined.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
        // A length of at least the buffer size means that the full path did not fit. The root is
        // checked on the full path, after Windows has normalised it.
        if (length == 0 || length >= std::size(full) || !IsUnderRoot(std::wstring_view(full, length), root))
            continue;
        DWORD attributes = GetFileAttributesW(joined.c_str());
        // A folder does not count as found, so the search goes on to the next root.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return joined;
    }
    return {};
}

} // namespace PlvDefaults
