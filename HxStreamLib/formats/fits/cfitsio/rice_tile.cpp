#include "HxStreamLib/formats/fits/cfitsio/rice_tile.h"

#include <algorithm>
#include <bit>
#include <optional>

namespace hx::stream {
namespace {

/// Takes bits from the most significant down.
class BitCounter {
public:
    explicit BitCounter(ByteSpan bytes) : bytes_(bytes) {}

    /// Nothing once more bits are asked for than are left.
    std::optional<std::uint32_t> Read(int count)
    {
        if (!HasLeft(count))
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i, ++taken_)
            value = value << 1 | (bytes_[taken_ / 8] >> (7 - taken_ % 8) & 1);
        return value;
    }

    bool Skip(std::uint64_t count)
    {
        if (!HasLeft(count))
            return false;
        taken_ += count;
        return true;
    }

    /// Skips the zeros up to the next one, that one, and `more` bits. Whether that went past the
    /// end is for `IsPastEnd` to tell, which a block's pixels ask once for all.
    void SkipCode(int more)
    {
        for (std::size_t byte = taken_ / 8; byte < bytes_.size(); byte = taken_ / 8) {
            const auto window = static_cast<std::uint64_t>(WindowAt(byte) << taken_ % 8);
            if (window != 0) {
                taken_ += std::countl_zero(window) + 1 + more;
                return;
            }
            taken_ = 8 * std::min(byte + sizeof window, bytes_.size());
        }
        taken_ = kPastEnd;
    }

    bool IsPastEnd() const { return taken_ > 8 * bytes_.size(); }

private:
    bool HasLeft(std::uint64_t count) const { return count <= 8 * bytes_.size() - taken_; }

    /// The eight bytes from `byte` on, the first the highest; zeros past the end.
    std::uint64_t WindowAt(std::size_t byte) const
    {
        if (byte + sizeof(std::uint64_t) <= bytes_.size())
            return Load<std::uint64_t>(&bytes_[byte], ByteOrder::Big);
        std::uint64_t window = 0;
        for (std::size_t i = 0; i < sizeof window; ++i)
            window = window << 8 | (byte + i < bytes_.size() ? bytes_[byte + i] : 0);
        return window;
    }

    static constexpr std::uint64_t kPastEnd = std::uint64_t{1} << 62;

    ByteSpan bytes_;
    std::uint64_t taken_ = 0;
};

struct PixelCodes {
    /// Of each pixel as it is coded.
    int bits;
    /// Of the code that starts a block.
    int codeBits;
    /// The code of a block whose pixels are stored whole.
    int wholePixels;
};

/// CFITSIO codes pixels of other sizes as those of 4 bytes.
PixelCodes CodesFor(int pixelBytes)
{
    switch (pixelBytes) {
    case 1:
        return {8, 3, 6};
    case 2:
        return {16, 4, 14};
    default:
        return {32, 5, 25};
    }
}

} // namespace

bool RiceCodesFit(ByteSpan tile, std::int64_t pixels, RiceCoding coding)
{
    const PixelCodes codes = CodesFor(coding.pixelBytes);
    // The first pixel is stored as it is, and the code of the first block follows.
    const std::size_t firstBytes = codes.bits / 8;
    if (tile.size() <= firstBytes || coding.blockSize < 1)
        return false;
    BitCounter in(tile.subspan(firstBytes));
    for (std::int64_t done = 0; done < pixels; done += coding.blockSize) {
        const std::int64_t count = std::min<std::int64_t>(coding.blockSize, pixels - done);
        const std::optional<std::uint32_t> code = in.Read(codes.codeBits);
        if (!code)
            return false;
        // Each pixel of the block differs from the one before by low bits stored plainly, after
        // the high bits as so many zeros and a one. A block of no bits repeats the pixel before.
        const int lowBits = static_cast<int>(*code) - 1;
        if (lowBits == codes.wholePixels) {
            if (!in.Skip(std::uint64_t(count) * codes.bits))
                return false;
            continue;
        }
        for (std::int64_t i = 0; i < count && lowBits >= 0; ++i)
            in.SkipCode(lowBits);
        if (in.IsPastEnd())
            return false;
    }
    return true;
}

} // namespace hx::stream
