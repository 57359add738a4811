/*
 * Builds a collection of user positions that callers fill through Add and read by index or count,
 * with one custom value stored beside the items.
 */
#include "host/sets/set_records.h"

namespace hx::host {
namespace {

class UserPosition final : public Flagged<Described<Service<IHxUserPosition>>> {};

class UserPositions final : public Flagged<Service<IHxUserPositions>> {
public:
    HRESULT get_Item(LONG index, IHxUserPosition** position) override
    {
        return positions_.GetItem(*this, kIdItem, index, position);
    }

    HRESULT get_Count(LONG* value) override { return positions_.GetCount(*this, kIdCount, value); }

    HRESULT get_CustomValue(VARIANT* value) override { return custom_.Get(*this, value); }
    HRESULT put_CustomValue(VARIANT value) override { return custom_.Put(*this, value); }

    HRESULT Add(IHxUserPosition** position) override
    {
        // Creating, adding and copying out all run inside Guarded, so a failure in one of them is
        // reported as this member's.
        return Guarded(kIdAdd, [&] { positions_.Add(Make<UserPosition>()).CopyTo(position); });
    }

private:
    RecordItems<UserPosition> positions_;
    Stored<Variant, kIdCustomValue> custom_;
};

} // namespace

ComPtr<IHxUserPositions> MakeUserPositions()
{
    return Make<UserPositions>();
}

} // namespace hx::host
