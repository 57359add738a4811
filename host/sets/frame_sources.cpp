/*
 * Hands the planes of an image set to COM callers, as an object for one plane and a list object
 * that makes such objects on request. Both keep what they were built from and offer getters only,
 * so a caller cannot change the set through them.
 */
#include "host/sets/frame_sources.h"

#include "host/objects/service.h"
#include "host/sets/locations.h"
#include "interfaces/host/errors.h"

namespace hx::host {
namespace {

class FrameSource final : public Service<IHxFrameSource> {
public:
    explicit FrameSource(SetPlane plane) : plane_(std::move(plane)) {}

    HRESULT get_Image(IHxImage** value) override
    {
        return Guarded(kIdImage, [&] { plane_.image.CopyTo(value); });
    }

    HRESULT get_Frame(LONG* value) override
    {
        return Guarded(kIdFrame, [&] { Out(value) = plane_.frame; });
    }

    HRESULT get_Location(IHxImageSetLocations** value) override
    {
        return Guarded(kIdLocation, [&] { MakeLocation(plane_.location).CopyTo(value); });
    }

    HRESULT get_FilePath(BSTR* value) override
    {
        // A plane need not have a file, so this is tested before it is dereferenced.
        return Guarded(kIdFilePath,
                       [&] { Out(value) = AllocBstr(plane_.file ? *plane_.file : u""); });
    }

    HRESULT get_FileFrame(LONG* value) override
    {
        return Guarded(kIdFileFrame, [&] { Out(value) = plane_.fileFrame; });
    }

private:
    SetPlane plane_;
};

class FrameSources final : public Service<IHxFrameSources> {
public:
    explicit FrameSources(SetPlanes planes) : planes_(std::move(planes)) {}

    HRESULT get_Item(LONG position, IHxFrameSource** source) override
    {
        return Guarded(kIdItem, [&] {
            // Positions start at 0: with three planes, 2 is the last and 3 fails with
            // hxheIndexOutOfRange.
            Require(position >= 0 && std::size_t(position) < planes_.Size(), hxheIndexOutOfRange);
            // Each request makes a new object, so asking twice for one position gives two objects
            // with equal content.
            MakeFrameSource(planes_.At(std::size_t(position))).CopyTo(source);
        });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = LONG(planes_.Size()); });
    }

private:
    SetPlanes planes_;
};

} // namespace

ComPtr<IHxFrameSource> MakeFrameSource(SetPlane plane)
{
    return Make<FrameSource>(std::move(plane));
}

ComPtr<IHxFrameSources> MakeFrameSources(SetPlanes planes)
{
    return Make<FrameSources>(std::move(planes));
}

} // namespace hx::host
