/*
 * Aligns the frames of a stack to one another, writes the aligned image and prints the transform
 * of each frame. Align hands the stack to the alignment object, which then either gets the
 * transforms of a file through ReadTransforms or calculates them by FFT correlation. Either way
 * they are read back from that object, which also creates the image, so the table and the image
 * rest on the same data. The object works with steps between neighbouring frames, while the file
 * and the table count from the reference frame; the conversions happen at its border.
 */
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/host/image_data.h"
#include "platform/text/numbers.h"
#include "platform/text/strings.h"
#include "platform/typelib/wrapper_support.h"
#include "tools/hx/failure.h"
#include "tools/hx/image_files.h"
#include "tools/hx/interrupts.h"
#include "tools/hx/source_frames.h"
#include "tools/hx/staging_folder.h"
#include "tools/hx/transforms.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace hx::cli {
namespace {

namespace fs = std::filesystem;

/// Rows `frame,dx,dy[,angle,scale]` after a header, one for every frame, as `align` prints them.
std::vector<Transform> ReadTransforms(const fs::path& file, LONG frames)
{
    std::ifstream in(file);
    if (!in)
        throw Failure(file, Error(STG_E_FILENOTFOUND, "The file cannot be opened."));
    std::vector<Transform> transforms(static_cast<std::size_t>(frames));
    // Tells a frame without a row from one whose row moves it by nothing.
    std::vector<bool> given(transforms.size());
    std::string line;
    // Counts header and empty lines too, so that an error names the line as an editor numbers it.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::vector<std::string_view> fields = Split(Trim(line), ',');
        // Skipped wherever it stands, so a header is optional and tables can be joined with theirs
        // left in.
        if (fields.empty() || fields[0].empty() || fields[0] == "frame")
            continue;
        const auto bad = [&] {
            return Failure(
                file, Error(E_INVALIDARG, fmt::format("Line {} is no row frame,dx,dy,angle,scale "
                                                      "of a frame from 0 to {}.",
                                                      number, frames - 1)));
        };
        std::vector<double> values;
        for (const std::string_view field : fields) {
            const std::optional<double> value = ParseDouble(field);
            if (!value)
                throw bad();
            values.push_back(*value);
        }
        const double frame = values[0];
        // An angle without a scale is refused, as only 3 or 5 fields pass. The frame was parsed as
        // a double: "2.0" is frame 2, 1.5 fails against its floor, and NaN fails there too since
        // it differs from itself. This must precede the conversion to an index below.
        if ((values.size() != 3 && values.size() != 5) || frame < 0 || frame >= frames ||
            frame != std::floor(frame))
            throw bad();
        // Written as a negation so that NaN, for which every comparison is false, is refused as
        // well.
        if (values.size() == 5 && !(values[4] > 0)) {
            throw Failure(
                file, Error(E_INVALIDARG, fmt::format("Line {} gives the scale {}: a scale is a "
                                                      "magnification, above 0.",
                                                      number, values[4])));
        }
        // The library keeps whole pixels of each frame's step from the one before and cuts off a
        // fraction, so a fraction given would be lost again at every frame after it.
        Transform& transform = transforms[std::size_t(frame)];
        // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. A row of three fields
        // leaves angle and scale at their defaults, and a later row for the same frame replaces an
        // earlier one.
        transform = {std::round(values[1]), std::round(values[2])};
        if (values.size() == 5)
            transform = {transform.dx, transform.dy, values[3], values[4]};
        given[std::size_t(frame)] = true;
    }
    // Finds the lowest frame without a row: with rows for 0, 1 and 3 of four frames, frame 2 is
    // named.
    const auto missing = std::ranges::find(given, false);
    if (missing != given.end())
        throw Failure(file, Error(E_INVALIDARG,
                                  fmt::format("Frame {} has no row.", missing - given.begin())));
    return transforms;
}

/// The first frame that holds a sample that is no finite number, if any.
std::optional<LONG> FrameNotFinite(const api::Image& stack)
{
    // Samples of other classes are integers or the like for this purpose and are not read.
    if (stack.SampleClass() != hxpsFloat)
        return std::nullopt;
    const LONG width = stack.Width();
    for (LONG frame = 0; frame < stack.FrameCount(); ++frame) {
        const api::ImageData view =
            stack.CreateDataAccess(Variant(LONG(hxptGrayFloat)), hxiiAllChannels, frame);
        for (LONG y = 0; y < view.Height(); ++y) {
            // Asks for each row's address, so nothing is assumed about how rows follow each other
            // in memory. The cast to float holds because the view was requested as hxptGrayFloat.
            const auto* row = static_cast<const float*>(view.RowPointer(y, hxdaRead));
            if (!std::all_of(row, row + width, [](float v) { return std::isfinite(v); }))
                return frame;
        }
    }
    return std::nullopt;
}

