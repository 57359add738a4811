#include "tools/hx/set_conversion.h"

#include "interfaces/host/image_set_files.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/image_sets.h"
#include "tools/hx/interrupts.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace hx::cli {
namespace {

namespace fs = std::filesystem;

/// A set file is an XML document.
bool IsSetFileName(const fs::path& file)
{
    std::string extension = ExtensionOf(file);
    std::ranges::transform(extension, extension.begin(),
                           [](char c) { return char(std::tolower(c)); });
    return extension == "xml";
}

bool StreamReads(const Session& session, const fs::path& file)
{
    try {
        OpenForReading(session, file);
        return true;
    } catch (const Failure&) {
        return false;
    }
}

/// A name of the set and the channel that no folder takes for a path, and that no other set or
/// channel of the source shares.
std::string StackName(const std::string& set, const std::string& channel, LONG setIndex,
                      LONG channelIndex)
{
    std::string name =
        fmt::format("{}_{}", set.empty() ? fmt::format("set{}", setIndex) : set,
                    channel.empty() ? fmt::format("channel{}", channelIndex) : channel);
    std::ranges::replace_if(
        name, [](char c) { return c == '/' || c == '\\' || c == '\0'; }, '_');
    return name;
}

/// The image that holds every plane of a channel, in the order of the set.
api::Image ChannelImage(const api::ImageSet& set, LONG channel)
{
    const api::FrameSource first = set.FrameSource(SetLocation(channel, 0, 0, 0, 0));
    Require(first, E_INVALIDARG, fmt::format("Channel {} has no first plane.", channel));
    const api::Image image = first.Image();
    const LONG planes = set.Length(hxsdZ) * set.Length(hxsdTime) * set.Length(hxsdScanPosition) *
                        set.Length(hxsdSite);
    Require(image.FrameCount() == planes && first.Frame() == 0, E_INVALIDARG,
            fmt::format("The planes of channel {} lie in more than one image.", channel));
    return image;
}

/// The names in a folder.
std::vector<fs::path> EntriesOf(const fs::path& folder)
{
    std::error_code ignored;
    std::vector<fs::path> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        entries.push_back(entry.path());
    std::ranges::sort(entries);
    return entries;
}

/// Writes the set file and its planes beside it. The driver names the planes' files so that they
/// take the place of none, and the set file names them as they lie beside it; a save that fails or
/// is cancelled removes every file that it made.
void SaveSetFile(const Session& session, const api::ImageSets& sets, const ConvertOptions& options)
{
    // The whole of each set, not only its active region.
    constexpr LONG kWholeSets = 0x100000;
    RequireWritable(options.destination, options.write.overwrite);
    const fs::path folder = fs::absolute(options.destination).parent_path();
    const std::vector<fs::path> before = EntriesOf(folder);
    try {
        Concerning(options.destination, [&] {
            const auto files =
                session.Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
            files.Save(Variant(sets), PathText(options.destination), u"TIF", kWholeSets);
            RequireNotCancelled();
        });
    } catch (...) {
        std::vector<fs::path> made;
        std::ranges::set_difference(EntriesOf(folder), before, std::back_inserter(made));
        std::error_code ignored;
        for (const fs::path& file : made)
            fs::remove(file, ignored);
        throw;
    }
}

/// The stacks that a conversion into a folder writes: one of each channel of each set.
LONG StackCount(const api::ImageSets& sets)
{
    LONG stacks = 0;
    for (LONG s = 0; s < sets.Count(); ++s)
        stacks += sets.Item(Variant(s)).Length(hxsdChannel);
    return stacks;
}

/// A destination that names a file of a format takes the one stack of a source of one set and one
/// channel; of more, a single file would hold one of them, so none is written.
void WriteStackFile(const Session& session, const api::ImageSets& sets,
                    const ConvertOptions& options)
{
    const fs::path& source = options.sources.front();
    const fs::path& file = options.destination;
    RequireFormatOfName(session, file, options.write.format);
    if (const LONG stacks = StackCount(sets); stacks != 1)
        throw UsageError(fmt::format(
            "{}: the sets of {} are {} stacks, one of each channel of each set, and this names one "
            "file; e.g. hx convert {} {}/ --format {}",
            file.string(), source.string(), stacks, source.string(),
            fs::path(file).replace_extension().string(), ExtensionOf(file)));
    RequireWritable(file, options.write.overwrite);
    RequireNotReadBySets(sets, file, "DESTINATION");
    const api::ImageSet set = sets.Item(Variant(LONG{0}));
    const api::ImageChannels channels = set.Channels();
    const api::Image image = Concerning(source, [&] { return ChannelImage(set, 0); });
    if (image.Title().empty() && channels.Count() > 0)
        image.SetTitle(channels.Item(0).As<api::Channel>().Name());
    WriteImage(session, image, file, options.write);
}

/// Each stack is whole or not written. One that fails does not stop the others: each is named on
/// its own line, and a last line counts them.
void WriteStacksOfSource(const Session& session, const api::ImageSets& sets,
                         const ConvertOptions& options)
{
    std::set<std::string> names;
    const ConversionCounts counts =
        WriteChannelStacks(session, sets, options.sources.front(), options, names);
    if (counts.failed > 0)
        throw std::runtime_error(
            fmt::format("{} converted, {} failed", counts.converted, counts.failed));
}

/// A file that no image-set library reads but a stream does is one set of its frames as Z planes,
/// named for the file as a set library names the set of a file.
api::ImageSets SetOfFrames(const Session& session, const fs::path& source)
{
    const api::Image image = ReadImage(session, source, Frames::All);
    const auto sets =
        session.Engine()
            .CreateObject(u"HxImageSetLib.HxImageSets", Variant(session.Engine()), u"ImageSets")
            .As<api::ImageSets>();
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    extents.SetLength(hxsdZ, image.FrameCount());
    sets.Add(FromUtf8(source.stem().string())).AddImage(image, extents);
    return sets;
}

} // namespace

