/*
 * Measures a 1024 x 1024 view into a very large tiled image, at full size and at an eighth,
 * against the storage reading the same area itself. A small class first writes a classic TIFF by
 * hand, byte by byte, with two directories over one shared tile. The common function opens that
 * file through the host, reads once to warm the storage, then checks peak memory and compares
 * times. The two registered benchmarks differ only in the ratio they pass.
 */
#include "bench/support/fresh_memory.h"
#include "bench/support/ratio.h"
#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace hx::bench {
namespace {

constexpr std::uint32_t kSide = 100'000;
constexpr std::uint32_t kTile = 256;
constexpr std::uint32_t kTileBytes = kTile * kTile * 3;
constexpr std::uint32_t kViewSide = 1024;

/// A pyramid of 100,000 x 100,000 RGB pixels and a level of an eighth, whose tiles all share the
/// bytes of one, so that the file is small and reading a tile costs what it costs in any file.
class SharedTilePyramid {
public:
    explicit SharedTilePyramid(const std::filesystem::path& path)
    {
        // 0x4949 is "II", the mark of little-endian files, and reads the same in either byte
        // order.
        Put16(0x4949);
        Put16(42);
        std::size_t nextAt = bytes_.size();
        Put32(0);
        const auto tileOffset = std::uint32_t(bytes_.size());
        // A row is 768 bytes, and 768 * 7 is a multiple of 256, so i * 7 alone would repeat in
        // each row. Adding i / 768 shifts each row by one.
        for (std::uint32_t i = 0; i < kTileBytes; ++i)
            bytes_.push_back(std::uint8_t(i * 7 + i / 768));
        // The levels have 391 x 391 and 49 x 49 tiles. Each pass patches the link that the pass
        // before left at zero.
        for (const std::uint32_t side : {kSide, kSide / 8}) {
            Patch32(nextAt, std::uint32_t(bytes_.size()));
            nextAt = WriteDirectory(side, side != kSide, tileOffset);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone opens the file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), std::streamsize(bytes_.size()));
    }

private:
    /// Returns where the offset of the next directory goes.
    std::size_t WriteDirectory(std::uint32_t side, bool reduced, std::uint32_t tileOffset)
    {
        const std::uint32_t across = (side + kTile - 1) / kTile;
        const std::uint32_t tiles = across * across;
        constexpr std::uint16_t kEntries = 12;
        const std::uint32_t start = std::uint32_t(bytes_.size());
        // The positions are worked out before anything is written: 2 bytes of count, twelve
        // entries of 12 bytes and the 4 byte link put the bit depths at start + 150, the offsets
        // at start + 156. The writes below must keep this order, and kEntries must match the
        // number of Entry calls.
        const std::uint32_t bits = start + 2 + kEntries * 12 + 4;
        const std::uint32_t offsets = bits + 6;
        const std::uint32_t counts = offsets + tiles * 4;
        Put16(kEntries);
        Entry(254, 4, 1, reduced ? 1 : 0);
        Entry(256, 4, 1, side);
        Entry(257, 4, 1, side);
        Entry(258, 3, 3, bits);
        Entry(259, 3, 1, 1);
        Entry(262, 3, 1, 2);
        Entry(277, 3, 1, 3);
        Entry(284, 3, 1, 1);
        Entry(322, 4, 1, kTile);
        Entry(323, 4, 1, kTile);
        // An array of a single tile would have to stand in the entry itself, but even the small
        // level has 2,401 tiles, so a position is right here.
        Entry(324, 4, tiles, offsets);
        Entry(325, 4, tiles, counts);
        const std::size_t nextAt = bytes_.size();
        Put32(0);
        for (int i = 0; i < 3; ++i)
            Put16(8);
        for (std::uint32_t i = 0; i < tiles; ++i)
            Put32(tileOffset);
        for (std::uint32_t i = 0; i < tiles; ++i)
            Put32(kTileBytes);
        return nextAt;
    }

