#pragma once

#include "HxRegionLib/profiles/profile.h"
#include "platform/automation/variant.h"

namespace hx::region {

/// The profiles in the arguments of IHxProfileEdges::RawProfiles. Their range reaches 1 beyond the
/// values, or as much further as `range` says; a narrower one is kProfileOutOfRange.
ProfileSet ParseRawProfiles(const VARIANT& blocks, Closure closure, const VARIANT& range);

} // namespace hx::region
