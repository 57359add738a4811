/*
 * Defines the entries that tie each CLSID and ProgID to its allocating function; the extern
 * declarations in classes.h give these constants external linkage.
 */
#include "HxRegionLib/features/classes.h"

#include "HxRegionLib/features/lines.h"
#include "HxRegionLib/features/points.h"
#include "HxRegionLib/features/regions.h"

namespace hx::region {

const HXU::ClassEntry kRegionsClass{CLSID_HxRegions, u"HxRegionLib.HxRegions",
                                    Allocate<CHxRegions>};
const HXU::ClassEntry kLinesClass{CLSID_HxLines, u"HxRegionLib.HxLines", Allocate<CHxLines>};
const HXU::ClassEntry kPointsClass{CLSID_HxPoints, u"HxRegionLib.HxPoints", Allocate<CHxPoints>};

} // namespace hx::region
