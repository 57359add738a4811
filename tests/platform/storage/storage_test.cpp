/*
 * Exercises compound files in memory and on disk, from single streams to whole trees of storages.
 * Most tests write predictable bytes, reopen or reread them, and compare them with an expectation
 * kept in plain memory. The tree walkers turn a storage into a sorted listing or a count of
 * streams, and reading each stream on the way also exposes damage. Further tests cover what
 * happens when a commit fails, a limit is passed or the file is broken.
 */
#include "platform/files/folders.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/storage/compound_storage.h"
#include "platform/text/encoding.h"
#include "platform/text/numbers.h"
#include "tests/support/disks.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx {
namespace {

using testing::ElementsAre;

// The period of 251 is prime, so it never falls in step with sectors of a power of two: byte 256
// is 5 and byte 512 is 10. A misplaced or repeated sector therefore shows.
Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i % 251);
    return bytes;
}

// Each byte is weighted by its position, so that order counts too: {1, 2} gives 5, but {2, 1}
// gives 4.
std::uint64_t WeightedSum(const Bytes& bytes)
{
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        sum += (i + 1) * bytes[i];
    return sum;
}

// Descends into each storage and counts only the streams. Errors are thrown through to the caller,
// which the damage test relies on.
int ReadEveryStream(const Storage& storage)
{
    int count = 0;
    for (const Storage::Element& element : storage.Elements()) {
        if (element.isStorage) {
            count += ReadEveryStream(storage.OpenStorage(element.name));
        } else {
            // The size in the directory must agree with the number of bytes that can really be
            // read.
            EXPECT_EQ(storage.ReadStream(element.name).size(), element.size);
            ++count;
        }
    }
    return count;
}

/// "path size" for each stream and "path/" for each storage, below `prefix`, in sorted order.
std::vector<std::string> List(const Storage& storage, const std::string& prefix = "")
{
    std::vector<std::string> lines;
    for (const Storage::Element& element : storage.Elements()) {
        const std::string path = prefix + ToUtf8(element.name);
        if (!element.isStorage) {
            lines.push_back(fmt::format("{} {}", path, element.size));
            continue;
        }
        // A storage has a line of its own, so an empty one is listed too.
        lines.push_back(path + '/');
        std::ranges::move(List(storage.OpenStorage(element.name), path + '/'),
                          std::back_inserter(lines));
    }
    // Sorted by bytes, so control characters come first and capitals come before small letters:
    // "Replaced" precedes "kept".
    std::ranges::sort(lines);
    return lines;
}

// STGM_TRANSACTED is absent, so the storage is in direct mode and its changes need no Commit; they
// are in the file once the storage is released.
Storage OpenForUpdate(const std::filesystem::path& path)
{
    ComPtr<IStorage> storage;
    Check(
        StgOpenStorage(PathText(path).c_str(), nullptr, STGM_READWRITE, nullptr, 0, storage.Put()));
    return storage;
}

