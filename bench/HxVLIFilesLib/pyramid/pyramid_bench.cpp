/*
 * Times region reads from pyramidal TIFF files through the stream's storage against plain loops
 * over libtiff or OpenJPEG, for tiles of several codecs and for strips. RandomRegions gives
 * positions in a level's own pixels: StreamReader scales them up to level 0, the peers use them as
 * they are. Both sides of a comparison take the same regions in the same order, from files opened
 * before the timing. The later benchmarks look at growth with the region's size, at the cost of
 * opening, and at peak memory.
 */
#include "bench/HxVLIFilesLib/support/shared_tile_pyramid.h"
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "common/tiff/decode_buffer.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/HxVLIFilesLib/vli_files.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/image_storage.h"
#include "platform/automation/safe_array.h"
#include "platform/files/temporary.h"

#include <openjpeg.h>
#include <tiffio.h>

#include <cstring>
#include <random>

namespace hx::bench {
namespace {

using TiffHandle = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

constexpr std::uint32_t kSide = 16384;
constexpr std::uint32_t kTile = 256;
// Two tiles wide. A region off the tile grid can touch three tiles each way, so 9 instead of 4.
constexpr LONG kRegion = 512;
constexpr int kRegionCount = 1000;

/// A region of a level, in the level's pixels.
struct LevelRegion {
    int level;
    LONG left;
    LONG top;
};

// Takes the levels in turn, so {0, 2} gives 0, 2, 0, 2 and so on. The fixed seed repeats the same
// regions in each run. A level must be larger than kRegion, because the difference is used as a
// divisor.
std::vector<LevelRegion> RandomRegions(const std::vector<std::uint32_t>& sides,
                                       std::vector<int> levels, int count, bool aligned)
{
    std::minstd_rand random(7);
    std::vector<LevelRegion> regions;
    for (int i = 0; i < count; ++i) {
        const int level = levels[i % levels.size()];
        // On a side of 4096 the room is 3584, so `left` is at most 3583 and the region ends inside
        // the level.
        const LONG room = LONG(sides[level]) - kRegion;
        LONG left = LONG(random() % room), top = LONG(random() % room);
        // Rounds down to the tile grid, 1000 to 768 for example, so that the region covers exactly
        // 2 x 2 tiles.
        if (aligned) {
            left -= left % kTile;
            top -= top % kTile;
        }
        regions.push_back({level, left, top});
    }
    return regions;
}

/// The pyramidal TIFF stream, read as the host reads it: through its storage.
class StreamReader {
public:
    explicit StreamReader(const std::filesystem::path& path)
        : stream_(api::Stream::Create(u"HxVLIFilesLib.HxStreamVLITIF"))
    {
        stream_.Open(Variant(path.u16string()));
        // The storage is another interface of the stream, so the file is opened on the stream
        // first and then on the storage.
        storage_ = stream_.As<api::ImageStorage>();
        storage_.Open();
    }

    void Read(const LevelRegion& region, std::uint8_t* target, LONG size = kRegion) const
    {
        // Each level halves the one before, so a pixel of level 2 spans 4 of level 0. A region of
        // 512 at left = 100 there runs from 400 to (100 + 512) * 4 - 1 = 2447, the last pixel
        // included, and is asked for at one pixel in 4.
        const LONG scale = 1 << region.level;
        storage_.ReadRegion(target, 0, 1, region.left * scale, region.top * scale,
                            (region.left + size) * scale - 1, (region.top + size) * scale - 1,
                            scale, scale);
    }

private:
    api::Stream stream_;
    api::ImageStorage storage_;
};

/// What a reader of its own would do with libtiff: read each tile that a region touches and copy
/// its rows. Its tile lies where ours does, off vector alignment: where a heap block begins decides
/// whether the JPEG decoder writes it through the cache, and so a sixth of the time, which would
/// otherwise weigh the figure toward whichever side the allocator placed better.
class BareTileReader {
public:
    // The "m" keeps libtiff from mapping the file into memory, so it reads through file calls.
    explicit BareTileReader(const std::filesystem::path& path)
        : tiff_(TIFFOpen(path.c_str(), "rm"), TIFFClose)
    {
        tile_.resize(kTile * kTile * 3);
        // TIFFSetDirectory fails past the last directory and ends the loop. The index in offsets_
        // is then the level, which relies on the levels being stored in order as top-level
        // directories.
        for (tdir_t directory = 0; TIFFSetDirectory(tiff_.get(), directory); ++directory)
            offsets_.push_back(TIFFCurrentDirOffset(tiff_.get()));
    }

