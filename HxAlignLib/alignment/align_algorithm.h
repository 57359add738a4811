#pragma once

#include "HxAlignLib/alignment/kernels/shift_ranking.h"
#include "interfaces/host/image_data.h"

#include <cstdint>
#include <vector>

namespace hx::align {

class AlignEngine;

/// Codes of the alignment operations; 0 is success.
namespace status {
inline constexpr std::int32_t kNothingToDo = -5;
inline constexpr std::int32_t kBadArgument = -7;
inline constexpr std::int32_t kNoCandidate = -10;
inline constexpr std::int32_t kHostOperatorMissing = -127;
inline constexpr std::int32_t kCancelled = -128;
} // namespace status

/// The ranked candidates that an aligner found for the last pair, best first.
struct Candidates {
    std::vector<float> angles;
    std::vector<float> angleRanks;
    std::vector<float> scales;
    std::vector<float> scaleRanks;
    std::vector<Shift> shifts;
    std::vector<float> shiftRanks;

    void Clear() { *this = {}; }
};

/// One way of aligning a frame to the frame before it. Settings are addressed by number.
class AlignAlgorithm {
public:
    virtual ~AlignAlgorithm() = default;

    virtual bool SupportsRotation() const = 0;
    virtual bool SupportsScaling() const = 0;
    virtual bool SupportsTranslation() const = 0;
    /// Whether the pair is correlated in a power-of-two window.
    virtual bool NeedsPowerOfTwoWindow() const { return false; }

    /// Work that spans the pairs of one calculation.
    virtual void BeginSequence() {}
    virtual void EndSequence() {}
    virtual void FreeCaches() {}

    /// Aligns `image` to `reference`; `position` is the number of the pair. 0 or a failure code.
    virtual std::int32_t AlignPair(const api::ImageData& reference, const api::ImageData& image,
                                   bool rotation, bool scaling, bool translation,
                                   std::int32_t position) = 0;

    virtual std::int32_t GetParameter(std::int16_t id, void* value) const = 0;
    virtual std::int32_t SetParameter(std::int16_t id, const void* value) = 0;

    const Candidates& Results() const { return results_; }
    void ClearResults() { results_.Clear(); }

    /// The engine whose switches select what is searched; null for an aligner of tiles.
    AlignEngine* Owner() const { return owner_; }
    void SetOwner(AlignEngine* owner) { owner_ = owner; }

protected:
    Candidates results_;

private:
    AlignEngine* owner_ = nullptr;
};

} // namespace hx::align
