/*
 * Reads the layout of a LIF file: the XML description in its first block, then the header of each
 * memory block behind it, whose data is skipped and only located. Read fills a new LifFile through
 * ReadHeader, which needs path_ set first and takes the container version from the XML before
 * ReadBlocks, because that version decides how wide a block's size field is. Elements and blocks
 * stay in separate lists, joined by block id in FindMemoryBlock. Data opens the file again for
 * reading the samples.
 */
#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"

#include "imagesets/common/messages.h"
#include "platform/automation/date.h"
#include "platform/base/byte_reader.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "platform/xml/xml.h"

#include <array>

namespace hx::imagesets {
namespace {

constexpr std::uint32_t kTestValue = 0x70;
constexpr std::uint8_t kMarker = '*';
constexpr std::size_t kBlockHeaderBytes = 8;
/// The marker and the character count that begin the description.
constexpr std::size_t kTextStart = kBlockHeaderBytes + 5;
constexpr std::int32_t kWideSizeVersion = 2;

struct BlockHeader {
    std::uint32_t testValue = 0;
    std::int32_t length = 0;
};

/// Nothing at the end of the file.
std::optional<BlockHeader> ReadBlockHeader(const File& file, std::uint64_t position)
{
    std::array<std::uint8_t, kBlockHeaderBytes> bytes{};
    if (file.ReadSomeAt(position, bytes) < bytes.size())
        return std::nullopt;
    ByteReader in(bytes);
    const std::uint32_t testValue = in.U32();
    return BlockHeader{.testValue = testValue, .length = in.I32()};
}

// Checks the character count against both the file and the block before anything of that size is
// read. The text starts at byte 13, after the block header, the marker and the count; 100
// characters take 200 bytes, so the block length must be at least 205.
std::u16string ReadDescriptionText(const File& file, std::int32_t blockLength)
{
    std::array<std::uint8_t, kTextStart - kBlockHeaderBytes> start{};
    Require(file.ReadSomeAt(kBlockHeaderBytes, start) == start.size(), kCorruptSetHeader);
    const std::int32_t characters = ByteReader(start).Skip(1).I32();
    const std::uint64_t size = file.Size();
    // The count is widened before it is doubled, so it cannot overflow, and the subtraction cannot
    // wrap because the first 13 bytes have just been read.
    Require(characters >= 0 && 2 * std::uint64_t(characters) <= size - kTextStart,
            kCorruptSetHeader, "The description of the experiment would end past the file.");
    Require(blockLength >= 5 + 2 * std::int64_t(characters), kCorruptSetHeader,
            "The description of the experiment is longer than its block.");
    return FromUtf16Le(file.ReadAt(kTextStart, 2 * std::uint64_t(characters)));
}

XmlDocument ParseDescriptionText(std::u16string_view text)
{
    try {
        return XmlDocument::FromText(text);
    } catch (const Error& error) {
        // Running out of memory says nothing about the file, so it keeps its own code; other
        // errors are reported as a corrupt header with the parser's detail.
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        Throw(kCorruptSetHeader, error.Detail());
    }
}

std::int32_t ContainerVersion(const XmlNode& root)
{
    Require(root.Name() == u"LMSDataContainerHeader", kCorruptSetHeader,
            "The description is not that of a LIF experiment.");
    const std::optional<std::u16string> version = root.Attribute(u"Version");
    Require(version, DISP_E_TYPEMISMATCH, "The description has no version.");
    return LeadingInt(*version);
}

} // namespace

// Takes what lies between the last slash and the last dot after it: "a/b.c.lif" gives "b.c".
std::u16string LifFileTitle(const std::filesystem::path& path)
{
    const std::u16string text = PathText(path);
    const std::size_t slash = text.rfind(u'/');
    if (slash == std::u16string::npos)
        return text;
    std::u16string name = text.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::shared_ptr<LifFile> LifFile::Read(const std::filesystem::path& path,
                                       LifParseProgress* progress)
{
    std::shared_ptr<LifFile> lif(new LifFile());
    lif->path_ = path;
    lif->title_ = LifFileTitle(path);
    const File file = File::TryOpen(path);
    Require(file, kInvalidSourcePath);
    lif->size_ = file.Size();
    lif->ReadHeader(file, progress);
    return lif;
}

void LifFile::ReadHeader(const File& file, LifParseProgress* progress)
{
    const std::optional<BlockHeader> header = ReadBlockHeader(file, 0);
    Require(header && header->testValue == kTestValue, kCorruptSetHeader,
            "The file is no LIF file.");
    if (const std::optional<FILETIME> written = LastWriteTime(path_))
        date_ = DateFromFileTime(*written);

    const XmlDocument document = ParseDescriptionText(ReadDescriptionText(file, header->length));
    version_ = ContainerVersion(document.Root());
    try {
        elements_ = WalkLifDescription(document.Root(), progress);
    } catch (const Error& error) {
        Throw(error.Code() == E_OUTOFMEMORY ? E_OUTOFMEMORY : kCorruptSetHeader, error.Detail());
    }
    // The length is known to be at least 5 here, since ReadDescriptionText has checked it, so the
    // unsigned conversion keeps its value.
    ReadBlocks(file, kBlockHeaderBytes + std::uint64_t(std::int64_t{header->length}));
}

// Walks header, description and data of one block after another until no whole header is left.
// With wide sizes and an id of 10 characters, the description takes 14 + 20 = 34 bytes, so a
// header at p puts the data at p + 42.
void LifFile::ReadBlocks(const File& file, std::uint64_t position)
{
    const std::uint64_t size = file.Size();
    const bool wideSizes = version_ == kWideSizeVersion;
    // Marker, size, marker and character count: 1 + 8 + 1 + 4 bytes, or 1 + 4 + 1 + 4 with narrow
    // sizes.
    const std::int32_t fieldBytes = wideSizes ? 14 : 10;
    while (const std::optional<BlockHeader> header = ReadBlockHeader(file, position)) {
        position += kBlockHeaderBytes;
        // A zero test value is stepped over as filler, eight bytes at a time, and its length is
        // ignored.
        if (header->testValue == 0)
            continue;
        Require(header->testValue == kTestValue, kCorruptSetHeader, "A memory block is damaged.");
        // The minimum is tested first, so a negative length is refused before it is converted to
        // unsigned.
        Require(header->length >= fieldBytes && std::uint64_t(header->length) <= size - position,
                kCorruptSetHeader, "The description of a memory block is cut short.");
        const Bytes description = file.ReadAt(position, std::uint64_t(header->length));
        ByteReader in(description, ByteOrder::Little, kCorruptSetHeader);
        Require(in.U8() == kMarker, kCorruptSetHeader, "A memory block is damaged.");
        LifMemoryBlock block{.size = wideSizes ? in.U64() : in.U32()};
        Require(in.U8() == kMarker, kCorruptSetHeader, "A memory block is damaged.");
        const std::int32_t characters = in.I32();
        if (characters > 0)
            block.id = FromUtf16Le(in.Take(2 * std::uint64_t(characters)));
        // Moves by the stated length and not by the bytes parsed, so extra bytes after the id are
        // passed over.
        position += std::uint64_t(header->length);
        block.offset = position;
        blocks_.push_back(std::move(block));
        // A block whose data would end past the file can be followed by no other.
        if (blocks_.back().size > size - position)
            break;
        position += blocks_.back().size;
    }
    // Blocks without an id stay in the list but out of the index, so an element that names no
    // block finds none.
    for (std::size_t i = 0; i < blocks_.size(); ++i)
        if (!blocks_[i].id.empty())
            blockIndex_.emplace(blocks_[i].id, i);
}

// The pointer refers into blocks_ and is null for an id that the file does not have.
const LifMemoryBlock* LifFile::FindMemoryBlock(const LifElement& element) const
{
    const auto found = blockIndex_.find(std::u16string_view(element.memoryBlockId));
    return found == blockIndex_.end() ? nullptr : &blocks_[found->second];
}

const File& LifFile::Data()
{
    // Opened at the first call and kept for later ones; a file that can no longer be opened fails
    // here, not in Read.
    if (!data_) {
        data_ = File::TryOpen(path_);
        Require(data_, kInvalidSourcePath);
    }
    return data_;
}

} // namespace hx::imagesets
