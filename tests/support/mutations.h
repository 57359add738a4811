#pragma once

// Hostile input: damaged copies of valid inputs, fed to a reader that must survive them.
//
// A copy is cut short, or has bits flipped, bytes overwritten, a stretch removed or repeated, or an
// extreme value in place of a binary field or a written number. It follows from one seed, and two
// variables of the environment choose the seeds:
//
//     HX_MUTATIONS       how many copies each test tries
//     HX_MUTATION_SEED   the seed of the first

#include "platform/base/byte_order.h"

#include <functional>
#include <vector>

namespace hx::test {

/// Expects `read` to accept each of `intact`, and to return or throw an hx::Error for every damaged
/// copy. A crash, a hang, a leak, filled memory, another exception or a failed expectation is
/// reported with its seed, and the copy is saved. The copies are read in a child process, so what
/// `read` changes in memory is lost.
void ExpectSurvivesDamage(const std::vector<Bytes>& intact,
                          const std::function<void(const Bytes&)>& read);

/// The same test of an input that is broken already.
void ExpectSurvives(const std::function<void()>& read);

/// Calls `read`, and lets any exception pass but an hx::Error that tells what is wrong with the
/// input. It is for a reader that tries several things with one copy.
void AllowRefusal(const std::function<void()>& read);

inline Bytes BytesOf(std::string_view text)
{
    return {text.begin(), text.end()};
}

} // namespace hx::test
