/*
 * Runs the align, match, focus and tile commands on pictures whose geometry is known beforehand,
 * and compares the printed CSV tables, the messages and the written images with it. Painted inputs
 * mostly come from PlaceTexture, a function of the place alone, so an expected sample is found by
 * calling it again at the shifted place; the others are cut from sample micrographs. Inputs and
 * results go through the fixture's `folder`, where a later step of a test may read or write over
 * what an earlier one left. Output is used where just the printed text matters, Hx where the exit
 * code or the error text does.
 */
#include "platform/text/encoding.h"
#include "tests/support/folders.h"
#include "tests/support/place_hash.h"
#include "tests/support/streams.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <ranges>
#include <sstream>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

struct AlignmentCommandsTest : StreamTest {
    AlignmentCommandsTest() : StreamTest(u"HxStreamLib.HxStream") {}

    /// A part of a picture of the samples, of its type, whose content at (x, y) is the
    /// picture's at (left + x, top + y), plus noise of `noise` where that is above 0.
    api::Image Cut(const api::Image& picture, int left, int top, int width, int height,
                   double noise = 0, int frames = 1,
                   const std::function<std::pair<int, int>(int)>& moved = {}) const
    {
        // The samples lie row by row with the channels of a pixel side by side, so channel c of
        // (x, y) is at (y * width + x) * channels + c: in a picture 10 wide with 3 channels,
        // channel 1 of (2, 1) is sample 37.
        const std::vector<double> samples = Samples(picture);
        const int channels = picture.Channels();
        // Seeding from the place makes the grain of a cut repeatable, while tiles cut at different
        // places get grain of their own: (4, 4) seeds with 128 and (124, 4) with 3848. Equal grain
        // in two tiles would correlate and falsify a test of noisy overlaps.
        std::mt19937 random(unsigned(left * 31 + top));
        // normal_distribution requires a deviation above 0, so 1.0 is passed where there is no
        // noise; the painting function then draws nothing from it.
        std::normal_distribution<double> grain(0.0, noise > 0 ? noise : 1.0);
        return PaintImage(
            Variant(picture.TypeCode()), width, height, frames, [&](const SamplePlace& p) {
                // `moved` tells how far the content of a frame has gone right and down, so the
                // source is read the same way back. With a cut at (100, 100) and a move of (7,
                // -3), pixel (0, 0) shows the picture's (93, 103). The index below is not checked,
                // so the cut must stay inside the picture with every move applied.
                const auto [dx, dy] = moved ? moved(p.frame) : std::pair(0, 0);
                const int x = left + p.x - dx;
                const int y = top + p.y - dy;
                const double value =
                    samples[std::size_t((y * picture.Width() + x) * channels + p.channel)];
                // The limits are those of 8-bit samples, so noise is meant for pictures of that
                // range. Without noise the value passes through unclamped.
                return noise > 0 ? std::clamp(value + grain(random), 0.0, 255.0) : value;
            });
    }

    /// The rows of a CSV table after its header, each split at its commas.
    static std::vector<std::vector<double>> Rows(const std::string& csv, std::string_view header)
    {
        // An ASSERT cannot stand in a function that returns a value. A wrong header is therefore
        // reported as a failure, and the rows are still handed back.
        EXPECT_EQ(CsvHeader(csv), header);
        return CsvRows(csv);
    }
};

TEST_F(AlignmentCommandsTest, AlignPrintsEachFramesShiftFromTheReference)
{
    // The content of frame k lies 3k pixels further right and 2k higher than in frame 0.
    const api::Image stack = PaintImage(hxptGray8, 128, 96, 4, [](const SamplePlace& p) {
        return PlaceTexture(p.x - 3 * p.frame, p.y + 2 * p.frame);
    });
    // The file serves the whole test: it is aligned by search, then by a table, and last with
    // tables and a reference that are refused.
    const fs::path file = Write("stack.tif", stack);
    // With the searches for rotation and scale turned off, the last two columns must be exactly 0
    // and 1, and whole-pixel moves can be compared without a tolerance.
    const auto rows =
        Rows(Output({"align", file, folder / "aligned.tif", "--no-rotation", "--no-scale"}),
             "frame,dx,dy,angle,scale");
    // The shift that puts a frame onto the reference frame.
    ASSERT_EQ(rows.size(), 4u);
    // The shift undoes the move of the content: frame 2 was painted 6 to the right and 4 up, so
    // its row reads 2,-6,4,0,1.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rows[k], (std::vector<double>{double(k), -3.0 * k, 2.0 * k, 0, 1})) << k;

    // Each aligned frame shows frame 0 where both have content.
    const api::Image aligned = Read(folder / "aligned.tif");
    ASSERT_EQ(aligned.FrameCount(), 4);
    const std::vector<double> first = Samples(aligned, 0);
    for (LONG k = 1; k < 4; ++k) {
        const std::vector<double> frame = Samples(aligned, k);
        // Frame 3 is moved 9 to the left and 6 down, which leaves its columns from 119 on and its
        // rows above 6 without content. The compared area, columns 10 to 109 and rows 10 to 79,
        // keeps clear of both.
        for (int y = 10; y < 80; ++y)
            for (int x = 10; x < 110; ++x)
                ASSERT_EQ(frame[y * 128 + x], first[y * 128 + x]) << k << " at " << x << "," << y;
    }

    // The printed table aligns the stack again, from another reference too.
    const fs::path shifts = folder / "shifts.csv";
    // These are the shifts found above, taken relative to frame 2 by subtracting its (-6, 4):
    // frame 0 gets (6, -4) and frame 3 gets (-3, 2). The temporary stream closes at the end of the
    // statement, so the table is complete before the program opens it.
    std::ofstream(shifts) << "frame,dx,dy,angle,scale\n0,6,-4,0,1\n1,3,-2,0,1\n2,0,0,0,1\n"
                          << "3,-3,2,0,1\n";
    const auto again =
        Rows(Output({"align", file, folder / "again.tif", "--shifts", shifts, "--reference", "2"}),
             "frame,dx,dy,angle,scale");
    // With a table given, the printed rows repeat its shifts, so the output of one run can be the
    // input of the next.
    EXPECT_EQ(again[0], (std::vector<double>{0, 6, -4, 0, 1}));
    EXPECT_EQ(again[3], (std::vector<double>{3, -3, 2, 0, 1}));
    // Frame 3 lies one step from frame 2 as it lay three steps from frame 0.
    const std::vector<double> moved = Samples(Read(folder / "again.tif"), 3);
    const std::vector<double> third = Samples(Read(folder / "again.tif"), 2);
    for (int y = 10; y < 80; ++y)
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(moved[y * 128 + x], third[y * 128 + x]) << x << "," << y;

    const std::pair<const char*, const char*> kBadTables[] = {
        {"frame,dx,dy\n0,0,0\n1,3,x\n", "Line 3 is no row frame,dx,dy,angle,scale"},
        // A magnification of 0 would leave the frame black.
        {"frame,dx,dy,angle,scale\n0,0,0,0,1\n1,3,2,0,0\n",
         "Line 3 gives the scale 0: a scale is a magnification, above 0."},
        {"0,0,0,0,1\n1,3,2,0,-1.5\n", "Line 2 gives the scale -1.5"},
    };
    for (const auto& [table, reason] : kBadTables) {
        std::ofstream(shifts) << table;
        const ProgramResult bad = Hx({"align", file, folder / "bad.tif", "--shifts", shifts});
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_THAT(bad.errors, HasSubstr(reason));
        // The table is refused before a result is left behind. As no run may create bad.tif, each
        // round would also notice a file left by the one before it.
        EXPECT_FALSE(fs::exists(folder / "bad.tif"));
    }

    // Frames count from 0, so 4 is the first number past the end of this stack. The exit code is
    // 1, as for the bad tables: the option is well formed but does not fit the data.
    const ProgramResult past = Hx({"align", file, folder / "past.tif", "--reference", "4"});
    EXPECT_EQ(past.exitCode, 1);
    EXPECT_THAT(past.errors, HasSubstr("--reference 4 names no frame: there are 4 frames, from 0 "
                                       "to 3. (0x80070057)"));
    EXPECT_FALSE(fs::exists(folder / "past.tif"));
}

