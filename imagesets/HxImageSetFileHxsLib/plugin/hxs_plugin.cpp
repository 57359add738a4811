#include "interfaces/HxImageSetFileHxsLib/hxs.h"

#include "common/host_access/application.h"
#include "common/module/module.h"
#include "imagesets/HxImageSetFileHxsLib/plugin/set_frames.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_file_reader.h"
#include "imagesets/HxImageSetFileHxsLib/writer/set_file_writer.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_file_base.h"
#include "interfaces/host/item.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"

namespace hx::imagesets {
namespace {

constexpr DWORD kHelpContext = 34940;
/// Flags that every image of a set is made with: read from a file, and hidden until it is whole.
constexpr LONG kImageFlags = hxicfFromFile | hxicfHidden;
/// Writes every set whole, rather than the part that its active region holds.
constexpr LONG kSaveWholeSets = 0x100000;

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

class CHxImageSetFileHxs final : public CHxImageSetFileBase<IHxImageSetFileHxs> {
public:
    CHxImageSetFileHxs() : CHxImageSetFileBase(CLSID_HxImageSetFileHxs, kHelpContext) {}

    HRESULT Save(VARIANT imageSets, BSTR fileName, VARIANT, LONG flags) override
    {
        return Report([&] { SaveSets(imageSets, ToPath(View(fileName)), flags); });
    }

private:
    void SaveSets(const VARIANT& imageSets, const std::filesystem::path& path, LONG flags);
    /// Tells the set's followers that its element is open, so that they may add to it.
    void NotifySaving(const api::Engine& engine, const api::ImageSet& set);

    /// A document that is not a set file is refused with the reason, which the caller gets
    /// with false.
    bool CanOpenFile(const std::filesystem::path& path) override
    {
        const XmlDocument document = LoadSetDocument(path);
        ProbeSetFile(FindSetFileRoot(document), RecordsOf(path));
        return true;
    }

    void OpenFile(const std::filesystem::path& path, SetCollection& sets) override
    {
        const XmlDocument document = LoadSetDocument(path);
        const XmlNode root = FindSetFileRoot(document);
        const SetReading reading{.engine = Engine(), .plugin = ControllingUnknown()};
        ReadSetFile(root, path, sets.Get(), std::nullopt, reading, RecordsOf(path));
    }

    void LoadSet(const api::ImageSet& set, LONG flags) override;

    /// The records of the file; another file starts a new list, and the sets of the earlier one
    /// live on in the storages that read them.
    OpenedSets& RecordsOf(const std::filesystem::path& path)
    {
        if (!IsSameFile(path, recordsFile_) && path != recordsFile_) {
            records_.clear();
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
    FrameFileReader frames_;
};

void CHxImageSetFileHxs::SaveSets(const VARIANT& imageSets, const std::filesystem::path& path,
                                  LONG flags)
{
    // Refuses an empty collection, and anything that is no set.
    const std::vector<api::ImageSet> all = FindImageSets(imageSets);
    const api::ImageSets sets = api::ImageSets::TryQuery(ObjectOf(imageSets));
    HXU::ProgressLevel level(Progress(), OpenedName());
    // A plug-in that only saves needs no parent: the sets lead to their host.
    const api::Engine engine = ParentObject() ? Engine() : HXU::GetHostEngine(all.front().Raw());
    const SetWriting writing{
        .engine = engine,
        .wholeSet = (flags & kSaveWholeSets) != 0,
        .frames = &frames_,
        .userData = [&](const api::ImageSet& set, XmlNode&, int) { NotifySaving(engine, set); }};
    const XmlDocument document = WriteSetDocument(sets, all.front(), path, writing);
    frames_.Close();
    document.Save(path);
}

void CHxImageSetFileHxs::NotifySaving(const api::Engine& engine, const api::ImageSet& set)
{
    engine.ItemOf(set).Notify(hxiseSaving, Variant(TryQuery<IDispatch>(ControllingUnknown())));
}

void CHxImageSetFileHxs::LoadSet(const api::ImageSet& set, LONG flags)
{
    const std::shared_ptr<OpenedSet> opened = FindRecord(set);
    SetRecord& record = opened->record;
    if (record.loadedFrames == record.TotalFrames())
        return;
    HXU::ProgressLevel level(Progress());
    const SetImageMaking making{.engine = Engine(),
                                .parent = ParentObject(),
                                .plugin = ControllingUnknown(),
                                .flags = flags | kImageFlags};
    const std::vector<api::Image> images = LoadSetImages(opened, making, Progress());
    // A set loaded at once is not marked, so that a second load places its images again.
    if (flags & hxicfFramesOnDemand)
        record.loadedFrames = record.TotalFrames();
    if (!(flags & hxicfHidden))
        for (const api::Image& image : images)
            image.SetVisible(true);
    set.SetModified(false);
}

} // namespace

HXU::ClassEntry HxsClass()
{
    return {CLSID_HxImageSetFileHxs, u"HxImageSetFileHxsLib.HxImageSetFileHxs",
            Allocate<CHxImageSetFileHxs>, [] {
                return PluginAppIdScript("%CLSID%", "HxImageSetFileHxsLib",
                                         "HxImageSetFileHxsLib.DLL");
            }};
}

} // namespace hx::imagesets
