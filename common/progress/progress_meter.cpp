/*
 * Opens, steps and closes nested levels on the host's progress object, and counts the open ones in
 * nesting_. The count rises only after Start and falls with each Stop, so it tells how many stops
 * are still owed. The setters and steps do nothing while it is zero. ProgressLevel remembers the
 * count from before its own level and unwinds to it, which also ends levels left open inside.
 */
#include "common/progress/progress_meter.h"

#include "common/errors/messages.h"
#include "common/host_access/application.h"
#include "common/module/module.h"

namespace HXU {

CHxProgressMeter::CHxProgressMeter(IUnknown* source) : progress_(GetHostProgress(source)) {}

CHxProgressMeter::CHxProgressMeter(hx::api::Progress progress) : progress_(std::move(progress)) {}

CHxProgressMeter::~CHxProgressMeter()
{
    Unwind();
}

void CHxProgressMeter::SetProgressObject(hx::api::Progress progress)
{
    // The same object keeps its open levels; any other must wait until the old one has had its
    // stops.
    if (progress.Raw() != progress_.Raw())
        Unwind();
    progress_ = std::move(progress);
}

void CHxProgressMeter::SetProgressObjectToObject(IUnknown* source)
{
    SetProgressObject(GetHostProgress(source));
}

void CHxProgressMeter::BeginProgress(std::u16string_view title, std::u16string_view library)
{
    if (!progress_)
        return;
    progress_.Start();
    // A throw from Start leaves the count alone, while one from the calls below leaves a counted
    // level that Unwind will end.
    ++nesting_;
    progress_.SetOptions(hxpoAll, hxpoDefault);
    if (title.empty())
        return;
    // A plug-in opens a level for every set that it loads: pass the title on without a copy.
    if (library.empty())
        progress_.SetTitle(title);
    else
        progress_.SetTitle(GetHostMessageText(title, library));
}

void CHxProgressMeter::BeginProgressWithStringId(LONG id)
{
    const CHxModule& module = ThisModule();
    BeginProgress(module.FindString(id), module.Path().stem().u16string());
}

void CHxProgressMeter::EndProgress()
{
    if (nesting_ == 0)
        return;
    // Lowered first, so that a throw from Stop cannot make Unwind stop the same level again.
    --nesting_;
    progress_.Stop();
}

void CHxProgressMeter::Unwind(int nesting) noexcept
{
    for (; nesting_ > nesting; --nesting_)
        progress_->Stop();
}

void CHxProgressMeter::SetOptions(hxProgressOptionFlags mask, hxProgressOptionFlags options)
{
    if (nesting_ > 0)
        progress_.SetOptions(mask, options);
}

void CHxProgressMeter::SetRangeStart(LONG position)
{
    if (nesting_ > 0)
        progress_.SetRangeStart(position);
}

void CHxProgressMeter::SetRangeEnd(LONG position)
{
    if (nesting_ > 0)
        progress_.SetRangeEnd(position);
}

void CHxProgressMeter::SetRange(LONG first, LONG last)
{
    SetOptions(hxpoIndeterminate, hxpoNoOptions);
    SetRangeStart(first);
    SetRangeEnd(last);
}

void CHxProgressMeter::SetPassCount(LONG count)
{
    if (nesting_ > 0)
        progress_.SetPassCount(count);
}

bool CHxProgressMeter::StepProgress(LONG position)
{
    if (nesting_ == 0)
        return false;
    progress_.Step(position);
    return progress_.Cancelled();
}

void CHxProgressMeter::StepOrAbort(LONG position)
{
    hx::Require(!StepProgress(position), E_ABORT);
}

ProgressLevel::ProgressLevel(CHxProgressMeter& meter, std::u16string_view title)
    : meter_(meter), outerNesting_(meter.Nesting())
{
    meter_.BeginProgress(title);
}

ProgressLevel::ProgressLevel(CHxProgressMeter& meter, std::u16string_view title, LONG first,
                             LONG last)
    : ProgressLevel(meter, title)
{
    // The delegated constructor has finished by now, so if SetRange throws, the destructor still
    // runs and closes the level.
    meter_.SetRange(first, last);
}

bool CHxProgressMeter::IsCancelled() const
{
    return progress_ && progress_.Cancelled() != VARIANT_FALSE;
}

} // namespace HXU
