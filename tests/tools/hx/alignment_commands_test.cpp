#include "tests/support/streams.h"
#include "tests/tools/hx/hx_program.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace hx::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

/// Noise that is the same at a place whatever the frame, so that frames can be shifted copies.
double Texture(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return 30 + h % 200;
}

struct AlignmentCommandsTest : StreamTest {
    AlignmentCommandsTest() : StreamTest(u"HxStreamLib.HxStream") {}

    static std::string Output(std::vector<std::string> arguments)
    {
        const ProgramResult result = Hx(std::move(arguments));
        EXPECT_EQ(result.exitCode, 0) << result.errors;
        return result.output;
    }

    /// The rows of a CSV table after its header, each split at its commas.
    static std::vector<std::vector<double>> Rows(const std::string& csv, std::string_view header)
    {
        std::istringstream in(csv);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, header);
        std::vector<std::vector<double>> rows;
        while (std::getline(in, line)) {
            std::vector<double> row;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, ',');)
                row.push_back(std::stod(field));
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(AlignmentCommandsTest, AlignPrintsEachFramesShiftFromTheReference)
{
    // The content of frame k lies 3k pixels further right and 2k higher than in frame 0.
    const api::Image stack = PaintImage(hxptGray8, 128, 96, 4, [](const SamplePlace& p) {
        return Texture(p.x - 3 * p.frame, p.y + 2 * p.frame);
    });
    const fs::path file = Write("stack.tif", stack);
    const auto rows =
        Rows(Output({"align", file, folder / "aligned.tif", "--no-rotation", "--no-scale"}),
             "frame,dx,dy,angle,scale");
    // The shift that puts a frame onto the reference frame.
    ASSERT_EQ(rows.size(), 4u);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(rows[k], (std::vector<double>{double(k), -3.0 * k, 2.0 * k, 0, 1})) << k;

    // Each aligned frame shows frame 0 where both have content.
    const api::Image aligned = Read(folder / "aligned.tif");
    ASSERT_EQ(aligned.FrameCount(), 4);
    const std::vector<double> first = Samples(aligned, 0);
    for (LONG k = 1; k < 4; ++k) {
        const std::vector<double> frame = Samples(aligned, k);
        for (int y = 10; y < 80; ++y)
            for (int x = 10; x < 110; ++x)
                ASSERT_EQ(frame[y * 128 + x], first[y * 128 + x]) << k << " at " << x << "," << y;
    }

    // The printed table aligns the stack again, from another reference too.
    const fs::path shifts = folder / "shifts.csv";
    std::ofstream(shifts) << "frame,dx,dy,angle,scale\n0,6,-4,0,1\n1,3,-2,0,1\n2,0,0,0,1\n"
                          << "3,-3,2,0,1\n";
    const auto again =
        Rows(Output({"align", file, folder / "again.tif", "--shifts", shifts, "--reference", "2"}),
             "frame,dx,dy,angle,scale");
    EXPECT_EQ(again[0], (std::vector<double>{0, 6, -4, 0, 1}));
    EXPECT_EQ(again[3], (std::vector<double>{3, -3, 2, 0, 1}));
    // Frame 3 lies one step from frame 2 as it lay three steps from frame 0.
    const std::vector<double> moved = Samples(Read(folder / "again.tif"), 3);
    const std::vector<double> third = Samples(Read(folder / "again.tif"), 2);
    for (int y = 10; y < 80; ++y)
        for (int x = 10; x < 110; ++x)
            ASSERT_EQ(moved[y * 128 + x], third[y * 128 + x]) << x << "," << y;

    std::ofstream(shifts) << "frame,dx,dy\n0,0,0\n1,3,x\n";
    const ProgramResult bad = Hx({"align", file, folder / "bad.tif", "--shifts", shifts});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_THAT(bad.errors, HasSubstr("Line 3 is no row frame,dx,dy,angle,scale"));
    EXPECT_FALSE(fs::exists(folder / "bad.tif"));
}

