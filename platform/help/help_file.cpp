#include "platform/help/help_file.h"

#include "platform/base/error.h"
#include "platform/files/replacement.h"

#include <chm_lib.h>

#include <memory>

namespace hx {
namespace {

std::string EntryName(std::string_view stream)
{
    return '/' + std::string(stream);
}

Bytes Decompress(const std::filesystem::path& path, const HelpEntry& entry)
{
    const std::unique_ptr<chmFile, decltype(&chm_close)> file(chm_open(path.c_str()), chm_close);
    Require(file, STG_E_READFAULT);
    chmUnitInfo unit{.start = entry.offset, .length = entry.size, .space = CHM_COMPRESSED};

    // Piece by piece, so that a forged size fails before it is allocated.
    constexpr std::uint64_t kPieceSize = 0x10000;
    Bytes bytes;
    while (bytes.size() < entry.size) {
        const std::size_t done = bytes.size();
        const auto wanted = static_cast<LONGINT64>(std::min(kPieceSize, entry.size - done));
        bytes.resize(done + wanted);
        Require(chm_retrieve_object(file.get(), &unit, &bytes[done], done, wanted) == wanted,
                STG_E_READFAULT);
    }
    return bytes;
}

} // namespace

HelpFile::HelpFile(std::filesystem::path path)
    : path_(std::move(path)), container_(ReadWholeFile(path_))
{
}

std::optional<Bytes> HelpFile::Read(std::string_view stream) const
{
    const HelpEntry* entry = container_.Find(EntryName(stream));
    if (!entry)
        return std::nullopt;
    if (entry->section != CHM_UNCOMPRESSED)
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
    changed_ = false;
}

} // namespace hx