    void Read(const LevelRegion& region, std::uint8_t* target, LONG size = kRegion)
    {
        // Jumps straight to the level by its offset instead of walking the chain of directories.
        TIFFSetSubDirectory(tiff_.get(), offsets_[region.level]);
        std::uint16_t compression = 0;
        TIFFGetField(tiff_.get(), TIFFTAG_COMPRESSION, &compression);
        // Has libtiff hand out RGB, 3 bytes a pixel, as tile_ is sized for. The setting belongs to
        // the current directory's decoder, so it is repeated after each jump.
        if (compression == COMPRESSION_JPEG)
            TIFFSetField(tiff_.get(), TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        const std::size_t rowBytes = 3 * std::size_t(size);
        const LONG right = region.left + size, bottom = region.top + size;
        // Starts at the tile that holds the region's top: 700 goes down to 512, and a bottom of
        // 1212 then takes the tiles at 512, 768 and 1024.
        for (LONG tileTop = region.top / kTile * kTile; tileTop < bottom; tileTop += kTile) {
            for (LONG tileLeft = region.left / kTile * kTile; tileLeft < right; tileLeft += kTile) {
                TIFFReadTile(tiff_.get(), tile_.data(), tileLeft, tileTop, 0, 0);
                // The part that tile and region share. With left = 700 and a tile at 512, x0 is
                // 700 and x1 is 768, so 68 pixels are copied from column 188 of the tile to column
                // 0 of the target.
                const LONG x0 = std::max(region.left, tileLeft), y0 = std::max(region.top, tileTop);
                const LONG x1 = std::min(right, tileLeft + LONG(kTile));
                const LONG y1 = std::min(bottom, tileTop + LONG(kTile));
                for (LONG y = y0; y < y1; ++y)
                    std::memcpy(target + (y - region.top) * rowBytes + 3 * (x0 - region.left),
                                tile_.data() + 3 * ((y - tileTop) * kTile + (x0 - tileLeft)),
                                3 * std::size_t(x1 - x0));
            }
        }
    }

private:
    TiffHandle tiff_;
    std::vector<std::uint64_t> offsets_;
    tiff::DecodeBuffer tile_;
};

// The index is the level. The sides must halve from one to the next, since StreamReader scales by
// powers of two.
const std::vector<std::uint32_t> kLevels{kSide, kSide / 2, kSide / 4};

void CompareTileRegions(benchmark::State& state, TileCodec codec)
{
    const TemporaryFile file("pyramid", ".tif");
    WriteSharedTilePyramid(file.Path(), {.sides = kLevels, .codec = codec});
    // Half of the regions are from the full level and half from the one at a quarter of its side.
    const std::vector<LevelRegion> regions = RandomRegions(kLevels, {0, 2}, kRegionCount, false);
    const StreamReader ours(file.Path());
    BareTileReader peer(file.Path());
    // 3 * 512 * 512 = 786,432 bytes, used again for each region by both sides.
    const Memory target = FreshMemory(3 * kRegion * kRegion);
    Compare(
        state, {1.1, "a TIFFReadTile loop"},
        [&] {
            for (const LevelRegion& region : regions)
                ours.Read(region, target.get());
        },
        [&] {
            for (const LevelRegion& region : regions)
                peer.Read(region, target.get());
        });
}

void ReadRegionsOfJpegTiles(benchmark::State& state)
{
    CompareTileRegions(state, TileCodec::Jpeg);
}
HX_BENCHMARK(ReadRegionsOfJpegTiles);

void ReadRegionsOfLzwTiles(benchmark::State& state)
{
    CompareTileRegions(state, TileCodec::Lzw);
}
HX_BENCHMARK(ReadRegionsOfLzwTiles);

void ReadRegionsOfUncompressedTiles(benchmark::State& state)
{
    CompareTileRegions(state, TileCodec::None);
}
HX_BENCHMARK(ReadRegionsOfUncompressedTiles);

/// A bare decode of each raw tile that a region touches, as OpenJPEG's own tools do it.
class BareJpeg2000Reader {
public:
    explicit BareJpeg2000Reader(const std::filesystem::path& path)
        : tiff_(TIFFOpen(path.c_str(), "rm"), TIFFClose)
    {
    }

