/*
 * Makes synthetic RGB images, written row by row through the data access of each frame, and opens
 * streams on files by program id.
 */
#include "bench/support/pictures.h"

#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/images.h"
#include "platform/files/paths.h"

#include <random>

namespace hx::bench {

api::Image Picture(int side, int frames)
{
    const api::Images images = api::Engine::Create(CLSID_HxApplication).Images();
    api::Image image = images.Add(u"", side, side, frames, hxptRGB8, hxicfTemporary);
    // Seeded by default, so each call draws the same noise.
    std::minstd_rand random;
    for (int frame = 0; frame < frames; ++frame) {
        const api::ImageData data =
            image.CreateDataAccess(Variant::Missing(), hxiiAllChannels, frame);
        for (int y = 0; y < side; ++y) {
            auto* row = static_cast<BYTE*>(data.RowPointer(y, hxdaWrite));
            // Without noise, frame 0 has 2 at i = 127, y = 1; the cast wraps sums past 255.
            for (int i = 0; i < 3 * side; ++i)
                row[i] = static_cast<BYTE>((i + y) / 64 + frame + random() % 4);
        }
    }
    return image;
}

api::Stream OpenStream(std::u16string_view progId, const std::filesystem::path& file,
                       hxfmFileMode mode)
{
    api::Stream stream = api::Stream::Create(progId);
    stream.Open(PathText(file), mode);
    return stream;
}

} // namespace hx::bench
