// The sample DM files read into the trees that hyperspy's reader finds in them (its values are
// kept beside this test), with their image data left in the file.

#include "tests/imagesets/HxImageSetFileDm3Lib/tags/tag_files.h"

#include "imagesets/HxImageSetFileDm3Lib/foundation/raw_stream.h"
#include "platform/files/file.h"
#include "tests/support/folders.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace hx::dm::test {
namespace {

using ::hx::test::Sample;
using ::hx::test::SourceFolder;

const char* const kSamples[] = {"diffraction.dm3", "eels-si.dm4",  "image.dm3", "multi-signal.dm3",
                                "rgb.dm3",         "sequence.dm4", "stack.dm3"};

// Reads one line for each entry of the expected tree. A file that cannot be opened gives an empty
// list, and the test then reports the whole tree as extra. The lines must be stored in sorted
// order, since they are compared without being sorted here.
std::vector<std::string> HyperspyTree(const std::string& name)
{
    std::ifstream in(SourceFolder() / "tests/imagesets/HxImageSetFileDm3Lib/tags/hyperspy" /
                     (name + ".tsv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SampleTrees, MatchHyperspy)
{
    SKIP_WITHOUT_SAMPLES();
    for (const std::string name : kSamples) {
        SCOPED_TRACE(name);
        const ReadTree tree = ReadTagFileAt(Sample("dm") / name);
        EXPECT_TRUE(tree.hasRoot);
        EXPECT_FALSE(tree.result.unrecognisedContent);
        std::vector<std::string> lines = FlattenTree(*tree.root);
        // set_difference needs both ranges in the same order, and the tree's lines come in the
        // order of its tags.
        std::ranges::sort(lines);
        const std::vector<std::string> expected = HyperspyTree(name);
        std::vector<std::string> extra;
        std::vector<std::string> missing;
        // Run in both directions, so that a failure shows which tags were read wrongly and which
        // were not read. A changed value appears once in each list.
        std::ranges::set_difference(lines, expected, std::back_inserter(extra));
        std::ranges::set_difference(expected, lines, std::back_inserter(missing));
        EXPECT_THAT(extra, testing::IsEmpty());
        EXPECT_THAT(missing, testing::IsEmpty());
        EXPECT_EQ(lines.size(), expected.size());
    }
}

struct PixelCase {
    const char* name;
    const char* path;
};

// Reading the tree leaves the image data in the file. The pixels are then fetched through the same
// stream, which therefore has to outlive the tree's reading.
TEST(SampleTrees, DeferredDataHoldsThePixels)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* name : {"image.dm3", "sequence.dm4", "eels-si.dm4", "stack.dm3"}) {
        SCOPED_TRACE(name);
        const File file(Sample("dm") / name);
        RawStream stream(std::make_shared<FileSinkObj>(file));
        const TagGroupRef root = TagGroup::NewGroup();
        TagReadResult result;
        ReadTagFile(*root, stream, result);
        // The last image is the image itself, the first one its thumbnail where it has one.
        const TagGroupRef images = GetTagListAtPath(root, "ImageList");
        ASSERT_NE(images, nullptr);
        // A file with one thumbnail and one image, such as stack.dm3, has two entries, so the path
        // goes through [1]; image.dm3 has no thumbnail and uses [0].
        const std::string last = std::to_string(images->NumberOfElements() - 1);
        const PathTarget target = FindPath(root, "ImageList:[" + last + "]:ImageData:Data", false);
        // A negative index means the path was not found, and it must be ruled out before the
        // conversion to unsigned.
        ASSERT_GE(target.index, 0);
        const auto index = static_cast<std::uint64_t>(target.index);
        // Checked before the read, as it shows that the tree holds only the length of the data so
        // far.
        EXPECT_FALSE(target.group->IsDataLoaded(index));
        Bytes pixels(target.group->GetDataLength(index));
        // The buffer has the full length stated by the tag, and the read starts at offset 0 of the
        // data, not of the file.
        ASSERT_TRUE(
            ReadDeferredData(*target.group, index, pixels.data(), stream, 0, pixels.size()));
        EXPECT_EQ(::hx::test::Sha256(pixels),
                  ::hx::test::FactsOf(std::string("dm/") + name).pixelSha256);
    }
}

} // namespace
} // namespace hx::dm::test
