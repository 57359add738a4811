/*
 * Tests the reading of PIC stacks, which are a header of 76 bytes, the pixels of all planes and an
 * optional chain of text notes. PicOf lays out such a file from an image and its notes, and the
 * tests then overwrite single header fields by their offset or cut the end. The offsets used in
 * the tests thus depend on the order of the writes in PicOf.
 */
#include "platform/base/byte_writer.h"
#include "tests/support/frame_labels.h"

namespace hx::test {
namespace {

using stream::kInvalidSource;

struct PicTest : StreamTest {
    PicTest() : StreamTest(u"HxStreamLib.HxStreampic") {}
};

struct Note {
    std::int16_t type;
    std::string_view text;
    std::int16_t status = 1;
};

Bytes PicOf(const api::Image& image, const std::vector<Note>& notes = {})
{
    ByteWriter out;
    // Width, height and plane count are at offsets 0, 2 and 4, and the flag for notes is at 10.
    // The number that marks the format follows at 54.
    out.I16(image.Width()).I16(image.Height()).I16(image.FrameCount()).Zeros(4).I32(!notes.empty());
    out.I16(image.BitsPerChannel() == 8).Zeros(38).U16(12345).Zeros(20).Append(PixelBytes(image));
    for (const Note& note : notes) {
        // Each note takes 96 bytes, 80 of them text. The flag says whether another follows;
        // comparing addresses rather than contents keeps it right for equal notes.
        out.Zeros(2).I32(&note != &notes.back()).Zeros(2).I16(note.status).I16(note.type);
        out.Zeros(4).FixedText(note.text, 80);
    }
    return out.Release();
}

TEST_F(PicTest, ReadsTheSampleAsOtherReadersDo)
{
    SKIP_WITHOUT_SAMPLES();
    EXPECT_TRUE(MatchesSample(Read(Sample("biorad/image.pic")), "biorad/image.pic"));
}

TEST_F(PicTest, ReadsStacksOfBothDepths)
{
    for (const hxPixelTypeCode type : {hxptGray8, hxptGray16}) {
        const api::Image image = NoiseImage(type, 13, 7, 4);
        const auto file = MakeFile("stack.pic", PicOf(image, {{20, "AXIS_2 1 0 0.5 um"}}));
        EXPECT_TRUE(SameImage(Read(file), image));
        ExpectPartialReadsAgree(file);
    }
}

TEST_F(PicTest, NotesGiveTheCommentAndThePixelSize)
{
    const api::Image pixels = NoiseImage(hxptGray16, 3, 2, 2);
    // The second AXIS_2 note has another number after the name, the next is in lower case, and the
    // second AXIS_3 note lacks a unit, so none replaces the sizes before it. Of the comments, the
    // last one that is complete and has status 1 wins.
    Bytes bytes = PicOf(pixels, {{1, "first"},
                                 {20, "AXIS_2 001 0.000000e+00 2.500000e-01 mm"},
                                 {20, "AXIS_3 001 7 0.5 mm"},
                                 {20, "AXIS_2 002 0 9 m"},
                                 {20, "axis_2 001 0 9 m"},
                                 {20, "AXIS_3 001 0 9"},
                                 {1, "5 \xB5m"},
                                 {1, "not chosen", 0},
                                 {1, "cut off"}});
    // Takes one byte from the text of the last note, which must then be ignored without losing the
    // others.
    bytes.pop_back();
    const api::Image image = Read(MakeFile("notes.pic", bytes));
    EXPECT_EQ(image.Description(), u"5 µm");
    EXPECT_EQ(PixelSizeOf(image), "0.25 x 0.5 mm");

    // Clears the flag for notes. They are still in the file but must not be looked for.
    Store<std::int32_t>(&bytes[10], 0);
    EXPECT_EQ(PixelSizeOf(Read(MakeFile("unannounced.pic", bytes))), "");
}

TEST_F(PicTest, RefusesWhatItCannotRead)
{
    const Bytes intact = PicOf(NoiseImage(hxptGray8, 3, 2, 2));
    const auto changed = [&](std::size_t offset, std::int16_t value) {
        Bytes bytes = intact;
        Store(&bytes[offset], value);
        return MakeFile("changed.pic", bytes);
    };
    EXPECT_REPORTED(kInvalidSource, Open(changed(54, 12346)));
    EXPECT_REPORTED(kInvalidSource, Open(changed(0, -3)));
    EXPECT_REPORTED(kInvalidSource, Open(changed(4, 0)));
    EXPECT_REPORTED(kInvalidSource, Read(changed(4, 3)));
    // Its properties are the header's, however many pixels that claims.
    const api::Image described = Open(changed(4, 32767), hxSTREAM_READ_PROPERTIES).Read();
    EXPECT_EQ(std::tuple(described.Width(), described.Height(), described.FrameCount()),
              std::tuple(3, 2, 32767));
    // Storing 2 changes nothing, as the file has two planes: only the mode is the reason for the
    // refusal.
    EXPECT_REPORTED(kInvalidSource, Open(changed(4, 2), hxSTREAM_READ_WRITE));
    EXPECT_REPORTED(stream::kInvalidDestination, Open(changed(4, 2), hxSTREAM_WRITE));
}

TEST_F(PicTest, SurvivesDamagedFiles)
{
    const std::vector<Note> notes = {{20, "AXIS_2 1 0 0.5 um"}, {20, "AXIS_3 1 0 2 um"}, {1, "a"}};
    ReadDamagedCopies({MakeFile("a.pic", PicOf(NoiseImage(hxptGray8, 5, 3, 2), notes)),
                       MakeFile("a.pic", PicOf(NoiseImage(hxptGray16, 3, 2), notes))});
}

} // namespace
} // namespace hx::test
