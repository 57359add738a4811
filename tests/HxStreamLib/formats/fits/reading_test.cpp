/*
 * Checks what the FITS reader makes of files: sample values, pixel types, frames, cards and
 * refusals. Apart from a few sample files, the input is built in the test as a list of Hdu,
 * written by FileOf and opened through the stream, so the expected numbers follow from bytes a few
 * lines away. CompressedHdu makes a readable table with a single compressed tile, and Recoded,
 * LineListHdu and PlainTileHdu turn it into other codings. The tile tests read a sound table as
 * well as ones whose claims do not match their bytes. Refusals are compared by code and, where
 * causes share a code, by the end of the message.
 */
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/HxStreamLib/formats/fits/fits_fixture.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>
#include <zlib.h>

namespace hx::test {
namespace {

using stream::kInvalidSource;
using testing::ElementsAre;

/// Of the values of the file, which the calibration of a signed image gives back.
template <class Sample>
std::string SignedSha256(const api::Image& image)
{
    // A double holds every 16-bit and 32-bit integer exactly, so narrowing the calibrated values
    // to Sample loses nothing. The digest is taken over the samples in this machine's byte order,
    // not the big-endian order of the file.
    const std::vector<double> values = CalibratedSamples(image);
    return Sha256(AsBytes(std::vector<Sample>(values.begin(), values.end())));
}

TEST_F(FitsTest, ReadsTheSamplesAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    for (const auto name : {"fits/extensions.fits", "fits/float32.fits", "fits/grey8.fits"})
        EXPECT_TRUE(MatchesSample(Read(Sample(name)), name));
    // These two hold signed integers, so their digests are taken from the calibrated values rather
    // than through MatchesSample.
    EXPECT_EQ(SignedSha256<std::int16_t>(Read(Sample("fits/star-cluster.fits"))),
              FactsOf("fits/star-cluster.fits").pixelSha256);
    EXPECT_EQ(SignedSha256<std::int32_t>(Read(Sample("fits/cube32.fits"))),
              FactsOf("fits/cube32.fits").pixelSha256);

    // The expected value is worked out from the file's own first stored number, read big-endian
    // past the stream, with the offset and the scale written out here. The comparison is in float
    // precision, since the product is not exact.
    const Hdu stored = HdusOf(Sample("fits/scaled.fits"))[0];
    const auto first = Load<std::int16_t>(stored.data.data(), ByteOrder::Big);
    EXPECT_FLOAT_EQ(Samples(Read(Sample("fits/scaled.fits")))[0], 1500 + 0.045777764213996 * first);

    for (const auto name : {"fits/cube32.fits", "fits/float32.fits", "fits/star-cluster.fits"})
        ExpectPartialReadsAgree(Sample(name));
}

TEST_F(FitsTest, ReadsEveryTypeExactly)
{
    // Stored value plus BZERO gives the expected one: -5 + 32768 = 32763 in the second case. That
    // case also writes the offset with a Fortran D exponent and has a single axis, which must
    // still come out as a height of 1.
    const std::tuple<Hdu, std::string, std::vector<double>> cases[] = {
        {ImageHdu(true, 16, {5, 1}, {}, BigEndian<std::int16_t>({-32768, -5, 0, 32767, -1})),
         "Signed Short of 16",
         {-32768, -5, 0, 32767, -1}},
        {ImageHdu(true, 16, {5}, {"BZERO   = 3.2768D4"},
                  BigEndian<std::int16_t>({-32768, -5, 0, 32767, 1})),
         "Unsigned Short of 16",
         {0, 32763, 32768, 65535, 32769}},
        {ImageHdu(true, 32, {5, 1}, {}, BigEndian<std::int32_t>({INT32_MIN, -5, 0, INT32_MAX, 7})),
         "Signed Long of 32",
         {INT32_MIN, -5, 0, INT32_MAX, 7}},
        {ImageHdu(true, -64, {5, 1}, {}, BigEndian({-1e300, 0.1, 0.0, 1e-300, 7.0})),
         "Double of 64",
         {-1e300, 0.1, 0, 1e-300, 7}},
    };
    // The values are compared for exact equality, doubles included, so any detour through a
    // narrower type would show at 0.1 or 1e-300.
    for (const auto& [hdu, type, values] : cases) {
        const api::Stream stream = Open(FileOf({hdu}));
        EXPECT_EQ(ShapeOf(stream), "5 x 1 x 1, " + type + " bits");
        EXPECT_EQ(CalibratedSamples(stream.Read()), values);
    }
}

// The type is chosen by the range that the scaled values can reach, not by BITPIX. With BZERO =
// 1000, 16-bit samples reach 32767 + 1000 = 33767, past a signed short, so they become signed
// longs. With BZERO = 4294967296 they run from 2147483648 to 6442450943, which fits neither 32-bit
// type and leaves double.
TEST_F(FitsTest, AnOffsetThatLeavesTheStoredTypeIsReadInOneThatHoldsIt)
{
    // The standard's signed bytes and unsigned longs, and an offset that no 16 bits hold.
    const std::tuple<Hdu, std::string, std::vector<double>> cases[] = {
        {ImageHdu(true, 8, {4, 1}, {"BZERO   = -128"}, {0, 127, 128, 255}),
         "Signed Short of 16",
         {-128, -1, 0, 127}},
        {ImageHdu(true, 8, {4, 1}, {"BSCALE  = -1"}, {0, 1, 128, 255}),
         "Signed Short of 16",
         {0, -1, -128, -255}},
        {ImageHdu(true, 16, {4, 1}, {"BZERO   = 1000"},
                  BigEndian<std::int16_t>({-32768, -1, 0, 32767})),
         "Signed Long of 32",
         {-31768, 999, 1000, 33767}},
        {ImageHdu(true, 32, {4, 1}, {"BZERO   = 2147483648"},
                  BigEndian<std::int32_t>({INT32_MIN, -1, 0, INT32_MAX})),
         "Unsigned Long of 32",
         {0, 2147483647, 2147483648, 4294967295}},
        {ImageHdu(true, 32, {4, 1}, {"BZERO   = 4294967296"},
                  BigEndian<std::int32_t>({INT32_MIN, -1, 0, INT32_MAX})),
         "Double of 64",
         {2147483648, 4294967295, 4294967296, 6442450943}},
    };
    for (const auto& [hdu, type, values] : cases) {
        const api::Stream stream = Open(FileOf({hdu}));
        EXPECT_EQ(ShapeOf(stream), "4 x 1 x 1, " + type + " bits");
        EXPECT_EQ(CalibratedSamples(stream.Read()), values) << type;
    }
}

TEST_F(FitsTest, TakesTheFirstImageWithDataAndItsFurtherAxesAsFrames)
{
    // The first HDU has no axes and the second has an axis of length 0, so neither has data and
    // the third is taken; the 9 in the fourth must not appear. Its axes 1, 1, 3, 2 make 3 * 2 = 6
    // frames of one pixel. The file name has brackets, which CFITSIO's extended file name syntax
    // would read as a selection, so it must be taken literally.
    const auto file =
        FileOf({ImageHdu(true, 8, {}, {"OBJECT  = 'none'"}), ImageHdu(false, 8, {4, 0}),
                ImageHdu(false, 8, {1, 1, 3, 2}, {}, {1, 2, 3, 4, 5, 6}),
                ImageHdu(false, 8, {1, 1}, {}, {9})},
               " odd [1] name!.fits");
    // Starting at frame 2, counted from zero, skips the samples 1 and 2 and runs across the
    // boundary between the third and fourth axes.
    const api::Image image = Read(file, [](auto& s) { s.SetStartFrame(2); });
    EXPECT_THAT(Samples(image), ElementsAre(3, 4, 5, 6));
    // OBJECT stands in the primary header, and the attributes come from the HDU whose pixels were
    // taken. Keys are padded with blanks to the eight columns of a keyword.
    EXPECT_FALSE(image.Attributes().HasValue(u"OBJECT  ", u"FITS"));
    EXPECT_EQ(image.Attributes().Value(u"SourceFullPath").As<std::u16string>(), PathText(file));

    // The standard allows 999 axes, and the frames of every one count.
    const std::vector<int> axes = {1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 3};
    // Eleven axes, of which those after the second multiply to 2 * 3 = 6 frames.
    const api::Image deep = Read(FileOf({ImageHdu(true, 8, axes, {}, {1, 2, 3, 4, 5, 6})}));
    EXPECT_THAT(Samples(deep), ElementsAre(1, 2, 3, 4, 5, 6));
}

TEST_F(FitsTest, CardsBecomeTextsAndAttributes)
{
    // The cards cover the edge cases of text: a blank before the closing quote that has to stay, a
    // COMMENT without text that is dropped, and a card with a blank keyword that counts as a
    // comment.
    const auto file = FileOf(
        {ImageHdu(true, -32, {1, 1},
                  {"ORIGIN  = 'Mount Stromlo ' / where", "COMMENT one", "COMMENT",
                   "HISTORY flat-fielded", "          two", "DATAMIN = -1.5", "DATAMAX =  2.5 / 9"},
                  BigEndian({1.0F}))});
    // Opening for properties alone must give the same texts and range as a full read, while the
    // pixel stays 0 because it is not loaded.
    for (const hxfmFileMode mode : {hxSTREAM_READ, hxSTREAM_READ_PROPERTIES}) {
        const api::Image image = Open(file, mode).Read();
        EXPECT_THAT(Samples(image), ElementsAre(mode == hxSTREAM_READ ? 1 : 0));
        EXPECT_EQ(image.Artist(), u"Mount Stromlo ");
        EXPECT_EQ(image.Description(), u"COMMENT one\r\nHISTORY flat-fielded\r\n          two");
        EXPECT_EQ(image.RangeMinimum(), -1.5);
        EXPECT_EQ(image.RangeMaximum(), 2.5);

        const auto valueOf = [&](std::u16string_view key) {
            return image.Attributes().Value(key, u"FITS").As<std::u16string>();
        };
        // The attribute keeps everything after the equals sign, leading blanks and the card's
        // comment included, although RangeMaximum above takes just the number 2.5.
        EXPECT_EQ(valueOf(u"DATAMAX "), u"  2.5 / 9");
        // Numbering passes over the empty COMMENT: "COMMENT one" is the first, so the
        // blank-keyword card is the second. Cards that describe the layout, such as NAXIS1, give
        // no text.
        EXPECT_EQ(valueOf(u"Comment2"), u"          two");
        EXPECT_EQ(valueOf(u"History1"), u"HISTORY flat-fielded");
        EXPECT_EQ(valueOf(u"NAXIS1  "), u"");
    }
}

TEST_F(FitsTest, DescribesAClaimThatTheFileCannotHoldAndRefusesItsPixels)
{
    // 8 GB in one frame, and 256 GiB in 64: neither takes memory to describe.
    const std::pair<std::vector<int>, std::string> kClaims[] = {
        {{100'000, 80'000}, "8,000,000,000"},
        {{65'536, 65'536, 64}, "274,877,906,944"},
    };
    for (const auto& [axes, bytes] : kClaims) {
        // Nine bytes of data fill up one FITS block of 2,880 bytes, which is the size that the
        // message reports as held.
        const auto file = FileOf({ImageHdu(true, 8, axes, {}, Bytes(9))});
        const api::Image image = Open(file, hxSTREAM_READ_PROPERTIES).Read();
        EXPECT_EQ(std::tuple(image.Width(), image.Height(), image.FrameCount()),
                  std::tuple(axes[0], axes[1], axes.size() > 2 ? axes[2] : 1));
        // The same file that could be described a moment ago must fail once its pixels are asked
        // for, and the message has to give both the claimed and the present size.
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(kInvalidSource), [&] { Read(file); }),
                    testing::EndsWith("The header claims " + bytes +
                                      " bytes of pixels; the file holds 2,880."));
    }
}

