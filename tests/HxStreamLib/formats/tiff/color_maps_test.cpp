#include "common/values/arrays.h"
#include "interfaces/HxRegionLib/bit_mask.h"
#include "interfaces/HxRegionLib/bit_mask_ops.h"
#include "interfaces/HxRegionLib/threshold.h"
#include "tests/HxStreamLib/formats/tiff/tiff_fixture.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;

/// Rows of text in which '#' is a pixel.
using Picture = std::vector<std::string>;

struct MappedColor {
    int index;
    COLORREF color;
};

/// A file of indices of `bits`: `lit` where the picture has '#' and `unlit` elsewhere, under a
/// colour map that is black but for those two.
std::filesystem::path WriteIndices(const std::filesystem::path& file, int bits,
                                   const Picture& picture, MappedColor lit, MappedColor unlit)
{
    const TiffHandle tiff(TIFFOpen(file.c_str(), "w"), TIFFClose);
    const int width = int(picture[0].size());
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, int(picture.size()));
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, int(picture.size()));

    std::array<std::vector<std::uint16_t>, 3> maps;
    maps.fill(std::vector<std::uint16_t>(std::size_t{1} << bits));
    for (const MappedColor& entry : {lit, unlit}) {
        for (int channel = 0; channel < 3; ++channel)
            maps[channel][entry.index] = (entry.color >> 8 * channel & 0xFF) * 0x101;
    }
    TIFFSetField(tiff.get(), TIFFTAG_COLORMAP, maps[0].data(), maps[1].data(), maps[2].data());

    for (std::uint32_t y = 0; y < picture.size(); ++y) {
        Bytes row((width * bits + 7) / 8);
        for (int x = 0; x < width; ++x) {
            const int index = picture[y][x] == '#' ? lit.index : unlit.index;
            for (int bit = 0; bit < bits; ++bit) {
                const int at = x * bits + bit;
                if (index >> (bits - 1 - bit) & 1)
                    row[at / 8] |= std::uint8_t(0x80 >> at % 8);
            }
        }
        EXPECT_EQ(TIFFWriteScanline(tiff.get(), row.data(), y, 0), 1);
    }
    return file;
}

class ColorMapTest : public TiffTest {
protected:
    std::vector<double> FindRange(const api::Image& image) const
    {
        threshold.SetAutoFindPhase(hxfpBrightest);
        threshold.Execute(Variant::Missing(), image);
        return HXU::ToVector<double>(threshold.IntensityRange());
    }

    Picture Passing(const api::Image& image, const std::vector<double>& range) const
    {
        threshold.SetIntensityRange(-1, HXU::MakeArray(range));
        threshold.Execute(Variant::Missing(), image);
        const auto ops = mask.As<api::BitMaskOps>();
        Picture picture(image.Height(), std::string(image.Width(), '.'));
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x)
                picture[y][x] = ops.HitTestPoint(x, y) >= 0 ? '#' : '.';
        }
        return picture;
    }

    const api::BitMask mask = Create<api::BitMask>(u"HxBitMask");
    const api::Threshold threshold = MemberOf<api::Threshold>(mask.Get(), u"Threshold");
};

TEST_F(ColorMapTest, TheAutomaticThresholdFollowsTheGreyOfTheColours)
{
    // The yellow at the lower index is the brighter: its grey is 226 and that of the grey at the
    // higher index 100 (0.299 R + 0.587 G + 0.114 B, rounded), so the bright phase begins at 101
    // and holds the yellow pixels alone. Found on the stretched indices, it would begin at their
    // lower one plus 1 and take in every pixel. Indices of 6 bits keep their values.
    const Picture picture = {"#..#.", "##..#"};
    const struct {
        int bits;
        int yellow;
        int grey;
    } cases[] = {{1, 0, 1}, {4, 1, 14}, {6, 5, 40}, {8, 3, 200}};
    for (const auto& [bits, yellow, grey] : cases) {
        const auto file = WriteIndices(folder / fmt::format("{}.tif", bits), bits, picture,
                                       {yellow, 0x00FFFF}, {grey, 0x646464});
        const api::Image image = Read(file);
        const std::vector<double> range = FindRange(image);
        EXPECT_THAT(range, ElementsAre(101, 255)) << bits << " bits";
        EXPECT_EQ(Passing(image, range), picture) << bits << " bits";
    }

    // Otsu's method (numpy) over the greys of the file's colours, and the count of 4-connected
    // regions in its bright phase (scipy.ndimage.label); over the stretched indices it finds
    // 120 to 255 and 477 regions.
    const api::Image sample = Read(Sample("tiff/palette4.tif"));
    EXPECT_THAT(FindRange(sample), ElementsAre(112, 255));
    EXPECT_EQ(mask.BlobCount(), 361);
}

} // namespace
} // namespace hx::test
