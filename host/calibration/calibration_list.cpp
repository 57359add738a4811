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
            Entry& entry = items_.emplace_back(Entry{.item = item});
            if (const ComPtr<Calibration> listed = ImplementationOf<Calibration>(calibration)) {
                listed->MarkListed();
                entry.hash = listed->ContentHash();
                if (indexedChanges_ == Calibration::ListedChanges())
                    index_.emplace(*entry.hash, items_.size() - 1);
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
        const std::size_t dropped = std::erase_if(items_, [&](const Entry& entry) {
            if (entry.item.Target())
                return false;
            members_.erase(entry.item.Raw());
            return true;
        });
        livingAfterDrop_ = items_.size();
        if (dropped == 0)
            return;
        // The places of the items have moved; while no listed calibration has changed, their
        // hashes are those that the index holds.
        if (indexedChanges_ == Calibration::ListedChanges())
            IndexKeptHashes();
        else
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
        for (const Entry& entry : items_)
            calibrations.push_back(entry.item.Target().As<api::Calibration>());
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
            api::Unknown target = items_[it->second].item.Target();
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
        for (Entry& entry : items_) {
            const api::Unknown target = entry.item.Target();
            const ComPtr<Calibration> listed =
                target ? ImplementationOf<Calibration>(target.Raw()) : nullptr;
            entry.hash = listed ? std::optional(listed->ContentHash()) : std::nullopt;
        }
        IndexKeptHashes();
        indexedChanges_ = Calibration::ListedChanges();
    }

    void IndexKeptHashes()
    {
        index_.clear();
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].hash)
                index_.emplace(*items_[i].hash, i);
        }
    }

    /// A listed calibration, and the hash of its content where it is one of the host's own.
    struct Entry {
        api::ObjMgrItem item;
        std::optional<std::size_t> hash;
    };

    IID kind_;
    /// An item does not keep a calibration alive, and tells when it has gone.
    std::vector<Entry> items_;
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
