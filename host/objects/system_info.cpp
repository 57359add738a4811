/*
 * Answers queries for quantities of the machine, of which physical memory is the one it knows;
 * another number fails with E_INVALIDARG.
 */
#include "interfaces/host/system_info.h"
#include "host/objects/application.h"
#include "host/objects/service.h"
#include "platform/base/system_memory.h"

namespace hx::host {
namespace {

class SystemInfo final : public Service<IHxSystemInfo> {
public:
    HRESULT get_Quantity(LONG which, double* value) override
    {
        return Guarded(kIdQuantity, [&] {
            Require(which == hxsqPhysicalMemory, E_INVALIDARG, "The host knows no such quantity.");
            constexpr double kMebibyte = 1 << 20;
            // The division is done in floating point, so parts of a mebibyte are kept: 1.5 GiB
            // gives 1536.0.
            Out(value) = double(PhysicalMemoryBytes()) / kMebibyte;
        });
    }
};

} // namespace

const HXU::ClassEntry kSystemInfoClass{CLSID_HxSystemInfo, u"HxImageLib.HxSystemInfo",
                                       Allocate<SystemInfo>};

} // namespace hx::host
