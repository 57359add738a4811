#pragma once

// The group operations on the entry that a tag path names. A path that names no entry gives
// false or an empty result, not an error.

#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace hx::dm {

class Converter;
class I_Buffer;
class RawStream;

std::shared_ptr<I_Buffer> TakeEntryDataAtPath(const TagGroupRef& root, std::string_view path);
TagDataType GetDataTypeAtPath(const TagGroupRef& root, std::string_view path);
bool IsDataLoadedAtPath(const TagGroupRef& root, std::string_view path);
bool ChangeTypeAtPath(const TagGroupRef& root, std::string_view path, const TagDataType& type);
/// The group held at the path, of either kind, or null.
TagGroupRef GetGroupAtPath(const TagGroupRef& root, std::string_view path);
bool GetAsAtPath(const TagGroupRef& root, std::string_view path, const TagDataType& type,
                 void* destination, std::uint64_t capacity, Converter& converter,
                 std::uint64_t& written);
bool ReadDeferredDataAtPath(const TagGroupRef& root, std::string_view path, void* destination,
                            RawStream& stream, std::uint64_t offset, std::uint64_t count);

} // namespace hx::dm
