// OME-TIFF sets: reading the description, and reading planes that one TiffData each names,
// against a bare parse of the same text and libtiff seeking the same pages by offset.

#include "bench/imagesets/HxImageSetFileTifLib/grey_pages.h"
#include "bench/imagesets/set_loading.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "imagesets/HxImageSetFileTifLib/ome/ome_file.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_frames.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>
#include <numeric>
#include <pugixml.hpp>
#include <tiffio.h>

namespace hx::bench {
namespace {

constexpr unsigned kShuffleSeed = 21;
constexpr std::uint32_t kSide = 256;
constexpr std::size_t kPlaneBytes = 2 * kSide * kSide;
/// The planes of a large file, 512 KB each.
constexpr std::uint32_t kLargeSide = 512;
constexpr std::size_t kLargePlaneBytes = 2 * kLargeSide * kLargeSide;
constexpr char16_t kPlugin[] = u"HxImageSetFileTifLib.HxImageSetFileTif";
constexpr char kUuid[] = "urn:uuid:bebd2be7-8253-4b90-be93-4df567ffe1be";

/// An OME description of one channel of `planes` Z planes, each with a TiffData that names its
/// file by UUID and a Plane, as the writers of multi-channel files lay them out.
std::string PlaneDescription(int planes, std::string_view fileName, std::uint32_t side = kSide)
{
    std::string text = fmt::format(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy.org/"
        "Schemas/OME/2016-06\" UUID=\"{}\"><Image ID=\"Image:0\" Name=\"{}\"><Pixels "
        "BigEndian=\"false\" DimensionOrder=\"XYZCT\" ID=\"Pixels:0\" SizeC=\"1\" SizeT=\"1\" "
        "SizeX=\"{}\" SizeY=\"{}\" SizeZ=\"{}\" Type=\"uint16\"><Channel ID=\"Channel:0:0\" "
        "SamplesPerPixel=\"1\"><LightPath/></Channel>",
        kUuid, fileName, side, side, planes);
    for (int z = 0; z < planes; ++z)
        text += fmt::format("<TiffData FirstC=\"0\" FirstT=\"0\" FirstZ=\"{0}\" IFD=\"{0}\" "
                            "PlaneCount=\"1\"><UUID FileName=\"{1}\">{2}</UUID></TiffData>",
                            z, fileName, kUuid);
    for (int z = 0; z < planes; ++z)
        text += fmt::format("<Plane DeltaT=\"0.0\" ExposureTime=\"0.05\" PositionZ=\"{}\" "
                            "TheC=\"0\" TheT=\"0\" TheZ=\"{}\"/>",
                            z * 0.5, z);
    return text + "</Pixels></Image></OME>";
}

/// A file of 16-bit square pages, one strip each, whose first page describes them.
class OmePageFile {
public:
    explicit OmePageFile(int planes, std::uint32_t side = kSide) : file_("bench", ".ome.tif")
    {
        WriteGreyPages(file_.Path(), {.pages = planes,
                                      .side = side,
                                      .rowsPerStrip = side,
                                      .description = PlaneDescription(
                                          planes, file_.Path().filename().string(), side)});
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    TemporaryFile file_;
};

/// A file whose description places its planes in two other files of 16-bit square pages, the
/// nth page of each in turn, as a writer that took two channels in turns might.
class OmeFilesInTurn {
public:
    explicit OmeFilesInTurn(int planes) : folder_("bench")
    {
        std::string text = fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy."
            "org/Schemas/OME/2016-06\" UUID=\"{}\"><Image ID=\"Image:0\"><Pixels "
            "DimensionOrder=\"XYZCT\" ID=\"Pixels:0\" SizeC=\"1\" SizeT=\"1\" SizeX=\"{}\" "
            "SizeY=\"{}\" SizeZ=\"{}\" Type=\"uint16\"><Channel ID=\"Channel:0:0\" "
            "SamplesPerPixel=\"1\"/>",
            kUuid, kSide, kSide, planes);
        for (int z = 0; z < planes; ++z)
            text += fmt::format("<TiffData FirstZ=\"{}\" IFD=\"{}\" PlaneCount=\"1\"><UUID "
                                "FileName=\"{}.tif\">urn:uuid:{}</UUID></TiffData>",
                                z, z / 2, z % 2 == 0 ? "even" : "odd", z % 2 + 2);
        for (const char* name : {"even", "odd"})
            WriteGreyPages(folder_.Path() / fmt::format("{}.tif", name),
                           {.pages = planes / 2, .side = kSide, .rowsPerStrip = kSide});
        WriteGreyPages(Path(), {.pages = 1,
                                .side = kSide,
                                .rowsPerStrip = kSide,
                                .description = text + "</Pixels></Image></OME>"});
    }

