#include "common/tiff/client_file.h"
#include "platform/files/replacement.h"
#include "tests/support/folders.h"

#include <gtest/gtest.h>

#include <random>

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

} // namespace
} // namespace hx::tiff
