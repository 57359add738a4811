#include "HxAlignLib/alignment/save_record.h"

#include "HxAlignLib/frame/archive/archive.h"

namespace hx::align {
namespace {

constexpr std::int32_t kVersion = 2;
/// Records from this version on end with the reference frame.
constexpr std::int32_t kReferenceFrameVersion = 2;
constexpr std::string_view kIdentification = "ALIGNMENT SAVE FILE";

template <class Element, class ReadOne>
std::vector<Element> ReadList(ArchiveReader& in, ReadOne readOne)
{
    // Elements are read one by one, so that a count beyond the record ends at its end.
    const std::uint32_t count = in.Count();
    std::vector<Element> elements;
    for (std::uint32_t i = 0; i < count; ++i)
        elements.push_back(readOne());
    return elements;
}

} // namespace

hx::Bytes SaveAlignment(AlignEngine& engine)
{
    const FrameTransforms first = engine.FirstCandidates();
    const LONG count = engine.FrameCount();
    ArchiveWriter out;
    out.Bytes().I32(kVersion);
    out.Text(kIdentification);
    out.Bytes().I32(count).I32(engine.Width()).I32(engine.Height());
    out.Count(std::uint32_t(first.angles.size()));
    for (const float angle : first.angles)
        out.Bytes().F32(angle);
    out.Count(std::uint32_t(first.scales.size()));
    for (const float scale : first.scales)
        out.Bytes().F32(scale);
    out.Count(std::uint32_t(first.shifts.size()));
    for (const Shift& shift : first.shifts)
        out.Bytes().I32(shift.x).I32(shift.y);
    out.Bytes().U16(std::uint16_t(engine.ReferenceFrame()));
    return out.Release();
}

void LoadAlignment(AlignEngine& engine, ByteSpan record)
{
    ArchiveReader in(record);
    ByteReader& bytes = in.Bytes();
    const std::int32_t version = bytes.I32();
    Require(in.Text() == kIdentification, E_FAIL, "Error - mismatched ID string");
    const std::int32_t count = bytes.I32();
    Require(count == engine.FrameCount(), E_FAIL, "Error in number of frames");
    // The frame size is kept for the reader's information; frames of another size may take it.
    bytes.I32();
    bytes.I32();
    const auto angles = ReadList<float>(in, [&] { return bytes.F32(); });
    const auto scales = ReadList<float>(in, [&] { return bytes.F32(); });
    const auto shifts = ReadList<Shift>(in, [&] {
        const std::int32_t x = bytes.I32();
        return Shift{x, bytes.I32()};
    });
    const auto expected = std::size_t(count);
    Require(angles.size() == expected && scales.size() == expected && shifts.size() == expected,
            E_FAIL, "Error - inconsistent array lengths");
    // Read before anything changes, so that a record cut short leaves the results as they were.
    if (version >= kReferenceFrameVersion)
        bytes.U16();
    engine.SetFrameTransform(AlignEngine::kAllFrames, &angles, &scales, &shifts);
}

} // namespace hx::align
