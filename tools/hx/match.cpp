#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/pattern_matching.h"
#include "tools/hx/arrays.h"
#include "tools/hx/failure.h"
#include "tools/hx/source_frames.h"
#include "tools/hx/transforms.h"

#include <fmt/format.h>

namespace hx::cli {

void Match(const MatchOptions& options)
{
    const Session session;
    const FrameUse first = {.frames = Frames::First};
    const api::Image image = ReadSource(session, options.image, options.planes, first).image;
    const api::Image pattern = ReadSource(session, options.pattern, {}, first).image;
    // The library takes an image or a pattern of one pixel's width or height for no area at all.
    for (const auto& [file, picture] :
         {std::pair(options.image, image), std::pair(options.pattern, pattern)}) {
        if (picture.Width() < 2 || picture.Height() < 2) {
            throw Failure(file, Error(E_INVALIDARG,
                                      fmt::format("{} x {} pixels cannot be searched: an image or "
                                                  "a pattern needs two pixels each way at least.",
                                                  picture.Width(), picture.Height())));
        }
    }
    const auto matcher = session.Create<api::PatternMatching>(u"HxAlignLib.HxPatternMatching");
    // Matches are searched by the phase of the spectra, whose peak a bright region outweighs less,
    // and without fading the borders, which would hide a match that lies along them. One match is
    // searched by its shift alone unless asked; several by their shifts alone, as the library
    // searches them.
    const api::AlignAlgFFT method = matcher.CorrelationMethodFFT();
    method.SetCorrelationMethod(hxCorrelationFFTPhase);
    matcher.SetDoApodization(false);
    if (options.count == 1) {
        method.SetDoRotation(options.rotation);
        method.SetDoScaling(options.scaling);
    }
    // The library answers for each frame of the image; the first is searched.
    Variant ranks;
    const auto [matches, scores] = Concerning(options.image, [&] {
        const Variant values = matcher.FindPattern(Variant(pattern), LONG(options.count),
                                                   options.minimumScore, Variant(image), &ranks);
        return std::pair(TransformsOf(ElementsOf(values).at(0)),
                         NumbersOf(ElementsOf(ranks).at(0)));
    });
    // The library finds a match in every frame and pattern whose correlation has a peak.
    if (matches.empty()) {
        throw Failure(options.image,
                      Error(E_FAIL,
                            "No match: the image or the pattern is of one value, or holds "
                            "samples that are no finite number, and cannot be correlated."));
    }
    // The library places the centre of the pattern, whose odd last column and row it drops.
    const LONG halfWidth = (pattern.Width() & ~1) / 2;
    const LONG halfHeight = (pattern.Height() & ~1) / 2;
    fmt::print("x,y,angle,scale,score\n");
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const Transform& match = matches[i];
        fmt::print("{},{},{},{},{}\n", Unsigned0(match.dx - halfWidth),
                   Unsigned0(match.dy - halfHeight), Unsigned0(match.angle), match.scale,
                   i < scores.size() ? scores[i] : 0.0);
    }
}

} // namespace hx::cli
