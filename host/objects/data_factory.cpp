/*
 * Makes arrays for callers as value items outside the tree, and supplies the quiet NaN that marks
 * a missing number. The shape arrives as a VARIANT, is read as LONG extents and becomes the Shape
 * that the array is built from.
 */
#include "common/values/arrays.h"
#include "host/objects/item.h"
#include "host/objects/services.h"
#include "host/objects/value_types.h"
#include "interfaces/host/errors.h"
#include "platform/base/numeric.h"

namespace hx::host {
namespace {

Shape ToShape(std::span<const LONG> extents)
{
    Require(!extents.empty(), hxheTooFewElements);
    Shape shape;
    // A negative extent has no std::size_t value, hence the checked conversion.
    for (const LONG extent : extents)
        shape.Append(Narrow<std::size_t>(extent, E_INVALIDARG));
    return shape;
}

class DataFactory final : public Service<IHxDataFactory> {
public:
    explicit DataFactory(IHxHostApplication& application) : application_(application) {}

    HRESULT CreateArray(hxValueType type, VARIANT shape, IHxObjMgrItem** result) override
    {
        return Guarded(kNoMember, [&] {
            // Role::Value makes SetValue store the array; an item of Role::Object would demand an
            // object instead.
            const auto item = Item::Create(application_, {.role = Role::Value, .valueType = type});
            item->SetValue(
                Variant(SafeArray(ElementTypeOf(type), ToShape(HXU::ArrayArgument<LONG>(shape)))));
            item.CopyTo(result);
        });
    }

    HRESULT get_MissingValue(double* value) override
    {
        // NaN is unequal even to itself, so comparing with this value finds nothing.
        return Guarded(kNoMember, [&] { Out(value) = std::numeric_limits<double>::quiet_NaN(); });
    }

private:
    IHxHostApplication& application_;
};

} // namespace

ComPtr<IHxDataFactory> MakeDataFactory(IHxHostApplication& application)
{
    return Make<DataFactory>(application);
}

} // namespace hx::host
