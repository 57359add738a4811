/*
 * Exercises the alignment object of HxAlignLib through its COM interface: settings, stored
 * transforms, calculated ranks, and the images it makes. A test usually creates the object, gives
 * it a multi-frame source, sets or calculates one transform per frame, and compares the resulting
 * pixels with the source. Transforms are steps from the preceding frame, so the expected positions
 * are running sums of them. The fixtures share helpers that turn transforms into records and back,
 * and a progress recorder whose callback can cancel a running call.
 */
#include "common/values/arrays.h"
#include "common/values/records.h"
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/host/image.h"
#include "interfaces/host/images.h"
#include "platform/base/hresult.h"
#include "tests/support/errors.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace hx::test {
namespace {

// One frame's step from the frame before it, the angle in radians. The default is the identity.
// Records passes these structs as raw memory, so the order and type of the four fields must match
// the affine transform record. The comparison is exact, with no tolerance.
struct Transform {
    double dx = 0;
    double dy = 0;
    double angle = 0;
    double scale = 1;
    friend bool operator==(const Transform&, const Transform&) = default;
};

// Creates the object under test by its ProgID and converts transforms both ways, for the tests
// here and for the two fixtures derived from it.
class Alignment : public HostTest {
protected:
    api::Alignment NewAlignment() const
    {
        return Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    }

    /// An alignment of a noise image of `frames` frames.
    api::Alignment AlignmentOf(const api::Image& image) const
    {
        const api::Alignment alignment = NewAlignment();
        alignment.SetSourceForAlignment(Variant(image));
        return alignment;
    }

    static std::vector<Transform> TransformsOf(const api::Alignment& alignment)
    {
        const std::vector<double> numbers = HXU::ToVector<double>(alignment.GetAlignTransforms());
        std::vector<Transform> transforms;
        // The numbers come flat, four to a frame: 20 of them start transforms at 0, 4, 8, 12 and
        // 16. Testing i + 3 avoids a subtraction that would wrap round on an empty vector.
        for (std::size_t i = 0; i + 3 < numbers.size(); i += 4)
            transforms.push_back({numbers[i], numbers[i + 1], numbers[i + 2], numbers[i + 3]});
        return transforms;
    }

