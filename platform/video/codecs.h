#pragma once

// The boundary to the module that compresses and decompresses frames. It is a module of its own
// because FFmpeg takes many times longer to load than everything else that a program needs.

#include "platform/video/video_types.h"

#include <memory>

namespace hx::video {

/// Takes the chunks of a stream in the order of the file. Bad data are AVIERR_FILEREAD.
class FrameDecoder {
public:
    virtual ~FrameDecoder() = default;

    /// Returns whether a new picture has come of it. A codec that reorders frames lags behind by
    /// some chunks, and gives up one of the pictures that it still has for each empty chunk.
    virtual bool Decode(ByteSpan chunk) = 0;
    /// Prepares for a key frame somewhere else in the stream.
    virtual void Restart() = 0;

    /// The last picture, valid until the next call. Indexed and 5-5-5 pixels stay as they are, grey
    /// is indexed, and all else is RGB.
    virtual Picture LastPicture() = 0;
};

/// Failure is AVIERR_CANTCOMPRESS.
class FrameEncoder {
public:
    struct Chunk {
        /// Valid until the next frame.
        ByteSpan data;
        bool isKey;
    };

    virtual ~FrameEncoder() = default;

    virtual FrameFormat Format() const = 0;
    /// Takes a frame of grey or RGB bytes whose rows lie top-down, without padding.
    virtual Chunk Encode(ByteSpan pixels) = 0;
};

/// A compressor that movies can be written with. The other names are FFmpeg's.
struct Compressor {
    FourCc code;
    std::u16string_view description;
    const char* encoder;
    const char* greyFormat;
    const char* colorFormat;
};

struct EncoderSettings {
    int width;
    int height;
    bool isGrey;
    double framesPerSecond;
    int keyFrameInterval;
};

class Codecs {
public:
    /// Both throw AVIERR_NOCOMPRESSOR if there is no codec, or it refuses such frames.
    virtual std::unique_ptr<FrameDecoder> NewDecoder(const FrameFormat& format,
                                                     const Palette& palette) const = 0;
    virtual std::unique_ptr<FrameEncoder> NewEncoder(const Compressor& compressor,
                                                     const EncoderSettings& settings) const = 0;

protected:
    ~Codecs() = default;
};

/// Loads the module.
const Codecs& LoadCodecs();

/// These two do without it.
std::span<const Compressor> Compressors();
/// Whether the compressors take frames of this many bits a pixel.
bool CanCompress(int bitCount);

} // namespace hx::video

extern "C" const hx::video::Codecs* HxVideoCodecs();
