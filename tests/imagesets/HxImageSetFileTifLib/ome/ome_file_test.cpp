/*
 * Checks how ReadOmeXml turns the description text of a TIFF file into an OmeFile: which texts it
 * accepts, how it counts frames, how it words the experiment and the experimenter, and how it
 * follows a reference to a metadata file. The tests hand it a path, a text and a FileTable that
 * answers for other TIFF files, then look at what was filled in. Status 0 means the text was read,
 * 1 that it gave no usable OME element, and kCorruptSetHeader that the sizes overflow.
 */
#include "imagesets/HxImageSetFileTifLib/ome/image_readers.h"
#include "imagesets/HxImageSetFileTifLib/ome/ome_file.h"
#include "imagesets/common/messages.h"
#include "tests/imagesets/HxImageSetFileTifLib/ome/ome_test_host.h"
#include "tests/support/folders.h"

#include <gmock/gmock.h>

#include <fstream>

namespace hx::tifset {
namespace {

using test::FileTable;

// 5 Z planes * 3 time points give 15 frames per channel, and 2 channels make 30. Expectations
// further down rest on these sizes.
constexpr std::string_view kImage =
    "<Image ID='Image:0' Name='cells'><Pixels DimensionOrder='XYZCT' SizeZ='5' SizeC='2' "
    "SizeT='3'/></Image>";

TEST(OmeXml, TakesOnlyTextThatParsesAsAnOmeElementForOmeXml)
{
    struct Case {
        std::string description;
        HRESULT status;
        std::size_t documents;
    };
    // Text may stand before the XML declaration and the root element may be in lower case, but the
    // declaration itself may not be in upper case. An empty OME element is read with status 0 and
    // makes no document, while two equal images share one.
    const Case kCases[] = {
        {"<?x", 1, 0},
        {"no xml at all", 1, 0},
        {"<?XML version='1.0'?><OME/>", 1, 0},
        {"<?xml version='1.0'?><OME><Image", 1, 0},
        {"<?xml version='1.0'?><Other/>", 1, 0},
        {"<?xml version='1.0'?><OME/>", 0, 0},
        {fmt::format("text first <?xml version='1.0'?><!-- note --><ome>{}</ome>", kImage), 0, 1},
        {fmt::format("<?xml version='1.0'?><OME>{0}{0}</OME>", kImage), 0, 1},
        // More frames than any count holds.
        {"<?xml version='1.0'?><OME><Image><Pixels DimensionOrder='XYZCT' SizeZ='100000' "
         "SizeC='100000' SizeT='2147483647'/></Image></OME>",
         imagesets::kCorruptSetHeader, 1},
    };
    for (const Case& c : kCases) {
        FileTable files;
        OmeFile file;
        // The last row fails with an error and still leaves one document behind, so a caller has
        // to go by the status and not by the presence of documents.
        EXPECT_EQ(ReadOmeXml("/data/cells.ome.tif", c.description, files, file), c.status)
            << c.description;
        EXPECT_EQ(file.documents.size(), c.documents) << c.description;
        // The flag follows the documents and not the status: it stays false for the bare OME
        // element that was read with 0.
        EXPECT_EQ(file.found, c.documents > 0) << c.description;
    }
}

TEST(OmeXml, MakesOneDocumentOfAPlainFileNamedAfterIt)
{
    FileTable files;
    OmeFile file;
    ASSERT_EQ(ReadOmeXml("/data/cells.ome.tif",
                         fmt::format("<?xml version='1.0'?><OME>{}</OME>", kImage), files, file),
              0);
    ASSERT_EQ(file.documents.size(), 1u);
    const OmeDocument& document = file.documents[0];
    // Just the last extension is dropped, so cells.ome.tif keeps its ".ome".
    EXPECT_EQ(document.Name, u"cells.ome");
    // A single image gives an ImageCount of 0, whereas the four images below give 4.
    EXPECT_EQ(document.ImageCount, 0);
    EXPECT_TRUE(document.MultiFrame);
    EXPECT_EQ(document.FramesPerChannel, 15);
    EXPECT_EQ(document.FrameCount, 30);
    EXPECT_EQ(document.Images.size(), 1u);

    OmeFile four;
    ReadOmeXml("/data/a.tif",
               fmt::format("<?xml version='1.0'?><OME>{0}{0}{0}{0}</OME>",
                           "<Image><Pixels DimensionOrder='XYZCT' SizeZ='1' SizeC='3' SizeT='2'/>"
                           "</Image>"),
               files, four);
    EXPECT_EQ(four.baseName, u"a.tif");
    ASSERT_EQ(four.documents.size(), 1u);
    EXPECT_EQ(four.documents[0].ImageCount, 4);
    // 4 images * 1 Z plane * 2 time points = 8 frames per channel, and 3 channels make 24.
    EXPECT_EQ(four.documents[0].FramesPerChannel, 8);
    EXPECT_EQ(four.documents[0].FrameCount, 24);
}

TEST(OmeXml, ReadsTheExperimentAndTheExperimenterItNames)
{
    struct Case {
        const char* elements;
        const char16_t* description;
        const char16_t* experimenter;
    };
    // Row one matches the reference to an ID in other letter case, and the absent middle name
    // leaves two spaces. Row two has an e-mail address but no name, which gives no text. Row three
    // references an unknown ID and still gets the one experimenter listed.
    const Case kCases[] = {
        {"<Experiment ID='Experiment:1'><Description>Run A</Description>"
         "<ExperimenterRef>Experimenter:2</ExperimenterRef></Experiment>"
         "<Experimenter ID='Experimenter:1'><FirstName>Ann</FirstName></Experimenter>"
         "<Experimenter ID='experimenter:2'><firstname>Bo</firstname><LASTNAME>Li</LASTNAME>"
         "<Email>bo@lab</Email></Experimenter>",
         u"Run A\r\nExperiment:1", u"Bo  Li (bo@lab)"},
        {"<Experiment ID='E1'/><Experiment ID='E2'/><Experimenter><Email>x@y</Email>"
         "</Experimenter>",
         u"E1\r\nE2", u""},
        {"<Experiment><ExperimenterRef ID='X'/></Experiment><Experimenter ID='A'>"
         "<FirstName>Cy</FirstName><MiddleName>D</MiddleName><LastName>E</LastName>"
         "</Experimenter>",
         u"", u"Cy D E"},
    };
    for (const Case& c : kCases) {
        FileTable files;
        OmeFile file;
        ReadOmeXml("/data/a.ome.tif",
                   fmt::format("<?xml version='1.0'?><OME>{}{}</OME>", c.elements, kImage), files,
                   file);
        EXPECT_EQ(file.state.ExperimentDescription, c.description) << c.elements;
        EXPECT_EQ(OmeExperimenterText(file.state), c.experimenter) << c.elements;
    }
}

TEST(OmeXml, ReadsTheDescriptionOfACompanionFile)
{
    const hx::test::ScratchFolder folder;
    const std::string companion =
        fmt::format("\xEF\xBB\xBF<?xml version='1.0'?><OME>{}</OME>", kImage);
    {
        // Each temporary stream closes at the end of its statement, so both files are complete on
        // disk before the reader opens them.
        std::ofstream(folder / "set.companion.ome", std::ios::binary) << companion;
        std::ofstream(folder / "set.tif", std::ios::binary) << "a TIFF file";
    }
    const std::string pointer = "<?xml version='1.0'?><OME><BinaryOnly MetadataFile='{}' "
                                "UUID='u'/></OME>";
    // The upper-case name has to find the lower-case file, and a name that finds nothing gives
    // status 1 without documents.
    for (const auto& [name, documents] :
         {std::pair{"set.companion.ome", 1u}, std::pair{"SET.COMPANION.OME", 1u},
          std::pair{"set.tif", 1u}, std::pair{"gone.ome", 0u}}) {
        FileTable files;
        // The bytes of set.tif on disk are no TIFF, so its description can come only from this
        // table. Dropping 3 bytes removes the byte order mark, which stays in the companion file
        // and must be skipped there.
        files.descriptions[folder / "set.tif"] = companion.substr(3);
        OmeFile file;
        const HRESULT status = ReadOmeXml(folder / "z1.ome.tif",
                                          fmt::format(fmt::runtime(pointer), name), files, file);
        EXPECT_EQ(status, documents ? 0 : 1) << name;
        EXPECT_EQ(file.documents.size(), documents) << name;
    }
}

} // namespace
} // namespace hx::tifset
