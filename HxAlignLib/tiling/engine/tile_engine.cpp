/*
 * Connects callers that address tiling by property numbers and untyped buffers with the grid
 * layout, the two aligners and the archive record. GetValue and SetValue translate between buffers
 * and typed state, while the layout keeps the grid, the offsets and the mark that has the next
 * calculation measure again. Setters change the layout first and mark it afterwards; SetProperty
 * does this centrally for what SetValue accepts. Layout calls receive the frame count, and where
 * needed the tile size, from the current source, so a source has to be set before offsets mean
 * anything.
 */
#include "HxAlignLib/tiling/engine/tile_engine.h"

#include "HxAlignLib/tiling/record/tiling_record.h"

#include <cstring>

namespace hx::tiling {
namespace {

using align::status::kBadArgument;
using align::status::kNothingToDo;

// Copies bytes instead of casting the pointer, so the caller's buffer needs no particular
// alignment. The index counts elements of T: index 1 of a 16-bit value starts at byte 2.
template <class T>
T Read(const void* value, std::size_t index = 0)
{
    T number;
    std::memcpy(&number, static_cast<const char*>(value) + index * sizeof(T), sizeof number);
    return number;
}

// The counterpart of Read. T is deduced from the argument, so the casts at the call sites decide
// how many bytes reach the caller's buffer.
template <class T>
void Write(void* value, T number, std::size_t index = 0)
{
    std::memcpy(static_cast<char*>(value) + index * sizeof(T), &number, sizeof number);
}

} // namespace

TileEngine::TileEngine(align::OperatorContext& context) : context_(context)
{
    // The member initialisers have already built both aligners by now, which the call to
    // SetTilingMethod below relies on.
    SetContext(&context_);
    SetTilingMethod(std::int32_t(TilingMethod::Fft));
}

LONG TileEngine::SetSource(std::unique_ptr<HXU::CHxSequenceAccess> source)
{
    // Marked before the base class takes the source, so the mark stands whatever result that call
    // returns.
    layout_.MarkNewSource();
    return FramesContainer::SetSource(std::move(source));
}

align::AlignAlgorithm& TileEngine::Current()
{
    if (method_ == TilingMethod::User)
        return user_;
    return fft_;
}

std::int32_t TileEngine::SetTilingMethod(std::int32_t method)
{
    if (method != std::int32_t(TilingMethod::Fft) && method != std::int32_t(TilingMethod::User))
        return kBadArgument;
    // Has to precede the calls to Current(), which picks the aligner by method_. The results of
    // those calls are dropped because a refusal is expected from the user aligner.
    method_ = TilingMethod(method);
    // The FFT aligner takes its tiling preset; the user aligner knows neither and refuses both.
    const std::int16_t preset = align::FftSettings::kTilingPreset;
    const std::int16_t ownerMode = 1;
    Current().SetParameter(align::FftSettings::kPreset, &preset);
    Current().SetParameter(align::FftSettings::kOwnerMode, &ownerMode);
    return 0;
}

std::int32_t TileEngine::SetAlignerParameter(align::AlignAlgorithm& aligner, std::int16_t id,
                                             const void* value)
{
    const std::int32_t result = aligner.SetParameter(id, value);
    // A refused parameter leaves earlier measurements valid, so only success asks for new ones.
    if (result == 0)
        layout_.MarkForRecalculation();
    return result;
}

float TileEngine::Overlap(PairAxis axis) const
{
    return axis == PairAxis::Horizontal ? layout_.OverlapX() : layout_.OverlapY();
}

void TileEngine::SetOverlap(float value, PairAxis axis)
{
    // The layout takes both overlaps together, so the axis that is not being changed is passed
    // back with its present value.
    if (axis == PairAxis::Horizontal)
        layout_.SetOverlaps(value, layout_.OverlapY());
    else
        layout_.SetOverlaps(layout_.OverlapX(), value);
    layout_.MarkForRecalculation();
}

void TileEngine::SetColumns(std::int32_t columns)
{
    // Works on a copy so that the rows and the order flags survive when the grid is replaced.
    GridLayout grid = layout_.Grid();
    grid.columns = columns;
    layout_.SetGrid(grid);
    layout_.MarkForRecalculation();
}

void TileEngine::SetRows(std::int32_t rows)
{
    GridLayout grid = layout_.Grid();
    grid.rows = rows;
    layout_.SetGrid(grid);
    layout_.MarkForRecalculation();
}

// One setter serves the four order flags through a pointer to member. It does not mark the layout
// itself: SetValue calls it, and SetProperty adds the mark.
void TileEngine::SetFlag(bool GridLayout::*flag, bool value)
{
    GridLayout grid = layout_.Grid();
    grid.*flag = value;
    layout_.SetGrid(grid);
}

const std::vector<Point>& TileEngine::Offsets()
{
    return layout_.Offsets(FrameCount(), Width(), Height());
}

std::int32_t TileEngine::SetOffsets(const std::vector<Point>& offsets, std::int32_t index)
{
    return layout_.SetOffsets(offsets, index, FrameCount());
}

void TileEngine::MakeDefaultLayout()
{
    layout_.MakeDefaultLayout(FrameCount(), Width(), Height());
}

std::int32_t TileEngine::GetProperty(std::int32_t id, std::int32_t index, void* value)
{
    return GetValue(id, index, value);
}

// Results go straight into the caller's buffer, which must be large enough for the property; a
// refusal writes nothing. The index matters for the offsets alone.
std::int32_t TileEngine::GetValue(std::int32_t id, std::int32_t index, void* value)
{
    const GridLayout& grid = layout_.Grid();
    switch (id) {
    case kMethodProperty:
        Write(value, std::int16_t(method_));
        return 0;
    case kFrameCountProperty:
        Write(value, std::int16_t(FrameCount()));
        return 0;
    case kReverseXProperty:
        Write(value, std::int16_t(grid.reverseX));
        return 0;
    case kReverseYProperty:
        Write(value, std::int16_t(grid.reverseY));
        return 0;
    case kZigZagProperty:
        Write(value, std::int16_t(grid.zigzag));
        return 0;
    case kVerticalProperty:
        Write(value, std::int16_t(grid.vertical));
        return 0;
    case kBlendingProperty:
        Write(value, blending_);
        return 0;
    case kLayoutProperty:
        // Two 16-bit values side by side: a grid of 4 columns and 3 rows gives 4 at byte 0 and 3
        // at byte 2.
        Write(value, std::int16_t(grid.columns), 0);
        Write(value, std::int16_t(grid.rows), 1);
        return 0;
    case kOffsetsProperty: {
        if (index != TileLayout::kAllOffsets)
            return kBadArgument;
        // Reading can change state, since Offsets() may have to make the default layout first. The
        // buffer needs room for the whole vector, one Point per element.
        const std::vector<Point>& offsets = Offsets();
        std::memcpy(value, offsets.data(), offsets.size() * sizeof(Point));
        return 0;
    }
    case kTileSizeProperty:
        if (FrameCount() == 0)
            return kNothingToDo;
        Write(value, std::int32_t(Width()), 0);
        Write(value, std::int32_t(Height()), 1);
        return 0;
    case kCompatibleTypeProperty:
        Write(value, std::int32_t(CompatibleType()));
        return 0;
    default:
        return kBadArgument;
    }
}

std::int32_t TileEngine::SetProperty(std::int32_t id, std::int32_t index, const void* value)
{
    // SetValue never marks for the changes it makes, so a property added there is covered by the
    // condition below.
    const std::int32_t result = SetValue(id, index, value);
    // Offsets that are given are the result: they need no new calculation.
    if (result == 0 && id != kOffsetsProperty)
        layout_.MarkForRecalculation();
    return result;
}

// Handles fewer identifiers than GetValue: frame count, tile size and compatible type follow from
// the source and end in the default case as refused.
std::int32_t TileEngine::SetValue(std::int32_t id, std::int32_t index, const void* value)
{
    switch (id) {
    case kMethodProperty:
        return SetTilingMethod(Read<std::int16_t>(value));
    case kReverseXProperty:
        SetFlag(&GridLayout::reverseX, Read<std::int16_t>(value) != 0);
        return 0;
    case kReverseYProperty:
        SetFlag(&GridLayout::reverseY, Read<std::int16_t>(value) != 0);
        return 0;
    case kZigZagProperty:
        SetFlag(&GridLayout::zigzag, Read<std::int16_t>(value) != 0);
        return 0;
    case kVerticalProperty:
        SetFlag(&GridLayout::vertical, Read<std::int16_t>(value) != 0);
        return 0;
    case kBlendingProperty: {
        const auto blending = Read<std::int16_t>(value);
        // Accepts 1 to 3; a value of 0 or 4 is refused and the earlier blending stays.
        if (blending < kCover || blending > kTrim)
            return kBadArgument;
        blending_ = blending;
        return 0;
    }
    case kLayoutProperty: {
        GridLayout grid = layout_.Grid();
        grid.columns = Read<std::int16_t>(value, 0);
        grid.rows = Read<std::int16_t>(value, 1);
        layout_.SetGrid(grid);
        return 0;
    }
    case kOffsetsProperty: {
        // The buffer must hold as many points as are read here: with 12 tiles, 12 for kAllOffsets,
        // but a single one for any other index.
        const auto count = std::size_t(index == TileLayout::kAllOffsets ? FrameCount() : 1);
        std::vector<Point> offsets(count);
        std::memcpy(offsets.data(), value, count * sizeof(Point));
        return SetOffsets(offsets, index);
    }
    default:
        return kBadArgument;
    }
}

void TileEngine::Save(align::ArchiveWriter& out) const
{
    // Takes the offsets as they are stored; Offsets() may build a layout and so cannot be called
    // from a const method.
    const std::vector<Point>& offsets = layout_.StoredOffsets();
    WriteTilingRecord(out,
                      {Width(), Height(), layout_.Grid().columns, layout_.Grid().rows, offsets});
}

void TileEngine::Load(align::ArchiveReader& in)
{
    // The record is read completely before the layout is touched, so an exception while reading
    // leaves the present grid and offsets in place. The frame count comes from the source, which
    // therefore has to be set before loading.
    TilingRecord record = ReadTilingRecord(in, FrameCount());
    layout_.RestoreOffsets(record.columns, record.rows, std::move(record.offsets));
}

const api::PatternMatching& TileEngine::PatternMatcher()
{
    if (patternMatcher_)
        return patternMatcher_;
    const api::Unknown object = context_.HostEngine().CreateObject(u"HxPatternMatching");
    api::PatternMatching matcher;
    void* found = nullptr;
    if (object) {
        // A missing interface is let through with found still null, to be reported below like an
        // object that could not be created; other failures are raised with their own code.
        const HRESULT hr = object.Get()->QueryInterface(IHxPatternMatching::kIid, &found);
        if (FAILED(hr) && hr != E_NOINTERFACE)
            Throw(hr);
        matcher = api::PatternMatching::Attach(static_cast<IHxPatternMatching*>(found));
    }
    Require(bool(matcher), E_POINTER);
    const api::AlignAlgFFT settings = matcher.CorrelationMethodFFT();
    settings.SetDoRotation(false);
    settings.SetDoScaling(false);
    settings.SetDoTranslation(true);
    // Stored last, so that an exception in the steps above leaves the member empty and the next
    // call starts again rather than returning a half-configured matcher.
    patternMatcher_ = matcher;
    return patternMatcher_;
}

} // namespace hx::tiling
