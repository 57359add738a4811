#pragma once

#include "platform/base/byte_writer.h"
#include "platform/video/avi_records.h"

#include <string>

namespace hx {
class File;
}

namespace hx::video {

/// The header of a stream that is written.
struct StreamDescription {
    FourCc type = kVideoStream;
    FourCc handler = 0;
    /// There are `rate` samples in `scale` seconds.
    std::uint32_t scale = 1;
    std::uint32_t rate = 1;
    std::int32_t quality = 0;
    std::string name;
    /// The two letters in the identifier of its chunks.
    std::string_view chunkKind;
    Bytes format;
};

Bytes EncodeFrameFormat(const FrameFormat& format);

/// Writes the AVI container. A movie that outgrows one RIFF chunk becomes an OpenDML file, of
/// which older readers still see the first chunk.
class AviMuxer {
public:
    static constexpr std::uint64_t kUsualSegmentBytes = 1 << 30;

    /// The first stream is the video, of frames of this size.
    AviMuxer(File& file, std::vector<StreamDescription> streams, int width, int height,
             std::uint64_t segmentBytes = kUsualSegmentBytes);

    void WriteSample(std::size_t stream, ByteSpan data, bool isKey);
    /// Writes the indexes, and the true lengths into the header.
    void Finish();

private:
    struct IndexPart {
        std::uint64_t offset;
        std::uint32_t size;
        std::uint32_t samples;
    };

    struct Stream {
        StreamDescription description;
        FourCc sampleId;
        std::uint32_t length = 0;
        std::uint32_t largestSample = 0;
        /// Those of the present RIFF chunk.
        std::vector<Sample> samples = {};
        std::vector<IndexPart> indexes = {};
    };

    Bytes EncodeHeaders() const;
    Bytes EncodeMainHeader() const;
    Bytes EncodeStreamHeader(const Stream& stream) const;
    void AppendStreamList(ByteWriter& out, const Stream& stream) const;

    void BeginSegment();
    void EndSegment(bool openDml);
    void WriteChunk(FourCc id, ByteSpan data);
    void WriteChunkIndex(Stream& stream);
    std::uint64_t BeginList(FourCc id, FourCc type);
    void EndList(std::uint64_t start);

    File& file_;
    std::vector<Stream> streams_;
    const int width_;
    const int height_;
    const std::uint64_t segmentBytes_;

    /// Where the present RIFF chunk starts, and its list of samples.
    std::uint64_t segment_ = 0;
    std::uint64_t movie_ = 0;
    ByteWriter legacyIndex_;
    std::uint32_t framesInFirstSegment_ = 0;
};

} // namespace hx::video
