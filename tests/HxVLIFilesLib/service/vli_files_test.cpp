/*
 * Checks the file service through its COM interface: the formats it lists, the images it saves,
 * the files it calls pyramids and the ones it opens. Each test runs on the shared host fixture and
 * creates the service anew. The files are samples or are written into a scratch folder that the
 * test owns. Pixels read back are compared with the formula the pyramid writer fills its levels
 * from, so no reference images are needed. Where a failure code matters, the call goes through the
 * raw interface, whose HRESULT can be compared directly.
 */
#include "HxVLIFilesLib/core/messages.h"
#include "interfaces/HxVLIFilesLib/vli_files.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "platform/automation/safe_array.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/HxVLIFilesLib/support/pyramid_writer.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>
#include <tiffio.h>

namespace hx::vli {
namespace {

using testing::ElementsAre;
using VLIFilesTest = hx::test::HostTest;

// The top bit is set, so by COM's rules this is a failure code, although it stands for the answer
// yes. A caller that treats each failing HRESULT as an error would misread it.
constexpr HRESULT kVeryLargeImage = 0x84008C82;

api::VLIFiles NewService()
{
    return api::VLIFiles::Create(u"HxVLIFilesLib.HxVLIFiles");
}

// Copies each string out of the array, so the result stays valid when the same variant is handed
// to the next call and filled again.
std::vector<std::u16string> Texts(const VARIANT& array)
{
    std::vector<std::u16string> texts;
    for (const BSTR text : Elements<BSTR>(Dereferenced(array).parray))
        texts.emplace_back(View(text));
    return texts;
}

TEST_F(VLIFilesTest, ListsTheOpenFormatsOfItsTable)
{
    const api::VLIFiles service = NewService();
    Variant extensions, descriptions;
    LONG count = 0;
    // Both variants and the count are used again by the later calls, so each check has to come
    // before the next call.
    ASSERT_EQ(service.Raw()->GetAllFileFormats(hxsvliOpen, &extensions, &descriptions, &count),
              S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_THAT(Texts(extensions), ElementsAre(u"*.tif;*.tiff;*.svs"));
    EXPECT_THAT(Texts(descriptions), ElementsAre(u"Pyramidal TIFF"));

    // The save table needs an image to be listed.
    EXPECT_EQ(service.Raw()->GetAllFileFormats(hxsvliSave, &extensions, &descriptions, &count),
              E_POINTER);
    // The failed call does not leave the 1 of the call before in place: it sets the count to -1,
    // which cannot be taken for an empty list.
    EXPECT_EQ(count, -1);

    // This image is added to no image set, which is what makes the list of save formats empty
    // below.
    const api::Image image = engine.Images().Add(u"plain", 4, 4, 1, Variant(hxptGray8));
    Variant flags;
    ASSERT_EQ(service.Raw()->GetCompatibleFileFormats(hxsvliSave, image.Raw(), &flags, &extensions,
                                                      &descriptions, &count),
              S_OK);
    // Nothing to offer is no error here: the call succeeds with a count of 0, unlike the missing
    // image above.
    EXPECT_EQ(count, 0);
}

TEST_F(VLIFilesTest, SavesOnlyImagesOfASetAndOnlyThroughTheHostsSetFiles)
{
    const api::VLIFiles service = NewService();
    const api::Image loose = engine.Images().Add(u"loose", 4, 4, 1, Variant(hxptGray8));
    const api::Image member = engine.Images().Add(u"member", 4, 4, 1, Variant(hxptGray8));
    // Membership in a set is the one difference between the two images, which are otherwise made
    // alike. The sets object is created for this engine under the name "Sets".
    engine.CreateObject(u"HxImageSetLib.HxImageSets", Variant(engine.Raw()), u"Sets")
        .As<api::ImageSets>()
        .Add(u"set")
        .AddImage(member);

    Variant extensions, descriptions, flags;
    LONG count = 0;
    ASSERT_EQ(service.Raw()->GetCompatibleFileFormats(hxsvliSave, member.Raw(), &flags, &extensions,
                                                      &descriptions, &count),
              S_OK);
    // The same query that gave 0 formats for an image outside a set gives 1 here.
    EXPECT_EQ(count, 1);
    EXPECT_THAT(Texts(extensions), ElementsAre(u"*.tif"));

    // The name and the format are the ones that succeed below, so the refusal comes from the
    // image, which belongs to no set.
    EXPECT_EQ(service.Raw()->Save(loose.Raw(), Bstr(u"x.tif").Get(), Bstr(u"TIF").Get(), 0),
              HXU::ReportedCode(OwnCode(kDestinationInvalid)));
    // The image is fit to be saved and the format argument still says TIF: the extension of the
    // path is enough for a refusal.
    EXPECT_EQ(service.Raw()->Save(member.Raw(), Bstr(u"x.png").Get(), Bstr(u"TIF").Get(), 0),
              HXU::ReportedCode(OwnCode(kDestinationInvalid)));
    // The host's image-set files save the set through the set-file library.
    const hx::test::ScratchFolder folder;
    const std::u16string saved = PathText(folder / "x.tif");
    EXPECT_EQ(service.Raw()->Save(member.Raw(), Bstr(saved).Get(), Bstr(u"TIF").Get(), 0), S_OK);
    EXPECT_TRUE(std::filesystem::exists(folder / "x.tif"));
}

TEST_F(VLIFilesTest, TellsAPyramidByItsLevelsWithTheCodeOfThe64BitRelease)
{
    SKIP_WITHOUT_SAMPLES();
    const api::VLIFiles service = NewService();
    // No outcome checked here yields -5, so reading 0 after the first call shows that the service
    // wrote to the variable.
    LONG answer = -5;
    const auto ask = [&](const std::filesystem::path& path) {
        return service.Raw()->IsVeryLargeImage(Bstr(path.u16string()).Get(), &answer);
    };
    // The yes is carried by the return value alone. The output stays 0 for both answers, so a
    // caller has to look at the HRESULT.
    EXPECT_EQ(ask(hx::test::Sample("slide/small-region.svs")), kVeryLargeImage);
    EXPECT_EQ(answer, 0);
    // One Deflate directory is no pyramid, and a name without an extension is no format's.
    EXPECT_EQ(ask(hx::test::Sample("slide/pyramid.tif")), S_OK);
    EXPECT_EQ(answer, 0);
    // A name that no file stands behind here is still answered with S_OK and not with an error
    // about a missing file.
    EXPECT_EQ(ask(u"no-extension"), S_OK);
    IHxImage* image = nullptr;
    // The same file that was just answered with a plain S_OK is refused on opening, so the two
    // calls agree about it.
    EXPECT_EQ(service.Raw()->Open(Bstr(hx::test::Sample("slide/pyramid.tif").u16string()).Get(), 0,
                                  &image),
              HXU::ReportedCode(OwnCode(kOptionsUnsupported)));
    EXPECT_EQ(service.Raw()->IsVeryLargeImage(Bstr(u"x.tif").Get(), nullptr), E_POINTER);
}

TEST_F(VLIFilesTest, CallsAFileAPyramidOnlyWhereItOpensIt)
{
    const hx::test::ScratchFolder folder;
    const api::VLIFiles service = NewService();
    // Pairs the two results for one file: where the question gives the very-large code, opening
    // gives S_OK, and where it gives a plain S_OK, opening is refused.
    const struct {
        const char* name;
        test::PyramidSpec spec;
        HRESULT isVeryLarge;
        HRESULT opened;
    } kFiles[] = {
        {"lzw.tif", {.compression = COMPRESSION_LZW}, kVeryLargeImage, S_OK},
        // Levels of a compression that the stream does not read.
        {"deflate.tif",
         {.compression = COMPRESSION_ADOBE_DEFLATE},
         S_OK,
         HXU::ReportedCode(OwnCode(kOptionsUnsupported))},
        // A page of the first one's size after a smaller one makes the file a sequence.
        {"pages.tif",
         {.widths = {64, 32, 64}, .heights = {32, 16, 32}},
         S_OK,
         HXU::ReportedCode(OwnCode(kOptionsUnsupported))},
    };
    for (const auto& [name, spec, isVeryLarge, opened] : kFiles) {
        const Bstr path((folder / name).u16string());
        test::WritePyramid(folder / name, spec);
        // Set anew for each file, so that a 0 left over from the file before cannot satisfy the
        // check.
        LONG answer = -5;
        EXPECT_EQ(service.Raw()->IsVeryLargeImage(path.Get(), &answer), isVeryLarge) << name;
        EXPECT_EQ(answer, 0) << name;
        IHxImage* image = nullptr;
        EXPECT_EQ(service.Raw()->Open(path.Get(), 0, &image), opened) << name;
        // Takes over the reference that a successful call returned, and the temporary gives it up
        // at the end of the statement. The image is thus let go before the next file is written.
        api::Image::Attach(image);
    }
}

TEST_F(VLIFilesTest, SavesTheSetOfAnOpenedPyramidBandByBand)
{
    const hx::test::ScratchFolder folder;
    // 36 MB of pixels: the frame is written in bands of whole rows of its tiles.
    const test::PyramidSpec spec{.widths = {4000, 1000}, .heights = {3000, 750}};
    test::WritePyramid(folder / "pyramid.tif", spec);
    const api::VLIFiles service = NewService();
    const api::Image image = service.Open((folder / "pyramid.tif").u16string(), 0);
    // Saving needs an image that belongs to a set, as the earlier test shows, so the opened image
    // is first put into one.
    engine.CreateObject(u"HxImageSetLib.HxImageSets", Variant(engine.Raw()), u"Sets")
        .As<api::ImageSets>()
        .Add(u"slide")
        .AddImage(image);
    const std::u16string saved = PathText(folder / "saved.tif");
    ASSERT_EQ(service.Raw()->Save(image.Raw(), Bstr(saved).Get(), Bstr(u"TIF").Get(), 0), S_OK);

    // Reads the result back through the host's set files rather than through the service, so the
    // check does not rest on the code path that opened the source.
    const api::ImageSets sets = engine.CreateObject(u"HxImageSetFilesLib.HxImageSetFiles")
                                    .As<api::ImageSetFiles>()
                                    .Open(saved);
    const api::Image level0 =
        sets.Item(Variant(0)).FrameSource(hx::test::SetLocation({{hxsdChannel, 0}})).Image();
    ASSERT_EQ(level0.Width(), 4000);
    ASSERT_EQ(level0.Height(), 3000);
    // Reads at full resolution, so a band written to the wrong rows shows up as a wrong row number
    // below.
    const api::ImageData rows = level0.CreateDataAccess(level0.PixelType(), hxiiAllChannels, 0);
    // One row of interleaved RGB takes 3 * 4000 = 12000 bytes. The buffer is filled again for each
    // row, which avoids holding a second copy of the 36 MB.
    Bytes expected(3 * 4000);
    for (std::uint32_t y = 0; y < 3000; ++y) {
        for (std::uint32_t x = 0; x < 4000; ++x) {
            for (std::uint16_t s = 0; s < 3; ++s)
                expected[3 * x + s] = std::uint8_t(test::SampleAt(spec, 0, x, y, s));
        }
        const auto* row = static_cast<const std::uint8_t*>(rows.RowPointer(LONG(y), hxdaRead));
        // Compares a whole row at once and ends the test at the first row that differs, instead of
        // reporting millions of samples.
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), row)) << "row " << y;
    }
}

