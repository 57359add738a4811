#include "common/values/arrays.h"
#include "host/sets/set_records.h"
#include "interfaces/HxRecordLib/records.h"

namespace hx::host {
namespace {

class ZPositions final : public Service<IHxZPositions> {
public:
    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_ZType(hxZType* value) override
    {
        return Guarded(kIdZType, [&] { Out(value) = type_; });
    }

    HRESULT put_ZType(hxZType value) override
    {
        type_ = value;
        return S_OK;
    }

    HRESULT get_Range(VARIANT* value) override
    {
        return Guarded(kIdRange, [&] { Out(value) = Variant(range_); });
    }

    HRESULT put_Range(VARIANT value) override
    {
        return Guarded(kIdRange, [&] { range_ = RangeRecord(value); });
    }

    HRESULT get_PlaneCount(LONG* value) override
    {
        return Guarded(kIdPlaneCount, [&] { Out(value) = planeCount_; });
    }

    HRESULT put_PlaneCount(LONG value) override
    {
        planeCount_ = value;
        return S_OK;
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

private:
    std::u16string name_;
    std::u16string description_;
    hxZType type_ = hxztNone;
    Variant range_;
    LONG planeCount_ = 0;
    LONG userFlags_ = 0;
};

class TimePoint final : public Service<IHxTimePoint> {
public:
    explicit TimePoint(DATE time) : time_(time) {}

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_Time(DATE* value) override
    {
        return Guarded(kIdTime, [&] { Out(value) = time_; });
    }

    HRESULT put_Time(DATE value) override
    {
        time_ = value;
        return S_OK;
    }

    HRESULT get_Phase(BSTR* value) override
    {
        return Guarded(kIdPhase, [&] { Out(value) = AllocBstr(phase_); });
    }

    HRESULT put_Phase(BSTR value) override
    {
        return Guarded(kIdPhase, [&] { phase_ = View(value); });
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

private:
    std::u16string name_;
    std::u16string description_;
    DATE time_;
    std::u16string phase_;
    LONG userFlags_ = 0;
};

class TimePoints final : public Service<IHxTimePoints> {
public:
    HRESULT get_Item(LONG index, IHxTimePoint** point) override
    {
        return Guarded(kIdItem, [&] { points_.At(index).CopyTo(point); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = points_.Count(); });
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

    HRESULT Add(DATE time, IHxTimePoint** point) override
    {
        return Guarded(kIdAdd, [&] { points_.Add(Make<TimePoint>(time)).CopyTo(point); });
    }

private:
    RecordItems<TimePoint> points_;
    LONG userFlags_ = 0;
};

class TimePhase final : public Service<IHxTimePhase> {
public:
    explicit TimePhase(std::u16string name) : name_(std::move(name)) {}

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_NumberToAcquire(LONG* value) override
    {
        return Guarded(kIdNumberToAcquire, [&] { Out(value) = toAcquire_; });
    }

    HRESULT put_NumberToAcquire(LONG value) override
    {
        toAcquire_ = value;
        return S_OK;
    }

    HRESULT get_NumberAcquired(LONG* value) override
    {
        return Guarded(kIdNumberAcquired, [&] { Out(value) = acquired_; });
    }

    HRESULT put_NumberAcquired(LONG value) override
    {
        acquired_ = value;
        return S_OK;
    }

    HRESULT get_IntervalMs(double* value) override
    {
        return Guarded(kIdIntervalMs, [&] { Out(value) = intervalMs_; });
    }

    HRESULT put_IntervalMs(double value) override
    {
        intervalMs_ = value;
        return S_OK;
    }

    HRESULT get_ChannelIndex(LONG* value) override
    {
        return Guarded(kIdChannelIndex, [&] { Out(value) = channel_; });
    }

    HRESULT put_ChannelIndex(LONG value) override
    {
        channel_ = value;
        return S_OK;
    }

private:
    std::u16string name_;
    std::u16string description_;
    LONG toAcquire_ = 0;
    LONG acquired_ = 0;
    double intervalMs_ = 0;
    LONG channel_ = 0;
};

class TimePhases final : public Service<IHxTimePhases> {
public:
    HRESULT get_Item(LONG index, IHxTimePhase** phase) override
    {
        return Guarded(kIdItem, [&] { phases_.At(index).CopyTo(phase); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = phases_.Count(); });
    }

    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

    HRESULT Add(BSTR name, IHxTimePhase** phase) override
    {
        return Guarded(kIdAdd, [&] {
            phases_.Add(Make<TimePhase>(std::u16string(View(name)))).CopyTo(phase);
        });
    }

private:
    RecordItems<TimePhase> phases_;
    std::u16string name_;
    std::u16string description_;
    LONG userFlags_ = 0;
};

} // namespace

Variant RangeRecord(const VARIANT& value)
{
    std::vector<double> ends;
    try {
        ends = HXU::ToVector<double>(value);
    } catch (const Error&) {
        Throw(E_INVALIDARG, "A range is a DOUBLERANGE or two reals.");
    }
    Require(ends.size() == 2, E_INVALIDARG, "A range is a DOUBLERANGE or two reals.");
    return HXU::MakeRecord(DOUBLERANGE{ends[0], ends[1]});
}

ComPtr<IHxZPositions> MakeZPositions()
{
    return Make<ZPositions>();
}

ComPtr<IHxTimePoints> MakeTimePoints()
{
    return Make<TimePoints>();
}

ComPtr<IHxTimePhases> MakeTimePhases()
{
    return Make<TimePhases>();
}

} // namespace hx::host
