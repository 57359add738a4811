// Folders of numbered image files, made here of empty files where only their names matter.

#include "imagesets/HxImageSetFileTifLib/tiles/folder_set_reader.h"
#include "imagesets/HxImageSetFileTifLib/tiles/name_numbers.h"
#include "imagesets/common/messages.h"
#include "platform/files/file.h"
#include "platform/files/folders.h"
#include "platform/text/encoding.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace tifset;
using testing::ElementsAre;

TEST(NameNumbersTest, ReadsUpToFourRunsOfDigits)
{
    struct Case {
        // Places without a number hold -1, so `values` can be compared whole whatever the count
        // is.
        std::u16string_view name;
        int count;
        std::array<std::int32_t, 4> values;
    };
    // A hyphen separates and is no sign: "1-2" gives 1 and 2, not -2. A fifth run of digits is
    // ignored, and a number too large for 32 bits stops at 2147483647 instead of wrapping round.
    const Case cases[] = {
        {u"a001.tif", 1, {1, -1, -1, -1}},
        {u"s1_z040.tif", 2, {1, 40, -1, -1}},
        {u"img_0001_pos12500.tif", 2, {1, 12500, -1, -1}},
        {u"1-2-3-4-5.tif", 4, {1, 2, 3, 4}},
        {u"x.tif", 0, {-1, -1, -1, -1}},
        {u"f99999999999.png", 1, {2147483647, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        const NameNumbers numbers = ParseNameNumbers(c.name);
        EXPECT_EQ(numbers.count, c.count) << ToUtf8(c.name);
        EXPECT_EQ(numbers.values, c.values) << ToUtf8(c.name);
    }
}

/// An empty file, whose header does not read.
void Touch(const std::filesystem::path& path)
{
    // Lets callers name files in subfolders that do not exist yet.
    CreateFolders(path.parent_path());
    // The File is a temporary, so it is closed again before the function returns.
    File(path, File::Mode::Create);
}

// Makes one empty file for each number, with `first` and `last` both included. The pattern sets
// the padding: "a{:03}.tif" gives a001.tif and "f{}.tif" gives f1.tif.
void Numbered(const std::filesystem::path& folder, std::string_view pattern, int first, int last)
{
    // fmt checks its patterns when compiling, and a pattern that arrives as an argument has to be
    // wrapped in fmt::runtime.
    for (int i = first; i <= last; ++i)
        Touch(folder / fmt::format(fmt::runtime(pattern), i));
}

class FolderSetReaderTest : public testing::Test {
protected:
    ScratchFolder folder;
};

TEST_F(FolderSetReaderTest, FindsTheNumberThatCountsTheFrames)
{
    using Path = const std::filesystem::path&;
    // One folder to build and the set expected of it. Zero channels and zero frames mean that no
    // set is found.
    struct Case {
        const char* what;
        std::function<void(Path)> make;
        int channels;
        int frames;
    };
    const Case cases[] = {
        {"a001 to a050", [](Path f) { Numbered(f, "a{:03}.tif", 1, 50); }, 1, 50},
        {"without a007",
         [](Path f) {
             // The gap at 7 still counts as a frame: 49 files span the numbers 1 to 50. The
             // upper-case extension of the second part belongs to the same set.
             Numbered(f, "a{:03}.tif", 1, 6);
             Numbered(f, "a{:03}.TIF", 8, 50);
         },
         1, 50},
        {"the second number", [](Path f) { Numbered(f, "s1_z{:03}.tif", 1, 40); }, 1, 40},
        {"no numbered files",
         [](Path f) {
             // None of these makes a set. The names in b and c have nine numbers each, but .tiff
             // and .jpeg are not among the extensions that count as images.
             Touch(f / "x.tif");
             Touch(f / "readme.txt");
             Touch(f / ".hidden7.tif");
             Numbered(f, "b{}.tiff", 1, 9);
             Numbered(f, "c{}.jpeg", 1, 9);
         },
         0, 0},
        {"one file", [](Path f) { Numbered(f, "a{}.tif", 1, 1); }, 0, 0},
        {"two files", [](Path f) { Numbered(f, "a{}.png", 1, 2); }, 1, 2},
        {"equal numbers", [](Path f) { Numbered(f, "a7_{}.bmp", 1, 3); }, 1, 3},
        {"two channels",
         [](Path f) {
             // The subfolders win over the five files beside them: 2 channels of 30 frames.
             Numbered(f / "DAPI", "f{:02}.tif", 1, 30);
             Numbered(f / "GFP", "f{:02}.tif", 1, 30);
             Numbered(f, "top{}.tif", 1, 5);
         },
         2, 30},
        {"subfolders of 8, top of 5",
         [](Path f) {
             // Numbers 1 to 8 are too short a range for subfolders to be channels, so the five
             // files at the top make the set.
             Numbered(f / "DAPI", "f{}.tif", 1, 8);
             Numbered(f / "GFP", "f{}.tif", 1, 8);
             Numbered(f, "top{}.tif", 1, 5);
         },
         1, 5},
        {"range 9",
         [](Path f) {
             // The range is last less first, here 10 - 1 = 9, which is one too small for
             // subfolders. A single folder has no such limit: two files were enough above.
             Numbered(f / "A", "f{}.tif", 1, 10);
             Numbered(f / "B", "f{}.tif", 1, 10);
         },
         0, 0},
        {"range 10",
         [](Path f) {
             // 11 - 1 = 10 is the smallest range that makes subfolders into channels.
             Numbered(f / "A", "f{}.tif", 1, 11);
             Numbered(f / "B", "f{}.tif", 1, 11);
         },
         2, 11},
    };
    for (const Case& c : cases) {
        // Each case has a folder of its own, named after it, so that the files of one case cannot
        // join those of another.
        const std::filesystem::path at = folder / c.what;
        std::filesystem::create_directory(at);
        c.make(at);
        // The files are empty and no header reads, so both ways must find the same set from the
        // names alone.
        for (const bool readFiles : {false, true}) {
            const std::optional<FolderSet> set = ReadFolderSet(at, readFiles);
            EXPECT_EQ(set ? int(set->channels.size()) : 0, c.channels) << c.what;
            EXPECT_EQ(set ? set->framesPerChannel : 0, c.frames) << c.what;
        }
    }
}

TEST_F(FolderSetReaderTest, PlacesEachFileAtItsNumberAndTakesZFromAnotherNumber)
{
    // Number 7 is left out on purpose, to see what its place holds.
    Numbered(folder.Path(), "a{:03}.tif", 1, 6);
    Numbered(folder.Path(), "a{:03}.tif", 8, 50);
    const std::optional<FolderSet> set = ReadFolderSet(folder.Path(), true);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->name, folder.Path().filename().u16string());
    ASSERT_EQ(set->channels.size(), 1u);
    EXPECT_EQ(set->channels[0].kind, kTileTiff);
    EXPECT_EQ(set->channels[0].fileNames[0], u"a001.tif");
    // A file's place is its number less the first number, so a007 would be at 7 - 1 = 6. A missing
    // file leaves an empty name there, and callers have to expect it.
    EXPECT_EQ(set->channels[0].fileNames[6], u"");
    EXPECT_EQ(set->channels[0].fileNames[49], u"a050.tif");
    // These names hold one number, which counts the frames, so none is left to give z.
    EXPECT_TRUE(set->zPositions.empty());

    const std::filesystem::path z = folder / "z";
    // The first number counts the frames and the second falls from 12000 to 10500. Positions come
    // out divided by 1000, in the order of the frames, so zMin belongs to the last frame here.
    for (int i = 1; i <= 4; ++i)
        Touch(z / fmt::format("img_{:04}_pos{}.tif", i, 12500 - 500 * i));
    // A path that ends in a slash has an empty filename(), yet the set must still be called "z".
    const std::optional<FolderSet> stack = ReadFolderSet(z.string() + "/", true);
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->name, u"z");
    EXPECT_THAT(stack->zPositions, ElementsAre(12.0, 11.5, 11.0, 10.5));
    EXPECT_EQ(stack->zMin, 10.5);
    EXPECT_EQ(stack->zMax, 12.0);
}