    std::filesystem::path Path() const { return folder_.Path() / "planes.ome.tif"; }

private:
    TemporaryFolder folder_;
};

/// The set of a file, loaded on demand, and the image of its one channel.
struct LoadedOmeSet {
    LoadedOmeSet(const api::Engine& engine, const std::filesystem::path& path)
        : loaded(engine, kPlugin, path, kHiddenOnDemand), image(loaded.ChannelImage(0))
    {
    }

    LoadedSet loaded;
    api::Image image;
};

/// Opens the set through the host and views every plane of its one channel in the order given.
void ReadOmeFrames(const std::filesystem::path& file, const std::vector<int>& order)
{
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    LoadedOmeSet set(engine, file);
    for (const int each : order) {
        const api::ImageData view = set.image.CreateDataAccess(Variant::Missing(), -1, each);
        benchmark::DoNotOptimize(view.RowPointer(0, hxdaRead));
    }
    set.loaded.Remove();
}

void ReadOmePlanesInRandomOrder(benchmark::State& state)
{
    const OmePageFile file(2000);
    const std::vector<int> order = ShuffledFrames(2000, kShuffleSeed);
    Compare(
        state, {2, "libtiff seeking each page by offset"},
        [&] { ReadOmeFrames(file.Path(), order); },
        [&] { ReadPagesWithLibtiff(file.Path(), order, kPlaneBytes); });
}
HX_BENCHMARK(ReadOmePlanesInRandomOrder);

void ReadingOmePlanesGrowsLinearly(benchmark::State& state)
{
    const OmePageFile large(2000);
    const OmePageFile small(200);
    const std::vector<int> largeOrder = ShuffledFrames(2000, kShuffleSeed);
    const std::vector<int> smallOrder = ShuffledFrames(200, kShuffleSeed);
    Compare(
        state, kLinearGrowth, [&] { ReadOmeFrames(large.Path(), largeOrder); },
        [&] { ReadOmeFrames(small.Path(), smallOrder); });
}
HX_BENCHMARK(ReadingOmePlanesGrowsLinearly);

void ReadOmePlanesTakingTurnsBetweenFiles(benchmark::State& state)
{
    const OmeFilesInTurn turns(2000);
    const OmePageFile one(2000);
    std::vector<int> order(2000);
    std::iota(order.begin(), order.end(), 0);
    Compare(
        state, {1.5, "the planes of one file"}, [&] { ReadOmeFrames(turns.Path(), order); },
        [&] { ReadOmeFrames(one.Path(), order); });
}
HX_BENCHMARK(ReadOmePlanesTakingTurnsBetweenFiles);

/// An OME file of `channels` channels of one small page each, each channel with a TiffData that
/// names its file by UUID, as the writers of multi-channel files lay them out.
class OmeChannelFile {
public:
    explicit OmeChannelFile(int channels) : file_("bench", ".ome.tif")
    {
        const std::string name = file_.Path().filename().string();
        std::string text = fmt::format(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><OME xmlns=\"http://www.openmicroscopy."
            "org/Schemas/OME/2016-06\" UUID=\"{}\"><Image ID=\"Image:0\" Name=\"{}\"><Pixels "
            "DimensionOrder=\"XYZCT\" ID=\"Pixels:0\" SizeC=\"{}\" SizeT=\"1\" SizeX=\"16\" "
            "SizeY=\"16\" SizeZ=\"1\" Type=\"uint16\">",
            kUuid, name, channels);
        for (int c = 0; c < channels; ++c)
            text += fmt::format("<Channel ID=\"Channel:0:{}\" Name=\"Dye {}\" "
                                "SamplesPerPixel=\"1\"/>",
                                c, c);
        for (int c = 0; c < channels; ++c)
            text += fmt::format("<TiffData FirstC=\"{0}\" IFD=\"{0}\" PlaneCount=\"1\"><UUID "
                                "FileName=\"{1}\">{2}</UUID></TiffData>",
                                c, name, kUuid);
        WriteGreyPages(file_.Path(), {.pages = channels,
                                      .side = 16,
                                      .rowsPerStrip = 16,
                                      .description = text + "</Pixels></Image></OME>"});
    }

