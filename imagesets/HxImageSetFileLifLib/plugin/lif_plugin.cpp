/*
 * Offers the elements of a file to the host along two paths that share one parse. Opening a file
 * parses it and describes a set for each element that can be built; the images are made later,
 * when a set is loaded and found again by its identity. Opening a document ignores the file name
 * it is given and works on the latest parse, so GetDocumentInfo or an open has to come first. The
 * sets of both paths gather in one list, and each holds a share of its file, so a later parse does
 * not take the file away from it.
 */
#include "interfaces/HxImageSetFileLifLib/lif.h"

#include "common/host_access/application.h"
#include "common/host_access/object_properties.h"
#include "common/module/module.h"
#include "common/progress/progress_meter.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_channel_images.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_experiment.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_set_builder.h"
#include "imagesets/HxImageSetFileLifLib/plugin/lif_texts.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_file_base.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/wavelength_colour.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/image_classes.types.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/images.h"
#include "interfaces/host/pixel_type.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/text/numbers.h"
#include "platform/typelib/dispatch_impl.h"

#include <unordered_map>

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

// A file that does not open or has fewer than 8 bytes gives false, as does one whose first four
// bytes load to another value.
bool IsLifFile(const std::filesystem::path& path)
{
    const File file = File::TryOpen(path);
    std::array<std::uint8_t, 8> header{};
    return file && file.ReadSomeAt(0, header) == header.size() &&
           Load<std::uint32_t>(header.data()) == kTestValue;
}

// Takes whatever COM can convert to a 32-bit integer, so the text "3" gives 3; a variant that
// cannot be converted fails the check.
std::int32_t IndexOf(const VARIANT& index)
{
    Variant converted;
    Check(VariantChangeType(&converted, &index, 0, VT_I4));
    return converted.lVal;
}

// The caller receives a BSTR of its own and frees it, as COM asks of a returned string.
void ReturnText(BSTR* parameter, std::u16string_view text)
{
    Out(parameter) = AllocBstr(text);
}

/// Shows the walk of a description on the plug-in's meter; the walk cannot be cancelled.
class ParseMeter final : public LifParseProgress {
public:
    explicit ParseMeter(HXU::CHxProgressMeter& meter) : meter_(meter) {}

    void Begin(std::int64_t total) override
    {
        // A total above 2,147,483,647 is cut to that value, since the meter counts in LONG. Step
        // cuts positions the same way, so they never pass the end of the range.
        level_.emplace(meter_, u"", 0, LONG(std::min<std::int64_t>(total, kLongest)));
    }

    void Step(std::int64_t position) override
    {
        (void)meter_.StepProgress(LONG(std::min<std::int64_t>(position, kLongest)));
    }

private:
    static constexpr std::int64_t kLongest = std::numeric_limits<LONG>::max();

    HXU::CHxProgressMeter& meter_;
    // Empty until Begin, which is where the total becomes known.
    std::optional<HXU::ProgressLevel> level_;
};

class CHxImageSetFileLif final
    : public Implements<CHxImageSetFileBase<IHxImageSetFileLif>, IHxExperimentFile> {
public:
    CHxImageSetFileLif() : Implements(CLSID_HxImageSetFileLif, kHelpContext) {}

    /// One member serves the Parent of both interfaces.
    HRESULT putref_Parent(IDispatch* parent) override
    {
        return CHxImageSetFileBase::putref_Parent(parent);
    }

    // IHxExperimentFile
    HRESULT GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                            VARIANT_BOOL* hasDocuments) override;
    HRESULT OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image) override;
    HRESULT OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                  IHxImageSet** imageSet) override;
    HRESULT HasMultipleItems(VARIANT_BOOL* result) override;
    HRESULT GetExperimentInfo(VARIANT, BSTR* name, BSTR* description, LONG* unused1, LONG* unused2,
                              LONG* sizeX, LONG* sizeY, LONG* unused3, LONG* unused4,
                              BSTR* kind) override;
    HRESULT GetItemInfo(VARIANT, VARIANT index, BSTR* name, BSTR* description, LONG* unused1,
                        LONG* unused2, LONG* sizeX, LONG* sizeY, VARIANT* middlePlane) override;

