/*
 * Makes images, gives each its place in the object tree and keeps the list that clients index,
 * count and enumerate. Add and AddOverStorage both build a frame store and hand it to AddImage,
 * which attaches the image and lists it unless its flags say otherwise. Unlist leaves a null in
 * the list, so the readers go through Listed(), which closes the gaps first. An image's listedAt_
 * and its slot in listed_ have to change together.
 */
#include "host/images/image_list.h"

#include "host/images/arguments.h"
#include "host/images/image.h"
#include "host/images/image_classes.h"
#include "host/objects/host_object.h"
#include "host/objects/service.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_storage.h"
#include "platform/automation/enum_variant.h"
#include "platform/base/flags.h"
#include "platform/text/strings.h"
#include "platform/typelib/wrapper_support.h"

namespace hx::host {

ImageList::ImageList() : Implements(CLSID_HxImages) {}

ComPtr<HostImage> ImageList::AddImage(std::u16string_view name, FrameStore frames, LONG flags)
{
    ComPtr<HostImage> image = MakeImage(*this, std::move(frames), flags);
    // The list's own item is found at once, unless an outer object speaks for the list.
    AttachToTree(image->ControllingUnknown(), CLSID_HxImage,
                 IsAggregated() ? ControllingUnknown() : HostItemPointer(), image->KeepName(name));
    // With hxicfNotListed the image still has its parent, but lookup, count and enumeration pass
    // it over until List is called for it.
    if (!HasAny(flags, hxicfNotListed))
        Append(*image);
    return image;
}

void ImageList::List(HostImage& image)
{
    // An image remembers one place only: were it listed twice, Unlist would clear the later slot
    // and leave the earlier one dangling.
    if (image.listedAt_ == HostImage::kUnlisted)
        Append(image);
}

void ImageList::Append(HostImage& image)
{
    // Taken before the push, so the size is the index the pointer will get. Gaps count: after [a,
    // null, c] the next image gets place 3, which Listed() later lowers to 2.
    image.listedAt_ = std::uint32_t(listed_.size());
    listed_.push_back(&image);
}

void ImageList::Unlist(HostImage& image)
{
    if (image.listedAt_ == HostImage::kUnlisted)
        return;
    // Erasing here would shift the images behind this one and make their places wrong.
    listed_[image.listedAt_] = nullptr;
    image.listedAt_ = HostImage::kUnlisted;
    ++gaps_;
}

const std::vector<HostImage*>& ImageList::Listed()
{
    if (gaps_ > 0) {
        std::erase(listed_, nullptr);
        // From [a, null, c], c moves from place 2 to 1 and has to be told, or its own Unlist would
        // write past the end.
        for (std::size_t i = 0; i < listed_.size(); ++i)
            listed_[i]->listedAt_ = std::uint32_t(i);
        gaps_ = 0;
    }
    return listed_;
}

HRESULT ImageList::get_Item(VARIANT key, IHxImage** image)
{
    return Guarded(kIdItem, [&] { Find(key).CopyTo(image); });
}

HRESULT ImageList::get_Count(LONG* count)
{
    return Guarded(kIdCount, [&] { Out(count) = LONG(Listed().size()); });
}

HRESULT ImageList::get__NewEnum(IUnknown** images)
{
    return Guarded(kIdNewEnum, [&] {
        // The enumerator gets a vector of its own, so images that are listed or leave later do not
        // disturb a walk under way.
        std::vector<Variant> snapshot;
        for (IHxImage* image : Listed())
            snapshot.emplace_back(image);
        MakeEnumerator(std::move(snapshot)).CopyTo(images);
    });
}

HRESULT ImageList::Add(BSTR name, LONG width, LONG height, LONG frames, VARIANT type, LONG flags,
                       IHxImage** image)
{
    return Guarded(kIdAdd, [&] {
        // This flag alone is enough for frames on demand, even if hxicfFramesOnDemand is not
        // given.
        const bool neverWhole = HasAny(flags, hxicfNeverLoadWhole);
        const auto residence = HasAny(flags, hxicfFramesOnDemand) || neverWhole
                                   ? FrameStore::Residence::OnDemand
                                   : FrameStore::Residence::InMemory;
        const ComPtr<HostImage> added = AddImage(
            View(name), FrameStore(width, height, frames, FormatFrom(type), residence), flags);
        // Until a storage is attached, its areas are black: a frame is never held whole.
        if (neverWhole) {
            FrameStore& store = added->Model().Frames();
            store.SetAreaReader([format = store.Format()](int, const PixelRect& area,
                                                          HXU::tCHxPoint<double> ratio) {
                return BlackArea(area, ratio, format);
            });
        }
        added.CopyTo(image);
    });
}

HRESULT ImageList::AddOverStorage(BSTR name, LONG width, LONG height, LONG frames, VARIANT type,
                                  LONG flags, IUnknown* storage, IHxImage** image)
{
    return Guarded(kNoMember, [&] {
        const auto source = api::ImageStorage::Query(storage);
        // Makes the image's flags agree with the residence chosen below, whatever the caller
        // passed.
        flags |= hxicfFramesOnDemand;
        const ComPtr<HostImage> added = AddImage(
            View(name),
            FrameStore(width, height, frames, FormatFrom(type), FrameStore::Residence::OnDemand),
            flags);
        // The image already has its place in the tree, so a failed attachment closes it before the
        // error goes on; `image` is written only on success.
        try {
            api::detail::CheckCall(added->ControllingUnknown(), added->AttachStorage(source.Get()));
        } catch (...) {
            api::Image(added.Get()).Close();
            throw;
        }
        added.CopyTo(image);
    });
}

ComPtr<HostImage> ImageList::Find(const VARIANT& key)
{
    const std::vector<HostImage*>& listed = Listed();
    // Only a string is a name, so the text "2" is looked up as one. Indexes start at 0: with three
    // images, 3 and -1 both throw.
    if (Dereferenced(key).vt != VT_BSTR) {
        const LONG index = As<LONG>(key);
        Require(index >= 0 && index < std::ssize(listed), hxheIndexOutOfRange);
        return listed[index];
    }
    const auto name = As<std::u16string>(key);
    // Case is ignored, and the first match in listing order wins.
    for (HostImage* image : listed) {
        if (EqualsNoCase(api::Image(image).Name(), name))
            return image;
    }
    Throw(E_INVALIDARG, "No image has this name.");
}

ComPtr<IHxImages> MakeImageList()
{
    return Make<ImageList>();
}

} // namespace hx::host
