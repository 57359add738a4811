#include "imagesets/HxImageSetFileOSLib/plugin/os_set_file.h"

#include "common/host_access/application.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/object_link.h"
#include "interfaces/host/set_location.h"
#include "platform/automation/safe_array.h"
#include "platform/base/scope.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

namespace hx::slides {
namespace {

// Help contexts of the reported errors.
constexpr DISPID kPluginHelp = 34971;
constexpr DISPID kDocumentHelp = 34968;
constexpr DISPID kDocumentBuildHelp = 34949;

/// The bare message with which saving is refused, as every plug-in that cannot save refuses it.
constexpr HRESULT kSavingRefused = 52011;

/// The set's item value that leads to the plug-in that opened it.
constexpr LONG kOpeningPlugin = 32209;

constexpr LONG kOneImage = 1;

constexpr LONG kWholeImage = -3;
/// Marks an image whose slide is read by level.
constexpr LONG kHasLevels = 0x8000000;

} // namespace

CHxImageSetFileOS::CHxImageSetFileOS() : Implements(CLSID_HxImageSetFileOS) {}

HRESULT CHxImageSetFileOS::DescribeSlide(std::u16string_view path)
{
    fileName_ = std::u16string(path);
    const std::string narrow = ToUtf8(path);
    // The storages of the slide held before keep theirs, even of the same file.
    std::shared_ptr<OpenedSlide> opened = OpenedSlide::Open(narrow);
    if (!opened)
        return imagesets::kNoSetFileName;
    slide_ = std::move(opened);
    frameCount_ = 1;
    return S_OK;
}

api::Engine CHxImageSetFileOS::Engine() const
{
    Require(parent_, E_POINTER, "The plug-in has no parent.");
    if (const auto engine = TryQuery<IHxEngine>(parent_.Get()))
        return api::Engine(engine.Get());
    return HXU::GetHostEngine(parent_.Get());
}

HRESULT CHxImageSetFileOS::putref_Parent(IDispatch* parent)
{
    parent_ = parent;
    progress_.SetProgressObjectToObject(parent);
    return parent ? S_OK : E_POINTER;
}

HRESULT CHxImageSetFileOS::CanOpen(BSTR fileName, VARIANT_BOOL* result)
{
    return Guarded(kPluginHelp,
                   [&] { Out(result) = ToVariantBool(DescribeSlide(View(fileName)) == S_OK); });
}

HRESULT CHxImageSetFileOS::GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                                           VARIANT_BOOL* hasDocuments)
{
    return ToHResult([&] {
        Out(hasDocuments) = VARIANT_FALSE;
        if (DescribeSlide(View(fileName)) != S_OK)
            return;
        slide_->Close();
        const LONG kind = kOneImage, index = 0;
        VariantClear(&Out(kinds));
        VariantClear(&Out(indices));
        *kinds = Variant(SafeArray::From(std::span(&kind, 1))).Detach();
        *indices = Variant(SafeArray::From(std::span(&index, 1))).Detach();
        *hasDocuments = VARIANT_TRUE;
    });
}

HRESULT CHxImageSetFileOS::Open(BSTR fileName, IHxImageSets** imageSets)
{
    return Guarded(kPluginHelp, [&] {
        Out(imageSets);
        Check(HXU::CodeOfMessage(DescribeSlide(View(fileName)), HXU::Facility::Files));
        api::ImageSets sets(*imageSets);
        const bool made = !sets;
        if (made) {
            sets = Engine()
                       .CreateObject(u"HxImageSetLib.HxImageSets", Variant(parent_.Get()), u"Sets")
                       .As<api::ImageSets>();
        }
        NewSet(sets);
        if (made)
            *imageSets = sets.Detach();
    });
}

api::ImageSet CHxImageSetFileOS::NewSet(const api::ImageSets& sets) const
{
    const SlideSetRecord& record = slide_->Set();
    const api::ImageSet set = sets.Add(FromUtf8(record.title));
    IDispatch* self = static_cast<IHxImageSetFileOS*>(const_cast<CHxImageSetFileOS*>(this));
    set.As<api::HasObject>().StoreValue(kOpeningPlugin, u"", u"", Variant::Missing(),
                                        Variant(self));
    set.SetFileName(fileName_);
    const auto extents = api::ImageSetExtents::Create(CLSID_HxImageSetExtents);
    extents.SetLength(hxsdChannel, 1);
    const auto origin = api::ImageSetLocations::Create(CLSID_HxImageSetLocations);
    set.DeclareSource(Variant(fileName_), extents, origin);
    const LONGLONG bytes = LONGLONG{3} * (record.boundsRight - record.boundsLeft + 1) *
                           (record.boundsBottom - record.boundsTop + 1);
    set.SetSize(record.frameCount, bytes);
    return set;
}

