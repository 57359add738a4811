#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/progress.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/plane_dump.h"
#include "tools/hx/source_frames.h"
#include "tools/hx/staging_folder.h"

#include <cstdio>
#include <functional>
#include <memory>

namespace hx::cli {
namespace {

/// What is read, and written, at a time.
constexpr std::int64_t kBatchBytes = kOutputBufferBytes;

void WriteSamples(const api::Image& image, std::FILE* out)
{
    const api::PixelType type = image.PixelType();
    if (type.ColorClass() == hxpcBGR)
        type.SetColorClass(hxpcRGB);

    for (LONG frame = 0; frame < image.FrameCount(); ++frame) {
        RequireNotCancelled();
        const api::ImageData data = image.CreateDataAccess(type, hxiiAllChannels, frame);
        const std::size_t size = data.RowStride() * data.Height();
        WriteBlock(data.RowPointer(0, hxdaRead), size, out);
    }
}

/// Reads a few frames at a time, so that a stack of any length needs little memory, and the same
/// memory over and over.
class Dumper {
public:
    Dumper(const Session& session, const std::filesystem::path& file, const api::Stream& stream)
        : file_(file), stream_(stream), progress_(session.Engine().Progress())
    {
    }

    void WriteTo(std::FILE* out) const
    {
        const LONG frames = stream_.TotalFrames();
        stream_.SetShowProgressMeter(frames == 1);
        progress_.Start();
        const ScopeExit stop([&] { progress_->Stop(); });
        progress_.SetTitle(PathText(file_.filename()));
        progress_.SetRangeEnd(frames);

        // The first batch is one frame, which shows how large they are.
        for (LONG done = 0, batch = 1; done < frames; progress_.Step(done)) {
            const LONG count = std::min(batch, frames - done);
            const api::Image image = ReadFrames(stream_, file_, done, count);
            WriteSamples(image, out);
            done += count;
            batch = FramesPerBatch(image);
            image.Close();
        }
    }

    /// The part and level of each frame that the choice names, read from the file on demand.
    void WritePartsTo(const PlaneChoice& choice, std::FILE* out) const
    {
        const api::Image image =
            Concerning(file_, [&] { return stream_.Read(hxicfFramesOnDemand | hxicfHidden); });
        for (LONG frame = 0; frame < image.FrameCount(); ++frame)
            WritePlane(image, frame, choice, file_, out);
    }

private:
    static LONG FramesPerBatch(const api::Image& image)
    {
        const std::int64_t rowBytes = image.CreateDataAccess().RowStride();
        return static_cast<LONG>(
            std::max<std::int64_t>(kBatchBytes / (rowBytes * image.Height()), 1));
    }

    const std::filesystem::path file_;
    const api::Stream stream_;
    const api::Progress progress_;
};

bool IsDeviceOrPipe(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::is_other(path, ignored);
}

using SampleWriter = std::function<void(std::FILE*)>;

/// Writes the samples through a buffer of its own, then flushes.
void WriteSamplesTo(std::FILE* out, const SampleWriter& write)
{
    // Small frames would otherwise cost a system call or two each. The buffer is never freed,
    // since the stream may be standard output.
    static char buffer[kOutputBufferBytes];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    write(out);
    RequireSystem(std::fflush(out) == 0);
}

void WriteSamplesTo(const std::filesystem::path& path, const SampleWriter& write)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"),
                                                        std::fclose);
    RequireSystem(out != nullptr);
    WriteSamplesTo(out.get(), write);
    RequireSystem(std::fclose(out.release()) == 0);
}

/// The first level of a pyramid, or the part and level that the choice names, read on demand.
SampleWriter FromPyramid(const api::Image& pyramid, const DumpOptions& options)
{
    return [pyramid, &options](std::FILE* out) {
        WritePlane(pyramid, 0, options.planes, options.file, out);
    };
}

/// The levels of a pyramid, read on demand, and a slide through the slide plug-in; else what every
/// command reads: a set's planes, or a stream's frames.
SampleWriter ChooseSamples(const Session& session, const DumpOptions& options)
{
    const PlaneChoice& choice = options.planes;
    Preferred preferred = Preferred::Stream;
    if (!choice.NamesPlanes() && !FolderExists(options.file)) {
        // A stream would read a pyramid's first level whole, and some not at all.
        if (IsServedSlide(session, options.file))
            preferred = Preferred::Sets;
        else if (const std::optional<api::Image> pyramid = OpenPyramid(session, options.file))
            return FromPyramid(*pyramid, options);
    }
    const OpenedSource opened = OpenSource(session, options.file, choice, preferred);
    RequireNotRead(opened, options.file, options.out, "OUT");
    if (opened.sets) {
        const auto planes =
            std::make_shared<const ChosenPlanes>(*opened.sets, options.file, choice, true);
        return [&session, planes, &options](std::FILE* out) {
            WriteSetPlanes(session, *planes, options.file, options.planes, out);
        };
    }
    const auto dumper = std::make_shared<const Dumper>(session, options.file, *opened.stream);
    if (choice.NamesPart())
        return [dumper, &choice](std::FILE* out) { dumper->WritePartsTo(choice, out); };
    return [dumper](std::FILE* out) { dumper->WriteTo(out); };
}

} // namespace

void Dump(const DumpOptions& options)
{
    if (IsSameFile(options.file, options.out))
        throw UsageError("OUT must not be the file that is read");

    if (options.out != "-" && !IsDeviceOrPipe(options.out))
        RequireWritable(options.out, options.overwrite);
    const Session session;
    const SampleWriter samples = ChooseSamples(session, options);
    Concerning(options.out, [&] {
        if (options.out == "-")
            return WriteSamplesTo(stdout, samples);
        if (IsDeviceOrPipe(options.out))
            return WriteSamplesTo(options.out, samples);
        const StagingFolder staging(options.out.parent_path());
        const std::filesystem::path draft = staging.Path() / options.out.filename();
        WriteSamplesTo(draft, samples);
        staging.Publish(options.overwrite);
    });
}

} // namespace hx::cli
