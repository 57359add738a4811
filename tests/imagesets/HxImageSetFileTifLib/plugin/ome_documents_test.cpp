/*
 * Opens OME-TIFF files whose XML describes several documents, and checks how these are listed,
 * opened and read. The tests build the XML as text, put it in the description of the first page
 * and write the pages so that the directory a plane comes from can be told by its pixels.
 * Documents are then opened by index, either as a set or as a single image. Plate acquisitions
 * come first in that index, followed by the images that no acquisition names.
 */
#include "common/values/arrays.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_positions.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

/// Nine single-plane images in the directories of one file, and a plate whose acquisitions name
/// 2, 3 and 2 of them: three documents of acquisitions and two of an image left over.
class OmeDocumentsTest : public TifSetTest {
protected:
    // Runs after the members declared below are initialised, so the page and the path can already
    // be used here.
    OmeDocumentsTest()
    {
        std::string text = "<?xml version=\"1.0\"?><OME><Instrument><Microscope "
                           "Manufacturer=\"M\" Model=\"X\" SerialNumber=\"7\"/></Instrument>";
        for (int i = 0; i < 9; ++i)
            text += fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYZCT\" "
                                "SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\" SignificantBits=\"12\">"
                                "<TiffData IFD=\"{0}\" PlaneCount=\"1\"><UUID "
                                "FileName=\"plate.ome.tif\">u</UUID></TiffData></Pixels></Image>",
                                i);
        text += "<Plate Name=\"P\"><Well>";
        // Only images 0 to 6 become samples of the well. Images 7 and 8 stay outside the plate and
        // so become documents 3 and 4.
        for (int s = 0; s < 7; ++s)
            text += fmt::format("<WellSample ID=\"WellSample:{0}\"><ImageRef ID=\"Image:{0}\"/>"
                                "</WellSample>",
                                s);
        text += "</Well>";
        // Runs on from one acquisition to the next: Run1 names samples 0 and 1, Run2 names 2 to 4
        // and Run3 names 5 and 6.
        int s = 0;
        int run = 0;
        for (const int count : {2, 3, 2}) {
            text += fmt::format("<PlateAcquisition Name=\"Run{}\">", ++run);
            for (int k = 0; k < count; ++k)
                text += fmt::format("<WellSampleRef ID=\"WellSample:{}\"/>", s++);
            text += "</PlateAcquisition>";
        }
        std::vector<PlaneFile> pages(9, page);
        // Readers look for the OME text in the first directory, so the other pages need none.
        pages[0].description = text + "</Plate></OME>";
        WritePlaneFile(path, pages);
        // The names of the sets start with the folder's name, not the file's.
        base = PathText(folder.Path().filename());
    }

    api::MultipleDocumentFile Documents() const { return plugin.As<api::MultipleDocumentFile>(); }

    // Gives the code of the error an open ends with, or S_OK when it succeeds. The opened object
    // is dropped, and exceptions of other types pass through.
    HRESULT OpenFailure(LONG index, LONG flags, bool asSet) const
    {
        try {
            api::Image image;
            api::ImageSet set;
            if (asSet)
                Documents().OpenDocumentImageSets(PathText(path), Variant(index), flags, set);
            else
                Documents().OpenDocument(PathText(path), Variant(index), flags, image);
        } catch (const Error& error) {
            return error.Code();
        }
        return S_OK;
    }

    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    std::filesystem::path path = folder / "plate.ome.tif";
    std::u16string base;
};

TEST_F(OmeDocumentsTest, ListsTheDocumentsOfAPlateByKind)
{
    Variant kinds, indices;
    bool has = false;
    Documents().GetDocumentInfo(PathText(path), kinds, indices, has);
    EXPECT_TRUE(has);
    // Kind 2 stands for the three acquisitions and kind 1 for the two single images.
    EXPECT_EQ(HXU::ToVector<LONG>(kinds), (std::vector<LONG>{2, 2, 2, 1, 1}));
    EXPECT_EQ(HXU::ToVector<LONG>(indices), (std::vector<LONG>{0, 1, 2, 3, 4}));
}

