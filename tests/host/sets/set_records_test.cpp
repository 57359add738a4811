#include "common/values/arrays.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/display_range.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/set_channels.h"
#include "interfaces/host/set_positions.h"
#include "platform/automation/late_binding.h"
#include "platform/text/encoding.h"
#include "tests/support/host.h"
#include "tests/support/image_sets.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

using testing::ElementsAre;
using SetRecordTest = HostTest;

/// A member and a value of its type, which a put and a get through IDispatch must keep.
struct Kept {
    std::u16string_view member;
    Variant value;
};

void ExpectKeeps(IDispatch* object, std::initializer_list<Kept> members)
{
    for (const auto& [member, value] : members) {
        PutProperty(object, member, value);
        const Variant read = GetProperty(object, member);
        EXPECT_EQ(read.Type(), value.Type()) << ToUtf8(member);
        EXPECT_EQ(read.As<std::u16string>(), value.As<std::u16string>()) << ToUtf8(member);
    }
}

DOUBLERANGE RangeOf(const Variant& value)
{
    return HXU::ToRecord<DOUBLERANGE>(value);
}

TEST_F(SetRecordTest, RecordsKeepWhatTheyAreGivenInItsType)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageChannel channel = set.Channels().Add(u"DAPI", 0);
    ExpectKeeps(channel.Get(), {{u"EmissionWavelength", 461.5},
                                {u"ExcitationWavelength", 358.0},
                                {u"DisplayWavelength", 450.0},
                                {u"Tint", LONG{0xFF0000}},
                                {u"XOffset", -1.5},
                                {u"YOffset", 2.25},
                                {u"ZOffset", 0.125},
                                {u"Acquire", LONG{1}},
                                {u"AcquireFrequency", LONG{3}},
                                {u"DisplayFlags", LONG{0x11}},
                                {u"XBinning", 2.0},
                                {u"YBinning", 4.0}});
    const auto common = channel.As<api::Channel>();
    ExpectKeeps(common.Get(), {{u"Name", u"Hoechst"},
                               {u"Description", u"nuclei"},
                               {u"Kind", LONG{2}},
                               {u"UserFlags", LONG{-7}}});

    ExpectKeeps(set.ZPositions().Get(), {{u"Name", u"Cells Z positions"},
                                         {u"Description", u"Z focus positions for Cells"},
                                         {u"ZType", LONG{hxztZStack}},
                                         {u"PlaneCount", LONG{11}},
                                         {u"UserFlags", LONG{5}}});

    const api::TimePoint point = set.TimePoints().Add(45000.25);
    ExpectKeeps(point.Get(), {{u"Name", u"t1"},
                              {u"Description", u"after the wash"},
                              {u"Phase", u"recovery"},
                              {u"UserFlags", LONG{9}}});
    EXPECT_EQ(point.Time(), 45000.25);
    EXPECT_EQ(GetProperty(point.Get(), u"Time").Type(), VT_DATE);
}

TEST_F(SetRecordTest, RangesAreRecordsOrTwoReals)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ZPositions z = set.ZPositions();
    EXPECT_TRUE(z.Range().IsMissing());

    z.SetRange(HXU::MakeRecord(DOUBLERANGE{0.0, 2.5}));
    EXPECT_EQ(RangeOf(z.Range()).high, 2.5);
    z.SetRange(HXU::MakeArray({-1.0, 4.0}));
    EXPECT_EQ(RangeOf(z.Range()).low, -1.0);
    EXPECT_EQ(HXU::ToVector<double>(z.Range()), (std::vector{-1.0, 4.0}));

    for (const Variant& refused :
         {HXU::MakeArray({1.0}), HXU::MakeArray({1.0, 2.0, 3.0}), Variant(u"wide")})
        EXPECT_ERROR(E_INVALIDARG, z.SetRange(refused));
    EXPECT_EQ(RangeOf(z.Range()).low, -1.0);

    const api::ImageChannel channel = set.Channels().Add(u"", 0);
    channel.SetSpectralRange(HXU::MakeArray({500.0, 550.0}));
    EXPECT_EQ(RangeOf(channel.SpectralRange()).high, 550.0);
}

TEST_F(SetRecordTest, ListsKeepTheirOrderAndChannelsTheirNames)
{
    const api::ImageSet set = Create<api::ImageSet>(u"HxImageSet");
    const api::ImageChannels channels = set.Channels();
    const api::ImageChannel red = channels.Add(u"Red", 0);
    channels.Add(u"Green", 0);
    EXPECT_EQ(channels.Add(u"Red", 0), red);
    const api::ImageChannel unnamed = channels.Add(u"", 0);
    EXPECT_FALSE(channels.Add(u"", 0) == unnamed);
    channels.SetUserFlags(3);

    std::vector<std::u16string> names;
    for (LONG i = 0; i < channels.Count(); ++i)
        names.push_back(channels.Item(i).As<api::Channel>().Name());
    EXPECT_THAT(names, ElementsAre(u"Red", u"Green", u"", u""));
    EXPECT_EQ(channels.UserFlags(), 3);
    EXPECT_EQ(red.Tint(), hxTintNone);
    EXPECT_REPORTED(hxheIndexOutOfRange, channels.Item(4));

    const api::TimePoints times = set.TimePoints();
    for (const double time : {3.0, 1.0, 2.0})
        times.Add(time);
    times.Add();
    std::vector<double> added;
    for (LONG i = 0; i < times.Count(); ++i)
        added.push_back(times.Item(i).Time());
    EXPECT_THAT(added, ElementsAre(3.0, 1.0, 2.0, 0.0));
}

} // namespace
} // namespace hx::test
