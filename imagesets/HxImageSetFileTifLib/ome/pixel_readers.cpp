#include "imagesets/HxImageSetFileTifLib/ome/pixel_readers.h"

#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/ome/xml_access.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/unit_names.h"
#include "platform/text/encoding.h"

#include <algorithm>

namespace hx::tifset {

namespace {

/// Reads the letters after "XY" into the read state's positions; the three stay -1 without an
/// order.
HRESULT ReadDimensionOrder(std::u16string_view order, OmeReadState& state)
{
    state.ZOrder = state.TOrder = state.COrder = -1;
    for (std::size_t p = 2; p < order.size(); ++p) {
        const auto position = static_cast<std::int32_t>(p - 2);
        switch (order[p]) {
        case u'Z':
            state.ZOrder = position;
            break;
        case u'T':
            state.TOrder = position;
            break;
        case u'C':
            state.COrder = position;
            break;
        default:
            return imagesets::kCorruptSetHeader;
        }
    }
    return 0;
}

/// The number stays as written; only its unit changes to the one the file names.
OmeLengthUnit ReadLengthUnit(std::u16string_view text)
{
    if (text.empty())
        return {};
    if (const auto unit = imagesets::ParseLengthUnit(ToWindows1252(text)))
        return {static_cast<std::int32_t>(*unit), {}};
    return {hxluCustom, std::u16string(text)};
}

struct PhysicalSizes {
    std::optional<double> x, y;
    std::u16string xUnit;
};

void ReadPixelsChildren(OmeReadState& state, OmeReadHost& host, const XmlNode& pixels,
                        OmeDocument& document, OmeImage& image, HRESULT& status)
{
    std::int32_t fileDirectories = -1;
    status = ForEachOmeChild(pixels, [&](std::u16string_view name, const XmlNode& child) {
        if (OmeNameIs(name, u"TiffData")) {
            if (image.FirstTiffData == -1)
                image.FirstTiffData = static_cast<std::int32_t>(document.TiffDataList.size());
            return ReadOmeTiffData(state, host, child, document, fileDirectories);
        }
        if (OmeNameIs(name, u"Plane"))
            ReadOmePlane(child, document, image);
        else if (OmeNameIs(name, u"Channel"))
            ReadOmeChannel(child, image.Channels);
        return HRESULT{0};
    });
    image.TiffDataCount =
        image.FirstTiffData >= 0
            ? static_cast<std::int32_t>(document.TiffDataList.size()) - image.FirstTiffData
            : 0;
}

} // namespace

HRESULT ReadOmePixels(OmeReadState& state, OmeReadHost& host, const XmlNode& pixels,
                      OmeDocument* document, OmeImage& image)
{
    if (document)
        document->PhysicalSizeZ = document->TimeIncrement = 0.0;
    std::optional<std::u16string> order;
    PhysicalSizes sizes;
    bool badOrder = false;
    ForEachOmeAttribute(pixels, [&](std::u16string_view name, std::u16string_view value) {
        if (badOrder)
            return;
        if (OmeNameIs(name, u"DimensionOrder")) {
            badOrder = value.size() < 2 || value[0] != u'X' || value[1] != u'Y';
            order = value;
        } else if (OmeNameIs(name, u"SizeZ")) {
            image.SizeZ = OmeInt(value);
        } else if (OmeNameIs(name, u"SizeC")) {
            image.SizeC = OmeInt(value);
        } else if (OmeNameIs(name, u"SizeT")) {
            image.SizeT = OmeInt(value);
        } else if (OmeNameIs(name, u"SignificantBits")) {
            image.SignificantBits = OmeInt(value);
        } else if (!document) {
            return;
        } else if (OmeNameIs(name, u"PhysicalSizeX")) {
            sizes.x = OmeReal(value);
        } else if (OmeNameIs(name, u"PhysicalSizeY")) {
            sizes.y = OmeReal(value);
        } else if (OmeNameIs(name, u"PhysicalSizeXUnit")) {
            sizes.xUnit = value;
        } else if (OmeNameIs(name, u"PhysicalSizeZ")) {
            document->PhysicalSizeZ = OmeReal(value);
        } else if (OmeNameIs(name, u"TimeIncrement")) {
            document->TimeIncrement = OmeReal(value);
        }
    });
    if (badOrder)
        return imagesets::kSetOptionsNotSupported;
    if (const HRESULT status = ReadDimensionOrder(order.value_or(u""), state); status != 0)
        return status;
    if (!document)
        return 0;
    document->ZOrder = state.ZOrder;
    document->TOrder = state.TOrder;
    document->COrder = state.COrder;
    HRESULT status = 0;
    ReadPixelsChildren(state, host, pixels, *document, image, status);
    if (sizes.x && sizes.y && !document->HasCalibration) {
        document->HasCalibration = true;
        document->PixelSizeX = *sizes.x;
        document->PixelSizeY = *sizes.y;
        document->CalibrationUnit = ReadLengthUnit(sizes.xUnit);
    }
    return status;
}

void ReadOmePlane(const XmlNode& node, OmeDocument& document, OmeImage& image)
{
    OmePlane plane;
    bool hasX = false;
    bool hasY = false;
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"TheZ")) {
            plane.TheZ = OmeInt(value);
        } else if (OmeNameIs(name, u"TheC")) {
            plane.TheC = OmeInt(value);
        } else if (OmeNameIs(name, u"TheT")) {
            plane.TheT = OmeInt(value);
        } else if (OmeNameIs(name, u"PositionX")) {
            plane.PositionX = image.StageX = OmeReal(value);
            hasX = true;
        } else if (OmeNameIs(name, u"PositionY")) {
            plane.PositionY = image.StageY = OmeReal(value);
            hasY = true;
        } else if (OmeNameIs(name, u"PositionZ")) {
            plane.PositionZ = OmeReal(value);
            plane.HasPositionZ = true;
            document.MinPositionZ = std::min(document.MinPositionZ, plane.PositionZ);
            document.MaxPositionZ = std::max(document.MaxPositionZ, plane.PositionZ);
        } else if (OmeNameIs(name, u"ExposureTime")) {
            plane.ExposureTime = OmeReal(value);
        }
    });
    if (hasX && hasY)
        plane.HasPositionXY = image.HasStagePosition = true;
    document.Planes.push_back(plane);
}