private:
    bool CanOpenFile(const std::filesystem::path& path) override { return IsLifFile(path); }
    void OpenFile(const std::filesystem::path& path, SetCollection& sets) override;
    /// Every set of a collection, each found among those that this object built.
    void LoadSets(const VARIANT& imageSet, LONG flags) override;
    void LoadSet(const api::ImageSet& set, LONG flags) override;

    void BuildSets(const api::ImageSets& sets, const std::shared_ptr<LifFile>& file);
    LifSet& FindSet(const api::ImageSet& set);
    void AddSet(LifSet set);
    void LoadSet(const api::ImageSet& set, LifSet& lif, LONG flags);
    void ReadFrames(const std::vector<api::Image>& images, const LifSet& lif,
                    LifFrameReader& reader);

    /// The parse that the document members work on, which Open and GetDocumentInfo replace.
    const LifFile& Parsed() const;
    const std::shared_ptr<LifFile>& Parse(const std::filesystem::path& path);
    const LifElement& ElementAt(const VARIANT& index) const;
    api::Image MakeDocumentImage(const LifSet& lif, LONG flags);

    // Sets are appended and never removed, so the positions kept in `setIndex_` stay right. A
    // reference to an entry may not outlast the next append, which can move them all.
    std::vector<LifSet> sets_;
    /// The places in `sets_` of the sets that Open described, by their identity.
    std::unordered_map<IUnknown*, std::size_t> setIndex_;
    // Replaced by each parse, while sets and readers made earlier keep their own share of the
    // former file.
    std::shared_ptr<LifFile> parsed_;
    // Holds element indices into `parsed_`, so the two must change together: Parse empties this
    // list and GetDocumentInfo fills it.
    LifDocumentList documents_;
};

void CHxImageSetFileLif::OpenFile(const std::filesystem::path& path, SetCollection& sets)
{
    BuildSets(sets.Get(), Parse(path));
}

/// Each element that can be built gives its set. One that cannot, such as one that claims more
/// planes than its memory block holds, is left out and the user is told why, so that it costs only
/// itself; when none builds, the first failure is the Open's.
void CHxImageSetFileLif::BuildSets(const api::ImageSets& sets, const std::shared_ptr<LifFile>& file)
{
    IUnknown* self = ControllingUnknown();
    // Failures wait here until every element has been tried, because only then is it known whether
    // to log them or to throw one.
    std::vector<std::pair<std::int32_t, std::exception_ptr>> leftOut;
    bool builtAny = false;
    LifFileClaims claimed;
    for (std::int32_t i = 0; std::size_t(i) < file->Elements().size(); ++i) {
        try {
            // An element without an image gives an empty result, which counts neither as built nor
            // as a failure.
            if (std::optional<LifSet> built =
                    BuildLifImageSet(sets, file, i, self, LifSetDescription::Open, claimed)) {
                // Counted after the build has succeeded, so an element that throws adds no claim
                // here, and before the move below, which empties `built` of its layout.
                claimed.Add(built->Layout());
                AddSet(std::move(*built));
                builtAny = true;
            }
        } catch (...) {
            leftOut.emplace_back(i, std::current_exception());
        }
    }
    // When the elements merely have no image, the list of failures is empty too, and the open
    // succeeds without sets.
    if (!builtAny && !leftOut.empty())
        std::rethrow_exception(leftOut.front().second);
    for (const auto& [element, reason] : leftOut)
        LogLeftOut(LifSetName(*file, element), reason);
}

LifSet& CHxImageSetFileLif::FindSet(const api::ImageSet& set)
{
    // COM gives an object one IUnknown pointer whichever interface it is asked through, so that
    // pointer serves as the key.
    const auto found = setIndex_.find(set.As<api::Unknown>().Raw());
    Require(found != setIndex_.end(), kForeignImageSet);
    return sets_[found->second];
}