TEST_F(AlignmentCommandsTest, AlignPutsEachFrameWhereATableOfShiftsPutsIt)
{
    // Five equal frames, each moved by the table's shift rounded to whole pixels: a fraction
    // does not carry over to the frames after it.
    const api::Image stack = PaintImage(
        hxptGray8, 96, 64, 5, [](const SamplePlace& p) { return PlaceTexture(p.x, p.y); });
    const fs::path file = Write("stack.tif", stack);
    const fs::path shifts = folder / "shifts.csv";
    // The table leaves out angle and scale, which the printed rows below must fill in as 0 and 1.
    std::ofstream(shifts) << "frame,dx,dy\n0,0,0\n1,2.4,-1.6\n2,-0.5,0.5\n3,0.6,2.5\n4,0,0\n";
    const auto rows = Rows(Output({"align", file, folder / "moved.tif", "--shifts", shifts}),
                           "frame,dx,dy,angle,scale");
    // Halves round away from zero: -0.5 becomes -1, 0.5 becomes 1 and 2.5 becomes 3. Frame 4 has a
    // shift of 0 and must stay put; had the fractions of the frames before it added up, it would
    // move.
    const int kMoved[5][2] = {{0, 0}, {2, -2}, {-1, 1}, {1, 3}, {0, 0}};
    ASSERT_EQ(rows.size(), 5u);
    const api::Image moved = Read(folder / "moved.tif");
    const std::vector<double> source = Samples(stack, 0);
    for (int k = 0; k < 5; ++k) {
        const auto [dx, dy] = kMoved[k];
        EXPECT_EQ(rows[k], (std::vector<double>{double(k), double(dx), double(dy), 0, 1})) << k;
        const std::vector<double> frame = Samples(moved, k);
        // The largest move is 3 pixels, so a margin of 4 keeps every place that is read inside the
        // source. Frame 1, moved by (2, -2), shows at (10, 10) what the source has at (8, 12).
        for (int y = 4; y < 60; ++y)
            for (int x = 4; x < 92; ++x)
                ASSERT_EQ(frame[y * 96 + x], source[(y - dy) * 96 + x - dx])
                    << k << " at " << x << "," << y;
    }
}

TEST_F(AlignmentCommandsTest, AnEvenFrameTurnedOrMagnifiedKeepsItsValueInside)
{
    // As scipy's affine_transform of it does, in every sample type.
    const fs::path shifts = folder / "turns.csv";
    // Frame 1 is turned by 0.1 radians and frame 2 magnified by 1.3, each on its own, so a failure
    // tells which of the two is at fault. Frame 0 stays as it is and is not compared.
    std::ofstream(shifts) << "frame,dx,dy,angle,scale\n0,0,0,0,1\n1,0,0,0.1,1\n2,0,0,0,1.3\n";
    const std::pair<LONG, double> kEven[] = {{hxptGray8, 100}, {hxptGray16, 1000}};
    // In an even frame each interpolated sample is a weighted mean of equal values. Weights that
    // do not add up to one, or a result cut off instead of rounded, would show as a value beside
    // 100 or 1000.
    for (const auto& [type, value] : kEven) {
        const api::Image even =
            PaintImage(Variant(type), 96, 64, 3, [&](const SamplePlace&) { return value; });
        // The second sample type writes to the same turned.tif as the first, hence --force.
        Output({"align", Write("even.tif", even), folder / "turned.tif", "--shifts", shifts,
                "--force"});
        const api::Image turned = Read(folder / "turned.tif");
        for (int k = 1; k < 3; ++k) {
            const std::vector<double> frame = Samples(turned, k);
            // The margin of 10 leaves out the edges and corners, where a turned frame draws on
            // places outside its source.
            for (int y = 10; y < 54; ++y)
                for (int x = 10; x < 86; ++x)
                    ASSERT_EQ(frame[y * 96 + x], value) << k << " at " << x << "," << y;
        }
    }
}

