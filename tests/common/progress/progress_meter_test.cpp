/*
 * Checks how CHxProgressMeter reports nested levels, titles and cancellation to the host's
 * progress object. A recorder collects every report, and the function given to it decides from a
 * report whether to cancel. The tests then compare the number and content of the reports with the
 * calls made on the meter.
 */
#include "common/progress/progress_meter.h"

#include "common/module/module.h"
#include "tests/support/host.h"

#include <algorithm>

namespace HXU {

constexpr StringResource kStrings[] = {{403, u"Computing"}};

// Supplies the string table that turns 403 into the title Computing. The static local is
// constructed on the first call.
CHxModule& ThisModule()
{
    static CHxModule module({.strings = {kStrings}});
    return module;
}

namespace {

using hx::test::ProgressRecorder;
using ProgressMeter = hx::test::HostTest;

TEST_F(ProgressMeter, NestsLevelsAndEndsThemAllHoweverItIsLeft)
{
    // Two passes of ten steps share the bar. In the second, position 5 gives 0.5 + 0.5 * 5 / 10 =
    // 0.75, so the sixth step cancels.
    const ProgressRecorder progress([](const auto& report) { return report.fraction >= 0.75; });
    EXPECT_ERROR(E_ABORT, {
        CHxProgressMeter meter(engine.Raw());
        meter.BeginProgressWithStringId(403);
        meter.SetPassCount(2);
        for (int pass = 0; pass < 2; ++pass) {
            const ProgressLevel level(meter, {}, 0, 10);
            for (LONG position = 0; position < 10; ++position)
                meter.StepOrAbort(position);
        }
    });
    EXPECT_EQ(progress.Reports().at(2).title, u"Computing");
    EXPECT_EQ(progress.Count(hxpeStepped), 10 + 6);
    EXPECT_EQ(progress.Count(hxpeStarted), 3);
    // The outer level and two inner ones are ended although the error leaves the loop early.
    EXPECT_EQ(progress.Count(hxpeStopped), 3);
}

TEST_F(ProgressMeter, ShowsATitleWithoutALibraryAsItIsGiven)
{
    const ProgressRecorder progress([](const auto&) { return false; });
    CHxProgressMeter meter(engine.Progress());
    {
        const ProgressLevel level(meter, u"Loading cells.dm3");
        EXPECT_FALSE(meter.StepProgress(1));
    }
    const auto& reports = progress.Reports();
    const auto step = std::ranges::find(reports, hxpeStepped, &ProgressRecorder::Report::event);
    ASSERT_NE(step, reports.end());
    EXPECT_EQ(step->title, u"Loading cells.dm3");
    EXPECT_EQ(progress.Count(hxpeStopped), 1);
}

TEST_F(ProgressMeter, DoesNothingWithoutAnObjectOrALevel)
{
    // This recorder would cancel at once, so the false results below show that no report was sent.
    const ProgressRecorder progress([](const auto&) { return true; });
    CHxProgressMeter idle;
    idle.BeginProgress(u"unseen");
    EXPECT_FALSE(idle.StepProgress(1));
    CHxProgressMeter meter(engine.Progress());
    EXPECT_FALSE(meter.StepProgress(1));
    meter.EndProgress();
    EXPECT_TRUE(progress.Reports().empty());

    meter.BeginProgress();
    // Taking the progress object away ends the open level first.
    meter.SetProgressObject(nullptr);
    EXPECT_EQ(progress.Count(hxpeStopped), 1);
}

TEST_F(ProgressMeter, TellsOfACancelWithoutMovingTheBar)
{
    const ProgressRecorder progress([](const auto& report) { return report.fraction > 0; });
    EXPECT_FALSE(CHxProgressMeter().IsCancelled());
    CHxProgressMeter meter(engine.Progress());
    meter.BeginProgress();
    meter.SetRange(0, 10);
    EXPECT_FALSE(meter.IsCancelled());
    EXPECT_TRUE(meter.StepProgress(5));
    const auto reports = progress.Reports().size();
    // Asking again returns the known answer without sending a report, which the unchanged count
    // confirms.
    EXPECT_TRUE(meter.IsCancelled());
    EXPECT_EQ(progress.Reports().size(), reports);
}

} // namespace
} // namespace HXU
