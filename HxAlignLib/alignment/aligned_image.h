#pragma once

#include "HxAlignLib/alignment/align_engine.h"
#include "HxAlignLib/alignment/kernels/bilinear.h"

namespace hx::align {

/// The name of a result: the source's name without its extension, and a suffix of the string
/// table as the host translates it.
std::u16string ResultImageName(const api::Image& source, LONG suffixId);

/// Thrown when the user stops the making of an image.
inline constexpr HRESULT kCancelledByUser = HRESULT(0xFFFFFF80);

/// What every image that the library makes for the user gets: the name of its source with a suffix,
/// the metadata that the flags name (or by default `defaultMask`), a place in the engine's list of
/// images unless the flags keep it out, and its display unless they hide it.
void FinishResult(const api::Image& result, const api::Image& source, LONG flags, LONG suffixId,
                  LONG defaultMask, const api::Engine& engine);

/// The two halves of FinishResult, for a result that sets metadata of its own over what it takes
/// from the source: its name and the source's metadata, then its place in the list and its display.
void DescribeResult(const api::Image& result, const api::Image& source, LONG flags, LONG suffixId,
                    LONG defaultMask);
void PublishResult(const api::Image& result, LONG flags, const api::Engine& engine);

/// A new image of every frame of the engine's source moved onto the reference frame. The frames are
/// resampled straight into it. Throws kCancelledByUser when the user stops it.
api::Image BuildAlignedImage(AlignEngine& engine, LONG flags);

/// Every frame of `sequence` in its own type moved by `placement`, or null without frames. Throws
/// kCancelledByUser when the user stops it.
api::Image TransformFrames(HXU::CHxSequenceAccess& sequence, OperatorContext& context,
                           const Placement& placement, LONG flags);

} // namespace hx::align
