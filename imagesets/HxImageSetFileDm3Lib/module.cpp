/*
 * Describes the plug-in to the module framework: its one class, its two string tables and its
 * message facility, built on the first call.
 */
#include "common/module/module.h"

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_texts.h"
#include "imagesets/common/messages.h"

namespace hx::dm3 {
HXU::ClassEntry Dm3Class();
} // namespace hx::dm3

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({
        .classes = {hx::dm3::Dm3Class()},
        .strings = {hx::imagesets::SetMessageStrings(), hx::dm3::PluginStrings()},
        .messageFacility = HXU::Facility::Files,
    });
    return module;
}
