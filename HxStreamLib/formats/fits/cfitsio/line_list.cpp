#include "HxStreamLib/formats/fits/cfitsio/line_list.h"

#include <utility>

namespace hx::stream {
namespace {

// Words of the header, counted from 0.
constexpr std::size_t kHeaderLengthWord = 1;
constexpr std::size_t kShortLengthWord = 2;
constexpr std::size_t kLongLengthWords = 3;
/// Where the header gives no length of its own, that of an old list.
constexpr std::size_t kOldHeaderWords = 3;
constexpr int kLowLengthBits = 15;

} // namespace

bool LineListFits(std::span<const std::int16_t> list)
{
    if (list.size() <= kShortLengthWord)
        return false;
    // An old list gives its length in one word, a newer one in two after a negative first.
    std::int64_t length = list[kShortLengthWord];
    std::int64_t first = kOldHeaderWords;
    if (length <= 0) {
        if (list.size() < kLongLengthWords + 2)
            return false;
        length = std::int64_t{list[kLongLengthWords + 1]} * (1 << kLowLengthBits) +
                 list[kLongLengthWords];
        first = list[kHeaderLengthWord];
    }
    // A list of no words is not read.
    return length <= 0 || (first >= 0 && std::cmp_less_equal(length, list.size()));
}

} // namespace hx::stream
