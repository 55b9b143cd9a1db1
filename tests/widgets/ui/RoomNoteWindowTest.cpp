// The right pane as a window: the weather read from the loopback server turns from a failure's line to a
// forecast and grows, and the widgets it pushes out of the pane are named in the note the pane draws.
#include "tests/widgets/WidgetsFixture.h"

#include "webdata/Weather.h"

#include "Loopback.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace PlvTestSupport;
using namespace PlvWidgetsTest;
using namespace PlvWidgets;

namespace {

constexpr int PaneWidth = 300;

class RoomNoteWindow : public WidgetsTest {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<LoopbackServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        WidgetsTest::SetUp();
        ASSERT_NE(server_->Port(), 0);
        ClearProxyVariables();
        PlvWeather::SetServiceBaseForTests(L"http://127.0.0.1:" + std::to_wstring(server_->Port()));
        RemoveEntry();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"PlvRoomNoteTestMain";
        RegisterClassW(&windowClass);
        main_ = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, PaneWidth + 100, 1000, nullptr,
                                nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(main_, nullptr);
        ShowWindow(main_, SW_SHOWNA);
    }
    void TearDown() override
    {
        SetLineRecorder(nullptr);
        DestroyPanes();
        if (main_)
            DestroyWindow(main_);
        PlvWeather::SetServiceBaseForTests(L"");
        RemoveEntry();
        WidgetsTest::TearDown();
    }

    // The weather's Read Again, as its menu runs it; true once its answer was merged.
    bool ReadAgain(Live& live)
    {
        (void)RunMenuCommand(main_, live, nullptr, KindMenuBase + MenuReadAgain, KindMenuBase);
        return live.weatherFetching && PumpUntil([&] { return !live.weatherFetching; }, 30000);
    }
    // The place's entry due again at once, as ten minutes later.
    static void MakeDue()
    {
        const std::wstring meta = PlvWeather::CachePath(59.9139, 10.7522) + L".meta";
        HANDLE file = CreateFileW(meta.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, "fetched=1\r\n", 11, &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, 11u);
    }

    static void RemoveEntry()
    {
        const std::wstring base = PlvWeather::CachePath(59.9139, 10.7522);
        DeleteFileW((base + L".json").c_str());
        DeleteFileW((base + L".meta").c_str());
    }

    // The widgets of the right pane that have no slot, in list order.
    static std::vector<std::wstring> LeftOut()
    {
        std::vector<std::wstring> out;
        for (const ListEntry& entry : SideList(1)) {
            const std::vector<Slot>& slots = PaneOf(1).slots;
            if (std::none_of(slots.begin(), slots.end(), [&](const Slot& slot) { return slot.id == entry.id; }))
                out.push_back(TitleOf(entry));
        }
        return out;
    }

