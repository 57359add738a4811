/*
 * Fits TIFF files to the hooks of the stream base. A stream opened for writing gets a
 * TiffDestination, and in any other mode a TiffSource, to which the reading hooks pass on the
 * seeking, the pixels and the frame properties. ReadHeader makes one directory the described one;
 * tag and text methods then answer from it or, during writing, from the directory that is written
 * next. A write goes to a draft, which takes the file's name after the first write that succeeds.
 * GetListOfFrames closes the stream and works on a reader of its own.
 */
#include "HxStreamLib/core/stream_common.h"
#include "HxStreamLib/formats/tiff/tag_values.h"
#include "HxStreamLib/formats/tiff/tiff_image_writer.h"
#include "HxStreamLib/formats/tiff/tiff_pixels.h"
#include "HxStreamLib/formats/tiff/tiff_registration.h"
#include "HxStreamLib/formats/tiff/tiff_source.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/tiff.h"
#include "platform/base/flags.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/text/encoding.h"

#include <fmt/format.h>

namespace hx::stream {
namespace {

constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsCanReadPropertiesOnly |
                    hxsPixelDataCanBeRead | hxsFormatCanBeWritten | hxsCanGenerateThumbnails,
    .characteristics = hxsfcSupportsSequences | hxsfcSupportsTags | hxsfcIsTIFF,
    .storage = StorageSupport::FramesOnDemand,
};

/// As Resolution it keeps the present one, and as a thumbnail it is the first.
constexpr LONG kNoChoice = -1;

/// The file takes its name only once it is complete, so an image whose frames are still in a file
/// can be saved over that file.
struct TiffDestination {
    // The path comes from the draft, so the draft has to exist before the file is opened.
    explicit TiffDestination(const std::filesystem::path& path)
        : draft(std::in_place, path), file(File(draft->DraftPath(), File::Mode::Update))
    {
    }

    // Must stay declared before the file: members are built in this order, and destroyed in
    // reverse, so the file is closed before its draft goes. Empty once the file has its final
    // name.
    std::optional<ReplacementFile> draft;
    tiff::TiffWriter file;
};

// One text for each of the first directories, such as "640 x 480". The count is not checked here,
// so it must not exceed the number of frames in the index.
Variant SizeTexts(const tiff::TiffReader& file, std::size_t count)
{
    std::vector<std::u16string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        const tiff::DirectoryInfo& frame = file.Index().frames[i];
        texts.push_back(FromUtf8(fmt::format("{} x {}", frame.width, frame.length)));
    }
    return SafeArray::From(texts);
}

/// TIFF files, and the stacks and movie sequences that are built on them.
class CHxStreamtif final : public CHxStreamCommon<IHxStreamtif> {
public:
    CHxStreamtif() : CHxStreamCommon(kTraits) {}

    HRESULT get_TagValue(LONG key, VARIANT* value) override;
    HRESULT put_TagValue(LONG key, VARIANT value) override;
    HRESULT AddTag(hxTiffTagDataType type, LONG key) override;
    HRESULT RemoveTag(LONG key) override;

    HRESULT get_Title(BSTR* text) override { return GetText(kIdTitle, TIFFTAG_DOCUMENTNAME, text); }
    HRESULT get_Comments(BSTR* text) override
    {
        return GetText(kIdComments, TIFFTAG_IMAGEDESCRIPTION, text);
    }
    HRESULT get_Artist(BSTR* text) override { return GetText(kIdArtist, TIFFTAG_ARTIST, text); }
    HRESULT get_Software(BSTR* text) override
    {
        return GetText(kIdSoftware, TIFFTAG_SOFTWARE, text);
    }
    HRESULT get_DateTime(BSTR* text) override
    {
        return GetText(kIdDateTime, TIFFTAG_DATETIME, text);
    }

