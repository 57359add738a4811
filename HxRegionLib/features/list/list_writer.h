#pragma once

#include "HxRegionLib/features/list/list_items.h"
#include "platform/base/byte_order.h"

namespace hx::region {

/// The text of a list, in the latest version. docs/feature-lists.md describes it.
std::string WriteListText(std::span<const ListItem> items, hxFeaturesType typeOfList,
                          ByteSpan commandState);

} // namespace hx::region
