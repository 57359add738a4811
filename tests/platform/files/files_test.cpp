/*
 * Exercises file access, replacement, copying, listing, temporaries and profiles on a real file
 * system. The fixture gives each test a scratch folder, where Put creates files and Content reads
 * them back as text. Failures are compared by HRESULT, so the tests also fix how system errors are
 * translated.
 */
#include "platform/files/file.h"
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/files/profile.h"
#include "platform/files/replacement.h"
#include "platform/files/temporary.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>

namespace hx {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;
using Paths = std::vector<fs::path>;

constexpr HRESULT kEndOfFile = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);

class Files : public testing::Test {
protected:
    fs::path Put(const fs::path& name, std::string_view content = {})
    {
        // The name may contain folders, as in "Run/DATA.TXT", and these must exist before the file
        // is written.
        CreateFolders((folder_ / name).parent_path());
        WriteWholeFile(folder_ / name, AsBytes(content));
        return folder_ / name;
    }

    static std::string Content(const fs::path& path)
    {
        return std::string(AsText(ReadWholeFile(path)));
    }

    test::ScratchFolder folder_;
};

TEST_F(Files, OffsetsReachPastFourGigabytes)
{
    // Lies beyond 2^32 = 4,294,967,296. An offset cut to 32 bits would land at 705,032,704, and
    // the size would be wrong.
    constexpr std::uint64_t kFar = 5'000'000'000;
    File file(folder_ / "sparse", File::Mode::Create);
    file.Seek(kFar);
    file.Write(AsBytes("abc"sv));
    EXPECT_EQ(file.Size(), kFar + 3);
    // The read starts one byte before the written text, in the hole, which reads as zero.
    EXPECT_EQ(file.ReadAt(kFar - 1, 3), (Bytes{0, 'a', 'b'}));
}

TEST_F(Files, ReadingPastTheEndFailsBeforeAllocating)
{
    File file(Put("short", "abc"));
    std::uint8_t buffer[8];
    // From offset 1 of three bytes only two are left. ReadSomeAt returns what there is, and 0
    // beyond the end, even at an offset where adding the length would wrap around.
    EXPECT_EQ(file.ReadSomeAt(1, buffer), 2u);
    EXPECT_EQ(file.ReadSomeAt(UINT64_MAX, buffer), 0u);
    EXPECT_ERROR(kEndOfFile, file.Read(buffer));
    // 2 + UINT64_MAX wraps to 1, so a check on that sum would pass. The size must be refused
    // before a buffer of that length is requested.
    EXPECT_ERROR(kEndOfFile, file.ReadAt(2, UINT64_MAX));
    // From here on a short read reports this code in place of the end-of-file one.
    file.SetErrorCode(STG_E_READFAULT);
    EXPECT_ERROR(STG_E_READFAULT, file.Read(4));
}

TEST_F(Files, FailuresHaveTheirCodes)
{
    // Opening a pipe to read normally waits for a writer. None ever comes here, so an open that
    // waits would hang the test.
    ASSERT_EQ(mkfifo((folder_ / "pipe").c_str(), S_IRWXU), 0);
    EXPECT_FALSE(File::TryOpen(folder_ / "pipe"));
    EXPECT_ERROR(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), File(folder_ / "missing"));
    EXPECT_ERROR(E_ACCESSDENIED, File(folder_.Path()));
    EXPECT_ERROR(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), File(Put("a"), File::Mode::CreateNew));
    // Linux lets /dev/full be opened but fails writes to it for lack of space.
    EXPECT_ERROR(HRESULT_FROM_WIN32(ERROR_DISK_FULL),
                 File("/dev/full", File::Mode::Create).Write(AsBytes("x"sv)));
    EXPECT_ERROR(E_ACCESSDENIED, ReplacementFile(folder_ / "pipe"));
}

