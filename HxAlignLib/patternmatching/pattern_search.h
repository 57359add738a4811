#pragma once

#include "HxAlignLib/alignment/align_engine.h"
#include "HxAlignLib/patternmatching/search_areas.h"

#include <optional>
#include <span>

namespace hx::align {

/// One place where the pattern was found: its centre in the searched frame, the turn (radians)
/// and the scale found for it, and the strength of the match.
struct PatternMatch {
    double x = 0.0;
    double y = 0.0;
    double angle = 0.0;
    double scale = 1.0;
    double rank = 0.0;
};

/// A frame's area made ready for the correlation: mean-free floats, padded with zeros to the
/// working size, and where the area lies in the padded block. An area of one value is all zeros
/// then, and a sample that is no finite number spreads over the whole correlation: neither
/// correlates with anything.
struct CorrelationInput {
    api::Image image;
    LONG x = 0;
    LONG y = 0;
    bool correlates = true;
};

/// Finds a pattern in frames with the FFT aligner of an engine. The pattern may be kept, and so
/// may its transform, for the frames and calls that follow.
class PatternSearch {
public:
    explicit PatternSearch(AlignEngine& engine) : engine_(engine) {}
    ~PatternSearch();
    PatternSearch(const PatternSearch&) = delete;
    PatternSearch& operator=(const PatternSearch&) = delete;

    /// Up to `records.size()` matches, best first, and their count; 0 or the aligner's code, when
    /// the records keep their preset values and `count` is not written. A search or pattern of one
    /// value, or with a sample that is no finite number, has no match: the count is kNoCandidate.
    /// With `keepCut`, the last correlation image that the aligner keeps is followed by its part
    /// over the searched area.
    std::int32_t Locate(const api::ImageData& search, const api::ImageData& pattern,
                        std::span<PatternMatch> records, LONG& count, bool several, bool keepCut);

    /// Drops the kept pattern and what was made of it; while `keep`, the pattern prepared for one
    /// frame serves the later ones.
    void ResetSearchPattern(bool keep);
    /// Keeps `pattern`, a float image, for the searches that follow.
    void StoreSearchPattern(api::Image pattern);
    const api::Image& StoredPattern() const { return stored_; }

    /// The area of a view as mean-free floats, windowed when `apodise`, and centred in a block of
    /// width x height when it is smaller: a new image, the caller's.
    CorrelationInput PrepareCorrelationInput(const api::ImageData& view, const PixelArea& area,
                                             LONG width, LONG height, bool apodise, bool centred);

    bool doApodization = true;
    float apodizationBand = 0.15f;

private:
    struct PreparedPattern {
        CorrelationInput input;
        LONG width;
        LONG height;
    };

    struct CachedWindow {
        LONG width;
        LONG height;
        float inner;
        FloatImage quarter;
    };
    /// What an input is made in: the copy of the area, the block that it is centred in when it is
    /// smaller than the working size, with where it lies there, and the window of the area.
    struct WorkImages {
        api::Image copy;
        api::Image block;
        PixelArea placed;
        std::optional<CachedWindow> window;
        void Close() noexcept;
    };

    CorrelationInput Prepare(const api::ImageData& view, const PixelArea& area, LONG width,
                             LONG height, bool apodise, bool centred, WorkImages& work);
    /// The image of `work` for a size, made anew when it has another.
    api::Image& WorkImage(api::Image& work, LONG width, LONG height) const;
    const FloatImage& Window(std::optional<CachedWindow>& window, LONG width, LONG height) const;
    void SubtractConstant(const api::Image& image, float value) const;
    void DropPrepared();
    void KeepCut(const CorrelationInput& search, const PixelArea& area);
    void FillRecords(std::span<PatternMatch> records, LONG& count, const SearchAreas& areas,
                     const CorrelationInput& search, const CorrelationInput& pattern, bool rotation,
                     bool scaling, bool translation, bool several) const;

    AlignEngine& engine_;
    api::Image stored_;
    bool keep_ = false;
    std::optional<PreparedPattern> prepared_;
    /// The searched frame's input, kept for the next frame of its size, which is prepared in the
    /// same place with the same window.
    WorkImages frameWork_;
};

} // namespace hx::align
