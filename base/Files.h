#pragma once
// Files the program writes whole (settings files, backups, the downloads' caches): written beside
// the target with ".tmp" added, flushed to the disk, then renamed over it, so that a reader, a
// failure or a power cut leaves either the old file or the whole new one, never a part.
#include <windows.h>

#include <string>

namespace PlvFiles {

// Writes the bytes to path + ".tmp", flushes them and renames that over the path (replace false
// never replaces an existing file: the rename then fails with ERROR_ALREADY_EXISTS). True when
// the new file stands complete under its name; on any failure no ".tmp" is left, the path is as
// it was and lastError (optional) holds the system's code.
[[nodiscard]] bool WriteWhole(const std::wstring& path, const std::string& bytes, bool replace = true,
                              DWORD* lastError = nullptr);

// Tests stand in for the flush to see it come before the rename, or to make it fail; null puts
// FlushFileBuffers back.
using FlushCall = BOOL(WINAPI*)(HANDLE file);
void SetFlush(FlushCall flush);

} // namespace PlvFiles