TEST_F(Files, AReplacementCountsOnlyOnceCommitted)
{
    const fs::path target = Put("target", "old");
    fs::permissions(target, fs::perms(0660));
    // The temporary ReplacementFile ends with this statement, uncommitted. The target must keep
    // its text, and the draft must be gone from the folder.
    ReplacementFile(target).Draft().Write(AsBytes("abandoned"sv));
    EXPECT_EQ(Content(target), "old");
    EXPECT_EQ(ListEntries(folder_.Path()), Paths{target});

    fs::create_symlink(target, folder_ / "link");
    // Writing through the link must replace the file it points to and keep that file's 0660
    // permissions.
    WriteWholeFile(folder_ / "link", AsBytes("new"sv));
    EXPECT_EQ(Content(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0660));
}

TEST_F(Files, ACopyKeepsTheTimeAndNeverHarmsItsSource)
{
    const fs::path source = Put("source", "pixels");
    const timespec unixEpoch[2] = {};
    ASSERT_EQ(utimensat(AT_FDCWD, source.c_str(), unixEpoch, 0), 0);
    fs::create_hard_link(source, folder_ / "alias");
    // Both names lead to the same file, so opening the alias for writing would empty the source
    // before it was read.
    EXPECT_ERROR(HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), CopyFile(source, folder_ / "alias"));

    CopyFile(source, folder_ / "copy");
    EXPECT_EQ(Content(folder_ / "copy"), "pixels");
    // FILETIME counts units of 100 ns from 1601, low half first. The Unix epoch is
    // 0x019DB1DED53E8000 on that scale.
    EXPECT_EQ(LastWriteTime(folder_ / "copy"), (FILETIME{0xD53E8000, 0x019DB1DE}));
}

TEST_F(Files, OneLookGivesTheSizeAndTimeOfRegularFilesOnly)
{
    const fs::path file = Put("file", "pixels");
    const timespec unixEpoch[2] = {};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), unixEpoch, 0), 0);
    const std::optional<FileStatus> status = StatusOfFile(file);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->size, 6u);
    EXPECT_EQ(status->lastWrite, (FILETIME{0xD53E8000, 0x019DB1DE}));
    EXPECT_EQ(status->lastWrite, LastWriteTime(file));
    EXPECT_FALSE(StatusOfFile(folder_.Path()));
    EXPECT_FALSE(StatusOfFile(folder_ / "missing"));

    EXPECT_EQ(File(file).SizeWhenOpened(), 6u);
    EXPECT_EQ(File::TryOpen(file, File::Mode::Update).SizeWhenOpened(), 6u);
    const std::optional<FileStatus> opened = File(file).StatusWhenOpened();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->lastWrite, status->lastWrite);
    // A file opened with Create has no earlier size to report, so the optional is empty rather
    // than 0.
    EXPECT_FALSE(File(folder_ / "new", File::Mode::Create).SizeWhenOpened());
}

TEST_F(Files, AnyNameSurvivesAsText)
{
    // The first name has a character outside the 16-bit range. The second has a lone byte 0xE9,
    // which is not valid UTF-8 yet must come back unchanged.
    for (const fs::path name : {"caf\xC3\xA9/\xF0\x9F\x92\x80.tif", "caf\xE9.tif"})
        EXPECT_EQ(ToPath(PathText(name)), name);
    EXPECT_EQ(PathText("caf\xC3\xA9"), u"caf\u00E9");
    // The explicit length of 10 takes in the embedded null. The path must end there, giving
    // "a.tif" and not a .png name.
    EXPECT_EQ(ToPath(std::u16string_view(u"a.tif\0.png", 10)).extension(), ".tif");
}

TEST_F(Files, ACompanionIsFoundExactlyAndThenInAnyCase)
{
    const fs::path upper = Put("Run/DATA.TXT");
    const fs::path lower = Put("Run/data.txt");
    // Both spellings exist, so the exact one must win. "Data.txt" on the next line matches neither
    // exactly and falls back to the search that ignores case.
    EXPECT_EQ(FindCompanion(lower), lower);
    EXPECT_EQ(FindCompanion(folder_ / StoredNameToPath(u"run\\Data.txt")), upper);
    EXPECT_EQ(FindCompanion(folder_ / "Run/other.txt"), std::nullopt);

    // A listing is kept once the folder has been quiet for a while, but not beyond its next change.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(FindCompanion(folder_ / "Run/other.txt"), std::nullopt);
    // The preceding miss may rest on a kept listing; adding this file must make that listing
    // stale.
    const fs::path added = Put("Run/OTHER.TXT");
    EXPECT_EQ(FindCompanion(folder_ / "Run/other.txt"), added);
}