TEST_F(VLIFilesTest, OpensAPyramidIntoAHiddenImageOverItsFile)
{
    const hx::test::ScratchFolder folder;
    const test::PyramidSpec spec{};
    // The extension is in capitals on purpose: the listed patterns are in small letters, and the
    // file has to open all the same.
    test::WritePyramid(folder / "pyramid.TIF", spec);
    const api::Image image = NewService().Open((folder / "pyramid.TIF").u16string(), 0);
    EXPECT_EQ(image.Width(), 600);
    EXPECT_EQ(image.Height(), 400);
    EXPECT_FALSE(image.Visible());
    const auto extended = image.As<api::ImageEx>();
    // The mask asks for the four bits 0x400, 0x100, 0x40 and 0x8 together and ignores whatever
    // else is set.
    EXPECT_EQ(extended.CreationFlags() & 0x548, 0x548);
    EXPECT_EQ(extended.Flags(Variant(-3), 0x8000000), 0x8000000);
}

TEST_F(VLIFilesTest, ViewsOfAnOpenedPyramidAtARatioComeFromItsLevel)
{
    const hx::test::ScratchFolder folder;
    const test::PyramidSpec spec{.compression = COMPRESSION_LZW};
    test::WritePyramid(folder / "pyramid.tif", spec);
    const api::Image image = NewService().Open((folder / "pyramid.tif").u16string(), 0);
    // The corners are left, top, right and bottom, both ends included: 299 - 100 + 1 = 200 columns
    // and 239 - 40 + 1 = 200 rows. At ratio 2 that leaves 100 by 100 pixels.
    const LONG area[] = {100, 40, 299, 239};
    const api::ImageData view = image.As<api::ImageEx>().CreateScaledDataAccess(
        image, hxiiAllChannels, 0, Variant(SafeArray::From(area)), Variant(2.0), 0, hxvfReadOnly);
    const std::vector<double> samples = hx::test::Samples(view);
    ASSERT_EQ(samples.size(), 3u * 100 * 100);
    for (std::uint32_t y = 0; y < 100; ++y) {
        for (std::uint32_t x = 0; x < 100; ++x) {
            for (std::uint16_t s = 0; s < 3; ++s) {
                // The corner (100, 40) of the full frame is (50, 20) in level 1. The writer's
                // formula adds a term for the level, so pixels scaled down from level 0 would not
                // match.
                ASSERT_EQ(samples[3 * (100 * y + x) + s],
                          test::SampleAt(spec, 1, 50 + x, 20 + y, s))
                    << x << ", " << y;
            }
        }
    }
}

