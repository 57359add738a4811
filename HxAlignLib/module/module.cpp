/*
 * Builds the library's single module object from its class entries, its strings and its type
 * library name.
 */
#include "common/module/module.h"

#include "HxAlignLib/alignment/classes.h"
#include "HxAlignLib/extendedfocus/classes.h"
#include "HxAlignLib/module/messages.h"
#include "HxAlignLib/patternmatching/classes.h"
#include "HxAlignLib/tiling/classes/classes.h"

namespace {

using namespace hx::align;

/// The object map.
std::vector<HXU::ClassEntry> Classes()
{
    return {kAlignmentClass,
            kAlignAlgFftClass,
            kAlignAlgUserClass,
            kExtendedFocusClass,
            kPatternMatchingClass,
            hx::tiling::kTileAlgFftClass,
            hx::tiling::kTileAlgUserClass,
            hx::tiling::kTilingClass};
}

} // namespace

HXU::CHxModule& HXU::ThisModule()
{
    // Built on the first call, and once even when threads meet here. The class entries are globals
    // of other source files, which a global module object might copy before they are initialised.
    static CHxModule module(
        {.classes = Classes(), .strings = {LibraryStrings()}, .typeLibraryName = "HxAlignmentLib"});
    return module;
}
