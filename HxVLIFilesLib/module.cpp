#include "common/module/module.h"
#include "HxVLIFilesLib/core/texts.h"

namespace hx::vli {

// Each class defines its entry beside itself.
HXU::ClassEntry VLIFilesClass();
HXU::ClassEntry StreamVLITIFClass();

} // namespace hx::vli

HXU::CHxModule& HXU::ThisModule()
{
    using namespace hx::vli;
    static CHxModule module({
        .classes = {VLIFilesClass(), StreamVLITIFClass()},
        .strings = {StringTable()},
        .messageFacility = HXU::Facility::Files,
    });
    return module;
}
