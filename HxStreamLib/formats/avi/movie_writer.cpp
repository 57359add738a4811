/*
 * Writes a whole movie in one call. WriteMovie builds the settings and picks the way: stored rows
 * go out as they are if the image needs no rendering and has no settings text, and otherwise
 * FrameRenderer draws each frame as RGB. Both ways fill in the pixel format before they create the
 * writer, and end with Finish.
 */
#include "HxStreamLib/formats/avi/movie_writer.h"

#include "HxStreamLib/core/frame_rate.h"
#include "HxStreamLib/core/host_services.h"
#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/formats/avi/frame_renderer.h"
#include "HxStreamLib/formats/avi/settings_text.h"
#include "platform/graphics/color.h"
#include "platform/video/avi_writer.h"

namespace hx::stream {
namespace {

/// Equal runs of fewer than a hundred frames.
int KeyFrameInterval(int frames)
{
    // 99 frames give 99 / 1 = 99, 100 give 100 / 2 = 50, and 250 give 250 / 3 = 83. The + 1 also
    // keeps fewer than a hundred frames from dividing by zero.
    return frames / (frames / 100 + 1);
}

video::Palette ColorTableOf(std::span<const COLORREF> colors)
{
    video::Palette table{};
    // A COLORREF has red in its lowest byte, the table has it in the third: 0x000000FF becomes
    // 0x00FF0000. Missing colours stay 0, which is black, and surplus ones are dropped.
    for (std::size_t i = 0; i < std::min(table.size(), colors.size()); ++i)
        table[i] = GetRValue(colors[i]) << 16 | GetGValue(colors[i]) << 8 | GetBValue(colors[i]);
    return table;
}

video::MoviePixels PixelsOf(const FileLayout& layout)
{
    const int bits = layout.bitDepth;
    Require(layout.channels == 1 ? bits == 1 || bits == 4 || bits == 8
                                 : layout.channels == 3 && bits == 8,
            kInvalidDestination, "A movie takes grey, palette and RGB images.");
    video::MoviePixels pixels{layout.width, layout.height, layout.channels * bits};
    if (layout.colorModel == hxcmPalette)
        pixels.palette = ColorTableOf(layout.palette);
    return pixels;
}

void WriteStoredFrames(File& file, WriteSource& source, video::MovieSettings settings)
{
    settings.pixels = PixelsOf(source.Layout());
    video::AviWriter movie(file, settings);
    for (LONG position = 0; position < source.Layout().frames; ++position) {
        source.SelectFrame(position);
        movie.WriteFrame([&](int y) { return source.PackedRow(y); });
    }
    movie.Finish();
}

void WriteDisplayedFrames(File& file, WriteSource& source, video::MovieSettings settings)
{
    const api::Image& image = source.Image();
    settings.pixels = {.width = image.Width(), .height = image.Height()};
    // Made before the writer, so that a list of tables that does not fit the frames throws before
    // a movie is begun.
    FrameRenderer renderer(RequireHostEngine(image.Raw()), image);
    video::AviWriter movie(file, settings);
    for (LONG position = 0; position < source.Layout().frames; ++position) {
        const api::Image rendered = renderer.Render(source.SelectFrame(position));
        const api::ImageData data = rendered.CreateDataAccess(hxptRGB8);
        const std::size_t rowBytes = std::size_t(settings.pixels.width) * 3;
        movie.WriteFrame([&](int y) {
            return ByteSpan(static_cast<const BYTE*>(data.RowPointer(y, hxdaRead)), rowBytes);
        });
        // The rows came from the renderer, so the source is told to pass over its own rows for
        // this frame.
        source.SkipRows();
    }
    movie.Finish();
}

} // namespace

void WriteMovie(File& file, WriteSource& source, LONG compressor)
{
    const api::Image& image = source.Image();
    const video::MovieSettings settings{
        .framesPerSecond = FrameRateOf(image),
        .compressor = static_cast<video::FourCc>(compressor),
        .keyFrameInterval = KeyFrameInterval(source.Layout().frames),
        .info = BuildSettingsText(image.Attributes()),
    };
    if (settings.info.empty() && !FrameRenderer::IsNeededFor(image))
        WriteStoredFrames(file, source, settings);
    else
        WriteDisplayedFrames(file, source, settings);
}

} // namespace hx::stream
