#include "search/SettingsItems.h"

#include <mutex>

namespace PlvSearch {

namespace {

std::mutex settingsLock;
std::vector<ListItem> settingsItems;

} // namespace

std::vector<ListItem> SettingsItems()
{
    std::lock_guard<std::mutex> hold(settingsLock);
    // The Windows settings folder is not read yet: the search offers no settings.
    return settingsItems;
}

} // namespace PlvSearch
