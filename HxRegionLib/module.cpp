#include "common/module/module.h"

#include "HxRegionLib/frame/messages.h"
#include "HxRegionLib/segmentation/bit_mask.h"

namespace {

using namespace hx::region;

/// The object map.
std::vector<HXU::ClassEntry> Classes()
{
    return {kBitMaskClass};
}

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.classes = Classes(), .strings = {LibraryStrings()}});
    return module;
}
