// The edge finder on profiles that are handed to it.

#include "common/commands/command_flags.h"
#include "tests/HxRegionLib/profiles/profiles_fixture.h"

namespace hx::test {
namespace {

using namespace region;
using I = IHxProfileEdges;

// Fixture that holds one edge finder without an image behind it: a test hands over samples or
// ready weights, changes settings through the same object, and reads edges, weights and levels
// back by profile index.
class EdgeFinding : public HostTest {
protected:
    // Hands over one profile and leaves its value range out, so the finder derives it from the
    // samples: one below the smallest to one above the largest. Samples 0 to 100 give -1 to 101, a
    // span of 102.
    void Use(const Doubles& profile, bool closed = false) const
    {
        edges.SetRawProfiles(closed, kMissing, MakeArray(profile));
    }

    Doubles Distances(LONG index = 0) const { return Numbers(edges.EdgeDistances(index)); }

    /// The peaks of a weighted profile, at an absolute level in the range 0 to 100.
    Doubles PeaksOf(const Doubles& weights, double level, bool closed = false) const
    {
        // The zeros only give the profile its length and say whether it is closed; the weights set
        // below replace whatever would be computed from them.
        Use(Doubles(weights.size()), closed);
        edges.SetOptionFlags(hxpeofAbsoluteThresholding);
        edges.SetThresholdForEdge(level);
        edges.SetAbsoluteMaxWeightValue(100);
        // The weights go in after the settings that the search reads. No FindEdges call follows,
        // because the edges of weights handed over this way can be read at once.
        edges.SetWeightedProfiles(MakeArray(weights));
        return Distances();
    }

