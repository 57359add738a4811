/*
 * Checks that the plugin module registers its class under its programmatic identifier, and that
 * the module stays loaded as long as a storage from it is alive.
 */
#include "interfaces/HxImageSetFileDvLib/dv.h"
#include "interfaces/HxImageSetFileDvLib/library.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/imagesets/plugin_module.h"
#include "tests/support/host.h"

namespace hx::test {
namespace {

constexpr std::u16string_view kProgId = u"HxImageSetFileDvLib.HxImageSetFileDv";

TEST(DvModuleTest, RegistersItsClassUnderItsApplicationIdentifier)
{
    ExpectRegisteredPlugin(CLSID_HxImageSetFileDv, u"HxImageSetFileDvLib", kProgId);
}

using DvModuleUse = HostTest;

TEST_F(DvModuleUse, StaysLoadedWhileAStorageLives)
{
    const ScratchFolder folder;
    // The default shape has 16-bit samples in 12 sections, an ordinary file that the plugin can
    // open and load.
    File(folder / "cells.dv", File::Mode::Create).Write(FileOf({}));
    ExpectLoadedWhileAStorageLives(engine, LIBID_HxImageSetFileDvLib, kProgId, folder / "cells.dv");
}

} // namespace
} // namespace hx::test
