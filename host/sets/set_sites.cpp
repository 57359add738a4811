#include "host/sets/set_records.h"

namespace hx::host {
namespace {

class Site final : public Service<IHxSite> {
public:
    explicit Site(std::u16string name) : name_(std::move(name)) {}

    const std::u16string& Name() const { return name_; }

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

    HRESULT get_X(double* value) override { return Get(kIdX, value, position_[0]); }
    HRESULT put_X(double value) override { return Put(position_[0], value); }
    HRESULT get_Y(double* value) override { return Get(kIdY, value, position_[1]); }
    HRESULT put_Y(double value) override { return Put(position_[1], value); }
    HRESULT get_Z(double* value) override { return Get(kIdZ, value, position_[2]); }
    HRESULT put_Z(double value) override { return Put(position_[2], value); }
    HRESULT get_PlaneCount(LONG* value) override { return Get(kIdPlaneCount, value, planes_); }
    HRESULT put_PlaneCount(LONG value) override { return Put(planes_, value); }
    HRESULT get_UserFlags(LONG* value) override { return Get(kIdUserFlags, value, userFlags_); }
    HRESULT put_UserFlags(LONG value) override { return Put(userFlags_, value); }

private:
    template <class T>
    HRESULT Get(DISPID id, T* target, T value)
    {
        return Guarded(id, [&] { Out(target) = value; });
    }

    template <class T>
    static HRESULT Put(T& target, T value)
    {
        target = value;
        return S_OK;
    }

    std::u16string name_;
    std::u16string description_;
    double position_[3] = {};
    LONG planes_ = 0;
    LONG userFlags_ = 0;
};

class Sites final : public Service<IHxSites> {
public:
    HRESULT get_Item(LONG index, IHxSite** site) override
    {
        return Guarded(kIdItem, [&] { sites_.At(index).CopyTo(site); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = sites_.Count(); });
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

    HRESULT get_Site(BSTR name, IHxSite** site) override
    {
        return Guarded(kIdSite, [&] {
            const std::u16string_view wanted = View(name);
            const auto same = [&](const ComPtr<Site>& known) { return known->Name() == wanted; };
            const auto found = std::ranges::find_if(sites_, same);
            if (found != sites_.end())
                found->CopyTo(site);
            else
                sites_.Add(Make<Site>(std::u16string(wanted))).CopyTo(site);
        });
    }

private:
    RecordItems<Site> sites_;
    LONG userFlags_ = 0;
};

} // namespace

ComPtr<IHxSites> MakeSites()
{
    return Make<Sites>();
}

} // namespace hx::host
