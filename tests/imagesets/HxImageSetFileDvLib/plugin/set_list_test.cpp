// LIF and DeltaVision files opened as a host opens any set: through the list of set libraries,
// which tries each in turn.

#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_files.h"
#include "interfaces/host/image_sets.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/imagesets/HxImageSetFileLifLib/lif_builder.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

namespace hx::test {
namespace {

// Holds a scratch folder, the list of set libraries and one LIF stack, so that a test can write
// bytes to a file and open it by nothing but its path.
struct SetListTest : HostTest {
    std::filesystem::path Write(const Bytes& bytes, const std::string& name)
    {
        const std::filesystem::path path = folder / name;
        // The file object is a temporary that ends with this statement, before the path is handed
        // to a library.
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    /// The pixels of every image of the first set, channel after channel.
    Bytes OpenThroughList(const std::filesystem::path& path) const
    {
        // The collection owns its sets, and with them their images.
        const api::ImageSets sets = files.Open(PathText(path));
        const api::ImageSet set = sets.Item(Variant(LONG{0}));
        Bytes all;
        // Only the channel is named in a location, so one image is taken for each channel and
        // their bytes are joined in channel order.
        for (LONG c = 0; c < set.Length(hxsdChannel); ++c) {
            const Bytes pixels =
                PixelBytes(set.FrameSource(SetLocation({{hxsdChannel, c}})).Image());
            all.insert(all.end(), pixels.begin(), pixels.end());
        }
        return all;
    }

    ScratchFolder folder;
    const api::ImageSetFiles files =
        Create<api::ImageSetFiles>(u"HxImageSetFilesLib.HxImageSetFiles");
    const LifTestElement stack = LifStack("stack", "MemBlock_1", 4, 3, 1, 2);
};

TEST_F(SetListTest, EachFileFindsItsLibrary)
{
    const std::filesystem::path lif = Write(LifBytes({.elements = {stack}}), "cells.lif");
    const std::filesystem::path dv = Write(FileOf({.order = ByteOrder::Big}), "cells.dv");
    // CanOpen answers with the name of the library that takes the file, so a set claimed by the
    // wrong one shows up before pixels are compared.
    EXPECT_EQ(files.CanOpen(PathText(lif)), u"HxImageSetFileLifLib.HxImageSetFileLif");
    EXPECT_EQ(files.CanOpen(PathText(dv)), u"HxImageSetFileDvLib.HxImageSetFileDv");
    EXPECT_EQ(OpenThroughList(lif), stack.data);
    // The DeltaVision pixels are checked by their amount alone, the LIF pixels byte for byte.
    EXPECT_EQ(OpenThroughList(dv).size(), std::size_t(2 * kWidth * kHeight * 12));
}

TEST_F(SetListTest, DamagedFilesEndInASetOrAnError)
{
    // Both files start out intact, and the callback opens each set of bytes it is given.
    ExpectSurvivesDamage({LifBytes({.elements = {stack}}), FileOf({.sequence = 1})},
                         [&](const Bytes& bytes) {
                             // The name has no extension, so it tells a library nothing about the
                             // format.
                             const std::filesystem::path path = Write(bytes, "damaged");
                             AllowRefusal([&] { OpenThroughList(path); });
                         });
}

} // namespace
} // namespace hx::test
