#pragma once

// What the reader and the writer of the AVI container share.

#include "platform/video/video_types.h"

namespace hx::video {

inline constexpr FourCc kRiff = MakeFourCc("RIFF");
inline constexpr FourCc kList = MakeFourCc("LIST");
/// The form of the first RIFF chunk, and of those that OpenDML appends.
inline constexpr FourCc kAviForm = MakeFourCc("AVI ");
inline constexpr FourCc kExtensionForm = MakeFourCc("AVIX");
inline constexpr FourCc kHeaderList = MakeFourCc("hdrl");
inline constexpr FourCc kStreamList = MakeFourCc("strl");
inline constexpr FourCc kMovieList = MakeFourCc("movi");
inline constexpr FourCc kStreamHeader = MakeFourCc("strh");
inline constexpr FourCc kStreamFormat = MakeFourCc("strf");
/// OpenDML's list of a stream's indexes, one for each RIFF chunk.
inline constexpr FourCc kSuperIndex = MakeFourCc("indx");
/// The index of all streams in the first RIFF chunk.
inline constexpr FourCc kLegacyIndex = MakeFourCc("idx1");

inline constexpr FourCc kVideoStream = MakeFourCc("vids");
inline constexpr FourCc kAudioStream = MakeFourCc("auds");
inline constexpr FourCc kMidiStream = MakeFourCc("mids");
inline constexpr FourCc kTextStream = MakeFourCc("txts");

inline constexpr std::size_t kChunkHeaderBytes = 8;
inline constexpr std::size_t kListHeaderBytes = 12;
inline constexpr std::size_t kBitmapHeaderBytes = 40;
inline constexpr std::size_t kLegacyEntryBytes = 16;

/// In the flags of an entry of the legacy index.
inline constexpr std::uint32_t kKeyFrameFlag = 0x10;
/// In the size of an entry of an OpenDML index.
inline constexpr std::uint32_t kDeltaFrameBit = 0x80000000;

enum IndexType : std::uint8_t { kIndexOfIndexes = 0, kIndexOfChunks = 1 };

/// Where the data of one sample of a stream lie.
struct Sample {
    std::uint64_t offset;
    std::uint32_t size;
    bool isKey;
};

/// The identifier of a stream's chunks, such as "00dc".
constexpr FourCc SampleId(int stream, std::string_view kind)
{
    const char id[] = {char('0' + stream / 10), char('0' + stream % 10), kind[0], kind[1]};
    return MakeFourCc({id, sizeof id});
}

} // namespace hx::video
