#include "common/module/module.h"

#include "HxRegionLib/frame/messages.h"

namespace {

using namespace hx::region;

/// The object map.
std::vector<HXU::ClassEntry> Classes()
{
    return {};
}

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.classes = Classes(), .strings = {LibraryStrings()}});
    return module;
}
