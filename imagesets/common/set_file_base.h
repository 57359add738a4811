#pragma once

#include "common/errors/support_error_info.h"
#include "common/progress/progress_meter.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/com/object.h"
#include "platform/typelib/dispatch_impl.h"

#include <filesystem>
#include <functional>

namespace hx::imagesets {

/// The image-creation flags that the contract gives a meaning.
enum SetLoadFlags : LONG {
    kSetLoadHidden = 0x08,
    kSetLoadFramesOnDemand = 0x40,
};

/// The set of a VARIANT that holds an image set, or a collection whose first set is taken.
/// E_INVALIDARG for anything else, an empty collection included.
api::ImageSet FindImageSet(const VARIANT& value);

/// The sets that an Open adds to: the caller's collection, or one made on first use through the
/// parent, named "ImageSets".
class SetCollection {
public:
    SetCollection(api::ImageSets given, const IDispatch* parent, const api::Engine& engine);

    api::ImageSets Get();
    bool WasMade() const { return made_; }

private:
    api::ImageSets sets_;
    const IDispatch* parent_;
    api::Engine engine_;
    bool made_ = false;
};

/// What every image-set plug-in shares of IHxImageSetFile: its parent and progress, the refusal
/// to save, the set that LoadImageSet is given, and reports with the plug-in's help context. A
/// plug-in says how it probes, opens and loads.
class CHxImageSetFileBase
    : public Implements<DispatchImpl<IHxImageSetFile>, HXU::CHxSupportErrorInfoImpl> {
public:
    HRESULT Open(BSTR fileName, IHxImageSets** imageSets) final;
    HRESULT Save(VARIANT imageSets, BSTR fileName, VARIANT unused, LONG flags) final;
    HRESULT LoadImageSet(VARIANT imageSet, LONG flags) final;
    HRESULT putref_Parent(IDispatch* parent) override;
    HRESULT CanOpen(BSTR fileName, VARIANT_BOOL* result) final;

protected:
    CHxImageSetFileBase(REFCLSID clsid, DWORD helpContext);
    ~CHxImageSetFileBase() override;

    /// Never fails for a file of another kind.
    virtual bool CanOpenFile(const std::filesystem::path& path) = 0;
    /// Adds the sets that describe the file to `sets`.
    virtual void OpenFile(const std::filesystem::path& path, SetCollection& sets) = 0;
    /// `set` is one that this object opened from the file of its last Open.
    virtual void LoadSet(const api::ImageSet& set, LONG flags) = 0;

    /// Runs a member's body and reports what it throws with the plug-in's help context.
    template <class Body>
    HRESULT Report(Body&& body) noexcept
    {
        return Guarded(helpContext_, std::forward<Body>(body));
    }

    /// The engine that the parent leads to; E_POINTER without a parent.
    const api::Engine& Engine() const;
    IDispatch* ParentObject() const { return parent_.Get(); }
    HXU::CHxProgressMeter& Progress() { return progress_; }

    /// The file name of the last Open, which LoadImageSet compares sets with.
    std::u16string openedName_;

private:
    DWORD helpContext_;
    ComPtr<IDispatch> parent_;
    api::Engine engine_;
    HXU::CHxProgressMeter progress_;
};

} // namespace hx::imagesets