    // Takes only regions on the tile grid: the loops start at the region's corner without rounding
    // down, and so decode 4 tiles. The pixels are not copied anywhere.
    void Read(const LevelRegion& region)
    {
        for (LONG top = region.top; top < region.top + kRegion; top += kTile) {
            for (LONG left = region.left; left < region.left + kRegion; left += kTile)
                Decode(TIFFComputeTile(tiff_.get(), left, top, 0, 0));
        }
    }

private:
    struct Source {
        // Borrowed from the reader's raw_, which must not change while a decode runs.
        const Bytes* bytes;
        std::size_t position = 0;
    };

    // OpenJPEG calls this whenever its buffer runs dry. With 70,000 bytes and a count of 65,536 it
    // gets 65,536, then 4,464, then -1, which is OpenJPEG's sign for the end, where 0 would not
    // be.
    static OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* data)
    {
        auto& source = *static_cast<Source*>(data);
        const std::size_t left = source.bytes->size() - source.position;
        if (left == 0)
            return OPJ_SIZE_T(-1);
        const std::size_t taken = std::min<std::size_t>(count, left);
        std::memcpy(buffer, source.bytes->data() + source.position, taken);
        source.position += taken;
        return taken;
    }

    void Decode(std::uint32_t tile)
    {
        // The compressed size differs from tile to tile. The buffer is a member so that its memory
        // serves the next tile too.
        raw_.resize(TIFFGetStrileByteCount(tiff_.get(), tile));
        TIFFReadRawTile(tiff_.get(), tile, raw_.data(), tmsize_t(raw_.size()));
        Source source{&raw_};
        opj_stream_t* stream = opj_stream_create(1 << 16, OPJ_TRUE);
        // No function to free the data, because `source` is on the stack.
        opj_stream_set_user_data(stream, &source, nullptr);
        // Tells OpenJPEG the total length, which the read function alone cannot tell it.
        opj_stream_set_user_data_length(stream, raw_.size());
        opj_stream_set_read_function(stream, ReadBytes);
        // A tile holds a bare codestream without the boxes of a JP2 file, hence this codec and not
        // OPJ_CODEC_JP2.
        opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        opj_setup_decoder(codec, &parameters);
        opj_image_t* image = nullptr;
        // The header call creates the image, so the decode runs only if it succeeded. If it
        // failed, the image may still be null, which opj_image_destroy accepts.
        if (opj_read_header(stream, codec, &image))
            opj_decode(codec, stream, image);
        opj_image_destroy(image);
        opj_destroy_codec(codec);
        opj_stream_destroy(stream);
    }

