#pragma once
// Settings of the recently used programs panel, under the LeftPanel key. Each getter reads the
// value now; each setter writes it at once and says whether the registry accepted it.
#include <cstdint>
#include <string>
#include <vector>

namespace PlvRecent {

// One recorded start of LeftPanel\RecentStarted.
struct RecentStart {
    uint64_t time = 0; // FILETIME, UTC
    std::wstring path;
    std::wstring name;
};

bool IsShown();
[[nodiscard]] bool SetShown(bool on);
bool RightSide();
[[nodiscard]] bool SetRightSide(bool on);
bool IsIconView();
[[nodiscard]] bool SetIconView(bool on);

// The readable RecentStarted strings in stored order (newest first); malformed ones skipped.
std::vector<RecentStart> ReadStarted();
[[nodiscard]] bool WriteStarted(const std::vector<RecentStart>& starts);
// The path recorded for a started item; empty for a folder, a web address or an empty path.
// Needs COM for shell names.
std::wstring StartKey(const std::wstring& path);
// Puts the start first under its recorded path, drops older starts of that path, keeps 50.
// False when nothing is recordable or the registry refused; callers ignore it.
bool RecordStart(const std::wstring& path, const std::wstring& name);

} // namespace PlvRecent
