#include "imagesets/HxImageSetFileTifLib/ome/pixel_readers.h"

#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/unit_names.h"
#include "platform/text/encoding.h"

#include <algorithm>
#include <cmath>

namespace hx::tifset {

namespace {

bool IsLength(double size)
{
    return size > 0 && std::isfinite(size);
}

double FiniteOrNone(double value)
{
    return std::isfinite(value) ? value : 0;
}

/// Reads the letters after "XY" into the read state's positions; the three stay -1 without an
/// order.
HRESULT ReadDimensionOrder(std::string_view order, OmeReadState& state)
{
    state.ZOrder = state.TOrder = state.COrder = -1;
    for (std::size_t p = 2; p < order.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p - 2);
        switch (order[p]) {
        case 'Z':
            state.ZOrder = position;
            break;
        case 'T':
            state.TOrder = position;
            break;
        case 'C':
            state.COrder = position;
            break;
        default:
            return imagesets::kCorruptSetHeader;
        }
    }
    return 0;
}

/// The number stays as written; only its unit changes to the one the file names.
OmeLengthUnit ReadLengthUnit(std::string_view text)
{
    if (text.empty())
        return {};
    if (const auto unit = imagesets::ParseLengthUnit(ToWindows1252(OmeText(text))))
        return {static_cast<std::int32_t>(*unit), {}};
    return {hxluCustom, OmeText(text)};
}

/// Writers name the same file in every block, so a name and UUID are converted once per file.
std::int32_t NamedFileIndex(OmeDocument& document, std::string_view fileName, std::string_view uuid)
{
    std::string key;
    key.reserve(fileName.size() + 1 + uuid.size());
    key.append(fileName).append(1, '\0').append(uuid);
    const auto [entry, added] = document.FileIndex.try_emplace(
        std::move(key), static_cast<std::int32_t>(document.Files.size()));
    if (added)
        document.Files.push_back({OmeText(fileName), OmeText(uuid), {}});
    return entry->second;
}

struct PhysicalSizes {
    std::optional<double> x, y;
    std::string_view xUnit, yUnit, zUnit;
};

constexpr std::u16string_view kMicrometres = u"\u00B5m";

/// The unit of a length that the description names, micrometres where it names none.
std::u16string LengthUnitText(std::string_view unit)
{
    return unit.empty() ? std::u16string(kMicrometres) : OmeText(unit);
}

void ReadPixelsChildren(OmeReadState& state, OmeReadHost& host, const XmlNode& pixels,
                        OmeDocument& document, OmeImage& image, HRESULT& status)
{
    std::unordered_map<std::int32_t, std::int32_t> fileDirectories;
    status = ForEachOmeChild(pixels, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "TiffData")) {
            if (image.FirstTiffData == -1)
                image.FirstTiffData = static_cast<std::int32_t>(document.TiffDataList.size());
            return ReadOmeTiffData(state, host, child, document, fileDirectories);
        }
        if (OmeNameIs(name, "Plane")) {
            if (image.FirstPlane == -1)
                image.FirstPlane = static_cast<std::int32_t>(document.Planes.size());
            ReadOmePlane(child, document, image);
        } else if (OmeNameIs(name, "Channel")) {
            ReadOmeChannel(child, image.Channels);
        }
        return HRESULT{0};
    });
    image.PlaneCount = image.FirstPlane >= 0
                           ? static_cast<std::int32_t>(document.Planes.size()) - image.FirstPlane
                           : 0;
    image.TiffDataCount =
        image.FirstTiffData >= 0
            ? static_cast<std::int32_t>(document.TiffDataList.size()) - image.FirstTiffData
            : 0;
}

/// The planes' samples per pixel, which the first Channel gives for all.
std::int32_t FirstChannelSamples(const XmlNode& pixels)
{
    std::int32_t samples = 1;
    ForEachOmeChild(pixels, [&](std::string_view name, const XmlNode& child) {
        if (!OmeNameIs(name, "Channel"))
            return HRESULT{0};
        ForEachOmeAttribute(child, [&](std::string_view attribute, std::string_view value) {
            if (OmeNameIs(attribute, "SamplesPerPixel"))
                samples = std::max(OmeInt(value), 1);
        });
        return HRESULT{1};
    });
    return samples;
}

} // namespace

