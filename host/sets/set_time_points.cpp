#include "host/sets/set_records.h"

#include <unordered_map>

namespace hx::host {
namespace {

/// What a time point keeps beyond its time. Most points are given nothing else.
struct TimePointDetails {
    std::u16string name;
    std::u16string description;
    std::u16string phase;
    LONG userFlags = 0;
};

class TimePoint;

// A series may hold millions of points, so the list keeps plain values, and the object of a point
// is made only while a caller holds it. While one is held, asking again gives that same object.
class TimePoints final : public Flagged<Service<IHxTimePoints>> {
public:
    HRESULT get_Item(LONG index, IHxTimePoint** point) override;
    HRESULT get_Count(LONG* value) override;
    HRESULT Add(DATE time, IHxTimePoint** point) override;

    DATE& TimeOf(LONG index) { return points_[std::size_t(index)].time; }
    /// Null where nothing but the time was given.
    const TimePointDetails* FindDetails(LONG index) const;
    TimePointDetails& DetailsOf(LONG index) { return details_[index]; }

    /// Called by the object of a point as it goes.
    void Forget(LONG index) { points_[std::size_t(index)].held = nullptr; }

private:
    ComPtr<IHxTimePoint> PointAt(LONG index);

    struct Point {
        DATE time;
        /// The object that callers hold, which forgets itself as it goes.
        TimePoint* held = nullptr;
    };

    std::vector<Point> points_;
    std::unordered_map<LONG, TimePointDetails> details_;
};

class TimePoint final : public Service<IHxTimePoint> {
public:
    TimePoint(TimePoints& list, LONG index) : list_(&list), index_(index) {}
    ~TimePoint() override { list_->Forget(index_); }

    HRESULT get_Time(DATE* value) override
    {
        return Guarded(kIdTime, [&] { Out(value) = list_->TimeOf(index_); });
    }

    HRESULT put_Time(DATE value) override
    {
        return Guarded(kIdTime, [&] { list_->TimeOf(index_) = value; });
    }

    HRESULT get_Name(BSTR* value) override
    {
        return GetText(kIdName, &TimePointDetails::name, value);
    }
    HRESULT put_Name(BSTR value) override
    {
        return PutText(kIdName, &TimePointDetails::name, value);
    }

    HRESULT get_Description(BSTR* value) override
    {
        return GetText(kIdDescription, &TimePointDetails::description, value);
    }

    HRESULT put_Description(BSTR value) override
    {
        return PutText(kIdDescription, &TimePointDetails::description, value);
    }

    HRESULT get_Phase(BSTR* value) override
    {
        return GetText(kIdPhase, &TimePointDetails::phase, value);
    }

    HRESULT put_Phase(BSTR value) override
    {
        return PutText(kIdPhase, &TimePointDetails::phase, value);
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] {
            const TimePointDetails* details = list_->FindDetails(index_);
            Out(value) = details ? details->userFlags : 0;
        });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        return Guarded(kIdUserFlags, [&] { list_->DetailsOf(index_).userFlags = value; });
    }

private:
    using Text = std::u16string TimePointDetails::*;

    HRESULT GetText(DISPID id, Text text, BSTR* value)
    {
        return Guarded(id, [&] {
            const TimePointDetails* details = list_->FindDetails(index_);
            Out(value) = AllocBstr(details ? details->*text : std::u16string());
        });
    }

    HRESULT PutText(DISPID id, Text text, BSTR value)
    {
        return Guarded(id, [&] { list_->DetailsOf(index_).*text = std::u16string(View(value)); });
    }

    ComPtr<TimePoints> list_;
    LONG index_;
};

HRESULT TimePoints::get_Item(LONG index, IHxTimePoint** point)
{
    return Guarded(kIdItem, [&] {
        Require(index >= 0 && index < std::ssize(points_), hxheIndexOutOfRange);
        PointAt(index).CopyTo(point);
    });
}

HRESULT TimePoints::get_Count(LONG* value)
{
    return Guarded(kIdCount, [&] { Out(value) = LONG(points_.size()); });
}

HRESULT TimePoints::Add(DATE time, IHxTimePoint** point)
{
    return Guarded(kIdAdd, [&] {
        points_.push_back({time});
        PointAt(LONG(points_.size() - 1)).CopyTo(point);
    });
}

const TimePointDetails* TimePoints::FindDetails(LONG index) const
{
    const auto found = details_.find(index);
    return found == details_.end() ? nullptr : &found->second;
}

ComPtr<IHxTimePoint> TimePoints::PointAt(LONG index)
{
    TimePoint*& held = points_[std::size_t(index)].held;
    if (held)
        return ComPtr<IHxTimePoint>(held);
    const ComPtr<TimePoint> point = Make<TimePoint>(*this, index);
    held = point.Get();
    return point;
}

} // namespace

ComPtr<IHxTimePoints> MakeTimePoints()
{
    return Make<TimePoints>();
}

} // namespace hx::host