TEST_F(Files, ListingsAreSortedAndDoNotFollowFolderLinks)
{
    // This is the expected order too: case is ignored, whereas byte order would put "B.TIF" first.
    const Paths images = {Put("a.tif"), Put("B.TIF"), Put("c.tif")};
    Put("plain");
    Put("sub.tif/d.tif");
    fs::create_directory_symlink(folder_.Path(), folder_ / "loop");
    EXPECT_EQ(ListFiles(folder_.Path(), u"?.t*f"), images);
    // Counts "plain" as well, since "*.*" also matches a name without a dot. The folder sub.tif is
    // left out.
    EXPECT_EQ(ListFiles(folder_.Path(), u"*.*").size(), 4u);
    EXPECT_EQ(ListSubfolders(folder_.Path()), Paths{folder_ / "sub.tif"});
    // The star must be able to stretch past the first ".tif" to reach the end.
    EXPECT_TRUE(MatchesPattern(u"a.tif.tif", u"*.tif"));
    EXPECT_FALSE(MatchesPattern(u"a.tiff", u"*.tif"));
}

TEST_F(Files, TemporariesArePrivateAndVanishWithTheirLastOwner)
{
    Paths paths;
    {
        std::vector<TemporaryFile> files;
        files.emplace_back("hxt", ".tif");
        // The vector may move the first file as it grows. The moved-from object must not delete
        // the file.
        files.emplace_back("hxt");
        const TemporaryFolder folder("hxt");
        // With a file inside, the folder can vanish only if its content is removed too.
        WriteWholeFile(folder.Path() / "inner", {});
        paths = {files[0].Path(), folder.Path()};
        EXPECT_EQ(paths[0].extension(), ".tif");
        EXPECT_EQ(fs::status(paths[0]).permissions(), fs::perms(0600));
    }
    EXPECT_FALSE(fs::exists(paths[0]) || fs::exists(paths[1]));
}

TEST_F(Files, ProfilesGiveTrimmedEntriesOfTheFirstSectionOfEachName)
{
    // "stray" precedes the first section and is dropped, as are the comment, the text after "]"
    // and the second Main with its b=2. Byte 0xB5, not valid UTF-8 here, is read as the micro
    // sign. The final [E] counts although it has no entries and no line end.
    const auto sections = ReadProfile(Put(
        "a.ini", "stray=1\n [ Main ] x\r\n; note\n Size = \"2 \xB5m\" \n\nflag\n[MAIN]\nb=2\n[E]"));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, u"Main");
    EXPECT_EQ(sections[0].entries, (std::vector<std::u16string>{u"Size=\"2 \u00B5m\"", u"flag"}));
    EXPECT_TRUE(ReadProfile(folder_ / "missing").empty());
}

TEST_F(Files, WritingProfileValuesKeepsTheOtherLines)
{
    const fs::path path = Put("a.ini", "[Main]\n; note\nWidth = 1\n\n[Other]\nWidth=2\n");
    // Section and key names match in any case. "Width = 1" keeps its spelling but loses its
    // spaces, "added" goes before the blank line that closes Main, and New is appended. Width in
    // Other stays 2, and line ends become CR LF.
    const ProfileValue values[] = {
        {u"main", u"width", u"3"}, {u"main", u"added", u"4"}, {u"New", u"k", u"v"}};
    WriteProfileValues(path, values);
    EXPECT_EQ(
        Content(path),
        "[Main]\r\n; note\r\nWidth=3\r\nadded=4\r\n\r\n[Other]\r\nWidth=2\r\n[New]\r\nk=v\r\n");
}

} // namespace
} // namespace hx
