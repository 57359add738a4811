#pragma once

#include "platform/files/file.h"
#include "platform/video/avi_container.h"
#include "platform/video/codecs.h"

namespace hx::video {

/// The frames of the first video stream of an AVI file, in any order. Only a compressed movie
/// loads the codecs.
class AviReader {
public:
    /// Throws AVIERR_FILEOPEN, and what ReadVideoStream throws.
    explicit AviReader(const std::filesystem::path& path);

    const VideoStream& Stream() const { return stream_; }

    /// Valid until the next call. Going forward costs each frame once; going back or far ahead
    /// starts from a key frame. Frames of a kind that cannot be decoded are AVIERR_UNSUPPORTED or
    /// AVIERR_NOCOMPRESSOR, and one that is absent or damaged is AVIERR_FILEREAD.
    Picture Frame(std::size_t index);

private:
    const Palette& PaletteAt(std::size_t index);
    ByteSpan ReadChunk(std::size_t number);
    Picture UncompressedPicture(std::size_t number);
    Picture DecodedPicture(std::size_t number);
    void StartDecoder();
    void RestartAt(std::size_t number);
    void DecodeThrough(std::size_t number);
    std::size_t KeyAtOrBefore(std::size_t number) const;

    File file_;
    const VideoStream stream_;
    /// That of the header, and what the first of the stream's changes have made of it.
    const Palette palette_;
    Palette changedPalette_ = palette_;
    std::size_t changesMade_ = 0;

    // Below, a number counts the chunks that are not empty, and so the pictures that differ.

    /// The frame of each such chunk.
    std::vector<std::size_t> frameOfChunk_;
    std::vector<std::size_t> keyChunks_;
    Bytes buffer_;

    std::unique_ptr<FrameDecoder> decoder_;
    /// By how many chunks the decoder's pictures lag behind.
    std::size_t delay_ = 0;
    /// The chunk that the decoder expects; nothing after a failure.
    std::optional<std::size_t> nextChunk_;
    /// Whether it has given a picture since it last started.
    bool hasPicture_ = false;
};

} // namespace hx::video