    const api::ProfileEdges edges = Create<api::ProfileEdges>(u"HxProfileEdges");
    // A second interface on the same object, so what is set through one shows in the other. It is
    // initialised from edges and must stay declared after it.
    const api::ProfileEdgesEx extra = edges.As<api::ProfileEdgesEx>();
};

TEST_F(EdgeFinding, FindsAStep)
{
    Use({0, 0, 0, 100, 100});
    edges.SetEdgeFindingMethod(hxpefmRisingEdges);
    edges.SetMatchLength(1);
    NotificationRecorder notices(edges.Get());
    EXPECT_EQ(edges.FindEdges(), 1);
    // With a match length of 1 the weight is the rise from the sample before, so only index 3,
    // where 0 turns to 100, is not zero.
    EXPECT_THAT(Numbers(edges.WeightedProfiles(0)), ElementsAre(0, 0, 0, 100, 0));
    EXPECT_THAT(Distances(), ElementsAre(3));
    // The strength is the weight as a whole percentage of the greatest possible one: 100 of 102 is
    // 98.04, kept as 98.
    EXPECT_THAT(Numbers(edges.EdgeAttributes(0)), ElementsAre(98));
    // Half the way from the mean to the peak.
    EXPECT_EQ(extra.WeightedThresholds(0).As<double>(), 60);
    EXPECT_FALSE(edges.IsStale());
    EXPECT_EQ(edges.FindEdges(), 1);
    // Two searches leave one notice, since the second finds the same edge and the counts do not
    // change.
    EXPECT_THAT(notices.TakeChanges(), ElementsAre(I::kIdEdgeCounts));

    Use({100, 100, 100, 0, 0, 0, 0, 0});
    edges.SetEdgeFindingMethod(hxpefmFallingEdges);
    edges.SetWeights(MakeArray({0, 1}));
    edges.SetMatchLength(2);
    EXPECT_EQ(edges.FindEdges(), 1);
    // The fall lies between samples 2 and 3. An even match length has no middle sample, so the
    // edge is reported at the half.
    EXPECT_THAT(Distances(), ElementsAre(2.5));
}

// The expected weights are from numpy, the correlations from its corrcoef.
TEST_F(EdgeFinding, WeighsByEveryMethod)
{
    // One method with its settings. The fields with defaults are put back by each case, so no
    // setting leaks from one case into the next.
    struct Case {
        hxProfileEdgeFindingMethod method;
        double maxWeight;
        Doubles weights;
        double sizeWeighting = 50;
        LONG flags = 0;
        LONG background = 0;
        bool closed = false;
    };
    // clang-format off
    const Case kCases[] = {
        {hxpefmPeaks, 34, {4, 4.25, 7.25, 17.75, 28.25, 25.25, 13.25, 6, 7.75, 12.75}},
        {hxpefmPeaks, 68, {32.6, 30.75, 28.95, 35.2, 43.9, 41.15, 31.15, 27, 31.25, 37.35}, 50, 0, 4},
        {hxpefmValleys, 34, {28, 29.75, 26.75, 16.25, 5.75, 8.75, 20.75, 28, 26.25, 24.75}, 50, 0, 0, true},
        {hxpefmRisingEdges, 17, {-0.25, 0.25, 3, 10.5, 10.5, -3, -12, -7.25, 1.75, 5}, 50, 0, 9},
        {hxpefmMatchPattern, 1, {-0.1147079, 0.2678278, 0.5825426, 0.995363, 0.7844075,
                                 -0.8892585, -0.9844292, -0.7370435, 0.8928977, 0.9176629}, 0},
        {hxpefmMatchPattern, 1, {-0.015853, 0.02954288, 0.338463, 0.8452614, 0.3533631,
                                 -0.724441, -0.9669792, -0.09987923, 0.3106772, 0.3141477}, 20, 48},
        {hxpefmMatchPattern, 0.738796, {0.0006454837, 0.05633991, 0.3393176, 0.4028373, 0.08178354,
                                        -0.4013192, -0.4545654, -0.08183796, 0.009666684, 0.003088841}, 50, 32, 6},
        {hxpefmCorrelatedValleys, 0.738796, {-0.01919604, 0.2022862, 0.2578421, 0.002604465, -0.5256033,
                                             -0.3539706, 0.163134, 0.4170484, 0.1847905, -0.2855256}, 50, 48, 9},
        {hxpefmCorrelatedPeaks, 0.738796, {0.01919604, -0.2022862, -0.2578421, -0.002604465, 0.5256033,
                                           0.3539706, -0.163134, -0.4170484, -0.1847905, 0.2855256}},
    };
    // clang-format on
    edges.SetWeights(MakeArray({1, 2, 1}));
    // A new pattern can also change the match length. Three values here match the three weights,
    // so neither has to be resampled.
    edges.SetPattern(MakeArray({5, 20, 30}));
    for (const Case& one : kCases) {
        SCOPED_TRACE(&one - kCases);
        Use({3, 9, 4, 20, 35, 31, 12, 6, 8, 17}, one.closed);
        edges.SetEdgeFindingMethod(one.method);
        edges.SetSizeWeighting(one.sizeWeighting);
        edges.SetWeightingFlags(hxProfileEdgesWeightingFlags(one.flags));
        extra.SetBackgroundAvgLength(one.background);
        // The greatest weight follows the method. Samples 3 to 35 span 2 to 36, which gives 34 for
        // plain peaks, while a background average doubles it to 68 because the difference can go
        // either way.
        EXPECT_NEAR(edges.AbsoluteMaxWeightValue(), one.maxWeight, 1e-6);
        edges.FindEdges();
        // For the first case, index 1 is (3 + 2 * 9 + 4) / 4 = 6.25, less the lower bound 2, so
        // 4.25. Valleys measure down from the upper bound instead: 36 - 6.25 = 29.75. With a size
        // weighting of 0, pattern matching is the plain correlation, and the weights 1, 2, 1 play
        // no part in it.
        EXPECT_THAT(Numbers(edges.WeightedProfiles(0)), Near(one.weights));
    }
}

// A one-hot kernel shows which sample each weight reads. Worked by hand from the border rules: a
// mirror repeats the last sample but not the first, and folds again until the index is inside.
TEST_F(EdgeFinding, ReadsBeyondTheEndsByMirrorOrWrap)
{
    struct Case {
        Doubles weights;
        double hotspot;
        bool closed;
        Doubles expected;
    };
    // With the hotspot at 0, this kernel reads four samples ahead of the index. At -100 it reads
    // seven ahead: index 0 of the open profile reads place 7, which mirrors to sample 2 and gives
    // 30 - 9 = 21.
    const Doubles kLast = {0, 0, 0, 0, 1};
    // With the hotspot at 100, this kernel reads three samples back. Index 0 reads place -3, which
    // is sample 3 by mirror (31) and sample 2 by wrapping (21).
    const Doubles kFirst = {1, 0, 0, 0, 0};
    // clang-format off
    const Case kCases[] = {
        {kLast, 0, false, {41, 41, 31, 21, 11}},
        {kLast, 0, true, {41, 1, 11, 21, 31}},
        {kFirst, 100, false, {31, 21, 11, 1, 11}},
        {kFirst, 100, true, {21, 31, 41, 1, 11}},
        {kLast, -100, false, {21, 11, 1, 11, 21}},
        {kLast, -100, true, {21, 31, 41, 1, 11}},
    };
    // clang-format on
    edges.SetEdgeFindingMethod(hxpefmPeaks);
    // As long as the kernels, so the single 1 is not spread over neighbours by resampling.
    edges.SetMatchLength(5);
    for (const Case& one : kCases) {
        SCOPED_TRACE(&one - kCases);
        // The range reaches one below the smallest value, to 9.
        Use({10, 20, 30, 40, 50}, one.closed);
        edges.SetWeights(MakeArray(one.weights));
        edges.SetMatchHotspot(one.hotspot);
        edges.FindEdges();
        EXPECT_THAT(Numbers(edges.WeightedProfiles(0)), Near(one.expected));
    }
}

// Worked by hand: averaging sub-samples when the kernel is shorter than the weights, interpolating
// when it is longer, and the last source value alone at the end.
TEST_F(EdgeFinding, ResamplesTheWeightsToTheMatchLength)
{
    // Weights, the match length they are fitted to, and the response to a single spike, which
    // shows the resampled kernel in reverse order because a later kernel place meets the spike
    // from an earlier index.
    struct Case {
        Doubles weights;
        LONG length;
        Doubles expected;
    };
    // clang-format off
    const Case kCases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5,
         {1, 1, 1, 38.777778, 29.888889, 21, 12.111111, 3.222222, 1, 1, 1}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 4,
         {1, 1, 1, 46.288754, 32.914894, 19.237082, 5.559271, 1, 1, 1, 1}},
        {{0, 1, 0}, 7, {1, 1, 1, 12.111111, 23.222222, 34.333333, 23.222222, 12.111111, 1, 1, 1}},
    };
    // clang-format on
    Doubles impulse(11);
    // The spike stands in the middle of eleven samples, so even the kernel of seven fits on both
    // sides without touching the ends. The zeros read as 1, since the range starts at -1.
    impulse[5] = 100;
    Use(impulse);
    edges.SetEdgeFindingMethod(hxpefmPeaks);
    for (const Case& one : kCases) {
        SCOPED_TRACE(one.length);
        edges.SetWeights(MakeArray(one.weights));
        edges.SetMatchLength(one.length);
        edges.FindEdges();
        // Ten weights fitted to five places average in pairs to 0.5, 2.5, 4.5, 6.5 and 8.5, which
        // sum to 22.5. The last place gives 100 * 8.5 / 22.5 + 1 = 38.777778 at index 3. The three
        // weights fitted to seven places become 0, 1/3, 2/3, 1, 2/3, 1/3, 0 with the sum 3, so the
        // middle gives 34.333333.
        EXPECT_THAT(Numbers(edges.WeightedProfiles(0)), Near(one.expected));
    }
}

