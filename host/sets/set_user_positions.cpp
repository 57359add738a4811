#include "host/sets/set_records.h"

namespace hx::host {
namespace {

class UserPosition final : public Service<IHxUserPosition> {
public:
    HRESULT get_Name(BSTR* value) override
    {
        return Guarded(kIdName, [&] { Out(value) = AllocBstr(name_); });
    }

    HRESULT put_Name(BSTR value) override
    {
        return Guarded(kIdName, [&] { name_ = View(value); });
    }

    HRESULT get_Description(BSTR* value) override
    {
        return Guarded(kIdDescription, [&] { Out(value) = AllocBstr(description_); });
    }

    HRESULT put_Description(BSTR value) override
    {
        return Guarded(kIdDescription, [&] { description_ = View(value); });
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

private:
    std::u16string name_;
    std::u16string description_;
    LONG userFlags_ = 0;
};

class UserPositions final : public Service<IHxUserPositions> {
public:
    HRESULT get_Item(LONG index, IHxUserPosition** position) override
    {
        return Guarded(kIdItem, [&] { positions_.At(index).CopyTo(position); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = positions_.Count(); });
    }

    HRESULT get_UserFlags(LONG* value) override
    {
        return Guarded(kIdUserFlags, [&] { Out(value) = userFlags_; });
    }

    HRESULT put_UserFlags(LONG value) override
    {
        userFlags_ = value;
        return S_OK;
    }

    HRESULT get_CustomValue(VARIANT* value) override
    {
        return Guarded(kIdCustomValue, [&] { Out(value) = Variant(custom_); });
    }

    HRESULT put_CustomValue(VARIANT value) override
    {
        return Guarded(kIdCustomValue, [&] { custom_ = Variant(value); });
    }

    HRESULT Add(IHxUserPosition** position) override
    {
        return Guarded(kIdAdd, [&] { positions_.Add(Make<UserPosition>()).CopyTo(position); });
    }

private:
    RecordItems<UserPosition> positions_;
    LONG userFlags_ = 0;
    Variant custom_;
};

} // namespace

ComPtr<IHxUserPositions> MakeUserPositions()
{
    return Make<UserPositions>();
}

} // namespace hx::host
