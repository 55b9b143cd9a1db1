// The widgets' lines with texts from the network (feed titles, calendar entries, place names): their
// bidirectional controls reorder nothing of the line, measured or drawn.
#include "widgets/ui/Kinds.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(WidgetLines, ATextsBidirectionalControlsAreInert)
{
    std::vector<std::wstring> drawn;
    PlvWidgets::SetLineRecorder([&](const PlvWidgets::DrawnLine& line) { drawn.push_back(line.text); });
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    const RECT room = {0, 0, 400, 40};
    PlvWidgets::DrawLine(dc, L"Breaking: \u202Egnp.exe", room, DT_SINGLELINE | DT_NOPREFIX);
    PlvWidgets::DrawLine(dc, L"\u2067Meeting\u2069 at 10", room, DT_SINGLELINE | DT_NOPREFIX);
    (void)PlvWidgets::DrawWrapped(dc, L"Oslo \u202B\u05e9", room, 20);
    DeleteDC(dc);
    PlvWidgets::SetLineRecorder(nullptr);
    EXPECT_EQ(drawn, (std::vector<std::wstring>{L"Breaking: \u202E\u202Cgnp.exe", L"\u2067\u2069Meeting\u2069 at 10",
                                                L"Oslo \u202B\u202C\u05e9"}));
}

} // namespace
