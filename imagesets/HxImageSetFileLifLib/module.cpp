/*
 * Builds the module object at the first call, as a function-local static, and hands out that same
 * object with its class and text tables afterwards.
 */
#include "common/module/module.h"

#include "imagesets/HxImageSetFileLifLib/plugin/lif_texts.h"
#include "imagesets/common/messages.h"

namespace hx::imagesets {
HXU::ClassEntry LifClass();
} // namespace hx::imagesets

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module(
        {.classes = {hx::imagesets::LifClass()},
         .strings = {hx::imagesets::LifStrings(), hx::imagesets::SetMessageStrings()},
         .messageFacility = Facility::Files});
    return module;
}