TEST_F(FitsTest, AnImageThatTheFileHoldsButThisComputerCannotFailsForWantOfMemory)
{
    // 1 TiB of pixels, in a file that has room for them but holds none on the disk.
    const auto file = FileOf({ImageHdu(true, 8, {65536, 65536, 256})});
    // 65536 * 65536 * 256 is 2^40, exactly the number of bytes added here. With the claim covered
    // by the file's length, the failure has to come from memory, not from the check that the file
    // is too short.
    std::filesystem::resize_file(file,
                                 std::filesystem::file_size(file) + (std::uintmax_t{1} << 40));
    EXPECT_EQ(Open(file, hxSTREAM_READ_PROPERTIES).Read().FrameCount(), 256);
    EXPECT_REPORTED(E_OUTOFMEMORY, Read(file));
}

TEST_F(FitsTest, RefusesWhatItCannotRead)
{
    EXPECT_REPORTED(stream::kNotSupported,
                    Open(FileOf({ImageHdu(true, 64, {1, 1}, {}, Bytes(8))})));
    // The file exists, made by the statement before, so it is the mode that is refused here; the
    // next line has a readable mode but no file.
    EXPECT_REPORTED(kInvalidSource, Open(folder / "in.fits", hxSTREAM_READ_WRITE));
    EXPECT_REPORTED(kInvalidSource, Open(folder / "missing.fits"));
    // The last two axes multiply to 9,999,800,001 frames, more than a 32-bit count can hold, so
    // opening already fails.
    EXPECT_REPORTED(kInvalidSource, Open(FileOf({ImageHdu(true, 8, {1, 1, 99999, 99999})})));
    EXPECT_REPORTED(kInvalidSource,
                    Read(FileOf({ImageHdu(true, 8, {99999, 99999}, {}, Bytes(9))})));

    // A file without any image data can still be opened and reports a placeholder shape of one
    // pixel; the error is held back until Read.
    const api::Stream empty = Open(FileOf({ImageHdu(true, 8, {})}));
    EXPECT_EQ(ShapeOf(empty), "1 x 1 x 1, Unsigned Char of 8 bits");
    EXPECT_REPORTED(kInvalidSource, empty.Read());
}

