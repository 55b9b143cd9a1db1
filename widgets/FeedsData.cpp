#include "widgets/FeedsData.h"

#include "listview/Payloads.h"

#include <memory>

namespace PlvWidgets {

void FeedsFetchBody(const FeedsJob& job)
{
    // The feed reader is not part of the program yet: the result carries no feeds.
    auto result = std::make_unique<FetchResult>();
    result->id = job.id;
    result->sequence = job.sequence;
    (void)PlvPayloads::Post(job.pane, MsgFetchResult, 0, std::move(result)); // freed by Post when refused
}

bool LocalPathOf(const std::wstring& source, std::wstring& path)
{
    (void)source;
    path.clear();
    return false;
}

uint64_t IcsFilesStamp(const Settings& settings)
{
    (void)settings;
    return 0;
}

} // namespace PlvWidgets
