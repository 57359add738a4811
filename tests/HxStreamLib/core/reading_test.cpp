/*
 * Checks how Read() and ReadFrames() turn a file into an image: which part and which frames are
 * taken, how samples are scaled down or padded, how ranges and palettes are chosen, and how
 * errors, progress and cancelling are handled. Samples follow a formula of column, row, channel
 * and frame, so a pixel taken from the wrong place shows. The count of lines read tells whether
 * the stream did only the work it had to. The later tests let the image fetch its frames on
 * demand, which ties the open file to the life of the image.
 */
#include "common/values/arrays.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_storage.h"
#include "tests/HxStreamLib/core/formula_stream.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using namespace hx::stream;
using testing::ElementsAre;

using Reading = FormulaTest;

Variant Frames(std::initializer_list<LONG> frames)
{
    return HXU::MakeArray(frames);
}

TEST_F(Reading, GivesAllFramesAndLetsGoOfTheImage)
{
    format->onOpen = [&] { format->Metadata().framesPerSecond = 25; };
    Open();
    api::Image image = stream.Read();
    EXPECT_TRUE(SameImage(image, Expected(40, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9})));
    EXPECT_EQ(image.Name(), u"cells.raw");
    EXPECT_EQ(image.CurrentFrame(), 0);
    EXPECT_EQ(image.Get(u"FramesPerSecond").As<double>(), 25);
    EXPECT_TRUE(image.Visible());
    EXPECT_FALSE(image.Modified());
    EXPECT_EQ(stream.Flags(), hxsfWasLoaded | hxsfCanSave);
    EXPECT_EQ(stream.LoadStatus(), hxslsLoadComplete);
    // Release() returns the references that remain, so 0 means that the stream holds none to the
    // image it gave away.
    EXPECT_EQ(image.Detach()->Release(), 0u);
    EXPECT_FALSE(stream.Read(hxicfHidden).Visible());
}

TEST_F(Reading, CropsAndPadsWithZeros)
{
    Open();
    stream.SetOriginX(30);
    stream.SetOriginY(15);
    stream.SetEndFrame(1);
    // From column 30 and row 15 of a 40 x 20 file, 10 x 5 pixels remain. Only those 5 rows of each
    // of the two frames are read, and as the image is not the whole file, the flag for saving is
    // missing.
    EXPECT_TRUE(SameImage(stream.Read(), Expected(10, 5, {0, 1}, 30, 15)));
    EXPECT_EQ(format->linesRead, 2 * 5);
    EXPECT_EQ(stream.Flags(), hxsfWasLoaded);
    EXPECT_EQ(stream.LoadStatus(), hxslsLoadIncomplete);

    // A size set by the caller may reach past the edge of the file, and the rest becomes zeros. An
    // origin of 40 leaves no column at all and is refused.
    stream.SetWidth(16);
    stream.SetHeight(8);
    EXPECT_TRUE(SameImage(stream.Read(), Expected(16, 8, {0, 1}, 30, 15)));
    stream.SetOriginX(40);
    EXPECT_ERROR(E_INVALIDARG, stream.Read());
}

TEST_F(Reading, TakesAnyRangeOfFramesEachTime)
{
    Open();
    stream.SetStartFrame(2);
    stream.SetEndFrame(3);
    const api::Image first = stream.Read();
    // The start moves past the end frame of 3, which follows it to 7, so a single frame is read.
    stream.SetStartFrame(7);
    const api::Image second = stream.Read();
    EXPECT_TRUE(SameImage(first, Expected(40, 20, {2, 3})));
    EXPECT_TRUE(SameImage(second, Expected(40, 20, {7})));
    // Frame 1 of the image is frame 3 of the file and has its date.
    EXPECT_EQ(first.Date(1), FormulaStream::kFirstFrameTime + 3);
    EXPECT_EQ(stream.EndFrame(), 7);
    EXPECT_ERROR(E_INVALIDARG, stream.SetEndFrame(10));
}