/// One row of pixels in one tile of Rice codes of 16 bits; by default four pixels, whose codes are
/// the first value and "no differences".
Hdu CompressedHdu(const Bytes& codes = {0, 7, 0}, int pixels = 4, int blockSize = 32)
{
    // The data is one table row followed by its heap. The row is a descriptor of two big-endian
    // 32-bit numbers, the count of codes and their offset in the heap, so the default codes give 3
    // and 0. NAXIS1 = 8 is the length of this row and PCOUNT that of the heap.
    Hdu tiles{.data = BigEndian<std::int32_t>({std::int32_t(codes.size()), 0})};
    tiles.data.insert(tiles.data.end(), codes.begin(), codes.end());
    // The table below holds views, so the texts made from numbers need names that live until its
    // cards are written.
    const std::string length = std::to_string(codes.size());
    const std::string width = std::to_string(pixels);
    const std::string block = std::to_string(blockSize);
    const std::string form = "'1PB(" + length + ")'";
    const std::pair<std::string_view, std::string_view> kTable[] = {
        {"XTENSION", "'BINTABLE'"},
        {"BITPIX", "8"},
        {"NAXIS", "2"},
        {"NAXIS1", "8"},
        {"NAXIS2", "1"},
        {"PCOUNT", length},
        {"GCOUNT", "1"},
        {"TFIELDS", "1"},
        {"TTYPE1", "'COMPRESSED_DATA'"},
        {"TFORM1", form},
        {"ZIMAGE", "T"},
        {"ZCMPTYPE", "'RICE_1'"},
        {"ZBITPIX", "16"},
        {"ZNAXIS", "2"},
        {"ZNAXIS1", width},
        {"ZNAXIS2", "1"},
        {"ZTILE1", width},
        {"ZTILE2", "1"},
        {"ZNAME1", "'BLOCKSIZE'"},
        {"ZVAL1", block},
        {"ZNAME2", "'BYTEPIX'"},
        {"ZVAL2", "2"},
    };
    // Ten columns of keyword and "= ", then a value that ends in column 30, as fixed-format
    // numbers and logical values do. Recoded depends on the same padding to find a card.
    for (const auto& [keyword, value] : kTable)
        tiles.cards.push_back(fmt::format("{:8}= {:>20}", keyword, value));
    return tiles;
}

