#include "tools/hx/source_frames.h"

#include "interfaces/host/calibration.h"
#include "interfaces/host/progress.h"
#include "interfaces/host/set_channels.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "tools/hx/chosen_planes.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_sets.h"
#include "tools/hx/interrupts.h"

#include <fmt/format.h>

#include <algorithm>

namespace hx::cli {
namespace {

namespace fs = std::filesystem;

/// The option that chooses an index of a dimension.
std::string_view OptionOf(hxSetDimension dimension)
{
    switch (dimension) {
    case hxsdChannel:
        return "--channel";
    case hxsdZ:
        return "--z";
    case hxsdTime:
        return "--time";
    case hxsdSite:
        return "--site";
    case hxsdScanPosition:
        return "--position";
    default:
        return "";
    }
}

/// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items, std::string_view last = "and")
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? fmt::format(" {} ", last) : ", ";
        text += items[i];
    }
    return text;
}

/// "focus takes one sequence of planes, and the selection has 6 time points and 5 Z planes: choose
/// one time point with --time."
void RequireOneSequence(const ChosenPlanes& planes, const FrameUse& use)
{
    const std::vector<hxSetDimension> several = planes.Several();
    if (several.size() <= 1)
        return;
    // The dimension that the command steps through, where the selection has it, stays.
    const auto kept = std::ranges::find_first_of(use.sequence, several);
    std::vector<std::string> counts, names, options;
    for (const hxSetDimension dimension : several) {
        counts.push_back(CountOf(dimension, planes.Indices(dimension).size()));
        if (kept != use.sequence.end() && dimension == *kept)
            continue;
        names.push_back(fmt::format("one {}", NameOf(dimension)));
        options.emplace_back(OptionOf(dimension));
    }
    std::string text = fmt::format("{} takes one sequence of planes, and the selection has {}",
                                   use.command, Listed(counts));
    if (kept != use.sequence.end())
        text += fmt::format(": choose {} with {}", Listed(names), Listed(options));
    else
        text += fmt::format(": choose all but one of them with {}", Listed(options, "or"));
    Throw(E_INVALIDARG, text + ".");
}

/// The set's calibration holds for all of its planes, and the channel is named after what it shows.
/// The description that a library gives the image of a plane tells where it lies in the set, which
/// the frames no longer show.
void GiveSetMetadata(const api::Image& image, const api::Image& planeImage,
                     const ChosenPlanes& planes)
{
    const api::ImageSet& set = planes.Set();
    if (const api::SpatialCalib calibration = set.SpatialCalibration())
        image.SetSpatialCalibration(calibration);
    image.SetArtist(planeImage.Artist());
    image.SetTitle(planeImage.Title());
    const LONG channel = planes.Indices(hxsdChannel).front();
    const api::ImageChannels channels = set.Channels();
    if (image.Title().empty() && channel < channels.Count())
        image.SetTitle(channels.Item(channel).As<api::Channel>().Name());
}

/// A copy of the first `count` planes in one image, each read from its own image, which may read
/// it from the file only now.
api::Image ImageOfPlanes(const Session& session, const ChosenPlanes& planes, std::size_t count,
                         const fs::path& source)
{
    constexpr LONG kFlags = hxicfHidden | hxicfNotListed;
    const api::Progress progress = session.Engine().Progress();
    progress.Start();
    const ScopeExit stop([&] { progress->Stop(); });
    progress.SetTitle(PathText(source.filename()));
    progress.SetRangeEnd(LONG(count));
    api::Image image;
    for (std::size_t done = 0; done < count;) {
        RequireNotCancelled();
        const api::FrameSource plane = planes.Plane(done);
        Concerning(source, [&] {
            const api::Image copy = plane.Image().Duplicate(
                Variant::Missing(), u"", kFlags, Variant(plane.Frame()), hximAll & ~hximTexts);
            if (image)
                copy.MoveFramesTo(image);
            else
                image = copy;
        });
        progress.Step(LONG(++done));
    }
    Concerning(source, [&] { GiveSetMetadata(image, planes.Plane(0).Image(), planes); });
    return image;
}

SourceFrames ReadSets(const Session& session, const api::ImageSets& sets, const fs::path& source,
                      const SetSelection& selection, const FrameUse& use)
{
    const ChosenPlanes planes(sets, source, selection, false);
    if (use.frames == Frames::All)
        Concerning(source, [&] { RequireOneSequence(planes, use); });
    const std::size_t count = use.frames == Frames::All ? planes.Count() : 1;
    return {ImageOfPlanes(session, planes, count, source), LONG(planes.Count())};
}

} // namespace

OpenedSource OpenSource(const Session& session, const fs::path& source,
                        const SetSelection& selection, Preferred preferred)
{
    const bool setsOnly = selection.NamesPlanes() || FolderExists(source);
    if (!setsOnly && preferred == Preferred::Stream) {
        try {
            return {.stream = OpenForReading(session, source)};
        } catch (const Failure&) {
            // Each library is asked once: the sets that one reads are the ones taken.
            std::optional<api::ImageSets> sets = OpenImageSets(session, source);
            if (!sets)
                throw;
            return {.sets = std::move(sets)};
        }
    }
    std::optional<api::ImageSets> sets;
    try {
        sets = OpenImageSets(session, source);
    } catch (const Failure&) {
        // A set library that refuses a file of its kind leaves its pixels to a stream, if one
        // reads them; else its reason stands.
        if (setsOnly)
            throw;
        try {
            return {.stream = OpenForReading(session, source)};
        } catch (const Failure&) {
        }
        throw;
    }
    if (sets)
        return {.sets = std::move(sets)};
    if (setsOnly)
        throw Failure(source, Error(E_INVALIDARG, "No image-set library reads it."));
    return {.stream = OpenForReading(session, source)};
}

void RequireNotRead(const OpenedSource& opened, const fs::path& source, const fs::path& output,
                    std::string_view option)
{
    if (opened.sets)
        return RequireNotReadBySets(*opened.sets, output, option);
    if (opened.stream)
        RequireNotReadByStream(*opened.stream, source, output, option);
}

SourceFrames ReadSource(const Session& session, const fs::path& source,
                        const SetSelection& selection, const FrameUse& use)
{
    OpenedSource opened;
    try {
        opened = OpenSource(session, source, selection, Preferred::Sets);
    } catch (const Failure&) {
        // A stream refuses some pyramids whose library reads them.
        const std::optional<api::Image> pyramid =
            selection.NamesPlanes() ? std::nullopt : PyramidToRead(session, source);
        if (!pyramid)
            throw;
        return {*pyramid, pyramid->FrameCount()};
    }
    for (const auto& [output, option] : use.outputs)
        RequireNotRead(opened, source, output, option);
    if (opened.sets)
        return ReadSets(session, *opened.sets, source, selection, use);
    const api::Stream& stream = *opened.stream;
    // The pyramid's library reads its first level as dump does, with the slide's pixel size.
    if (const std::optional<api::Image> pyramid = PyramidToRead(session, source)) {
        stream.Close();
        return {*pyramid, pyramid->FrameCount()};
    }
    const LONG count = Concerning(source, [&] { return stream.TotalFrames(); });
    const api::Image image = ReadFrames(stream, source, 0, use.frames == Frames::All ? count : 1);
    stream.Close();
    return {image, count};
}

} // namespace hx::cli
