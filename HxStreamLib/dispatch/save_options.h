#pragma once

#include "interfaces/HxStreamLib/stream_types.types.h"
#include "platform/automation/variant.h"

namespace hx::stream {

/// A setting that a format offers for saving.
struct SaveOptionInfo {
    std::u16string description;
    hxsguiGuiRepresentation gui{};
    hxsovtValueType valueType{};
    Variant minimum = {};
    Variant maximum = {};
    Variant initial = {};
    /// The property of the format's class that holds the setting.
    LONG propertyId = 0;
};

inline constexpr LONG kNoSaveOption = -1;
inline constexpr LONG kLastSaveOption = 0;

/// Reads the option of this number, counted from 1, into `option`, which keeps what the directory
/// does not tell. Returns the number if another option follows, else one of the constants above.
LONG ReadSaveOption(std::u16string_view formatKey, LONG number, SaveOptionInfo& option);

} // namespace hx::stream