TEST_F(OmeDocumentsTest, OpensADocumentAsASetOfItsOwn)
{
    Variant kinds, indices;
    bool has = false;
    // Listing first is not a precondition: the test of a single image below opens its document
    // without it.
    Documents().GetDocumentInfo(PathText(path), kinds, indices, has);
    api::ImageSet set;
    Documents().OpenDocumentImageSets(PathText(path), Variant(LONG{1}), hxicfFramesOnDemand, set);
    EXPECT_EQ(set.Name(), base + u" - Run2");
    ASSERT_EQ(set.ImageCount(), 1);
    const api::Image image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    // The channel is at index 0, but its name counts from 1.
    EXPECT_EQ(image.Name(), base + u" - Run2 - Channel 1");
    // A document opened as a set keeps the file's bit depth.
    EXPECT_EQ(image.BitsPerChannel(), 16);
    ASSERT_EQ(image.FrameCount(), 3);
    // Document 1 is Run2, whose first sample is image 2, so frames 0 to 2 are directories 2 to 4.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(PixelBytes(image, frame), StoredSamples(page, 2 + frame)) << frame;
    // The instrument describes the first document only.
    EXPECT_EQ(set.Description(), u"");

    // There are five documents, 0 to 4. Index 5 would still be a valid image, but it is no
    // document, and 9 is past both.
    for (const LONG wrong : {-1, 5, 9})
        EXPECT_EQ(OpenFailure(wrong, hxicfFramesOnDemand, true), E_FAIL) << wrong;
}

TEST_F(OmeDocumentsTest, DescribesTheFirstDocumentByItsInstrumentOncePerRead)
{
    // The file is read once here and again by the next open. The description must hold the
    // instrument's line once, not one for each read.
    const api::ImageSets sets = Open(path);
    api::ImageSet again;
    Documents().OpenDocumentImageSets(PathText(path), Variant(LONG{0}), hxicfFramesOnDemand, again);
    EXPECT_EQ(again.Description(), u"Microscope: M X 7");
}

TEST_F(OmeDocumentsTest, OpensADocumentAsOneImageOnDemandOnly)
{
    api::Image image;
    Documents().OpenDocument(PathText(path), Variant(LONG{4}), hxicfFramesOnDemand, image);
    EXPECT_EQ(image.Name(), u"plate.ome.tif");
    // As a single image the document takes the 12 significant bits of its XML, unlike the 16 it
    // has when opened as a set.
    EXPECT_EQ(image.BitsPerChannel(), 12);
    ASSERT_EQ(image.FrameCount(), 1);
    // Document 4 is the second image left over, which is image 8 and so directory 8.
    EXPECT_EQ(PixelBytes(image, 0), StoredSamples(page, 8));
    EXPECT_TRUE(image.Visible());
    // Without the flag for frames on demand a valid document is refused as not implemented, while
    // a wrong index with the flag fails in general.
    EXPECT_EQ(OpenFailure(4, 0, false), E_NOTIMPL);
    EXPECT_EQ(OpenFailure(5, hxicfFramesOnDemand, false), E_FAIL);
    // The file of a document's planes is opened first, with or without the flag.
    std::filesystem::remove(path);
    // The same call gave E_NOTIMPL while the file existed, so the failure to open it must come
    // before the check of the flag.
    EXPECT_EQ(OpenFailure(4, 0, false), HRESULT(0x8440CB22));
}

TEST_F(OmeDocumentsTest, FindsNoDocumentInAPlainTiff)
{
    // Replaces the fixture's file with one page that has no OME text, so even index 0 names
    // nothing.
    WritePlaneFile(path, {page});
    EXPECT_EQ(OpenFailure(0, hxicfFramesOnDemand, true), E_FAIL);
}

