// What holds for all formats alike when the input is broken or the output cannot be written.

#include "platform/files/paths.h"
#include "tests/support/disks.h"
#include "tests/support/mutations.h"
#include "tests/support/streams.h"

namespace hx::test {
namespace {

struct HostileTest : StreamTest {
    HostileTest() : StreamTest(u"HxStreamLib.HxStream") {}
};

TEST_F(HostileTest, EveryBrokenSampleEndsInAResultOrAnError)
{
    SKIP_WITHOUT_SAMPLES();
    // Loads the libraries once, for all the processes to come.
    ReadInEveryWay(Write("a.png", NewImage(hxptGray8, 1, 1)));
    for (const auto& entry : std::filesystem::directory_iterator(Sample("broken"))) {
        SCOPED_TRACE(entry.path());
        ExpectSurvives([&] { ReadInEveryWay(entry.path()); });
    }
}

TEST_F(HostileTest, SurvivesDamagedFilesWhoseNameTellsNothing)
{
    std::vector<Specimen> files;
    for (const char* name : {"a.tif", "a.png", "a.jpg", "a.bmp", "a.avi"}) {
        rename(Write(name, NoiseImage(hxptGray8, 4, 3)), folder / "a.unknown");
        files.push_back(folder / "a.unknown");
    }
    ReadDamagedCopies(files);
}

TEST_F(HostileTest, ASaveThatCannotBeWrittenFailsAndKeepsTheEarlierFile)
{
    const std::tuple<const char*, int, hxscCompression> kCases[] = {
        {"a.tif", 1, hxscNone},    {"a.tif", 3, hxscLZW},     {"a.tif", 1, hxscJPEG},
        {"a.seq", 3, hxscDefault}, {"a.png", 1, hxscDefault}, {"a.jpg", 1, hxscDefault},
        {"a.jp2", 1, hxscDefault}, {"a.bmp", 1, hxscNone},    {"a.bmp", 1, hxscRLE},
        {"a.fits", 3, hxscNone},   {"a.avi", 3, hxscNone},    {"a.lmw", 3, hxscDefault},
    };
    // The small image fits into every buffer, so that only the last flush can fail.
    for (const int side : {8, 300}) {
        for (const auto& [name, frames, compression] : kCases) {
            const api::Image image = NoiseImage(hxptGray8, side, side, frames);
            ExpectFailedSavesKeepTheFile(folder / name, [&] {
                Write(name, image, [&](auto& stream) { stream.SetCompression(compression); });
            });
        }
    }
}

} // namespace
} // namespace hx::test
