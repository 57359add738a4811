#pragma once

#include "interfaces/host/progress.h"

#include <string_view>

namespace HXU {

/// Nested levels on the host's progress object. Without such an object, and outside any level,
/// nothing happens, so work need not ask whether anyone is watching.
///
///     CHxProgressMeter meter(image.Raw());
///     meter.BeginProgress(u"Computing");
///     meter.SetRange(0, rows);
///     for (int y = 0; y < rows; ++y)
///         meter.StepOrAbort(y);
class CHxProgressMeter {
public:
    CHxProgressMeter() = default;
    /// Uses the progress object of the host that `source` belongs to.
    explicit CHxProgressMeter(IUnknown* source);
    explicit CHxProgressMeter(hx::api::Progress progress);
    CHxProgressMeter(const CHxProgressMeter&) = delete;
    CHxProgressMeter& operator=(const CHxProgressMeter&) = delete;
    /// Ends the levels that are still open.
    ~CHxProgressMeter();

    /// Null turns the meter off. Levels that are open on another object are ended.
    void SetProgressObject(hx::api::Progress progress);
    void SetProgressObjectToObject(IUnknown* source);
    const hx::api::Progress& ProgressObject() const { return progress_; }

    bool IsActive() const { return static_cast<bool>(progress_); }
    int Nesting() const { return nesting_; }

    /// Opens a level. With the name of a `library`, the host may replace the title by its own.
    void BeginProgress(std::u16string_view title = {}, std::u16string_view library = {});
    /// Opens a level whose title is in this library's string table.
    void BeginProgressWithStringId(LONG id);
    void EndProgress();
    /// Ends all levels above the first `nesting`, whatever fails.
    void Unwind(int nesting = 0) noexcept;

    // These apply to the innermost level.
    void SetOptions(hxProgressOptionFlags mask, hxProgressOptionFlags options);
    void SetRangeStart(LONG position);
    void SetRangeEnd(LONG position);
    /// Sets both ends, and shows the level as one whose length is known.
    void SetRange(LONG first, LONG last);
    /// How many nested levels will follow.
    void SetPassCount(LONG count);

    /// Returns whether the user has cancelled.
    [[nodiscard]] bool StepProgress(LONG position);
    /// Throws E_ABORT if the user has cancelled.
    void StepOrAbort(LONG position);
    /// Whether the user has asked to stop, without moving the bar; false without a progress object.
    [[nodiscard]] bool IsCancelled() const;

private:
    hx::api::Progress progress_;
    int nesting_ = 0;
};

/// A level of a meter that lasts as long as a scope.
class [[nodiscard]] ProgressLevel {
public:
    explicit ProgressLevel(CHxProgressMeter& meter, std::u16string_view title = {});
    ProgressLevel(CHxProgressMeter& meter, std::u16string_view title, LONG first, LONG last);
    ProgressLevel(const ProgressLevel&) = delete;
    ProgressLevel& operator=(const ProgressLevel&) = delete;
    ~ProgressLevel() { meter_.Unwind(outerNesting_); }

private:
    CHxProgressMeter& meter_;
    const int outerNesting_;
};

} // namespace HXU
