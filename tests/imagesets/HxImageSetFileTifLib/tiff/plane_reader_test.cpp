// The expected planes are tifffile's arrays of the same files, after the conversions that host
// frames need: colour maps applied (their high bytes for 8-bit data), min-is-white integers turned
// round, bilevel data as 0 and 255, 12-bit samples unpacked into 16 bits by numpy, separate planes
// interleaved and extra samples dropped. Their SHA-256 digests were taken in Python.

#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"
#include "imagesets/common/messages.h"
#include "tests/imagesets/HxImageSetFileTifLib/support/plane_files.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include "platform/files/file.h"
#include "platform/files/replacement.h"

#include <gtest/gtest.h>

#include <fstream>

namespace hx::tifset {
namespace {

using test::ColourMap;
using test::PlaneFile;

// One layout to write and the digest of the plane it has to read back as. The name serves as file
// name and as the trace of a failure, so it has to be unique.
struct PlaneCase {
    const char* name;
    PlaneFile page;
    // The mode for opening the file to write, in libtiff's letters: "w" alone, with "b" for
    // big-endian or "8" for BigTIFF.
    const char* mode;
    std::string_view sha256;
};

// Equal digests are meant: storage must not show in the plane. The 8-bit RGB page gives one digest
// as PackBits strips, as separate tiled planes and with a fourth sample. A map of one hue gives
// the same plane as a grey map, and min-is-white changes nothing for float samples. A new case of
// known content should repeat the digest of its plain counterpart.
const PlaneCase kPlanes[] = {
    {"grey8_lzw_short_strip",
     {.width = 13, .height = 11, .compression = COMPRESSION_LZW},
     "w",
     "eff8495fa861430a959a5a39e4fb7d1f4cda234db043cc51796ef9821c4dccd7"},
    {"grey16_deflate_tiles_big_endian",
     {.bits = 16, .tiled = true, .compression = COMPRESSION_ADOBE_DEFLATE},
     "wb",
     "a004d9727c389c2f76f6ceb1af0d1ed09ae42053692199e5ddef653bbbf2358b"},
    {"grey32_bigtiff",
     {.bits = 32},
     "w8",
     "3bbc25b5b67eac1e4acdec81cf12e84c6a7f56481ea0e77ff16f12023f75079a"},
    // Raised by half their range: tifffile's values plus 32768.
    {"int16_signed",
     {.bits = 16, .format = SAMPLEFORMAT_INT},
     "w",
     "53996bb7eedb8e85bdbacc207d5550dbb1628c82b4b657b8486990a064bb2b0a"},
    {"float32",
     {.bits = 32, .format = SAMPLEFORMAT_IEEEFP},
     "w",
     "9664cc38adcea8f07cc42d46c0665221dc86c0c549bfccec579ad4dcf12a29e8"},
    {"rgb8_packbits",
     {.samples = 3, .photometric = PHOTOMETRIC_RGB, .compression = COMPRESSION_PACKBITS},
     "w",
     "e895f7198ad274b8137405268e9326f6666eb154a024fb1b0ee919bf9e465b7a"},
    {"rgb16_planar_strips",
     {.bits = 16, .samples = 3, .photometric = PHOTOMETRIC_RGB, .planar = true},
     "w",
     "e44abd94b451072087b8a33a00abd54329717b69cf90cf8350fa6070edef725b"},
    {"rgb8_planar_tiles",
     {.samples = 3, .photometric = PHOTOMETRIC_RGB, .planar = true, .tiled = true},
     "w",
     "e895f7198ad274b8137405268e9326f6666eb154a024fb1b0ee919bf9e465b7a"},
    {"rgb32_planar_lzw",
     {.bits = 32,
      .samples = 3,
      .photometric = PHOTOMETRIC_RGB,
      .planar = true,
      .compression = COMPRESSION_LZW},
     "w",
     "86816d8eb8615d4335cc0ddb9359e11d791466702a1e8d6bf3f5a4b4b1523775"},
    {"rgba8",
     {.samples = 4, .photometric = PHOTOMETRIC_RGB},
     "w",
     "e895f7198ad274b8137405268e9326f6666eb154a024fb1b0ee919bf9e465b7a"},
    {"rgba16_planar",
     {.bits = 16, .samples = 4, .photometric = PHOTOMETRIC_RGB, .planar = true},
     "w",
     "e44abd94b451072087b8a33a00abd54329717b69cf90cf8350fa6070edef725b"},
    {"grey_alpha16",
     {.bits = 16, .samples = 2},
     "w",
     "a004d9727c389c2f76f6ceb1af0d1ed09ae42053692199e5ddef653bbbf2358b"},
    {"palette8_colours",
     {.photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Colours},
     "w",
     "62fbecdb9bda4eafdf08750624712fc3b5090a5a97d99a12b91cea1bb8b25066"},
    {"palette8_grey",
     {.photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Grey},
     "w",
     "8782ef2bff663e2be11bba6eb933708dd4bb19123b2169e3a4d36373e188dadd"},
    {"palette8_one_hue",
     {.photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::OneHue},
     "w",
     "8782ef2bff663e2be11bba6eb933708dd4bb19123b2169e3a4d36373e188dadd"},
    {"palette16_colours",
     {.bits = 16, .photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Colours},
     "w",
     "59b63af7ae27082b09db50af1482b9e5ca15a6776d88644b0f2cddaf2c36395b"},
    {"palette1_colours",
     {.bits = 1, .photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Colours},
     "w",
     "e38c249a48ad525b6b6d2a90fd97e0566365ca3bb0ac8b759135a8c27f4e1e84"},
    {"bilevel_g4",
     {.bits = 1, .compression = COMPRESSION_CCITTFAX4},
     "w",
     "d8227400390984825cc46bb42115b35cd123a422fac21a59b1f9870cd5f7d337"},
    {"bilevel_packbits_min_is_white",
     {.bits = 1, .photometric = PHOTOMETRIC_MINISWHITE, .compression = COMPRESSION_PACKBITS},
     "w",
     "d8227400390984825cc46bb42115b35cd123a422fac21a59b1f9870cd5f7d337"},
    {"grey16_min_is_white",
     {.bits = 16, .photometric = PHOTOMETRIC_MINISWHITE},
     "w",
     "06ec7295baf157737a7fece2e77c9123fc57de9afaa605c2827226aceab6d6b2"},
    {"float32_min_is_white",
     {.bits = 32, .format = SAMPLEFORMAT_IEEEFP, .photometric = PHOTOMETRIC_MINISWHITE},
     "w",
     "9664cc38adcea8f07cc42d46c0665221dc86c0c549bfccec579ad4dcf12a29e8"},
    {"grey12_packed",
     {.width = 5, .bits = 12},
     "w",
     "3c5a3b39f7b732782057a92fefb695c5d70998be701230323390787153ef1085"},
    {"grey12_min_is_white",
     {.bits = 12, .photometric = PHOTOMETRIC_MINISWHITE},
     "w",
     "493276338b8fe0a5f269c1e4dc184c7c3674c538ead02c3033a89b95a7885459"},
    {"rgb12_packed",
     {.bits = 12, .samples = 3, .photometric = PHOTOMETRIC_RGB},
     "w",
     "3ff3b552cf536fb447086923f4313b0ebfcdef0d0fe87c7809a0d3de3af5208b"},
};

/// Reads the first directory in its own layout.
std::string DigestOfFirstPlane(const std::filesystem::path& path)
{
    // The order matters: the layout is known once the file is open, and it sets both the size of
    // the buffer and the form in which the plane is asked for.
    CHxBigTiffReader reader;
    reader.Open(path);
    const PlaneLayout frame = reader.Layout();
    Bytes plane(frame.BytesPerPlane());
    reader.ReadPlane(plane, 0, frame);
    return test::Sha256(plane);
}

// The digest is dropped; what counts is the code with which opening, layout or reading ends,
// whichever fails first.
HRESULT CodeOfFirstPlane(const std::filesystem::path& path)
{
    return ToHResult([&] { DigestOfFirstPlane(path); });
}

TEST(PlaneReader, GivesThePlanesOfEveryLayoutAsTifffileReadsThem)
{
    test::ScratchFolder folder;
    for (const PlaneCase& each : kPlanes) {
        SCOPED_TRACE(each.name);
        const auto path = folder / (std::string(each.name) + ".tif");
        // The writer takes a list of pages; here it is one page, so directory 0 is the whole file.
        test::WritePlaneFile(path, {each.page}, each.mode);
        EXPECT_EQ(DigestOfFirstPlane(path), each.sha256);
    }
}

TEST(PlaneReader, RefusesLayoutsThatNoFrameHas)
{
    // Each entry sits next to a layout that is read: 12 bits pass but 10 do not, 32-bit floats but
    // not 64-bit ones, colour maps of 1, 8 and 16 bits but not of 4, and a second sample at 16
    // bits but not at 1. Separated colours have a code of their own, apart from the general
    // E_FAIL.
    const std::pair<PlaneFile, HRESULT> kRefused[] = {
        {{.samples = 4, .photometric = PHOTOMETRIC_SEPARATED}, imagesets::kSetOptionsNotSupported},
        {{.bits = 4}, E_FAIL},
        {{.bits = 4, .photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Colours}, E_FAIL},
        {{.bits = 10}, E_FAIL},
        {{.bits = 64, .format = SAMPLEFORMAT_IEEEFP}, E_FAIL},
        {{.bits = 1, .samples = 2}, E_FAIL},
    };
    test::ScratchFolder folder;
    for (int i = 0; const auto& [page, code] : kRefused) {
        SCOPED_TRACE(i);
        // The counter goes up here, after the trace has taken it, so trace 2 belongs to
        // refused2.tif.
        const auto path = folder / fmt::format("refused{}.tif", i++);
        test::WritePlaneFile(path, {page});
        EXPECT_EQ(CodeOfFirstPlane(path), code);
    }
}

TEST(PlaneReader, RefusesJpeg2000AndDamagedStripsAsUnreadable)
{
    test::ScratchFolder folder;
    const auto path = folder / "strips.tif";
    // Deflate is used because its stream can be broken: damage to uncompressed samples would just
    // read as other values.
    test::WritePlaneFile(path, {{.bits = 16, .compression = COMPRESSION_ADOBE_DEFLATE}});

    // The first strip's bytes, but one, become noise that inflates to nothing.
    Bytes bytes = ReadWholeFile(path);
    CHxBigTiffReader reader;
    reader.Open(path);
    // The offset is asked of the reader, so the test does not depend on where the writer puts the
    // strip. The reader is closed before the file is written again under the same path.
    const std::uint64_t first = reader.File().StrileOffset(0);
    reader.Close();
    // The first byte of the zlib stream stays. The second, which holds the check bits of its
    // header, and the seven after it are overwritten; the file keeps its size and its directory,
    // so the damage lies in the strip alone.
    std::fill_n(bytes.begin() + first + 1, 8, 0xFF);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the file is opened for reading. Binary mode keeps line-end bytes as they are on Windows.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(CodeOfFirstPlane(path), imagesets::kSetReadFailed);

    // This page is undamaged by the test; its compression alone leads to the same code as the
    // broken strip.
    test::WritePlaneFile(path, {{.compression = COMPRESSION_JP2000}});
    EXPECT_EQ(CodeOfFirstPlane(path), imagesets::kSetReadFailed);
}

/// The page of WriteSubsampledJpegFile, its Photometric YCbCr or, as scanners of whole slides
/// write it, RGB.
Bytes SubsampledJpegFile(const std::filesystem::path& path, bool sayRgb)
{
    test::WriteSubsampledJpegFile(path);
    CHxBigTiffReader reader;
    reader.Open(path);
    // The handle is valid while the reader is open, so the directory's place is taken before Close
    // and used on the bytes afterwards.
    const std::uint64_t directory = TIFFCurrentDirOffset(reader.File().Handle());
    reader.Close();
    Bytes bytes = ReadWholeFile(path);
    // The Photometric entry of the little-endian directory: tag 262, SHORT, count 1, value 6.
    const std::size_t entries = directory + 2;
    // A classic TIFF directory is a two-byte count followed by entries of 12 bytes, so the walk
    // starts 2 bytes in and goes from entry to entry. With `sayRgb` false it does not run at all,
    // and the size test keeps a whole entry within the file.
    for (std::size_t at = entries; sayRgb && at + 12 <= bytes.size(); at += 12) {
        // 0x06 + 0x01 * 256 = 262, low byte first.
        if (bytes[at] == 0x06 && bytes[at + 1] == 0x01) {
            // The value starts at byte 8 of an entry, after tag, type and count. Its low byte goes
            // from 6 to 2; the high byte is 0 already, so the entry stays a valid SHORT and no
            // offset in the file moves.
            bytes[at + 8] = PHOTOMETRIC_RGB;
            break;
        }
    }
    WriteWholeFile(path, bytes);
    // The bytes go back to the caller as well, since the damage test works on them in memory.
    return bytes;
}

// Gives the bytes themselves where a test has an expected plane to compare, while
// DigestOfFirstPlane serves those that have a digest.
Bytes FirstPlane(const std::filesystem::path& path)
{
    CHxBigTiffReader reader;
    reader.Open(path);
    const PlaneLayout frame = reader.Layout();
    Bytes plane(frame.BytesPerPlane());
    reader.ReadPlane(plane, 0, frame);
    return plane;
}

TEST(PlaneReader, DecodesSubsampledJpegUnderPhotometricRgbAsLibtiffDecodesYCbCr)
{
    test::ScratchFolder folder;
    // Both files hold the same JPEG data and differ in one byte of the directory, so any
    // difference between the planes comes from how Photometric is taken.
    SubsampledJpegFile(folder / "ycbcr.tif", false);
    SubsampledJpegFile(folder / "rgb.tif", true);
    CHxBigTiffReader rgb;
    rgb.Open(folder / "rgb.tif");
    // Makes sure that the tag was really changed. Without it two equal files would be compared and
    // the test would pass for nothing. It also shows that the reader reports the tag as stored.
    ASSERT_EQ(rgb.File().Current().photometric, PHOTOMETRIC_RGB);
    const Bytes expected = FirstPlane(folder / "ycbcr.tif");
    // 40 x 24 pixels of 3 bytes are 2880: the subsampled colour is brought up to full size.
    ASSERT_EQ(expected.size(), 40u * 24 * 3);
    EXPECT_EQ(FirstPlane(folder / "rgb.tif"), expected);
}

TEST(PlaneReader, MapsTheIndexSampleOfAColourMappedPageWithAlpha)
{
    test::ScratchFolder folder;
    const test::PlaneFile page{.width = 9,
                               .height = 5,
                               .samples = 2,
                               .photometric = PHOTOMETRIC_PALETTE,
                               .map = test::ColourMap::Colours};
    // The map's entry i is (i, 255 - i, 7i mod 256) in high bytes.
    const std::vector<std::uint8_t> stored = test::StoredSamples(page, 0);
    Bytes expected;
    // The samples alternate between index and alpha, so steps of 2 pick the indexes. An index of
    // 200 gives (200, 55, 120), as 7 * 200 = 1400 leaves 120 after 5 * 256.
    for (std::size_t i = 0; i < stored.size(); i += 2) {
        const std::uint8_t index = stored[i];
        expected.insert(expected.end(),
                        {index, std::uint8_t(255 - index), std::uint8_t(index * 7 % 256)});
    }
    test::WritePlaneFile(folder / "alpha.tif", {page});
    EXPECT_EQ(FirstPlane(folder / "alpha.tif"), expected);
    // With separate planes the alpha samples no longer lie between the indexes, yet the expected
    // colours are the same.
    test::PlaneFile planar = page;
    planar.planar = true;
    test::WritePlaneFile(folder / "planar.tif", {planar});
    EXPECT_EQ(FirstPlane(folder / "planar.tif"), expected);
}

TEST(PlaneReader, ReadsOnlyDirectoriesLikeItsFrame)
{
    test::ScratchFolder folder;
    const auto path = folder / "pages.tif";
    // The first page sets the frame. The next four depart from it in turn by height, bit depth,
    // sample format and number of samples; the last one is like the first, to show that a refusal
    // does not spoil later reads.
    test::WritePlaneFile(path, {{.bits = 16},
                                {.height = 30, .bits = 16},
                                {.bits = 8},
                                {.bits = 16, .format = SAMPLEFORMAT_INT},
                                {.bits = 16, .samples = 3, .photometric = PHOTOMETRIC_RGB},
                                {.bits = 16}});
    CHxBigTiffReader reader;
    reader.Open(path);
    const PlaneLayout frame = reader.Layout();
    // One byte more than the plane, all set to a marker, so that both a write by a refused read
    // and a write past the end of the frame show.
    Bytes plane(frame.BytesPerPlane() + 1, 0xA5);
    for (std::size_t directory = 1; directory <= 4; ++directory) {
        EXPECT_EQ(ToHResult([&] { reader.ReadPlane(plane, directory, frame); }),
                  imagesets::kCorruptSetData)
            << directory;
    }
    // The layout is compared before anything is stored, so the four refused reads leave the buffer
    // as it was.
    EXPECT_TRUE(std::ranges::all_of(plane, [](std::uint8_t b) { return b == 0xA5; }));
    reader.ReadPlane(plane, 5, frame);
    EXPECT_EQ(plane.back(), 0xA5) << "The frame is filled and no further.";
    // The six directories are 0 to 5. One past the end has another code than one of the wrong
    // layout.
    EXPECT_EQ(ToHResult([&] { reader.ReadPlane(plane, 6, frame); }), imagesets::kCorruptSetHeader);
    reader.Close();
    // Directory 0 could be read before; after Close the call itself is at fault, hence
    // E_INVALIDARG and not a code about the file.
    EXPECT_EQ(ToHResult([&] { reader.ReadPlane(plane, 0, frame); }), E_INVALIDARG);
}

TEST(PlaneReader, TellsColourMapsOfOneHueAndCompressionClasses)
{
    test::ScratchFolder folder;
    const auto path = folder / "maps.tif";
    test::WritePlaneFile(path, {{.photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::OneHue},
                                {.photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Colours},
                                {.compression = COMPRESSION_LZW},
                                {.compression = COMPRESSION_PACKBITS}});
    CHxBigTiffReader reader;
    reader.Open(path);
    // The map runs up to full green, and the layout carries that as a tint. The plane itself is
    // the same as under a grey map, as the digests in kPlanes show.
    EXPECT_EQ(reader.Layout().paletteTint, 0x00FF00);
    EXPECT_EQ(reader.Layout().colourModel, 1);
    reader.SelectDirectory(1);
    // Each directory is read with its own map.
    EXPECT_TRUE(reader.ScanTiffDirectory().isPalette);
    // -1 stands for a map without a single hue. It cannot be 0, which a colour value could be.
    EXPECT_EQ(reader.Layout().paletteTint, -1);
    reader.SelectDirectory(2);
    EXPECT_EQ(reader.ScanTiffDirectory().compressionClass, kCompressionLzw);
    reader.SelectDirectory(3);
    // PackBits has no class of its own and is counted with uncompressed data.
    EXPECT_EQ(reader.ScanTiffDirectory().compressionClass, kCompressionNone);
    // The predictor splits LZW into two classes; the function works on the bare tag values, so no
    // file is needed here.
    EXPECT_EQ(CompressionClassOf(COMPRESSION_LZW, PREDICTOR_HORIZONTAL),
              kCompressionLzwDifferencing);
    EXPECT_EQ(CompressionClassOf(34712, 1), kCompressionJpeg2000);
}

TEST(PlaneReader, TellsRampsOfOneHueFromOtherMaps)
{
    std::vector<std::uint16_t> rising(256), zero(256), falling(256);
    for (int i = 0; i < 256; ++i) {
        // 255 * 257 = 65535, so the ramp covers the full 16 bits and the high byte of entry i is
        // i.
        rising[i] = std::uint16_t(i * 257);
        falling[i] = std::uint16_t((255 - i) * 257);
    }
    std::vector<std::uint16_t> dented = rising;
    // One low entry amid the ramp, while both ends stay right: a check of the last entry alone
    // would miss it.
    dented[100] = 0;
    std::vector<std::uint16_t> half(256);
    for (int i = 0; i < 256; ++i)
        half[i] = std::uint16_t(i / 2 * 257);
    // Starts and ends at 0 with a single lit entry, so it too can be told from `zero` only by
    // looking at every entry.
    std::vector<std::uint16_t> lateBlue = zero;
    lateBlue[10] = 0x4000;

    // Full red and green with no blue give 0x00FFFF, as red is the low byte.
    EXPECT_EQ(SingleHueTint(rising, rising, zero, 8), 0x00FFFF);
    // Integer division comes first: 255 / 2 = 127, and 127 * 257 = 0x7F7F, whose high byte is the
    // 7F of the tint. Entries come in equal pairs, so a ramp may stand still as long as it does
    // not fall, and one that ends below full scale still counts.
    EXPECT_EQ(SingleHueTint(zero, half, zero, 8), 0x007F00);
    EXPECT_EQ(SingleHueTint(zero, dented, zero, 8), -1);
    // Red ends at 0 here but starts at full scale, so the last entry would wrongly speak for green
    // alone.
    EXPECT_EQ(SingleHueTint(falling, rising, zero, 8), -1);
    // A component that ends at 0 has to be 0 all along.
    EXPECT_EQ(SingleHueTint(rising, zero, lateBlue, 8), -1);
    // Three lit components must all end at full scale.
    EXPECT_EQ(SingleHueTint(rising, rising, half, 8), -1);
    // At 4 bits even a plain rising ramp gives no tint.
    EXPECT_EQ(SingleHueTint(rising, zero, zero, 4), -1);
}

TEST(PlaneReader, GivesTheSampleFilesAsTheyAreStoredOrConverted)
{
    // The sample files may be absent, so this has to come before the first use of one.
    SKIP_WITHOUT_SAMPLES();
    // Files whose frames hold their samples as stored.
    constexpr std::string_view kAsStored[] = {"grey8.tif",
                                              "grey16.tif",
                                              "grey16-big-endian-deflate.tif",
                                              "grey32.tif",
                                              "float32.tif",
                                              "rgb8.tif",
                                              "rgb16.tif",
                                              "rgb16-planar.tif",
                                              "rgb8-lzw.tif",
                                              "rgb8-packbits.tif",
                                              "rgb8-planar-tiled.tif",
                                              "rgb8-bigtiff.tif",
                                              "rgb-float32.tif",
                                              "jpeg-tiled.tif"};
    // The expected digest comes from the facts kept with each sample, so these files need no
    // digest here; the converted ones below do, since their frames differ from what is stored.
    for (const std::string_view name : kAsStored) {
        const std::string file = fmt::format("tiff/{}", name);
        EXPECT_EQ(DigestOfFirstPlane(test::Sample(file)), test::FactsOf(file).pixelSha256) << name;
    }
    // Taken from tifffile's arrays: bilevel data as 0 and 255, the first sample of grey with an
    // extra one, the high bytes of the colour map, signed samples plus 32768.
    const std::pair<std::string_view, std::string_view> kConverted[] = {
        {"bilevel-miniswhite.tif",
         "4b1f3656b4f4c590710672c48f383c20326ac9e2219bce92c017222c3ad050b0"},
        {"bilevel-packbits.tif",
         "47ef9c8e6772ba891679926f857c139c2b987c1c88271d230fa2393accbcc76b"},
        {"ccitt-g3.tif", "47ef9c8e6772ba891679926f857c139c2b987c1c88271d230fa2393accbcc76b"},
        {"ccitt-g4.tif", "07a9af07b3416844782885e5c190e3943ed428a1402d607cdd3ac1946d042e5a"},
        {"grey-alpha8.tif", "e6e9c586ef677847860cb1e3b53437f2c73963bb24c8ea8e31eb2fa1bac85f89"},
        {"palette8.tif", "1944b9bf417cd0aa3ae515425609126f80431c02e1b5103df15b29f26d2dc6a1"},
        {"signed16.tif", "9787b35596ee0e1a0a698a3002bc146cc3c69103e2b8ca09d95fa48af2bb9820"},
    };
    for (const auto& [name, digest] : kConverted)
        EXPECT_EQ(DigestOfFirstPlane(test::Sample(fmt::format("tiff/{}", name))), digest) << name;

    // A stack's digest is that of all its frames, one after the other; the second is signed.
    const std::pair<std::string_view, std::string> kStacks[] = {
        {"multipage-grey.tif", test::FactsOf("tiff/multipage-grey.tif").pixelSha256},
        {"multipage-grey16.tif",
         "ecf85d1bd8499e780ea88bcfd44fa8c0e3d480e8db44cfef51b2c81637c7f5a8"},
    };
    for (const auto& [name, digest] : kStacks) {
        const std::string file = fmt::format("tiff/{}", name);
        CHxBigTiffReader reader;
        reader.Open(test::Sample(file));
        const PlaneLayout frame = reader.Layout();
        // One buffer for the whole stack, sized by the first directory's layout. Directory i goes
        // to i * BytesPerPlane(), and as every read asks for that same layout, a page of another
        // shape would be refused instead of shifting those after it.
        Bytes frames(frame.BytesPerPlane() * reader.DirectoryCount());
        for (std::size_t i = 0; i < reader.DirectoryCount(); ++i)
            reader.ReadPlane(MutableByteSpan(frames).subspan(i * frame.BytesPerPlane()), i, frame);
        EXPECT_EQ(test::Sha256(frames), digest) << name;
    }

    // The same codes as for the generated pages of these layouts, here on the sample files.
    EXPECT_EQ(CodeOfFirstPlane(test::Sample("tiff/cmyk8.tif")), imagesets::kSetOptionsNotSupported);
    EXPECT_EQ(CodeOfFirstPlane(test::Sample("tiff/grey4.tif")), E_FAIL);
    EXPECT_EQ(CodeOfFirstPlane(test::Sample("tiff/palette4.tif")), E_FAIL);
}

} // namespace
} // namespace hx::tifset