TEST_F(VLIFilesTest, ViewsAtTheScaleOfALevelHalvedWithItsOddSideRoundedUp)
{
    // Many writers halve 729 rows to 365, a scale of 1.997 across 2 both ways.
    const hx::test::ScratchFolder folder;
    const test::PyramidSpec spec{.widths = {218, 109, 55}, .heights = {729, 365, 183}};
    test::WritePyramid(folder / "pyramid.tif", spec);
    const api::Image image = NewService().Open((folder / "pyramid.tif").u16string(), 0);
    // The whole frame of 218 by 729 pixels, given by its last pixel.
    const LONG area[] = {0, 0, 217, 728};
    // Across, 218 / 109 is exactly 2; down, 729 / 365 is about 1.997. A plain 2 down would ask for
    // 364.5 rows, which is not the height of the level.
    const double scales[] = {2.0, 729.0 / 365};
    const api::ImageData view = image.As<api::ImageEx>().CreateScaledDataAccess(
        image, hxiiAllChannels, 0, Variant(SafeArray::From(area)), Variant(SafeArray::From(scales)),
        0, hxvfReadOnly);
    const std::vector<double> samples = hx::test::Samples(view);
    ASSERT_EQ(samples.size(), 3u * 109 * 365);
    for (std::uint32_t y = 0; y < 365; ++y) {
        for (std::uint32_t x = 0; x < 109; ++x) {
            for (std::uint16_t s = 0; s < 3; ++s) {
                // Exact equality holds only if the rows come straight from level 1, with no
                // resampling for the small difference between the two scales.
                ASSERT_EQ(samples[3 * (109 * y + x) + s], test::SampleAt(spec, 1, x, y, s))
                    << x << ", " << y;
            }
        }
    }
}

TEST_F(VLIFilesTest, PassesOnWhyAFileCannotBeOpened)
{
    const hx::test::ScratchFolder folder;
    // The name passes as a TIFF, so the failure has to come from the content.
    File(folder / "text.tif", File::Mode::Create).WriteAt(0, hx::test::BytesOf("no TIFF file"));
    const api::VLIFiles service = NewService();
    IHxImage* image = nullptr;
    // The test creates no picture.bmp, yet the code is the one for unsupported options and not the
    // one for a bad source: the extension is judged first.
    EXPECT_EQ(service.Raw()->Open(Bstr(u"picture.bmp").Get(), 0, &image),
              HXU::ReportedCode(OwnCode(kOptionsUnsupported)));
    EXPECT_EQ(service.Raw()->Open(Bstr((folder / "text.tif").u16string()).Get(), 0, &image),
              HXU::ReportedCode(OwnCode(kSourceInvalid)));
    EXPECT_EQ(service.Raw()->Open(Bstr(u"picture.tif").Get(), 0, nullptr), E_POINTER);
    // The refused calls must leave no pointer behind that a caller might release.
    EXPECT_EQ(image, nullptr);
}

} // namespace
} // namespace hx::vli
