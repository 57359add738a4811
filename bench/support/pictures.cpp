#include "bench/support/pictures.h"

#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/images.h"
#include "platform/files/paths.h"

#include <random>

namespace hx::bench {

api::Image Picture(int side)
{
    const api::Images images = api::Engine::Create(CLSID_HxApplication).Images();
    api::Image image = images.Add(u"", side, side, 1, hxptRGB8, hxicfTemporary);
    const api::ImageData data = image.CreateDataAccess();
    std::minstd_rand random;
    for (int y = 0; y < side; ++y) {
        auto* row = static_cast<BYTE*>(data.RowPointer(y, hxdaWrite));
        for (int i = 0; i < 3 * side; ++i)
            row[i] = static_cast<BYTE>((i + y) / 64 + random() % 4);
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
