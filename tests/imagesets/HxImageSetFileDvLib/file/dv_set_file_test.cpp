/*
 * Tests DvSetFile directly on files that FileOf builds from a DvShape, and on samples where they
 * are available. A test writes the bytes to its scratch folder, opens them, and compares header,
 * wavelengths, times and planes with what the shape put there. Unless a shape says otherwise, a
 * file has 12 sections: 2 wavelengths, 3 Z positions and 2 times. Damage is tried at two stages,
 * since some files are refused on opening and others only when a plane is read.
 */
#include "imagesets/HxImageSetFileDvLib/file/dv_set_file.h"
#include "imagesets/common/messages.h"
#include "platform/base/byte_writer.h"
#include "tests/imagesets/HxImageSetFileDvLib/dv_builder.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/samples.h"

#include <gmock/gmock.h>

namespace hx::imagesets {
namespace {

using test::DvShape;
using test::FileOf;
using test::kHeight;
using test::kWidth;

struct DvSetFileTest : testing::Test {
    // The default name has two extensions, which lets the naming test see that only the last is
    // dropped.
    std::filesystem::path Write(const Bytes& bytes, const std::string& name = "cells.r3d.dv")
    {
        const std::filesystem::path path = folder / name;
        File(path, File::Mode::Create).Write(bytes);
        return path;
    }

    std::shared_ptr<DvSetFile> Open(const DvShape& shape)
    {
        return DvSetFile::Open(Write(FileOf(shape)));
    }

    test::ScratchFolder folder;
};

TEST_F(DvSetFileTest, ReadsSectionsInEitherByteOrderAsTheyWereWritten)
{
    // These modes cover samples of 1, 2 and 4 bytes, integer and floating, so the swapping is
    // tried for each width.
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
        Bytes stored = FileOf({.mode = mode});
        // Keeps only the samples at the end of the file, without the header and the section
        // records before them.
        stored.erase(stored.begin(), stored.end() - std::ptrdiff_t(little.size()));
        // Signed samples are raised by half their range: the top bit of each is flipped.
        if (mode == 1)
            for (std::size_t at = 1; at < stored.size(); at += 2)
                stored[at] ^= 0x80;
        EXPECT_EQ(stored, little) << mode;
    }
}

TEST_F(DvSetFileTest, RefusesWhatItCannotShowOrTheFileCannotHold)
{
    Bytes shortHeader = FileOf({});
    shortHeader.resize(1000);
    Bytes stranger = FileOf({});
    // The low byte of the mark 0xC0A0 that FileOf writes at offset 96; the file no longer
    // identifies itself.
    stranger[96] = 0;
    // FileOf stores no Z count in the header, only sections, wavelengths and times. Three sections
    // over 2 wavelengths and 2 times leave no whole Z position. The claims of 13 and 2^30 sections
    // fail because the file holds fewer.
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
    // Only the last section, 11, loses bytes. The file still opens, and section 10 before it is
    // read in full.
    bytes.resize(bytes.size() - 5);
    const auto dv = DvSetFile::Open(Write(bytes));
    Bytes plane(dv->Header().PlaneBytes());
    dv->ReadPlane(10, plane);
    EXPECT_ERROR(kCorruptSetData, dv->ReadPlane(11, plane));
}

TEST_F(DvSetFileTest, TakesWavelengthsOfLightAndTimesFromTheRecordsFirst)
{
    // In sequence 1 the wavelength changes with every section, so wave 1 starts at section 1 and
    // time 1 at section 6, 60 seconds in.
    const auto recorded = Open({.sequence = 1});
    EXPECT_EQ(recorded->Wavelength(0), 500);
    EXPECT_EQ(recorded->Wavelength(1), 501);
    EXPECT_EQ(recorded->ExcitationWavelength(1), 401);
    EXPECT_DOUBLE_EQ(recorded->TimePointDays(1), 60.0 / 86400);

    // Without records the header's wavelengths count: 525 is taken, but 150 is not a wavelength of
    // light and gives none. Time points are then one second apart.
    const auto bare = Open({.records = false});
    EXPECT_EQ(bare->Wavelength(0), 525);
    EXPECT_EQ(bare->Wavelength(1), std::nullopt);
    EXPECT_EQ(bare->ExcitationWavelength(0), std::nullopt);
    EXPECT_DOUBLE_EQ(bare->TimePointDays(1), 1.0 / 86400);
}

TEST_F(DvSetFileTest, NamesTheSetForItsFile)
{
    EXPECT_EQ(Open({})->SetName(), u"cells.r3d");
    // A bare file name keeps its extension, and so does a name that is nothing but one. A dot in a
    // folder's name is not mistaken for an extension.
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
    // The hash covers all planes of the first wavelength, then those of the second, so this order
    // matters.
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
            // A refused plane does not end the loop, so the sections after it are tried as well.
            for (std::int32_t s = 0; s < dv->Header().sections; ++s)
                test::AllowRefusal([&] { dv->ReadPlane(s, plane); });
        });
}

} // namespace
} // namespace hx::imagesets
