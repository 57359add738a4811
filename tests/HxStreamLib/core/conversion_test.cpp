#include "HxStreamLib/core/frame_target.h"
#include "HxStreamLib/core/messages.h"
#include "HxStreamLib/core/pixel_conversion.h"
#include "common/pixels/sample_packing.h"
#include "platform/files/replacement.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

#include <gmock/gmock.h>

#include <numeric>

namespace hx::stream {
namespace {

using testing::ElementsAre;
using enum DataType;

/// The frame that these lines give. It starts out dirty, so that missing zeros show.
Bytes Convert(FileLayout file, const Bytes& lines, OutputGeometry request = {},
              bool preview = false)
{
    file.frames = 1;
    file = Completed(file);
    const OutputGeometry output = ComputeOutputSize(file, request, preview);
    Bytes pixels(output.width * output.height * output.channels * file.SampleBytes(), 0xEE);
    FrameTarget(file, output, pixels).Store(0, lines);
    return pixels;
}

Bytes Counting(std::size_t count)
{
    Bytes bytes(count);
    std::iota(bytes.begin(), bytes.end(), 1);
    return bytes;
}

TEST(FrameTarget, UndoesHowALineIsStored)
{
    const auto line = [](int width, DataType type) { return FileLayout{width, 1, 1, 1, type}; };
    const auto packed = [&](int width, DataType type, int bits) {
        FileLayout file = line(width, type);
        file.bitDepth = bits;
        file.packed = true;
        return file;
    };
    const struct {
        const char* name;
        FileLayout file;
        Bytes stored;
        Bytes pixels;
    } kCases[] = {
        {"1 bit", packed(9, Bit, 1), {0x81, 0x80}, {255, 0, 0, 0, 0, 0, 0, 255, 255}},
        {"2 bits", packed(4, UnsignedChar, 2), {0b11100100}, {255, 170, 85, 0}},
        {"4 bits", packed(3, UnsignedChar, 4), {0x1F, 0x70}, {17, 255, 119}},
        {"6 bits", packed(2, UnsignedChar, 6), {0b11111100, 0b00010000}, {63, 1}},
        {"10 bits", packed(2, UnsignedShort, 10), {0xFF, 0xC0, 0x10}, {0xFF, 0x03, 0x01, 0x00}},
        {"12 bits", packed(2, UnsignedShort, 12), {0xAB, 0xCD, 0xEF}, {0xBC, 0x0A, 0xEF, 0x0D}},
        {"shifted", {.width = 1, .height = 1, .bitShift = -2}, {3}, {12}},
        {"big-endian",
         {.width = 1, .height = 1, .dataType = UnsignedLong, .swapBytes = true},
         {1, 2, 3, 4},
         {4, 3, 2, 1}},
        {"four samples",
         {.width = 2, .height = 1, .channels = 3, .packRgbx = true},
         Counting(8),
         {1, 2, 3, 5, 6, 7}},
        {"white is 0",
         {.width = 1, .height = 1, .dataType = UnsignedLong, .colorModel = hxcmMinIsWhite},
         {1, 0, 0, 0},
         {0xFE, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& [name, file, stored, pixels] : kCases)
        EXPECT_EQ(Convert(file, stored), pixels) << name;
}

TEST(FrameTarget, ChangesChannels)
{
    const FileLayout rgb{2, 1, 3};
    const Bytes colors = {100, 150, 200, 0, 0, 0};
    EXPECT_THAT(Convert(rgb, colors, {.channels = 1}), ElementsAre(136, 16));
    EXPECT_THAT(Convert(rgb, colors, {.width = 1, .channels = 1}, true), ElementsAre(136));
    EXPECT_THAT(Convert({2, 1, 1}, {7, 8}, {.width = 2, .channels = 2, .originX = 1}),
                ElementsAre(8, 8, 0, 0));
    EXPECT_ERROR(kReadFailed, Convert(rgb, colors, {.channels = 2}));
}

TEST(FrameTarget, SamplesAPreviewFromTheRowThatIsStoredFirst)
{
    EXPECT_THAT(Convert({1, 6}, Counting(6), {.height = 2}, true), ElementsAre(1, 4));
    EXPECT_THAT(
        Convert({.width = 1, .height = 6, .bottomUp = true}, Counting(6), {.height = 2}, true),
        ElementsAre(3, 6));
    EXPECT_THAT(Convert({1, 2}, Counting(2), {.height = 4}, true),
                ElementsAre(1, 1, 1, 1, 2, 2, 2, 2));
}

TEST(FrameTarget, LendsTheImagesMemoryForRowsThatFit)
{
    const FileLayout file{2, 6, 1, 1};
    Bytes pixels(2 * 3);
    FrameTarget target(file, ComputeOutputSize(file, {.height = 3, .originY = 2}), pixels);
    EXPECT_FALSE(target.Wants(0, 2) || target.Wants(5));
    EXPECT_EQ(target.Buffer(3, 2).data(), &pixels[2]);

    std::ranges::copy(Counting(8), target.Buffer(0, 4).begin());
    target.Commit();
    EXPECT_THAT(pixels, ElementsAre(5, 6, 7, 8, 0, 0));
    EXPECT_ERROR(E_INVALIDARG, target.Buffer(5, 2));
}

TEST(FrameTarget, AsksForRowsInTheOrderOfTheFile)
{
    const FileLayout file{.width = 1, .height = 5, .bottomUp = true};
    Bytes pixels(3);
    std::vector<int> rows;
    FrameTarget(file, ComputeOutputSize(file, {.height = 3, .originY = 1}), pixels)
        .ReadLines([&](int row, MutableByteSpan line) { return line[0] = rows.emplace_back(row); });
    EXPECT_THAT(rows, ElementsAre(3, 2, 1));
    EXPECT_THAT(pixels, ElementsAre(1, 2, 3));
}

TEST(FrameTarget, ReadsRawRowsAndNoticesAShortFile)
{
    const test::ScratchFolder folder;
    WriteWholeFile(folder / "raw", Counting(10));
    const File raw(folder / "raw");
    const FileLayout file{2, 4, 1, 1};
    const auto read = [&](int offset, OutputGeometry request, bool preview) {
        const OutputGeometry output = ComputeOutputSize(file, request, preview);
        Bytes pixels(output.width * output.height);
        FrameTarget(file, output, pixels).ReadRaw(raw, offset);
        return pixels;
    };
    EXPECT_THAT(read(2, {.originX = 1, .originY = 1}, false), ElementsAre(6, 8, 10));
    EXPECT_THAT(read(2, {.height = 2}, true), ElementsAre(3, 7));
    EXPECT_THAT(read(6, {.height = 2}, true), ElementsAre(7, 0));
    EXPECT_ERROR(kReadFailed, read(6, {}, false));
}

TEST(SamplePacking, PlacesFieldsAsTheModeSays)
{
    const auto unpack = [](const Bytes& fields, int count, int bits, SampleMode mode,
                           bool inverted = false) {
        Bytes samples(count * PackedSize(1, bits));
        UnpackSamples(samples, fields, count, bits, mode, inverted);
        return samples;
    };
    using enum SampleMode;
    EXPECT_THAT(unpack({0b00011011}, 4, 2, Scaled, true), ElementsAre(255, 170, 85, 0));
    EXPECT_THAT(unpack({0b00011011}, 4, 2, LeftJustified), ElementsAre(0, 64, 128, 192));
    EXPECT_THAT(unpack({0x0F}, 1, 8, Unscaled, true), ElementsAre(0xF0));
    EXPECT_THAT(unpack({0xAB, 0xC0}, 1, 12, Scaled), ElementsAre(0xCA, 0xAB));
    EXPECT_ERROR(E_INVALIDARG, unpack({0xAB}, 1, 12, Scaled));

    const Bytes fields = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67,
                          0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54};
    for (const int bits : {1, 2, 4, 6, 8, 10, 12}) {
        for (const SampleMode mode : {Unscaled, LeftJustified, Scaled}) {
            const int count = fields.size() * 8 / bits;
            Bytes packed(fields.size());
            EXPECT_EQ(PackSamples(packed, unpack(fields, count, bits, mode), count, bits, mode),
                      fields.size());
            EXPECT_EQ(packed, fields) << bits << " bits";
        }
    }
}

TEST(SamplePacking, ReadsFieldsAsNumpysUnpackbitsDoes)
{
    const Bytes fields = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x23, 0x45, 0x67,
                          0x89, 0xAB, 0xCD, 0xEF, 0x10, 0x32, 0x54};
    // The fields that numpy finds in those bits, most significant first.
    const std::pair<int, std::vector<unsigned>> kFields[] = {
        {6, {55, 42, 54, 62, 59, 48, 4, 35, 17, 22, 30, 9, 42, 60, 55, 47, 4, 3, 9, 20}},
        {10, {890, 731, 955, 769, 141, 86, 482, 427, 823, 753, 12, 596}},
        {12, {3562, 3518, 3824, 291, 1110, 1929, 2748, 3567, 259, 596}},
    };
    for (const auto& [bits, expected] : kFields) {
        const std::size_t size = PackedSize(1, bits);
        Bytes samples(expected.size() * size);
        UnpackSamples(samples, fields, expected.size(), bits, SampleMode::Unscaled, false);
        std::vector<unsigned> values;
        for (std::size_t i = 0; i < samples.size(); i += size)
            values.push_back(size == 1 ? samples[i] : Load<std::uint16_t>(&samples[i]));
        EXPECT_EQ(values, expected) << bits << " bits";
    }

    // And numpy's packbits of the ten low bits of each.
    const std::vector<std::uint16_t> words = {1, 2, 3, 1023, 512};
    Bytes packed(7, 0xEE);
    EXPECT_EQ(
        PackSamples(packed, AsBytes(std::span(words)), words.size(), 10, SampleMode::Unscaled), 7);
    EXPECT_THAT(packed, ElementsAre(0x00, 0x40, 0x20, 0x0F, 0xFF, 0x80, 0x00));
}

TEST(PixelConversion, RearrangesSamples)
{
    Bytes bytes = Counting(6);
    SwapRedBlue(bytes, UnsignedShort);
    EXPECT_THAT(bytes, ElementsAre(5, 6, 3, 4, 1, 2));
    FlipVertical(bytes, 2);
    EXPECT_EQ(bytes, Counting(6));
    InterleavePlanes(bytes, Bytes{1, 2}, Bytes{3, 4}, Bytes{5, 6}, UnsignedChar);
    EXPECT_THAT(bytes, ElementsAre(1, 3, 5, 2, 4, 6));
    ExpandPalette(bytes, Bytes{1, 2}, Counting(6));
    EXPECT_THAT(bytes, ElementsAre(4, 5, 6, 0, 0, 0));
}

} // namespace
} // namespace hx::stream
