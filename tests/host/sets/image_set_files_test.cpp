#include "interfaces/host/errors.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "platform/base/library_folder.h"
#include "platform/files/paths.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <fstream>

namespace hx::test {
namespace {

class ImageSetFilesTest : public HostTest {
protected:
    const ScratchFolder folder;
};

/// The libraries that this build lists for the host to try.
std::vector<std::string> Listed()
{
    std::vector<std::string> libraries;
    std::ifstream list(LibraryFolder() / "ImageSetPlugins.txt");
    for (std::string line; std::getline(list, line);)
        libraries.push_back(line);
    return libraries;
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Lists(std::string_view progId)
{
    const std::vector<std::string> listed = Listed();
    return std::ranges::find(listed, progId) != listed.end();
}

TEST_F(ImageSetFilesTest, TheBuildListsTheLibrariesThatItBuiltInTheOrderTheyAreTried)
{
    ASSERT_TRUE(std::filesystem::exists(LibraryFolder() / "ImageSetPlugins.txt"));
    const std::vector<std::string> listed = Listed();
    for (const std::string& progId : listed)
        EXPECT_TRUE(progId.starts_with("HxImageSetFile")) << progId;
    if (Lists("HxImageSetFileTifLib.HxImageSetFileTif")) {
        EXPECT_EQ(listed.back(), "HxImageSetFileTifLib.HxImageSetFileTif");
    }
}

TEST_F(ImageSetFilesTest, AFileThatNoLibraryReadsIsRefused)
{
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    const std::filesystem::path file = folder / "notes.txt";
    std::ofstream(file) << "no image here";
    EXPECT_EQ(files.CanOpen(PathText(file)), u"");
    EXPECT_REPORTED(hxheNoSetReader, files.Open(PathText(file)));
}

TEST_F(ImageSetFilesTest, WithoutALibraryThatSavesSetsNothingIsWritten)
{
    if (Lists("HxImageSetFileHxsLib.HxImageSetFileHxs"))
        GTEST_SKIP() << "a library that saves sets is built";
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    const api::ImageSet set = MakeImageSet({NewImage(hxptGray8, 4, 3, 2)});
    const std::filesystem::path file = folder / "cells.set";
    EXPECT_REPORTED(hxheNoSetSaver, files.Save(set, PathText(file), u"TIF", 261));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    EXPECT_EQ(set.FrameSources().Item(0).FilePath(), u"");
}

TEST_F(ImageSetFilesTest, WithALibraryThatSavesSetsTheSavedSetReadsBackEqual)
{
    if (!Lists("HxImageSetFileHxsLib.HxImageSetFileHxs"))
        GTEST_SKIP() << "no library that saves sets is built";
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    const std::vector<api::Image> channels = {NewImage(hxptGray8, 4, 3, 2),
                                              NewImage(hxptGray16, 4, 3, 2)};
    const api::ImageSet set = MakeImageSet(channels);
    const std::filesystem::path file = folder / "cells.set";
    std::ofstream(folder / "cells_1.tif") << "not a plane";
    files.Save(set, PathText(file), u"TIF", 261);
    EXPECT_EQ(files.CanOpen(PathText(file)), u"HxImageSetFileHxsLib.HxImageSetFileHxs");

    // A file of the name that a plane would take is left as it is.
    EXPECT_EQ(ReadText(folder / "cells_1.tif"), "not a plane");
    EXPECT_TRUE(std::filesystem::exists(folder / "cells_3.tif"));

    const api::ImageSets opened = files.Open(PathText(file));
    ASSERT_EQ(opened.Count(), 1);
    const api::ImageSet read = opened.Item(Variant(LONG{0}));
    ASSERT_EQ(read.Length(hxsdChannel), 2);
    EXPECT_EQ(read.Length(hxsdZ), 2);
    for (LONG c = 0; c < 2; ++c) {
        const api::Image image = read.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        ASSERT_EQ(image.FrameCount(), 2);
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(PixelBytes(image, f), PixelBytes(channels[std::size_t(c)], f)) << c << f;
    }
}

} // namespace
} // namespace hx::test
