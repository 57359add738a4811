#pragma once

#include "common/module/module.h"
#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"
#include "imagesets/common/set_file_base.h"
#include "interfaces/HxImageSetFileOSLib/os_set_file.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

namespace hx::slides {

/// The plug-in of whole slides: a probe, a document per slide, and images whose regions are read
/// on demand. It never writes a file.
class CHxImageSetFileOS final : public Implements<imagesets::CHxImageSetFileBase<IHxImageSetFileOS>,
                                                  IHxMultipleDocumentFile> {
public:
    CHxImageSetFileOS();

    /// The bare message that it has always given, unlike the other plug-ins.
    HRESULT Save(VARIANT imageSets, BSTR fileName, VARIANT unused, LONG flags) override;

    /// The one Parent of both interfaces.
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
    void OpenFile(const std::filesystem::path& path, imagesets::SetCollection& sets) override;
    void LoadSet(const api::ImageSet& set, LONG flags) override;

    /// Makes the file's slide the one described: false when it is no slide of the served vendors,
    /// which leaves the slide described before.
    bool DescribeSlide(const std::filesystem::path& path);
    void NewSet(const OpenedSlide& slide, const api::ImageSets& sets);
    /// The images of the slide, one per channel, each over a storage of the slide.
    std::vector<api::Image> BuildSetImages(const std::shared_ptr<OpenedSlide>& slide,
                                           const api::ImageSet& set, LONG flags);
    api::SpatialCalib Calibration(const SlideSetRecord& record) const;
    void AddToSet(const api::ImageSet& set, const SlideSetRecord& record, const api::Image& image,
                  LONG channel) const;

    /// The slide of the last probe that succeeded, and that of the last Open, whose set loads.
    std::shared_ptr<OpenedSlide> slide_;
    std::shared_ptr<OpenedSlide> opened_;
    /// The frames of the last full load, or -1.
    LONG loadCounter_ = -1;
};

HXU::ClassEntry SetFileClass();

} // namespace hx::slides
