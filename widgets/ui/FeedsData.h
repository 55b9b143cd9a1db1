#pragma once
// The news feeds' data path beside the window: the cache of the last good copy of each feed address,
// the texts of failed downloads, and the file operations the calendar's data path shares.
#include "webdata/CacheFiles.h"
#include "webdata/Feeds.h"
#include "webdata/Http.h"
#include "widgets/ui/Panes.h"

#include <array>
#include <cstdint>
#include <string>

namespace PlvWidgets {

// The feeds thread's work: every address of the block read (ReadFeed), each cut to the block's number of
// headlines, and posted to the pane as a FetchResult. With the network, the addresses are read at once and
// each answer is posted as it comes (partial until the last), the others from their cached copies; before
// any answer, a first part marks the feeds being read when one has nothing cached or the user asked.
void FeedsFetchBody(const FeedsJob& job);
// One feed address as the widget keeps it (ReadFeedDocument's feed and error).
FeedData ReadFeed(const std::wstring& address, bool network);

// One feed address read for the widget: downloaded when the network is allowed, else (and after a failed
// or unusable answer) from the cache, with the text of what went wrong. Only an answer the reader
// accepts replaces the cached copy, so an empty answer or a portal's login page never destroys it.
// Links resolve against the address that answered (or the address itself for the cached copy).
void ReadFeedDocument(const std::wstring& address, bool network, PlvFeeds::Feed& feed, std::wstring& error);

// LocalAppData + "\TAVIK\Pilvandor\Feeds" (not created here); empty when the folder is unknown.
std::wstring FeedsFolder();
// The cache file of the address exactly as written: "<folder>\%016llx.xml" over its UTF-16 units.
// Empty when the folder is unknown, which disables the cache.
std::wstring FeedCachePath(const std::wstring& address);
// The user's text for a download that failed or was not answered with 2xx; translated.
std::wstring DownloadErrorText(const PlvHttp::Result& result);
// Whether a calendar or feed source is a local file (a drive path with either slash, a share, a
// "file:" address), and which; a web address gives false.
bool LocalPathOf(const std::wstring& source, std::wstring& path);
// A stamp that changes when a local calendar file among the five sources changes size or time; web
// addresses and shares (never polled) leave it as it is.
uint64_t IcsFilesStamp(const std::array<std::wstring, 5>& icsUrls);

} // namespace PlvWidgets
