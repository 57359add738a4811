/*
 * Finds the calibrations that a TIFF file carries for its pixels. For the spatial one, several
 * sources are tried in a fixed order, and a source that has nothing usable returns null so that
 * the next gets its turn. They run from a calibration saved in a private tag, through a scale
 * record and a pixel size text in other tags, to a text file beside the image and finally the
 * image description. The intensity calibration has the saved tag as its only source.
 */
#include "imagesets/HxImageSetFileTifLib/tiff/embedded_calibration.h"

#include "common/tiff/foreign_calibration.h"
#include "common/tiff/private_tags.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/unit_names.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"

#include <cmath>

namespace hx::tifset {
namespace {

using imagesets::CreateSpatialCalibration;

constexpr std::uint32_t kSemTextTag = 34118;
constexpr std::string_view kSidecarVersion = "$SEM_DATA_VERSION 1";
constexpr std::string_view kSidecarBar = "$$SM_MICRON_BAR";

/// What a calibration saves is its host's affair, so another host's may well fail to load.
bool TryLoad(IUnknown* calibration, const tiff::TiffTagEntry& saved)
{
    // The empty check comes first, so no load is tried without data. ToHResult turns an exception
    // from the query or the load into a status, which makes a failed load a plain false.
    return !saved.data.empty() && SUCCEEDED(ToHResult([&] {
        LoadFromBytes(*Query<IPersistStorage>(calibration), saved.data);
    }));
}

bool IsUsableSize(double size)
{
    // Infinity would pass the comparison with zero, so it needs the separate test; zero, negative
    // sizes and NaN are refused too.
    return std::isfinite(size) && size > 0;
}

/// A new calibration of square pixels in a unit that the host may know by name.
api::SpatialCalib MakeSquare(const CalibrationHost& host, double size, std::string_view unit)
{
    const api::SpatialCalib calibration = CreateSpatialCalibration(host.engine, host.parent);
    // A null calibration is handed back as it is, and the caller treats it like a source that had
    // nothing.
    if (!calibration)
        return calibration;
    calibration.SetScaleX(size);
    calibration.SetScaleY(size);
    // A unit that the parser doesn't know becomes a custom one, so the scale is kept even when its
    // unit has no host equivalent.
    calibration.SetUnit(imagesets::ParseLengthUnit(unit).value_or(hxluCustom));
    return calibration;
}

api::SpatialCalib FromSavedCalibration(const CalibrationHost& host, const tiff::DirectoryTags& tags,
                                       const std::filesystem::path& path)
{
    const tiff::TiffTagEntry& saved = tags.Private(hxttSpatialCalib);
    if (saved.data.empty())
        return nullptr;
    const api::SpatialCalib calibration = CreateSpatialCalibration(host.engine, host.parent, path);
    // A calibration that does not load says nothing, and leaves the word to the next source.
    return calibration && TryLoad(calibration.Raw(), saved) ? calibration : nullptr;
}

api::SpatialCalib FromRecord(const CalibrationHost& host, const tiff::DirectoryTags& tags)
{
    const std::optional<tiff::ScaleRecord> record =
        tiff::DecodeScale(tags.Private(hxttLMWINSCALTAG));
    if (!record)
        return nullptr;
    const api::SpatialCalib calibration = CreateSpatialCalibration(host.engine, host.parent);
    if (!calibration)
        return calibration;
    // The record has separate scales for X and Y as well as a name, an origin and an angle, so it
    // is filled in here and not through MakeSquare, which knows one size only.
    calibration.SetName(FromWindows1252(record->name));
    calibration.SetScaleX(record->scaleX);
    calibration.SetScaleY(record->scaleY);
    calibration.SetOriginX(record->originX);
    calibration.SetOriginY(record->originY);
    calibration.SetAngle(record->angle);
    calibration.SetUnit(imagesets::ParseLengthUnit(record->unit).value_or(hxluCustom));
    return calibration;
}

api::SpatialCalib FromPixelSizeText(const CalibrationHost& host, const tiff::DirectoryTags& tags)
{
    const std::optional<std::string_view> text = tags.Private(kSemTextTag).Text();
    const std::optional<tiff::PixelSize> size =
        text ? tiff::ReadPixelSizeText(*text) : std::nullopt;
    // The X size is used for both axes.
    return size ? MakeSquare(host, size->x, size->unit) : nullptr;
}

api::SpatialCalib FromSidecar(const CalibrationHost& host, const std::filesystem::path& path)
{
    // Only the last extension is replaced, on a copy of the path: "scan.a.tif" looks for
    // "scan.a.txt".
    const std::optional<std::filesystem::path> sidecar =
        FindCompanion(std::filesystem::path(path).replace_extension(".txt"));
    const std::optional<Bytes> bytes = sidecar ? TryReadWholeFile(*sidecar) : std::nullopt;
    if (!bytes)
        return nullptr;
    // The text ends at the first NUL; without one, find gives npos and the whole file is kept.
    const std::string_view text = AsText(*bytes).substr(0, AsText(*bytes).find('\0'));
    // Both markers must be present, so an unrelated text file that happens to share the image's
    // name is not read as a calibration.
    if (text.find(kSidecarVersion) == text.npos || text.find(kSidecarBar) == text.npos)
        return nullptr;
    const std::optional<tiff::PixelSize> size = tiff::ReadSemSidecar(text);
    return size ? MakeSquare(host, size->x, size->unit) : nullptr;
}

/// Each line makes a calibration of its own and shares it; the last one is the answer.
api::SpatialCalib FromDescription(const CalibrationHost& host, std::string_view description,
                                  StageOffsets& offsets)
{
    constexpr std::size_t kShortestText = 10;
    if (description.size() < kShortestText)
        return nullptr;
    const tiff::ResolutionText walked = tiff::WalkResolutionText(description);
    // The offsets are stored before any line is looked at, so the caller gets them even when no
    // line yields a calibration. A description shorter than ten characters leaves them as they
    // were.
    offsets = {walked.offsetX, walked.offsetY};

    api::SpatialCalib last;
    for (const auto& [label, size] : walked.lines) {
        // A skipped line doesn't clear the result: sizes 0.5 and 0 give the calibration of 0.5,
        // while 0.5, 0 and 0.25 give that of 0.25.
        if (!IsUsableSize(size))
            continue;
        const bool microns = label.starts_with("MicronsPerPixel");
        const std::string_view unit = microns ? "um" : label;
        api::SpatialCalib calibration = MakeSquare(host, size, "");
        if (!calibration)
            continue;
        // The search starts at 1, so a bracket that opens the label doesn't count. In "Scale (cm)"
        // open is 6 and close is 9, and the two characters from 7 on, "cm", become the unit's
        // abbreviation. Empty brackets set none, and the three units tested first never get that
        // far.
        const std::size_t open = label.find('(', 1);
        const std::size_t close = open == label.npos ? label.npos : label.find(')', open);
        if (microns || unit.find("(um)", 1) != unit.npos)
            calibration.SetUnit(hxluMicrometer);
        else if (label.find("(nm)", 1) != label.npos)
            calibration.SetUnit(hxluNanometer);
        else if (label.find("(mm)", 1) != label.npos)
            calibration.SetUnit(hxluMillimeter);
        else if (close != label.npos && close > open + 1)
            calibration.SetUnitAbbrev(FromWindows1252(label.substr(open + 1, close - open - 1)));
        last = imagesets::RegisterCalibration(host.engine, calibration);
    }
    return last;
}

} // namespace

// The order of the calls is the order of precedence, and later sources are not consulted once one
// has answered. The offsets are written only when the search gets as far as the description.
api::SpatialCalib ReadSpatialCalibration(const CalibrationHost& host,
                                         const tiff::DirectoryTags& tags,
                                         const std::filesystem::path& path,
                                         std::string_view description, StageOffsets& offsets)
{
    api::SpatialCalib calibration = FromSavedCalibration(host, tags, path);
    if (!calibration)
        calibration = FromRecord(host, tags);
    if (!calibration)
        calibration = FromPixelSizeText(host, tags);
    if (!calibration)
        calibration = FromSidecar(host, path);
    // FromDescription registers its calibrations itself, so its result is returned directly and
    // not registered a second time below.
    if (!calibration)
        return FromDescription(host, description, offsets);
    return imagesets::RegisterCalibration(host.engine, calibration);
}

api::IntensityCalib ReadIntensityCalibration(const CalibrationHost& host,
                                             const tiff::DirectoryTags& tags,
                                             const std::filesystem::path& path)
{
    const tiff::TiffTagEntry& saved = tags.Private(hxttIntensityCalib);
    if (saved.data.empty())
        return nullptr;
    const api::IntensityCalib calibration =
        imagesets::CreateIntensityCalibration(host.engine, host.parent, path);
    // A calibration that fails to load gives null, as a missing tag does. Unlike the spatial one,
    // the result is not registered here.
    return calibration && TryLoad(calibration.Raw(), saved) ? calibration : nullptr;
}

} // namespace hx::tifset
