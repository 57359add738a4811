/*
 * Writes an AVI file front to back, and returns to earlier places only to fill in sizes and
 * headers. The constructor opens the first RIFF chunk with provisional headers, WriteSample
 * appends samples and opens another RIFF chunk when the present one is full, and Finish closes the
 * last one and overwrites the headers. Without Finish, the sizes of the open lists and the counts
 * in the headers stay at zero. segment_ is 0 just while the first RIFF chunk is written, and that
 * decides whether the legacy index grows.
 */
#include "platform/video/avi_muxer.h"

#include "platform/base/numeric.h"
#include "platform/files/file.h"

namespace hx::video {
namespace {

constexpr FourCc kMainHeader = MakeFourCc("avih");
constexpr FourCc kStreamName = MakeFourCc("strn");
constexpr FourCc kPadding = MakeFourCc("JUNK");
constexpr FourCc kOpenDmlList = MakeFourCc("odml");
constexpr FourCc kOpenDmlHeader = MakeFourCc("dmlh");

constexpr std::uint32_t kHasIndexFlag = 0x10;
// Only the first four bytes carry a value, the number of frames.
constexpr std::size_t kOpenDmlHeaderBytes = 248;
/// The header keeps room for the indexes of this many RIFF chunks.
constexpr std::size_t kMostSegments = 1024;
// An offset of eight bytes, then a size and a count of samples of four each.
constexpr std::size_t kSuperIndexEntryBytes = 16;
constexpr std::size_t kChunkIndexEntryBytes = 8;

// The padding to an even length is not part of the stated size: five bytes of data give a size of
// 5 and a chunk of 14 bytes.
void AppendChunk(ByteWriter& out, FourCc id, ByteSpan data)
{
    out.U32(id).U32(data.size()).Append(data).Zeros(data.size() % 2);
}

void AppendList(ByteWriter& out, FourCc type, const ByteWriter& content)
{
    out.U32(kList).U32(sizeof type + content.Size()).U32(type).Append(content.Data());
}

// Writes the twelve bytes that both kinds of index begin with. The size of an entry is stored in
// units of four bytes, so 16 becomes 4 and 8 becomes 2.
ByteWriter BeginIndex(IndexType type, std::size_t entryBytes, std::size_t count, FourCc sampleId)
{
    ByteWriter out;
    out.U16(entryBytes / sizeof(std::uint32_t)).U8(0).U8(type).U32(count).U32(sampleId);
    return out;
}

} // namespace

Bytes EncodeFrameFormat(const FrameFormat& format)
{
    // A colour table follows the header, whereas a codec's data count as part of it.
    const std::size_t size = kBitmapHeaderBytes + (format.colorsUsed > 0 ? 0 : format.extra.size());
    ByteWriter out;
    // Ten bytes of codec data make the size 50, while with a colour table it stays at 40, however
    // long the table is.
    out.U32(size).I32(format.width).I32(format.height).U16(1).U16(format.bitCount);
    out.U32(format.compression).U32(format.RowBytes() * std::abs(format.height));
    return out.Zeros(8).U32(format.colorsUsed).U32(0).Append(format.extra).Release();
}

// The streams must not be empty, since the headers draw on the first one. The file must stand at
// position 0, or BeginSegment would write an extension form without headers. It is only borrowed,
// and must outlive the muxer.
AviMuxer::AviMuxer(File& file, std::vector<StreamDescription> streams, int width, int height,
                   std::uint64_t segmentBytes)
    : file_(file), width_(width), height_(height), segmentBytes_(segmentBytes)
{
    for (StreamDescription& description : streams) {
        // The number is the count of streams added so far, so the first gets the digits 00.
        const FourCc id = SampleId(static_cast<int>(streams_.size()), description.chunkKind);
        streams_.push_back({std::move(description), id});
    }
    BeginSegment();
}

void AviMuxer::WriteSample(std::size_t number, ByteSpan data, bool isKey)
{
    // The index of chunks marks delta frames in the top bit of the size, so no size may reach that
    // bit.
    Require(data.size() < kDeltaFrameBit, AVIERR_FILEWRITE, "A frame takes at most 2 GiB.");
    // A new RIFF chunk waits until the present one has a video frame, so a frame above the limit
    // leaves no empty one behind. This sample's chunk header and the indexes still to come are not
    // counted, so a RIFF chunk may end somewhat past the limit.
    if (!streams_.front().samples.empty() &&
        file_.Position() - segment_ + data.size() > segmentBytes_) {
        EndSegment(true);
        BeginSegment();
    }

    Stream& stream = streams_[number];
    const auto size = static_cast<std::uint32_t>(data.size());
    if (segment_ == 0) {
        // Counted from the type of the list to the header of the chunk, so the first sample gets
        // 4.
        const std::uint64_t offset = file_.Position() - movie_ - kChunkHeaderBytes;
        legacyIndex_.U32(stream.sampleId).U32(isKey ? kKeyFrameFlag : 0).U32(offset).U32(size);
        framesInFirstSegment_ += number == 0;
    }
    // Noted before WriteChunk moves the position. This offset leads to the data, past the chunk
    // header.
    stream.samples.push_back({file_.Position() + kChunkHeaderBytes, size, isKey});
    stream.largestSample = std::max(stream.largestSample, size);
    ++stream.length;
    WriteChunk(stream.sampleId, data);
}

// A movie that fits in one RIFF chunk gets no OpenDML index. The segment is closed before the
// headers are encoded, because closing it may add the index parts that they list.
void AviMuxer::Finish()
{
    EndSegment(segment_ > 0);
    file_.WriteAt(kListHeaderBytes, EncodeHeaders());
}

/// Their size never changes, so the final ones fit the place of the first.
Bytes AviMuxer::EncodeHeaders() const
{
    ByteWriter headers;
    AppendChunk(headers, kMainHeader, EncodeMainHeader());
    for (const Stream& stream : streams_)
        AppendStreamList(headers, stream);

    ByteWriter total;
    // The size is taken after the count is appended, so 244 zeros follow its four bytes. The count
    // covers all RIFF chunks.
    total.U32(streams_.front().length).Zeros(kOpenDmlHeaderBytes - total.Size());
    ByteWriter openDml;
    AppendChunk(openDml, kOpenDmlHeader, total.Data());
    AppendList(headers, kOpenDmlList, openDml);

    ByteWriter out;
    AppendList(out, kHeaderList, headers);
    return out.Release();
}

Bytes AviMuxer::EncodeMainHeader() const
{
    const Stream& video = streams_.front();
    const double framesPerSecond = double(video.description.rate) / video.description.scale;
    ByteWriter out;
    // At 25 frames a second a frame lasts 40000 microseconds, and a largest frame of 10000 bytes
    // gives a peak of 250000 bytes a second.
    out.U32(Saturate<std::uint32_t>(std::round(1e6 / framesPerSecond)));
    out.U32(Saturate<std::uint32_t>(video.largestSample * framesPerSecond));
    // The count of frames covers the first RIFF chunk alone, which is all that the legacy index
    // describes.
    out.U32(0).U32(kHasIndexFlag).U32(framesInFirstSegment_).U32(0).U32(streams_.size());
    return out.U32(video.largestSample).U32(width_).U32(height_).Zeros(16).Release();
}

Bytes AviMuxer::EncodeStreamHeader(const Stream& stream) const
{
    const StreamDescription& description = stream.description;
    ByteWriter out;
    out.U32(description.type).U32(description.handler).Zeros(12);
    out.U32(description.scale).U32(description.rate).U32(0).U32(stream.length);
    return out.U32(stream.largestSample).I32(description.quality).Zeros(12).Release();
}

void AviMuxer::AppendStreamList(ByteWriter& out, const Stream& stream) const
{
    ByteWriter index =
        BeginIndex(kIndexOfIndexes, kSuperIndexEntryBytes, stream.indexes.size(), stream.sampleId);
    index.Zeros(12);
    for (const IndexPart& part : stream.indexes)
        index.U64(part.offset).U32(part.size).U32(part.samples);
    // Unused places are filled with zeros, so the content takes 24 + 1024 * 16 = 16408 bytes for
    // any number of parts. The constant size of the headers rests on this.
    index.Zeros((kMostSegments - stream.indexes.size()) * kSuperIndexEntryBytes);

    ByteWriter list;
    AppendChunk(list, kStreamHeader, EncodeStreamHeader(stream));
    AppendChunk(list, kStreamFormat, stream.description.format);
    AppendChunk(list, kStreamName, AsBytes(stream.description.name + '\0'));
    // Without parts the same room is marked as padding, so that no reader takes it for an index.
    AppendChunk(list, stream.indexes.empty() ? kPadding : kSuperIndex, index.Data());
    AppendList(out, kStreamList, list);
}

void AviMuxer::BeginSegment()
{
    const bool isFirst = file_.Position() == 0;
    segment_ = BeginList(kRiff, isFirst ? kAviForm : kExtensionForm);
    // These headers have lengths of zero and hold the place that Finish writes over.
    if (isFirst)
        file_.Write(EncodeHeaders());
    movie_ = BeginList(kList, kMovieList);
}

void AviMuxer::EndSegment(bool openDml)
{
    // The indexes of chunks belong inside the list of samples, so they are written before its size
    // is settled. A stream without samples in this RIFF chunk gets no part.
    for (Stream& stream : streams_) {
        if (openDml && !stream.samples.empty())
            WriteChunkIndex(stream);
        stream.samples.clear();
    }
    EndList(movie_);
    // The legacy index stands beside the list of samples, so it must come after that list is
    // closed and before the RIFF chunk is.
    if (segment_ == 0)
        WriteChunk(kLegacyIndex, legacyIndex_.Data());
    EndList(segment_);
}

void AviMuxer::WriteChunk(FourCc id, ByteSpan data)
{
    file_.Write(ByteWriter().U32(id).U32(data.size()).Data());
    file_.Write(data);
    if (data.size() % 2 != 0)
        file_.Write(Bytes(1));
}

void AviMuxer::WriteChunkIndex(Stream& stream)
{
    // AppendStreamList fills the places left up to kMostSegments, and one part more would make
    // that difference wrap round.
    Require(stream.indexes.size() < kMostSegments, AVIERR_FILEWRITE, "The movie is too long.");
    ByteWriter index =
        BeginIndex(kIndexOfChunks, kChunkIndexEntryBytes, stream.samples.size(), stream.sampleId);
    // Offsets count from the list's start rather than the file's, so that they fit in 32 bits even
    // far into a long movie.
    index.U64(movie_).U32(0);
    for (const Sample& sample : stream.samples)
        index.U32(sample.offset - movie_).U32(sample.size | (sample.isKey ? 0 : kDeltaFrameBit));

    // Noted while the position is still that of the chunk's header, which is where a reader of the
    // super index looks for it. The size includes that header.
    stream.indexes.push_back({file_.Position(), std::uint32_t(kChunkHeaderBytes + index.Size()),
                              std::uint32_t(stream.samples.size())});
    // "ix" and then the two digits of the stream.
    WriteChunk(stream.sampleId << 16 | MakeFourCc("ix  ") % 0x10000, index.Data());
}

// The size stays 0 until EndList fills it in. ChunkAt in the parser takes such a list to reach to
// the end of its parent.
std::uint64_t AviMuxer::BeginList(FourCc id, FourCc type)
{
    const std::uint64_t start = file_.Position();
    file_.Write(ByteWriter().U32(id).U32(0).U32(type).Data());
    return start;
}

void AviMuxer::EndList(std::uint64_t start)
{
    // The type counts towards the size, the id and the size field do not. EndSegment goes on
    // writing after a list is closed, so it depends on WriteAt leaving the position where it was.
    const std::uint64_t size = file_.Position() - start - kChunkHeaderBytes;
    file_.WriteAt(start + sizeof(FourCc), ByteWriter().U32(size).Data());
}

} // namespace hx::video