TEST_F(EdgeFinding, StaysWithinTheProfileWhateverTheSettings)
{
    for (const bool closed : {false, true}) {
        Use({1, 9, 2, 7}, closed);
        // Counts through the methods by number, so it relies on the enumeration having no gaps
        // between these two names.
        for (LONG method = hxpefmPeaks; method <= hxpefmCorrelatedValleys; ++method) {
            edges.SetEdgeFindingMethod(hxProfileEdgeFindingMethod(method));
            for (const double hotspot : {-1e300, -900.0, 900.0, double(INFINITY), double(NAN)}) {
                edges.SetMatchHotspot(hotspot);
                // Shorter than, equal to and far longer than the four samples, so that reads
                // beyond the ends have to fold more than once.
                for (const LONG length : {2, 4, 30}) {
                    edges.SetMatchLength(length);
                    edges.FindEdges();
                    // Edges far outside the profile go through the tuning as well, since it reads
                    // samples around each placed edge.
                    edges.AddEdges(MakeArray({-1e300, -50.0, 1e300}));
                    edges.AdjustPropertiesByExample(hxapbefAnalyzeOnly);
                    // Samples 1 to 9 give the range 0 to 10, so no weight may be larger than 10 in
                    // either direction. A stray read or a NaN would break this bound.
                    EXPECT_THAT(Numbers(edges.WeightedProfiles(0)),
                                testing::Each(testing::DoubleNear(0, 10)));
                }
            }
        }
    }
    // A length that cannot be allocated must come back as a reported error, not as an overflow.
    edges.SetMatchLength(std::numeric_limits<LONG>::max());
    EXPECT_REPORTED(E_OUTOFMEMORY, edges.FindEdges());
}

TEST_F(EdgeFinding, APeakMustRiseAboveTheLevelAndFallBack)
{
    // A flat top is one peak at its middle, taken down to a whole sample: indices 1 to 4 give 2.
    EXPECT_THAT(PeaksOf({0, 60, 60, 60, 60, 0}, 50), ElementsAre(2));
    // A dip to 46 does not end a peak at level 50, but one to 45 does. The first 60 and the 70 are
    // therefore one peak, placed at the 70, and the last 60 is another.
    EXPECT_THAT(PeaksOf({0, 60, 46, 70, 45, 60, 0}, 50), ElementsAre(3, 5));
    // With a weight below 0 the dip has to go deeper: 16 still joins its neighbours, and 15
    // separates them.
    EXPECT_THAT(PeaksOf({-1, 60, 16, 70, 15, 60, 0}, 50), ElementsAre(3, 5));
    // The run starts above the level and never falls below it, so there is neither a rise nor a
    // fall to count.
    EXPECT_THAT(PeaksOf({60, 90, 60, 90, 60}, 50), IsEmpty());
    // An open profile gives no rise for the 70 at its start and no fall for the one at its end.
    EXPECT_THAT(PeaksOf({70, 0, 0, 60, 70}, 50), IsEmpty());
    // Closed, the same kind of run joins across the end. The top covers indices 4, 0 and 1, with
    // its middle at 0.
    EXPECT_THAT(PeaksOf({70, 70, 0, 60, 70}, 50, true), ElementsAre(0));

    PeaksOf({0, 150, 0, 60, 0}, 50);
    // The strength stops at 127, since 0x80 marks a placed edge; 150 percent must not spill into
    // that flag.
    EXPECT_THAT(Numbers(edges.EdgeAttributes(0)), ElementsAre(127, 60));
}

