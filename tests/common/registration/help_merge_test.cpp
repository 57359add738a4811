/*
 * Tests merging a library's help file into the help file of the product. Both are built from small
 * streams: a table of context numbers with text offsets, the texts themselves, and the table of
 * contents. After a merge the streams are read back from disk and compared byte for byte,
 * including repeated merges and damaged input.
 */
#include "common/registration/help_merge.h"

#include "platform/base/byte_writer.h"
#include "platform/files/file.h"
#include "platform/help/help_file.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/help_files.h"

namespace HXU {
namespace {

using namespace std::string_literals;
using hx::test::WriteHelpFile;

// Carries the closing tags as well, because the merge puts this in place of the ones already
// there.
const std::string kMergeEntry =
    "\t<UL><OBJECT type=\"text/sitemap\">\r\n"
    "\t\t<param name=\"Merge\" value=\"ms-its:Lib.chm::/Lib_inc.hhc\">\r\n"
    "\t\t</OBJECT>\r\n</UL>\r\n</BODY></HTML>";

// Builds a context table: the first word is the number of bytes that follow, then come pairs of
// context and offset. One pair gives 8, four give 32.
std::string Words(std::initializer_list<std::uint32_t> words)
{
    hx::ByteWriter out;
    for (const std::uint32_t word : words)
        out.U32(word);
    return std::string(hx::AsText(out.Data()));
}

class HelpMerge : public testing::Test {
protected:
    // Opens the file anew each time, so it sees what the merge has written. The stream must exist.
    std::string Stream(std::string_view name) const
    {
        return std::string(hx::AsText(hx::HelpFile(product).Read(name).value()));
    }

    hx::test::ScratchFolder folder;
    hx::test::ScratchFolder elsewhere;
    std::filesystem::path product = folder / "Vesl.chm";
    std::filesystem::path library = elsewhere / "Lib.chm";
};

TEST_F(HelpMerge, CarriesNewContextsAndTheContentsOnce)
{
    // With its terminator this fills 4000 bytes of the first 4096. The prefix of 10 characters,
    // the topic of 189 and a terminator make 200, so 96 zeros are added and the text starts at
    // 4096.
    const std::string oldStrings = std::string(3999, 'x') + '\0';
    const std::string longTopic(189, 't');
    WriteHelpFile(product, {{"#IVB", Words({8, 7, 0})},
                            {"#STRINGS", oldStrings},
                            {"Vesl.hhc", "<BODY>old</BODY></HTML>"}});
    WriteHelpFile(library, {{"#IVB", Words({32, 7, 1, 0, 1, 8, 7, 9, 1})},
                            {"#STRINGS", "\0a.htm\0"s + longTopic + '\0'}});

    MergeHelpContents(product, library);
    // The 200 bytes of the first text do not fit into the first block.
    EXPECT_EQ(Stream("#STRINGS"), oldStrings + std::string(96, '\0') + "Lib.chm::/" + longTopic +
                                      "\0Lib.chm::/a.htm\0"s);
    // Context 7 keeps the product's entry and context 0 is left out. The next text starts at 4096
    // + 200 = 4296.
    EXPECT_EQ(Stream("#IVB"), Words({24, 7, 0, 8, 4096, 9, 4296}));
    EXPECT_EQ(Stream("Vesl.hhc"), "<BODY>old" + kMergeEntry);
    EXPECT_EQ(hx::ReadWholeFile(folder / "Lib.chm"), hx::ReadWholeFile(library));

    const hx::Bytes merged = hx::ReadWholeFile(product);
    // Repeats the merge with the copy that the first one placed beside the product.
    MergeHelpContents(product, folder / "Lib.chm");
    EXPECT_EQ(hx::ReadWholeFile(product), merged);
}

TEST_F(HelpMerge, CopesWithMissingFilesAndStreams)
{
    WriteHelpFile(library, {{"#IVB", Words({8, 5, 1})}, {"#STRINGS", "\0a.htm\0"s}});
    MergeHelpContents(product, library);
    // Without a product file nothing is created, not even the copy of the library.
    EXPECT_TRUE(is_empty(folder.Path()));

    WriteHelpFile(product, {{"Vesl.hhc", "no end"}});
    MergeHelpContents(product, library);
    // A new text stream begins with a zero byte, so the first offset is 1.
    EXPECT_EQ(Stream("#STRINGS"), "\0Lib.chm::/a.htm\0"s);
    EXPECT_EQ(Stream("#IVB"), Words({8, 5, 1}));
    EXPECT_EQ(Stream("Vesl.hhc"), "no end" + kMergeEntry);
}

TEST_F(HelpMerge, ADamagedLibraryLeavesTheProductAsItWas)
{
    WriteHelpFile(product, {{"Vesl.hhc", "<BODY></BODY>"}});
    const hx::Bytes before = hx::ReadWholeFile(product);

    // The stated size goes far beyond the stream, which fails on reading.
    WriteHelpFile(library, {{"#IVB", Words({0xFFFFFFF8, 5, 1})}});
    EXPECT_ERROR(STG_E_READFAULT, MergeHelpContents(product, library));
    // Offset 99 lies outside the 7 bytes of text.
    WriteHelpFile(library, {{"#IVB", Words({8, 5, 99})}, {"#STRINGS", "\0a.htm\0"s}});
    EXPECT_ERROR(STG_E_WRITEFAULT, MergeHelpContents(product, library));
    EXPECT_EQ(hx::ReadWholeFile(product), before);
}

} // namespace
} // namespace HXU
