#include "interfaces/host/set_templates.h"
#include "host/sets/set_classes.h"
#include "host/sets/set_records.h"
#include "interfaces/host/image_set.h"

namespace hx::host {
namespace {

class Template final : public Service<IHxImageSetTemplate> {
public:
    explicit Template(std::u16string name) : name_(std::move(name)) {}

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

    HRESULT get_Experimenter(BSTR* value) override
    {
        return Guarded(kIdExperimenter, [&] { Out(value) = AllocBstr(experimenter_); });
    }

    HRESULT put_Experimenter(BSTR value) override
    {
        return Guarded(kIdExperimenter, [&] { experimenter_ = View(value); });
    }

    HRESULT get_CreationDate(DATE* value) override
    {
        return Guarded(kIdCreationDate, [&] { Out(value) = created_; });
    }

    HRESULT put_CreationDate(DATE value) override
    {
        created_ = value;
        return S_OK;
    }

    HRESULT get_ModifiedDate(DATE* value) override
    {
        return Guarded(kIdModifiedDate, [&] { Out(value) = modified_; });
    }

    HRESULT put_ModifiedDate(DATE value) override
    {
        modified_ = value;
        return S_OK;
    }

    HRESULT get_ChannelSet(IHxImageSet** value) override
    {
        return Guarded(kIdChannelSet, [&] {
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
    std::u16string name_;
    std::u16string description_;
    std::u16string experimenter_;
    DATE created_ = -1;
    DATE modified_ = -1;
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
        return Guarded(kIdItem, [&] { templates_.At(index).CopyTo(value); });
    }

    HRESULT get_Count(LONG* value) override
    {
        return Guarded(kIdCount, [&] { Out(value) = templates_.Count(); });
    }

    HRESULT Add(BSTR name, IHxImageSetTemplate** value) override
    {
        return Guarded(kIdAdd, [&] {
            templates_.Add(Make<Template>(std::u16string(View(name)))).CopyTo(value);
        });
    }

private:
    RecordItems<Template> templates_;
};

} // namespace

const HXU::ClassEntry kImageSetTemplatesClass{
    CLSID_HxImageSetTemplates, u"HxImageSetLib.HxImageSetTemplates", Allocate<Templates>};

} // namespace hx::host
