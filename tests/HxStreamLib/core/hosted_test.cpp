// What a format object does only with the dispatcher around it and a place in the host's tree.

#include "common/host_access/aoi.h"
#include "common/values/arrays.h"
#include "interfaces/HxStreamLib/stream_info.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/support/streams.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;

struct HostedStream : StreamTest {
    HostedStream() : StreamTest(u"HxStreamLib.HxStream") {}

    api::Image Thumbnail(const std::filesystem::path& file, LONG frame, LONG side) const
    {
        LONG width = side, height = side;
        api::Image thumbnail = Open(file).As<api::StreamInfo>().GetThumbnail(frame, width, height);
        EXPECT_EQ(std::pair(width, height), std::pair(thumbnail.Width(), thumbnail.Height()));
        return thumbnail;
    }
};

TEST_F(HostedStream, MakesAThumbnailOfAnyFrameInTheFilesProportions)
{
    const auto file = Write(
        "a.tif", PaintImage(hxptGray8, 40, 20, 4, [](auto p) { return p.x + p.y + 50 * p.frame; }));
    EXPECT_TRUE(SameImage(Thumbnail(file, 3, 4),
                          MakeImage(hxptGray8, 4, 2, {150, 160, 170, 180, 160, 170, 180, 190})));
    EXPECT_ERROR(E_INVALIDARG, Thumbnail(file, 4, 4));
}

TEST_F(HostedStream, RendersAThumbnailOfDeeperSamplesInEightBits)
{
    const auto file = Write("a.png", MakeImage(hxptGray16, 4, 1, {1000, 7, 3000, 7}));
    EXPECT_TRUE(SameImage(Thumbnail(file, 0, 2), MakeImage(hxptGray8, 2, 1, {0, 255})));
}

TEST_F(HostedStream, TellsItsCapabilitiesAlwaysButItsThumbnailsOnlyWhenOpen)
{
    const auto png = api::Stream::Create(u"HxStreamLib.HxStreampng");
    const auto info = png.As<api::StreamInfo>();
    EXPECT_EQ(info.HxStreamCapabilities(), 0x223);
    EXPECT_TRUE(info.OwningHxStream() == png);
    EXPECT_ERROR(0x84000073, info.GetThumbnailCount(0));

    png.Open(PathText(Write("a.png", NewImage(hxptGray8, 1, 1))));
    EXPECT_EQ(info.GetThumbnailCount(0), 0);
    EXPECT_TRUE(info.GetThumbnailSizes(0).IsEmpty());
}

TEST_F(HostedStream, TheFileOfAnImageReadsIntoIt)
{
    const auto file = Write("a.tif", MakeImage(hxptGray8, 2, 1, {1, 2, 3, 4}));
    const api::Image image = NewImage(hxptGray8, 2, 1);
    const auto stream = MemberOf<api::Stream>(image.Raw(), u"File");
    stream.Open(PathText(file));
    EXPECT_TRUE(stream.Read(hxicfFramesOnDemand) == image);
    EXPECT_THAT(Samples(image), ElementsAre(1, 2, 3, 4));
}

TEST_F(HostedStream, AnImageCountsAsSavedOnlyWhenItsFileHasAllOfIt)
{
    const auto save = [&](const char* name, int frames) {
        const api::Image image = NoiseImage(hxptGray8, 2, 2, frames);
        image.SetModified(true);
        const auto stream = MemberOf<api::Stream>(image.Raw(), u"File");
        stream.Open(PathText(folder / name), hxSTREAM_WRITE);
        stream.Write();
        return std::tuple(image.Modified(), image.FileName(), (stream.Flags() & hxsfCanSave) != 0);
    };
    EXPECT_EQ(save("whole.tif", 3), std::tuple(false, u"whole.tif", true));
    EXPECT_EQ(save("whole.png", 1), std::tuple(false, u"whole.png", true));
    EXPECT_EQ(save("first frame.png", 3), std::tuple(true, u"", false));
}

TEST_F(HostedStream, OnlySavingAsIsLimitedToTheAreaOfInterest)
{
    const auto formula = [](int x, int y, int frame) { return x + 50 * y + 5000 * frame; };
    const api::Image image =
        PaintImage(hxptGray16, 40, 20, 3, [&](auto p) { return formula(p.x, p.y, p.frame); });
    image.SetFrameSelection(HXU::MakeArray({1, 2}));
    const auto part = [&](int left, int top, int width, int height) {
        return PaintImage(hxptGray16, width, height, 2,
                          [&](auto p) { return formula(p.x + left, p.y + top, p.frame + 1); });
    };
    const auto save = [&](hxsfStreamFlags flags) {
        return Read(Write("a.tif", image, [&](auto stream) { stream.SetFlags(flags); }));
    };
    EXPECT_TRUE(SameImage(save(hxsfIsSaveAs), part(0, 0, 40, 20)));

    const api::Regions aoi = HXU::GetImageAoi(image.Raw());
    aoi.SetBox(0, 30, 5, 60, 8);
    EXPECT_TRUE(SameImage(save(hxsfIsSaveAs), part(30, 5, 10, 4)));
    // A workspace keeps its frames whole, and must record them so.
    const auto saveAs = [](auto stream) { stream.SetFlags(hxsfIsSaveAs); };
    EXPECT_TRUE(SameImage(Read(Write("a.lmw", image, saveAs)), part(0, 0, 40, 20)));
    aoi.SetEllipse(0, 20, 10, 8, 6);
    EXPECT_TRUE(SameImage(save(hxsfIsSaveAs), part(16, 7, 9, 7)));
    EXPECT_TRUE(SameImage(save(hxsfNoFlags), image));

    aoi.Move(100, 0);
    EXPECT_REPORTED(stream::kInvalidSource, save(hxsfIsSaveAs));
}

TEST_F(HostedStream, ASaveThatIsCancelledRefusedOrNotMadeKeepsTheEarlierFile)
{
    for (const char* name : {"a.tif", "a.bmp", "a.png", "a.jpg", "a.jp2"}) {
        const auto file = Write(name, NoiseImage(hxptGray8, 9, 4));
        const Bytes earlier = ReadWholeFile(file);
        {
            const ProgressRecorder cancel([](auto report) { return report.event == hxpeStepped; });
            EXPECT_ERROR(E_ABORT, Write(name, NoiseImage(hxptGray8, 5, 5)));
        }
        const hxPixelTypeCode refused = file.extension() == ".tif" ? hxptGray16 : hxptGray32;
        EXPECT_REPORTED(kWriteRefused, Write(name, NoiseImage(refused, 5, 5),
                                             [](auto stream) { stream.SetCompression(hxscJPEG); }));
        Open(file, hxSTREAM_WRITE).Close();
        EXPECT_EQ(ReadWholeFile(file), earlier) << name;
    }
}

} // namespace
} // namespace hx::test
