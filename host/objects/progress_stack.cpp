/*
 * Turns a stack of nested levels, innermost last, into one overall fraction and one title. Step
 * and Pop advance the pass counts that Level::Fraction then reads.
 */
#include "host/objects/progress_stack.h"

#include "interfaces/host/errors.h"
#include "platform/base/error.h"
#include "platform/base/flags.h"

#include <algorithm>
#include <utility>

namespace hx::host {

double ProgressStack::Level::Fraction(double inner) const
{
    // Requiring end > start also keeps the span from being zero in the division below.
    const bool hasRange = end > start && !HasAny(options, hxpoIndeterminate);
    const double span = double(end) - start;
    const double stepped = hasRange ? std::clamp((double(position) - start) / span, 0.0, 1.0) : 0;

    // A level may count its passes in nested levels, or step through its own range once for each.
    if (passCount > 0)
        return std::min((passesDone + std::max(inner, stepped)) / passCount, 1.0);
    // The inner level fills one unit of the range: 3 of 0 to 10 with inner 0.5 gives 0.3 + 0.05 =
    // 0.35.
    return hasRange ? std::min(stepped + inner / span, 1.0) : inner;
}

Bstr ProgressStack::Pop()
{
    // Innermost fails on an empty stack, which protects pop_back. The title is returned so that
    // the caller decides when its text is freed.
    Bstr title = std::move(Innermost().title);
    levels_.pop_back();
    if (!levels_.empty() && levels_.back().passesDone < levels_.back().passCount)
        ++levels_.back().passesDone;
    return title;
}

void ProgressStack::Step(LONG position)
{
    Level& level = Innermost();
    // Compared before the position is overwritten: moving backwards, as from 10 to 0, means
    // another pass has begun.
    if (position < level.position && level.passesDone < level.passCount)
        ++level.passesDone;
    level.position = position;
}

ProgressStack::Level& ProgressStack::Innermost()
{
    Require(!levels_.empty(), hxheWrongState, "No progress level has been started.");
    return levels_.back();
}

BSTR ProgressStack::Title() const
{
    // Observers have always been given text, not null, where no level has a title.
    static const Bstr kUntitled(u"");
    const auto titled = std::find_if(levels_.rbegin(), levels_.rend(),
                                     [](const Level& level) { return !level.title.Empty(); });
    return titled == levels_.rend() ? kUntitled.Get() : titled->title.Get();
}

double ProgressStack::Fraction() const
{
    // Works outwards: an inner 0.5 within a level that has done 1 of 4 passes becomes 1.5 / 4 =
    // 0.375.
    double fraction = 0;
    for (auto level = levels_.rbegin(); level != levels_.rend(); ++level)
        fraction = level->Fraction(fraction);
    return fraction;
}

} // namespace hx::host
