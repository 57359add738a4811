// The plug-in as code written for streams sees it: a stream that only keeps TIFF tag values, which
// the host stores while a set file is saved and reads back once it is opened.

#include "common/values/arrays.h"
#include "interfaces/HxImageSetFileHxsLib/hxs.h"
#include "interfaces/HxStreamLib/stream.h"
#include "interfaces/host/image_set.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/bstr.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/imagesets/HxImageSetFileHxsLib/plugin/set_document.h"
#include "tests/support/host.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::HasSubstr;

constexpr std::u16string_view kPlugin = u"HxImageSetFileHxsLib.HxImageSetFileHxs";

struct StreamFaceTest : HostTest {
    StreamFaceTest()
    {
        WriteFrameFiles(folder.Path());
        File(folder / "cells.xml", File::Mode::Create).Write(BytesOf(SetDocumentText({})));
        plugin.SetParent(engine);
    }

    api::Stream Face() const { return plugin.As<api::Stream>(); }

    api::ImageSet OpenSet(const api::ImageSetFile& reader, const std::filesystem::path& path) const
    {
        api::ImageSets sets;
        reader.Open(PathText(path), sets);
        return sets.Item(Variant(LONG{0}));
    }

    /// Saves the set while a follower of the set stores values through the stream face of the
    /// plug-in that the event names.
    void SaveWithTags(const std::filesystem::path& path,
                      const std::function<void(IHxStream&)>& store) const
    {
        const api::ImageSet set = OpenSet(plugin, folder / "cells.xml");
        int events = 0;
        const auto sink = MakeSink([&](LONG code, const VARIANT& data) {
            if (code != hxiseSaving)
                return;
            ++events;
            ASSERT_EQ(data.vt, VT_DISPATCH);
            store(*Query<IHxStream>(data.pdispVal));
        });
        const api::ObjMgrItem item = engine.ItemOf(set);
        const LONGLONG cookie = item.Advise(sink.Get());
        plugin.Save(Variant(ComPtr<IUnknown>(set.Raw())), PathText(path), Variant(), 0x100000);
        item.Unadvise(cookie);
        EXPECT_EQ(events, 1);
    }

    const ScratchFolder folder;
    const api::ImageSetFile plugin = api::ImageSetFile::Create(kPlugin);
};

TEST_F(StreamFaceTest, AnswersAsAOneFrameReadOnlyTiffStreamThatIsAlwaysOpen)
{
    // The stream face answers its own members, but IDispatch stays the plug-in's.
    IHxStream* stream = Face().Raw();
    EXPECT_EQ(Query<IDispatch>(stream).Get(), Query<IDispatch>(plugin.Raw()).Get());
    EXPECT_EQ(Query<IUnknown>(stream).Get(), Query<IUnknown>(plugin.Raw()).Get());
    const api::Stream face = Face();
    EXPECT_EQ(face.Format(), u"TIF");
    EXPECT_EQ(face.TotalFrames(), 1);
    EXPECT_EQ(face.CurrentFrame(), 0);
    EXPECT_EQ(face.ReadWriteMode(), hxfmFileMode(3));
    EXPECT_EQ(face.FormatCharacteristics(), hxsfFormatCharacteristics(0x103));
    EXPECT_TRUE(face.IsOpen());
    EXPECT_TRUE(face.ReadOnly());
    EXPECT_FALSE(face.IsMovie());
    EXPECT_EQ(face.LoadStatus(), hxslsLoadStatus(0));
    // Through the stream's dispatch table, not the plug-in's.
    Variant total;
    DISPPARAMS none{};
    EXPECT_EQ(stream->Invoke(IHxStream::kIdTotalFrames, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                             &total, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(total.lVal, 1);

    LONG size = 0;
    EXPECT_EQ(stream->get_SizeOfDataType(&size), E_NOTIMPL);
    EXPECT_EQ(size, 1);
    BSTR type = nullptr;
    EXPECT_EQ(stream->get_DataTypeString(&type), E_NOTIMPL);
    EXPECT_EQ(View(type), u"Unsigned Char");
    SysFreeString(type);
    EXPECT_EQ(stream->get_Format(nullptr), E_POINTER);
    EXPECT_EQ(stream->get_LoadStatus(nullptr), E_INVALIDARG);
    EXPECT_EQ(stream->put_Destination(Variant()), S_OK);
    EXPECT_EQ(stream->put_Destination(Variant(u"elsewhere.tif")), E_NOTIMPL);
    EXPECT_EQ(stream->Open(Variant(u"any.tif"), hxSTREAM_READ), E_NOTIMPL);
    EXPECT_EQ(stream->Close(), S_OK);
    EXPECT_EQ(stream->RemoveTag(305), S_OK);
}

TEST_F(StreamFaceTest, StoresTagValuesWhileASetIsSavedAndReadsThemBackWhenItIsOpened)
{
    const api::Stream face = Face();
    face.AddTag(hxttdtSTRING, 305);
    face.AddTag(hxttdtSHORT, 306);
    face.AddTag(hxttdtBYTE, 307);
    face.AddTag(hxttdtDOUBLE, 307); // registered again: the new type holds
    face.AddTag(hxttdtSTRING, 308);
    // Outside a save nothing is stored.
    EXPECT_EQ(face.Raw()->put_TagValue(305, Variant(u"ab")), E_FAIL);

    const std::filesystem::path path = folder / "tagged.xml";
    SaveWithTags(path, [](IHxStream& stream) {
        EXPECT_EQ(stream.put_TagValue(305, Variant(u"ab")), S_OK);
        EXPECT_EQ(stream.put_TagValue(306, HXU::MakeArray<std::int16_t>({1, -2, 3})), S_OK);
        EXPECT_EQ(stream.put_TagValue(307, HXU::MakeArray({0.5, -3.25})), S_OK);
        EXPECT_EQ(stream.put_TagValue(308, Variant(u"")), S_OK);
        EXPECT_EQ(stream.put_TagValue(999, Variant(u"unregistered")), E_INVALIDARG);
    });
    // Base64 of the values' bytes as Python's base64 gives it, without "=". The length of an
    // array counts its elements, not its bytes.
    const Bytes bytes = ReadWholeFile(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_THAT(text, HasSubstr(R"(<TIFFtag305 vType="8" length="6">YQBiAA)"));
    EXPECT_THAT(text, HasSubstr(R"(<TIFFtag306 vType="2" length="4">AQD+/wMA)"));
    EXPECT_THAT(text, HasSubstr(R"(<TIFFtag307 vType="5" length="3">AAAAAAAA4D8AAAAAAAAKwA)"));
    EXPECT_THAT(text, Not(HasSubstr("TIFFtag999")));

    const auto reader = api::ImageSetFile::Create(kPlugin);
    reader.SetParent(engine);
    OpenSet(reader, path);
    const api::Stream read = reader.As<api::Stream>();
    EXPECT_EQ(read.TagValue(305).As<std::u16string>(), u"ab");
    EXPECT_EQ(HXU::ToVector<std::int16_t>(read.TagValue(306)),
              (std::vector<std::int16_t>{1, -2, 3}));
    EXPECT_EQ(read.TagValue(306).vt, VT_ARRAY | VT_I2);
    EXPECT_EQ(HXU::ToVector<double>(read.TagValue(307)), (std::vector<double>{0.5, -3.25}));
    // An empty text has length 0, which reads as no value; so does a tag that is not there.
    EXPECT_EQ(read.TagValue(308).vt, VT_EMPTY);
    EXPECT_EQ(read.TagValue(310).vt, VT_EMPTY);
}

} // namespace
} // namespace hx::test
