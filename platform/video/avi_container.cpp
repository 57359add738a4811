/*
 * Finds the frames of a movie's first video stream and describes that stream, without reading the
 * frames' data. Parse goes through the RIFF forms first, to note the stream's header, the lists of
 * frames and the indexes, and only then builds the list of frames, because the legacy index and
 * the walk need the stream's number and those lists. The OpenDML index comes first, then the
 * legacy one, then the walk over the chunks. ChunkAt reads each chunk header and clips the chunk
 * to its parent, which keeps the loops over First and Next within bounds.
 */
#include "platform/video/avi_container.h"

#include "platform/base/byte_reader.h"
#include "platform/files/file.h"

#include <optional>

namespace hx::video {
namespace {

/// Chunks name their stream in two digits.
constexpr int kMostStreams = 100;
/// In the flags of a stream's header.
constexpr std::uint32_t kChangesPaletteFlag = 0x10000;

// Offsets count from the start of the file. A plain chunk at offset 100 with a stated size of 50,
// in a parent that ends at 140, has start 108, end 140 and a Size of 32, and is not whole.
struct Chunk {
    FourCc id = 0;
    /// Of a list.
    FourCc type = 0;
    /// Of what follows the header, and in a list its type.
    std::uint64_t start = 0;
    /// It never lies past the end of the chunk's parent.
    std::uint64_t end = 0;
    // Worked out before a list of size 0 is stretched to its parent's end, so such a list still
    // counts as whole.
    bool isWhole = true;

    std::uint64_t Size() const { return end - start; }
};

ByteReader RecordReader(ByteSpan bytes)
{
    return ByteReader(bytes, ByteOrder::Little, AVIERR_BADFORMAT);
}

FrameFormat ReadFrameFormat(ByteReader in)
{
    FrameFormat format;
    format.width = in.Skip(4).I32();
    format.height = in.I32();
    format.bitCount = in.Skip(2).U16();
    format.compression = in.U32();
    format.colorsUsed = in.Skip(12).U32();
    const ByteSpan extra = in.Seek(kBitmapHeaderBytes).Take(in.Size() - kBitmapHeaderBytes);
    format.extra.assign(extra.begin(), extra.end());
    // A negative height is allowed and means that the top row comes first. INT32_MIN is refused
    // because std::abs, which is applied to the height later, has no result for it.
    Require(format.width > 0 && format.height != 0 && format.height != INT32_MIN, AVIERR_BADFORMAT,
            "The frames of the movie have no size.");
    return format;
}

class Parser {
public:
    explicit Parser(const File& file) : file_(file), size_(file.Size()) {}

    VideoStream Parse()
    {
        const Chunk whole{.end = size_};
        const std::optional<Chunk> first = ChunkAt(0, whole);
        Require(first && first->id == kRiff && first->type == kAviForm, AVIERR_BADFORMAT,
                "This is no AVI file.");
        ReadForm(*first);
        // A long movie goes on in further RIFF chunks after the first. The loop ends at the first
        // chunk of another kind, so other data behind the forms is ignored.
        for (auto form = Next(*first, whole); form && form->type == kExtensionForm;
             form = Next(*form, whole))
            ReadForm(*form);
        Require(number_, AVIERR_NODATA, "The file has no video stream.");

        // An OpenDML index does not tell a change of the palette from a frame.
        if (changesPalette_ || !TryIndexes())
            WalkMovies();
        return std::move(video_);
    }

private:
    // Gives nothing when the parent has no room left for an id and a size, which is how the loops
    // over chunks end. The first test keeps the subtraction in the second from wrapping round.
    std::optional<Chunk> ChunkAt(std::uint64_t offset, const Chunk& parent) const
    {
        if (offset > parent.end || parent.end - offset < kChunkHeaderBytes)
            return std::nullopt;
        // As few as eight bytes may be left, too few for a list's type, so the buffer is zeroed
        // beforehand.
        std::uint8_t header[kListHeaderBytes] = {};
        file_.ReadSomeAt(offset, header);
        ByteReader in(header);
        Chunk chunk{.id = in.U32(), .start = offset + kChunkHeaderBytes};
        const std::uint64_t size = in.U32();
        chunk.end = std::min(chunk.start + size, parent.end);
        chunk.isWhole = chunk.Size() == size;
        if (chunk.id == kRiff || chunk.id == kList) {
            // A recorder that was interrupted has not filled in the size.
            if (size == 0)
                chunk.end = parent.end;
            chunk.type = in.U32();
            chunk.start = std::min(offset + kListHeaderBytes, chunk.end);
        }
        return chunk;
    }

    std::optional<Chunk> First(const Chunk& parent) const { return ChunkAt(parent.start, parent); }

