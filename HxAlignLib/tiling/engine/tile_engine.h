#pragma once

#include "HxAlignLib/alignment/fft_settings.h"
#include "HxAlignLib/alignment/user_tile_shifts.h"
#include "HxAlignLib/frame/archive/archive.h"
#include "HxAlignLib/frame/frames_container.h"
#include "HxAlignLib/tiling/layout/overlap_strips.h"
#include "HxAlignLib/tiling/layout/tile_layout.h"
#include "interfaces/HxAlignLib/align_methods.h"
#include "interfaces/HxAlignLib/pattern_matching.h"

namespace hx::tiling {

/// What the strips are filtered with before they are correlated.
enum Prefilter : std::int32_t {
    kNoPrefilter = 0,
    kSobel = 1,
    kLaplace3 = 2,
    kLaplace5 = 3,
    kVariance3 = 4,
    kVariance5 = 5,
    /// Not a filter: the strips are searched by the pattern matcher.
    kApodization = 6,
};

enum class TilingMethod : std::int32_t { Fft = 1, User = 2 };

/// How a tile's pixels meet those of earlier tiles where they overlap.
enum Blending : std::int16_t { kCover = 1, kGradient = 2, kTrim = 3 };

/// The settings of a calculation that the engine's callers read and write directly.
struct TileSettings {
    std::int32_t prefilter = kLaplace3;
    bool globalOptimisation = true;
    float coverage = 1.0f;
    float searchRadiusPercent = 0.0f;
    float thresholdLimit = 0.0f;
    /// 0 lets a strip's long side be cut in two power-of-two strips.
    std::int32_t stripMode = 1;
};

/// The tiling engine: the tiles of a source, their grid and order, the two ways of measuring
/// neighbouring tiles, and the offsets that place them.
class TileEngine final : public align::FramesContainer, private align::TileSource {
public:
    /// The identifiers of GetProperty and SetProperty.
    enum Property : std::int32_t {
        kMethodProperty = 500,
        kFrameCountProperty = 530,
        kReverseXProperty = 590,
        kReverseYProperty = 600,
        kZigZagProperty = 610,
        kVerticalProperty = 620,
        kBlendingProperty = 650,
        kLayoutProperty = 3010,
        kOffsetsProperty = 3020,
        kTileSizeProperty = 30020,
        kCompatibleTypeProperty = 30040,
    };

    explicit TileEngine(align::OperatorContext& context);

    /// A new source leaves the offsets, but has the next calculation measure again.
    LONG SetSource(std::unique_ptr<HXU::CHxSequenceAccess> source);

    /// 0, or -7 for a method other than the two, which changes nothing.
    std::int32_t SetTilingMethod(std::int32_t method);
    TilingMethod Method() const { return method_; }

    /// Values pass as 16-bit integers, the tile size and type as 32-bit ones and the offsets as
    /// points. 0, -7 for an unknown identifier or a refused value, -5 for the size of no tile.
    std::int32_t GetProperty(std::int32_t id, std::int32_t index, void* value);
    std::int32_t SetProperty(std::int32_t id, std::int32_t index, const void* value);

    /// The frame shown in each grid cell; empty without tiles.
    std::vector<std::int32_t> GridOrder() const { return layout_.GridOrder(FrameCount()); }
    const GridLayout& Grid() const { return layout_.Grid(); }
    void SetColumns(std::int32_t columns);
    void SetRows(std::int32_t rows);

    /// The offsets of every grid cell, moved so that the smallest x and y are 0; the default
    /// layout first when they are not one per tile.
    const std::vector<Point>& Offsets();
    std::int32_t SetOffsets(const std::vector<Point>& offsets, std::int32_t index);
    bool CheckLayout() { return layout_.CheckLayout(FrameCount()); }
    void MakeDefaultLayout();
    const TileLayout& Layout() const { return layout_; }

    /// Measures every pair of neighbours and places the tiles; returns at once when nothing
    /// changed. 0, 0x8C00007D for fewer than two tiles, 0x8C00007E when they do not fill the
    /// grid, an aligner's failure, or -128 when the user cancels; raises E_INVALIDARG with the
    /// tiles' size for strips that the tiles cannot hold.
    std::int32_t CalculateTiling();

    /// The layout record: grid and offsets. Loading takes a whole record or nothing.
    void Save(align::ArchiveWriter& out) const;
    void Load(align::ArchiveReader& in);

    float Overlap(PairAxis axis) const;
    void SetOverlap(float value, PairAxis axis);
    const TileSettings& Settings() const { return settings_; }
    /// Each change has the next calculation measure again.
    template <class T>
    void Change(T TileSettings::*setting, T value)
    {
        settings_.*setting = value;
        layout_.MarkForRecalculation();
    }
    /// A setting of an aligner, addressed by number; the next calculation measures again.
    std::int32_t SetAlignerParameter(align::AlignAlgorithm& aligner, std::int16_t id,
                                     const void* value);

    align::FftAlgorithm& Fft() { return fft_; }
    align::UserTileAlgorithm& User() { return user_; }
    align::OperatorContext& Context() { return context_; }

private:
    class Measurement;

    std::int32_t TileCount() const override { return FrameCount(); }
    std::int16_t Columns() const override { return std::int16_t(layout_.Grid().columns); }
    align::AlignAlgorithm& Current();
    std::int32_t GetValue(std::int32_t id, std::int32_t index, void* value);
    std::int32_t SetValue(std::int32_t id, std::int32_t index, const void* value);
    void SetFlag(bool GridLayout::*flag, bool value);
    /// The host's pattern matcher, set to search shifts alone when first fetched.
    const api::PatternMatching& PatternMatcher();

    align::OperatorContext& context_;
    TileLayout layout_;
    TileSettings settings_;
    align::UserTileAlgorithm user_{*this};
    align::FftAlgorithm fft_{context_};
    TilingMethod method_ = TilingMethod::Fft;
    std::int16_t blending_ = kGradient;
    api::PatternMatching patternMatcher_;
};

} // namespace hx::tiling
