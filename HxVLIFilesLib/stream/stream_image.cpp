// The host image over a pyramid: its texts, date and calibration. What the host refuses of them
// leaves the image as it is.

#include "HxVLIFilesLib/core/messages.h"
#include "HxVLIFilesLib/stream/vli_stream.h"
#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"
#include "common/host_access/object_properties.h"
#include "common/pixels/signed_samples.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/images.h"
#include "platform/base/numeric.h"
#include "platform/text/encoding.h"

#include <cmath>

namespace hx::vli {
namespace {

constexpr DISPID kCopyrightProperty = 11691;
/// The date of the whole image, and that of its first frame.
constexpr LONG kWholeImage = -3;

/// Resolutions below this many dots per unit are those of print, not of a microscope.
constexpr double kLeastCalibratedResolution = 1000;
// These factors turn a length per pixel into micrometres: 20000 dots per centimetre are 1 / 20000
// cm a pixel, times 10000 gives 0.5.
constexpr double kMicrometresPerCentimetre = 10000;
constexpr double kMicrometresPerInch = 25400;
constexpr double kCentimetresPerInch = 2.54;

// The object's own host item leads to its engine; an object without one falls back on the
// application of the thread. With neither, this throws, so callers need not test the result.
api::Engine HostEngine(IUnknown* object)
{
    const api::ObjMgrItem item = HXU::HostItemFromUnknown(object);
    api::Engine engine = item ? HXU::GetHostEngine(item.Raw()) : HXU::GetHostApplication();
    Require(engine, E_POINTER, "There is no host on this thread.");
    return engine;
}

// Swallows only Error; other exceptions pass through. A throw skips the rest of the step, so
// actions that must not depend on each other need calls of their own.
void IgnoringFailure(const auto& step)
{
    try {
        step();
    } catch (const Error&) {
    }
}

api::SpatialCalib NewCalibration(const api::Engine& engine, std::u16string_view name,
                                 hxLengthUnit unit, double scaleX, double scaleY)
{
    const auto calibration =
        engine.CreateObject(u"HxCalLib.HxSpatialCalib").As<api::SpatialCalib>();
    calibration.SetName(name);
    calibration.SetUnit(unit);
    calibration.SetScaleX(scaleX);
    calibration.SetScaleY(scaleY);
    return calibration;
}

/// A resolution beyond what a LONG holds, as a damaged rational gives, keeps the largest.
LONG WholeDots(double perUnit, bool centimetre)
{
    // An inch is the longer unit, so it holds more dots: 400 per centimetre become 1016 per inch.
    return Saturate<LONG>(centimetre ? perUnit * kCentimetresPerInch : perUnit);
}

} // namespace

HRESULT CHxStreamVLITIF::Read(LONG flags, IHxImage** image)
{
    return ToHResult([&]() -> HRESULT {
        Out(image) = nullptr;
        // Close keeps the file name and drops the pyramid, so it is the pyramid test that turns
        // away a closed stream.
        if (!pyramid_ || fileName_.empty())
            return E_ACCESSDENIED;
        if (!IsReadable())
            return OwnCode(kOptionsUnsupported);
        const api::Image made = MakeImage(flags);
        // The caller's pointer is set only after this step, so an error thrown here leaves it null
        // and the new image is released.
        DescribeImage(made);
        *image = ComPtr<IHxImage>(made.Raw()).Detach();
        return S_OK;
    });
}

bool CHxStreamVLITIF::IsReadable() const
{
    // A file that is no pyramid has no size to give an image.
    return vli::IsReadable(compressionClass_) && levels_.IsPyramid();
}

api::Image CHxStreamVLITIF::MakeImage(LONG flags)
{
    // Cleared first, so that a failed creation leaves no type of an earlier read for StorageSource
    // to hand out.
    imageType_ = nullptr;
    try {
        imageType_ = api::PixelType::Create(CLSID_HxImageType);
    } catch (const Error&) {
        Throw(E_POINTER, "There is no imaging object.");
    }
    // The type must be defined before the image is added, which takes it as its pixel type.
    imageType_.Define(static_cast<hxSampleClass>(layout_.kind),
                      static_cast<hxColorClass>(layout_.ChannelLayout()), layout_.bits,
                      layout_.samples);
    const api::Engine engine = HostEngine(ControllingUnknown());
    // A single level leaves no coarser one to read in its place, so the request never to load the
    // whole image is dropped.
    if (levels_.levels.size() == 1)
        flags &= ~hxicfNeverLoadWhole;
    return engine.Images().As<api::ImagesEx>().AddOverStorage(
        fileName_, levels_.fullWidth, levels_.fullHeight, 1, Variant(imageType_.Raw()), flags,
        // Its references keep this stream alive, which the inner object's own would not.
        storage_.As<IHxImageStorage>().Get());
}

// Empty texts and values that are not positive are passed over, so the image keeps what it had.
// The description's calibration goes before that of the resolution, which gives way to it.
void CHxStreamVLITIF::DescribeImage(const api::Image& image) const
{
    if (!texts_.description.empty())
        image.SetDescription(FromWindows1252(texts_.description));
    if (!texts_.documentName.empty())
        image.SetTitle(FromWindows1252(texts_.documentName));
    if (!texts_.artist.empty())
        image.SetArtist(FromWindows1252(texts_.artist));
    if (!texts_.copyright.empty())
        HXU::PutExtendedProperty(image.Raw(), kCopyrightProperty,
                                 Variant(FromWindows1252(texts_.copyright)));
    if (!texts_.software.empty())
        HXU::SetObjectProperty(image.Raw(), u"Software", Variant(FromWindows1252(texts_.software)));

    // The date among the file's texts wins over that of the slide description; zero or less means
    // that there is none.
    const DATE date = texts_.date > 0 ? texts_.date : description_.date;
    if (date > 0) {
        // Two separate steps, so that a refused date of the whole image still lets the frame have
        // its own.
        IgnoringFailure([&] { image.SetDate(kWholeImage, date); });
        IgnoringFailure([&] { image.SetDate(0, date); });
    }
    if (description_.magnification > 0)
        HXU::SetObjectProperty(image.Raw(), u"Magnification", Variant(description_.magnification));

    const api::Engine engine = HostEngine(ControllingUnknown());
    const bool calibrated = CalibrateFromDescription(engine, image);
    CalibrateFromResolution(engine, image, calibrated);
    if (layout_.isSigned)
        IgnoringFailure([&] { CalibrateSignedSamples(engine, image); });
}

// The calibration gets its name and points before Share, and the image takes what Share returns,
// not the local object.
void CHxStreamVLITIF::CalibrateSignedSamples(const api::Engine& engine,
                                             const api::Image& image) const
{
    const auto calibration =
        engine.CreateObject(u"HxCalLib.HxIntensityCalib").As<api::IntensityCalib>();
    calibration.SetName(ShortName());
    HXU::SetRaisedSignedPoints(calibration, layout_.bits);
    image.SetIntensityCalibration(
        engine.IntensityCalibrations().Share(calibration).As<api::IntensityCalib>());
}

// Returns whether a calibration was made, which tells CalibrateFromResolution to set the dots per
// inch alone. One value serves both axes.
bool CHxStreamVLITIF::CalibrateFromDescription(const api::Engine& engine,
                                               const api::Image& image) const
{
    if (description_.micronsPerPixel <= 0)
        return false;
    bool made = false;
    IgnoringFailure([&] {
        api::SpatialCalib calibration =
            NewCalibration(engine, ShortName(), static_cast<hxLengthUnit>(description_.unit),
                           description_.micronsPerPixel, description_.micronsPerPixel);
        // Set before the image is given the calibration, so a refusal further on still counts as
        // calibrated.
        made = true;
        // Guarded on its own: if sharing fails, the image gets the unshared calibration.
        IgnoringFailure([&] {
            calibration = engine.SpatialCalibrations().Share(calibration).As<api::SpatialCalib>();
        });
        image.SetSpatialCalibration(calibration);
    });
    return made;
}

void CHxStreamVLITIF::CalibrateFromResolution(const api::Engine& engine, const api::Image& image,
                                              bool calibrated) const
{
    // Without a horizontal resolution nothing is set, even if there is a vertical one; a missing
    // vertical one takes the horizontal.
    const double x = texts_.xResolution;
    if (x <= 0)
        return;
    const double y = texts_.yResolution > 0 ? texts_.yResolution : x;
    const bool centimetre = texts_.unitIsCentimetre;
    IgnoringFailure([&] {
        image.SetDotsPerInchX(WholeDots(x, centimetre));
        image.SetDotsPerInchY(WholeDots(y, centimetre));
    });
    // The limit is compared with the number as the file gives it, per inch or per centimetre;
    // exactly 1000 is not calibrated.
    if (calibrated || x <= kLeastCalibratedResolution)
        return;
    double scaleX = 1 / x, scaleY = 1 / y;
    hxLengthUnit unit = hxluInch;
    // Centimetres always become micrometres, inches only above 10000 dots. 4000 per centimetre
    // give 2.5 micrometres a pixel and 50000 per inch give 0.508, while 5000 per inch stay 0.0002
    // inch.
    if (centimetre || x > 10 * kLeastCalibratedResolution) {
        const double factor = centimetre ? kMicrometresPerCentimetre : kMicrometresPerInch;
        scaleX *= factor;
        scaleY *= factor;
        unit = hxluMicrometer;
    }
    IgnoringFailure([&] {
        image.SetSpatialCalibration(NewCalibration(engine, ShortName(), unit, scaleX, scaleY));
    });
}

} // namespace hx::vli
