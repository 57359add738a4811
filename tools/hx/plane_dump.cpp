#include "tools/hx/plane_dump.h"

#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/progress.h"
#include "platform/automation/safe_array.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "tools/hx/arrays.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/image_sets.h"
#include "tools/hx/interrupts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace hx::cli {
namespace {

/// The ratios of a level to the full image, across and down: 1 for level 0, else the storage's
/// own. They differ where a level's sides were rounded apart, and a view asked at a finer ratio
/// in either direction would be made from the level above.
std::array<double, 2> ScalesOfLevel(const api::Image& image, long level)
{
    if (level == 0)
        return {1, 1};
    const std::vector<double> levels = ResolutionLevels(image);
    const std::size_t count = levels.size() / kNumbersPerLevel;
    Require(level > 0 && std::size_t(level) < count, E_INVALIDARG,
            fmt::format("The image has {} resolution level{}: 0{}.",
                        std::max<std::size_t>(count, 1), count > 1 ? "s" : "",
                        count > 1 ? fmt::format(" to {}", count - 1) : ""));
    const std::size_t at = std::size_t(level) * kNumbersPerLevel;
    return {levels[at], levels[at + 1]};
}

/// The view of the part and level asked for, or of the whole frame; the host reads only what lies
/// in it, and an image that its storage reads by areas is never held whole.
api::ImageData ViewOf(const api::Image& image, const api::PixelType& type, LONG frame,
                      const PlaneChoice& choice)
{
    const std::array<double, 2> scales = ScalesOfLevel(image, choice.level.value_or(0));
    Variant area = Variant::Missing();
    if (!choice.region.empty()) {
        const auto& r = choice.region;
        Require(r.size() == 4 && r[2] > 0 && r[3] > 0 && r[0] >= 0 && r[1] >= 0, E_INVALIDARG,
                "A region is X,Y,W,H, with a width and a height of at least 1.");
        // In the full image's pixels, where a region of a level of any size may lie beyond 32 bits;
        // what runs past the right or bottom edge is cut there.
        const auto edge = [](long pixels, double scale) {
            return std::floor(double(pixels) * scale);
        };
        const double left = edge(r[0], scales[0]), top = edge(r[1], scales[1]);
        Require(left < image.Width() && top < image.Height(), E_INVALIDARG,
                "The region lies outside the image.");
        const auto last = [&](long end, double scale, LONG size) {
            return LONG(std::min(edge(end, scale), double(size)) - 1);
        };
        const std::array<LONG, 4> corners = {LONG(left), LONG(top),
                                             last(r[0] + r[2], scales[0], image.Width()),
                                             last(r[1] + r[3], scales[1], image.Height())};
        area = Variant(SafeArray::From(corners));
    }
    return image.As<api::ImageEx>().CreateScaledDataAccess(Variant(type), hxiiAllChannels, frame,
                                                           area, Variant(SafeArray::From(scales)),
                                                           0, hxvfReadOnly);
}

/// The indices of a dimension that the choice takes: the one given, or all.
std::vector<LONG> IndicesOf(const api::ImageSet& set, hxSetDimension dimension,
                            std::optional<long> chosen, std::string_view name)
{
    const LONG length = set.Length(dimension);
    if (!chosen) {
        std::vector<LONG> all(static_cast<std::size_t>(length));
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    Require(*chosen >= 0 && *chosen < length, E_INVALIDARG,
            fmt::format("The set has {} {}{}, from 0.", length, name, length == 1 ? "" : "s"));
    return {LONG(*chosen)};
}

} // namespace

void WritePlane(const api::Image& image, LONG frame, const PlaneChoice& choice,
                const std::filesystem::path& source, std::FILE* out)
{
    RequireNotCancelled();
    const api::PixelType type = image.PixelType();
    if (type.ColorClass() == hxpcBGR)
        type.SetColorClass(hxpcRGB);
    const api::ImageData view =
        Concerning(source, [&] { return ViewOf(image, type, frame, choice); });
    const std::size_t rowBytes =
        std::size_t(view.Width()) * std::size_t(type.Channels() * type.BytesPerSample());
    // Rows that follow each other go out at once, past the stream's buffer. Asking for them reads
    // the plane, which may fail.
    const LONGLONG stride = Concerning(source, [&] { return view.RowStride(); });
    if (view.Height() > 0 && stride == LONGLONG(rowBytes)) {
        const void* rows = Concerning(source, [&] { return view.RowPointer(0, hxdaRead); });
        const std::size_t bytes = rowBytes * std::size_t(view.Height());
        RequireSystem(std::fwrite(rows, 1, bytes, out) == bytes);
        return;
    }
    for (LONG y = 0; y < view.Height(); ++y) {
        const void* row = Concerning(source, [&] { return view.RowPointer(y, hxdaRead); });
        RequireSystem(std::fwrite(row, 1, rowBytes, out) == rowBytes);
    }
}

void WriteSetPlanes(const Session& session, const std::optional<api::ImageSets>& sets,
                    const std::filesystem::path& source, const PlaneChoice& choice, std::FILE* out)
{
    const api::ImageSet set = Concerning(source, [&] {
        Require(sets.has_value(), E_INVALIDARG, "No image-set library reads it.");
        const LONG count = sets->Count();
        const long index = choice.set.value_or(0);
        Require(index >= 0 && index < count, E_INVALIDARG,
                fmt::format("It has {} image set{}, from 0.", count, count == 1 ? "" : "s"));
        return sets->Item(Variant(LONG(index)));
    });

    const auto indices = [&](hxSetDimension dimension, std::optional<long> chosen,
                             std::string_view name) {
        return Concerning(source, [&] { return IndicesOf(set, dimension, chosen, name); });
    };
    const auto channels = indices(hxsdChannel, choice.channel, "channel");
    const auto times = indices(hxsdTime, choice.time, "time point");
    const auto sites = indices(hxsdSite, choice.site, "site");
    const auto positions = indices(hxsdScanPosition, {}, "scan position");
    const auto zs = indices(hxsdZ, choice.z, "Z plane");

    const api::Progress progress = session.Engine().Progress();
    progress.Start();
    const ScopeExit stop([&] { progress->Stop(); });
    progress.SetTitle(PathText(source.filename()));
    progress.SetRangeEnd(
        LONG(channels.size() * times.size() * sites.size() * positions.size() * zs.size()));
    LONG done = 0;
    for (const LONG c : channels)
        for (const LONG t : times)
            for (const LONG s : sites)
                for (const LONG p : positions)
                    for (const LONG z : zs) {
                        const api::FrameSource plane = Concerning(source, [&] {
                            const api::FrameSource found =
                                set.FrameSource(SetLocation(c, z, t, p, s));
                            Require(found, E_INVALIDARG,
                                    fmt::format("The set has no plane at channel {}, time {}, "
                                                "site {}, scan position {}, Z {}.",
                                                c, t, s, p, z));
                            return found;
                        });
                        WritePlane(plane.Image(), plane.Frame(), choice, source, out);
                        progress.Step(++done);
                    }
}

} // namespace hx::cli
