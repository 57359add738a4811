#include "HxStreamLib/core/output_geometry.h"

#include "HxStreamLib/core/file_layout.h"

#include <algorithm>

namespace hx::stream {
namespace {

std::int32_t OutputLength(std::int32_t requested, std::int32_t origin, std::int32_t inFile)
{
    Require(origin >= 0 && origin < inFile, E_INVALIDARG, "The origin lies outside the file.");
    return requested == OutputGeometry::kFromFile ? inFile - origin : requested;
}

std::int32_t ShorterSide(std::int32_t longerSide, std::int32_t shorterInFile,
                         std::int32_t longerInFile)
{
    const std::int64_t side = std::int64_t{longerSide} * shorterInFile / longerInFile;
    return static_cast<std::int32_t>(std::max<std::int64_t>(side, 1));
}

} // namespace

bool OutputGeometry::HasSizeOf(const FileLayout& file) const
{
    return width == file.width && height == file.height;
}

OutputGeometry ComputeOutputSize(const FileLayout& file, OutputGeometry request, bool preview)
{
    OutputGeometry output = request;
    output.width = OutputLength(request.width, request.originX, file.width);
    output.height = OutputLength(request.height, request.originY, file.height);
    if (request.channels == OutputGeometry::kFromFile)
        output.channels = file.channels;

    if (preview) {
        output.width = std::max(output.width, 1);
        output.height = std::max(output.height, 1);
        if (file.height > file.width)
            output.width = ShorterSide(output.height, file.width, file.height);
        else
            output.height = ShorterSide(output.width, file.height, file.width);
    }
    output.previewWidth = preview ? output.width : 0;
    output.previewHeight = preview ? output.height : 0;
    Require(output.width >= 1 && output.height >= 1, E_INVALIDARG,
            "The width and the height must be at least 1.");
    return output;
}

} // namespace hx::stream
