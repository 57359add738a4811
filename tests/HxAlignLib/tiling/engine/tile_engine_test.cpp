/*
 * Drives a tile engine through its numbered properties and its archive form, as a host would. The
 * fixture gives the engine an in-memory gray sequence as its source, and the frame count and tile
 * size the tests read back come from that sequence. Values pass through bare pointers, so each
 * test declares its buffers in the width the property uses. A saved record is compared byte for
 * byte, then loaded back over a changed layout.
 */
#include "HxAlignLib/tiling/engine/tile_engine.h"
#include "platform/base/byte_writer.h"
#include "tests/support/errors.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;
using tiling::Point;
using tiling::TileEngine;

constexpr HRESULT kInvalidRecord = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

class TileEngineTest : public HostTest {
protected:
    TileEngineTest() { context_.SetHostEngine(engine); }

    void SetFrames(int frames, int width = 512, int height = 480)
    {
        engine_.SetSource(std::make_unique<HXU::CHxSequenceAccess>(
            Variant::Missing(), Variant(NewImage(hxptGray8, width, height, frames)),
            HXU::SequenceOptions{.source = HXU::kAnyFrames}));
    }

    // The assertion returns from this helper alone, so a test goes on after a refused layout.
    void SetLayout(std::int16_t columns, std::int16_t rows)
    {
        const std::int16_t layout[] = {columns, rows};
        ASSERT_EQ(engine_.SetProperty(TileEngine::kLayoutProperty, 0, layout), 0);
    }

    std::vector<Point> Offsets()
    {
        // Index -4 addresses all offsets at once, and the engine writes one point per frame
        // through the pointer. The buffer is therefore sized from the frame count, which needs a
        // source first.
        std::vector<Point> offsets(std::size_t(engine_.FrameCount()));
        EXPECT_EQ(engine_.GetProperty(TileEngine::kOffsetsProperty, -4, offsets.data()), 0);
        return offsets;
    }

    Bytes Saved() const
    {
        align::ArchiveWriter out;
        engine_.Save(out);
        return out.Release();
    }

    void Load(const Bytes& record)
    {
        align::ArchiveReader in(record);
        engine_.Load(in);
    }

    // Declared before the engine, which is constructed from it.
    align::OperatorContext context_;
    TileEngine engine_{context_};
};

TEST_F(TileEngineTest, AnswersItsSettingsByIdentifierInTheirWidths)
{
    std::int32_t size[2] = {};
    // Without a source there is no tile size, which gives -5; refused values, indexes and
    // identifiers give -7.
    EXPECT_EQ(engine_.GetProperty(TileEngine::kTileSizeProperty, 0, size), -5);
    SetFrames(3, 64, 48);
    EXPECT_EQ(engine_.GetProperty(TileEngine::kTileSizeProperty, 0, size), 0);
    EXPECT_THAT(size, ElementsAre(64, 48));
    // Counts, flags and modes are 16 bits wide, while sizes and the type are 32.
    std::int16_t count = 0;
    engine_.GetProperty(TileEngine::kFrameCountProperty, 0, &count);
    EXPECT_EQ(count, 3);
    std::int32_t type = 0;
    engine_.GetProperty(TileEngine::kCompatibleTypeProperty, 0, &type);
    EXPECT_EQ(type, hxptGray8);

    const std::int16_t refused = 4;
    const std::int16_t trim = 3;
    std::int16_t blending = 0;
    EXPECT_EQ(engine_.SetProperty(TileEngine::kBlendingProperty, 0, &refused), -7);
    EXPECT_EQ(engine_.SetProperty(TileEngine::kBlendingProperty, 0, &trim), 0);
    engine_.GetProperty(TileEngine::kBlendingProperty, 0, &blending);
    EXPECT_EQ(blending, 3);

    // A flag keeps only whether the value was nonzero: 7 reads back as 1.
    const std::int16_t seven = 7;
    std::int16_t flag = 0;
    engine_.SetProperty(TileEngine::kReverseXProperty, 0, &seven);
    engine_.GetProperty(TileEngine::kReverseXProperty, 0, &flag);
    EXPECT_EQ(flag, 1);
    // Negative sides are stored as given, not refused.
    SetLayout(-1, 3);
    EXPECT_EQ(engine_.Grid().columns, -1);
    EXPECT_EQ(engine_.Grid().rows, 3);
    // Read only, or unknown.
    EXPECT_EQ(engine_.SetProperty(TileEngine::kFrameCountProperty, 0, &seven), -7);
    EXPECT_EQ(engine_.SetProperty(TileEngine::kTileSizeProperty, 0, size), -7);
    EXPECT_EQ(engine_.GetProperty(12345, 0, &flag), -7);
}

