#include "host/calibration/calibration_list.h"

#include "host/calibration/calibration.h"
#include "host/objects/host_object.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/item.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace hx::host {
namespace {

/// Places by a key, in one array probed onward from the key's slot, so that looking a calibration
/// up among many costs about one miss of the cache, where a table of nodes costs several.
class PlaceTable {
public:
    /// Empties it, with room for `expected` places.
    void Clear(std::size_t expected)
    {
        slots_.assign(std::max(kFewestSlots, std::bit_ceil(2 * expected)), Slot{});
        shift_ = 64 - std::countr_zero(slots_.size());
        count_ = 0;
    }

    void Insert(std::size_t key, std::size_t place)
    {
        if (2 * (count_ + 1) > slots_.size())
            Grow();
        Put(key, place);
        ++count_;
    }

    /// Calls `visit` with each place of the key.
    template <class Visit>
    void Find(std::size_t key, Visit&& visit) const
    {
        if (slots_.empty())
            return;
        for (std::size_t i = Start(key); slots_[i].place != kEmpty; i = Next(i)) {
            if (slots_[i].key == key)
                visit(slots_[i].place);
        }
    }

    bool Contains(std::size_t key) const
    {
        bool found = false;
        Find(key, [&](std::size_t) { found = true; });
        return found;
    }

private:
    static constexpr std::size_t kEmpty = ~std::size_t{0};
    static constexpr std::size_t kFewestSlots = 64;

    struct Slot {
        std::size_t key = 0;
        std::size_t place = kEmpty;
    };

    /// The high bits of the key times the golden ratio, which spreads keys that differ only in
    /// their low bits, as addresses do.
    std::size_t Start(std::size_t key) const
    {
        return std::size_t((std::uint64_t{key} * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    std::size_t Next(std::size_t slot) const { return (slot + 1) & (slots_.size() - 1); }

    void Put(std::size_t key, std::size_t place)
    {
        std::size_t i = Start(key);
        while (slots_[i].place != kEmpty)
            i = Next(i);
        slots_[i] = {key, place};
    }

    void Grow()
    {
        std::vector<Slot> old = std::exchange(slots_, {});
        const std::size_t count = count_;
        Clear(std::max(kFewestSlots, old.size()));
        for (const Slot& slot : old) {
            if (slot.place != kEmpty)
                Put(slot.key, slot.place);
        }
        count_ = count;
    }

    std::vector<Slot> slots_;
    std::size_t count_ = 0;
    int shift_ = 64;
};

/// The key of an item among the members.
std::size_t KeyOf(const api::ObjMgrItem& item)
{
    return reinterpret_cast<std::uintptr_t>(item.Raw());
}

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
            if (members_.Contains(KeyOf(item)))
                return;
            members_.Insert(KeyOf(item), items_.size());
            Entry& entry = items_.emplace_back(Entry{.item = item});
            if (const ComPtr<Calibration> listed = ImplementationOf<Calibration>(calibration)) {
                listed->MarkListed();
                entry.hash = listed->ContentHash();
                if (indexedChanges_ == Calibration::ListedChanges())
                    index_.Insert(*entry.hash, items_.size() - 1);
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
        lookedAfterDeaths_ = Calibration::ListedDeaths();
        const std::size_t dropped =
            std::erase_if(items_, [](const Entry& entry) { return !entry.item.Target(); });
        livingAfterDrop_ = items_.size();
        if (dropped == 0)
            return;
        members_.Clear(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i)
            members_.Insert(KeyOf(items_[i].item), i);
        // The places of the items have moved; while no listed calibration has changed, their
        // hashes are those that the index holds.
        if (indexedChanges_ == Calibration::ListedChanges())
            IndexKeptHashes();
        else
            indexedChanges_ = ~std::uint64_t{0};
    }

    /// Once the list has doubled, so that adding stays in proportion to the calibrations added.
    /// Looking costs a miss of the cache for each item: while no calibration of a list has gone,
    /// as when a file calibrates each of its images, the list grows further first, since an item
    /// rarely loses a calibration that lives.
    void DropDeadNowAndThen()
    {
        const std::size_t growth = lookedAfterDeaths_ == Calibration::ListedDeaths() ? 8 : 2;
        if (items_.size() >= growth * std::max<std::size_t>(livingAfterDrop_, 64))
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
        index_.Find(wanted->ContentHash(), [&](std::size_t place) {
            if (place >= first)
                return;
            api::Unknown target = items_[place].item.Target();
            const ComPtr<Calibration> listed = ImplementationOf<Calibration>(target.Raw());
            if (listed && wanted->Equals(*listed)) {
                first = place;
                found = std::move(target);
            }
        });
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
        index_.Clear(items_.size());
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].hash)
                index_.Insert(*items_[i].hash, i);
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
    /// The places in `items_` by their items.
    PlaceTable members_;
    std::size_t livingAfterDrop_ = 0;
    /// What Calibration::ListedDeaths said when the list last let go of its dead.
    std::uint64_t lookedAfterDeaths_ = 0;
    /// The places in `items_` of the calibrations, by the hash of their content.
    PlaceTable index_;
    /// What Calibration::ListedChanges said when the index was made; none at first.
    std::uint64_t indexedChanges_ = ~std::uint64_t{0};
};

} // namespace

ComPtr<IHxCalibrations> MakeCalibrationList(REFIID kind)
{
    return Make<CalibrationList>(kind);
}

} // namespace hx::host
