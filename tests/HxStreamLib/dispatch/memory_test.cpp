/*
 * Checks streams whose source or destination is a COM storage or byte stream instead of a path.
 * Opening one for reading places its data in temporary files, which the format then reads and
 * which go when the stream is closed, opened on something else or released for the last time. The
 * name set on the stream or found in the storage decides the element's name and helps to choose
 * the format. The persistence interfaces of an image's file are tested on the same kinds of
 * objects, and written bytes are compared with those of a plain png file.
 */
#include "interfaces/HxStreamLib/stream_attributes.h"
#include "interfaces/HxStreamLib/stream_info.h"
#include "platform/base/library_folder.h"
#include "platform/com/shared_library.h"
#include "platform/files/file.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "tests/HxStreamLib/dispatch/dispatcher_fixture.h"

namespace hx::test {
namespace {

using namespace hx::stream;
namespace fs = std::filesystem;

class MemoryTest : public DispatcherTest {
protected:
    /// Where the open stream's file really is.
    static fs::path CopyOf(const api::Stream& open)
    {
        // For a memory source, Source names the temporary copy, while FullPathName keeps the name
        // of the element.
        return ToPath(open.Source().As<std::u16string>());
    }

    const Storage storage = Storage::InMemory();
    // The base class is constructed first, so the file already exists here.
    const Bytes png = ReadWholeFile(smallFile);
};

TEST_F(MemoryTest, AStorageIsReadThroughCopiesThatGoAtClose)
{
    const std::u16string longest = u"a name of thirty-one chars..png";
    // Element names end at 31 characters. The second name has 23 and the suffix 11, together 34,
    // so the suffix loses its last 3 letters. The third name fills all 31 by itself; there the
    // first 20 are kept and the suffix stays whole.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"cell.png", u"cell.png Data Files"},
        {u"no extension and longer", u"no extension and longer Data Fi"},
        {longest, u"a name of thirty-one Data Files"},
    };
    for (const auto& [name, dataFiles] : cases) {
        const Storage source = Storage::InMemory();
        // Written ahead of the image, this element must not be mistaken for it.
        source.WriteStream(u"\5Info", Bytes(3));
        source.WriteStream(name, png);
        source.CreateStorage(dataFiles).WriteStream(u"side*car.txt", Bytes(9));

        stream.Open(source.Get());
        const fs::path copy = CopyOf(stream);
        // Side files are placed next to the copy, with an underscore for the character that a file
        // name cannot hold everywhere.
        EXPECT_EQ(file_size(copy.parent_path() / "side_car.txt"), 9);
        EXPECT_EQ(stream.FullPathName(), name);
        EXPECT_EQ(stream.StorageSize(), png.size());
        const api::Image image = stream.Read();
        EXPECT_TRUE(SameImage(image, small));
        EXPECT_EQ(image.Name(), name);
        stream.Close();
        EXPECT_FALSE(exists(copy.parent_path()));
    }
}

TEST_F(MemoryTest, ABareStreamNeedsAName)
{
    const ByteStream bytes = ByteStream::InMemory();
    // Only the last part of the name matters here: the folder does not have to exist, because the
    // data go to the byte stream.
    stream.SetFullPathName(u"/nowhere/x.png");
    WriteWithStream(bytes.Get(), small);
    EXPECT_EQ(bytes.ReadAll(), png);

    // Reading begins at the current position, which the calls above have moved to the end.
    bytes.Seek(0);
    EXPECT_TRUE(SameImage(ReadWithStream(bytes.Get()), small));
    bytes.Seek(0);
    EXPECT_REPORTED(kInvalidSource, NewStream().Open(bytes.Get()));
    // None of these leaves a file name after its last separator, whichever kind of slash that is.
    for (const char16_t* name : {u"/tmp/..", u"x\\.", u"x/"}) {
        stream.SetFullPathName(name);
        EXPECT_REPORTED(kInvalidSource, stream.Open(bytes.Get()));
    }

    stream.SetFullPathName(u"..\\../x.png");
    stream.Open(bytes.Get());
    // The steps upwards in the name are ignored: the copy lies in a folder of its own directly
    // below the temporary directory.
    EXPECT_EQ(CopyOf(stream).parent_path().parent_path(), fs::temp_directory_path());
}

TEST_F(MemoryTest, AStorageGetsTheBytesOfAPlainWriteUnderAUsableName)
{
    // An empty name gets a default, a character that storages forbid becomes an underscore, and
    // 12:30.png is replaced as a whole. The bytes are png even under untitled.tif, because the
    // chosen format outranks the name.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u"", u"untitled.tif"}, {u"/x/a!b.png", u"a_b.png"}, {u"12:30.png", u"image.png"}};
    stream.SetFormat(u"png");
    for (const auto& [fileName, element] : cases) {
        stream.SetFullPathName(fileName);
        WriteWithStream(storage.Get(), small);
        EXPECT_EQ(storage.ReadStream(element), png);
    }
}

TEST_F(MemoryTest, AnotherOpenForgetsTheMemorySource)
{
    storage.WriteStream(u"cell.png", png);
    stream.Open(storage.Get());
    const fs::path copy = CopyOf(stream);
    stream.Open();
    EXPECT_TRUE(SameImage(stream.Read(), small)) << "the same source is still there";

    WriteWithStream(PathOf("plain.png"), large);
    EXPECT_FALSE(exists(copy));
    EXPECT_TRUE(SameImage(Read(folder / "plain.png"), large));
    // The later write went to the plain file and has not touched the storage that was open before.
    EXPECT_EQ(storage.ReadStream(u"cell.png"), png);
}

TEST_F(MemoryTest, AnImageIsSavedToACompoundFileAndLoadedFromIt)
{
    const auto file = MemberOf<api::Stream>(small.Raw(), u"File");
    // The name becomes that of the element in the storage.
    file.SetFullPathName(u"cell.png");
    const Bytes compound = SaveToBytes(*file.As<IPersistStorage>());
    EXPECT_EQ(Storage::FromBytes(compound).ReadStream(u"cell.png"), png);
    const ByteStream bytes = ByteStream::InMemory();
    ASSERT_EQ(file.As<IPersistStream>()->Save(bytes.Get(), true), S_OK);

    const api::Image fromStorage = NewImage(hxptGray8, 7, 5);
    LoadFromBytes(*MemberOf<api::Stream>(fromStorage.Raw(), u"File").As<IPersistStorage>(),
                  compound);
    EXPECT_TRUE(SameImage(fromStorage, small));

    const api::Image fromStream = NewImage(hxptGray8, 7, 5);
    const auto loader = MemberOf<api::Stream>(fromStream.Raw(), u"File");
    // A byte stream carries no name, so the loader must be given one before Load.
    loader.SetFullPathName(u"cell.png");
    bytes.Seek(0);
    EXPECT_EQ(loader.As<IPersistStream>()->Load(bytes.Get()), S_OK);
    EXPECT_TRUE(SameImage(fromStream, small));
    // Load closes what it opened, once the pixels have reached the image that owns the loader.
    EXPECT_FALSE(loader.IsOpen());
}

TEST_F(MemoryTest, WhatFailsIsNotReportedAsSaved)
{
    const auto persist = stream.As<IPersistStorage>();
    EXPECT_EQ(persist->Load(storage.Get()), S_OK) << "there is nothing to load";
    stream.SetFullPathName(u"cell.png");
    EXPECT_EQ(persist->Save(storage.Get(), false), E_POINTER) << "there is no image";
    // With a name set, the same call that succeeded above has something to look for and must
    // report that it cannot be read.
    EXPECT_EQ(persist->Load(storage.Get()), HXU::ReportedCode(kInvalidSource));
    EXPECT_FALSE(stream.IsOpen());

    const ByteStream readOnly = storage.OpenStream(u"cell.png");
    stream.Open(readOnly.Get(), hxSTREAM_WRITE);
    EXPECT_REPORTED(kInvalidSource, stream.Write(small));
    stream.Close();

    stream.SetFullPathName(PathText(smallFile));
    EXPECT_ERROR(STG_E_ACCESSDENIED, stream.Duplicate(readOnly.Get()));
    stream.Duplicate(storage.Get());
    remove(smallFile);
    // The source file is gone, so the copy fails, and the element from the previous call keeps its
    // bytes.
    EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(storage.Get()));
    EXPECT_EQ(storage.ReadStream(u"small.png"), png);
}

