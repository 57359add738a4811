/*
 * Offers a distance map, an erosion and a dilation as the methods of one COM class, with the pixel
 * work left to the shared operators. Each method runs its body inside Guarded() and picks its
 * image from the VARIANT it is given. The distance map reads the current frame and writes into a
 * new image, while the erosion overwrites the current frame itself. The dilation passes a callback
 * to FilterImagePixels(), which supplies the planes to change.
 */
#include "interfaces/host/morphology.h"
#include "common/host_access/application.h"
#include "host/operators/exact_windows.h"
#include "host/operators/frame_filter.h"
#include "host/operators/neighborhoods.h"
#include "host/operators/operator_classes.h"
#include "interfaces/host/images.h"

namespace hx::host {
namespace {

// The greatest value of a 16-bit sample. It bounds the limit, so that the cast below loses
// nothing.
constexpr LONG kGreatestDistance = std::numeric_limits<std::uint16_t>::max();

class Morpho final : public HXU::CHxOperator<IHxMorpho> {
public:
    Morpho() : CHxDispatchImpl(CLSID_HxMorpho) {}

    HRESULT DistanceMap(double threshold, LONG straight, LONG diagonal, LONG knight, LONG limit,
                        LONG creationFlags, VARIANT image, VARIANT_BOOL outsideIsBackground,
                        IHxImage** map) override
    {
        return Guarded(kIdDistanceMap, [&] {
            // A negative cost could take a sum below 0, which wraps in 16 bits. The check comes
            // before Add(), so a refused cost creates no image.
            for (const LONG cost : {straight, diagonal, knight}) {
                Require(cost > 0 && cost <= kGreatestDistance, E_INVALIDARG,
                        "The cost of a step must be from 1 to 65535.");
            }
            const ComPtr<HostImage> source = FilterTarget(*this, image);
            const Plane pixels = source->Model().Frames().Pixels(source->Model().CurrentFrame());
            const api::Image result =
                HXU::GetHostEngine(source->ControllingUnknown())
                    .Images()
                    .Add(u"", pixels.width, pixels.height, 1, hxptGray16, creationFlags);
            // A limit of -1 or 70000 gives 65535, and 300 stays 300. With 0 the whole map is 0.
            const LONG greatest =
                limit < 0 ? kGreatestDistance : std::min(limit, kGreatestDistance);
            // With costs of 5, 7 and 11, a pixel two rows down and one column right of the only
            // background is 11 away, not 5 + 7 = 12.
            MapChamferDistances(pixels, threshold, {straight, diagonal, knight},
                                static_cast<std::uint16_t>(greatest),
                                outsideIsBackground != VARIANT_FALSE,
                                HostImage::Of(result.Raw())->Model().Frames().PixelsToWrite(0));
            result.CopyTo(map);
        });
    }

    HRESULT Erode(VARIANT image) override
    {
        return Guarded(kIdErode, [&] {
            const ComPtr<HostImage> target = FilterTarget(*this, image);
            const int frame = target->Model().CurrentFrame();
            // Unqualified, the name would find this method instead of the function for planes.
            host::Erode(target->Model().Frames().PixelsToWrite(frame));
            target->Model().NotePixelsChanged();
            target->AnnouncePixels(frame);
        });
    }

    HRESULT Dilate(LONG passes, LONG neighbours, VARIANT image, IHxImage** result) override
    {
        return Guarded(kIdDilate, [&] {
            constexpr LONG kCross = 4;
            Require(neighbours == kCross, E_INVALIDARG,
                    "Only the 4 neighbours of the cross are known.");
            Require(passes >= 1, E_INVALIDARG, "A filter runs at least once.");
            const auto once = InPlace([](Grid<const double> samples, Grid<double> maxima) {
                LoadImageKernels().CrossMaximum(samples, maxima);
            });
            // Each pass starts from the maxima of the one before, so two passes carry a sample two
            // columns along, or one column and one row.
            const ChannelFilter repeated = [&](OwnedGrid<double>& samples) {
                for (LONG pass = 0; pass < passes; ++pass)
                    once(samples);
            };
            FilterImagePixels(*this, image, result, [&](const Plane& pixels) {
                // True skips the loop below, so it must stand for all passes over all channels.
                if (OrderedCrossMaximum(pixels, passes))
                    return;
                for (int channel = 0; channel < pixels.format.channels; ++channel)
                    FilterChannel(pixels, channel, repeated);
            });
        });
    }
};

} // namespace

const HXU::ClassEntry kMorphoClass{CLSID_HxMorpho, u"HxImageLib.HxMorpho", Allocate<Morpho>};

} // namespace hx::host