    const std::filesystem::path& Path() const { return file_.Path(); }

private:
    TemporaryFile file_;
};

/// Opens and loads the set as the host does, making an image over its frames for each channel.
void OpenAndLoadOme(const std::filesystem::path& path)
{
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    LoadedSet(engine, kPlugin, path, kHiddenOnDemand).Remove();
}

void OpeningAnOmeSetGrowsLinearlyInItsChannels(benchmark::State& state)
{
    const OmeChannelFile large(2000);
    const OmeChannelFile small(200);
    Compare(
        state, kLinearGrowth, [&] { OpenAndLoadOme(large.Path()); },
        [&] { OpenAndLoadOme(small.Path()); });
}
HX_BENCHMARK(OpeningAnOmeSetGrowsLinearlyInItsChannels);

/// 1,024 planes of 512 x 512 in 16 bits: the set and its image are described and made without a
/// pixel, and a view of one plane reads that plane alone.
void OpenLargeOmeSetWithoutItsPixels(benchmark::State& state)
{
    const OmePageFile file(1024, kLargeSide);
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    const auto openAndLoad = [&] { const LoadedOmeSet set(engine, file.Path()); };
    // The plug-in's libraries load with the first set.
    openAndLoad();
    MeasurePeakMemory(state, 16e6, openAndLoad);
}
HX_BENCHMARK(OpenLargeOmeSetWithoutItsPixels);

void ReadOnePlaneOfALargeOmeSet(benchmark::State& state)
{
    const OmePageFile file(1024, kLargeSide);
    const api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    const LoadedOmeSet loaded(engine, file.Path());
    int frame = 0;
    // Beside the plane, a view has bookkeeping of its own, some pages at most.
    MeasurePeakMemory(state, kLargePlaneBytes + (128 << 10), [&] {
        const api::ImageData view = loaded.image.CreateDataAccess(Variant::Missing(), -1, ++frame);
        benchmark::DoNotOptimize(view.RowPointer(0, hxdaRead));
    });
}
HX_BENCHMARK(ReadOnePlaneOfALargeOmeSet);

void ReadDescription(const std::string& text)
{
    tifset::OmeFileAccess files;
    tifset::OmeFile file;
    benchmark::DoNotOptimize(ReadOmeXml("/data/multi-channel.ome.tif", text, files, file));
}

void ReadOmeXmlOfTwentyThousandPlanes(benchmark::State& state)
{
    const std::string text = PlaneDescription(20000, "multi-channel.ome.tif");
    Compare(
        state, {3, "pugixml parsing the same text"}, [&] { ReadDescription(text); },
        [&] {
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size()));
        });
}
HX_BENCHMARK(ReadOmeXmlOfTwentyThousandPlanes);

void ReadingOmeXmlGrowsLinearly(benchmark::State& state)
{
    const std::string large = PlaneDescription(20000, "multi-channel.ome.tif");
    const std::string small = PlaneDescription(2000, "multi-channel.ome.tif");
    Compare(
        state, kLinearGrowth, [&] { ReadDescription(large); }, [&] { ReadDescription(small); });
}
HX_BENCHMARK(ReadingOmeXmlGrowsLinearly);

} // namespace
} // namespace hx::bench
