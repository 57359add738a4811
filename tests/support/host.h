#pragma once

// The reference host in tests. The test program lists HxImageLib, or a library that is registered
// after it, among its SERVERS.

#include "common/errors/codes.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/item.h"
#include "interfaces/host/object_link.h"
#include "interfaces/host/progress.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

#include <functional>
#include <vector>

namespace hx::test {

/// The engine of the registered host.
api::Engine HostEngine();

/// Gives each test a host as good as new, with a user folder of its own, and resets it afterwards.
class HostTest : public testing::Test {
protected:
    HostTest();
    ~HostTest() override;

    /// An object of the class (a bare name will do), which the test owns.
    template <class Wrapper>
    Wrapper Create(std::u16string_view className, IUnknown* parent = nullptr) const
    {
        return engine.CreateObject(className, parent).template As<Wrapper>();
    }

    /// The object of an extended property, such as "RegionFeatures" of an image.
    template <class Wrapper>
    Wrapper MemberOf(IUnknown* parent, std::u16string_view name) const
    {
        return engine.MemberObject(parent, name).template As<Wrapper>();
    }

    const ScratchFolder userFolder;
    const api::Engine engine = HostEngine();
    const api::HostApplication application = engine.As<api::HostApplication>();
};

/// Records the notifications of an object's item for as long as it lives.
class NotificationRecorder {
public:
    struct Notification {
        LONG code;
        Variant data;
    };

    explicit NotificationRecorder(IUnknown* objectOrItem);
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;
    ~NotificationRecorder();

    /// Those since the last call.
    std::vector<Notification> Take() { return std::exchange(notifications_, {}); }
    /// Of those since the last call, the DISPIDs of the properties that changed.
    std::vector<LONG> TakeChanges();

private:
    std::vector<Notification> notifications_;
    api::ObjMgrItem item_;
    LONGLONG cookie_;
};

/// A sink that calls a function.
ComPtr<IHxObjStandardNotify> MakeSink(std::function<void(LONG code, const VARIANT& data)> onEvent);

/// Records the host's progress for as long as it lives.
class ProgressRecorder {
public:
    struct Report {
        hxProgressEvent event;
        LONG depth;
        std::u16string title;
        double fraction;
    };

    /// It cancels the operation at the first report for which `cancelWhen` is true.
    explicit ProgressRecorder(std::function<bool(const Report&)> cancelWhen = {});
    ProgressRecorder(const ProgressRecorder&) = delete;
    ProgressRecorder& operator=(const ProgressRecorder&) = delete;
    ~ProgressRecorder();

    const std::vector<Report>& Reports() const { return reports_; }
    int Count(hxProgressEvent event) const;

private:
    std::vector<Report> reports_;
    api::Progress progress_ = HostEngine().Progress();
};

} // namespace hx::test

/// Expects the statement to fail with what an interface method makes of the raised code.
#define EXPECT_REPORTED(raised, ...) EXPECT_ERROR(::HXU::ReportedCode(raised), __VA_ARGS__)
