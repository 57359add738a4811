/*
 * Reads and writes AVI movies as a stream of the library. For reading, OpenFile calls ReadHeader,
 * which decodes the first frame to settle size and colour model, and ReadFrameData then holds each
 * frame to that layout. For writing, OpenFile prepares a replacement file, and a single call of
 * WriteFrameData passes the whole movie to WriteMovie and commits it. Errors while opening for
 * reading and while writing pass through WithMessages, which turns known codes of the video layer
 * into the library's messages.
 */
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/core/frame_labels.h"
#include "HxStreamLib/core/settings.h"
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/avi/movie_writer.h"
#include "HxStreamLib/formats/avi/video_compressors.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/avi.h"
#include "interfaces/host/frame.h"
#include "platform/automation/date.h"
#include "platform/base/flags.h"
#include "platform/base/numeric.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/video/avi_reader.h"
#include "platform/video/picture_rows.h"

namespace hx::stream {
namespace {

constexpr video::FourCc kRefusedHandler = video::MakeFourCc("LAGS");
/// Anything less is an hxscCompression, of which a movie has none.
constexpr ULONG kLowestCompressorCode = 16;

/// What the failures of the video layer are called here.
constexpr std::pair<HRESULT, HRESULT> kMessages[] = {
    {AVIERR_UNSUPPORTED, kNotSupported}, {AVIERR_NOCOMPRESSOR, kNotSupported},
    {AVIERR_BADFORMAT, kCorruptHeader},  {AVIERR_NODATA, kCorruptData},
    {AVIERR_FILEREAD, kInvalidSource},   {AVIERR_FILEOPEN, kCannotOpenMedia},
};
constexpr std::pair<HRESULT, HRESULT> kWritingMessages[] = {
    {AVIERR_FILEWRITE, kWriteFailed},
    {AVIERR_CANTCOMPRESS, kWriteFailed},
};

// Runs the action and throws the matching message in place of a listed code, keeping the detail:
// AVIERR_NODATA becomes kCorruptData. Codes that are not listed, and exceptions other than Error,
// go on unchanged.
void WithMessages(std::span<const std::pair<HRESULT, HRESULT>> messages,
                  const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        for (const auto& [code, message] : messages)
            Require(error.Code() != code, message, error.Detail());
        throw;
    }
}

FormatTraits TraitsFromSettings()
{
    const bool onDemand = ReadSetting(u"FileOpenAVI", u"SupportODL", true);
    return {
        .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsCanDeferFrameLoading |
                        hxsPixelDataCanBeRead | hxsFormatCanBeWritten | hxsCanGenerateThumbnails,
        .storage = onDemand ? StorageSupport::FramesOnDemand : StorageSupport::SizeOnly,
    };
}

// The layout is tested before the palette is dereferenced. A count of colours other than 0 or the
// full table makes even a grey movie RGB, and so do palette changes, since a later frame may then
// bring colours that the first does not show.
bool IsMonochrome(const video::Picture& picture, const video::VideoStream& movie)
{
    const std::uint32_t colors = movie.format.colorsUsed;
    return picture.layout == video::PixelLayout::Indexed && video::IsGrey(*picture.palette) &&
           (colors == 0 || colors == video::kPaletteSize) && movie.paletteChanges.empty();
}

/// AVI movies, as 8-bit grey or RGB.
class CHxStreamavi final : public CHxStreamCommon<IHxStreamavi> {
public:
    // A new stream starts out as one for writing; get_IsMovie relies on that to answer true before
    // there is a file.
    CHxStreamavi() : CHxStreamCommon(TraitsFromSettings())
    {
        State().settings.readWriteMode = hxSTREAM_WRITE;
        State().settings.compression = hxscNone;
    }

    HRESULT get_IsMovie(VARIANT_BOOL* isMovie) override;

    HRESULT GetCompressionName(LONG compression, BSTR* name) override
    {
        return Guarded(kIdGetCompressionName,
                       [&] { ReturnText(name, VideoCompressorName(compression)); });
    }

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    void ReadFrameData(FrameTarget& target) override;
    void ReadFrameProperties(const FrameTransfer& frame) override;
    void WriteFrameData(WriteSource& source) override;
    bool IsLossy() override { return true; }
    bool IsImageTypeSupported(hxPixelTypeCode type) const override;

    void ReadHeader();

