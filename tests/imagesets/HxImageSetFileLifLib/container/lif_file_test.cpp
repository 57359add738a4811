/*
 * Builds LIF files in memory, writes them to a scratch folder and reads them back, to check how
 * memory blocks are indexed, which damage is refused and when the data file is open. TwoStacks
 * gives the common content, a folder element over two image stacks, and LifBytes turns it into
 * bytes that some tests then cut or patch. Read parses the description and notes where the blocks
 * lie; the data file is opened later, by the first call of Data, and stays open until the last
 * holder lets go.
 */
#include "imagesets/HxImageSetFileLifLib/container/lif_file.h"
#include "imagesets/common/messages.h"
#include "platform/base/byte_reader.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

using test::LifBytes;
using test::LifStack;
using test::LifTestElement;
using test::LifTestFile;

struct LifFileTest : testing::Test {
    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "cells.lif")
    {
        // A later write under the same name replaces the earlier file, so a test that needs two
        // files at once must name them.
        const std::filesystem::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    std::shared_ptr<LifFile> Read(const Bytes& bytes) { return LifFile::Read(Write(bytes)); }

    HRESULT FailureOf(const Bytes& bytes)
    {
        // Only Error becomes a code; another exception leaves the method and fails the test
        // instead of passing for a refusal.
        try {
            Read(bytes);
        } catch (const Error& error) {
            return error.Code();
        }
        return S_OK;
    }

    test::ScratchFolder folder;
};

LifTestFile TwoStacks(std::string version = "2", bool wideSizes = true)
{
    // The folder becomes Elements()[0] and the stacks 1 and 2. Their blocks take 4 * 3 * 2 * 2 =
    // 48 and 5 * 2 = 10 bytes.
    LifTestElement folder{.name = "Experiment"};
    folder.children = {LifStack("first", "MemBlock_1", 4, 3, 2, 2),
                       LifStack("second", "MemBlock_2", 5, 2, 1, 1)};
    return {.version = std::move(version), .wideSizes = wideSizes, .elements = {folder}};
}

TEST_F(LifFileTest, IndexesTheBlocksOfEitherVersionFromTheirLengths)
{
    // The version decides how wide the size field of a block is: 8 bytes for version 2, 4 for the
    // others here. The number is read from the front of the text, so " +2.5" counts as 2.
    const std::pair<std::string, bool> versions[] = {{"2", true},  {"1", false},   {"0", false},
                                                     {"3", false}, {"two", false}, {" +2.5", true}};
    for (const auto& [version, wide] : versions) {
        // A block description has a marker byte, the size in 8 or 4 bytes, a second marker, a
        // 4-byte character count and the id in 2-byte characters: 34 or 30 bytes for an id of 10
        // characters.
        const std::uint64_t descriptionBytes = (wide ? 14 : 10) + 2 * 10;
        for (const int padding : {0, 2}) {
            LifTestFile file = TwoStacks(version, wide);
            file.paddingHeaders = padding;
            const Bytes bytes = LifBytes(file);
            const std::shared_ptr<LifFile> lif = Read(bytes);
            ASSERT_EQ(lif->Blocks().size(), 2U) << version;
            const LifMemoryBlock& first = lif->Blocks()[0];
            const LifMemoryBlock& second = lif->Blocks()[1];
            EXPECT_EQ(first.id, u"MemBlock_1");
            EXPECT_EQ(first.size, 48U);
            EXPECT_EQ(second.size, 10U);
            // With wide sizes the distance is 48 + 8 + 34 = 90 bytes, and two padding headers of 8
            // bytes make it 106. The reader steps over them without listing them as blocks.
            EXPECT_EQ(second.offset, first.offset + 48 + 8 * padding + 8 + descriptionBytes);
            EXPECT_EQ(second.offset + second.size, bytes.size());
            EXPECT_EQ(Bytes(bytes.begin() + second.offset, bytes.end()),
                      file.elements[0].children[1].data);
        }
    }
}

TEST_F(LifFileTest, KeepsTheTitleDateAndVersion)
{
    const std::shared_ptr<LifFile> lif = LifFile::Read(Write(LifBytes(TwoStacks()), "a.b.lif"));
    // Only the last extension is dropped, and a dot in a folder name, as in /data.d/cells, does
    // not start one.
    EXPECT_EQ(lif->Title(), u"a.b");
    EXPECT_EQ(lif->Version(), 2);
    ASSERT_TRUE(lif->Date());
    EXPECT_GT(*lif->Date(), 46000); // after 2025
    EXPECT_EQ(LifFileTitle("cells"), u"cells");
    EXPECT_EQ(LifFileTitle("/data.d/cells"), u"cells");
}

TEST_F(LifFileTest, FindsABlockWithoutRegardToCaseAndTakesTheFirst)
{
    LifTestFile file = TwoStacks();
    file.elements[0].children[1].blockId = "MEMBLOCK_1";
    const std::shared_ptr<LifFile> lif = Read(LifBytes(file));
    const LifElement& second = lif->Elements()[2];
    // The first match wins, so the second stack gets the 48-byte block of the first.
    EXPECT_EQ(lif->FindMemoryBlock(second), &lif->Blocks()[0]);
    LifElement missing;
    missing.memoryBlockId = u"MemBlock_3";
    EXPECT_EQ(lif->FindMemoryBlock(missing), nullptr);
    EXPECT_EQ(lif->FindMemoryBlock(LifElement()), nullptr);
}

