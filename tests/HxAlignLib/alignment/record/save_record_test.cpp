/*
 * Pins down the byte layout of a saved alignment and how loading treats good, faulty and damaged
 * records. Each test gives an engine blank frames, or none, then saves from it or loads into it
 * and looks at the first candidate of each frame. Records come either from SaveAlignment or from a
 * builder that can make its fields contradict each other. A refused record must leave the engine's
 * transforms as they were.
 */
#include "HxAlignLib/alignment/save_record.h"
#include "common/values/arrays.h"
#include "platform/base/byte_writer.h"
#include "tests/support/host.h"
#include "tests/support/images.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using align::AlignEngine;
using align::Shift;
using testing::ElementsAre;

// Expected when a record stops before a field that its version calls for.
constexpr HRESULT kEndOfFile = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);

class SaveRecord : public HostTest {
protected:
    // The engine is built on the context before this body runs, so it first sees the context
    // without a host engine.
    SaveRecord() { context_.SetHostEngine(engine); }

    void SetFrames(int frames, int width = 640, int height = 480)
    {
        // Only the number and size of the frames matter here, not their pixels. The default 640 x
        // 480 shows up in the expected bytes of the one-frame record.
        engine_.SetSource(std::make_unique<HXU::CHxSequenceAccess>(
            Variant::Missing(), Variant(NewImage(hxptGray8, width, height, frames)),
            HXU::SequenceOptions{.source = HXU::kAnyFrames}));
    }

    /// A record built by hand from the table: version, text, counts, lists, and what follows.
    static Bytes Record(std::int32_t version, std::string_view text, std::int32_t frames,
                        const std::vector<float>& angles, const std::vector<float>& scales,
                        const std::vector<Shift>& shifts, bool withReference)
    {
        // The frame count and the three list lengths are written independently, so a record can
        // disagree with itself. The length of the text takes one byte, which limits it to 255
        // characters. The size is fixed at 100 x 50 and the reference frame, where present, at 2.
        ByteWriter out(ByteOrder::Little);
        out.I32(version).U8(std::uint8_t(text.size())).Text(text);
        out.I32(frames).I32(100).I32(50);
        out.U16(std::uint16_t(angles.size()));
        for (const float a : angles)
            out.F32(a);
        out.U16(std::uint16_t(scales.size()));
        for (const float s : scales)
            out.F32(s);
        out.U16(std::uint16_t(shifts.size()));
        for (const Shift& s : shifts)
            out.I32(s.x).I32(s.y);
        if (withReference)
            out.U16(2);
        return out.Release();
    }

    static Bytes Cut(Bytes bytes, std::size_t size)
    {
        bytes.resize(size);
        return bytes;
    }

    std::vector<float> FirstAngles() { return engine_.FirstCandidates().angles; }

    // Declared before the engine, which is constructed from it and destroyed first.
    align::OperatorContext context_;
    AlignEngine engine_{context_};
};