    HRESULT get_IsMovie(VARIANT_BOOL* isMovie) override;
    HRESULT get_WarningLevel(hxWarningLevel* level) override;
    HRESULT put_WarningLevel(hxWarningLevel level) override;
    HRESULT get_MultipleResolution(VARIANT_BOOL* multiple) override;
    HRESULT get_ResolutionSizes(VARIANT* sizes) override;
    HRESULT get_Resolution(LONG* resolution) override;
    HRESULT put_Resolution(LONG resolution) override;
    HRESULT GetListOfFrames(VARIANT* list, LONG* count) override;

private:
    void OpenFile(hxfmFileMode mode) override;
    void CloseFile() noexcept override;
    std::vector<std::filesystem::path> OtherFilesRead() const override;
    void SeekFrame(LONG frame) override;
    void ReadFrameData(FrameTarget& target) override;
    void ReadFrameProperties(const FrameTransfer& frame) override;
    void ReadImageProperties(const api::Image&) override { source_->FinishRead(); }
    bool IsLoadComplete() const override;
    // Answers from the scheme that ReadHeader took from the described directory, or from the one
    // chosen by SetCompression.
    bool IsLossy() override { return compression_.Scheme() == COMPRESSION_JPEG; }

    void WriteFrameData(WriteSource& source) override;
    bool IsImageTypeSupported(hxPixelTypeCode) const override { return true; }
    LONG GetCompression() override { return compression_.Code(); }
    void SetCompression(LONG code) override { compression_.SetCode(code); }

    std::vector<HXU::tCHxPoint<LONG>> GetNativeThumbnailSizes(LONG frame) override;
    api::Image GetThumbnailImage(LONG thumbnail, LONG& width, LONG& height,
                                 hxsgtControlFlags flags) override;

    void ReadHeader(std::size_t directory);
    bool HasFile() const { return source_ || destination_; }
    bool HasResolutions() const { return source_ && source_->HasResolutions(); }
    /// Of the directory that is described or written next.
    tiff::DirectoryTags& Tags(HRESULT withoutFile = kNotOpen);
    HRESULT GetText(DISPID member, std::uint32_t tag, BSTR* text);

    // Filled by OpenFile in every mode but hxSTREAM_WRITE, so also for reading and writing, and
    // emptied by CloseFile.
    std::optional<TiffSource> source_;
    // Filled for hxSTREAM_WRITE alone. WriteFrameData empties it early if a write breaks off after
    // it has used its source.
    std::optional<TiffDestination> destination_;
    TiffCompression compression_;
    // Whether CloseFile is to store the compression settings, which it does for streams that were
    // opened with a mode that includes writing.
    bool savesSettings_ = false;
    // The value last put, which may be kNoChoice. After 2 and then -1 it holds -1, while directory
    // 2 stays the described one.
    LONG resolution_ = 0;
    /// Whether the file has a sample in each pixel that the image does not get.
    bool dropsSample_ = false;
};

HRESULT CHxStreamtif::get_TagValue(LONG key, VARIANT* value)
{
    // Without a file the value is an empty variant and no error, whereas the methods that change
    // tags fail.
    return Guarded(kIdTagValue,
                   [&] { Result(value) = HasFile() ? GetTagValue(Tags(), key) : Variant(); });
}

HRESULT CHxStreamtif::put_TagValue(LONG key, VARIANT value)
{
    return Guarded(kIdTagValue, [&] { PutTagValue(Tags(kInvalidTag), key, value); });
}

HRESULT CHxStreamtif::AddTag(hxTiffTagDataType type, LONG key)
{
    return Guarded(kIdAddTag, [&] { AddPrivateTag(Tags(), key, type); });
}

HRESULT CHxStreamtif::RemoveTag(LONG key)
{
    return Guarded(kIdRemoveTag, [&] { Tags().RemovePrivate(key); });
}

HRESULT CHxStreamtif::get_IsMovie(VARIANT_BOOL* isMovie)
{
    // What is not a file yet may still become a sequence.
    const bool undecided =
        !HasAny(Settings().flags, hxsfIsFile) && Settings().readWriteMode != hxSTREAM_READ;
    // From here on the base decides, for a stream that has a file or was opened for reading only.
    if (!undecided)
        return StreamBase::get_IsMovie(isMovie);
    return Guarded(kIdIsMovie, [&] { Result(isMovie) = VARIANT_TRUE; });
}

HRESULT CHxStreamtif::get_WarningLevel(hxWarningLevel* level)
{
    return Guarded(kIdWarningLevel, [&] {
        Require(HasFile(), E_NOINTERFACE);
        Result(level) = hxwlNONE;
    });
}