void CHxImageSetFileLif::AddSet(LifSet set)
{
    // The size before the append is the position the set is about to take. An identity that is
    // already known is led to the newest set.
    if (set.identity)
        setIndex_.insert_or_assign(set.identity, sets_.size());
    sets_.push_back(std::move(set));
}

void CHxImageSetFileLif::LoadSets(const VARIANT& imageSet, LONG flags)
{
    for (const api::ImageSet& set : FindImageSets(imageSet))
        LoadSet(set, flags);
}

void CHxImageSetFileLif::LoadSet(const api::ImageSet& set, LONG flags)
{
    LoadSet(set, FindSet(set), flags);
}

/// A set that has its images keeps them.
void CHxImageSetFileLif::LoadSet(const api::ImageSet& set, LifSet& lif, LONG flags)
{
    // The count is set near the end of a load, so one that throws on the way is not taken for
    // finished. A repeated load changes nothing, even with other flags.
    if (lif.loadedFrames > 0)
        return;
    // The result is not needed here. The call stands before the first image is made, so a failure
    // in it leaves the set without images.
    lif.file->Data();
    // One reader serves all channels: the storages of frames read on demand share it, and
    // ReadFrames below uses it when the pixels are read at once.
    const auto reader = std::make_shared<LifFrameReader>(lif.file, lif.elementIndex, lif.layout);
    // The added flags go to the making of the images alone. `flags` stays as the caller gave it,
    // so the test of hxicfHidden further down asks what the caller wanted.
    const SetImageMaking making{.engine = Engine(),
                                .parent = ParentObject(),
                                .plugin = ControllingUnknown(),
                                .flags = flags | kImageFlags};
    const std::vector<api::Image> images = CreateLifChannelImages(set, lif, making, reader);
    // Without the flag the images have frames but no pixels yet, so these are read now, while the
    // images are still hidden.
    if (!(flags & hxicfFramesOnDemand))
        ReadFrames(images, lif, *reader);
    // This has to follow the reading, or the user would see images that are still being filled.
    if (!(flags & hxicfHidden))
        for (const api::Image& image : images)
            image.SetVisible(true);
    lif.loadedFrames = lif.Layout().frameTotal;
    // The images have them now, and a set is loaded once.
    lif.labels = LifChannelLabels();
    set.SetLoadedSize(lif.loadedFrames, LONGLONG(LifDataSize(lif)));
}

/// Each frame is one block of the host's, so a plane goes into it with one read.
void CHxImageSetFileLif::ReadFrames(const std::vector<api::Image>& images, const LifSet& lif,
                                    LifFrameReader& reader)
{
    const LONG planes = lif.Layout().planeCount;
    // The range covers all channels together: 3 images of 20 planes make 60 steps, and `done` runs
    // on from one image to the next.
    HXU::ProgressLevel level(Progress(), u"", 0, LONG(images.size()) * planes);
    LONG done = 0;
    for (std::size_t c = 0; c < images.size(); ++c) {
        for (LONG f = 0; f < planes; ++f) {
            const api::ImageData data = images[c].CreateDataAccess(Variant(), hxiiAllChannels, f);
            // This must equal the size of the plane, or the reader refuses the frame. A stride of
            // 1,024 bytes and 512 rows give 524,288.
            const std::size_t bytes = std::size_t(data.RowStride()) * std::size_t(data.Height());
            auto* pixels = static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite));
            reader.ReadFrames(LONG(c), f, 1, {pixels, bytes});
            data.Commit();
            // Stepping after the commit means that the frame just read has been handed back before
            // the load can stop here.
            Progress().StepOrAbort(++done);
        }
    }
}

