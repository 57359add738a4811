#pragma once

#include "common/objects/operator.h"
#include "host/images/host_image.h"
#include "interfaces/host/images.h"

#include <unordered_map>

namespace hx::host {

/// The parent of every image in the tree, and the list of those that asked to be listed.
class ImageList final : public Implements<HXU::CHxOperator<IHxImages>, IHxImagesEx> {
public:
    ImageList();

    /// Makes an image and gives it its place. `flags` are hxImageCreationFlags.
    ComPtr<HostImage> AddImage(std::u16string_view name, FrameStore frames, LONG flags);

    /// Lists an image that this list made, if it is not listed yet.
    void List(HostImage& image);

    /// An image leaves the list before it is destroyed, as the list holds no reference.
    void Unlist(HostImage& image);

    HRESULT get_Item(VARIANT key, IHxImage** image) override;
    HRESULT get_Count(LONG* count) override;
    HRESULT get__NewEnum(IUnknown** images) override;
    HRESULT Add(BSTR name, LONG width, LONG height, LONG frames, VARIANT type, LONG flags,
                IHxImage** image) override;

    // IHxImagesEx
    HRESULT AddOverStorage(BSTR name, LONG width, LONG height, LONG frames, VARIANT type,
                           LONG flags, IUnknown* storage, IHxImage** image) override;

private:
    ComPtr<HostImage> Find(const VARIANT& key);
    void Append(HostImage& image);
    /// In the order listed, without the gaps of the images that left.
    const std::vector<HostImage*>& Listed();

    /// With a null where an image left, closed up when the list is next read, so that images
    /// leave in any order at no cost that grows with the list. Each listed image knows its place.
    std::vector<HostImage*> listed_;
    std::size_t gaps_ = 0;
};

} // namespace hx::host
