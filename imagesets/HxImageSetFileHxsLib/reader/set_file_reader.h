#pragma once

// Reads set documents into host image sets and into the records that find their frames.

#include "imagesets/HxImageSetFileHxsLib/document/set_record.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_resolutions.h"
#include "interfaces/host/set_templates.h"
#include "platform/xml/xml.h"

#include <memory>

namespace hx::imagesets {

/// A set read from a set file, and the host set that it became. Its storages share it, so it
/// outlives the plug-in's list.
struct OpenedSet {
    SetRecord record;
    api::ImageSet set;
    /// The resolution levels that the set file describes, if any.
    api::SetResolutions resolutions;
    /// Why the set's element could not be read: a load of the set fails with it.
    std::exception_ptr failure;
};

/// The sets of one set file, one for each "ImageSet" element, in document order.
using OpenedSets = std::vector<std::shared_ptr<OpenedSet>>;

/// What the host objects of a read are made with.
struct SetReading {
    api::Engine engine;
    /// Recorded on each set, and told of each set read.
    IUnknown* plugin = nullptr;
    /// What the calibrations of the sets are made with; without one a set gets none.
    IUnknown* parent = nullptr;
};

/// Pixel sizes at or below this are no calibration.
inline constexpr double kSmallestPixelSize = 1.1920928955078125e-7;

/// A new calibration of the pixel size that the set file gives a set, named after the set; null
/// where it gives none or the engine makes none.
api::SpatialCalib PixelSizeCalibration(const SetRecord& record, const api::ImageSet& set,
                                       const api::Engine& engine, IUnknown* parent);

/// The "ImageSets" element of a document: its "fileID" and "fileVersion" are checked as they come,
/// 52008 or 52016. A document without one is 52002.
XmlNode FindSetFileRoot(const XmlDocument& document);

/// Where sets are read to: new sets of a collection, or a set that exists, which gets its
/// description alone.
struct SetTarget {
    api::ImageSets sets;
    api::ImageSet set;
};

/// Reads the "ImageSet" elements of `root` into new sets of `target`: every one, or only the
/// document of that index, counted among the "ImageSet" elements. Each reuses the record of its
/// index, emptied. A set that cannot be read stays with its reason, which a load of it gives, so
/// that it costs the others nothing; only when none reads is the first reason thrown.
void ReadSetFile(const XmlNode& root, const std::filesystem::path& path, const SetTarget& target,
                 std::optional<std::size_t> document, const SetReading& reading,
                 OpenedSets& records);

/// Describes each set with the "ImageSet" element of its place; E_INVALIDARG unless there are as
/// many of both.
void ReadSetDescriptions(const XmlNode& root, const std::filesystem::path& path,
                         const std::vector<api::ImageSet>& sets, const SetReading& reading,
                         OpenedSets& records);

/// Adds a template to `templates` for each "ImageSet" element.
void ReadTemplates(const XmlNode& root, const api::ImageSetTemplates& templates);

std::size_t CountSetElements(const XmlNode& root);

/// Fills records with the dimensions and the resolution count of each set alone: enough to tell
/// how many documents the file holds and of what kind. A record that a read filled is kept. As in
/// a read, the file is refused for the reason of its first set only when no set can be read.
void ProbeSetFile(const XmlNode& root, OpenedSets& records);

/// The number of frames of each kind from the dimensions of a set, for a probe.
void ReadDimensions(const XmlNode& element, SetRecord& record);

} // namespace hx::imagesets
