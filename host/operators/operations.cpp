#include "interfaces/host/operations.h"
#include "host/operators/image_argument.h"
#include "host/operators/operator_classes.h"
#include "interfaces/host/image_data.h"
#include "platform/base/numeric.h"

namespace hx::host {
namespace {

void FillView(const api::ImageData& view, double value)
{
    const api::PixelType type = view.PixelType();
    const PixelFormat format = {type.SampleClass(), type.ColorClass(), type.BitsPerChannel(),
                                type.Channels()};
    const ValueRange limits = format.Limits();
    const double held =
        std::clamp(format.IsFloat() ? value : std::round(value), limits.low, limits.high);
    const size_t count = size_t(view.Width()) * format.channels;

    WithSampleType(format, [&]<class Sample>(Sample sample) {
        if constexpr (std::is_integral_v<Sample>)
            sample = Saturate<Sample>(held);
        else
            sample = static_cast<Sample>(held);
        for (LONG y = 0, height = view.Height(); y < height; ++y)
            std::fill_n(static_cast<Sample*>(view.RowPointer(y, hxdaWrite)), count, sample);
    });
    view.Commit();
}

class Operations final : public HXU::CHxOperator<IHxOperations2> {
public:
    Operations() : CHxDispatchImpl(CLSID_HxOperations) {}

    HRESULT Fill(VARIANT value, VARIANT target, IDispatch** result) override
    {
        return Guarded(kIdFill, [&] {
            const auto number = As<double>(value);
            if (const auto view = api::ImageData::TryQuery(target)) {
                FillView(view, number);
                return view.CopyTo(result);
            }
            const ComPtr<HostImage> host = ImageFor(*this, target);
            const api::Image image = host;
            for (const int frame : host->Model().SelectedFrames())
                FillView(image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame),
                         number);
            image.CopyTo(result);
        });
    }
};

} // namespace

const HXU::ClassEntry kOperationsClass{CLSID_HxOperations, u"HxImageLib.HxOperations",
                                       Allocate<Operations>};

} // namespace hx::host
