#include "interfaces/HxStreamLib/files.h"
#include "interfaces/host/error_log.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"
#include "tools/hx/failure.h"
#include "tools/hx/format_directory.h"
#include "tools/hx/image_files.h"
#include "tools/hx/set_conversion.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <utility>

namespace hx::cli {
namespace {

namespace fs = std::filesystem;

/// A file that the converter could not convert, by the name that it gave, and why.
struct Complaint {
    std::string file;
    Error reason;
};

/// A destination such as "out.tif" is no folder, and a file called so would not be what the user
/// asked for either.
void RequireFolderName(const Session& session, const fs::path& destination)
{
    if (FolderExists(destination))
        return;
    if (fs::exists(destination) || FormatOf(NewStream(session), ExtensionOf(destination)))
        throw UsageError(fmt::format("{}: images are converted into a folder, and this names a "
                                     "file; e.g. hx convert slides/ converted/ --format png",
                                     destination.string()));
}

void ConvertFile(const Session& session, const ConvertOptions& options)
{
    const fs::path& source = options.sources.front();
    RequireFormatOfName(session, options.destination, options.write.format);
    RequireWritable(options.destination, options.write.overwrite);
    const api::Image image = Concerning(source, [&] {
        return ReadImage(session, source, Frames::All, {{options.destination, "DESTINATION"}});
    });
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

/// The files that the converter names in the host's log, each once, with the last error that a
/// library reported before it: that of the call which failed. A movie that is split into frames
/// is named for every frame that fails. The reports end with a line on their source.
std::vector<Complaint> ComplaintsIn(const api::ErrorLog& log)
{
    constexpr std::string_view kStart = "File ";
    constexpr std::string_view kEnd = " could not be converted";
    std::vector<Complaint> complaints;
    Error reason(E_FAIL);
    for (LONG i = 0; i < log.Count(); ++i) {
        const std::string text = ToUtf8(log.Text(i));
        if (log.Audience(i) != hxlaUser) {
            reason = Error(log.Code(i), text.substr(0, text.rfind('\n')));
            continue;
        }
        if (!text.starts_with(kStart) || !text.ends_with(kEnd))
            continue;
        std::string file = text.substr(kStart.size(), text.size() - kStart.size() - kEnd.size());
        if (std::ranges::none_of(complaints, [&](const Complaint& c) { return c.file == file; }))
            complaints.push_back({std::move(file), reason});
        reason = Error(E_FAIL);
    }
    return complaints;
}

/// What went wrong with a file that the converter could not read but did not say why: a format
/// passes its errors on to the converter without a report.
Error ReasonForReading(const Session& session, const fs::path& file)
{
    // The converter passes over a pipe, a device or a link that leads nowhere with this code, since
    // opening a pipe would wait for a writer. A stream tells what is wrong with a link.
    constexpr HRESULT kNoFile = 0x8C40007A;
    std::error_code ignored;
    const fs::file_status status = fs::symlink_status(file, ignored);
    if (fs::is_other(status) || (fs::is_symlink(status) && !fs::is_regular_file(file, ignored) &&
                                 fs::exists(file, ignored)))
        return Error(kNoFile, "It is not a file.");
    try {
        const api::Stream stream = NewStream(session);
        stream.SetBestFitMode(false);
        OpenToRead(stream, file, hxSTREAM_READ);
        stream.Read();
    } catch (const Error& error) {
        return error;
    }
    return Error(E_FAIL);
}

/// The files that a source gives the converter: itself, or the entries of a folder other than
/// its subfolders.
std::ptrdiff_t CountFiles(const fs::path& source)
{
    if (!FolderExists(source))
        return 1;
    std::error_code ignored;
    return std::ranges::count_if(fs::directory_iterator(source, ignored),
                                 [&](const auto& entry) { return !entry.is_directory(ignored); });
}

/// The file whose writing was cancelled: what the converter names, and the frames of a movie
/// that it split, which are that name with a number before the extension.
void DiscardCancelled(const StagingFolder& staging, const std::string& name)
{
    const fs::path named(name);
    const std::string stem = named.stem().string();
    const std::string extension = named.extension().string();
    std::error_code ignored;
    for (const fs::path& file : std::vector<fs::path>(fs::directory_iterator(staging.Path()), {})) {
        const std::string other = file.filename().string();
        const bool isFrame =
            other.starts_with(stem) && other.ends_with(extension) &&
            other.size() > stem.size() + extension.size() &&
            std::all_of(other.begin() + std::ssize(stem), other.end() - std::ssize(extension),
                        [](char c) { return c >= '0' && c <= '9'; });
        if (other == named.filename() || isFrame)
            fs::remove(file, ignored);
    }
}

/// Names each file that could not be converted, with the reason, and gives their count. The one
/// whose writing was cancelled is no failure; what it left is removed.
std::size_t ReportComplaints(const Session& session, const StagingFolder& staging)
{
    const api::ErrorLog log = session.Engine().ErrorLog();
    // A batch of many files that fail outgrows the log, which lets the oldest go and counts them.
    const auto forgotten = std::size_t(log.Dropped(hxlsError, hxlaUser));
    TellForgotten(forgotten, "earlier file could not be converted, whose name and reason",
                  "earlier files could not be converted, whose names and reasons");
    std::vector<Complaint> complaints = ComplaintsIn(log);
    std::erase_if(complaints, [&](const Complaint& complaint) {
        const bool cancelled = complaint.reason.Code() == E_ABORT;
        if (cancelled)
            DiscardCancelled(staging, complaint.file);
        return cancelled;
    });
    for (Complaint& complaint : complaints) {
        if (complaint.reason.Code() == E_FAIL &&
            !complaint.file.starts_with(staging.Path().string()))
            complaint.reason = ReasonForReading(session, complaint.file);
        fmt::print(stderr, "hx: {}\n",
                   Failure(staging.WithFinalPaths(complaint.file), complaint.reason).what());
    }
    return forgotten + complaints.size();
}

/// The files that can be converted are, even if others fail. A cancel keeps those that were
/// finished before it. The names of the files written are taken in `names`.
ConversionCounts ConvertBatch(const Session& session, const ConvertOptions& options,
                              const std::vector<fs::path>& sources, std::set<std::string>& names)
{
    const api::Files files = NewConverter(session, options.write);
    const StagingFolder staging = Concerning(options.destination, [&] {
        fs::create_directories(options.destination);
        return StagingFolder(options.destination);
    });
    files.SetOutputPath(PathText(staging.Path()));

    std::ptrdiff_t total = 0;
    for (const fs::path& source : sources) {
        if (Interrupted())
            break;
        total += CountFiles(source);
        const fs::path pattern = FolderExists(source) ? source / "*" : source;
        Concerning(source, [&] { Check(files->Convert(Bstr(PathText(pattern)).Get())); });
    }

    const std::size_t failed = ReportComplaints(session, staging);
    // The result of one file could take the place of another that has not been converted.
    const bool ontoItself =
        options.write.overwrite && std::ranges::any_of(sources, [&](const fs::path& source) {
            return IsSameFile(source, options.destination);
        });
    if (ontoItself && (failed > 0 || Interrupted()))
        throw std::runtime_error(
            fmt::format("{}: the folder is left as it was", options.destination.string()));
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(staging.Path(), ignored))
        names.insert(entry.path().stem().string());
    const std::size_t kept =
        Concerning(options.destination, [&] { return staging.Publish(options.write.overwrite); });
    if (Interrupted())
        throw std::runtime_error(
            fmt::format("interrupted; the {} files finished before are kept", kept));
    return {std::size_t(total) - failed, failed};
}

/// The pyramid of a source that a command reads through the pyramid's library, as converting the
/// source alone does: the streams of the folder batch would read it as a plain TIFF, without the
/// slide's pixel size, or not at all.
std::optional<api::Image> PyramidOfSource(const Session& session, const fs::path& source)
{
    // Opening a pipe would wait for a writer; what is no file is the folder batch's to report.
    std::error_code ignored;
    if (!fs::is_regular_file(source, ignored))
        return std::nullopt;
    return Concerning(source, [&] { return PyramidToRead(session, source); });
}

/// Writes the pyramid's image under its source's name, unless a file of the batch took it.
bool WritePyramid(const Session& session, const api::Image& pyramid, const fs::path& source,
                  const ConvertOptions& options, std::set<std::string>& names)
{
    Concerning(options.destination, [&] { fs::create_directories(options.destination); });
    WriteOptions write = options.write;
    if (write.format.empty())
        write.format = "tif";
    const fs::path file =
        options.destination / (UniqueName(source.stem().string(), names) + "." + write.format);
    try {
        RequireWritable(file, write.overwrite);
        WriteImage(session, pyramid, file, write);
        return true;
    } catch (const Failure& failure) {
        if (Interrupted())
            throw;
        fmt::print(stderr, "hx: {}\n", failure.what());
        return false;
    }
}

/// Each source converts as it would alone: one that only an image-set library reads writes the
/// stacks of its sets, and a pyramid its first level as its library reads it, after the files of
/// the others. One that fails does not stop the others, and a last line counts them all.
void ConvertIntoFolder(const Session& session, const ConvertOptions& options)
{
    RequireFolderName(session, options.destination);
    std::vector<fs::path> batch;
    std::vector<std::pair<fs::path, api::ImageSets>> setSources;
    std::vector<std::pair<fs::path, api::Image>> pyramids;
    ConversionCounts counts;
    std::size_t leftOut = 0;
    for (const fs::path& source : options.sources) {
        try {
            // A source alone that only a set library reads has been converted as sets already.
            std::optional<api::ImageSets> sets;
            if (options.sources.size() > 1)
                sets = SetsOfSource(session, source, leftOut);
            std::optional<api::Image> pyramid;
            if (!sets)
                pyramid = PyramidOfSource(session, source);
            if (sets)
                setSources.emplace_back(source, *sets);
            else if (pyramid)
                pyramids.emplace_back(source, *pyramid);
            else
                batch.push_back(source);
        } catch (const Failure& failure) {
            if (Interrupted())
                throw;
            fmt::print(stderr, "hx: {}\n", failure.what());
            ++counts.failed;
        }
    }
    // What opening the sets left in the log is no complaint of the batch's.
    session.Engine().ErrorLog().Clear();
    std::set<std::string> names;
    if (!batch.empty()) {
        try {
            const ConversionCounts files = ConvertBatch(session, options, batch, names);
            counts.converted += files.converted;
            counts.failed += files.failed;
        } catch (const Failure& failure) {
            // None of the batch's files took its place, which need not stop the sets' stacks.
            if (Interrupted() || (setSources.empty() && pyramids.empty()))
                throw;
            fmt::print(stderr, "hx: {}\n", failure.what());
            for (const fs::path& source : batch)
                counts.failed += std::size_t(CountFiles(source));
        }
    }
    for (const auto& [source, pyramid] : pyramids) {
        if (Interrupted())
            throw std::runtime_error(fmt::format(
                "interrupted; the {} files finished before are kept", counts.converted));
        if (WritePyramid(session, pyramid, source, options, names))
            ++counts.converted;
        else
            ++counts.failed;
    }
    for (const auto& [source, sets] : setSources) {
        if (Interrupted())
            throw std::runtime_error(fmt::format(
                "interrupted; the {} files finished before are kept", counts.converted));
        const ConversionCounts stacks = WriteChannelStacks(session, sets, source, options, names);
        counts.converted += stacks.converted;
        counts.failed += stacks.failed;
    }
    if (counts.failed > 0)
        throw std::runtime_error(
            fmt::format("{} converted, {} failed", counts.converted, counts.failed));
    if (leftOut > 0)
        throw AlreadyReported();
}

bool IntoFolder(const ConvertOptions& options)
{
    return options.sources.size() > 1 || FolderExists(options.sources.front()) ||
           FolderExists(options.destination) || options.destination.filename().empty();
}

} // namespace

void Convert(const ConvertOptions& options)
{
    const Session session;
    std::size_t leftOut = 0;
    if (const std::optional<api::ImageSets> sets = SetsToConvert(session, options, leftOut))
        return ConvertSets(session, *sets, options, leftOut);
    (IntoFolder(options) ? ConvertIntoFolder : ConvertFile)(session, options);
}

} // namespace hx::cli
