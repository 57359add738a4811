#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <string_view>

namespace hx::bench {

using Work = std::function<void()>;

/// The most that our time may be, as a multiple of the peer's, and who that peer is.
struct Target {
    double ratio;
    std::string_view peer;
};

/// For a growth figure the peer is our own code on the smaller input.
inline constexpr Target kLinearGrowth{12, "a tenth of the input"};

/// Runs `ours` and `peer` by turns and reports the least processor time of each, and their ratio.
/// Every run starts with no freed memory at hand, so that both sides pay for the pages they use.
///
///     void ReadPng(benchmark::State& state)
///     {
///         ...
///         Compare(state, {1.1, "libpng"}, [&] { Read(file); }, [&] { ReadWithLibpng(file); });
///     }
///     HX_BENCHMARK(ReadPng);
void Compare(benchmark::State& state, const Target& target, const Work& ours, const Work& peer);

/// Reports the least processor time of `ours` alone, for a peer that runs in another program; the
/// benchmark's name starts with "Alone". Short work is repeated for a second, as the peer is.
void MeasureAlone(benchmark::State& state, const Work& ours);

/// Reports by how much `work` raises the resident memory of the process at its peak, beside the
/// number of bytes that is aimed at. It stands alone or follows Compare.
void MeasurePeakMemory(benchmark::State& state, double targetBytes, const Work& work);

/// By how many bytes `work` raises the resident memory at its peak: a peer's figure, for a target.
double PeakRise(const Work& work);

} // namespace hx::bench

/// One iteration, since Compare decides for itself how often to repeat.
#define HX_BENCHMARK(function)                                                                     \
    BENCHMARK(function)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)
