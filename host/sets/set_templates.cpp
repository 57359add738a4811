/*
 * Keeps a list of image set templates, each a named bundle of the records that describe a set:
 * channels, scan positions, Z positions, sites, time points and time phases. Templates::Add makes
 * a template with its name, and the caller fills it through the objects that its getters hand out.
 * Those objects belong to the template and have no put member, so they are changed in place and
 * not replaced.
 */
#include "interfaces/host/set_templates.h"
#include "host/sets/set_classes.h"
#include "host/sets/set_records.h"
#include "interfaces/host/image_set.h"

namespace hx::host {
namespace {

class Template final : public Described<Service<IHxImageSetTemplate>> {
public:
    explicit Template(std::u16string_view name) { SetName(name); }

    HRESULT get_Experimenter(BSTR* value) override { return experimenter_.Get(*this, value); }
    HRESULT put_Experimenter(BSTR value) override { return experimenter_.Put(*this, value); }
    HRESULT get_CreationDate(DATE* value) override { return created_.Get(*this, value); }
    HRESULT put_CreationDate(DATE value) override { return created_.Put(*this, value); }
    HRESULT get_ModifiedDate(DATE* value) override { return modified_.Get(*this, value); }
    HRESULT put_ModifiedDate(DATE value) override { return modified_.Put(*this, value); }

    HRESULT get_ChannelSet(IHxImageSet** value) override
    {
        return Guarded(kIdChannelSet, [&] {
            // Made at the first request, unlike the other parts, and kept, so later calls give the
            // same set. If creation throws, the member stays null and the next call tries again.
            if (!channelSet_)
                channelSet_ = api::ImageSet::Create(CLSID_HxImageSet);
            channelSet_.CopyTo(value);
        });
    }

    HRESULT get_ScanPositions(IHxScanPositions** value) override
    {
        return Guarded(kIdScanPositions, [&] { scanPositions_.CopyTo(value); });
    }

    HRESULT get_ZPositions(IHxZPositions** value) override
    {
        return Guarded(kIdZPositions, [&] { zPositions_.CopyTo(value); });
    }

    HRESULT get_Sites(IHxSites** value) override
    {
        return Guarded(kIdSites, [&] { sites_.CopyTo(value); });
    }

    HRESULT get_TimePoints(IHxTimePoints** value) override
    {
        return Guarded(kIdTimePoints, [&] { timePoints_.CopyTo(value); });
    }

    HRESULT get_TimePhases(IHxTimePhases** value) override
    {
        return Guarded(kIdTimePhases, [&] { timePhases_.CopyTo(value); });
    }

private:
    Stored<std::u16string, kIdExperimenter> experimenter_;
    // Neither date is filled in by the template: both read -1.0 until a caller puts one, and
    // changing a template does not move its ModifiedDate.
    Stored<DATE, kIdCreationDate> created_ = -1.0;
    Stored<DATE, kIdModifiedDate> modified_ = -1.0;
    api::ImageSet channelSet_;
    ComPtr<IHxScanPositions> scanPositions_ = MakeScanPositions();
    ComPtr<IHxZPositions> zPositions_ = MakeZPositions();
    ComPtr<IHxSites> sites_ = MakeSites();
    ComPtr<IHxTimePoints> timePoints_ = MakeTimePoints();
    ComPtr<IHxTimePhases> timePhases_ = MakeTimePhases();
};

class Templates final : public Service<IHxImageSetTemplates> {
public:
    HRESULT get_Item(LONG index, IHxImageSetTemplate** value) override
    {
        return templates_.GetItem(*this, kIdItem, index, value);
    }

    HRESULT get_Count(LONG* value) override { return templates_.GetCount(*this, kIdCount, value); }

    HRESULT Add(BSTR name, IHxImageSetTemplate** value) override
    {
        // Names are not checked for duplicates, and templates are read back by index alone, in the
        // order added.
        return Guarded(kIdAdd, [&] { templates_.Add(Make<Template>(View(name))).CopyTo(value); });
    }

private:
    RecordItems<Template> templates_;
};

} // namespace

// Ties the class id and the name to the function that allocates the list, whose class cannot be
// named outside this file.
const HXU::ClassEntry kImageSetTemplatesClass{
    CLSID_HxImageSetTemplates, u"HxImageSetLib.HxImageSetTemplates", Allocate<Templates>};

} // namespace hx::host