/// Why a calculation that the library could not finish gave no transforms.
std::string NotAligned(const api::Image& stack)
{
    // The size is tested first because it costs nothing, while the next test may read every sample
    // of the stack.
    if (stack.Width() < 2 || stack.Height() < 2) {
        return fmt::format("Frames of {} x {} pixels cannot be aligned: a frame needs two pixels "
                           "each way at least.",
                           stack.Width(), stack.Height());
    }
    if (const std::optional<LONG> frame = FrameNotFinite(stack)) {
        return fmt::format("Frame {} holds samples that are no finite number, and cannot be "
                           "correlated.",
                           *frame);
    }
    return "The frames could not be aligned.";
}

/// The library takes a frame of the stack only; the option is named where it refuses one.
void SetReference(const api::Alignment& alignment, long reference, LONG frames)
{
    // Calls the interface directly to see the HRESULT, so that E_INVALIDARG can be turned into a
    // message naming the option. Any other result goes to CheckCall.
    const HRESULT set = alignment.Get()->put_ReferenceFrame(LONG(reference));
    if (set == E_INVALIDARG) {
        throw Error(E_INVALIDARG,
                    fmt::format("--reference {} names no frame: there are {} frames, from 0 to {}.",
                                reference, frames, frames - 1));
    }
    api::detail::CheckCall(alignment.Get(), set);
}

void PrintTransforms(const std::vector<Transform>& transforms)
{
    fmt::print("frame,dx,dy,angle,scale\n");
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        const Transform& t = transforms[i];
        fmt::print("{},{},{},{},{}\n", i, Unsigned0(t.dx), Unsigned0(t.dy), Unsigned0(t.angle),
                   t.scale);
    }
}

} // namespace

void Align(const AlignOptions& options)
{
    // Comes before the session and the reading, so that an output that cannot be written fails
    // before the long work.
    RequireWritable(options.out, options.write.overwrite);
    const Session session;
    // A set's time series, or else its Z planes.
    const api::Image stack =
        ReadSource(
            session, options.stack, options.planes,
            {.command = "align", .sequence = {hxsdTime, hxsdZ}, .outputs = {{options.out, "OUT"}}})
            .image;
    const auto alignment = session.Create<api::Alignment>(u"HxAlignLib.HxAlignment");
    std::vector<Transform> placed;
    Concerning(options.stack, [&] {
        // Must precede SetReference, since the reference frame is judged against the frames of
        // this stack.
        alignment.SetSourceForAlignment(Variant(stack));
        if (options.reference)
            SetReference(alignment, *options.reference, stack.FrameCount());
        // Read back even when no option was given, as the library then decides. A negative answer
        // counts as frame 0; cast unchanged, it would become a huge index.
        const LONG reference = alignment.ReferenceFrame();
        const std::size_t referenceIndex = reference < 0 ? 0 : std::size_t(reference);
        if (!options.shifts.empty()) {
            const std::vector<Transform> given = ReadTransforms(options.shifts, stack.FrameCount());
            alignment.SetAlignTransforms(RecordsOf(StepsOf(given)));
        } else {
            // Only options that were given are set, so the method's own settings stand for the
            // others. With a shifts file none of them is used.
            const api::AlignAlgFFT method = alignment.AlignMethodFFT();
            if (options.rotation)
                method.SetDoRotation(*options.rotation);
            if (options.scaling)
                method.SetDoScaling(*options.scaling);
            method.SetCorrelationMethod(options.method == "full" ? hxCorrelationFFTFull
                                                                 : hxCorrelationFFTPhase);
            // Called directly because success codes other than S_OK matter here. Cancellation is
            // looked at first, so that an interrupted run is not reported as a failed one; then
            // failures are thrown; what remains is a call that succeeded without a result, which
            // NotAligned explains.
            const HRESULT calculated = alignment.Get()->CalculateAlignment();
            RequireNotCancelled();
            api::detail::CheckCall(alignment.Get(), calculated);
            if (calculated != S_OK)
                throw Error(E_FAIL, NotAligned(stack));
        }
        placed = FromReference(TransformsOf(alignment.GetAlignTransforms()), referenceIndex);
    });
    const api::Image aligned = Concerning(
        options.stack, [&] { return alignment.CreateAlignedImage(hxicfHidden | hxicfNotListed); });
    // The table is printed only after the image is written, so a failed write leaves no table on
    // the output.
    WriteImage(session, aligned, options.out, options.write);
    PrintTransforms(placed);
}

} // namespace hx::cli