TEST_F(MemoryTest, TheLastReleaseFreesAStreamThatWasLeftOpen)
{
    storage.WriteStream(u"cell.png", png);
    api::Stream other = NewStream();
    other.Open(storage.Get());
    const fs::path copy = CopyOf(other);
    api::StreamAttributes attributes = other.Attributes();
    api::StreamInfo info = other.As<api::StreamInfo>();

    other = nullptr;
    info = nullptr;
    // The attributes alone keep the stream alive and open, along with its temporary copy, until
    // they are released too.
    EXPECT_EQ(attributes.Item(u"Width").As<int>(), 7);
    EXPECT_TRUE(exists(copy));
    attributes = nullptr;
    EXPECT_FALSE(exists(copy));
}

using StreamLibrary = HostTest;

TEST_F(StreamLibrary, CanBeUnloadedOnceItsStreamsHaveGone)
{
    const SharedLibrary server(LibraryFolder() / "HxStreamLib.so");
    const auto canUnload = server.Function<HRESULT()>("DllCanUnloadNow");
    {
        const ScratchFolder folder;
        // Declared after the folder, so that the stream is released, and its open file with it,
        // before the folder is cleaned up.
        const auto stream = api::Stream::Create(CLSID_HxStream);
        stream.Open(PathText(folder / "left open.png"), hxSTREAM_WRITE);
        stream.Attributes().Item(u"SubClass");
        EXPECT_EQ(canUnload(), S_FALSE);
    }
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace
} // namespace hx::test
