#pragma once

#include "platform/video/avi_muxer.h"
#include "platform/video/codecs.h"

#include <functional>
#include <optional>

namespace hx::video {

/// The frames that a movie is made of.
struct MoviePixels {
    int width = 0;
    int height = 0;
    /// 24 for red, green and blue. 1, 4 or 8 for indices, the first pixel in the highest bits.
    int bitCount = 24;
    /// Without one, indices are greys.
    std::optional<Palette> palette;
};

struct MovieSettings {
    MoviePixels pixels;
    /// 0 for the usual 30.
    double framesPerSecond = 0;
    /// The code of one of Compressors(), or 0 for none.
    FourCc compressor = 0;
    int keyFrameInterval = 1;
    /// Unless it is empty, it becomes the one sample of a text stream named "Info".
    std::string info;
};

/// Writes a movie into an empty file.
class AviWriter {
public:
    /// Gives a row of the frame, counted from the top.
    using RowSource = std::function<ByteSpan(int y)>;

    /// Throws AVIERR_NOCOMPRESSOR if there is no such compressor, or it refuses the frames.
    AviWriter(File& file, const MovieSettings& settings);

    void WriteFrame(const RowSource& rowAt);
    void Finish() { muxer_.Finish(); }

private:
    void WriteBitmap(const RowSource& rowAt);
    void WriteCompressed(const RowSource& rowAt);

    const MoviePixels pixels_;
    const std::unique_ptr<FrameEncoder> encoder_;
    const FrameFormat format_;
    AviMuxer muxer_;
    Bytes frame_;
};

} // namespace hx::video
