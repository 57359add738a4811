/*
 * Turns objects of the host into plain numbers and memory that the engine can read. Opened pixels
 * pass through AreaOf, which keeps the view together with a description of its memory, since the
 * pointer is good only while the view lives. MapDistances and ClumpFinder make a mask image, let
 * the host's morphology work on it and open the result. For clumps the marking has to be finished
 * first, because FindClumps commits the view that the marks are written through.
 */
#include "HxRegionLib/measures/engine/host_inputs.h"

#include "HxRegionLib/features/features_impl.h"
#include "HxRegionLib/features/host_objects.h"
#include "HxRegionLib/segmentation/mask_image.h"
#include "common/host_access/aoi.h"
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/morphology.h"
#include "interfaces/host/pixel_type.h"

namespace hx::region {
namespace {

SampleType SampleTypeOf(const api::PixelType& type)
{
    // The sizes not tested for fall to the last choice: a floating-point sample that is not as
    // wide as a float counts as Double, and an integer of neither one nor two bytes as UInt32.
    const LONG bytes = type.BytesPerSample();
    if (type.SampleClass() == hxpsFloat)
        return bytes == sizeof(float) ? SampleType::Float : SampleType::Double;
    if (bytes == sizeof(uint8_t))
        return SampleType::UInt8;
    return bytes == sizeof(uint16_t) ? SampleType::UInt16 : SampleType::UInt32;
}

api::Morpho MorphologyOf(const api::Image& image)
{
    const api::ObjMgrItem item = HXU::GetExtendedPropertyItem(image.Raw(), hxhmMorphology);
    Require(item, E_POINTER, "The host offers no morphology.");
    return item.Target().As<api::Morpho>();
}

} // namespace

PixelCalibration ReadCalibration(const api::SpatialCalib& calibration)
{
    if (!calibration)
        return {};
    return {{calibration.ScaleX(), calibration.ScaleY()},
            ToDouble(CHxPoint{calibration.OriginX(), calibration.OriginY()}),
            calibration.Angle()};
}

IntensityTable ReadIntensityTable(const api::Image& image)
{
    const api::IntensityCalib calibration = image.IntensityCalibration();
    if (!calibration || calibration.Kind() == hxickNone)
        return {};
    return {HXU::ToVector<double>(calibration.Table()), calibration.RawMin(), calibration.RawMax()};
}

ImageRange ReadImageRange(const api::Image& image)
{
    return {image.RangeMinimum(), image.RangeMaximum()};
}

OpenedArea AreaOf(const api::ImageData& view, const CHxRect& bounds)
{
    const api::PixelType type = view.PixelType();
    // Row 0 of the view is taken to be the row at bounds.top, so the bounds must be those that the
    // view was opened with.
    return {view,
            {.bounds = bounds,
             .topLeft = static_cast<const std::byte*>(view.RowPointer(0, hxdaRead)),
             .stride = view.RowStride(),
             .type = SampleTypeOf(type),
             .channels = type.Channels()}};
}

OpenedArea OpenImageArea(const api::Image& image, const CHxRect& bounds)
{
    // The result carries the clipped bounds, not those asked for: a box from x = -5 to 10 on an
    // image that begins at 0 is opened from 0 to 10.
    const CHxRect area = bounds.ClippedTo(HXU::GetImageBounds(image.Raw()));
    if (area.IsEmpty())
        return {};
    return AreaOf(image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, hxiiCurrentFrame,
                                         area.left, area.top, area.right, area.bottom),
                  area);
}

OpenedArea MapDistances(const CHxScanList& pixels, const CHxRect& bounds, IUnknown* owner)
{
    constexpr LONG kDiagonalStep = 24;
    constexpr LONG kKnightStep = 38;
    // As 65280 it still fits the 16-bit samples in which the distances are read.
    constexpr LONG kGreatestDistance = 0xFF00;

    if (bounds.IsEmpty())
        return {};
    const api::Image mask = CreateMaskImageFromScanList(pixels, bounds, {}, owner);
    const api::Image distances = MorphologyOf(mask).DistanceMap(
        0, kDistancePerPixel, kDiagonalStep, kKnightStep, kGreatestDistance, hxicfTemporary);
    return AreaOf(distances.CreateDataAccess(), bounds);
}

// Each member is made from those before it, in the order in which the class declares them: the
// view needs the image, and the marks and the stride need the view. Reordering the declarations
// would break this.
ClumpFinder::ClumpFinder(const CHxRect& bounds, IUnknown* owner)
    : bounds_(bounds),
      image_(NewMaskImage(owner, u"", bounds, 1, MaskKind::Binary, hxicfTemporary)),
      view_(image_.CreateDataAccess()),
      marks_(static_cast<uint8_t*>(view_.RowPointer(0, hxdaWrite))),
      stride_(view_.RowStride())
{
}

OpenedArea ClumpFinder::FindClumps() &&
{
    // The marks must reach the image before it is eroded, and the result is read through a new
    // view.
    view_.Commit();
    MorphologyOf(image_).Erode();
    return AreaOf(image_.CreateDataAccess(), bounds_);
}

SearchedArea ReadSearchedArea(const api::Image& image)
{
    const api::Regions aoi = HXU::GetActiveAoi(image.Raw());
    if (!aoi) {
        const CHxRect bounds = HXU::GetImageBounds(image.Raw());
        return {static_cast<double>(bounds.Width() * bounds.Height()), bounds};
    }
    const auto core = CHxFeaturesImpl::FromFeaturesObject(aoi.Raw());
    // Counts the pixels of the mask, not of its bounding box: a disc in a 10 by 10 box counts for
    // less than 100.
    return {static_cast<double>(core->Data().MaskScanList().TotalArea()),
            HXU::GetFeaturesBounds(aoi)};
}

api::FFT OpenFourierTransform(IUnknown* owner)
{
    return RequireHostEngine(owner).CreateObject(u"HxFFT").As<api::FFT>();
}

std::vector<Complex> Transform(const api::FFT& fft, std::span<const Complex> samples)
{
    // The standard guarantees that a complex number may be read as its two parts.
    const size_t numberCount = 2 * samples.size();
    const Variant result = fft.TransformArray(
        HXU::MakeArray(std::span(reinterpret_cast<const double*>(samples.data()), numberCount)));

    std::vector<Complex> coefficients(samples.size());
    std::copy_n(HXU::ArrayArgument<double>(result, numberCount).begin(), numberCount,
                reinterpret_cast<double*>(coefficients.data()));
    return coefficients;
}

} // namespace hx::region