TEST_F(Reading, PutsListedFramesWhereTheyAreAskedFor)
{
    Open();
    api::Image image;
    // The image gets the frames in the order of the list. The stream remembers which frames were
    // chosen but not their order, so the Read() below gives 3 before 7.
    stream.ReadFrames(Variant::Missing(), Frames({7, 3}), hxlfNoFlags, image);
    EXPECT_TRUE(SameImage(image, Expected(40, 20, {7, 3})));
    EXPECT_THAT((std::vector{stream.TotalFrames(), stream.StartFrame(), stream.EndFrame()}),
                ElementsAre(2, 3, 7));
    EXPECT_TRUE(SameImage(stream.Read(), Expected(40, 20, {3, 7})));

    // The image is wider than the file and not as high, and lacks the highest frame.
    image = PaintImage(hxptGray16, 44, 10, 1, [](auto) { return 9; });
    // The first list names frames of the image, the second those of the file: file frame 1 goes to
    // image frame 3 and file frame 2 to image frame 0. The image grows from one frame to four, and
    // -1 marks those that got nothing.
    stream.ReadFrames(Frames({3, 0}), Frames({1, 2}), hxlfCropStreamToImage, image);
    EXPECT_TRUE(SameImage(image, Expected(44, 10, {2, -1, -1, 1})));

    // Frame 10 is one past the last of the file, and -1 is no frame of an image.
    EXPECT_ERROR(E_INVALIDARG, stream.ReadFrames(0, 10, hxlfNoFlags, image));
    EXPECT_ERROR(E_INVALIDARG, stream.ReadFrames(-1, 0, hxlfNoFlags, image));
    EXPECT_ERROR(E_INVALIDARG, stream.ReadFrames(0, 0, hxlfStretchStreamToImage, image));
}

TEST_F(Reading, PutsOneFrameIntoAnImageWhoseSamplesAreTheFiles)
{
    Open();
    // The file has one channel, and its value goes into all three samples of a pixel. The image of
    // 8 bits below is refused because its samples differ in size from the file's.
    const api::Image image = NewImage(hxptRGB16, 40, 20, 2);
    format->ReadStreamFrameInto(image, 1, 4);
    EXPECT_THAT(PixelAt(image, 3, 2, 1), testing::Each(Formula({3, 2, 0, 4})));
    EXPECT_EQ(image.CurrentFrame(), 1);
    EXPECT_ERROR(kReadFailed, format->ReadStreamFrameInto(NewImage(hxptGray8, 40, 20), 0, 0));
}

TEST_F(Reading, APreviewTakesEveryTenthPixelOfOneFrame)
{
    format->layout.width = 1000;
    format->layout.height = 500;
    Open();
    stream.SetPreviewMode(true);
    // A preview width of 100 for 1000 columns gives a step of 10, and the height follows as 500 /
    // 10. Only the 50 rows that are needed are read.
    stream.SetWidth(100);
    stream.SetStartFrame(3);
    EXPECT_EQ(stream.PreviewHeight(), 50);
    EXPECT_TRUE(SameImage(stream.Read(), PaintImage(hxptGray16, 100, 50, 1, [](auto p) {
                              return Formula({10 * p.x, 10 * p.y, 0, 3});
                          })));
    EXPECT_EQ(format->linesRead, 50);

    // A width of 0 still gives one pixel.
    stream.SetWidth(0);
    EXPECT_THAT(Samples(stream.Read()), ElementsAre(Formula({0, 0, 0, 3})));
}

TEST_F(Reading, AShortFileFailsAnythingButAPreview)
{
    format->rowsInFile = 10;
    Open();
    EXPECT_REPORTED(kReadFailed, stream.Read());
    stream.SetPreviewMode(true);
    // Row 9 is the last that the file has.
    EXPECT_THAT(PixelAt(stream.Read(), 0, 9), ElementsAre(450));

    // The file says how much it holds: at 2 bytes a sample, 3 of its 10 frames. Reading all of
    // them fails before the first line is read, while ending at frame 2 works.
    format->layout.availableBytes = 2 * 40 * 20 * 3;
    format->rowsInFile = 20;
    stream.SetPreviewMode(false);
    Open();
    format->linesRead = 0;
    EXPECT_REPORTED(kReadFailed, stream.Read());
    EXPECT_EQ(format->linesRead, 0);
    stream.SetEndFrame(2);
    EXPECT_EQ(stream.Read().FrameCount(), 3);
}

TEST_F(Reading, RefusesSizesThatCannotBeHad)
{
    constexpr LONG kHuge = std::numeric_limits<LONG>::max();
    // Refused at opening are an empty width, a negative number of frames, and sizes whose products
    // overflow: a row of kHuge pixels with 3 channels already exceeds a LONG.
    for (const FileLayout& claim :
         {FileLayout{0, 5, 1, 1}, FileLayout{5, 5, 1, -1}, FileLayout{kHuge, 1, 3, 1},
          FileLayout{kHuge, kHuge, 1, kHuge}}) {
        format->layout = claim;
        EXPECT_REPORTED(kInvalidSource, Open());
        EXPECT_FALSE(format->fileIsOpen);
    }
    // These sizes can be expressed, so opening succeeds and only Read() finds that the memory
    // cannot be had.
    format->layout = {1 << 30, 1 << 30, 1, 1};
    Open();
    EXPECT_REPORTED(E_OUTOFMEMORY, stream.Read());

    // Six bytes cannot hold so many frames, and this must be reported as a failed read, not as a
    // lack of memory.
    format->layout = {.width = 1, .height = 1, .frames = kHuge, .availableBytes = 6};
    Open();
    ComPtr<IHxImage> image;
    EXPECT_EQ(stream->ReadFrames(Variant::Missing(), Variant::Missing(), hxlfNoFlags, image.Put()),
              HXU::ReportedCode(kReadFailed));
}

