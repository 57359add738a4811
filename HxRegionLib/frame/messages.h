/*
 * Numbers the library's failures and texts at compile time and declares the lookups that turn them
 * into what the host shows. A failure is an HRESULT that HXU::OwnCode makes from its number; a
 * text is a bare LONG, to be passed to HostText. The constants are inline, so the source files
 * that include this header share one definition of each.
 */
#pragma once

// The identifiers of the library's string table, and the failures that carry them. Those of the
// feature collections are in their own folder.

#include "common/errors/codes.h"

#include <span>
#include <string>

namespace HXU {
// A forward declaration is enough to declare LibraryStrings. Code that calls it or walks the
// result needs the full type, because std::span requires a complete element type.
struct StringResource;
}

namespace hx::region {

/// The name by which the host's translations know the library.
inline constexpr std::u16string_view kLibraryName = u"HxRegionLib";

// The numbers rise without a repeat from 210 to 361 and stay below the texts, which begin at 400.
// They are not contiguous: 321, 347 and 358, for instance, have no name here. A new failure needs
// a number that neither this list nor the feature collections use.
inline constexpr HRESULT kNotInCollection = HXU::OwnCode(210);
inline constexpr HRESULT kBothArgumentsUnlink = HXU::OwnCode(250);
inline constexpr HRESULT kGraphObjClassMismatch = HXU::OwnCode(251);
inline constexpr HRESULT kNoUserMeasureSink = HXU::OwnCode(320);
inline constexpr HRESULT kUserValueNotSet = HXU::OwnCode(322);
inline constexpr HRESULT kImageArgumentRefused = HXU::OwnCode(323);
inline constexpr HRESULT kTooFewIntensityRanges = HXU::OwnCode(324);
inline constexpr HRESULT kListNotEmpty = HXU::OwnCode(330);
inline constexpr HRESULT kMalformedName = HXU::OwnCode(331);
inline constexpr HRESULT kDamagedList = HXU::OwnCode(332);
inline constexpr HRESULT kTypeNotInList = HXU::OwnCode(333);
inline constexpr HRESULT kCannotOpenFile = HXU::OwnCode(334);
inline constexpr HRESULT kInvalidListSource = HXU::OwnCode(335);
inline constexpr HRESULT kInvalidListDestination = HXU::OwnCode(336);
inline constexpr HRESULT kValueNotNumeric = HXU::OwnCode(337);
inline constexpr HRESULT kCannotFilter = HXU::OwnCode(338);
inline constexpr HRESULT kNoStatistics = HXU::OwnCode(339);
inline constexpr HRESULT kNoAncestorFeatures = HXU::OwnCode(340);
inline constexpr HRESULT kRecursiveCompute = HXU::OwnCode(341);
inline constexpr HRESULT kIllegalShape = HXU::OwnCode(342);
inline constexpr HRESULT kIllustrationNotPicture = HXU::OwnCode(343);
inline constexpr HRESULT kIllegalResultType = HXU::OwnCode(344);
inline constexpr HRESULT kResultTypeMismatch = HXU::OwnCode(345);
inline constexpr HRESULT kResultShapeMismatch = HXU::OwnCode(346);
inline constexpr HRESULT kInvalidStrideMin = HXU::OwnCode(348);
inline constexpr HRESULT kInvalidStrideMax = HXU::OwnCode(349);
inline constexpr HRESULT kNoReferenceFeature = HXU::OwnCode(350);
inline constexpr HRESULT kEmptyReferenceFeature = HXU::OwnCode(351);
inline constexpr HRESULT kNoAncestorImage = HXU::OwnCode(352);
inline constexpr HRESULT kNoAncestorLinesOrRegions = HXU::OwnCode(353);
inline constexpr HRESULT kIllegalInterpretation = HXU::OwnCode(354);
inline constexpr HRESULT kFrameIndexTooBig = HXU::OwnCode(355);
inline constexpr HRESULT kInvalidWeights = HXU::OwnCode(356);
inline constexpr HRESULT kInvalidPattern = HXU::OwnCode(357);
inline constexpr HRESULT kNoEdgePlaced = HXU::OwnCode(359);
inline constexpr HRESULT kRawProfilesRefused = HXU::OwnCode(360);
inline constexpr HRESULT kProfileOutOfRange = HXU::OwnCode(361);

// These are table numbers and not results to return. HRESULT and LONG are the same type on
// Windows, so the compiler does not notice when one of the failures above is passed to HostText in
// place of a text.
inline constexpr LONG kThresholdingText = 400;
inline constexpr LONG kSetupSamplingText = 401;
inline constexpr LONG kProfilingText = 402;
inline constexpr LONG kComputingText = 403;
inline constexpr LONG kUserMeasurementText = 404;
// The units come in pairs, with the abbreviation one above its unit: 405 and 406, 407 and 408, 409
// and 410.
inline constexpr LONG kPixelUnitText = 405;
inline constexpr LONG kPixelAbbrevText = 406;
inline constexpr LONG kLuminanceUnitText = 407;
inline constexpr LONG kLuminanceAbbrevText = 408;
inline constexpr LONG kDegreeUnitText = 409;
inline constexpr LONG kDegreeAbbrevText = 410;
inline constexpr LONG kLabelingImageText = 411;
inline constexpr LONG kExtractHolesText = 412;
inline constexpr LONG kFillHolesText = 413;

// A span owns nothing, so the entries have to outlive whatever the caller keeps of it.
std::span<const HXU::StringResource> LibraryStrings();

/// What the host wants shown for a text of this library.
std::u16string HostText(std::u16string_view text);
/// The same for an entry of the string table; empty when there is none.
std::u16string HostText(LONG stringId);

} // namespace hx::region
