/*
 * Offers edge filters that run over the channels of an image and deliver the outcome as a result
 * image. Sobel goes straight through the general filter on doubles. LocalVariance and Laplace
 * first try integer routines, whose return value tells whether the work is done, and otherwise
 * filter channel by channel in doubles.
 */
#include "interfaces/host/edges.h"
#include "host/operators/exact_laplacian.h"
#include "host/operators/exact_windows.h"
#include "host/operators/frame_filter.h"
#include "host/operators/operator_classes.h"

namespace hx::host {
namespace {

class Edges final : public HXU::CHxOperator<IHxEdges> {
public:
    Edges() : CHxDispatchImpl(CLSID_HxEdges) {}

    HRESULT Sobel(VARIANT image, IHxImage** result) override
    {
        return Guarded(kIdSobel, [&] {
            FilterImage(*this, image, result,
                        InPlace([](Grid<const double> samples, Grid<double> edges) {
                            LoadImageKernels().SobelMagnitude(samples, edges);
                        }));
        });
    }

    HRESULT LocalVariance(LONG width, LONG height, VARIANT image, IHxImage** result) override
    {
        return Guarded(kIdLocalVariance, [&] {
            RequireWindow(width, height);
            const ChannelFilter variance =
                InPlace([&](Grid<const double> samples, Grid<double> variances) {
                    LoadImageKernels().WindowVariance(samples, variances, width, height);
                });
            FilterImagePixels(*this, image, result, [&](const Plane& pixels) {
                // The attempts go from the whole plane to the single channel to doubles. A routine
                // that returns false leaves the work to the next, so it must not have changed the
                // pixels by then.
                if (WholeNumberVariance(pixels, width, height))
                    return;
                for (int channel = 0; channel < pixels.format.channels; ++channel) {
                    // This is decided for each channel, so one channel may be done in integers and
                    // the next in doubles.
                    if (!WideIntegerVariance(pixels, channel, width, height))
                        FilterChannel(pixels, channel, variance);
                }
            });
        });
    }

    HRESULT Laplace(LONG passes, LONG size, double strength, VARIANT image,
                    IHxImage** result) override
    {
        return Guarded(kIdLaplace, [&] {
            Require(size == 3 || size == 5, E_INVALIDARG, "The Laplacian has the size 3 or 5.");
            const auto once = InPlace([size](Grid<const double> samples, Grid<double> result) {
                LoadImageKernels().Laplacian(samples, result, size);
            });
            const ChannelFilter filter = Repeated(passes, strength, once);
            // The whole-number routine takes neither size, passes nor strength, so it can stand in
            // for just one case: a single pass of size 3 at strength 100. Two passes, or a
            // strength of 50, go through the repeated filter.
            const bool exact = size == 3 && passes == 1 && strength == 100;
            FilterImagePixels(*this, image, result, [&](const Plane& pixels) {
                if (exact && WholeNumberLaplacian(pixels))
                    return;
                for (int channel = 0; channel < pixels.format.channels; ++channel)
                    FilterChannel(pixels, channel, filter);
            });
        });
    }
};

} // namespace

const HXU::ClassEntry kEdgesClass{CLSID_HxEdges, u"HxImageLib.HxEdges", Allocate<Edges>};

} // namespace hx::host
