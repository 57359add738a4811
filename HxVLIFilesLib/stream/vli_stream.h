#pragma once

#include "HxVLIFilesLib/pyramid/pyramid.h"
#include "common/image_storage/image_storage.h"
#include "common/module/module.h"
#include "common/objects/operator.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/pixel_type.h"

namespace hx::vli {

class PyramidStorage;

/// The read-only stream of pyramidal TIFF files. It is also the storage of the image that it
/// reads, which pulls areas of a level through IHxImageStorage and never holds a whole level.
///
/// Its members return their codes without error information, but GetCompressionName. The
/// members of IHxStream that it leaves out answer E_NOTIMPL.
class CHxStreamVLITIF final : public Implements<HXU::CHxOperator<IHxStream>> {
public:
    CHxStreamVLITIF();
    ~CHxStreamVLITIF() override;

    HRESULT Open(VARIANT source, hxfmFileMode mode) override;
    HRESULT Close() override;
    HRESULT Read(LONG flags, IHxImage** image) override;
    HRESULT get_FileName(BSTR* name) override;
    HRESULT get_FullPathName(BSTR* path) override;
    HRESULT get_Height(LONG* height) override;
    HRESULT get_Width(LONG* width) override;
    HRESULT get_Channels(LONG* channels) override;
    HRESULT get_IsOpen(VARIANT_BOOL* isOpen) override;
    HRESULT get_Flags(hxsfStreamFlags* flags) override;
    HRESULT get_FormatCharacteristics(hxsfFormatCharacteristics* characteristics) override;
    HRESULT GetCompressionName(LONG compression, BSTR* name) override;