TEST_F(EdgeFinding, KeepsTheCountWithinItsLimits)
{
    edges.SetMaxEdgesPerProfile(2);
    // Above the maximum the strongest peaks stay, here 9 and 7, still listed by distance and not
    // by strength.
    EXPECT_THAT(PeaksOf({0, 5, 0, 9, 0, 7, 0, 3, 0}, 1), ElementsAre(3, 5));
    EXPECT_THAT(PeaksOf({0, 6, 0, 3, 0, 12, 0}, 1), ElementsAre(1, 5));
    // The reported level rises to the weaker of the two peaks kept, 6, and not the 1 that was
    // asked for.
    EXPECT_EQ(extra.WeightedThresholds(0).As<double>(), 6);
    // Among equal peaks the earliest is dropped.
    EXPECT_THAT(PeaksOf({0, 4, 0, 4, 0, 4, 0}, 1), ElementsAre(3, 5));

    // The first retry is at a fifth of the height, and the second just above the mean of 14.
    const Doubles weights = {0, 80, 0, 40, 0, 17, 0, 16, 0, 1, 0};
    edges.SetMaxEdgesPerProfile(9);
    edges.SetMinEdgesPerProfile(1);
    // No weight reaches 90, so the level is lowered until one edge is found. A fifth of the way
    // from 14 to 80 is 27.2, which 80 and 40 exceed and 17 does not.
    EXPECT_THAT(PeaksOf(weights, 90), ElementsAre(1, 3));
    edges.SetMinEdgesPerProfile(3);
    // Two edges are now too few, so the second retry follows and lets 17 in.
    EXPECT_THAT(PeaksOf(weights, 90), ElementsAre(1, 3, 5));
}

// From a separate program that follows the rules of the search step by step, against which this
// search agreed on 1,200 random profiles; these take the relative level, its retries, the wider
// hysteresis of weights below 0 and the scan round a closed profile.
TEST_F(EdgeFinding, AgreesWithAnotherReadingOfTheRules)
{
    // Weights with the settings of the search, then the edges and the level it must end with. A
    // minimum is a wish and not a promise: the second case asks for three edges and gets one.
    struct Case {
        bool closed;
        bool absolute;
        double threshold;
        LONG minEdges;
        LONG maxEdges;
        Doubles weights;
        Doubles distances;
        double level;
    };
    // clang-format off
    const Case kCases[] = {
        {true, false, 75, 0, 99, {2, 4, 0, 3, 1, 5, 4, 1, 3, 2}, {5}, 4.217183574095818},
        {false, false, 50, 3, 3, {8, 3, 1, 2, 0, 4, 2, 9}, {5}, 3.651875},
        {false, false, 90, 2, 2, {2, -1, 6, 0, -1, 8, 4, -3, 3}, {2, 5}, 2.054},
        {true, false, 90, 0, 1, {6, 1, 1, -3, 3, 3, 0, 3}, {0}, 5.575},
        {true, true, 50, 3, 3, {5, 3, 1, 8, 4, 4, 3, 0}, {0, 3}, 3.509},
        {false, true, 50, 1, 2, {8, 2, 2, 2, 7, 4, -3, 3}, {4}, 4},
    };
    // clang-format on
    edges.SetEdgeFindingMethod(hxpefmPeaks);
    edges.SetMatchLength(1);
    edges.SetMaxEdgesPerProfile(99);
    for (const Case& one : kCases) {
        SCOPED_TRACE(&one - kCases);
        Use(Doubles(one.weights.size()), one.closed);
        edges.SetOptionFlags(one.absolute ? hxpeofAbsoluteThresholding : hxpeofNoOptionFlags);
        edges.SetThresholdForEdge(one.threshold);
        // The minimum goes first, since one above the current maximum raises that too. The maximum
        // set next then has the last word.
        edges.SetMinEdgesPerProfile(one.minEdges);
        edges.SetMaxEdgesPerProfile(one.maxEdges);
        edges.SetAbsoluteMaxWeightValue(10);
        edges.SetWeightedProfiles(MakeArray(one.weights));
        EXPECT_THAT(Distances(), testing::ElementsAreArray(one.distances));
        // In the fourth case the mean is 1.75 and the peak 6, so 90 percent of the way is 1.75 +
        // 0.9 * 4.25 = 5.575. In the second, after the retries, it is a hundredth of the
        // threshold: 3.625 + 0.005 * 5.375 = 3.651875.
        EXPECT_NEAR(extra.WeightedThresholds(0).As<double>(), one.level, 1e-12);
    }
}

