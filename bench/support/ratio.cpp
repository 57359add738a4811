#include "bench/support/ratio.h"

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>

namespace hx::bench {
namespace {

constexpr double kMegabyte = 1024.0 * 1024.0;

/// Short work is repeated for a second, which evens out most of its noise. Very long work has
/// little, and would make the whole run tedious.
bool IsEnough(int rounds, double seconds)
{
    return rounds >= 25 || (rounds >= 3 && seconds >= 1) || (rounds >= 2 && seconds >= 8);
}

/// Otherwise a small input would live in what the last run freed, while a large one, whose blocks
/// the allocator gives back at once, would pay for fresh pages.
void ReturnFreedMemory()
{
    malloc_trim(0);
}

/// In the program and in the kernel, on all threads.
double ProcessorSeconds(const Work& work)
{
    ReturnFreedMemory();
    const std::clock_t start = std::clock();
    work();
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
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

/// Work timed alone is repeated for a second at least, as its peer in another program is: a
/// processor that has been idle runs work of a tenth of a millisecond at up to half speed for its
/// first fifth of a second, and on a busy machine a process may run at half speed for a while.
bool IsEnoughAlone(int rounds, double seconds)
{
    return IsEnough(rounds, 2 * seconds) && seconds >= 1;
}

/// The framework insists on the loop, once for each benchmark.
void Iterate(benchmark::State& state, double seconds)
{
    if (state.iterations() > 0)
        return;
    for ([[maybe_unused]] auto iteration : state)
        state.SetIterationTime(seconds);
}

} // namespace

void Compare(benchmark::State& state, const Target& target, const Work& ours, const Work& peer)
{
    double oursBest = std::numeric_limits<double>::infinity();
    double peerBest = oursBest;
    double spent = 0;
    for (int round = 0; !IsEnough(round, spent); ++round) {
        const double oursSeconds = ProcessorSeconds(ours);
        const double peerSeconds = ProcessorSeconds(peer);
        oursBest = std::min(oursBest, oursSeconds);
        peerBest = std::min(peerBest, peerSeconds);
        spent += oursSeconds + peerSeconds;
    }
    Iterate(state, oursBest);
    state.SetLabel(std::string(target.peer));
    state.counters["ours_ms"] = oursBest * 1000;
    state.counters["peer_ms"] = peerBest * 1000;
    state.counters["ratio"] = oursBest / peerBest;
    state.counters["target"] = target.ratio;
}

void MeasureAlone(benchmark::State& state, const Work& ours)
{
    double best = std::numeric_limits<double>::infinity();
    double spent = 0;
    for (int round = 0; !IsEnoughAlone(round, spent); ++round) {
        const double seconds = ProcessorSeconds(ours);
        best = std::min(best, seconds);
        spent += seconds;
    }
    Iterate(state, best);
    state.counters["ours_ms"] = best * 1000;
}

void MeasurePeakMemory(benchmark::State& state, double targetBytes, const Work& work)
{
    double seconds = 0;
    const double rise = PeakRise([&] { seconds = ProcessorSeconds(work); });
    Iterate(state, seconds);
    state.counters["peak_mb"] = rise / kMegabyte;
    state.counters["target_mb"] = targetBytes / kMegabyte;
}

double PeakRise(const Work& work)
{
    ReturnFreedMemory();
    std::ofstream("/proc/self/clear_refs") << "5"; // Resets the peak.
    const double before = StatusBytes("VmRSS:");
    work();
    return StatusBytes("VmHWM:") - before;
}

} // namespace hx::bench