/// Gives the cards of `tiles` these values.
Hdu Recoded(Hdu tiles, const std::vector<std::pair<std::string, std::string>>& values)
{
    // Just the cards already present are changed; a keyword that is missing from `tiles` is passed
    // over silently. Padding to eight columns and testing for the equals sign keeps ZVAL1 from
    // matching a longer keyword such as ZVAL10.
    for (std::string& card : tiles.cards) {
        for (const auto& [keyword, value] : values) {
            if (card.starts_with(fmt::format("{:8}=", keyword)))
                card = fmt::format("{:8}= {:>20}", keyword, value);
        }
    }
    return tiles;
}

/// The tile of `CompressedHdu` as a PLIO line list: a header, then 16-bit words that each give an
/// operation in their high four bits.
Hdu LineListHdu(std::initializer_list<std::int16_t> words, int pixels)
{
    // CompressedHdu counts bytes, so nine words put 18 into PCOUNT, which is right for the heap.
    // TFORM1 and the descriptor count elements of 16 bits and have to say 9 instead.
    Hdu tiles =
        Recoded(CompressedHdu(BigEndian(words), pixels),
                {{"ZCMPTYPE", "'PLIO_1'"}, {"TFORM1", fmt::format("'1PI({})'", words.size())}});
    // The descriptor counts words.
    std::ranges::copy(BigEndian<std::int32_t>({std::int32_t(words.size())}), tiles.data.begin());
    return tiles;
}

