/*
 * Checks the parameters of the FFT alignment, the shifts that a user sets by hand, and the
 * weighting of a correlation by overlap. Parameters go in and out by numeric id through pointers,
 * with a status of 0 for success, and a refused value must leave the old one in force. The user
 * algorithms need no images: each AlignPair call works from the pair's number and leaves its shift
 * in Results. The last tests hold the pass that centres and weights at once to the exact bits of
 * the two steps done separately.
 */
#include "HxAlignLib/alignment/fft_correlation.h"
#include "HxAlignLib/alignment/fft_settings.h"
#include "HxAlignLib/alignment/user_shifts.h"
#include "HxAlignLib/alignment/user_tile_shifts.h"

#include <gmock/gmock.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace hx::align {
namespace {

std::int16_t Get(const FftSettings& settings, std::int16_t id)
{
    // The value travels through a pointer, so its type must suit the id: 16 bits for the ids read
    // here, but a double for kPeakThreshold.
    std::int16_t value = -1;
    EXPECT_EQ(settings.Get(id, &value), 0) << id;
    return value;
}

std::int32_t Set(FftSettings& settings, std::int16_t id, std::int16_t value)
{
    return settings.Set(id, &value);
}

TEST(FftSettings, TakeOnlyTheirRangesAndReadBackRounded)
{
    // One object serves all the cases in order, so the value read after a refusal is the default
    // or what an earlier case set: kAngles stays 512 through two refusals, then becomes 2.
    FftSettings settings;
    const struct {
        std::int16_t id;
        std::int16_t value;
        bool accepted;
        // 57 is a telling value for rounding: in doubles 0.57 * 100 falls just short of 57, and
        // truncation would give 56.
        std::int16_t readBack;
    } kCases[] = {
        {FftSettings::kAngles, 500, false, 512},
        {FftSettings::kAngles, 1, false, 512},
        {FftSettings::kAngles, 2, true, 2},
        {FftSettings::kScales, 16384, true, 16384},
        {FftSettings::kInnerRadius, 49, false, 0},
        {FftSettings::kInnerRadius, 101, false, 0},
        {FftSettings::kInnerRadius, 57, true, 57},
        {FftSettings::kInnerRadius, 100, true, 100},
        {FftSettings::kCorrelationMethod, 3, false, 1},
        {FftSettings::kCorrelationMethod, 2, true, 2},
        {FftSettings::kPreset, 2, true, 2},
        {FftSettings::kPreset, 3, false, 2},
        {FftSettings::kOwnerMode, -3, true, -3},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(Set(settings, c.id, c.value), c.accepted ? 0 : status::kBadArgument)
            << c.id << " " << c.value;
        EXPECT_EQ(Get(settings, c.id), c.readBack) << c.id << " " << c.value;
    }
    double threshold = 0.25;
    EXPECT_EQ(settings.Set(FftSettings::kPeakThreshold, &threshold), 0);
    // The threshold is read from the member because Get refuses this id, although Set takes it.
    EXPECT_EQ(settings.peakThreshold, 0.25);
    EXPECT_EQ(settings.Get(FftSettings::kPeakThreshold, &threshold), status::kBadArgument);
}

TEST(FftSettings, PresetsSetTheWindowAndThePeakSearch)
{
    FftSettings settings;
    Set(settings, FftSettings::kPreset, FftSettings::kAlignmentPreset);
    EXPECT_EQ(Get(settings, FftSettings::kInnerRadius), 85);
    // The same object then takes the tiling preset, which must turn all three flags on and replace
    // the radius of 85.
    EXPECT_FALSE(settings.padPair || settings.normaliseOverlap || settings.fixedPeakSearch);
    Set(settings, FftSettings::kPreset, FftSettings::kTilingPreset);
    EXPECT_EQ(Get(settings, FftSettings::kInnerRadius), 60);
    EXPECT_TRUE(settings.padPair && settings.normaliseOverlap && settings.fixedPeakSearch);
}

float GetFloat(const AlignAlgorithm& algorithm, std::int16_t id)
{
    float value = 0;
    EXPECT_EQ(algorithm.GetParameter(id, &value), 0);
    return value;
}

std::int32_t SetFloat(AlignAlgorithm& algorithm, std::int16_t id, float value)
{
    return algorithm.SetParameter(id, &value);
}

std::vector<std::int32_t> ShiftsX(AlignAlgorithm& algorithm, int pairs)
{
    std::vector<std::int32_t> shifts;
    for (int k = 1; k <= pairs; ++k) {
        // Pairs count from 1, and the images may be null because the shift follows from the pair's
        // number. Results must be read before the next call, which puts its own shift there.
        algorithm.AlignPair(nullptr, nullptr, false, false, true, k);
        shifts.push_back(algorithm.Results().shifts.at(0).x);
    }
    return shifts;
}

TEST(UserShifts, RoundTheRunningShiftAndKeepTheTiltInStep)
{
    UserShiftAlgorithm user;
    SetFloat(user, UserShiftAlgorithm::kShiftX, 0.4f);
    // The running shifts 0.4, 0.8, 1.2, 1.6 round to 0, 1, 1, 2, and each pair gets the difference
    // from the one before. Rounding each step by itself would give 0 every time and lose the
    // drift.
    EXPECT_THAT(ShiftsX(user, 4), testing::ElementsAre(0, 1, 0, 1));
    SetFloat(user, UserShiftAlgorithm::kShiftX, -0.6f);
    // Running shifts -0.6, -1.2, -1.8 round to -1, -1, -2.
    EXPECT_THAT(ShiftsX(user, 3), testing::ElementsAre(-1, 0, -1));

    SetFloat(user, UserShiftAlgorithm::kShiftX, 1.0f);
    EXPECT_NEAR(GetFloat(user, UserShiftAlgorithm::kAngleX), 11.3099f, 1e-4); // atan(1 / 5)
    // Setting either the angle or the shift updates the other, by shift = distance * tan(angle):
    // at distance 5, 45 degrees gives 5.
    SetFloat(user, UserShiftAlgorithm::kAngleX, 45.0f);
    EXPECT_NEAR(GetFloat(user, UserShiftAlgorithm::kShiftX), 5.0f, 1e-5);
    // The tangent has no finite value at 90 degrees, and a distance of 0 leaves no angle to
    // derive. Both refusals must keep the shift of 5.
    EXPECT_EQ(SetFloat(user, UserShiftAlgorithm::kAngleX, 90.0f), status::kBadArgument);
    EXPECT_EQ(SetFloat(user, UserShiftAlgorithm::kDistanceZ, 0.0f), status::kBadArgument);
    EXPECT_EQ(GetFloat(user, UserShiftAlgorithm::kShiftX), 5.0f);
}

// Eight tiles in four columns make two rows, the fewest that have pairs both along a row and down
// a column.
class Grid final : public TileSource {
public:
    std::int32_t TileCount() const override { return 8; }
    std::int16_t Columns() const override { return 4; }
};

TEST(UserTileShifts, StepAlongRowsThenDownColumns)
{
    const Grid grid;
    UserTileAlgorithm tiles(grid);
    tiles.AlignPair(nullptr, nullptr, false, false, true, 2);
    EXPECT_EQ(tiles.Results().shifts, (std::vector<Shift>{{-10, 0}}));
    // Pairs numbered below the tile count of 8 step along rows, and those from 8 on step down
    // columns, so 13 moves in y.
    tiles.AlignPair(nullptr, nullptr, false, false, true, 13);
    EXPECT_EQ(tiles.Results().shifts, (std::vector<Shift>{{0, -10}}));

    SetFloat(tiles, UserTileAlgorithm::kRowStepX, -2.5f);
    SetFloat(tiles, UserTileAlgorithm::kColumnStepY, -3.5f);
    // Truncated running steps -2, -5, -7 from the first column of each row on: the pairs of
    // both rows get -2, -3, -2, so that each column lines up.
    EXPECT_THAT(ShiftsX(tiles, 7), testing::ElementsAre(-2, -3, -2, -2, -2, -3, -2));
    EXPECT_EQ(tiles.Results().shiftRanks, std::vector<float>{1.0f});
    // Down the columns by the row of the upper tile, alike in every column.
    for (const std::int32_t pair : {8, 11}) {
        // The column step of -3.5 truncates to -3 for the first row.
        tiles.AlignPair(nullptr, nullptr, false, false, true, pair);
        EXPECT_EQ(tiles.Results().shifts.at(0).y, -3) << pair;
    }
}

} // namespace
} // namespace hx::align

