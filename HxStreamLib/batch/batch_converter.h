#pragma once

#include "HxStreamLib/batch/batch_names.h"
#include "HxStreamLib/batch/batch_streams.h"
#include "common/errors/support_error_info.h"
#include "interfaces/host/pixel_type.h"

namespace hx::stream {

struct ConversionOptions {
    /// Ends in a separator.
    std::u16string outputPath;
    /// hxptNone keeps the type of each file.
    hxPixelTypeCode type = hxptNone;
    bool overwrite = false;
    bool splitFrames = false;
};

/// One run over a list of files. What fails is entered in the host's log and passed over.
class BatchConverter {
public:
    /// `errors` publishes why a file failed, where the batch itself has refused it.
    BatchConverter(BatchStreams streams, ConversionOptions options,
                   HXU::CHxSupportErrorInfoImpl& errors);

    /// Ends early if the user cancels. Returns whether no file has failed.
    bool Run(std::span<const BatchFile> files);

private:
    void ConvertFile(const BatchFile& file);
    api::Image ToRequestedType(const api::Image& image) const;
    void WriteFile(const std::u16string& name, const api::Image& image) const;
    /// Returns whether the step has succeeded; if not, the file of this name is reported, after
    /// the reason.
    bool Attempt(const std::u16string& name, const std::function<void()>& step);
    void ReportFailure(const std::u16string& name, HRESULT result);

    const BatchStreams streams_;
    const ConversionOptions options_;
    HXU::CHxSupportErrorInfoImpl& errors_;
    bool allConverted_ = true;
    bool cancelled_ = false;
};

} // namespace hx::stream
