// A montage of side-car tiles, probed and opened through the plug-in, against loading the same
// side-cars with the key-file reader.

#include "bench/support/ratio.h"
#include "common/key_file/ini_file.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/files/file.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/files/temporary.h"

#include <fmt/format.h>
#include <tiffio.h>

#include <vector>

namespace hx::bench {
namespace {

using Handle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

void WriteText(const std::filesystem::path& path, const std::string& text)
{
    File(path, File::Mode::Create).Write(AsBytes(text));
}

/// `count` tiles Scan_00001.tif and on of 16 x 16 grey, each with its side-car, and the montage.
TemporaryFolder Montage(int count)
{
    TemporaryFolder folder("bench");
    // All tiles share these 256 zero bytes; only their names and side-cars differ.
    const std::vector<std::uint8_t> pixels(16 * 16);
    std::string views;
    for (int i = 0; i < count; ++i) {
        // Numbers start at 1 and are padded to five digits, which still holds the last tile of the
        // largest montage, Scan_10000.
        const std::string stem = fmt::format("Scan_{:05}", i + 1);
        // The handle closes at the end of each round. TIFFClose also writes the pending directory,
        // so no TIFFWriteDirectory call is needed.
        const Handle out(TIFFOpen((folder.Path() / (stem + ".tif")).c_str(), "w"), TIFFClose);
        TIFFSetField(out.get(), TIFFTAG_IMAGEWIDTH, 16);
        TIFFSetField(out.get(), TIFFTAG_IMAGELENGTH, 16);
        TIFFSetField(out.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(out.get(), TIFFTAG_ROWSPERSTRIP, 16);
        // libtiff takes a non-const pointer, hence the cast. One strip of 16 rows is the whole
        // tile.
        TIFFWriteEncodedStrip(out.get(), 0, const_cast<std::uint8_t*>(pixels.data()), 256);
        // Tiles fill rows of 40. Tile i = 85 is in column 5, row 2, so its stage position is 1 and
        // 0.4 and its time 10:25:00. The row relies on i / 40 being an integer division before the
        // scaling.
        WriteText(folder.Path() / (stem + ".txt"),
                  fmt::format("[SemImageFile]\r\nInstructName=S-4800\r\nPixelSize=12.5\r\n"
                              "Magnification=1500\r\nAcceleratingVoltage=5000\r\n"
                              "StagePositionX={}\r\nStagePositionY={}\r\nDataSize=16x16\r\n"
                              "Date=2016/03/07\r\nTime=10:{:02}:00\r\n",
                              i % 40 * 0.2, i / 40 * 0.2, i % 60));
        // The same grid in pixels, 16 to a tile: i = 85 gives View(86)=80 32.
        views += fmt::format("View({})={} {}\r\n", i + 1, i % 40 * 16, i / 40 * 16);
    }
    // Written last, once every view line is gathered; ViewCount matches the number of those lines.
    WriteText(folder.Path() / "Scan_.ini",
              fmt::format("[TsunagiInfo::CMiObject]\r\n[TsunagiInfo::CTsunagiInfo]\r\n"
                          "szComment=Bench\r\nViewCount={}\r\ndXSize=0.2\r\ndXPitch=0.18\r\n{}",
                          count, views));
    return folder;
}

// The engine is declared first, so it exists when the constructor hands it to the plug-in and is
// destroyed after it. Probe and Read each make a new pair, which keeps state in these objects from
// carrying over between runs.
struct Plugin {
    api::Engine engine = api::Engine::Create(CLSID_HxApplication);
    api::ImageSetFile plugin = api::ImageSetFile::Create(u"HxImageSetFileTifLib.HxImageSetFileTif");

    Plugin() { plugin.SetParent(engine); }
};

void Probe(const std::filesystem::path& folder)
{
    const Plugin opened;
    bool canOpen = false;
    opened.plugin.CanOpen(PathText(folder / "Scan_00001.tif"), canOpen);
    benchmark::DoNotOptimize(canOpen);
}

// Names one tile only, then removes the last set Open delivered, so at least one is expected.
// LoadImageSet is not called.
void Read(const std::filesystem::path& folder)
{
    const Plugin opened;
    api::ImageSets sets;
    opened.plugin.Open(PathText(folder / "Scan_00001.tif"), sets);
    sets.Remove(Variant(sets.Count() - 1));
}

// The yardstick: parses each .txt side-car on its own, passing over the images and the montage's
// .ini. Fetching one value puts the parsed file to use.
void LoadSidecars(const std::filesystem::path& folder)
{
    for (const std::filesystem::path& path : ListFiles(folder, u"*.txt")) {
        HXU::CHxIniFile file;
        file.Load(path);
        benchmark::DoNotOptimize(file.GetDouble("SemImageFile", "StagePositionX", 0));
    }
}

void ProbeSideCarTileSet(benchmark::State& state)
{
    const TemporaryFolder folder = Montage(1000);
    Compare(
        state, {1.5, "CHxIniFile loading each side-car"}, [&] { Probe(folder.Path()); },
        [&] { LoadSidecars(folder.Path()); });
}
HX_BENCHMARK(ProbeSideCarTileSet);

void ReadSideCarTileSet(benchmark::State& state)
{
    const TemporaryFolder folder = Montage(1000);
    Compare(
        state, {1.5, "CHxIniFile loading each side-car"}, [&] { Read(folder.Path()); },
        [&] { LoadSidecars(folder.Path()); });
}
HX_BENCHMARK(ReadSideCarTileSet);

void ProbingTileSetsGrowsLinearly(benchmark::State& state)
{
    // Ten times the tiles of the small montage; both are written before anything is timed.
    const TemporaryFolder large = Montage(10000);
    const TemporaryFolder small = Montage(1000);
    Compare(
        state, kLinearGrowth, [&] { Probe(large.Path()); }, [&] { Probe(small.Path()); });
}
HX_BENCHMARK(ProbingTileSetsGrowsLinearly);

void ReadingTileSetsGrowsLinearly(benchmark::State& state)
{
    const TemporaryFolder large = Montage(10000);
    const TemporaryFolder small = Montage(1000);
    Compare(
        state, kLinearGrowth, [&] { Read(large.Path()); }, [&] { Read(small.Path()); });
}
HX_BENCHMARK(ReadingTileSetsGrowsLinearly);

} // namespace
} // namespace hx::bench