std::string UniqueName(const std::string& name, std::set<std::string>& names)
{
    std::string unique = name;
    for (int n = 2; !names.insert(unique).second; ++n)
        unique = fmt::format("{}_{}", name, n);
    return unique;
}

std::optional<api::ImageSets> SetsToConvert(const Session& session, const ConvertOptions& options,
                                            std::size_t& leftOut)
{
    if (options.sources.size() != 1)
        return std::nullopt;
    const fs::path& source = options.sources.front();
    // A folder is converted file by file, unless it is saved whole as the set that it holds.
    if (FolderExists(source) && !IsSetFileName(options.destination))
        return std::nullopt;
    if (!IsSetFileName(options.destination))
        return StreamReads(session, source) ? std::nullopt
                                            : OpenImageSets(session, source, leftOut);
    std::optional<api::ImageSets> sets = OpenImageSets(session, source, leftOut);
    if (sets)
        return sets;
    if (FolderExists(source) || !StreamReads(session, source))
        throw Failure(source, Error(E_INVALIDARG, "No image-set library reads it."));
    return Concerning(source, [&] { return SetOfFrames(session, source); });
}

std::optional<api::ImageSets> SetsOfSource(const Session& session, const fs::path& source,
                                           std::size_t& leftOut)
{
    // Opening a pipe would wait for a writer; what is no file is the folder batch's to report.
    std::error_code ignored;
    if (!fs::is_regular_file(source, ignored) || StreamReads(session, source))
        return std::nullopt;
    return OpenImageSets(session, source, leftOut);
}

ConversionCounts WriteChannelStacks(const Session& session, const api::ImageSets& sets,
                                    const fs::path& source, const ConvertOptions& options,
                                    std::set<std::string>& names)
{
    Concerning(options.destination, [&] { fs::create_directories(options.destination); });
    WriteOptions write = options.write;
    if (write.format.empty())
        write.format = "tif";
    ConversionCounts counts;
    for (LONG s = 0; s < sets.Count(); ++s) {
        const api::ImageSet set = sets.Item(Variant(s));
        const api::ImageChannels channels = set.Channels();
        for (LONG c = 0; c < set.Length(hxsdChannel); ++c) {
            const std::string channel =
                c < channels.Count() ? ToUtf8(channels.Item(c).As<api::Channel>().Name()) : "";
            const fs::path file = options.destination /
                                  (UniqueName(StackName(ToUtf8(set.Name()), channel, s, c), names) +
                                   "." + write.format);
            try {
                RequireWritable(file, write.overwrite);
                if (ReadBySets(sets, file))
                    throw Failure(file, Error(E_INVALIDARG, "It is a file that the set reads."));
                const api::Image image = Concerning(source, [&] { return ChannelImage(set, c); });
                if (image.Title().empty() && !channel.empty())
                    image.SetTitle(FromUtf8(channel));
                WriteImage(session, image, file, write);
                ++counts.converted;
            } catch (const Failure& failure) {
                if (Interrupted())
                    throw;
                fmt::print(stderr, "hx: {}\n", failure.what());
                ++counts.failed;
            }
        }
    }
    return counts;
}

void ConvertSets(const Session& session, const api::ImageSets& sets, const ConvertOptions& options,
                 std::size_t leftOut)
{
    if (IsSetFileName(options.destination))
        SaveSetFile(session, sets, options);
    else if (NamesImageFile(session, options.destination))
        WriteStackFile(session, sets, options);
    else
        WriteStacksOfSource(session, sets, options);
    if (leftOut > 0)
        throw AlreadyReported();
}

} // namespace hx::cli
