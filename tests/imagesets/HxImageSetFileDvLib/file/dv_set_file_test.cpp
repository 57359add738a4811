#include "imagesets/HxImageSetFileDvLib/file/dv_set_file.h"
#include "imagesets/common/messages.h"
#include "platform/base/byte_writer.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

struct Shape {
    std::int32_t mode = 6;
    std::int16_t waves = 2;
    std::int16_t zs = 3;
    std::int16_t times = 2;
    std::int16_t sequence = 0;
    std::int32_t sections = -1;
    /// In the header only, in place of the sections written.
    std::int32_t claimedSections = -1;
    /// With a record for each section.
    bool records = true;
    ByteOrder order = ByteOrder::Little;
};

constexpr int kWidth = 5;
constexpr int kHeight = 3;

/// A file whose sample i of section s has the value s * 100 + i, and whose records give section s
/// an emission of 500 + s and an elapsed time of 10 s.
Bytes FileOf(const Shape& shape)
{
    const std::int32_t sections =
        shape.sections >= 0 ? shape.sections : shape.waves * shape.zs * shape.times;
    const std::uint32_t extended = shape.records ? 160 * std::max(sections, 7) : 0;
    ByteWriter out(shape.order);
    const std::int32_t claimed = shape.claimedSections >= 0 ? shape.claimedSections : sections;
    out.I32(kWidth).I32(kHeight).I32(claimed).I32(shape.mode).Zeros(HXU::DvHeader::kSize - 16);
    out.Patch(40, 0.25F).Patch(44, 0.5F).Patch(48, 0.75F).Patch(92, extended);
    out.Patch<std::uint16_t>(96, 0xC0A0).Patch<std::int16_t>(128, 8).Patch<std::int16_t>(130, 32);
    out.Patch(180, shape.times).Patch(182, shape.sequence).Patch(196, shape.waves);
    out.Patch<std::int16_t>(198, 525).Patch<std::int16_t>(200, 150);
    for (std::uint32_t at = 0; at < extended; at += 160) {
        out.Zeros(160);
        const float section = float(at / 160);
        out.Patch(out.Size() - 160 + 36, 10 * section).Patch(out.Size() - 160 + 72, 400 + section);
        out.Patch(out.Size() - 160 + 76, 500 + section);
    }
    const int sampleBytes = shape.mode == 0 ? 1 : shape.mode == 2 || shape.mode == 7 ? 4 : 2;
    for (std::int32_t s = 0; s < sections; ++s)
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const int value = s * 100 + i;
            if (sampleBytes == 1)
                out.U8(std::uint8_t(value));
            else if (sampleBytes == 2)
                out.U16(std::uint16_t(value));
            else if (shape.mode == 2)
                out.F32(float(value));
            else
                out.U32(std::uint32_t(value));
        }
    return out.Release();
}

struct DvSetFileTest : testing::Test {
    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "cells.r3d.dv")
    {
        const std::filesystem::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    std::shared_ptr<DvSetFile> Open(const Shape& shape)
    {
        return DvSetFile::Open(Write(FileOf(shape)));
    }

    test::ScratchFolder folder;
};

TEST_F(DvSetFileTest, ReadsSectionsInEitherByteOrderAsTheyWereWritten)
{
    for (const std::int32_t mode : {0, 1, 2, 6, 7}) {
        Bytes little;
        for (const ByteOrder order : {ByteOrder::Little, ByteOrder::Big}) {
            const auto dv = Open({.mode = mode, .order = order});
            EXPECT_EQ(dv->Header().width, kWidth);
            EXPECT_EQ(dv->Header().pixelHeight, 0.5F);
            EXPECT_EQ(dv->Records().size(), 12U);
            EXPECT_EQ(dv->Wavelength(1), 506) << "the first section of wave 1 is 6";
            Bytes all;
            for (std::int32_t s = 0; s < 12; ++s) {
                Bytes plane(dv->Header().PlaneBytes());
                dv->ReadPlane(s, plane);
                all.insert(all.end(), plane.begin(), plane.end());
            }
            if (order == ByteOrder::Little)
                little = all;
            else
                EXPECT_EQ(all, little) << mode;
        }
        const Bytes file = FileOf({.mode = mode});
        EXPECT_EQ(Bytes(file.end() - std::ptrdiff_t(little.size()), file.end()), little);
    }
}