TEST_F(AlignmentCommandsTest, AlignsAColourStackAndMovesEveryChannel)
{
    SKIP_WITHOUT_SAMPLES();
    // Frames of a colour micrograph whose content lies further right and down by these steps.
    const std::pair<int, int> kMoves[] = {{0, 0}, {7, -3}, {12, 5}, {-4, 9}};
    const api::Image picture = Read(Sample("micrographs/stained-tissue.png"));
    // With the moves taken off, the four frames read columns 88 to 359 and rows 91 to 358 of the
    // picture, so it has to be at least 360 x 359 pixels large.
    const fs::path file = Write(
        "colour.tif", Cut(picture, 100, 100, 256, 256, 0, 4, [&](int k) { return kMoves[k]; }));
    const auto rows =
        Rows(Output({"align", file, folder / "aligned.tif"}), "frame,dx,dy,angle,scale");
    ASSERT_EQ(rows.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // Rotation and scale are searched here, as no option turns them off, and must still come
        // out as exactly 0 and 1. Frame 1, whose content lies 7 right and 3 up, gets the shift
        // (-7, 3).
        EXPECT_EQ(rows[k], (std::vector<double>{double(k), -double(kMoves[k].first),
                                                -double(kMoves[k].second), 0, 1}))
            << k;
    }
    const api::Image aligned = Read(folder / "aligned.tif");
    ASSERT_EQ(std::pair(aligned.Channels(), aligned.FrameCount()), std::pair(3, 4));
    const std::vector<double> first = Samples(aligned, 0);
    for (int k = 1; k < 4; ++k) {
        const std::vector<double> frame = Samples(aligned, k);
        // x counts samples, not pixels: a row holds 3 * 256 of them, and 3 * 16 to 3 * 240 spans
        // the pixels 16 to 239 in all three channels. The margin of 16 exceeds the largest move,
        // 12.
        for (int y = 16; y < 240; ++y)
            for (int x = 3 * 16; x < 3 * 240; ++x)
                ASSERT_EQ(frame[y * 3 * 256 + x], first[y * 3 * 256 + x])
                    << k << " at " << x << "," << y;
    }
}

TEST_F(AlignmentCommandsTest, ACalculationThatFailsEndsWithItsReasonAndNoFile)
{
    // Three frames of 8 x 1, which no correlation window fits.
    const double kNoise[3][8] = {{94, 129, 193, 216, 206, 234, 14, 162},
                                 {32, 214, 216, 129, 247, 188, 15, 68},
                                 {183, 231, 204, 77, 168, 60, 124, 9}};
    // The rows vary from sample to sample and from frame to frame, so it is the height of one
    // pixel that gets them refused, not a lack of contrast.
    const api::Image row =
        PaintImage(hxptGray8, 8, 1, 3, [&](const SamplePlace& p) { return kNoise[p.frame][p.x]; });
    // Frames of which the second holds an infinity.
    const api::Image infinite = PaintImage(hxptGrayFloat, 64, 64, 3, [](const SamplePlace& p) {
        // Only a float image can hold an infinity. One such sample in a single frame is enough for
        // the refusal, and the message must name that frame, counted from 0.
        return p.frame == 1 && p.x == 10 && p.y == 10 ? INFINITY : PlaceTexture(p.x, p.y);
    });
    const std::pair<api::Image, const char*> kCases[] = {
        {row, "Frames of 8 x 1 pixels cannot be aligned"},
        {infinite, "Frame 1 holds samples that are no finite number"},
    };
    for (const auto& [stack, reason] : kCases) {
        // Both correlation methods must refuse the same input for the same reason, with nothing
        // printed: a table cut short would look like a result to a script that reads it.
        for (const char* method : {"full", "phase"}) {
            SCOPED_TRACE(std::string(reason) + ", " + method);
            const ProgramResult result =
                Hx({"align", Write("stack.tif", stack), folder / "out.tif", "--method", method});
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.errors, HasSubstr(reason));
            EXPECT_EQ(result.output, "");
            EXPECT_FALSE(fs::exists(folder / "out.tif"));
        }
    }
}

TEST_F(AlignmentCommandsTest, AlignSearchesTurnsUnlessToldNot)
{
    // Blobs, and in frame 1 the same turned by 8 degrees about the centre, clockwise as seen with
    // y running down.
    constexpr int kSide = 256;
    constexpr double kTurn = 8 * std::numbers::pi / 180;
    // Forty round spots, each a Gaussian with a deviation of 3 pixels, since 18 is 2 * 3 * 3.
    // PlaceTexture serves as a repeatable source of numbers, and fmod keeps the centres between 48
    // and 208 each way. That is at most 113 pixels from the middle, so no centre leaves the frame
    // of 256 when turned.
    const auto blobs = [](double x, double y) {
        double sum = 0;
        for (int i = 0; i < 40; ++i) {
            const double bx = 48 + std::fmod(PlaceTexture(i, 1) * 7.3, 160);
            const double by = 48 + std::fmod(PlaceTexture(i, 2) * 5.1, 160);
            sum += std::exp(-((x - bx) * (x - bx) + (y - by) * (y - by)) / 18);
        }
        return 200 * sum;
    };
    // The spots are a formula, so the turned frame is computed at turned coordinates and not
    // interpolated, and floats keep its fractions. The coordinates are turned back by the angle,
    // which turns the content forward: a spot 100 to the right of the centre in frame 0 appears 99
    // right and 14 down in frame 1.
    const api::Image stack = PaintImage(hxptGrayFloat, kSide, kSide, 2, [&](const SamplePlace& p) {
        const double x = p.x - kSide / 2, y = p.y - kSide / 2;
        const double turn = p.frame == 0 ? 0 : kTurn;
        return blobs(kSide / 2 + x * std::cos(turn) + y * std::sin(turn),
                     kSide / 2 - x * std::sin(turn) + y * std::cos(turn));
    });
    const fs::path file = Write("turned.tif", stack);
    const auto turned = Rows(Output({"align", file, folder / "a.tif"}), "frame,dx,dy,angle,scale");
    ASSERT_EQ(turned.size(), 2u);
    // The angle is printed in radians, about 0.14 for the 8 degrees, and is positive for this
    // turn. The tolerance of 0.9 degrees is far below the turn itself, so an angle left at 0
    // fails.
    EXPECT_NEAR(turned[1][3], kTurn, 0.9 * std::numbers::pi / 180);
    const auto shifted =
        Rows(Output({"align", file, folder / "b.tif", "--no-rotation"}), "frame,dx,dy,angle,scale");
    EXPECT_EQ(shifted[1][3], 0);
}