    static Variant Records(const std::vector<Transform>& transforms)
    {
        Variant value;
        HXU::CreateRecordArray(value, HXU::kAffineTransform, transforms.data(), transforms.size(),
                               false);
        return value;
    }
};

TEST_F(Alignment, StartsFromTheDefaultsAndRefusesValuesWithoutFailing)
{
    const api::Alignment alignment = NewAlignment();
    const api::AlignAlgFFT fft = alignment.AlignMethodFFT();
    EXPECT_EQ(std::tuple(fft.NumberOfAngles(), fft.NumberOfScales(), fft.CorrelationMethod()),
              std::tuple(SHORT(512), SHORT(512), hxCorrelationFFTFull));
    EXPECT_TRUE(fft.DoRotation() && fft.DoScaling() && fft.DoTranslation());
    const api::AlignAlgUser user = alignment.AlignMethodUser();
    EXPECT_EQ(std::pair(user.PlaneShiftX(), user.PlaneShiftY()), std::pair(0.0f, 0.0f));
    EXPECT_EQ(std::tuple(alignment.NumberOfFrames(), alignment.ReferenceFrame(),
                         alignment.AlignMethod(), alignment.MaxAlignSize()),
              std::tuple(0, -1, hxAlignMethodFFT, 1024));

    // Neither setter reports an error. The count of 300 is ignored and 512 stays, while 256 is
    // taken.
    fft.SetNumberOfAngles(300);
    fft.SetNumberOfScales(256);
    EXPECT_EQ(std::pair(fft.NumberOfAngles(), fft.NumberOfScales()),
              std::pair(SHORT(512), SHORT(256)));
    fft.SetCorrelationMethod(hxCorrelationFFTMethod(65538)); // the low word is 2
    EXPECT_EQ(fft.CorrelationMethod(), hxCorrelationFFTPhase);
    // 3 names no method here, so the phase correlation set just before must survive.
    fft.SetCorrelationMethod(hxCorrelationFFTMethod(3));
    EXPECT_EQ(fft.CorrelationMethod(), hxCorrelationFFTPhase);
    alignment.SetAlignMethod(hxAlignMethod(3));
    EXPECT_EQ(alignment.AlignMethod(), hxAlignMethodFFT);
    alignment.SetTrimBorders(true);
    EXPECT_TRUE(alignment.TrimBorders());
    // The raw interface is called to pass 1, which is true but is not VARIANT_TRUE (-1). Reading
    // back VARIANT_TRUE shows that the value is normalised.
    EXPECT_EQ(alignment.Get()->put_ExpandBorders(1), S_OK);
    VARIANT_BOOL expand = 0;
    alignment.Get()->get_ExpandBorders(&expand);
    EXPECT_EQ(expand, VARIANT_TRUE);
    // A null result pointer is answered with E_INVALIDARG, not E_POINTER.
    EXPECT_EQ(alignment.Get()->get_NumberOfFrames(nullptr), E_INVALIDARG);
}

TEST_F(Alignment, SettingsObjectsWithoutTheirMakerAnswerUnexpected)
{
    // Created by its ProgID, the settings object belongs to no alignment, so reading and writing
    // fail alike.
    const auto alone = Create<api::AlignAlgFFT>(u"HxAlignLib.HxAlignAlgFFT");
    SHORT angles = 0;
    EXPECT_EQ(alone.Get()->get_NumberOfAngles(&angles), E_UNEXPECTED);
    EXPECT_EQ(alone.Get()->put_DoRotation(VARIANT_TRUE), E_UNEXPECTED);

    // Declared outside the block so that it outlives the alignment that made it. The same getter
    // works inside the block and fails after it, which shows that holding the settings does not
    // keep the alignment alive.
    api::AlignAlgUser kept;
    {
        const api::Alignment alignment = NewAlignment();
        kept = alignment.AlignMethodUser();
        kept.SetPlaneShiftX(1.5f);
        EXPECT_EQ(kept.PlaneShiftX(), 1.5f);
    }
    FLOAT shift = 0;
    EXPECT_EQ(kept.Get()->get_PlaneShiftX(&shift), E_UNEXPECTED);
}

TEST_F(Alignment, NeedsTwoFramesAndAReferenceAmongThem)
{
    const api::Alignment alignment = NewAlignment();
    // With no source there are 0 frames, so even reference frame 0 is out of range, and each call
    // has its own error code.
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), E_INVALIDARG);
    EXPECT_EQ(ToHResult([&] { alignment.SetReferenceFrame(0); }), E_INVALIDARG);
    IHxImage* none = nullptr;
    EXPECT_EQ(alignment.Get()->CreateAlignedImage(0, &none), HRESULT(0xFFFFFF92));

    // A single frame is reported as an error and yet becomes the source, as the frame count of 1
    // below shows.
    EXPECT_EQ(
        ToHResult([&] { alignment.SetSourceForAlignment(Variant(NewImage(hxptGray8, 8, 8))); }),
        HRESULT(0x8400007D));
    EXPECT_EQ(alignment.NumberOfFrames(), 1);                // the short source stays
    EXPECT_EQ(alignment.GetAlignTransforms().vt, VT_RECORD); // one record, not an array

    alignment.SetSourceForAlignment(Variant(NewImage(hxptGray8, 8, 8, 5)));
    EXPECT_EQ(alignment.NumberOfFrames(), 5);
    // An object on no image, given nothing, keeps the source it had.
    EXPECT_EQ(ToHResult([&] { alignment.SetSourceForAlignment(); }), HRESULT(0x8400FE24));
    EXPECT_EQ(alignment.NumberOfFrames(), 5);
    // Each index from 0 to 4 is valid. The loop leaves 4 set, which the refused 5 must not change.
    for (LONG frame = 0; frame < 5; ++frame) {
        alignment.SetReferenceFrame(frame);
        EXPECT_EQ(alignment.ReferenceFrame(), frame);
    }
    EXPECT_EQ(ToHResult([&] { alignment.SetReferenceFrame(5); }), E_INVALIDARG);
    EXPECT_EQ(alignment.ReferenceFrame(), 4);
}

