/*
 * Builds a host image set whose frames are the engine's source tiles. The set is made and named
 * through the host first; then the frame array, an extents object and a locations object are
 * gathered and handed over together. A missing set or extents object ends the work with E_POINTER,
 * while missing locations are passed on as null.
 */
#include "HxAlignLib/tiling/composition/tile_image_set.h"

#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/module/messages.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/set_location.h"
#include "platform/automation/safe_array.h"
#include "platform/com/activation.h"

namespace hx::tiling {
namespace {

/// A companion object of the set, made and run as the set's library expects; null when it cannot
/// be made.
template <class Wrapped>
Wrapped NewCompanion(REFCLSID clsid)
{
    void* made = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, &made)) || !made)
        return nullptr;
    // CoCreateInstance already counted this reference, so Attach takes it without adding another,
    // and it is released on every return.
    const auto object = ComPtr<IUnknown>::Attach(static_cast<IUnknown*>(made));
    if (FAILED(OleRun(object.Get())))
        return nullptr;
    return Wrapped::TryQuery(object);
}

Variant FramesOfSource(TileEngine& engine)
{
    const LONG count = engine.FrameCount();
    SafeArray frames(VT_DISPATCH, std::size_t(count));
    for (LONG i = 0; i < count; ++i) {
        // An absent frame is skipped without moving the others, so element i still stands for tile
        // i.
        const auto frame = api::Dispatch::TryQuery(engine.GetSourceFrameObject(i));
        if (frame)
            frames.Elements<IDispatch*>()[std::size_t(i)] = api::Dispatch(frame).Detach();
    }
    return Variant(std::move(frames));
}

} // namespace

api::ImageSet MakeImageSetFromTiles(TileEngine& engine)
{
    const api::Engine& host = engine.Context().HostEngine();
    const auto sets = host.CreateObject(u"HxImageSetLib.HxImageSets", Variant(host), u"ImageSets")
                          .TryAs<api::ImageSets>();
    Require(bool(sets), E_POINTER);
    const api::ImageSet set =
        sets.Add(align::ResultImageName(engine.GetParentImage(), align::kSuffixTiled));
    Require(bool(set), E_POINTER);
    const Variant frames = FramesOfSource(engine);
    const auto extents = NewCompanion<api::ImageSetExtents>(CLSID_HxImageSetExtents);
    Require(bool(extents), E_POINTER);
    // The same count as the frame array's, absent frames included.
    extents.SetLength(hxsdScanPosition, engine.FrameCount());
    const auto locations = NewCompanion<api::ImageSetLocations>(CLSID_HxImageSetLocations);
    set.DeclareSource(frames, extents, locations);
    return set;
}

} // namespace hx::tiling
