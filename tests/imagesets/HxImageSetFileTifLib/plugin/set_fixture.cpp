#include "tests/imagesets/HxImageSetFileTifLib/plugin/set_fixture.h"

#include "platform/files/paths.h"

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

} // namespace hx::test
