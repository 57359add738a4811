/*
 * Checks how the host's `HxImageSetFiles` object picks a library for a file, passes on a library's
 * refusal and saves sets. Which libraries exist depends on the build, so the tests read the list
 * file in the library folder and skip whatever needs a library that is not on it. A refusal is
 * checked by asking the library directly first and then comparing its reason with the one that
 * comes through the files object. The saving tests write a set, open it again and compare pixels
 * plane by plane.
 */
#include "imagesets/common/messages.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/pixel_type.h"
#include "platform/base/library_folder.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "tests/support/errors.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <fmt/format.h>

#include <fstream>
#include <optional>

namespace hx::test {
namespace {

class ImageSetFilesTest : public HostTest {
protected:
    // Each test gets a folder of its own, so one may check that it is still empty and another may
    // fill it with names that are in the way.
    const ScratchFolder folder;
};

/// The libraries that this build lists for the host to try, without the extensions of their files.
std::vector<std::string> Listed()
{
    std::vector<std::string> libraries;
    std::ifstream list(LibraryFolder() / "ImageSetPlugins.txt");
    // Takes the text before the first space. A line without one is kept whole, since `find` then
    // gives `npos` and `substr` runs to the end. A list file that is missing gives no libraries
    // rather than an error.
    for (std::string line; std::getline(list, line);)
        libraries.push_back(line.substr(0, line.find(' ')));
    return libraries;
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file);
    // Stream buffer iterators keep white space as it is; a file that cannot be opened reads as
    // empty text.
    return {std::istreambuf_iterator<char>(in), {}};
}

// Reads the list file anew at each call and compares whole names, so a name must be given with
// both its parts.
bool Lists(std::string_view progId)
{
    const std::vector<std::string> listed = Listed();
    return std::ranges::find(listed, progId) != listed.end();
}

TEST_F(ImageSetFilesTest, TheBuildListsTheLibrariesThatItBuiltInTheOrderTheyAreTried)
{
    // Without this a missing list would read as an empty one, and the loop below would pass
    // without checking anything.
    ASSERT_TRUE(std::filesystem::exists(LibraryFolder() / "ImageSetPlugins.txt"));
    const std::vector<std::string> listed = Listed();
    for (const std::string& progId : listed)
        EXPECT_TRUE(progId.starts_with("HxImageSetFile")) << progId;
    if (Lists("HxImageSetFileTifLib.HxImageSetFileTif")) {
        // The order of the lines is the order of trying, so the last line is the library asked
        // after the others.
        EXPECT_EQ(listed.back(), "HxImageSetFileTifLib.HxImageSetFileTif");
    }
}

TEST_F(ImageSetFilesTest, AFileThatNoLibraryReadsIsRefused)
{
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    const std::filesystem::path file = folder / "notes.txt";
    std::ofstream(file) << "no image here";
    // The same refusal shows in two ways: an empty name from `CanOpen`, an error from `Open`.
    EXPECT_EQ(files.CanOpen(PathText(file)), u"");
    EXPECT_REPORTED(hxheNoSetReader, files.Open(PathText(file)));
}

/// The reason that a library gives when it is asked whether it reads a file; empty when it answers.
std::optional<Error> RefusalOf(std::u16string_view progId, const std::filesystem::path& file)
{
    const auto library = api::ImageSetFile::Create(progId);
    // The library is created directly and not by the files object, so the test hands it the host
    // itself.
    library.SetParent(HostEngine());
    try {
        // The answer is dropped on purpose: a library that says no without an error yields
        // `nullopt` just like one that says yes.
        bool reads = false;
        library.CanOpen(PathText(file), reads);
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

TEST_F(ImageSetFilesTest, AFileOfALibrarysKindThatItRefusesIsRefusedForItsReason)
{
    struct RefusedCase {
        const char* progId;
        const char* name;
        std::string content;
        // `S_OK` means that no particular code is expected; the code is then not compared.
        HRESULT code;
        // A part of the expected reason. An empty text is found in any string, so it asks for
        // nothing.
        const char* text;
    };
    const RefusedCase kCases[] = {
        {"HxImageSetFileHxsLib.HxImageSetFileHxs", "cells.xml",
         R"(<?xml version="1.0"?><ImageSets fileID="Other Sets" fileVersion="1"/>)",
         imagesets::kCorruptSetHeader, "not a set file"},
        {"HxImageSetFileHxsLib.HxImageSetFileHxs", "old.xml",
         R"(<?xml version="1.0"?><ImageSets fileID="Tervane Image Sets" fileVersion="0.5"/>)",
         imagesets::kObsoleteSetFile, ""},
        {"HxImageSetFileDvLib.HxImageSetFileDv", "cells.dv", std::string(2048, '\0'),
         imagesets::kCorruptSetHeader, ""},
        // Whatever the library's own reason is, it is the one that reaches the user.
        {"HxImageSetFileDm3Lib.HxImageSetFileDm3", "cells.dm3", std::string(64, 'x'), S_OK, ""},
    };
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    for (const RefusedCase& each : kCases) {
        SCOPED_TRACE(each.name);
        // A library that was not built is passed over, and the other cases still run.
        if (!Lists(each.progId))
            continue;
        const std::filesystem::path file = folder / each.name;
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before a library looks at it.
        std::ofstream(file, std::ios::binary) << each.content;
        // Asked first, because this answer is the measure for what the files object reports below.
        const std::optional<Error> own = RefusalOf(FromUtf8(each.progId), file);
        ASSERT_TRUE(own);
        if (each.code != S_OK) {
            EXPECT_EQ(own->Code(), HXU::ReportedCode(each.code));
        }
        const std::string detail =
            DetailOfFailure(own->Code(), [&] { files.Open(PathText(file)); });
        EXPECT_EQ(detail, own->Detail());
        EXPECT_THAT(detail, testing::HasSubstr(each.text));
        // Two empty texts would pass the comparisons above, so this makes sure that there is a
        // reason at all.
        EXPECT_FALSE(detail.empty());
        // `CanOpen` keeps the reason to itself and only names no library.
        EXPECT_EQ(files.CanOpen(PathText(file)), u"");
    }
}

TEST_F(ImageSetFilesTest, WithoutALibraryThatSavesSetsNothingIsWritten)
{
    // The opposite of the next test's condition, so one of the two runs in any build.
    if (Lists("HxImageSetFileHxsLib.HxImageSetFileHxs"))
        GTEST_SKIP() << "a library that saves sets is built";
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    const api::ImageSet set = MakeImageSet({NewImage(hxptGray8, 4, 3, 2)});
    const std::filesystem::path file = folder / "cells.set";
    EXPECT_REPORTED(hxheNoSetSaver, files.Save(set, PathText(file), u"TIF", 261));
    // The refusal comes before anything is written: no set file and no plane is left behind.
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    // The set is untouched too; its planes have not been given a file.
    EXPECT_EQ(set.FrameSources().Item(0).FilePath(), u"");
}

TEST_F(ImageSetFilesTest, WithALibraryThatSavesSetsTheSavedSetReadsBackEqual)
{
    if (!Lists("HxImageSetFileHxsLib.HxImageSetFileHxs"))
        GTEST_SKIP() << "no library that saves sets is built";
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    // Samples of one and of two bytes, so a plane holds 12 bytes in the first channel and 24 in
    // the second.
    const std::vector<api::Image> channels = {NewImage(hxptGray8, 4, 3, 2),
                                              NewImage(hxptGray16, 4, 3, 2)};
    const api::ImageSet set = MakeImageSet(channels);
    const std::filesystem::path file = folder / "cells.set";
    std::ofstream(folder / "cells_1.tif") << "not a plane";
    // The folder `elsewhere` is not created, so the link points to nothing; `exists` would call
    // this name free although it is taken.
    std::filesystem::create_symlink(folder / "elsewhere" / "plane.tif", folder / "cells_2.tif");
    files.Save(set, PathText(file), u"TIF", 261);
    EXPECT_EQ(files.CanOpen(PathText(file)), u"HxImageSetFileHxsLib.HxImageSetFileHxs");

    // A file of the name that a plane would take is left as it is, and so is a link to none.
    EXPECT_EQ(ReadText(folder / "cells_1.tif"), "not a plane");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "cells_2.tif"));
    // Nothing was written through the link either.
    EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere"));
    // Two channels of two frames make four planes. With 1 and 2 taken they get the numbers 3 to 6,
    // and the first and last of these are checked.
    for (const char* plane : {"cells_3.tif", "cells_6.tif"})
        EXPECT_TRUE(std::filesystem::exists(folder / plane)) << plane;

    const api::ImageSets opened = files.Open(PathText(file));
    ASSERT_EQ(opened.Count(), 1);
    const api::ImageSet read = opened.Item(Variant(LONG{0}));
    ASSERT_EQ(read.Length(hxsdChannel), 2);
    EXPECT_EQ(read.Length(hxsdZ), 2);
    for (LONG c = 0; c < 2; ++c) {
        const api::Image image = read.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
        // Stops here if frames are missing, since the loop below would read past the end.
        ASSERT_EQ(image.FrameCount(), 2);
        for (int f = 0; f < 2; ++f)
            EXPECT_EQ(PixelBytes(image, f), PixelBytes(channels[std::size_t(c)], f)) << c << f;
    }
}

TEST_F(ImageSetFilesTest, ColoursOfEitherOrderReadBackAsTheyWereSaved)
{
    if (!Lists("HxImageSetFileHxsLib.HxImageSetFileHxs"))
        GTEST_SKIP() << "no library that saves sets is built";
    const auto files = Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    for (const hxColorClass order : {hxpcRGB, hxpcBGR}) {
        for (const int bits : {8, 16}) {
            SCOPED_TRACE(testing::Message() << order << " " << bits);
            const api::Image image =
                NoiseImage(Variant(MakePixelType(hxpsUnsigned, order, bits, 3)), 5, 4, 2);
            // Order and depth are both in the name, so the four combinations do not meet each
            // other's files.
            const std::filesystem::path file =
                folder / fmt::format("colours{}-{}.xml", int(order), bits);
            files.Save(MakeImageSet({image}), PathText(file), u"TIF", 261);
            const api::ImageSets opened = files.Open(PathText(file));
            const api::ImageSet read = opened.Item(Variant(LONG{0}));
            const api::Image back = read.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
            // Checked apart from the bytes: equal bytes under the other order would show red and
            // blue swapped.
            EXPECT_EQ(back.PixelType().ColorClass(), order);
            ASSERT_EQ(back.FrameCount(), 2);
            for (int f = 0; f < 2; ++f)
                EXPECT_EQ(PixelBytes(back, f), PixelBytes(image, f)) << f;
        }
    }
}

} // namespace
} // namespace hx::test
