#include "imagesets/HxImageSetFileTifLib/plugin/folder_colours.h"

#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/histogram.h"
#include "interfaces/host/image.h"
#include "interfaces/host/pixel_type.h"
#include "platform/automation/variant.h"
#include "platform/base/numeric.h"
#include "platform/files/paths.h"

#include <algorithm>
#include <array>

namespace hx::tifset {
namespace {

/// The date of a file's first frame; the host gives the file's own for one without.
constexpr LONG kFileDate = -3;

/// 0x00BBGGRR of the colours scaled so that the largest is 255; -1 when all are 0.
LONG TintOf(const std::array<std::uint32_t, 3>& colours)
{
    const std::uint32_t largest = std::ranges::max(colours);
    if (largest == 0)
        return -1;
    LONG tint = 0;
    for (int i = 2; i >= 0; --i)
        tint = tint << 8 | LONG(255.0 * colours[i] / largest);
    return tint;
}

} // namespace

void TakeColoursOfSubfolders(const api::Engine& engine, const FolderSet& set,
                             FolderSetDescription& description)
{
    if (!set.inSubfolders)
        return;
    const auto histogram = engine.CreateObject(u"HxImageLib.HxHistogram").As<api::Histogram>();
    description.channelTints.clear();
    for (const FolderChannel& channel : set.channels) {
        std::array<std::uint32_t, 3> colours{};
        for (const std::u16string& name : channel.sampleFiles) {
            const auto stream = engine.CreateObject(u"HxStreamLib.HxStream").As<api::Stream>();
            stream.Open(Variant(PathText(set.folder / ToPath(name))));
            const api::Image image = stream.Read(0xE);
            stream.Close();
            if (description.setStartDate == 0)
                description.setStartDate = image.Date(kFileDate);
            const bool unseen = std::ranges::all_of(colours, [](auto c) { return c == 0; });
            if (image.PixelType().ColorClass() != hxpcRGB || !unseen)
                continue;
            // The mean of floating-point samples may be of any size, or no number.
            for (int c = 0; c < 3; ++c)
                colours[c] = Saturate<std::uint32_t>(
                    histogram.Mean(c, Variant(ComPtr<IDispatch>(image.Raw()))));
        }
        description.channelTints.push_back(TintOf(colours));
    }
}

} // namespace hx::tifset
