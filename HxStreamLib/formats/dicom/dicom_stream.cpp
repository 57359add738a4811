/*
 * Delivers the frames of uncompressed DICOM files. OpenFile has ReadDicomHeader find the pixels
 * and describes the image to the base class, whose Layout() then gives the sizes from which
 * ReadFrameData computes offsets. Frames with interleaved or single samples are read straight from
 * the file, while those stored as three planes are put together line by line. header_ and file_
 * must belong to the same file, so both are set in OpenFile before any frame is read.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/dicom/dicom_header.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/dicom.h"
#include "platform/files/file.h"

namespace hx::stream {
namespace {

// Relies on ReadDicomHeader having refused everything but 8 and 16 bits, so what is not 8 is 16.
DataType DataTypeOf(const DicomHeader& header)
{
    if (header.bitsAllocated == 8)
        return header.isSigned ? DataType::SignedChar : DataType::UnsignedChar;
    return header.isSigned ? DataType::SignedShort : DataType::UnsignedShort;
}

/// DICOM files, of one frame or many. Samples are delivered as they are stored, but for signed
/// ones, which are raised by half the range of their stored bits; MONOCHROME1 is not inverted, and
/// neither a palette nor YBR is converted.
class CHxStreamdcm final : public CHxStreamCommon<IHxStreamdcm> {
public:
    CHxStreamdcm() : CHxStreamCommon({}) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { file_ = {}; }
    void ReadFrameData(FrameTarget& target) override;
    bool IsLoadComplete() const override { return true; }

    void ReadPlanarFrame(FrameTarget& target, std::int64_t frameOffset) const;

    File file_;
    DicomHeader header_;
};

void CHxStreamdcm::OpenFile(hxfmFileMode mode)
{
    Require(mode == hxSTREAM_READ || mode == hxSTREAM_READ_PROPERTIES, kInvalidSource,
            "DICOM files can only be read.");
    file_ = File(Path());
    header_ = ReadDicomHeader(Path());
    // A bitDepth of 0 means that the file gave none, or more than it allocates.
    DescribeFile({
        .width = header_.columns,
        .height = header_.rows,
        .channels = header_.samplesPerPixel,
        .frames = header_.frames,
        .dataType = DataTypeOf(header_),
        .bitDepth = header_.bitsStored,
        .colorModel = header_.isMonochrome ? hxcmMinIsBlack : hxcmRGB,
        .imageBits = header_.bitsAllocated,
        .availableBytes = header_.pixelBytes,
        .storedPlain = true,
    });
    // Samples of these depths fill just part of their 16 bits: 12 bits give a range of 0 to 4095.
    // Other depths get no range here.
    if (const int bits = header_.bitsStored; bits == 10 || bits == 12 || bits == 13)
        Metadata().valueRange = {0, (1 << bits) - 1.0};
}

void CHxStreamdcm::ReadFrameData(FrameTarget& target)
{
    // Frames follow one another without gaps. At 512 by 512 single samples of 16 bits, each takes
    // 524288 bytes, so frame 2 starts 1048576 bytes after the first.
    const std::int64_t offset = header_.pixelOffset + CurrentFrame() * Layout().FrameBytes();
    if (header_.isPlanar)
        ReadPlanarFrame(target, offset);
    else
        target.ReadRaw(file_, offset);
}

void CHxStreamdcm::ReadPlanarFrame(FrameTarget& target, std::int64_t frameOffset) const
{
    // The division leaves no remainder, as isPlanar is kept only for three samples. A frame of 4
    // by 2 pixels of 8 bits has 24 bytes, planes of 8 and rows of 4, so row 1 of the last plane
    // starts at 16 + 4 = 20.
    const std::int64_t planeBytes = Layout().FrameBytes() / 3;
    const std::int64_t rowBytes = Layout().LineBytes() / 3;
    // Made once and reused for every line.
    Bytes rows[] = {Bytes(rowBytes), Bytes(rowBytes), Bytes(rowBytes)};
    target.ReadLines([&](LONG row, MutableByteSpan line) {
        for (int plane = 0; plane < 3; ++plane) {
            const std::int64_t offset = frameOffset + plane * planeBytes + row * rowBytes;
            // If any plane is cut short, the line is left unwritten and false reports it.
            if (file_.ReadSomeAt(offset, rows[plane]) < rows[plane].size())
                return false;
        }
        InterleavePlanes(line, rows[0], rows[1], rows[2], Layout().dataType);
        return true;
    });
}

std::string RegistryScript()
{
    // The signature is sought behind the preamble. A file without one does not match it, although
    // ReadDicomHeader can read such a file.
    return FormatScript({
        .name = "dcm",
        .aliases = {"dicom"},
        .description = "DICOM 3.0 Image",
        .extensions = "*.dcm;*.dicom",
        .entries = {{.key = "DCM", .signatures = {{128, "DICM"}}}},
        .supports = {"ColorSpace RGB",
                     "ColorSpace CMYK",
                     "ColorSpace Mono",
                     "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned",
                     "DataTypes 16Bit Unsigned",
                     "PixelTypes 8Bit",
                     "PixelTypes 12Bit",
                     "PixelTypes 16Bit",
                     "PixelTypes 24Bit",
                     "PixelTypes 36Bit",
                     "PixelTypes 48Bit",
                     "Compression None",
                     "Compression JPEG",
                     "Compression RLE",
                     "Byte Order RGB",
                     "Byte Order BGR",
                     "Byte Order RRR",
                     "Support Sequence",
                     "Color Index",
                     "NonInterlaced"},
        .denies = {"Compression Other"},
    });
}

} // namespace

HXU::ClassEntry DicomClass()
{
    return {CLSID_HxStreamdcm, u"HxStreamLib.HxStreamdcm", Allocate<CHxStreamdcm>, RegistryScript};
}

} // namespace hx::stream