TEST_F(OmeDocumentsTest, GivesADocumentTheLayoutOfItsOwnPlanes)
{
    // A plate of two 8 x 6 images, and a thumbnail of 4 x 2 that no acquisition names.
    std::string text = "<?xml version=\"1.0\"?><OME>";
    for (int i = 0; i < 3; ++i)
        text += fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYZCT\" "
                            "SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\"><TiffData IFD=\"{0}\" "
                            "PlaneCount=\"1\"><UUID FileName=\"thumb.ome.tif\">u</UUID>"
                            "</TiffData></Pixels></Image>",
                            i);
    text += "<Plate><Well><WellSample ID=\"S:0\"><ImageRef ID=\"Image:0\"/></WellSample>"
            "<WellSample ID=\"S:1\"><ImageRef ID=\"Image:1\"/></WellSample></Well>"
            "<PlateAcquisition><WellSampleRef ID=\"S:0\"/><WellSampleRef ID=\"S:1\"/>"
            "</PlateAcquisition></Plate></OME>";
    // Smaller than the first directory, so a layout taken from that one would give the wrong size
    // and pixels.
    const PlaneFile thumbnail{.width = 4, .height = 2, .bits = 16};
    std::vector<PlaneFile> pages{page, page, thumbnail};
    pages[0].description = text;
    const std::filesystem::path thumbed = folder / "thumb.ome.tif";
    WritePlaneFile(thumbed, pages);
    for (const bool asSet : {true, false}) {
        api::Image image;
        if (asSet) {
            api::ImageSet set;
            // The plate's one acquisition is document 0, which leaves the thumbnail, image 2, as
            // document 1.
            Documents().OpenDocumentImageSets(PathText(thumbed), Variant(LONG{1}),
                                              hxicfFramesOnDemand, set);
            image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
        } else {
            Documents().OpenDocument(PathText(thumbed), Variant(LONG{1}), hxicfFramesOnDemand,
                                     image);
        }
        EXPECT_EQ(image.Width(), 4);
        EXPECT_EQ(image.Height(), 2);
        EXPECT_EQ(PixelBytes(image, 0), StoredSamples(thumbnail, 2)) << asSet;
    }
}

TEST_F(OmeDocumentsTest, MakesEachAcquisitionOfAPlateASite)
{
    std::string text = "<?xml version=\"1.0\"?><OME><Screen Name=\"S\"/>";
    for (int i = 0; i < 4; ++i)
        text += fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYZCT\" "
                            "SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\"><TiffData IFD=\"{0}\" "
                            "PlaneCount=\"1\"><UUID FileName=\"wide.ome.tif\">u</UUID>"
                            "</TiffData></Pixels></Image>",
                            i);
    text += "<Plate Name=\"P\"><Well>";
    for (int i = 0; i < 4; ++i)
        text +=
            fmt::format("<WellSample ID=\"S:{0}\"><ImageRef ID=\"Image:{0}\"/></WellSample>", i);
    text += "</Well><PlateAcquisition Name=\"Run1\"><WellSampleRef ID=\"S:0\"/><WellSampleRef "
            "ID=\"S:1\"/></PlateAcquisition><PlateAcquisition Name=\"Run2\"><WellSampleRef "
            "ID=\"S:2\"/><WellSampleRef ID=\"S:3\"/></PlateAcquisition></Plate></OME>";
    std::vector<PlaneFile> pages(4, page);
    pages[0].description = text;
    const std::filesystem::path wide = folder / "wide.ome.tif";
    WritePlaneFile(wide, pages);
    const api::ImageSets sets = Open(wide);
    // The acquisitions name two samples each, so they join in one set for the whole plate instead
    // of a document each.
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    const api::Sites sites = set.Sites();
    ASSERT_EQ(sites.Count(), 2);
    EXPECT_EQ(sites.Item(1).Name(), u"Run2");
    // The lines go from the screen through the plate to the acquisition, and the last one ends
    // with a line break too.
    EXPECT_EQ(sites.Item(1).Description(), u"Screen: S\r\nPlate: P\r\nPlate Acquisition: Run2\r\n");
    // Counts the planes of one scan position. Two sites of two positions with one plane each make
    // the four frames below.
    EXPECT_EQ(sites.Item(1).PlaneCount(), 1);
    EXPECT_EQ(set.Length(hxsdScanPosition, {}), 2);
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    const api::Image image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
    ASSERT_EQ(image.FrameCount(), 4);
    // Frames run through the positions of a site before the next site: 0 and 1 belong to Run1, 2
    // and 3 to Run2.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_EQ(PixelBytes(image, frame), StoredSamples(page, frame)) << frame;
}