TEST_F(Reading, KeepsAPaletteUnlessItIsTheGreyRamp)
{
    format->layout = {.width = 2, .height = 1, .frames = 1, .colorModel = hxcmPalette};
    // The ramp stops at 254, so the palette is kept and its missing last entry becomes 0. With
    // white added below it is a complete grey ramp, and the image becomes a plain grey one.
    for (COLORREF i = 0; i < 255; ++i)
        format->layout.palette.push_back(i * 0x010101);
    Open();
    const api::Image indexed = stream.Read();
    EXPECT_EQ(indexed.TypeCode(), hxptPalette);
    const auto colors = HXU::ToVector<LONG>(indexed.PixelType().Palette());
    EXPECT_THAT((std::vector{colors[254], colors[255]}), ElementsAre(0xFEFEFE, 0));

    format->layout.palette.push_back(0xFFFFFF);
    Open();
    EXPECT_EQ(stream.ColorSpace(), u"GrayScale");
    EXPECT_EQ(stream.Read().TypeCode(), hxptGray8);
}

TEST_F(Reading, FitsOrSetsTheRanges)
{
    format->layout.dataType = DataType::Float;
    format->layout.frames = 2;
    Open();
    const api::Image fitted = stream.Read();
    EXPECT_EQ(fitted.RangeMaximum(), Formula({39, 19, 0, 1}));
    EXPECT_EQ(fitted.DisplayRange().BestFit(), hxbfMinMax);

    format->onOpen = [&] { format->Metadata().valueRange = {-5, 9000}; };
    Open();
    stream.SetBestFitMode(false);
    // The caller's minimum goes before the -5 of the file, whose maximum of 9000 still applies.
    stream.SetRangeMin(10);
    const api::DisplayRange shown = stream.Read().DisplayRange();
    EXPECT_EQ(shown.Black(), 10);
    EXPECT_EQ(shown.White(), 9000);
}

TEST_F(Reading, ShowsItsProgressAndCanBeCancelled)
{
    Open();
    {
        // A callback that returns true cancels the read. The block ends this recorder before the
        // next one is made.
        const ProgressRecorder progress([](const auto& report) { return report.fraction > 0.1; });
        EXPECT_ERROR(E_ABORT, stream.Read());
        EXPECT_LT(format->linesRead, 10 * 20);
        EXPECT_EQ(progress.Count(hxpeStarted), progress.Count(hxpeStopped));
        EXPECT_THAT(progress.Reports(), testing::Contains(testing::Field(
                                            &ProgressRecorder::Report::title, u"cells.raw")));
    }
    // This one would cancel at its first report, so a Read() that completes has made none.
    const ProgressRecorder progress([](const auto&) { return true; });
    stream.SetShowProgressMeter(false);
    stream.Read();
    EXPECT_TRUE(progress.Reports().empty());
}

TEST_F(Reading, StepsEveryFrameButThoseOfAFewPixelsTogether)
{
    struct StepCase {
        std::int32_t width;
        std::int32_t height;
        std::int32_t frames;
        int steps;
    };
    // 256 pixels make a step, and the last frame read ends the bar where frames stepped one by one
    // do.
    std::optional<double> end;
    // Frames of 128 pixels are stepped in pairs, so 9 of them take 5 steps. With one pixel each,
    // 1000 frames take three steps of 256 and a last one for the remaining 232. Frames of 256
    // pixels or more step one by one.
    const StepCase kCases[] = {
        {40, 20, 10, 10}, {16, 16, 5, 5}, {16, 8, 9, 5}, {1, 1, 1000, 4}, {3, 1, 2, 1}};
    for (const StepCase& step : kCases) {
        SCOPED_TRACE(testing::Message()
                     << step.width << " x " << step.height << " x " << step.frames);
        format->layout.width = step.width;
        format->layout.height = step.height;
        format->layout.frames = step.frames;
        Open();
        const ProgressRecorder progress;
        stream.Read();
        std::vector<double> stepped;
        for (const ProgressRecorder::Report& report : progress.Reports())
            if (report.event == hxpeStepped)
                stepped.push_back(report.fraction);
        EXPECT_EQ(std::ssize(stepped), step.steps);
        ASSERT_FALSE(stepped.empty());
        EXPECT_TRUE(std::ranges::is_sorted(stepped));
        // Each case must end at the same fraction as the one before it; the first has only itself
        // to compare with.
        EXPECT_EQ(stepped.back(), end.value_or(stepped.back()));
        end = stepped.back();
    }

    // A cancel is seen at the first step, long before the end.
    format->layout = {.width = 1, .height = 1, .frames = 100000};
    Open();
    const ProgressRecorder cancel([](const auto& report) { return report.event == hxpeStepped; });
    format->linesRead = 0;
    EXPECT_ERROR(E_ABORT, stream.Read());
    // The first step comes after 256 frames of one line each.
    EXPECT_EQ(format->linesRead, 256);
}