    void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value)
    {
        Put16(tag);
        Put16(type);
        Put32(count);
        // A lone short sits in the first two bytes of the value field, and the rest is padding.
        // Other values here are a long or a position, which fill all four.
        if (type == 3 && count == 1) {
            Put16(std::uint16_t(value));
            Put16(0);
        } else {
            Put32(value);
        }
    }

    void Put16(std::uint16_t value)
    {
        bytes_.push_back(std::uint8_t(value));
        bytes_.push_back(std::uint8_t(value >> 8));
    }

    void Put32(std::uint32_t value)
    {
        Put16(std::uint16_t(value));
        Put16(std::uint16_t(value >> 16));
    }

    void Patch32(std::size_t at, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = std::uint8_t(value >> (8 * i));
    }

    std::vector<std::uint8_t> bytes_;
};

void ViewAnAreaOfALargeImage(benchmark::State& state, double ratio)
{
    // The process number keeps runs at the same time from sharing a folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("hx_levels_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "large.tif";
    SharedTilePyramid{file};

    const auto engine = api::Engine::Create(CLSID_HxApplication);
    {
        const auto stream = api::Stream::Create(u"HxVLIFilesLib.HxStreamVLITIF");
        stream.Open(Variant(file.u16string()));
        const api::Image image = stream.Read(hxicfHidden);
        const auto storage = stream.As<api::ImageStorage>();

        const LONG first = 40'000;
        // The area includes its last pixel: ratio 8 covers 40,000 to 48,191, which is 8,192 pixels
        // for 1,024 in the view.
        const LONG last = first + LONG(kViewSide * ratio) - 1;
        const LONGRECT area{first, first, last, last};
        const auto view = [&] {
            const api::ImageData data = image.As<api::ImageEx>().CreateScaledDataAccess(
                Variant(), hxiiAllChannels, 0, HXU::MakeRecord(area),
                HXU::MakeArray({ratio, ratio}), 0, hxvfNone);
            for (LONG y = 0; y < LONG(kViewSide); ++y)
                benchmark::DoNotOptimize(data.RowPointer(y, hxdaRead));
        };
        const auto read = [&] {
            LONG frames = 1, left = first, top = first, right = last, bottom = last;
            LONG width = 0, height = 0;
            double scaleX = ratio, scaleY = ratio;
            // The query must come first, since width and height are zero until it fills them in,
            // and they size the buffer for the read.
            storage.QueryRegion(0, frames, left, top, right, bottom, 1, 0, 0, kSide - 1, kSide - 1,
                                scaleX, scaleY, width, height);
            const Memory pixels = FreshMemory(std::size_t(width) * height * 3);
            std::memset(pixels.get(), 0, std::size_t(width) * height * 3);
            storage.ReadRegion(pixels.get(), 0, 1, left, top, right, bottom, scaleX, scaleY);
            benchmark::DoNotOptimize(pixels.get());
        };
        // The first read of the area loads the file's tables of where its tiles lie (2.4 MB
        // here), which are the storage's for as long as the file is open.
        read();
        // The figure is twice the bytes of the RGB view, 6,291,456.
        MeasurePeakMemory(state, 2.0 * kViewSide * kViewSide * 3, view);
        Compare(state, {1.2, "the storage's own reads"}, view, read);
    }
    engine.Reset();
    std::filesystem::remove_all(folder);
}

void ViewAnAreaOfALargeImageWhole(benchmark::State& state)
{
    ViewAnAreaOfALargeImage(state, 1);
}
HX_BENCHMARK(ViewAnAreaOfALargeImageWhole);

void ViewAnAreaOfALargeImageAnEighth(benchmark::State& state)
{
    ViewAnAreaOfALargeImage(state, 8);
}
HX_BENCHMARK(ViewAnAreaOfALargeImageAnEighth);

} // namespace
} // namespace hx::bench