const std::shared_ptr<LifFile>& CHxImageSetFileLif::Parse(const std::filesystem::path& path)
{
    ParseMeter meter(Progress());
    // The assignment happens only once the read has succeeded, so a file that fails to parse
    // leaves the former one and its documents in place. The meter is a local object and is needed
    // only during this call.
    parsed_ = LifFile::Read(path, Progress().IsActive() ? &meter : nullptr);
    // The documents of an earlier file would name elements that this one may not have; this
    // file's are listed by GetDocumentInfo.
    documents_ = {};
    return parsed_;
}

const LifFile& CHxImageSetFileLif::Parsed() const
{
    Require(parsed_, E_UNEXPECTED, "No file has been opened.");
    return *parsed_;
}

// The reference points into the latest parse and must not be kept across another Parse.
const LifElement& CHxImageSetFileLif::ElementAt(const VARIANT& index) const
{
    const std::int32_t position = IndexOf(index);
    const std::vector<LifElement>& elements = Parsed().Elements();
    // Valid positions run from 0 to one below the size. The sign is tested first, because a
    // negative value would turn into a huge one in the cast.
    Require(position >= 0 && std::size_t(position) < elements.size(), E_INVALIDARG,
            "The file has no element of this index.");
    return elements[std::size_t(position)];
}

HRESULT CHxImageSetFileLif::GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                                            VARIANT_BOOL* hasDocuments)
{
    return Report([&] {
        Require(kinds && indices, E_POINTER);
        // Set before anything can return early, so a file that holds one lone stack answers false
        // and its two arrays are left as they were.
        Out(hasDocuments) = VARIANT_FALSE;
        Parse(PathOf(fileName));
        const std::vector<LifElement>& elements = parsed_->Elements();
        // Listed ahead of the early return, so that the list belongs to this parse whichever way
        // the call ends.
        documents_ = ListLifDocuments(elements);
        // One stack alone is opened as a set.
        if (elements.size() == 1 && !IsSingleImageElement(elements.front()))
            return;
        // The two arrays run in parallel, one entry of each for a document. A single image at 0
        // and a set at 1 give the kinds 1, 2, 3 and the indices 0, 1, 0, the last pair being the
        // experiment.
        std::vector<LONG> kindList, indexList;
        for (const LifDocument& document : documents_.documents) {
            kindList.push_back(LONG(document.kind));
            indexList.push_back(document.element);
        }
        *kinds = HXU::MakeArray(kindList).Detach();
        *indices = HXU::MakeArray(indexList).Detach();
        *hasDocuments = VARIANT_TRUE;
    });
}

/// The element as one image whose frames are read on demand, with or without the flag.
api::Image CHxImageSetFileLif::MakeDocumentImage(const LifSet& lif, LONG flags)
{
    const LifSetLayout& layout = lif.Layout();
    lif.file->Data();
    // The planes are checked before the image exists, so that a description that does not match
    // the file is refused here and not at a later read of a frame.
    CheckLifPlanes(lif.Element(), layout, lif.block, lif.file->Size());
    const bool gray = layout.colorModel == LifColorModel::Gray;
    const auto type = api::PixelType::Create(CLSID_HxImageType);
    type.Define(hxpsUnsigned,
                gray ? hxpcGray : (layout.colorModel == LifColorModel::Rgb ? hxpcRGB : hxpcBGR),
                layout.commonBits, gray ? 1 : 3);
    // The storage takes a share of the reader, which in turn holds the file and the layout, so
    // frames can still be read after this function has returned.
    const auto reader = std::make_shared<LifFrameReader>(lif.file, lif.elementIndex, lif.layout);
    const auto storage = Make<CHxImageSetStorage>(CLSID_HxImageSetFileLif);
    storage->SetFrameGeometry(layout.sizeX, layout.sizeY, layout.planeCount, type);
    // The 0 is the channel that the frames are read from: a document image shows the first one.
    storage->SetSourceObject(ComPtr<IUnknown>(ControllingUnknown()), reader, 0);
    storage->AnswerFailedReadsAsStorageCodes();
    return Engine().Images().As<api::ImagesEx>().AddOverStorage(
        lif.name, layout.sizeX, layout.sizeY, layout.planeCount, Variant(type),
        flags | hxicfFramesOnDemand, static_cast<IHxImageStorage*>(storage.Get()));
}