namespace hx::align {
namespace {

TEST(NormaliseOverlap, ScalesByTheInverseOverlapWhereItIsATenthOrMore)
{
    FloatImage correlation(512, 2, 1.0f);
    // Only x is padded, so the weight depends on the column alone and both rows are scaled alike.
    // The result is the range of the samples after weighting.
    const auto [low, high] = NormaliseOverlap(correlation.View(), true, false);
    // Half size 256: overlap 256 - |i - 256|, weight 256 / overlap, left alone below 25.6.
    EXPECT_EQ(low, 1.0);
    // The highest weight falls at column 26, the first whose overlap reaches 25.6; column 25 stays
    // at 1. The division is done in float to match the returned end of the range exactly.
    EXPECT_EQ(high, double(256.0f / 26));
    EXPECT_EQ(correlation.At(0, 0), 1.0f);
    EXPECT_EQ(correlation.At(25, 0), 1.0f);
    EXPECT_NEAR(correlation.At(26, 0), 256.0f / 26, 1e-5);
    EXPECT_EQ(correlation.At(128, 1), 2.0f);
    EXPECT_EQ(correlation.At(256, 1), 1.0f);
    EXPECT_EQ(correlation.At(384, 0), 2.0f);
}

/// The quadrants exchanged diagonally, one sample at a time.
FloatImage Centred(const FloatImage& image)
{
    const int width = image.Width();
    const int height = image.Height();
    FloatImage centred(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            centred.At(x, y) = image.At((x + width / 2) % width, (y + height / 2) % height);
    }
    return centred;
}

TEST(NormaliseOverlap, CentredInOnePassGivesTheBitsOfCentringFirst)
{
    // As constants, these can be read by lambdas without a capture, and only such lambdas convert
    // to the plain function pointer in the table.
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // The samples once centred. Zeros of both signs, whose order decides which one an end of the
    // range keeps: the first lowest, and the last highest. A NaN as the first sample that the
    // range takes, and NaN and infinities among the others.
    const struct {
        const char* name;
        int width;
        int height;
        bool padX;
        bool padY;
        float (*sample)(int x, int y);
    } cases[] = {
        {"signed zeros", 32, 6, true, true,
         [](int x, int y) { return (x * 7 + y * 3) % 5 ? 0.0f : -0.0f; }},
        {"the lowest zero is the first", 16, 6, false, false,
         [](int, int y) { return y == 0  ? 1.0f
                                 : y < 3 ? 0.0f
                                         : -0.0f; }},
        {"the highest zero is the last", 16, 6, false, false,
         [](int, int y) { return y < 3    ? 0.0f
                                 : y == 3 ? -0.0f
                                          : -1.0f; }},
        // In the lower half, the right half of each row after its left.
        {"lower rows, lowest", 32, 4, true, false,
         [](int x, int y) { return y < 2    ? 1.0f
                                   : x < 16 ? 0.0f
                                            : -0.0f; }},
        {"lower rows, highest", 32, 4, false, true,
         [](int x, int y) { return y < 2    ? -1.0f
                                   : x < 16 ? 0.0f
                                            : -0.0f; }},
        {"first is NaN", 16, 4, false, true,
         [](int x, int y) { return x + y == 0 ? kNaN : float(x - y); }},
        {"NaN and infinities", 64, 8, true, false,
         [](int x, int y) {
             // k runs over 0 to 22: the first three values become NaN and the infinities, the rest
             // finite samples from -4 to 5.5. The sample at (0, 0) is a NaN.
             const int k = (x * 31 + y * 17) % 23;
             return k == 0 ? kNaN : k == 1 ? kInfinity : k == 2 ? -kInfinity : float(k - 11) * 0.5f;
         }},
        {"ramps", 48, 10, true, true,
         [](int x, int y) { return float((x * 13 + y * 29) % 41) - 20.0f; }},
    };
    // Compared as numbers, 0.0 and -0.0 would pass as equal and a NaN would fail against itself,
    // so the bits are compared instead.
    const auto bits = [](double value) { return std::bit_cast<std::uint64_t>(value); };
    for (const auto& c : cases) {
        ASSERT_TRUE(CentresInOnePass(c.width, c.height)) << c.name;
        FloatImage expected(c.width, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x)
                expected.At(x, y) = c.sample(x, y);
        }
        // With even sizes, exchanging the quadrants twice restores the image, so this is the input
        // that centres to `expected`. It must be made before the next step, which weights
        // `expected` in place.
        FloatImage correlation = Centred(expected);
        const auto [low, high] = NormaliseOverlap(expected.View(), c.padX, c.padY);
        const auto [oneLow, oneHigh] =
            CentreAndNormaliseOverlap(correlation.View(), c.padX, c.padY);
        EXPECT_EQ(bits(oneLow), bits(low)) << c.name;
        EXPECT_EQ(bits(oneHigh), bits(high)) << c.name;
        for (std::size_t i = 0; i < expected.Samples().size(); ++i) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(correlation.Samples()[i]),
                      std::bit_cast<std::uint32_t>(expected.Samples()[i]))
                << c.name << " " << i;
        }
    }
    // The sizes accepted above have widths that are multiples of 16 and even heights; 24 breaks
    // the first and 5 the second.
    EXPECT_FALSE(CentresInOnePass(24, 4));
    EXPECT_FALSE(CentresInOnePass(32, 5));
}

} // namespace
} // namespace hx::align
