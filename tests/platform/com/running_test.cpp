/*
 * Checks OleRun against an object that can be run, one that cannot, and null. Engine returns a
 * chosen answer from Run, and Plain lacks IRunnableObject altogether.
 */
#include "platform/com/activation.h"
#include "platform/com/object.h"

#include <gmock/gmock.h>

namespace hx {
namespace {

class Engine final : public Implements<IRunnableObject> {
public:
    explicit Engine(HRESULT answer) : answer_(answer) {}

    HRESULT GetRunningClass(CLSID*) override { return E_UNEXPECTED; }
    HRESULT Run(IUnknown* bindContext) override
    {
        // Only a null bind context counts as running, so IsRunning also proves what OleRun passed.
        // The flag is set whatever answer_ is.
        running_ = bindContext == nullptr;
        return answer_;
    }
    BOOL IsRunning() override { return running_; }
    HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT SetContainedObject(BOOL) override { return S_OK; }

private:
    HRESULT answer_;
    bool running_ = false;
};

class Plain final : public Implements<IClassFactory> {
public:
    HRESULT CreateInstance(IUnknown*, REFIID, void**) override { return E_NOTIMPL; }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

TEST(OleRun, RunsWhatCanRunAndPassesItsAnswer)
{
    const auto engine = Make<Engine>(S_OK);
    EXPECT_EQ(OleRun(engine->ControllingUnknown()), S_OK);
    EXPECT_TRUE(engine->IsRunning());
    // A failure from Run must come back unchanged.
    EXPECT_EQ(OleRun(Make<Engine>(E_OUTOFMEMORY)->ControllingUnknown()), E_OUTOFMEMORY);
    // What cannot be run is running.
    EXPECT_EQ(OleRun(Make<Plain>()->ControllingUnknown()), S_OK);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

} // namespace
} // namespace hx
