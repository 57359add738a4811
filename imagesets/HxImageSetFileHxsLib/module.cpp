/*
 * Describes the library to the module framework: its plug-in class, its strings and the facility
 * of its messages.
 */
#include "common/module/module.h"

#include "imagesets/HxImageSetFileHxsLib/plugin/set_file_texts.h"
#include "imagesets/common/messages.h"

namespace hx::imagesets {
HXU::ClassEntry HxsClass();
} // namespace hx::imagesets

namespace {

constexpr HXU::StringResource kLibraryStrings[] = {
    {100, u"HxImageSetFileHxsLib"},
    {hx::imagesets::kChannelNameText, u"Channel %d"},
    {hx::imagesets::kSetImageText, u"Image for set '%s'"},
    {hx::imagesets::kChannelImageText, u"Image for channel '%s' for set '%s'"},
};

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    // Built on the first call, once even if threads race; later calls return the same object.
    static CHxModule module({.classes = {hx::imagesets::HxsClass()},
                             .strings = {kLibraryStrings, hx::imagesets::SetMessageStrings()},
                             .messageFacility = Facility::Files});
    return module;
}
