/*
 * Reads and writes JPEG files as streams of one frame, on top of JpegDecoder and JpegEncoder.
 * Opening for reading parses the header and markers into decoder_, from which layout, comments,
 * XMP, EXIF and IPTC are drawn; pixels are decoded only once rows are asked for. Opening for
 * writing merely sets up draft_, which WriteFrameData fills, commits and drops, so a second image
 * finds none. Quality, smoothing and colour space outlive the object as host settings.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/settings.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/core/write_source.h"
#include "HxStreamLib/formats/jpeg/jpeg_codec.h"
#include "HxStreamLib/metadata/exif.h"
#include "HxStreamLib/metadata/iptc.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/jpeg.h"
#include "interfaces/host/errors.h"
#include "platform/base/scope.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace hx::stream {
namespace {

constexpr std::u16string_view kSection = u"HxStreamjpg";
constexpr std::u16string_view kQualityKey = u"Quality";
constexpr std::u16string_view kSmoothingKey = u"Smooth";
constexpr std::u16string_view kColorSpaceKey = u"JPEGColorSpace";

constexpr LONG kDefaultQuality = 95;
constexpr LONG kDefaultSmoothing = 1;

/// The values of the setting that tells the colour space of the last file.
enum ColorSpace : LONG { kGrey = 1, kRgb = 2, kYCbCr = 3 };

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
};

// The result is a view into the markers, so it holds only as long as the decoder that owns them.
std::string_view FindXmpPacket(const JpegMarkers& markers)
{
    constexpr std::string_view kIdentifier = "http://ns.adobe.com/xap/1.0/";
    for (const Bytes& segment : markers.app1) {
        const std::string_view text = AsText(segment);
        // The identifier is followed by a NUL, which the packet starts behind. Asking for more
        // bytes than the identifier has keeps substr in range: with its 28 characters the packet
        // starts at 29, and a segment of exactly 29 bytes gives an empty packet.
        if (text.size() > kIdentifier.size() && EqualsNoCase(UpToNul(text), kIdentifier))
            return UpToNul(text.substr(kIdentifier.size() + 1));
    }
    return {};
}

/// The TIFF structure in the first EXIF segment.
ByteSpan FindExif(const JpegMarkers& markers)
{
    // "Exif" and two NULs. Only the four letters are compared, so a segment may be shorter than
    // six bytes; the minimum then gives an empty span instead of one out of range, and
    // ReadFrameProperties skips it.
    constexpr std::size_t kIdentifierBytes = 6;
    for (const ByteSpan segment : markers.app1) {
        if (AsText(segment).starts_with("Exif"))
            return segment.subspan(std::min(kIdentifierBytes, segment.size()));
    }
    return {};
}

/// What follows the name of the program that wrote the first segment.
Bytes ImageResources(const JpegMarkers& markers)
{
    // The segments are joined in file order, so that a block cut at the end of one runs on into
    // the next.
    Bytes joined;
    for (const Bytes& segment : markers.app13)
        joined.insert(joined.end(), segment.begin(), segment.end());
    // The name goes together with its NUL: 13 characters take 14 bytes. Without any segment the
    // count would be 0 + 1, and the minimum brings it back to 0, which keeps erase within the
    // empty buffer.
    const std::size_t nameBytes = std::min(UpToNul(AsText(joined)).size() + 1, joined.size());
    joined.erase(joined.begin(), joined.begin() + nameBytes);
    return joined;
}

std::u16string LastComment(const JpegMarkers& markers)
{
    return markers.comments.empty() ? u""
                                    : FromWindows1252(UpToNul(AsText(markers.comments.back())));
}

/// JPEG files, of one frame each.
class CHxStreamjpg final : public CHxStreamCommon<IHxStreamjpg> {
public:
    CHxStreamjpg() : CHxStreamCommon(kTraits) {}

    HRESULT get_CompressionQuality(LONG* quality) override
    {
        return Guarded(kIdCompressionQuality, [&] { Result(quality) = quality_; });
    }

    HRESULT put_CompressionQuality(LONG quality) override
    {
        return Guarded(kIdCompressionQuality, [&] {
            // The value is taken as it comes. The encoder acts on 150 as on 100, while the getter
            // still returns 150. Storing the setting at once makes it the starting value of
            // streams created later.
            quality_ = quality;
            HXU::SetHostSetting(kSettingsGroup, kSection, kQualityKey, quality);
        });
    }

    HRESULT get_SmoothingLevel(LONG* level) override
    {
        return Guarded(kIdSmoothingLevel, [&] { Result(level) = smoothing_; });
    }

    HRESULT put_SmoothingLevel(LONG level) override
    {
        return Guarded(kIdSmoothingLevel, [&] {
            smoothing_ = level;
            HXU::SetHostSetting(kSettingsGroup, kSection, kSmoothingKey, level);
        });
    }

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    void SeekFrame(LONG frame) override;
    void ReadFrame(const FrameTransfer& frame) override;
    bool ReadLine(LONG row, MutableByteSpan line) override;
    void ReadFrameProperties(const FrameTransfer& frame) override;
    void WriteFrameData(WriteSource& source) override;
    bool IsLossy() override { return true; }
    bool IsImageTypeSupported(hxPixelTypeCode type) const override;

    void ReadHeader();

    std::optional<JpegDecoder> decoder_;
    /// From Open until the one image has been written.
    std::optional<ReplacementFile> draft_;
    CHxStreamFilePropInfo configuration_;
    LONG quality_ = ReadSetting(kSection, kQualityKey, kDefaultQuality);
    LONG smoothing_ = ReadSetting(kSection, kSmoothingKey, kDefaultSmoothing);
    // Set by each successful open for reading and by each write, and stored by CloseFile. Until
    // then it holds what an earlier stream left, or kRgb if there is no setting.
    LONG colorSpace_ = ReadSetting<LONG>(kSection, kColorSpaceKey, kRgb);
};

void CHxStreamjpg::OpenFile(hxfmFileMode mode)
{
    // Refused before a decoder or a draft exists, so there is nothing to undo.
    Require(mode != hxSTREAM_READ_WRITE, kInvalidSource, "A JPEG file cannot be changed in place.");
    if (mode == hxSTREAM_WRITE) {
        draft_.emplace(Path());
        return;
    }
    ReadHeader();
    SetCompression(hxscJPEG);
    colorSpace_ = Layout().channels == 1 ? kGrey : kRgb;
    Metadata().comments = LastComment(decoder_->Markers());
    Metadata().xmpPacket = FindXmpPacket(decoder_->Markers());
    configuration_.LocateConfigFile();
    ReadSemMetadata();
}

// A draft that is still here was never committed, because WriteFrameData drops its own on every
// way out. The decoder goes too, and with it the open file that it owns.
void CHxStreamjpg::CloseFile() noexcept
{
    decoder_.reset();
    draft_.reset();
    configuration_.SaveIfChanged();
    SaveSetting(kSection, kColorSpaceKey, colorSpace_);
}

// HasStarted turns true with the first row read, so the first read goes on with the decoder that
// OpenFile made and does not parse the header twice.
void CHxStreamjpg::SeekFrame(LONG)
{
    // libjpeg cannot go back, so a second read starts the file anew.
    if (!decoder_ || decoder_->HasStarted())
        ReadHeader();
}

void CHxStreamjpg::ReadFrame(const FrameTransfer& frame)
{
    // A progressive file is taken in whole before its first row, which may be long after a cancel.
    if (frame.rowObserver)
        decoder_->SetCheckpoint([&] { frame.rowObserver(0); });
    // The checkpoint refers to this call's frame and must not outlive it. The guard also clears it
    // when the read throws, for instance because the observer cancelled.
    const ScopeExit forget([&] { decoder_->SetCheckpoint({}); });
    StreamFormat::ReadFrame(frame);
}

bool CHxStreamjpg::ReadLine(LONG row, MutableByteSpan line)
{
    // Rows must be asked for in rising order, though gaps are allowed. The line needs width times
    // channels bytes, so 640 pixels of RGB need 1920; a shorter one throws E_INVALIDARG.
    decoder_->ReadRow(row, line);
    return true;
}

// Needs no pixels: the markers were kept when the header was read, so this works before, after or
// without a ReadFrame.
void CHxStreamjpg::ReadFrameProperties(const FrameTransfer& frame)
{
    const JpegMarkers& markers = decoder_->Markers();
    if (const ByteSpan exif = FindExif(markers); !exif.empty())
        ReadExif(exif, configuration_, frame.image, frame.imageFrame);
    ReadIptc(ImageResources(markers), configuration_, frame.image, frame.imageFrame,
             IptcDates::AlwaysInIptcGroup);
    // An earlier read may have filled them in from XMP, which must have the last word again.
    Metadata().comments = LastComment(markers);
}

void CHxStreamjpg::WriteFrameData(WriteSource& source)
{
    Require(draft_, kInvalidDestination, "A JPEG file holds one image.");
    // Drops the draft after a failure as well, so a failed write cannot be repeated until the file
    // is opened again. Being declared before the encoder, the guard runs after the encoder's
    // destructor has closed the file.
    const ScopeExit close([&] { draft_.reset(); });
    const FileLayout& image = source.Layout();
    // Checked here so that the caller gets hxheImageTooLarge: a side of 65500 passes and one of
    // 65501 does not.
    Require(std::max(image.width, image.height) <= kLongestJpegSide, hxheImageTooLarge,
            "A JPEG file takes up to 65500 pixels a side.");
    Require(image.bitDepth == 8, kInvalidDestination, "A JPEG file takes samples of 8 bits.");

    JpegEncoder encoder(draft_->DraftPath());
    encoder.Begin({image.width, image.height, image.channels}, quality_, smoothing_);
    // libjpeg turns RGB input into YCbCr by default, so this is the space in the file, not that of
    // the rows handed over.
    colorSpace_ = image.channels == 1 ? kGrey : kYCbCr;
    for (LONG y = 0; y < image.height; ++y)
        encoder.WriteRow(source.Row(y));
    // Finish writes out the last buffer and closes the file, so it has to come before Commit. The
    // image loses its modified mark only after both have succeeded.
    encoder.Finish();
    draft_->Commit();
    source.Image().SetModified(false);
}

bool CHxStreamjpg::IsImageTypeSupported(hxPixelTypeCode type) const
{
    return type == hxptGray8 || type == hxptRGB8;
}

void CHxStreamjpg::ReadHeader()
{
    // emplace destroys the previous decoder and opens the file afresh, which is how SeekFrame gets
    // back to the first row. The header reference points into the new decoder.
    const JpegHeader& header = decoder_.emplace(Path()).Header();
    DescribeFile({
        .width = header.width,
        .height = header.height,
        .channels = header.channels,
        .frames = 1,
        .colorModel = header.channels == 1 ? hxcmMinIsBlack : hxcmRGB,
        .availableBytes = decoder_->MostDecodedBytes(),
    });
}

std::string RegistryScript()
{
    // Each signature is the start-of-image marker followed by the first segment's marker, whose
    // last byte tells APP1 (E1), APP0 (E0) and APP14 (EE) apart.
    return FormatScript({
        .name = "jpg",
        .aliases = {"jpeg", "jpe"},
        .description = "JPEG Image",
        .extensions = "*.jpg;*.jpe;*.jpeg",
        .entries = {{.key = "JPG",
                     .writable = true,
                     .signatures = {{0, "\xFF\xD8\xFF\xE1"},
                                    {0, "\xFF\xD8\xFF\xE0"},
                                    {0, "\xFF\xD8\xFF\xEE"}}}},
        .supports = {"ColorSpace RGB", "ColorSpace YUV", "ColorSpace Mono",
                     "DataTypes 8Bit Unsigned", "PixelTypes 8Bit", "PixelTypes 24Bit",
                     "Compression JPEG", "Byte Order RGB", "Byte Order BGR", "Thumbnail"},
        .denies = {"Compression Other"},
        .saveOptions = {JpegQualityOption(IHxStreamjpg::kIdCompressionQuality)},
    });
}

} // namespace

HXU::ClassEntry JpegClass()
{
    return {CLSID_HxStreamjpg, u"HxStreamLib.HxStreamjpg", Allocate<CHxStreamjpg>, RegistryScript};
}

} // namespace hx::stream
