/*
 * Connects the bitmap decoder and writer to the common stream class. Opening for reading parses
 * the header and describes the image; opening to write leaves the file alone until frame data
 * arrives. The decoder holds the file open, so a write drops it, and the next SeekFrame builds a
 * new one from the file then in place.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/raster_codec.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/write_source.h"
#include "HxStreamLib/formats/bmp/bmp_codec.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/bmp.h"
#include "platform/files/replacement.h"

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
    .storage = StorageSupport::SizeOnly,
};

/// Windows and OS/2 bitmap files, of which the first image is read.
class CHxStreamBmp final : public CHxStreamCommon<IHxStreambmp> {
public:
    CHxStreamBmp() : CHxStreamCommon(kTraits) {}

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override { decoder_.reset(); }
    void SeekFrame(LONG frame) override;
    bool ReadLine(LONG row, MutableByteSpan line) override;
    void WriteFrameData(WriteSource& source) override;
    bool IsImageTypeSupported(hxPixelTypeCode type) const override;

    void ReadHeader() { DescribeFile(decoder_.emplace(Path()).Layout()); }

    std::optional<BmpDecoder> decoder_;
};

void CHxStreamBmp::OpenFile(hxfmFileMode mode)
{
    if (mode == hxSTREAM_WRITE)
        return;
    KeepErrorCodes([&] { ReadHeader(); });
    // WriteFrameData looks at this setting, so a coded file that is changed is coded again unless
    // the setting is changed.
    SetCompression(decoder_->IsRunLengthCoded() ? hxscRLE : hxscNone);
    ReadSemMetadata();
}

void CHxStreamBmp::SeekFrame(LONG)
{
    // The decoder is missing after a write. The frame number is not needed, as a bitmap has one
    // frame.
    if (!decoder_)
        ReadHeader();
}

bool CHxStreamBmp::ReadLine(LONG row, MutableByteSpan line)
{
    decoder_->ReadRow(row, line);
    return true;
}

void CHxStreamBmp::WriteFrameData(WriteSource& source)
{
    // An image that a bitmap cannot hold throws here, while the decoder and the old file are still
    // untouched.
    const BmpHeader header = BmpHeaderFor(source.Layout(), GetCompression() == hxscRLE);
    // Releases the file, since Windows commonly refuses to replace one that is open.
    decoder_.reset();
    // A file that was opened to be changed survives a write that fails.
    ReplacementFile file(Path());
    WriteBmp(file.DraftPath(), header, {Metadata().dotsPerInchX, Metadata().dotsPerInchY},
             [&](LONG y) { return source.PackedRow(y); });
    // Reached only when WriteBmp has written and closed the whole draft.
    file.Commit();
}

bool CHxStreamBmp::IsImageTypeSupported(hxPixelTypeCode type) const
{
    return type == hxptGray8 || type == hxptRGB8;
}

std::string RegistryScript()
{
    // The two signatures are the file types that FindFirstImage accepts: an OS/2 array and a
    // single bitmap.
    return FormatScript({
        .name = "Bmp",
        .description = "Windows Bitmap Image",
        .extensions = "*.bmp",
        .entries = {{.key = "BMP", .writable = true, .signatures = {{0, "BA"}, {0, "BM"}}}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned", "PixelTypes 8Bit", "PixelTypes 24Bit",
                     "Compression None", "Compression RLE", "Byte Order RGB", "Byte Order BGR",
                     "Color Index"},
        .denies = {"Compression Other", "NonUniform Width"},
    });
}

} // namespace

HXU::ClassEntry BmpClass()
{
    return {CLSID_HxStreambmp, u"HxStreamLib.HxStreamBmp", Allocate<CHxStreamBmp>, RegistryScript};
}

} // namespace hx::stream