TEST(Streams, BothKindsSeekCutAndGrowAlike)
{
    const Storage storage = Storage::InMemory();
    for (const ByteStream& stream : {ByteStream::InMemory(), storage.CreateStream(u"s")}) {
        Bytes expected = Pattern(700'000);
        stream.Write(expected);
        Check(stream.Get()->SetSize(300'000));
        // Seeking past the end is allowed. The single byte written there makes the stream 600,001
        // bytes long.
        stream.Seek(600'000);
        stream.Write(Bytes{7});
        // Cut first and grown afterwards, because the gap from 300,000 to 600,000 must read as
        // zeros and not as the old pattern.
        expected.resize(300'000);
        expected.resize(600'000);
        expected.push_back(7);
        EXPECT_TRUE(stream.ReadAll() == expected);

        // One byte more than the stream holds, so the target would be position -1.
        EXPECT_EQ(stream.Get()->Seek(-600'002, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
        // A length that no stream can supply must end as a read fault, not as an attempt to
        // allocate it.
        EXPECT_ERROR(STG_E_READFAULT, stream.Read(UINT64_MAX));
        // The seek to 1 TiB succeeds; it is the write there that passes the size limit.
        stream.Seek(1ULL << 40);
        EXPECT_ERROR(STG_E_DOCFILETOOLARGE, stream.Write(Bytes{7}));
    }
}

// The listings are those of `gsf list`, and the sums those of what `gsf cat` extracts.
TEST(CompoundFiles, FilesOfOtherProgramsAreRead)
{
    // Ends the test early where the sample files are not installed.
    SKIP_WITHOUT_SAMPLES();
    const Storage document = Storage::Open(test::Sample("ole/document.doc"));
    EXPECT_THAT(List(document),
                ElementsAre("\1CompObj 114", "\5DocumentSummaryInformation 4096",
                            "\5SummaryInformation 4096", "1Table 6438", "WordDocument 4096"));
    EXPECT_EQ(ReadEveryStream(document), 5);
    // The stream is listed as "\1CompObj", so this also shows that names are found in any case.
    EXPECT_EQ(WeightedSum(document.ReadStream(u"\1COMPOBJ")), 393974u);

    const Storage nested = Storage::Open(test::Sample("ole/nested-storages.fpx"));
    const std::string store = "Data Object Store 000001/";
    EXPECT_THAT(List(nested),
                ElementsAre("\1CompObj 182", "\5Data Object 000001 180", "\5Global Info 140",
                            "\5SummaryInformation 7336", store, store + "\1CompObj 32",
                            store + "\5Image Contents 360", store + "\5SummaryInformation 7336",
                            store + "ICC Profile 0001 28", store + "Resolution 0000/",
                            store + "Resolution 0000/Subimage 0000 Data 4152",
                            store + "Resolution 0000/Subimage 0000 Header 80",
                            store + "Resolution 0001/",
                            store + "Resolution 0001/Subimage 0000 Data 8276",
                            store + "Resolution 0001/Subimage 0000 Header 96"));
    // Of the 15 lines listed, three are storages, which are not counted.
    EXPECT_EQ(ReadEveryStream(nested), 12);
    const Storage level =
        nested.OpenStorage(u"Data Object Store 000001").OpenStorage(u"Resolution 0001");
    EXPECT_EQ(WeightedSum(level.ReadStream(u"Subimage 0000 Data")), 2039656273u);
}

TEST(CompoundFiles, StreamsOfEverySizeClassSurviveAsBytes)
{
    // Streams below 4096 bytes are kept in the mini stream, so 4095 and 4096 lie on either side of
    // that border. With 512-byte sectors, the 109 table entries in the header reach 109 × 128 ×
    // 512 = 7,143,424 bytes, so 9,000,000 also needs the list to continue outside the header.
    constexpr int kSizes[] = {0, 1, 4095, 4096, 9'000'000};
    constexpr CLSID kClass = Guid("01020304-0506-0708-090A-0B0C0D0E0F10");
    const Storage root = Storage::FromBytes(BuildCompoundFile([&](const Storage& storage) {
        const Storage inner = storage.CreateStorage(u"\u00B5 inner");
        Check(inner.Get()->SetClass(kClass));
        inner.CreateStorage(u"empty");
        for (const int size : kSizes)
            inner.WriteStream(FormatInteger(size), Pattern(size));
    }));

    // Found despite the other case, with a letter beyond ASCII in the name.
    const Storage inner = root.OpenStorage(u"\u00B5 INNER");
    for (const int size : kSizes)
        EXPECT_TRUE(inner.ReadStream(FormatInteger(size)) == Pattern(size)) << size;
    EXPECT_TRUE(inner.OpenStorage(u"empty").Elements().empty());
    // STATFLAG_NONAME leaves out the name, which the caller would otherwise have to free.
    STATSTG statistics{};
    Check(inner.Get()->Stat(&statistics, STATFLAG_NONAME));
    EXPECT_EQ(statistics.clsid, kClass);
}

TEST(CompoundFiles, AnUpdateReplacesDeletesAndPatchesAtRelease)
{
    const test::ScratchFolder folder;
    WriteWholeFile(folder / "a", BuildCompoundFile([](const Storage& storage) {
                       for (const char16_t* name : {u"kept", u"patched", u"replaced", u"deleted"})
                           storage.WriteStream(name, Pattern(5000));
                   }));
    // Declared outside the block, so that the stream is still held when its storage goes.
    ByteStream patched;
    {
        const Storage storage = OpenForUpdate(folder / "a");
        patched = storage.OpenStream(u"patched", STGM_READWRITE);
        // Overwrites the first byte only; the other 4999 have to stay.
        patched.Write(Bytes{9});
        // Replaces "replaced" despite the capital, and the new spelling is the one listed
        // afterwards.
        storage.WriteStream(u"Replaced", Pattern(3));
        EXPECT_TRUE(storage.Remove(u"DELETED"));
    }
    // The stream object is still valid, but without its storage it can only answer that it was
    // reverted.
    EXPECT_ERROR(STG_E_REVERTED, patched.Write(Bytes{9}));

    const Storage storage = Storage::Open(folder / "a");
    Bytes expected = Pattern(5000);
    EXPECT_EQ(storage.ReadStream(u"kept"), expected);
    expected[0] = 9;
    EXPECT_EQ(storage.ReadStream(u"patched"), expected);
    EXPECT_EQ(storage.ReadStream(u"replaced"), Pattern(3));
    EXPECT_FALSE(storage.TryOpenStream(u"deleted"));
    EXPECT_THAT(List(storage), ElementsAre("Replaced 3", "kept 5000", "patched 5000"));
}

TEST(CompoundFiles, TheOldFileStaysUntilACommitSucceeds)
{
    const test::ScratchFolder folder;
    // Three bytes that are no compound file, so that any touch of the old file would show.
    WriteWholeFile(folder / "a", Pattern(3));
    {
        const Storage storage = Storage::Create(folder / "a");
        storage.WriteStream(u"large", Pattern(10'000));

        // The room runs out at different stages of the writing. With 512-byte sectors the stream
        // takes 20 of them, or 10,240 bytes, and the header, table and directory bring the file to
        // 11,776, so even 11,000 is too little.
        for (const int room : {100, 5000, 11'000})
            EXPECT_EQ(test::OnFullDisk(room, [&] { storage.Commit(); }), STG_E_MEDIUMFULL);
    }
    EXPECT_EQ(ReadWholeFile(folder / "a"), Pattern(3));
    // A single entry means that the failed commits left no temporary file behind.
    EXPECT_EQ(ListEntries(folder.Path()).size(), 1u);
}

TEST(CompoundFiles, MisuseHasItsCodes)
{
    const Storage storage = Storage::InMemory();
    // 31 characters is the longest name allowed, so 32 is the first to be refused.
    storage.CreateStream(std::u16string(31, u'x'));
    EXPECT_ERROR(STG_E_INVALIDNAME, storage.CreateStream(std::u16string(32, u'x')));
    // The colon is one of the characters reserved in element names.
    EXPECT_ERROR(STG_E_INVALIDNAME, storage.CreateStream(u"c:x"));
    storage.CreateStorage(u"folder");
    // The name exists, but as a storage, which does not count when a stream is asked for.
    EXPECT_ERROR(STG_E_FILENOTFOUND, storage.OpenStream(u"folder"));
    // OpenStorage gives read access only, so nothing can be created inside.
    EXPECT_ERROR(STG_E_ACCESSDENIED, storage.OpenStorage(u"folder").CreateStream(u"x"));
    ComPtr<IStream> stream;
    // Streams and storages share one set of names, compared without case. STGM_CREATE is absent,
    // so the existing element is not replaced.
    EXPECT_EQ(storage.Get()->CreateStream(u"FOLDER", STGM_WRITE, 0, 0, stream.Put()),
              STG_E_FILEALREADYEXISTS);
    EXPECT_ERROR(STG_E_FILENOTFOUND, Storage::Open("/no/such/file"));
    // This is COM's code for content that exists but is not a compound file.
    EXPECT_ERROR(STG_E_FILEALREADYEXISTS, Storage::FromBytes(Pattern(600)));
}

TEST(CompoundFiles, AFileBeyondTheReachOfTheCodecIsRefused)
{
    const test::ScratchFolder folder;
    Storage::Create(folder / "a").Commit();
    EXPECT_TRUE(Storage::Open(folder / "a").Elements().empty());
    // Beyond 4 GiB, which is 4,294,967,296 bytes, although the compound file at its start is
    // unchanged.
    File(folder / "a", File::Mode::Update).Resize(5'000'000'000);
    EXPECT_ERROR(STG_E_READFAULT, Storage::Open(folder / "a"));

    const Storage large = Storage::Create(folder / "b");
    // Each stream alone stays below 4 GiB, but together they need 5,000,000,000 bytes. The sizes
    // are accepted, and only the commit finds the sum too large.
    for (const char16_t* name : {u"one", u"two"})
        Check(large.CreateStream(name).Get()->SetSize(2'500'000'000));
    try {
        large.Commit();
        ADD_FAILURE() << "committed";
    } catch (const Error& error) {
        // The caller learns which limit, not that the disk is full.
        EXPECT_EQ(error.Code(), STG_E_DOCFILETOOLARGE);
        EXPECT_EQ(error.Detail(),
                  "A compound file can hold at most 4 GiB, and 20,000 elements in one storage.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "b"));
}

TEST(CompoundFiles, DamageIsAnErrorAndNeverACrash)
{
    // The small stream lies in the mini stream and the large one in sectors of its own, so damage
    // meets both ways of reading.
    const Bytes file = BuildCompoundFile([](const Storage& storage) {
        storage.WriteStream(u"small", Pattern(100));
        storage.CreateStorage(u"inner").WriteStream(u"large", Pattern(4200));
    });
    // Starts at 8, the length of the signature, as less would not be recognised as a compound
    // file. In steps of 256 each cut falls 8 or 264 bytes into a 512-byte sector, never on its
    // border.
    for (std::size_t size = 8; size < file.size(); size += 256) {
        EXPECT_ERROR(STG_E_DOCFILECORRUPT,
                     ReadEveryStream(Storage::FromBytes(ByteSpan(file).first(size))));
    }

    // No result is demanded of the callback, because a changed byte of stream data still leaves a
    // readable file.
    test::ExpectSurvivesDamage(
        {file}, [](const Bytes& damaged) { ReadEveryStream(Storage::FromBytes(damaged)); });
}

} // namespace
} // namespace hx
