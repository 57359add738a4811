#pragma once

#include "common/progress/progress_meter.h"
#include "interfaces/host/engine.h"

namespace hx::align {

/// What an operation's engine and aligners reach through the COM object that runs them: the host
/// engine, and the progress meter of the running call, which the object lends for that call only.
/// Without a meter every progress call does nothing.
class OperatorContext {
public:
    void SetHostEngine(api::Engine engine) { engine_ = std::move(engine); }
    /// Throws E_POINTER when the object has not been connected to a host.
    const api::Engine& HostEngine() const;
    bool HasHostEngine() const { return bool(engine_); }

    void AttachProgressMeter(HXU::CHxProgressMeter* meter) { meter_ = meter; }
    void DetachProgressMeter() { meter_ = nullptr; }

    /// Opens a range of `outer` steps of `inner` steps each, under a title of the string table.
    bool StartProgress(LONG outer, LONG inner, LONG titleId);
    /// Shows the step; true when the user has cancelled. A negative index keeps its part.
    bool StepProgress(LONG outer, LONG inner);
    void ResetProgress() { total_ = -1; }
    /// Whether the user has asked to stop, without moving the bar.
    bool IsCancelled() const;

private:
    HXU::CHxProgressMeter* meter_ = nullptr;
    api::Engine engine_;
    LONG total_ = -1;
    LONG perOuter_ = 1;
    LONG inner_ = 0;
    LONG outer_ = 0;
};

/// Lends a meter on the host's progress object to a context for one call, and takes it back
/// however the call ends.
class LentProgressMeter {
public:
    LentProgressMeter(OperatorContext& context, IUnknown* owner);
    ~LentProgressMeter() { context_.DetachProgressMeter(); }
    LentProgressMeter(const LentProgressMeter&) = delete;
    LentProgressMeter& operator=(const LentProgressMeter&) = delete;

private:
    OperatorContext& context_;
    HXU::CHxProgressMeter meter_;
};

} // namespace hx::align