/// In the gzip format, as CFITSIO codes its tiles.
Bytes Gzipped(const Bytes& bytes)
{
    z_stream stream{};
    // 15 is zlib's largest window, and adding 16 asks for a gzip header and trailer in place of
    // zlib's own.
    constexpr int kGzipWindow = 15 + 16;
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY);
    // With room for the worst case, a single call with Z_FINISH writes the whole stream. The bound
    // depends on the settings, so it is asked for after deflateInit2.
    Bytes coded(deflateBound(&stream, bytes.size()));
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = coded.data();
    stream.avail_out = static_cast<uInt>(coded.size());
    deflate(&stream, Z_FINISH);
    coded.resize(stream.total_out);
    deflateEnd(&stream);
    return coded;
}

/// A tile of `width` pixels without codes, which stores these pixels plainly instead.
Hdu PlainTileHdu(const std::vector<std::int16_t>& stored, int width)
{
    const std::string bytes = std::to_string(2 * stored.size());
    Hdu tiles =
        Recoded(CompressedHdu({}, width), {{"NAXIS1", "16"}, {"PCOUNT", bytes}, {"TFIELDS", "2"}});
    tiles.cards.push_back("TTYPE2  = 'UNCOMPRESSED_DATA'");
    tiles.cards.push_back(fmt::format("TFORM2  = '1PI({})'", stored.size()));
    // Two descriptors make a row of 16 bytes: the first has no codes, the second counts the stored
    // pixels at heap offset 0. Four pixels give PCOUNT 8 and TFORM2 '1PI(4)'.
    tiles.data = BigEndian<std::int32_t>({0, 0, std::int32_t(stored.size()), 0});
    for (const std::int16_t value : stored) {
        const Bytes sample = BigEndian({value});
        tiles.data.insert(tiles.data.end(), sample.begin(), sample.end());
    }
    return tiles;
}

