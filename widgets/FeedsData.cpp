/*
 * Answers a feeds job by posting a result to its pane, and turns a calendar source's text into a
 * local path when it names a file.
 */
#include "widgets/FeedsData.h"

#include "listview/Payloads.h"

#include <shlwapi.h>

#include <cwctype>

#include <memory>

namespace PlvWidgets {

void FeedsFetchBody(const FeedsJob& job)
{
    // The feed reader is not part of the program yet: the result carries no feeds.
    auto result = std::make_unique<FetchResult>();
    // Carried back so that the result can be matched with its job.
    result->id = job.id;
    result->sequence = job.sequence;
    (void)PlvPayloads::Post(job.pane, MsgFetchResult, 0, std::move(result)); // freed by Post when refused
}

// Accepts a drive path, a network share or a file: address in any letter case. C:\a.ics is taken
// as it stands; a web address returns false with path emptied.
bool LocalPathOf(const std::wstring& source, std::wstring& path)
{
    path.clear();
    const bool drive = source.size() > 2 && iswalpha(source[0]) && source[1] == L':' &&
                       (source[2] == L'\\' || source[2] == L'/');
    const bool share = source.size() > 2 && source[0] == L'\\' && source[1] == L'\\';
    if (drive || share) {
        path = source;
        return true;
    }
    if (source.size() < 5 || _wcsnicmp(source.c_str(), L"file:", 5) != 0)
        return false;
    wchar_t buffer[2048] = {};
    DWORD length = 2048;
    if (SUCCEEDED(PathCreateFromUrlW(source.c_str(), buffer, &length, 0)))
        path = buffer;
    else
        path = source.substr(5);
    return true;
}

uint64_t IcsFilesStamp(const Settings& settings)
{
    (void)settings;
    return 0;
}

} // namespace PlvWidgets
