/*
 * Builds the registry text for four formats that are all read as TIFF. TiffRegistryScript
 * describes each in a table, takes the long attribute list of tif and seq from
 * CommonAttributesAnd, and joins what FormatScript makes of each entry. No state is kept between
 * calls.
 */
#include "HxStreamLib/formats/tiff/tiff_registration.h"

#include "HxStreamLib/core/format_registration.h"

namespace hx::stream {
namespace {

// `own` is the one attribute in which the two lists differ: 32-bit pixels for tif, 6-bit pixels
// for seq. The result holds views and copies no text, so `own` must refer to characters that
// outlive it, as a literal does.
std::vector<std::string_view> CommonAttributesAnd(std::string_view own)
{
    return {"ColorSpace RGB",
            "ColorSpace CMYK",
            "ColorSpace Mono",
            "ColorSpace Palette",
            "Bounds Black",
            "Bounds White",
            "DataTypes 8Bit Unsigned",
            "DataTypes 8Bit Signed",
            "DataTypes 16Bit Unsigned",
            "DataTypes 16Bit Signed",
            "DataTypes 32Bit Unsigned",
            "DataTypes 32Bit Signed",
            "DataTypes 32Bit Float",
            "PixelTypes 8Bit",
            "PixelTypes 10Bit",
            "PixelTypes 12Bit",
            "PixelTypes 16Bit",
            "PixelTypes 24Bit",
            "PixelTypes 36Bit",
            "PixelTypes 48Bit",
            "Compression None",
            "Compression LZW",
            "Compression LZW and Differencing",
            "Compression JPEG",
            "Byte Order RGB",
            "Byte Order BGR",
            "Byte Order RRR",
            "Thumbnail",
            "Support Sequence",
            "Color Index",
            "Alpha Transparency",
            "TiffTags",
            "NonInterlaced",
            "Date/Time",
            "Artist",
            "XYZ Position",
            own};
}

} // namespace

std::string TiffRegistryScript()
{
    // Only tif and seq set `writable` and list attributes; stk and lsm leave those fields at their
    // defaults. The signatures of seq are the two byte-order marks with which TIFF files begin, so
    // they cannot tell a seq file from a tif.
    const FormatRegistration formats[] = {
        {
            .name = "tif",
            .aliases = {"tiff"},
            .description = "TIFF Image",
            .extensions = "*.tif;*.tiff",
            .entries = {{.key = "TIF", .writable = true}},
            .supports = CommonAttributesAnd("PixelTypes 32Bit"),
            .omits = {"Compression Zip", "Compression RLE"},
            .denies = {"PixelTypes 64Bit"},
        },
        {
            .name = "stk",
            .description = "Metamorph Image (TIFF)",
            .extensions = "*.stk",
            .entries = {{.key = "STK"}},
        },
        {
            .name = "lsm",
            .description = "LSM Image (TIFF)",
            .extensions = "*.lsm",
            .entries = {{.key = "LSM"}},
        },
        {
            .name = "seq",
            .description = "Lumetra Movie Sequence",
            .extensions = "*.seq",
            .entries = {{.key = "SEQ", .writable = true, .signatures = {{0, "MM"}, {0, "II"}}}},
            .supports = CommonAttributesAnd("PixelTypes 6Bit"),
            .omits = {"Compression Zip", "Compression RLE", "Sequence Only"},
        },
    };
    std::string script;
    // The scripts follow one another in the order of the table.
    for (const FormatRegistration& format : formats)
        script += FormatScript(format);
    return script;
}

} // namespace hx::stream
