#pragma once

#include "HxVLIFilesLib/pyramid/pyramid.h"
#include "common/image_storage/image_storage.h"
#include "common/module/module.h"
#include "common/objects/operator.h"
#include "common/objects/stream_members.h"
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
class CHxStreamVLITIF final
    : public Implements<HXU::CHxOperator<HXU::CHxStreamMembersNotImplemented>> {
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

    /// The storage's side, which the IHxImageStorage of this object calls.
    bool OpenStorage() const { return pyramid_ != nullptr; }
    void CloseStorage() { pyramid_.reset(); }
    ComPtr<IUnknown> StorageSource() const;
    HXU::StorageDimensions StorageDimensions() const;
    void ListResolutionLevels(HXU::ResolutionLevels& levels) const;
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
    /// Whether Read makes an image of the file: one of a size and a compression that it reads.
    /// Only such a file is called one with reduced levels, so that a caller who asks first is told
    /// what the read gives.
    bool IsReadable() const;
    static HXU::ResolutionLevel LevelOf(const VLILevelRecord& record);

    api::Image MakeImage(LONG flags);
    void DescribeImage(const api::Image& image) const;
    bool CalibrateFromDescription(const api::Engine& engine, const api::Image& image) const;
    /// The intensity calibration that gives raised signed samples their values back.
    void CalibrateSignedSamples(const api::Engine& engine, const api::Image& image) const;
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
