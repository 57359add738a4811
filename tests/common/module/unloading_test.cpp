/*
 * Checks that a component library leaves the process once nothing uses it, and that it can be
 * loaded again afterwards. Each test creates objects from a library, releases them and then asks
 * the dynamic loader whether the library is still there. The order matters, because one reference
 * still held keeps the library loaded.
 */
#include "interfaces/HxRegionLib/regions.h"
#include "interfaces/HxStreamLib/stream.h"
#include "platform/base/library_folder.h"
#include "platform/com/activation.h"
#include "platform/com/class_factory.h"
#include "platform/files/paths.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <dlfcn.h>

namespace hx::test {
namespace {

// Frees the idle libraries first, then asks with RTLD_NOLOAD, which finds a library only if it is
// already loaded. A successful dlopen adds a reference, so without dlclose the check itself would
// keep the library in memory.
bool StaysLoaded(const char* library)
{
    CoFreeUnusedLibraries();
    void* handle = dlopen((LibraryFolder() / library).c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

using Unloading = HostTest;

TEST_F(Unloading, TheRegionLibraryGoesWithTheLastImageThatUsesIt)
{
    // The second round shows that the library comes back after it has been unloaded.
    for (int round = 0; round < 2; ++round) {
        const api::Image image = NewImage(hxptGray8, 8, 8);
        MemberOf<api::Regions>(image.Get(), u"RegionFeatures").SetBox(0, 1, 1, 4, 4);
        EXPECT_TRUE(StaysLoaded("HxRegionLib.so"));
        image.Close();
        EXPECT_FALSE(StaysLoaded("HxRegionLib.so"));
    }
}

// The codecs keep handlers in static variables, which must not lead into a library that has gone.
TEST_F(Unloading, TheStreamLibraryWorksAgainAfterItHasGone)
{
    const api::Image image = NoiseImage(hxptGray8, 8, 8);
    // The two .tif names use the same format before and after an unload.
    for (const char* name : {"first.tif", "second.tif", "third.png"}) {
        const std::u16string file = PathText(userFolder / name);
        auto stream = Create<api::Stream>(u"HxStream");
        stream.Open(file, hxSTREAM_WRITE);
        stream.Write(image);
        stream.Close();
        stream.Open(file, hxSTREAM_READ);
        EXPECT_TRUE(SameImage(stream.Read(), image));

        stream = nullptr;
        engine.Reset();
        EXPECT_FALSE(StaysLoaded("HxStreamLib.so"));
    }
}

TEST_F(Unloading, AServerLockHoldsALibraryAndItsOneClassObject)
{
    const auto factory = [] {
        ComPtr<IClassFactory> found;
        Check(CoGetClassObject(CLSID_HxRegions, CLSCTX_ALL, nullptr, IID_IClassFactory,
                               found.PutVoid()));
        return found;
    };
    {
        const ComPtr<IClassFactory> locked = factory();
        locked->LockServer(true);
        ASSERT_TRUE(StaysLoaded("HxRegionLib.so"));
        // A second request must yield the same class object, not a new one.
        EXPECT_EQ(factory(), locked);
        locked->LockServer(false);
    }
    // The pointer in the block above has to be released before this check.
    EXPECT_FALSE(StaysLoaded("HxRegionLib.so"));
}

} // namespace
} // namespace hx::test