HRESULT CHxImageSetFileOS::Save(VARIANT, BSTR, VARIANT, LONG)
{
    return ReportHResult(kSavingRefused, kPluginHelp);
}

api::ImageSet CHxImageSetFileOS::SetOf(const VARIANT& argument) const
{
    const VARIANT value = Dereferenced(argument);
    Require(value.vt != VT_EMPTY && value.vt != VT_NULL, E_INVALIDARG);
    IUnknown* object = value.vt == VT_DISPATCH  ? value.pdispVal
                       : value.vt == VT_UNKNOWN ? value.punkVal
                                                : nullptr;
    Require(object, E_INVALIDARG);
    if (const auto sets = TryQuery<IHxImageSets>(object)) {
        const api::ImageSets collection(sets.Get());
        Require(collection.Count() > 0, E_INVALIDARG);
        return collection.Item(Variant(0));
    }
    const auto set = TryQuery<IHxImageSet>(object);
    Require(set, E_INVALIDARG);
    return api::ImageSet(set.Get());
}

HRESULT CHxImageSetFileOS::LoadImageSet(VARIANT imageSet, LONG flags)
{
    return Guarded(kPluginHelp, [&] {
        const api::ImageSet set = SetOf(imageSet);
        const std::u16string path = set.FileName();
        Require(!path.empty(), E_FAIL, "The image set has no file.");
        Require(slide_ && EqualsNoCase(path, fileName_), imagesets::kForeignImageSet);
        if (loadCounter_ == frameCount_)
            return;
        progress_.BeginProgress();
        const ScopeExit end([&] { progress_.EndProgress(); });
        // A slide is never loaded whole: its images read regions, whatever the flags ask.
        const std::vector<api::Image> images =
            BuildSetImages(set, flags | hxicfFromFile | hxicfNotListed | hxicfHidden);
        if (!(flags & hxicfHidden)) {
            for (const api::Image& image : images)
                image.SetVisible(true);
        }
        loadCounter_ = frameCount_;
    });
}

HRESULT CHxImageSetFileOS::OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image)
{
    return Guarded(kDocumentHelp, [&]() -> HRESULT {
        Out(image) = nullptr;
        const LONG document = Variant(index).As<LONG>();
        if (!slide_)
            Check(HXU::CodeOfMessage(DescribeSlide(View(fileName)), HXU::Facility::Files));
        Require(document == 0, E_INVALIDARG);
        std::vector<api::Image> images;
        const HRESULT built = ToHResult(
            [&] { images = BuildSetImages(nullptr, flags | hxicfFromFile | hxicfHidden); });
        if (FAILED(built))
            return ReportHResult(built, kDocumentBuildHelp);
        api::Image& made = images.front();
        if (!(flags & hxicfHidden))
            made.SetVisible(true);
        made.As<api::ImageEx>().SetFlags(Variant(kWholeImage), kHasLevels, kHasLevels);
        *image = made.Detach();
        return S_OK;
    });
}

HRESULT CHxImageSetFileOS::OpenDocumentImageSets(BSTR, VARIANT, LONG, IHxImageSet**)
{
    return E_NOTIMPL;
}

/// The library's application, named by its one class.
std::string ApplicationScript()
{
    return R"(
HKCR {
    NoRemove AppID {
        ForceRemove %CLSID% = s 'HxImageSetFileOSLib'
        ForceRemove 'HxImageSetFileOSLib.dll' { val AppID = s '%CLSID%' }
    }
})";
}

HXU::ClassEntry SetFileClass()
{
    return {CLSID_HxImageSetFileOS, u"HxImageSetFileOSLib.HxImageSetFileOS",
            Allocate<CHxImageSetFileOS>, ApplicationScript};
}

} // namespace hx::slides
