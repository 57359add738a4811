/*
 * Reads and replaces the streams of a help file by name, on top of a container held in memory.
 * Uncompressed streams come from that memory, while compressed ones are fetched from the file on
 * disk through a codec module. Writes stay in the container until Commit.
 */
#include "platform/help/help_file.h"

#include "platform/base/error.h"
#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"
#include "platform/files/replacement.h"
#include "platform/help/help_codec.h"

#include <memory>

namespace hx {
namespace {

std::string EntryName(std::string_view stream)
{
    return '/' + std::string(stream);
}

const HelpCodec& Codec()
{
    // Loaded on first use, and kept in a static because the codec lives inside the module. If
    // loading throws, the next call tries again.
    static const SharedLibrary module(LibraryFolder() / "libhx_help_codec.so");
    static const HelpCodec* codec = module.Function<decltype(HxHelpCodec)>("HxHelpCodec")();
    return *codec;
}

Bytes Decompress(const std::filesystem::path& path, const HelpEntry& entry)
{
    const std::unique_ptr<HelpCodec::File> file = Codec().Open(path.c_str());
    Require(file != nullptr, STG_E_READFAULT);

    // Piece by piece, so that a forged size fails before it is allocated.
    constexpr std::uint64_t kPieceSize = 0x10000;
    Bytes bytes;
    while (bytes.size() < entry.size) {
        const std::size_t done = bytes.size();
        // 150000 bytes are read as 65536, 65536 and 18928.
        const std::size_t wanted = std::min(kPieceSize, entry.size - done);
        bytes.resize(done + wanted);
        // A short read counts as failure. The address is taken after the resize, which may move
        // the bytes.
        Require(file->Read(entry.offset, entry.size, done, {&bytes[done], wanted}) == wanted,
                STG_E_READFAULT);
    }
    return bytes;
}

} // namespace

// The file is read by path_, as the parameter has been moved from; path_ must therefore stay
// declared before container_.
HelpFile::HelpFile(std::filesystem::path path)
    : path_(std::move(path)), container_(ReadWholeFile(path_))
{
}

std::optional<Bytes> HelpFile::Read(std::string_view stream) const
{
    const HelpEntry* entry = container_.Find(EntryName(stream));
    if (!entry)
        return std::nullopt;
    // Store puts streams in section 0, so a written one is read back from memory even before
    // Commit.
    if (entry->section != 0)
        return Decompress(path_, *entry);
    const ByteSpan bytes = container_.Uncompressed(*entry);
    return Bytes(bytes.begin(), bytes.end());
}

void HelpFile::Write(std::string_view stream, ByteSpan bytes)
{
    container_.Store(EntryName(stream), bytes);
    changed_ = true;
}

void HelpFile::Commit()
{
    if (changed_)
        WriteWholeFile(path_, container_.Serialize());
    // Reached only if writing did not throw, so a failed Commit can be repeated.
    changed_ = false;
}

} // namespace hx
