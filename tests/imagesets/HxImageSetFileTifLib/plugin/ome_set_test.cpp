#include "interfaces/host/attributes.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

/// An OME element of one image whose Pixels hold `children`, in order XYZCT unless the
/// attributes give another.
std::string OmeText(std::string_view pixelsAttributes, std::string_view children)
{
    const bool ordered = pixelsAttributes.find("DimensionOrder") != std::string_view::npos;
    return fmt::format("<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME UUID=\"urn:uuid:own\">"
                       "<Image ID=\"Image:0\"><Pixels {}{}>{}</Pixels></Image></OME>",
                       ordered ? "" : "DimensionOrder=\"XYZCT\" ", pixelsAttributes, children);
}

class OmeSetTest : public TifSetTest {
protected:
    api::ImageSet Load(const std::filesystem::path& path)
    {
        const api::ImageSets sets = Open(path);
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
        return set;
    }

    static api::Image ChannelImage(const api::ImageSet& set, LONG c)
    {
        return set.FrameSource(SetLocation({{hxsdChannel, c}})).Image();
    }
};

HRESULT ReadFailure(const api::Image& image, int frame)
{
    try {
        PixelBytes(image, frame);
    } catch (const Error& error) {
        return error.Code();
    }
    return S_OK;
}

TEST_F(OmeSetTest, FailsTheViewOfAPlaneWhoseFileIsMissing)
{
    PlaneFile page{.width = 8, .height = 6, .bits = 16};
    page.description = OmeText(
        "SizeZ=\"1\" SizeC=\"2\" SizeT=\"1\" PhysicalSizeX=\"0.5\" PhysicalSizeY=\"0.25\" "
        "PhysicalSizeXUnit=\"nm\"",
        "<Channel Name=\"GFP\" Color=\"16711935\"/><Channel Name=\"RFP\" Color=\"-16776961\"/>"
        "<TiffData IFD=\"0\" FirstC=\"0\" PlaneCount=\"1\"><UUID FileName=\"a.ome.tif\">"
        "urn:uuid:own</UUID></TiffData><TiffData IFD=\"0\" FirstC=\"1\" PlaneCount=\"1\">"
        "<UUID FileName=\"b.ome.tif\">urn:uuid:other</UUID></TiffData>");
    WritePlaneFile(folder / "a.ome.tif", {page});
    const api::ImageSet set = Load(folder / "a.ome.tif");
    EXPECT_EQ(set.Name(), u"a.ome");
    ASSERT_EQ(set.ImageCount(), 2);
    EXPECT_EQ(set.Channels().Item(0).Tint(), 0x00FF00);
    EXPECT_EQ(set.Channels().Item(1).Tint(), 0x0000FF);
    const api::Image gfp = ChannelImage(set, 0);
    EXPECT_EQ(gfp.Name(), u"GFP");
    EXPECT_EQ(gfp.SpatialCalibration().Unit(), hxluNanometer);
    EXPECT_EQ(gfp.SpatialCalibration().ScaleX(), 0.5);
    EXPECT_EQ(PixelBytes(gfp, 0), StoredSamples(page, 0));
    EXPECT_EQ(ReadFailure(ChannelImage(set, 1), 0), HRESULT(0x8440CB2E));
}

TEST_F(OmeSetTest, LeavesAPlaneThatNoTiffDataNamesBlack)
{
    PlaneFile page{.width = 8, .height = 6};
    page.description = OmeText("SizeZ=\"2\" SizeC=\"1\" SizeT=\"1\"",
                               "<TiffData IFD=\"1\" FirstZ=\"1\" PlaneCount=\"1\">"
                               "<UUID FileName=\"z.ome.tif\">urn:uuid:own</UUID></TiffData>");
    WritePlaneFile(folder / "z.ome.tif", {page, page});
    const api::Image image = ChannelImage(Load(folder / "z.ome.tif"), 0);
    ASSERT_EQ(image.FrameCount(), 2);
    EXPECT_EQ(PixelBytes(image, 0), Bytes(8 * 6, 0));
    EXPECT_EQ(PixelBytes(image, 1), StoredSamples(page, 1));
}

