#include "interfaces/host/image_data.h"
#include "interfaces/host/pixel_type.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"

#include <cstdio>

namespace hx::cli {
namespace {

void WriteSamples(const api::Image& image, std::FILE* out)
{
    const api::PixelType type = image.PixelType();
    if (type.ColorClass() == hxpcBGR)
        type.SetColorClass(hxpcRGB);

    for (LONG frame = 0; frame < image.FrameCount(); ++frame) {
        RequireNotCancelled();
        const api::ImageData data = image.CreateDataAccess(type, hxiiAllChannels, frame);
        const std::size_t size = data.RowStride() * data.Height();
        RequireSystem(std::fwrite(data.RowPointer(0, hxdaRead), 1, size, out) == size);
    }
    RequireSystem(std::fflush(out) == 0);
}

void WriteSamples(const api::Image& image, const std::filesystem::path& path)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"),
                                                        std::fclose);
    RequireSystem(out != nullptr);
    WriteSamples(image, out.get());
    RequireSystem(std::fclose(out.release()) == 0);
}

bool IsDeviceOrPipe(const std::filesystem::path& path)
{
    std::error_code ignored;
    return std::filesystem::is_other(path, ignored);
}

} // namespace

void Dump(const DumpOptions& options)
{
    if (IsSameFile(options.file, options.out))
        throw UsageError("OUT must not be the file that is read");

    const Session session;
    const api::Image image = ReadImage(session, options.file, Frames::All);
    Concerning(options.out, [&] {
        if (options.out == "-")
            return WriteSamples(image, stdout);
        if (IsDeviceOrPipe(options.out))
            return WriteSamples(image, options.out);
        ReplacementFile out(options.out);
        WriteSamples(image, out.DraftPath());
        out.Commit();
    });
}

} // namespace hx::cli
