#include "search/SearchWorker.h"

#include "base/Payloads.h"
#include "base/Sync.h"

#include "Support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

long long MsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// An index that records when it was asked what, and can be held inside a query.
class RecordingIndex : public PlvSearch::FileIndex {
public:
    bool Query(const std::wstring& term, std::vector<PlvSearch::IndexRow>& rows, std::wstring&) override
    {
        {
            std::lock_guard<PlvSync::Lock> hold(lock);
            terms.push_back(term);
            times.push_back(Clock::now());
        }
        SetEvent(entered);
        if (holdQueries)
            WaitForSingleObject(release, 60000);
        PlvSearch::IndexRow row;
        row.name = term.substr(1, term.size() - 2) + L".txt";
        row.path = L"C:\\data\\" + row.name;
        rows.push_back(row);
        return true;
    }
    std::vector<std::wstring> Terms()
    {
        std::lock_guard<PlvSync::Lock> hold(lock);
        return terms;
    }
    ~RecordingIndex() override
    {
        CloseHandle(entered);
        CloseHandle(release);
    }

    PlvSync::Lock lock;
    std::vector<std::wstring> terms;
    std::vector<Clock::time_point> times;
    std::atomic<bool> holdQueries{false};
    HANDLE entered = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
};

constexpr UINT MsgResults = WM_APP + 0x10;

// A message-only window on the test thread that collects the posted payloads.
class Receiver {
public:
    Receiver()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlvWorkerTestReceiver";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~Receiver() { DestroyWindow(window); }

