#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_plugin.h"

#include "common/module/module.h"
#include "common/values/arrays.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_limits.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/image_sets.h"
#include "interfaces/host/pixel_type.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/files/paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <span>

namespace hx::dm3 {
namespace {

using namespace imagesets;

constexpr DWORD kHelpContext = 34966;
/// Added to the caller's flags for the images of a set: read from a file, out of the list of
/// images, and hidden until they are whole.
constexpr LONG kSetImageFlags = hxicfFromFile | hxicfNotListed | hxicfHidden;
/// Added for the images of a document, which the list of images shows.
constexpr LONG kDocumentImageFlags = hxicfFromFile | hxicfHidden;
constexpr LONG kSingleImageDocument = 1;
constexpr LONG kSeveralPlaneDocument = 2;

/// Whether any later change of the file gets another change time, which the clock's steps would
/// hide for a file changed a moment ago. Some file systems keep no fractions of a second.
bool IsSettled(const std::optional<FileVersion>& version)
{
    using namespace std::chrono;
    if (!version)
        return false;
    const auto changed =
        seconds(version->changedSeconds) + nanoseconds(version->changedNanoseconds);
    const auto age = system_clock::now().time_since_epoch() - changed;
    return age > (version->changedNanoseconds != 0 ? milliseconds(20) : milliseconds(2000));
}

} // namespace

CHxImageSetFileDm3::CHxImageSetFileDm3() : Implements(CLSID_HxImageSetFileDm3, kHelpContext) {}

void CHxImageSetFileDm3::ScanFile(const std::u16string& path)
{
    Check(TryScanFile(path));
}

HRESULT CHxImageSetFileDm3::TryScanFile(const std::u16string& path)
{
    Require(!hold_->file, kCannotOpenSetFile, "The object holds a file open already.");
    if (const std::shared_ptr<DmSourceFile> probed = TakeProbedFile(path)) {
        hold_->file = probed;
        hold_->scanned = probed;
        return S_OK;
    }
    records_.clear();
    refused_.clear();
    imageCount_ = 0;
    unscanned_ = 0;
    recordOfSet_.Clear();
    pixelTypes_.Clear();
    signedCalibrations_.Clear();
    imageTexts_.reset();
    HRESULT refusal = S_OK;
    const std::shared_ptr<DmSourceFile> file = DmSourceFile::TryOpen(path, refusal);
    if (!file)
        return refusal;
    baseName_ = SetBaseName(path);
    DmFileScan scan = ScanImages(*file, baseName_);
    records_ = std::move(scan.records);
    refused_ = std::move(scan.refused);
    imageCount_ = scan.imageCount;
    unscanned_ = scan.unscanned;
    setNames_ = std::move(scan.names);
    recordOfSet_.Reserve(records_.size());
    hold_->file = file;
    hold_->scanned = file;
    return S_OK;
}

std::shared_ptr<DmSourceFile> CHxImageSetFileDm3::TakeProbedFile(const std::u16string& path)
{
    // Nothing has touched the records since the probe: every use of them needs a file held.
    const ProbedFile probed = std::exchange(probed_, {});
    if (!probed.file || probed.file->Path() != path || !probed.file->Resume(*probed.version))
        return nullptr;
    return probed.file;
}

bool CHxImageSetFileDm3::CanOpenFile(const std::filesystem::path& path)
{
    bool canOpen = false;
    Check(ProbeFile(path, canOpen));
    return canOpen;
}

/// Whatever the reader cannot open is refused, not answered false, and most files of other kinds
/// end here. The file is let go again unless the object held it before; what the scan found of a
/// file that it can open is kept for the open that follows.
HRESULT CHxImageSetFileDm3::ProbeFile(const std::filesystem::path& path, bool& canOpen)
{
    const std::optional<FileVersion> version = VersionOf(path);
    const HRESULT code = TryScanFile(PathText(path));
    canOpen = SUCCEEDED(code);
    const std::shared_ptr<DmSourceFile> file = std::exchange(hold_->file, nullptr);
    if (!file)
        return code;
    hold_->scanned.reset();
    file->Close();
    if (IsSettled(version))
        probed_ = {file, version};
    return code;
}

/// A set that cannot be described costs only itself, and the user is told why it was left out;
/// when none is described, the first failure in the file's order is the Open's. Each set is one
/// channel, and the sets beyond those that a file holds are left out together, told once.
void CHxImageSetFileDm3::OpenFile(const std::filesystem::path& path, SetCollection& sets)
{
    ScanFile(PathText(path));
    const DmSetMaking making{.path = hold_->file->Path(),
                             .source = Variant(hold_->file->Path()),
                             .baseName = baseName_,
                             .plugin = ControllingUnknown(),
                             .placement = &placement_};
    std::vector<DmRefusedImage> leftOut;
    std::u16string name;
    const std::size_t held = std::min(records_.size(), std::size_t(kFileChannelLimit));
    for (DmImageRecord& record : std::span(records_).first(held)) {
        const api::ImageSets list = sets.Get();
        setNames_.Write(record.imageIndex, name);
        const api::ImageSet set = list.Add(name);
        try {
            DescribeDmImageSet(set, record, making);
            KnowSet(set, record);
        } catch (...) {
            leftOut.push_back({record.imageIndex, std::current_exception()});
            list.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
        }
    }
    if (!refused_.empty()) {
        // Both lists are in the file's order already.
        std::vector<DmRefusedImage> all;
        all.reserve(leftOut.size() + refused_.size());
        std::ranges::merge(leftOut, refused_, std::back_inserter(all), {},
                           &DmRefusedImage::imageIndex, &DmRefusedImage::imageIndex);
        leftOut = std::move(all);
    }
    if (!leftOut.empty() && leftOut.size() == records_.size() + refused_.size()) {
        // An Open that fails holds no file, so that the object can open another.
        hold_->file.reset();
        std::rethrow_exception(leftOut.front().reason);
    }
    for (const auto& [image, reason] : leftOut)
        LogLeftOut(setNames_.Of(image), reason);
    if (unscanned_ > 0) {
        setNames_.Write(refused_.back().imageIndex + 1, name);
        static_assert(kMostRefusedImages == 1000);
        std::string reason = "A file leaves out at most 1,000 images that cannot be described one "
                             "by one.";
        if (unscanned_ == 2)
            reason += " The set after this one is left out too.";
        else if (unscanned_ > 2)
            reason += fmt::format(" The {} sets after this one are left out too.", unscanned_ - 1);
        LogLeftOut(name, std::make_exception_ptr(Error(kSetOptionsNotSupported, reason)));
    }
    if (held < records_.size()) {
        setNames_.Write(records_[held].imageIndex, name);
        const std::size_t after = records_.size() - held - 1;
        std::string reason = "The sets of a file hold at most 131,072 channels together.";
        if (after > 0)
            reason += fmt::format(" The {} sets after this one are left out too.", after);
        LogLeftOut(name, std::make_exception_ptr(Error(kSetOptionsNotSupported, reason)));
    }
}

/// Every set of a collection, each found by identity; those already loaded are passed over.
void CHxImageSetFileDm3::LoadSets(const VARIANT& imageSet, LONG flags)
{
    for (const api::ImageSet& set : FindImageSets(imageSet))
        LoadSet(set, flags);
}

void CHxImageSetFileDm3::LoadSet(const api::ImageSet& set, LONG flags)
{
    DmImageRecord& record = RecordOfSet(set);
    if (record.planesLoaded == record.planeCount)
        return;
    const std::shared_ptr<DmSourceFile> file = hold_->Current();
    HXU::ProgressLevel level(Progress(), file ? std::u16string_view(file->Path()) : u"");
    // Only the one image of a file can be part of a larger set. The record keeps its own sizes,
    // so that a load that fails can be tried again.
    std::optional<DmImageRecord> mapped;
    if (imageCount_ == 1) {
        mapped = record;
        MapSetFrames(set, *mapped);
    }
    const DmImageRecord& loaded = mapped ? *mapped : record;
    const std::vector<api::Image> images = CreateImages(set, loaded, flags | kSetImageFlags);
    record.planesLoaded = record.planeCount;
    ShowAndCount(set, loaded, images, flags);
}

void CHxImageSetFileDm3::KnowSet(const api::ImageSet& set, DmImageRecord& record)
{
    if (record.set != nullptr)
        recordOfSet_.Erase(record.set);
    record.set = TryQuery<IUnknown>(set.Raw()).Get();
    const auto place = std::size_t(&record - records_.data());
    // The address of a set that has gone may come back as another's: it then names this record
    // and no longer the one that it named.
    if (const std::optional<std::size_t> before = recordOfSet_.Insert(record.set, place);
        before && *before != place)
        records_[*before].set = nullptr;
}

DmImageRecord& CHxImageSetFileDm3::RecordOfSet(const api::ImageSet& set)
{
    const ComPtr<IUnknown> identity = TryQuery<IUnknown>(set.Raw());
    // The host mostly loads the sets of a file in their order: the record after the last one
    // found is tried first, before a lookup that would miss the cache for each of many sets.
    const std::size_t next = lastFound_ + 1;
    if (identity != nullptr && next < records_.size() && records_[next].set == identity.Get()) {
        lastFound_ = next;
        return records_[next];
    }
    const std::optional<std::size_t> found = recordOfSet_.Find(identity.Get());
    if (!found)
        Throw(kForeignImageSet);
    lastFound_ = *found;
    return records_[*found];
}

std::vector<api::Image> CHxImageSetFileDm3::CreateImages(const api::ImageSet& set,
                                                         const DmImageRecord& record, LONG flags)
{
    const std::shared_ptr<DmSourceFile> file = hold_->Current();
    const DmImageMaking making{.engine = Engine(),
                               .parent = ParentObject(),
                               .plugin = ControllingUnknown(),
                               .flags = flags,
                               .baseName = baseName_,
                               .hold = hold_,
                               .pixelTypes = &pixelTypes_,
                               .placement = &placement_,
                               .signedCalibrations = &signedCalibrations_,
                               .texts = &ImageTexts(),
                               .setNames = &setNames_};
    return CreateDmChannelImages(set, record, file, making);
}

const DmImageTexts& CHxImageSetFileDm3::ImageTexts()
{
    if (!imageTexts_)
        imageTexts_ = ImageTextsOf(baseName_);
    return *imageTexts_;
}

void CHxImageSetFileDm3::ShowAndCount(const api::ImageSet& set, const DmImageRecord& record,
                                      const std::vector<api::Image>& images, LONG flags) const
{
    if (!(flags & kSetLoadHidden))
        for (const api::Image& image : images)
            image.SetVisible(true);
    if (images.empty())
        return;
    // The images are of the file's shared type of their data, whose size the host gave once.
    const std::shared_ptr<DmSourceFile> file = hold_->Current();
    LONG bits =
        file ? pixelTypes_.BitsPerPixel(file->Description(record.imageIndex).dataTypeCode) : 0;
    if (bits == 0)
        bits = images.front().PixelType().BitsPerPixel();
    const LONGLONG rowBytes = LONGLONG(bits / 8) * LONGLONG(record.width);
    set.SetLoadedSize(record.planeCount, LONGLONG(record.planeCount) * record.height * rowBytes);
}

DmImageRecord& CHxImageSetFileDm3::RecordAt(const VARIANT& index)
{
    Variant number;
    Check(VariantChangeType(&number, &index, 0, VT_I4));
    const LONG position = number.lVal;
    Require(position >= 0 && std::size_t(position) < records_.size(), E_INVALIDARG,
            "The file has no document of that index.");
    return records_[std::size_t(position)];
}

HRESULT CHxImageSetFileDm3::GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                                            VARIANT_BOOL* hasDocuments)
{
    return Report([&] {
        Require(kinds && indices, E_POINTER);
        Out(hasDocuments) = VARIANT_FALSE;
        ScanFile(std::u16string(View(fileName)));
        // One image of several planes is a set, not a list of documents.
        if (imageCount_ == 1 && records_.front().planeCount > 1)
            return;
        std::vector<LONG> documentKinds;
        std::vector<LONG> positions;
        for (const DmImageRecord& record : records_) {
            documentKinds.push_back(record.planeCount == 1 ? kSingleImageDocument
                                                           : kSeveralPlaneDocument);
            positions.push_back(LONG(positions.size()));
        }
        *kinds = HXU::MakeArray(documentKinds).Detach();
        *indices = HXU::MakeArray(positions).Detach();
        *hasDocuments = VARIANT_TRUE;
    });
}

