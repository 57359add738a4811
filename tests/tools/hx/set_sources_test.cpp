// Every command reads what hx dump reads: a folder of images, and the planes of an image set that
// the options choose.

#include "platform/files/file.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/place_hash.h"
#include "tests/support/samples.h"
#include "tests/support/streams.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <fstream>
#include <sstream>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

using PlanePainter = std::function<double(int channel, int z, int time, int x, int y)>;

/// A LIF image of 8-bit planes: channels within a Z position, Z positions within a time point, as
/// the acquisition software writes them.
LifTestElement LifSeries(std::string name, std::string blockId, int width, int height, int channels,
                         int zs, int times, const PlanePainter& valueAt)
{
    LifTestElement element =
        LifStack(std::move(name), std::move(blockId), width, height, channels, 1);
    std::int64_t step = std::int64_t(width) * height * channels;
    if (zs > 1) {
        element.dimensions.push_back({.id = 3, .count = zs, .length = "4e-06", .bytesInc = step});
        step *= zs;
    }
    if (times > 1)
        element.dimensions.push_back(
            {.id = 4, .count = times, .length = "30", .unit = "s", .bytesInc = step});
    element.data.clear();
    for (int t = 0; t < times; ++t)
        for (int z = 0; z < zs; ++z)
            for (int c = 0; c < channels; ++c)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        element.data.push_back(std::uint8_t(valueAt(c, z, t, x, y)));
    return element;
}

struct SetSourcesTest : StreamTest {
    SetSourcesTest() : StreamTest(u"HxStreamLib.HxStream") {}

    static nlohmann::json Info(const fs::path& file)
    {
        return nlohmann::json::parse(Output({"info", file, "--json"}));
    }

    fs::path WriteLif(const std::string& name, const std::vector<LifTestElement>& elements) const
    {
        const fs::path file = folder / name;
        File(file, File::Mode::Create).Write(LifBytes({.elements = elements}));
        return file;
    }
};

TEST_F(SetSourcesTest, FocusAFolderOfJpegFramesAsTheSameFramesInATiffStack)
{
    // Colour frames as a camera leaves them, each sharp in its own band of columns. The stack is
    // made of the frames as the JPEG decoder gives them back.
    constexpr int kFrames = 3, kWidth = 120, kHeight = 64;
    fs::create_directories(folder / "frames");
    std::vector<api::Image> decoded;
    for (int f = 0; f < kFrames; ++f) {
        const api::Image frame =
            PaintImage(hxptRGB8, kWidth, kHeight, 1, [f](const SamplePlace& p) {
                return p.x / 40 == f ? PlaceTexture(p.x + 500 * p.channel, p.y) : 128.0;
            });
        decoded.push_back(Read(Write(fmt::format("frames/pcb_{:03}.jpg", f + 1), frame)));
    }
    const api::Image stack =
        PaintImage(hxptRGB8, kWidth, kHeight, kFrames, [&](const SamplePlace& p) {
            return PixelAt(decoded[std::size_t(p.frame)], p.x, p.y)[std::size_t(p.channel)];
        });
    const fs::path tiff = Write("stack.tif", stack);

    for (const fs::path& source : {folder / "frames", tiff}) {
        const std::string name = source.stem().string();
        Output({"focus", source, folder / (name + "-sharp.tif"), "--topography",
                folder / (name + "-depth.tif")});
    }
    EXPECT_TRUE(SameImage(Read(folder / "frames-sharp.tif"), Read(folder / "stack-sharp.tif")));
    EXPECT_TRUE(SameImage(Read(folder / "frames-depth.tif"), Read(folder / "stack-depth.tif")));
}

