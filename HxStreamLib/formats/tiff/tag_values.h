#pragma once

// The tags of a directory as VARIANTs. Whatever cannot be fetched or set throws kInvalidTag.

#include "common/tiff/directory_tags.h"
#include "interfaces/HxStreamLib/stream_types.types.h"
#include "platform/automation/variant.h"

namespace hx::stream {

/// A text, one number or an array of them; empty for an unknown tag or one of an undefined type.
Variant GetTagValue(const tiff::DirectoryTags& tags, LONG key);

/// Converts the value to the type that the tag has.
void PutTagValue(tiff::DirectoryTags& tags, LONG key, const VARIANT& value);

/// Makes a private tag without a value, unless the tag is known already.
void AddPrivateTag(tiff::DirectoryTags& tags, LONG key, hxTiffTagDataType type);

} // namespace hx::stream
