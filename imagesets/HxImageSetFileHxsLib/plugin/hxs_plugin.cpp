#include "interfaces/HxImageSetFileHxsLib/hxs.h"

#include "common/host_access/application.h"
#include "common/module/module.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/large_image.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/set_frames.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/stream_face.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_element.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/writer/set_file_writer.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_file_base.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/item.h"
#include "interfaces/host/pixel_type.h"
#include "interfaces/host/set_region.h"
#include "interfaces/host/set_templates.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"
#include "platform/text/strings.h"

#include <fmt/format.h>
#include <set>

namespace hx::imagesets {
namespace {

constexpr DWORD kHelpContext = 34940;
/// Flags that every image of a set is made with: read from a file, and hidden until it is whole.
constexpr LONG kImageFlags = hxicfFromFile | hxicfHidden;
/// Writes every set whole, rather than the part that its active region holds.
constexpr LONG kSaveWholeSets = 0x100000;
/// A document of several fields, rather than one image.
constexpr LONG kFieldsDocument = 2;
constexpr LONG kImageDocument = 1;
constexpr std::u16string_view kTemplatesClass = u"HxImageSetLib.HxImageSetTemplates";
constexpr std::u16string_view kCollectionClass = u"HxImageSetLib.HxImageSets";

/// Whether the file starts as a document does, after any byte-order mark and white space, so
/// that a probe of an image file reads no more than its first bytes.
bool LooksLikeXml(const std::filesystem::path& path)
{
    const File file = File::TryOpen(path);
    Require(file, kInvalidSourcePath, "the set file cannot be read");
    Bytes start(64);
    start.resize(file.ReadSomeAt(0, start));
    for (const std::uint8_t byte : start) {
        if (byte == '<')
            return true;
        const bool skipped = byte == 0 || byte == 0xEF || byte == 0xBB || byte == 0xBF ||
                             byte == 0xFE || byte == 0xFF || byte == ' ' || byte == '\t' ||
                             byte == '\r' || byte == '\n';
        if (!skipped)
            return false;
    }
    return false;
}

/// The parsed document of a set file; 52002 for a file of any other kind.
XmlDocument LoadSetDocument(const std::filesystem::path& path)
{
    Require(LooksLikeXml(path), kInvalidSourcePath, "not a set file");
    try {
        return XmlDocument::Load(path);
    } catch (const Error& error) {
        if (error.Code() == E_OUTOFMEMORY)
            throw;
        Throw(kInvalidSourcePath, error.Detail());
    }
}

std::filesystem::path PathOf(BSTR name)
{
    return ToPath(View(name));
}

/// The object of a value, as the base takes sets from one.
ComPtr<IUnknown> ObjectOfValue(const VARIANT& value)
{
    Require(!IsMissing(value), E_INVALIDARG, "nothing is given");
    if (IUnknown* object = ObjectOf(value))
        return ComPtr<IUnknown>(object);
    for (const VARTYPE type : {VARTYPE(VT_DISPATCH), VARTYPE(VT_UNKNOWN)}) {
        Variant converted;
        if (SUCCEEDED(VariantChangeType(&converted, &value, 0, type)))
            return ComPtr<IUnknown>(ObjectOf(converted));
    }
    Throw(E_INVALIDARG, "no set is given");
}

LONG DocumentIndex(const VARIANT& index)
{
    Variant converted;
    Check(VariantChangeType(&converted, &index, 0, VT_I4));
    return converted.lVal;
}

/// What SaveInfo or SaveTemplates is given to write: templates, or sets with the collection
/// that holds them.
struct SavedObjects {
    api::ImageSetTemplates templates;
    api::ImageSetTemplate model;
    api::ImageSets sets;
    std::vector<api::ImageSet> all;
};

/// Nothing for a value that holds nothing to write, an empty collection included: these members
/// refuse such a value without error information. Templates are taken only where `templates`.
std::optional<SavedObjects> SavedObjectsOf(const VARIANT& value, bool templates)
{
    if (IsMissing(value))
        return std::nullopt;
    SavedObjects saved;
    try {
        const ComPtr<IUnknown> object = ObjectOfValue(value);
        if (templates) {
            saved.templates = api::ImageSetTemplates::TryQuery(object.Get());
            if (saved.templates)
                return saved.templates.Count() > 0 ? std::optional(saved) : std::nullopt;
            saved.model = api::ImageSetTemplate::TryQuery(object.Get());
            if (saved.model && !api::ImageSets::TryQuery(object.Get()))
                return saved;
            saved.model = nullptr;
        }
        saved.all = FindImageSets(value);
        saved.sets = api::ImageSets::TryQuery(object.Get());
    } catch (const Error& error) {
        if (error.Code() == E_INVALIDARG)
            return std::nullopt;
        throw;
    }
    return saved;
}

using PluginBase = CHxImageSetFileBase<IHxImageSetFileHxs>;

class CHxImageSetFileHxs final : public Implements<PluginBase, IHxMultipleDocumentFile,
                                                   IHxImageSetFile2, CHxSetFileStreamFace> {
public:
    CHxImageSetFileHxs() : Implements(CLSID_HxImageSetFileHxs, kHelpContext) {}

    HRESULT Save(VARIANT imageSets, BSTR fileName, VARIANT, LONG flags) override
    {
        return Report([&] { SaveSets(imageSets, PathOf(fileName), flags); });
    }

    /// One member serves the Parent of both interfaces.
    HRESULT putref_Parent(IDispatch* parent) override { return PluginBase::putref_Parent(parent); }

    // IHxImageSetFileInfo
    HRESULT OpenInfo(VARIANT imageSets, BSTR fileName) override;
    HRESULT SaveInfo(VARIANT imageSets, BSTR fileName) override;
    HRESULT OpenTemplates(BSTR fileName, IHxImageSetTemplates** templates) override;
    HRESULT SaveTemplates(VARIANT templates, BSTR fileName) override;

    // IHxMultipleDocumentFile
    HRESULT GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                            VARIANT_BOOL* hasDocuments) override;
    HRESULT OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image) override;
    HRESULT OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                  IHxImageSet** imageSet) override;

    // IHxImageSetFile2
    HRESULT GetFileAttribute(BSTR name, VARIANT* value) override;
    HRESULT Reserved() override { return S_OK; }

