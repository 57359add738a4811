/*
 * Reads Bio-Rad PIC files, whose planes lie uncompressed one after the other behind the header.
 * OpenFile decodes the header, describes the layout to the base class and then takes comment and
 * pixel size from the notes. The file stays open in file_ until CloseFile, because ReadFrameData
 * reads each plane directly from its offset.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/open_modes.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/pic/pic_header.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/pic.h"
#include "platform/text/encoding.h"

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
};

/// Bio-Rad PIC files: stacks of grey planes.
class CHxStreampic final : public CHxStreamCommon<IHxStreampic> {
public:
    CHxStreampic() : CHxStreamCommon(kTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { file_ = {}; }
    void ReadFrameData(FrameTarget& target) override
    {
        target.ReadRaw(file_, PlaneOffset(CurrentFrame()));
    }

    std::int64_t PlaneOffset(LONG plane) const
    {
        // For 512 by 512 samples of 8 bits, plane 2 starts at 76 + 2 * 262144 = 524364. The frame
        // size comes from the layout, so this holds only after DescribeFile.
        return PicHeader::kSize + plane * Layout().FrameBytes();
    }
    void TakeNotes(const PicNotes& notes);

    File file_;
};

void CHxStreampic::OpenFile(hxfmFileMode mode)
{
    RefuseWriting(mode);
    file_ = File(Path());
    const PicHeader header = ReadPicHeader(file_);
    DescribeFile({
        .width = header.width,
        .height = header.height,
        .frames = header.planes,
        .dataType = header.hasByteSamples ? DataType::UnsignedChar : DataType::UnsignedShort,
        .colorModel = hxcmMinIsBlack,
        .availableBytes = BytesAfter(file_.Size(), PicHeader::kSize),
        .storedPlain = true,
    });
    // Planes count from 0, so the offset of the plane after the last is the end of the pixels,
    // where the notes begin. DescribeFile must have run before this.
    if (header.hasNotes)
        TakeNotes(ReadPicNotes(file_, PlaneOffset(header.planes)));
}

void CHxStreampic::TakeNotes(const PicNotes& notes)
{
    Metadata().comments = FromWindows1252(notes.comment);
    // An axis that has no note gets the size 1. If only AXIS_2 is there with 0.3, the pixels are
    // 0.3 by 1. Without either axis the calibration is left alone.
    if (notes.pixelWidth || notes.pixelHeight) {
        Calibrations().SetPixelSize(notes.pixelWidth.value_or(1), notes.pixelHeight.value_or(1),
                                    FromWindows1252(notes.unit));
    }
}

std::string RegistryScript()
{
    return FormatScript({
        .name = "pic",
        .description = "BioRad Image",
        .extensions = "*.pic",
        .entries = {{.key = "PIC"}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "DataTypes 8Bit Unsigned",
                     "DataTypes 8Bit Signed", "DataTypes 16Bit Unsigned", "DataTypes 16Bit Signed",
                     "DataTypes 32Bit Unsigned", "DataTypes 32Bit Signed", "DataTypes 32Bit Float",
                     "PixelTypes 8Bit", "PixelTypes 16Bit", "PixelTypes 24Bit", "PixelTypes 48Bit",
                     "Compression None", "Byte Order RGB", "Support Sequence", "XYZ Position"},
        .denies = {"Compression Other"},
    });
}

} // namespace

HXU::ClassEntry PicClass()
{
    return {CLSID_HxStreampic, u"HxStreamLib.HxStreampic", Allocate<CHxStreampic>, RegistryScript};
}

} // namespace hx::stream
