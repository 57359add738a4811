#include "host/calibration/calibration_list.h"

#include "host/calibration/calibration.h"
#include "host/objects/host_object.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/item.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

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
            DropDeadNowAndThen();
            const api::ObjMgrItem item = TheEngine().ItemOf(calibration);
            if (!members_.insert(item.Raw()).second)
                return;
            items_.push_back(item);
            if (const ComPtr<Calibration> listed = ImplementationOf<Calibration>(calibration)) {
                listed->MarkListed();
                if (indexedChanges_ == Calibration::ListedChanges())
                    index_.emplace(listed->ContentHash(), items_.size() - 1);
            }
        });
    }

    HRESULT Share(IHxCalibration* calibration, IHxCalibration** shared) override
    {
        return Guarded(kIdShare, [&] {
            RequireKind(calibration);
            const api::Calibration equal = FindEqual(calibration);
            ComPtr(equal ? equal.Raw() : calibration).CopyTo(shared);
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
        members_.clear();
        for (const api::ObjMgrItem& item : items_)
            members_.insert(item.Raw());
        livingAfterDrop_ = items_.size();
        // The places of the items have moved.
        indexedChanges_ = ~std::uint64_t{0};
    }

    /// Once the list has doubled, so that adding stays in proportion to the calibrations added.
    void DropDeadNowAndThen()
    {
        if (items_.size() >= 2 * std::max<std::size_t>(livingAfterDrop_, 64))
            DropDead();
    }

    std::vector<api::Calibration> Listed()
    {
        DropDead();
        std::vector<api::Calibration> calibrations;
        for (const api::ObjMgrItem& item : items_)
            calibrations.push_back(item.Target().As<api::Calibration>());
        return calibrations;
    }

    /// The first listed calibration equal to this one, found by its content's hash; the index is
    /// made again after any listed calibration has changed.
    api::Calibration FindEqual(IHxCalibration* calibration)
    {
        const ComPtr<Calibration> wanted = ImplementationOf<Calibration>(calibration);
        if (!wanted)
            return nullptr;
        if (indexedChanges_ != Calibration::ListedChanges())
            Reindex();
        std::size_t first = items_.size();
        api::Unknown found;
        const auto [begin, end] = index_.equal_range(wanted->ContentHash());
        for (auto it = begin; it != end; ++it) {
            if (it->second >= first)
                continue;
            api::Unknown target = items_[it->second].Target();
            const ComPtr<Calibration> listed = ImplementationOf<Calibration>(target.Raw());
            if (listed && wanted->Equals(*listed)) {
                first = it->second;
                found = std::move(target);
            }
        }
        return found ? found.As<api::Calibration>() : nullptr;
    }

    void Reindex()
    {
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            const api::Unknown target = items_[i].Target();
            if (const ComPtr<Calibration> listed =
                    target ? ImplementationOf<Calibration>(target.Raw()) : nullptr)
                index_.emplace(listed->ContentHash(), i);
        }
        indexedChanges_ = Calibration::ListedChanges();
    }

    IID kind_;
    /// An item does not keep a calibration alive, and tells when it has gone.
    std::vector<api::ObjMgrItem> items_;
    std::unordered_set<IHxObjMgrItem*> members_;
    std::size_t livingAfterDrop_ = 0;
    /// The places in `items_` of the calibrations, by the hash of their content.
    std::unordered_multimap<std::size_t, std::size_t> index_;
    /// What Calibration::ListedChanges said when the index was made; none at first.
    std::uint64_t indexedChanges_ = ~std::uint64_t{0};
};

} // namespace

ComPtr<IHxCalibrations> MakeCalibrationList(REFIID kind)
{
    return Make<CalibrationList>(kind);
}

} // namespace hx::host