private:
    HRESULT ReportStreamFailure(const std::function<void()>& body) noexcept override
    {
        return Report(body);
    }
    XmlNode TagSource() const override { return lastSet_; }
    UserDataWindow& TagTarget() override { return userData_; }

    /// A document that is not a set file is refused with the reason, which the caller gets
    /// with false.
    bool CanOpenFile(const std::filesystem::path& path) override
    {
        Probe(path);
        return true;
    }

    void OpenFile(const std::filesystem::path& path, SetCollection& sets) override
    {
        const XmlNode root = Load(path);
        ReadSetFile(root, path, {.sets = sets.Get()}, std::nullopt, Reading(), RecordsOf(path));
    }

    void LoadSet(const api::ImageSet& set, LONG flags) override;

    SetReading Reading()
    {
        return {.engine = Engine(), .plugin = ControllingUnknown(), .parent = ParentObject()};
    }
    /// Parses a set file and keeps it, so that the attributes of the set read last can be asked
    /// for: the document's set, or without one the file's last.
    XmlNode Load(const std::filesystem::path& path,
                 std::optional<std::size_t> document = std::nullopt);
    void Probe(const std::filesystem::path& path);
    void SaveSets(const VARIANT& imageSets, const std::filesystem::path& path, LONG flags);
    void SaveDocument(const XmlDocument& document, const std::filesystem::path& path);
    SetWriting Writing(const api::ImageSet& any, bool wholeSet, bool informationOnly);
    std::vector<api::Image> LoadImages(const std::shared_ptr<OpenedSet>& opened, LONG flags);
    SetImageMaking Making(LONG flags);
    /// The set of one document, read into a collection of its own.
    std::shared_ptr<OpenedSet> ReadDocument(const std::filesystem::path& path,
                                            const VARIANT& index);

    /// The records of the file; another file starts a new list, and the sets of the earlier one
    /// live on in the storages that read them.
    OpenedSets& RecordsOf(const std::filesystem::path& path)
    {
        if (path != recordsFile_ && !IsSameFile(path, recordsFile_)) {
            records_.clear();
            signedCalibrations_.Clear();
            recordsFile_ = path;
        }
        return records_;
    }

    std::shared_ptr<OpenedSet> FindRecord(const api::ImageSet& set) const
    {
        for (const std::shared_ptr<OpenedSet>& opened : records_)
            if (opened->set && api::Unknown(opened->set.Raw()) == api::Unknown(set.Raw()))
                return opened;
        Throw(kForeignImageSet);
    }

    OpenedSets records_;
    std::filesystem::path recordsFile_;
    /// Of the frame files of the sets of the file.
    RaisedSignedCalibrations signedCalibrations_;
    FrameFileReader frames_;
    /// Open while the host is told that a set is being saved.
    UserDataWindow userData_;
    std::optional<XmlDocument> document_;
    XmlNode lastSet_;
};

