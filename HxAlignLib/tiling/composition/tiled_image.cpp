#include "HxAlignLib/tiling/composition/tiled_image.h"

#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/module/messages.h"
#include "HxAlignLib/tiling/stitching/overlap_weights.h"
#include "HxAlignLib/tiling/stitching/row_blend.h"
#include "interfaces/host/image_ex.h"
#include "interfaces/host/operations.h"
#include "platform/base/scope.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <optional>

namespace hx::tiling {
namespace {

using align::PixelArea;
using align::ViewMode;

constexpr LONG kTileFlags = hxicfTemporary;
constexpr LONG kTiledMetadata = 0x0C87F000;

PixelArea AreaOf(const TileRect& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

/// Where a tile meets one earlier tile, with the weights of every pixel there.
struct Overlap {
    TileRect area;
    std::shared_ptr<const OverlapWeights> weights;
};

/// Mixes the composed row's pixels into the tile's row `y` where the overlap reaches it. Both rows
/// start at the tile's left edge.
template <class Sample>
void BlendOverlapRow(const Sample* earlier, Sample* own, std::int32_t left, std::int32_t y,
                     const Overlap& overlap, LONG channels)
{
    const TileRect& o = overlap.area;
    if (y < o.top || y > o.bottom)
        return;
    const std::size_t at = std::size_t(o.left - left) * std::size_t(channels);
    BlendRow(earlier + at, own + at, overlap.weights->Row(y - o.top), std::size_t(o.Width()),
             std::size_t(channels));
}

/// Writes the tile at its place, each row blended first with the composed pixels under every
/// overlap in turn, all of which are read before the row is written.
template <class Sample>
void StitchRows(const api::ImageData& tile, const api::ImageData& target, const TileRect& place,
                const std::vector<Overlap>& overlaps, LONG channels)
{
    const std::size_t samples = std::size_t(place.Width()) * std::size_t(channels);
    std::vector<Sample> row(samples);
    for (std::int32_t y = place.top; y <= place.bottom; ++y) {
        const LONG r = y - place.top;
        const auto* in = static_cast<const Sample*>(tile.RowPointer(r, hxdaRead));
        const bool blended = std::ranges::any_of(overlaps, [&](const Overlap& overlap) {
            return y >= overlap.area.top && y <= overlap.area.bottom;
        });
        if (blended) {
            std::copy_n(in, samples, row.data());
            const auto* earlier = static_cast<const Sample*>(target.RowPointer(r, hxdaRead));
            for (const Overlap& overlap : overlaps)
                BlendOverlapRow(earlier, row.data(), place.left, y, overlap, channels);
            in = row.data();
        }
        std::copy_n(in, samples, static_cast<Sample*>(target.RowPointer(r, hxdaWrite)));
    }
}

/// The tiles placed so far, found by the cells of a coarse grid that their rectangles cover, so
/// that each tile meets only its neighbours.
class PlacedTiles {
public:
    PlacedTiles(std::int32_t width, std::int32_t height, std::int32_t cell)
        : cell_(std::max(cell, 1)),
          columns_(width / cell_ + 1),
          rows_(height / cell_ + 1),
          buckets_(std::size_t(columns_) * std::size_t(rows_))
    {
    }

    void Add(std::int32_t index, const TileRect& r)
    {
        ForCells(r, [&](std::vector<std::int32_t>& bucket) { bucket.push_back(index); });
        rects_.resize(std::max(rects_.size(), std::size_t(index) + 1));
        rects_[std::size_t(index)] = r;
    }

    /// The earlier tiles whose cells meet the rectangle, in the order they were placed.
    std::vector<std::int32_t> Near(const TileRect& r) const
    {
        std::vector<std::int32_t> found;
        ForCells(r, [&](const std::vector<std::int32_t>& bucket) {
            found.insert(found.end(), bucket.begin(), bucket.end());
        });
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    const TileRect& Rect(std::int32_t index) const { return rects_[std::size_t(index)]; }

private:
    template <class Visit>
    void ForCells(const TileRect& r, Visit&& visit) const
    {
        const auto cell = [&](std::int32_t v, std::int32_t count) {
            return std::clamp(v / cell_, 0, count - 1);
        };
        for (std::int32_t y = cell(r.top, rows_); y <= cell(r.bottom, rows_); ++y) {
            for (std::int32_t x = cell(r.left, columns_); x <= cell(r.right, columns_); ++x)
                visit(buckets_[std::size_t(y) * std::size_t(columns_) + std::size_t(x)]);
        }
    }

    std::int32_t cell_;
    std::int32_t columns_;
    std::int32_t rows_;
    mutable std::vector<std::vector<std::int32_t>> buckets_;
    std::vector<TileRect> rects_;
};

/// Fills the new image with the background, when there is one. The fill writes every sample, so
/// its memory need not be cleared first; an image whose fill fails is thrown away unread.
void FillBackground(const align::OperatorContext& context, const api::Image& image,
                    const VARIANT& background)
{
    if (background.vt == VT_EMPTY || background.vt == VT_ERROR)
        return;
    const auto operations =
        context.HostEngine().CreateObject(u"HxOperations").TryAs<api::Operations2>();
    Require(bool(operations), E_POINTER);
    api::ImageEx::Query(image).WillWriteWholeFrames();
    operations.Fill(background, Variant(image));
}

/// Rows of the composed image that one pass over its tiles writes: about what the second-level
/// cache holds, so that each band is written while the kernel's zeros under it are still cached.
std::int32_t BandRows(std::int32_t width, LONG pixelBytes)
{
    constexpr std::size_t kBandBytes = 256 * 1024;
    const std::size_t rowBytes = std::size_t(std::max(width, 1)) * std::size_t(pixelBytes);
    return std::int32_t(std::clamp<std::size_t>(kBandBytes / rowBytes, 1, 1024));
}

/// Tiles that cover what lies under them, copied band by band of the composed rows, each band
/// from its tiles in grid order. Every pixel still ends as the last tile over it, but the image
/// is written once from top to bottom, rather than once per tile row across pages that have long
/// left the cache. Only the tiles that reach the current band are held.
void CoverTiles(TileEngine& engine, const TilingSummary& summary, const api::Image& composed)
{
    align::OperatorContext& context = engine.Context();
    const auto tiles = std::int32_t(summary.offsets.size());
    std::vector<std::int32_t> byTop(std::size_t(tiles), 0);
    std::iota(byTop.begin(), byTop.end(), 0);
    std::ranges::stable_sort(byTop, {}, [&](std::int32_t k) { return summary.offsets[k].y; });
    struct Held {
        std::int32_t k;
        api::ImageData tile;
        TileRect place;
    };
    std::vector<Held> held;
    LONG finished = 0;
    const auto finish = [&] {
        if (context.StepProgress(finished++, -1))
            Throw(align::kCancelledByUser);
    };
    const LONG pixelBytes = composed.PixelType().BitsPerPixel() / 8;
    const std::int32_t band = BandRows(summary.width, pixelBytes);
    std::vector<std::uint8_t*> rows;
    auto next = byTop.begin();
    for (std::int32_t top = 0; top < summary.height; top += band) {
        const std::int32_t bottom = std::min(top + band, summary.height) - 1;
        // Tiles that lie below the image have no frame; they are passed over at the end.
        const bool last = bottom == summary.height - 1;
        for (; next != byTop.end() && (last || summary.offsets[*next].y <= bottom); ++next) {
            api::ImageData tile = engine.GetFrame(summary.order[std::size_t(*next)], true, true);
            if (!tile) {
                finish();
                continue;
            }
            const Point at = summary.offsets[std::size_t(*next)];
            const TileRect place{at.x, at.y, at.x + tile.Width() - 1, at.y + tile.Height() - 1};
            const auto later = std::ranges::upper_bound(held, *next, {}, &Held::k);
            held.insert(later, {*next, std::move(tile), place});
        }
        const PixelArea area{0, top, summary.width - 1, bottom};
        const api::ImageData target = align::AccessImageData(composed, ViewMode::Write, 0, &area);
        Require(bool(target), kNoTileMemory);
        rows.clear();
        for (std::int32_t y = top; y <= bottom; ++y)
            rows.push_back(static_cast<std::uint8_t*>(target.RowPointer(y - top, hxdaWrite)));
        for (const Held& h : held) {
            const std::int32_t right = std::min(h.place.right, summary.width - 1);
            if (h.place.left < 0 || right < h.place.left)
                continue;
            const std::size_t rowBytes =
                std::size_t(right - h.place.left + 1) * std::size_t(pixelBytes);
            const std::size_t left = std::size_t(h.place.left) * std::size_t(pixelBytes);
            for (std::int32_t y = std::max(top, h.place.top); y <= std::min(bottom, h.place.bottom);
                 ++y) {
                const void* in = h.tile.RowPointer(y - h.place.top, hxdaRead);
                std::memcpy(rows[std::size_t(y - top)] + left, in, rowBytes);
            }
        }
        std::erase_if(held, [&](const Held& h) {
            const bool done = h.place.bottom <= bottom;
            if (done)
                finish();
            return done;
        });
    }
    for ([[maybe_unused]] const Held& h : held)
        finish();
}

/// The tile, blended with every earlier tile that it overlaps, in the order they were placed.
void StitchTile(const api::Image& composed, const api::ImageData& tile, const TileRect& place,
                const PlacedTiles& placed, bool trim, OverlapWeightCache& weights)
{
    std::vector<Overlap> overlaps;
    for (std::int32_t j : placed.Near(place)) {
        if (const auto blend = OverlapBlend::Between(place, placed.Rect(j), trim))
            overlaps.push_back({blend->Area(), weights.For(*blend)});
    }
    const PixelArea area = AreaOf(place);
    const api::ImageData target = align::AccessImageData(composed, ViewMode::Write, 0, &area);
    Require(bool(target), kNoTileMemory);
    const api::PixelType type = composed.PixelType();
    const LONG channels = type.Channels();
    switch (type.BitsPerChannel()) {
    case 8:
        return StitchRows<std::uint8_t>(tile, target, place, overlaps, channels);
    case 12:
    case 16:
        return StitchRows<std::uint16_t>(tile, target, place, overlaps, channels);
    case 32:
        // Unsigned samples would lose their meaning as floats.
        if (type.SampleClass() == hxpsFloat)
            return StitchRows<float>(tile, target, place, overlaps, channels);
        if (type.SampleClass() == hxpsUnsigned)
            return StitchRows<std::uint32_t>(tile, target, place, overlaps, channels);
        break;
    default:
        break;
    }
    // Samples of other kinds are not blended.
    const std::size_t rowBytes = std::size_t(place.Width()) * std::size_t(type.BitsPerPixel() / 8);
    for (LONG r = 0; r < place.Height(); ++r)
        std::memcpy(target.RowPointer(r, hxdaWrite), tile.RowPointer(r, hxdaRead), rowBytes);
}

} // namespace

api::Image BuildTiledImage(TileEngine& engine, const TilingSummary& summary,
                           const VARIANT& background, LONG flags)
{
    if (summary.state == 0)
        return nullptr;
    align::OperatorContext& context = engine.Context();
    const auto tiles = LONG(summary.offsets.size());
    context.StartProgress(tiles, 1, align::kTextTiling);
    ScopeExit reset([&] { context.ResetProgress(); });
    const api::Image composed = align::NewHostImage(
        context.HostEngine(), summary.width, summary.height, engine.CompatibleType(), kTileFlags);
    if (!composed)
        return nullptr;
    ScopeExit discard([&] { composed.Close(); });
    const auto finished = [&] {
        align::FinishResult(composed, engine.GetParentImage(), flags, align::kSuffixTiled,
                            kTiledMetadata, context.HostEngine());
        discard.Dismiss();
        return composed;
    };
    FillBackground(context, composed, background);
    std::int16_t blending = kGradient;
    engine.GetProperty(TileEngine::kBlendingProperty, 0, &blending);
    if (blending == kCover) {
        CoverTiles(engine, summary, composed);
        return finished();
    }
    PlacedTiles placed(summary.width, summary.height, std::max(engine.Width(), engine.Height()));
    OverlapWeightCache weights;
    for (LONG k = 0; k < tiles; ++k) {
        const api::ImageData tile = engine.GetFrame(summary.order[std::size_t(k)], true, true);
        if (tile) {
            const Point at = summary.offsets[std::size_t(k)];
            const TileRect place{at.x, at.y, at.x + tile.Width() - 1, at.y + tile.Height() - 1};
            StitchTile(composed, tile, place, placed, blending == kTrim, weights);
            placed.Add(k, place);
        }
        if (context.StepProgress(k, -1))
            Throw(align::kCancelledByUser);
    }
    return finished();
}

} // namespace hx::tiling
