#pragma once

// The host objects that every plug-in makes and fills the same way.

#include "interfaces/host/calibration.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_location.h"

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace hx::imagesets {

/// The seven dimensions of image sets.
inline constexpr std::size_t kSetDimensionCount = 7;

/// The value of each dimension in a list of locations or extents, 0 where it has none. A
/// dimension the host does not have is E_INVALIDARG.
std::array<LONG, kSetDimensionCount> GetImageSetDimensionSizes(const api::ImageSetLocations& list);

/// Records the plug-in on the set it built, so that the set keeps it.
void SetImageSetFileProperty(const api::ImageSet& set, IUnknown* plugin);

/// A new calibration through the engine. With a path, it is named after the file: the name
/// without its folder and its last extension.
api::SpatialCalib CreateSpatialCalibration(const api::Engine& engine, IUnknown* parent,
                                           const std::filesystem::path& path = {});
api::IntensityCalib CreateIntensityCalibration(const api::Engine& engine, IUnknown* parent,
                                               const std::filesystem::path& path = {});

/// Gives the image the intensity calibration that takes signed samples of `bits` bits, raised by
/// half their range as every plug-in reads them, back to their values: the host's equal one
/// where it has one. With a path, a new one is named as above.
void CalibrateRaisedSigned(const api::Engine& engine, IUnknown* parent, const api::Image& image,
                           int bits, const std::filesystem::path& path = {});

/// The calibrations of raised signed samples that the images of one file share, one for each
/// depth and file name. Each is made, and shared with the host's list, for the first image that
/// needs it, and kept while the plug-in reads the file: a file of many small images would
/// otherwise make and drop one for every image.
class RaisedSignedCalibrations {
public:
    /// As CalibrateRaisedSigned. A kept calibration that has changed since is made again.
    void Calibrate(const api::Engine& engine, IUnknown* parent, const api::Image& image, int bits,
                   const std::filesystem::path& path = {});
    void Clear() { kept_.clear(); }

private:
    struct Kept {
        api::IntensityCalib calibration;
        LONG changeCount = 0;
    };
    std::map<std::pair<int, std::filesystem::path>, Kept> kept_;
};

/// The host's own instance of an equal calibration, which joins its list if it is new.
api::SpatialCalib RegisterCalibration(const api::Engine& engine,
                                      const api::SpatialCalib& calibration);

/// The name of a channel's image: the set's name, then "_" and the label unless it is empty. A
/// name that would begin with a digit begins with "_".
std::u16string ChannelImageName(std::u16string_view setName, std::u16string_view label);

/// What a plug-in lends the making of a set's images.
struct SetImageMaking {
    api::Engine engine;
    IUnknown* parent = nullptr;
    /// The plug-in object, which each storage holds, so that it outlives the images.
    IUnknown* plugin = nullptr;
    /// Of the images: those of LoadImageSet, with the plug-in's own.
    LONG flags = 0;
    /// Kept by the plug-in for the file that it reads; null for calibrations of the images' own.
    RaisedSignedCalibrations* signedCalibrations = nullptr;
};

/// As CalibrateRaisedSigned, with the making's calibrations where it has them.
void CalibrateRaisedSigned(const SetImageMaking& making, const api::Image& image, int bits,
                           const std::filesystem::path& path = {});

/// A list of (dimension, value) pairs, for extents or for locations.
api::ImageSetExtents MakeExtents(std::initializer_list<std::pair<hxSetDimension, LONG>> lengths);
api::ImageSetLocations
MakeLocations(std::initializer_list<std::pair<hxSetDimension, LONG>> indices);

} // namespace hx::imagesets