XmlNode CHxImageSetFileHxs::Load(const std::filesystem::path& path,
                                 std::optional<std::size_t> document)
{
    // A file that is no set file leaves the set read last as it was.
    XmlDocument loaded = LoadSetDocument(path);
    const XmlNode root = FindSetFileRoot(loaded);
    XmlNode last;
    std::size_t index = 0;
    for (XmlNode child = root.FirstChild(); child; child = child.NextSibling()) {
        if (!IsElementNamed(child, u"ImageSet"))
            continue;
        last = child;
        if (document && index++ == *document)
            break;
    }
    document_ = std::move(loaded);
    lastSet_ = last;
    return root;
}

void CHxImageSetFileHxs::Probe(const std::filesystem::path& path)
{
    ProbeSetFile(Load(path), RecordsOf(path));
}

void CHxImageSetFileHxs::LoadSet(const api::ImageSet& set, LONG flags)
{
    const std::shared_ptr<OpenedSet> opened = FindRecord(set);
    if (opened->failure)
        std::rethrow_exception(opened->failure);
    const SetRecord& record = opened->record;
    if (record.loadedFrames == record.TotalFrames())
        return;
    const std::vector<api::Image> images = LoadImages(opened, flags);
    if (!(flags & hxicfHidden))
        for (const api::Image& image : images)
            image.SetVisible(true);
    set.SetModified(false);
}

std::vector<api::Image> CHxImageSetFileHxs::LoadImages(const std::shared_ptr<OpenedSet>& opened,
                                                       LONG flags)
{
    std::vector<api::Image> images;
    LoadSetImages(opened, Making(flags), Progress(), images);
    return images;
}

SetImageMaking CHxImageSetFileHxs::Making(LONG flags)
{
    return {.engine = Engine(),
            .parent = ParentObject(),
            .plugin = ControllingUnknown(),
            .flags = flags | kImageFlags,
            .signedCalibrations = &signedCalibrations_};
}

SetWriting CHxImageSetFileHxs::Writing(const api::ImageSet& any, bool wholeSet,
                                       bool informationOnly)
{
    // A plug-in that only saves needs no parent: the sets lead to their host.
    const api::Engine engine = ParentObject() ? Engine() : HXU::GetHostEngine(any.Raw());
    return {.engine = engine,
            .wholeSet = wholeSet,
            .informationOnly = informationOnly,
            .frames = &frames_,
            .plugin = ControllingUnknown(),
            .userData = &userData_};
}

void CHxImageSetFileHxs::SaveDocument(const XmlDocument& document,
                                      const std::filesystem::path& path)
{
    frames_.Close();
    document.Save(path);
}

/// Whether every sample of a frame is 0, as a frame that the set file names no file for reads.
bool IsBlackFrame(const api::Image& image, LONG frame)
{
    const api::ImageData data = image.CreateDataAccess(Variant(), hxiiAllChannels, frame);
    const std::size_t rowBytes =
        (std::size_t(image.Width()) * std::size_t(image.PixelType().BitsPerPixel()) + 7) / 8;
    for (LONG y = 0; y < data.Height(); ++y) {
        const auto* row = static_cast<const std::uint8_t*>(data.RowPointer(y, hxdaRead));
        if (std::any_of(row, row + rowBytes, [](std::uint8_t byte) { return byte != 0; }))
            return false;
    }
    return true;
}

/// A set file names the file of every frame: one that only an image in memory holds would open
/// again as black. The host's driver writes such frames into files beside the set file first. A
/// black frame without a file, as one that a set file left out reads, keeps its empty place.
void RequireFramesInFiles(const api::ImageSet& set)
{
    const api::FrameSources sources = set.FrameSources(set.ActiveRegion(), 0, 1);
    for (LONG i = 0; i < sources.Count(); ++i) {
        const api::FrameSource source = sources.Item(i);
        if (!source || source.FilePath().size() > 2 || !source.Image())
            continue;
        Require(IsBlackFrame(source.Image(), source.Frame()), kSetWriteFailed,
                "a frame of the set lies only in memory, in no file that the set file could name; "
                "the host's driver saves such frames as files beside the set file");
    }
}

