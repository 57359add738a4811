/*
 * Opens TIFF files through the plug-in for the derived tests; the constructor sets the parent
 * first, since both helpers use that one plug-in.
 */
#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"

#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/set_location.h"
#include "platform/files/paths.h"
#include "tests/support/image_sets.h"

namespace hx::test {

TifSetTest::TifSetTest()
    : plugin(api::ImageSetFile::Create(u"HxImageSetFileTifLib.HxImageSetFileTif"))
{
    plugin.SetParent(engine);
}

api::ImageSets TifSetTest::Open(const std::filesystem::path& path) const
{
    api::ImageSets sets;
    plugin.Open(PathText(path), sets);
    return sets;
}

api::Image TifSetTest::LoadOnlyImage(const std::filesystem::path& path) const
{
    // The engine keeps one collection, so the newest set is its last.
    const api::ImageSets sets = Open(path);
    // Item counts from 0: with three sets in the collection, the newest is at index 2. The set
    // must be loaded before its image is read.
    const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
    plugin.LoadImageSet(Variant(set.Raw()), hxicfFramesOnDemand);
    EXPECT_EQ(set.ImageCount(), 1);
    return set.FrameSource(SetLocation({})).Image();
}

} // namespace hx::test
