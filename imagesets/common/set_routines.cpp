/*
 * Creates the host objects that describe and calibrate image sets, and reads their dimension
 * lists. New calibrations come from one template that makes the object through the engine with the
 * parent and names it after the file. Those for raised signed samples then get their points and
 * are swapped for the host's equal instance before an image receives them. That path runs either
 * afresh for an image or through a cache keyed by depth and path, depending on what the caller
 * lends.
 */
#include "imagesets/common/set_routines.h"

#include "common/host_access/extended_properties.h"
#include "common/pixels/signed_samples.h"
#include "interfaces/host/host_members.types.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

namespace hx::imagesets {
namespace {

/// "cells.01.tif" gives "cells.01".
std::u16string FileTitle(const std::filesystem::path& path)
{
    const std::u16string name = PathText(path.filename());
    // Without a dot, rfind gives npos and substr keeps the whole name; a name whose only dot comes
    // first, such as ".tif", gives an empty title.
    return name.substr(0, name.rfind(u'.'));
}

template <class Calibration>
Calibration CreateCalibration(const api::Engine& engine, IUnknown* parent,
                              std::u16string_view progId, const std::filesystem::path& path)
{
    Require(parent, E_POINTER, "The object has no parent.");
    // The parent travels to the new object as the argument of its creation, hence the check above.
    // A null result is passed on for callers to test.
    const Calibration calibration =
        Calibration::TryQuery(engine.CreateObject(progId, Variant(ComPtr<IUnknown>(parent))));
    if (calibration && !path.empty())
        calibration.SetName(FileTitle(path));
    return calibration;
}

/// The host's calibration equal to a new one of raised signed samples, or the new one; null when
/// the host makes none.
api::IntensityCalib RaisedSignedCalibration(const api::Engine& engine, IUnknown* parent, int bits,
                                            const std::filesystem::path& path)
{
    const api::IntensityCalib calibration =
        CreateCalibration<api::IntensityCalib>(engine, parent, u"HxCalLib.HxIntensityCalib", path);
    if (!calibration)
        return nullptr;
    // The points go in before Share, which looks for an equal calibration: shared earlier, it
    // would be compared without them.
    HXU::SetRaisedSignedPoints(calibration, bits);
    return engine.IntensityCalibrations().Share(calibration).As<api::IntensityCalib>();
}

} // namespace

std::array<LONG, kSetDimensionCount> GetImageSetDimensionSizes(const api::ImageSetLocations& list)
{
    Require(list, E_POINTER);
    std::array<LONG, kSetDimensionCount> values{};
    for (LONG i = 0; i < list.Count(); ++i) {
        const api::LocationCoordinate coordinate = list.Item(i);
        // The cast turns a negative dimension into a huge index, so the one comparison below
        // refuses both ends of the range.
        const auto dimension = std::size_t(coordinate.Dimension());
        Require(dimension < kSetDimensionCount, E_INVALIDARG, "The host has no such dimension.");
        // Should a dimension occur twice in the list, the later value wins.
        values[dimension] = coordinate.Value();
    }
    return values;
}

void SetImageSetFileProperty(const api::ImageSet& set, IUnknown* plugin)
{
    HXU::PutExtendedProperty(set.Raw(), hxhmImageSetFile, Variant(ComPtr<IUnknown>(plugin)));
}

api::SpatialCalib CreateSpatialCalibration(const api::Engine& engine, IUnknown* parent,
                                           const std::filesystem::path& path)
{
    return CreateCalibration<api::SpatialCalib>(engine, parent, u"HxCalLib.HxSpatialCalib", path);
}

api::IntensityCalib CreateIntensityCalibration(const api::Engine& engine, IUnknown* parent,
                                               const std::filesystem::path& path)
{
    return CreateCalibration<api::IntensityCalib>(engine, parent, u"HxCalLib.HxIntensityCalib",
                                                  path);
}

void CalibrateRaisedSigned(const api::Engine& engine, IUnknown* parent, const api::Image& image,
                           int bits, const std::filesystem::path& path)
{
    // When the host makes no calibration, the image is left as it was and no error is raised.
    if (const api::IntensityCalib calibration = RaisedSignedCalibration(engine, parent, bits, path))
        image.SetIntensityCalibration(calibration);
}

void RaisedSignedCalibrations::Calibrate(const api::Engine& engine, IUnknown* parent,
                                         const api::Image& image, int bits,
                                         const std::filesystem::path& path)
{
    // The path is part of the key because it names the calibration: the same depth with and
    // without a path makes two entries.
    const auto [place, made] = kept_.try_emplace({bits, path});
    Kept& kept = place->second;
    // The user may have changed it through an image of the file.
    if (made || kept.calibration.ChangeCount() != kept.changeCount) {
        // A new entry still holds a null calibration, so `made` has to be tested before
        // ChangeCount is called on it. Only the entry is replaced here; images calibrated earlier
        // are not revisited.
        kept.calibration = RaisedSignedCalibration(engine, parent, bits, path);
        if (!kept.calibration) {
            // No entry stays behind with a null calibration, so the next image of this depth and
            // path tries again.
            kept_.erase(place);
            return;
        }
        // Read after the points are set and the calibration is shared, so that this setup does not
        // count as a change the next time.
        kept.changeCount = kept.calibration.ChangeCount();
    }
    image.SetIntensityCalibration(kept.calibration);
}

void CalibrateRaisedSigned(const SetImageMaking& making, const api::Image& image, int bits,
                           const std::filesystem::path& path)
{
    if (making.signedCalibrations)
        making.signedCalibrations->Calibrate(making.engine, making.parent, image, bits, path);
    else
        CalibrateRaisedSigned(making.engine, making.parent, image, bits, path);
}

api::SpatialCalib RegisterCalibration(const api::Engine& engine,
                                      const api::SpatialCalib& calibration)
{
    if (!calibration)
        return calibration;
    return engine.SpatialCalibrations().Share(calibration).As<api::SpatialCalib>();
}

api::ImageSetExtents MakeExtents(std::initializer_list<std::pair<hxSetDimension, LONG>> lengths)
{
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    for (const auto& [dimension, length] : lengths)
        extents.SetLength(dimension, length);
    return extents;
}

api::ImageSetLocations MakeLocations(std::initializer_list<std::pair<hxSetDimension, LONG>> indices)
{
    const auto locations = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    for (const auto& [dimension, index] : indices)
        locations.SetIndex(dimension, index);
    return locations;
}

std::u16string ChannelImageName(std::u16string_view setName, std::u16string_view label)
{
    // The test for emptiness must come first, since front() needs a character. Set "2cells" with
    // label "red" gives "_2cells_red"; an empty set name gives "_red".
    const bool digit = !setName.empty() && IsDigit(setName.front());
    // Made for each channel of a set, which a sweep has many of: in one allocation.
    std::u16string name;
    name.reserve(std::size_t(digit) + setName.size() + 1 + label.size());
    if (digit)
        name += u'_';
    name += setName;
    if (!label.empty())
        name.append(u"_").append(label);
    return name;
}

} // namespace hx::imagesets