TEST_F(SetSourcesTest, AlignTheTimeSeriesOfALifSetAndADmStack)
{
    // In channel 0 of the second set, the content of time point k lies 3k pixels further right
    // and 2k higher than at the first; channel 1 drifts the other way.
    const LifTestElement still = LifSeries("still", "MemBlock_1", 16, 16, 1, 1, 1,
                                           [](int, int, int, int x, int y) { return x + y; });
    const LifTestElement drift =
        LifSeries("drift", "MemBlock_2", 128, 96, 2, 1, 4, [](int c, int, int t, int x, int y) {
            return PlaceTexture(x - (c == 0 ? 3 : -5) * t, y + 2 * t);
        });
    const fs::path lif = WriteLif("series.lif", {still, drift});
    const std::string csv =
        Output({"align", lif, folder / "aligned.tif", "--set", "1", "--no-rotation", "--no-scale"});
    const auto rows = CsvRows(csv);
    ASSERT_EQ(rows.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rows[k], (std::vector<double>{double(k), -3.0 * k, 2.0 * k, 0, 1})) << k;
    // The set's calibration goes to the result.
    const nlohmann::json aligned = Info(folder / "aligned.tif");
    EXPECT_EQ(aligned["frames"], 4);
    const nlohmann::json set = Info(lif)["sets"][1];
    ASSERT_TRUE(set["pixelSize"].is_array());
    EXPECT_EQ(std::tuple(aligned["pixelSize"], aligned["unit"]),
              std::tuple(set["pixelSize"], set["unit"]));

    // Three planes of a DM stack, placed where a table of no shifts says, keep their samples and
    // the pixel size that hyperspy reads, 0.0599829 um.
    SKIP_WITHOUT_SAMPLES();
    const fs::path shifts = folder / "shifts.csv";
    std::ofstream(shifts) << "frame,dx,dy\n0,0,0\n1,0,0\n2,0,0\n";
    Output({"align", Sample("dm/stack.dm3"), folder / "dm.tif", "--shifts", shifts});
    EXPECT_EQ(Output({"dump", folder / "dm.tif", "-"}),
              Output({"dump", Sample("dm/stack.dm3"), "-"}));
    const nlohmann::json dm = Info(folder / "dm.tif");
    EXPECT_NEAR(dm["pixelSize"][0].get<double>(), 0.05998290330171585, 1e-9);
    EXPECT_EQ(dm["unit"], "µm");
}

TEST_F(SetSourcesTest, MeasureAPlaneOfADeltaVisionSet)
{
    SKIP_WITHOUT_SAMPLES();
    // The plane, as dump gives it, in a file without calibration.
    const std::string cells = Sample("dv/cells.dv");
    const std::string samples = Output({"dump", cells, "-", "--channel", "1", "--z", "8"});
    ASSERT_EQ(samples.size(), 128u * 128u * 2u);
    const auto* plane = reinterpret_cast<const std::uint16_t*>(samples.data());
    const fs::path tiff =
        Write("plane.tif", PaintImage(hxptGray16, 128, 128, 1, [&](const SamplePlace& p) {
                  return plane[p.y * 128 + p.x];
              }));
    const std::vector<std::string> options = {"--range", "400:65535", "--measures",
                                              "mRgnArea,mRgnPixelCentroidX"};
    const auto measure = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "measure");
        arguments.insert(arguments.end(), options.begin(), options.end());
        return Hx(arguments);
    };
    const ProgramResult ofSet = measure({cells, "--channel", "1", "--z", "8"});
    const ProgramResult ofFile = measure({tiff});
    ASSERT_EQ(std::tuple(ofSet.exitCode, ofFile.exitCode), std::tuple(0, 0)) << ofSet.errors;
    EXPECT_THAT(ofSet.output,
                testing::StartsWith("region,mRgnArea [µm^2],mRgnPixelCentroidX [µm]\n"));
    const auto calibrated = CsvRows(ofSet.output), pixels = CsvRows(ofFile.output);
    ASSERT_EQ(calibrated.size(), pixels.size());
    ASSERT_GT(pixels.size(), 0u);
    // The set's pixel size, 0.13262 um.
    const double size = Info(cells)["sets"][0]["pixelSize"][0].get<double>();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_NEAR(calibrated[i][1], pixels[i][1] * size * size, 1e-9 * pixels[i][1]) << i;
        EXPECT_NEAR(calibrated[i][2], pixels[i][2] * size, 1e-9 * pixels[i][2]) << i;
    }
    // The first of the 17 planes of the channel.
    EXPECT_THAT(measure({cells, "--channel", "1"}).errors, HasSubstr("; frame 1 of 17\n"));
}

