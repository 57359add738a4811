/*
 * Checks that values put on an image by name pass to a converted copy as they stand at that
 * moment, and that they no longer do so after the engine is reset.
 */
#include "tests/support/host.h"
#include "tests/support/images.h"

namespace hx::test {
namespace {

using ExtendedValuesTest = HostTest;

TEST_F(ExtendedValuesTest, ACopyInheritsTheValuesThatALibraryAddsToImages)
{
    const api::Image image = NewImage(hxptGray16, 1, 1, 2);
    image.Put(u"FramesPerSecond", 12.5);
    image.Put(u"Note", u"left by a script");
    image.FindMember(u"Histogram");

    const api::Image copy = image.ConvertedCopy(hxptGray8, hxicfTemporary);
    image.Put(u"FramesPerSecond", 25.0);
    EXPECT_EQ(copy.Get(u"FramesPerSecond").As<double>(), 12.5);

    engine.Reset();
    EXPECT_TRUE(image.ConvertedCopy(hxptGray8, hxicfTemporary).Get(u"FramesPerSecond").IsEmpty());
}

} // namespace
} // namespace hx::test
