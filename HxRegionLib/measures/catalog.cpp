/*
 * Holds the fixed description of each built-in measurement: its id, name, description key, and a
 * descriptor made of result form, default range, unit exponents, dependencies and categories. The
 * constants at the top are the vocabulary from which the rows of the table are put together. The
 * order of the ids matters twice: FindMeasurement searches the table by halving, and
 * CatalogEntry::Family derives the kind of a measurement from where its id lies. ParentOfFamily
 * then turns that kind into the collection under which the measurement belongs. It is all constant
 * data, so the functions can be called in any order.
 */
#include "HxRegionLib/measures/catalog.h"

#include <algorithm>

namespace hx::region {
namespace {

// The fields keep their defaults. Rows that give a single number, such as Length or Aspect Ratio,
// use this form; the constants below name only the fields in which they differ from it.
constexpr ResultForm kNumber = {};
// A position with x and y in one result, so the number of columns is fixed at 2. For three lines
// the value has 3 rows, which StoreCoordinates fills as x, y, x, y, x, y. Box XY is no such pair:
// it is a ratio and uses kNumber.
constexpr ResultForm kPair = {.dimensions = 2, .columns = 2};
/// Where a setting fixes the length of the list, the measurement's class says so.
constexpr ResultForm kList = {.dimensions = 2};
// A feature index as a 32-bit signed integer, so that -1 can stand for no feature. The two rows
// that use it start their range at -1 for that reason.
constexpr ResultForm kIndex = {.valueType = VT_I4};
// A list of indexes for each region, whose lengths may differ: with parents {-1, 0, 0} the first
// region lists 1 and 2 and the others list nothing. No column count is given, as there is no
// common length.
constexpr ResultForm kIndexList = {.valueType = VT_I4, .dimensions = 2};
// One point for each feature, handed out as an object and not as coordinates. VT_DISPATCH goes
// with each of the forms that return features, in place of the numeric default.
constexpr ResultForm kPointEach = {hxmrtHxPoints, VT_DISPATCH};
// The counterpart of kPointEach for lines. Several of its rows draw what a numeric row measures,
// as Chord Line does for Chord Length, so the two should be kept in step.
constexpr ResultForm kLineEach = {hxmrtHxLines, VT_DISPATCH};
// Differs from kLineEach only in the third field, which is false here. The Best-fit line and
// Best-fit arc rows use it; a fit describes the points as a group and not one by one.
constexpr ResultForm kLines = {hxmrtHxLines, VT_DISPATCH, false};
// The same for regions. Hole Regions shows why: the number of results depends on the holes and not
// on the number of regions measured, so a result cannot be matched to a region by its index.
constexpr ResultForm kRegions = {hxmrtHxRegions, VT_DISPATCH, false};

// Close to the largest double, about 1.8e308, yet finite, so comparisons with a limit work as
// usual. The distance from -kHuge to kHuge is 2e308, which overflows to infinity, so the width of
// kAnyValue cannot be computed as max - min.
constexpr double kHuge = 1e308;
constexpr ValueRange kAnyValue = {-kHuge, kHuge};
// For lengths, areas and other values that cannot fall below 0. Rows whose result is an object
// carry it as well; they have no number to which a range could apply, so there it only fills the
// field.
constexpr ValueRange kNonNegative = {0, kHuge};
// For shares and ratios that cannot pass 1. Chord Ratio is one: a chord is never longer than its
// path, and 1 means a straight line. Percent Area (%) has {0, 100} instead, since it counts in
// percent.
constexpr ValueRange kFraction = {0, 1};

// Both exponents are 0. Ratios, counts, angles and indexes have no unit, and the rows that return
// objects use this too.
constexpr UnitExponents kNoUnit = {};
// The exponent is the power of the spatial unit in the result. Length Uncalibrated keeps it as
// well, because a length in pixels is still a length; kUncalibrated is what sets that row apart.
constexpr UnitExponents kLength = {.spatial = 1};
// The spatial unit squared. With pixels 0.5 units wide and high, an area of 100 pixels is 100 *
// 0.5 * 0.5 = 25 square units, whereas a length of 10 pixels is 5 units.
constexpr UnitExponents kArea = {.spatial = 2};
// The spatial exponent stays 0, since a mean, minimum or maximum taken over more pixels is still
// one intensity.
constexpr UnitExponents kIntensity = {.intensity = 1};
// The product of both units, for the two Integrated OD rows: intensity to the first power times
// the spatial unit squared. Doubling the spatial unit alone therefore changes such a value by a
// factor of four.
constexpr UnitExponents kIntensityByArea = {.spatial = 2, .intensity = 1};

// The features themselves are the only input named, so a new calibration is no reason to compute
// again. It suits indexes, nesting depths, most uncalibrated sizes and the results that are
// features in pixel coordinates.
constexpr auto kOnPixels = hxmdfFeatureData;
// Adds the spatial calibration, for what is computed from calibrated points. Ratios such as Aspect
// Ratio need it as well, since x and y may be scaled differently: 4 by 2 pixels at scales 1 and 2
// become 4 by 4.
constexpr auto kOnGeometry = hxmdfFeatureData | hxmdfSpatialCalib;
// Adds the pixel values of the image but neither calibration. Density Uncalibrated has it for
// regions and for points.
constexpr auto kOnRawValues = hxmdfFeatureData | hxmdfImageLuminance;
// The raw values seen through the intensity calibration. The spatial calibration is not included:
// rows that need both, such as Mass Centroid X, join this with kOnGeometry, and the feature data
// flag that the two share simply coincides.
constexpr auto kOnValues = kOnRawValues | hxmdfIntensityCalib;
// Adds the flags for multichannel and three-colour images. The rows with it are the mean colours,
// the values derived from them and the colocalization rows.
constexpr auto kOnColors = kOnValues | hxmdfImageMultiChannel | hxmdfImage3Color;

// Categories are flags joined with |, so a row can sit in several groups at once: Pixel Area is in
// kBasic, kHistogram, kSize and kManual.
constexpr auto kBasic = hxmcfBasic;
// Found on rows as different as Class Number, Percent Area and Ill Formed Boundary, but only on
// region rows.
constexpr auto kHousekeeping = hxmcfHousekeeping;
// Each row with it depends on the pixel values of the image, but the reverse does not hold:
// Saturation and the colocalization rows read the image too and have kColor instead.
constexpr auto kLuminance = hxmcfLuminance;
// Belongs to the two Integrated OD rows alone. Mean Density, in spite of its name, has kLuminance
// without this flag.
constexpr auto kDensity = hxmcfDensity;
// Set on region rows only; no line, point or reference row has it. It follows from no other flag,
// so a new region row has to choose it explicitly.
constexpr auto kHistogram = hxmcfHistogram;
// For extents such as areas, lengths and diameters. Rows without a unit can have it too, as
// Relative Size and Percent Area do, so it does not tell whether a result is scaled.
constexpr auto kSize = hxmcfSize;
// Covers coordinates and, beyond them, each row that relates a feature to a reference, whether its
// result is a distance, a gap or a line.
constexpr auto kPosition = hxmcfPosition;
// Often joined with kSize, as a length such as Max Diameter says something about both. Ratios such
// as Roundness have it without kSize.
constexpr auto kShape = hxmcfFeatureShape;
// Shared by two relations: a region with its holes, and a region that lies within another. Hole
// Indices and Nested Child Indices both have it, though they are built from different owner lists.
constexpr auto kNesting = hxmcfNesting;
// Says that holes play no part in the result. Polygonal Area has it and Pixel Area does not, which
// is how the two area rows can be told apart by their flags.
constexpr auto kIgnoresHoles = hxmcfIgnoresHoles;
// Wider than its name: besides Heterogeneity and Clumpiness it is on Num Holes, the mean colours
// and the mass centroids.
constexpr auto kTexture = hxmcfTexture;
// Three rows have it: Relative Size, Class Number and Size Count. Of these, Relative Size is the
// one that names hxmdfFeaturesStatus among its dependencies.
constexpr auto kClassified = hxmcfClassified;
// Goes together with kOnColors throughout the table: a row has both or neither, and a new colour
// row should keep to that.
constexpr auto kColor = hxmcfColor;
// Each row with it yields a single number; rows with pairs, lists, indexes or objects leave it
// out. So Start X and Start Y have it, and Start XY does not.
constexpr auto kManual = hxmcfManualMeasure;
// Marks line rows that tell something only when a line has bends. For two distinct points the
// segment count is 1 and the chord ratio is 1 as well, whatever their distance.
constexpr auto kPolyline = hxmcfPolyline;
// On the three rows that give an angle. It fixes no range: Direction runs from -180 to 180, Angle
// from 0 to 360, and Arc Angle may pass a full turn in either sense.
constexpr auto kAngle = hxmcfAngleResult;
// Tells a result from its calibrated twin, which has the same unit exponents: Perimeter and
// Perimeter Uncalibrated are both kLength, so the units alone would not show the difference.
constexpr auto kUncalibrated = hxmcfUncalibratedResult;
// Only reference rows have it. Min Distance to Reference does not, and since gaps and distances
// are both in kPosition, this flag is what separates them.
constexpr auto kGap = hxmcfGapMeasure;

// The misspelt keys stay, since translations are filed under them.
// clang-format off
constexpr CatalogEntry kCatalog[] = {
    {ID_mRgnArea, u"Pixel Area", u"pixel area desc",
     {kNumber, kNonNegative, kArea, kOnGeometry, kBasic | kHistogram | kSize | kManual}},
    {ID_mRgnAspect, u"Aspect Ratio", u"aspect ratio desc",
     {kNumber, {1, 1e6}, kNoUnit, kOnGeometry, kShape | kIgnoresHoles | kManual}},
    {ID_mRgnBoxArea, u"Box Area", u"area of box desc",
     {kNumber, kFraction, kArea, kOnGeometry, kHistogram | kShape | kManual}},
    {ID_mRgnBoxXY, u"Box XY", u"box width over box height desc",
     {kNumber, {0, 1e6}, kNoUnit, kOnGeometry, kShape | kManual}},
    {ID_mRgnPixelCentroidX, u"Pixel Centroid X", u"x pixel centroid desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kHistogram | kPosition | kManual}},
    {ID_mRgnPixelCentroidY, u"Pixel Centroid Y", u"y pixel centroid desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kHistogram | kPosition | kManual}},
    {ID_mRgnDensity, u"Mean Density", u"mean intensity desc",
     {kNumber, kAnyValue, kIntensity, kOnValues, kBasic | kLuminance | kManual}},
    {ID_mRgnDirection, u"Direction", u"orientation desc",
     {kNumber, {-180, 180}, kNoUnit, kOnGeometry, kBasic | kShape | kManual | kAngle}},
    {ID_mRgnHoleArea, u"Hole Area", u"area of the holes desc",
     {kNumber, kNonNegative, kArea, kOnGeometry, kHistogram | kSize | kNesting | kTexture}},
    {ID_mRgnHoleAreaRatio, u"Hole Area Ratio", u"blbm_area ratio desc",
     {kNumber, kFraction, kNoUnit, kOnGeometry, kHistogram | kShape | kNesting | kTexture}},
    {ID_mRgnMajorAxis, u"Major Axis", u"major axis desc",
     {kNumber, kNonNegative, kLength, kOnGeometry,
      kBasic | kHistogram | kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMinorAxis, u"Minor Axis", u"minor axis desc",
     {kNumber, kNonNegative, kLength, kOnGeometry,
      kBasic | kHistogram | kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMaxDiameter, u"Max Diameter", u"max diameter desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMinDiameter, u"Min Diameter", u"min diameter desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMeanDiameter, u"Mean Diameter", u"mean diameter desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kIgnoresHoles | kManual}},
    {ID_mRgnMaxRadius, u"Max Radius", u"max radius desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMinRadius, u"Min Radius", u"min radius desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnNumHoles, u"Num Holes", u"mumber of holes desc",
     {kNumber, {0, 1e6}, kNoUnit, kOnGeometry,
      kHousekeeping | kHistogram | kShape | kNesting | kTexture}},
    {ID_mRgnPerimeter, u"Perimeter", u"outline perimeter desc",
     {kNumber, kNonNegative, kLength, kOnGeometry,
      kBasic | kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnRadiusRatio, u"Radius Ratio", u"radius ratio desc",
     {kNumber, {1, 1e6}, kNoUnit, kOnGeometry, kShape | kIgnoresHoles | kManual}},
    {ID_mRgnRoundness, u"Roundness", u"roundness desc",
     {kNumber, {0, 1e6}, kNoUnit, kOnGeometry, kShape | kIgnoresHoles | kManual}},
    {ID_mRgnRelativeSize, u"Relative Size", u"relative size desc",
     {kNumber, {1, 1e6}, kNoUnit, kOnGeometry | hxmdfFeaturesStatus,
      kHistogram | kSize | kClassified}},
    {ID_mRgnMeanRed, u"Mean Red", u"mean red intensity desc",
     {kNumber, kAnyValue, kIntensity, kOnColors,
      kLuminance | kHistogram | kTexture | kColor | kManual}},
    {ID_mRgnMeanGreen, u"Mean Green", u"mean green intensity desc",
     {kNumber, kAnyValue, kIntensity, kOnColors,
      kLuminance | kHistogram | kTexture | kColor | kManual}},
    {ID_mRgnMeanBlue, u"Mean Blue", u"mean blue intensity desc",
     {kNumber, kAnyValue, kIntensity, kOnColors,
      kLuminance | kHistogram | kTexture | kColor | kManual}},
    {ID_mRgnPerArea, u"Percent Area", u"area to aoi desc",
     {kNumber, kFraction, kNoUnit, kOnGeometry | hxmdfAoi, kHousekeeping | kHistogram | kSize}},
    {ID_mRgnClassNumber, u"Class Number", u"class number desc",
     {kNumber, {0, 255}, kNoUnit, hxmdfAssumedDependencies, kHousekeeping | kClassified}},
    {ID_mRgnLength, u"Length", u"caliper along the major axis desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnWidth, u"Width", u"caliper along the minor axis desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnPerimeter2, u"Pixel Perimeter", u"chain code perimeter desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kHistogram | kSize | kShape}},
    {ID_mRgnIntegratedOD, u"Integrated OD", u"integrated OD desc",
     {kNumber, kAnyValue, kIntensityByArea, kOnValues | kOnGeometry,
      kLuminance | kDensity | kHistogram | kManual}},
    {ID_mRgnConvexPerimeter, u"Convex Perimeter", u"convex perimeter desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_mRgnEllipsePerimeter, u"Ellipse Perimeter", u"perimeter of the equivalent ellipse desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_mRgnPerimeterRatio, u"Perimeter Ratio", u"Perimeter over convex perimeter desc",
     {kNumber, kFraction, kNoUnit, kOnGeometry, kShape | kIgnoresHoles}},
    {ID_mRgnPolygonialArea, u"Polygonal Area", u"polygonial area desc",
     {kNumber, kNonNegative, kArea, kOnGeometry, kSize | kIgnoresHoles | kManual}},
    {ID_mRgnFractalDimension, u"Fractal Dimension", u"fractal dimension desc",
     {kNumber, {1, 2}, kNoUnit, kOnGeometry, kShape | kIgnoresHoles}},
    {ID_mRgnMassCentroidX, u"Mass Centroid X", u"mass centroid x desc",
     {kNumber, kAnyValue, kLength, kOnValues | kOnGeometry,
      kLuminance | kHistogram | kPosition | kShape | kTexture | kManual}},
    {ID_mRgnMassCentroidY, u"Mass Centroid Y", u"mass centroid y desc",
     {kNumber, kAnyValue, kLength, kOnValues | kOnGeometry,
      kLuminance | kHistogram | kPosition | kShape | kTexture | kManual}},
    {ID_mRgnSizeCount, u"Size Count", u"size weighted count desc",
     {kNumber, kFraction, kNoUnit, kOnGeometry | hxmdfAoi,
      kHousekeeping | kSize | kIgnoresHoles | kClassified}},
    {ID_mRgnBoundingBoxWidth, u"Bound Box Width", u"bounding box width desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnBoundingBoxHeight, u"Bound Box Height", u"bounding box height desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMinCaliper, u"Min Caliper", u"min caliper desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMaxCaliper, u"Max Caliper", u"max caliper desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles | kManual}},
    {ID_mRgnMeanCaliper, u"Mean Caliper", u"average caliper desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kIgnoresHoles | kManual}},
    {ID_mRgnMinIntensity, u"Min Intensity", u"min intensity desc",
     {kNumber, kAnyValue, kIntensity, kOnValues,
      kLuminance | kHistogram | kIgnoresHoles | kTexture | kManual}},
    {ID_mRgnMaxIntensity, u"Max Intensity", u"max intensity desc",
     {kNumber, kAnyValue, kIntensity, kOnValues,
      kLuminance | kHistogram | kIgnoresHoles | kTexture | kManual}},
    {ID_mRgnStdDevIntensity, u"Std Dev Intensity", u"std dev intensity desc",
     {kNumber, kNonNegative, kIntensity, kOnValues,
      kLuminance | kHistogram | kIgnoresHoles | kTexture | kManual}},
    {ID_mRgnDendriticLength, u"Dendritic Length", u"dendritic length desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_mRgnNumDendrites, u"Num Dendrites", u"number of dendrites desc",
     {kNumber, {0, 1e6}, kNoUnit, kOnGeometry, kShape | kIgnoresHoles}},
    {ID_mRgnNumEndPoints, u"Num End Points", u"number of end-points. desc",
     {kNumber, {0, 1e6}, kNoUnit, kOnGeometry, kShape | kIgnoresHoles}},
    {ID_mRgnMargination, u"Margination", u"margination desc",
     {kNumber, kFraction, kNoUnit, kOnValues, kLuminance | kTexture}},
    {ID_mRgnHeterogeneity, u"Heterogeneity", u"heterogeneity desc",
     {kNumber, kFraction, kNoUnit, kOnValues, kLuminance | kTexture}},
    {ID_mRgnClumpiness, u"Clumpiness", u"clumpiness desc",
     {kNumber, kFraction, kNoUnit, kOnValues, kLuminance | kTexture}},
    {ID_mRgnAreaUncalib, u"Area Uncalibrated", u"areauncalib desc",
     {kNumber, {1, kHuge}, kArea, kOnPixels, kHistogram | kSize | kUncalibrated}},
    {ID_mRgnDensityUncalib, u"Density Uncalibrated", u"densityuncalib desc",
     {kNumber, kAnyValue, kIntensity, kOnRawValues, kLuminance | kUncalibrated}},
    {ID_mRgnClockwise, u"Clockwise", u"clockwise desc",
     {kNumber, kFraction, kNoUnit, kOnPixels, kShape | kIgnoresHoles | kManual}},
    {ID_mRgnPolygonialAreaUncalib, u"Polygonal Area Uncalibrated", u"polygonialareauncalib desc",
     {kNumber, kNonNegative, kArea, kOnPixels, kSize | kIgnoresHoles | kUncalibrated}},
    {ID_mRgnPerimeterUncalib, u"Perimeter Uncalibrated", u"perimeteruncalib desc",
     {kNumber, kNonNegative, kLength, kOnPixels, kSize | kShape | kIgnoresHoles | kUncalibrated}},
    {ID_mRgnCircularity, u"Circularity", u"circularity desc",
     {kNumber, kFraction, kNoUnit, kOnGeometry, kShape | kIgnoresHoles}},
    {ID_mRgnPerAreaPcnt, u"Percent Area (%)", u"area to aoi percent desc",
     {kNumber, {0, 100}, kNoUnit, kOnGeometry | hxmdfAoi, kHousekeeping | kHistogram | kSize}},
    {ID_mRgnIntegratedODUncalib, u"Integrated OD Uncalibrated", u"integrated OD Uncalibrated desc",
     {kNumber, kNonNegative, kIntensityByArea, kOnValues | kOnGeometry,
      kLuminance | kDensity | kHistogram | kManual | kUncalibrated}},
    {ID_maRgnRadii, u"Radii", u"radii list desc",
     {kList, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_maRgnDiameters, u"Diameters", u"diameters list desc",
     {kList, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_maRgnCalipers, u"Calipers", u"calipers list desc",
     {kList, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_mvRgnBranchLengths, u"Branch Lengths", u"branch lengths list desc",
     {kList, kNonNegative, kLength, kOnGeometry, kSize | kShape | kIgnoresHoles}},
    {ID_maRgnFourierDescriptor, u"Fourier Descriptor", u"fourier descriptor desc",
     {kList, kAnyValue, kNoUnit, kOnGeometry, kSize | kShape | kIgnoresHoles}},

    {ID_mRgnCentroidX, u"Centroid X", u"region boundary centroid X desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kIgnoresHoles | kManual}},
    {ID_mRgnCentroidY, u"Centroid Y", u"region boundary centroid Y desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kIgnoresHoles | kManual}},
    {ID_maRgnCentroidXY, u"Centroid XY", u"region boundary centroid XY desc",
     {kPair, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kIgnoresHoles}},
    {ID_mpRgnCentroidAsPoint, u"Centroid Point", u"region boundary centroid point desc",
     {kPointEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kIgnoresHoles}},
    {ID_mrRgnHolesAsRegions, u"Hole Regions", u"region hole regions desc",
     {kRegions, kNonNegative, kNoUnit, kOnPixels, kShape | kNesting}},
    {ID_miRgnHoleParent, u"Parent Feature Index", u"if a hole, region's parent feature desc",
     {kIndex, {-1, kHuge}, kNoUnit, kOnPixels, kShape | kNesting}},
    {ID_mvRgnHoleIndices, u"Hole Indices", u"region hole indices desc",
     {kIndexList, kNonNegative, kNoUnit, kOnPixels, kShape | kNesting}},
    {ID_mRgnNestingDepth, u"Nesting Depth", u"region nesting depth desc",
     {kNumber, {0, 100}, kNoUnit, kOnPixels, kShape | kNesting | kIgnoresHoles}},
    {ID_miRgnNestedWithinIndex, u"Nest Parent Index", u"region nest parent index desc",
     {kIndex, {-1, kHuge}, kNoUnit, kOnPixels, kShape | kNesting | kIgnoresHoles}},
    {ID_mRgnNestedChildrenCount, u"Nested Children Count", u"region nested children count desc",
     {kNumber, {0, 10000}, kNoUnit, kOnPixels, kShape | kNesting | kIgnoresHoles}},
    {ID_mvRgnNestedChildIndices, u"Nested Child Indices", u"region nested child indices desc",
     {kIndexList, kNonNegative, kNoUnit, kOnPixels, kShape | kNesting | kIgnoresHoles}},
    {ID_mRgnIllFormed, u"Ill Formed Boundary", u"ill formed boundary indices desc",
     {kNumber, {0, 6}, kNoUnit, kOnPixels, kHousekeeping | kShape | kIgnoresHoles | kManual}},
    {ID_mrRgnEquivEllipseAsRegions, u"Equivalent Ellipse Regions", u"equivalent ellipse regions desc",
     {kRegions, kNonNegative, kNoUnit, kOnPixels, kHistogram | kPosition | kShape}},
    {ID_mrRgnConvexHullAsRegions, u"Convex Hull Regions", u"convex hull regions desc",
     {kRegions, kNonNegative, kNoUnit, kOnPixels, kPosition | kShape | kIgnoresHoles}},
    {ID_mRgnSaturation, u"Saturation", u"saturation desc",
     {kNumber, kAnyValue, kIntensity, kOnColors, kColor | kManual}},
    {ID_mRgnYofYIQ, u"YIQ color Y", u"y of yiq desc",
     {kNumber, kAnyValue, kIntensity, kOnColors, kColor | kManual}},
    {ID_mRgnIofYIQ, u"YIQ color I", u"i of yiq desc",
     {kNumber, kAnyValue, kIntensity, kOnColors, kColor | kManual}},
    {ID_mRgnQofYIQ, u"YIQ color Q", u"q of yiq desc",
     {kNumber, kAnyValue, kIntensity, kOnColors, kColor | kManual}},

    {ID_maRgnColocPearson, u"Coloc Pearson All", u"coloc pearson all desc",
     {kNumber, {-1, 1}, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocOverlap, u"Coloc Overlap", u"coloc overlap desc",
     {kNumber, kFraction, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocK1, u"Coloc K1", u"coloc k1 desc",
     {kNumber, {0, 1e7}, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocK2, u"Coloc K2", u"coloc k2 desc",
     {kNumber, {0, 1e7}, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocM1, u"Coloc M1", u"coloc m1 desc",
     {kNumber, kFraction, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocM2, u"Coloc M2", u"coloc m2 desc",
     {kNumber, kFraction, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocIntersection, u"Coloc Intersection", u"coloc intersection desc",
     {kNumber, kFraction, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocI1, u"Coloc I1", u"coloc i1 desc",
     {kNumber, kFraction, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocI2, u"Coloc I2", u"coloc i2 desc",
     {kNumber, kFraction, kNoUnit, kOnColors, kColor | kManual}},
    {ID_maRgnColocPearsonAbove, u"Coloc Pearson", u"coloc pearson desc",
     {kNumber, {-1, 1}, kNoUnit, kOnColors, kColor | kManual}},

    {ID_mLnLength, u"Length", u"line length desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kSize | kManual}},
    {ID_mLnAngle, u"Angle", u"line angle desc",
     {kNumber, {0, 360}, kNoUnit, kOnGeometry, kBasic | kPosition | kManual | kAngle}},
    {ID_mLnSegmentCount, u"Segment Count", u"line segment count desc",
     {kNumber, {0, 100000}, kNoUnit, kOnGeometry, kShape | kManual | kPolyline}},
    {ID_mLnStartX, u"Start X", u"line start X desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_mLnStartY, u"Start Y", u"line start Y desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_maLnStartXY, u"Start XY", u"line start XY desc",
     {kPair, kAnyValue, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mpLnStartAsPoint, u"Start Point", u"line start point desc",
     {kPointEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mLnEndX, u"End X", u"line end X desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_mLnEndY, u"End Y", u"line end Y desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_maLnEndXY, u"End XY", u"line end XY desc",
     {kPair, kAnyValue, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mpLnEndAsPoint, u"End Point", u"line end point desc",
     {kPointEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mLnPositionX, u"Position X", u"line position X desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_mLnPositionY, u"Position Y", u"line position Y desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_maLnPositionXY, u"Position XY", u"line position XY desc",
     {kPair, kAnyValue, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mpLnPositionAsPoint, u"Position Point", u"line position point desc",
     {kPointEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mLnChordLength, u"Chord Length", u"line chord length desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kSize | kManual | kPolyline}},
    {ID_mLnChordRatio, u"Chord Ratio", u"line total to chord length desc",
     {kNumber, kFraction, kNoUnit, kOnGeometry, kShape | kManual | kPolyline}},
    {ID_mlLnChordAsLine, u"Chord Line", u"line chord line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kSize | kPosition | kShape | kPolyline}},
    {ID_mLnLengthUncalib, u"Length Uncalibrated", u"line lengthuncalib desc",
     {kNumber, kNonNegative, kLength, kOnPixels, kSize | kUncalibrated}},
    {ID_mLnBestFitArcCenterX, u"Arc Center X", u"best-fit arc center X desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kPolyline}},
    {ID_mLnBestFitArcCenterY, u"Arc Center Y", u"best-fit arc center Y desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kPolyline}},
    {ID_mLnBestFitArcRadius, u"Arc Radius", u"best-fit arc radius desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kPolyline}},
    {ID_mLnBestFitArcAngle, u"Arc Angle", u"best-fit arc angle desc",
     {kNumber, {-1000, 1000}, kNoUnit, kOnGeometry, kBasic | kPosition | kPolyline | kAngle}},

    {ID_mPtLocationX, u"Location X", u"point location X desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_mPtLocationY, u"Location Y", u"point location Y desc",
     {kNumber, kAnyValue, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_maPtLocationXY, u"Location XY", u"point location XY desc",
     {kPair, kAnyValue, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mPtDensity, u"Density", u"density at point desc",
     {kNumber, kNonNegative, kIntensity, kOnValues, kBasic | kLuminance | kManual}},
    {ID_mPtDensityUncalib, u"Density Uncalibrated", u"point densityuncalib desc",
     {kNumber, kNonNegative, kIntensity, kOnRawValues, kLuminance | kUncalibrated}},
    {ID_mlPtBestFitLineAsLine, u"Best-fit line", u"best-fit line desc",
     {kLines, kNonNegative, kNoUnit, kOnPixels, kBasic | kPosition | kShape}},
    {ID_mrPtBestFitCircleAsRegion, u"Best-fit circle", u"best-fit circle desc",
     {kRegions, kNonNegative, kNoUnit, kOnPixels, kBasic | kPosition | kShape}},
    {ID_mlPtBestFitArcAsLine, u"Best-fit arc", u"best-fit arc desc",
     {kLines, kNonNegative, kNoUnit, kOnPixels, kBasic | kPosition | kShape}},

    {ID_mRefDistance, u"Distance to Reference", u"ref distance desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kManual}},
    {ID_mlRefDistanceAsLine, u"Line to Reference", u"ref distance as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mRefMinDistance, u"Min Distance to Reference", u"min ref distance desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mRefMaxDistance, u"Max Distance to Reference", u"max ref distance desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mRefPerpDistance, u"Perpendicular Distance to Reference", u"perp ref distance desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition}},
    {ID_mlRefMinDistanceAsLine, u"Min Line to Reference", u"min ref distance as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mlRefMaxDistanceAsLine, u"Max Line to Reference", u"max ref distance as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mlRefPerpDistanceAsLine, u"Perpendicular Line to Reference", u"perp ref distance as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mRefMinGap, u"Minimum Gap to Reference", u"min ref gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mRefMaxGap, u"Maximum Gap to Reference", u"max ref gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mRefMeanGap, u"Average Gap to Reference", u"mean ref gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mlRefMinGapAsLine, u"Min Line Gap to Reference", u"min ref gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefMaxGapAsLine, u"Max Line Gap to Reference", u"max ref gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mRefMinGapV, u"Minimum V Gap to Reference", u"min ref v gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mRefMaxGapV, u"Maximum V Gap to Reference", u"max ref v gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mRefMeanGapV, u"Average V Gap to Reference", u"mean ref v gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mlRefMinGapVAsLine, u"Min V Line Gap to Reference", u"min ref v gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefMaxGapVAsLine, u"Max V Line Gap to Reference", u"max ref v gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mRefMinGapH, u"Minimum H Gap to Reference", u"min ref h gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mRefMaxGapH, u"Maximum H Gap to Reference", u"max ref h gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mRefMeanGapH, u"Average H Gap to Reference", u"mean ref h gap desc",
     {kNumber, kNonNegative, kLength, kOnGeometry, kBasic | kPosition | kGap}},
    {ID_mlRefMinGapHAsLine, u"Min H Line Gap to Reference", u"min ref h gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefMaxGapHAsLine, u"Max H Line Gap to Reference", u"max ref h gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefArcAsLine, u"Arc to Reference", u"ref arc as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition}},
    {ID_mlRefMeanGapAsLine, u"Mean Line Gap to Reference", u"mean ref gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefMeanGapVAsLine, u"Mean V Line Gap to Reference", u"mean ref v gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefMeanGapHAsLine, u"Mean H Line Gap to Reference", u"mean ref h gap as line desc",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
    {ID_mlRefIncrDistAsLines, u"Incremental Distance Lines to Reference", u"",
     {kLineEach, kNonNegative, kNoUnit, kOnPixels, kPosition | kGap}},
};
// clang-format on

static_assert(std::ranges::is_sorted(kCatalog, {}, &CatalogEntry::id));

} // namespace

// Each test compares with the first id of a family, from the highest family down, so the first
// test that holds decides. ID_mLnAngle fails the reference test and both point tests, then passes
// the one for ID_mLnLength and is a Line. Tested from the lowest up, it would stop at a region
// family. A new id must therefore lie inside the range of its own family.
MeasureFamily CatalogEntry::Family() const
{
    if (id >= ID_mRefDistance)
        return MeasureFamily::Reference;
    // The best-fit ids lie above the plain point ids, so they must be tested first; the next test
    // would take them for Point.
    if (id >= ID_mlPtBestFitLineAsLine)
        return MeasureFamily::PointBestFit;
    if (id >= ID_mPtLocationX)
        return MeasureFamily::Point;
    if (id >= ID_mLnLength)
        return MeasureFamily::Line;
    // These ids are region measurements too, but they lie between the other region ids and the
    // line ids and form a kind of their own.
    if (id >= ID_maRgnColocPearson)
        return MeasureFamily::Colocalization;
    // Whatever lies below the first centroid id belongs to the engine, with no lower limit. User
    // is never returned, since no range of ids stands for it.
    return id >= ID_mRgnCentroidX ? MeasureFamily::RegionBasic : MeasureFamily::RegionEngine;
}

std::span<const CatalogEntry> MeasurementCatalog()
{
    // The span refers to the table itself, which is constant and lasts as long as the program, so
    // a caller may keep it or pointers to its entries.
    return kCatalog;
}

// Gives null for an id that is not in the table. Otherwise the pointer leads into the table, so
// the caller does not own it and must not delete it.
const CatalogEntry* FindMeasurement(LONG id)
{
    // A binary search is correct only on ascending ids, which the static_assert after the table
    // checks when compiling. That check lets equal ids pass, and the search would then find the
    // first of them.
    const CatalogEntry* entry = std::ranges::lower_bound(kCatalog, id, {}, &CatalogEntry::id);
    // For an absent id, lower_bound gives the next higher row or the end: with ids 3, 5 and 9, a
    // search for 4 stops at 5, and one for 10 at the end. The end must be ruled out before the id
    // is read.
    return entry != std::end(kCatalog) && entry->id == id ? entry : nullptr;
}

// Several kinds share a parent, so the kind cannot be worked out from the result.
hxMeasurementParent ParentOfFamily(MeasureFamily family)
{
    switch (family) {
    // The three region kinds are told apart by their id ranges, but each measures a collection of
    // regions.
    case MeasureFamily::RegionEngine:
    case MeasureFamily::RegionBasic:
    case MeasureFamily::Colocalization:
        return hxmpChildOfRegions;
    case MeasureFamily::Line:
        return hxmpChildOfLines;
    case MeasureFamily::Point:
    // A best fit yields lines or regions but is made from points, and the input decides the
    // parent.
    case MeasureFamily::PointBestFit:
        return hxmpChildOfPoints;
    case MeasureFamily::Reference:
        return hxmpChildOfRefFeatures;
    // A user measurement has no fixed place, so it gets the general parent below.
    // CHxCallUserMeasure lets the script name another one by answering hxmaidAllowedParent.
    case MeasureFamily::User:
        break;
    }
    // Also reached by a value outside the enumeration, so the function returns a parent for
    // whatever it is given.
    return hxmpChildOfFeatures;
}

} // namespace hx::region
