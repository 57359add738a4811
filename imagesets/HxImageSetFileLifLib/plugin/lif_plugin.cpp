#include "interfaces/HxImageSetFileLifLib/lif.h"

#include "common/host_access/application.h"
#include "common/module/module.h"
#include "common/progress/progress_meter.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_channel_images.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_set_builder.h"
#include "imagesets/common/messages.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/typelib/dispatch_impl.h"

namespace hx::imagesets {
namespace {

constexpr DWORD kHelpContext = 34948;
constexpr std::uint32_t kTestValue = 0x70;
/// Flags that every image of a set is made with: read from a file, and hidden until it is whole.
constexpr LONG kImageFlags = hxicfFromFile | hxicfHidden;

std::filesystem::path PathOf(BSTR name)
{
    return ToPath(View(name));
}

bool IsLifFile(const std::filesystem::path& path)
{
    const File file = File::TryOpen(path);
    std::array<std::uint8_t, 8> header{};
    return file && file.ReadSomeAt(0, header) == header.size() &&
           Load<std::uint32_t>(header.data()) == kTestValue;
}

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

/// The sets that a load is given: those of a collection, or one.
std::vector<api::ImageSet> SetsToLoad(const VARIANT& value)
{
    Require(value.vt != VT_EMPTY && value.vt != VT_NULL, E_INVALIDARG, "No image set is given.");
    const ComPtr<IUnknown> object = ObjectOfValue(value);
    if (const auto sets = api::ImageSets::TryQuery(object.Get())) {
        const LONG count = sets.Count();
        Require(count > 0, E_INVALIDARG, "The collection holds no image set.");
        std::vector<api::ImageSet> list;
        for (LONG i = 0; i < count; ++i)
            list.push_back(sets.Item(Variant(i)));
        return list;
    }
    const auto set = api::ImageSet::TryQuery(object.Get());
    Require(set, E_INVALIDARG, "The object is no image set.");
    return {set};
}

class CHxImageSetFileLif final
    : public Implements<DispatchImpl<IHxImageSetFileLif>, HXU::CHxSupportErrorInfoImpl> {
public:
    CHxImageSetFileLif() : Implements(IHxImageSetFileLif::kIid, CLSID_HxImageSetFileLif) {}

    HRESULT Open(BSTR fileName, IHxImageSets** imageSets) override;
    HRESULT LoadImageSet(VARIANT imageSet, LONG flags) override;

    HRESULT Save(VARIANT, BSTR, VARIANT, LONG) override
    {
        return Report([] { Throw(kSetNotSupported); });
    }

    HRESULT putref_Parent(IDispatch* parent) override;

    HRESULT CanOpen(BSTR fileName, VARIANT_BOOL* result) override
    {
        return Report([&] { Out(result) = ToVariantBool(IsLifFile(PathOf(fileName))); });
    }

private:
    template <class Body>
    HRESULT Report(Body&& body) noexcept
    {
        return Guarded(kHelpContext, std::forward<Body>(body));
    }

    const api::Engine& Engine() const
    {
        Require(engine_, E_POINTER, "The object has no parent.");
        return engine_;
    }

    api::ImageSets MakeCollection() const;
    void BuildSets(const api::ImageSets& sets, const std::shared_ptr<LifFile>& file);
    LifSet& FindSet(const api::ImageSet& set);
    void LoadSet(const api::ImageSet& set, LifSet& lif, LONG flags);
    void ReadFrames(const std::vector<api::Image>& images, const LifSet& lif,
                    LifFrameReader& reader);

    ComPtr<IDispatch> parent_;
    api::Engine engine_;
    HXU::CHxProgressMeter progress_;
    std::vector<LifSet> sets_;
};

HRESULT CHxImageSetFileLif::Open(BSTR fileName, IHxImageSets** imageSets)
{
    return Report([&] {
        Require(imageSets, E_POINTER);
        const std::shared_ptr<LifFile> file = LifFile::Read(PathOf(fileName));
        api::ImageSets sets(*imageSets);
        const bool made = !sets;
        if (made)
            sets = MakeCollection();
        BuildSets(sets, file);
        if (made)
            sets.CopyTo(imageSets);
    });
}

api::ImageSets CHxImageSetFileLif::MakeCollection() const
{
    Require(parent_, E_POINTER, "The object has no parent.");
    return Engine()
        .CreateObject(u"HxImageSetLib.HxImageSets", Variant(ComPtr<IUnknown>(parent_.Get())),
                      u"ImageSets")
        .As<api::ImageSets>();
}

/// An element that fails is reported, and the sets before it stay; Open still succeeds.
void CHxImageSetFileLif::BuildSets(const api::ImageSets& sets, const std::shared_ptr<LifFile>& file)
{
    IUnknown* self = ControllingUnknown();
    for (std::size_t i = 0; i < file->Elements().size(); ++i) {
        std::optional<LifSet> built;
        const HRESULT result =
            Report([&] { built = BuildLifImageSet(sets, file, std::int32_t(i), self); });
        if (FAILED(result))
            return;
        if (built)
            sets_.push_back(std::move(*built));
    }
}

LifSet& CHxImageSetFileLif::FindSet(const api::ImageSet& set)
{
    IUnknown* identity = set.As<api::Unknown>().Raw();
    for (LifSet& lif : sets_)
        if (lif.identity == identity)
            return lif;
    Throw(kForeignImageSet);
}

HRESULT CHxImageSetFileLif::LoadImageSet(VARIANT imageSet, LONG flags)
{
    return Report([&] {
        for (const api::ImageSet& set : SetsToLoad(imageSet))
            LoadSet(set, FindSet(set), flags);
    });
}

void CHxImageSetFileLif::LoadSet(const api::ImageSet& set, LifSet& lif, LONG flags)
{
    const auto reader = std::make_shared<LifFrameReader>(lif.file, lif.elementIndex, lif.layout);
    const LifImageMaking making{.engine = Engine(),
                                .parent = parent_.Get(),
                                .plugin = ControllingUnknown(),
                                .flags = flags | kImageFlags};
    const std::vector<api::Image> images = CreateLifChannelImages(set, lif, making, reader);
    if (!(flags & hxicfFramesOnDemand))
        ReadFrames(images, lif, *reader);
    if (!(flags & hxicfHidden))
        for (const api::Image& image : images)
            image.SetVisible(true);
    lif.loadedFrames = lif.layout.frameTotal;
    set.SetLoadedSize(lif.loadedFrames, LONGLONG(lif.layout.DataSize()));
}

/// Each frame is one block of the host's, so a plane goes into it with one read.
void CHxImageSetFileLif::ReadFrames(const std::vector<api::Image>& images, const LifSet& lif,
                                    LifFrameReader& reader)
{
    const LONG planes = lif.layout.planeCount;
    HXU::ProgressLevel level(progress_, u"", 0, LONG(images.size()) * planes);
    LONG done = 0;
    for (std::size_t c = 0; c < images.size(); ++c) {
        for (LONG f = 0; f < planes; ++f) {
            const api::ImageData data = images[c].CreateDataAccess(Variant(), hxiiAllChannels, f);
            const std::size_t bytes = std::size_t(data.RowStride()) * std::size_t(data.Height());
            auto* pixels = static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite));
            reader.ReadFrames(LONG(c), f, 1, {pixels, bytes});
            data.Commit();
            progress_.StepOrAbort(++done);
        }
    }
}

HRESULT CHxImageSetFileLif::putref_Parent(IDispatch* parent)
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

} // namespace

HXU::ClassEntry LifClass()
{
    return {CLSID_HxImageSetFileLif, u"HxImageSetFileLifLib.HxImageSetFileLif",
            Allocate<CHxImageSetFileLif>, [] {
                return std::string(R"(
HKCR {
    NoRemove AppID {
        '%CLSID%' = s 'HxImageSetFileLifLib'
        'HxImageSetFileLifLib.DLL' {
            val AppID = s '%CLSID%'
        }
    }
})");
            }};
}

} // namespace hx::imagesets
