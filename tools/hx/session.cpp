/*
 * Starts the host for one command and ties its progress events to the terminal and to Ctrl-C. The
 * constructor sets up the catching of interrupts and gives the host an observer; each event then
 * reports back whether to cancel and may redraw a bar on standard error. Whether a bar is drawn is
 * static state, so the session can clear it without keeping hold of the observer.
 */
#include "tools/hx/session.h"

#include "tools/hx/interrupts.h"
#include "tools/hx/process_end.h"

#include "interfaces/host/application.h"
#include "interfaces/host/progress.h"
#include "interfaces/host/settings.h"
#include "platform/com/object.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>

namespace hx::cli {
namespace {

using namespace std::chrono_literals;

class ProgressBar final : public Implements<IHxProgressObserver> {
public:
    HRESULT OnProgress(hxProgressEvent event, LONG depth, BSTR title, double fraction,
                       VARIANT_BOOL* cancel) override
    {
        return ToHResult([&] {
            Out(cancel) = ToVariantBool(Interrupted());
            // Only the end of the outermost work, at depth 1, clears the bar; nested work ends
            // while the rest goes on.
            if (event == hxpeStopped && depth == 1)
                Erase();
            else if (onTerminal_ && Clock::now() >= nextDrawing_)
                Draw(ToUtf8(View(title)), fraction);
        });
    }

    /// Also when the work ends without its progress coming to an end, as when it fails.
    static void Erase()
    {
        // Clears the flag as it reads it, so a second call prints nothing, nor does one with no
        // bar drawn.
        if (std::exchange(drawn_, false))
            fmt::print(stderr, "{}", kClearLine);
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kWidth = 30;
    static constexpr std::string_view kClearLine = "\r\x1B[K";

    void Draw(std::string_view title, double fraction)
    {
        // A fraction of 0.5 gives 15 marks, padded to 30, and "50%".
        const std::string done(static_cast<std::size_t>(fraction * kWidth), '#');
        fmt::print(stderr, "{}[{:<{}}] {:3.0f}% {:.40}", kClearLine, done, kWidth, fraction * 100,
                   title);
        drawn_ = true;
        nextDrawing_ = Clock::now() + 100ms;
    }

    const bool onTerminal_ = isatty(STDERR_FILENO) != 0;
    /// Short work ends before the first drawing.
    Clock::time_point nextDrawing_ = Clock::now() + 300ms;
    /// One bar is on the screen at most.
    static inline bool drawn_ = false;
};

} // namespace

Session::Session() : engine_(api::Engine::Create(CLSID_HxApplication))
{
    CatchInterrupts();
    engine_.Progress().SetObserver(Make<ProgressBar>());
}

void Session::Use(const ReadOptions& options) const
{
    engine_.Settings(u"Application", u"FileOpen")
        .SetValue(u"CalibrateFromResolution", options.calibrateFromResolution);
}

void Session::LeaveToProcessEnd()
{
    left_ = cli::LeaveToProcessEnd(std::make_shared<api::Engine>(engine_));
}

Session::~Session()
{
    ProgressBar::Erase();
    // `left_` stays false where LeaveToProcessEnd declines to keep the engine, so the host is then
    // reset here as usual.
    if (!left_)
        engine_->Reset();
}

} // namespace hx::cli
