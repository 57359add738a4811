/*
 * Checks which file and directory hold a given frame of a given channel. The tests read Pixels
 * elements with ReadOmeImage, which collects the TiffData blocks in the document, and then let
 * BuildOmePlaneMap work out the frame counts and the map. LocateOmeTiffPlane answers from the
 * blocks with a path and a directory, while OmePlaneDirectory gives a directory by the dimension
 * order. Sizes and ImageCount must be set in the document between reading and mapping, because the
 * reader leaves them to its caller.
 */
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "tests/imagesets/HxImageSetFileTifLib/ome/ome_test_host.h"

#include <gmock/gmock.h>

namespace hx::tifset {
namespace {

using test::FileTable;
using test::Xml;

/// A document of one image read from its Pixels element and mapped.
OmeDocument MappedImage(std::string_view pixels, OmeReadState state = {}, FileTable files = {})
{
    OmeDocument document;
    // File names in the TiffData blocks are resolved against this folder, hence the expected paths
    // such as /data/a.tif.
    document.Folder = "/data";
    OmeImage image;
    const XmlDocument xml = Xml(fmt::format("<Image ID='Image:0'>{}</Image>", pixels));
    EXPECT_EQ(ReadOmeImage(state, files, xml.Root(), document, image), 0);
    // The map is built from the sizes of the document, not of the image, so they have to be copied
    // before BuildOmePlaneMap runs.
    document.SizeZ = image.SizeZ;
    document.SizeC = image.SizeC;
    document.SizeT = image.SizeT;
    document.ImageCount = 1;
    BuildOmePlaneMap(document);
    return document;
}

/// One TiffData per plane of a file with all planes, in the order given.
std::string PlanePerTiffData(const char* order, int sizeZ, int sizeC, int sizeT)
{
    std::string text = fmt::format("<Pixels DimensionOrder='{}' SizeZ='{}' SizeC='{}' SizeT='{}'>",
                                   order, sizeZ, sizeC, sizeT);
    // Two loop orders are known here, Z inside C or C inside Z, and T is outermost in both. The
    // text therefore fits its DimensionOrder only for XYZCT and XYCZT.
    const bool zFirst = order[2] == 'Z' && order[3] == 'C';
    int ifd = 0;
    for (int t = 0; t < sizeT; ++t)
        for (int outer = 0; outer < (zFirst ? sizeC : sizeZ); ++outer)
            for (int inner = 0; inner < (zFirst ? sizeZ : sizeC); ++inner) {
                // The inner loop runs fastest and the directory number rises with each step, so a
                // plane's directory is also the position of its block in the text.
                const int z = zFirst ? inner : outer;
                const int c = zFirst ? outer : inner;
                text += fmt::format("<TiffData IFD='{}' FirstZ='{}' FirstC='{}' FirstT='{}' "
                                    "PlaneCount='1'><UUID FileName='a.tif'>u</UUID></TiffData>",
                                    ifd++, z, c, t);
            }
    return text + "</Pixels>";
}

TEST(OmePlaneMap, FindsEachPlaneOfOneTiffDataPerPlane)
{
    // The directory of frame 7 of channel 1 with Z 3, C 2 and T 4, by order.
    for (const auto& [order, directory] : {std::pair{"XYZCT", 16}, std::pair{"XYCZT", 15}}) {
        const OmeDocument document = MappedImage(PlanePerTiffData(order, 3, 2, 4));
        // Frame 7 is z 1 of time point 2, as 1 + 3 * 2 = 7. With Z fastest the plane is 1 + 3 * (1
        // + 2 * 2) = 16, and with C fastest it is 1 + 2 * (1 + 3 * 2) = 15.
        const auto plane = LocateOmeTiffPlane({}, document, 7, 1);
        ASSERT_TRUE(plane) << order;
        EXPECT_EQ(plane->directory, directory) << order;
        EXPECT_EQ(plane->path, "/data/a.tif");
        // FindOmeTiffData gives the index of a block, which equals the directory here because
        // block n names directory n.
        EXPECT_EQ(FindOmeTiffData(document, 7, 1), directory);
    }
}

TEST(OmePlaneMap, PlacesPlanesOfOneBlockByTheDimensionOrder)
{
    // Frame 7 of channel 1 with Z 3, C 2 and T 4 is (z 1, c 1, t 2); the order's first letter
    // after XY runs fastest.
    FileTable files;
    // 3 * 2 * 4 = 24 directories, one for each plane of the image, so that a block with a
    // PlaneCount of 0 can cover it whole.
    files.directories["/data/a.tif"] = 24;
    // The six orders lead to six different directories (16, 19, 15, 13, 18 and 14), so mistaking
    // one order for another cannot go unnoticed.
    for (const auto& [order, directory] :
         {std::pair{"XYZCT", 1 + 3 * (1 + 2 * 2)}, std::pair{"XYZTC", 1 + 3 * (2 + 4 * 1)},
          std::pair{"XYCZT", 1 + 2 * (1 + 3 * 2)}, std::pair{"XYCTZ", 1 + 2 * (2 + 4 * 1)},
          std::pair{"XYTZC", 2 + 4 * (1 + 3 * 1)}, std::pair{"XYTCZ", 2 + 4 * (1 + 2 * 1)}}) {
        const OmeDocument document =
            MappedImage(fmt::format("<Pixels DimensionOrder='{}' SizeZ='3' SizeC='2' SizeT='4'>"
                                    "<TiffData PlaneCount='0'><UUID FileName='a.tif'/>"
                                    "</TiffData></Pixels>",
                                    order),
                        {}, files);
        const auto plane = LocateOmeTiffPlane({}, document, 7, 1);
        ASSERT_TRUE(plane) << order;
        EXPECT_EQ(plane->directory, directory) << order;
        // The directory computed from sizes and order has to agree with the one found through the
        // block, which starts at directory 0.
        EXPECT_EQ(OmePlaneDirectory(document, 7, 1), directory) << order;
    }
}

TEST(OmePlaneMap, TakesTheSchemaDefaultsOfTiffData)
{
    // An absent First index is 0, an absent IFD 0; an absent PlaneCount is 1 where IFD is given,
    // and the rest of the file's planes where neither is.
    FileTable files;
    // Only b.tif has a known count. The blocks of a.tif and c.tif must be mapped without one,
    // since they give an IFD or a PlaneCount.
    files.directories["/data/b.tif"] = 3;
    const OmeDocument document = MappedImage(
        "<Pixels DimensionOrder='XYZCT' SizeZ='3' SizeC='2' SizeT='1'>"
        "<TiffData IFD='0'><UUID FileName='a.tif'/></TiffData>"
        "<TiffData FirstZ='1' IFD='1'><UUID FileName='a.tif'/></TiffData>"
        "<TiffData FirstZ='2' IFD='2'><UUID FileName='a.tif'/></TiffData>"
        "<TiffData FirstC='1' FirstZ='1' PlaneCount='1'><UUID FileName='c.tif'/></TiffData>"
        "<TiffData FirstC='1' FirstZ='2'><UUID FileName='b.tif'/></TiffData></Pixels>",
        {}, files);
    for (const auto& [frame, channel, file, directory] : {std::tuple{0, 0, "a.tif", 0},
                                                          {1, 0, "a.tif", 1},
                                                          {2, 0, "a.tif", 2},
                                                          {1, 1, "c.tif", 0},
                                                          {2, 1, "b.tif", 0}}) {
        const auto plane = LocateOmeTiffPlane({}, document, frame, channel);
        ASSERT_TRUE(plane) << frame << " " << channel;
        EXPECT_EQ(plane->path, std::filesystem::path("/data") / file) << frame << " " << channel;
        EXPECT_EQ(plane->directory, directory) << frame << " " << channel;
    }
    // The rest of b.tif's three planes lie past the image's last; channel 1's first plane is in
    // no block.
    EXPECT_FALSE(LocateOmeTiffPlane({}, document, 0, 1));
    // 3 Z planes * 1 time point leave frames 0 to 2, so frame 3 is out of range.
    EXPECT_FALSE(LocateOmeTiffPlane({}, document, 3, 0));
}

TEST(OmePlaneMap, ADocumentWithoutTiffDataCoversItsWholeSizes)
{
    const OmeDocument document =
        MappedImage("<Pixels DimensionOrder='XYCZT' SizeC='2' SizeZ='3' SizeT='1'/>");
    EXPECT_EQ(document.FrameCount, 6);
    EXPECT_EQ(document.FramesPerChannel, 3);
    // C runs fastest: 1 + 2 * 2 = 5 here, and 0 + 2 * 1 = 2 on the next line.
    EXPECT_EQ(OmePlaneDirectory(document, 2, 1), 5);
    EXPECT_EQ(OmePlaneDirectory(document, 1, 0), 2);

    // A DimensionOrder may be absent as well; the single plane is still counted.
    const OmeDocument single = MappedImage("<Pixels SizeC='1' SizeZ='1' SizeT='1'/>");
    EXPECT_EQ(single.FrameCount, 1);
}

TEST(OmePlaneMap, OrdersThePlanesOfOneChannelByWhereZStandsBeforeT)
{
    // As tifffile writes a TZYX stack: XYCZT of one channel, its pages over Z, then T.
    for (const auto& [order, directory] :
         {std::pair{"XYCZT", 4}, std::pair{"XYZCT", 4}, std::pair{"XYZTC", 4},
          std::pair{"XYCTZ", 3}, std::pair{"XYTZC", 3}, std::pair{"XYTCZ", 3}}) {
        // With one channel the place of C has no effect. Z before T gives 1 + 3 * 1 = 4, and T
        // before Z gives 1 + 2 * 1 = 3.
        const OmeDocument document = MappedImage(
            fmt::format("<Pixels DimensionOrder='{}' SizeC='1' SizeZ='3' SizeT='2'/>", order));
        // Frame 4 is Z 1 of time point 1.
        EXPECT_EQ(OmePlaneDirectory(document, 4, 0), directory) << order;
    }
}

TEST(OmePlaneMap, MapsEveryPlaneOfABlockThatNamesItsFirstDirectory)
{
    // The blocks stand in the opposite order of their channels, so the map has to go by FirstC.
    // The first block covers all 2 * 2 planes of channel 1, in directories 10 to 13.
    const OmeDocument document =
        MappedImage("<Pixels DimensionOrder='XYZTC' SizeZ='2' SizeC='2' SizeT='2'>"
                    "<TiffData IFD='10' PlaneCount='4' FirstC='1'><UUID FileName='b.tif'/>"
                    "</TiffData><TiffData IFD='3' FirstC='0'><UUID FileName='a.tif'/></TiffData>"
                    "</Pixels>");
    for (const auto& [frame, directory] : {std::pair{0, 10}, {1, 11}, {2, 12}, {3, 13}}) {
        const auto plane = LocateOmeTiffPlane({}, document, frame, 1);
        ASSERT_TRUE(plane) << frame;
        EXPECT_EQ(plane->directory, directory);
        EXPECT_EQ(plane->path, "/data/b.tif");
    }
    EXPECT_EQ(LocateOmeTiffPlane({}, document, 0, 0)->directory, 3);
    // The block of channel 0 gives an IFD and no PlaneCount, so it holds one plane and frame 1
    // stays unmapped.
    EXPECT_FALSE(LocateOmeTiffPlane({}, document, 1, 0));
}

TEST(OmePlaneMap, FindsARenamedFileByItsUuid)
{
    // This state is passed only to LocateOmeTiffPlane, so the UUIDs are compared when a plane is
    // looked up and not when the image is read.
    OmeReadState state;
    state.FilePath = "/elsewhere/renamed.ome.tif";
    state.FileUuid = u"urn:uuid:1";
    const OmeDocument document = MappedImage(
        "<Pixels DimensionOrder='XYZCT' SizeC='2' SizeZ='1' SizeT='1'>"
        "<TiffData IFD='0' FirstC='0' PlaneCount='1'><UUID FileName='old.ome.tif'>urn:uuid:1</UUID>"
        "</TiffData><TiffData IFD='0' FirstC='1' PlaneCount='1'>"
        "<UUID FileName='second.ome.tif'>urn:uuid:2</UUID></TiffData></Pixels>");
    // The block's UUID equals that of the file being read, which outweighs the stale file name.
    // The second block has another UUID and keeps its own name in the document's folder.
    EXPECT_EQ(LocateOmeTiffPlane(state, document, 0, 0)->path, state.FilePath);
    EXPECT_EQ(LocateOmeTiffPlane(state, document, 0, 1)->path, "/data/second.ome.tif");
}

TEST(OmePlaneMap, FindsPlanesOfABlockWithoutUuidInTheFileBeingRead)
{
    // The first block has only an XML comment as its child, so it names no file and falls back to
    // FilePath.
    OmeReadState state;
    state.FilePath = "/elsewhere/cells.ome.tif";
    const OmeDocument document = MappedImage(
        "<Pixels DimensionOrder='XYZCT' SizeC='2' SizeZ='1' SizeT='1'>"
        "<TiffData IFD='1' FirstC='0' PlaneCount='1'><!-- planes here --></TiffData>"
        "<TiffData IFD='0' FirstC='1' PlaneCount='1'><UUID FileName='b.tif'>u</UUID></TiffData>"
        "<TiffData IFD='0' FirstC='1' PlaneCount='1'><UUID FileName='b.tif'>u</UUID></TiffData>"
        "</Pixels>",
        state);
    EXPECT_EQ(LocateOmeTiffPlane(state, document, 0, 0)->path, state.FilePath);
    EXPECT_EQ(LocateOmeTiffPlane(state, document, 0, 0)->directory, 1);
    EXPECT_EQ(LocateOmeTiffPlane(state, document, 0, 1)->path, "/data/b.tif");
    // The two blocks that name b.tif share one entry, and the block without a UUID adds none.
    EXPECT_EQ(document.Files.size(), 1u);
}

TEST(OmePlaneMap, NumbersScanPositionsByImage)
{
    OmeReadState state;
    FileTable files;
    // One document serves both passes of the loop, so the blocks of the second image join those of
    // the first.
    OmeDocument document;
    for (int i = 0; i < 2; ++i) {
        OmeImage image;
        const XmlDocument xml = Xml(fmt::format(
            "<Image ID='Image:{0}'><Pixels DimensionOrder='XYZCT' SizeZ='1' SizeC='1' SizeT='2'>"
            "<TiffData IFD='{1}' FirstT='0' PlaneCount='1'><UUID FileName='p.tif'/></TiffData>"
            "<TiffData IFD='{2}' FirstT='1' PlaneCount='1'><UUID FileName='p.tif'/></TiffData>"
            "</Pixels></Image>",
            i, i * 2, i * 2 + 1));
        ReadOmeImage(state, files, xml.Root(), document, image);
    }
    // One scan position has these sizes; the number of positions goes into ImageCount.
    document.SizeZ = document.SizeC = 1;
    document.SizeT = 2;
    document.ImageCount = 2;
    // A frame is image + 2 * time point. Image i holds directories 2 * i and 2 * i + 1, so frame 1
    // (image 1, time 0) is directory 2 and frame 2 (image 0, time 1) is directory 1.
    BuildOmePlaneMap(document);
    // Frames run over the scan positions first, then the time points.
    for (const auto& [frame, directory] : {std::pair{0, 0}, {1, 2}, {2, 1}, {3, 3}})
        EXPECT_EQ(LocateOmeTiffPlane({}, document, frame, 0)->directory, directory) << frame;
}

} // namespace
} // namespace hx::tifset