TEST_F(EdgeFinding, AddsAndRemovesEdgesByDistance)
{
    edges.SetRawProfiles(MakeArray(Doubles(40), {2, 20}));
    // Without a selector the distances go to both profiles. The repeated 12.5 counts once and 99
    // is pulled back to the last sample, 19, so each profile gains three.
    EXPECT_EQ(edges.AddEdges(MakeArray({12.5, 3.0, 12.5, 99.0})), 6);
    // Here each profile has its own entry: 7 for the first, 4 and 5 for the second, with
    // attributes in the same shape.
    EXPECT_EQ(edges.AddEdges(Lists({7, MakeArray({4, 5})}), MakeArray({0, 1}),
                             Lists({0x10000, MakeArray({1, 0x82})})),
              3);
    EXPECT_THAT(Distances(0), ElementsAre(3, 7, 12.5, 19));
    // Edges added without attributes get 0x80. Given ones are kept as they are, so the edge at 4
    // has 1 and does not carry the flag.
    EXPECT_THAT(Numbers(edges.EdgeAttributes(1)), ElementsAre(0x80, 1, 0x82, 0x80, 0x80));
    EXPECT_REPORTED(hxheTooFewElements, edges.AddEdges(Lists({1})));
    EXPECT_REPORTED(hxheTooFewElements, edges.AddEdges(MakeArray({1, 2, 6}), 0, MakeArray({1, 2})));
    EXPECT_ERROR(E_INVALIDARG, edges.AddEdges(MakeArray({1.0, double(NAN)})));
    // The three refused calls have added nothing, not even their valid entries.
    EXPECT_THAT(Numbers(edges.EdgeCounts()), ElementsAre(4, 5));

    // A negative tolerance sets no limit. The next call allows 0.4, and the edge at 12.5 is 0.5
    // away from 12, so nothing goes.
    EXPECT_EQ(edges.RemoveEdges(12, kMissing, -1), 1);
    EXPECT_EQ(edges.RemoveEdges(12, kMissing, 0.4), 0);
    // Each distance takes at most one edge. Both 3 and 7 are 2 away from 5, and the later one
    // goes; 13 takes 12.5.
    EXPECT_EQ(edges.RemoveEdges(MakeArray({5, 13}), 0, 2), 2);
    EXPECT_THAT(Distances(0), ElementsAre(3, 19));
    EXPECT_ERROR(E_INVALIDARG, edges.RemoveEdges(kMissing, kMissing, -1));

    // Only the edges with the flag count as placed.
    EXPECT_EQ(edges.FindEdges(1, false), 4);
    EXPECT_EQ(edges.FindEdges(1), 0);
    EXPECT_TRUE(edges.IsStale());
    // Only 3 and 19 of the first profile are left, as the search of the second one found nothing.
    EXPECT_EQ(edges.RemoveEdges(), 2);
}

// Automation callers tell one value from a list by its type, so the shapes are part of the answer.
TEST_F(EdgeFinding, GivesOneValueForANumberAndAListForAnyOtherSelector)
{
    edges.SetRawProfiles(MakeArray(Doubles(30), {3, 10}));
    // One entry for each of the three profiles: a list, an empty list and a single number. The
    // first is out of order on purpose.
    edges.AddEdges(Lists({MakeArray({4.5, 2.0}), MakeArray(Doubles{}), 7}));

    EXPECT_EQ(edges.EdgeCounts(0).Type(), VT_I4);
    EXPECT_EQ(edges.EdgeCounts(0).As<LONG>(), 2);
    // A list of one index still gives a list, unlike the plain number above.
    const Variant one = edges.EdgeCounts(MakeArray({LONG{2}}));
    EXPECT_EQ(one.Type(), VT_ARRAY | VT_I4);
    EXPECT_THAT(Numbers(one), ElementsAre(1));
    // The answer follows the order of the selector, not that of the profiles.
    EXPECT_THAT(Numbers(edges.EdgeCounts(MakeArray({LONG{2}, LONG{1}, LONG{0}}))),
                ElementsAre(1, 0, 2));

    EXPECT_EQ(edges.EdgeDistances(0).Type(), VT_ARRAY | VT_R8);
    EXPECT_EQ(edges.EdgeAttributes(0).Type(), VT_ARRAY | VT_I4);
    for (const Variant& all : {edges.EdgeDistances(), edges.EdgeAttributes()}) {
        ASSERT_EQ(all.Type(), VT_ARRAY | VT_VARIANT);
        const auto lists = all.Elements<Variant>();
        ASSERT_EQ(lists.size(), 3);
        // A profile without edges keeps its place as an empty list, so positions in the outer list
        // remain profile indices.
        EXPECT_THAT(Numbers(lists[1]), IsEmpty());
    }
    const Variant distances = edges.EdgeDistances();
    EXPECT_THAT(Numbers(distances.Elements<Variant>()[0]), ElementsAre(2, 4.5));
    EXPECT_THAT(Numbers(edges.EdgeAttributes(2)), ElementsAre(0x80));
}