TEST_F(Alignment, ShiftsEachPlaneByTheRoundedRunningShift)
{
    // Five frames give four steps after the first, enough for the rounding to fall both ways on
    // each axis.
    const api::Alignment alignment = AlignmentOf(NewImage(hxptGray8, 16, 16, 5));
    alignment.SetAlignMethod(hxAlignMethodUser);
    alignment.AlignMethodUser().SetPlaneShiftX(0.4f);
    alignment.AlignMethodUser().SetPlaneShiftY(-0.6f);
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_OK);
    // Running shifts 0.4 k and -0.6 k rounded half up: 0, 1, 1, 2 and -1, -1, -2, -2.
    const std::vector<Transform> expected{
        {0, 0, 0, 1}, {0, -1, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {1, 0, 0, 1}};
    // What is read back are the steps between neighbouring rounded shifts. In x the running 0, 0,
    // 1, 1, 2 gives steps 0, 0, 1, 0, 1; in y the running 0, -1, -1, -2, -2 gives 0, -1, 0, -1, 0.
    // Rounding each step by itself would give 0 in x throughout.
    EXPECT_EQ(TransformsOf(alignment), expected);
    // Shifts set by the user are not measured, so each frame keeps the neutral rank of 1.
    EXPECT_THAT(HXU::ToVector<double>(alignment.GetTransformRanks(true)),
                testing::ElementsAre(1, 1, 1, 1, 1));
}

TEST_F(Alignment, TakesTransformsOfItsFrameCountOnly)
{
    const api::Alignment alignment = AlignmentOf(NewImage(hxptGray8, 8, 8, 4));
    // Before anything is set or calculated, each frame reads as the identity.
    EXPECT_EQ(TransformsOf(alignment), std::vector<Transform>(4));
    EXPECT_EQ(ToHResult([&] { alignment.SetAlignTransforms(Records(std::vector<Transform>(3))); }),
              HRESULT(0x8400007B));
    // Sixteen doubles are the right amount for four frames, but they are not records, and that has
    // an error code of its own.
    EXPECT_EQ(ToHResult([&] {
                  alignment.SetAlignTransforms(HXU::MakeArray(std::vector<double>(16, 1.0)));
              }),
              HRESULT(0x8400007A));
    // Shifts lose their fraction towards zero, so -2.7 becomes -2 and 3.9 becomes 3. The angle and
    // the scale are kept as given.
    alignment.SetAlignTransforms(Records({{}, {-2.7, 3.9, 0.25, 1.5}, {}, {}}));
    EXPECT_EQ(TransformsOf(alignment)[1], (Transform{-2, 3, 0.25, 1.5}));
    // Shifts that 32 bits do not hold are refused, and the transforms stay as they were.
    for (const double shift : {1e10, -2147483649.0, 2147483648.0, std::nan("")}) {
        // Names the shift in a failure message, since the same checks run for four values. Two of
        // them lie just one whole pixel outside the 32-bit range, at either end.
        SCOPED_TRACE(shift);
        EXPECT_THAT(
            DetailOfFailure(E_INVALIDARG,
                            [&] {
                                alignment.SetAlignTransforms(Records({{}, {shift, 0}, {}, {}}));
                            }),
            testing::HasSubstr(fmt::format("The shift of frame 1, {} x 0 pixels", shift)));
        // The same value as a vertical shift, and in another frame, must be refused too.
        EXPECT_EQ(ToHResult([&] {
                      alignment.SetAlignTransforms(Records({{}, {}, {0, shift}, {}}));
                  }),
                  E_INVALIDARG);
        EXPECT_EQ(TransformsOf(alignment)[1], (Transform{-2, 3, 0.25, 1.5}));
    }
    // The range applies after the fraction is dropped: -2147483648.9 becomes the lowest 32-bit
    // value and 2147483647.9 the highest, so both are accepted.
    alignment.SetAlignTransforms(Records({{}, {-2147483648.9, 2147483647.9}, {}, {}}));
    EXPECT_EQ(TransformsOf(alignment)[1], (Transform{-2147483648.0, 2147483647.0}));

    // A source of another length restarts from the identity, for ranks too.
    alignment.SetSourceForAlignment(Variant(NewImage(hxptGray8, 8, 8, 6)));
    EXPECT_THAT(HXU::ToVector<double>(alignment.GetTransformRanks(false)),
                testing::ElementsAre(1, 1, 1, 1, 1, 1));
    EXPECT_EQ(TransformsOf(alignment), std::vector<Transform>(6));
}

