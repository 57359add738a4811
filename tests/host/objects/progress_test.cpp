#include "interfaces/host/errors.h"
#include "platform/com/object.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace hx::test {
namespace {

using testing::ElementsAre;
using Progress = HostTest;

/// When told of a step, retitles the level twice and stops it before it looks at the title that
/// it was lent.
class MeddlingObserver final : public Implements<IHxProgressObserver> {
public:
    explicit MeddlingObserver(api::Progress progress) : progress_(std::move(progress)) {}

    HRESULT OnProgress(hxProgressEvent event, LONG, BSTR title, double,
                       VARIANT_BOOL* cancel) override
    {
        return ToHResult([&] {
            Out(cancel) = VARIANT_FALSE;
            if (event == hxpeStepped) {
                progress_.SetTitle(u"Retitled once");
                progress_.SetTitle(u"Retitled twice");
                progress_.Stop();
            }
            titles.push_back(title ? std::u16string(View(title)) : u"(null)");
        });
    }

    std::vector<std::u16string> titles;

private:
    api::Progress progress_;
};

TEST_F(Progress, AnObserverThatRetitlesOrStopsALevelKeepsTheTitleThatItWasGiven)
{
    const api::Progress progress = engine.Progress();
    const auto observer = Make<MeddlingObserver>(progress);
    progress.SetObserver(observer.Get());
    progress.Start();
    progress.SetTitle(u"Reading the file");
    progress.Step(1);
    progress.SetObserver(nullptr);

    // The stop inside the step is told first, of no level and so of no title.
    EXPECT_THAT(observer->titles, ElementsAre(u"", u"", u"Reading the file"));
    EXPECT_REPORTED(hxheWrongState, progress.Stop());
}

} // namespace
} // namespace hx::test
