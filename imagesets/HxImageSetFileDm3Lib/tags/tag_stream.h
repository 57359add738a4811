#pragma once

// DM tag streams: the envelope of a DM file, and groups and entries in the four versions.

#include "imagesets/HxImageSetFileDm3Lib/foundation/region_provider.h"
#include "imagesets/HxImageSetFileDm3Lib/tags/tag_group.h"

#include <cstdint>
#include <string_view>

namespace hx::dm {

class RawStream;

/// A stored byte order of 1 is little-endian, the native order; any other is big-endian.
inline constexpr std::uint32_t kLittleEndianOrder = 1;

/// Groups nest at most this deep in a stream that is read.
inline constexpr int kMaxGroupDepth = 256;

struct TagStreamOps {
    std::uint32_t version = 4;
    std::uint32_t byteOrder = kLittleEndianOrder;
};

/// What a read reports beside the tree.
struct TagReadResult {
    /// The trailer held records that this reader does not know, or was damaged.
    bool unrecognisedContent = false;
    /// The entry that the target path names was met.
    bool found = false;
    /// Of a file's envelope: the stream version and the byte order of the stored values.
    std::uint32_t version = 0;
    std::uint32_t byteOrder = 0;
};

/// Reads a DM file's envelope into `root`, an empty sorted group. Gives whether the file has a
/// root group. Records of code 500 in the trailer go to `trailerSink` when there is one.
bool ReadTagFile(TagGroup& root, RawStream& stream, TagReadResult& result,
                 RegionProvider* trailerSink = nullptr);

/// Reads one group body. A non-empty `targetPath` (labels from the root joined by ":") reads
/// only the entries on that path; `prefix` is the path of `group`.
void ReadFromStream(TagGroup& group, RawStream& stream, std::uint32_t version,
                    std::uint32_t byteOrder, TagReadResult& result,
                    std::string_view targetPath = {}, std::string_view prefix = {});

/// Reads `count` bytes of a not-loaded entry's data, from `offset` into it, as stored. False for
/// a bad index; a run beyond the entry's data is a short read.
bool ReadDeferredData(TagGroup& group, std::uint64_t index, void* destination, RawStream& stream,
                      std::uint64_t offset, std::uint64_t count);

/// Reads the entry's length of data from the stream's position into it.
void ReadEntryData(TagGroup& group, std::uint64_t index, RawStream& stream);

/// Makes 32-bit points and rectangles of the tree 64-bit.
void WidenCoordinates(TagGroup& group, std::uint32_t version);
/// Makes 64-bit values, points and rectangles 32-bit for versions below 4, clamped.
void NarrowCoordinates(TagGroup& group, std::uint32_t version);

enum class StreamFit { Fits = 0, Clamps = 1, DoesNotFit = 2 };

/// Whether the tree can be written in the version.
StreamFit CheckStreamVersion(const TagGroup& group, const TagStreamOps& ops);
/// The bytes of the group's body in the version.
std::uint64_t GetStreamSize(const TagGroup& group, const TagStreamOps& ops);

/// Writes the group's body.
void WriteToStream(const TagGroup& group, const TagStreamOps& ops, RawStream& stream);
/// Writes a DM file: the envelope around the root group.
void WriteTagFile(const TagGroup& root, const TagStreamOps& ops, RawStream& stream);
/// Writes the entry's data, swapped per its type when the stream swaps.
void WriteEntryData(TagGroup& group, std::uint64_t index, RawStream& stream);

} // namespace hx::dm
