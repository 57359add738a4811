/*
 * Walks a stack frame by frame, keeping a running result for each pixel in the focus plane and the
 * chosen frame's number in the topography plane. Depending on the type, `Add` compares at once,
 * gathers extremes and a sum, or only sums. `Finish` then settles stack contrast, and a second
 * walk through `TakeClosest` settles the edge types. Frame 0 is in the planes from the start, so
 * `Add` begins with frame 1, while `TakeClosest` begins with frame 0.
 */
#include "HxAlignLib/extendedfocus/kernels/focus_pass.h"

#include <cmath>

namespace hx::align::focus {

namespace {

// Greater than any distance between two finite samples, so that frame 0 always replaces it.
constexpr float kFarther = 1e32f;

/// Wider vectors, where the processor has them, take twice the pixels at once.
template <class Keep>
[[gnu::target_clones("avx2", "default")]] void TakeWhere(const ConstFloatPlane& frame,
                                                         std::int32_t k, const FloatPlane& focus,
                                                         const FloatPlane& topography, Keep keep)
{
    // Height 0 stands for no topography, and its rows are then never asked for.
    const bool record = topography.Height() > 0;
    const auto value = float(k);
    // Selects rather than branches, which the compiler turns into vector blends.
    for (int y = 0; y < focus.Height(); ++y) {
        const float* cur = frame.Row(y);
        float* best = focus.Row(y);
        if (!record) {
            for (int x = 0; x < focus.Width(); ++x)
                best[x] = keep(cur[x], best[x]) ? cur[x] : best[x];
            continue;
        }
        // The topography first, while the best values are those it is chosen by; one store to
        // each loop, which the compiler then vectorises.
        float* topo = topography.Row(y);
        for (int x = 0; x < focus.Width(); ++x)
            topo[x] = keep(cur[x], best[x]) ? value : topo[x];
        // With 5 as the best, an 8 in frame 3 under "greater" writes 3 above and 8 here. In the
        // other order the topography's test would be 8 > 8, and the old frame number would stay.
        for (int x = 0; x < focus.Width(); ++x)
            best[x] = keep(cur[x], best[x]) ? cur[x] : best[x];
    }
}

} // namespace

bool IsKnownFocusType(std::int32_t type)
{
    // Holds as long as the enumerators stay contiguous, with these two as the first and the last.
    return type >= std::int32_t(FocusType::LocalContrast) &&
           type <= std::int32_t(FocusType::LargeEdges);
}

bool IsEdgeType(FocusType type)
{
    return type == FocusType::SmallEdges || type == FocusType::MediumEdges ||
           type == FocusType::LargeEdges;
}

int EdgeWindowSize(FocusType type)
{
    switch (type) {
    case FocusType::SmallEdges:
        return 5;
    case FocusType::MediumEdges:
        return 7;
    default:
        return 9;
    }
}

FocusPass::FocusPass(FocusType type, FloatPlane focus, FloatPlane topography)
    : type_(type), focus_(std::move(focus)), topography_(std::move(topography))
{
    const std::size_t count = std::size_t(focus_.Width()) * std::size_t(focus_.Height());
    if (type_ == FocusType::StackContrast) {
        maximum_.resize(count);
        for (int y = 0; y < focus_.Height(); ++y)
            for (int x = 0; x < focus_.Width(); ++x)
                maximum_[Index(x, y)] = focus_.Row(y)[x];
        // Frame 0 is both extremes at first. The focus plane, which already holds its values,
        // carries on as the running sum.
        minimum_ = maximum_;
        maximumFrame_.assign(count, 0);
        minimumFrame_.assign(count, 0);
    } else if (IsEdgeType(type_)) {
        distance_.assign(count, kFarther);
    }
}

std::size_t FocusPass::Index(int x, int y) const
{
    // The side arrays are packed, one focus width of values to a row, whatever the spacing of the
    // planes' rows.
    return std::size_t(y) * std::size_t(focus_.Width()) + std::size_t(x);
}

void FocusPass::Add(const ConstFloatPlane& frame, std::int32_t k)
{
    switch (type_) {
    case FocusType::LocalContrast:
    case FocusType::MaxIntensity:
        TakeWhere(frame, k, focus_, topography_, [](float cur, float best) { return cur > best; });
        break;
    case FocusType::MinIntensity:
        TakeWhere(frame, k, focus_, topography_, [](float cur, float best) { return cur < best; });
        break;
    case FocusType::StackContrast:
        AddStackContrast(frame, k);
        break;
    // The edge types: their choice needs the mean of the whole stack, so the topography is not
    // touched yet.
    default:
        for (int y = 0; y < focus_.Height(); ++y) {
            const float* cur = frame.Row(y);
            float* sum = focus_.Row(y);
            for (int x = 0; x < focus_.Width(); ++x)
                sum[x] += cur[x];
        }
        break;
    }
}

void FocusPass::AddStackContrast(const ConstFloatPlane& frame, std::int32_t k)
{
    for (int y = 0; y < focus_.Height(); ++y) {
        const float* cur = frame.Row(y);
        float* sum = focus_.Row(y);
        std::size_t i = Index(0, y);
        for (int x = 0; x < focus_.Width(); ++x, ++i) {
            if (cur[x] > maximum_[i]) {
                maximum_[i] = cur[x];
                maximumFrame_[i] = k;
            }
            if (cur[x] < minimum_[i]) {
                minimum_[i] = cur[x];
                minimumFrame_[i] = k;
            }
            // The focus plane holds the sum only until `Finish` overwrites it with the chosen
            // extreme.
            sum[x] += cur[x];
        }
    }
}

void FocusPass::Finish(std::int32_t frameCount)
{
    if (type_ != FocusType::StackContrast)
        return;
    const bool record = topography_.Height() > 0;
    const auto n = float(frameCount);
    for (int y = 0; y < focus_.Height(); ++y) {
        float* best = focus_.Row(y);
        float* topo = record ? topography_.Row(y) : nullptr;
        std::size_t i = Index(0, y);
        for (int x = 0; x < focus_.Width(); ++x, ++i) {
            // The sum includes frame 0, so `frameCount` has to count it too. Values 10, 2 and 9
            // have the mean 7: the minimum lies 5 away and the maximum 3, so the pixel gets 2 and
            // frame 1.
            const float mean = best[x] / n;
            const bool minimumFarther =
                std::fabs(mean - minimum_[i]) > std::fabs(mean - maximum_[i]);
            best[x] = minimumFarther ? minimum_[i] : maximum_[i];
            if (record)
                topo[x] = float(minimumFarther ? minimumFrame_[i] : maximumFrame_[i]);
        }
    }
}

void FocusPass::TakeClosest(const ConstFloatPlane& frame, const ConstFloatPlane& mean,
                            std::int32_t k)
{
    const bool record = topography_.Height() > 0;
    const auto value = float(k);
    for (int y = 0; y < focus_.Height(); ++y) {
        const float* cur = frame.Row(y);
        const float* target = mean.Row(y);
        float* topo = record ? topography_.Row(y) : nullptr;
        std::size_t i = Index(0, y);
        for (int x = 0; x < focus_.Width(); ++x, ++i) {
            const float d = std::fabs(cur[x] - target[x]);
            // Distances carry over from call to call, so one pass object serves one walk of the
            // stack. Only the topography records the choice; the focus plane is not written here.
            if (d < distance_[i]) {
                distance_[i] = d;
                if (record)
                    topo[x] = value;
            }
        }
    }
}

} // namespace hx::align::focus
