#include "host/objects/made_on_use.h"
#include "host/sets/set_records.h"

#include <algorithm>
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

/// The objects of the points that callers hold, besides the one handed out last. Few are held at
/// once, and those are searched in turn; past them, the others are looked up by index.
class HeldPoints {
public:
    TimePoint* Find(LONG index) const;
    void Add(LONG index, TimePoint* point);
    void Remove(LONG index);

private:
    static constexpr std::size_t kSearchedInTurn = 8;

    std::vector<std::pair<LONG, TimePoint*>> few_;
    /// Most lists never hold more than a few.
    MadeOnUse<std::unordered_map<LONG, TimePoint*>> many_;
};

TimePoint* HeldPoints::Find(LONG index) const
{
    for (const auto& [held, point] : few_) {
        if (held == index)
            return point;
    }
    const std::unordered_map<LONG, TimePoint*>* many = many_.Peek();
    if (!many)
        return nullptr;
    const auto found = many->find(index);
    return found == many->end() ? nullptr : found->second;
}

void HeldPoints::Add(LONG index, TimePoint* point)
{
    if (few_.size() < kSearchedInTurn)
        few_.emplace_back(index, point);
    else
        many_->emplace(index, point);
}

void HeldPoints::Remove(LONG index)
{
    const auto found = std::ranges::find(few_, index, &std::pair<LONG, TimePoint*>::first);
    if (found == few_.end()) {
        if (std::unordered_map<LONG, TimePoint*>* many = many_.Peek())
            many->erase(index);
        return;
    }
    *found = few_.back();
    few_.pop_back();
}

// A series may hold millions of points, so the list keeps plain values, and the object of a point
// is made only while a caller holds it. While one is held, asking again gives that same object.
class TimePoints final : public Flagged<Service<IHxTimePoints>> {
public:
    HRESULT get_Item(LONG index, IHxTimePoint** point) override;
    HRESULT get_Count(LONG* value) override;
    HRESULT Add(DATE time, IHxTimePoint** point) override;

    DATE& TimeOf(LONG index) { return times_[std::size_t(index)]; }
    /// Null where nothing but the time was given.
    const TimePointDetails* FindDetails(LONG index) const;
    TimePointDetails& DetailsOf(LONG index) { return (*details_)[index]; }

    /// Called by the object of a point as it goes.
    void Forget(const TimePoint& point, LONG index)
    {
        if (lent_ == &point)
            lent_ = nullptr;
        else if (HeldPoints* held = held_.Peek())
            held->Remove(index);
    }
    /// Takes the object of a point that no caller holds any more, to be the next one asked for;
    /// says whether it did.
    bool Keep(TimePoint& point);

    ~TimePoints() override;

private:
    ComPtr<IHxTimePoint> PointAt(LONG index);
    [[gnu::noinline]] ComPtr<IHxTimePoint> FindOrMakePoint(LONG index);

    std::vector<DATE> times_;
    /// The object handed out last, while a caller holds it. Points are mostly asked for one after
    /// the other and let go of before the next, so this is most often the only one held, and it
    /// goes among the others only when another is handed out while it is held.
    TimePoint* lent_ = nullptr;
    /// Each forgets itself as it goes. Made when a second point is held at once, since every set
    /// has a list and most never hold two.
    MadeOnUse<HeldPoints> held_;
    /// An object that no caller holds, kept with the one reference that it owns: points are
    /// mostly asked for one after the other and let go of at once, and one object serves them all.
    TimePoint* spare_ = nullptr;
    /// Made when a point is first given more than its time.
    MadeOnUse<std::unordered_map<LONG, TimePointDetails>> details_;
};

class TimePoint final : public Service<IHxTimePoint> {
public:
    TimePoint(TimePoints& list, LONG index) : list_(&list), index_(index) {}
    ~TimePoint() override
    {
        if (list_)
            list_->Forget(*this, index_);
    }

    LONG Index() const { return index_; }

    /// Makes a kept object the point of `index` of the list.
    void Aim(TimePoints& list, LONG index)
    {
        list_ = &list;
        index_ = index;
    }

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

    /// The list keeps one object for the next point; it lets go of the list meanwhile, so as not to
    /// keep it, and is destroyed with it.
    bool KeepForReuse() noexcept override
    {
        if (!list_)
            return false;
        const ComPtr<TimePoints> list = std::move(list_);
        list->Forget(*this, index_);
        return list->Keep(*this);
    }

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
        Require(index >= 0 && index < std::ssize(times_), hxheIndexOutOfRange);
        PointAt(index).CopyTo(point);
    });
}

HRESULT TimePoints::get_Count(LONG* value)
{
    return Guarded(kIdCount, [&] { Out(value) = LONG(times_.size()); });
}

HRESULT TimePoints::Add(DATE time, IHxTimePoint** point)
{
    return Guarded(kIdAdd, [&] {
        times_.push_back(time);
        PointAt(LONG(times_.size() - 1)).CopyTo(point);
    });
}

TimePoints::~TimePoints()
{
    if (spare_)
        static_cast<IHxTimePoint*>(spare_)->Release();
}

bool TimePoints::Keep(TimePoint& point)
{
    if (spare_)
        return false;
    spare_ = &point;
    return true;
}

const TimePointDetails* TimePoints::FindDetails(LONG index) const
{
    const std::unordered_map<LONG, TimePointDetails>* details = details_.Peek();
    if (!details)
        return nullptr;
    const auto found = details->find(index);
    return found == details->end() ? nullptr : &found->second;
}

ComPtr<IHxTimePoint> TimePoints::PointAt(LONG index)
{
    // Points read one after the other: the last one was let go of, and no other is held.
    if (!lent_ && spare_ && !held_.Peek()) {
        auto point = ComPtr<TimePoint>::Attach(std::exchange(spare_, nullptr));
        point->Aim(*this, index);
        lent_ = point.Get();
        return point;
    }
    return FindOrMakePoint(index);
}

ComPtr<IHxTimePoint> TimePoints::FindOrMakePoint(LONG index)
{
    if (lent_ && lent_->Index() == index)
        return ComPtr<IHxTimePoint>(lent_);
    if (const HeldPoints* held = held_.Peek()) {
        if (TimePoint* const point = held->Find(index))
            return ComPtr<IHxTimePoint>(point);
    }
    ComPtr<TimePoint> point;
    if (spare_) {
        point = ComPtr<TimePoint>::Attach(std::exchange(spare_, nullptr));
        point->Aim(*this, index);
    } else {
        point = Make<TimePoint>(*this, index);
    }
    if (lent_)
        held_->Add(lent_->Index(), lent_);
    lent_ = point.Get();
    return point;
}

} // namespace

ComPtr<IHxTimePoints> MakeTimePoints()
{
    return Make<TimePoints>();
}

} // namespace hx::host