/// The first channel's image of a record of the last scan; the name is not read.
HRESULT CHxImageSetFileDm3::OpenDocument(BSTR, VARIANT index, LONG flags, IHxImage** image)
{
    return Report([&] {
        Out(image) = nullptr;
        DmImageRecord& record = RecordAt(index);
        if (!(flags & kSetLoadFramesOnDemand))
            return;
        const std::vector<api::Image> images =
            CreateImages({}, record, flags | kDocumentImageFlags);
        record.planesLoaded = record.planeCount;
        if (images.empty())
            return;
        if (!(flags & kSetLoadHidden))
            images.front().SetVisible(true);
        images.front().CopyTo(image);
    });
}

HRESULT CHxImageSetFileDm3::OpenDocumentImageSets(BSTR, VARIANT index, LONG flags,
                                                  IHxImageSet** imageSet)
{
    return Report([&] {
        Out(imageSet) = nullptr;
        DmImageRecord& record = RecordAt(index);
        const std::shared_ptr<DmSourceFile> file = hold_->Current();
        Require(file, kSetReadFailed, "The file of the documents is no longer open.");
        SetCollection sets(nullptr, ParentObject(), Engine());
        const api::ImageSet set = sets.Get().Add(setNames_.Of(record.imageIndex));
        DescribeDmImageSet(set, record,
                           {.path = file->Path(),
                            .source = Variant(file->Path()),
                            .baseName = baseName_,
                            .plugin = ControllingUnknown()});
        KnowSet(set, record);
        const std::vector<api::Image> images =
            CreateImages(set, record, flags | kDocumentImageFlags);
        record.planesLoaded = record.planeCount;
        ShowAndCount(set, record, images, flags);
        set.CopyTo(imageSet);
    });
}

HXU::ClassEntry Dm3Class()
{
    return {CLSID_HxImageSetFileDm3, u"HxImageSetFileDm3Lib.HxImageSetFileDm3",
            Allocate<CHxImageSetFileDm3>, [] {
                return PluginAppIdScript("%CLSID%", "HxImageSetFileDm3Lib",
                                         "HxImageSetFileDm3Lib.dll");
            }};
}

} // namespace hx::dm3
