#pragma once

#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_set.h"
#include "imagesets/HxImageSetFileDm3Lib/plugin/dm_set_index.h"
#include "imagesets/common/set_file_base.h"
#include "interfaces/HxImageSetFileDm3Lib/dm3.h"
#include "platform/files/file_version.h"

#include <optional>

namespace hx::dm3 {

/// The DM plug-in: DM3 and DM4 tag-stream files and DM2.5 record files, each image of which is
/// one image set. The object holds the file of its last scan, and can scan no other, until the
/// storages of its images close or a probe lets it go; it knows its sets by identity.
class CHxImageSetFileDm3 final
    : public Implements<imagesets::CHxImageSetFileBase<IHxImageSetFileDm3>,
                        IHxMultipleDocumentFile> {
public:
    CHxImageSetFileDm3();

    /// The one Parent of both IHxImageSetFileDm3 and IHxMultipleDocumentFile.
    HRESULT putref_Parent(IDispatch* parent) override
    {
        return CHxImageSetFileBase::putref_Parent(parent);
    }

    HRESULT GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                            VARIANT_BOOL* hasDocuments) override;
    HRESULT OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image) override;
    HRESULT OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                  IHxImageSet** imageSet) override;

private:
    bool CanOpenFile(const std::filesystem::path& path) override;
    HRESULT ProbeFile(const std::filesystem::path& path, bool& canOpen) override;
    void OpenFile(const std::filesystem::path& path, imagesets::SetCollection& sets) override;
    void LoadSets(const VARIANT& imageSet, LONG flags) override;
    void LoadSet(const api::ImageSet& set, LONG flags) override;

    /// Opens the file and lists its images. 52014 while a file of the last scan is held; the
    /// records then stay as they are.
    void ScanFile(const std::u16string& path);
    /// The same, with the reader's refusal of the file as a code.
    HRESULT TryScanFile(const std::u16string& path);
    /// The file of the last probe, open again, where it is the file at `path` and has not changed
    /// since; the records are then those of its scan. The probe's file goes either way.
    std::shared_ptr<DmSourceFile> TakeProbedFile(const std::u16string& path);
    /// Makes `set` the record's, by which RecordOfSet finds it.
    void KnowSet(const api::ImageSet& set, DmImageRecord& record);
    DmImageRecord& RecordOfSet(const api::ImageSet& set);
    /// The record of a document's index, E_INVALIDARG outside the records.
    DmImageRecord& RecordAt(const VARIANT& index);
    std::vector<api::Image> CreateImages(const api::ImageSet& set, const DmImageRecord& record,
                                         LONG flags);
    const DmImageTexts& ImageTexts();
    void ShowAndCount(const api::ImageSet& set, const DmImageRecord& record,
                      const std::vector<api::Image>& images, LONG flags) const;

    /// Shared with the storages, which may outlive the object.
    const std::shared_ptr<DmFileHold> hold_ = std::make_shared<DmFileHold>();
    std::u16string baseName_;
    /// Of the base name, made with the first images of the file.
    std::optional<DmImageTexts> imageTexts_;
    std::vector<DmImageRecord> records_;
    /// The images of the file that the scan could not describe, which no record stands for.
    std::vector<DmRefusedImage> refused_;
    /// Of the file, whether described or not.
    std::uint32_t imageCount_ = 0;
    std::uint32_t unscanned_ = 0;
    DmSetNames setNames_;
    DmPixelTypes pixelTypes_;
    imagesets::RaisedSignedCalibrations signedCalibrations_;
    DmPlacement placement_;
    /// The place in the records of each set's record, by the set's identity, which no two
    /// records share.
    DmSetIndex recordOfSet_;
    /// The place of the record found last, from which the next one is tried first.
    std::size_t lastFound_ = SIZE_MAX;

    /// The file of the last probe that found it readable, closed, and its version from before the
    /// probe read it: the host opens the file that it has just probed, and the probe has
    /// described every image of it already.
    struct ProbedFile {
        std::shared_ptr<DmSourceFile> file;
        std::optional<FileVersion> version;
    };
    ProbedFile probed_;
};

} // namespace hx::dm3
