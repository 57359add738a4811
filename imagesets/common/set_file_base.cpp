#include "imagesets/common/set_file_base.h"

#include "common/host_access/application.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/image_set.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"

namespace hx::imagesets {
namespace {

constexpr std::u16string_view kCollectionClass = u"HxImageSetLib.HxImageSets";
constexpr std::u16string_view kCollectionName = u"ImageSets";

/// The object of a value, which may have to be converted to one first.
ComPtr<IUnknown> ObjectOfValue(const VARIANT& value)
{
    if (IUnknown* object = ObjectOf(value))
        return ComPtr<IUnknown>(object);
    for (const VARTYPE type : {VARTYPE(VT_DISPATCH), VARTYPE(VT_UNKNOWN)}) {
        Variant converted;
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, type)))
            return ComPtr<IUnknown>(ObjectOf(converted));
    }
    return nullptr;
}

std::filesystem::path PathOf(BSTR name)
{
    return ToPath(View(name));
}

} // namespace

api::ImageSet FindImageSet(const VARIANT& value)
{
    Require(!IsMissing(value), E_INVALIDARG, "No image set is given.");
    const ComPtr<IUnknown> object = ObjectOfValue(value);
    // A host that cannot answer is treated as one whose object lacks the interface.
    api::ImageSets sets;
    ToHResult([&] { sets = api::ImageSets::TryQuery(object.Get()); });
    if (sets) {
        Require(sets.Count() > 0, E_INVALIDARG, "The collection holds no image set.");
        return sets.Item(Variant(LONG{0}));
    }
    api::ImageSet set;
    ToHResult([&] { set = api::ImageSet::TryQuery(object.Get()); });
    Require(set, E_INVALIDARG, "The object is no image set.");
    return set;
}

SetCollection::SetCollection(api::ImageSets given, const IDispatch* parent,
                             const api::Engine& engine)
    : sets_(std::move(given)), parent_(parent), engine_(engine)
{
}

api::ImageSets SetCollection::Get()
{
    if (!sets_) {
        Require(parent_, E_POINTER, "The object has no parent.");
        Variant parent(ComPtr<IUnknown>(const_cast<IDispatch*>(parent_)));
        sets_ =
            engine_.CreateObject(kCollectionClass, parent, kCollectionName).As<api::ImageSets>();
        made_ = true;
    }
    return sets_;
}

CHxImageSetFileBase::CHxImageSetFileBase(REFCLSID clsid, DWORD helpContext)
    : Implements(IHxImageSetFile::kIid, clsid), helpContext_(helpContext)
{
}

CHxImageSetFileBase::~CHxImageSetFileBase() = default;

HRESULT CHxImageSetFileBase::Open(BSTR fileName, IHxImageSets** imageSets)
{
    return Report([&] {
        Require(imageSets, E_POINTER);
        SetCollection sets(api::ImageSets(*imageSets), parent_.Get(), engine_);
        openedName_ = View(fileName);
        OpenFile(PathOf(fileName), sets);
        if (sets.WasMade())
            sets.Get().CopyTo(imageSets);
    });
}

HRESULT CHxImageSetFileBase::Save(VARIANT, BSTR, VARIANT, LONG)
{
    return Report([] { Throw(kSetNotSupported); });
}

HRESULT CHxImageSetFileBase::LoadImageSet(VARIANT imageSet, LONG flags)
{
    return Report([&] {
        const api::ImageSet set = FindImageSet(imageSet);
        const std::u16string fileName = set.FileName();
        Require(EqualsNoCase(fileName, openedName_), kForeignImageSet);
        LoadSet(set, flags);
    });
}

HRESULT CHxImageSetFileBase::putref_Parent(IDispatch* parent)
{
    return Report([&] {
        parent_ = parent;
        engine_ = nullptr;
        progress_.SetProgressObject(nullptr);
        Require(parent, E_POINTER, "No parent is given.");
        engine_ = HXU::GetHostEngine(parent);
        progress_.SetProgressObject(engine_.Progress());
    });
}

HRESULT CHxImageSetFileBase::CanOpen(BSTR fileName, VARIANT_BOOL* result)
{
    return Report([&] { Out(result) = ToVariantBool(CanOpenFile(PathOf(fileName))); });
}

const api::Engine& CHxImageSetFileBase::Engine() const
{
    Require(engine_, E_POINTER, "The object has no parent.");
    return engine_;
}

} // namespace hx::imagesets
