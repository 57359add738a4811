#pragma once

#include "platform/jpeg2000/boxes.h"

#include <functional>

namespace hx::jpeg2000 {

inline constexpr int kLowestQuality = 1;
inline constexpr int kHighestQuality = 99;

struct EncoderOptions {
    /// Without a quality nothing is lost.
    std::optional<int> quality;
    Resolution resolution;
    /// Called before each tile is coded, which for a large image may take a tenth of a second or
    /// more each; what it throws ends the write.
    std::function<void()> betweenTiles;
};

/// Gives a row, counted from the top. It may throw to cancel.
using RowSource = std::function<ByteSpan(std::int32_t row)>;

/// Writes grey or RGB of up to 16 bits into an empty file, in the JP2 format. The rows are asked
/// for in order, a band of tiles at a time.
void WriteJp2(File& file, const ImageFormat& format, const EncoderOptions& options,
              const RowSource& rowAt);

} // namespace hx::jpeg2000
