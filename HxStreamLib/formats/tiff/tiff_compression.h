#pragma once

#include "HxStreamLib/core/file_layout.h"

#include <tiff.h>

namespace hx::stream {

/// The scheme and the predictor that a TIFF stream writes with, and the hxscCompression that
/// stands for them. They follow the caller's choice, or else the file that was last read.
class TiffCompression {
public:
    /// Starts from the host's settings.
    TiffCompression();
    void SaveSettings() const noexcept;

    LONG Code() const { return code_; }
    /// A code that TIFF has no scheme for changes nothing.
    void SetCode(LONG code);

    /// A scheme that is only read gives way to the nearest one that is written.
    void TakeFromFile(std::uint16_t scheme, std::uint16_t predictor);

    std::uint16_t Scheme() const { return scheme_; }
    /// Nothing where the scheme has no predictor, or the predictor cannot take such samples.
    std::optional<std::uint16_t> PredictorFor(const FileLayout& pixels) const;

private:
    LONG code_ = hxscNone;
    std::uint16_t scheme_ = COMPRESSION_NONE;
    std::uint16_t predictor_ = 0;
};

} // namespace hx::stream
