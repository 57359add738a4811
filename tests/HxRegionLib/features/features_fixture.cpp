#include "tests/HxRegionLib/features/features_fixture.h"

#include "interfaces/HxRegionLib/features_events.h"
#include "platform/com/object.h"
#include "platform/typelib/dispatch_impl.h"

#include <fmt/format.h>

namespace hx::test {

api::Regions FeaturesTest::NewRegions(hxOptionFlags options) const
{
    const auto regions = Create<api::Regions>(u"HxRegions", image.Get());
    regions.SetOptionFlags(options);
    return regions;
}

api::Regions FeaturesTest::RowOfBoxes(int count, hxOptionFlags options) const
{
    const api::Regions regions = NewRegions(options);
    for (int i = 0; i < count; ++i)
        regions.SetBox(i, 10.0f * i, 0, 10.0f * i + 4, 4);
    return regions;
}

api::BitMask FeaturesTest::MaskOf(std::string_view picture) const
{
    Longs counts{0};
    Longs segments;
    LONG x = 0;
    for (char previous = ' '; const char pixel : picture) {
        if (pixel == '#' && previous == '#') {
            segments.back() = x;
        } else if (pixel == '#') {
            segments.insert(segments.end(), {x, x});
            ++counts.back();
        } else if (pixel == ' ') {
            counts.push_back(0);
        }
        x = pixel == ' ' ? 0 : x + 1;
        previous = pixel;
    }
    const auto mask = Create<api::BitMask>(u"HxBitMask");
    mask.SetFromSegments(MakeArray(counts), MakeArray(segments));
    return mask;
}

api::Regions FeaturesTest::RegionsOf(std::string_view picture, hxOptionFlags options) const
{
    const api::Regions regions = NewRegions(options);
    regions.SetFromMask(MaskOf(picture));
    return regions;
}

api::SpatialCalib FeaturesTest::Calibration(double scaleX, double scaleY) const
{
    const auto calibration = api::SpatialCalib::Create(u"HxCalLib.HxSpatialCalib");
    calibration.SetScaleX(scaleX);
    calibration.SetScaleY(scaleY);
    return calibration;
}

std::string PictureOf(const api::Features& features, LONG width, LONG height,
                      hxFeatureMaskFlags flags, const Variant& selector)
{
    const Variant mask =
        features.CreateFeatureMask(flags, selector, MakeArray({0, 0, width - 1, height - 1}));
    std::string picture;
    for (LONG count = 0; const double value : Samples(api::Image::Query(mask))) {
        if (count > 0 && count % width == 0)
            picture += ' ';
        picture += value == 0 ? '.' : value == 255 ? '#' : static_cast<char>('0' + value);
        ++count;
    }
    return picture;
}

Longs LongsOf(const Variant& value)
{
    return HXU::ToVector<LONG>(value);
}

Longs BoundsOf(const api::Features& features)
{
    Longs edges(4);
    features.GetBounds(edges[0], edges[1], edges[2], edges[3]);
    return edges;
}

Floats PointsOf(const api::Features& features, LONG index)
{
    Variant points;
    features.GetFeaturePoints(index, &points);
    return HXU::ToVector<float>(points);
}

void AppendPoints(const api::Features& features, const Floats& coordinates)
{
    features.SetFeaturePoints(features.Count(), MakeArray(coordinates));
}

template <class Events>
class EventLog::Sink final : public Implements<Events> {
public:
    Sink(EventLog& log, std::string prefix, bool logsChanges)
        : log_(log), prefix_(std::move(prefix)), logsChanges_(logsChanges)
    {
    }

    HRESULT ChangeMade(IHxFeatures*, hxRegionLibPropertyIDs id, hxFeaturesChangeMadeEnum flags,
                       LONG index) override
    {
        if (log_.onChange)
            log_.onChange();
        return logsChanges_ ? Log("Change", {id, flags, index}) : S_OK;
    }

    HRESULT FeatureRemoved(IHxFeatures*, LONG index) override { return Log("Removed", {index}); }
    HRESULT Restructured(IHxFeatures*, LONG count) override { return Log("Restructured", {count}); }
    HRESULT CoordinatesChanged(IHxFeatures*, LONG index) override { return Log("Moved", {index}); }

    HRESULT FeatureAdded(IHxFeatures*, LONG first, LONG count) override
    {
        return Log("Added", {first, count});
    }

    HRESULT PropertyChanged(IHxFeatures*, hxRegionLibPropertyIDs id, VARIANT_BOOL appearance,
                            LONG index) override
    {
        return Log(appearance ? "Appearance" : "Property", {id, index});
    }

private:
    HRESULT Log(std::string_view event, std::initializer_list<LONG> numbers)
    {
        log_.entries_.push_back(fmt::format("{}{} {}", prefix_, event, fmt::join(numbers, " ")));
        return S_OK;
    }

    EventLog& log_;
    std::string prefix_;
    bool logsChanges_;
};

EventLog::EventLog(const api::Features& features, bool everything)
{
    if (everything) {
        const auto script = Make<Sink<DispatchImpl<_DHxFeaturesEvents>>>(*this, "script ", true);
        connections_.emplace_back(features.Get(), _DHxFeaturesEvents::kIid, script.Get());
    }
    const auto direct = Make<Sink<_IHxFeaturesEvents>>(*this, "", everything);
    connections_.emplace_back(features.Get(), _IHxFeaturesEvents::kIid, direct.Get());
}

EventLog::~EventLog() = default;

} // namespace hx::test