TEST_F(EdgeFinding, TakesRawProfilesWholeOrNotAtAll)
{
    // A table inside the list counts as one profile per row. Three rows of two samples and one
    // list of three make four profiles of unequal length.
    edges.SetRawProfiles(
        true, kMissing,
        Lists({MakeArray(Doubles{10, 11, 12, 13, 14, 20}, {3, 2}), MakeArray({15, 16, 17})}));
    EXPECT_NEAR(edges.AbsoluteMaxWeightValue(), 21 - 9, 1e-9);
    EXPECT_REPORTED(hxheTooFewElements, edges.SetRawProfiles(Lists({MakeArray({1, 2}), 3})));
    EXPECT_REPORTED(hxheWrongDimensions, edges.SetRawProfiles(MakeArray(Doubles(8), {2, 2, 2})));
    // The lower bound itself is outside the range: a sample of 10 is refused for 10 to 100, while
    // the same samples pass further down with 0 to 100.
    EXPECT_REPORTED(kProfileOutOfRange,
                    edges.SetRawProfiles(false, MakeArray({10, 100}), MakeArray({10, 20})));
    // The refused calls must have left the earlier four profiles in place.
    const Variant kept = edges.RawProfiles();
    ASSERT_EQ(kept.Elements<Variant>().size(), 4);
    EXPECT_THAT(Numbers(kept.Elements<Variant>()[1]), ElementsAre(12, 13));
    EXPECT_REPORTED(hxheTooFewElements, edges.SetWeightedProfiles(MakeArray({1, 2})));
    // Placing edges in an image needs one as ancestor, and profiles handed over as numbers have
    // none.
    EXPECT_REPORTED(kNoAncestorImage, edges.EdgesAsHxPoints());

    edges.SetRawProfiles(false, MakeArray({0, 100}), MakeArray({10, 20, 10}));
    edges.SetTicMarkLabel(u"edge");
    const api::ProfileEdges copy = edges.Duplicate();
    EXPECT_EQ(copy.ProfilesAncestor(), nullptr);
    EXPECT_TRUE(SameValue(copy.RawProfiles(), edges.RawProfiles()));
    // An explicit range is taken as it is, without the margin of one at each end: 100 - 0.
    EXPECT_NEAR(copy.AbsoluteMaxWeightValue(), 100, 1e-9);
    EXPECT_EQ(copy.TicMarkLabel(), u"edge");
    // An open profile ends at its last sample, though the original has had closed ones.
    EXPECT_EQ(edges.WeightingFlags(), hxpewfWrapAtEnds);
    copy.AddEdges(9);
    // The edge at 9 is pulled back to index 2, the last of three samples, even though the wrap
    // flag is still set.
    EXPECT_THAT(Numbers(copy.EdgeDistances(0)), ElementsAre(2));
    EXPECT_NE(api::ProfileEdges::Create(CLSID_HxProfileEdges).Duplicate(), nullptr);
}

TEST_F(EdgeFinding, RefusesBadSettings)
{
    // Each value lies outside what its property accepts, several by the smallest step, such as
    // 100.1 for a percentage or 0 for a length.
    const std::pair<DISPID, double> kRefused[] = {
        {I::kIdChannelOfInterest, 1},   {I::kIdEdgeFindingMethod, 7},
        {I::kIdMatchLength, 0},         {I::kIdSizeWeighting, 100.1},
        {I::kIdWeightingFlags, 64},     {I::kIdAbsoluteMaxWeightValue, 0},
        {I::kIdThresholdForEdge, -0.1}, {I::kIdMinEdgesPerProfile, -1},
        {I::kIdMaxEdgesPerProfile, 0},  {I::kIdTicMarkOrientation, -361},
        {I::kIdTicMarkLength, 0},       {I::kIdOptionFlags, 4},
    };
    for (const auto& [id, value] : kRefused)
        EXPECT_ERROR(E_INVALIDARG, edges.Put(id, value)) << id;
    // Weights may not be negative, and their sum may not be 0, because the kernel is divided by
    // it.
    EXPECT_REPORTED(kInvalidWeights, edges.SetWeights(MakeArray({0, 0})));
    EXPECT_REPORTED(kInvalidWeights, edges.SetWeights(MakeArray({-1, 2})));
    // A correlation needs variation, so a pattern of one value or of equal values is refused.
    EXPECT_REPORTED(kInvalidPattern, edges.SetPattern(3));
    EXPECT_REPORTED(kInvalidPattern, edges.SetPattern(MakeArray({2, 2, 2})));
}

