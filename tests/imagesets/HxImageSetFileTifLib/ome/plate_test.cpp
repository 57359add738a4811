/*
 * Checks how the plates, wells and acquisitions of an OME text decide which images form a document
 * and what it is called. The helpers write the XML for images and plates, Read passes it through
 * ReadOmeXml, and DirectoryOf asks for the directory behind a frame. Since the helper gives image
 * n directory n, the directory shows which image a frame came from. The last test calls the plate
 * reader and the two lookups by reference directly.
 */
#include "imagesets/HxImageSetFileTifLib/ome/ome_file.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/ome/plate_readers.h"
#include "tests/imagesets/HxImageSetFileTifLib/ome/ome_test_host.h"
#include "tests/support/folders.h"

#include <fstream>

#include <gmock/gmock.h>

namespace hx::tifset {
namespace {

using test::FileTable;
using test::Xml;

/// Single-plane images Image:0 ... each in its own directory of one file.
std::string Images(int count)
{
    // The image number serves as ID and as IFD alike, which lets the tests identify an image by
    // its directory.
    std::string text;
    for (int i = 0; i < count; ++i)
        text += fmt::format("<Image ID='Image:{0}'><Pixels DimensionOrder='XYZCT' SizeZ='1' "
                            "SizeC='1' SizeT='1'><TiffData IFD='{0}' PlaneCount='1'><UUID "
                            "FileName='p.ome.tif'>u</UUID></TiffData></Pixels></Image>",
                            i);
    return text;
}

/// One well whose samples name images `first` to `first + count - 1`, and acquisitions that each
/// reference `counts[a]` of its samples in turn.
std::string Plate(std::string_view name, int first, int count, std::initializer_list<int> counts)
{
    std::string text = fmt::format("<Plate ID='Plate:{0}' Name='{0}'><Well ID='Well:{0}'>", name);
    for (int s = 0; s < count; ++s)
        text += fmt::format("<WellSample ID='WellSample:{0}:{1}'><ImageRef ID='Image:{2}'/>"
                            "</WellSample>",
                            name, s, first + s);
    text += "</Well>";
    // The sample number runs on across the acquisitions: counts of {4, 6} give samples 0 to 3 to
    // Run1 and 4 to 9 to Run2. The counts may add up to no more than the samples of the well, or a
    // reference names none of them.
    int s = 0;
    int a = 0;
    for (const int n : counts) {
        text += fmt::format("<PlateAcquisition Name='Run{}'>", ++a);
        for (int k = 0; k < n; ++k)
            text += fmt::format("<WellSampleRef ID='WellSample:{}:{}'/>", name, s++);
        text += "</PlateAcquisition>";
    }
    return text + "</Plate>";
}

// The default path lies in folder P7, from which the expected document names are formed. The file
// itself is never written, and the file table is empty, so the XML has to state its plane counts.
OmeFile Read(std::string_view elements, const std::filesystem::path& path = "/s/P7/a.ome.tif")
{
    FileTable files;
    OmeFile file;
    EXPECT_EQ(
        ReadOmeXml(path, fmt::format("<?xml version='1.0'?><OME>{}</OME>", elements), files, file),
        0);
    return file;
}

std::vector<std::u16string> Names(const OmeFile& file)
{
    std::vector<std::u16string> names;
    for (const OmeDocument& document : file.documents)
        names.push_back(document.Name);
    return names;
}

std::int32_t DirectoryOf(const OmeFile& file, std::size_t document, std::int32_t frame)
{
    const auto plane = LocateOmeTiffPlane(file.state, file.documents[document], frame, 0);
    // A plane that is not found gives -1, which equals no directory.
    return plane ? plane->directory : -1;
}

TEST(OmePlate, MakesADocumentOfEachUnlikeAcquisitionAndOfEachImageLeftOver)
{
    // Acquisitions of 4 and 6 images differ in size, so each becomes a document. Image 10 has no
    // well sample and gets a document of its own.
    const OmeFile file = Read(Images(11) + Plate("A", 0, 10, {4, 6}));
    EXPECT_THAT(Names(file), testing::ElementsAre(u"P7 - Run1", u"P7 - Run2", u"P7_Image_10"));
    EXPECT_EQ(file.documents[0].ImageCount, 4);
    EXPECT_EQ(file.documents[1].ImageCount, 6);
    EXPECT_EQ(file.documents[1].FrameCount, 6);
    EXPECT_EQ(file.documents[1].FirstImageIndex, 4);
    EXPECT_EQ(file.documents[1].WellSamples.size(), 6u);
    EXPECT_FALSE(file.documents[2].MultiFrame);
    // Frame 0 of the second document is image 4, so its frames reach directories 4 to 9.
    for (std::int32_t frame = 0; frame < 6; ++frame)
        EXPECT_EQ(DirectoryOf(file, 1, frame), 4 + frame);
    EXPECT_EQ(DirectoryOf(file, 2, 0), 10);
}

TEST(OmePlate, GivesTheSamplesOfEachPlateToTheDocumentOfItsAcquisition)
{
    // The plates hold 2 and 3 samples and so stay separate documents. Frame 0 of the second must
    // be image 2, the first of plate B, and not image 0.
    const OmeFile file = Read(Images(5) + Plate("A", 0, 2, {2}) + Plate("B", 2, 3, {3}));
    ASSERT_EQ(file.documents.size(), 2u);
    for (std::int32_t frame = 0; frame < 3; ++frame)
        EXPECT_EQ(DirectoryOf(file, 1, frame), 2 + frame);
    EXPECT_EQ(DirectoryOf(file, 0, 1), 1);
}

TEST(OmePlate, MakesOnePlateWideDocumentOfLikeAcquisitions)
{
    const OmeFile file =
        Read("<Screen ID='Screen:0' Name='Screen A'><PlateRef ID='Plate:A'/></Screen>" + Images(8) +
             Plate("A", 0, 8, {4, 4}));
    ASSERT_EQ(file.documents.size(), 1u);
    const OmeDocument& plate = file.documents[0];
    EXPECT_EQ(plate.Name, u"P7");
    EXPECT_TRUE(plate.PlateWide);
    EXPECT_EQ(plate.AcquisitionCount, 2);
    // ImageCount is that of one acquisition, while FrameCount covers both: 4 * 2 = 8.
    EXPECT_EQ(plate.ImageCount, 4);
    EXPECT_EQ(plate.FrameCount, 8);
    EXPECT_THAT(plate.AcquisitionNames, testing::ElementsAre(u"Run1", u"Run2"));
    ASSERT_EQ(plate.AcquisitionDescriptions.size(), 2u);
    // The screen is found through its PlateRef, which names the ID of the plate.
    EXPECT_EQ(plate.AcquisitionDescriptions[1].Screen, u"Screen A");
    EXPECT_EQ(plate.AcquisitionDescriptions[1].Plate, u"A");
    EXPECT_EQ(plate.AcquisitionDescriptions[1].Acquisition, u"Run2");
    // Frames run over the scan positions of a site, then the sites.
    for (std::int32_t frame = 0; frame < 8; ++frame)
        EXPECT_EQ(DirectoryOf(file, 0, frame), frame);

    // Several plates name their acquisitions by the plate, joined without a separator.
    const OmeFile two = Read(Images(4) + Plate("A", 0, 2, {2}) + Plate("B", 2, 2, {2}));
    ASSERT_EQ(two.documents.size(), 1u);
    EXPECT_THAT(two.documents[0].AcquisitionNames, testing::ElementsAre(u"ARun1", u"BRun1"));
    // No Screen element refers to these plates, so the field has no value rather than an empty
    // text.
    EXPECT_FALSE(two.documents[0].AcquisitionDescriptions[0].Screen);
    EXPECT_EQ(DirectoryOf(two, 0, 3), 3);
}

TEST(OmePlate, LeavesEveryImageItsOwnDocumentWhenNoAcquisitionNamesOne)
{
    // The samples refer to Image:7 and Image:8, which do not exist. The plate then claims no
    // image, yet the names still start with P7.
    const OmeFile file = Read(Images(2) + Plate("A", 7, 2, {2}));
    EXPECT_THAT(Names(file), testing::ElementsAre(u"P7_Image_0", u"P7_Image_1"));
}

TEST(OmePlate, NamesThePlateByItsFolderOrTheFolderAboveImage)
{
    const std::string plate = Images(1) + Plate("A", 0, 1, {1});
    // A folder called Image is passed over in favour of the one above it, and the resulting folder
    // is then the parent of the plate folder. Directly under the root there is nothing above
    // Image, so it serves as the plate itself.
    for (const auto& [path, base, folder] :
         {std::tuple{"/screens/Plate7/Image/a.ome.tif", u"Plate7", "/screens"},
          std::tuple{"/screens/Plate7/a.ome.tif", u"Plate7", "/screens/Plate7"},
          std::tuple{"/Image/a.ome.tif", u"Image", "/Image"}}) {
        const OmeFile file = Read(plate, path);
        EXPECT_EQ(file.baseName, base) << path;
        EXPECT_EQ(file.folder, folder) << path;
    }
}

TEST(OmePlate, FindsTheFilesThatAPlateNamesBesideTheFileThatNamesThem)
{
    const hx::test::ScratchFolder scratch;
    const std::filesystem::path images = scratch / "P7" / "Image";
    std::filesystem::create_directories(images);
    // The content is no TIFF, so locating the plane must not depend on reading this file.
    std::ofstream(images / "b.ome.tif") << "planes";
    std::string text = Images(1) + Plate("A", 0, 1, {1});
    // 9 is the length of the replaced name, and a single image means a single occurrence.
    text.replace(text.find("p.ome.tif"), 9, "b.ome.tif");
    const OmeFile file = Read(text, images / "a.ome.tif");
    // The document's folder lies two levels above the images, so joining it with the file name
    // alone would miss b.ome.tif.
    EXPECT_EQ(file.folder, scratch.Path());
    const auto plane = LocateOmeTiffPlane(file.state, file.documents[0], 0, 0);
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->path, images / "b.ome.tif");
}

TEST(OmePlate, FindsSamplesAndImagesByTheirHintsOrElseBySearch)
{
    const OmePlate plate =
        ReadOmePlate(Xml("<Plate name='n' rows='8'><Well><WellSample ID='S:0'/><WellSample "
                         "ID='S:1'/><WellSample ID='s:3'/><WellSample ID='S:x'/></Well>"
                         "<PlateAcquisition><WellSampleRef ID='S:3'/><WellSampleRef ID='S:1'/>"
                         "<WellSampleRef ID='Sx'/></PlateAcquisition></Plate>")
                         .Root(),
                     true);
    EXPECT_EQ(plate.Name, u"n");
    EXPECT_EQ(plate.Rows, 8);
    const OmePlateAcquisition& acquisition = plate.Acquisitions.front();
    // A hint is the number after the colon of a reference; "Sx" has none and adds nothing to the
    // list.
    EXPECT_THAT(acquisition.RefHints, testing::ElementsAre(3, 1));
    // The hint 3 names S:x, whose ID differs; the search finds s:3 in any case.
    EXPECT_EQ(FindWellSampleByRef(acquisition, plate.Wells, 0), &plate.Wells[0].Samples[2]);
    EXPECT_EQ(FindWellSampleByRef(acquisition, plate.Wells, 1), &plate.Wells[0].Samples[1]);
    EXPECT_EQ(FindWellSampleByRef(acquisition, plate.Wells, 2), nullptr);
    // With the flag false the Name stays empty although the attribute is there.
    EXPECT_EQ(ReadOmePlate(Xml("<Plate Name='n'/>").Root(), false).Name, u"");

    std::vector<OmeImage> images(6);
    // One digit is appended per ID, so this works for at most ten images.
    for (int i = 0; i < 6; ++i)
        images[i].ID = u"Image:" + std::u16string(1, char16_t(u'0' + i));
    OmeWellSample sample{.ImageIndex = 5, .ImageRefId = u"image:5"};
    EXPECT_EQ(FindImageByRef(images, sample, -1), 5);
    // The hint now points at Image:2, whose ID differs, so the search has to find image 5.
    sample.ImageIndex = 2;
    EXPECT_EQ(FindImageByRef(images, sample, -1), 5);
    EXPECT_EQ(FindImageByRef(images, sample, 2), 5);
    sample.ImageRefId = u"Image:9";
    // A hint that is in range does not help when no image has the ID: the result is -1.
    EXPECT_EQ(FindImageByRef(images, sample, -1), -1);
}

} // namespace
} // namespace hx::tifset