TEST_F(TileEngineTest, KeepsItsOffsetsMovedToTheOrigin)
{
    SetFrames(3);
    // The smallest x is -5 and the smallest y is 0, so every x gains 5 and y stays: (95, 10)
    // becomes (100, 10).
    const Point given[] = {{0, 0}, {95, 10}, {-5, 3}};
    EXPECT_EQ(engine_.SetProperty(TileEngine::kOffsetsProperty, -4, given), 0);
    EXPECT_THAT(Offsets(), ElementsAre(Point{5, 0}, Point{100, 10}, Point{0, 3}));
    EXPECT_THAT(engine_.Layout().StoredOffsets(),
                ElementsAre(Point{5, 0}, Point{100, 10}, Point{0, 3}));
    const Point one{7, 7};
    // Replacing one offset leaves the minima at zero here, so the others keep their values. Index
    // 3 is one past the last of three frames.
    EXPECT_EQ(engine_.SetProperty(TileEngine::kOffsetsProperty, 1, &one), 0);
    EXPECT_EQ(engine_.SetProperty(TileEngine::kOffsetsProperty, 3, &one), -7);
    EXPECT_THAT(Offsets(), ElementsAre(Point{5, 0}, Point{7, 7}, Point{0, 3}));
    EXPECT_EQ(engine_.SetTilingMethod(3), -7);
    EXPECT_EQ(engine_.Method(), tiling::TilingMethod::Fft);
}

TEST_F(TileEngineTest, SavesItsLayoutAsTheRecordAndReadsOneBackWhole)
{
    SetFrames(6);
    SetLayout(3, 2);
    std::vector<Point> offsets;
    // Tile 4 lands at (400, 380). The minima are already zero, so the record can be expected to
    // hold these very values.
    for (std::int32_t k = 0; k < 6; ++k)
        offsets.push_back({(k % 3) * 400, (k / 3) * 380});
    engine_.SetOffsets(offsets, -4);
    ByteWriter expected(ByteOrder::Little);
    expected.I32(1).U8(16).Text("TILING SAVE FILE").I32(6).I32(512).I32(480).I32(3).I32(2).U16(6);
    for (const Point& p : offsets)
        expected.I32(p.x).I32(p.y);
    const Bytes record = Saved();
    EXPECT_EQ(record, expected.Release());

    // Another layout of the same frames takes the saved one, which counts as current.
    SetLayout(2, 3);
    // Six offsets at zero differ from the saved ones, so a load that left them alone would show.
    engine_.SetOffsets(std::vector<Point>(6), -4);
    Load(record);
    EXPECT_EQ(engine_.Grid().columns, 3);
    EXPECT_EQ(engine_.Grid().rows, 2);
    EXPECT_EQ(engine_.Layout().StoredOffsets(), offsets);
    EXPECT_TRUE(engine_.CheckLayout());
}

TEST_F(TileEngineTest, RefusesARecordOfAnotherTileCountAndChangesNothing)
{
    // An engine that never placed its tiles writes none, which no engine with tiles reads.
    SetFrames(4);
    SetLayout(2, 2);
    const Bytes empty = Saved();
    // Four bytes of version, a length byte with 16 characters, five 32-bit fields and a 16-bit
    // offset count of zero.
    EXPECT_EQ(empty.size(), 4 + 17 + 20 + 2u);
    EXPECT_ERROR(kInvalidRecord, Load(empty));
    EXPECT_EQ(engine_.Grid().columns, 2);
    EXPECT_TRUE(engine_.Layout().StoredOffsets().empty());
}

} // namespace
} // namespace hx::test