TEST_F(OmeSetTest, GivesEachFrameThePositionOfItsOwnPlane)
{
    // Without TiffData, planes and pages both follow the dimension order, channels fastest.
    std::string planes;
    for (int z = 0; z < 3; ++z)
        for (int c = 0; c < 2; ++c)
            planes += fmt::format("<Plane TheC=\"{0}\" TheZ=\"{1}\" TheT=\"0\" PositionZ=\"{2}\" "
                                  "ExposureTime=\"{3}\"/>",
                                  c, z, 10 * z + c, 0.1 * (c + 1));
    PlaneFile page{.width = 8, .height = 6};
    std::vector<PlaneFile> pages(6, page);
    pages[0].description = OmeText("DimensionOrder=\"XYCZT\" SizeZ=\"3\" SizeC=\"2\" SizeT=\"1\"",
                                   planes + "<TiffData IFD=\"0\" PlaneCount=\"6\"/>");
    WritePlaneFile(folder / "cz.ome.tif", pages);
    const api::ImageSet set = Load(folder / "cz.ome.tif");
    ASSERT_EQ(set.ImageCount(), 2);
    const api::Image second = ChannelImage(set, 1);
    ASSERT_EQ(second.FrameCount(), 3);
    for (int z = 0; z < 3; ++z) {
        EXPECT_EQ(second.Frames({}).Item(z).Z(), 10 * z + 1);
        EXPECT_EQ(PixelBytes(second, z), StoredSamples(page, 2 * z + 1));
    }
    EXPECT_EQ(second.Attributes().Value(u"CaptureExposure", u"").As<double>(), 0.2);
}

TEST_F(OmeSetTest, ShowsTheSamplesOfAnRgbPlaneAsOneChannel)
{
    PlaneFile page{.width = 8, .height = 6, .samples = 3, .photometric = PHOTOMETRIC_RGB};
    page.description = OmeText("SizeZ=\"1\" SizeC=\"3\" SizeT=\"1\"",
                               "<Channel ID=\"Channel:0:0\" SamplesPerPixel=\"3\"/>"
                               "<TiffData IFD=\"0\" PlaneCount=\"1\"/>");
    WritePlaneFile(folder / "rgb.ome.tif", {page});
    const api::ImageSet set = Load(folder / "rgb.ome.tif");
    ASSERT_EQ(set.ImageCount(), 1);
    const api::Image image = ChannelImage(set, 0);
    EXPECT_EQ(image.FrameCount(), 1);
    EXPECT_EQ(PixelBytes(image, 0), StoredSamples(page, 0));
}

TEST_F(OmeSetTest, OffersAFileOfOneSetOfPlanesAsThatSetAlone)
{
    // Even one plane: the one set of a file is never offered as a document.
    PlaneFile page{.width = 8, .height = 6};
    page.description = OmeText("SizeZ=\"1\" SizeC=\"1\" SizeT=\"1\"", "");
    WritePlaneFile(folder / "one.ome.tif", {page});
    bool canOpen = false;
    plugin.CanOpen(PathText(folder / "one.ome.tif"), canOpen);
    EXPECT_TRUE(canOpen);
    Variant kinds, indices;
    bool has = true;
    plugin.As<api::MultipleDocumentFile>().GetDocumentInfo(PathText(folder / "one.ome.tif"), kinds,
                                                           indices, has);
    EXPECT_FALSE(has);
}

TEST_F(OmeSetTest, OpensAFileWhoseDescriptionDoesNotParseAsAPlainTiff)
{
    PlaneFile page{.width = 8, .height = 6};
    page.description = "<?xml version=\"1.0\"?><OME><Image";
    WritePlaneFile(folder / "plain.tif", {page});
    EXPECT_EQ(LoadOnlyImage(folder / "plain.tif").FrameCount(), 1);
}

} // namespace
} // namespace hx::test
