/*
 * Orders byte strings by a fixed collation instead of by byte value. The table of runs is turned
 * into one rank per byte at compile time, and a comparison then needs just one lookup on each side
 * of the first difference.
 */
#include "imagesets/HxImageSetFileDm3Lib/foundation/char_order.h"

#include <algorithm>
#include <array>

namespace hx::dm {
namespace {

// Both ends belong to the run, so a single byte has first equal to last.
struct ByteRun {
    int first;
    int last;
};

// The bytes in collation order, as runs of consecutive values.
constexpr ByteRun kCollation[] = {
    {0, 34},    {199, 199}, {200, 200}, {210, 210}, {211, 211}, {35, 39},   {212, 212}, {213, 213},
    {40, 65},   {174, 174}, {231, 231}, {203, 203}, {229, 229}, {128, 128}, {204, 204}, {129, 129},
    {97, 97},   {190, 190}, {135, 140}, {66, 66},   {98, 98},   {67, 67},   {130, 130}, {99, 99},
    {141, 141}, {68, 68},   {100, 100}, {69, 69},   {131, 131}, {233, 233}, {230, 230}, {232, 232},
    {101, 101}, {142, 145}, {70, 70},   {102, 102}, {222, 222}, {223, 223}, {71, 71},   {103, 103},
    {72, 72},   {104, 104}, {73, 73},   {234, 234}, {237, 237}, {235, 235}, {236, 236}, {105, 105},
    {245, 245}, {146, 149}, {74, 74},   {106, 106}, {75, 75},   {107, 107}, {76, 76},   {108, 108},
    {77, 77},   {109, 109}, {78, 78},   {132, 132}, {110, 110}, {150, 150}, {79, 79},   {206, 206},
    {238, 238}, {241, 241}, {239, 239}, {133, 133}, {205, 205}, {175, 175}, {111, 111}, {207, 207},
    {151, 155}, {191, 191}, {80, 80},   {112, 112}, {81, 81},   {113, 113}, {82, 82},   {114, 114},
    {83, 83},   {115, 115}, {167, 167}, {84, 84},   {116, 116}, {85, 85},   {242, 242}, {244, 244},
    {243, 243}, {134, 134}, {117, 117}, {156, 159}, {86, 86},   {118, 118}, {87, 87},   {119, 119},
    {88, 88},   {120, 120}, {89, 89},   {121, 121}, {216, 216}, {217, 217}, {90, 90},   {122, 122},
    {91, 96},   {123, 127}, {160, 166}, {168, 173}, {176, 189}, {192, 198}, {201, 201}, {202, 202},
    {208, 208}, {209, 209}, {214, 214}, {215, 215}, {218, 221}, {224, 228}, {240, 240}, {246, 255}};

// Lies outside the ranks handed out, which start at 0, so a byte that no run covers can be told
// apart.
constexpr std::int32_t kUnranked = -32768;

// Walks the runs in order and numbers the bytes as they come. Bytes 0 to 34 get ranks 0 to 34,
// then 199 gets 35 and 200 gets 36. List each byte once: a second listing would overwrite its
// first rank and shift those after it.
constexpr std::array<std::int32_t, 256> BuildRanks()
{
    std::array<std::int32_t, 256> ranks{};
    ranks.fill(kUnranked);
    std::int32_t rank = 0;
    for (const ByteRun run : kCollation)
        for (int byte = run.first; byte <= run.last; ++byte)
            ranks[static_cast<std::size_t>(byte)] = rank++;
    return ranks;
}

constexpr std::array<std::int32_t, 256> kRanks = BuildRanks();

static_assert(std::ranges::find(kRanks, kUnranked) == kRanks.end(),
              "The collation ranks every byte");

} // namespace

std::int32_t CharOrder(std::uint8_t byte)
{
    return kRanks[byte];
}

std::int32_t CompareCharOrder(std::string_view a, std::string_view b)
{
    // Every byte has a rank of its own, so the ranks first differ where the bytes do.
    const std::size_t common = std::min(a.size(), b.size());
    // Stopping at the shorter length keeps both iterators in range. For "ab" and "aB" the
    // difference is at index 1, where b has rank 88 and B has 87, so the result is 1.
    const auto [left, right] = std::mismatch(a.begin(), a.begin() + common, b.begin());
    if (left != a.begin() + common)
        return CharOrder(static_cast<std::uint8_t>(*left)) -
               CharOrder(static_cast<std::uint8_t>(*right));
    if (a.size() == b.size())
        return 0;
    // Reached only when one string is a prefix of the other, so "ab" against "abc" gives -1.
    return a.size() < b.size() ? -1 : 1;
}

} // namespace hx::dm