HRESULT ReadOmePixels(OmeReadState& state, OmeReadHost& host, const XmlNode& pixels,
                      OmeDocument* document, OmeImage& image)
{
    if (document)
        document->PhysicalSizeZ = document->TimeIncrement = 0.0;
    std::optional<std::string_view> order;
    PhysicalSizes sizes;
    std::string_view timeUnit;
    bool badOrder = false;
    ForEachOmeAttribute(pixels, [&](std::string_view name, std::string_view value) {
        if (badOrder)
            return;
        if (OmeNameIs(name, "DimensionOrder")) {
            badOrder = value.size() < 2 || value[0] != 'X' || value[1] != 'Y';
            order = value;
        } else if (OmeNameIs(name, "SizeX")) {
            image.SizeX = OmeInt(value);
        } else if (OmeNameIs(name, "SizeY")) {
            image.SizeY = OmeInt(value);
        } else if (OmeNameIs(name, "Type")) {
            image.Type = OmeText(value);
        } else if (OmeNameIs(name, "SizeZ")) {
            image.SizeZ = OmeInt(value);
        } else if (OmeNameIs(name, "SizeC")) {
            image.SizeC = OmeInt(value);
        } else if (OmeNameIs(name, "SizeT")) {
            image.SizeT = OmeInt(value);
        } else if (OmeNameIs(name, "SignificantBits")) {
            image.SignificantBits = OmeInt(value);
        } else if (!document) {
            return;
        } else if (OmeNameIs(name, "PhysicalSizeX")) {
            sizes.x = OmeReal(value);
        } else if (OmeNameIs(name, "PhysicalSizeY")) {
            sizes.y = OmeReal(value);
        } else if (OmeNameIs(name, "PhysicalSizeXUnit")) {
            sizes.xUnit = value;
        } else if (OmeNameIs(name, "PhysicalSizeYUnit")) {
            sizes.yUnit = value;
        } else if (OmeNameIs(name, "PhysicalSizeZ")) {
            document->PhysicalSizeZ = OmeReal(value);
        } else if (OmeNameIs(name, "PhysicalSizeZUnit")) {
            sizes.zUnit = value;
        } else if (OmeNameIs(name, "TimeIncrement")) {
            document->TimeIncrement = OmeReal(value);
        } else if (OmeNameIs(name, "TimeIncrementUnit")) {
            timeUnit = value;
        }
    });
    if (badOrder)
        return imagesets::kSetOptionsNotSupported;
    if (const HRESULT status = ReadDimensionOrder(order.value_or(""), state); status != 0)
        return status;
    if (!document) {
        image.SamplesPerPixel = FirstChannelSamples(pixels);
        return 0;
    }
    // A step too large for seconds or micrometres is none, as one of no number is.
    document->TimeIncrement =
        FiniteOrNone(document->TimeIncrement * imagesets::SecondsPerTimeUnit(OmeText(timeUnit)));
    document->ZOrder = state.ZOrder;
    document->TOrder = state.TOrder;
    document->COrder = state.COrder;
    // Frames' Z are micrometres in every set, whatever the unit of the pixel size, and the
    // extended focus reads a topography in them.
    document->PhysicalSizeZ =
        FiniteOrNone(document->PhysicalSizeZ *
                     imagesets::LengthUnitRatio(LengthUnitText(sizes.zUnit), kMicrometres));
    HRESULT status = 0;
    ReadPixelsChildren(state, host, pixels, *document, image, status);
    const std::u16string lengthUnit = LengthUnitText(sizes.xUnit);
    if (sizes.x && sizes.y && !document->HasCalibration) {
        // The calibration has one unit, the X size's; a Y size without a unit of its own is
        // taken to be in it, as writers that name only the first unit mean.
        const double y =
            sizes.yUnit.empty()
                ? *sizes.y
                : *sizes.y * imagesets::LengthUnitRatio(OmeText(sizes.yUnit), lengthUnit);
        // A pixel is some length across: a size of 0, below it or of no number states none.
        if (IsLength(*sizes.x) && IsLength(y)) {
            document->HasCalibration = true;
            document->PixelSizeX = *sizes.x;
            document->PixelSizeY = y;
            document->CalibrationUnit = ReadLengthUnit(sizes.xUnit);
        }
    }
    return status;
}

