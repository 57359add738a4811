#pragma once

#include "common/errors/support_error_info.h"
#include "common/progress/progress_meter.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image_set_file.h"
#include "interfaces/host/image_sets.h"
#include "platform/automation/error_info.h"
#include "platform/com/object.h"
#include "platform/typelib/dispatch_impl.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <vector>

namespace hx::imagesets {

/// The image-creation flags that the contract gives a meaning.
enum SetLoadFlags : LONG {
    kSetLoadHidden = 0x08,
    kSetLoadFramesOnDemand = 0x40,
};

/// The set of a VARIANT that holds an image set, or the first set of a collection. E_INVALIDARG
/// for anything else, an empty collection included.
api::ImageSet FindImageSet(const VARIANT& value);

/// The set of a VARIANT that holds one, or every set of a collection.
std::vector<api::ImageSet> FindImageSets(const VARIANT& value);

/// The sets that an Open adds to: the caller's collection, or one made on first use through the
/// parent, named "ImageSets".
class SetCollection {
public:
    SetCollection(api::ImageSets given, IDispatch* parent, const api::Engine& engine);

    api::ImageSets Get();
    bool WasMade() const { return made_; }

private:
    api::ImageSets sets_;
    IDispatch* parent_;
    api::Engine engine_;
    bool made_ = false;
};

/// Tells the user, through the engine's log, that set `set` of `file` was left out of an Open and
/// why, in the words in which the host tells of a set that does not load.
void LogLeftOutSet(const api::Engine& engine, std::u16string_view file, std::u16string_view set,
                   HRESULT code, std::u16string_view reason);

/// 52011: this plug-in does not write sets.
[[noreturn]] void RefuseToSave();

/// What every image-set plug-in does the same way behind IHxImageSetFile, compiled once: its parent
/// and progress, the sets that LoadImageSet is given, and the file that they must come from. A
/// plug-in says how it probes, opens and loads. Everything here throws; the COM face reports.
class SetFileBody {
public:
    void OpenSets(BSTR fileName, IHxImageSets** imageSets);
    void LoadFrom(const VARIANT& imageSet, LONG flags) { LoadSets(imageSet, flags); }
    /// A null parent leaves the object without one, and is E_POINTER.
    void SetParent(IDispatch* parent);
    /// CanOpenFile's answer in `canOpen`, or the failure that the probe gives instead of one.
    HRESULT Probe(BSTR fileName, bool& canOpen);

    /// The engine that the parent leads to; E_POINTER without a parent.
    const api::Engine& Engine() const;
    IDispatch* ParentObject() const { return parent_.Get(); }
    HXU::CHxProgressMeter& Progress() { return progress_; }
    /// The file name of the last Open.
    const std::u16string& OpenedName() const { return openedName_; }

    /// 52018 unless the set is of the file of the last Open, whatever the case of its name.
    void RequireOpenedSet(const api::ImageSet& set) const;

protected:
    SetFileBody() = default;
    virtual ~SetFileBody();

    /// False for a file of another kind; a plug-in whose contract says why not throws that.
    virtual bool CanOpenFile(const std::filesystem::path& path) = 0;
    /// What CanOpenFile answers or throws, as a code. A plug-in that refuses most files of other
    /// kinds with a failure gives it here, which costs no exception.
    virtual HRESULT ProbeFile(const std::filesystem::path& path, bool& canOpen);
    /// Adds the sets that describe the file to `sets`.
    virtual void OpenFile(const std::filesystem::path& path, SetCollection& sets) = 0;
    /// By default the set given, or a collection's first; a plug-in that loads every set of a
    /// collection uses FindImageSets in its place.
    virtual void LoadSets(const VARIANT& imageSet, LONG flags);
    /// A set of the file of the last Open.
    virtual void LoadSet(const api::ImageSet& set, LONG flags) = 0;

private:
    ComPtr<IDispatch> parent_;
    api::Engine engine_;
    HXU::CHxProgressMeter progress_;
    std::u16string openedName_;
};

/// The COM face of IHxImageSetFile, or of a plug-in's interface derived from it, over SetFileBody.
/// Every failure is reported with the plug-in's help context. Only the set-file plug-in saves.
template <class Interface>
class CHxImageSetFileBase
    : public Implements<DispatchImpl<Interface>, HXU::CHxSupportErrorInfoImpl>,
      public SetFileBody {
public:
    HRESULT Open(BSTR fileName, IHxImageSets** imageSets) final
    {
        return Report([&] { OpenSets(fileName, imageSets); });
    }

    HRESULT Save(VARIANT, BSTR, VARIANT, LONG) override
    {
        return Report([] { RefuseToSave(); });
    }

    HRESULT LoadImageSet(VARIANT imageSet, LONG flags) final
    {
        return Report([&] { LoadFrom(imageSet, flags); });
    }

    /// A plug-in that also has IHxMultipleDocumentFile overrides it with a call of this one, so
    /// that one member serves the Parent of both interfaces.
    HRESULT putref_Parent(IDispatch* parent) override
    {
        return Report([&] { SetParent(parent); });
    }

    /// A probe that fails answers false as well as the failure.
    HRESULT CanOpen(BSTR fileName, VARIANT_BOOL* result) final
    {
        HRESULT refusal = S_OK;
        const HRESULT code = Report([&] {
            Out(result) = VARIANT_FALSE;
            bool canOpen = false;
            refusal = Probe(fileName, canOpen);
            *result = ToVariantBool(canOpen);
        });
        return FAILED(refusal) ? this->ReportHResult(refusal, helpContext_) : code;
    }

protected:
    CHxImageSetFileBase(REFCLSID clsid, DWORD helpContext)
        : CHxImageSetFileBase::Implements(Interface::kIid, clsid), helpContext_(helpContext)
    {
    }

    /// Tells the user that set `set` of the file being opened was left out, for the failure
    /// `reason`, described as a failed member of the plug-in would describe it.
    void LogLeftOut(std::u16string_view set, const std::exception_ptr& reason)
    {
        const HRESULT code = Report([&] { std::rethrow_exception(reason); });
        const std::optional<ErrorDetails> details = TakeThreadError();
        LogLeftOutSet(Engine(), OpenedName(), set, code,
                      details ? std::u16string_view(details->description) : u"");
    }

    /// Runs a member's body and reports what it throws with the plug-in's help context.
    template <class Body>
    HRESULT Report(Body&& body) noexcept
    {
        return this->Guarded(helpContext_, std::forward<Body>(body));
    }

private:
    DWORD helpContext_;
};

/// The class script that gives a plug-in its application identifier, for ClassEntry::script:
/// the identifier's key named for the library, and the module's key leading to it.
std::string PluginAppIdScript(std::string_view appId, std::string_view libraryName,
                              std::string_view moduleFile);

} // namespace hx::imagesets
