#pragma once

#include "common/module/module.h"
#include "common/objects/operator.h"
#include "common/progress/progress_meter.h"
#include "imagesets/HxImageSetFileOSLib/slide/opened_slide.h"
#include "interfaces/HxImageSetFileOSLib/os_set_file.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"

namespace hx::slides {

/// The plug-in of whole slides: a probe, a document per slide, and images whose regions are read
/// on demand. It never writes a file.
class CHxImageSetFileOS final
    : public Implements<HXU::CHxOperator<IHxImageSetFileOS>, IHxMultipleDocumentFile> {
public:
    CHxImageSetFileOS();

    // IHxImageSetFile
    HRESULT Open(BSTR fileName, IHxImageSets** imageSets) override;
    HRESULT Save(VARIANT imageSets, BSTR fileName, VARIANT unused, LONG flags) override;
    HRESULT LoadImageSet(VARIANT imageSet, LONG flags) override;
    /// Also that of IHxMultipleDocumentFile.
    HRESULT putref_Parent(IDispatch* parent) override;
    HRESULT CanOpen(BSTR fileName, VARIANT_BOOL* result) override;

    // IHxMultipleDocumentFile
    HRESULT GetDocumentInfo(BSTR fileName, VARIANT* kinds, VARIANT* indices,
                            VARIANT_BOOL* hasDocuments) override;
    HRESULT OpenDocument(BSTR fileName, VARIANT index, LONG flags, IHxImage** image) override;
    HRESULT OpenDocumentImageSets(BSTR fileName, VARIANT index, LONG flags,
                                  IHxImageSet** imageSet) override;

private:
    /// Describes the file as the slide's set: 0, or the message that tells why it is no slide.
    HRESULT DescribeSlide(std::u16string_view path);
    api::Engine Engine() const;
    /// The images of the set, one per channel, each over a storage of the slide.
    std::vector<api::Image> BuildSetImages(const api::ImageSet& set, LONG flags);
    api::SpatialCalib Calibration(const api::Engine& engine, const SlideSetRecord& set) const;
    void AddToSet(const api::ImageSet& set, const api::Image& image, LONG channel) const;
    api::ImageSet NewSet(const api::ImageSets& sets) const;
    api::ImageSet SetOf(const VARIANT& argument) const;

    ComPtr<IDispatch> parent_;
    HXU::CHxProgressMeter progress_;
    /// The path of the last probe, and the slide of the last that succeeded.
    std::u16string fileName_;
    std::shared_ptr<OpenedSlide> slide_;
    LONG frameCount_ = 0;
    /// The frames of the last full load, or -1.
    LONG loadCounter_ = -1;
};

HXU::ClassEntry SetFileClass();

} // namespace hx::slides
