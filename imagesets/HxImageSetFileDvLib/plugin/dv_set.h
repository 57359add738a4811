#pragma once

#include "imagesets/HxImageSetFileDvLib/file/dv_set_file.h"
#include "imagesets/common/set_routines.h"
#include "imagesets/common/set_storage.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_set.h"

namespace hx::imagesets {

/// Reads the frames of a wavelength's image, for its storage and for a load at once.
class DvFrameReader final : public SetFrameReader {
public:
    explicit DvFrameReader(std::shared_ptr<DvSetFile> file) : file_(std::move(file)) {}

    void ReadFrames(LONG channel, LONG first, LONG count, MutableByteSpan frames) override;
    /// Each plane is read whole or fails.
    bool WritesWholeFrames() const override { return true; }

private:
    std::shared_ptr<DvSetFile> file_;
};

/// Fills in what the host shows of a set before a pixel is loaded.
void DescribeDvImageSet(const api::ImageSet& set, const DvSetFile& file);

/// Makes one image for each wavelength and lays them over the set. With hxicfFramesOnDemand each
/// reads its frames through a storage of its own from `reader`.
std::vector<api::Image> CreateDvChannelImages(const api::ImageSet& set, const DvSetFile& file,
                                              const SetImageMaking& making,
                                              const std::shared_ptr<DvFrameReader>& reader);

/// The name of a wavelength's channel: "528 nm", "Channel 2", or empty for a file's only one.
std::u16string DvChannelLabel(const DvSetFile& file, std::int32_t wave);

} // namespace hx::imagesets