HRESULT CHxImageSetFileLif::OpenDocument(BSTR, VARIANT index, LONG flags, IHxImage** image)
{
    return Report([&] {
        Require(image, E_POINTER);
        const LifElement& element = ElementAt(index);
        // `element` lies in this very vector, so its distance from the start is its index, and the
        // variant need not be converted again.
        const auto position = std::int32_t(&element - Parsed().Elements().data());
        // An element without a name is numbered one past the sets held so far: with two in the
        // list it becomes number 3.
        const std::u16string elementName =
            element.name.empty()
                ? HXU::HxFormatStringResource(kLifSetNumberText,
                                              {FormatInteger(std::int64_t(sets_.size()) + 1)})
                : element.name;
        // The title and the element's name are joined by an underscore, so "Scan" and "Cells" give
        // "Scan_Cells".
        LifSet lif{.file = parsed_,
                   .elementIndex = position,
                   .layout = std::make_shared<const LifSetLayout>(MakeLifSetLayout(element)),
                   .block = parsed_->FindMemoryBlock(element),
                   .name = Parsed().Title() + u"_" + elementName};
        api::Image made = MakeDocumentImage(lif, flags);
        made.SetName(lif.name);
        const std::vector<LifChannelLight> lights = LifChannelLights(element, lif.Layout());
        // Without any lights a default one stands in, so that the steps below need no case of
        // their own for an empty list.
        const LifChannelLight first = lights.empty() ? LifChannelLight{} : lights.front();
        const std::u16string label = LifChannelLabeller::Instance().Label(first, 0);
        const std::optional<double> wavelength = first.shown;
        // The channel's name and its wavelengths are given to the image only when there is a
        // wavelength to show.
        if (wavelength) {
            HXU::SetObjectProperty(made.Raw(), u"ChannelName", Variant(label));
            if (first.emission)
                HXU::SetObjectProperty(made.Raw(), u"EmissionWavelength", Variant(*first.emission));
            // An excitation of 0 is left out, while an emission is passed on whenever it is
            // present.
            if (first.excitation && *first.excitation > 0)
                HXU::SetObjectProperty(made.Raw(), u"ExcitationWavelength",
                                       Variant(*first.excitation));
        }
        // The image shows the first channel alone, so its own wavelength tints it even when a
        // later channel has none.
        const bool gray = lif.Layout().colorModel == LifColorModel::Gray;
        // A grey image with a wavelength takes that colour. Otherwise the first of the tints
        // worked out for all channels is used, and the empty case is tested before it because
        // front() needs an element.
        const std::optional<LONG> tint =
            wavelength && gray ? std::optional(LONG(WavelengthToRgb(*wavelength)))
            : lights.empty()   ? std::nullopt
                               : LifChannelTints(element, lif.Layout(), lights).front();
        if (tint) {
            made.DisplayChannels().As<api::DisplayTint>().SetTint(*tint);
            HXU::SetObjectProperty(made.Raw(), u"Tint", Variant(*tint));
        }
        // Added without AddSet, since this document is an image and there is no image set to find
        // it by. It still counts towards the number of the next unnamed element. The move comes
        // after the last use of `lif`.
        sets_.push_back(std::move(lif));
        *image = made.Detach();
    });
}

