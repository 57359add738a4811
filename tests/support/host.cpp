#include "tests/support/host.h"

#include "platform/com/object.h"
#include "platform/files/paths.h"

#include <algorithm>

namespace hx::test {
namespace {

class Sink final : public Implements<IHxObjStandardNotify> {
public:
    explicit Sink(std::function<void(LONG, const VARIANT&)> onEvent) : onEvent_(std::move(onEvent))
    {
    }

    HRESULT OnObjectEvent(IHxObjMgrItem*, LONG code, VARIANT data) override
    {
        return ToHResult([&] { onEvent_(code, data); });
    }

private:
    std::function<void(LONG, const VARIANT&)> onEvent_;
};

class Observer final : public Implements<IHxProgressObserver> {
public:
    using Handler = std::function<bool(const ProgressRecorder::Report&)>;

    explicit Observer(Handler handler) : handler_(std::move(handler)) {}

    HRESULT OnProgress(hxProgressEvent event, LONG depth, BSTR title, double fraction,
                       VARIANT_BOOL* cancel) override
    {
        return ToHResult([&] {
            *cancel =
                ToVariantBool(handler_({event, depth, std::u16string(View(title)), fraction}));
        });
    }

private:
    Handler handler_;
};

} // namespace

api::Engine HostEngine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

HostTest::HostTest()
{
    engine.Reset();
    engine.SetUserFolder(PathText(userFolder.Path()));
}

HostTest::~HostTest()
{
    EXPECT_EQ(engine->Reset(), S_OK);
}

ComPtr<IHxObjStandardNotify> MakeSink(std::function<void(LONG, const VARIANT&)> onEvent)
{
    return Make<Sink>(std::move(onEvent));
}

NotificationRecorder::NotificationRecorder(IUnknown* objectOrItem)
    : item_(HostEngine().ItemOf(objectOrItem)),
      cookie_(item_.Advise(MakeSink([this](LONG code, const VARIANT& data) {
          notifications_.push_back({code, Variant::ValueOf(data)});
      })))
{
}

NotificationRecorder::~NotificationRecorder()
{
    item_->Unadvise(cookie_);
}

std::vector<LONG> NotificationRecorder::TakeChanges()
{
    std::vector<LONG> ids;
    for (const Notification& notification : Take()) {
        if (notification.code == hxoePropertyChanged)
            ids.push_back(notification.data.As<LONG>());
    }
    return ids;
}

ProgressRecorder::ProgressRecorder(std::function<bool(const Report&)> cancelWhen)
{
    progress_.SetObserver(Make<Observer>([this, cancelWhen](const Report& report) {
        reports_.push_back(report);
        return cancelWhen && cancelWhen(report);
    }));
}

ProgressRecorder::~ProgressRecorder()
{
    progress_->putref_Observer(nullptr);
}

int ProgressRecorder::Count(hxProgressEvent event) const
{
    return static_cast<int>(std::ranges::count(reports_, event, &Report::event));
}

} // namespace hx::test
