/*
 * Gives the feature errors their HRESULTs and the text pieces their plain numbers, which are the
 * keys of the table that FeatureStrings returns.
 */
#pragma once

// The entries of the library's string table that concern feature collections.

#include "common/errors/codes.h"

#include <span>

namespace HXU {
// The declaration is enough for the function below; code that reads the elements of the span needs
// the full type.
struct StringResource;
}

namespace hx::region {

// These numbers are written out one by one, so a code can be added without changing another.
inline constexpr HRESULT kNoSourceFeatures = HXU::OwnCode(201);
inline constexpr HRESULT kNoSourceValues = HXU::OwnCode(202);
inline constexpr HRESULT kUnknownFeatureSelect = HXU::OwnCode(203);
inline constexpr HRESULT kNoParentImage = HXU::OwnCode(204);
inline constexpr HRESULT kEmptyBounds = HXU::OwnCode(205);
inline constexpr HRESULT kNegativeIndex = HXU::OwnCode(206);
inline constexpr HRESULT kResultTypeNotForPoints = HXU::OwnCode(207);
inline constexpr HRESULT kUnsupportedOutType = HXU::OwnCode(208);
inline constexpr HRESULT kEmptyTargetRect = HXU::OwnCode(214);
inline constexpr HRESULT kFamilyMismatch = HXU::OwnCode(300);
inline constexpr HRESULT kGraphObjAlreadyLinked = HXU::OwnCode(301);
inline constexpr HRESULT kGraphObjNotLinked = HXU::OwnCode(302);
inline constexpr HRESULT kEmptyFeature = HXU::OwnCode(303);

/// The words that default names and descriptions are made of.
enum FeatureTextId : LONG {
    // The rest count on from here, up to 439 for kObjectCountFormat. An entry put in between would
    // change the number of all that follow it.
    kRotatedText = 420,
    kRoundedText,
    kPointText,
    kLineText,
    kPolylineText,
    kPolygonText,
    kSquareText,
    kRectangleText,
    kCircleText,
    kEllipseText,
    kGroupText,
    kBitmapText,
    kTextText,
    kAtFormat,
    kFromToFormat,
    kBoundedByFormat,
    kRotatedByFormat,
    kRoundedByFormat,
    kIndexFormat,
    kObjectCountFormat,
};

std::span<const HXU::StringResource> FeatureStrings();

} // namespace hx::region
