#include "HxStreamLib/dispatch/listed_formats.h"

#include "HxStreamLib/core/format_registration.h"

namespace hx::stream {
namespace {

std::vector<std::string_view> StackAttributesWith(std::vector<std::string_view> attributes)
{
    attributes.insert(attributes.end(),
                      {"ColorSpace Mono", "ColorSpace RGB", "Byte Order RGB",
                       "DataTypes 8Bit Unsigned", "DataTypes 8Bit Signed",
                       "DataTypes 16Bit Unsigned", "DataTypes 16Bit Signed", "PixelTypes 8Bit",
                       "PixelTypes 16Bit", "PixelTypes 24Bit", "PixelTypes 48Bit",
                       "Compression None", "Support Sequence", "XYZ Position"});
    return attributes;
}

} // namespace

std::string ListedFormatsScript()
{
    const FormatRegistration gatan{
        .name = "dm3",
        .description = "Gatan Image",
        .extensions = "*.dm3",
        .entries = {{.key = "DM3"}},
        .supports = StackAttributesWith(
            {"DataTypes 32Bit Unsigned", "DataTypes 32Bit Signed", "DataTypes 32Bit Float"}),
        .denies = {"Compression Other"},
        .clsid = "{D9C2E1A3-2EDE-435A-8E7B-7CA162B0D467}",
    };
    const FormatRegistration quillon{
        .name = "QLN",
        .aliases = {"QRS", "EXP", "QCL"},
        .aliasesOnly = true,
        .description = "Quillon Imaging",
        .extensions = "*.exp;*.qrs;*.qcl",
        .entries = {{.key = "QRS", .signatures = {{0, "tlsr"}, {0, "rslt"}}},
                    {.key = "EXP", .signatures = {{0, "expw"}, {0, "wpxe"}}},
                    {.key = "QCL", .signatures = {{0, "locQ"}, {0, "Qcol"}}}},
        .supports = StackAttributesWith({"PixelTypes 12Bit", "PixelTypes 36Bit"}),
        .denies = {"Compression Other"},
        .clsid = "{6208866C-A999-47EA-AE52-AA38BC4BE112}",
    };
    const FormatRegistration unlisted{.name = "ds",
                                      .clsid = "{8CAE5DE6-BB19-4D10-9561-39FBA24EA15A}"};
    return FormatScript(gatan) + FormatScript(quillon) + FormatScript(unlisted);
}

} // namespace hx::stream
