/*
 * Checks the services that the host offers beside its object tree: the single application, system
 * information, error reporting, settings, progress, value items, the data factory and user
 * measures. The tests reach the host through the fixture's engine and application, and some also
 * through the helpers that modules use, to show that both lead to the same state. Names in
 * settings and user measures are looked up without regard to case.
 */
#include "common/host_access/application.h"
#include "common/values/arrays.h"
#include "interfaces/host/data_factory.h"
#include "interfaces/host/error_log.h"
#include "interfaces/host/errors.h"
#include "interfaces/host/settings.h"
#include "interfaces/host/system_info.h"
#include "platform/com/activation.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>
#include <thread>

namespace hx::test {
namespace {

using testing::ElementsAre;
using HostServices = HostTest;

TEST_F(HostServices, ThereIsOneApplicationAndItBelongsToOneThread)
{
    EXPECT_TRUE(IsSameObject(CreateObject(CLSID_HxApplication).Get(), engine.Raw()));
    EXPECT_TRUE(IsSameObject(HXU::GetHostApplication().Raw(), engine.Raw()));
    // Another thread gets no engine. The join is needed because destroying a thread that is still
    // joinable ends the process.
    std::thread([] { EXPECT_FALSE(HXU::GetHostEngine()); }).join();
}

TEST_F(HostServices, TheSystemInformationGivesThePhysicalMemory)
{
    // MemTotal leaves out what the kernel keeps for itself, so it is a little below the whole.
    std::ifstream meminfo("/proc/meminfo");
    std::string label;
    double kibibytes = 0;
    meminfo >> label >> kibibytes;
    ASSERT_EQ(label, "MemTotal:");

    const auto info = api::SystemInfo::Create(CLSID_HxSystemInfo);
    const double mebibytes = info.Quantity(hxsqPhysicalMemory);
    // Both sides are in mebibytes. If the kernel gives 16000000 KiB, that is 15625 MiB, and the
    // answer must lie from there up to, but not including, 17187.5.
    EXPECT_GE(mebibytes, kibibytes / 1024);
    EXPECT_LT(mebibytes, kibibytes / 1024 * 1.1);
    EXPECT_EQ(api::SystemInfo::Create(CLSID_HxSystemInfo).Quantity(hxsqPhysicalMemory), mebibytes);
    EXPECT_FALSE(api::SystemInfo::Create(CLSID_HxSystemInfo) == info);
    EXPECT_ERROR(E_INVALIDARG, info.Quantity(16));
}

TEST_F(HostServices, AFailureHasItsTextAndIsRecordedAndLogged)
{
    engine.CreateObject(u"HxSpatialCalib", nullptr, u"twice");
    // The name belongs to an object of another class, so the host cannot return that one and has
    // to fail.
    EXPECT_REPORTED(hxheNameInUse, engine.CreateObject(u"HxIntensityCalib", nullptr, u"twice"));
    EXPECT_EQ(application.LastErrorCode(), HRESULT(0x8400FE42));
    EXPECT_EQ(application.LastErrorText(), u"The name or identifier is already in use.");
    // One entry means that the successful creation logged nothing. The entry may say more than the
    // error text, so its beginning is compared.
    ASSERT_EQ(engine.ErrorLog().Count(), 1);
    EXPECT_TRUE(engine.ErrorLog().Text(0).starts_with(application.LastErrorText()));
}

TEST_F(HostServices, SettingsKeepTheirTypeUntilTheHostIsReset)
{
    engine.Settings(u"Group", u"Section").SetValue(u"Key", std::int16_t{3});
    const Variant value = HXU::GetHostSetting(u"group", u"section", u"key", 0);
    // The comparison covers the type: a 16-bit value must not come back widened. The fallback of 0
    // would show that the lookup had missed.
    EXPECT_TRUE(SameValue(value, Variant(std::int16_t{3})));
    EXPECT_EQ(HXU::GetHostSetting(u"Group", u"Other", u"Key", 9).As<int>(), 9);
    EXPECT_TRUE(engine.UserFolder().ends_with(u'/'));

    engine.Reset();
    EXPECT_EQ(HXU::GetHostSetting(u"Group", u"Section", u"Key", 9).As<int>(), 9);
}

TEST_F(HostServices, ProgressAddsUpNestedLevels)
{
    const ProgressRecorder recorder;
    const api::Progress progress = engine.Progress();
    progress.Start();
    progress.SetTitle(u"Computing");
    progress.SetPassCount(2);
    for (int pass = 0; pass < 2; ++pass) {
        progress.Start();
        progress.SetRangeStart(10);
        progress.SetRangeEnd(20);
        // Each of the two passes is worth half. Step 15 lies midway between 10 and 20, so the
        // first pass reports 0.5 * 0.5 = 0.25 and the second 0.5 + 0.25 = 0.75.
        progress.Step(15);
        progress.Stop();
    }
    progress.Stop();

    std::vector<double> fractions;
    for (const auto& report : recorder.Reports())
        fractions.push_back(report.fraction);
    // Starts, steps and stops are reported; setting a title, a range or a pass count adds no
    // entry.
    EXPECT_THAT(fractions, ElementsAre(0, 0, 0.25, 0.5, 0.5, 0.75, 1, 1));
    // The inner level has no title of its own, so its step is reported under the outer one's.
    EXPECT_EQ(recorder.Reports()[2].title, u"Computing");
    EXPECT_EQ(recorder.Reports()[2].depth, 2);
    EXPECT_REPORTED(hxheWrongState, progress.Stop());
}

TEST_F(HostServices, ACancelLastsForOneOperation)
{
    const api::Progress progress = engine.Progress();
    const auto wasCancelled = [&] {
        progress.Start();
        progress.Step(1);
        progress.Stop();
        // Read after Stop, so the answer must survive the end of the operation that was cancelled.
        return progress.Cancelled();
    };
    {
        const ProgressRecorder recorder([](const auto& now) { return now.event == hxpeStepped; });
        EXPECT_TRUE(wasCancelled());
    }
    // The recorder that asked for the cancel is gone, and its request does not carry over to this
    // run.
    EXPECT_FALSE(wasCancelled());
    // A cancel set between operations applies to the next one and is then used up.
    progress.SetCancelled(true);
    EXPECT_TRUE(wasCancelled());
    EXPECT_FALSE(wasCancelled());
}

TEST_F(HostServices, AValueItemGivesChosenRowsAndReplacesItsPredecessor)
{
    constexpr LONG kMark = -73873;
    const auto create = [&](const Variant& value) {
        // The items share one mark, so creating another replaces the one before; that is why flat
        // is dead once table exists.
        return application.CreateValueItem(hxvtDouble, value, nullptr, u"", kMark);
    };
    const double numbers[] = {0, 1, 10, 11, 20, 21};
    const api::ObjMgrItem flat = create(HXU::MakeArray(numbers));
    EXPECT_TRUE(SameValue(flat.Elements(2), Variant(10.0)));
    // Elements come in the order asked for, not in the order stored.
    EXPECT_TRUE(SameValue(flat.Elements(HXU::MakeArray({5, 1})), HXU::MakeArray({21.0, 1.0})));
    EXPECT_REPORTED(hxheIndexOutOfRange, flat.Elements(6));

    const api::ObjMgrItem table = create(HXU::MakeArray(numbers, {3, 2}));
    const double picked[] = {20, 21, 0, 1};
    // With two dimensions an index picks a whole row: rows 2 and 0 of {0, 1}, {10, 11}, {20, 21}
    // give a 2 x 2 array, while a single index gives a plain row.
    EXPECT_TRUE(SameValue(table.Elements(HXU::MakeArray({2, 0})), HXU::MakeArray(picked, {2, 2})));
    EXPECT_TRUE(SameValue(table.Elements(1), HXU::MakeArray({10.0, 11.0})));
    EXPECT_FALSE(flat.IsAlive());

    EXPECT_TRUE(SameValue(create(HXU::LendArray(numbers, 6)).Elements(3), Variant(11.0)));
    const std::int64_t wide[] = {1, 2, 3, 4};
    EXPECT_TRUE(SameValue(create(HXU::CreateArray(VT_INT, {2, 2}, wide)).Elements(1),
                          HXU::MakeArray<std::int64_t>({3, 4})));

    // Elements may differ in type, and an array among them is moved as one element, not flattened.
    const std::vector<Variant> lists{HXU::MakeArray({1, 2}), Variant(u"text")};
    const Variant reversed = create(SafeArray::From(lists)).Elements(HXU::MakeArray({1, 0}));
    EXPECT_TRUE(SameValue(reversed, Variant(SafeArray::From(std::vector{lists[1], lists[0]}))));
}

TEST_F(HostServices, TheDataFactoryMakesEmptyArraysAndTheMissingValue)
{
    const api::DataFactory factory = application.DataFactory();
    // An array with no rows still keeps its element type and its two columns.
    const Variant empty = factory.CreateArray(hxvtDouble, HXU::MakeArray({0, 2})).Value();
    EXPECT_EQ(empty.vt, VT_ARRAY | VT_R8);
    EXPECT_EQ(empty.Shape(), (Shape{0, 2}));
    EXPECT_TRUE(std::isnan(factory.MissingValue()));
    EXPECT_ERROR(E_INVALIDARG, factory.CreateArray(hxvtLong, -1));
}

TEST_F(HostServices, UserMeasuresAreListedUntilTheyAreWithdrawn)
{
    const api::Unknown script = engine.CreateObject(u"HxSensor");
    engine.RegisterUserMeasure(u"First", script);
    engine.RegisterUserMeasure(u"Second", script, 6);
    // Registering null withdraws the measure of that name, here given in another case.
    engine.RegisterUserMeasure(u"FIRST", nullptr);
    EXPECT_FALSE(application.FindUserMeasure(u"First"));
    EXPECT_EQ(application.FindUserMeasure(u"second").Raw(), script.Raw());

    LONG cursor = 0;
    LONG allowedParent = 0;
    std::u16string name;
    api::Unknown measure;
    // The cursor starts at 0 and is carried from call to call; with one measure left, the second
    // call finds nothing more.
    ASSERT_TRUE(application.GetNextUserMeasure(cursor, name, measure, allowedParent));
    EXPECT_EQ(name, u"Second");
    EXPECT_EQ(allowedParent, 6);
    EXPECT_FALSE(application.GetNextUserMeasure(cursor, name, measure, allowedParent));
}

} // namespace
} // namespace hx::test
