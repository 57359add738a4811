/*
 * Drives command state through a small derived class: calls enter by DoCommand, and the commands 1
 * and 2 reach its OnCommand. The checks cover masked flags, elements whose number is added to a
 * base command, and the byte form that carries both into another object. Run and Data pass result
 * codes to hx::Check, so a failure reaches the test as an exception.
 */
#include "common/commands/command_flags.h"

#include "common/values/arrays.h"
#include "tests/support/errors.h"
#include "tests/support/mutations.h"

#include <gmock/gmock.h>

namespace HXU {
namespace {

using hx::Variant;
using testing::ElementsAre;

/// Doubles its argument on the command 1, and fails on any other.
struct Store : CHxCommandFlagsData {
    Variant Run(ULONG command, const Variant& data = {})
    {
        Variant result;
        hx::Check(DoCommand(command, data, result.Put()));
        return result;
    }

    Variant Data()
    {
        Variant data;
        hx::Check(get_CommandData(data.Put()));
        return data;
    }

    void OnCommand(ULONG command) override
    {
        hx::Require(command == 1, E_NOTIMPL);
        SetCommandResult(2 * CommandData().As<int>());
    }
};

TEST(CommandFlags, AreReadAndWrittenUnderAMask)
{
    Store store;
    store.put_CommandFlags(0xF0, 0x30);
    // The first argument is the mask: 0x30 under 0xF0 and then 0xFF under 0x0F leave 0x3F, of
    // which the mask 0x1C reads 0x1C.
    store.put_CommandFlags(0x0F, 0xFF);
    ULONG flags = 0;
    store.get_CommandFlags(0x1C, &flags);
    EXPECT_EQ(store.CommandFlags(), 0x3Fu);
    EXPECT_EQ(flags, 0x1Cu);
}

TEST(CommandFlags, AResultIsHandedOutOnceAndAFailureLeavesNoData)
{
    Store store;
    EXPECT_EQ(store.Run(1, 21).As<int>(), 42);
    EXPECT_TRUE(store.Data().IsEmpty());
    EXPECT_ERROR(E_NOTIMPL, store.Run(2, 21));
    EXPECT_TRUE(store.Data().IsEmpty());
}

TEST(CommandFlags, KeepNumberedElements)
{
    Store store;
    // Stored out of order, because the list is expected in ascending order.
    for (const ULONG number : {7, 2, 4095, 5})
        store.Run(DataSet + number, number);
    store.Run(DataClear + 5);
    EXPECT_EQ(store.Run(DataGet + 7).As<int>(), 7);
    // The argument 1 must not come back as if it were the value of the removed element.
    EXPECT_TRUE(store.Run(DataGet + 5, 1).IsEmpty());
    EXPECT_THAT(ToVector<LONG>(store.Run(DataList)), ElementsAre(2, 7, 4095));
    Store copy;
    EXPECT_TRUE(ToVector<LONG>(copy.Run(DataList)).empty());
    EXPECT_TRUE(copy.Run(DataGet + 7).IsEmpty());
    copy.CopyCommandState(store);
    // Clearing the source after the copy shows that the two share no elements.
    store.Run(DataClearAll);
    EXPECT_TRUE(ToVector<LONG>(store.Run(DataList)).empty());
    EXPECT_THAT(ToVector<LONG>(copy.Run(DataList)), ElementsAre(2, 7, 4095));
    EXPECT_EQ(copy.Run(DataGet + 4095).As<int>(), 4095);
}

TEST(CommandFlags, SurviveTheirByteFormAndADamagedOneChangesNothing)
{
    Store saved;
    saved.put_CommandFlags(0xFF, 0x42);
    saved.Run(DataSet + 3, u"three");
    hx::Bytes bytes = ToVector<BYTE>(saved.Run(SaveAsBytes, 1.5));
    EXPECT_TRUE(saved.Run(SaveAsBytesSucceeded).As<bool>());
    // Pins the leading bytes themselves: a round trip alone would still pass if writing and
    // reading changed together.
    EXPECT_THAT(hx::Bytes(bytes.begin(), bytes.begin() + 12),
                ElementsAre(0x76, 0x98, 0xDA, 0xEC, 0, 0, 1, 0, 0x42, 0, 0, 0));

    Store loaded;
    EXPECT_EQ(loaded.Run(LoadFromBytes, MakeArray(bytes)).As<double>(), 1.5);
    // One byte too few must be refused before anything is replaced, which the flags and element 3
    // show below.
    bytes.pop_back();
    EXPECT_ERROR(E_INVALIDARG, loaded.Run(LoadFromBytes, MakeArray(bytes)));
    EXPECT_ERROR(E_INVALIDARG, loaded.Run(LoadFromBytes, MakeArray(hx::Bytes(40))));
    EXPECT_EQ(loaded.CommandFlags(), 0x42u);
    EXPECT_EQ(loaded.Run(DataGet + 3).As<std::u16string>(), u"three");

    loaded.Run(LoadFromBytes);
    EXPECT_EQ(loaded.CommandFlags(), 0u);
}

TEST(CommandFlags, AnObjectHasNoByteForm)
{
    Store store;
    // Even a null object pointer counts as an object. The save does not throw, so its success has
    // to be asked for separately.
    store.Run(DataSet, nullptr);
    const Variant bytes = store.Run(SaveAsBytes);
    EXPECT_FALSE(store.Run(SaveAsBytesSucceeded).As<bool>());
    EXPECT_ERROR(E_POINTER, store.Run(LoadFromBytes, bytes));
}

TEST(CommandFlags, SurviveDamagedBytes)
{
    Store store;
    store.Run(DataSet + 3, u"three");
    store.Run(DataSet + 9, MakeArray({1, 2}));
    hx::test::ExpectSurvivesDamage(
        {ToVector<BYTE>(store.Run(SaveAsBytes, 1.5))},
        [&](const hx::Bytes& bytes) { store.Run(LoadFromBytes, MakeArray(bytes)); });
}

} // namespace
} // namespace HXU
