#pragma once

#include "interfaces/host/image.h"

namespace HXU {

/// Files a value among the attributes of an image or a frame, or in an attribute collection
/// itself. Any other object, and null, is left alone.
void SetObjectProperty(IUnknown* object, std::u16string_view name, const hx::Variant& value,
                       std::u16string_view group = {});

/// Whether the pixels of an image can be reached by address. True for no image.
bool IsInProcess(const hx::api::Image& image);

} // namespace HXU