    // Members that a pyramid does not have.
    HRESULT GetAdditionalOptions(LONG*, BSTR, hxfmFileMode, BSTR*, hxsovtValueType*,
                                 hxsguiGuiRepresentation*, VARIANT*, VARIANT*, VARIANT*,
                                 LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Clone(IHxStream**) override { return E_NOTIMPL; }
    HRESULT Write(VARIANT) override { return E_NOTIMPL; }
    HRESULT put_FullPathName(BSTR) override { return E_NOTIMPL; }
    HRESULT put_Height(LONG) override { return E_NOTIMPL; }
    HRESULT put_Width(LONG) override { return E_NOTIMPL; }
    HRESULT put_Channels(LONG) override { return E_NOTIMPL; }
    HRESULT get_Destination(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Destination(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Source(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Source(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_IsMemoryFile(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_LineSize(LONG*) override { return E_NOTIMPL; }
    HRESULT get_DateTime(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Attributes(IHxStreamAttributes**) override { return E_NOTIMPL; }
    HRESULT get_SubClass(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_SubClass(IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_ColorSpace(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Format(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Format(BSTR) override { return E_NOTIMPL; }
    HRESULT get_EndFrame(LONG*) override { return E_NOTIMPL; }
    HRESULT put_EndFrame(LONG) override { return E_NOTIMPL; }
    HRESULT get_CurrentFrame(LONG*) override { return E_NOTIMPL; }
    HRESULT get_StartFrame(LONG*) override { return E_NOTIMPL; }
    HRESULT put_StartFrame(LONG) override { return E_NOTIMPL; }
    HRESULT get_TotalFrames(LONG*) override { return E_NOTIMPL; }
    HRESULT get_OriginX(LONG*) override { return E_NOTIMPL; }
    HRESULT put_OriginX(LONG) override { return E_NOTIMPL; }
    HRESULT get_OriginY(LONG*) override { return E_NOTIMPL; }
    HRESULT put_OriginY(LONG) override { return E_NOTIMPL; }
    HRESULT get_BestFitMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_BestFitMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_LoadMethod(hxlfLoadFrame*) override { return E_NOTIMPL; }
    HRESULT put_LoadMethod(hxlfLoadFrame) override { return E_NOTIMPL; }
    HRESULT get_WarningLevel(hxWarningLevel*) override { return E_NOTIMPL; }
    HRESULT put_WarningLevel(hxWarningLevel) override { return E_NOTIMPL; }
    HRESULT get_IsMovie(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_SizeOfDataType(LONG*) override { return E_NOTIMPL; }
    HRESULT get_DataTypeString(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Title(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Comments(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Artist(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Software(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_ReadWriteMode(hxfmFileMode*) override { return E_NOTIMPL; }
    HRESULT put_ReadWriteMode(hxfmFileMode) override { return E_NOTIMPL; }
    HRESULT get_ShowProgressMeter(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_ShowProgressMeter(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_ReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_TagValue(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_TagValue(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT AddTag(hxTiffTagDataType, LONG) override { return E_NOTIMPL; }
    HRESULT RemoveTag(LONG) override { return E_NOTIMPL; }
    HRESULT GetAllFileFormats(hxfmFileMode, VARIANT*, VARIANT*, LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetCompatibleFileFormats(hxfmFileMode, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                     LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetFormatDescriptions(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetFormatExtensions(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetCompressionTypes(BSTR, hxfmFileMode, VARIANT, VARIANT*, VARIANT*, LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetListOfFrames(VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_BitDepth(LONG*) override { return E_NOTIMPL; }
    HRESULT get_RangeMin(double*) override { return E_NOTIMPL; }
    HRESULT put_RangeMin(double) override { return E_NOTIMPL; }
    HRESULT get_RangeMax(double*) override { return E_NOTIMPL; }
    HRESULT put_RangeMax(double) override { return E_NOTIMPL; }
    HRESULT HasDynamicRange(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT get_Compression(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Compression(LONG) override { return E_NOTIMPL; }
    HRESULT get_FrameRange(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_FrameRange(VARIANT) override { return E_NOTIMPL; }
    HRESULT put_Flags(hxsfStreamFlags) override { return E_NOTIMPL; }
    HRESULT get_PreviewMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_PreviewMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_PreviewWidth(LONG*) override { return E_NOTIMPL; }
    HRESULT get_PreviewHeight(LONG*) override { return E_NOTIMPL; }
    HRESULT get_StorageSize(LONG*) override { return E_NOTIMPL; }
    HRESULT ReadFrames(VARIANT, VARIANT, hxlfLoadFlags, IHxImage**) override { return E_NOTIMPL; }
    HRESULT Duplicate(VARIANT) override { return E_NOTIMPL; }
    HRESULT SupportsImageType(VARIANT*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_LoadStatus(hxslsLoadStatus*) override { return E_NOTIMPL; }
    HRESULT get_MultipleResolution(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_ResolutionSizes(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_Resolution(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Resolution(LONG) override { return E_NOTIMPL; }
    HRESULT get_IsLossy(VARIANT_BOOL*) override { return E_NOTIMPL; }

    /// The storage's side, which the IHxImageStorage of this object calls.
    bool OpenStorage() const { return pyramid_ != nullptr; }
    void CloseStorage() { pyramid_.reset(); }
    ComPtr<IUnknown> StorageSource() const;
    HXU::StorageDimensions StorageDimensions() const;
    std::vector<HXU::ResolutionLevel> ResolutionLevels() const;
    HXU::ResolutionLevel LevelScale(HXU::LevelScale wanted, bool forRead);
    void AlignRegion(HXU::StorageRegion& region, const HXU::tCHxRect<LONG>& limit) const;
    void ReadRegionData(void* data, const HXU::StorageRegion& region);

private:
    void FinalConstruct() override;
    void FinalRelease() noexcept override;
    HRESULT QueryAggregate(REFIID iid, void** object) override;

    void OpenFile(std::u16string path);
    /// The file name after its folders; a name given on another system may hold backslashes.
    std::u16string_view ShortName() const;
    std::size_t ChooseLevel(HXU::LevelScale wanted) const;
    static HXU::ResolutionLevel LevelOf(const VLILevelRecord& record);

    api::Image MakeImage(LONG flags);
    void DescribeImage(const api::Image& image) const;
    bool CalibrateFromDescription(const api::Engine& engine, const api::Image& image) const;
    void CalibrateFromResolution(const api::Engine& engine, const api::Image& image,
                                 bool calibrated) const;

    std::u16string fileName_;
    std::unique_ptr<Pyramid> pyramid_;
    /// What the last scan found; it stays when the file is closed.
    LevelTable levels_;
    SampleLayout layout_;
    LONG compressionClass_ = 0;
    PyramidTexts texts_;
    SlideDescription description_;
    api::PixelType imageType_;
    std::size_t currentLevel_ = 0;
    /// It shares this object's identity.
    ComPtr<IUnknown> storage_;
};

HXU::ClassEntry StreamVLITIFClass();

} // namespace hx::vli
