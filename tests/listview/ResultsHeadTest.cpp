/*
 * Checks the header bar over the search results, from its plain geometry up to a live window. The
 * rectangles and the text come from functions that need no window. The last test creates the bar
 * for a real parent, places it, shows it, sends it mouse messages and counts what it posts back.
 * The text follows PlvList::SearchState(), which outlives a single test, so a test that sets a
 * query forgets it at its end.
 */
#include "listview/Results.h"
#include "listview/ResultsHead.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultsHeadGeometry, CloseBoxCrossAndBand)
{
    // The box is a square at the right end with the bar's height as its side: 200 - 24 = 176. In a
    // bar 10 wide that would give -14, so the left edge is held at the bar's own.
    RECT box = FoundHead::CloseBox({0, 0, 200, 24});
    EXPECT_EQ(box.left, 176);
    EXPECT_EQ(box.right, 200);
    EXPECT_EQ(FoundHead::CloseBox({0, 0, 10, 24}).left, 0); // narrower than high
    EXPECT_EQ(FoundHead::CrossHalf(12), 2);
    EXPECT_EQ(FoundHead::CrossHalf(30), 5);

    RECT rect = {10, 100, 210, 400};
    // BandOf returns the bar and also moves down the top of the rectangle passed in, so rect ends
    // up as what is left for the list.
    RECT band = FoundHead::BandOf(rect, 24);
    EXPECT_EQ(band.top, 100);
    EXPECT_EQ(band.bottom, 124);
    EXPECT_EQ(band.right, 210);
    EXPECT_EQ(rect.top, 124);
    // Lower than one row: the bar takes it all and the list below gets nothing.
    RECT low = {0, 50, 100, 60};
    band = FoundHead::BandOf(low, 24);
    EXPECT_EQ(band.bottom, 60);
    EXPECT_EQ(low.top, low.bottom);
}

TEST(ResultsHeadText, FollowsTheCurrentSearch)
{
    PlvList::SearchState().query = L"note";
    EXPECT_EQ(PlvList::ResultsHeadCurrentText(), L"Results for \"note\"");
    EXPECT_EQ(PlvList::ResultsHeadCurrentText(), PlvList::ResultsHeadText(L"note"));
    PlvList::ForgetSearch(PlvList::SearchState());
}

struct Parent {
    HWND window = nullptr;
    Parent()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlvHeadTestParent";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    // DestroyWindow takes child windows along with their parent, so the heads are released first,
    // while their handles are still valid.
    ~Parent()
    {
        PlvList::DestroyHeads();
        DestroyWindow(window);
    }
    // Counts and removes, so a call sees only what was posted since the last call for that
    // message. PeekMessageW hands out posted messages, so a request that was sent instead would
    // not be counted.
    int Pending(UINT message)
    {
        MSG msg;
        int n = 0;
        while (PeekMessageW(&msg, window, message, message, PM_REMOVE))
            n++;
        return n;
    }
};

TEST(ResultsHeadWindow, ShowsTheTextAndClosesOnAReleaseOverTheBox)
{
    Parent parent;
    ASSERT_TRUE(parent.window);
    ASSERT_TRUE(PlvList::CreateResultsHead(parent.window, GetModuleHandleW(nullptr)));
    HWND head = PlvList::ResultsHead().window;
    wchar_t cls[64] = {};
    GetClassNameW(head, cls, 64);
    EXPECT_STREQ(cls, L"TavikPilvandorFoundHead");
    EXPECT_FALSE(IsWindowVisible(head));

    RECT rect = {0, 0, 300, 200};
    PlvList::PlaceResultsHead(rect);
    RECT client;
    GetClientRect(head, &client);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(rect.top, client.bottom); // the list below starts under the bar
    ASSERT_GT(client.bottom, 0);

    PlvList::SearchState().query = L"calc";
    PlvList::ShowResultsHead(true);
    wchar_t text[64] = {};
    GetWindowTextW(head, text, 64);
    EXPECT_STREQ(text, L"Results for \"calc\"");
    EXPECT_TRUE(IsWindowVisible(head));
    PlvList::SearchState().query = L"calcu";
    PlvList::ShowResultsHead(true); // already shown: the text is refreshed
    GetWindowTextW(head, text, 64);
    EXPECT_STREQ(text, L"Results for \"calcu\"");

    int y = client.bottom / 2;
    SendMessageW(head, WM_MOUSEMOVE, 0, MAKELPARAM(client.right - 2, y));
    EXPECT_TRUE(PlvList::ResultsHead().hot);
    SendMessageW(head, WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(PlvList::ResultsHead().hot);
    EXPECT_FALSE(PlvList::ResultsHead().tracking);

    // Empties the queue of this message so that the counts below start from zero.
    parent.Pending(PlvList::MsgClearSearchHead);
    SendMessageW(head, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.right - 2, y));
    EXPECT_EQ(parent.Pending(PlvList::MsgClearSearchHead), 0); // the press alone does nothing
    SendMessageW(head, WM_LBUTTONUP, 0, MAKELPARAM(10, y));
    EXPECT_EQ(parent.Pending(PlvList::MsgClearSearchHead), 0); // released outside the box
    // No second press comes before this release: letting go over the box is what posts the
    // message, and it does so once.
    SendMessageW(head, WM_LBUTTONUP, 0, MAKELPARAM(client.right - 2, y));
    EXPECT_EQ(parent.Pending(PlvList::MsgClearSearchHead), 1);

    PlvList::ShowResultsHead(false);
    EXPECT_FALSE(IsWindowVisible(head));
    PlvList::ForgetSearch(PlvList::SearchState());
}

} // namespace
