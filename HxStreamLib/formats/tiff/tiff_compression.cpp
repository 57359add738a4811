/*
 * Keeps the scheme, the predictor and the caller's code in step. The constructor and SetCode both
 * hand their values to TakeFromFile, which alone assigns the three fields after initialization.
 * SaveSettings stores no code, since the next construction derives it again.
 */
#include "HxStreamLib/formats/tiff/tiff_compression.h"

#include "HxStreamLib/core/settings.h"

#include <algorithm>

namespace hx::stream {
namespace {

constexpr std::u16string_view kSection = u"HxStreamtif";
constexpr std::u16string_view kSchemeKey = u"Compression";
constexpr std::u16string_view kPredictorKey = u"Predictor";
constexpr LONG kPredictorMask = 3;

struct Choice {
    LONG code;
    std::uint16_t scheme;
    /// 0 leaves the predictor as it is.
    std::uint16_t predictor = 0;
};

// Searches take the first match, so hxscLZW must stay ahead of hxscLZWDiff: TakeFromFile finds the
// plain entry by scheme and then looks at the predictor.
constexpr Choice kChoices[] = {
    {hxscNone, COMPRESSION_NONE},
    {hxscLZW, COMPRESSION_LZW, PREDICTOR_NONE},
    {hxscLZWDiff, COMPRESSION_LZW, PREDICTOR_HORIZONTAL},
    {hxscJPEG, COMPRESSION_JPEG},
    {hxscZIP, COMPRESSION_DEFLATE},
    {hxscRLE, COMPRESSION_PACKBITS},
};

} // namespace

TiffCompression::TiffCompression()
{
    const LONG scheme = ReadSetting<LONG>(kSection, kSchemeKey, COMPRESSION_NONE);
    // The default of -1 is masked to 3, PREDICTOR_FLOATINGPOINT, which PredictorFor grants to
    // floating-point samples alone.
    const LONG predictor = ReadSetting<LONG>(kSection, kPredictorKey, -1) & kPredictorMask;
    TakeFromFile(static_cast<std::uint16_t>(scheme), static_cast<std::uint16_t>(predictor));
}

void TiffCompression::SaveSettings() const noexcept
{
    SaveSetting<LONG>(kSection, kSchemeKey, scheme_);
    SaveSetting<LONG>(kSection, kPredictorKey, predictor_);
}

void TiffCompression::SetCode(LONG code)
{
    const auto* choice =
        std::ranges::find(kChoices, code == hxscDefault ? hxscLZW : code, &Choice::code);
    // hxscZIP, for one, names no predictor and keeps the current one, whereas hxscLZW resets it to
    // PREDICTOR_NONE.
    if (choice != std::end(kChoices))
        TakeFromFile(choice->scheme, choice->predictor != 0 ? choice->predictor : predictor_);
}

void TiffCompression::TakeFromFile(std::uint16_t scheme, std::uint16_t predictor)
{
    if (scheme == COMPRESSION_CCITTRLE)
        scheme = COMPRESSION_PACKBITS;
    const auto* choice = std::ranges::find(kChoices, scheme, &Choice::scheme);
    const bool known = choice != std::end(kChoices);
    // A scheme outside the table is written uncompressed, while the code reports hxscOTHER.
    scheme_ = known ? scheme : COMPRESSION_NONE;
    predictor_ = predictor;
    code_ = known ? choice->code : hxscOTHER;
    if (code_ == hxscLZW && predictor == PREDICTOR_HORIZONTAL)
        code_ = hxscLZWDiff;
}

std::optional<std::uint16_t> TiffCompression::PredictorFor(const FileLayout& pixels) const
{
    const bool usable = predictor_ == PREDICTOR_NONE ||
                        (predictor_ == PREDICTOR_HORIZONTAL && !pixels.packed) ||
                        (predictor_ == PREDICTOR_FLOATINGPOINT && IsFloatingPoint(pixels.dataType));
    if (usable && (scheme_ == COMPRESSION_LZW || scheme_ == COMPRESSION_DEFLATE))
        return predictor_;
    return std::nullopt;
}

} // namespace hx::stream
