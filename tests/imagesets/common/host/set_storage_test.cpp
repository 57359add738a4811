#include "common/module/module.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_storage.h"
#include "interfaces/host/image_classes.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

// The test program is a library of its own, with the set messages for its reports.
HXU::CHxModule& HXU::ThisModule()
{
    static CHxModule module({.strings = {hx::imagesets::SetMessageStrings()}});
    return module;
}

namespace hx::test {
namespace {

/// Frames whose every byte is the number of the frame.
class NumberedFrames final : public imagesets::SetFrameReader {
public:
    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override
    {
        Require(channel == 1, imagesets::kSetReadFailed);
        const std::size_t each = frames.size() / std::size_t(count);
        for (LONG i = 0; i < count; ++i)
            std::fill_n(frames.begin() + i * each, each, std::uint8_t(first + i));
    }
};

using SetStorageTest = HostTest;

TEST_F(SetStorageTest, ReadsWholeFramesWhileOpenAndNeverAfterItCloses)
{
    const auto storage = Make<imagesets::CHxImageSetStorage>(GUID{});
    storage->SetFrameGeometry(5, 3, 4, MakePixelType(hxpsUnsigned, hxpcGray, 12, 1));
    EXPECT_EQ(storage->LineBytes(), 10);
    EXPECT_EQ(storage->ByteSize(), 10 * 3 * 4);
    VARIANT_BOOL opened = VARIANT_TRUE;
    ASSERT_EQ(storage->Open(&opened), S_OK);
    EXPECT_EQ(opened, VARIANT_FALSE) << "Without a reader it does not open.";

    storage->SetSourceObject(nullptr, std::make_shared<NumberedFrames>(), 1);
    ASSERT_EQ(storage->Open(&opened), S_OK);
    EXPECT_EQ(opened, VARIANT_TRUE);
    std::vector<std::uint8_t> frame(30);
    EXPECT_EQ(storage->ReadRegion(frame.data(), 2, 1, 0, 0, 4, 2, 1, 1), S_OK);
    EXPECT_THAT(frame, testing::Each(2));

    // Less than a whole frame is refused before anything is written.
    std::vector<std::uint8_t> row(5, 0xEE);
    EXPECT_EQ(storage->ReadRegion(row.data(), 2, 1, 0, 1, 4, 1, 1, 1), E_INVALIDARG);
    EXPECT_EQ(storage->ReadRegion(row.data(), 2, 1, 1, 0, 3, 2, 1, 1), E_INVALIDARG);
    EXPECT_THAT(row, testing::Each(0xEE));

    ASSERT_EQ(storage->Close(), S_OK);
    ASSERT_EQ(storage->Open(&opened), S_OK);
    EXPECT_EQ(opened, VARIANT_FALSE);

    // A reader's failure is the region's, as it was raised.
    storage->SetSourceObject(nullptr, std::make_shared<NumberedFrames>(), 0);
    ASSERT_EQ(storage->Open(&opened), S_OK);
    EXPECT_EQ(storage->ReadRegion(frame.data(), 0, 1, 0, 0, 4, 2, 1, 1), imagesets::kSetReadFailed);
}

} // namespace
} // namespace hx::test
