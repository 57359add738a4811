#pragma once

// Tag values at paths, converted to the type asked for.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace hx::dm {

/// Each gives true and the value when the path names an entry whose value converts; the value
/// is untouched otherwise.
bool FindTagInt32(const TagGroupRef& group, std::string_view path, std::int32_t& value);
bool FindTagUInt32(const TagGroupRef& group, std::string_view path, std::uint32_t& value);
bool FindTagUInt32(TagGroup& list, std::uint64_t index, std::uint32_t& value);
bool FindTagFloat(const TagGroupRef& group, std::string_view path, float& value);
bool FindTagDouble(const TagGroupRef& group, std::string_view path, double& value);
bool FindTagText(const TagGroupRef& group, std::string_view path, std::u16string& value);

/// The group at a path, of either kind; null when there is none.
TagGroupRef FindGroup(const TagGroupRef& group, std::string_view path);

} // namespace hx::dm
