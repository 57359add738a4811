#include "host/sets/set_records.h"

namespace hx::host {
namespace {

class UserPosition final : public Service<IHxUserPosition> {
public:
    HRESULT get_Name(BSTR* value) override { return name_.Get(*this, value); }
    HRESULT put_Name(BSTR value) override { return name_.Put(*this, value); }
    HRESULT get_Description(BSTR* value) override { return description_.Get(*this, value); }
    HRESULT put_Description(BSTR value) override { return description_.Put(*this, value); }
    HRESULT get_UserFlags(LONG* value) override { return userFlags_.Get(*this, value); }
    HRESULT put_UserFlags(LONG value) override { return userFlags_.Put(*this, value); }

private:
    Stored<std::u16string, kIdName> name_;
    Stored<std::u16string, kIdDescription> description_;
    Stored<LONG, kIdUserFlags> userFlags_;
};

class UserPositions final : public Service<IHxUserPositions> {
public:
    HRESULT get_Item(LONG index, IHxUserPosition** position) override
    {
        return positions_.GetItem(*this, kIdItem, index, position);
    }

    HRESULT get_Count(LONG* value) override { return positions_.GetCount(*this, kIdCount, value); }

    HRESULT get_UserFlags(LONG* value) override { return userFlags_.Get(*this, value); }
    HRESULT put_UserFlags(LONG value) override { return userFlags_.Put(*this, value); }
    HRESULT get_CustomValue(VARIANT* value) override { return custom_.Get(*this, value); }
    HRESULT put_CustomValue(VARIANT value) override { return custom_.Put(*this, value); }

    HRESULT Add(IHxUserPosition** position) override
    {
        return Guarded(kIdAdd, [&] { positions_.Add(Make<UserPosition>()).CopyTo(position); });
    }

private:
    RecordItems<UserPosition> positions_;
    Stored<LONG, kIdUserFlags> userFlags_;
    Stored<Variant, kIdCustomValue> custom_;
};

} // namespace

ComPtr<IHxUserPositions> MakeUserPositions()
{
    return Make<UserPositions>();
}

} // namespace hx::host
