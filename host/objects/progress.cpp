/*
 * Tracks nested progress levels, reports their start, steps and stop to a single observer, and
 * keeps the flag by which an operation is cancelled. Start opens a level, the setters and Step act
 * on the innermost one, and Stop closes it; without an open level, these calls fail in
 * ProgressStack::Innermost. Events go out through Report, which also collects the observer's wish
 * to cancel.
 */
#include "host/objects/progress_stack.h"
#include "host/objects/service.h"
#include "host/objects/services.h"

#include <utility>
#include <vector>

namespace hx::host {
namespace {

class Progress final : public Service<IHxProgress> {
public:
    HRESULT Start() override
    {
        return Guarded(kNoMember, [&] {
            // A spent cancel is cleared here rather than in Stop, so the caller can still read it
            // after the outermost level has closed. Nested starts leave it alone.
            if (levels_.Depth() == 0 && std::exchange(cancelSpent_, false))
                cancelled_ = false;
            levels_.Push();
            Report(hxpeStarted, levels_.Depth());
        });
    }

    HRESULT Stop() override
    {
        return Guarded(kNoMember, [&] {
            // Read before the pop so that both events name the same level: the outermost one
            // starts and stops as depth 1.
            const LONG depth = levels_.Depth();
            Retire(levels_.Pop());
            Report(hxpeStopped, depth);
            // Set after the report, so a cancel given in answer to the last event still belongs to
            // the operation that ended.
            cancelSpent_ = levels_.Depth() == 0;
        });
    }

    HRESULT SetTitle(BSTR title) override
    {
        return Guarded(kNoMember, [&] {
            Bstr& present = levels_.Innermost().title;
            // Copied before the old title is given up, so a failed allocation leaves the level
            // with its title.
            Bstr next(View(title));
            Retire(std::move(present));
            present = std::move(next);
        });
    }

    HRESULT SetRangeStart(LONG position) override
    {
        return Guarded(kNoMember, [&] {
            levels_.Innermost().start = position;
            // Without this, a position from an earlier range would count as progress in the new
            // one.
            levels_.Innermost().position = position;
        });
    }

    HRESULT SetRangeEnd(LONG position) override
    {
        return Guarded(kNoMember, [&] { levels_.Innermost().end = position; });
    }

    HRESULT SetOptions(hxProgressOptionFlags mask, hxProgressOptionFlags options) override
    {
        return Guarded(kNoMember, [&] {
            hxProgressOptionFlags& present = levels_.Innermost().options;
            // Only bits in the mask change: present 0110, mask 0011 and options 0101 give 0101.
            present = (present & ~mask) | (options & mask);
        });
    }

    HRESULT SetPassCount(LONG count) override
    {
        return Guarded(kNoMember, [&] {
            levels_.Innermost().passCount = count;
            levels_.Innermost().passesDone = 0;
        });
    }

    HRESULT Step(LONG position) override
    {
        return Guarded(kNoMember, [&] {
            levels_.Step(position);
            Report(hxpeStepped, levels_.Depth());
        });
    }

    HRESULT get_Cancelled(VARIANT_BOOL* cancelled) override
    {
        return Guarded(kNoMember, [&] { Out(cancelled) = ToVariantBool(cancelled_); });
    }

    HRESULT put_Cancelled(VARIANT_BOOL cancelled) override
    {
        cancelled_ = cancelled != VARIANT_FALSE;
        // A flag set between operations is thereby kept by the next Start.
        cancelSpent_ = false;
        return S_OK;
    }

    HRESULT get_Observer(IHxProgressObserver** observer) override
    {
        return Guarded(kNoMember, [&] { observer_.CopyTo(observer); });
    }

    HRESULT putref_Observer(IHxProgressObserver* observer) override
    {
        observer_ = observer;
        return S_OK;
    }

private:
    // A failing observer must not leave the caller unsure whether its level was opened.
    void Report(hxProgressEvent event, LONG depth)
    {
        // Held locally because the observer may replace itself while it is being called.
        const ComPtr<IHxProgressObserver> observer = observer_;
        if (!observer)
            return;
        // With no level left the stack's fraction would be 0, but the work is complete.
        const double fraction = levels_.Depth() == 0 ? 1 : levels_.Fraction();
        VARIANT_BOOL cancel = VARIANT_FALSE;
        ++reporting_;
        observer->OnProgress(event, depth, levels_.Title(), fraction, &cancel);
        // Only the outermost report frees retired titles, as an outer observer call may still be
        // using one.
        if (--reporting_ == 0)
            retired_.clear();
        // An observer can raise the flag through its argument but not lower it.
        cancelled_ = cancelled_ || cancel != VARIANT_FALSE;
    }

    // Observers are lent the level's own title, so one that retitles or stops a level while it is
    // told of progress must not free the text that it was lent.
    void Retire(Bstr title)
    {
        if (reporting_ > 0 && title.Get())
            retired_.push_back(std::move(title));
    }

    ProgressStack levels_;
    ComPtr<IHxProgressObserver> observer_;
    /// Reports in progress, which may nest.
    int reporting_ = 0;
    std::vector<Bstr> retired_;
    bool cancelled_ = false;
    /// The operation that the cancel flag belongs to has ended.
    bool cancelSpent_ = false;
};

} // namespace

ComPtr<IHxProgress> MakeProgress()
{
    return Make<Progress>();
}

} // namespace hx::host