TEST_F(Alignment, ReadsTheRanksOfACancelledCalculationAsTheyStand)
{
    const api::Alignment alignment = AlignmentOf(NoiseImage(hxptGray8, 32, 32, 3));
    // With rotation and scaling off, the calculation searches for shifts alone.
    alignment.AlignMethodFFT().SetDoRotation(false);
    alignment.AlignMethodFFT().SetDoScaling(false);
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_OK);
    const std::vector<double> found = HXU::ToVector<double>(alignment.GetTransformRanks(true));
    ASSERT_EQ(found.size(), 3u);
    // The check further down needs a rank that differs from the neutral 1, or a kept rank could
    // not be told from one that was reset.
    ASSERT_NE(found[1], 1.0);

    // Cancelled after the first pair: that pair's rank is kept, the rest stay neutral, and the
    // transforms, which are not valid, read as the identity.
    const ProgressRecorder cancelling([](const ProgressRecorder::Report& report) {
        // Returning true asks for the cancel. Three frames make two pairs, so a fraction of 0.5 at
        // the outermost level means that the first pair is done.
        return report.event == hxpeStepped && report.depth == 1 && report.fraction >= 0.5;
    });
    // A cancel is S_FALSE, which is a success code, so a test for failure alone would miss it.
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_FALSE);
    // The second run must reach exactly the rank of the first for the pair it finished.
    EXPECT_THAT(HXU::ToVector<double>(alignment.GetTransformRanks(true)),
                testing::ElementsAre(1.0, found[1], 1.0));
    EXPECT_EQ(TransformsOf(alignment), std::vector<Transform>(3));
}

TEST_F(Alignment, ACancelSeenByTheLibrariesAPairCallsIsACancel)
{
    const api::Image image = NoiseImage(hxptGray8, 32, 32, 3);
    const api::Alignment alignment = AlignmentOf(image);
    // The peak search's own progress level is the first to see it.
    const ProgressRecorder cancelling([](const ProgressRecorder::Report& report) {
        // Depth 1 is the outermost level, so this cancels from inside a nested operation rather
        // than between two pairs.
        return report.event == hxpeStepped && report.depth > 1;
    });
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_FALSE);
    IHxImage* result = nullptr;
    // Apply has an image to return and cannot deliver it, so here the cancel is a failure code and
    // the result stays null.
    EXPECT_EQ(alignment.Get()->Apply(hxicfTemporary, Variant(image), &result), HRESULT(0x8410FF80));
    EXPECT_FALSE(result);
}

// Makes aligned images from one shared noise source and compares them pixel by pixel. Width and
// height differ, so a mix-up of the axes shows.
class AlignedImage : public Alignment {
protected:
    static constexpr int kWidth = 24;
    static constexpr int kHeight = 16;

    const api::Image source_ = NoiseImage(hxptGray16, kWidth, kHeight, 3);

    api::Alignment ShiftedBy(const std::vector<Transform>& transforms) const
    {
        const api::Alignment alignment = AlignmentOf(source_);
        // The method affects the canvas as well: with the FFT method and turns searched, a frame
        // is not widened, as one of the tests below shows.
        alignment.SetAlignMethod(hxAlignMethodUser);
        // The transforms are given directly, so no calculation is needed before an image is made.
        alignment.SetAlignTransforms(Records(transforms));
        return alignment;
    }

    /// Whether result frame `frame` shows source frame `frame` moved by (dx, dy) and then seen from
    /// (left, top), with zeros where nothing lands.
    void ExpectShifted(const api::Image& result, int frame, int dx, int dy, int left, int top) const
    {
        const std::vector<double> in = Samples(source_, frame);
        const std::vector<double> out = Samples(result, frame);
        const int width = result.Width();
        for (int y = 0; y < result.Height(); ++y) {
            for (int x = 0; x < width; ++x) {
                // Works back from the result to the source. With left 14 and dx 5, result column 0
                // shows source column 0 + 14 - 5 = 9.
                const int sx = x + left - dx;
                const int sy = y + top - dy;
                const bool inside = sx >= 0 && sy >= 0 && sx < kWidth && sy < kHeight;
                const double expected = inside ? in[std::size_t(sy * kWidth + sx)] : 0.0;
                // Stops at the first wrong pixel, as one misplaced frame would otherwise report
                // hundreds. It leaves this helper only, and the calling test goes on.
                ASSERT_EQ(out[std::size_t(y * width + x)], expected)
                    << "frame " << frame << " at " << x << "," << y;
            }
        }
    }
};