TEST_F(AlignmentCommandsTest, MatchPrintsTheTopLeftCornerOfEachMatch)
{
    // The offset of 1000 takes the pattern from a part of the texture that the rest of the image
    // does not use.
    const api::Image pattern = PaintImage(hxptGray8, 32, 24, 1, [](const SamplePlace& p) {
        return PlaceTexture(p.x + 1000, p.y + 1000);
    });
    // The pattern pasted at 40, 25 in other noise.
    const api::Image image = PaintImage(hxptGray8, 128, 128, 1, [](const SamplePlace& p) {
        const bool inside = p.x >= 40 && p.x < 72 && p.y >= 25 && p.y < 49;
        // Around the pasted pattern the texture has a quarter of its contrast. The pattern's 32 x
        // 24 pixels end before column 72 and row 49.
        return inside ? PlaceTexture(p.x - 40 + 1000, p.y - 25 + 1000) : PlaceTexture(p.x, p.y) / 4;
    });
    const auto rows = Rows(Output({"match", Write("image.tif", image), Write("mark.tif", pattern)}),
                           "x,y,angle,scale,score");
    // Without --count a single match is expected.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector(rows[0].begin(), rows[0].begin() + 2), (std::vector<double>{40, 25}));
    // An image found in itself lies at 0, 0, unturned, and no zero prints with a sign.
    EXPECT_THAT(Output({"match", folder / "image.tif", folder / "image.tif"}),
                testing::StartsWith("x,y,angle,scale,score\n0,0,0,1,"));
}

TEST_F(AlignmentCommandsTest, MatchOfWhatCannotBeCorrelatedEndsWithItsReason)
{
    const auto texture = [](const SamplePlace& p) { return PlaceTexture(p.x, p.y); };
    // The one NaN is in the searched image, whose texture is otherwise that of the pattern, so
    // without it the pattern would be found at 0, 0.
    const api::Image image = PaintImage(hxptGrayFloat, 96, 64, 1, [&](const SamplePlace& p) {
        return p.x == 50 && p.y == 7 ? NAN : texture(p);
    });
    const api::Image mark = PaintImage(hxptGrayFloat, 24, 16, 1, texture);
    // A pattern of one value, which a phase correlation took for the image's brightest place.
    const api::Image even =
        PaintImage(hxptGray8, 24, 16, 1, [](const SamplePlace&) { return 7.0; });
    const api::Image row = PaintImage(hxptGray8, 24, 1, 1, texture);
    // Each message starts with the file it blames. The strip one pixel high is refused in either
    // role, as mark.tif when it is the pattern and as image.tif when it is searched.
    const struct {
        api::Image searched;
        api::Image pattern;
        const char* reason;
    } kCases[] = {
        {image, mark,
         "image.tif: No match: the image or the pattern is of one value, or holds samples that "
         "are no finite number"},
        {mark, even, "image.tif: No match: the image or the pattern is of one value"},
        {mark, row,
         "mark.tif: 24 x 1 pixels cannot be searched: an image or a pattern needs two "
         "pixels each way at least."},
        {row, mark, "image.tif: 24 x 1 pixels cannot be searched"},
    };
    for (const auto& c : kCases) {
        // Searching for one match and for several must end alike, with the reason and without even
        // a header on the output.
        for (const char* count : {"1", "3"}) {
            SCOPED_TRACE(testing::Message() << c.reason << ", " << count);
            const ProgramResult result = Hx({"match", Write("image.tif", c.searched),
                                             Write("mark.tif", c.pattern), "--count", count});
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_THAT(result.errors, HasSubstr(c.reason));
            EXPECT_EQ(result.output, "");
        }
    }
}

TEST_F(AlignmentCommandsTest, MatchFindsPatternsCutFromMicrographsWhereTheyWereCut)
{
    SKIP_WITHOUT_SAMPLES();
    // Each entry is a picture and the top left corner of the square of 48 x 48 pixels cut from it
    // as the pattern; that corner is also the expected answer.
    const struct {
        const char* picture;
        int x;
        int y;
    } kCuts[] = {
        {"micrographs/coins.png", 225, 205},
        {"micrographs/coins.png", 7, 206},
        {"micrographs/coins.png", 157, 131},
        {"micrographs/stained-tissue.png", 265, 189},
        {"micrographs/stained-tissue.png", 60, 21},
        {"micrographs/stained-tissue.png", 0, 22},
        {"micrographs/nuclei-dna.tif", 454, 25},
        {"micrographs/yeast-colonies.jpg", 798, 250},
        // Along the borders, which a search that fades them misses.
        {"micrographs/coins.png", 336, 206},
        {"micrographs/coins.png", 0, 12},
        {"micrographs/nuclei-dna.tif", 457, 28},
        {"micrographs/nuclei-dna.tif", 4, 105},
        {"micrographs/yeast-colonies.jpg", 9, 251},
        {"micrographs/yeast-colonies.jpg", 851, 1},
        {"micrographs/yeast-colonies.jpg", 992, 1065},
    };
    for (const auto& cut : kCuts) {
        SCOPED_TRACE(testing::Message() << cut.picture << " at " << cut.x << "," << cut.y);
        const fs::path picture = Sample(cut.picture);
        const fs::path pattern = Write("pattern.tif", Cut(Read(picture), cut.x, cut.y, 48, 48));
        const auto rows = Rows(Output({"match", picture, pattern}), "x,y,angle,scale,score");
        ASSERT_EQ(rows.size(), 1u);
        // The position may be off by one pixel, but angle and scale must be exactly 0 and 1, as no
        // option asks for a search of them.
        EXPECT_NEAR(rows[0][0], cut.x, 1);
        EXPECT_NEAR(rows[0][1], cut.y, 1);
        EXPECT_EQ(std::pair(rows[0][2], rows[0][3]), std::pair(0.0, 1.0));
    }
}