TEST_F(FolderSetReaderTest, ReadsOneChannelFromEachSubfolder)
{
    Numbered(folder / "DAPI", "f{:02}.tif", 1, 30);
    Numbered(folder / "GFP", "f{:02}.tif", 1, 30);
    const std::optional<FolderSet> set = ReadFolderSet(folder.Path(), true);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->inSubfolders);
    ASSERT_EQ(set->channels.size(), 2u);
    EXPECT_EQ(set->channels[1].name, u"GFP");
    // Names include the subfolder and are relative to the folder of the set, so they can be
    // appended to its path as they are.
    EXPECT_EQ(set->channels[1].fileNames[0], u"GFP/f01.tif");
    // Of 30 frames these are the places 0, 9, 19 and 29: both ends and two between them.
    EXPECT_THAT(set->channels[0].sampleFiles,
                ElementsAre(u"DAPI/f01.tif", u"DAPI/f10.tif", u"DAPI/f20.tif", u"DAPI/f30.tif"));

    // Channels share one start number, so a second one numbered past the first is empty.
    const std::filesystem::path apart = folder / "apart";
    Numbered(apart / "A", "f{}.tif", 1, 100);
    Numbered(apart / "B", "f{}.tif", 101, 200);
    const std::optional<FolderSet> shifted = ReadFolderSet(apart, true);
    ASSERT_TRUE(shifted);
    // The first channel sets the start at 1 and the length at 100. The files of B would fall at
    // places 100 to 199, all past the end, so its 100 names stay empty.
    EXPECT_EQ(shifted->framesPerChannel, 100);
    EXPECT_EQ(shifted->channels[0].fileNames[99], u"A/f100.tif");
    EXPECT_EQ(std::ranges::count(shifted->channels[1].fileNames, u""), 100);

    const std::filesystem::path mixed = folder / "mixed";
    Numbered(mixed / "A", "f{}.tif", 1, 11);
    Numbered(mixed / "B", "f{}.tif", 1, 10);
    // Both subfolders now cover 1 to 11, but the last file of B has another extension. That gives
    // no set when files are read, while the names alone still give one. The refusal is an empty
    // result, not an error.
    Touch(mixed / "B" / "f11.jpg");
    EXPECT_FALSE(ReadFolderSet(mixed, true));
    EXPECT_TRUE(ReadFolderSet(mixed, false));
}