TEST_F(OmeDocumentsTest, ReadsEachAcquisitionWithoutTiffDataFromItsOwnImagesPlanes)
{
    // Images of two Z planes each, which no TiffData maps: image m's planes follow those of the
    // images before it. Acquisitions naming as many samples make one plate-wide document of two
    // sites; unlike ones a document each; an image that none names a document of its own.
    struct Case {
        // The samples each acquisition names, the index of the document to open, and the
        // directories its frames must come from, in order.
        std::vector<std::vector<int>> acquisitions;
        LONG document;
        std::vector<int> directories;
    };
    // Image m starts at directory 2m. In the first case images 0 and 1 share document 0,
    // directories 0 to 3. In the second the counts differ, so document 1 is the second acquisition
    // alone, images 1 and 2, directories 2 to 5. In the third document 1 is image 2, which no
    // acquisition names, directories 4 and 5.
    const Case cases[] = {
        {{{0}, {1}}, 0, {0, 1, 2, 3}},
        {{{0}, {1, 2}}, 1, {2, 3, 4, 5}},
        {{{0}, {1}}, 1, {4, 5}},
    };
    // Numbers the files, so that no case overwrites the file of the one before.
    int made = 0;
    for (const Case& c : cases) {
        std::string text = "<?xml version=\"1.0\"?><OME>";
        // Two Z planes and no TiffData, so only the order of the images tells where their planes
        // lie.
        for (int i = 0; i < 3; ++i)
            text += fmt::format("<Image ID=\"Image:{0}\"><Pixels DimensionOrder=\"XYZCT\" "
                                "SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\"/></Image>",
                                i);
        text += "<Plate Name=\"P\"><Well>";
        for (int i = 0; i < 3; ++i)
            text += fmt::format(
                "<WellSample ID=\"S:{0}\"><ImageRef ID=\"Image:{0}\"/></WellSample>", i);
        text += "</Well>";
        for (const std::vector<int>& samples : c.acquisitions) {
            text += "<PlateAcquisition>";
            for (const int sample : samples)
                text += fmt::format("<WellSampleRef ID=\"S:{}\"/>", sample);
            text += "</PlateAcquisition>";
        }
        // Three images of two planes fill six directories, the unnamed image's included.
        std::vector<PlaneFile> pages(6, page);
        pages[0].description = text + "</Plate></OME>";
        const std::filesystem::path plate = folder / fmt::format("untied{}.ome.tif", made++);
        WritePlaneFile(plate, pages);
        api::ImageSet set;
        Documents().OpenDocumentImageSets(PathText(plate), Variant(c.document), hxicfFramesOnDemand,
                                          set);
        const api::Image image = set.FrameSource(SetLocation({{hxsdChannel, 0}})).Image();
        // Stops before the loop when the count is wrong, since the loop indexes the expected
        // directories by the image's own frame count.
        ASSERT_EQ(image.FrameCount(), LONG(c.directories.size())) << c.document;
        for (int frame = 0; frame < image.FrameCount(); ++frame)
            EXPECT_EQ(PixelBytes(image, frame), StoredSamples(page, c.directories[frame]))
                << c.document << " " << frame;
    }
}

} // namespace
} // namespace hx::test
