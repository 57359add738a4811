#pragma once

// The boundary to CFITSIO. That lives in a module of its own, because the network libraries beneath
// it take longer to load than most images take to read.

#include "HxStreamLib/core/data_type.h"
#include "platform/base/byte_order.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace hx::stream {

/// The shape of an image HDU (header and data unit).
struct FitsImage {
    std::int32_t bitpix = 0;
    std::int32_t axisCount = 0;
    /// Those beyond `axisCount` are 1, and the last takes the lengths of any further axes too.
    std::array<std::int64_t, 9> axes{};
    /// Its pixels lie as compressed tiles in a table.
    bool isCompressed = false;
    std::int64_t dataOffset = 0;

    bool HasData() const { return axisCount > 0 && std::ranges::count(axes, 0) == 0; }
};

/// An open FITS file, and the HDU that it is at. A failure throws, and harms no later call.
class FitsFile {
public:
    /// The name is taken literally, and the file must be a plain FITS file.
    static std::unique_ptr<FitsFile> Open(const std::filesystem::path& path);
    /// The file must not exist.
    static std::unique_ptr<FitsFile> Create(const std::filesystem::path& path);

    virtual ~FitsFile() = default;

    /// Goes to the next HDU or to an earlier one, counting from 0. False if the file has no such
    /// HDU, and it then stays where it is.
    virtual bool MoveTo(int hdu) = 0;
    /// Nothing at a table.
    virtual std::optional<FitsImage> Image() = 0;
    /// Without their trailing blanks; none if the header cannot be read.
    virtual std::vector<std::string> Cards() = 0;
    /// Applies BZERO and BSCALE. `first` counts samples from 0.
    virtual void ReadSamples(DataType type, std::int64_t first, MutableByteSpan samples) = 0;

    /// Appends a copy of the HDU that `source` is at.
    virtual void AppendCopy(FitsFile& source) = 0;
    /// Appends an image of three axes. Unsigned samples of 16 and 32 bits are stored with a BZERO.
    virtual void AppendImage(DataType type, const std::array<std::int32_t, 3>& axes) = 0;
    /// Fails for a sample that the image's type cannot hold.
    virtual void WriteSamples(DataType type, std::int64_t first, ByteSpan samples) = 0;

    /// The DATE keyword, with the present time.
    virtual void WriteDate() = 0;
    virtual void WriteText(const char* keyword, const std::string& text, const char* comment) = 0;
    virtual void WriteNumber(const char* keyword, double number, const char* comment) = 0;
    virtual void WriteCard(const std::string& card) = 0;

    /// Call this after writing: the destructor cannot report a write that fails late.
    virtual void Close() = 0;
};

} // namespace hx::stream

/// What the module exports. The caller owns the result.
extern "C" hx::stream::FitsFile* HxOpenFitsFile(const char* path, bool create);
