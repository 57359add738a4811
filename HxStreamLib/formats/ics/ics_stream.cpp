/*
 * Serves ICS files for their properties alone, from a header that OpenFile parses once into
 * header_. Layout, pixel size and date are passed on during the open, while the labels of a frame
 * are looked up in header_ when its properties are asked for. header_ therefore has to stay filled
 * until CloseFile empties it.
 */
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/properties_only.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/ics/ics_header.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/ics.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

/// The pixels lie in a companion, or else behind the header.
std::filesystem::path PixelFileOf(const std::filesystem::path& header)
{
    // replace_extension changes a path in place, so it works on a copy: for "cells.ics" the search
    // is for "cells.ids". Falling back to the header's own path is what OpenFile later detects by
    // comparing the result with Path().
    return FindCompanion(std::filesystem::path(header).replace_extension("ids")).value_or(header);
}

// Widths between the types round up: 12 bits become UnsignedShort and 17 bits a long. A real type
// of any width but 32 counts as Double.
DataType DataTypeOf(const IcsHeader& header, std::int32_t bits)
{
    if (header.isReal)
        return bits == 32 ? DataType::Float : DataType::Double;
    if (bits > 16)
        return header.isSigned ? DataType::SignedLong : DataType::UnsignedLong;
    return bits > 8 ? DataType::UnsignedShort : DataType::UnsignedChar;
}

/// The properties in Image Cytometry Standard headers. The data file is not opened.
class CHxStreamICS final : public CHxStreamCommon<IHxStreamICS> {
public:
    CHxStreamICS() : CHxStreamCommon(kPropertiesOnlyTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { header_ = {}; }
    void ReadFrameProperties(const FrameTransfer& frame) override
    {
        header_.LabelsOf(frame.streamFrame).ApplyTo(frame.image.Frame(frame.imageFrame));
    }

    IcsHeader header_;
};

void CHxStreamICS::OpenFile(hxfmFileMode mode)
{
    RefuseAllButProperties(mode);
    header_ = ReadIcsHeader(Path());
    const IcsDimension x = header_.Along(IcsAxis::X);
    const IcsDimension y = header_.Along(IcsAxis::Y);
    const std::int32_t bits = header_.Along(IcsAxis::Bits).size;
    const DataType type = DataTypeOf(header_, bits);
    const std::filesystem::path pixels = PixelFileOf(Path());
    // Only UnsignedShort passes on a depth, since 12 bits and 16 bits share that type; the others
    // leave it at 0.
    DescribeFile({
        .width = x.size,
        .height = y.size,
        .frames = PlausiblePlaneCount(header_.PlaneCount(), pixels),
        .dataType = type,
        .bitDepth = type == DataType::UnsignedShort ? ImageBitsFor(bits) : 0,
        .colorModel = hxcmMinIsBlack,
        // A data file of its own holds nothing else; one behind the header holds it too.
        .availableBytes = std::int64_t(File(pixels).Size()),
        .storedPlain = pixels != Path(),
    });
    Calibrations().SetPixelSize(x.scale, y.scale, FromWindows1252(header_.planeUnit));
    // A header without a date leaves 0 here.
    Metadata().acquisitionDate = header_.date.value_or(0);
}

} // namespace

HXU::ClassEntry IcsClass()
{
    return {CLSID_HxStreamICS, u"HxStreamLib.HxStreamICS", Allocate<CHxStreamICS>,
            [] { return PropertiesOnlyScript("ICS", "Image Cytometry Standard"); }};
}

} // namespace hx::stream
