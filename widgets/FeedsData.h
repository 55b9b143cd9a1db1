#pragma once
// News feeds data: the feeds thread's work, and the local files of calendar sources.
#include "widgets/Panes.h"

#include <cstdint>
#include <string>

namespace PlvWidgets {

// Reads every address of the block and posts one FetchResult to its pane.
void FeedsFetchBody(const FeedsJob& job);
// A calendar source that names a local file; false for a web address.
bool LocalPathOf(const std::wstring& source, std::wstring& path);
// A change stamp over a calendar widget's local files.
uint64_t IcsFilesStamp(const Settings& settings);

} // namespace PlvWidgets
