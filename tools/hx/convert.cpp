#include "interfaces/HxStreamLib/files.h"
#include "interfaces/host/error_log.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::cli {
namespace {

void ConvertFile(const Session& session, const ConvertOptions& options)
{
    RequireWritable(options.destination, options.write.overwrite);
    const api::Image image = ReadImage(session, options.source, Frames::All);
    WriteImage(session, image, options.destination, options.write);
}

api::Files NewConverter(const Session& session, const WriteOptions& options)
{
    const auto files = session.Create<api::Files>(u"HxStreamLib.HxFiles");
    const api::Stream output = files.OutputStream();
    ChooseFormat(output, options.format.empty() ? "tif" : options.format);
    if (!options.compression.empty())
        output.SetCompression(FindCompression(output, options.compression, nullptr));
    files.SetSaveFramesIndividually(false);
    return files;
}

/// What the libraries have told the user through the host's log, each text once: a movie that is
/// split into frames tells of its name for every frame that fails.
std::string Complaints(const Session& session)
{
    const api::ErrorLog log = session.Engine().ErrorLog();
    std::vector<std::string> texts;
    for (LONG i = 0; i < log.Count(); ++i) {
        std::string text = ToUtf8(log.Text(i));
        if (log.Audience(i) == hxlaUser && std::ranges::find(texts, text) == texts.end())
            texts.push_back(std::move(text));
    }
    return fmt::format("{}", fmt::join(texts, "\n"));
}

/// The files that can be converted are, even if others fail.
void ConvertFolder(const Session& session, const ConvertOptions& options)
{
    const api::Files files = NewConverter(session, options.write);
    const StagingFolder staging = Concerning(options.destination, [&] {
        std::filesystem::create_directories(options.destination);
        return StagingFolder(options.destination);
    });
    files.SetOutputPath(PathText(staging.Path()));

    const HRESULT result = Check(files->Convert(Bstr(PathText(options.source / "*")).Get()));
    RequireNotCancelled();
    const std::string complaints = staging.WithFinalPaths(Complaints(session));
    // The result of one file could take the place of another that has not been converted.
    if (options.write.overwrite && IsSameFile(options.source, options.destination))
        Require(result == S_OK, result, complaints + "\nThe folder is left as it was.");
    staging.Publish(options.write.overwrite);
    Require(result == S_OK, result, complaints);
}

} // namespace

void Convert(const ConvertOptions& options)
{
    const Session session;
    const auto convert = FolderExists(options.source) ? ConvertFolder : ConvertFile;
    Concerning(options.source, [&] { convert(session, options); });
}

} // namespace hx::cli
