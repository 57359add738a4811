#include "common/tiff/client_file.h"
#include "platform/files/replacement.h"
#include "tests/support/folders.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <random>
#include <utility>

namespace hx::tiff {
namespace {

/// Reads that go back and forth between two places, of sizes on either side of what is held at a
/// time, and that run into the end of the file, give the file's own bytes.
TEST(ClientFile, SmallReadsFromAnywhereGiveTheFilesBytes)
{
    std::mt19937 random(7);
    Bytes content(70'000);
    for (std::uint8_t& byte : content)
        byte = static_cast<std::uint8_t>(random());
    const test::ScratchFolder folder;
    WriteWholeFile(folder / "a.tif", content);
    ClientFile file{File(folder / "a.tif")};

    const std::uint64_t places[] = {0, 30'000, content.size() - 100};
    std::uniform_int_distribution<std::size_t> step(0, 3'000), size(1, 5'000);
    std::uint64_t ahead[] = {0, 0, 0};
    for (int read = 0; read < 2'000; ++read) {
        const std::size_t place = read % 2 == 0 ? 0 : 1 + (read / 2) % 2;
        const std::uint64_t offset = std::min(places[place] + ahead[place], content.size() - 1);
        ahead[place] = (ahead[place] + step(random)) % 20'000;

        const std::size_t asked = size(random);
        Bytes got(asked);
        got.resize(file.ReadSomeAt(offset, got));
        const std::size_t expected = std::min<std::size_t>(asked, content.size() - offset);
        ASSERT_EQ(got.size(), expected) << "at " << offset;
        ASSERT_TRUE(std::equal(got.begin(), got.end(), content.begin() + std::ptrdiff_t(offset)))
            << "at " << offset;
    }
    Bytes beyond(10);
    EXPECT_EQ(file.ReadSomeAt(content.size(), beyond), 0u);
}

/// Values read while they are kept come from memory once they are used, even when the file has
/// changed beneath it, but only at their own offsets and up to their own sizes, and only until they
/// are forgotten or the file is written through it.
TEST(ClientFile, KeptValuesAreReadFromMemoryAtTheirOwnOffsetsAlone)
{
    Bytes content(20'000);
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<std::uint8_t>(i * 7);
    const test::ScratchFolder folder;
    WriteWholeFile(folder / "a.tif", content);
    ClientFile file{File(folder / "a.tif")};
    const auto read = [&](std::uint64_t offset, std::size_t size) {
        Bytes got(size);
        got.resize(file.ReadSomeAt(offset, got));
        return got;
    };
    const auto original = [&](std::uint64_t offset, std::size_t size) {
        return Bytes(content.begin() + std::ptrdiff_t(offset),
                     content.begin() + std::ptrdiff_t(offset + size));
    };

    file.KeepValues();
    read(100, 2);
    read(9'000, 4);
    read(4'000, 8);
    file.StopKeeping();
    // Far from the windows, which would otherwise still hold the old bytes too.
    read(15'000, 4);
    read(18'000, 4);
    File(folder / "a.tif", File::Mode::Update).WriteAt(0, Bytes(content.size(), 0xEE));
    EXPECT_EQ(read(9'000, 4), Bytes(4, 0xEE)) << "before they are used";
    file.UseKeptValues();

    using Read = std::pair<std::uint64_t, std::size_t>;
    for (const auto& [offset, size] : {Read{100, 2}, Read{100, 1}, Read{9'000, 4}, Read{4'000, 8}})
        EXPECT_EQ(read(offset, size), original(offset, size)) << "kept at " << offset;
    for (const auto& [offset, size] : {Read{100, 4}, Read{101, 1}, Read{9'002, 2}})
        EXPECT_EQ(read(offset, size), Bytes(size, 0xEE)) << "not kept at " << offset;

    file.ForgetValues();
    EXPECT_EQ(read(9'000, 4), Bytes(4, 0xEE));

    ClientFile written{File(folder / "a.tif", File::Mode::Update)};
    Bytes value(2);
    written.KeepValues();
    written.ReadSomeAt(300, value);
    written.StopKeeping();
    written.UseKeptValues();
    written.WriteAt(300, Bytes{1, 2});
    written.ReadSomeAt(300, value);
    EXPECT_EQ(value, (Bytes{1, 2}));
}

/// libtiff's writes of many small strips wait to be written together: a read beside libtiff sees
/// them, a write beside it lands over them, and once flushed the file holds them all, as libtiff
/// reads it on its own.
TEST(ClientFile, WritesThatWaitAreSeenAndOverwrittenInOrder)
{
    constexpr std::uint32_t kWidth = 3'001;
    constexpr std::uint32_t kRows = 700;
    const test::ScratchFolder folder;
    const std::filesystem::path path = folder / "rows.tif";
    std::vector<Bytes> rows(kRows, Bytes(kWidth));
    std::mt19937 random(11);
    for (Bytes& row : rows) {
        for (std::uint8_t& byte : row)
            byte = static_cast<std::uint8_t>(random());
    }
    {
        ClientFile file{File(path, File::Mode::Create)};
        const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(file.OpenHandle("wl"), TIFFClose);
        ASSERT_TRUE(tiff);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, kWidth);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, kRows);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, 1);
        for (std::uint32_t y = 0; y < kRows; ++y) {
            Bytes row = rows[y];
            ASSERT_EQ(TIFFWriteEncodedStrip(tiff.get(), y, row.data(), tmsize_t(kWidth)),
                      tmsize_t(kWidth));
            const std::uint64_t at = TIFFGetStrileOffset(tiff.get(), y);
            if (y % 97 == 3) {
                Bytes back(kWidth);
                ASSERT_EQ(file.ReadSomeAt(at, back), kWidth);
                ASSERT_EQ(back, rows[y]) << "row " << y;
            }
            if (y % 89 == 5) {
                rows[y][7] ^= 0xFF;
                file.WriteAt(at + 7, ByteSpan(&rows[y][7], 1));
            }
        }
        ASSERT_TRUE(TIFFWriteDirectory(tiff.get()));
        file.Flush();
        file.EndWriting();
    }
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
    ASSERT_TRUE(tiff);
    Bytes row(kWidth);
    for (std::uint32_t y = 0; y < kRows; ++y) {
        ASSERT_EQ(TIFFReadEncodedStrip(tiff.get(), y, row.data(), tmsize_t(kWidth)),
                  tmsize_t(kWidth));
        ASSERT_EQ(row, rows[y]) << "row " << y;
    }
}

} // namespace
} // namespace hx::tiff
