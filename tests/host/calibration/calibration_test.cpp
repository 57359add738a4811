/*
 * Checks the spatial and intensity calibrations and the list that shares them, through their
 * public COM wrappers. Objects come from the fixture's builders, so two calls to Microscope give
 * separate objects with equal content; the equality, storage and sharing tests depend on that.
 * Storage tests pass the bytes saved from one object to another and then compare content. List
 * tests compare raw pointers instead, because there it matters which object comes back, not only
 * what it holds.
 */
#include "common/values/arrays.h"
#include "interfaces/host/calibration.h"
#include "interfaces/host/errors.h"
#include "platform/storage/compound_storage.h"
#include "platform/storage/persist.h"
#include "platform/text/encoding.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

#include <functional>

namespace hx::test {
namespace {

using HXU::MakeArray;
using HXU::ToVector;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

class Calibrations : public HostTest {
protected:
    api::SpatialCalib Spatial() const
    {
        return Create<api::SpatialCalib>(u"HxCalLib.HxSpatialCalib");
    }

    // The shared reference object. The settings differ from one another and the y scale is
    // negative, so that a mixed-up axis, a lost sign or a wrong order of steps shows in the
    // results. Several tests compare against a second call of this method, so a change here shifts
    // their expected numbers too.
    api::SpatialCalib Microscope() const
    {
        const api::SpatialCalib calibration = Spatial();
        calibration.SetName(u"40\u00D7");
        calibration.SetUnit(hxluMicrometer);
        calibration.SetScaleX(0.5);
        calibration.SetScaleY(-2);
        calibration.SetOriginX(10);
        calibration.SetOriginY(20);
        calibration.SetAngle(90);
        return calibration;
    }

    // Points are a flat list of pairs, raw level first and then its value. They need not be sorted
    // by raw level. SetPoints does the checking, so a bad list fails inside this builder.
    api::IntensityCalib Intensity(std::initializer_list<double> points) const
    {
        const auto calibration = Create<api::IntensityCalib>(u"HxCalLib.HxIntensityCalib");
        calibration.SetPoints(MakeArray(points));
        return calibration;
    }

