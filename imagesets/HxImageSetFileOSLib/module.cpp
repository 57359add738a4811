/*
 * Defines the library's single module object, built on the first call of ThisModule, which offers
 * the slide set file class and its texts and registers no operators.
 */
#include "common/module/module.h"
#include "imagesets/common/messages.h"

namespace hx::slides {

HXU::ClassEntry SetFileClass();

namespace {

constexpr HXU::StringResource kLibraryName[] = {{100, u"HxImageSetFileOSLib"}};

} // namespace
} // namespace hx::slides

HXU::CHxModule& HXU::ThisModule()
{
    using namespace hx::slides;
    static CHxModule module({
        .classes = {SetFileClass()},
        .strings = {kLibraryName, hx::imagesets::SetMessageStrings()},
        .messageFacility = HXU::Facility::Files,
        .registersOperators = false,
    });
    return module;
}
