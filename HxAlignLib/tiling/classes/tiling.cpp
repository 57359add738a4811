/*
 * Implements the tiling object that scripts drive: it takes a set of frames, finds or accepts
 * their offsets, and builds one large image or an image set from them. The usual order is source,
 * layout and method, then CalculateTiling or SetTilingOffsets, then the results. Frames, layout
 * and settings live in the engine. The object itself adds the background colour and a cached
 * summary of the tiling state, which changes to the engine made here must drop first, since the
 * results are built from it.
 */
#include "HxAlignLib/frame/align_operator.h"
#include "HxAlignLib/module/app_id.h"
#include "HxAlignLib/module/messages.h"
#include "HxAlignLib/tiling/classes/classes.h"
#include "HxAlignLib/tiling/classes/tile_methods.h"
#include "HxAlignLib/tiling/composition/tile_image_set.h"
#include "HxAlignLib/tiling/composition/tiled_image.h"
#include "common/commands/command_flags.h"
#include "common/values/arrays.h"
#include "common/values/records.h"

namespace hx::tiling {
namespace {

/// Answered as it stands, without error information.
constexpr HRESULT kTooFewFramesToBuild = HRESULT(0xFFFFFF92);

/// Frames of any size and type, from the selected frames within the area of interest.
const HXU::SequenceOptions kSourceOptions{
    .acceptItemsWithoutImage = true,
    .source = {.noDataObjects = true, .samePixelType = false, .sameSize = false}};

// Methods that can fail run their body in Guarded under their own id and report errors by Require
// or Throw. The few that only pass a value to the engine answer directly.
class CHxTiling final
    : public Implements<HXU::CHxOperator<IHxTiling, align::CHxAlignOperator>, IHxTilingEx> {
public:
    CHxTiling() : Implements(CLSID_HxTiling) {}

    // IHxTiling

    HRESULT SetSourceForTiling(VARIANT frames) override
    {
        return Guarded(kIdSetSourceForTiling, [&] {
            // Dropped before the source changes, so that even a failed call leaves no summary of
            // the former frames.
            Forget();
            ConnectEngine();
            const LONG count = engine_.SetSource(
                std::make_unique<HXU::CHxSequenceAccess>(OwnImage(), frames, kSourceOptions));
            // The number of frames is known only once the engine has taken them, so a refused
            // source is not undone here.
            Require(count >= 2, align::kTooFewFrames);
        });
    }

    HRESULT CreateTiledImage(LONG flags, IHxImage** result) override
    {
        // Stands outside Guarded so that the code goes back bare. The result pointer is not
        // written in this case.
        if (engine_.FrameCount() < 2)
            return kTooFewFramesToBuild;
        return Guarded(kIdCreateTiledImage, [&] {
            // Cleared first, so a failure further on leaves the caller a null pointer and no stale
            // one.
            Out(result) = nullptr;
            ConnectEngine();
            // The meter is lent for this scope, so it must live until the image is built.
            align::LentProgressMeter meter(context_, ControllingUnknown());
            const TilingSummary& summary = Summary();
            BuildTiledImage(engine_, summary, background_, flags).CopyTo(result);
        });
    }

    HRESULT CalculateTiling() override
    {
        return Guarded(kIdCalculateTiling, [&] {
            // Checked before Forget: a call refused for want of frames keeps the summary it found.
            Require(engine_.FrameCount() >= 2, align::kTooFewFrames);
            Forget();
            ConnectEngine();
            align::LentProgressMeter meter(context_, ControllingUnknown());
            // Success means offsets were made: an aligner's positive answer fails too.
            const std::int32_t code = engine_.CalculateTiling();
            // A positive code used as an HRESULT would read as success, 1 being S_FALSE, so it
            // becomes E_FAIL. Negative codes pass unchanged.
            if (code != 0)
                Throw(code < 0 ? HRESULT(code) : E_FAIL);
        });
    }

    HRESULT SetTilingLayout(LONG columns, LONG rows, hxTilingOrder order) override
    {
        return Guarded(kIdSetTilingLayout, [&] {
            Forget();
            // The layout is a single property of two 16-bit numbers, columns first.
            const std::int16_t layout[] = {std::int16_t(columns), std::int16_t(rows)};
            engine_.SetProperty(TileEngine::kLayoutProperty, 0, layout);
            SetOrder(order);
        });
    }

    // The settings object is attached to this tiling's engine, so what the caller sets through it
    // acts on this tiling.
    HRESULT get_TilingMethodFFT(IHxTileAlgFFT** value) override
    {
        return fftSettings_.CopyTo(value);
    }

    HRESULT get_TilingMethodUser(IHxTileAlgUser** value) override
    {
        return userSettings_.CopyTo(value);
    }

    HRESULT get_TilingColumns(LONG* value) override { return Get(engine_.Grid().columns, value); }
    HRESULT put_TilingColumns(LONG value) override
    {
        return Guarded(kIdTilingColumns, [&] {
            Forget();
            engine_.SetColumns(value);
        });
    }

    HRESULT get_TilingRows(LONG* value) override { return Get(engine_.Grid().rows, value); }
    HRESULT put_TilingRows(LONG value) override
    {
        return Guarded(kIdTilingRows, [&] {
            Forget();
            engine_.SetRows(value);
        });
    }

    HRESULT get_TilingOrder(hxTilingOrder* value) override
    {
        return Guarded(kIdTilingOrder, [&] {
            // Puts the order together from the engine's separate flags: with zigzag and vertical
            // set, the answer is hxtoZigZag | hxtoVertical.
            LONG order = 0;
            for (const OrderBit& bit : kOrderBits) {
                std::int16_t flag = 0;
                engine_.GetProperty(bit.property, 0, &flag);
                order |= flag ? bit.mask : 0;
            }
            Out(value) = hxTilingOrder(order);
        });
    }

    // The value replaces the whole order: a flag that is missing from it is switched off, and bits
    // outside kOrderBits have no effect.
    HRESULT put_TilingOrder(hxTilingOrder value) override
    {
        return Guarded(kIdTilingOrder, [&] {
            Forget();
            SetOrder(value);
        });
    }

    HRESULT GetTilingOffsets(VARIANT* offsets) override
    {
        return Guarded(kIdGetTilingOffsets, [&] {
            Require(offsets != nullptr, E_INVALIDARG);
            const LONG tiles = engine_.FrameCount();
            // Without frames the call succeeds and leaves the caller's variant as it was.
            if (tiles == 0)
                return;
            // The engine fills this buffer through a bare pointer, so it must hold one point for
            // each frame.
            std::vector<Point> points(static_cast<std::size_t>(tiles));
            engine_.GetProperty(TileEngine::kOffsetsProperty, TileLayout::kAllOffsets,
                                points.data());
            // Built aside first, so a failure while making the array does not touch the caller's
            // variant.
            Variant value;
            HXU::CreateRecordArray(value, HXU::kLongPoint, points.data(), points.size(), false);
            Out(offsets) = std::move(value);
        });
    }

    HRESULT SetTilingOffsets(VARIANT offsets) override
    {
        return Guarded(kIdSetTilingOffsets, [&] {
            Forget();
            const std::vector<Point> points = PointsOf(offsets);
            const auto tiles = std::size_t(engine_.FrameCount());
            // The engine gets no length with the pointer, so too short a list must be stopped
            // here. Three frames need six numbers: five make two points and are refused, while
            // points beyond the third are let through. An empty list is refused even without
            // frames.
            Require(!points.empty() && points.size() >= tiles, E_INVALIDARG);
            // The engine can still turn the offsets down, which its nonzero answer tells.
            Require(engine_.SetProperty(TileEngine::kOffsetsProperty, TileLayout::kAllOffsets,
                                        points.data()) == 0,
                    E_INVALIDARG);
        });
    }

    HRESULT get_TilingMethod(hxTilingMethod* value) override
    {
        return Get(hxTilingMethod(engine_.Method()), value);
    }

    HRESULT put_TilingMethod(hxTilingMethod value) override
    {
        Forget();
        // Another method leaves the choice, and the call succeeds all the same.
        const auto method = std::int16_t(value);
        engine_.SetProperty(TileEngine::kMethodProperty, 0, &method);
        return S_OK;
    }

    HRESULT get_StitchingMethod(hxTileStitchingMethod* value) override
    {
        // Preset, so that the answer is the gradient if the engine writes nothing.
        std::int16_t blending = kGradient;
        engine_.GetProperty(TileEngine::kBlendingProperty, 0, &blending);
        return Get(blending == kCover      ? hxtsmNone
                   : blending == kGradient ? hxtsmGradient
                                           : hxtsmTrim,
                   value);
    }

    HRESULT put_StitchingMethod(hxTileStitchingMethod value) override
    {
        Forget();
        // Any value other than none and gradient chooses trimming, and get_StitchingMethod then
        // reports hxtsmTrim.
        const std::int16_t blending = value == hxtsmNone       ? kCover
                                      : value == hxtsmGradient ? kGradient
                                                               : kTrim;
        engine_.SetProperty(TileEngine::kBlendingProperty, 0, &blending);
        return S_OK;
    }

    HRESULT get_BackgroundColor(VARIANT* value) override
    {
        return Guarded(kIdBackgroundColor, [&] {
            Require(value != nullptr, E_INVALIDARG);
            Out(value) = Variant(background_);
        });
    }

    HRESULT put_BackgroundColor(VARIANT value) override
    {
        // The summary is made from the engine alone, so a new colour leaves it valid. The colour
        // is used at the next CreateTiledImage.
        return Guarded(kIdBackgroundColor, [&] { background_ = value; });
    }

    HRESULT get_DoGlobalOptimization(VARIANT_BOOL* value) override
    {
        return Get(engine_.Settings().globalOptimisation ? VARIANT_TRUE : VARIANT_FALSE, value);
    }

    HRESULT put_DoGlobalOptimization(VARIANT_BOOL value) override
    {
        // VARIANT_TRUE is -1, but any nonzero value switches the optimisation on.
        return Change(&TileSettings::globalOptimisation, value != 0);
    }

    // Gives six numbers for each tile: x, y and rank of its best horizontal shift, then the same
    // for the vertical one. Tile i starts at 6 * i, so the vertical rank of tile 2 is at index 17.
    HRESULT GetTilingShiftsAndRanks(VARIANT* result) override
    {
        return Guarded(kIdGetTilingShiftsAndRanks, [&] {
            Require(result != nullptr, E_INVALIDARG);
            const LONG tiles = engine_.FrameCount();
            if (tiles == 0)
                return;
            const PairLists& pairs = engine_.Layout().Pairs();
            std::vector<double> values;
            values.reserve(std::size_t(tiles) * 6);
            // The index is a cell of the pair lists, and a cell without a pair still adds its
            // zeros, which keeps the later tiles in place.
            for (std::size_t i = 0; i < std::size_t(tiles); ++i) {
                AppendBest(pairs.horizontal, i, values);
                AppendBest(pairs.vertical, i, values);
            }
            Out(result) = HXU::MakeArray(values);
        });
    }

    HRESULT get_SearchRadiusPercent(double* value) override
    {
        return Get(double(engine_.Settings().searchRadiusPercent), value);
    }
    HRESULT put_SearchRadiusPercent(double value) override
    {
        // Settings are held as floats, so a double may come back slightly changed: 0.1 reads as
        // about 0.1000000015.
        return Change(&TileSettings::searchRadiusPercent, float(value));
    }
    HRESULT get_OptimizationCoverage(double* value) override
    {
        return Get(double(engine_.Settings().coverage), value);
    }
    HRESULT put_OptimizationCoverage(double value) override
    {
        return Change(&TileSettings::coverage, float(value));
    }
    HRESULT get_ThresholdLimit(double* value) override
    {
        return Get(double(engine_.Settings().thresholdLimit), value);
    }
    HRESULT put_ThresholdLimit(double value) override
    {
        return Change(&TileSettings::thresholdLimit, float(value));
    }

    HRESULT GetTileOrder(VARIANT* result) override
    {
        return Guarded(kIdGetTileOrder, [&] {
            Require(result != nullptr, E_INVALIDARG);
            // An empty order leaves the caller's variant untouched, and the call succeeds. The
            // numbers are copied because LONG and std::int32_t are distinct types, even at equal
            // width.
            const std::vector<std::int32_t>& order = engine_.Layout().VisitOrder();
            if (!order.empty())
                Out(result) = HXU::MakeArray(std::vector<LONG>(order.begin(), order.end()));
        });
    }

    // IHxTilingEx

    HRESULT get_TilingState(hxTilingState mask, hxTilingState* value) override
    {
        // Reading the state may do work: after any Forget the summary is computed anew here. Only
        // the bits in the mask are reported.
        return Guarded(IHxTilingEx::kIdTilingState, [&] {
            Require(value != nullptr, E_INVALIDARG);
            *value = hxTilingState(Summary().state & LONG(mask));
        });
    }

    // The state follows from the engine and cannot be set.
    HRESULT put_TilingState(hxTilingState, hxTilingState) override { return E_INVALIDARG; }

    HRESULT CreateImageSetFromTiles(hxTilingSetCreationFlags, IHxImageSet** result) override
    {
        // Sets of blended, trimmed or copied tiles would need a source the object never has: every
        // flag makes the set of the tiles themselves.
        return Guarded(IHxTilingEx::kIdCreateImageSetFromTiles, [&] {
            Out(result) = nullptr;
            // Without tiling information the call succeeds with a null set, so callers must test
            // the pointer as well as the code.
            if (!(Summary().state & kHaveTilingInfo))
                return;
            ConnectEngine();
            MakeImageSetFromTiles(engine_).CopyTo(result);
        });
    }

    HRESULT get_CommandFlags(hxHxTilingCommandFlags mask, hxHxTilingCommandFlags* flags) override
    {
        return Guarded(IHxTilingEx::kIdCommandFlags, [&] {
            // The mask limits which flags are reported; the stored ones do not change.
            Out(flags) = hxHxTilingCommandFlags(commands_.CommandFlags() & ULONG(mask));
        });
    }
    HRESULT put_CommandFlags(hxHxTilingCommandFlags mask, hxHxTilingCommandFlags flags) override
    {
        return commands_.put_CommandFlags(ULONG(mask), ULONG(flags));
    }
    HRESULT get_CommandData(VARIANT* data) override { return commands_.get_CommandData(data); }
    HRESULT put_CommandData(VARIANT data) override { return commands_.put_CommandData(data); }
    HRESULT DoCommand(hxHxTilingCommandFlags command, VARIANT data, VARIANT* result) override
    {
        return commands_.DoCommand(ULONG(command), data, result);
    }

private:
    /// The object has no command of its own.
    class CommandStore final : public HXU::CHxCommandFlagsData {};

    // Ties one flag of the engine to its bit in the host's order value. Getter and setter both
    // walk this table, so a further flag needs just one more row.
    struct OrderBit {
        std::int32_t property;
        LONG mask;
    };
    static constexpr OrderBit kOrderBits[] = {
        {TileEngine::kZigZagProperty, hxtoZigZag},
        {TileEngine::kReverseXProperty, hxtoReverseX},
        {TileEngine::kReverseYProperty, hxtoReverseY},
        {TileEngine::kVerticalProperty, hxtoVertical},
    };

    // T is deduced from both arguments, so they must agree exactly. That is why the callers turn a
    // double into a float and a VARIANT_BOOL into a bool first.
    template <class T>
    HRESULT Change(T TileSettings::*setting, T value)
    {
        Forget();
        engine_.Change(setting, value);
        return S_OK;
    }

    // Does not drop the summary itself: its callers do so before they come here.
    void SetOrder(LONG order)
    {
        for (const OrderBit& bit : kOrderBits) {
            const std::int16_t flag = (order & bit.mask) ? 1 : 0;
            engine_.SetProperty(bit.property, 0, &flag);
        }
    }

    /// Records of the host's point, or numbers taken two by two, an odd last one dropped.
    static std::vector<Point> PointsOf(const VARIANT& offsets)
    {
        // The numbers 0, 0, 100, 5 and 7 make the two points (0, 0) and (100, 5).
        const std::vector<LONG> numbers = HXU::ToVector<LONG>(offsets);
        std::vector<Point> points(numbers.size() / 2);
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = {numbers[2 * i], numbers[2 * i + 1]};
        return points;
    }

    static void AppendBest(const std::vector<PairList>& lists, std::size_t cell,
                           std::vector<double>& values)
    {
        // The lists may be shorter than the number of tiles, and a cell may have no shift. Both
        // cases add three zeros, so a rank of 0 alone does not tell a missing pair from a weak
        // one.
        const bool has = cell < lists.size() && !lists[cell].shifts.empty();
        // The first entry is taken as the best, so each list must have its strongest shift in
        // front and its ranks in the same order.
        const Point shift = has ? lists[cell].shifts.front() : Point{};
        values.push_back(double(shift.x));
        values.push_back(double(shift.y));
        values.push_back(has ? double(lists[cell].ranks.front()) : 0.0);
    }

    /// The tiling state and its copies, computed when none is cached.
    const TilingSummary& Summary()
    {
        // A state of 0 stands for nothing cached, so a tiling whose state really is 0 is
        // summarised again at every call. The reference returned is emptied by the next Forget, so
        // it must not be held across one.
        if (summary_.state == 0)
            summary_ = SummariseTiling(engine_);
        return summary_;
    }

    /// Every setter drops the cached tiling state.
    void Forget() { summary_ = {}; }

    // Must stay ahead of the two settings members, which take a reference to it. Members are
    // destroyed in reverse order, so the settings go while the engine still exists.
    TileEngine engine_{context_};
    align::AttachedSettings<CHxTileAlgFFT, TileEngine> fftSettings_{engine_};
    align::AttachedSettings<CHxTileAlgUser, TileEngine> userSettings_{engine_};
    // Kept as the caller gave it and handed to BuildTiledImage without a check here.
    Variant background_;
    TilingSummary summary_;
    CommandStore commands_;
};

} // namespace

const HXU::ClassEntry kTilingClass{CLSID_HxTiling, u"HxAlignLib.HxTiling", Allocate<CHxTiling>,
                                   align::AppIdScript};

} // namespace hx::tiling
