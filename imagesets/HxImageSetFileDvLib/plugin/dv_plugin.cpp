/*
 * The plug-in class through which the host recognises, opens and loads DeltaVision files.
 * CanOpenFile looks only at the size and identifier of the header; OpenFile reads the header and
 * records into file_ and adds one described set without pixels. LoadSet then makes the images and,
 * unless frames are wanted on demand, reads the planes into them in file order. It needs the file_
 * that OpenFile left, and sectionsLoaded_ keeps it from loading the same set twice.
 */
#include "interfaces/HxImageSetFileDvLib/dv.h"

#include "common/host_access/application.h"
#include "common/module/module.h"
#include "common/progress/progress_meter.h"
#include "imagesets/HxImageSetFileDvLib/plugin/dv_set.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_file_base.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"
#include "platform/text/strings.h"
#include "platform/typelib/dispatch_impl.h"

namespace hx::imagesets {
namespace {

constexpr DWORD kHelpContext = 34945;
constexpr std::uint16_t kIdentifier = 0xC0A0;
/// Flags that every image of a set is made with: read from a file, and hidden until it is whole.
constexpr LONG kImageFlags = hxicfFromFile | hxicfHidden;

/// 0 for a DeltaVision file of either byte order, else the message that tells why not.
HRESULT RecognitionFailure(const std::filesystem::path& path)
{
    const File file = File::TryOpen(path);
    if (!file)
        return kCannotOpenSetFile;
    Bytes header(HXU::DvHeader::kSize);
    if (file.ReadSomeAt(0, header) != header.size())
        return kInvalidSourcePath;
    // The two bytes are loaded as this machine orders them and compared both ways round. On a
    // little-endian machine A0 C0 loads as 0xC0A0 and C0 A0 as 0xA0C0, the swapped value, and both
    // are accepted.
    const auto identifier = Load<std::uint16_t>(header.data() + 96);
    return identifier == kIdentifier || identifier == ByteSwapped(kIdentifier) ? S_OK
                                                                               : kCorruptSetHeader;
}

class CHxImageSetFileDv final : public CHxImageSetFileBase<IHxImageSetFileDv> {
public:
    CHxImageSetFileDv() : CHxImageSetFileBase(CLSID_HxImageSetFileDv, kHelpContext) {}

private:
    /// A file of another kind is refused with the reason, which the caller gets with false.
    bool CanOpenFile(const std::filesystem::path& path) override
    {
        Check(RecognitionFailure(path));
        return true;
    }

    void OpenFile(const std::filesystem::path& path, SetCollection& sets) override;
    void LoadSet(const api::ImageSet& set, LONG flags) override;

    void AddSet(const api::ImageSets& sets);
    void ReadAllPlanes(const std::vector<api::Image>& images);

    std::shared_ptr<DvSetFile> file_;
    RaisedSignedCalibrations signedCalibrations_;
    // 0 until a load has finished, then the header's section count. Open accepts no header with
    // fewer than one section, so 0 cannot be mistaken for a loaded set.
    std::int32_t sectionsLoaded_ = 0;
};

void CHxImageSetFileDv::OpenFile(const std::filesystem::path& path, SetCollection& sets)
{
    signedCalibrations_.Clear();
    // The file must be in place before AddSet, which takes the set's name and description from it.
    file_ = DvSetFile::Open(path);
    sectionsLoaded_ = 0;
    AddSet(sets.Get());
}

/// A set that cannot be described whole is removed again.
void CHxImageSetFileDv::AddSet(const api::ImageSets& sets)
{
    const api::ImageSet set = sets.Add(file_->SetName());
    try {
        set.SetUpdating(true);
        set.SetDescription(file_->Description());
        DescribeDvImageSet(set, *file_);
        SetImageSetFileProperty(set, ControllingUnknown());
        set.SetUpdating(false);
    } catch (...) {
        sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
        throw;
    }
}

void CHxImageSetFileDv::LoadSet(const api::ImageSet& set, LONG flags)
{
    // Without an opened file there is nothing that the set could have come from.
    Require(file_, kForeignImageSet);
    const HXU::DvHeader& header = file_->Header();
    if (sectionsLoaded_ == header.sections)
        return;
    HXU::ProgressLevel level(Progress());
    // Opens the file for its planes now, so that one that has gone fails the load before any image
    // is made.
    file_->Data();
    const auto reader = std::make_shared<DvFrameReader>(file_);
    const SetImageMaking making{.engine = Engine(),
                                .parent = ParentObject(),
                                .plugin = ControllingUnknown(),
                                .flags = flags | kImageFlags,
                                .signedCalibrations = &signedCalibrations_};
    const std::vector<api::Image> images = CreateDvChannelImages(set, *file_, making, reader);
    // Both tests use the caller's flags, not making.flags, in which hxicfHidden is always set.
    // Images therefore stay hidden while their planes are read and are shown only if the caller
    // did not ask for hidden ones.
    if (!(flags & hxicfFramesOnDemand))
        ReadAllPlanes(images);
    if (!(flags & hxicfHidden))
        for (const api::Image& image : images)
            image.SetVisible(true);
    // Set only after images and planes are done, so a load that throws on the way does not count
    // as loaded.
    sectionsLoaded_ = header.sections;
    // The product is taken in 64 bits: 2000 planes of 2,097,152 bytes make 4,194,304,000, more
    // than a LONG holds.
    set.SetLoadedSize(sectionsLoaded_, LONGLONG(header.PlaneBytes()) * LONGLONG(sectionsLoaded_));
    set.SetModified(false);
}

/// In the order of the file, each plane into its frame with one read.
void CHxImageSetFileDv::ReadAllPlanes(const std::vector<api::Image>& images)
{
    const HXU::DvPlaneOrder& order = file_->Order();
    // Sections beyond whole wavelengths, times and Z positions belong to no frame.
    const std::int32_t sections = order.Waves() * order.FramesPerWave();
    Progress().SetRange(0, sections);
    for (std::int32_t s = 0; s < sections; ++s) {
        // Turns the file's order back into a wave, which picks the image, and a frame within it.
        // Neighbouring sections may thus go to different images.
        const HXU::DvPlaneIndex index = order.IndexOf(s);
        const api::ImageData data = images[std::size_t(index.wave)].CreateDataAccess(
            Variant(), hxiiAllChannels, order.FrameOf(index));
        auto* pixels = static_cast<std::uint8_t*>(data.RowPointer(0, hxdaWrite));
        // The whole plane goes in from the start of row 0, so the rows of the frame must follow
        // each other without padding.
        file_->ReadPlane(s, {pixels, file_->Header().PlaneBytes()});
        // Committed only after a complete read; if ReadPlane throws, this is not reached.
        data.Commit();
        Progress().StepOrAbort(s + 1);
    }
}

} // namespace

HXU::ClassEntry DvClass()
{
    return {CLSID_HxImageSetFileDv, u"HxImageSetFileDvLib.HxImageSetFileDv",
            Allocate<CHxImageSetFileDv>, [] {
                return PluginAppIdScript("%CLSID%", "HxImageSetFileDvLib",
                                         "HxImageSetFileDvLib.DLL");
            }};
}

} // namespace hx::imagesets