    // Chunks begin at even offsets: after one that ends at 113, the next is at 114. A chunk ends
    // at least eight bytes past its own offset, so each step moves forward and the loops finish.
    std::optional<Chunk> Next(const Chunk& chunk, const Chunk& parent) const
    {
        return ChunkAt(chunk.end + chunk.end % 2, parent);
    }

    Bytes ContentOf(const Chunk& chunk) const { return file_.ReadAt(chunk.start, chunk.Size()); }

    void ReadForm(const Chunk& form)
    {
        // A plain chunk has type 0, so the tests of the type can only match lists.
        for (auto chunk = First(form); chunk; chunk = Next(*chunk, form)) {
            if (chunk->type == kHeaderList)
                ReadHeaders(*chunk);
            else if (chunk->type == kMovieList)
                movies_.push_back(*chunk);
            else if (chunk->id == kLegacyIndex)
                legacyIndex_ = chunk;
        }
    }

    void ReadHeaders(const Chunk& list)
    {
        // Streams of every kind are counted, since the digits in chunk names count them all. A
        // video stream listed after one sound stream is number 1.
        int number = 0;
        for (auto chunk = First(list); chunk && number < kMostStreams; chunk = Next(*chunk, list)) {
            if (chunk->type == kStreamList)
                ReadStream(*chunk, number++);
        }
    }

    std::optional<Chunk> Find(FourCc id, const Chunk& list) const
    {
        std::optional<Chunk> chunk = First(list);
        while (chunk && chunk->id != id)
            chunk = Next(*chunk, list);
        return chunk;
    }

    Bytes RequiredContent(FourCc id, const Chunk& list) const
    {
        const std::optional<Chunk> chunk = Find(id, list);
        Require(chunk, AVIERR_BADFORMAT, "A stream of the movie is not described.");
        return ContentOf(*chunk);
    }

    void ReadStream(const Chunk& list, int number)
    {
        const Bytes header = RequiredContent(kStreamHeader, list);
        ByteReader in = RecordReader(header);
        const FourCc type = in.U32();
        // Only the first video stream is described. Further streams just set hasCompanions, and so
        // do the ones before it.
        if (type != kVideoStream || number_) {
            video_.hasCompanions |= type == kVideoStream || type == kAudioStream ||
                                    type == kMidiStream || type == kTextStream;
            return;
        }
        number_ = number;
        video_.handler = in.U32();
        changesPalette_ = (in.U32() & kChangesPaletteFlag) != 0;
        // A rate of 30000 and a scale of 1001 give about 29.97 frames a second.
        const double scale = in.Skip(8).U32();
        const double rate = in.U32();
        video_.framesPerSecond = scale > 0 ? rate / scale : 0;
        video_.format = ReadFrameFormat(RecordReader(RequiredContent(kStreamFormat, list)));
        superIndex_ = Find(kSuperIndex, list);
    }

    bool IsFrame(FourCc id) const
    {
        return id == SampleId(*number_, "db") || id == SampleId(*number_, "dc");
    }

    // Indexes and the walk both add their frames here, so the list holds only ranges that lie
    // within the file. The size is compared with what remains after the offset, so that no sum can
    // overflow. A file of 800 bytes can have 100 frames at most.
    void AddFrame(const Sample& frame)
    {
        // An entry takes eight bytes at least, so more of them come of indexes that overlap.
        Require(video_.frames.size() < size_ / 8 && frame.offset <= size_ &&
                    frame.size <= size_ - frame.offset,
                AVIERR_BADFORMAT);
        video_.frames.push_back(frame);
    }

    bool TryIndexes()
    {
        // The legacy index covers only the first list of frames.
        return TryIndex(superIndex_, &Parser::ReadOpenDmlIndex) ||
               (movies_.size() == 1 && TryIndex(legacyIndex_, &Parser::ReadLegacyIndex));
    }

    /// An index that is damaged is no reason to give up the frames.
    bool TryIndex(const std::optional<Chunk>& index, void (Parser::*read)(const Chunk&))
    {
        // A read that fails midway has already added frames. They are dropped, so that the next
        // attempt starts from an empty list. An index that is absent or lists no frame also gives
        // false.
        if (index && (!index->isWhole || FAILED(ToHResult([&] { (this->*read)(*index); }))))
            video_.frames.clear();
        return !video_.frames.empty();
    }

    void ReadOpenDmlIndex(const Chunk& index)
    {
        const Bytes content = ContentOf(index);
        ByteReader in = RecordReader(content);
        // The fourth byte tells the kind of index. If the stream's header holds an index of chunks
        // itself, there are no parts to follow, and the same bytes are read again from their
        // start.
        if (in.Skip(3).U8() == kIndexOfChunks)
            return ReadChunkIndex(in.Seek(0));
        const std::uint32_t count = in.U32();
        in.Skip(16);
        std::uint64_t end = 0;
        // The eight bytes skipped after each offset are not needed, as the part's own chunk header
        // gives its size.
        for (std::uint32_t i = 0; i < count; ++i, in.Skip(8)) {
            const std::optional<Chunk> part = ChunkAt(in.U64(), {.end = size_});
            // Each part must start at or after the end of the one before it, so no part is read
            // twice and the frames stay in file order by part.
            Require(part && part->start >= end, AVIERR_BADFORMAT);
            end = part->end;
            ReadChunkIndex(RecordReader(ContentOf(*part)));
        }
    }

