/*
 * Recognises, opens and loads image sets from TIFF files, OME-TIFF files, folders of numbered
 * images and tiled sets. Opening sorts a path into one of these kinds, adds one or more filled
 * sets to the host's collection and keeps the source in opened_ or openedFolder_, one of them at a
 * time. Loading comes later and makes images from that kept source, so a set can be loaded only
 * after an open. The document methods work beside this on a path or a list of files, and share OME
 * sources with opening through documented_.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_set_file.h"

#include "common/module/module.h"
#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/plugin/folder_colours.h"
#include "imagesets/HxImageSetFileTifLib/plugin/folder_description.h"
#include "imagesets/HxImageSetFileTifLib/plugin/image_creation.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_documents.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_set_building.h"
#include "imagesets/HxImageSetFileTifLib/plugin/set_filling.h"
#include "imagesets/HxImageSetFileTifLib/tiff/embedded_calibration.h"
#include "imagesets/HxImageSetFileTifLib/tiff/plane_reader.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tile_decoding.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/HxImageSetFileTifLib/image_set_file_tif.h"
#include "platform/automation/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/files/paths.h"

#include <functional>

namespace hx::tifset {
namespace {

using namespace imagesets;

/// The help context of every report of the plug-in.
constexpr DWORD kHelpContext = 34953;
/// The flags that the plug-in adds to the caller's when it makes images.
constexpr LONG kAddedFlags = 0x02 | kSetLoadHidden;
/// A document of one image.
constexpr LONG kSingleImageDocument = 1;
/// A document of several planes.
constexpr LONG kMultiFrameDocument = 2;

std::string AppIdScript()
{
    return PluginAppIdScript("{34A47D52-031B-4EDF-BE30-CCEF115B003C}", "HxImageSetFileTifLib",
                             "HxImageSetFileTifLib.dll");
}

/// The calibration that the first TIFF file of a folder's frames gives: its frames share it as
/// they share that file's size. Null where the file gives none, or the frames are of another kind.
api::SpatialCalib FolderCalibration(const CalibrationHost& host, const FolderSetDescription& folder)
{
    // Only TIFF frames are read for tags; a folder of another image kind goes without a
    // calibration.
    if (folder.tileImageKind != kTileTiff)
        return nullptr;
    // Only channel 0 is searched. The first frame whose file exists decides: if frames 0 and 1
    // have no file, frame 2 is read, and its answer is returned even when it is null.
    for (std::int32_t frame = 0; frame < folder.framesPerChannel; ++frame) {
        const std::filesystem::path file = folder.FileOf(0, frame);
        if (!file.has_filename() || !std::filesystem::is_regular_file(file))
            continue;
        try {
            CHxBigTiffReader reader;
            reader.Open(file);
            const tiff::DirectoryTags& tags = reader.File().Tags();
            // Needed by the call but not used afterwards: only the calibration leaves this
            // function.
            StageOffsets offsets;
            return ReadSpatialCalibration(host, tags, file, tags.Text(TIFFTAG_IMAGEDESCRIPTION),
                                          offsets);
        } catch (const Error& error) {
            // Its frame is read black, as a frame of a file that does not read.
            if (error.Code() == E_OUTOFMEMORY)
                throw;
            // An unreadable first file ends the search with no calibration instead of failing the
            // whole folder; only a lack of memory is passed on.
            return nullptr;
        }
    }
    return nullptr;
}

/// Nothing for a file that libtiff does not read.
std::shared_ptr<TiffSetSource> TryOpen(const std::filesystem::path& path)
{
    // Stays null when the constructor throws, so callers test the pointer and choose between
    // declining the file and raising an error.
    std::shared_ptr<TiffSetSource> source;
    ToHResult([&] { source = std::make_shared<TiffSetSource>(path); });
    return source;
}

/// Adds a set to the collection, fills it while it is updating, and records the plug-in on it.
void AddFilledSet(SetCollection& sets, std::u16string_view name, IUnknown* plugin,
                  const std::function<void(const api::ImageSet&)>& fill)
{
    const api::ImageSet set = sets.Get().Add(name);
    set.SetUpdating(true);
    try {
        fill(set);
    } catch (...) {
        // Guarded, so that a second failure while ending the update cannot replace the exception
        // that is rethrown below.
        ToHResult([&] { set.SetUpdating(false); });
        throw;
    }
    set.SetUpdating(false);
    // Comes last, so only a set whose filling succeeded is marked with the plug-in.
    SetImageSetFileProperty(set, plugin);
}

void ShowImages(const std::vector<api::Image>& images)
{
    for (const api::Image& image : images)
        image.SetVisible(true);
}

/// The paths of a list of names; none for a value that is no such list.
std::vector<std::filesystem::path> ListedNames(const VARIANT& source)
{
    std::vector<std::filesystem::path> names;
    ToHResult([&] {
        if (HXU::CHxSafeArray::CountElements(source) == 0)
            return;
        // The converted array owns the strings that the loop reads, so it has to outlive the loop;
        // each name is turned into a path of its own before that.
        const Variant texts = HXU::CHxSafeArray::ConvertedForAccess(source, VT_BSTR);
        for (const BSTR name : HXU::CHxSafeArray::AccessData(texts).As<BSTR>())
            names.push_back(ToPath(View(name)));
    });
    return names;
}

// Answers with two arrays of one element each, the kind and the index 0, which the caller then
// owns. hasDocuments is written directly, so a caller must have passed it through Out beforehand,
// as both GetDocumentInfo methods do.
void DescribeOneDocument(LONG kind, VARIANT* kinds, VARIANT* indices, VARIANT_BOOL* hasDocuments)
{
    Out(kinds) = HXU::MakeArray(std::vector<LONG>{kind}).Detach();
    Out(indices) = HXU::MakeArray(std::vector<LONG>{0}).Detach();
    *hasDocuments = VARIANT_TRUE;
}

// Accepts whatever Automation can convert to a 32-bit integer: the text "3" gives 3, while a text
// that is no number fails in Check. The range is not tested here.
std::int32_t IndexOf(const VARIANT& index)
{
    Variant converted;
    Check(VariantChangeType(&converted, &index, 0, VT_I4));
    return converted.lVal;
}

} // namespace

CHxImageSetFileTif::CHxImageSetFileTif() : Implements(CLSID_HxImageSetFileTif, kHelpContext) {}

bool CHxImageSetFileTif::CanOpenFile(const std::filesystem::path& path)
{
    // Drops the result of an earlier probe first, so a path that is declined or is no OME file
    // leaves no old source for OpenFile to take.
    probed_ = {};
    if (std::filesystem::is_directory(path)) {
        bool isSet = false;
        ToHResult([&] { isSet = ReadFolderSet(path, false).has_value(); });
        return isSet;
    }
    // Tiles placed side by side open as one document, not as a set.
    if (const std::optional<TiledSet> tiled = OpenTiledSet(path, false))
        return !tiled->isTiledSet;
    // The version is taken before the file is read. If the file changes during the reading, the
    // stored version is the older one, TakeProbed finds a mismatch and the file is read again.
    const std::optional<FileVersion> version = VersionOf(path);
    const std::shared_ptr<TiffSetSource> source = TryOpen(path);
    bool described = false;
    if (source) {
        // An exception while reading the descriptions leaves described false, so a damaged file is
        // declined rather than reported as an error.
        ToHResult([&] {
            if (source->BuildOme()) {
                probed_ = {source, version};
                described = true;
            } else {
                described = IsDescribedTiffSet(source->Reader());
            }
        });
    }
    return described;
}

std::shared_ptr<TiffSetSource> CHxImageSetFileTif::TakeProbed(const std::filesystem::path& path)
{
    // Empties the cache whether or not the path matches, so a probe serves one open at most and
    // the plug-in does not hold on to its source afterwards.
    const Probed probed = std::exchange(probed_, {});
    // The test that a version exists matters: two empty optionals compare equal, so a file whose
    // version could not be read either time would otherwise count as unchanged.
    const bool same = probed.source && probed.source->Path() == path && probed.version &&
                      probed.version == VersionOf(path);
    return same ? probed.source : nullptr;
}

std::shared_ptr<TiffSetSource>
CHxImageSetFileTif::OpenSource(const std::filesystem::path& path) const
{
    std::shared_ptr<TiffSetSource> source = TryOpen(path);
    // A null source becomes an error here, unlike in CanOpenFile; errors from Build pass through
    // with their own codes.
    Require(source, kInvalidSourcePath);
    source->Build();
    return source;
}

std::shared_ptr<FolderSetSource> CHxImageSetFileTif::TiledSource(TiledSet set,
                                                                 std::u16string filePath)
{
    FolderSetDescription description = DescribeTiledSet(std::move(set), std::move(filePath));
    // A set without a positive pixel size gets no calibration, since a scale of zero or less would
    // give no usable lengths. Pixels are taken as square: one size serves X and Y.
    const api::SpatialCalib calibration =
        description.pixelSize > 0 ? CreateSpatialCalibration(Engine(), ParentObject()) : nullptr;
    if (calibration) {
        calibration.SetScaleX(description.pixelSize);
        calibration.SetScaleY(description.pixelSize);
        calibration.SetUnit(hxluMicrometer);
        if (!description.setComment.empty())
            calibration.SetName(description.setComment);
        // Registered only after scale, unit and name are set, and the set keeps the calibration
        // that registering returns, not necessarily the one made here.
        description.setCalibration = RegisterCalibration(Engine(), calibration);
    }
    return std::make_shared<FolderSetSource>(std::move(description));
}

std::shared_ptr<FolderSetSource> CHxImageSetFileTif::ListedTiledSource(const VARIANT& source)
{
    const std::vector<std::filesystem::path> names = ListedNames(source);
    std::optional<TiledSet> set = OpenTiledSetFromList(names, true);
    // Must precede names.front() below, which is reached only once the list has proved to be a
    // tiled set. The first name then stands for the path of the whole set.
    Require(set, kCorruptSetHeader, "The files are no tiled set.");
    return TiledSource(std::move(*set), PathText(names.front()));
}

void CHxImageSetFileTif::OpenFolderOrTiles(const std::shared_ptr<FolderSetSource>& source,
                                           SetCollection& sets)
{
    const FolderSetDescription& description = source->Description();
    AddFilledSet(sets, description.setComment, static_cast<IHxImageSetFile*>(this),
                 [&](const api::ImageSet& set) { FillTiledImageSet(set, description); });
    // The kept sources change only after the set was added and filled, so a failed open leaves the
    // previous one loadable. The other kind is cleared because LoadSet looks at openedFolder_
    // first.
    opened_.reset();
    openedFolder_ = source;
}

void CHxImageSetFileTif::OpenFile(const std::filesystem::path& path, SetCollection& sets)
{
    // The images of one file share these calibrations, so they must not carry over to the next
    // file.
    signedCalibrations_.Clear();
    // CanOpenFile found no tile of a tiled set in it.
    if (const std::shared_ptr<TiffSetSource> probed = TakeProbed(path))
        return OpenOmeDocument(probed, sets);
    if (std::filesystem::is_directory(path)) {
        const std::optional<FolderSet> folder = ReadFolderSet(path, true);
        Require(folder, kInvalidSourcePath, "The folder holds no numbered image files.");
        FolderSetDescription read = DescribeFolderSet(*folder, PathText(path));
        // Colours and calibration have to be in the description before it is moved into the
        // source, which both the filling and later loads read.
        TakeColoursOfSubfolders(Engine(), *folder, read);
        read.setCalibration = FolderCalibration({Engine(), ParentObject()}, read);
        return OpenFolderOrTiles(std::make_shared<FolderSetSource>(std::move(read)), sets);
    }
    if (std::optional<TiledSet> tiled = OpenTiledSet(path, true))
        return OpenFolderOrTiles(TiledSource(std::move(*tiled), PathText(path)), sets);
    std::shared_ptr<TiffSetSource> source = TryOpen(path);
    Require(source, kInvalidSourcePath);
    // OME is tried first; the plain layout is built only for a file without OME documents, and
    // Layout() is read only after Build.
    if (source->BuildOme()) {
        OpenOmeDocument(source, sets);
        return;
    }
    source->Build();
    const TiffSetLayout& layout = source->Layout();
    AddFilledSet(sets, layout.setName, static_cast<IHxImageSetFile*>(this),
                 [&](const api::ImageSet& set) {
                     FillTiffImageSet(set, layout, OpenedName());
                     set.SetDescription(layout.setDescription);
                 });
    openedFolder_.reset();
    opened_ = source;
}

ImageMaking CHxImageSetFileTif::Making()
{
    // Hands out a pointer to the member, not a copy, so separate loads after one open share the
    // same calibrations.
    return {Engine(), ParentObject(), static_cast<IHxImageSetFile*>(this), Progress(),
            &signedCalibrations_};
}

void CHxImageSetFileTif::OpenOmeDocument(const std::shared_ptr<TiffSetSource>& source,
                                         SetCollection& sets)
{
    omeSets_.clear();
    // With setPerDocument, a file of 3 documents gives 3 sets, for documents 0, 1 and 2; otherwise
    // one set is made, named after document 0. The source must therefore hold at least one
    // document.
    const std::size_t count = source->ome.setPerDocument ? source->ome.documents.size() : 1;
    for (std::size_t i = 0; i < count; ++i) {
        AddFilledSet(sets, source->ome.documents[i].Name, static_cast<IHxImageSetFile*>(this),
                     [&](const api::ImageSet& set) {
                         FillOmeImageSet(set, source->ome, i, OpenedName());
                         // Keyed by the IUnknown pointer, which COM keeps the same for an object
                         // whichever interface it is reached through, so LoadSet finds the set
                         // again from the host's reference.
                         omeSets_.emplace(set.As<api::Unknown>().Raw(), i);
                     });
    }
    openedFolder_.reset();
    // Also kept as the documented source, so that opening a document of the same path need not
    // read the file again.
    opened_ = documented_ = source;
}

std::vector<api::Image>
CHxImageSetFileTif::CreateImages(const std::shared_ptr<TiffSetSource>& source,
                                 const api::ImageSet& set, LONG flags)
{
    return CreateTiffImages(Making(), source, set, flags | kAddedFlags);
}

void CHxImageSetFileTif::LoadSet(const api::ImageSet& set, LONG flags)
{
    // Guarantees that one of the two sources exists, which TellLoadedSize relies on when it picks
    // between them.
    Require(opened_ || openedFolder_, kForeignImageSet);
    if (!(flags & kSetLoadFramesOnDemand))
        return TellLoadedSize(set);
    // A set that was loaded keeps its images, rather than gaining another for each channel.
    if (set.ImageCount() > 0)
        return;
    std::vector<api::Image> images;
    // The order matters: opened_ may be null when a folder is open, and a TIFF source counts as
    // OME when it holds documents.
    if (openedFolder_)
        images = CreateFolderSetImages(Making(), openedFolder_, set, flags | kAddedFlags);
    else if (!opened_->ome.documents.empty())
        images = CreateOmeImages(Making(), opened_, OmeDocumentOf(set), set, flags | kAddedFlags);
    else
        images = CreateImages(opened_, set, flags);
    // Tests the caller's own flags, not the ones passed on above: kAddedFlags includes
    // kSetLoadHidden, so the images are requested hidden and shown only once all of them are made.
    if (!(flags & kSetLoadHidden))
        ShowImages(images);
}

std::size_t CHxImageSetFileTif::OmeDocumentOf(const api::ImageSet& set) const
{
    const auto found = omeSets_.find(set.As<api::Unknown>().Raw());
    return found == omeSets_.end() ? 0 : found->second;
}

void CHxImageSetFileTif::TellLoadedSize(const api::ImageSet& set)
{
    const bool folder = bool(openedFolder_);
    const std::int32_t frames =
        folder ? openedFolder_->Description().frameCount : opened_->Layout().setFrameCount;
    // A named local, so the progress level lasts until the set has been told its size.
    const HXU::ProgressLevel level(Progress(), {}, 0, frames);
    // No bytes are told: only the images that a load makes know their size.
    set.SetLoadedSize(folder ? openedFolder_->loadedFrameCount : opened_->loadedFrameCount, 0);
}

HRESULT CHxImageSetFileTif::GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                                            VARIANT_BOOL* hasDocuments)
{
    // Three outcomes: S_FALSE for a file that is no TIFF or belongs to a tiled set not placed side
    // by side, S_OK with hasDocuments true for documents, and S_OK with it false for a readable
    // TIFF that has none.
    return Report([&]() -> HRESULT {
        Out(hasDocuments) = VARIANT_FALSE;
        const std::filesystem::path path = ToPath(View(fileName));
        if (const std::optional<TiledSet> tiled = OpenTiledSet(path, false)) {
            if (!tiled->isTiledSet)
                return S_FALSE;
            DescribeOneDocument(kSingleImageDocument, kinds, indices, hasDocuments);
            return S_OK;
        }
        const std::shared_ptr<TiffSetSource> source = TryOpen(path);
        if (!source)
            return S_FALSE;
        if (source->BuildOme()) {
            documented_ = source;
            *hasDocuments = ToVariantBool(DescribeOmeDocuments(source->ome, kinds, indices));
            return S_OK;
        }
        CHxBigTiffReader& reader = source->Reader();
        // Complements IsDescribedTiffSet, which asks for two directories or more: a described file
        // of 1 page is a document here, one of 2 pages is an image set.
        const bool oneDocument =
            reader.DirectoryCount() == 1 &&
            HasAcquisitionDescription(reader.File().Tags().Text(TIFFTAG_IMAGEDESCRIPTION));
        if (oneDocument)
            DescribeOneDocument(kSingleImageDocument, kinds, indices, hasDocuments);
        return S_OK;
    });
}

std::shared_ptr<TiffSetSource> CHxImageSetFileTif::OmeSource(const std::filesystem::path& path)
{
    if (!documented_ || documented_->Path() != path) {
        // Released before the new file is tried, so a file that is no OME-TIFF yields null instead
        // of the previous file's documents. Null is not remembered as an answer: the next call
        // tries again.
        documented_.reset();
        const std::shared_ptr<TiffSetSource> source = TryOpen(path);
        if (source && source->BuildOme())
            documented_ = source;
    }
    return documented_;
}

HRESULT CHxImageSetFileTif::OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image)
{
    return Report([&] {
        Out(image) = nullptr;
        const std::filesystem::path path = ToPath(View(fileName));
        // Only tiles placed side by side are handled here; a series of planes falls through to the
        // OME and plain cases below.
        if (std::optional<TiledSet> tiled = OpenTiledSet(path, true); tiled && tiled->isTiledSet) {
            return OpenTileDocument(TiledSource(std::move(*tiled), PathText(path)), flags, image);
        }
        if (const auto ome = OmeSource(path)) {
            *image = OpenOmeDocumentImage(Making(), ome, IndexOf(index), flags).Detach();
            return;
        }
        // Opened before the flags are looked at, so a path that is no TIFF fails even when no
        // image is asked for.
        const std::shared_ptr<TiffSetSource> source = OpenSource(path);
        // Without frames on demand the call succeeds and image stays null, so a caller has to test
        // it.
        if (!(flags & kSetLoadFramesOnDemand))
            return;
        // The images belong to no host set, hence the empty one. Only the first of them is shown
        // and returned, as a document answers with a single image.
        const std::vector<api::Image> images = CreateImages(source, {}, flags);
        if (images.empty())
            return;
        if (!(flags & kSetLoadHidden))
            images.front().SetVisible(true);
        images.front().CopyTo(image);
    });
}

HRESULT CHxImageSetFileTif::OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                                  IHxImageSet** imageSet)
{
    return Report([&] {
        Out(imageSet) = nullptr;
        // Only OME files hold image sets as documents; a plain file has none of any number.
        const auto ome = OmeSource(ToPath(View(fileName)));
        Require(ome, E_FAIL, "The file holds no documents.");
        const api::ImageSets sets = SetCollection(nullptr, ParentObject(), Engine()).Get();
        *imageSet = OpenOmeDocumentSet(Making(), sets, ome, IndexOf(index), flags).Detach();
    });
}

HRESULT CHxImageSetFileTif::GetDocumentInfo(VARIANT source, VARIANT* kinds, VARIANT* indices,
                                            VARIANT_BOOL* hasDocuments)
{
    return Report([&]() -> HRESULT {
        Out(hasDocuments) = VARIANT_FALSE;
        const std::optional<TiledSet> tiled = OpenTiledSetFromList(ListedNames(source), false);
        // Tiles placed side by side are one image; a series of planes is a set.
        if (tiled && (tiled->isTiledSet || tiled->zCount > 1)) {
            DescribeOneDocument(tiled->isTiledSet ? kSingleImageDocument : kMultiFrameDocument,
                                kinds, indices, hasDocuments);
            return S_OK;
        }
        return S_FALSE;
    });
}

// The index is ignored, since a list of files is described as one document. A list that is a
// series of planes succeeds with a null image; OpenDocumentImageSets serves that kind.
HRESULT CHxImageSetFileTif::OpenDocument(VARIANT source, VARIANT, LONG flags, IHxImage** image)
{
    return Report([&] {
        Out(image) = nullptr;
        const std::shared_ptr<FolderSetSource> tiles = ListedTiledSource(source);
        if (tiles->Description().isTiledSet)
            OpenTileDocument(tiles, flags, image);
    });
}

HRESULT CHxImageSetFileTif::OpenDocumentImageSets(VARIANT source, VARIANT, LONG flags,
                                                  IHxImageSet** imageSet)
{
    return Report([&] {
        Out(imageSet) = nullptr;
        const std::shared_ptr<FolderSetSource> tiles = ListedTiledSource(source);
        // The reverse of OpenDocument: side-by-side tiles are an image, not a set, so the call
        // succeeds and imageSet stays null.
        if (tiles->Description().isTiledSet)
            return;
        OpenTiledSetImageSets(Making(), tiles, flags | kAddedFlags).CopyTo(imageSet);
    });
}

void CHxImageSetFileTif::OpenTileDocument(const std::shared_ptr<FolderSetSource>& tiles, LONG flags,
                                          IHxImage** image)
{
    // Requested hidden through kAddedFlags, then shown below unless the caller's own flags say
    // otherwise.
    const api::Image made = CreateTileDocumentImage(Making(), tiles, flags | kAddedFlags);
    if (!(flags & kSetLoadHidden))
        made.SetVisible(true);
    made.CopyTo(image);
}

// Ties the class identifier and its program name to the function that allocates the object, for
// the module's class table.
HXU::ClassEntry ImageSetFileTifClass()
{
    return {CLSID_HxImageSetFileTif, u"HxImageSetFileTifLib.HxImageSetFileTif",
            Allocate<CHxImageSetFileTif>, AppIdScript};
}

} // namespace hx::tifset
