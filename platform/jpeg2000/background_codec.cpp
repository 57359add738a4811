#include "platform/jpeg2000/background_codec.h"

#include "platform/com/object.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hx::jpeg2000 {
namespace {

using namespace std::chrono_literals;

/// Far below the second that a user waits for a cancel, and far above the cost of asking.
constexpr auto kCheckpointInterval = 50ms;

struct Outcome {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool succeeded = false;
    std::exception_ptr failure;
};

} // namespace

bool RunCodec(CodecSession& session, std::function<bool()> work, const Checkpoint& checkpoint,
              std::shared_ptr<void> owner)
{
    if (!checkpoint)
        return work();

    const auto outcome = std::make_shared<Outcome>();
    // A thread that outlives a cancel still runs the code of this library, which must stay loaded.
    ++moduleLockCount;
    std::thread([outcome = outcome, work = std::move(work), owner = std::move(owner)]() mutable {
        bool succeeded = false;
        std::exception_ptr failure;
        try {
            succeeded = work();
        } catch (...) {
            failure = std::current_exception();
        }
        work = nullptr;
        owner.reset();
        {
            const std::scoped_lock hold(outcome->lock);
            outcome->done = true;
            outcome->succeeded = succeeded;
            outcome->failure = failure;
        }
        outcome->ended.notify_one();
        outcome.reset();
        --moduleLockCount;
    }).detach();

    std::unique_lock hold(outcome->lock);
    do {
        hold.unlock();
        try {
            checkpoint();
        } catch (...) {
            session.CutOff();
            throw;
        }
        hold.lock();
    } while (!outcome->ended.wait_for(hold, kCheckpointInterval, [&] { return outcome->done; }));
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    return outcome->succeeded;
}

} // namespace hx::jpeg2000