TEST_F(LifFileTest, RefusesADamagedHeader)
{
    const Bytes good = LifBytes(TwoStacks());
    const auto changed = [&](std::size_t at, std::vector<std::uint8_t> with) {
        Bytes bytes = good;
        std::ranges::copy(with, bytes.begin() + at);
        return bytes;
    };
    const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
    // The length at offset 4 counts from offset 8, so the first block header starts here. Behind
    // it lie the block's length at 4, its markers at 8 and 17 and the character count at 18.
    const std::size_t blocks = 8 + ByteReader(good).Seek(4).U32();
    const LifTestFile other{.root = "Experiment"};
    // A file may end after a whole block or within the 8 bytes of a block header, so the last two
    // cuts pass, whereas a cut inside a block description is refused. A missing version has an
    // error code of its own.
    const std::pair<Bytes, HRESULT> cases[] = {
        {cut(7), kCorruptSetHeader},
        {changed(0, {0x71}), kCorruptSetHeader},
        {cut(12), kCorruptSetHeader},
        {changed(9, {0xFF, 0xFF, 0xFF, 0x7F}), kCorruptSetHeader},
        {changed(9, {0xFF, 0xFF, 0xFF, 0xFF}), kCorruptSetHeader},
        {changed(4, {0x00, 0x01, 0, 0}), kCorruptSetHeader},
        {cut(blocks - 2), kCorruptSetHeader},
        {LifBytes(other), kCorruptSetHeader},
        {LifBytes({}, "<LMSDataContainerHeader Version=\"2\"><Element>"), kCorruptSetHeader},
        {LifBytes({}, ""), kCorruptSetHeader},
        {LifBytes({}, "<LMSDataContainerHeader/>"), DISP_E_TYPEMISMATCH},
        {changed(blocks, {0x71}), kCorruptSetHeader},
        {changed(blocks + 8, {'+'}), kCorruptSetHeader},
        {changed(blocks + 17, {'+'}), kCorruptSetHeader},
        {changed(blocks + 18, {11}), kCorruptSetHeader},
        {changed(blocks + 4, {9}), kCorruptSetHeader},
        {cut(blocks + 20), kCorruptSetHeader},
        {cut(blocks + 4), S_OK},
        {cut(blocks + 8 + 34 + 48), S_OK},
    };
    for (const auto& [bytes, code] : cases)
        EXPECT_EQ(FailureOf(bytes), code) << &bytes - &cases[0].first;
    EXPECT_ERROR(kInvalidSourcePath, LifFile::Read(folder / "missing.lif"));
}

TEST_F(LifFileTest, AcceptsALongerDescriptionBlock)
{
    Bytes bytes = LifBytes(TwoStacks());
    const std::uint32_t length = ByteReader(bytes).Seek(4).U32();
    ByteWriter patch;
    patch.U32(length + 8);
    std::ranges::copy(patch.Data(), bytes.begin() + 4);
    // The filler lies behind the text but inside the lengthened block, so the next block is found
    // only if the reader goes by the block length and not by the end of the text.
    bytes.insert(bytes.begin() + 8 + length, 8, 0xEE);
    EXPECT_EQ(Read(bytes)->Blocks().size(), 2U);
}

TEST_F(LifFileTest, OpensTheDataOnlyWhenAskedAndClosesItWithTheLastHolder)
{
    std::shared_ptr<LifFile> lif = Read(LifBytes(TwoStacks()));
    EXPECT_FALSE(lif->IsDataOpen());
    const int descriptor = lif->Data().Descriptor();
    EXPECT_EQ(lif->Data().Descriptor(), descriptor);
    std::shared_ptr<LifFile> holder = lif;
    lif.reset();
    EXPECT_TRUE(std::filesystem::exists(fmt::format("/proc/self/fd/{}", descriptor)));
    holder.reset();
    // Nothing may open a file between the reset and this check, since the system could give out
    // the same number again.
    EXPECT_FALSE(std::filesystem::exists(fmt::format("/proc/self/fd/{}", descriptor)));
}

TEST_F(LifFileTest, TheSamplesHaveTheirElementsAndBlocks)
{
    SKIP_WITHOUT_SAMPLES();
    const auto lif = LifFile::Read(test::Sample("lif/wavelength-sweep.lif"));
    EXPECT_EQ(lif->Title(), u"wavelength-sweep");
    std::vector<std::u16string> names;
    for (const LifElement& element : lif->Elements())
        if (element.HasImage())
            names.push_back(element.name);
    EXPECT_THAT(names,
                testing::ElementsAre(u"x_y_lambdaEmi", u"x_y_lambdaExc", u"x_y_z_t_lambdaEmi"));
    // Three images but four blocks: a block has to be looked up by its id, not by the position of
    // its element.
    ASSERT_EQ(lif->Blocks().size(), 4U);
    EXPECT_EQ(lif->Blocks()[3].id, u"MemBlock_2730");
    EXPECT_EQ(lif->Blocks()[3].size, 901120U);

    const auto tiles = LifFile::Read(test::Sample("lif/frame-order-combined.lif"));
    const LifElement& scan = tiles->Elements()[1];
    EXPECT_EQ(scan.name, u"TileScan_001");
    EXPECT_EQ(tiles->FindMemoryBlock(scan)->size, 196608U);
}

TEST_F(LifFileTest, SurvivesDamagedFiles)
{
    // Both widths of the size field are damaged. The result of the lookup is ignored, because null
    // is a proper answer for an id that no longer matches.
    test::ExpectSurvivesDamage({LifBytes(TwoStacks()), LifBytes(TwoStacks("1", false))},
                               [&](const Bytes& bytes) {
                                   const std::shared_ptr<LifFile> lif = Read(bytes);
                                   for (const LifElement& element : lif->Elements())
                                       lif->FindMemoryBlock(element);
                               });
}

} // namespace
} // namespace hx::imagesets