/// The set file would take the place of a file that holds frames of the set, by whatever name or
/// link it is given, and a narrowed save too would lose those that it leaves out; only a file that
/// exists can be one.
void RequireNoFrameFile(const std::vector<api::ImageSet>& sets, const std::filesystem::path& path)
{
    if (!FileExists(path))
        return;
    std::set<std::u16string> checked;
    for (const api::ImageSet& set : sets) {
        const api::FrameSources sources = set.FrameSources();
        for (LONG i = 0; i < sources.Count(); ++i) {
            const api::FrameSource source = sources.Item(i);
            const std::u16string file = source ? source.FilePath() : std::u16string();
            if (file.empty() || !checked.insert(file).second)
                continue;
            Require(!IsSameFile(ToPath(file), path), kInvalidDestinationPath,
                    fmt::format("the set file would replace {}, which holds frames of the set",
                                ToUtf8(file)));
        }
    }
}

void CHxImageSetFileHxs::SaveSets(const VARIANT& imageSets, const std::filesystem::path& path,
                                  LONG flags)
{
    // Refuses an empty collection, and anything that is no set.
    const std::vector<api::ImageSet> all = FindImageSets(imageSets);
    const api::ImageSets sets = api::ImageSets::TryQuery(ObjectOfValue(imageSets).Get());
    for (const api::ImageSet& set : all)
        RequireFramesInFiles(set);
    RequireNoFrameFile(all, path);
    HXU::ProgressLevel level(Progress(), OpenedName());
    const SetWriting writing = Writing(all.front(), (flags & kSaveWholeSets) != 0, false);
    SaveDocument(WriteSetDocument(sets, all.front(), path, writing), path);
}

HRESULT CHxImageSetFileHxs::OpenInfo(VARIANT imageSets, BSTR fileName)
{
    return Report([&] {
        const std::vector<api::ImageSet> sets = FindImageSets(imageSets);
        std::filesystem::path path = PathOf(fileName);
        path += ".xml";
        const XmlNode root = Load(path);
        // The records of the file opened last stay, so that its sets can still be loaded.
        OpenedSets described;
        ReadSetDescriptions(root, path, sets, Reading(), described);
    });
}

HRESULT CHxImageSetFileHxs::SaveInfo(VARIANT imageSets, BSTR fileName)
{
    return Report([&]() -> HRESULT {
        const std::optional<SavedObjects> saved = SavedObjectsOf(imageSets, false);
        if (!saved)
            return E_INVALIDARG;
        const std::filesystem::path named = PathOf(fileName);
        std::filesystem::path target = named;
        target += ".xml";
        const SetWriting writing = Writing(saved->all.front(), true, true);
        SaveDocument(WriteSetDocument(saved->sets, saved->all.front(), named, writing), target);
        return S_OK;
    });
}

HRESULT CHxImageSetFileHxs::OpenTemplates(BSTR fileName, IHxImageSetTemplates** templates)
{
    return Report([&] {
        Require(templates, E_POINTER);
        const XmlDocument document = LoadSetDocument(PathOf(fileName));
        Require(EqualsNoCase(document.Root().Name(), u"ImageSets"), kCorruptSetHeader,
                "not a set file");
        const XmlNode root = FindSetFileRoot(document);
        api::ImageSetTemplates list(*templates);
        const bool made = !list;
        if (made)
            list =
                Engine().CreateObject(kTemplatesClass, Variant(), u"").As<api::ImageSetTemplates>();
        ReadTemplates(root, list);
        if (made)
            list.CopyTo(templates);
    });
}

HRESULT CHxImageSetFileHxs::SaveTemplates(VARIANT value, BSTR fileName)
{
    return Report([&]() -> HRESULT {
        const std::optional<SavedObjects> saved = SavedObjectsOf(value, true);
        if (!saved)
            return E_INVALIDARG;
        const std::filesystem::path path = PathOf(fileName);
        if (saved->templates || saved->model) {
            const SetWriting writing = Writing(nullptr, true, true);
            SaveDocument(WriteTemplateDocument(saved->templates, saved->model, path, writing),
                         path);
        } else {
            const SetWriting writing = Writing(saved->all.front(), true, true);
            SaveDocument(WriteSetDocument(saved->sets, saved->all.front(), path, writing), path);
        }
        return S_OK;
    });
}