    // Pumps the test thread's messages until a payload came or the time ran out.
    void PumpFor(int ms, bool untilOne)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end && !(untilOne && !payloads.empty())) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            Sleep(5);
        }
    }

    HWND window = nullptr;
    std::vector<std::unique_ptr<PlvSearch::FileResults>> payloads;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<Receiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == MsgResults && self) {
            // Taken as the results list takes it: only what the record of payloads holds.
            if (auto results = PlvPayloads::Take<PlvSearch::FileResults>(window, message, lParam))
                self->payloads.push_back(std::move(results));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

TEST(SearchWorker, ABurstOfTypingAsksTheIndexOnceAfterTheQuietPeriod)
{
    Receiver receiver;
    auto index = std::make_shared<RecordingIndex>();
    ASSERT_TRUE(PlvSearch::StartWorker(receiver.window, MsgResults, index));
    int32_t first = 0, last = 0;
    Clock::time_point lastPost;
    for (const wchar_t* text : {L"n", L"no", L"not", L"note"}) {
        last = PlvSearch::PostQuery(1, text);
        lastPost = Clock::now();
        if (!first)
            first = last;
        Sleep(50);
    }
    receiver.PumpFor(3000, true);
    receiver.PumpFor(300, false); // nothing more comes
    PlvSearch::StopWorker();

    EXPECT_EQ(last, first + 3);
    ASSERT_EQ(index->Terms(), std::vector<std::wstring>{L"%note%"});
    EXPECT_GE(MsBetween(lastPost, index->times[0]), PlvSearch::QuietMs - 5);
    ASSERT_EQ(receiver.payloads.size(), 1u);
    const PlvSearch::FileResults& answer = *receiver.payloads[0];
    EXPECT_EQ(answer.sequence, last);
    EXPECT_EQ(answer.query, L"note");
    EXPECT_EQ(answer.mode, 1);
    ASSERT_EQ(answer.items.size(), 1u);
    EXPECT_EQ(answer.items[0].name, L"note.txt");
}

TEST(SearchWorker, EachAnswerCarriesTheSequenceTextAndModeItWasAskedWith)
{
    Receiver receiver;
    auto index = std::make_shared<RecordingIndex>();
    index->holdQueries = true;
    ASSERT_TRUE(PlvSearch::StartWorker(receiver.window, MsgResults, index));
    int32_t older = PlvSearch::PostQuery(0, L"alpha");
    ASSERT_EQ(WaitForSingleObject(index->entered, 3000), WAIT_OBJECT_0);
    // Typed while the index is asked: answered after its own quiet period.
    int32_t newer = PlvSearch::PostQuery(1, L"beta");
    index->holdQueries = false;
    SetEvent(index->release);
    receiver.PumpFor(3000, true);
    receiver.PumpFor(500, false);
    PlvSearch::StopWorker();

    ASSERT_EQ(receiver.payloads.size(), 2u);
    EXPECT_EQ(receiver.payloads[0]->sequence, older);
    EXPECT_EQ(receiver.payloads[0]->query, L"alpha");
    EXPECT_EQ(receiver.payloads[0]->mode, 0);
    EXPECT_EQ(receiver.payloads[1]->sequence, newer);
    EXPECT_EQ(receiver.payloads[1]->query, L"beta");
    EXPECT_EQ(receiver.payloads[1]->mode, 1);
}

TEST(SearchWorker, StoppingDuringALongQueryReturnsInTimeAndTheLeftWorkerStaysQuiet)
{
    Receiver receiver;
    auto slow = std::make_shared<RecordingIndex>();
    slow->holdQueries = true;
    ASSERT_TRUE(PlvSearch::StartWorker(receiver.window, MsgResults, slow));
    PlvSearch::PostQuery(1, L"slow");
    ASSERT_EQ(WaitForSingleObject(slow->entered, 3000), WAIT_OBJECT_0);
    Clock::time_point before = Clock::now();
    PlvSearch::StopWorker();
    long long took = MsBetween(before, Clock::now());
    EXPECT_GE(took, PlvSearch::StopWaitMs - 100);
    // The held query is let go only below: a stop that waited for it would never come back, so a
    // bound far above the wait (a busy machine's turns included) tells the two apart.
    EXPECT_LE(took, PlvSearch::StopWaitMs + 10000);
    EXPECT_FALSE(PlvSearch::WorkerRunning());

    // A new worker takes the next query; the old one, released afterwards, neither answers its
    // own query nor takes the new worker's.
    auto fresh = std::make_shared<RecordingIndex>();
    ASSERT_TRUE(PlvSearch::StartWorker(receiver.window, MsgResults, fresh));
    int32_t sequence = PlvSearch::PostQuery(1, L"fresh");
    SetEvent(slow->release);
    receiver.PumpFor(3000, true);
    receiver.PumpFor(400, false);
    PlvSearch::StopWorker();
    EXPECT_EQ(PlvPayloads::Pending(receiver.window, MsgResults), 0u);
    EXPECT_EQ(slow->Terms(), std::vector<std::wstring>{L"%slow%"});
    EXPECT_EQ(fresh->Terms(), std::vector<std::wstring>{L"%fresh%"});
    ASSERT_EQ(receiver.payloads.size(), 1u);
    EXPECT_EQ(receiver.payloads[0]->sequence, sequence);
    EXPECT_EQ(receiver.payloads[0]->query, L"fresh");
}

TEST(SearchWorker, StartingTwiceKeepsOneWorkerAndStoppingTwiceIsHarmless)
{
    Receiver receiver;
    auto index = std::make_shared<RecordingIndex>();
    ASSERT_TRUE(PlvSearch::StartWorker(receiver.window, MsgResults, index));
    auto other = std::make_shared<RecordingIndex>();
    EXPECT_TRUE(PlvSearch::StartWorker(receiver.window, MsgResults, other));
    PlvSearch::PostQuery(1, L"once");
    receiver.PumpFor(3000, true);
    PlvSearch::StopWorker();
    PlvSearch::StopWorker();
    EXPECT_EQ(index->Terms().size(), 1u);
    EXPECT_TRUE(other->Terms().empty());
    EXPECT_EQ(receiver.payloads.size(), 1u);
}

TEST(SearchWorker, AProcessLeftWithAWorkerInsideTheIndexExitsCleanly)
{
    PlvTestSupport::RunResult run =
        PlvTestSupport::RunProgram(PlvTestSupport::BuiltProgram(L"plv_search_worker.exe"), L"", 20000);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0u);
    std::vector<std::string> lines = PlvTestSupport::Lines(run.output);
    ASSERT_EQ(lines.size(), 1u) << run.output;
    int stopped = -1, running = -1, held = -1;
    ASSERT_EQ(sscanf(lines[0].c_str(), "stopped_ms=%d running=%d held=%d", &stopped, &running, &held), 3) << lines[0];
    // The query is held past the run's own time: the stop came back while it was, within its wait and
    // a busy machine's turns.
    EXPECT_EQ(held, 1);
    EXPECT_LE(stopped, PlvSearch::StopWaitMs + 10000);
    EXPECT_EQ(running, 0);
}

} // namespace