    void ReadChunkIndex(ByteReader in)
    {
        const std::size_t entryBytes = in.U16() * sizeof(std::uint32_t);
        Require(in.Skip(1).U8() == kIndexOfChunks, AVIERR_BADFORMAT);
        const std::uint32_t count = in.U32();
        const std::uint64_t base = in.Skip(4).U64();
        in.Skip(4);
        for (std::uint32_t i = 0; i < count; ++i) {
            // The stated size of an entry moves the reader on, so entries with more fields than
            // the two read here work as well.
            ByteReader entry = in.Sub(entryBytes);
            // The offset leads to the frame's data, past its chunk header, unlike one in the
            // legacy index. A size field of 0x80000400 has the top bit set: 1024 bytes, and no key
            // frame.
            const std::uint64_t offset = base + entry.U32();
            const std::uint32_t size = entry.U32();
            AddFrame({offset, size & ~kDeltaFrameBit, !(size & kDeltaFrameBit)});
        }
    }

    void ReadLegacyIndex(const Chunk& index)
    {
        const Bytes content = ContentOf(index);
        std::optional<std::uint64_t> base;
        // A remainder shorter than one entry is ignored.
        for (ByteReader in(content); in.Remaining() >= kLegacyEntryBytes;) {
            const FourCc id = in.U32();
            const std::uint32_t flags = in.U32();
            const std::uint32_t offset = in.U32();
            const std::uint32_t size = in.U32();
            if (!IsFrame(id))
                continue;
            // The first frame with data settles the base for all entries. An empty frame has
            // nothing to read, so its offset is neither tested nor kept.
            if (!base && size > 0)
                base = LegacyBase(id, offset);
            // For a list of frames at offset 2048 the usual base is 2056. An entry's offset of 4
            // then leads to a chunk header at 2060 and to data at 2068.
            AddFrame({size > 0 ? *base + offset + kChunkHeaderBytes : 0, size,
                      (flags & kKeyFrameFlag) != 0});
        }
    }

    /// Most files count offsets from the type of the list of frames, and some from their start.
    std::uint64_t LegacyBase(FourCc id, std::uint32_t offset) const
    {
        const auto leadsToChunk = [&](std::uint64_t base) {
            const std::optional<Chunk> chunk = ChunkAt(base + offset, {.end = size_});
            return chunk && chunk->id == id;
        };
        // The start of a list lies just past its type, so the type is four bytes back.
        const std::uint64_t usual = movies_.front().start - sizeof(FourCc);
        Require(leadsToChunk(usual) || leadsToChunk(0), AVIERR_BADFORMAT);
        return leadsToChunk(usual) ? usual : 0;
    }

    /// Nothing but an index tells key frames, so none is taken for one.
    void WalkMovies()
    {
        for (const Chunk& movie : movies_) {
            // An id of 0 is taken for space that was never filled, and ends the walk of this list.
            for (auto chunk = First(movie); chunk && chunk->id != 0;) {
                // A chunk that its parent's end cuts short holds only part of a frame, so it is
                // left out.
                if (chunk->isWhole)
                    TakeChunk(*chunk);
                // A list here only groups the chunks of one moment.
                chunk = chunk->id == kList ? ChunkAt(chunk->start, movie) : Next(*chunk, movie);
            }
        }
    }

    // A palette change is tied to the count of frames so far: one met after five frames holds from
    // frame 5, as frames count from 0. Chunks of other streams match neither test and are dropped.
    void TakeChunk(const Chunk& chunk)
    {
        const Sample sample{chunk.start, static_cast<std::uint32_t>(chunk.Size()), false};
        if (IsFrame(chunk.id))
            AddFrame(sample);
        else if (chunk.id == SampleId(*number_, "pc"))
            video_.paletteChanges.push_back({video_.frames.size(), sample});
    }

    const File& file_;
    const std::uint64_t size_;
    VideoStream video_;
    /// Of the video stream among all.
    std::optional<int> number_;
    // Only the walk collects palette changes, so this makes Parse pass over both indexes.
    bool changesPalette_ = false;
    // In file order, which the walk relies on to number the frames across RIFF forms.
    std::vector<Chunk> movies_;
    std::optional<Chunk> superIndex_;
    std::optional<Chunk> legacyIndex_;
};

} // namespace

VideoStream ReadVideoStream(const File& file)
{
    return Parser(file).Parse();
}

} // namespace hx::video
