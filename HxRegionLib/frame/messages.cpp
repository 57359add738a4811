/*
 * Holds the library's message texts and fetches the wording that the host has for them.
 * LibraryStrings() exposes the table as a whole. HostText() with an ID first finds the text in the
 * module's strings, then passes that text, together with the library name, to the host. The text
 * itself therefore serves as the key of the host's lookup, not the number.
 */
#include "HxRegionLib/frame/messages.h"

#include "common/errors/messages.h"
#include "common/module/module.h"

namespace hx::region {
namespace {

// Pairs each ID with its text; error messages, progress captions and unit names share the one
// table. Rewording an entry also changes what the host is asked for. Adjacent literals are joined
// into one text, so the blank at the end of a piece is part of the message and keeps two words
// apart. Some texts quote limits, which must agree with the checks that raise them: for a
// StrideLengthMax of 10, the text on StrideLengthMin calls for a value above 0 and below 5.
constexpr HXU::StringResource kStrings[] = {
    {kNotInCollection, u"Object not found in the collection."},
    {kBothArgumentsUnlink, u"Both arguments call for an unlink; this is makes no sense"},
    {kGraphObjClassMismatch,
     u"Class of the HxGraphObj is not compatible for linking with the feature Type."},
    {kNoUserMeasureSink, u"You need 'Dim WithEvents myUserMeasure As HxUserMeasure'."},
    {kUserValueNotSet, u"You must set the Value in an OnComputeValue event."},
    {kImageArgumentRefused,
     u"Cannot accept a HxImage argument except for global instances of HxThreshold."},
    {kTooFewIntensityRanges, u"There are too few IntensityRange values for the number of channels"},
    {kListNotEmpty, u"TypeOfList may only be changed when the list is empty"},
    {kMalformedName, u"Supplied Name is not well formed.  It must have no leading or trailing "
                     u"whitespace and have only displayable characters or spaces."},
    {kDamagedList, u"LoadList source is not formatted correctly, or it is damaged."},
    {kTypeNotInList,
     u"The supplied HxFeatures object is not a type allowed by the TypeOfList property."},
    {kCannotOpenFile, u"Could not open the file."},
    {kInvalidListSource, u"The argument must be a file name string, an IStream, an IStorage or a "
                         u"HxFeaturesList object."},
    {kInvalidListDestination,
     u"The argument must be a file name string, an IStream or an IStorage object."},
    {kValueNotNumeric, u"The value selection can only be done on measurements where "
                       u"Attributes(hxmaidResultType) is hxmrtNumeric."},
    {kCannotFilter, u"The Filter operation can only be done on measurements where "
                    u"Attributes(hxmaidCanFilter) is True."},
    {kNoStatistics, u"The statistical properties are only available for measurements where "
                    u"Attributes(hxmaidCanGetStatistics) is True."},
    {kNoAncestorFeatures, u"This operation requires an ancestor HxFeatures."},
    {kRecursiveCompute, u"Compute cannot be called recursively."},
    {kIllegalShape, u"User measurement has reported an illegal Attributes(hxmaidNofDimensions) or "
                    u"Attributes(hxmaidShape)."},
    {kIllustrationNotPicture,
     u"User measurement Attributes(hxmaidIllustration) did not return a Picture object."},
    {kIllegalResultType, u"User measurement reported an illegal Attributes(hxmaidResultType)."},
    {kResultTypeMismatch,
     u"User measurement ComputeValue result did not match reported Attributes(hxmaidResultType)."},
    {kResultShapeMismatch, u"User measurement ComputeValue result did not match reported "
                           u"Attributes(hxmaidNofDimensions) or Attributes(hxmaidShape)."},
    {kInvalidStrideMin, u"mRgnFractalDimension StrideLengthMin must be greater than 0 and must be "
                        u"less than 1/2 StrideLengthMax."},
    {kInvalidStrideMax, u"mRgnFractalDimension StrideLengthMax must be at least 10 and not less "
                        u"than twice StrideLengthMin."},
    {kNoReferenceFeature, u"Measurement cannot be made without a ReferenceFeature."},
    {kEmptyReferenceFeature, u"ReferenceFeature Count is zero.  Measurement cannot be made unless "
                             u"it contains at least one feature."},
    {kNoAncestorImage, u"Operator must have an ancestor HxImage to perform this function."},
    {kNoAncestorLinesOrRegions, u"Operator must have an ancestor HxLines or HxRegions."},
    {kIllegalInterpretation, u"Illegal Interpretation."},
    {kFrameIndexTooBig, u"FrameIndex is too big for FrameCount."},
    {kInvalidWeights, u"Weights array values must be non-negative and have a non-zero sum."},
    {kInvalidPattern,
     u"Pattern array must be length-2 or more and its values must not be all the same."},
    {kNoEdgePlaced, u"Automatic setting of edge finding parameters requires one profile with at "
                    u"least one edge placed."},
    {kRawProfilesRefused,
     u"Access to the RawProfiles property is only legal for global HxProfileEdges instances."},
    {kProfileOutOfRange, u"Profile values outside of given RangeMin to RangeMax."},
    {kThresholdingText, u"Thresholding"},
    {kSetupSamplingText, u"Setup sampling"},
    {kProfilingText, u"Profiling"},
    {kComputingText, u"Computing"},
    {kUserMeasurementText, u"User defined measurement."},
    {kPixelUnitText, u"Pixel unit name"},
    {kPixelAbbrevText, u"Pixel unit abbrev"},
    {kLuminanceUnitText, u"Luminance unit name"},
    {kLuminanceAbbrevText, u"Luminance unit abbrev"},
    {kDegreeUnitText, u"Degree unit name"},
    {kDegreeAbbrevText, u"Degree unit abbrev"},
    {kLabelingImageText, u"Labeling Image"},
    {kExtractHolesText, u"Extract 3D Holes"},
    {kFillHolesText, u"Fill 3D Holes"},
};

} // namespace

// The span refers to a constant table that lasts as long as the module is loaded, so callers may
// keep it without copying. They should take the length from the span, as it grows with the table.
std::span<const HXU::StringResource> LibraryStrings()
{
    return kStrings;
}

// Returns a string of its own, so the result does not depend on how long the given view stays
// valid.
std::u16string HostText(std::u16string_view text)
{
    // An empty text gives an empty result without asking the host, as there would be nothing to
    // look up.
    return text.empty() ? std::u16string() : HXU::GetHostMessageText(text, kLibraryName);
}

// For texts known by their ID. The ID is resolved in the strings of this module, and the host sees
// the resulting text instead of the number.
std::u16string HostText(LONG stringId)
{
    // This calls the overload for text, not itself, so an ID whose text is empty also ends in an
    // empty string.
    return HostText(HXU::ThisModule().FindString(stringId));
}

} // namespace hx::region
