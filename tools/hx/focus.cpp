/*
 * Merges a stack of frames along Z into one image of best focus and, if asked, a topography image.
 * The method's name and the output paths are checked before the session is created, so a mistake
 * there ends the command before the stack is read. Both images are computed before the first is
 * written.
 */
#include "interfaces/HxAlignLib/extended_focus.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/interrupts.h"
#include "tools/hx/source_frames.h"
#include "tools/hx/staging_folder.h"

#include <fmt/format.h>

namespace hx::cli {
namespace {

/// The library's ways of telling the sharpest frame of a pixel, by their names in the docs.
hxExtendedFocusType FocusTypeNamed(const std::string& name)
{
    constexpr std::pair<std::string_view, hxExtendedFocusType> kTypes[] = {
        {"local-contrast", hxeftLocalContrast}, {"stack-contrast", hxeftStackContrast},
        {"max-intensity", hxeftMaxIntensity},   {"min-intensity", hxeftMinIntensity},
        {"small-edges", hxeftSmallEdges},       {"medium-edges", hxeftMediumEdges},
        {"large-edges", hxeftLargeEdges},
    };
    // The match is exact, case included: "Local-Contrast" falls through to the usage error.
    for (const auto& [key, type] : kTypes) {
        if (key == name)
            return type;
    }
    throw UsageError(fmt::format("--method {}: no such method; e.g. --method local-contrast, "
                                 "stack-contrast, max-intensity, min-intensity, small-edges, "
                                 "medium-edges or large-edges",
                                 name));
}

} // namespace

void Focus(const FocusOptions& options)
{
    // An empty method leaves this unset, and SetFocusType is then not called, so the library's own
    // default stands.
    const std::optional<hxExtendedFocusType> type =
        options.method.empty() ? std::nullopt : std::optional(FocusTypeNamed(options.method));
    RequireWritable(options.out, options.write.overwrite);
    if (!options.topography.empty())
        RequireWritable(options.topography, options.write.overwrite);
    const Session session;
    FrameUse use{.command = "focus", .sequence = {hxsdZ}, .outputs = {{options.out, "OUT"}}};
    if (!options.topography.empty())
        use.outputs.emplace_back(options.topography, "--topography");
    const api::Image stack = ReadSource(session, options.stack, options.planes, use).image;
    const auto focus = session.Create<api::ExtendedFocus>(u"HxAlignLib.HxExtendedFocus");
    constexpr LONG kFlags = hxicfHidden | hxicfNotListed;
    // Errors of the library in here are reported against the stack, not against an output.
    const auto [best, topography] = Concerning(options.stack, [&] {
        focus.SetSourceImages(Variant(stack));
        if (type)
            focus.SetFocusType(*type);
        if (!options.topography.empty())
            focus.SetGenerateTopoImage(true);
        const api::Image sharp = focus.CreateBestFocusImage(kFlags);
        // Checked between the two computations, so that a cancel during the first neither starts
        // the second nor writes a file.
        RequireNotCancelled();
        return std::pair(sharp,
                         options.topography.empty() ? api::Image() : focus.CreateTopoImage(kFlags));
    });
    WriteImage(session, best, options.out, options.write);
    // The image is default-constructed, and so tests false, when no topography was asked for. It
    // is written last: if this fails, the focus image has already been written.
    if (topography)
        WriteImage(session, topography, options.topography, options.write);
}

} // namespace hx::cli
