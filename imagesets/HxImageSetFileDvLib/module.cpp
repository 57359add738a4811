/*
 * Builds the library's one module object on the first call of ThisModule, with its single class,
 * its strings and its message facility, and returns the same object afterwards.
 */
#include "common/module/module.h"

#include "imagesets/common/messages.h"

namespace hx::imagesets {
HXU::ClassEntry DvClass();
} // namespace hx::imagesets

namespace {

constexpr HXU::StringResource kLibraryStrings[] = {
    {100, u"HxImageSetFileDvLib"},
};

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.classes = {hx::imagesets::DvClass()},
                             .strings = {kLibraryStrings, hx::imagesets::SetMessageStrings()},
                             .messageFacility = Facility::Files});
    return module;
}
