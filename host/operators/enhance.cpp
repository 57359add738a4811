/*
 * Smooths images with a square window, by median or by mean, over a number of passes and with a
 * given strength. Both methods check the window first and build a repeated filter on doubles.
 * LowPass always uses it, while Median keeps it for channels that the direct pixel routine does
 * not handle.
 */
#include "interfaces/host/enhance.h"
#include "host/operators/frame_filter.h"
#include "host/operators/median_filter.h"
#include "host/operators/operator_classes.h"

namespace hx::host {
namespace {

class Enhance final : public HXU::CHxOperator<IHxEnhance> {
public:
    Enhance() : CHxDispatchImpl(CLSID_HxEnhance) {}

    HRESULT Median(LONG passes, LONG size, double strength, VARIANT image,
                   IHxImage** result) override
    {
        return Guarded(kIdMedian, [&] {
            RequireWindow(size, size);
            const ChannelFilter inDoubles =
                Repeated(passes, strength,
                         [size](OwnedGrid<double>& samples) { MedianFilter(*samples, size); });
            FilterImagePixels(*this, image, result, [&](const Plane& pixels) {
                for (int channel = 0; channel < pixels.format.channels; ++channel)
                    if (strength != 100 || !MedianOfPixels(pixels, channel, passes, size))
                        FilterChannel(pixels, channel, inDoubles);
            });
        });
    }

    HRESULT LowPass(LONG passes, LONG size, double strength, VARIANT image,
                    IHxImage** result) override
    {
        return Guarded(kIdLowPass, [&] {
            RequireWindow(size, size);
            // The size is widened before multiplying, so the product is not formed in 32-bit
            // integers.
            const double count = double(size) * size;
            const auto once = InPlace([=](Grid<const double> samples, Grid<double> means) {
                // The kernel leaves sums, which the loop turns into means: a window of size 3 over
                // samples of 10 sums to 90, and 90 / 9 gives 10 again.
                LoadImageKernels().WindowSum(samples, means, size, size);
                for (int y = 0; y < means.height; ++y) {
                    double* row = means.Row(y);
                    for (int x = 0; x < means.width; ++x)
                        row[x] /= count;
                }
            });
            FilterImage(*this, image, result, Repeated(passes, strength, once));
        });
    }
};

} // namespace

const HXU::ClassEntry kEnhanceClass{CLSID_HxEnhance, u"HxImageLib.HxEnhance", Allocate<Enhance>};

} // namespace hx::host