TEST_F(AlignedImage, TrimsToTheAreaThatEveryShiftedFrameCovers)
{
    // The steps are chosen so that the largest and smallest vertical shifts fall in different
    // frames, 2 in frame 1 and -1 in frame 2.
    const api::Alignment alignment = ShiftedBy({{0, 0}, {5, 2}, {9, -3}});
    alignment.SetTrimBorders(true);
    const api::Image result = alignment.CreateAlignedImage(hxicfTemporary);
    // Running shifts (0, 0), (5, 2), (14, -1): left 14, top 2, right W - 1, bottom H - 2.
    ASSERT_EQ(std::tuple(result.Width(), result.Height(), result.FrameCount()),
              std::tuple(kWidth - 14, kHeight - 3, 3));
    EXPECT_EQ(result.TypeCode(), hxptGray16);
    // The shifts passed here are running sums, not the steps given above: frame 2 has 5 + 9 = 14
    // and 2 - 3 = -1. The trimmed canvas is 10 by 13 pixels, and each of them is covered by all
    // three frames.
    ExpectShifted(result, 0, 0, 0, 14, 2);
    ExpectShifted(result, 1, 5, 2, 14, 2);
    ExpectShifted(result, 2, 14, -1, 14, 2);
}

TEST_F(AlignedImage, WidensTheCanvasOrLosesWhatIsShiftedOut)
{
    const api::Alignment alignment = ShiftedBy({{0, 0}, {5, 2}, {9, -3}});
    alignment.SetExpandBorders(true);
    const api::Image wide = alignment.CreateAlignedImage(hxicfTemporary);
    // Bounds (0, -1) and (14, 2).
    ASSERT_EQ(std::pair(wide.Width(), wide.Height()), std::pair(kWidth + 14, kHeight + 3));
    // The widened canvas begins at row -1, so each frame lies one row lower than its running
    // shift: frame 0 at 0 + 1 = 1 and frame 2 at -1 + 1 = 0.
    ExpectShifted(wide, 0, 0, 1, 0, 0);
    ExpectShifted(wide, 2, 14, 0, 0, 0);

    // With turns searched the canvas stays the frame's, for every frame alike.
    alignment.SetAlignMethod(hxAlignMethodFFT);
    const api::Image turned = alignment.CreateAlignedImage(hxicfTemporary);
    EXPECT_EQ(std::tuple(turned.Width(), turned.Height(), turned.FrameCount()),
              std::tuple(kWidth, kHeight, 3));
    // Back to the user method, so that the next image differs by its border setting and reference
    // frame alone.
    alignment.SetAlignMethod(hxAlignMethodUser);

    alignment.SetExpandBorders(false);
    // Frame 1 now stays in place, and its running shift (5, 2) is taken from the others: (0, 0)
    // becomes (-5, -2) and (14, -1) becomes (9, -3).
    alignment.SetReferenceFrame(1);
    const api::Image same = alignment.CreateAlignedImage(hxicfTemporary);
    ASSERT_EQ(std::pair(same.Width(), same.Height()), std::pair(kWidth, kHeight));
    ExpectShifted(same, 0, -5, -2, 0, 0);
    ExpectShifted(same, 1, 0, 0, 0, 0);
    ExpectShifted(same, 2, 9, -3, 0, 0);
}