TEST_F(AlignmentCommandsTest, MatchFindsSeveralCopiesOfAPatternPastedIntoAMicrograph)
{
    SKIP_WITHOUT_SAMPLES();
    // A part of the coins pasted twice more, beside the left border and over the bottom one; and
    // the same as floats of a billionth, whose correlation spans less than a ten-thousandth.
    const api::Image coins = Read(Sample("micrographs/coins.png"));
    const int width = coins.Width();
    const std::vector<double> samples = Samples(coins);
    // The second copy begins 43 rows above the lower edge and is 40 high, so 3 rows remain below
    // it. The first has 4 columns to its left.
    const std::pair<int, int> kPasted[] = {{4, 75}, {39, coins.Height() - 43}};
    const int kLeft = 147, kTop = 190, kSide = 40;
    const auto pasted = [&](int x, int y) {
        for (const auto& [left, top] : kPasted) {
            // Inside a pasted square the place is carried back to the source square: with a copy
            // at (4, 75), pixel (5, 77) takes the sample at (148, 192). The source itself stays,
            // which makes three copies in all.
            if (x >= left && x < left + kSide && y >= top && y < top + kSide)
                return samples[std::size_t((kTop + y - top) * width + kLeft + x - left)];
        }
        return samples[std::size_t(y * width + x)];
    };
    // Both rounds show the same picture and must give the same places. At a scale of 1e-9 a
    // threshold on absolute values, in place of one relative to the image, would lose the matches
    // or take everything for one.
    for (const auto& [type, scale] : {std::pair(hxptGray8, 1.0), std::pair(hxptGrayFloat, 1e-9)}) {
        SCOPED_TRACE(scale);
        const api::Image image =
            PaintImage(type, width, coins.Height(), 1,
                       [&](const SamplePlace& p) { return pasted(p.x, p.y) * scale; });
        const api::Image pattern = PaintImage(type, kSide, kSide, 1, [&](const SamplePlace& p) {
            return samples[std::size_t((kTop + p.y) * width + kLeft + p.x)] * scale;
        });
        const auto rows = Rows(Output({"match", Write("pasted.tif", image),
                                       Write("pattern.tif", pattern), "--count", "3"}),
                               "x,y,angle,scale,score");
        std::vector<std::pair<double, double>> found;
        for (const auto& row : rows)
            found.emplace_back(row[0], row[1]);
        // The three copies hold equal samples, so no order among them is required. Exact positions
        // are, and a fourth or a missing match fails too.
        EXPECT_THAT(found,
                    testing::UnorderedElementsAre(std::pair(147.0, 190.0), std::pair(4.0, 75.0),
                                                  std::pair(39.0, coins.Height() - 43.0)));
    }
}

