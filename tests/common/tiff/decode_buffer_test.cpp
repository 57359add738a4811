#include "common/tiff/decode_buffer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>

namespace hx::tiff {
namespace {

std::uintptr_t PlaceInLine(const DecodeBuffer& buffer)
{
    return reinterpret_cast<std::uintptr_t>(buffer.data()) % 64;
}

TEST(DecodeBuffer, StaysOffVectorAlignmentAndKeepsItsBytesAsItGrows)
{
    DecodeBuffer buffer;
    buffer.resize(100);
    EXPECT_EQ(PlaceInLine(buffer), 8u);
    std::iota(buffer.begin(), buffer.end(), std::uint8_t{1});

    // Past the first size, as a level with larger tiles takes it: kept bytes, then zeros.
    buffer.resize(256 * 256 * 3);
    EXPECT_EQ(PlaceInLine(buffer), 8u);
    EXPECT_EQ(buffer.data()[0], 1);
    EXPECT_EQ(buffer.data()[99], 100);
    EXPECT_TRUE(std::all_of(buffer.begin() + 100, buffer.end(), [](auto b) { return b == 0; }));

    // Shrinking keeps the memory; growing again within it clears what comes back.
    const std::uint8_t* memory = buffer.data();
    std::fill(buffer.begin(), buffer.end(), std::uint8_t{7});
    buffer.resize(10);
    buffer.resize(20);
    EXPECT_EQ(buffer.data(), memory);
    EXPECT_EQ(buffer.data()[9], 7);
    EXPECT_TRUE(std::all_of(buffer.begin() + 10, buffer.end(), [](auto b) { return b == 0; }));
}

} // namespace
} // namespace hx::tiff
