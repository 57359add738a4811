// Host items and other objects that stand for a value.

#include "common/values/arrays.h"
#include "common/values/selector.h"
#include "interfaces/HxRecordLib/records.h"
#include "interfaces/host/errors.h"
#include "tests/support/host.h"

#include <gmock/gmock.h>

namespace HXU {
namespace {

using hx::Variant;
using testing::ElementsAre;

class HostValues : public hx::test::HostTest {
protected:
    hx::api::ObjMgrItem ItemWith(const Variant& value) const
    {
        return application.CreateValueItem(hxvtVariant, value, nullptr);
    }
};

// Reading an item gives access to its own array, so a write goes through to the item. A conversion
// has to work on a copy, or the item would change type behind its owner.
TEST_F(HostValues, ItemsArrayIsUsedInPlaceButNeverConvertedThere)
{
    const auto item = ItemWith(MakeArray(std::vector{1.5, 2.5, 3.5, 4.5}, {2, 2}));
    Variant argument = item;
    EXPECT_EQ(CHxSafeArray::GetDimensions(argument), (hx::Shape{2, 2}));
    CHxSafeArray::FromVariant(argument, VT_R8).As<double>()[0] = 9.5;

    // 9.5 arrives as 9 in the converted copy, while the item still holds 9.5 afterwards.
    EXPECT_THAT(CHxSafeArray::CheckElementCount(argument, VT_I4, 4).As<LONG>(),
                ElementsAre(9, 2, 3, 4));
    EXPECT_THAT(ToVector<double>(item.Value()), ElementsAre(9.5, 2.5, 3.5, 4.5));
}

TEST_F(HostValues, ItemsAreFollowedToTheirValue)
{
    Variant value = ItemWith(ItemWith(7));
    EXPECT_TRUE(CHxSelector(value, 10).IsSingle());
    // With false as the second argument the value is left as it is, so the next call still finds
    // the outer item and follows both levels down to 7.
    EXPECT_FALSE(CHxVariant::ResolveDefaultValue(value, false));
    EXPECT_TRUE(CHxVariant::ResolveDispatchValue(value));
    EXPECT_TRUE(hx::SameValue(value, Variant(7)));

    const Variant ranges = ItemWith(MakeRecord(LONGRANGE{2, 4}));
    EXPECT_THAT(CHxSelector(ranges, 10).ValidList(), ElementsAre(2, 3, 4));
}

TEST_F(HostValues, ItemThatHoldsItselfFails)
{
    const auto item = ItemWith(0);
    item.SetValue(item);
    Variant value = item;
    // Following the item leads back to itself, so the search must give up with an error instead of
    // looping.
    EXPECT_ERROR(hxheWrongType, CHxSafeArray::CountElements(value));
    EXPECT_ERROR(hxheWrongType, CHxVariant::ResolveDefaultValue(value, true));
    // Ends the self-reference, so that reference counting can release the item.
    item.SetValue(0);
}

TEST_F(HostValues, ObjectsAreRequiredByInterface)
{
    const Variant object = engine;
    EXPECT_EQ(VariantRequireObject<IHxEngine>(object).Get(), engine.Raw());
    EXPECT_ERROR(hxheWrongInterface, VariantRequireObject<IHxObjMgrItem>(object));
    EXPECT_ERROR(hxheObjectRequired, VariantRequireObject<IHxEngine>(MakeArray<Variant>({object})));

    Variant withoutDefault = object;
    // The engine has no default value: this succeeds and leaves the variable empty.
    EXPECT_TRUE(CHxVariant::ResolveDefaultValue(withoutDefault, true));
    EXPECT_TRUE(withoutDefault.IsEmpty());
}

} // namespace
} // namespace HXU