TEST_F(AlignmentCommandsTest, FocusTakesEachPixelFromItsSharpestFrame)
{
    // Frame f is sharp in the band of columns [40f, 40f + 40) and flat elsewhere.
    const api::Image stack = PaintImage(hxptGray8, 120, 60, 3, [](const SamplePlace& p) {
        // The integer division gives the band: column 85 belongs to band 2, so only frame 2 has
        // texture there. The flat 128 of the other frames offers no sharpness to choose.
        return p.x / 40 == p.frame ? PlaceTexture(p.x, p.y) : 128.0;
    });
    const fs::path file = Write("stack.tif", stack);
    Output({"focus", file, folder / "sharp.tif", "--topography", folder / "depth.tif"});
    const std::vector<double> sharp = Samples(Read(folder / "sharp.tif"));
    const std::vector<double> depth = Samples(Read(folder / "depth.tif"));
    for (int y = 5; y < 55; ++y) {
        // These columns keep at least 5 pixels from the borders of the bands at 40 and 80, where
        // the neighbourhood of a pixel holds both flat and textured parts and the choice of frame
        // is not clear-cut.
        for (int x : {5, 20, 45, 60, 85, 110}) {
            EXPECT_EQ(sharp[y * 120 + x], PlaceTexture(x, y)) << x << "," << y;
            // Frames are counted from the last of the stack.
            EXPECT_EQ(depth[y * 120 + x], 2 - x / 40) << x << "," << y;
        }
    }
    // A name that the option does not know ends with 2, whereas data that cannot be processed ends
    // with 1 in the tests above.
    const ProgramResult unknown = Hx({"focus", file, folder / "x.tif", "--method", "sharpest"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.errors, HasSubstr("--method sharpest: no such method"));
}

TEST_F(AlignmentCommandsTest, AFocusResultOfAnOmeStackIsOnePlane)
{
    SKIP_WITHOUT_SAMPLES();
    // The stack's description tells of its five planes.
    const fs::path sharp = folder / "sharp.tif";
    Output({"focus", Sample("ome-tiff/z-series.ome.tif"), sharp});
    const api::Image result = Read(sharp);
    EXPECT_EQ(result.FrameCount(), 1);
    // Had the description of the stack been copied along, it would announce planes that the
    // single-plane result does not have, and readers that follow it, such as the info command
    // below, would report them.
    EXPECT_THAT(ToUtf8(result.Description()), testing::Not(HasSubstr("OME")));
    EXPECT_THAT(Output({"info", sharp}), testing::Not(HasSubstr("sets:")));
}

TEST_F(AlignmentCommandsTest, TilePlacesTilesCutFromOneImage)
{
    // Six tiles of 64 x 64 from a 3 x 2 grid whose steps are 48 and 50 pixels, named so that
    // "10" would sort before "2" by the letters.
    const fs::path tiles = folder / "tiles";
    fs::create_directories(tiles);
    const int kStepX = 48, kStepY = 50;
    for (int tile = 0; tile < 6; ++tile) {
        const int left = kStepX * (tile % 3), top = kStepY * (tile / 3);
        const api::Image image = PaintImage(hxptGray8, 64, 64, 1, [&](const SamplePlace& p) {
            return PlaceTexture(left + p.x, top + p.y);
        });
        // The tiles get the names 1 to 5 and 10. Sorted by letters, 10.tif would follow 1.tif and
        // the last tile would land in the second cell.
        Write(fmt::format("tiles/{}.tif", tile == 5 ? 10 : tile + 1), image);
    }
    // A file that is no image must be passed over; counted as a tile, it would break the grid of
    // six.
    std::ofstream(tiles / "positions.txt") << "not a tile\n";
    // An overlap of 25 percent of 64 is 16 pixels. That is exact across, where the step is 48, but
    // 2 too many down, where a step of 50 leaves 14, so the rows must be measured and not just
    // computed.
    const auto rows = Rows(Output({"tile", tiles, folder / "mosaic.tif", "--columns", "3",
                                   "--overlap", "25", "--blend", "trim"}),
                           "tile,x,y");
    ASSERT_EQ(rows.size(), 6u);
    for (int tile = 0; tile < 6; ++tile) {
        EXPECT_EQ(rows[std::size_t(tile)],
                  (std::vector<double>{double(tile), double(kStepX * (tile % 3)),
                                       double(kStepY * (tile / 3))}))
            << tile;
    }
    const api::Image mosaic = Read(folder / "mosaic.tif");
    ASSERT_EQ(std::tuple(mosaic.Width(), mosaic.Height()),
              std::tuple(2 * kStepX + 64, kStepY + 64));
    const std::vector<double> samples = Samples(mosaic);
    // Overlapping tiles show the same texture at the same place, so the mosaic must equal it
    // everywhere, seams included, on all of its 160 x 114 pixels.
    for (int y = 0; y < mosaic.Height(); ++y)
        for (int x = 0; x < mosaic.Width(); ++x)
            ASSERT_EQ(samples[std::size_t(y * mosaic.Width() + x)], PlaceTexture(x, y))
                << x << "," << y;

    const ProgramResult blend =
        Hx({"tile", tiles, folder / "x.tif", "--overlap", "25", "--blend", "feather"});
    EXPECT_EQ(blend.exitCode, 2);
    EXPECT_THAT(blend.errors, HasSubstr("--blend feather: no such method"));
}

TEST_F(AlignmentCommandsTest, TilePlacesTheTilesOfEveryScanOrder)
{
    // Six tiles of 64 x 48 over 3 columns and 2 rows stepped by 48 and 36, named in the order
    // in which the stage went over them: cell k of the grid, row by row, holds tile kTiles[k].
    const int kStepX = 48, kStepY = 36;
    // In the snake the lower row runs backwards, so cell 3, at its left end, holds tile 5. In the
    // snake by columns the middle column runs upwards: tile 2 is in cell 4 and tile 3 above it in
    // cell 1.
    const struct {
        const char* order;
        std::vector<int> tiles;
    } kOrders[] = {
        {"rows", {0, 1, 2, 3, 4, 5}},
        {"snake", {0, 1, 2, 5, 4, 3}},
        {"columns", {0, 2, 4, 1, 3, 5}},
        {"snake-columns", {0, 3, 4, 1, 2, 5}},
    };
    for (const auto& c : kOrders) {
        SCOPED_TRACE(c.order);
        const fs::path tiles = folder / c.order;
        fs::create_directories(tiles);
        for (int cell = 0; cell < 6; ++cell) {
            const int left = kStepX * (cell % 3), top = kStepY * (cell / 3);
            const api::Image image = PaintImage(hxptGray8, 64, 48, 1, [&](const SamplePlace& p) {
                return PlaceTexture(left + p.x, top + p.y);
            });
            // The cell decides what the tile shows, the order what it is called. The four mosaics
            // are thus equal, and only the names of the tiles differ.
            Write(fmt::format("{}/{}.tif", c.order, c.tiles[std::size_t(cell)]), image);
        }
        const fs::path mosaic = folder / fmt::format("{}.tif", c.order);
        const auto rows = Rows(Output({"tile", tiles, mosaic, "--columns", "3", "--overlap", "25",
                                       "--order", c.order}),
                               "tile,x,y");
        ASSERT_EQ(rows.size(), 6u);
        for (int cell = 0; cell < 6; ++cell) {
            const int tile = c.tiles[std::size_t(cell)];
            // Rows are printed by tile number while the place follows from the cell, so both
            // numbers are needed: in the snake, row 5 must give the place of cell 3, which is (0,
            // 36).
            EXPECT_EQ(rows[std::size_t(tile)],
                      (std::vector<double>{double(tile), double(kStepX * (cell % 3)),
                                           double(kStepY * (cell / 3))}))
                << tile;
        }
        const api::Image stitched = Read(mosaic);
        ASSERT_EQ(std::tuple(stitched.Width(), stitched.Height()),
                  std::tuple(2 * kStepX + 64, kStepY + 48));
        const std::vector<double> samples = Samples(stitched);
        for (int y = 0; y < stitched.Height(); ++y)
            for (int x = 0; x < stitched.Width(); ++x)
                ASSERT_EQ(samples[std::size_t(y * stitched.Width() + x)], PlaceTexture(x, y))
                    << x << "," << y;
    }
    const ProgramResult unknown =
        Hx({"tile", folder / "rows", folder / "x.tif", "--overlap", "25", "--order", "spiral"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.errors, HasSubstr("--order"));
    // Six tiles over four columns would leave the second row half empty. This is found only once
    // the tiles are counted, hence the exit code 1 and not 2.
    const ProgramResult ragged =
        Hx({"tile", folder / "rows", folder / "x.tif", "--overlap", "25", "--columns", "4"});
    EXPECT_EQ(ragged.exitCode, 1);
    EXPECT_THAT(ragged.errors, HasSubstr("6 tiles do not fill a grid of 4 columns."));
}

TEST_F(AlignmentCommandsTest, TilePlacesTilesWhereATableOfOffsetsPutsThem)
{
    // Six textured tiles of 64 x 48, three a row, stepped by about 48 and 36; then tiles of one
    // value each, as another channel with nothing to correlate, named as a stage that snakes
    // over the grid took them (tile k in cell kCells[k]) and placed by the first one's places.
    const std::vector<std::pair<int, int>> cut{{1, 2},  {50, 0},  {97, 3},
                                               {0, 38}, {49, 37}, {98, 39}};
    // In the places above, the smallest x belongs to cell 3 and the smallest y to cell 1, and both
    // are 0. They are therefore already measured from the corner of the mosaic and compare
    // directly with the printed rows.
    const std::vector<std::size_t> kCells{0, 1, 2, 5, 4, 3};
    const fs::path textured = folder / "textured";
    const fs::path flat = folder / "flat";
    fs::create_directories(textured);
    fs::create_directories(flat);
    std::string snaking = "tile,x,y\n";
    for (int k = 0; k < 6; ++k) {
        const auto [left, top] = cut[std::size_t(k)];
        Write(fmt::format("textured/{}.tif", k),
              PaintImage(hxptGray8, 64, 48, 1, [&](const SamplePlace& p) {
                  return PlaceTexture(left + p.x, top + p.y);
              }));
        Write(fmt::format("flat/{}.tif", k),
              PaintImage(hxptGray8, 64, 48, 1, [&](const SamplePlace&) { return 10.0 * (k + 1); }));
        // The place is looked up by cell: tile 3 lies in cell 5, so its line reads 3,98,39.
        const auto [x, y] = cut[kCells[std::size_t(k)]];
        snaking += fmt::format("{},{},{}\n", k, x, y);
    }
    const auto rows = Rows(
        Output({"tile", textured, folder / "textured.tif", "--columns", "3", "--overlap", "25"}),
        "tile,x,y");
    ASSERT_EQ(rows.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(rows[k],
                  (std::vector<double>{double(k), double(cut[k].first), double(cut[k].second)}))
            << k;
    }
    std::ofstream(folder / "offsets.csv") << snaking;
    // The given places must come out unchanged, down to the text. The flat tiles offer nothing to
    // measure, so any attempt to refine the places would show here.
    EXPECT_EQ(Output({"tile", flat, folder / "flat.tif", "--columns", "3", "--order", "snake",
                      "--offsets", folder / "offsets.csv", "--blend", "none"}),
              snaking);
    const api::Image mosaic = Read(folder / "flat.tif");
    ASSERT_EQ(std::tuple(mosaic.Width(), mosaic.Height()), std::tuple(98 + 64, 39 + 48));
    const std::vector<double> samples = Samples(mosaic);
    for (std::size_t k = 0; k < 6; ++k) {
        // Inside the tile where no tile of a later cell covers it.
        const std::size_t cell = kCells[k];
        const auto [left, top] = cut[cell];
        // Points at 10 across may also lie under an earlier cell. For tile 4 in cell 4 the point
        // is (59, 77), which tile 5 in cell 3 covers as well; the expected 50 means that the later
        // cell lies on top, not the higher tile number.
        const int x = left + (cell % 3 == 2 ? 40 : 10), y = top + (cell < 3 ? 10 : 40);
        EXPECT_EQ(samples[std::size_t(y * mosaic.Width() + x)], 10.0 * double(k + 1)) << k;
    }

    // A table must give every tile one complete row. Besides a missing or short row, a tile number
    // past the last, a position that is not a number and one of 3e9, which exceeds a 32-bit
    // integer, are refused.
    const struct {
        const char* table;
        const char* message;
    } kRefused[] = {
        {"tile,x,y\n0,0,0\n1,50,0\n2,97,3\n3,0,38\n4,49,37\n", "Tile 5 has no row."},
        {"0,0,0\n1,50\n", "Line 2 is no row tile,x,y of a tile from 0 to 5"},
        {"6,0,0\n", "Line 1 is no row tile,x,y of a tile from 0 to 5"},
        {"0,nan,0\n", "Line 1 is no row tile,x,y"},
        {"0,3e9,0\n", "Line 1 is no row tile,x,y"},
    };
    for (const auto& c : kRefused) {
        std::ofstream(folder / "bad.csv") << c.table;
        const ProgramResult bad = Hx(
            {"tile", flat, folder / "bad.tif", "--columns", "3", "--offsets", folder / "bad.csv"});
        EXPECT_EQ(bad.exitCode, 1) << c.table;
        EXPECT_THAT(bad.errors, HasSubstr(c.message)) << c.table;
        EXPECT_FALSE(fs::exists(folder / "bad.tif"));
    }
    // Measuring from an expected overlap and taking the places from a table rule each other out,
    // which is an error of the command line and ends with 2.
    const ProgramResult both = Hx(
        {"tile", flat, folder / "x.tif", "--overlap", "25", "--offsets", folder / "offsets.csv"});
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_THAT(both.errors, HasSubstr("excludes"));
}

TEST_F(AlignmentCommandsTest, TilePlacesNoisyTilesOfAnOrdinarySubjectByItsDefaults)
{
    SKIP_WITHOUT_SAMPLES();
    // Nine tiles of 150 x 120 of a colour picture with a camera's noise, 120 and 96 pixels apart
    // give or take 4: where little of two strips meets, their noise correlates above their true
    // overlap, which the search radius leaves out.
    const api::Image picture = Read(Sample("micrographs/yeast-colonies.jpg"));
    for (const unsigned seed : {4u, 5u}) {
        SCOPED_TRACE(seed);
        const fs::path tiles = folder / fmt::format("tiles{}", seed);
        fs::create_directories(tiles);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> jitter(-4, 4);
        std::vector<std::pair<int, int>> cut;
        for (int k = 0; k < 9; ++k) {
            // The offset of 4 makes up for the largest negative jitter, so no tile begins outside
            // the picture. The places actually drawn are kept in `cut`, and the expectations come
            // from there.
            cut.emplace_back(4 + 120 * (k % 3) + jitter(random), 4 + 96 * (k / 3) + jitter(random));
            Write(fmt::format("tiles{}/{}.tif", seed, k + 1),
                  Cut(picture, cut.back().first, cut.back().second, 150, 120, 6));
        }
        const auto rows =
            Rows(Output({"tile", tiles, folder / "mosaic.tif", "--overlap", "20", "--force"}),
                 "tile,x,y");
        ASSERT_EQ(rows.size(), 9u);
        // The mosaic begins at its leftmost and topmost tile, which need not be the same one, so
        // the two minima are taken separately. The table counts from that corner, not from the
        // corner of the picture.
        const int minX = std::ranges::min(cut | std::views::keys);
        const int minY = std::ranges::min(cut | std::views::values);
        for (std::size_t k = 0; k < 9; ++k) {
            EXPECT_LE(std::abs(rows[k][1] - (cut[k].first - minX)), 1) << k;
            EXPECT_LE(std::abs(rows[k][2] - (cut[k].second - minY)), 1) << k;
        }
    }
}

TEST_F(AlignmentCommandsTest, TileSearchesStripsAsPatternsByPhaseUnlessAskedOtherwise)
{
    SKIP_WITHOUT_SAMPLES();
    // Four tiles of 250 x 200 of a stained section, about 180 and 145 pixels apart: overlaps of
    // 60 to 67 across and 55 to 60 down, searched in strips of 128 x 128 and 128 x 64, which a
    // full correlation matches pixels off where they meet over little more than half of them.
    const api::Image picture = Read(Sample("micrographs/stained-tissue.png"));
    const fs::path tiles = folder / "tiles";
    fs::create_directories(tiles);
    const std::vector<std::pair<int, int>> cut = {{6, 6}, {189, 12}, {0, 146}, {190, 157}};
    for (std::size_t k = 0; k < cut.size(); ++k) {
        Write(fmt::format("tiles/{}.tif", k + 1),
              Cut(picture, cut[k].first, cut[k].second, 250, 200));
    }
    const int minX = std::ranges::min(cut | std::views::keys);
    const int minY = std::ranges::min(cut | std::views::values);
    // Counts the tiles that lie more than one pixel off in either direction. The extra arguments
    // come last, and an empty list leaves the choice of method to the program.
    const auto misplaced = [&](const std::vector<std::string>& method) {
        std::vector<std::string> arguments = {
            "tile",      tiles.string(), (folder / "mosaic.tif").string(),
            "--overlap", "30",           "--prefilter",
            "pattern",   "--force"};
        arguments.insert(arguments.end(), method.begin(), method.end());
        const auto rows = Rows(Output(arguments), "tile,x,y");
        EXPECT_EQ(rows.size(), 4u);
        int wrong = 0;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            wrong += std::abs(rows[k][1] - (cut[k].first - minX)) > 1 ||
                     std::abs(rows[k][2] - (cut[k].second - minY)) > 1;
        }
        return wrong;
    };
    EXPECT_EQ(misplaced({}), 0);
    EXPECT_EQ(misplaced({"--method", "phase"}), 0);
    // This expects the full correlation to fail on at least one tile. If a change makes it place
    // all four, the line has to be reconsidered although nothing got worse.
    EXPECT_GT(misplaced({"--method", "full"}), 0);
}

TEST_F(AlignmentCommandsTest, TilePlacesJitteredCameraTilesByItsDefaults)
{
    SKIP_WITHOUT_SAMPLES();
    // Nine tiles of 192 x 192 of a colour picture, 156 pixels apart give or take 3, with noise:
    // overlaps of 30 to 42 pixels, some 19 percent of a tile.
    const api::Image picture = Read(Sample("micrographs/yeast-colonies.jpg"));
    const fs::path tiles = folder / "tiles";
    fs::create_directories(tiles);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> jitter(-3, 3);
    std::vector<std::pair<int, int>> cut;
    for (int k = 0; k < 9; ++k) {
        cut.emplace_back(3 + 156 * (k % 3) + jitter(random), 3 + 156 * (k / 3) + jitter(random));
        Write(fmt::format("tiles/{}.tif", k + 1),
              Cut(picture, cut.back().first, cut.back().second, 192, 192, 3));
    }
    // 19 percent of 192 is about 36 pixels, the overlap without jitter. --columns is not given, so
    // the nine tiles must be arranged as 3 x 3 by default.
    const ProgramResult tiled = Hx({"tile", tiles, folder / "mosaic.tif", "--overlap", "19"});
    ASSERT_EQ(tiled.exitCode, 0) << tiled.errors;
    // An empty error text means that no pair of neighbours was reported as unmeasured; the places
    // are then compared without a tolerance.
    EXPECT_EQ(tiled.errors, "");
    const auto rows = Rows(tiled.output, "tile,x,y");
    ASSERT_EQ(rows.size(), 9u);
    const int minX = std::ranges::min(cut | std::views::keys);
    const int minY = std::ranges::min(cut | std::views::values);
    for (std::size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(rows[k], (std::vector<double>{double(k), double(cut[k].first - minX),
                                                double(cut[k].second - minY)}))
            << k;
    }
    // Overlaps of 30 to 42 pixels lie beyond half an expected 19 from it: nothing is measured,
    // and the user is told so.
    const ProgramResult guessed =
        Hx({"tile", tiles, folder / "guessed.tif", "--overlap", "10", "--force"});
    EXPECT_EQ(guessed.exitCode, 0);
    // A grid of 3 x 3 has 6 pairs side by side and 6 one above the other, which makes the 12. An
    // unmeasured overlap is a warning only: the run still ends with 0.
    EXPECT_THAT(guessed.errors, HasSubstr("hx: no overlap measured for 12 of 12 pairs of "
                                          "neighbours (none within --search-radius of --overlap"));
}

TEST_F(AlignmentCommandsTest, TileSaysWhichTilesContradictTheLayout)
{
    SKIP_WITHOUT_SAMPLES();
    // Ten camera tiles of grid paper in a row, whose lines repeat about as often as the tiles
    // step: the lattice of the mean steps puts every right neighbour on the left.
    const fs::path row = Sample("stitching/row-of-10");
    // The tiles are read once into memory and painted as the frames of one stack, since the
    // command takes a stack as well as a folder.
    std::vector<std::vector<double>> tiles;
    for (int k = 1; k <= 10; ++k)
        tiles.push_back(Samples(Read(row / fmt::format("{}.tif", k))));
    const fs::path stack =
        Write("row.tif", PaintImage(hxptGray8, 594, 929, 10, [&](const SamplePlace& p) {
                  return tiles[std::size_t(p.frame)][std::size_t(p.y * 594 + p.x)];
              }));
    // Searched at every lag, as without a search radius.
    const ProgramResult result = Hx({"tile", stack, folder / "mosaic.tif", "--columns", "10",
                                     "--overlap", "50", "--global", "--search-radius", "0"});
    // The run counts as failed, yet the table is printed and the mosaic written, so the checks
    // below can use both.
    EXPECT_EQ(result.exitCode, 1);
    const auto rows = Rows(result.output, "tile,x,y");
    ASSERT_EQ(rows.size(), 10u);
    // Makes sure that the false placement really arises, with tile 1 to the left of tile 0.
    // Without it there would be no contradiction to report and the next check would mislead.
    ASSERT_LT(rows[1][1], rows[0][1]);
    EXPECT_THAT(result.errors, HasSubstr(fmt::format(
                                   "hx: tiles 0 and 1 contradict the layout: tile 1, the "
                                   "neighbour to the right, is placed at x {}, y {} from tile 0\n",
                                   rows[1][1] - rows[0][1], rows[1][2] - rows[0][2])));
    // The mosaic stays, to be looked at.
    EXPECT_TRUE(fs::exists(folder / "mosaic.tif"));
}

TEST_F(AlignmentCommandsTest, TileRefusesTilesOfSeveralSampleTypes)
{
    const fs::path tiles = folder / "tiles";
    fs::create_directories(tiles);
    for (int k = 0; k < 3; ++k) {
        Write(fmt::format("tiles/{}.tif", k),
              PaintImage(hxptGray8, 64, 64, 1,
                         [&](const SamplePlace& p) { return PlaceTexture(p.x + 48 * k, p.y); }));
    }
    // The fourth tile continues the texture at 3 * 48 = 144 like the others, so the sample type
    // and its range are all that sets it apart and the refusal cannot come from a poor overlap.
    Write("tiles/3.tif", PaintImage(hxptGray16, 64, 64, 1, [](const SamplePlace& p) {
              return 100 * PlaceTexture(p.x + 144, p.y);
          }));
    const ProgramResult mixed =
        Hx({"tile", tiles, folder / "mixed.tif", "--columns", "4", "--overlap", "25"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_THAT(mixed.errors, HasSubstr("Tile 3 holds 16-bit integers, tile 0 8-bit integers: the "
                                        "tiles of a mosaic share one sample type."));
    EXPECT_FALSE(fs::exists(folder / "mixed.tif"));
}

} // namespace
} // namespace hx::test
