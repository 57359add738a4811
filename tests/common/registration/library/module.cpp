/*
 * Serves one class whose registration also writes a shared key and a category, so that a test can
 * look for both.
 */
#include "common/module/module.h"

#include "tests/common/registration/interfaces/library.h"

namespace {

class Probe final : public hx::Implements<IUnknown> {};

constexpr GUID kCategories[] = {hx::Guid("3D0C55A4-8E21-4B7A-A1F4-6C90D27E1B00")};

std::string SharedKeyScript()
{
    // NoRemove leaves FILEFORMATS, and so its parent key, in place on unregistering.
    return "HKCR { %PROGID%.1 { NoRemove FILEFORMATS } }";
}

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.classes = {{CLSID_HxProbe, u"HxProbeLib.HxProbe", hx::Allocate<Probe>,
                                          SharedKeyScript, kCategories}}});
    return module;
}
