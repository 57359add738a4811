#include "tools/hx/plane_dump.h"

#include "common/values/geometry.h"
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
#include <cerrno>
#include <cmath>

#include <unistd.h>

namespace hx::cli {
namespace {

/// A priority of a frame hold that withdraws it.
constexpr double kWithdrawnHold = -1;

/// A level as the storage describes it: its ratios to the full image, across and down, and its
/// size. The ratios differ where a level's sides were rounded apart, and a view asked at a finer
/// ratio in either direction would be made from the level above.
struct LevelShape {
    HXU::tCHxPoint<double> scale{1, 1};
    std::int64_t width = 0;
    std::int64_t height = 0;
};

LevelShape ShapeOfLevel(const api::Image& image, long level)
{
    if (level == 0)
        return {{1, 1}, image.Width(), image.Height()};
    const std::vector<double> levels = ResolutionLevels(image);
    const std::size_t count = levels.size() / kNumbersPerLevel;
    Require(level > 0 && std::size_t(level) < count, E_INVALIDARG,
            fmt::format("The image has {} resolution level{}: 0{}.",
                        std::max<std::size_t>(count, 1), count > 1 ? "s" : "",
                        count > 1 ? fmt::format(" to {}", count - 1) : ""));
    const double* numbers = levels.data() + std::size_t(level) * kNumbersPerLevel;
    return {{numbers[0], numbers[1]}, std::llround(numbers[2]), std::llround(numbers[3])};
}

/// The full-resolution pixels that the storage maps onto exactly the level's pixels of `r`
/// (X, Y, W, H), cut at the level's right and bottom edges. A region may lie beyond 32 bits.
std::array<LONG, 4> FullResolutionArea(const std::vector<long>& r, const LevelShape& level)
{
    Require(r.size() == 4 && r[2] > 0 && r[3] > 0 && r[0] >= 0 && r[1] >= 0, E_INVALIDARG,
            "A region is X,Y,W,H, with a width and a height of at least 1.");
    Require(r[0] < level.width && r[1] < level.height, E_INVALIDARG,
            "The region lies outside the image.");
    const auto last = [](long first, long size, std::int64_t end) {
        return LONG(std::min<std::int64_t>(std::int64_t(first) + (size - 1), end - 1));
    };
    const HXU::tCHxRect<LONG> inLevel{LONG(r[0]), LONG(r[1]), last(r[0], r[2], level.width),
                                      last(r[1], r[3], level.height)};
    const HXU::tCHxRect<LONG> full = HXU::RectDoubleToInt(inLevel, level.scale);
    return {full.left, full.top, full.right, full.bottom};
}

/// The view of the part and level asked for, or of the whole frame; the host reads only what lies
/// in it, and an image that its storage reads by areas is never held whole.
api::ImageData ViewOf(const api::Image& image, const api::PixelType& type, LONG frame,
                      const PlaneChoice& choice)
{
    const LevelShape level = ShapeOfLevel(image, choice.level.value_or(0));
    Variant area = Variant::Missing();
    if (!choice.region.empty())
        area = Variant(SafeArray::From(FullResolutionArea(choice.region, level)));
    const std::array<double, 2> scales = {level.scale.x, level.scale.y};
    return image.As<api::ImageEx>().CreateScaledDataAccess(Variant(type), hxiiAllChannels, frame,
                                                           area, Variant(SafeArray::From(scales)),
                                                           0, hxvfReadOnly);
}

} // namespace

void WriteBlock(const void* bytes, std::size_t size, std::FILE* out)
{
    if (size < kOutputBufferBytes)
        return RequireSystem(std::fwrite(bytes, 1, size, out) == size);
    RequireSystem(std::fflush(out) == 0);
    for (const auto* next = static_cast<const std::uint8_t*>(bytes); size > 0;) {
        const ssize_t written = ::write(fileno(out), next, size);
        if (written < 0 && errno == EINTR)
            continue;
        RequireSystem(written > 0);
        next += written;
        size -= std::size_t(written);
    }
}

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
        WriteBlock(rows, rowBytes * std::size_t(view.Height()), out);
        return;
    }
    for (LONG y = 0; y < view.Height(); ++y) {
        const void* row = Concerning(source, [&] { return view.RowPointer(y, hxdaRead); });
        RequireSystem(std::fwrite(row, 1, rowBytes, out) == rowBytes);
    }
}

void WriteSetPlanes(const Session& session, const ChosenPlanes& planes,
                    const std::filesystem::path& source, const PlaneChoice& choice, std::FILE* out)
{
    const api::Progress progress = session.Engine().Progress();
    progress.Start();
    const ScopeExit stop([&] { progress->Stop(); });
    progress.SetTitle(PathText(source.filename()));
    progress.SetRangeEnd(LONG(planes.Count()));
    for (std::size_t done = 0; done < planes.Count();) {
        const api::FrameSource plane = planes.Plane(done);
        const api::Image image = plane.Image();
        const LONG frame = plane.Frame();
        WritePlane(image, frame, choice, source, out);
        // A set's planes are each written once, so the host may give the memory of this one to
        // the next, which may be another channel's.
        image.HoldFrames(kWithdrawnHold, Variant(frame), 0);
        progress.Step(LONG(++done));
    }
}

} // namespace hx::cli
