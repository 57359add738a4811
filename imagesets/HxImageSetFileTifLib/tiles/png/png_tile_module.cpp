/*
 * Wraps the PNG decoder in the PngTile interface and hands it out through one factory function, so
 * that callers need only the interface and that function's name.
 */
#include "imagesets/HxImageSetFileTifLib/tiles/png_tile.h"

namespace hx::tifset {
namespace {

class DecodedPngTile final : public PngTile {
public:
    explicit DecodedPngTile(const std::filesystem::path& path) : decoder_(path) {}

    const stream::PngHeader& Header() const override { return decoder_.Header(); }
    bool IsInterlaced() const override { return decoder_.IsInterlaced(); }
    void ReadRow(std::int32_t row, MutableByteSpan line) override { decoder_.ReadRow(row, line); }
    void ReadImage(MutableByteSpan pixels) override { decoder_.ReadImage(pixels); }

private:
    stream::PngDecoder decoder_;
};

} // namespace
} // namespace hx::tifset

// OpenPngTile looks this function up by name, so a rename must be made there too.
std::unique_ptr<hx::tifset::PngTile> HxOpenPngTile(const std::filesystem::path& path)
{
    return std::make_unique<hx::tifset::DecodedPngTile>(path);
}