void ReadOmePlane(const XmlNode& node, OmeDocument& document, OmeImage& image)
{
    OmePlane plane;
    bool hasX = false;
    bool hasY = false;
    // A position without a unit, or in the schema's default of the stage's own frame, stays as
    // written.
    double zScale = 1;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "PositionZUnit"))
            zScale = imagesets::LengthUnitRatio(OmeText(value), kMicrometres);
    });
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "TheZ")) {
            plane.TheZ = OmeInt(value);
        } else if (OmeNameIs(name, "TheC")) {
            plane.TheC = OmeInt(value);
        } else if (OmeNameIs(name, "TheT")) {
            plane.TheT = OmeInt(value);
        } else if (OmeNameIs(name, "PositionX")) {
            plane.PositionX = image.StageX = OmeReal(value);
            hasX = true;
        } else if (OmeNameIs(name, "PositionY")) {
            plane.PositionY = image.StageY = OmeReal(value);
            hasY = true;
        } else if (OmeNameIs(name, "PositionZ")) {
            plane.PositionZ = OmeReal(value) * zScale;
            plane.HasPositionZ = true;
            // The range is the planes', wherever it lies.
            const bool first = !document.HasPositionZ;
            document.HasPositionZ = true;
            document.MinPositionZ =
                first ? plane.PositionZ : std::min(document.MinPositionZ, plane.PositionZ);
            document.MaxPositionZ =
                first ? plane.PositionZ : std::max(document.MaxPositionZ, plane.PositionZ);
        } else if (OmeNameIs(name, "ExposureTime")) {
            plane.ExposureTime = OmeReal(value);
        }
    });
    if (hasX && hasY)
        plane.HasPositionXY = image.HasStagePosition = true;
    document.Planes.push_back(plane);
}

HRESULT ReadOmeTiffData(OmeReadState& state, OmeReadHost& host, const XmlNode& node,
                        OmeDocument& document,
                        std::unordered_map<std::int32_t, std::int32_t>& fileDirectories)
{
    // A block without attributes says nothing of where its planes are, which the dimension order
    // then tells. One without a UUID names planes of the file that holds the XML.
    const std::vector<XmlAttributeView> attributes = node.AttributeViews();
    if (attributes.empty())
        return 0;
    OmeTiffData block;
    for (const auto& [name, value] : attributes) {
        if (OmeNameIs(name, "IFD"))
            block.IFD = OmeInt(value);
        else if (OmeNameIs(name, "FirstZ"))
            block.FirstZ = OmeInt(value);
        else if (OmeNameIs(name, "FirstC"))
            block.FirstC = OmeInt(value);
        else if (OmeNameIs(name, "FirstT"))
            block.FirstT = OmeInt(value);
        else if (OmeNameIs(name, "PlaneCount"))
            block.PlaneCount = OmeInt(value);
    }
    bool named = false;
    std::string_view fileName;
    std::string uuid;
    ForEachOmeChild(node, [&](std::string_view name, const XmlNode& child) {
        if (OmeNameIs(name, "UUID")) {
            named = true;
            fileName = {};
            ForEachOmeAttribute(child, [&](std::string_view attribute, std::string_view value) {
                if (OmeNameIs(attribute, "FileName"))
                    fileName = value;
            });
            uuid = child.TextUtf8();
        }
        return HRESULT{0};
    });
    if (named)
        block.File = NamedFileIndex(document, fileName, uuid);
    HRESULT status = 0;
    if (block.IFD != -1 && block.PlaneCount <= 0) {
        block.PlaneCount = 1;
    } else if (block.IFD == -1 && block.PlaneCount <= 0) {
        // Each file is counted once; the files of one element need not hold as many planes.
        auto counted = fileDirectories.find(block.File);
        if (counted == fileDirectories.end()) {
            const auto count = host.DirectoryCount(OmeTiffDataFile(state, document, block));
            if (!count)
                status = imagesets::kCannotOpenSetFile;
            counted = fileDirectories.emplace(block.File, count.value_or(-1)).first;
        }
        if (counted->second > 1) {
            block.PlaneCount = counted->second;
        } else {
            block.IFD = 0;
            block.PlaneCount = 1;
        }
    }
    document.TiffDataList.push_back(std::move(block));
    return status;
}

void ReadOmeStageLabel(const XmlNode& node, OmeImage& image)
{
    bool hasX = false;
    bool hasY = false;
    // The frames take this Z where their planes give none, in micrometres as a plane's would be.
    double zScale = 1;
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "ZUnit"))
            zScale = imagesets::LengthUnitRatio(OmeText(value), kMicrometres);
    });
    ForEachOmeAttribute(node, [&](std::string_view name, std::string_view value) {
        if (OmeNameIs(name, "Name")) {
            image.StageLabelName = OmeText(value);
        } else if (OmeNameIs(name, "X")) {
            image.StageX = OmeReal(value);
            hasX = true;
        } else if (OmeNameIs(name, "Y")) {
            image.StageY = OmeReal(value);
            hasY = true;
        } else if (OmeNameIs(name, "Z")) {
            image.StageZ = OmeReal(value) * zScale;
            image.HasStageZ = true;
        }
    });
    image.HasStagePosition = hasX && hasY;
}

} // namespace hx::tifset
