#pragma once

#include <memory>

namespace hx::cli {

/// Keeps `held` until the process ends, for a command that writes no file: the end of the process
/// gives back at once the memory of what a description of millions of sets made, and closes the
/// files that it read, where releasing each object in turn takes about as long as making it did.
/// A release of the host's objects writes nothing, so nothing is lost. A build with the sanitizers
/// releases `held` at once, as it would have been, so that its leak check follows every release;
/// says whether it was kept.
bool LeaveToProcessEnd(std::shared_ptr<void> held);

/// Ends the process with `status` if anything was left to its end, once the output is flushed;
/// returns otherwise.
void EndIfLeftAnything(int status);

} // namespace hx::cli