    // The returned pointer holds its own COM reference, so the object stays alive even when the
    // wrapper passed in is a temporary such as Microscope().
    template <class Wrapper>
    static ComPtr<IPersistStorage> Persistence(const Wrapper& calibration)
    {
        return Query<IPersistStorage>(calibration.Raw());
    }
};

TEST_F(Calibrations, PointsAreShiftedTurnedAndThenScaled)
{
    // At 90 degrees the x axis points up the screen, and the y axis to the right.
    Variant points = MakeArray<float>({10, 20, 10, 16, 13, 20});
    // The origin (10, 20) is taken off first. (10, 16) leaves (0, -4), which is 4 up the screen
    // and so 4 along x, times 0.5 gives 2. (13, 20) leaves (3, 0), which is 3 along y, times -2
    // gives -6.
    Microscope().ConvertPoints(points);
    EXPECT_THAT(ToVector<float>(points),
                Pointwise(FloatNear(1e-6f), {0.f, 0.f, 2.f, 0.f, 0.f, -6.f}));

    // Worked out apart, with the angle in radians as the measurements take it: 30 times
    // -0.0174532925199433, which is not the double nearest to -pi / 6.
    const api::SpatialCalib turned = Microscope();
    turned.SetAngle(30);
    Variant exact = MakeArray({13.25, 17.5});
    // The offset is (3.25, -2.5). x is (3.25 cos 30 + 2.5 sin 30) * 0.5, about 2.032, and y is
    // (3.25 sin 30 - 2.5 cos 30) * -2, about 1.080. The comparison is exact, so even a reordering
    // of the arithmetic that changes the last bit fails here.
    turned.ConvertPoints(exact);
    EXPECT_THAT(ToVector<double>(exact), ElementsAre(2.0322912811497127, 1.0801270189221928));

    Variant integers = MakeArray({1, 2});
    Variant odd = MakeArray({1.0, 2.0, 3.0});
    EXPECT_REPORTED(hxheWrongType, Spatial().ConvertPoints(integers));
    EXPECT_REPORTED(hxheTooFewElements, Spatial().ConvertPoints(odd));
}

TEST_F(Calibrations, TheUnitAndItsNameStayInStep)
{
    // A name can select a known unit, whose own abbreviation and factor then apply, as with
    // "Microns". An unknown name becomes a custom unit that serves as its own abbreviation and has
    // factor 0, and an empty name means no unit.
    const struct {
        const char16_t* name;
        hxLengthUnit unit;
        const char16_t* abbreviation;
        double perMillimeter;
    } kCases[] = {
        {u"Microns", hxluMicrometer, u"\u00B5m", 1000},
        {u"m", hxluMeter, u"m", 0.001},
        {u"feet", hxluFoot, u"ft", 1 / 304.8},
        {u"1/nm", hxluCustom, u"1/nm", 0},
        {u"", hxluNone, u"", 0},
    };
    const api::SpatialCalib calibration = Spatial();
    for (const auto& [name, unit, abbreviation, perMillimeter] : kCases) {
        SCOPED_TRACE(ToUtf8(name));
        calibration.SetUnitName(name);
        EXPECT_EQ(calibration.Unit(), unit);
        EXPECT_EQ(calibration.UnitAbbrev(), abbreviation);
        EXPECT_DOUBLE_EQ(calibration.UnitsPerMillimeter(), perMillimeter);
    }

    calibration.SetUnit(hxluNanometer);
    // A known unit keeps its fixed factor: the 0 leaves the 1e6 nanometers per millimeter as they
    // were.
    calibration.SetUnitsPerMillimeter(0);
    EXPECT_EQ(calibration.UnitName(), u"nanometer");
    EXPECT_EQ(calibration.UnitsPerMillimeter(), 1e6);
    EXPECT_ERROR(E_INVALIDARG, calibration.SetUnit(static_cast<hxLengthUnit>(12)));
}

TEST_F(Calibrations, OnlyRealChangesAreCountedAndAnnounced)
{
    const api::SpatialCalib spatial = Microscope();
    const LONG changes = spatial.ChangeCount();
    NotificationRecorder recorder(spatial.Raw());
    // The scale is 0.5 already, so this call must add neither a notification nor a count. The two
    // calls after it account for both events and for the + 2.
    spatial.SetScaleX(0.5);
    spatial.SetScaleY(3);
    spatial.SetUnitName(u"mm");
    EXPECT_THAT(recorder.TakeChanges(), ElementsAre(9012, 9004));
    EXPECT_EQ(spatial.ChangeCount(), changes + 2);

    const api::IntensityCalib intensity = Intensity({0, 0, 1, 1});
    NotificationRecorder intensityRecorder(intensity.Raw());
    // An empty Variant clears the points, which also takes the kind back to none.
    intensity.SetPoints(Variant());
    EXPECT_THAT(intensityRecorder.TakeChanges(), ElementsAre(9104));
    EXPECT_EQ(intensity.Kind(), hxickNone);
}

TEST_F(Calibrations, IntensitiesFollowThePoints)
{
    // Sorted by raw level the points are (0, 0), (2, 10) and (4, 100). The table has one entry for
    // each level from 0 to 4, so level 3 is halfway between 10 and 100, at 55.
    const api::IntensityCalib bent = Intensity({4, 100, 0, 0, 2, 10});
    EXPECT_THAT(ToVector<double>(bent.Table()), ElementsAre(0, 5, 10, 55, 100));
    // Fractions are interpolated, 10 + 0.25 * 90 = 32.5, while -1 and 9 lie outside the points and
    // take the value of the nearest end.
    EXPECT_THAT(ToVector<double>(bent.ConvertValues(MakeArray({-1.0, 2.5, 9.0}))),
                ElementsAre(0, 32.5, 100));

    // A straight line over the full unsigned 32-bit range needs only its two ends in the table.
    // Raw 2147483649 gives 2147483649 - 2147483648 = 1, which is lost if the level passes through
    // a signed integer or a float.
    const api::IntensityCalib signed32 = Intensity({0, -2147483648.0, 4294967295.0, 2147483647.0});
    EXPECT_THAT(ToVector<double>(signed32.Table()), ElementsAre(-2147483648.0, 2147483647.0));
    EXPECT_THAT(ToVector<double>(signed32.ConvertValues(MakeArray({2147483649u, 4294967294u}))),
                ElementsAre(1, 2147483646));

    // A bend between two raw levels must survive in the table.
    const auto table = ToVector<double>(Intensity({0, 0, 0.5, 8, 1, 0}).Table());
    EXPECT_NEAR(table[table.size() / 2], 8, 1e-3);

    // Refused in turn: a single point, two points at the same raw level, and a value that is not a
    // number.
    EXPECT_ERROR(E_INVALIDARG, Intensity({0, 1}));
    EXPECT_ERROR(E_INVALIDARG, Intensity({3, 1, 3, 2}));
    EXPECT_ERROR(E_INVALIDARG, Intensity({0, 1, 1, NAN}));
}

TEST_F(Calibrations, StorageRestoresEverything)
{
    const api::SpatialCalib spatial = Spatial();
    LoadFromBytes(*Persistence(spatial), SaveToBytes(*Persistence(Microscope())));
    EXPECT_TRUE(spatial.IsEqual(Microscope()));
    // The fields are read one by one as well, so that a value which IsEqual overlooked would still
    // be missed here.
    EXPECT_EQ(spatial.Name(), u"40\u00D7");
    EXPECT_EQ(spatial.Unit(), hxluMicrometer);
    EXPECT_EQ(spatial.ScaleY(), -2);
    EXPECT_EQ(spatial.OriginY(), 20);
    EXPECT_EQ(spatial.Angle(), 90);

    const api::IntensityCalib intensity = Intensity({});
    LoadFromBytes(*Persistence(intensity), SaveToBytes(*Persistence(Intensity({0, 5, 9, 7}))));
    EXPECT_THAT(ToVector<double>(intensity.Points()), ElementsAre(0, 5, 9, 7));
}

TEST_F(Calibrations, AForeignOrDamagedStorageChangesNothing)
{
    const api::SpatialCalib calibration = Microscope();
    const auto load = [&](const Storage& from) {
        return Persistence(calibration)->Load(from.Get());
    };
    const Storage storage = Storage::InMemory();
    EXPECT_EQ(load(storage), STG_E_FILENOTFOUND);

    // The storage now holds a calibration of the other kind, which must be told apart from a
    // damaged one by its error.
    Check(Persistence(Intensity({}))->Save(storage.Get(), false));
    EXPECT_EQ(load(storage), STG_E_INVALIDHEADER);

    Check(Persistence(Spatial())->Save(storage.Get(), false));
    Bytes bytes = storage.ReadStream(u"HxCalibration");
    // Cuts the stream at every length down to nothing. What is saved lacks Microscope's settings,
    // so values taken over before the damage is noticed would show in the final comparison.
    while (!bytes.empty()) {
        bytes.pop_back();
        storage.WriteStream(u"HxCalibration", bytes);
        EXPECT_EQ(load(storage), STG_E_DOCFILECORRUPT);
    }
    EXPECT_TRUE(calibration.IsEqual(Microscope()));
}

TEST_F(Calibrations, TheListSharesEqualOnesAndKeepsNoneAlive)
{
    const api::Calibrations list = engine.SpatialCalibrations();
    api::SpatialCalib known = Microscope();
    list.Add(known);
    list.Add(known);
    EXPECT_EQ(list.Count(), 1);

    const api::SpatialCalib twin = Microscope();
    EXPECT_EQ(list.Share(twin).Raw(), known.Raw());
    // The twin no longer equals the listed object, so it gets itself back. It is not listed by
    // that, as the count of 0 at the end shows while the twin is still alive.
    twin.SetOriginX(11);
    EXPECT_EQ(list.Share(twin).Raw(), twin.Raw());
    // A listed one is found by what it holds now.
    known.SetOriginX(11);
    const api::SpatialCalib moved = Microscope();
    moved.SetOriginX(11);
    EXPECT_EQ(list.Share(moved).Raw(), known.Raw());
    EXPECT_EQ(list.Share(twin).Raw(), known.Raw());
    EXPECT_REPORTED(hxheWrongInterface, list.Add(Intensity({})));

    // Drops the last outside reference to the only listed object. The list must not hold one of
    // its own, or the count would stay at 1.
    known = nullptr;
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(Calibrations, TheListSharesByContentWhileManyComeAndGo)
{
    // Enough for the list to let go of its dead several times over.
    constexpr int kCount = 600;
    const api::Calibrations list = engine.SpatialCalibrations();
    const auto scaled = [&](int i) {
        const api::SpatialCalib calibration = Microscope();
        calibration.SetScaleX(i + 1);
        return calibration;
    };
    std::vector<api::SpatialCalib> kept;
    // Shared once, the list keeps its index from then on.
    list.Share(scaled(-1));
    // Each scale is unique, i + 1. Two of three objects die at the end of their turn, which leaves
    // 200 of 600 alive.
    for (int i = 0; i < kCount; ++i) {
        const api::SpatialCalib calibration = scaled(i);
        list.Add(calibration);
        if (i % 3 == 0)
            kept.push_back(calibration);
    }
    EXPECT_EQ(list.Count(), kCount / 3);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const api::SpatialCalib twin = scaled(i);
        const IUnknown* shared = list.Share(twin).Raw();
        // For i = 3 the twin equals kept[1], which is returned. For i = 4 the equal object is
        // dead, so the twin must come back itself and not a stale entry.
        EXPECT_EQ(shared, i % 3 == 0 ? kept[std::size_t(i / 3)].Raw() : twin.Raw());
    }
}

TEST_F(Calibrations, EveryStoredValueTellsTwoApart)
{
    using Change = std::function<void(const api::SpatialCalib&)>;
    // Each change touches one setting of a fresh twin. Scale y, origin y and angle change in sign
    // only, so a comparison that drops the sign fails.
    const struct {
        const char* what;
        Change change;
    } kSpatialChanges[] = {
        {"name", [](const auto& c) { c.SetName(u"40x"); }},
        {"unit", [](const auto& c) { c.SetUnit(hxluNanometer); }},
        {"unit name", [](const auto& c) { c.SetUnitName(u"um"); }},
        {"abbreviation", [](const auto& c) { c.SetUnitAbbrev(u"um"); }},
        {"scale x", [](const auto& c) { c.SetScaleX(0.25); }},
        {"scale y", [](const auto& c) { c.SetScaleY(2); }},
        {"origin y", [](const auto& c) { c.SetOriginY(-20); }},
        {"angle", [](const auto& c) { c.SetAngle(-90); }},
    };
    const api::Calibrations list = engine.SpatialCalibrations();
    const api::SpatialCalib known = Microscope();
    list.Add(known);
    for (const auto& [what, change] : kSpatialChanges) {
        SCOPED_TRACE(what);
        const api::SpatialCalib twin = Microscope();
        ASSERT_EQ(list.Share(twin).Raw(), known.Raw());
        change(twin);
        EXPECT_FALSE(twin.IsEqual(known));
        EXPECT_EQ(list.Share(twin).Raw(), twin.Raw());
    }

    // The same custom name with another factor is a different unit.
    const api::SpatialCalib custom = Spatial();
    custom.SetUnitName(u"1/nm");
    const api::SpatialCalib denser = Spatial();
    denser.SetUnitName(u"1/nm");
    denser.SetUnitsPerMillimeter(2);
    EXPECT_FALSE(denser.IsEqual(custom));

    const api::Calibrations intensities = engine.IntensityCalibrations();
    const api::IntensityCalib raised = Intensity({0, -128, 255, 127});
    intensities.Add(raised);
    // The same points in another order count as equal content.
    EXPECT_EQ(intensities.Share(Intensity({255, 127, 0, -128})).Raw(), raised.Raw());
    const api::IntensityCalib steeper = Intensity({0, -128, 255, 128});
    EXPECT_EQ(intensities.Share(steeper).Raw(), steeper.Raw());
    EXPECT_FALSE(Intensity({}).IsEqual(Spatial()));
}

} // namespace
} // namespace hx::test
