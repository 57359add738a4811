/*
 * Checks the stream object that stands in front of the format objects: which answers it gives
 * before, during and after a file is open, and which interfaces and child objects it hands out.
 * Opening a file brings in a format object whose interfaces then become reachable through the
 * stream, and another Open or a Close takes them away again. Several tests keep references across
 * that change to see who still answers. The settings tests use the members by name, so one table
 * can drive both the writing and the reading of values.
 */
#include "interfaces/HxStreamLib/contained_unknown.h"
#include "interfaces/HxStreamLib/png.h"
#include "interfaces/HxStreamLib/stream_attributes.h"
#include "interfaces/HxStreamLib/stream_info.h"
#include "interfaces/host/images.h"
#include "platform/automation/enum_variant.h"
#include "platform/files/file.h"
#include "platform/text/encoding.h"
#include "tests/HxStreamLib/dispatch/dispatcher_fixture.h"

namespace hx::test {
namespace {

using namespace hx::stream;
using MembersTest = DispatcherTest;

TEST_F(MembersTest, WhatIsSetBeforeOpenIsKeptAndWhatNeedsAFileFails)
{
    const std::pair<const char16_t*, Variant> settings[] = {
        {u"Height", 480},       {u"Width", 640},
        {u"Channels", 3},       {u"OriginX", 1},
        {u"OriginY", 2},        {u"RangeMin", -0.5},
        {u"RangeMax", 9.5},     {u"BestFitMode", true},
        {u"PreviewMode", true}, {u"LoadMethod", 1},
        {u"WarningLevel", 2},   {u"ShowProgressMeter", true},
        {u"Compression", 4},    {u"Resolution", 3},
        {u"ReadWriteMode", 2},  {u"StartFrame", 2},
        {u"EndFrame", 5},       {u"Source", u"in"},
        {u"Destination", 7},    {u"FullPathName", u"/x/y.png"},
    };
    EXPECT_TRUE(stream.IsMemoryFile());
    EXPECT_REPORTED(kNotOpen, stream.SubClass());
    // All values are put before the first is read back, so a setting that disturbs another one is
    // noticed.
    for (const auto& [name, value] : settings)
        stream.Put(name, value);
    for (const auto& [name, value] : settings)
        EXPECT_TRUE(SameValue(stream.Get(name), value)) << ToUtf8(name);
    // Frames 2 to 5 inclusive make 4, derived from the settings alone.
    EXPECT_EQ(stream.TotalFrames(), 4);
    EXPECT_EQ(stream.FileName(), u"y.png");
    // Setting a path is enough to change this answer from the one above, without any Open.
    EXPECT_FALSE(stream.IsMemoryFile());
    EXPECT_EQ(stream.Title(), u"");
    EXPECT_EQ(stream->get_Width(nullptr), E_INVALIDARG);
    EXPECT_ERROR(E_NOTIMPL, stream.FrameRange());

    // The second pass asks for SubClass, which now succeeds because the settings include a path
    // ending in png. The settings and the errors must be the same with and without that object;
    // only SupportsImageType changes.
    for (const bool hasFormatObject : {false, true}) {
        if (hasFormatObject)
            stream.SubClass();
        EXPECT_FALSE(stream.IsOpen());
        EXPECT_EQ(stream.Width(), 640);
        EXPECT_EQ(stream.SupportsImageType(hxptGray8), hasFormatObject);
        EXPECT_EQ(stream.GetCompressionName(hxscLZW), u"LZW");
        EXPECT_REPORTED(kNotOpen, stream.Read());
        EXPECT_REPORTED(kNotOpen, stream.Write(small));
        EXPECT_REPORTED(kNotOpen, stream.TagValue(1));
        EXPECT_REPORTED(kNotOpen, stream.HasDynamicRange());
    }
}

TEST_F(MembersTest, AClosedFileStillAnswersAsItDidWhileOpen)
{
    const char16_t* const names[] = {
        u"FullPathName", u"FileName", u"Format",         u"Width",          u"Height",
        u"Channels",     u"LineSize", u"ColorSpace",     u"StartFrame",     u"EndFrame",
        u"TotalFrames",  u"BitDepth", u"DataTypeString", u"SizeOfDataType", u"RangeMax",
        u"BestFitMode",  u"IsMovie",  u"ReadOnly",       u"StorageSize",    u"ShowProgressMeter",
        u"Compression",  u"Flags",    u"IsLossy",        u"CurrentFrame",   u"ReadWriteMode"};
    stream.Open(PathText(largeFile));
    stream.Read();
    std::vector<Variant> whileOpen;
    for (const char16_t* name : names)
        whileOpen.push_back(stream.Get(name));
    stream.Close();

    for (std::size_t i = 0; i < whileOpen.size(); ++i)
        EXPECT_TRUE(SameValue(stream.Get(names[i]), whileOpen[i])) << ToUtf8(names[i]);
    EXPECT_EQ(stream.Width(), 31);
    stream.SetFlags(hxsfReadOnly | hxsfWasSaved);
    // Of the two flags set, only hxsfReadOnly is taken over. hxsfWasSaved is dropped, and the
    // flags that describe the loaded file stay although they were not passed.
    EXPECT_EQ(stream.Flags(), hxsfReadOnly | hxsfIsFile | hxsfWasLoaded | hxsfCanSave);

    // Copying works on the closed stream, since it still knows its file, and gives the same bytes.
    stream.Duplicate(PathOf("copy.png"));
    EXPECT_EQ(ReadWholeFile(folder / "copy.png"), ReadWholeFile(largeFile));
    EXPECT_ERROR(E_INVALIDARG, stream.Duplicate(PathOf("absent/copy.png")));
    stream.Reset();
    EXPECT_EQ(stream.Width(), 0);
}

TEST_F(MembersTest, TheFileOfAnImageSavesItAndRemembersWhere)
{
    const auto file = MemberOf<api::Stream>(small.Raw(), u"File");
    file.Open(PathOf("saved.png"), hxSTREAM_WRITE);
    // Without an argument the stream writes the image it belongs to.
    file.Write();
    file.Close();
    EXPECT_TRUE(SameImage(Read(folder / "saved.png"), small));

    remove(folder / "saved.png");
    // A missing name stands for the one used last. The file was removed first, so its return
    // proves that this save wrote it.
    file.Open(Variant::Missing(), hxSTREAM_WRITE);
    file.Write();
    file.Close();
    EXPECT_TRUE(SameImage(Read(folder / "saved.png"), small));

    stream.Open(PathOf("orphan.png"), hxSTREAM_WRITE);
    // A stream that belongs to no image has nothing to write by default.
    EXPECT_ERROR(E_POINTER, stream.Write());
    EXPECT_TRUE(MemberOf<api::Stream>(engine.Images().Raw(), u"File"));
}

TEST_F(MembersTest, InterfacesOfTheFormatOutliveItsFile)
{
    EXPECT_FALSE(stream.TryAs<IHxStreamInfo>());
    stream.Open(PathText(smallFile));
    const auto png = stream.As<api::PngStream>();
    // The interface of the format has the identity of the stream itself, so a caller cannot tell
    // that two objects are at work.
    EXPECT_TRUE(png == stream && stream.TryAs<IHxStreamInfo>());
    stream.Open(PathText(largeFile));
    // Detach gives up the variant's reference and Attach takes it over, so the count stays
    // balanced without a further AddRef or Release.
    const auto subClass =
        api::Dispatch::Attach(stream.Attributes().Item(u"SubClass").Detach().pdispVal);
    stream.Close();

    EXPECT_FALSE(stream.TryAs<api::PngStream>());
    // The reference obtained for the first file still answers for small.png, although the stream
    // has since moved on to another file and closed.
    EXPECT_FALSE(png.IsOpen());
    EXPECT_EQ(png.FileName(), u"small.png");
    EXPECT_EQ(subClass.Get(u"FileName").As<std::u16string>(), u"large.png");
}

TEST_F(MembersTest, AContainedObjectStaysWithinReachUntilItIsReleased)
{
    const auto contained = stream.As<IHxContainedUnknown>();
    ComPtr<IHxStream> format;
    // There is no format object to hold before the first Open.
    EXPECT_EQ(contained->ContainedAddRef(), E_FAIL);
    stream.Open(PathText(smallFile));
    EXPECT_EQ(contained->ContainedAddRef(), 3);
    // The reference taken above keeps the first format object within reach, so the query below
    // still finds small.png and not the file opened here.
    stream.Open(PathText(largeFile));

    ASSERT_EQ(contained->ContainedQueryInterface(IID_IHxStream, format.PutVoid()), S_OK);
    // The result is 0 although format still holds the object, which goes on answering in the next
    // line.
    EXPECT_EQ(contained->ContainedRelease(), 0);
    EXPECT_EQ(api::Stream(format).FileName(), u"small.png");
    EXPECT_EQ(contained->ContainedRelease(), E_FAIL);
    EXPECT_EQ(contained->ContainedQueryInterface(IID_IHxStream, format.PutVoid()), E_FAIL);
}

TEST_F(MembersTest, AForeignStreamTakesThePlaceOfTheFormatObject)
{
    const auto foreign = api::Stream::Create(u"HxStreamLib.HxStreampng");
    foreign.Open(PathText(largeFile));
    stream.Open(PathText(smallFile));
    stream.SetSubClass(stream.SubClass());
    EXPECT_TRUE(SameImage(stream.Read(), small)) << "its own object changes nothing";

    stream.SetSubClass(foreign);
    // Reads now go to the foreign stream and its own open file, so the large image arrives
    // although this stream opened the small one.
    EXPECT_TRUE(SameImage(stream.Read(), large));
    EXPECT_TRUE(stream.As<api::StreamInfo>() == foreign);
    stream.Close();
    // Closing reaches through to the foreign stream, and the file name is then that of its file.
    EXPECT_FALSE(foreign.IsOpen());
    EXPECT_EQ(stream.FileName(), u"large.png");

    const auto outer = api::Stream::Create(u"HxStreamLib.HxStream");
    outer.SetSubClass(stream);
    EXPECT_ERROR(E_INVALIDARG, stream.SetSubClass(outer)); // Calls would go round for ever.
}

TEST_F(MembersTest, ACloneHasTheSettingsButIsNotCutByTheOriginalsFile)
{
    ReadWithStream(PathText(smallFile));
    // An origin set by the caller is a setting that the clone inherits, unlike the size that came
    // from the file just read.
    stream.SetOriginX(3);
    for (const bool hasFormatObject : {false, true}) {
        if (hasFormatObject)
            stream.SetFormat(u"png");
        api::Stream clone;
        stream.Clone(clone);
        // The clone reports the height of the original's file, 5, yet that must not limit what it
        // reads later.
        EXPECT_EQ(clone.Height(), 5);
        EXPECT_EQ(bool(clone.TryAs<api::PngStream>()), hasFormatObject);

        clone.Open(PathText(largeFile));
        const api::Image image = clone.Read();
        EXPECT_EQ(image.Height(), 18);
        // The height is the full 18 of the large file, while the inherited origin shifts columns
        // by 3: column 0 of the clone's image is column 3 of the source.
        EXPECT_EQ(PixelAt(image, 0, 17), PixelAt(large, 3, 17));
    }
}

TEST_F(MembersTest, AttributesReachThePropertiesOfTheFormatByNameAndById)
{
    const api::StreamAttributes attributes = stream.Attributes();
    // Without a file the attributes still pass a value on to the stream, but they count no items
    // and know no names.
    attributes.SetItem(u"Width", 3);
    EXPECT_EQ(stream.Width(), 3);
    EXPECT_EQ(attributes.Count(), 0);
    EXPECT_REPORTED(kNotOpen, attributes.ItemName(IHxStream::kIdWidth));

    stream.Open(PathText(smallFile));
    // The object obtained before Open stays the one in use, and the format's interface returns the
    // same one.
    EXPECT_TRUE(stream.As<api::PngStream>().Attributes() == attributes);
    attributes.SetItem(u"compressionlevel", 7);
    attributes.SetItem(double(IHxStreampng::kIdCompressionLevel), 2);
    attributes.SetItem(u"BitDepth", 1);
    // Names match in any case, so the first assignment counts. The one by a floating-point id
    // leaves the value at 7, and the one to BitDepth leaves that at 8.
    EXPECT_EQ(attributes.Item(IHxStreampng::kIdCompressionLevel).As<int>(), 7);
    EXPECT_EQ(attributes.Item(std::int16_t(IHxStream::kIdBitDepth)).As<int>(), 8);
    EXPECT_ERROR(DISP_E_UNKNOWNNAME, attributes.Item(u"Colour"));
    EXPECT_EQ(attributes.ItemName(11012), u"Width");
    // An id without a property gives an empty name and no error.
    EXPECT_EQ(attributes.ItemName(1), u"");

    std::vector<std::u16string> names;
    for (const Variant& name : Enumerate(attributes.Raw()))
        names.push_back(name.As<std::u16string>());
    EXPECT_THAT(names, testing::IsSupersetOf({u"Width", u"Source", u"CompressionLevel"}));
    EXPECT_EQ(attributes.Count(), names.size() + 2) << "Attributes and SubClass are not listed";

    stream.Close();
    // After Close the stream hands out another attributes object than the one kept here.
    EXPECT_FALSE(stream.Attributes() == attributes);
    EXPECT_ERROR(CLASS_E_CLASSNOTAVAILABLE,
                 api::Unknown::Create(u"HxStreamLib.HxStreamAttributes"));
}

} // namespace
} // namespace hx::test
