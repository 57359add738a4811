/*
 * Builds the plug-in's one module object on the first call, from its class entry, its message
 * strings and its facility; later calls return the same object.
 */
#include "common/module/module.h"

#include "imagesets/HxImageSetFileTifLib/plugin/texts.h"
#include "imagesets/common/messages.h"

namespace hx::tifset {

HXU::ClassEntry ImageSetFileTifClass();

} // namespace hx::tifset

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({
        .classes = {hx::tifset::ImageSetFileTifClass()},
        .strings = {hx::imagesets::SetMessageStrings(), hx::tifset::PluginStrings()},
        .messageFacility = HXU::Facility::Files,
    });
    return module;
}
