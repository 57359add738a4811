#include "host/calibration/calibration_list.h"

#include "host/objects/host_object.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/item.h"

#include <algorithm>

namespace hx::host {
namespace {

class CalibrationList final : public Service<IHxCalibrations> {
public:
    explicit CalibrationList(REFIID kind) : kind_(kind) {}

    HRESULT get_Item(LONG index, IHxCalibration** calibration) override
    {
        return Guarded(kIdItem, [&] {
            const auto listed = Listed();
            Require(index >= 0 && index < std::ssize(listed), hxheIndexOutOfRange);
            listed[index].CopyTo(calibration);
        });
    }

    HRESULT get_Count(LONG* count) override
    {
        return Guarded(kIdCount, [&] { Out(count) = static_cast<LONG>(Listed().size()); });
    }

    HRESULT Add(IHxCalibration* calibration) override
    {
        return Guarded(kIdAdd, [&] {
            RequireKind(calibration);
            DropDead();
            const api::ObjMgrItem item = TheEngine().ItemOf(calibration);
            if (std::ranges::find(items_, item.Raw(), &api::ObjMgrItem::Raw) == items_.end())
                items_.push_back(item);
        });
    }

    HRESULT Share(IHxCalibration* calibration, IHxCalibration** shared) override
    {
        return Guarded(kIdShare, [&] {
            RequireKind(calibration);
            const auto listed = Listed();
            const auto equal = std::ranges::find_if(
                listed, [&](const api::Calibration& known) { return known.IsEqual(calibration); });
            ComPtr(equal == listed.end() ? calibration : equal->Raw()).CopyTo(shared);
        });
    }

private:
    void RequireKind(IHxCalibration* calibration) const
    {
        Require(calibration, hxheObjectRequired);
        ComPtr<IUnknown> ofKind;
        Require(SUCCEEDED(calibration->QueryInterface(kind_, ofKind.PutVoid())),
                hxheWrongInterface);
    }

    void DropDead()
    {
        std::erase_if(items_, [](const api::ObjMgrItem& item) { return !item.Target(); });
    }

    std::vector<api::Calibration> Listed()
    {
        DropDead();
        std::vector<api::Calibration> calibrations;
        for (const api::ObjMgrItem& item : items_)
            calibrations.push_back(item.Target().As<api::Calibration>());
        return calibrations;
    }

    IID kind_;
    /// An item does not keep a calibration alive, and tells when it has gone.
    std::vector<api::ObjMgrItem> items_;
};

} // namespace

ComPtr<IHxCalibrations> MakeCalibrationList(REFIID kind)
{
    return Make<CalibrationList>(kind);
}

} // namespace hx::host
