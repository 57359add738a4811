/*
 * Serves a slide file to the host either as an image set or as a single document image. Both ways
 * go through DescribeSlide, which keeps the slide last described in slide_, while OpenFile also
 * keeps its slide in opened_ for the set it adds. LoadSet must follow OpenFile and builds images
 * that read regions of the slide on demand. Saving is refused.
 */
#include "imagesets/HxImageSetFileOSLib/plugin/os_set_file.h"

#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/safe_array.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

namespace hx::slides {
namespace {

// Help contexts of the reported errors.
constexpr DWORD kPluginHelp = 34971;
constexpr DISPID kDocumentHelp = 34968;
constexpr DISPID kDocumentBuildHelp = 34949;

/// Handed to the reporter as it stands, so that the caller sees 0x8400CB2B.
constexpr HRESULT kSavingRefused = 52011;

constexpr LONG kOneImage = 1;
constexpr LONG kWholeImage = -3;
/// Marks an image whose slide is read by level.
constexpr LONG kHasLevels = 0x8000000;

} // namespace

CHxImageSetFileOS::CHxImageSetFileOS() : Implements(CLSID_HxImageSetFileOS, kPluginHelp) {}

bool CHxImageSetFileOS::DescribeSlide(const std::filesystem::path& path)
{
    // The storages of the slide held before keep theirs, even of the same file.
    std::shared_ptr<OpenedSlide> opened = OpenedSlide::Open(path.string());
    // A file that cannot be opened leaves the slide described before in place.
    if (!opened)
        return false;
    slide_ = std::move(opened);
    return true;
}

bool CHxImageSetFileOS::CanOpenFile(const std::filesystem::path& path)
{
    return DescribeSlide(path);
}

void CHxImageSetFileOS::OpenFile(const std::filesystem::path& path, imagesets::SetCollection& sets)
{
    Require(DescribeSlide(path), imagesets::kNoSetFileName);
    // Kept apart from slide_, which a later query about another file replaces, so that LoadSet
    // still builds from the slide of the opened set.
    opened_ = slide_;
    loadCounter_ = -1;
    NewSet(*opened_, sets.Get());
}

void CHxImageSetFileOS::NewSet(const OpenedSlide& slide, const api::ImageSets& sets)
{
    const SlideSetRecord& record = slide.Set();
    const api::ImageSet set = sets.Add(FromUtf8(record.title));
    imagesets::SetImageSetFileProperty(set, static_cast<IHxImageSetFileOS*>(this));
    set.SetFileName(OpenedName());
    set.DeclareSource(Variant(OpenedName()), imagesets::MakeExtents({{hxsdChannel, 1}}),
                      imagesets::MakeLocations({}));
    // Three bytes a pixel, with both bounds inclusive: 0 to 99 across and 0 to 49 down make 3 *
    // 100 * 50 = 15000. Starting with a LONGLONG keeps the product in 64 bits.
    const LONGLONG bytes = LONGLONG{3} * (record.boundsRight - record.boundsLeft + 1) *
                           (record.boundsBottom - record.boundsTop + 1);
    set.SetSize(record.frameCount, bytes);
}

void CHxImageSetFileOS::LoadSet(const api::ImageSet& set, LONG flags)
{
    Require(opened_, imagesets::kForeignImageSet);
    // OpenFile resets the counter to -1, and a finished load sets it to the frame count, so a
    // repeated load returns here without making the images again.
    if (loadCounter_ == opened_->Set().frameCount)
        return;
    Progress().BeginProgress();
    // Ends the progress display on an exception too.
    const ScopeExit end([&] { Progress().EndProgress(); });
    // A slide is never loaded whole: its images read regions, whatever the flags ask.
    const std::vector<api::Image> images =
        BuildSetImages(opened_, set, flags | hxicfFromFile | hxicfNotListed | hxicfHidden);
    if (!(flags & hxicfHidden)) {
        for (const api::Image& image : images)
            image.SetVisible(true);
    }
    // Set only at the end, so a load that failed can be tried again.
    loadCounter_ = opened_->Set().frameCount;
}

HRESULT CHxImageSetFileOS::Save(VARIANT, BSTR, VARIANT, LONG)
{
    return ReportHResult(kSavingRefused, kPluginHelp);
}

HRESULT CHxImageSetFileOS::GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                                           VARIANT_BOOL* hasDocuments)
{
    return ToHResult([&] {
        Out(hasDocuments) = VARIANT_FALSE;
        if (!DescribeSlide(ToPath(View(fileName))))
            return;
        // The slide is closed but slide_ stays set, so an OpenDocument that follows serves this
        // slide and does not describe its own file name.
        slide_->Close();
        const LONG kind = kOneImage, index = 0;
        // VariantClear reads the old contents, so the caller must pass initialised variants. The
        // flag turns true only after both arrays are in place.
        VariantClear(&Out(kinds));
        VariantClear(&Out(indices));
        *kinds = Variant(SafeArray::From(std::span(&kind, 1))).Detach();
        *indices = Variant(SafeArray::From(std::span(&index, 1))).Detach();
        *hasDocuments = VARIANT_TRUE;
    });
}

HRESULT CHxImageSetFileOS::OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image)
{
    return Guarded(kDocumentHelp, [&]() -> HRESULT {
        Out(image) = nullptr;
        const LONG document = Variant(index).As<LONG>();
        // A plug-in that has described a slide serves that one.
        if (!slide_)
            Require(DescribeSlide(ToPath(View(fileName))), imagesets::kNoSetFileName);
        // A slide holds one document, so only index 0 is accepted, the same one that
        // GetDocumentInfo lists.
        Require(document == 0, E_INVALIDARG);
        std::vector<api::Image> images;
        // Errors of the build are caught here, inside the outer guard, so that they are reported
        // under their own help context.
        const HRESULT built = ToHResult(
            [&] { images = BuildSetImages(slide_, nullptr, flags | hxicfFromFile | hxicfHidden); });
        if (FAILED(built))
            return ReportHResult(built, kDocumentBuildHelp);
        api::Image& made = images.front();
        // The image is built hidden whatever the flags say, and shown only once it exists and the
        // caller did not ask for a hidden one.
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

std::string AppIdScript()
{
    return imagesets::PluginAppIdScript("{4CD9CE1E-7D8D-46B4-B759-48F460C6565A}",
                                        "HxImageSetFileOSLib", "HxImageSetFileOSLib.dll");
}

// The module's source declares this function itself and calls it for its class list, so the
// signature and namespace must stay the same in both places.
HXU::ClassEntry SetFileClass()
{
    return {CLSID_HxImageSetFileOS, u"HxImageSetFileOSLib.HxImageSetFileOS",
            Allocate<CHxImageSetFileOS>, AppIdScript};
}

} // namespace hx::slides
