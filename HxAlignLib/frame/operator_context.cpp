/*
 * Drives the host's progress meter for a running operation and hands out the host engine.
 * StartProgress() lays outer and inner steps out as one flat range, StepProgress() turns a pair of
 * indices into a position on it, and LentProgressMeter attaches the meter both depend on.
 */
#include "HxAlignLib/frame/operator_context.h"

#include "common/host_access/application.h"
#include "common/module/module.h"
#include "interfaces/host/progress.h"

#include <algorithm>

namespace hx::align {
namespace {

constexpr auto kAllOptions = hxProgressOptionFlags(0xFFFF);
constexpr auto kStepOptions = hxProgressOptionFlags(0x40);

} // namespace

const api::Engine& OperatorContext::HostEngine() const
{
    Require(bool(engine_), E_POINTER);
    return engine_;
}

bool OperatorContext::StartProgress(LONG outer, LONG inner, LONG titleId)
{
    if (!meter_)
        return false;
    inner_ = 0;
    outer_ = 0;
    perOuter_ = std::max<LONG>(1, inner);
    total_ = std::max<LONG>(1, outer) * perOuter_;
    meter_->BeginProgressWithStringId(titleId);
    if (meter_->IsActive() && meter_->Nesting() > 0) {
        meter_->SetPassCount(1);
        meter_->SetOptions(kAllOptions, kStepOptions);
    }
    meter_->SetRangeStart(0);
    meter_->SetRangeEnd(total_);
    (void)meter_->StepProgress(0);
    return true;
}

bool OperatorContext::StepProgress(LONG outer, LONG inner)
{
    if (!meter_ || total_ < 0)
        return false;
    // A new outer index restarts the inner count: with 7 inner steps, StepProgress(2, -1) gives
    // position 14.
    if (outer >= 0) {
        outer_ = outer;
        inner_ = 0;
    }
    if (inner >= 0)
        inner_ = inner;
    // The cap keeps the bar inside its range when the indices overrun it.
    const LONG position = std::min(outer_ * perOuter_ + inner_, total_ - 1);
    if (IsCancelled())
        return true;
    (void)meter_->StepProgress(position);
    return false;
}

bool OperatorContext::IsCancelled() const
{
    return meter_ && meter_->IsCancelled();
}

LentProgressMeter::LentProgressMeter(OperatorContext& context, IUnknown* owner)
    : context_(context), meter_(HXU::GetHostProgress(owner))
{
    // The context holds a bare pointer to this member; the destructor clears it before the meter
    // is destroyed.
    context_.AttachProgressMeter(&meter_);
}

} // namespace hx::align