TEST_F(FitsTest, RefusesATableThatWouldMisleadTheLibrary)
{
    const Hdu empty = ImageHdu(true, 8, {});
    // The unaltered table has to read well first, or the refusals below would prove nothing about
    // the altered cards. The empty primary HDU goes in front because a table is an extension.
    EXPECT_THAT(CalibratedSamples(Read(FileOf({empty, CompressedHdu()}))), ElementsAre(7, 7, 7, 7));
    const std::string longName = "TTYPE1  = " + std::string(70, 'A');
    const std::string complexParameter =
        "ZVAL2   =                   (1 / bytes per pixel (1, 2, 4, or 8)";
    // The image's parameters and groups: the library fills as much room as they claim, and runs
    // past its buffer for a negative count.
    for (const std::string card :
         {"NAXIS2  = one", "TFIELDS = 2000000000", "ZTILE1  = 0", "ZVAL1   = 0", longName.c_str(),
          complexParameter.c_str(), "ZPCOUNT = 2147483647", "ZPCOUNT = -2147483648",
          "ZGCOUNT = -65536"}) {
        Hdu table = CompressedHdu();
        // Cards are matched by their eight keyword columns. ZPCOUNT and ZGCOUNT are not in the
        // table and are appended; the others replace the card that is there, so no keyword occurs
        // twice.
        const auto same = [&](const std::string& old) {
            return old.starts_with(card.substr(0, 8));
        };
        if (std::ranges::none_of(table.cards, same))
            table.cards.push_back(card);
        std::ranges::replace_if(table.cards, same, card);
        ExpectSurvives([&] {
            EXPECT_REPORTED(kInvalidSource, Open(FileOf({empty, table}))) << card;
        });
    }
}