    TiffHandle tiff_;
    Bytes raw_;
};

void CompareJpeg2000Tiles(benchmark::State& state, TileCodec codec)
{
    const TemporaryFile file("pyramid", ".tif");
    const std::vector<std::uint32_t> sides{8192, 4096};
    WriteSharedTilePyramid(file.Path(), {.sides = sides, .codec = codec});
    // Aligned, as the peer needs. 40 regions of 4 tiles make 160 decodes a run.
    const std::vector<LevelRegion> regions = RandomRegions(sides, {0}, 40, true);
    const StreamReader ours(file.Path());
    BareJpeg2000Reader peer(file.Path());
    const Memory target = FreshMemory(3 * kRegion * kRegion);
    Compare(
        state, {1.1, "a bare OpenJPEG decode"},
        [&] {
            for (const LevelRegion& region : regions)
                ours.Read(region, target.get());
        },
        [&] {
            for (const LevelRegion& region : regions)
                peer.Read(region);
        });
}

void ReadJpeg2000RgbTiles(benchmark::State& state)
{
    CompareJpeg2000Tiles(state, TileCodec::Jpeg2000Rgb);
}
HX_BENCHMARK(ReadJpeg2000RgbTiles);

void ReadJpeg2000YCbCrTiles(benchmark::State& state)
{
    CompareJpeg2000Tiles(state, TileCodec::Jpeg2000YCbCr);
}
HX_BENCHMARK(ReadJpeg2000YCbCrTiles);

/// An RGB pyramid of LZW strips, written whole.
void WriteStripPyramid(const std::filesystem::path& path, const std::vector<std::uint32_t>& sides,
                       std::uint16_t planar = PLANARCONFIG_CONTIG)
{
    const TiffHandle tiff(TIFFOpen(path.c_str(), "w"), TIFFClose);
    std::minstd_rand noise;
    for (const std::uint32_t side : sides) {
        // TIFFWriteDirectory leaves an empty directory, so each level sets its tags anew.
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, side);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, side);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, planar);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 16);
        const bool separate = planar == PLANARCONFIG_SEPARATE;
        // A scanline holds all three samples of a pixel when they are interleaved, and one sample
        // when the planes are separate.
        Bytes row((separate ? 1 : 3) * std::size_t{side});
        // A plane is finished before the next begins, because the rows of a compressed strip can
        // only be written in order.
        for (std::uint16_t plane = 0; plane < (separate ? 3 : 1); ++plane) {
            for (std::uint32_t y = 0; y < side; ++y) {
                for (std::size_t i = 0; i < row.size(); ++i) {
                    // Interleaved, i = 7 is x = 2 and sample 1. In separate planes i is x itself
                    // and the plane is the sample, so both layouts follow the same gradient.
                    const std::size_t x = separate ? i : i / 3, sample = separate ? plane : i % 3;
                    row[i] = static_cast<std::uint8_t>(x + 2 * y + 40 * sample + noise() % 24);
                }
                TIFFWriteScanline(tiff.get(), row.data(), y, plane);
            }
        }
        TIFFWriteDirectory(tiff.get());
    }
}

/// What a reader of its own would do: decode each strip's rows from the first it needs, which
/// for LZW means from the strip's start, and copy the columns of the region.
void ReadStripRegionBarely(TIFF* tiff, const LevelRegion& region, std::uint8_t* target, Bytes& row)
{
    // Must equal the ROWSPERSTRIP that WriteStripPyramid sets, or the loop would not start on a
    // strip's first row.
    constexpr LONG kRowsPerStrip = 16;
    row.resize(TIFFScanlineSize(tiff));
    const LONG bottom = region.top + kRegion;
    // A top of 100 starts at row 96: rows 96 to 99 are decoded and dropped.
    for (LONG y = region.top / kRowsPerStrip * kRowsPerStrip; y < bottom; ++y) {
        TIFFReadScanline(tiff, row.data(), y, 0);
        if (y >= region.top)
            std::memcpy(target + 3 * std::size_t(kRegion) * (y - region.top),
                        row.data() + 3 * region.left, 3 * std::size_t(kRegion));
    }
}

using StripRegionPeer = void (*)(TIFF*, const LevelRegion&, std::uint8_t*, Bytes&);

/// 200 regions of level 0 of a two-level strip pyramid, read by the stream and by `peer`.
void CompareStripRegions(benchmark::State& state, std::uint16_t planarConfig,
                         StripRegionPeer peerRead)
{
    const TemporaryFile file("strips", ".tif");
    const std::vector<std::uint32_t> sides{4096, 2048};
    WriteStripPyramid(file.Path(), sides, planarConfig);
    // Level 0 only, because the peers stay in the directory that TIFFOpen read and ignore the
    // region's level.
    const std::vector<LevelRegion> regions = RandomRegions(sides, {0}, 200, false);
    const StreamReader ours(file.Path());
    const TiffHandle peer(TIFFOpen(file.Path().c_str(), "rm"), TIFFClose);
    const Memory target = FreshMemory(3 * kRegion * kRegion);
    // Kept outside the closure, so the peer allocates its row once and not for each region.
    Bytes row;
    Compare(
        state, {1.2, "a TIFFReadScanline loop"},
        [&] {
            for (const LevelRegion& region : regions)
                ours.Read(region, target.get());
        },
        [&] {
            for (const LevelRegion& region : regions)
                peerRead(peer.get(), region, target.get(), row);
        });
}