    // The pane's note as laid out and as its window painted it: "No room for" and every widget left out
    // in list order, under the drawn ones and inside the pane; nothing when none is left out.
    static void ExpectTheNoteNamesTheLeftOut()
    {
        const Pane& pane = PaneOf(1);
        std::wstring names;
        for (const std::wstring& title : LeftOut())
            names += (names.empty() ? L"" : L", ") + title;
        const std::wstring expected = names.empty() ? L"" : L"No room for " + names;
        EXPECT_EQ(pane.note.text, expected);
        EXPECT_EQ(IsRectEmpty(&pane.note.rect) != FALSE, expected.empty());
        if (!expected.empty()) {
            EXPECT_GE(pane.note.rect.top, pane.slots.empty() ? pane.area.top : pane.slots.back().whole.bottom);
            EXPECT_LE(pane.note.rect.bottom, pane.area.bottom);
        }
        std::vector<DrawnLine> drawn;
        SetLineRecorder([&](const DrawnLine& line) { drawn.push_back(line); });
        RedrawWindow(pane.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        SetLineRecorder(nullptr);
        const auto notes = std::count_if(drawn.begin(), drawn.end(),
                                         [](const DrawnLine& line) { return line.text.rfind(L"No room for ", 0) == 0; });
        EXPECT_EQ(notes, expected.empty() ? 0 : 1) << "painted by the pane's window";
        // Its lines, one under another in the note's place.
        RECT room = pane.note.rect;
        OffsetRect(&room, -pane.area.left, -pane.area.top);
        std::wstring painted;
        for (const DrawnLine& line : drawn) {
            if (line.rect.top >= room.top && line.rect.bottom <= room.bottom)
                painted += (painted.empty() ? L"" : L" ") + line.text;
        }
        EXPECT_EQ(painted, expected) << "painted whole";
    }

    static std::unique_ptr<LoopbackServer> server_;
    HWND main_ = nullptr;
};

std::unique_ptr<LoopbackServer> RoomNoteWindow::server_;

// Weather, Clock, System, Calculator and Timer on the right, in a pane that holds them all while the
// weather shows its failure in one line: once the forecast came, the weather is as tall as its days, the
// widgets after it that lost their room are named, and the pane tells it at each step.
TEST_F(RoomNoteWindow, AForecastThatPushesWidgetsOutIsFollowedByTheNote)
{
    server_->SetFile(L"forecast.status", "500");
    server_->SetFile(L"forecast.body", "oops");
    const std::wstring weather = Add(KindWeather, 1);
    ASSERT_TRUE(SetSetting(weather, L"WeatherPlace", L"Oslo"));
    ASSERT_TRUE(SetSetting(weather, L"WeatherLat", L"59.9139"));
    ASSERT_TRUE(SetSetting(weather, L"WeatherLon", L"10.7522"));
    for (int kind : {KindClock, KindSystem, KindCalc, KindTimer})
        Add(kind, 1);
    DropCaches();
    CreatePanes(main_, GetModuleHandleW(nullptr));
    ASSERT_NE(PaneWindow(1), nullptr);
    std::shared_ptr<Live> live = FindLive(weather);
    ASSERT_NE(live, nullptr);

    ASSERT_TRUE(ReadAgain(*live));
    ASSERT_EQ(live->weatherNote.rfind(L"MET Norway answered 500.", 0), 0u) << Printable(live->weatherNote);
    ASSERT_FALSE(live->forecast.valid);

    // A pane as tall as every widget needs with the weather's failure shown.
    const int failureHeight = WidgetHeight(*live, PaneWidth - 12, 96);
    PlacePane(1, {0, 0, PaneWidth, NeededHeight(1, PaneWidth, 96)}, true);
    ASSERT_TRUE(IsWindowVisible(PaneWindow(1)));
    EXPECT_EQ(PaneOf(1).slots.size(), 5u) << "all five in the pane";
    ExpectTheNoteNamesTheLeftOut();

    // The entry due again, the service answers the forecast.
    server_->SetFile(L"forecast.status", "200");
    server_->SetFile(L"forecast.body", ReadFileBytes(SourcePath("tests/webdata/weather/forecast.json")));
    ASSERT_NO_FATAL_FAILURE(MakeDue());
    ASSERT_TRUE(ReadAgain(*live));
    ASSERT_TRUE(live->forecast.valid) << Printable(live->weatherNote);
    ASSERT_GT(WidgetHeight(*live, PaneWidth - 12, 96), failureHeight + 100) << "the forecast's days";
    ASSERT_FALSE(LeftOut().empty()) << "the taller weather leaves widgets out";
    EXPECT_EQ(PaneOf(1).slots.front().id, weather);
    ExpectTheNoteNamesTheLeftOut();

    // Asked again and failing, the forecast kept with the failure's line under it: the note follows.
    server_->SetFile(L"forecast.status", "500");
    ASSERT_NO_FATAL_FAILURE(MakeDue());
    ASSERT_TRUE(ReadAgain(*live));
    EXPECT_TRUE(live->forecast.valid);
    EXPECT_EQ(live->weatherNote.rfind(L"MET Norway answered 500.", 0), 0u) << Printable(live->weatherNote);
    ExpectTheNoteNamesTheLeftOut();
}

} // namespace
