#pragma once

#include "imagesets/HxImageSetFileTifLib/plugin/folder_set.h"
#include "imagesets/HxImageSetFileTifLib/plugin/tiff_source.h"
#include "imagesets/HxImageSetFileTifLib/tiles/tiled_set_reader.h"
#include "imagesets/common/set_file_base.h"
#include "platform/files/file_version.h"

#include <memory>
#include <optional>
#include <unordered_map>

namespace hx::tifset {

/// The TIFF image-set plug-in: multi-page TIFF and BigTIFF files whose first directory carries the
/// acquisition description, each opened as one image set whose frames load on demand.
class CHxImageSetFileTif final
    : public Implements<imagesets::CHxImageSetFileBase<IHxImageSetFile>, IHxMultipleDocumentFile,
                        IHxMultipleDocumentFileEx> {
public:
    CHxImageSetFileTif();

    /// The one Parent of both IHxImageSetFile and IHxMultipleDocumentFile.
    HRESULT putref_Parent(IDispatch* parent) override
    {
        return CHxImageSetFileBase::putref_Parent(parent);
    }

    HRESULT GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                            VARIANT_BOOL* hasDocuments) override;
    HRESULT OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image) override;
    HRESULT OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                  IHxImageSet** imageSet) override;

    HRESULT GetDocumentInfo(VARIANT source, VARIANT* kinds, VARIANT* indices,
                            VARIANT_BOOL* hasDocuments) override;
    HRESULT OpenDocument(VARIANT source, VARIANT index, LONG flags, IHxImage** image) override;
    HRESULT OpenDocumentImageSets(VARIANT source, VARIANT index, LONG flags,
                                  IHxImageSet** imageSet) override;

private:
    bool CanOpenFile(const std::filesystem::path& path) override;
    void OpenFile(const std::filesystem::path& path, imagesets::SetCollection& sets) override;
    void LoadSet(const api::ImageSet& set, LONG flags) override;
    /// A load without frames on demand makes no image: the set is told the frames of the last
    /// load that made them.
    void TellLoadedSize(const api::ImageSet& set);

    /// 52002 for a file that is not TIFF.
    std::shared_ptr<TiffSetSource> OpenSource(const std::filesystem::path& path) const;
    /// The host set of the file's first OME document, or of each where every document is a set.
    void OpenOmeDocument(const std::shared_ptr<TiffSetSource>& source,
                         imagesets::SetCollection& sets);
    /// The document of a set that the last Open made; the first for another.
    std::size_t OmeDocumentOf(const api::ImageSet& set) const;
    std::vector<api::Image> CreateImages(const std::shared_ptr<TiffSetSource>& source,
                                         const api::ImageSet& set, LONG flags);

    /// A folder of numbered image files, or a tiled set, opened as one set.
    void OpenFolderOrTiles(const std::shared_ptr<FolderSetSource>& source,
                           imagesets::SetCollection& sets);
    /// The source of a tiled set, with the calibration of its microscope shared with the host.
    std::shared_ptr<FolderSetSource> TiledSource(TiledSet set, std::u16string filePath);
    /// The tiled set of a list of tiles in a VARIANT; 52008 for none.
    std::shared_ptr<FolderSetSource> ListedTiledSource(const VARIANT& source);
    /// The one image of a tile document, shown unless the flags hide it.
    void OpenTileDocument(const std::shared_ptr<FolderSetSource>& tiles, LONG flags,
                          IHxImage** image);
    ImageMaking Making();

    /// The OME documents of the file that the last Open or document list read, read anew for
    /// another file; none for a file that is no OME-TIFF.
    std::shared_ptr<TiffSetSource> OmeSource(const std::filesystem::path& path);

    /// The OME-TIFF file that CanOpenFile read, with its OME-XML, and that file's version then: the
    /// host's driver opens a file with the plug-in that can, so it need not be read twice.
    struct Probed {
        std::shared_ptr<TiffSetSource> source;
        std::optional<FileVersion> version;
    };
    /// The source that CanOpenFile read last, if it read this file as it is now; else null.
    std::shared_ptr<TiffSetSource> TakeProbed(const std::filesystem::path& path);

    Probed probed_;
    /// The source of the last Open, whose sets LoadImageSet loads: a TIFF file or a folder.
    std::shared_ptr<TiffSetSource> opened_;
    std::shared_ptr<TiffSetSource> documented_;
    /// The OME document of each set that the last Open made, by the set's identity.
    std::unordered_map<IUnknown*, std::size_t> omeSets_;
    std::shared_ptr<FolderSetSource> openedFolder_;
    /// Shared by the images of the last Open's file.
    imagesets::RaisedSignedCalibrations signedCalibrations_;
};

} // namespace hx::tifset
