/*
 * Checks the reading and writing of compiled help files, with libchm as an independent reader.
 * ReadWithLibchm turns a file into a map from stream name to content, which is compared as a
 * whole, so a lost or extra stream shows up as well as a changed one. Files come from samples,
 * where present, or from the test writer. Truncated and damaged copies test the error paths.
 */
#include "platform/help/help_file.h"

#include "platform/files/replacement.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/help_files.h"
#include "tests/support/mutations.h"

#include <chm_lib.h>

namespace hx {
namespace {

using Streams = std::map<std::string, std::string>;

/// Every stream as libchm lists it and then finds it through the index.
Streams ReadWithLibchm(const std::filesystem::path& path)
{
    // If the file cannot be opened the pointer is null, chm_close is not called, and the result is
    // an empty map.
    const std::unique_ptr<chmFile, decltype(&chm_close)> file(chm_open(path.c_str()), chm_close);
    // Captures nothing, so that it converts to the C callback libchm takes; the map travels
    // through the void pointer instead. Stream names are stored without their leading slash.
    const auto read = [](chmFile* file, chmUnitInfo* listed, void* streams) {
        chmUnitInfo unit{};
        // Looks the path up afresh rather than using the listed entry, so a stream that is listed
        // but missing from the index fails here.
        EXPECT_EQ(chm_resolve_object(file, listed->path, &unit), CHM_RESOLVE_SUCCESS);
        // The unit starts zeroed, so a failed lookup gives an empty stream and not a random
        // length.
        Bytes bytes(unit.length);
        if (!bytes.empty())
            bytes.resize(chm_retrieve_object(file, &unit, bytes.data(), 0, bytes.size()));
        (*static_cast<Streams*>(streams))[listed->path + 1] = AsText(bytes);
        return CHM_ENUMERATOR_CONTINUE;
    };
    Streams streams;
    if (file)
        chm_enumerate(file.get(), CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_SPECIAL, read, &streams);
    return streams;
}

TEST(HelpFile, ChangesCompressedFilesAndKeepsTheirOtherStreams)
{
    SKIP_WITHOUT_SAMPLES();
    for (const char* sample : {"chm/small.chm", "chm/manual.chm"}) {
        SCOPED_TRACE(sample);
        const test::ScratchFolder folder;
        WriteWholeFile(folder / "copy.chm", ReadWholeFile(test::Sample(sample)));
        Streams expected = ReadWithLibchm(folder / "copy.chm");

        // The second round opens the file that the first one committed, which shows that the
        // output can itself be read and changed again.
        for (const char* round : {"first", "second"}) {
            HelpFile file(folder / "copy.chm");
            // The name is stored in capitals; the lookup must ignore case.
            EXPECT_EQ(AsText(file.Read("#strings").value()), expected.at("#STRINGS"));
            EXPECT_EQ(AsText(file.Read("#TOPICS").value()), expected.at("#TOPICS"));
            EXPECT_FALSE(file.Read(round));
            // The expected map is changed in the same expression as the file, so the two stay in
            // step for the comparison after Commit.
            file.Write("#STRINGS", AsBytes(expected["#STRINGS"] += round));
            file.Write(round, AsBytes(expected[round] = "new"));
            file.Commit();
            EXPECT_TRUE(ReadWithLibchm(folder / "copy.chm") == expected);
        }
    }
}

TEST(HelpFile, LargeDirectoriesGetAnIndexOfSeveralLevels)
{
    // 300 names of more than 400 characters come to over 120,000 bytes. The first letters
    // alternate between "a" and "B", whose order differs between comparing bytes and ignoring
    // case, so a wrongly sorted index would lose streams.
    Streams streams;
    for (int i = 0; i < 300; ++i)
        streams[std::string(400, i % 2 ? 'a' : 'B') + std::to_string(i)] = std::to_string(i);
    const test::ScratchFolder folder;
    test::WriteHelpFile(folder / "large.chm", streams);

    EXPECT_TRUE(ReadWithLibchm(folder / "large.chm") == streams);
}

TEST(HelpFile, RefusesEveryTruncation)
{
    const test::ScratchFolder folder;
    test::WriteHelpFile(folder / "a.chm", {{"topic.htm", "text"}});
    const Bytes bytes = ReadWholeFile(folder / "a.chm");

    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // Below four bytes the signature itself is incomplete, so the header is at fault. From
        // four on the signature is whole and the rest is reported as corrupt.
        EXPECT_ERROR(size < 4 ? STG_E_INVALIDHEADER : STG_E_DOCFILECORRUPT,
                     HelpContainer(ByteSpan(bytes).first(size)));
    }
}

TEST(HelpFile, SurvivesDamagedFiles)
{
    const test::ScratchFolder folder;
    test::WriteHelpFile(folder / "a.chm", {{"topic.htm", "text"}, {"#STRINGS", "names"}});
    test::ExpectSurvivesDamage({ReadWholeFile(folder / "a.chm")}, [&](const Bytes& bytes) {
        WriteWholeFile(folder / "a.chm", bytes);
        HelpFile file(folder / "a.chm");
        // Damage may hide the topic from the directory; an empty stream then takes its place, so
        // that writing and committing are tried all the same.
        file.Write("copy.htm", file.Read("topic.htm").value_or(Bytes()));
        file.Commit();
    });
}

} // namespace
} // namespace hx
