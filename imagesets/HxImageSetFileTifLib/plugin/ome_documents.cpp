/*
 * Lists the documents of an OME file and opens one of them by number, as a single image or as an
 * image set. Both ways of opening look the document up through DocumentAt and fail there on a bad
 * number. The image is built over OmeDocumentFrames and stays hidden until its metadata is
 * applied; the set is added to the host first, then filled, and taken out again if a step fails.
 */
#include "imagesets/HxImageSetFileTifLib/plugin/ome_documents.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileTifLib/ome/plane_map.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_frames.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_metadata.h"
#include "imagesets/HxImageSetFileTifLib/plugin/ome_set_building.h"
#include "imagesets/HxImageSetFileTifLib/tiff/directory_images.h"
#include "imagesets/common/messages.h"
#include "imagesets/common/set_file_base.h"
#include "imagesets/common/set_routines.h"
#include "interfaces/host/image_classes.h"
#include "interfaces/host/pixel_type.h"
#include "platform/files/paths.h"
#include "platform/text/encoding.h"

namespace hx::tifset {
namespace {

/// A document of one image.
constexpr LONG kSingleImageDocument = 1;
/// A document of several planes.
constexpr LONG kMultiFrameDocument = 2;
/// The flags that a document's images are made with beside the caller's.
constexpr LONG kAddedFlags = 0x02 | imagesets::kSetLoadHidden;

const OmeDocument& DocumentAt(const TiffSetSource& source, std::int32_t index)
{
    // The result refers into the source's own list, so it stays valid only while the source lives
    // and its document list is left unchanged.
    const std::vector<OmeDocument>& documents = source.ome.documents;
    Require(index >= 0 && std::size_t(index) < documents.size(), E_FAIL,
            "The file has no document of this number.");
    return documents[std::size_t(index)];
}

/// The file of the document's first plane: the file itself for a document without TiffData.
std::filesystem::path FirstPlaneFile(const TiffSetSource& source, const OmeDocument& document)
{
    if (document.TiffDataList.empty())
        return source.Path();
    // Frame 0 of channel 0 decides the file, which may differ from the one that the source was
    // opened on.
    const auto plane = LocateOmeTiffPlane(source.ome.state, document, 0, 0);
    Require(plane.has_value(), E_FAIL, "No TiffData holds the document's first plane.");
    return plane->path;
}

} // namespace

bool DescribeOmeDocuments(const OmeFile& ome, VARIANT* kinds, VARIANT* indices)
{
    const std::vector<OmeDocument>& documents = ome.documents;
    // The outputs are not written in this case, so a caller must test the result before reading
    // them.
    if (documents.size() == 1 && documents.front().MultiFrame)
        return false;
    std::vector<LONG> kindList;
    std::vector<LONG> indexList;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        // Documents with MultiFrame false, true, false give the kinds 1, 2, 1 and the indices 0,
        // 1, 2. A file without documents gives two empty arrays and true.
        const bool several = documents.size() > 1 && documents[i].MultiFrame;
        kindList.push_back(several ? kMultiFrameDocument : kSingleImageDocument);
        indexList.push_back(LONG(i));
    }
    // Detach hands the array over to the caller's VARIANT, which owns it from then on.
    Out(kinds) = HXU::MakeArray(kindList).Detach();
    Out(indices) = HXU::MakeArray(indexList).Detach();
    return true;
}

api::Image OpenOmeDocumentImage(const ImageMaking& making,
                                const std::shared_ptr<TiffSetSource>& source, std::int32_t index,
                                LONG flags)
{
    const OmeDocument& document = DocumentAt(*source, index);
    const std::filesystem::path path = FirstPlaneFile(*source, document);
    // This reader proves that the file opens and later yields its description text. The frames do
    // not come through it: OmeDocumentFrames uses the source's readers, which outlast this call.
    CHxBigTiffReader reader;
    try {
        reader.Open(path);
    } catch (const Error& error) {
        Throw(imagesets::kInvalidSourcePath, error.Detail());
    }
    Require(flags & imagesets::kSetLoadFramesOnDemand, E_NOTIMPL,
            "A document opens with frames on demand only.");
    // The layout comes from the document's own first plane, which need not lie in the first
    // directory of its file. The reference taken below stays valid because `frames` holds the
    // layout.
    const auto frames = std::make_shared<OmeDocumentFrames>(source, std::size_t(index));
    const PlaneLayout& layout = frames->FrameLayout();
    RequireColoursOfHost(layout);
    const api::PixelType type = PixelTypeOf(layout);
    // The depth is applied before the type goes into `images`, so the storage and the host's image
    // are both created with it.
    if (!document.Images.empty())
        ApplyOmeBitDepth(type, document.Images.front());
    const std::u16string title = PathText(path.filename());
    // Every frame of the document's first channel, whatever else the file of its first plane holds.
    const ChannelImages images{title,
                               std::int32_t(layout.width),
                               std::int32_t(layout.height),
                               document.FramesPerChannel,
                               type,
                               layout.SignedBits(),
                               {1, 1, 1, 1}};
    std::int64_t bytes = 0;
    // With no set and no channel name, the image is named for the file and gets the general set
    // text as its description. The byte total is required by the call and not used here.
    const api::Image image =
        MakeChannelImage(making, images, frames, {}, 0, u"", flags | kAddedFlags, bytes);
    image.SetName(title);
    if (const api::SpatialCalib calibration =
            OmeDocumentCalibration(making, document, source->Path()))
        image.SetSpatialCalibration(calibration);
    // A description found in the file replaces the text that MakeChannelImage set; an empty one
    // leaves that text standing.
    const std::string_view description = reader.File().Tags().Text(TIFFTAG_IMAGEDESCRIPTION);
    if (!description.empty())
        image.SetDescription(FromWindows1252(description));
    ApplyOmeMetadata(image, source->ome.state, document, 0);
    // kAddedFlags made the image hidden whatever the caller asked. The caller's own flags, without
    // that addition, decide here whether it is shown, once its name, calibration and metadata are
    // in place.
    if (!(flags & imagesets::kSetLoadHidden))
        image.SetVisible(true);
    image.AnnounceChange(Variant(LONG{hxiiWholeImage}), 0);
    return image;
}

api::ImageSet OpenOmeDocumentSet(const ImageMaking& making, const api::ImageSets& sets,
                                 const std::shared_ptr<TiffSetSource>& source, std::int32_t index,
                                 LONG flags)
{
    const OmeDocument& document = DocumentAt(*source, index);
    const api::ImageSet set = sets.Add(document.Name);
    try {
        // Updating is held on while the set is filled and its images are made, and must be turned
        // off on both ways out.
        set.SetUpdating(true);
        FillOmeImageSet(set, source->ome, std::size_t(index), PathText(source->Path()));
        CreateOmeImages(making, source, std::size_t(index), set, flags | kAddedFlags,
                        OmeImagesFor::Document);
        imagesets::SetImageSetFileProperty(set, making.plugin);
        set.SetUpdating(false);
    } catch (...) {
        // Errors of the cleanup are absorbed by ToHResult, so that the rethrow carries the one
        // that stopped the building.
        ToHResult([&] {
            set.SetUpdating(false);
            sets.Remove(Variant(ComPtr<IUnknown>(set.Raw())));
        });
        throw;
    }
    return set;
}

} // namespace hx::tifset
