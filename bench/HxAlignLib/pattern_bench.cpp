/*
 * Measures pattern searches and the saving and loading of alignment records, mostly as ratios
 * between two workloads. The searches share one kind of scene, seeded noise and a square cut out
 * of it, so an exact match exists at a known place. One search is set against OpenCV's template
 * matching; the others are set against a smaller job of the same library, which shows whether work
 * is shared between frames, repeated searches or objects. The record benchmark needs no pattern,
 * only engines with many tiny frames.
 */
#include "HxAlignLib/alignment/save_record.h"
#include "bench/support/ratio.h"
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/pattern_matching.h"
#include "interfaces/host/application.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "interfaces/host/image_data.h"
#include "interfaces/host/images.h"

#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>

namespace hx::bench {
namespace {

constexpr int kSide = 1024;
constexpr int kPattern = 128;

api::Engine Engine()
{
    return api::Engine::Create(CLSID_HxApplication);
}

/// Smooth seeded noise of 8 bits.
cv::Mat Texture(int side, unsigned seed)
{
    // The setting holds for the whole process, so the OpenCV matching used for comparison runs on
    // one thread too.
    cv::setNumThreads(1);
    std::mt19937 random(seed);
    cv::Mat coarse(side / 8 + 2, side / 8 + 2, CV_32F);
    for (int y = 0; y < coarse.rows; ++y)
        for (int x = 0; x < coarse.cols; ++x)
            coarse.at<float>(y, x) = float(std::uniform_real_distribution(20.0, 220.0)(random));
    cv::Mat scene;
    cv::resize(coarse, scene, {side, side}, 0, 0, cv::INTER_CUBIC);
    cv::Mat typed;
    // Cubic interpolation can overshoot the range of 20 to 220; the conversion rounds and clamps
    // to 0 to 255.
    scene.convertTo(typed, CV_8U);
    return typed;
}

api::Image ImageOf(const cv::Mat& plane, int frames = 1)
{
    const api::Image image = Engine().Images().Add(u"", plane.cols, plane.rows, frames,
                                                   Variant(LONG(hxptGray8)), hxicfTemporary);
    for (int k = 0; k < frames; ++k) {
        const api::ImageData view = image.CreateDataAccess(Variant::Missing(), -1, k);
        // Rows are copied one at a time because the two sides may pad them differently. The plane
        // must have one byte per pixel, as only cols bytes are taken from each row.
        for (int y = 0; y < plane.rows; ++y)
            std::memcpy(view.RowPointer(y, hxdaWrite), plane.ptr(y), std::size_t(plane.cols));
    }
    return image;
}

// The members are initialised in the order they stand in, and each is made from one above it.
// Moving one above its source would read a matrix that isn't constructed yet.
struct Scene {
    cv::Mat frame = Texture(kSide, 11);
    cv::Mat pattern = frame(cv::Rect(400, 300, kPattern, kPattern)).clone();
    api::Image frameImage = ImageOf(frame);
    api::Image patternImage = ImageOf(pattern);
};

/// Shifts alone, as a small pattern needs.
api::PatternMatching Matcher()
{
    const auto matcher =
        Engine().CreateObject(u"HxAlignLib.HxPatternMatching").As<api::PatternMatching>();
    matcher.CorrelationMethodFFT().SetDoRotation(false);
    matcher.CorrelationMethodFFT().SetDoScaling(false);
    return matcher;
}

void FindPatternInFrame(benchmark::State& state)
{
    const Scene scene;
    const api::PatternMatching matcher = Matcher();
    Compare(
        state, {2, "OpenCV matchTemplate TM_CCOEFF"},
        [&] {
            matcher.FindPattern(Variant(scene.patternImage), 1, 0.0, Variant(scene.frameImage));
        },
        [&] {
            cv::Mat scores;
            // The score map has 897 by 897 places, 1024 - 128 + 1 each way. A higher TM_CCOEFF
            // score is better, so only the position of the maximum is asked for.
            cv::matchTemplate(scene.frame, scene.pattern, scores, cv::TM_CCOEFF);
            cv::Point best;
            cv::minMaxLoc(scores, nullptr, nullptr, nullptr, &best);
            benchmark::DoNotOptimize(best);
        });
    constexpr double kFloatPlane = double(kSide) * kSide * sizeof(float);
    MeasurePeakMemory(state, 12 * kFloatPlane, [&] {
        matcher.FindPattern(Variant(scene.patternImage), 1, 0.0, Variant(scene.frameImage));
    });
}
HX_BENCHMARK(FindPatternInFrame);

void FindPatternInFourFrames(benchmark::State& state)
{
    const Scene scene;
    const api::Image frames = ImageOf(scene.frame, 4);
    const api::PatternMatching matcher = Matcher();
    // 3.5 is below the 4 that four independent searches would cost, so the frames have to share
    // some of the work.
    Compare(
        state, {3.5, "one frame"},
        [&] { matcher.FindPattern(Variant(scene.patternImage), 1, 0.0, Variant(frames)); },
        [&] {
            matcher.FindPattern(Variant(scene.patternImage), 1, 0.0, Variant(scene.frameImage));
        });
}
HX_BENCHMARK(FindPatternInFourFrames);

void FindStoredPatternTenTimes(benchmark::State& state)
{
    const Scene scene;
    const api::PatternMatching matcher = Matcher();
    const api::PatternMatching single = Matcher();
    Compare(
        state, {8, "one FindPattern"},
        [&] {
            // Storing the pattern is part of the measured run, so its cost counts once for the ten
            // searches. The single search has a matcher of its own and can't disturb the stored
            // pattern.
            matcher.SetSearchPattern(Variant(scene.patternImage));
            for (int k = 0; k < 10; ++k)
                matcher.FindSearchPattern(1, 0.0, Variant(scene.frameImage));
        },
        [&] {
            single.FindPattern(Variant(scene.patternImage), 1, 0.0, Variant(scene.frameImage));
        });
}
HX_BENCHMARK(FindStoredPatternTenTimes);

void FindThreeObjects(benchmark::State& state)
{
    const Scene scene;
    const api::PatternMatching several = Matcher();
    const api::PatternMatching one = Matcher();
    Compare(
        state, {1.5, "one object"},
        [&] {
            several.FindPattern(Variant(scene.patternImage), 3, 0.5, Variant(scene.frameImage));
        },
        [&] { one.FindPattern(Variant(scene.patternImage), 1, 0.0, Variant(scene.frameImage)); });
}
HX_BENCHMARK(FindThreeObjects);

/// An engine whose source has `frames` frames of 2 x 2 pixels.
struct EngineOfFrames {
    explicit EngineOfFrames(LONG frames)
    {
        context.SetHostEngine(Engine());
        const api::Image image =
            Engine().Images().Add(u"", 2, 2, frames, Variant(LONG(hxptGray8)), hxicfTemporary);
        engine.SetSource(std::make_unique<HXU::CHxSequenceAccess>(
            Variant::Missing(), Variant(image), HXU::SequenceOptions{.source = HXU::kAnyFrames}));
    }

    void SaveAndLoad() { align::LoadAlignment(engine, align::SaveAlignment(engine)); }

    // The context must stand before the engine, which is constructed from it. Both exist before
    // the constructor body sets the host engine and then the source.
    align::OperatorContext context;
    align::AlignEngine engine{context};
};

void SaveAndLoadRecords(benchmark::State& state)
{
    // Ten times the frames, and 11 is a tenth above linear growth. At 2 by 2 pixels, 30,000 frames
    // hold only 120,000 bytes of pixels.
    EngineOfFrames many(30000);
    EngineOfFrames few(3000);
    Compare(
        state, {11, "3,000 frames"}, [&] { many.SaveAndLoad(); }, [&] { few.SaveAndLoad(); });
}
HX_BENCHMARK(SaveAndLoadRecords);

} // namespace
} // namespace hx::bench