TEST_F(Reading, FillsTheImageThatItWasOpenedOnAndAnnouncesEachFurtherFrame)
{
    const api::Image image = NewImage(hxptGray16, 40, 20);
    NotificationRecorder notifications(image.Raw());
    // Open() is given an image here, so the path has to be set beforehand.
    stream.SetFullPathName(PathText(file));
    stream.Open(image, hxSTREAM_READ);
    stream.SetEndFrame(2);
    EXPECT_TRUE(stream.Read() == image);
    EXPECT_TRUE(SameImage(image, Expected(40, 20, {0, 1, 2})));
    // Three frames are read but two are announced, as the image had its first frame from the
    // start.
    EXPECT_EQ(
        std::ranges::count(notifications.Take(), 4161, &NotificationRecorder::Notification::code),
        2);
    // The image is filled only once; a second Read() makes a new one.
    EXPECT_FALSE(stream.Read() == image);
}

// The same tests' fixture, but with a format that can deliver frames after Read() has returned.
struct ReadingLater : FormulaTest {
    ReadingLater() : FormulaTest({.storage = StorageSupport::FramesOnDemand}) {}
};

TEST_F(ReadingLater, PropertiesComeWithoutPixels)
{
    Open(hxSTREAM_READ_PROPERTIES);
    EXPECT_EQ(stream.Read().Date(9), FormulaStream::kFirstFrameTime + 9);
    EXPECT_EQ(format->linesRead, 0);
}

TEST_F(ReadingLater, PropertiesOfMoreThanThisComputerCouldHoldTakeNoMemory)
{
    // 4 EiB in all, and in a file that claims to hold them.
    constexpr LONG kSide = 1 << 30;
    format->layout = {.width = kSide, .height = kSide, .channels = 1, .frames = 4};
    Open(hxSTREAM_READ_PROPERTIES);
    const api::Image image = stream.Read();
    EXPECT_EQ(std::tuple(image.Width(), image.Height(), image.FrameCount()),
              std::tuple(kSide, kSide, 4));
    EXPECT_EQ(image.Date(3), FormulaStream::kFirstFrameTime + 3);
    // Memory is first needed when a row is asked for, so the failure appears here and not in
    // Read().
    EXPECT_REPORTED(E_OUTOFMEMORY, image.CreateDataAccess().RowPointer(0, hxdaRead));
}

TEST_F(ReadingLater, TheImageKeepsTheFileOpenAndTakesFramesWhenItNeedsThem)
{
    Open();
    stream.SetOriginX(5);
    stream.SetStartFrame(6);
    api::Image image = stream.Read(hxicfFramesOnDemand);
    // The image keeps the origin and start frame that were set when it was read, so neither this
    // change nor Close() may affect the frames it fetches later.
    stream.SetOriginX(0);
    stream.Close();
    EXPECT_EQ(format->linesRead, 0);
    // The file cannot be opened again while the image still depends on it.
    EXPECT_REPORTED(kResourceInUse, Open());

    // Column 1 of the image is column 6 of the file, and frame 3 is frame 6 + 3. Only that frame's
    // 20 lines are read.
    EXPECT_THAT(PixelAt(image, 1, 2, 3), ElementsAre(Formula({6, 2, 0, 9})));
    EXPECT_EQ(format->linesRead, 20);
    EXPECT_TRUE(SameImage(image, Expected(35, 20, {6, 7, 8, 9}, 5)));
    // Releasing the image closes the file.
    image = nullptr;
    EXPECT_FALSE(format->fileIsOpen);
}

TEST_F(ReadingLater, ASingleFrameIsReadAtOnceUnlessThatIsForbidden)
{
    format->layout.frames = 1;
    Open();
    // For one frame the first flag reads at once, but hxicfNeverLoadWhole still puts it off, so
    // the count stays at 20.
    stream.Read(hxicfFramesOnDemand);
    EXPECT_EQ(format->linesRead, 20);
    stream.Read(hxicfNeverLoadWhole);
    EXPECT_EQ(format->linesRead, 20);
}

TEST_F(Reading, AFormatWithoutAStorageReadsAtOnce)
{
    Open();
    EXPECT_FALSE(stream.As<api::ImageStorage>().Open());
    // With no storage to fetch frames from later, even this flag cannot put off the reading.
    stream.Read(hxicfNeverLoadWhole);
    EXPECT_EQ(format->linesRead, 10 * 20);
}

} // namespace
} // namespace hx::test