TEST_F(EdgeFinding, SettingsAnnounceWhatTheyChange)
{
    // A property, its new value and the notices in the order they must arrive.
    struct Case {
        DISPID id;
        Variant value;
        std::vector<LONG> notices;
    };
    // The cases build on each other and must keep their order. Setting the pattern method moves
    // the match length from 1 back to the pattern, and new weights then leave the edges fresh, as
    // matching does not use them. A minimum of 7 pushes up the maximum of 3 left by the case
    // before.
    const Case kCases[] = {
        {I::kIdWeightingFlags, hxpewfWrapAtEnds, {}},
        {I::kIdWeights, MakeArray({1, 4, 1, 1, 6}), {I::kIdWeights, I::kIdIsStale}},
        {I::kIdPattern, MakeArray({0, 1}), {I::kIdPattern, I::kIdMatchLength, I::kIdIsStale}},
        {I::kIdMatchLength, 1, {I::kIdMatchLength, I::kIdIsStale}},
        {I::kIdEdgeFindingMethod,
         hxpefmMatchPattern,
         {I::kIdMatchLength, I::kIdEdgeFindingMethod, I::kIdIsStale}},
        {I::kIdWeights, 1, {I::kIdWeights}},
        {I::kIdOptionFlags, 3, {I::kIdOptionFlags}},
        {I::kIdOptionFlags, 17, {I::kIdOptionFlags, I::kIdIsStale}},
        {I::kIdEdgeFindingMethod,
         hxpefmValleys,
         {I::kIdEdgeFindingMethod, I::kIdOptionFlags, I::kIdIsStale}},
        {I::kIdMaxEdgesPerProfile, 3, {I::kIdMaxEdgesPerProfile, I::kIdIsStale}},
        {I::kIdMinEdgesPerProfile,
         7,
         {I::kIdMaxEdgesPerProfile, I::kIdIsStale, I::kIdMinEdgesPerProfile}},
    };
    NotificationRecorder notices(edges.Get());
    for (const Case& one : kCases) {
        // Brings the edges up to date first, because the change to stale can only be announced
        // while they are fresh.
        edges.FindEdges();
        edges.Put(one.id, one.value);
        EXPECT_EQ(notices.TakeChanges(), one.notices) << &one - kCases;
    }

    const auto source = Create<api::ProfileEdges>(u"HxProfileEdges");
    source.SetEdgeFindingMethod(hxpefmMatchPattern);
    source.SetMatchLength(3);
    edges.FindEdges();
    edges.CopyFrom(source);
    EXPECT_THAT(notices.TakeChanges(), ElementsAre(I::kIdCopyFrom, I::kIdIsStale));
    EXPECT_EQ(edges.MatchLength(), 3);
    // Copying replaces the minimum of 7 left by the last case with the untouched value of the
    // source.
    EXPECT_EQ(edges.MinEdgesPerProfile(), 0);
}

TEST_F(EdgeFinding, HasACommandStore)
{
    extra.SetCommandData(42);
    // Setting the flags carries the command out. The set command puts the data away and leaves the
    // property empty; the get command below brings it back.
    extra.SetCommandFlags(hxProfileEdgesExCommandFlags(HXU::DataSet + 1));
    EXPECT_TRUE(extra.CommandData().IsEmpty());
    extra.SetCommandFlags(hxProfileEdgesExCommandFlags(HXU::DataGet + 1));
    EXPECT_EQ(extra.CommandData().As<LONG>(), 42);
    EXPECT_EQ(extra.ParentProfileEdges(), edges);
}

/// Three steps up to 50, at 4, 14 and 24, and one up to 100 at 34.
const Doubles kSteps = {10, 10, 11, 10,  30,  52,  50, 51, 50, 12, 10, 10, 9,  10, 28, 50,
                        51, 50, 49, 10,  11,  10,  10, 10, 31, 49, 50, 52, 50, 10, 10, 12,
                        10, 10, 55, 100, 101, 100, 99, 10, 10, 10, 10, 10, 10, 10, 10, 10};

// The expected results are from numpy.
TEST_F(EdgeFinding, LearnsFromExamples)
{
    Use(kSteps);
    edges.AddEdges(MakeArray({4, 14, 24}));
    // The sample means show how the figures arise: the windows of five around 4, 14 and 24 average
    // 30.6, 29.6 and 30, together 30.06667. The 55.2 is the window around the step at 34, which
    // was not given as an example.
    EXPECT_THAT(
        Numbers(edges.AdjustPropertiesByExample(hxapbefAnalyzeOnly)),
        Near({0,         1,        3,        30.06667,  18.03872, 3,         0.9991545, 6.6662e-5,
              0.9990646, 0.999224, 30.06667, 0.4109609, 29.6,     30.6,      18.05397,  0.2840849,
              17.67484,  18.35865, 1,        0.9999324, 0,        0.9999324, 0.9999324, 55.2,
              0,         55.2,     55.2,     40.47419,  0,        40.47419,  40.47419}));
    // Analysing reports the figures but leaves the settings alone; the next call applies them.
    EXPECT_EQ(edges.ThresholdForEdge(), 50);
    edges.AdjustPropertiesByExample();
    EXPECT_EQ(edges.SizeWeighting(), 100);
    EXPECT_NEAR(edges.ThresholdForEdge(), 82.335456, 1e-5);

    // Only its size tells the high step from the examples.
    const Doubles results = Numbers(edges.AdjustPropertiesByExample(hxapbefSetPointsForSameSize));
    EXPECT_THAT(std::span(results).first(3), ElementsAre(3, 0, 0));
    // The pattern is the mean of the examples place by place. Its middle is (30 + 28 + 31) / 3 =
    // 29.66667.
    EXPECT_THAT(Numbers(edges.Pattern()), Near({10, 10, 29.66667, 50.33333, 50.33333}));
    EXPECT_NEAR(edges.SizeWeighting(), 17.151971, 1e-5);
    EXPECT_NEAR(edges.ThresholdForEdge(), 74.072259, 1e-5);

    edges.AdjustPropertiesByExample(hxapbefSetPointsForSameOffset);
    // The flag for the size was set by the call before and stays when only the offset is decided.
    EXPECT_EQ(edges.WeightingFlags(), hxpewfPointsForSameSize | hxpewfPointsForSameOffset);
    edges.SetEdgeFindingMethod(hxpefmMatchPattern);
    edges.FindEdges();
    // With the learned settings the search returns the three examples and leaves out the step at
    // 34.
    EXPECT_THAT(Distances(), ElementsAre(4, 14, 24));
}