TEST_F(AlignedImage, PlacesTurnedFramesOnTrimmedAndWidenedCanvasesByTheirOwnTransforms)
{
    // Running transforms (0, 0), (5, 2) turned by 0.3 and (14, -1) turned by 0.3 and magnified.
    const api::Alignment alignment = ShiftedBy({{0, 0}, {5, 2, 0.3, 1}, {9, -3, 0, 1.25}});
    // Made with neither border option set, this serves as the reference. Comparing against it
    // avoids working out turned and magnified pixels in the test.
    const api::Image plain = alignment.CreateAlignedImage(hxicfTemporary);
    // Each frame of a canvas whose top-left pixel lies at (left, top) of the frame's own canvas
    // shows what that canvas shows there.
    const auto expectSeenFrom = [&](const api::Image& result, int left, int top) {
        for (int frame = 0; frame < 3; ++frame) {
            const std::vector<double> in = Samples(plain, frame);
            const std::vector<double> out = Samples(result, frame);
            std::size_t compared = 0;
            for (int y = 0; y < result.Height(); ++y) {
                for (int x = 0; x < result.Width(); ++x) {
                    const int px = x + left;
                    const int py = y + top;
                    // The reference has no pixel here, so there is nothing to compare. This
                    // happens on the widened canvas, which reaches past the frame.
                    if (px < 0 || py < 0 || px >= kWidth || py >= kHeight)
                        continue;
                    ++compared;
                    // The positions are stepped from another first pixel, and may round apart.
                    ASSERT_NEAR(out[std::size_t(y * result.Width() + x)],
                                in[std::size_t(py * kWidth + px)], 1.0)
                        << "frame " << frame << " at " << x << "," << y;
                }
            }
            // Guards against an empty pass, in which the skip above leaves nothing compared. The
            // trimmed canvas compares 10 * 13 = 130 pixels a frame, the widened one 24 * 16 = 384.
            EXPECT_GT(compared, 50u);
        }
    };
    alignment.SetTrimBorders(true);
    const api::Image trimmed = alignment.CreateAlignedImage(hxicfTemporary);
    // The size is the same as for plain shifts by these amounts: the turn and the magnification do
    // not enter into the bounds.
    ASSERT_EQ(std::pair(trimmed.Width(), trimmed.Height()), std::pair(kWidth - 14, kHeight - 3));
    expectSeenFrom(trimmed, 14, 2);
    // Trimming goes off before widening goes on, so that the next canvas shows the effect of
    // widening alone.
    alignment.SetTrimBorders(false);
    alignment.SetExpandBorders(true);
    const api::Image wide = alignment.CreateAlignedImage(hxicfTemporary);
    ASSERT_EQ(std::pair(wide.Width(), wide.Height()), std::pair(kWidth + 14, kHeight + 3));
    // Row 0 of the widened canvas is row -1 of the reference, hence the top of -1.
    expectSeenFrom(wide, 0, -1);
}

TEST_F(AlignedImage, WritesBlackMarginsIntoMemoryThatHeldOtherPixels)
{
    // Frames of this size take the memory that the last image of their size let go of, and
    // shifted frames take it as it was.
    constexpr int kSide = 1024;
    const api::Image image = NoiseImage(hxptGray8, kSide, kSide, 2);
    // Created after the noise image and with the same size and type, so that its memory suits the
    // result made later.
    const api::Image white = NewImage(hxptGray8, kSide, kSide, 2);
    for (int frame = 0; frame < 2; ++frame) {
        const api::ImageData view = white.CreateDataAccess(Variant(), hxiiAllChannels, frame);
        // Filled with 0xFF, a margin that is left unwritten would show as 255 instead of 0.
        for (int y = 0; y < kSide; ++y)
            std::memset(view.RowPointer(y, hxdaWrite), 0xFF, kSide);
    }
    // The close must come after the fill and before the aligned image is made, or the result could
    // not take over the white memory.
    white.Close();
    const api::Alignment alignment = AlignmentOf(image);
    alignment.SetAlignMethod(hxAlignMethodUser);
    // The first frame's own transform counts too: (3, 2) moves frame 0, and frame 1 ends at (3 -
    // 5, 2 - 4) = (-2, -2). Margins therefore appear at the left and top of one frame, and at the
    // right and bottom of the other.
    alignment.SetAlignTransforms(Records({{3, 2}, {-5, -4}}));
    const api::Image result = alignment.CreateAlignedImage(hxicfTemporary);
    // The shifts run to (3, 2) and (-2, -2).
    for (const auto& [frame, dx, dy] : {std::tuple(0, 3, 2), std::tuple(1, -2, -2)}) {
        const Bytes in = PixelBytes(image, frame);
        const Bytes out = PixelBytes(result, frame);
        // Counts the wrong pixels and checks once, since a frame has over a million of them.
        std::size_t wrong = 0;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const int sx = x - dx;
                const int sy = y - dy;
                const bool inside = sx >= 0 && sy >= 0 && sx < kSide && sy < kSide;
                const auto expected =
                    inside ? in[std::size_t(sy * kSide + sx)] : Bytes::value_type{};
                wrong += out[std::size_t(y * kSide + x)] != expected;
            }
        }
        EXPECT_EQ(wrong, 0u) << "frame " << frame;
    }
}

