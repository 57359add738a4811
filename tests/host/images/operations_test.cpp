#include "interfaces/host/operations.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using Operations = HostTest;
using testing::ElementsAre;

TEST_F(Operations, FillTheSelectedFramesOrAViewWithAValueThatFits)
{
    const auto operations = Create<api::Operations2>(u"HxOperations");
    const api::Image image = NewImage(hxptGray12, 2, 1, 2);
    image.SetFrameSelection(1);
    EXPECT_EQ(operations.Fill(1e6, image), image);
    operations.Fill(6.7,
                    image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, 0, 1, 0, 1, 0));
    EXPECT_THAT(Samples(image), ElementsAre(0, 7, 4095, 4095));
}

} // namespace
} // namespace hx::test
