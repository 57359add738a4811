/*
 * The tests write a text header and a raw pixel file side by side and open the pair through the
 * stream library. The header's path is the data file's path plus ".dlh", and a test that needs the
 * header appends that ending itself. From the same small volume they vary the header text, the
 * names or the target of a copy, and compare what comes back with the pixels that went in.
 */
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/storage/compound_storage.h"
#include "platform/text/strings.h"
#include "tests/support/frame_labels.h"

namespace hx::test {
namespace {

using stream::kInvalidSource;

// The sizes must agree with the fixture's volume of 5 x 4 x 3. The values stand after a blank, on
// the next line behind a tab, and directly behind the bracket, so one read covers three layouts.
// The key "aperature" must keep this spelling: the header is refused with "aperture".
constexpr std::string_view kHeader = "[width - x] 5\r\n[height - y]\r\n\t4\r\n[depth - z]3\r\n"
                                     "[x-pixel size - micrometers] 0.25\r\n"
                                     "[y-pixel size - micrometers] 0.5\r\n"
                                     "[z-slice spacing - nanometers] 200\r\n"
                                     "[emission wavelength] 520\r\n"
                                     "[numerical aperature] 1.4\r\n"
                                     "[refractive index] 1.515\r\n";

struct DebluraTest : StreamTest {
    DebluraTest() : StreamTest(u"HxStreamLib.HxStream") {}

    // Takes the pixels that the volume has at the time of the call, so a test that wants others
    // assigns them first.
    std::filesystem::path MakeVolume(const std::string& name, std::string_view header = kHeader)
    {
        MakeFile(name + ".dlh", AsBytes(header));
        return MakeFile(name, PixelBytes(volume));
    }

    api::Image volume = NoiseImage(hxptGray8, 5, 4, 3);
};

TEST_F(DebluraTest, OpensByEitherNameAndTellsTheTypeByTheLength)
{
    // The header names no sample type. For the same 60 samples the data file has 60 bytes or 240,
    // which leaves 1 or 4 bytes for each.
    for (const hxPixelTypeCode type : {hxptGray8, hxptGrayFloat}) {
        volume = NoiseImage(type, 5, 4, 3);
        const auto data = MakeVolume("v.dlb");
        for (const auto& file : {data, folder / "v.dlb.dlh"}) {
            const api::Image image = Read(file);
            EXPECT_TRUE(SameImage(image, volume));
            EXPECT_EQ(image.Name(), u"v.dlb");
            EXPECT_EQ(PixelSizeOf(image), "0.25 x 0.5 µm");
        }
        ExpectPartialReadsAgree(data);
    }
    // The header's name differs in case from that of the data file. The volume is still the float
    // one from the last round of the loop.
    MakeFile("w.dlv.DLH", AsBytes(kHeader));
    EXPECT_TRUE(SameImage(Read(MakeFile("W.DLV", PixelBytes(volume))), volume));
}

TEST_F(DebluraTest, NeedsEveryKeyAndAllThePlanes)
{
    const auto changed = [&](std::string_view from, std::string_view to) {
        return MakeVolume("v.dlb", ReplaceAll(kHeader, from, to));
    };
    EXPECT_TRUE(SameImage(Read(changed("nanometers", "micrometers")), volume));
    EXPECT_REPORTED(kInvalidSource, Open(changed("nanometers", "meters")));
    EXPECT_REPORTED(kInvalidSource, Open(changed("aperature", "aperture")));
    EXPECT_REPORTED(kInvalidSource, Open(changed("z]3", "z]0")));
    EXPECT_REPORTED(kInvalidSource, Open(changed("x] 5", "x] -5")));
    // Four planes of 5 x 4 need 80 bytes where the file has 60.
    EXPECT_REPORTED(kInvalidSource, Read(changed("z]3", "z]4")));
    // Its properties are the header's, however many pixels that claims.
    EXPECT_EQ(Open(changed("z]3", "z]300000"), hxSTREAM_READ_PROPERTIES).Read().FrameCount(),
              300'000);
    EXPECT_REPORTED(kInvalidSource, Open(MakeFile("alone.dlb.dlh", AsBytes(kHeader))));
}

TEST_F(DebluraTest, ADuplicateIsAWholeVolumeAndNeverHarmsTheOriginal)
{
    const auto data = MakeVolume("v.raw");
    const api::Stream stream = Open(folder / "v.raw.dlh");
    // The first name is that of a header, the second that of a data file; either must yield a
    // complete pair.
    for (const auto name : {"a.dlb.dlh", "b.dlv"}) {
        stream.Duplicate(PathText(folder / name));
        EXPECT_TRUE(SameImage(Read(folder / name), volume)) << name;
    }

    stream.Duplicate(PathText(folder / "v.raw.hdr"));
    EXPECT_EQ(AsText(ReadWholeFile(folder / "v.raw.hdr")), kHeader);
    // The third name would make "v.raw.dlh" its data file, which is the header of the open stream.
    // The last lies in a folder that the test does not create.
    for (const auto name : {"v.raw", "v.raw.dlh", "v.raw.dlh.dlh", "missing/v.dlb"})
        EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(PathText(folder / name))) << name;
    EXPECT_TRUE(SameImage(Read(folder / "v.raw.dlh"), volume));

    EXPECT_ERROR(E_POINTER, stream.Duplicate(ByteStream::InMemory().Get()));
    EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(7));
    EXPECT_REPORTED(stream::kNotOpen,
                    api::Stream::Create(u"HxStreamLib.HxStreamdlv").Duplicate(u"x"));
}

TEST_F(DebluraTest, ADuplicateInAStorageOpensFromThere)
{
    // An element of a compound storage can have a name of at most 31 characters. These names have
    // 5, 20 and 35, so the last cannot be used as it is.
    for (const auto name :
         {"v.dlb", "a name of twenty.dlb", "a name too long for any storage.dlb"}) {
        const Storage storage = Storage::InMemory();
        Open(MakeVolume(name)).Duplicate(storage.Get());
        const api::Stream copy = NewStream();
        copy.Open(storage.Get());
        EXPECT_TRUE(SameImage(copy.Read(), volume)) << name;
    }
}

TEST_F(DebluraTest, SurvivesDamagedHeaders)
{
    const auto data = MakeVolume("v.dlb");
    ReadDamagedCopies({folder / "v.dlb.dlh"}, data);
}

} // namespace
} // namespace hx::test
