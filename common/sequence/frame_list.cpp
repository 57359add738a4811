#include "common/sequence/frame_list.h"

#include "common/host_access/application.h"
#include "common/host_access/extended_properties.h"
#include "common/values/arrays.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/frame.h"
#include "interfaces/host/host_members.h"
#include "interfaces/host/images.h"
#include "interfaces/host/set_location.h"
#include "interfaces/host/set_region.h"
#include "platform/base/numeric.h"

namespace HXU {

namespace api = hx::api;

namespace {

using Planes = std::vector<api::FrameSource>;

api::Image ListedImage(const VARIANT& nameOrIndex)
{
    const api::Engine engine = GetHostEngine();
    hx::Require(engine, E_POINTER);
    return engine.Images().Item(nameOrIndex);
}

Planes PlanesOf(const api::FrameSources& sources)
{
    Planes planes;
    for (LONG position = 0, count = sources.Count(); position < count; ++position)
        planes.push_back(sources.Item(position));
    return planes;
}

Planes PlanesOf(const api::ImageSet& set, DefaultFrames frames)
{
    if (frames == DefaultFrames::AllFrames)
        return PlanesOf(set.FrameSources());
    if (frames != DefaultFrames::CurrentFrame)
        return PlanesOf(set.FrameSources(set.ActiveRegion()));
    const api::FrameSource current = set.FrameSource(set.CurrentLocation());
    return current ? Planes{current} : Planes{};
}

/// The planes that an image set, or a part of one, stands for.
Planes PlanesOf(IUnknown* object, DefaultFrames frames)
{
    if (const auto plane = api::FrameSource::TryQuery(object))
        return {plane};
    if (const auto planes = api::FrameSources::TryQuery(object))
        return PlanesOf(planes);
    if (const auto set = api::ImageSet::TryQuery(object))
        return PlanesOf(set, frames);
    const auto region = api::SetRegion::TryQuery(object);
    hx::Require(region, hxheWrongInterface);
    return PlanesOf(region.ImageSet().FrameSources(region));
}

api::Unknown SetOfImage(const api::Image& image)
{
    const api::ObjMgrItem link = GetExtendedPropertyItem(image.Get(), hxhmImageSet);
    return link ? link.Target() : nullptr;
}

} // namespace

CHxFrameList::CHxFrameList(const VARIANT& items, Options options) : options_(options)
{
    AddItems(items);
    NumberFrames();
    if (entries_.size() > 1 && FrameCount() > 0)
        SpreadHolds();
}

bool CHxFrameList::IsSingleFrame() const
{
    return entries_.size() == 1 && entries_.front()->Frames().IsSingleFrame();
}

LONG CHxFrameList::SelectFrame(LONG frame)
{
    return std::exchange(current_, frame);
}

FrameEntry& CHxFrameList::CurrentEntry() const
{
    return *entries_[CurrentEntryIndex()];
}

LONG CHxFrameList::CurrentPosition() const
{
    const std::size_t index = CurrentEntryIndex();
    return index == 0 ? current_ : current_ - frameEnds_[index - 1];
}

std::size_t CHxFrameList::CurrentEntryIndex() const
{
    hx::Require(current_ >= 0 && current_ < FrameCount(), E_INVALIDARG);
    return std::ranges::upper_bound(frameEnds_, current_) - frameEnds_.begin();
}

void CHxFrameList::AddItems(const VARIANT& items)
{
    if (hx::IsMissing(items))
        return;
    const VARIANT item = hx::Dereferenced(items);
    if (item.vt & VT_ARRAY)
        AddArray(item);
    else if (IsObjectVariant(item))
        AddObject(hx::ObjectOf(item));
    else
        AddImage(ListedImage(item.vt == VT_BSTR ? hx::Variant(item) : hx::As<LONG>(item)));
}

void CHxFrameList::AddArray(const VARIANT& items)
{
    switch (items.vt & VT_TYPEMASK) {
    case VT_VARIANT:
        for (const VARIANT& item : hx::Elements<VARIANT>(items.parray, VT_VARIANT))
            AddItems(item);
        break;
    case VT_BSTR:
        for (const BSTR name : hx::Elements<BSTR>(items.parray, VT_BSTR))
            AddImage(ListedImage(hx::Variant(hx::View(name))));
        break;
    case VT_DISPATCH:
        for (IDispatch* object : hx::Elements<IDispatch*>(items.parray, VT_DISPATCH))
            AddObject(object);
        break;
    case VT_UNKNOWN:
        for (IUnknown* object : hx::Elements<IUnknown*>(items.parray, VT_UNKNOWN))
            AddObject(object);
        break;
    default:
        for (const LONG index : ArrayArgument<LONG>(items))
            AddImage(ListedImage(hx::Variant(index)));
    }
}

void CHxFrameList::AddObject(IUnknown* object)
{
    if (!object)
        AddImage(nullptr);
    else if (const auto frames = api::Frames::TryQuery(object))
        AddImage(frames.Image(), hx::Variant(frames));
    else if (const auto frame = api::Frame::TryQuery(object))
        AddImage(frame.Image(), hx::Variant(frame));
    else if (const auto data = api::ImageData::TryQuery(object))
        AddEntry(std::make_unique<FrameEntry>(data));
    else if (const auto image = api::Image::TryQuery(object))
        AddImage(image);
    else
        AddPlanes(PlanesOf(object, options_.entries.defaultFrames));
}

void CHxFrameList::AddPlanes(const Planes& planes)
{
    FrameEntry::Options options = options_.entries;
    if (options.aoi)
        options.aoi = AoiScope::WholeSet;

    for (auto plane = planes.begin(); plane != planes.end();) {
        const api::Image image = plane->Image();
        std::vector<LONG> frames;
        for (; plane != planes.end() && plane->Image() == image; ++plane)
            frames.push_back(plane->Frame());

        if (!image) {
            AddImage(nullptr);
            continue;
        }
        auto entry = std::make_unique<FrameEntry>(image, MakeArray(frames), options);
        entry->KeepSet(SetOfImage(image));
        AddEntry(std::move(entry));
    }
}

void CHxFrameList::AddImage(const api::Image& image, const VARIANT& frames)
{
    if (image)
        AddEntry(std::make_unique<FrameEntry>(image, frames, options_.entries));
    else if (options_.acceptItemsWithoutImage)
        AddEntry(std::make_unique<FrameEntry>());
}

void CHxFrameList::AddEntry(std::unique_ptr<FrameEntry> entry)
{
    const auto absorbs = [&](const auto& earlier) { return earlier->Absorb(*entry); };
    if (options_.mergeSameImage && std::ranges::any_of(entries_, absorbs))
        return;
    if (options_.lockImages)
        entry->Lock();
    entries_.push_back(std::move(entry));
}

void CHxFrameList::NumberFrames()
{
    for (const auto& entry : entries_)
        frameEnds_.push_back(hx::CheckedSum<LONG>(FrameCount(), entry->Count()));
}

/// Makes the priorities fall over the whole list, and not anew within each image.
void CHxFrameList::SpreadHolds()
{
    const double step = CHxFrameRange::kSequenceSpread / FrameCount();
    double priority = CHxFrameRange::kSequencePriority;
    for (const auto& entry : entries_) {
        const double spread = entry->Count() * step;
        entry->HoldFrames(priority, spread);
        priority += spread + step;
    }
}

} // namespace HXU
