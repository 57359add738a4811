#include "tools/hx/image_files.h"
#include "tools/hx/staging_folder.h"

namespace hx::cli {

void Convert(const ConvertOptions& options)
{
    const Session session;
    RequireWritable(options.destination, options.write.overwrite);
    const api::Image image = ReadImage(session, options.source, Frames::All);
    WriteImage(session, image, options.destination, options.write);
}

} // namespace hx::cli