void ReadRegionsOfStrips(benchmark::State& state)
{
    CompareStripRegions(state, PLANARCONFIG_CONTIG, ReadStripRegionBarely);
}
HX_BENCHMARK(ReadRegionsOfStrips);

/// The reader of its own on separate planes: plane by plane, each sample copied to its place
/// among the three.
void ReadPlanesOfStripRegionBarely(TIFF* tiff, const LevelRegion& region, std::uint8_t* target,
                                   Bytes& row)
{
    constexpr LONG kRowsPerStrip = 16;
    // With separate planes libtiff counts one sample a pixel here, so a row of level 0 is 4096
    // bytes.
    row.resize(TIFFScanlineSize(tiff));
    const LONG bottom = region.top + kRegion;
    // The planes are the outer loop because each has its own strips. Changing plane at each row
    // would make libtiff decode a strip from its start again and again.
    for (std::uint16_t plane = 0; plane < 3; ++plane) {
        for (LONG y = region.top / kRowsPerStrip * kRowsPerStrip; y < bottom; ++y) {
            TIFFReadScanline(tiff, row.data(), y, plane);
            if (y < region.top)
                continue;
            // Points at this plane's byte of the row's first pixel. For plane 1, x = 5 lands on
            // byte 16 of the row.
            std::uint8_t* to = target + 3 * std::size_t(kRegion) * (y - region.top) + plane;
            for (LONG x = 0; x < kRegion; ++x)
                to[3 * x] = row[region.left + x];
        }
    }
}

void ReadRegionsOfStripsInPlanes(benchmark::State& state)
{
    CompareStripRegions(state, PLANARCONFIG_SEPARATE, ReadPlanesOfStripRegionBarely);
}
HX_BENCHMARK(ReadRegionsOfStripsInPlanes);

// Four times the side is 16 times the area, so a ratio of 17 allows linear growth and little more.
// Both regions start on the tile grid at 1024 and cover whole tiles, 64 against 4, so no partly
// used tile blurs the figure.
void RegionGrowth(benchmark::State& state)
{
    const TemporaryFile file("pyramid", ".tif");
    WriteSharedTilePyramid(file.Path(), {.sides = kLevels});
    const StreamReader reader(file.Path());
    // Sized for the larger region, 2048 x 2048 x 3 = 12,582,912 bytes. The smaller one uses the
    // beginning of it.
    const Memory target = FreshMemory(3 * 4 * kRegion * 4 * kRegion);
    Compare(
        state, {17, "a region of a sixteenth of the area"},
        [&] {
            reader.Read({0, 1024, 1024}, target.get(), 4 * kRegion);
        },
        [&] {
            reader.Read({0, 1024, 1024}, target.get(), kRegion);
        });
}
HX_BENCHMARK(RegionGrowth);

void OpeningReadsOnlyHeaders(benchmark::State& state)
{
    const TemporaryFile small("small", ".tif"), large("large", ".tif");
    // As many levels as the large file but a sixteenth of the pixels, so an opening that read the
    // pixels would show in the ratio.
    WriteSharedTilePyramid(small.Path(), {.sides = {kSide / 4, kSide / 8, kSide / 16}});
    WriteSharedTilePyramid(large.Path(), {.sides = kLevels});
    const auto open = [](const std::filesystem::path& path) {
        const auto stream = api::Stream::Create(u"HxVLIFilesLib.HxStreamVLITIF");
        stream.Open(Variant(path.u16string()));
        stream.Close();
    };
    Compare(
        state, {1.2, "a pyramid of a sixteenth of the pixels"}, [&] { open(large.Path()); },
        [&] { open(small.Path()); });
}
HX_BENCHMARK(OpeningReadsOnlyHeaders);