TEST_F(SetSourcesTest, MatchInAPlaneOfASet)
{
    // The pattern lies at 40, 25 in Z plane 2 of channel 1 only.
    const auto mark = [](int x, int y) { return PlaceTexture(x + 1000, y + 1000); };
    const LifTestElement planes =
        LifSeries("planes", "MemBlock_1", 128, 128, 2, 3, 1, [&](int c, int z, int, int x, int y) {
            const bool inside = c == 1 && z == 2 && x >= 40 && x < 72 && y >= 25 && y < 49;
            return inside ? mark(x - 40, y - 25) : PlaceTexture(x + 300 * c, y + 300 * z) / 4;
        });
    const fs::path lif = WriteLif("planes.lif", {planes});
    const fs::path pattern =
        Write("mark.tif", PaintImage(hxptGray8, 32, 24, 1,
                                     [&](const SamplePlace& p) { return mark(p.x, p.y); }));
    const auto rows = CsvRows(Output({"match", lif, pattern, "--channel", "1", "--z", "2"}));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector(rows[0].begin(), rows[0].begin() + 2), (std::vector<double>{40, 25}));
}

TEST_F(SetSourcesTest, RefuseASelectionThatLeavesMoreThanOneSequence)
{
    // Three Z planes at each of two time points.
    const fs::path lif = WriteLif(
        "zt.lif",
        {LifSeries("zt", "MemBlock_1", 64, 48, 1, 3, 2, [](int, int z, int t, int x, int y) {
            return PlaceTexture(x + 100 * z, y + 100 * t);
        })});
    const struct {
        std::string command;
        std::string_view choice;
        std::vector<std::string> options;
    } kRefusals[] = {
        {"focus", "choose one time point with --time", {}},
        {"align", "choose one Z plane with --z", {}},
        {"tile", "choose all but one of them with --time or --z", {"--overlap", "20"}},
    };
    for (const auto& [command, choice, options] : kRefusals) {
        const fs::path out = folder / (command + ".tif");
        std::vector<std::string> arguments = {command, lif.string(), out.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const ProgramResult refused = Hx(arguments);
        EXPECT_EQ(refused.exitCode, 1) << command;
        EXPECT_EQ(refused.errors,
                  fmt::format("hx: {}: {} takes one sequence of planes, and the selection has 2 "
                              "time points and 3 Z planes: {}. (0x80070057)\n",
                              lif.string(), command, choice));
        EXPECT_FALSE(fs::exists(out)) << command;
    }
    // One time point leaves the Z planes.
    Output({"focus", lif, folder / "sharp.tif", "--time", "1"});
    EXPECT_EQ(Info(folder / "sharp.tif")["frames"], 1);

    // Of ten time points at two stage positions, those of one position are aligned.
    SKIP_WITHOUT_SAMPLES();
    const fs::path course = Sample("ome-tiff/181003_multi_pos_time_course_1_MMStack.ome.tif");
    const ProgramResult positions = Hx({"align", course, folder / "positions.tif"});
    EXPECT_EQ(positions.exitCode, 1);
    EXPECT_THAT(positions.errors,
                HasSubstr("align takes one sequence of planes, and the selection has 10 time "
                          "points and 2 scan positions: choose one scan position with "
                          "--position."));
    Output(
        {"align", course, folder / "second.tif", "--position", "1", "--no-rotation", "--no-scale"});
    EXPECT_EQ(Info(folder / "second.tif")["frames"], 10);
}

TEST_F(SetSourcesTest, ASourceThatIsNotThereIsNamedMissingWhateverLibraryItsNameSuggests)
{
    // The set libraries of these extensions would otherwise answer for the file with a reason
    // of their own, and a selection would find no set library at all.
    const fs::path out = folder / "out.tif";
    const std::vector<std::vector<std::string>> commands = {
        {"info"}, {"dump", "-"}, {"focus", out, "--z", "0"}, {"measure"}};
    for (const char* name : {"gone.dv", "gone.dm3", "gone.lif", "gone.xml", "gone"}) {
        const fs::path missing = folder / name;
        for (std::vector<std::string> arguments : commands) {
            arguments.insert(arguments.begin() + 1, missing);
            const ProgramResult result = Hx(arguments);
            EXPECT_EQ(result.exitCode, 1) << arguments[0] << " " << name;
            EXPECT_EQ(result.errors,
                      fmt::format("hx: {0}: Cannot open \"{0}\": No such file or directory. "
                                  "(0x80070002)\n",
                                  missing.string()))
                << arguments[0];
        }
    }
    EXPECT_FALSE(fs::exists(out));
}

/// An 8-bit OME-TIFF of one page a plane, Z fastest and then the channel, its document in the
/// first page's description, as tifffile writes one.
void WriteOmeTiff(const fs::path& file, const std::vector<std::vector<std::uint8_t>>& planes,
                  int width, int height, int channels)
{
    std::string description = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME "
        "xmlns=\"http://www.openmicroscopy.org/Schemas/OME/2016-06\"><Image ID=\"Image:0\"><Pixels "
        "DimensionOrder=\"XYZCT\" ID=\"Pixels:0\" Type=\"uint8\" SizeX=\"{}\" SizeY=\"{}\" "
        "SizeZ=\"{}\" SizeC=\"{}\" SizeT=\"1\">",
        width, height, planes.size() / std::size_t(channels), channels);
    for (int c = 0; c < channels; ++c)
        description += fmt::format("<Channel ID=\"Channel:0:{}\" SamplesPerPixel=\"1\"/>", c);
    description += fmt::format("<TiffData IFD=\"0\" PlaneCount=\"{}\"/></Pixels></Image></OME>",
                               planes.size());
    TIFF* tiff = TIFFOpen(file.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    for (std::size_t i = 0; i < planes.size(); ++i) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
        if (i == 0)
            TIFFSetField(tiff, TIFFTAG_IMAGEDESCRIPTION, description.c_str());
        TIFFWriteEncodedStrip(tiff, 0, const_cast<std::uint8_t*>(planes[i].data()),
                              tmsize_t(planes[i].size()));
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

TEST_F(SetSourcesTest, TileTheFourPlanesOfAChannelOfAnOmeTiff)
{
    // Tiles of 64 x 64 from a 2 x 2 grid whose steps are 48 and 50 pixels, as Z planes, and a
    // second channel of other content, which a stream would read as four more tiles.
    std::vector<std::vector<std::uint8_t>> planes(8);
    for (int plane = 0; plane < 8; ++plane) {
        const int tile = plane % 4, offset = plane < 4 ? 0 : 1000;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                planes[plane].push_back(std::uint8_t(
                    PlaceTexture(offset + 48 * (tile % 2) + x, offset + 50 * (tile / 2) + y)));
    }
    const fs::path file = folder / "tiles.ome.tif";
    WriteOmeTiff(file, planes, 64, 64, 2);
    const std::vector<std::vector<double>> placed = {
        {0, 0, 0}, {1, 48, 0}, {2, 0, 50}, {3, 48, 50}};
    EXPECT_EQ(
        CsvRows(Output({"tile", file, folder / "mosaic.tif", "--columns", "2", "--overlap", "25"})),
        placed);
    const api::Image mosaic = Read(folder / "mosaic.tif");
    ASSERT_EQ(std::tuple(mosaic.Width(), mosaic.Height()), std::tuple(48 + 64, 50 + 64));
    EXPECT_EQ(PixelAt(mosaic, 100, 100)[0], PlaceTexture(100, 100));
}

} // namespace
} // namespace hx::test