HRESULT ReadOmeTiffData(OmeReadState& state, OmeReadHost& host, const XmlNode& node,
                        OmeDocument& document, std::int32_t& fileDirectories)
{
    // Writers that leave out either say nothing of where the planes are, which the dimension
    // order then tells.
    const std::vector<XmlAttribute> attributes = node.Attributes();
    if (attributes.empty() || !node.Child(0))
        return 0;
    OmeTiffData block;
    for (const auto& [name, value] : attributes) {
        if (OmeNameIs(name, u"IFD"))
            block.IFD = OmeInt(value);
        else if (OmeNameIs(name, u"FirstZ"))
            block.FirstZ = OmeInt(value);
        else if (OmeNameIs(name, u"FirstC"))
            block.FirstC = OmeInt(value);
        else if (OmeNameIs(name, u"FirstT"))
            block.FirstT = OmeInt(value);
        else if (OmeNameIs(name, u"PlaneCount"))
            block.PlaneCount = OmeInt(value);
    }
    ForEachOmeChild(node, [&](std::u16string_view name, const XmlNode& child) {
        if (OmeNameIs(name, u"UUID")) {
            block.FileName = child.Attribute(u"FileName").value_or(u"");
            block.Uuid = child.Text();
        }
        return HRESULT{0};
    });
    HRESULT status = 0;
    if (block.IFD != -1 && block.PlaneCount <= 0) {
        block.PlaneCount = 1;
    } else if (block.IFD == -1 && block.PlaneCount <= 0) {
        if (fileDirectories == -1) {
            const auto count = host.DirectoryCount(OmePlaneFile(state, document, block));
            fileDirectories = count.value_or(-1);
            if (!count)
                status = imagesets::kCannotOpenSetFile;
        }
        if (fileDirectories > 1) {
            block.PlaneCount = fileDirectories;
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
    ForEachOmeAttribute(node, [&](std::u16string_view name, std::u16string_view value) {
        if (OmeNameIs(name, u"Name")) {
            image.StageLabelName = value;
        } else if (OmeNameIs(name, u"X")) {
            image.StageX = OmeReal(value);
            hasX = true;
        } else if (OmeNameIs(name, u"Y")) {
            image.StageY = OmeReal(value);
            hasY = true;
        } else if (OmeNameIs(name, u"Z")) {
            image.StageZ = OmeReal(value);
            image.HasStageZ = true;
        }
    });
    image.HasStagePosition = hasX && hasY;
}

} // namespace hx::tifset
