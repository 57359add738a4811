#pragma once

#include "HxStreamLib/formats/fits/fits_file.h"
#include "platform/files/replacement.h"

namespace hx::stream {

class WriteSource;

/// Writes one image as a FITS file, which takes its name only once it is complete.
class FitsWriter {
public:
    explicit FitsWriter(const std::filesystem::path& path);

    /// An image that came from another FITS file takes its old place among that file's HDUs.
    void Write(WriteSource& source);

private:
    std::unique_ptr<FitsFile> OpenOrigin(const WriteSource& source) const;
    /// Returns whether the image was written.
    bool CopyAroundImage(FitsFile& origin, WriteSource& source);
    void WriteImage(WriteSource& source);

    const std::filesystem::path path_;
    ReplacementFile draft_;
    std::unique_ptr<FitsFile> file_;
};

} // namespace hx::stream
