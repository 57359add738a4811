#pragma once

#include "HxVLIFilesLib/service/format_table.h"
#include "common/module/module.h"
#include "common/objects/operator.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/HxVLIFilesLib/vli_files.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"

namespace hx::vli {

/// Lists the very large image formats of the registry's tables, tells and opens their files into
/// images whose pixels stay in the file, and saves the image sets of such images.
class CHxVLIFiles final : public HXU::CHxOperator<IHxVLIFiles> {
public:
    CHxVLIFiles();

    HRESULT GetAllFileFormats(hxsvliFileMode mode, VARIANT* extensions, VARIANT* descriptions,
                              LONG* count) override;
    HRESULT GetCompatibleFileFormats(hxsvliFileMode mode, IHxImage* image, VARIANT* flags,
                                     VARIANT* extensions, VARIANT* descriptions,
                                     LONG* count) override;
    HRESULT IsVeryLargeImage(BSTR fileName, LONG* isVeryLarge) override;
    HRESULT Open(BSTR fileName, LONG flags, IHxImage** image) override;
    HRESULT Save(IHxImage* image, BSTR fileName, BSTR format, LONG flags) override;

private:
    HRESULT ListFormats(DISPID member, hxsvliFileMode mode, IHxImage* image, VARIANT* extensions,
                        VARIANT* descriptions, LONG* count);
    const std::vector<VLIFormatRecord>& LoadFormatTable(hxsvliFileMode mode, IHxImage* image);
    std::optional<VLIFormatRecord> FindFormatForFile(hxsvliFileMode mode,
                                                     std::u16string_view fileName, IHxImage* image);
    api::Engine HostEngine() const;
    api::Stream StreamOf(const api::Engine& engine, const VLIFormatRecord& format) const;
    void AdoptStream(const api::Image& image, const api::Stream& stream) const;

    std::vector<VLIFormatRecord> openFormats_;
    std::vector<VLIFormatRecord> saveFormats_;
    /// The mask for which the save table was read.
    ULONG saveMask_ = 0;
};

HXU::ClassEntry VLIFilesClass();

} // namespace hx::vli
