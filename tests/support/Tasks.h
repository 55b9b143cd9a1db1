#pragma once
// A call run on a thread of its own whose result the test takes when it has ended: what the tests
// once asked of the standard library's asynchronous calls, on the program's own threads (base/Sync.h).
#include "base/Sync.h"

#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace PlvTestSupport {

template <typename Result>
class Task {
public:
    Task() = default;

    template <typename Body>
    explicit Task(Body&& body) : result_(std::make_unique<std::optional<Result>>())
    {
        thread_ = PlvSync::Thread([into = result_.get(), body = std::forward<Body>(body)]() mutable {
            into->emplace(body());
        });
    }

    bool valid() const { return result_ != nullptr; }

    // Whether the call has ended, waiting up to the span for it.
    template <typename Rep, typename Period>
    bool Ended(std::chrono::duration<Rep, Period> span) const
    {
        return thread_.wait_for(span);
    }

    // Waits for the call and takes its result; a thread that could not be made gives a default one.
    Result get()
    {
        thread_.join();
        Result taken = *result_ ? std::move(**result_) : Result();
        result_.reset();
        return taken;
    }

private:
    std::unique_ptr<std::optional<Result>> result_;
    PlvSync::Thread thread_;
};

template <typename Body>
auto RunAsTask(Body&& body) -> Task<std::invoke_result_t<std::decay_t<Body>&>>
{
    return Task<std::invoke_result_t<std::decay_t<Body>&>>(std::forward<Body>(body));
}

} // namespace PlvTestSupport