TEST_F(SaveRecord, WritesTheBytesOfTheTable)
{
    // No source: no frames, the size -1 x -1 and the reference frame -1.
    const Bytes empty = align::SaveAlignment(engine_);
    // 44 bytes: 4 of version, 1 of length (0x13 = 19) and 19 of text, 12 for the frame count and
    // size, three list lengths of 2 bytes each, and 2 for the reference frame, where 0xFFFF is -1.
    const std::vector<std::uint8_t> emptyBytes{
        0x02, 0x00, 0x00, 0x00, 0x13, 'A',  'L',  'I',  'G',  'N',  'M',  'E',  'N',  'T',  ' ',
        'S',  'A',  'V',  'E',  ' ',  'F',  'I',  'L',  'E',  0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    EXPECT_THAT(empty, testing::ElementsAreArray(emptyBytes));
    EXPECT_NO_THROW(align::LoadAlignment(engine_, empty));

    SetFrames(1);
    ASSERT_EQ(engine_.SetReferenceFrame(0), S_OK);
    const Bytes one = align::SaveAlignment(engine_);
    // Low bytes come first: 0x80, 0x02 is 640 and 0xE0, 0x01 is 480. Each list now has length 1,
    // followed by the angle 0, the scale 1 (0x3F800000) and the shift (0, 0), which adds 4 + 4 + 8
    // bytes to the 44 of an empty record.
    const std::vector<std::uint8_t> oneBytes{
        0x02, 0x00, 0x00, 0x00, 0x13, 'A',  'L',  'I',  'G',  'N',  'M',  'E',  'N',  'T',  ' ',
        'S',  'A',  'V',  'E',  ' ',  'F',  'I',  'L',  'E',  0x01, 0x00, 0x00, 0x00, 0x80, 0x02,
        0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00,
        0x00, 0x80, 0x3F, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_THAT(one, testing::ElementsAreArray(oneBytes));
    EXPECT_EQ(one.size(), 60u);
}

TEST_F(SaveRecord, ReadsEveryFrameBackWithRankOne)
{
    SetFrames(3, 32, 16);
    engine_.SetFrameTransform(AlignEngine::kAllFrames, nullptr, nullptr, nullptr);
    // The stored size need not be the frames'.
    align::LoadAlignment(engine_, Record(2, "ALIGNMENT SAVE FILE", 3, {0.0f, 0.5f, -0.25f},
                                         {1.0f, 2.0f, 0.5f}, {{0, 0}, {3, -4}, {-70000, 9}}, true));
    const align::FrameTransforms first = engine_.FirstCandidates();
    EXPECT_THAT(first.angles, ElementsAre(0.0f, 0.5f, -0.25f));
    EXPECT_THAT(first.scales, ElementsAre(1.0f, 2.0f, 0.5f));
    // -70000 does not fit in 16 bits, so a narrower read of the shifts would show here.
    EXPECT_THAT(first.shifts, ElementsAre(Shift{0, 0}, Shift{3, -4}, Shift{-70000, 9}));
    for (const align::FrameResults& frame : engine_.Results()) {
        EXPECT_THAT(frame.angleRanks, ElementsAre(1.0f));
        EXPECT_THAT(frame.scaleRanks, ElementsAre(1.0f));
        EXPECT_THAT(frame.shiftRanks, ElementsAre(1.0f));
    }
    // A record of version 1 ends before the reference frame; what we write reads back alike.
    align::LoadAlignment(engine_, Record(1, "ALIGNMENT SAVE FILE", 3, {0.1f, 0.2f, 0.3f}, {1, 1, 1},
                                         {{}, {}, {}}, false));
    EXPECT_THAT(FirstAngles(), ElementsAre(0.1f, 0.2f, 0.3f));
    const Bytes saved = align::SaveAlignment(engine_);
    align::LoadAlignment(engine_, saved);
    EXPECT_THAT(FirstAngles(), ElementsAre(0.1f, 0.2f, 0.3f));
    // The first record loaded carried reference frame 2; after the record without one, and the
    // round trip, it is -1.
    EXPECT_EQ(engine_.ReferenceFrame(), -1);
}

TEST_F(SaveRecord, RefusesRecordsInTheOrderOfItsChecksAndChangesNothing)
{
    SetFrames(3, 32, 16);
    const std::vector<float> three{0.5f, 0.5f, 0.5f};
    const std::vector<Shift> shifts{{}, {}, {}};
    const struct {
        // The faults are peeled off one by one: text, frame count, list lengths, then the end of
        // the record. The last case stops at byte 40, two bytes into the first angle, since the
        // angles start at 38.
        Bytes record;
        HRESULT code;
        std::string detail;
    } kCases[] = {
        // Each fails at its first fault, though later fields are wrong too.
        {Record(2, "Alignment save file", 2, three, {1, 1}, shifts, true), E_FAIL,
         "Error - mismatched ID string"},
        {Record(2, "ALIGNMENT SAVE FILE", 2, three, {1, 1}, shifts, true), E_FAIL,
         "Error in number of frames"},
        {Record(2, "ALIGNMENT SAVE FILE", 3, three, {1, 1}, shifts, true), E_FAIL,
         "Error - inconsistent array lengths"},
        {Record(2, "ALIGNMENT SAVE FILE", 3, three, three, shifts, false), kEndOfFile, ""},
        {Cut(Record(2, "ALIGNMENT SAVE FILE", 3, three, three, shifts, true), 40), kEndOfFile, ""},
    };
    for (const auto& c : kCases) {
        const std::string detail =
            DetailOfFailure(c.code, [&] { align::LoadAlignment(engine_, c.record); });
        // The end-of-file cases give no detail to compare.
        if (!c.detail.empty()) {
            EXPECT_EQ(detail, c.detail);
        }
        // The refused records hold angles of 0.5. One of them is complete but for its last field,
        // so a loader that stored values while reading would leave 0.5 here.
        EXPECT_THAT(FirstAngles(), ElementsAre(0.0f, 0.0f, 0.0f));
    }
}

TEST_F(SaveRecord, SurvivesDamagedRecords)
{
    SetFrames(3, 32, 16);
    // One sample record of each version, so that damage reaches both layouts. The same engine
    // takes them all, without a reset in between.
    ExpectSurvivesDamage(
        {align::SaveAlignment(engine_), Record(1, "ALIGNMENT SAVE FILE", 3, {0.1f, 0.2f, 0.3f},
                                               {1, 2, 3}, {{1, 2}, {3, 4}, {5, 6}}, false)},
        [&](const Bytes& record) { align::LoadAlignment(engine_, record); });
}

} // namespace
} // namespace hx::test
