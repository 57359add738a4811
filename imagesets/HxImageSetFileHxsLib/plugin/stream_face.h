#pragma once

#include "common/objects/stream_members.h"
#include "imagesets/HxImageSetFileHxsLib/writer/user_data_window.h"
#include "platform/xml/xml.h"

#include <functional>
#include <unordered_map>

namespace hx::imagesets {

/// The plug-in object as code written for streams sees it: a one-frame, read-only, 8-bit TIFF
/// stream that is always open, whose one real feature is TIFF tag values. Tags registered with
/// AddTag are stored while a set file is written, as user data of the set's element, and read
/// back from the element of the set read last.
///
/// The members that a set file has no use for answer E_NOTIMPL and touch nothing.
class CHxSetFileStreamFace : public HXU::CHxStreamMembersNotImplemented {
public:
    // IDispatch, over the stream interface's own table.
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments, VARIANT* result,
                   EXCEPINFO* exception, UINT* badArgument) override;

    HRESULT Close() override;
    HRESULT put_Destination(VARIANT value) override;
    HRESULT get_IsMemoryFile(VARIANT_BOOL* value) override;
    HRESULT get_Format(BSTR* value) override;
    HRESULT get_CurrentFrame(LONG* value) override;
    HRESULT get_StartFrame(LONG* value) override;
    HRESULT get_TotalFrames(LONG* value) override;
    HRESULT get_OriginX(LONG* value) override;
    HRESULT get_OriginY(LONG* value) override;
    HRESULT get_BestFitMode(VARIANT_BOOL* value) override;
    HRESULT get_LoadMethod(hxlfLoadFrame* value) override;
    HRESULT get_WarningLevel(hxWarningLevel* value) override;
    HRESULT get_IsMovie(VARIANT_BOOL* value) override;
    HRESULT get_SizeOfDataType(LONG* value) override;
    HRESULT get_DataTypeString(BSTR* value) override;
    HRESULT get_ReadWriteMode(hxfmFileMode* value) override;
    HRESULT get_IsOpen(VARIANT_BOOL* value) override;
    HRESULT get_ShowProgressMeter(VARIANT_BOOL* value) override;
    HRESULT get_ReadOnly(VARIANT_BOOL* value) override;
    HRESULT get_TagValue(LONG Key, VARIANT* value) override;
    HRESULT put_TagValue(LONG Key, VARIANT value) override;
    HRESULT AddTag(hxTiffTagDataType datatype, LONG Key) override;
    HRESULT RemoveTag(LONG Key) override;
    HRESULT get_PreviewMode(VARIANT_BOOL* value) override;
    HRESULT get_LoadStatus(hxslsLoadStatus* value) override;
    HRESULT get_MultipleResolution(VARIANT_BOOL* value) override;
    HRESULT get_Resolution(LONG* value) override;
    HRESULT get_IsLossy(VARIANT_BOOL* value) override;
    HRESULT get_FormatCharacteristics(hxsfFormatCharacteristics* value) override;

protected:
    CHxSetFileStreamFace() = default;
    ~CHxSetFileStreamFace() = default;

    /// Runs a member's body and reports what it throws, as the plug-in reports its failures.
    virtual HRESULT ReportStreamFailure(const std::function<void()>& body) noexcept = 0;
    /// The "ImageSet" element read last, whose children hold tag values; null before any.
    virtual XmlNode TagSource() const = 0;
    /// The set element that a save holds open for user data.
    virtual UserDataWindow& TagTarget() = 0;

private:
    /// The TIFF field type of each tag registered; a tag registered again takes the new type.
    std::unordered_map<LONG, int> tagTypes_;
};

} // namespace hx::imagesets
