#pragma once

// The identifiers of the library's string table, and the failures that carry them.

#include "common/errors/codes.h"

#include <span>
#include <string_view>

namespace HXU {
struct StringResource;
}

namespace hx::align {

/// The name by which the host's translations know the library.
inline constexpr std::u16string_view kLibraryName = u"HxAlignLib";

inline constexpr LONG kTextCalculating = 102;
inline constexpr LONG kSuffixAligned = 106;
inline constexpr LONG kTextAffineTransform = 107;
inline constexpr LONG kTextTiling = 109;
inline constexpr LONG kSuffixTiled = 113;
inline constexpr LONG kSuffixCorrelated = 116;
inline constexpr LONG kSuffixPadded1 = 118;
inline constexpr LONG kSuffixPadded2 = 120;
inline constexpr LONG kSuffixClipped = 121;
inline constexpr LONG kSuffixBestFocus = 128;
inline constexpr LONG kSuffixTopography = 129;
inline constexpr LONG kTextExtendedFocus = 130;
inline constexpr LONG kTextPreprocessing = 131;
inline constexpr LONG kTextComposite = 132;
inline constexpr LONG kTextFocusCalibration = 133;
inline constexpr LONG kTextMicrometre = 134;
inline constexpr LONG kTextMicrometreAbbreviation = 135;
inline constexpr LONG kSuffixBestFocusFrame = 136;

inline constexpr HRESULT kNotTransforms = HXU::OwnCode(122);
inline constexpr HRESULT kWrongTransformCount = HXU::OwnCode(123);
inline constexpr HRESULT kTooFewFrames = HXU::OwnCode(125);
/// The tiles are not one per grid cell.
inline constexpr HRESULT kTilesDoNotFillGrid = HXU::OwnCode(126);

std::span<const HXU::StringResource> LibraryStrings();

} // namespace hx::align
