#include "bench/support/ratio.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <limits>
#include <string>

namespace hx::bench {
namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double StatusBytes(std::string_view field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field))
            return std::stod(line.substr(field.size())) * 1024;
    }
    return 0;
}

void ResetPeakMemory()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

void Compare(benchmark::State& state, double targetRatio, const std::function<void()>& ours,
             const std::function<void()>& peer)
{
    double oursBest = std::numeric_limits<double>::infinity();
    double peerBest = oursBest;
    for ([[maybe_unused]] auto iteration : state) {
        const double seconds = Seconds(ours);
        state.SetIterationTime(seconds);
        oursBest = std::min(oursBest, seconds);
        peerBest = std::min(peerBest, Seconds(peer));
    }
    state.counters["ours_ms"] = oursBest * 1000;
    state.counters["peer_ms"] = peerBest * 1000;
    state.counters["ratio"] = oursBest / peerBest;
    state.counters["target"] = targetRatio;
}

void MeasurePeakMemory(benchmark::State& state, double targetBytes,
                       const std::function<void()>& work)
{
    ResetPeakMemory();
    const double before = StatusBytes("VmRSS:");
    work();
    state.counters["peak_mb"] = (StatusBytes("VmHWM:") - before) / kMegabyte;
    state.counters["target_mb"] = targetBytes / kMegabyte;
}

} // namespace hx::bench
