#pragma once
// The files of the downloads' caches (feeds and forecasts): their names and their whole-or-nothing
// writes.
#include <string>

namespace PlvWidgets {

// The 16 lower-case hexadecimal digits that name a cache entry: FNV-1a over the key's UTF-16 units
// with the program's own start value. Feeds and forecasts share it.
std::wstring CacheName(const std::wstring& key);
// Writes the bytes through "<path>.tmp" and a rename, so a reader never sees half a file and the old
// copy stays whole on every failure. True when the new bytes are in place.
bool WriteCacheFile(const std::wstring& path, const std::string& bytes);

} // namespace PlvWidgets
