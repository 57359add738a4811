#include "common/module/module.h"
#include "platform/files/file.h"
#include "platform/files/paths.h"
#include "tests/support/streams.h"
#include "tests/support/texts.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::Not;

/// The dispatcher is the one in this program, which has data/HxStreamTest.vreg beside it.
class OverlayTest : public StreamTest {
protected:
    OverlayTest() : StreamTest(u"HxStreamLib.HxStreampng")
    {
        ComPtr<IHxStream> created;
        Check(HXU::ThisModule()
                  .FindClassObject(CLSID_HxStream)
                  ->CreateInstance(nullptr, IID_IHxStream, created.PutVoid()));
        stream = created;
    }

    api::Stream stream;
    Variant first;
    Variant second;
};

TEST_F(OverlayTest, AFormatIsAddedByRegistryDataAlone)
{
    const api::Image image = NoiseImage(hxptGray8, 5, 4);
    const Bytes png = ReadWholeFile(Write("a.png", image));
    for (const char* name : {"a.owl", "a.unknown", "a.loop"}) {
        stream.Open(PathText(MakeFile(name, png)));
        EXPECT_TRUE(SameImage(stream.Read(), image)) << name;
        EXPECT_EQ(stream.Format(), u"owl") << name;
    }
}

TEST_F(OverlayTest, TheListsShowBothRegistries)
{
    stream.GetAllFileFormats(hxSTREAM_READ, first, second);
    EXPECT_EQ(Texts(first).front(), u"*.owl;*.owlet");
    EXPECT_THAT(Texts(first), Contains(u"*.png"));
    EXPECT_THAT(Texts(second), Contains(u"PNG, renamed"));

    const auto formatsFor = [&](int frames) {
        stream.GetCompatibleFileFormats(hxSTREAM_WRITE, NewImage(hxptGray8, 2, 2, frames), {},
                                        first, second);
        return Texts(second);
    };
    EXPECT_THAT(formatsFor(1), Not(Contains(u"Owl Movie")));
    EXPECT_THAT(formatsFor(2), Contains(u"Owl Movie"));
}

TEST_F(OverlayTest, AClassThatHandsTheCompressionsBackGetsThoseOfTheDirectory)
{
    EXPECT_EQ(stream.GetCompressionTypes(u"OWL", hxSTREAM_WRITE, {}, first, second), 2);
    EXPECT_THAT(HXU::ToVector<LONG>(second), ElementsAre(hxscRLE, hxscNone));
}

TEST_F(OverlayTest, SaveOptionsAreWalkedAndTyped)
{
    LONG number = 0;
    LONG property = 0;
    std::u16string description;
    hxsovtValueType type{};
    hxsguiGuiRepresentation gui{};
    Variant initial;
    const auto ask = [&] {
        stream.GetAdditionalOptions(number, u"owl", hxSTREAM_WRITE, description, type, gui, first,
                                    second, initial, property);
        return std::tuple(number, description, type, gui, property);
    };

    EXPECT_EQ(ask(), std::tuple(1, u"Gain", hxsovtFloat, hxsguiEdit, 7));
    EXPECT_TRUE(SameValue(first, Variant(0.5F)) && SameValue(second, Variant(2.0F)));
    EXPECT_TRUE(SameValue(initial, Variant(1.25F)));
    ++number;
    EXPECT_EQ(ask(), std::tuple(0, u"Profile", hxsovtString, hxsguiFile, 8));
    EXPECT_TRUE(SameValue(initial, Variant(u"night.icc")));
    number = 3;
    EXPECT_EQ(std::get<0>(ask()), -1);
    EXPECT_TRUE(first.IsEmpty() && second.IsEmpty() && initial.IsEmpty());
}

} // namespace
} // namespace hx::test
