/*
 * Implements the PNG stream on top of PngDecoder and PngEncoder. Opening for reading creates the
 * decoder and takes over layout and text; opening for writing only sets up a draft, which
 * WriteFrameData fills and commits once. The decoder cannot go back, so SeekFrame replaces one
 * that has begun. The compression level is loaded when first needed and stored on closing if a
 * caller has set it.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/settings.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/write_source.h"
#include "HxStreamLib/formats/png/png_codec.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/png.h"
#include "platform/base/scope.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

// These limits serve the property, the stored setting and the save option alike, so changing them
// here changes all three.
constexpr LONG kFastestLevel = 1;
constexpr LONG kSmallestLevel = 9;

constexpr std::u16string_view kSection = u"HxStreampng";
constexpr std::u16string_view kLevelKey = u"CompressionLevel";

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
};

/// Portable Network Graphics files, of one frame each.
class CHxStreampng final : public CHxStreamCommon<IHxStreampng> {
public:
    CHxStreampng() : CHxStreamCommon(kTraits) {}

    HRESULT get_CompressionLevel(LONG* level) override
    {
        return Guarded(kIdCompressionLevel, [&] { Result(level) = Level(); });
    }

    HRESULT put_CompressionLevel(LONG level) override
    {
        return Guarded(kIdCompressionLevel, [&] {
            // A refused level leaves both the current one and the flag for storing it untouched.
            Require(level >= kFastestLevel && level <= kSmallestLevel, E_INVALIDARG);
            level_ = level;
            levelChosen_ = true;
        });
    }

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    std::optional<FileStatus> OpenedFileStatus() const override
    {
        // Empty while writing, since only reading creates a decoder.
        return decoder_ ? decoder_->FileStatusWhenOpened() : std::nullopt;
    }
    void SeekFrame(LONG frame) override;
    void ReadFrameData(FrameTarget& target) override;
    bool ReadLine(LONG row, MutableByteSpan line) override;
    void WriteFrameData(WriteSource& source) override;
    bool IsImageTypeSupported(hxPixelTypeCode type) const override;

    void ReadHeader();
    void TakeText(const PngText& chunk);
    /// The level that a caller has chosen, or else the one stored, looked up when it is needed:
    /// most streams only read.
    LONG Level()
    {
        // Clamped because the stored value may lie outside the range: 0 becomes 1 and 20 becomes
        // 9.
        if (!level_)
            level_ = std::clamp(ReadSetting(kSection, kLevelKey, kFastestLevel), kFastestLevel,
                                kSmallestLevel);
        return *level_;
    }

    std::optional<PngDecoder> decoder_;
    /// From Open until the one image has been written.
    std::optional<ReplacementFile> draft_;
    std::optional<LONG> level_;
    /// Whether a caller has set the level since it was last stored for the streams to come.
    bool levelChosen_ = false;
};

// After a read, decoder_ is set and draft_ empty; after a write it is the reverse. Other methods
// tell the two modes apart by this.
void CHxStreampng::OpenFile(hxfmFileMode mode)
{
    Require(mode != hxSTREAM_READ_WRITE, kInvalidSource, "A PNG file cannot be changed in place.");
    if (mode == hxSTREAM_WRITE) {
        draft_.emplace(Path());
        return;
    }
    ReadHeader();
    SetCompression(hxscZIP);
    // Texts are taken here and not in ReadHeader, which SeekFrame may run again: the comments
    // would then be appended twice.
    for (const PngText& chunk : decoder_->Texts())
        TakeText(chunk);
}

void CHxStreampng::CloseFile() noexcept
{
    decoder_.reset();
    draft_.reset();
    // The exchange clears the flag, so closing again stores nothing. Whenever the flag is set,
    // put_CompressionLevel has filled level_, so it can be read directly.
    if (std::exchange(levelChosen_, false))
        SaveSetting(kSection, kLevelKey, *level_);
}

// The frame number is ignored, as there is just one. A decoder that has read no row yet is kept,
// so the first read does not open the file twice.
void CHxStreampng::SeekFrame(LONG)
{
    // libpng cannot go back, so a second read starts the file anew.
    if (!decoder_ || decoder_->HasStarted())
        ReadHeader();
}

void CHxStreampng::ReadFrameData(FrameTarget& target)
{
    if (!decoder_->IsInterlaced())
        return StreamFormat::ReadFrameData(target);
    // Interlaced rows are complete only after the last pass, so the image is decoded straight into
    // the frame's buffer instead of line by line.
    decoder_->ReadImage(target.FrameBuffer());
    target.Commit();
}

bool CHxStreampng::ReadLine(LONG row, MutableByteSpan line)
{
    // Rows must be asked for in ascending order. A failure arrives as an exception, so the result
    // is true whenever this returns.
    decoder_->ReadRow(row, line);
    return true;
}

void CHxStreampng::WriteFrameData(WriteSource& source)
{
    Require(draft_, kInvalidDestination, "A PNG file holds one image.");
    // Drops the draft whether writing succeeds or fails, so a second image meets the error above.
    // It is declared before the encoder and therefore runs after the encoder is destroyed, when
    // the draft is no longer in use.
    const ScopeExit close([&] { draft_.reset(); });
    const FileLayout& image = source.Layout();
    // Samples of 12 bits in two bytes fail here, and so do 32-bit ones. One-byte samples pass, and
    // Begin gets their bit depth as it is.
    Require(image.SampleBytes() == 1 || image.bitDepth == 16, kInvalidDestination,
            "A PNG file takes integer samples of up to 8 bits, or of 16.");

    PngEncoder encoder(draft_->DraftPath());
    encoder.Begin({image.width, image.height, image.channels, image.bitDepth}, Level());
    for (LONG y = 0; y < image.height; ++y)
        encoder.WriteRow(source.Row(y));
    encoder.Finish();
    // Reached only when every row and the end of the file have been written; an exception before
    // this leaves the draft uncommitted.
    draft_->Commit();
}

bool CHxStreampng::IsImageTypeSupported(hxPixelTypeCode type) const
{
    // Grey or RGB at 8 or 16 bits, the same forms that the decoder produces.
    return type == hxptGray8 || type == hxptRGB8 || type == hxptGray16 || type == hxptRGB16;
}

void CHxStreampng::ReadHeader()
{
    // emplace destroys an earlier decoder first, so references to its header or rows must not be
    // held across this call.
    const PngHeader& header = decoder_.emplace(Path()).Header();
    DescribeFile({
        .width = header.width,
        .height = header.height,
        .channels = header.channels,
        .frames = 1,
        .dataType = header.bitDepth == 16 ? DataType::UnsignedShort : DataType::UnsignedChar,
        .colorModel = header.channels == 1 ? hxcmMinIsBlack : hxcmRGB,
        .availableBytes = decoder_->MostDecodedBytes(),
    });
}

void CHxStreampng::TakeText(const PngText& chunk)
{
    const auto& [key, text] = chunk;
    if (EqualsNoCase(key, "Description") || EqualsNoCase(key, "Comment")) {
        Metadata().AppendComment(FromUtf8(text));
    } else if (EqualsNoCase(key, "Copyright")) {
        Metadata().rights = FromUtf8(text);
    } else if (EqualsNoCase(key, "XML:com.adobe.xmp")) {
        // Kept as the UTF-8 it came in, unlike the texts above.
        Metadata().xmpPacket = text;
    } else if (EqualsNoCase(key, "MicronsPerPixel")) {
        const double size = LeadingDouble(text);
        // The file gives one number, which is used for both width and height of a pixel.
        Calibrations().SetPixelSize(size, size, hxluMicrometer);
    }
}

std::string RegistryScript()
{
    return FormatScript({
        .name = "png",
        .description = "Portable Network Graphic (PNG)",
        .extensions = "*.png",
        .entries = {{.key = "PNG", .writable = true, .signatures = {{1, "MNG"}, {1, "PNG"}}}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned", "DataTypes 16Bit Unsigned", "PixelTypes 8Bit",
                     "PixelTypes 16Bit", "PixelTypes 24Bit", "PixelTypes 48Bit", "Compression Zip",
                     "Byte Order RGB", "Byte Order BGR", "Alpha Transparency", "NonInterlaced",
                     "Date/Time"},
        .denies = {"Compression Other"},
        .saveOptions = {{.description = "PNG Compression Factor (9 is the slowest)",
                         .minimum = kFastestLevel,
                         .maximum = kSmallestLevel,
                         .defaultValue = kFastestLevel,
                         .property = IHxStreampng::kIdCompressionLevel}},
    });
}

} // namespace

HXU::ClassEntry PngClass()
{
    return {CLSID_HxStreampng, u"HxStreamLib.HxStreampng", Allocate<CHxStreampng>, RegistryScript};
}

} // namespace hx::stream