TEST_F(AlignedImage, IsNamedForItsSourceAndListedAsTheFlagsSay)
{
    source_.SetName(u"cells.tif");
    const api::Alignment alignment = ShiftedBy({{}, {1, 1}, {1, 1}});
    // Counted after the source and the alignment exist, so that a change can come only from the
    // images made below.
    const LONG before = engine.Images().Count();
    const api::Image listed = alignment.CreateAlignedImage(0);
    // The extension is dropped before the suffix is added.
    EXPECT_EQ(listed.Name(), u"cells_Aligned");
    EXPECT_TRUE(listed.Visible());
    EXPECT_EQ(engine.Images().Count(), before + 1);
    // A temporary image is not visible and leaves the count where the listed one put it.
    const api::Image hidden = alignment.CreateAlignedImage(hxicfTemporary);
    EXPECT_FALSE(hidden.Visible());
    EXPECT_EQ(engine.Images().Count(), before + 1);
    listed.Close();
}

TEST_F(AlignedImage, TurnsAndMagnifiesAboutTheCentre)
{
    // A float frame turned by a quarter turn about the centre of a square lands on the grid.
    const api::Image square = PaintImage(
        hxptGrayFloat, 5, 5, 2, [](const SamplePlace& p) { return double(p.y * 5 + p.x + 1); });
    // With a side of 5 the centre is pixel (2, 2) itself, so a quarter turn takes pixel centres to
    // pixel centres and needs no blending.
    const api::Alignment alignment = AlignmentOf(square);
    alignment.SetAlignTransforms(Records({{}, {0, 0, std::numbers::pi / 2, 1}}));
    const api::Image result = alignment.CreateAlignedImage(hxicfTemporary);
    const std::vector<double> in = Samples(square, 1);
    const std::vector<double> out = Samples(result, 1);
    // Output (x, y) reads the source at c + R(90 degrees)(p - c), that is (4 - y, x).
    for (int y = 0; y < 5; ++y) {
        // Result pixel (0, 0) shows source (4, 0), painted as 0 * 5 + 4 + 1 = 5. The small
        // tolerance allows for pi / 2 being rounded in floating point.
        for (int x = 0; x < 5; ++x)
            EXPECT_NEAR(out[std::size_t(y * 5 + x)], in[std::size_t(x * 5 + 4 - y)], 1e-4)
                << x << "," << y;
    }
    // Frame 0 has the identity and must come through unchanged, so it is compared exactly.
    EXPECT_EQ(Samples(result, 0), Samples(square, 0));
}

} // namespace
} // namespace hx::test

namespace hx::test {
namespace {

// Adds nothing to its base, but gives the tests that follow a suite of their own. They cover calls
// that take the image as an argument, along with progress and cancelling.
class OneCallImages : public Alignment {};

TEST_F(OneCallImages, ApplyAlignsAndKeepsNoSource)
{
    const api::Image image = NoiseImage(hxptGray8, 16, 16, 3);
    image.SetTitle(u"plate");
    const api::Alignment alignment = NewAlignment();
    alignment.SetAlignMethod(hxAlignMethodUser);
    // Two pixels a frame make running shifts of 0, 2 and 4, so column 0 of the source is looked
    // for at column 2 in frame 1 and at column 4 in frame 2.
    alignment.AlignMethodUser().SetPlaneShiftX(2.0f);
    const api::Image result = alignment.Apply(hxicfTemporary, Variant(image));
    ASSERT_TRUE(result);
    EXPECT_EQ(result.FrameCount(), 3);
    EXPECT_EQ(result.Title(), u"plate");
    EXPECT_EQ(PixelAt(result, 2, 0, 1), PixelAt(image, 0, 0, 1));
    EXPECT_EQ(PixelAt(result, 4, 0, 2), PixelAt(image, 0, 0, 2));
    // The image passed to Apply does not stay behind as the source of the object.
    EXPECT_EQ(alignment.NumberOfFrames(), 0);

    // One frame cannot be aligned. Apply answers with a null image here, whereas setting such a
    // source reports an error.
    EXPECT_FALSE(alignment.Apply(hxicfTemporary, Variant(NewImage(hxptGray8, 4, 4))));
}

TEST_F(OneCallImages, AffineTransformMovesEveryFrameByWholePixelsInItsOwnType)
{
    const api::Image image = NoiseImage(hxptGray16, 12, 10, 2);
    const api::Alignment alignment = NewAlignment();
    const api::Image moved =
        alignment.AffineTransform(2.9, -2.9, 0, 1, hxicfTemporary, Variant(image));
    ASSERT_EQ(std::tuple(moved.Width(), moved.Height(), moved.FrameCount(), moved.TypeCode()),
              std::tuple(12, 10, 2, hxptGray16));
    for (int frame = 0; frame < 2; ++frame) {
        // The shifts lose their fraction towards zero, so 2.9 and -2.9 move by 2 and -2. Result
        // (2, 0) shows source (0, 2), and (11, 7) shows (9, 9) in the last row.
        EXPECT_EQ(PixelAt(moved, 2, 0, frame), PixelAt(image, 0, 2, frame));
        EXPECT_EQ(PixelAt(moved, 11, 7, frame), PixelAt(image, 9, 9, frame));
        // Column 1 would need source column 1 - 2 = -1, which does not exist, so the pixel is
        // black.
        EXPECT_EQ(PixelAt(moved, 1, 3, frame), std::vector<double>{0.0});
    }
    const api::Image copy = alignment.AffineTransform(0, 0, 0, 1, hxicfTemporary, Variant(image));
    EXPECT_TRUE(SameImage(copy, image));
    EXPECT_EQ(alignment.NumberOfFrames(), 0); // the object's own source is not touched

    // A magnification of 0 or a turn of NaN places every pixel nowhere.
    for (const auto& [angle, scale] : {std::pair(0.0, 0.0), std::pair(std::nan(""), 1.0)}) {
        const api::Image nowhere =
            alignment.AffineTransform(0, 0, angle, scale, hxicfTemporary, Variant(image));
        const std::vector<double> samples = Samples(nowhere);
        // Such values raise no error: the call still returns an image, and its samples are all 0.
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](double v) { return v == 0; }));
    }
}