TEST_F(AlignmentCommandsTest, AlignSearchesTurnsUnlessToldNot)
{
    // Blobs, and in frame 1 the same turned by 8 degrees about the centre, clockwise as seen with
    // y running down.
    constexpr int kSide = 256;
    constexpr double kTurn = 8 * std::numbers::pi / 180;
    const auto blobs = [](double x, double y) {
        double sum = 0;
        for (int i = 0; i < 40; ++i) {
            const double bx = 48 + std::fmod(Texture(i, 1) * 7.3, 160);
            const double by = 48 + std::fmod(Texture(i, 2) * 5.1, 160);
            sum += std::exp(-((x - bx) * (x - bx) + (y - by) * (y - by)) / 18);
        }
        return 200 * sum;
    };
    const api::Image stack = PaintImage(hxptGrayFloat, kSide, kSide, 2, [&](const SamplePlace& p) {
        const double x = p.x - kSide / 2, y = p.y - kSide / 2;
        const double turn = p.frame == 0 ? 0 : kTurn;
        return blobs(kSide / 2 + x * std::cos(turn) + y * std::sin(turn),
                     kSide / 2 - x * std::sin(turn) + y * std::cos(turn));
    });
    const fs::path file = Write("turned.tif", stack);
    const auto turned = Rows(Output({"align", file, folder / "a.tif"}), "frame,dx,dy,angle,scale");
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_NEAR(turned[1][3], kTurn, 0.9 * std::numbers::pi / 180);
    const auto shifted =
        Rows(Output({"align", file, folder / "b.tif", "--no-rotation"}), "frame,dx,dy,angle,scale");
    EXPECT_EQ(shifted[1][3], 0);
}

TEST_F(AlignmentCommandsTest, MatchPrintsTheTopLeftCornerOfEachMatch)
{
    const api::Image pattern = PaintImage(
        hxptGray8, 32, 24, 1, [](const SamplePlace& p) { return Texture(p.x + 1000, p.y + 1000); });
    // The pattern pasted at 40, 25 in other noise.
    const api::Image image = PaintImage(hxptGray8, 128, 128, 1, [](const SamplePlace& p) {
        const bool inside = p.x >= 40 && p.x < 72 && p.y >= 25 && p.y < 49;
        return inside ? Texture(p.x - 40 + 1000, p.y - 25 + 1000) : Texture(p.x, p.y) / 4;
    });
    const auto rows = Rows(Output({"match", Write("image.tif", image), Write("mark.tif", pattern)}),
                           "x,y,angle,scale,score");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::vector(rows[0].begin(), rows[0].begin() + 2), (std::vector<double>{40, 25}));
    // An image found in itself lies at 0, 0, unturned, and no zero prints with a sign.
    EXPECT_THAT(Output({"match", folder / "image.tif", folder / "image.tif"}),
                testing::StartsWith("x,y,angle,scale,score\n0,0,0,1,"));
}

TEST_F(AlignmentCommandsTest, FocusTakesEachPixelFromItsSharpestFrame)
{
    // Frame f is sharp in the band of columns [40f, 40f + 40) and flat elsewhere.
    const api::Image stack = PaintImage(hxptGray8, 120, 60, 3, [](const SamplePlace& p) {
        return p.x / 40 == p.frame ? Texture(p.x, p.y) : 128.0;
    });
    const fs::path file = Write("stack.tif", stack);
    Output({"focus", file, folder / "sharp.tif", "--topography", folder / "depth.tif"});
    const std::vector<double> sharp = Samples(Read(folder / "sharp.tif"));
    const std::vector<double> depth = Samples(Read(folder / "depth.tif"));
    for (int y = 5; y < 55; ++y) {
        for (int x : {5, 20, 45, 60, 85, 110}) {
            EXPECT_EQ(sharp[y * 120 + x], Texture(x, y)) << x << "," << y;
            // Frames are counted from the last of the stack.
            EXPECT_EQ(depth[y * 120 + x], 2 - x / 40) << x << "," << y;
        }
    }
    const ProgramResult unknown = Hx({"focus", file, folder / "x.tif", "--method", "sharpest"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_THAT(unknown.errors, HasSubstr("--method sharpest: no such method"));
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
            return Texture(left + p.x, top + p.y);
        });
        Write(fmt::format("tiles/{}.tif", tile == 5 ? 10 : tile + 1), image);
    }
    std::ofstream(tiles / "positions.txt") << "not a tile\n";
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
    for (int y = 0; y < mosaic.Height(); ++y)
        for (int x = 0; x < mosaic.Width(); ++x)
            ASSERT_EQ(samples[std::size_t(y * mosaic.Width() + x)], Texture(x, y)) << x << "," << y;

    const ProgramResult blend = Hx({"tile", tiles, folder / "x.tif", "--blend", "feather"});
    EXPECT_EQ(blend.exitCode, 2);
    EXPECT_THAT(blend.errors, HasSubstr("--blend feather: no such method"));
}

} // namespace
} // namespace hx::test
