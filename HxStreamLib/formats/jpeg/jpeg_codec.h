#pragma once

// JPEG files through libjpeg. Rows are top-down, grey or RGB, with samples of 8 bits. Every failure
// throws, with libjpeg's words as its detail.

#include "platform/base/byte_order.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace hx::stream {

/// The largest width or height that libjpeg takes.
inline constexpr std::int32_t kLongestJpegSide = 65500;

struct JpegHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 0;
};

/// The contents of the markers that describe the picture, in the order of the file.
struct JpegMarkers {
    /// EXIF or XMP.
    std::vector<Bytes> app1;
    /// Image resources, among them the IPTC record.
    std::vector<Bytes> app13;
    std::vector<Bytes> comments;
};

/// A file that ends among its pixels is padded. One with four components opens as RGB, but its rows
/// cannot be read. One with more than 256 scans for each component is refused when its rows are
/// first read.
class JpegDecoder {
public:
    /// Reads the markers before the pixels.
    explicit JpegDecoder(const std::filesystem::path& path);
    ~JpegDecoder();

    const JpegHeader& Header() const { return header_; }
    const JpegMarkers& Markers() const;
    /// The most bytes of rows that a file of this length is believed to give.
    std::int64_t MostDecodedBytes() const;

    bool HasStarted() const { return started_; }
    /// Called between the scans of a progressive file, which are all taken in before the first
    /// row; what it throws ends the read.
    void SetCheckpoint(std::function<void()> checkpoint);
    /// Skips the rows before this one. A row that has been passed cannot be had again.
    void ReadRow(std::int32_t row, MutableByteSpan line);

private:
    struct Library;

    void Start();

    std::unique_ptr<Library> library_;
    JpegHeader header_;
    bool started_ = false;
};

/// Writes JFIF without further markers: grey, or YCbCr with the chroma at half the size.
class JpegEncoder {
public:
    /// Creates the file, or empties it.
    explicit JpegEncoder(const std::filesystem::path& path);
    ~JpegEncoder();

    /// A quality outside 1..100, or a smoothing outside 0..100, acts as the nearer limit.
    void Begin(const JpegHeader& header, int quality, int smoothing);
    void WriteRow(ByteSpan row);
    void Finish();

private:
    struct Library;

    std::unique_ptr<Library> library_;
};

} // namespace hx::stream