TEST_F(EdgeFinding, ARoughGuessGoesByTheExamplesAlone)
{
    // Three identical steps and nothing else, so no other edge competes with the examples.
    Doubles steps;
    for (int i = 0; i < 3; ++i)
        steps.insert(steps.end(), {10, 10, 10, 10, 30, 50, 50, 50, 50, 30});
    Use(steps);
    edges.AddEdges(MakeArray({4, 14, 24}));

    // There is no stronger edge that comparing sizes would keep out.
    const auto decideBoth = hxapbefSetPointsForSameSize | hxapbefSetPointsForSameOffset;
    edges.AdjustPropertiesByExample(decideBoth);
    EXPECT_EQ(edges.WeightingFlags(), hxpewfNoWeightingFlags);

    edges.SetOptionFlags(hxpeofAbsoluteThresholding);
    edges.AdjustPropertiesByExample(decideBoth | hxapbefMakeRoughGuess);
    EXPECT_EQ(edges.WeightingFlags(), hxpewfPointsForSameSize);
    EXPECT_NEAR(edges.ThresholdForEdge(), 80, 1e-9);
}

// From a separate program that follows the rules of the tuning step by step, against which it
// agreed on 900 random profiles. The step up to 100 runs across the end of the closed profile; only
// its size and its offset tell it from the three examples.
TEST_F(EdgeFinding, LearnsAcrossTheEndOfAClosedProfile)
{
    Use({100, 100, 10, 10, 11, 30, 50, 51, 50, 30, 10, 10, 12, 10, 31,
         49,  50,  52, 30, 10, 11, 10, 10, 30, 50, 50, 10, 10, 55, 100},
        true);
    // States the settings the tuning starts from, so that the expected figures do not hang on
    // defaults.
    edges.SetMatchLength(5);
    edges.SetMatchHotspot(50);
    edges.SetSizeWeighting(50);
    edges.SetThresholdForEdge(50);
    edges.SetOptionFlags(hxpeofNoOptionFlags);
    // The examples sit one sample before the middle of their steps. The window around 4 is 10, 10,
    // 11, 30, 50 with the mean 22.2, and the pattern is off centre in the same way.
    edges.AddEdges(MakeArray({4, 13, 22}));
    EXPECT_THAT(
        Numbers(edges.AdjustPropertiesByExample(hxapbefAnalyzeOnly)),
        Near({0,          1,          3,          22.2666667, 15.7175062, 3,         0.9993609,
              0.00027588, 0.9989708,  0.999556,   22.2666667, 0.0942809,  22.2,      22.4,
              15.7275076, 0.1793638,  15.4738489, 15.8543369, 1,          0.8941556, 0,
              0.8941556,  0.8941556,  45,         0,          45,         45,        33.4664011,
              0,          33.4664011, 33.4664011}));

    const Doubles results = Numbers(edges.AdjustPropertiesByExample(hxapbefSetPointsForSameSize |
                                                                    hxapbefSetPointsForSameOffset));
    EXPECT_THAT(std::span(results).first(3), ElementsAre(4, 0, 0));
    EXPECT_THAT(Numbers(edges.Pattern()), Near({31 / 3., 32 / 3., 31 / 3., 91 / 3., 149 / 3.}));
    EXPECT_EQ(edges.WeightingFlags(),
              hxpewfWrapAtEnds | hxpewfPointsForSameSize | hxpewfPointsForSameOffset);
    EXPECT_NEAR(edges.SizeWeighting(), 22.833514692, 1e-7);
    EXPECT_NEAR(edges.ThresholdForEdge(), 53.144909491, 1e-7);
}

TEST_F(EdgeFinding, DropsFlatAndIllFittingExamplesAndKeepsWhatItIsTold)
{
    EXPECT_REPORTED(kNoEdgePlaced, edges.AdjustPropertiesByExample());
    Use(kSteps);
    edges.AddEdges(44);
    // Around 44 the samples are equal, so the only example is dropped and the 31 figures are 0.
    EXPECT_THAT(Numbers(edges.AdjustPropertiesByExample()), Near(Doubles(31)));

    // A falling edge at 9 fits the others badly, and 44 is flat. The two are dropped under
    // different rules.
    edges.AddEdges(MakeArray({4, 9, 14, 24, 44}));
    edges.SetMatchHotspot(60);
    const auto keepAll = hxapbefKeepPattern | hxapbefResetHotspot | hxapbefKeepSizeWeighting |
                         hxapbefKeepThresholdForEdge;
    EXPECT_EQ(Numbers(edges.AdjustPropertiesByExample(keepAll | hxapbefPreserveBadEdges))[0], 0);
    // Preserving bad edges saves the one at 9, but not the flat one at 44, which has no shape to
    // compare.
    EXPECT_THAT(Distances(), ElementsAre(4, 9, 14, 24));
    edges.AdjustPropertiesByExample(hxapbefResetHotspot);
    EXPECT_THAT(Distances(), ElementsAre(4, 14, 24));
    EXPECT_EQ(edges.MatchHotspot(), 50);
}

} // namespace
} // namespace hx::test
