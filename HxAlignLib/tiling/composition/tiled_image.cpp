#include "HxAlignLib/tiling/composition/tiled_image.h"

#include "HxAlignLib/alignment/aligned_image.h"
#include "HxAlignLib/module/messages.h"
#include "HxAlignLib/tiling/stitching/overlap_blend.h"
#include "interfaces/host/operations.h"
#include "platform/base/scope.h"

#include <cstring>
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

void PlaceTile(const api::Image& composed, const api::ImageData& tile, const TileRect& place)
{
    const PixelArea area = AreaOf(place);
    const api::ImageData target = align::AccessImageData(composed, ViewMode::Write, 0, &area);
    Require(bool(target), kNoTileMemory);
    const std::size_t rowBytes =
        std::size_t(tile.Width()) * std::size_t(tile.PixelType().BitsPerPixel() / 8);
    for (LONG y = 0; y < tile.Height(); ++y)
        std::memcpy(target.RowPointer(y, hxdaWrite), tile.RowPointer(y, hxdaRead), rowBytes);
}

/// The weights of one row of the overlap: the geometry per pixel is the blend's cost.
void RowWeights(const OverlapBlend& blend, std::int32_t r, std::vector<std::int32_t>& weights)
{
    const bool same = blend.SameInEveryColumn();
    for (std::size_t c = 0; c < weights.size(); ++c)
        weights[c] = same && c > 0 ? weights[0] : blend.Weight(std::int32_t(c), r);
}

/// Mixes the composed image's pixels into the tile's where its rectangle meets an earlier tile's.
/// Both views show the tile's place.
template <class Sample>
void BlendRows(const api::ImageData& composed, const api::ImageData& tile, const TileRect& place,
               const OverlapBlend& blend, LONG channels)
{
    const TileRect& o = blend.Area();
    std::vector<std::int32_t> weights(std::size_t(o.right - o.left + 1));
    for (std::int32_t y = o.top; y <= o.bottom; ++y) {
        if (y == o.top || !blend.SameInEveryRow())
            RowWeights(blend, y - o.top, weights);
        const auto* earlier =
            static_cast<const Sample*>(composed.RowPointer(y - place.top, hxdaRead));
        auto* own = static_cast<Sample*>(tile.RowPointer(y - place.top, hxdaWrite));
        for (std::int32_t x = o.left; x <= o.right; ++x) {
            const std::int32_t w = weights[std::size_t(x - o.left)];
            const std::size_t at = std::size_t(x - place.left) * std::size_t(channels);
            const Sample* a = earlier + at;
            Sample* b = own + at;
            for (LONG ch = 0; ch < channels; ++ch)
                b[ch] = Blend(a[ch], b[ch], w);
        }
    }
}

void BlendTileOverlap(const api::ImageData& composed, const api::ImageData& tile,
                      const TileRect& place, const TileRect& earlier, bool trim)
{
    const std::optional<OverlapBlend> blend = OverlapBlend::Between(place, earlier, trim);
    if (!blend)
        return;
    const api::PixelType type = composed.PixelType();
    const LONG channels = type.Channels();
    switch (type.BitsPerChannel()) {
    case 8:
        return BlendRows<std::uint8_t>(composed, tile, place, *blend, channels);
    case 12:
    case 16:
        return BlendRows<std::uint16_t>(composed, tile, place, *blend, channels);
    case 32:
        // Unsigned samples would lose their meaning as floats.
        if (type.SampleClass() == hxpsFloat)
            return BlendRows<float>(composed, tile, place, *blend, channels);
        if (type.SampleClass() == hxpsUnsigned)
            return BlendRows<std::uint32_t>(composed, tile, place, *blend, channels);
        return;
    default:
        return;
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

void FillBackground(const align::OperatorContext& context, const api::Image& image,
                    const VARIANT& background)
{
    if (background.vt == VT_EMPTY || background.vt == VT_ERROR)
        return;
    const auto operations =
        context.HostEngine().CreateObject(u"HxOperations").TryAs<api::Operations2>();
    Require(bool(operations), E_POINTER);
    operations.Fill(background, Variant(image));
}

/// A copy of the tile, blended with every earlier tile that it overlaps, then placed.
void StitchTile(const api::Image& composed, const api::ImageData& tile, const TileRect& place,
                const PlacedTiles& placed, bool trim)
{
    const api::Image copy = tile.CopyToImage(Variant::Missing(), kTileFlags);
    Require(bool(copy), kNoTileMemory);
    ScopeExit close([&] { copy.Close(); });
    const api::ImageData own = align::AccessImageData(copy, ViewMode::Write, 0);
    Require(bool(own), kNoTileMemory);
    {
        // Only the tile's place is read: a view of the whole image would cost its size per tile.
        const PixelArea area = AreaOf(place);
        const api::ImageData under = align::AccessImageData(composed, ViewMode::Read, 0, &area);
        for (std::int32_t j : placed.Near(place))
            BlendTileOverlap(under, own, place, placed.Rect(j), trim);
    }
    PlaceTile(composed, own, place);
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
    FillBackground(context, composed, background);
    std::int16_t blending = kGradient;
    engine.GetProperty(TileEngine::kBlendingProperty, 0, &blending);
    PlacedTiles placed(summary.width, summary.height, std::max(engine.Width(), engine.Height()));
    for (LONG k = 0; k < tiles; ++k) {
        const api::ImageData tile = engine.GetFrame(summary.order[std::size_t(k)], true, true);
        if (tile) {
            const Point at = summary.offsets[std::size_t(k)];
            const TileRect place{at.x, at.y, at.x + tile.Width() - 1, at.y + tile.Height() - 1};
            if (blending == kCover)
                PlaceTile(composed, tile, place);
            else
                StitchTile(composed, tile, place, placed, blending == kTrim);
            placed.Add(k, place);
        }
        if (context.StepProgress(k, -1))
            Throw(align::kCancelledByUser);
    }
    align::FinishResult(composed, engine.GetParentImage(), flags, align::kSuffixTiled,
                        kTiledMetadata, context.HostEngine());
    discard.Dismiss();
    return composed;
}

} // namespace hx::tiling
