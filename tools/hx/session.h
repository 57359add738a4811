#pragma once

#include "interfaces/host/engine.h"
#include "tools/hx/commands.h"
#include "tools/hx/interrupts.h"

namespace hx::cli {

/// The host for the length of one command. It shows the host's progress on a terminal, and turns
/// Ctrl-C into a request to cancel.
class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    /// An object of a library, attached to the host.
    template <class Wrapper>
    Wrapper Create(std::u16string_view progId) const
    {
        return engine_.CreateObject(progId).As<Wrapper>();
    }

    const api::Engine& Engine() const { return engine_; }

    /// Applies the options to every file that is read from now on.
    void Use(const ReadOptions& options) const;

    /// Leaves the host and all that it holds to the process's end, as LeaveToProcessEnd does,
    /// rather than resetting it when the session ends.
    void LeaveToProcessEnd();

private:
    api::Engine engine_;
    bool left_ = false;
};

} // namespace hx::cli