void RegionOfAHugePyramidTakesItsOwnMemory(benchmark::State& state)
{
    const TemporaryFile file("huge", ".tif");
    std::vector<std::uint32_t> sides;
    // Gives seven levels: 100,000, 50,000, 25,000, 12,500, 6,250, 3,125 and 1,562.
    for (std::uint32_t side = 100'000; side >= 1'500; side /= 2)
        sides.push_back(side);
    WriteSharedTilePyramid(file.Path(), {.sides = sides, .codec = TileCodec::None});
    constexpr LONG kHugeRegion = 4096;
    const double regionBytes = 3.0 * kHugeRegion * kHugeRegion;
    // The region's 50,331,648 bytes, two tiles of 196,608 and 8 MB for the rest, 59,113,472 in
    // all. Level 0 whole would take 30,000,000,000. The target is allocated inside the closure, so
    // the first term has to cover it.
    MeasurePeakMemory(state, regionBytes + 2 * 3.0 * kTile * kTile + 8 * 1048576.0, [&] {
        const StreamReader reader(file.Path());
        const Memory target = FreshMemory(std::size_t(regionBytes));
        // 40,000 is not a multiple of 256, so the region touches 17 tiles each way, and the outer
        // ones are only partly used.
        reader.Read({0, 40'000, 40'000}, target.get(), kHugeRegion);
    });
}
HX_BENCHMARK(RegionOfAHugePyramidTakesItsOwnMemory);

void ViewOfAHugePyramidThroughTheHost(benchmark::State& state)
{
    const TemporaryFile file("huge", ".tif");
    std::vector<std::uint32_t> sides;
    for (std::uint32_t side = 100'000; side >= 1'500; side /= 2)
        sides.push_back(side);
    WriteSharedTilePyramid(file.Path(), {.sides = sides, .codec = TileCodec::None});
    // Created before the measurement, so the host's own start does not count against the limit.
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    // The area alone would take 12,884,901,888 bytes at full size and three samples a pixel, so
    // the view fits only if it is read at its reduced scale.
    MeasurePeakMemory(state, 64 * 1048576.0, [&] {
        const api::Image image =
            api::VLIFiles::Create(u"HxVLIFilesLib.HxVLIFiles").Open(file.Path().u16string(), 0);
        // 65,536 pixels square at a ratio of 64: a view of 1024 x 1024.
        const LONG area[] = {10'000, 10'000, 10'000 + 65'535, 10'000 + 65'535};
        const api::ImageData view = image.As<api::ImageEx>().CreateScaledDataAccess(
            image, hxiiAllChannels, 0, Variant(SafeArray::From(area)), Variant(64.0), 0,
            hxvfReadOnly);
        // Asks for the pixels of the finished view and keeps the compiler from dropping the result
        // as unused.
        benchmark::DoNotOptimize(view.RowPointer(0, hxdaRead));
    });
}
HX_BENCHMARK(ViewOfAHugePyramidThroughTheHost);

void SaveOfAnOpenedPyramidTakesABand(benchmark::State& state)
{
    const TemporaryFolder folder("save");
    const std::filesystem::path file = folder.Path() / "slide.tif";
    // 192 MB of pixels, which the set's frame file is written from in bands of 12 MB.
    WriteSharedTilePyramid(file, {.sides = {8192, 4096, 2048}, .codec = TileCodec::Jpeg});
    const auto engine = api::Engine::Create(CLSID_HxApplication);
    const auto service = api::VLIFiles::Create(u"HxVLIFilesLib.HxVLIFiles");
    const api::Image image = service.Open(file.u16string(), 0);
    // The image joins the set before the measurement, so that the limit covers the save alone.
    engine.CreateObject(u"HxImageSetLib.HxImageSets", Variant(engine.Raw()), u"Sets")
        .As<api::ImageSets>()
        .Add(u"slide")
        .AddImage(image);
    // A third of level 0's 192 MB, so a save that held that whole level would go over.
    MeasurePeakMemory(state, 64 * 1048576.0, [&] {
        // Goes to a new name beside the source, because the opened image still depends on
        // slide.tif.
        service.Save(image, (folder.Path() / "saved.tif").u16string(), u"TIF", 0);
    });
}
HX_BENCHMARK(SaveOfAnOpenedPyramidTakesABand);

} // namespace
} // namespace hx::bench
