/*
 * Reads and writes JPEG 2000 files as streams of one frame, through the jpeg2000 decoder and
 * encoder. Opening for reading parses the header into decoder_, which ReadFrameData uses up and
 * releases; SeekFrame makes a new one when it is gone. Opening for writing sets up draft_, and
 * WriteFrameData fills and commits it, with written_ barring a second image. The stream's
 * compression setting decides whether the quality is applied.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/image_reader.h"
#include "HxStreamLib/core/raster_codec.h"
#include "HxStreamLib/core/settings.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/write_source.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/jpeg2000.h"
#include "platform/base/scope.h"
#include "platform/files/replacement.h"
#include "platform/jpeg2000/decoder.h"
#include "platform/jpeg2000/encoder.h"

namespace hx::stream {
namespace {

using jpeg2000::kHighestQuality;
using jpeg2000::kLowestQuality;

constexpr std::u16string_view kSection = u"HxStreamJP2";
constexpr std::u16string_view kQualityKey = u"Quality";
constexpr LONG kDefaultQuality = 95;

/// An image of one colour takes almost nothing, so only an absurd size can be told from a true one.
constexpr int kLargestExpansion = 1 << 20;

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
    .characteristics = hxsfcIsJPEG,
};

/// JPEG 2000 files, of one frame each.
class CHxStreamJP2 final : public CHxStreamCommon<IHxStreamJP2> {
public:
    CHxStreamJP2() : CHxStreamCommon(kTraits) {}

    HRESULT get_CompressionQuality(LONG* quality) override
    {
        return Guarded(kIdCompressionQuality, [&] { Result(quality) = quality_; });
    }

    HRESULT put_CompressionQuality(LONG quality) override
    {
        return Guarded(kIdCompressionQuality, [&] {
            // Unlike a stored setting, which is clamped when the stream is created, a value from
            // the caller is refused if it is out of range.
            Require(quality >= kLowestQuality && quality <= kHighestQuality, E_INVALIDARG);
            quality_ = quality;
            HXU::SetHostSetting(kSettingsGroup, kSection, kQualityKey, quality);
            // Comes after the value has been stored, so a call refused here still sets the quality
            // for later files. Before anything is written, the compression does not matter.
            Require(!written_ || GetCompression() == hxscJPEG, E_INVALIDARG,
                    "The file was written without loss.");
        });
    }

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    void SeekFrame(LONG frame) override;
    void ReadFrame(const FrameTransfer& frame) override;
    void ReadFrameData(FrameTarget& target) override;
    void WriteFrameData(WriteSource& source) override;
    bool IsLossy() override { return true; }
    bool IsImageTypeSupported(hxPixelTypeCode type) const override;

    void ReadHeader();

    // Declared before decoder_, which is made from it, so that it is destroyed after it. CloseFile
    // keeps the same order.
    File file_;
    std::optional<jpeg2000::Decoder> decoder_;
    std::optional<ReplacementFile> draft_;
    // Set once a write has begun, whether or not it succeeds, and cleared by CloseFile.
    bool written_ = false;
    LONG quality_ = std::clamp(ReadSetting(kSection, kQualityKey, kDefaultQuality), kLowestQuality,
                               kHighestQuality);
};

void CHxStreamJP2::OpenFile(hxfmFileMode mode)
{
    Require(mode != hxSTREAM_READ_WRITE, kInvalidSource,
            "A JPEG 2000 file cannot be changed in place.");
    // Nothing is parsed for writing, so decoder_ and file_ stay empty.
    if (mode == hxSTREAM_WRITE) {
        draft_.emplace(Path());
        return;
    }
    file_ = File(Path());
    ReadHeader();
    SetCompression(hxscJPEG);
}

void CHxStreamJP2::CloseFile() noexcept
{
    decoder_.reset();
    file_ = {};
    draft_.reset();
    written_ = false;
}

// ReadFrameData releases the decoder, so a second read finds none and parses the header again from
// file_, which stays open. The first read uses the one that OpenFile made.
void CHxStreamJP2::SeekFrame(LONG)
{
    if (!decoder_)
        ReadHeader();
}

void CHxStreamJP2::ReadFrame(const FrameTransfer& frame)
{
    // The whole image is decoded before its first row, which may take seconds.
    if (frame.rowObserver)
        decoder_->SetCheckpoint([&] { frame.rowObserver(0); });
    // The checkpoint refers to this call's frame, so it must be cleared on every way out. After
    // ReadFrameData the decoder is usually gone already, and the checkpoint with it; the test
    // covers that, while a failure before the rows leaves a decoder to clear.
    const ScopeExit forget([&] {
        if (decoder_)
            decoder_->SetCheckpoint({});
    });
    StreamFormat::ReadFrame(frame);
}

void CHxStreamJP2::ReadFrameData(FrameTarget& target)
{
    // The decoder holds the whole image, even for a preview, and at several times its size.
    CheckFileHolds(Layout(), 0);
    // Frees the decoded image as soon as the rows have been handed over, or when reading them
    // throws, instead of holding it until the file is closed.
    const ScopeExit release([&] { decoder_.reset(); });
    target.ReadLines([&](LONG row, MutableByteSpan line) {
        decoder_->ReadRow(row, line);
        return true;
    });
}

void CHxStreamJP2::WriteFrameData(WriteSource& source)
{
    Require(!written_, kInvalidDestination, "A JPEG 2000 file holds one image.");
    // The codec takes no sample beyond the precision that it is told of.
    source.KeepEverySampleWhole();
    const FileLayout& image = source.Layout();
    const int bits = image.bitDepth;
    // Grey of 12 bits passes; RGB of 16 bits and images of two or four channels do not. This is
    // checked before written_ is set, so a refused image leaves the file open to another.
    Require(image.channels == 1 ? bits >= 8 && bits <= 16 : image.channels == 3 && bits == 8,
            kInvalidDestination, "A JPEG 2000 file takes grey of 8 to 16 bits, or RGB of 8.");

    jpeg2000::EncoderOptions options{
        .resolution = {Metadata().dotsPerInchX, Metadata().dotsPerInchY},
    };
    // With any other compression the option keeps its default, and the file counts as written
    // without loss in put_CompressionQuality.
    if (GetCompression() == hxscJPEG)
        options.quality = quality_;
    // The rows are all taken before the last tiles are coded, which may take seconds with the bar
    // full.
    if (const api::Progress progress = ProgressOf(State())) {
        // The options outlive this block, so the progress object and the row count are captured by
        // value. Each call repeats the last step, which leaves the bar full, and then turns a
        // cancel into E_ABORT, which ends the coding.
        options.betweenTiles = [progress, rows = image.height] {
            progress.Step(rows);
            Require(progress.Cancelled() == VARIANT_FALSE, E_ABORT);
        };
    }
    // Set before the coding starts, because a failure may leave the draft partly filled, and a
    // second attempt must not write into it.
    written_ = true;
    WriteJp2(draft_->Draft(), {image.width, image.height, image.channels, bits}, options,
             [&](LONG y) { return source.Row(y); });
    // Reached only if WriteJp2 has returned. After an exception the draft stays uncommitted until
    // CloseFile drops it.
    draft_->Commit();
}

bool CHxStreamJP2::IsImageTypeSupported(hxPixelTypeCode type) const
{
    return type == hxptGray8 || type == hxptRGB8;
}

void CHxStreamJP2::ReadHeader()
{
    // The decoder is replaced as a whole, and the format reference points into the new one. A
    // depth of 12 bits gives UnsignedShort samples with a bitDepth of 12, and 8 bits stay
    // UnsignedChar.
    const jpeg2000::ImageFormat& format = decoder_.emplace(file_).Format();
    DescribeFile({
        .width = format.width,
        .height = format.height,
        .channels = format.channels,
        .frames = 1,
        .dataType = format.bits > 8 ? DataType::UnsignedShort : DataType::UnsignedChar,
        .bitDepth = format.bits,
        .colorModel = format.channels == 1 ? hxcmMinIsBlack : hxcmRGB,
        .imageBits = format.bits,
        .raisedSigned = format.isSigned,
        .availableBytes = PlausibleBytes(file_.Size(), kLargestExpansion),
    });
}

std::string RegistryScript()
{
    // A JP2 file starts with a signature box of 12 bytes. The length of the next box fills bytes
    // 12 to 15, so its type "ftyp" stands at 16, with the brand "jp2" right behind it at 20.
    return FormatScript({
        .name = "JP2",
        .description = "JPEG2000",
        .extensions = "*.jp2;*.jpf",
        .entries = {{.key = "JP2", .writable = true, .signatures = {{16, "ftypjp2"}}}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "DataTypes 8Bit Unsigned",
                     "PixelTypes 8Bit", "PixelTypes 24Bit", "Compression JPEG",
                     "Compression JPEG2000 Lossless", "Byte Order RGB"},
        .denies = {"Compression Other"},
        .saveOptions = {JpegQualityOption(IHxStreamJP2::kIdCompressionQuality)},
    });
}

} // namespace

HXU::ClassEntry Jpeg2000Class()
{
    return {CLSID_HxStreamJP2, u"HxStreamLib.HxStreamJP2", Allocate<CHxStreamJP2>, RegistryScript};
}

} // namespace hx::stream
