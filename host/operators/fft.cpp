#include "interfaces/host/fft.h"
#include "common/objects/operator.h"
#include "common/values/arrays.h"
#include "host/operators/fourier_transform.h"
#include "host/operators/operator_classes.h"

namespace hx::host {
namespace {

class FFT final : public HXU::CHxOperator<IHxFFT> {
public:
    FFT() : CHxDispatchImpl(CLSID_HxFFT) {}

    HRESULT TransformArray(VARIANT numbers, VARIANT* coefficients) override
    {
        return Guarded(kIdTransformArray, [&] {
            const HXU::ArrayArgument<double> parts(numbers, 2);
            Require(parts.size() % 2 == 0, E_INVALIDARG, "The last number has no imaginary part.");

            // The standard guarantees that a complex number may be read as its two parts.
            std::vector<Complex> z(parts.size() / 2);
            std::ranges::copy(parts, reinterpret_cast<double*>(z.data()));
            z = FourierTransform(std::move(z));
            Out(coefficients) =
                HXU::MakeArray(std::span(reinterpret_cast<const double*>(z.data()), parts.size()));
        });
    }
};

} // namespace

const HXU::ClassEntry kFFTClass{CLSID_HxFFT, u"HxImageLib.HxFFT", Allocate<FFT>};

} // namespace hx::host