TEST_F(OneCallImages, ShowTheirProgressUnderTheirTitles)
{
    // Created before the calls it is to observe. Without a callback it only records and does not
    // cancel.
    const ProgressRecorder recorder;
    const api::Alignment alignment = AlignmentOf(NoiseImage(hxptGray8, 16, 16, 4));
    alignment.SetAlignMethod(hxAlignMethodUser);
    alignment.CalculateAlignment();
    alignment.CreateAlignedImage(hxicfTemporary);
    std::vector<std::u16string> titles;
    for (const auto& report : recorder.Reports()) {
        // A title repeats over many reports. Dropping empty ones and direct repeats leaves the
        // order in which the operations ran.
        if (!report.title.empty() && (titles.empty() || titles.back() != report.title))
            titles.push_back(report.title);
    }
    EXPECT_THAT(titles,
                testing::ElementsAre(u"Calculate image registration...", u"Affine transform"));
    // Each level of progress that is opened must also be closed, nested ones included.
    EXPECT_EQ(recorder.Count(hxpeStarted), recorder.Count(hxpeStopped));
}

TEST_F(OneCallImages, ACancelMakesNoImage)
{
    const api::Image image = NoiseImage(hxptGray8, 64, 64, 3);
    const ProgressRecorder cancelling([](const ProgressRecorder::Report& report) {
        // Cancels at the first step that shows some progress. The recorder stays in force for the
        // four calls below, so each of them is cancelled in turn.
        return report.event == hxpeStepped && report.fraction > 0;
    });
    const api::Alignment alignment = AlignmentOf(image);
    alignment.SetAlignMethod(hxAlignMethodUser);
    EXPECT_EQ(alignment.Get()->CalculateAlignment(), S_FALSE);
    IHxImage* result = nullptr;
    EXPECT_EQ(alignment.Get()->CreateAlignedImage(hxicfTemporary, &result), HRESULT(0x8410FF80));
    EXPECT_FALSE(result);
    EXPECT_EQ(alignment.Get()->Apply(hxicfTemporary, Variant(image), &result), HRESULT(0x8410FF80));
    EXPECT_FALSE(result);
    // The same cancel has a different code from AffineTransform than from the two calls above, so
    // callers cannot test for a single value.
    EXPECT_EQ(alignment.Get()->AffineTransform(1, 1, 0, 1, hxicfTemporary, Variant(image), &result),
              HRESULT(0xFFFFFF80));
    EXPECT_FALSE(result);
}

} // namespace
} // namespace hx::test
