/*
 * Checks the plug-in as an installed module: that its class is registered under its application
 * identifier, and that the module stays loaded while a storage made from a small written file is
 * alive.
 */
#include "interfaces/HxImageSetFileLifLib/library.h"
#include "interfaces/HxImageSetFileLifLib/lif.h"
#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/imagesets/plugin_module.h"
#include "tests/support/host.h"

namespace hx::test {
namespace {

constexpr std::u16string_view kProgId = u"HxImageSetFileLifLib.HxImageSetFileLif";

TEST(LifModuleTest, RegistersItsClassUnderItsApplicationIdentifier)
{
    ExpectRegisteredPlugin(CLSID_HxImageSetFileLif, u"HxImageSetFileLifLib", kProgId);
}

using LifModuleUse = HostTest;

TEST_F(LifModuleUse, StaysLoadedWhileAStorageLives)
{
    const ScratchFolder folder;
    // The temporary File ends with this statement, before the path is handed on.
    File(folder / "cells.lif", File::Mode::Create)
        .Write(LifBytes({.elements = {LifStack("a", "M", 4, 3, 1, 2)}}));
    ExpectLoadedWhileAStorageLives(engine, LIBID_HxImageSetFileLifLib, kProgId,
                                   folder / "cells.lif");
}

} // namespace
} // namespace hx::test
