/*
 * Checks the helpers below the tag code: the order of labels, copying, division, storage per
 * thread, text sinks, the results text and file paths. The results sink is one shared instance, so
 * its case clears it before writing, while the storage case makes pools of its own and only looks
 * at the library's. The path case works in a scratch folder, where a file must first be missing,
 * then be created, and then open as an existing one.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/char_order.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/file_paths.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/parallel_copy.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/results_stream.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/text_buffer_sink.h"
#include "imagesets/HxImageSetFileDm3Lib/foundation/thread_storage.h"
#include "platform/files/paths.h"
#include "tests/support/folders.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

namespace hx::dm {
namespace {

TEST(CharOrder, CapitalsComeFirstAndPrefixesBeforeLongerLabels)
{
    EXPECT_GT(CompareCharOrder("a", "A"), 0);
    EXPECT_LT(CompareCharOrder("a", "B"), 0);
    // Unlike the character codes, the collation interleaves the cases.
    EXPECT_GT(CompareCharOrder("Z", "a"), 0);
    // A label that is the start of another sorts before it.
    EXPECT_EQ(CompareCharOrder("Data", "Data2"), -1);
    EXPECT_EQ(CompareCharOrder("Data2", "Data"), 1);
    EXPECT_EQ(CompareCharOrder("x", "x"), 0);
    // An accented capital A comes after A and before a.
    EXPECT_LT(CharOrder('A'), CharOrder(174));
    EXPECT_LT(CharOrder(174), CharOrder('a'));
    // Code 135 likewise falls between a and B, so the variants of a letter stay together ahead of
    // the next letter.
    EXPECT_LT(CharOrder('a'), CharOrder(135));
    EXPECT_LT(CharOrder(135), CharOrder('B'));
}

TEST(FoundationUtilities, CopyAndDivide)
{
    // Covers the empty copy and the counts just below, at and just above 10240.
    for (const std::size_t count : {0u, 10239u, 10240u, 10241u}) {
        std::vector<std::uint8_t> source(count);
        std::iota(source.begin(), source.end(), std::uint8_t{1});
        std::vector<std::uint8_t> target(count);
        ParallelCopy(target.data(), source.data(), count);
        EXPECT_EQ(target, source);
    }
    // The shift binds before the or, so this is 2^40 + 5. Half of it is 2^39 + 2 with 1 left over,
    // which 32 bits could not hold.
    const auto wide = DivideWithRemainder(std::uint64_t{1} << 40 | 5, std::uint64_t{2});
    EXPECT_EQ(wide.quotient, (std::uint64_t{1} << 39) + 2);
    EXPECT_EQ(wide.remainder, 1u);
    const auto narrow = DivideWithRemainder(std::uint64_t{7}, std::uint32_t{2});
    EXPECT_EQ(narrow.quotient, 3u);
    EXPECT_EQ(narrow.remainder, 1u);
}

TEST(FoundationUtilities, ThreadStorageCountsInWordsUntilItIsFull)
{
    ThreadStoragePool pool;
    // Sizes are rounded up to 4 bytes, so requests of 1, 2 and 3 start at 0, 4 and 8 and use 12 in
    // all.
    EXPECT_EQ(pool.Allocate(1).offset, 0u);
    EXPECT_EQ(pool.Allocate(2).offset, 4u);
    EXPECT_EQ(pool.Allocate(3).offset, 8u);
    EXPECT_EQ(pool.BytesHandedOut(), 12u);
    EXPECT_THROW(pool.Allocate(0xFFFFFFF0u), FoundationError);
    // A refused request leaves the count as it was, so the pool can still be used.
    EXPECT_EQ(pool.BytesHandedOut(), 12u);
    // Brings the pool to 252 bytes. One more byte would be rounded up to 4 and is refused, so 252
    // is as far as this pool gets here.
    ThreadStorageSlot big = pool.Allocate(240);
    EXPECT_TRUE(big.IsValid());
    try {
        pool.Allocate(1);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Code(), kSystemError);
        EXPECT_EQ(error.Parameter(), kOutOfMemory);
    }
    pool.Release(big);
    // Releasing gives up the slot but not its bytes: the number of slots falls from 4 to 3, and
    // the bytes handed out stay at 252.
    EXPECT_EQ(pool.SlotCount(), 3u);
    EXPECT_EQ(pool.BytesHandedOut(), 252u);

    // Each thread has bytes of its own.
    ThreadStoragePool own;
    const ThreadStorageSlot slot = own.Allocate(4);
    *slot.Data() = 1;
    // The new thread sees zero where this one stored 1. It is joined at once, so it has ended
    // before the slot is read again.
    std::thread([&] { EXPECT_EQ(*slot.Data(), 0); }).join();
    EXPECT_EQ(*slot.Data(), 1);
    EXPECT_EQ(LibraryThreadStorage().BytesHandedOut(), 12u);
}

TEST(FoundationUtilities, TextBufferSinksHoldMessages)
{
    char buffer[16];
    TextCursor cursor{buffer, buffer, buffer + sizeof buffer};
    TextBufferSink sink(cursor);
    FormatToProvider(sink, "%d-%s", 7, "x");
    EXPECT_EQ(std::string(buffer, cursor.cursor), "7-x");
    // A new message replaces the old one and is cut at the 16 bytes of the buffer. They are all
    // text with no terminator, which is why the string is built from two pointers.
    DescribeError(38, 0, sink);
    EXPECT_EQ(std::string(buffer, cursor.cursor), "An error (38,0) ");
    const std::string text = "message";
    EXPECT_EQ(sink.Assign({text.data(), text.size()}), 7u);
    EXPECT_EQ(sink.View().size(), 7u);
}

TEST(FoundationUtilities, ResultsGoToOneText)
{
    ResultsSink::Instance().Clear();
    ResultsOutStream& stream = ResultsStream(1);
    stream << "caf\xE9\n" << std::string(300, 'x');
    // Pushes out what the stream still holds, so that the sink has the whole text when it is read:
    // 4 letters, one separator and 300 more characters.
    stream.flush();
    const std::u16string text = ResultsSink::Instance().Text();
    EXPECT_EQ(text.size(), 305u);
    EXPECT_EQ(text.substr(0, 5), u"caf\u00E9\u2028");
}

TEST(FoundationUtilities, PathsAreMadeFullAndFilesOpened)
{
    hx::test::ScratchFolder folder;
    // The folder "a" is not created here, so the ".." has to be resolved in the text of the path.
    const std::u16string name = PathText(folder / "a" / ".." / "f.dm3");
    EXPECT_EQ(NormalizeFilePath(name), PathText(folder / "f.dm3"));
    // Paths of any length.
    const std::u16string relative = std::u16string(300, u'n') + u"/x";
    const std::u16string full = NormalizeFilePath(relative);
    EXPECT_EQ(full.front(), u'/');
    EXPECT_TRUE(full.ends_with(u"/" + relative));
    try {
        OpenFileHandle(PathText(folder / "missing"), false);
        FAIL();
    } catch (const FoundationError& error) {
        EXPECT_EQ(error.Code(), kSystemError);
        // The parameter carries the system's own error number, here for a file that does not
        // exist.
        EXPECT_EQ(error.Parameter(), static_cast<std::uint64_t>(ENOENT));
    }
    File made = OpenFileHandle(PathText(folder / "made"), true);
    EXPECT_TRUE(made);
    CloseFileHandle(made);
    // Closing also empties the handle, so it no longer tests as open.
    EXPECT_FALSE(made);
    EXPECT_TRUE(OpenFileHandle(PathText(folder / "made"), false));
}

} // namespace
} // namespace hx::dm