HRESULT CHxImageSetFileLif::OpenDocumentImageSets(BSTR, VARIANT index, LONG flags,
                                                  IHxImageSet** imageSet)
{
    return Report([&] {
        Require(imageSet, E_POINTER);
        const LifElement& element = ElementAt(index);
        const auto position = std::int32_t(&element - Parsed().Elements().data());
        const api::ImageSets sets = SetCollection(nullptr, ParentObject(), Engine()).Get();
        // Unlike in BuildSets, a failure here is not put aside: the caller asked for this one
        // element and gets the error.
        std::optional<LifSet> built = BuildLifImageSet(
            sets, parsed_, position, ControllingUnknown(), LifSetDescription::Document);
        Require(built, E_INVALIDARG, "The element has no image.");
        // The new set is taken from the end of the collection, counted from 0, so nothing else may
        // be added between the build and this line.
        const api::ImageSet set = sets.Item(Variant(sets.Count() - 1));
        // The set is stored before it is loaded, because loading changes the entry: it notes the
        // loaded frames and drops the labels.
        AddSet(std::move(*built));
        LoadSet(set, sets_.back(), flags);
        // Told in the same terms as the set's size.
        set.SetLoadedSize(sets_.back().Layout().frameTotal, set.SizeBytes());
        *imageSet = api::ImageSet(set).Detach();
    });
}

HRESULT CHxImageSetFileLif::HasMultipleItems(VARIANT_BOOL* result)
{
    return Report([&] {
        Require(result, E_POINTER);
        // This counts all elements, but the answer counts those with an image, so one image beside
        // an element without one gives false. The answer also needs GetDocumentInfo to have listed
        // the documents of the latest parse.
        Require(parsed_ && parsed_->Elements().size() >= 2, kCorruptSetHeader);
        *result = ToVariantBool(documents_.imageElements > 1);
    });
}

HRESULT CHxImageSetFileLif::GetExperimentInfo(VARIANT, BSTR* name, BSTR* description, LONG* unused1,
                                              LONG* unused2, LONG* sizeX, LONG* sizeY,
                                              LONG* unused3, LONG* unused4, BSTR* kind)
{
    return Report([&] {
        Require(name && description && unused1 && unused2 && sizeX && sizeY && unused3 && unused4 &&
                    kind,
                E_POINTER);
        Require(parsed_ && parsed_->Elements().size() >= 2, kCorruptSetHeader);
        // Without a current document both sizes are -1, the same value that a missing dimension
        // gives.
        const LifElement* current =
            documents_.current ? &parsed_->Elements()[std::size_t(*documents_.current)] : nullptr;
        *unused1 = *unused2 = *unused3 = *unused4 = 0;
        *sizeX = current ? LifDimensionLength(*current, LifDimensionKind::X) : -1;
        *sizeY = current ? LifDimensionLength(*current, LifDimensionKind::Y) : -1;
        ReturnText(name, parsed_->Title());
        ReturnText(description, u"");
        ReturnText(kind, u"Other");
    });
}

HRESULT CHxImageSetFileLif::GetItemInfo(VARIANT, VARIANT index, BSTR* name, BSTR* description,
                                        LONG* unused1, LONG* unused2, LONG* sizeX, LONG* sizeY,
                                        VARIANT* middlePlane)
{
    return Report([&] {
        Require(name && description && unused1 && unused2 && sizeX && sizeY && middlePlane,
                E_POINTER);
        Require(parsed_ && parsed_->Elements().size() >= 3, kCorruptSetHeader);
        // The index is checked before the first output is written, so a wrong one leaves the
        // caller's variables as they were.
        const LifElement& element = ElementAt(index);
        *unused1 = *unused2 = 0;
        *sizeX = LifDimensionLength(element, LifDimensionKind::X);
        *sizeY = LifDimensionLength(element, LifDimensionKind::Y);
        *middlePlane = Variant(LONG(LifMiddlePlane(element))).Detach();
        ReturnText(name, element.name);
        ReturnText(description, u"");
    });
}

} // namespace

// The class lies in an unnamed namespace, so this entry is how the module reaches it. The script
// comes from a function and is put together only when that is called.
HXU::ClassEntry LifClass()
{
    return {CLSID_HxImageSetFileLif, u"HxImageSetFileLifLib.HxImageSetFileLif",
            Allocate<CHxImageSetFileLif>, [] {
                return PluginAppIdScript("%CLSID%", "HxImageSetFileLifLib",
                                         "HxImageSetFileLifLib.DLL");
            }};
}

} // namespace hx::imagesets