HRESULT CHxStreamtif::put_WarningLevel(hxWarningLevel)
{
    // The level is accepted while a file is open but not kept, so get_WarningLevel goes on
    // answering hxwlNONE.
    return Guarded(kIdWarningLevel, [&] { Require(HasFile(), E_NOINTERFACE); });
}

HRESULT CHxStreamtif::get_MultipleResolution(VARIANT_BOOL* multiple)
{
    return Guarded(kIdMultipleResolution,
                   [&] { Result(multiple) = ToVariantBool(HasResolutions()); });
}

HRESULT CHxStreamtif::get_ResolutionSizes(VARIANT* sizes)
{
    return Guarded(kIdResolutionSizes, [&] {
        Require(source_, kNotOpen);
        const tiff::TiffReader& file = source_->File();
        // A file without resolutions still lists one size, that of its first directory.
        Result(sizes) = SizeTexts(file, HasResolutions() ? file.Index().frames.size() : 1);
    });
}

HRESULT CHxStreamtif::get_Resolution(LONG* resolution)
{
    return Guarded(kIdResolution, [&] { Result(resolution) = resolution_; });
}

HRESULT CHxStreamtif::put_Resolution(LONG resolution)
{
    return Guarded(kIdResolution, [&] {
        // HasResolutions comes first because it also proves that there is a source to ask for its
        // count. With a count of 3, the values -1 to 2 pass.
        Require(HasResolutions() && resolution >= kNoChoice &&
                    std::cmp_less(resolution, source_->File().FrameCount()),
                E_INVALIDARG);
        if (resolution != resolution_ && resolution != kNoChoice)
            RunHook(kInvalidSource, [&] { ReadHeader(resolution); });
        // Stored only after the header has been read, so a directory that fails to read leaves the
        // old number in place.
        resolution_ = resolution;
    });
}

HRESULT CHxStreamtif::GetListOfFrames(VARIANT* list, LONG* count)
{
    return Guarded(kIdGetListOfFrames, [&] {
        Require(list && count, E_INVALIDARG);
        // Done after the pointers are checked, so a call with a null pointer leaves the stream
        // open. After any other call the stream is closed, even if the list could not be made.
        Close();
        std::optional<tiff::TiffReader> file;
        // A reader made from the path works whether or not the stream was open. Whatever keeps the
        // file from opening is reported as E_INVALIDARG.
        Require(SUCCEEDED(ToHResult([&] { file.emplace(Path()); })), E_INVALIDARG);
        const std::size_t frames = file->Index().frames.size();
        // VariantCopy gives the caller an array of its own, so the temporary may go at the end of
        // the statement. The count is set only once the copy has succeeded.
        Check(VariantCopy(FollowReferences(list), &SizeTexts(*file, frames).Get()));
        *count = static_cast<LONG>(frames);
    });
}

std::vector<std::filesystem::path> CHxStreamtif::OtherFilesRead() const
{
    if (!source_ || !source_->CalibrationSidecar())
        return {};
    return {*source_->CalibrationSidecar()};
}

void CHxStreamtif::OpenFile(hxfmFileMode mode)
{
    resolution_ = 0;
    if (mode == hxSTREAM_WRITE) {
        destination_.emplace(Path());
    } else {
        // The source has to be in place before ReadHeader, which works on it.
        source_.emplace(State());
        ReadHeader(0);
        // The first header must be read before this test, as it supplies the number of frames. A
        // file with resolutions has one frame, so directory 0 stays described there, in step with
        // the resolution set above.
        if (CurrentFrame() > 0 && CurrentFrame() < Layout().frames)
            ReadHeader(CurrentFrame());
    }
    // Set last, so an opening that throws does not make CloseFile store settings.
    savesSettings_ = mode == hxSTREAM_WRITE || mode == hxSTREAM_READ_WRITE;
}

void CHxStreamtif::CloseFile() noexcept
{
    // The exchange clears the flag, so closing again stores nothing.
    if (std::exchange(savesSettings_, false))
        compression_.SaveSettings();
    source_.reset();
    destination_.reset();
}

void CHxStreamtif::SeekFrame(LONG frame)
{
    // A layout comes back only if the frame is stored in another way than the stream expects.
    // Otherwise the present description holds and nothing is described anew.
    if (std::optional<FileLayout> layout = source_->SeekFrame(frame))
        DescribeFile(std::move(*layout));
}

