/*
 * Keeps the named sites of an image set, each with a position and a plane count. Sites are reached
 * by index or by name, and asking for an unknown name adds a site, so the list has no separate
 * Add.
 */
#include "host/sets/set_records.h"

namespace hx::host {
namespace {

class Site final : public Flagged<Described<Service<IHxSite>>> {
public:
    explicit Site(std::u16string_view name) { SetName(name); }

    using Described::Name;

    HRESULT get_X(double* value) override { return x_.Get(*this, value); }
    HRESULT put_X(double value) override { return x_.Put(*this, value); }
    HRESULT get_Y(double* value) override { return y_.Get(*this, value); }
    HRESULT put_Y(double value) override { return y_.Put(*this, value); }
    HRESULT get_Z(double* value) override { return z_.Get(*this, value); }
    HRESULT put_Z(double value) override { return z_.Put(*this, value); }
    HRESULT get_PlaneCount(LONG* value) override { return planes_.Get(*this, value); }
    HRESULT put_PlaneCount(LONG value) override { return planes_.Put(*this, value); }

private:
    Stored<double, kIdX> x_;
    Stored<double, kIdY> y_;
    Stored<double, kIdZ> z_;
    Stored<LONG, kIdPlaneCount> planes_;
};

class Sites final : public Flagged<Service<IHxSites>> {
public:
    HRESULT get_Item(LONG index, IHxSite** site) override
    {
        return sites_.GetItem(*this, kIdItem, index, site);
    }

    HRESULT get_Count(LONG* value) override { return sites_.GetCount(*this, kIdCount, value); }

    HRESULT get_Site(BSTR name, IHxSite** site) override
    {
        return Guarded(kIdSite, [&] {
            const std::u16string_view wanted = View(name);
            // Compares the exact text as it is now, so "A1" and "a1" are two sites. Once a site is
            // renamed with put_Name, asking for its old name adds another; where two share a name,
            // the one added first is found.
            const auto same = [&](const Site& known) { return known.Name() == wanted; };
            if (const ComPtr<Site>* found = sites_.Find(same))
                found->CopyTo(site);
            else
                sites_.Add(Make<Site>(wanted)).CopyTo(site);
        });
    }

private:
    RecordItems<Site> sites_;
};

} // namespace

ComPtr<IHxSites> MakeSites()
{
    return Make<Sites>();
}

} // namespace hx::host