TEST_F(FitsTest, TilesAreReadOnlyWithinTheirPlace)
{
    // The first value, then a block code of four bits, one more than the low bits of each pixel
    // stored plainly after as many zeros as the differences from the pixel before have high bits.
    const Hdu empty = ImageHdu(true, 8, {});
    // First case: 5, then 0x29 0x34 is 0010 1001 0011 0100. The code 0010 means one low bit, and
    // the pixels follow as 10, 010, 011, 010, or 0, 2, 3, 2. Even numbers n stand for +n/2 and odd
    // ones for -(n+1)/2, so the differences 0, +1, -2, +1 give 5, 6, 4, 5. In the second, the code
    // 1111 announces differences of 16 plain bits, 0 and 2, hence 5 and 6.
    const std::tuple<std::string_view, Bytes, std::vector<double>> read[] = {
        {"one low bit", {0, 5, 0x29, 0x34}, {5, 6, 4, 5}},
        {"whole pixels", {0, 5, 0xF0, 0, 0, 0, 0x20}, {5, 6}},
    };
    for (const auto& [name, codes, pixels] : read) {
        const api::Image image = Read(FileOf({empty, CompressedHdu(codes, int(pixels.size()))}));
        EXPECT_EQ(CalibratedSamples(image), pixels) << name;
    }

    // In the first, 12 zeros follow the block code with no 1 to end the run. In the second, 12
    // bits remain where a difference needs 16. The third ends right after the first value.
    const std::tuple<std::string_view, Bytes, int> refused[] = {
        {"zeros to the end", {0, 5, 0x20, 0}, 4},
        {"whole pixels cut short", {0, 5, 0xF0, 0}, 2},
        {"no block code", {0, 5}, 4},
    };
    for (const auto& [name, codes, pixels] : refused) {
        const auto file = FileOf({empty, CompressedHdu(codes, pixels)});
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kReadFailed), [&] { Read(file); }),
                    testing::EndsWith("The codes of tile 1 run on past it."))
            << name;
    }

    // A header of seven words, the fourth the length of the list; then the value is raised by 6,
    // and 4 pixels have it.
    const auto list = [](std::int16_t length) {
        // The value starts at 1, so raising it by 6 gives the 7 expected below. Seven header words
        // and two operations make the true length 9.
        return LineListHdu({0, 7, -100, length, 0, 0, 0, 0x2006, 0x4004}, 4);
    };
    EXPECT_THAT(CalibratedSamples(Read(FileOf({empty, list(9)}))), ElementsAre(7, 7, 7, 7));
    // One list claims 100 words in the fourth word though it has nine, one claims 50 in the third
    // though it has three, and one ends before it gives a length.
    for (const Hdu& claiming : {list(100), LineListHdu({0, 0, 50}, 4), LineListHdu({0, 7}, 4)}) {
        const auto file = FileOf({empty, claiming});
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kReadFailed), [&] { Read(file); }),
                    testing::EndsWith("The line list of tile 1 is longer than the tile."));
    }

    // An HCOMPRESS tile of 4 x 4 pixels that claims to be of 100 x 100.
    const Bytes sides = {0xDD, 0x99, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 0};
    // The cards allow 4 x 4 = 16 pixels, while the tile's own header speaks of 10,000. The two
    // parameter cards written for Rice are renamed to the ones that HCOMPRESS takes.
    const auto square = Recoded(CompressedHdu(sides, 4), {{"ZCMPTYPE", "'HCOMPRESS_1'"},
                                                          {"ZNAXIS2", "4"},
                                                          {"ZTILE2", "4"},
                                                          {"ZNAME1", "'SCALE'"},
                                                          {"ZVAL1", "0"},
                                                          {"ZNAME2", "'SMOOTH'"},
                                                          {"ZVAL2", "0"}});
    const auto squareFile = FileOf({empty, square});
    EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kReadFailed), [&] { Read(squareFile); }),
                testing::EndsWith("The header of tile 1 claims more pixels than the tile has."));

    const auto plain = FileOf({empty, PlainTileHdu({1, 2, 3, 4}, 4)});
    EXPECT_THAT(CalibratedSamples(Read(plain)), ElementsAre(1, 2, 3, 4));
    const auto overlong = FileOf({empty, PlainTileHdu(std::vector<std::int16_t>(4000, 1), 4)});
    EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kReadFailed), [&] { Read(overlong); }),
                testing::EndsWith("Tile 1 stores more pixels than it has."));

    // Gzip codes take the pixels in the file's byte order. Those that inflate to far more than the
    // tile holds would take the library as much memory, and those cut short memory without end.
    const auto gzip = [&](const Bytes& codes) {
        return FileOf({empty, Recoded(CompressedHdu(codes, 4), {{"ZCMPTYPE", "'GZIP_1'"}})});
    };
    const Bytes pixels = Gzipped(BigEndian<std::int16_t>({1, 2, 3, 4}));
    EXPECT_THAT(CalibratedSamples(Read(gzip(pixels))), ElementsAre(1, 2, 3, 4));
    // The gzip trailer is eight bytes long, so dropping ten also removes the end of the deflate
    // data itself.
    const Bytes cut(pixels.begin(), pixels.end() - 10);
    // The tile has room for 4 * 2 = 8 bytes; the first codes inflate to 100,000.
    for (const Bytes& codes : {Gzipped(Bytes(100000)), cut}) {
        const auto file = gzip(codes);
        EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kReadFailed), [&] { Read(file); }),
                    testing::EndsWith("The codes of tile 1 are cut short or inflate to more than "
                                      "it holds."));
    }

    // The library would take as much memory as a tile claims before it finds the heap too short.
    Hdu claiming = CompressedHdu();
    // Overwrites just the count in the descriptor. The offset stays 0 and the heap still has three
    // bytes, against a claim of 2^30.
    std::ranges::copy(BigEndian<std::int32_t>({1 << 30}), claiming.data.begin());
    const auto file = FileOf({empty, claiming});
    EXPECT_THAT(DetailOfFailure(HXU::ReportedCode(stream::kReadFailed), [&] { Read(file); }),
                testing::EndsWith("Tile 1 lies outside the heap of its table."));
}

TEST_F(FitsTest, SurvivesDamagedFiles)
{
    // Cards for the scale, the blank value, the range and the description, used with both an
    // integer and a float image.
    const std::vector<std::string> scaled = {"BZERO   = 100.5", "BSCALE  = 2", "BLANK   = 0",
                                             "DATAMIN = -1.5",  "DATAMAX = 9", "COMMENT one"};
    const Hdu empty = ImageHdu(true, 8, {});
    ReadDamagedCopies({
        FileOf({ImageHdu(true, 16, {2, 1, 2}, scaled, BigEndian<std::int16_t>({1, 2, 3, -4}))}),
        FileOf({ImageHdu(true, 32, {2, 1}, {}, BigEndian({1, -2}))}),
        FileOf({empty, ImageHdu(false, -32, {1, 2}, scaled, BigEndian({1.0F, -2.0F}))}),
        FileOf({empty, CompressedHdu()}),
    });
}

} // namespace
} // namespace hx::test