void CHxStreamtif::ReadFrameData(FrameTarget& target)
{
    source_->ReadPixels(target);
}

void CHxStreamtif::ReadFrameProperties(const FrameTransfer& frame)
{
    source_->ReadFrameProperties(frame);
}

bool CHxStreamtif::IsLoadComplete() const
{
    // A dropped sample makes the load incomplete whatever the base finds, since the image then
    // lacks something that the file has.
    return !dropsSample_ && StreamFormat::IsLoadComplete();
}

void CHxStreamtif::WriteFrameData(WriteSource& source)
{
    // Reading and writing opens a source, so a write in that mode ends here.
    Require(!source_, kInvalidDestination, "A TIFF file cannot be changed in place.");
    Require(destination_, kInvalidDestination, "An earlier write has left the file unfinished.");
    // Further frames would follow the remains of these, and pass for a whole file.
    ScopeExit abandon([&] {
        // If the write fails before it has used its source, the destination stays and another
        // write may follow. Otherwise it goes, and later writes are refused above.
        if (source.WasUsed())
            destination_.reset();
    });
    WriteTiffImage(destination_->file, source, compression_, Metadata(),
                   PathText(Path().filename()));
    abandon.Dismiss();
    // The handle stays on the file under its new name, so a further write adds to it.
    if (destination_->draft)
        destination_->draft->Commit();
    // Without a draft, later writes skip the commit and just add to the file.
    destination_->draft.reset();
}

std::vector<HXU::tCHxPoint<LONG>> CHxStreamtif::GetNativeThumbnailSizes(LONG)
{
    std::vector<HXU::tCHxPoint<LONG>> sizes;
    if (source_) {
        for (const tiff::DirectoryInfo& thumbnail : source_->File().Index().thumbnails)
            sizes.push_back({LONG(thumbnail.width), LONG(thumbnail.length)});
    }
    return sizes;
}

api::Image CHxStreamtif::GetThumbnailImage(LONG thumbnail, LONG&, LONG&, hxsgtControlFlags flags)
{
    // Any other negative number turns into a huge index in the conversion, so -2 fails the size
    // test below and gives a null image, as does an index past the last thumbnail.
    const std::size_t index = thumbnail == kNoChoice ? 0 : thumbnail;
    if (!source_ || HasAny(flags, hxsgtAlwaysSynthesize) ||
        index >= source_->File().Index().thumbnails.size())
        return nullptr;
    api::Image image;
    RunHook(kReadFailed,
            [&] { image = ReadTiffThumbnail(source_->File(), index, State().controllingUnknown); });
    return image;
}

void CHxStreamtif::ReadHeader(std::size_t directory)
{
    // Has to come first, since the channels compared below are those of the layout described here.
    DescribeFile(source_->ReadHeader(directory));
    const tiff::DirectoryInfo stored = source_->File().Current();
    // A directory with 4 samples per pixel, read into a layout of 3 channels, loses one.
    dropsSample_ = stored.samplesPerPixel > Layout().channels;
    // The predictor is looked up for LZW alone; with any other scheme the compression gets 0.
    const bool lzw = stored.compression == COMPRESSION_LZW;
    compression_.TakeFromFile(stored.compression,
                              lzw ? Tags().Field<std::uint16_t>(TIFFTAG_PREDICTOR) : 0);
}

tiff::DirectoryTags& CHxStreamtif::Tags(HRESULT withoutFile)
{
    Require(HasFile(), withoutFile);
    // The source goes first, and HasFile has made sure that without one there is a destination.
    return source_ ? source_->Tags() : destination_->file.Tags();
}

// Serves the five text properties. Tag texts are taken as Windows-1252, and without a file the
// text is empty instead of an error.
HRESULT CHxStreamtif::GetText(DISPID member, std::uint32_t tag, BSTR* text)
{
    return Guarded(member,
                   [&] { ReturnText(text, FromWindows1252(HasFile() ? Tags().Text(tag) : "")); });
}

} // namespace

HXU::ClassEntry TiffClass()
{
    // Of the class's several identifiers, this is the one that its CLSID has always led back to.
    return {CLSID_HxStreamtif, u"HxStreamLib.HxStreamseq", Allocate<CHxStreamtif>,
            TiffRegistryScript};
}

} // namespace hx::stream
