/*
 * Turns a cache key into a fixed-length file name and writes cache files, creating their folder
 * first.
 */
#include "webdata/CacheFiles.h"

#include "base/Files.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <cwchar>

namespace PlvWidgets {

std::wstring CacheName(const std::wstring& key)
{
    uint64_t hash = 0x14650fb0739d0383ULL;
    for (wchar_t unit : key)
        hash = (hash ^ (uint16_t)unit) * 0x100000001b3ULL;
    wchar_t name[32];
    // Zero padding keeps the name at 16 digits even for a small hash.
    swprintf(name, 32, L"%016llx", (unsigned long long)hash);
    return name;
}

bool WriteCacheFile(const std::wstring& path, const std::string& bytes)
{
    const size_t slash = path.rfind(L'\\');
    // Without a folder part there is nothing to create.
    if (slash != std::wstring::npos && slash > 0)
        SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr); // an existing folder is fine
    return PlvFiles::WriteWhole(path, bytes);
}

} // namespace PlvWidgets
