#include "HxAlignLib/alignment/aligned_image.h"

#include "HxAlignLib/alignment/resample_image.h"
#include "HxAlignLib/module/messages.h"
#include "common/errors/messages.h"
#include "common/module/module.h"
#include "platform/base/scope.h"

#include <algorithm>

namespace hx::align {
namespace {

constexpr HRESULT kCancelledByUser = HRESULT(0xFFFFFF80);

bool PureTranslations(const AlignEngine& engine)
{
    return engine.Method() == AlignMethod::User || (!engine.doRotation && !engine.doScaling);
}

ShiftBounds BoundsOf(const std::vector<Shift>& shifts)
{
    ShiftBounds bounds;
    for (const Shift& s : shifts) {
        bounds.lowest = {std::min(bounds.lowest.x, s.x), std::min(bounds.lowest.y, s.y)};
        bounds.highest = {std::max(bounds.highest.x, s.x), std::max(bounds.highest.y, s.y)};
    }
    return bounds;
}

/// The area that every shifted frame covers, or nothing when too little is left.
std::optional<PixelArea> CommonArea(const std::vector<Shift>& shifts, LONG width, LONG height)
{
    PixelArea area{0, 0, width - 1, height - 1};
    for (const Shift& s : shifts)
        area = area.Intersected(PixelArea{0, 0, width - 1, height - 1}.Moved(s.x, s.y));
    if (area.right - area.left < 1 || area.bottom - area.top < 1)
        return std::nullopt;
    return area;
}

} // namespace

std::u16string ResultImageName(const api::Image& source, LONG suffixId)
{
    const std::u16string suffix =
        HXU::GetHostMessageText(HXU::ThisModule().FindString(suffixId), kLibraryName);
    std::u16string name = source ? std::u16string(source.Name()) : std::u16string();
    if (const std::size_t dot = name.rfind(u'.'); dot != std::u16string::npos)
        name.resize(dot);
    return name + suffix.substr(0, 200);
}

api::Image BuildAlignedImage(AlignEngine& engine, LONG flags)
{
    engine.CheckResultsValid();
    const FrameTransforms transforms = engine.Accumulated();
    const LONG count = engine.FrameCount();
    const LONG width = engine.Width();
    const LONG height = engine.Height();
    const bool translations = PureTranslations(engine);

    std::optional<ShiftBounds> bounds;
    std::optional<PixelArea> trimmed;
    if (engine.trimBorders && translations)
        trimmed = CommonArea(transforms.shifts, width, height);
    else if (engine.expandBorders && translations)
        bounds = BoundsOf(transforms.shifts);

    LONG resultWidth = width;
    LONG resultHeight = height;
    Shift offset;
    if (trimmed) {
        resultWidth = trimmed->Width();
        resultHeight = trimmed->Height();
        offset = {trimmed->left, trimmed->top};
    } else if (bounds) {
        resultWidth += bounds->highest.x - bounds->lowest.x;
        resultHeight += bounds->highest.y - bounds->lowest.y;
    }

    OperatorContext& context = engine.Context();
    const api::Image parent = engine.GetParentImage();
    // The result is made whole at once, listed and shown as the flags ask, and the frames are
    // resampled into it; an image left unfinished is closed.
    const api::Image result = NewHostImage(context.HostEngine(), resultWidth, resultHeight,
                                           engine.CompatibleType(), flags, count);
    ScopeExit discard([&] { result.Close(); });
    context.StartProgress(count, 1, kTextAffineTransform);
    for (LONG i = 0; i < count; ++i) {
        const api::ImageData source = engine.GetFrame(i, true, false);
        Require(bool(source), E_POINTER);
        const auto k = std::size_t(i);
        const Placement placement{transforms.angles[k], transforms.scales[k], transforms.shifts[k]};
        ResampleFrame(source, AccessImageData(result, ViewMode::Write, i), placement, bounds,
                      offset);
        if (context.StepProgress(i, -1))
            Throw(kCancelledByUser);
    }
    context.ResetProgress();
    discard.Dismiss();
    result.SetName(ResultImageName(parent, kSuffixAligned));
    return result;
}

} // namespace hx::align