TEST_F(FolderSetReaderTest, RefusesAFileOfAnotherSizeAndAPathThatIsNoFolder)
{
    // p3 is 9 pixels wide where the others have 8. Names cannot show this, so the error comes only
    // when headers are read.
    for (int i = 1; i <= 3; ++i)
        WritePlaneFile(folder / fmt::format("p{}.tif", i), {{.width = i == 3 ? 9 : 8}});
    EXPECT_TRUE(ReadFolderSet(folder.Path(), false));
    EXPECT_ERROR(imagesets::kCorruptSetHeader, ReadFolderSet(folder.Path(), true));
    // A path that is a file or does not exist is an error even when no headers are asked for,
    // unlike a folder without a set, which gives an empty result.
    EXPECT_ERROR(imagesets::kCorruptSetHeader, ReadFolderSet(folder / "p1.tif", false));
    EXPECT_ERROR(imagesets::kCorruptSetHeader, ReadFolderSet(folder / "absent", false));
}

TEST_F(FolderSetReaderTest, ReadsEveryFrameAsTheFirstFileWhoseHeaderReads)
{
    // This file comes first by number but is empty. Frame size and kind therefore come from
    // a002.tif, and the channel counts as TIFF although its first name ends in .png.
    Touch(folder / "a001.png");
    for (int i = 2; i <= 3; ++i)
        WritePlaneFile(folder / fmt::format("a{:03}.tif", i), {{.width = 8}});
    const std::optional<FolderSet> set = ReadFolderSet(folder.Path(), true);
    ASSERT_TRUE(set && set->frame);
    EXPECT_EQ(set->channels[0].kind, kTileTiff);
    EXPECT_EQ(set->frame->width, 8);
}

TEST_F(FolderSetReaderTest, SurvivesADamagedFileAmongItsFrames)
{
    for (int i = 1; i <= 3; ++i)
        WritePlaneFile(folder / fmt::format("p{}.tif", i), {{.width = 8, .height = 6}});
    const std::filesystem::path damaged = folder / "p2.tif";
    // Only p2 is damaged, while p1 and p3 stay whole. The reader therefore gets past the first
    // file and meets the damage in the middle of a set.
    ExpectSurvivesDamage({ReadWholeFile(damaged)}, [&](const Bytes& bytes) {
        // The temporary File is closed at the end of this line, before the folder is read again.
        File(damaged, File::Mode::Create).Write(bytes);
        const std::optional<FolderSet> set = ReadFolderSet(folder.Path(), true);
        // Damage may cost the whole set, and then there is nothing to decode.
        if (!set)
            return;
        // p1 still reads, so a set that is found has a frame. Its size is taken from the set, as a
        // caller would do, and the buffer is made to fit that frame.
        const TileFrame frame{set->frame->width, set->frame->height, 1, 1};
        Bytes pixels(frame.Bytes());
        for (const std::u16string& name : set->channels[0].fileNames)
            DecodeTileFile(folder / std::filesystem::path(name), set->channels[0].kind, frame,
                           pixels);
    });
}

TEST_F(FolderSetReaderTest, DescribesTheFramesOfTheFirstFileThatReads)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* channel : {"DAPI", "GFP"}) {
        // Comparing with a string_view compares the characters; two plain pointers would compare
        // addresses.
        const char* source = channel == std::string_view("DAPI") ? "micrographs/nuclei-dna.tif"
                                                                 : "micrographs/nuclei-mitosis.tif";
        CreateFolders(folder / channel);
        // Eleven copies give the range 11 - 1 = 10, the least that lets subfolders be channels.
        for (int i = 1; i <= 11; ++i)
            std::filesystem::copy_file(Sample(source),
                                       folder / channel / fmt::format("f{:02}.tif", i));
    }
    const std::optional<FolderSet> set = ReadFolderSet(folder.Path(), true);
    ASSERT_TRUE(set && set->frame);
    EXPECT_EQ(set->channels.size(), 2u);
    EXPECT_EQ(set->framesPerChannel, 11);
    EXPECT_EQ(std::tie(set->frame->width, set->frame->height, set->frame->bitsPerSample),
              std::make_tuple(512, 512, 8));
}

} // namespace
} // namespace hx::test