HRESULT CHxImageSetFileHxs::GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                                            VARIANT_BOOL* hasDocuments)
{
    return Report([&] {
        Require(kinds && indices, E_POINTER);
        Out(hasDocuments) = VARIANT_FALSE;
        const std::filesystem::path path = PathOf(fileName);
        Probe(path);
        const OpenedSets& records = RecordsOf(path);
        const std::size_t n = records.size();
        // One plain stack is opened as a set, not as documents.
        if (n == 0 || (n == 1 && records.front()->record.LayoutKind() == kStackLayout))
            return;
        std::vector<LONG> kindList;
        std::vector<LONG> indexList;
        for (std::size_t i = 0; i < n; ++i) {
            const bool fields = (records[i]->record.LayoutKind() & 0xF) != 0;
            kindList.push_back(fields ? kFieldsDocument : kImageDocument);
            indexList.push_back(LONG(i));
        }
        *kinds = HXU::MakeArray(kindList).Detach();
        *indices = HXU::MakeArray(indexList).Detach();
        *hasDocuments = VARIANT_TRUE;
    });
}

std::shared_ptr<OpenedSet> CHxImageSetFileHxs::ReadDocument(const std::filesystem::path& path,
                                                            const VARIANT& index)
{
    const LONG document = DocumentIndex(index);
    if (RecordsOf(path).empty())
        Probe(path);
    Require(document >= 0 && std::size_t(document) < RecordsOf(path).size(), E_FAIL,
            "the file has no such document");
    const Variant parent{ComPtr<IUnknown>(ParentObject())};
    const auto sets =
        Engine().CreateObject(kCollectionClass, parent, u"ImageSets").As<api::ImageSets>();
    const XmlNode root = Load(path, std::size_t(document));
    ReadSetFile(root, path, {.sets = sets}, std::size_t(document), Reading(), RecordsOf(path));
    return RecordsOf(path)[std::size_t(document)];
}

HRESULT CHxImageSetFileHxs::OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                                  IHxImageSet** imageSet)
{
    // A document that the file does not have is refused plainly, as callers that try one index
    // after the other expect.
    LONG document = -1;
    const HRESULT known = ToHResult([&] {
        const std::filesystem::path path = PathOf(fileName);
        if (RecordsOf(path).empty())
            Probe(path);
        document = DocumentIndex(index);
    });
    if (SUCCEEDED(known) && (document < 0 || std::size_t(document) >= records_.size())) {
        if (imageSet)
            *imageSet = nullptr;
        return E_FAIL;
    }
    return Report([&] {
        Out(imageSet) = nullptr;
        const std::shared_ptr<OpenedSet> opened = ReadDocument(PathOf(fileName), index);
        LoadImages(opened, flags);
        opened->set.CopyTo(imageSet);
    });
}

/// A document of resolution levels is one large image; any other is opened as its set, and
/// handed out as the set's first image.
HRESULT CHxImageSetFileHxs::OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image)
{
    return Report([&] {
        Out(image) = nullptr;
        const std::filesystem::path path = PathOf(fileName);
        if (RecordsOf(path).empty())
            Probe(path);
        const LONG document = DocumentIndex(index);
        Require(document >= 0 && std::size_t(document) < records_.size(), E_FAIL,
                "the file has no such document");
        if (records_[std::size_t(document)]->record.HasLevels()) {
            OpenLargeImage(ReadDocument(path, index), Making(flags)).CopyTo(image);
            return;
        }
        if (!(flags & hxicfFramesOnDemand))
            return;
        const std::vector<api::Image> images = LoadImages(ReadDocument(path, index), flags);
        Require(!images.empty(), kCorruptSetData, "the document has no image");
        // The image handed out is shown unless the caller keeps it hidden.
        if (!(flags & hxicfHidden))
            images.front().SetVisible(true);
        images.front().CopyTo(image);
    });
}

HRESULT CHxImageSetFileHxs::GetFileAttribute(BSTR name, VARIANT* value)
{
    return Report([&] {
        Out(value).vt = VT_EMPTY;
        if (!lastSet_ || View(name).empty())
            return;
        if (const std::optional<std::u16string> text = SetElement(lastSet_).Text(View(name)))
            *value = Variant(*text).Detach();
    });
}

} // namespace

HXU::ClassEntry HxsClass()
{
    return {CLSID_HxImageSetFileHxs, u"HxImageSetFileHxsLib.HxImageSetFileHxs",
            Allocate<CHxImageSetFileHxs>, [] {
                // The library's application is its class, and the class key names it too.
                return PluginAppIdScript("%CLSID%", "HxImageSetFileHxsLib",
                                         "HxImageSetFileHxsLib.DLL") +
                       R"(
HKCR {
    NoRemove CLSID {
        NoRemove %CLSID% { val AppID = s '%CLSID%' }
    }
})";
            }};
}

} // namespace hx::imagesets