    // Set while a movie is open for reading. The methods that read frames use it without a test,
    // so they need a successful OpenFile first.
    std::optional<video::AviReader> reader_;
    // Set from OpenFile for writing until WriteFrameData ends or CloseFile is called.
    std::optional<ReplacementFile> destination_;
};

HRESULT CHxStreamavi::get_IsMovie(VARIANT_BOOL* isMovie)
{
    // What is not a file yet is going to be a movie.
    const hxfmFileMode mode = Settings().readWriteMode;
    const bool reads =
        mode == hxSTREAM_READ || mode == hxSTREAM_READ_WRITE || mode == hxSTREAM_READ_PROPERTIES;
    if (reads || HasAny(Settings().flags, hxsfIsFile))
        return StreamBase::get_IsMovie(isMovie);
    return Guarded(kIdIsMovie, [&] { Result(isMovie) = VARIANT_TRUE; });
}

void CHxStreamavi::OpenFile(hxfmFileMode mode)
{
    Require(mode != hxSTREAM_READ_WRITE, kInvalidSource, "A movie cannot be changed in place.");
    if (mode == hxSTREAM_WRITE)
        destination_.emplace(Path(), kCannotOpenMedia);
    else
        WithMessages(kMessages, [&] { ReadHeader(); });
}

void CHxStreamavi::CloseFile() noexcept
{
    reader_.reset();
    destination_.reset();
}

void CHxStreamavi::ReadFrameData(FrameTarget& target)
{
    const video::Picture picture = reader_->Frame(CurrentFrame());
    const bool isGrey = Layout().channels == 1;
    // The lines of the target have the size that the first frame gave, so a frame of another size
    // cannot go there. Grey also needs an indexed frame, whose palette is dereferenced below; for
    // RGB the layout may differ between frames, as each row is converted by its own frame's
    // layout.
    Require(picture.width == Layout().width && picture.height == Layout().height &&
                (!isGrey || picture.layout == video::PixelLayout::Indexed),
            kReadFailed, "The frames of the movie change their format.");
    target.ReadLines([&](LONG y, MutableByteSpan line) {
        if (isGrey)
            video::ConvertRowToGrey(*picture.palette, picture.Row(y), line);
        else
            video::ConvertRowToRgb(picture.layout, picture.palette, picture.Row(y), line);
        return true;
    });
}

void CHxStreamavi::ReadFrameProperties(const FrameTransfer& frame)
{
    const double rate = reader_->Stream().framesPerSecond;
    // The date counts in days: streamFrame 50 at 25 frames per second adds 50 / (25 * 86400) days,
    // which is 2 seconds. Without a rate the frames all get the acquisition date itself.
    const double days = rate > 0 ? frame.streamFrame / (rate * kSecondsPerDay) : 0;
    frame.image.Frame(frame.imageFrame).SetTime(Metadata().acquisitionDate + days);
}

void CHxStreamavi::WriteFrameData(WriteSource& source)
{
    Require(destination_, kInvalidDestination, "A movie is written at once.");
    // Set up before the writing, so that a second call fails at the check above even if the first
    // one threw.
    const ScopeExit close([&] { destination_.reset(); });
    // As ULONG a negative value is large, so just 0 to 15 fall back to hxscNone and a code with
    // its top bit set is kept.
    if (static_cast<ULONG>(GetCompression()) < kLowestCompressorCode)
        SetCompression(hxscNone);

    destination_->Draft().SetErrorCode(AVIERR_FILEWRITE);
    WithMessages(kWritingMessages, [&] {
        WriteMovie(destination_->Draft(), source, GetCompression());
        // Reached only if WriteMovie returned, and inside WithMessages so that a failure to commit
        // is translated in the same way.
        destination_->Commit();
    });
}

bool CHxStreamavi::IsImageTypeSupported(hxPixelTypeCode type) const
{
    // The 16-bit types are taken although a movie gets 8 bits per channel: WriteMovie has such
    // images rendered for display first.
    return type == hxptGray8 || type == hxptPalette || type == hxptRGB8 || type == hxptGray16 ||
           type == hxptRGB16;
}

void CHxStreamavi::ReadHeader()
{
    const video::VideoStream& movie = reader_.emplace(Path()).Stream();
    // Noted before the refusal, so the codec is already set as the compression when that error is
    // thrown. The refusal in turn comes before a frame is decoded.
    SetCompression(static_cast<LONG>(movie.handler));
    Require(movie.handler != kRefusedHandler, kNotSupported);

    // Only a decoded frame tells what a codec makes of the header.
    const video::Picture first = reader_->Frame(0);
    const bool isGrey = IsMonochrome(first, movie);
    DescribeFile({
        .width = first.width,
        .height = first.height,
        .channels = isGrey ? 1 : 3,
        .frames = Narrow<LONG>(movie.frames.size()),
        .colorModel = isGrey ? hxcmMono : hxcmRGB,
    });

    StreamMetadata& metadata = Metadata();
    metadata.contentLost = movie.hasCompanions;
    if (movie.framesPerSecond > 0)
        metadata.framesPerSecond = movie.framesPerSecond;
    if (const std::optional<FILETIME> written = LastWriteTime(Path()))
        metadata.acquisitionDate = DateFromFileTime(*written).value_or(0);
}

// "RIFF" at offset 0 marks a container that WAV files use too, so the signature alone does not
// prove a movie; ReadHeader has to open it.
std::string RegistryScript()
{
    return FormatScript({
        .name = "avi",
        .description = "Audio/Video Interleaved (AVI)",
        .extensions = "*.avi",
        .entries = {{.key = "AVI", .writable = true, .signatures = {{0, "RIFF"}}}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned", "PixelTypes 8Bit", "PixelTypes 24Bit",
                     "Compression None", "Compression RLE", "Compression Other", "Byte Order RGB",
                     "Byte Order BGR", "Byte Order RRR", "Support Sequence", "Color Index",
                     "NonInterlaced"},
    });
}

} // namespace

HXU::ClassEntry AviClass()
{
    return {CLSID_HxStreamavi, u"HxStreamLib.HxStreamavi", Allocate<CHxStreamavi>, RegistryScript};
}

} // namespace hx::stream
