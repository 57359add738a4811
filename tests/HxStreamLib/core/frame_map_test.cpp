#include "HxStreamLib/core/stream_frame_util.h"
#include "common/values/arrays.h"

#include <gmock/gmock.h>

namespace {

using HXU::MakeArray;
using Pairs = std::map<LONG, LONG>;

TEST(FrameMap, WalksItsPairsInTheOrderOfTheFile)
{
    CHxStreamFrameUtil map(0);
    EXPECT_EQ(map.Pairs(), (Pairs{{0, 0}}));
    map.ImageStreamArrayMap(MakeArray({9, 4, 9, 6}), MakeArray({0, 1, 2}));
    EXPECT_EQ(map.Pairs(), (Pairs{{4, 1}, {9, 0}}));
    EXPECT_THAT(HXU::ToVector<LONG>(map.ImageFrames()), testing::ElementsAre(1, 0));

    EXPECT_EQ(map.CurrentImageFrame(), 1);
    EXPECT_EQ(map.NextStreamFrame(), 9);
    EXPECT_EQ(map.NextImageFrame(), -1);
    EXPECT_FALSE(map.CurrentStreamFrame(7));
    EXPECT_EQ(map.CurrentStreamFrame(), 9);
    EXPECT_TRUE(map.CurrentImageFrame(1));
    EXPECT_EQ(map.CurrentStreamFrame(), 4);

    map.StreamFrames(3);
    EXPECT_EQ(map.Pairs(), (Pairs{{0, 1}, {1, 0}, {2, 2}}));
    EXPECT_FALSE(map.StreamFrames(MakeArray({1, 5})));
    EXPECT_TRUE(map.ImageFrames(MakeArray({2, 1})));
    EXPECT_EQ(map.Pairs(), (Pairs{{0, 1}, {2, 2}}));

    map.ResetMap();
    EXPECT_EQ(map.CurrentImageFrame(), -1);
    EXPECT_TRUE(map.StreamFrames().IsEmpty());
}

TEST(FrameMap, RestrictsAndRenumbers)
{
    const struct {
        LONG frames, first, last;
        Pairs pairs;
    } kCases[] = {
        {5, 2, 3, {{2, 0}, {3, 1}}}, {2, -1, -1, {{0, 0}, {1, 1}}}, {5, 0, 0, {{0, 0}}},
        {5, 3, 9, {{3, 0}, {4, 1}}}, {1, 7, 7, {{7, 0}}},           {5, 7, 7, {}},
    };
    for (const auto& [frames, first, last, pairs] : kCases) {
        CHxStreamFrameUtil map(frames);
        map.ImageStartEnd(first, last);
        EXPECT_EQ(map.Pairs(), pairs) << first << " to " << last << " of " << frames;
    }
}

} // namespace
