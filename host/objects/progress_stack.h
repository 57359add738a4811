#pragma once

#include "interfaces/host/progress.h"
#include "platform/automation/bstr.h"

#include <vector>

namespace hx::host {

/// The nested levels of a running operation, and how far it has come as a whole.
class ProgressStack {
public:
    struct Level {
        /// Kept in the form in which observers are given it, which a set plug-in's level is at its
        /// start and at its stop.
        Bstr title;
        LONG start = 0;
        LONG end = 0;
        LONG position = 0;
        hxProgressOptionFlags options = hxpoNoOptions;
        LONG passCount = 0;
        LONG passesDone = 0;

        /// How far the level has come, given how far the level inside it has.
        double Fraction(double inner) const;
    };

    LONG Depth() const { return static_cast<LONG>(levels_.size()); }
    void Push() { levels_.emplace_back(); }
    /// Ends the innermost level, which counts as a pass of the one around it, and gives its title.
    Bstr Pop();
    /// Stepping back starts the level's next pass.
    void Step(LONG position);

    /// Throws hxheWrongState when no level is open.
    Level& Innermost();

    /// The innermost title that is not empty, never null; it lasts until its level changes title
    /// or ends.
    BSTR Title() const;
    double Fraction() const;

private:
    std::vector<Level> levels_;
};

} // namespace hx::host
