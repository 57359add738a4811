/*
 * Offers TargaDecoder as a read-only COM class: DecodingStream puts it behind IHxStreamtga, and
 * TargaClass returns the entry that joins class ID, name, allocation and registry script.
 */
#include "HxStreamLib/core/decoding_stream.h"
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/formats/targa/targa_decoder.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/targa.h"

namespace hx::stream {
namespace {

// A template argument of DecodingStream, so it has to remain a compile-time constant.
constexpr FormatTraits kTraits{
    .capabilities = hxsHasBasicProperties | hxsHasExtendedProperties | hxsPixelDataCanBeRead |
                    hxsCanGenerateThumbnails,
    .readOnly = true,
};

using CHxStreamTga = DecodingStream<IHxStreamtga, TargaDecoder, kTraits>;

std::string RegistryScript()
{
    return FormatScript({
        .name = "Tga",
        .description = "TrueVision Image",
        .extensions = "*.tga",
        .entries = {{.key = "TGA"}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned", "DataTypes 8Bit Signed", "PixelTypes 8Bit",
                     "PixelTypes 24Bit", "Byte Order RGB", "Byte Order BGR", "Color Index"},
        .omits = {"Compression None", "Compression LZW", "Compression LZW and Differencing",
                  "Compression JPEG", "Compression Zip", "Compression RLE", "Sequence Only"},
    });
}

} // namespace

HXU::ClassEntry TargaClass()
{
    // RegistryScript is handed over as a function, so the script is built when that is called and
    // not here.
    return {CLSID_HxStreamtga, u"HxStreamLib.HxStreamTga", Allocate<CHxStreamTga>, RegistryScript};
}

} // namespace hx::stream
