#pragma once

#include <benchmark/benchmark.h>

#include <functional>

namespace hx::bench {

/// Times `ours` and `peer` by turns and reports the best time of each, their ratio, and the ratio
/// that is aimed at. For a growth figure the peer is our own code on the smaller input.
///
///     void ReadPng(benchmark::State& state)
///     {
///         ...
///         Compare(state, 1.1, [&] { ReadThroughStream(file); }, [&] { ReadWithLibpng(file); });
///     }
///     HX_BENCHMARK(ReadPng);
void Compare(benchmark::State& state, double targetRatio, const std::function<void()>& ours,
             const std::function<void()>& peer);

/// Reports by how much `work` raises the resident memory of the process at its peak, beside the
/// number of bytes that is aimed at.
void MeasurePeakMemory(benchmark::State& state, double targetBytes,
                       const std::function<void()>& work);

} // namespace hx::bench

#define HX_BENCHMARK(function)                                                                     \
    BENCHMARK(function)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)