namespace hx::tifset {
namespace {

// No plane is compared: with damaged bytes either a failure or odd pixels may come out, and the
// point is that opening and reading come to an end in an orderly way.
TEST(PlaneReader, SurvivesDamagedFiles)
{
    test::ScratchFolder folder;
    std::vector<Bytes> intact;
    // Chosen to take different ways through the reader: LZW followed by a plain second page,
    // separate tiled planes, a colour map, 12-bit samples that are unpacked and turned round, and
    // fax compression. A new decoding path should get a file here too.
    const std::vector<std::vector<PlaneFile>> files = {
        {{.bits = 16, .compression = COMPRESSION_LZW}, {.bits = 16}},
        {{.samples = 3, .photometric = PHOTOMETRIC_RGB, .planar = true, .tiled = true}},
        {{.photometric = PHOTOMETRIC_PALETTE, .map = ColourMap::Colours}},
        {{.bits = 12, .photometric = PHOTOMETRIC_MINISWHITE}},
        {{.bits = 1, .compression = COMPRESSION_CCITTFAX4}},
    };
    for (const auto& pages : files) {
        test::WritePlaneFile(folder / "intact.tif", pages);
        // The bytes are kept in memory, so the next file can be written over the same name.
        intact.push_back(ReadWholeFile(folder / "intact.tif"));
    }
    // Adds JPEG data under an RGB tag, which the reader decodes as YCbCr.
    intact.push_back(SubsampledJpegFile(folder / "intact.tif", true));
    const auto path = folder / "damaged.tif";
    test::ExpectSurvivesDamage(intact, [&](const Bytes& bytes) {
        // The whole file is written anew for each damaged variant and closed at the end of this
        // statement, so the reader does not see remains of the one before.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        CHxBigTiffReader reader;
        reader.Open(path);
        const PlaneLayout frame = reader.Layout();
        // The size follows from a layout that may itself be damaged, so working it out is part of
        // what is tried.
        Bytes plane(frame.BytesPerPlane());
        // The count comes from the damaged file, and each directory is asked for in the first
        // one's layout, so one buffer serves them all.
        for (std::size_t directory = 0; directory < reader.DirectoryCount(); ++directory)
            reader.ReadPlane(plane, directory, frame);
    });
}

} // namespace
} // namespace hx::tifset
