#include "webdata/CacheFiles.h"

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
    swprintf(name, 32, L"%016llx", (unsigned long long)hash);
    return name;
}

bool WriteCacheFile(const std::wstring& path, const std::string& bytes)
{
    const size_t slash = path.rfind(L'\\');
    if (slash != std::wstring::npos && slash > 0)
        SHCreateDirectoryExW(nullptr, path.substr(0, slash).c_str(), nullptr); // an existing folder is fine
    const std::wstring temporary = path + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const DWORD chunk = bytes.size() - done > 0x40000000 ? 0x40000000 : (DWORD)(bytes.size() - done);
        DWORD wrote = 0;
        written = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    CloseHandle(file);
    if (written && MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileW(temporary.c_str());
    return false;
}

} // namespace PlvWidgets
