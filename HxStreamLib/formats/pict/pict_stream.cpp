/*
 * Makes the PICT decoder available as a stream class that can be registered. DecodingStream joins
 * the interface, PictDecoder and the traits, and PictClass hands out the class identifier, the
 * allocator and the registry text.
 */
#include "HxStreamLib/core/decoding_stream.h"
#include "HxStreamLib/core/format_registration.h"
#include "HxStreamLib/formats/pict/pict_decoder.h"
#include "common/module/module.h"
#include "interfaces/HxStreamLib/pict.h"

namespace hx::stream {
namespace {

// Used as a template argument, so it has to remain a compile-time constant.
constexpr FormatTraits kTraits{.hasStreamInfo = false};

using CHxStreamPct = DecodingStream<IHxStreampct, PictDecoder, kTraits>;

std::string RegistryScript()
{
    return FormatScript({
        .name = "Pct",
        .description = "Quicktime Image",
        .extensions = "*.pct;*.pict",
        .entries = {{.key = "PCT"}},
        .supports = {"ColorSpace RGB", "ColorSpace Mono", "ColorSpace Palette",
                     "DataTypes 8Bit Unsigned", "PixelTypes 8Bit", "PixelTypes 24Bit",
                     "Byte Order RGB", "Color Index", "NonInterlaced", "Date/Time"},
        .omits = {"Compression None", "Compression LZW", "Compression LZW and Differencing",
                  "Compression JPEG", "Compression Zip", "Compression RLE", "Sequence Only"},
    });
}

} // namespace

// RegistryScript is handed over as a function and is not called here.
HXU::ClassEntry PictClass()
{
    return {CLSID_HxStreampct, u"HxStreamLib.HxStreamPct", Allocate<CHxStreamPct>, RegistryScript};
}

} // namespace hx::stream
