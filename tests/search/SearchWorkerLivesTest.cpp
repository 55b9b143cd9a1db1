// The search worker's lives, many times over: started, given queries and stopped with queries in
// flight, quiet periods and stop waits expiring, and the window it answers going away. A lock or a
// wait that can be left shut shows as a run that does not end.
#include "search/SearchWorker.h"

#include "base/Payloads.h"
#include "base/Sync.h"

#include "Support.h"
#include "Tasks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT MsgAnswer = WM_APP + 0x21;

// An index that answers at once, or after a spin of a few hundred microseconds, or holds a query
// until it is let go; it counts the queries it began and ended.
class SpinningIndex : public PlvSearch::FileIndex {
public:
    bool Query(const std::wstring& term, std::vector<PlvSearch::IndexRow>& rows, std::wstring&) override
    {
        began++;
        if (hold) {
            held = true;
            released.Wait();
        }
        const LONG64 spinUs = spin;
        LARGE_INTEGER frequency, start, now;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        do
            QueryPerformanceCounter(&now);
        while ((now.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart < spinUs);
        PlvSearch::IndexRow row;
        row.name = term.substr(1, term.size() - 2) + L".txt";
        row.path = L"C:\\data\\" + row.name;
        rows.push_back(row);
        ended++;
        return true;
    }

    std::atomic<int> began{0}, ended{0};
    std::atomic<LONG64> spin{0};
    std::atomic<bool> hold{false}, held{false};
    PlvSync::Signal released;
};

// A message-only window of the loop's thread that takes the answers as the results list does.
class AnswerWindow {
public:
    AnswerWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"PlvWorkerLivesAnswers";
        RegisterClassW(&wc); // the second window finds the class made
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    // Goes as the lists' window goes: what is still queued for it is freed with it.
    ~AnswerWindow()
    {
        PlvPayloads::PurgeWindow(window);
        DestroyWindow(window);
    }
    AnswerWindow(const AnswerWindow&) = delete;
    AnswerWindow& operator=(const AnswerWindow&) = delete;

    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    HWND window = nullptr;
    std::vector<std::unique_ptr<PlvSearch::FileResults>> answers;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<AnswerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == MsgAnswer && self) {
            if (auto answer = PlvPayloads::Take<PlvSearch::FileResults>(window, message, lParam))
                self->answers.push_back(std::move(answer));
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

struct LoopOutcome {
    int rounds = 0;
    int refusedStarts = 0;
    int runningAfterStop = 0;
    int answersAwaited = 0;
    int answersMissing = 0;
    int wrongAnswers = 0;
    int heldStops = 0;
};

TEST(SearchWorkerLives, TenThousandStartsQueriesAndStopsAllEnd)
{
    constexpr int Rounds = 10000;
    auto index = std::make_shared<SpinningIndex>();
    std::atomic<int> round{0};
    std::vector<std::shared_ptr<SpinningIndex>> lefts; // each left to end alone inside a held query
    // The loop runs on a thread of its own, so that a stop that never comes back fails the case
    // with the round it hung in, rather than the whole program at ctest's bound.
    PlvTestSupport::Task<LoopOutcome> loop([&] {
        LoopOutcome outcome;
        auto answers = std::make_unique<AnswerWindow>();
        for (int i = 0; i < Rounds; i++, round++) {
            // The index answers at once or spins, so that stops land before, inside and after queries.
            index->spin = (i % 3) * 300;
            if (!PlvSearch::StartWorker(answers->window, MsgAnswer, index)) {
                outcome.refusedStarts++;
                continue;
            }
            int32_t sequence = 0;
            std::wstring text;
            for (int q = 0; q < i % 4; q++) {
                text = L"q" + std::to_wstring(i) + L"x" + std::to_wstring(q);
                sequence = PlvSearch::PostQuery(i % 2, text);
            }
            if (i % 5 == 1)
                SwitchToThread(); // the worker may take the query and start its quiet period
            if (i % 200 == 7 && sequence) {
                // The quiet period runs out, the index is asked and the answer comes to the window.
                outcome.answersAwaited++;
                const size_t before = answers->answers.size();
                const DWORD start = GetTickCount();
                // A bound only a worker that never answers reaches: a quiet period and a spin.
                while (answers->answers.size() == before && GetTickCount() - start < 60000) {
                    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_POSTMESSAGE);
                    answers->Pump();
                }
                if (answers->answers.size() == before) {
                    outcome.answersMissing++;
                } else {
                    const PlvSearch::FileResults& answer = *answers->answers.back();
                    if (answer.sequence != sequence || answer.query != text || answer.mode != i % 2 ||
                        answer.items.size() != 1 || answer.items[0].name != text + L".txt")
                        outcome.wrongAnswers++;
                }
            }
            if (i % 50 == 49) {
                // The window goes away with queries in flight; the next rounds answer a new one.
                answers = std::make_unique<AnswerWindow>();
            }
            if (i == Rounds / 3 || i == 2 * Rounds / 3) {
                // A query held inside the index: the stop's own wait runs out and the worker is left
                // to end alone; it is let go a tenth of the rounds later, while newer workers run.
                auto left = std::make_shared<SpinningIndex>();
                left->hold = true;
                lefts.push_back(left);
                PlvSearch::StopWorker();
                if (!PlvSearch::StartWorker(answers->window, MsgAnswer, left)) {
                    outcome.refusedStarts++;
                    continue;
                }
                PlvSearch::PostQuery(0, L"held");
                while (!left->held)
                    SwitchToThread();
                outcome.heldStops++;
            }
            if (i == Rounds / 3 + Rounds / 10 || i == 2 * Rounds / 3 + Rounds / 10)
                lefts.back()->released.Set();
            PlvSearch::StopWorker();
            if (PlvSearch::WorkerRunning())
                outcome.runningAfterStop++;
            answers->Pump();
            outcome.rounds++;
        }
        answers.reset();
        return outcome;
    });
    // Far above the run's own time on a busy machine (a few minutes): only a hang reaches it.
    const bool ended = loop.Ended(std::chrono::minutes(20));
    ASSERT_TRUE(ended) << "the loop hung in round " << round.load();
    const LoopOutcome outcome = loop.get();
    EXPECT_EQ(outcome.rounds, Rounds);
    EXPECT_EQ(outcome.refusedStarts, 0);
    EXPECT_EQ(outcome.runningAfterStop, 0);
    EXPECT_EQ(outcome.answersAwaited, Rounds / 200);
    EXPECT_EQ(outcome.answersMissing, 0);
    EXPECT_EQ(outcome.wrongAnswers, 0);
    EXPECT_EQ(outcome.heldStops, 2);
    // Every worker ended, those left inside a held query too: each held its index while it ran.
    ASSERT_EQ(lefts.size(), 2u);
    for (const std::shared_ptr<SpinningIndex>* each : {&index, &lefts[0], &lefts[1]}) {
        EXPECT_TRUE(PlvTestSupport::WaitUntil([each] { return each->use_count() == 1; }, 60000));
        EXPECT_EQ((*each)->began.load(), (*each)->ended.load());
    }
    EXPECT_EQ(lefts[0]->began.load(), 1);
    EXPECT_EQ(PlvPayloads::Pending(), 0u);
}

} // namespace
