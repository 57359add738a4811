/*
 * Opens, reads and writes image files for the commands. Reading tries the very-large-image library
 * first and falls back to a stream, unless the file has several levels and the slide plug-in does
 * not claim it, in which case the pyramid itself is the image. Writing goes through a staging
 * folder and is published only once the stream has closed without error and nothing was cancelled.
 * Choices of format rest on the format directory, and errors are tied to the user's file by
 * Concerning.
 */
#include "tools/hx/image_files.h"

#include "interfaces/HxStreamLib/stream_files.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_storage.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"
#include "tools/hx/arrays.h"
#include "tools/hx/failure.h"
#include "tools/hx/format_directory.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

namespace hx::cli {
namespace {

/// The image-set plug-in of the slides that it reads through OpenSlide.
constexpr std::u16string_view kSlidePlugin = u"HxImageSetFileOSLib.HxImageSetFileOS";

/// Reads it back, since FITS takes every frame without calling itself a format of sequences.
bool HoldsSeveralFrames(const Session& session, const std::filesystem::path& file,
                        const WriteOptions& options)
{
    const api::Stream stream = NewStream(session);
    // The format is set before opening, as the file's name need not tell it when --format chose
    // it.
    if (!options.format.empty())
        stream.SetFormat(FromUtf8(options.format));
    stream.Open(PathText(file), hxSTREAM_READ_PROPERTIES);
    return stream.TotalFrames() > 1;
}

void Warn(const std::filesystem::path& file, std::string_view text)
{
    fmt::print(stderr, "hx: {}: {}\n", file.string(), text);
}

} // namespace

std::string ExtensionOf(const std::filesystem::path& file)
{
    // The guard matters because substr(1) throws on an empty string. "a.tar.gz" gives "gz", while
    // "name" and ".hidden" give an empty text.
    return file.has_extension() ? file.extension().string().substr(1) : "";
}

bool IsServedSlide(const Session& session, const std::filesystem::path& file)
{
    // A plug-in that cannot be created counts the same as one that declines the file: the answer
    // is false, and reading goes on by other means.
    try {
        const auto plugin = session.Create<api::ImageSetFile>(kSlidePlugin);
        plugin.SetParent(session.Engine());
        bool served = false;
        plugin.CanOpen(PathText(file), served);
        return served;
    } catch (const Error&) {
        return false;
    }
}

std::optional<api::Image> OpenPyramid(const Session& session, const std::filesystem::path& file)
{
    api::Image image;
    // An error here means only that this library does not take the file, so callers can try
    // another reader. The query for levels below lies outside the try, so its errors do reach the
    // caller.
    try {
        const auto stream = session.Create<api::Stream>(u"HxVLIFilesLib.HxStreamVLITIF");
        stream.Open(PathText(file));
        image = stream.Read(hxicfHidden);
    } catch (const Error&) {
        return std::nullopt;
    }
    // One level fills six numbers and an image in memory gives none, so only 12 or more, that is
    // two levels, make a pyramid.
    if (ResolutionLevels(image).size() <= kNumbersPerLevel)
        return std::nullopt;
    return image;
}

std::optional<api::Image> PyramidToRead(const Session& session, const std::filesystem::path& file)
{
    std::optional<api::Image> pyramid = OpenPyramid(session, file);
    // The plug-in is asked only once the file has proved to be a pyramid, which spares other files
    // the attempt.
    if (pyramid && IsServedSlide(session, file))
        return std::nullopt;
    return pyramid;
}

std::vector<double> ResolutionLevels(const api::Image& image)
{
    return NumbersOf(image.As<api::ImageEx>().DoCommand(hxiscfResolutionLevels, {}));
}

api::Stream NewStream(const Session& session)
{
    return session.Create<api::Stream>(u"HxStreamLib.HxStream");
}

void OpenToRead(const api::Stream& stream, const std::filesystem::path& file, hxfmFileMode mode)
{
    try {
        stream.Open(PathText(file), mode);
    } catch (const Error& error) {
        std::error_code ignored;
        const std::string extension = ExtensionOf(file);
        // The original error stands where the extension is not to blame: there is none, the path
        // is no regular file, or a format does take it. HasClass covers classes that the directory
        // leaves out, which FormatOf cannot find.
        if (extension.empty() || !std::filesystem::is_regular_file(file, ignored) ||
            FormatOf(stream, extension) || HasClass(extension))
            throw;
        const std::string detail =
            error.Detail().empty() ? std::string(SystemMessage(error.Code())) : error.Detail();
        // The code is kept, so callers that test it see the same failure; only the text gains the
        // extension.
        Throw(error.Code(), fmt::format("no format is registered for .{}; {}", extension, detail));
    }
}

api::Stream OpenForReading(const Session& session, const std::filesystem::path& file)
{
    return Concerning(file, [&] {
        const api::Stream stream = NewStream(session);
        // Nothing is displayed, so a pass over the pixels for their display range would be wasted.
        stream.SetBestFitMode(false);
        OpenToRead(stream, file, hxSTREAM_READ);
        return stream;
    });
}

api::Image ReadFrames(const api::Stream& stream, const std::filesystem::path& file, LONG first,
                      LONG count)
{
    return Concerning(file, [&] {
        // Frames count from 0 and the end is inclusive: first 4 and count 3 read frames 4 to 6. A
        // count of 0 would put the end before the start.
        stream.SetEndFrame(first + count - 1);
        stream.SetStartFrame(first);
        const api::Image image = stream.Read();
        // A cancelled read must not pass for a complete image.
        RequireNotCancelled();
        return image;
    });
}

void RequireNotReadByStream(const api::Stream& stream, const std::filesystem::path& source,
                            const std::filesystem::path& output, std::string_view option)
{
    std::error_code ignored;
    const api::StreamFiles files = stream.TryAs<api::StreamFiles>();
    // A stream without this interface names no further files, and an output that does not exist
    // yet cannot be one of them.
    if (!files || !std::filesystem::exists(output, ignored))
        return;
    const std::vector<Variant> others =
        Concerning(source, [&] { return ElementsOf(files.OtherFiles()); });
    if (std::ranges::any_of(others, [&](const Variant& other) {
            return IsSameFile(ToPath(As<std::u16string>(other)), output);
        }))
        throw UsageError(fmt::format("{} must not be a file that {} reads: {}", option,
                                     source.filename().string(), output.string()));
}

api::Image ReadImage(const Session& session, const std::filesystem::path& file, Frames frames,
                     const Outputs& outputs)
{
    // A pyramid is returned before any stream is opened here, so `frames` and `outputs` matter
    // only to the stream path below.
    if (std::optional<api::Image> pyramid = PyramidToRead(session, file))
        return *std::move(pyramid);
    const api::Stream stream = OpenForReading(session, file);
    // This has to come before the frames are read, so that a refused output costs no reading.
    for (const auto& [output, option] : outputs)
        RequireNotReadByStream(stream, file, output, option);
    const api::Image image =
        ReadFrames(stream, file, 0, frames == Frames::All ? stream.TotalFrames() : 1);
    stream.Close();
    return image;
}

void RequireFormatOfName(const Session& session, const std::filesystem::path& destination,
                         std::string_view format)
{
    const api::Stream stream = NewStream(session);
    // A name in that format's extension would be refused in turn.
    if (!format.empty() && !IsWritten(stream, format))
        throw UsageError("--format: " + NotWrittenNotice(stream, format));
    // An extension that no format takes leaves this empty, and the name is then accepted with
    // whatever format was asked for.
    const auto named = FormatOf(stream, ExtensionOf(destination));
    // Whole pattern lists are compared, not extensions: where one format has "*.jpg;*.jpeg",
    // `--format jpg` accepts "out.jpeg".
    if (!format.empty() && named && named != FormatOf(stream, format))
        throw UsageError(fmt::format("--format {}: {} names another format; e.g. {}", format,
                                     destination.filename().string(),
                                     destination.filename().replace_extension(format).string()));
}

bool NamesImageFile(const Session& session, const std::filesystem::path& destination)
{
    // A path that ends in a slash has no file name. The cheap tests come first, so a stream is
    // created only for a name that could be a file.
    return !destination.filename().empty() && !FolderExists(destination) &&
           FormatOf(NewStream(session), ExtensionOf(destination)).has_value();
}

void WriteImage(const Session& session, const api::Image& image, const std::filesystem::path& file,
                const WriteOptions& options)
{
    Concerning(file, [&] {
        // The stream writes here under the final file name, so the extension still tells it the
        // format while the destination stays untouched until Publish.
        const StagingFolder staging(file.parent_path());
        const api::Stream stream = NewStream(session);
        if (!options.format.empty())
            ChooseFormat(stream, options.format);
        bool mayDropFrames = false;
        try {
            stream.Open(PathText(staging.Path() / file.filename()), hxSTREAM_WRITE);
            // FindCompression asks for the stream's current format, so this follows both the
            // choice of format and the opening.
            if (!options.compression.empty())
                stream.SetCompression(FindCompression(stream, options.compression, image));
            // Only a suspicion, noted while the stream is open: a format that is no movie may
            // still keep all frames, which is checked after publishing.
            mayDropFrames = image.FrameCount() > 1 && !stream.IsMovie();
            stream.Write(image);
            // Closing inside the try lets an error in finishing the file be reported like one in
            // writing it, and keeps such a file from being published.
            stream.Close();
        } catch (const Error& error) {
            // The library's text may name the staging folder, which means nothing to the user.
            const std::string detail = staging.WithFinalPaths(
                error.Detail().empty() ? std::string(SystemMessage(error.Code())) : error.Detail());
            const std::string extension = ExtensionOf(file);
            // The notice is added only where the name chose a format that can be read but not
            // written; otherwise the library's text stands alone.
            if (options.format.empty() && FormatOf(stream, extension) &&
                !IsWritten(stream, extension))
                Throw(error.Code(), NotWrittenNotice(stream, extension) + ". " + detail);
            Throw(error.Code(), detail);
        }
        // Checked before Publish, so a cancelled write does not replace the destination.
        RequireNotCancelled();
        staging.Publish(options.overwrite);

        if (options.format.empty() && !IsWritten(stream, ExtensionOf(file)))
            Warn(file, "written as TIFF, since the extension names no format that is written");
        // The file is reopened at its final path, so this must follow Publish; the && spares the
        // reopening where no frame can be lost.
        if (mayDropFrames && !HoldsSeveralFrames(session, file, options))
            Warn(file, fmt::format("the format holds only the first of the {} frames",
                                   image.FrameCount()));
    });
}

void ChooseFormat(const api::Stream& stream, std::string_view extension)
{
    // The stream itself would take any name, and write TIFF.
    if (!IsWritten(stream, extension))
        throw UsageError("--format: " + NotWrittenNotice(stream, extension));
    stream.SetFormat(FromUtf8(extension));
}

LONG FindCompression(const api::Stream& stream, std::string_view name, const api::Image& image)
{
    Variant descriptions;
    Variant codes;
    // Fills two parallel arrays, so the index of a matching description is also that of its code.
    stream.GetCompressionTypes(stream.Format(), hxSTREAM_WRITE, image, descriptions, codes);
    const std::vector<std::string> names = TextsOf(descriptions);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualsNoCase(names[i], name))
            return codes.Elements<LONG>()[i];
    }
    // With no names, the message below would offer an empty pair of quotes.
    if (names.empty())
        throw UsageError("--compression: this format offers no choice");
    // The separator closes one quote and opens the next: names A and B are shown as "A", "B".
    throw UsageError(fmt::format("--compression: choose from \"{}\"", fmt::join(names, "\", \"")));
}

} // namespace hx::cli
