#include "listview/LeftPanel.h"

#include <gtest/gtest.h>

namespace {

TEST(LeftPanelPlaces, FoldersBandAtTheBottomResultsUnderTheirHeader)
{
    // 500 px high, Windows Folders need 200 px at 96 DPI: the band starts at 500 - 208.
    auto places = PlvList::LeftPanelPlacesFor({0, 0, 180, 500}, 96, 200, 24);
    EXPECT_EQ(places.folders.top, 292);
    EXPECT_EQ(places.folders.bottom, 500);
    EXPECT_EQ(places.items.top, 0);
    EXPECT_EQ(places.items.bottom, 292);
    EXPECT_EQ(places.head.top, 0);
    EXPECT_EQ(places.head.bottom, 24);
    EXPECT_EQ(places.results.top, 24); // the whole panel below the header
    EXPECT_EQ(places.results.bottom, 500);
    EXPECT_EQ(places.results.right, 180);

    // A band higher than the panel takes all of it; without a header the results start at the top.
    places = PlvList::LeftPanelPlacesFor({10, 50, 190, 150}, 144, 300, 0);
    EXPECT_EQ(places.folders.top, 50);
    EXPECT_EQ(places.items.bottom, 50);
    EXPECT_EQ(places.results.top, 50);
    EXPECT_EQ(PlvList::MarginAtDpi(144), 6);
    EXPECT_EQ(PlvList::MarginAtDpi(0), 4);
}

} // namespace