TEST_F(DvSetFileTest, RefusesWhatItCannotShowOrTheFileCannotHold)
{
    Bytes shortHeader = FileOf({});
    shortHeader.resize(1000);
    Bytes stranger = FileOf({});
    stranger[96] = 0;
    const std::pair<Bytes, HRESULT> cases[] = {
        {FileOf({.mode = 3}), kSetOptionsNotSupported},
        {FileOf({.mode = 4}), kSetOptionsNotSupported},
        {FileOf({.sequence = 3}), kSetOptionsNotSupported},
        {FileOf({.sequence = -1}), kSetOptionsNotSupported},
        {shortHeader, kCorruptSetHeader},
        {stranger, kCorruptSetHeader},
        {FileOf({.sections = 3}), kCorruptSetHeader},
        {FileOf({.claimedSections = 13}), kCorruptSetHeader},
        {FileOf({.claimedSections = 1 << 30, .records = false}), kCorruptSetHeader},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_ERROR(cases[i].second, DvSetFile::Open(Write(cases[i].first))) << i;
    EXPECT_NO_THROW(DvSetFile::Open(Write(FileOf({.claimedSections = 12}))));
    EXPECT_ERROR(kInvalidSourcePath, DvSetFile::Open(folder / "missing.dv"));
}

TEST_F(DvSetFileTest, APlaneThatEndsPastTheFileIsCorrupt)
{
    Bytes bytes = FileOf({});
    bytes.resize(bytes.size() - 5);
    const auto dv = DvSetFile::Open(Write(bytes));
    Bytes plane(dv->Header().PlaneBytes());
    dv->ReadPlane(10, plane);
    EXPECT_ERROR(kCorruptSetData, dv->ReadPlane(11, plane));
}

TEST_F(DvSetFileTest, TakesWavelengthsOfLightAndTimesFromTheRecordsFirst)
{
    const auto recorded = Open({.sequence = 1});
    EXPECT_EQ(recorded->Wavelength(0), 500);
    EXPECT_EQ(recorded->Wavelength(1), 501);
    EXPECT_EQ(recorded->ExcitationWavelength(1), 401);
    EXPECT_DOUBLE_EQ(recorded->TimePointDays(1), 60.0 / 86400);

    const auto bare = Open({.records = false});
    EXPECT_EQ(bare->Wavelength(0), 525);
    EXPECT_EQ(bare->Wavelength(1), std::nullopt);
    EXPECT_EQ(bare->ExcitationWavelength(0), std::nullopt);
    EXPECT_DOUBLE_EQ(bare->TimePointDays(1), 1.0 / 86400);
}

TEST_F(DvSetFileTest, NamesTheSetForItsFile)
{
    EXPECT_EQ(Open({})->SetName(), u"cells.r3d");
    EXPECT_EQ(DvSetName("cells.dv"), u"cells.dv");
    EXPECT_EQ(DvSetName("/data/cells"), u"cells");
    EXPECT_EQ(DvSetName("/data.d/.dv"), u".dv");
    EXPECT_TRUE(Open({})->Date());
}

TEST_F(DvSetFileTest, TheSampleHasTheSectionsThatOtherReadersFind)
{
    SKIP_WITHOUT_SAMPLES();
    const auto dv = DvSetFile::Open(test::Sample("dv/cells.dv"));
    EXPECT_EQ(dv->SetName(), u"cells");
    EXPECT_EQ(dv->Wavelength(0), 525);
    EXPECT_EQ(dv->Wavelength(1), 632);
    EXPECT_EQ(dv->Order().FramesPerWave(), 17);
    Bytes all;
    for (std::int32_t wave = 0; wave < 2; ++wave)
        for (std::int32_t frame = 0; frame < 17; ++frame) {
            Bytes plane(dv->Header().PlaneBytes());
            dv->ReadPlane(dv->Order().SectionOf(wave, frame), plane);
            all.insert(all.end(), plane.begin(), plane.end());
        }
    EXPECT_EQ(test::Sha256(all), test::FactsOf("dv/cells.dv").pixelSha256);

    const auto tiny = DvSetFile::Open(test::Sample("dv/tiny-d3d.dv"));
    EXPECT_EQ(tiny->Order().Zs(), 5);
    EXPECT_EQ(tiny->Order().Times(), 6);
    EXPECT_EQ(tiny->Wavelength(0), 528);
    EXPECT_EQ(tiny->ExcitationWavelength(0), 490);
}

TEST_F(DvSetFileTest, SurvivesDamagedFiles)
{
    test::ExpectSurvivesDamage(
        {FileOf({}), FileOf({.mode = 2, .sequence = 2, .order = ByteOrder::Big})},
        [&](const Bytes& bytes) {
            const auto dv = DvSetFile::Open(Write(bytes));
            Bytes plane(dv->Header().PlaneBytes());
            for (std::int32_t s = 0; s < dv->Header().sections; ++s)
                test::AllowRefusal([&] { dv->ReadPlane(s, plane); });
        });
}

} // namespace
} // namespace hx::imagesets
