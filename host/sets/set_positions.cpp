/*
 * Keeps the Z positions and time phases of an image set as COM objects that store values and give
 * them back. Members mostly go straight through a Stored field, whose type carries the id of the
 * member. A range takes a longer way: put_Range reaches RangeRecord through StoredWire in
 * set_records.h, so it is checked and made a record before it is kept. Phases are made by
 * TimePhases::Add and read back by index.
 */
#include "common/values/arrays.h"
#include "host/sets/set_records.h"
#include "interfaces/HxRecordLib/records.h"

namespace hx::host {
namespace {

class ZPositions final : public Flagged<Described<Service<IHxZPositions>>> {
public:
    HRESULT get_ZType(hxZType* value) override { return type_.Get(*this, value); }
    HRESULT put_ZType(hxZType value) override { return type_.Put(*this, value); }
    HRESULT get_Range(VARIANT* value) override { return range_.Get(*this, value); }
    HRESULT put_Range(VARIANT value) override { return range_.Put(*this, value); }
    HRESULT get_PlaneCount(LONG* value) override { return planeCount_.Get(*this, value); }
    HRESULT put_PlaneCount(LONG value) override { return planeCount_.Put(*this, value); }

private:
    Stored<hxZType, kIdZType> type_ = hxztNone;
    // Reading gives a record even where two reals were put, since the conversion happens on the
    // way in.
    Stored<StoredRange, kIdRange> range_;
    Stored<LONG, kIdPlaneCount> planeCount_;
};

class TimePhase final : public Described<Service<IHxTimePhase>> {
public:
    explicit TimePhase(std::u16string_view name) { SetName(name); }

    HRESULT get_NumberToAcquire(LONG* value) override { return toAcquire_.Get(*this, value); }
    HRESULT put_NumberToAcquire(LONG value) override { return toAcquire_.Put(*this, value); }
    HRESULT get_NumberAcquired(LONG* value) override { return acquired_.Get(*this, value); }
    HRESULT put_NumberAcquired(LONG value) override { return acquired_.Put(*this, value); }
    HRESULT get_IntervalMs(double* value) override { return intervalMs_.Get(*this, value); }
    HRESULT put_IntervalMs(double value) override { return intervalMs_.Put(*this, value); }
    HRESULT get_ChannelIndex(LONG* value) override { return channel_.Get(*this, value); }
    HRESULT put_ChannelIndex(LONG value) override { return channel_.Put(*this, value); }

private:
    Stored<LONG, kIdNumberToAcquire> toAcquire_;
    Stored<LONG, kIdNumberAcquired> acquired_;
    Stored<double, kIdIntervalMs> intervalMs_;
    Stored<LONG, kIdChannelIndex> channel_;
};

class TimePhases final : public Flagged<Described<Service<IHxTimePhases>>> {
public:
    HRESULT get_Item(LONG index, IHxTimePhase** phase) override
    {
        return phases_.GetItem(*this, kIdItem, index, phase);
    }

    HRESULT get_Count(LONG* value) override { return phases_.GetCount(*this, kIdCount, value); }

    HRESULT Add(BSTR name, IHxTimePhase** phase) override
    {
        // The list and the caller share the new phase, so what the caller puts on it later shows
        // in the list. Names are not compared: adding "A" twice to an empty list gives two phases,
        // at 0 and 1.
        return Guarded(kIdAdd, [&] { phases_.Add(Make<TimePhase>(View(name))).CopyTo(phase); });
    }

private:
    RecordItems<TimePhase> phases_;
};

} // namespace

Variant RangeRecord(const VARIANT& value)
{
    std::vector<double> ends;
    // A value that cannot be converted gets the same error as one with the wrong number of reals.
    // Exceptions other than Error, such as std::bad_alloc, pass through unchanged.
    try {
        ends = HXU::ToVector<double>(value);
    } catch (const Error&) {
        Throw(E_INVALIDARG, "A range is a DOUBLERANGE or two reals.");
    }
    Require(ends.size() == 2, E_INVALIDARG, "A range is a DOUBLERANGE or two reals.");
    // The ends stay in the order given: 7.5 and 2.5 become DOUBLERANGE{7.5, 2.5}.
    return HXU::MakeRecord(DOUBLERANGE{ends[0], ends[1]});
}

ComPtr<IHxZPositions> MakeZPositions()
{
    return Make<ZPositions>();
}

ComPtr<IHxTimePhases> MakeTimePhases()
{
    return Make<TimePhases>();
}

} // namespace hx::host
