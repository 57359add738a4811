/*
 * Compares the buffered file with a plain array in memory over a long random mix of writes, reads
 * and seeks, then checks which error each kind of failure gives. The generator has its default
 * seed, so every run takes the same steps.
 */
#include "HxStreamLib/core/raster_file.h"

#include "platform/files/replacement.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

#include <random>

namespace hx::stream {
namespace {

using From = CHxRasterFile::From;

TEST(RasterFile, BehavesLikeBytesInMemoryUnderAnyMixOfCalls)
{
    const test::ScratchFolder folder;
    CHxRasterFile file(folder / "file", File::Mode::Create);
    Bytes model;
    std::int64_t position = 0;
    std::mt19937 random;
    for (int step = 0; step < 1500; ++step) {
        // Mostly small, and now and then larger than the buffer.
        Bytes bytes(1 + random() % (step % 16 == 0 ? 70000 : 300));
        switch (random() % 4) {
        case 0:
            // Passed by reference, as a copy would leave `random` where it was and its next
            // numbers would repeat these bytes.
            std::ranges::generate(bytes, std::ref(random));
            file.WriteBuffered(bytes);
            // A write after a seek past the end leaves a gap, which the file must fill with zeros
            // as resize() does here.
            model.resize(std::max(model.size(), position + bytes.size()));
            std::ranges::copy(bytes, model.begin() + position);
            position += bytes.size();
            break;
        case 1:
            // Near the end fewer bytes arrive than were asked for, so the array shrinks to the
            // count returned.
            bytes.resize(file.ReadSome(bytes));
            for (const std::uint8_t byte : bytes)
                ASSERT_EQ(byte, model.at(position++));
            break;
        case 2:
            if (position < std::ssize(model)) {
                ASSERT_EQ(file.ReadByte(), model[position++]);
            }
            break;
        default:
            // Half of the seeks go anywhere up to 8 bytes past the end, the others a short way
            // back.
            const std::int64_t target = random() % 2 ? random() % (model.size() + 9)
                                                     : std::max<std::int64_t>(position - 150, 0);
            // The order matches the values of From: start, current position, end.
            const std::int64_t bases[] = {0, position, std::ssize(model)};
            const int from = random() % 3;
            ASSERT_EQ(file.SeekBuffered(target - bases[from], From(from)), target);
            position = target;
        }
        ASSERT_EQ(file.Position(), position);
    }
    // Closing writes out what is still in the buffer, so it must come before the file is read
    // back.
    file.Close();
    EXPECT_EQ(ReadWholeFile(folder / "file"), model);
}

TEST(RasterFile, TellsItsFailuresApart)
{
    const test::ScratchFolder folder;
    EXPECT_ERROR(STG_E_FILENOTFOUND, CHxRasterFile(folder / "missing"));
    WriteWholeFile(folder / "file", Bytes{1, 2, 3});
    CHxRasterFile file(folder / "file");
    EXPECT_ERROR(STG_E_SEEKERROR, file.SeekBuffered(-4, From::End));
    // The failed seek has not moved the position, so this still reads the first two bytes.
    EXPECT_EQ(file.Read<std::uint16_t>(ByteOrder::Big), 0x0102);

    Bytes rest(2);
    EXPECT_ERROR(STG_E_READFAULT, file.ReadBuffered(rest));
    // One byte is left where two were wanted; it is delivered although the call fails.
    EXPECT_EQ(rest[0], 3);
    // The file is open for reading only, but the bytes just go to the buffer, so the error first
    // shows in Close().
    file.WriteBuffered(rest);
    EXPECT_ERROR(STG_E_WRITEFAULT, file.Close());
}

} // namespace
} // namespace hx::stream
