#pragma once

#include "interfaces/HxStreamLib/stream.h"

namespace HXU {

/// IHxStream with every member answering E_NOTIMPL and touching nothing, for a class that
/// presents itself as a stream and overrides the members that it has.
class CHxStreamMembersNotImplemented : public IHxStream {
public:
    HRESULT GetAdditionalOptions(LONG*, BSTR, hxfmFileMode, BSTR*, hxsovtValueType*,
                                 hxsguiGuiRepresentation*, VARIANT*, VARIANT*, VARIANT*,
                                 LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT Clone(IHxStream**) override { return E_NOTIMPL; }
    HRESULT Open(VARIANT, hxfmFileMode) override { return E_NOTIMPL; }
    HRESULT Close() override { return E_NOTIMPL; }
    HRESULT Read(LONG, IHxImage**) override { return E_NOTIMPL; }
    HRESULT Write(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_FileName(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_FullPathName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_FullPathName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Height(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Height(LONG) override { return E_NOTIMPL; }
    HRESULT get_Width(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Width(LONG) override { return E_NOTIMPL; }
    HRESULT get_Channels(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Channels(LONG) override { return E_NOTIMPL; }
    HRESULT get_Destination(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Destination(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Source(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_Source(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_IsMemoryFile(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_LineSize(LONG*) override { return E_NOTIMPL; }
    HRESULT get_DateTime(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Attributes(IHxStreamAttributes**) override { return E_NOTIMPL; }
    HRESULT get_SubClass(IDispatch**) override { return E_NOTIMPL; }
    HRESULT put_SubClass(IDispatch*) override { return E_NOTIMPL; }
    HRESULT get_ColorSpace(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Format(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Format(BSTR) override { return E_NOTIMPL; }
    HRESULT get_EndFrame(LONG*) override { return E_NOTIMPL; }
    HRESULT put_EndFrame(LONG) override { return E_NOTIMPL; }
    HRESULT get_CurrentFrame(LONG*) override { return E_NOTIMPL; }
    HRESULT get_StartFrame(LONG*) override { return E_NOTIMPL; }
    HRESULT put_StartFrame(LONG) override { return E_NOTIMPL; }
    HRESULT get_TotalFrames(LONG*) override { return E_NOTIMPL; }
    HRESULT get_OriginX(LONG*) override { return E_NOTIMPL; }
    HRESULT put_OriginX(LONG) override { return E_NOTIMPL; }
    HRESULT get_OriginY(LONG*) override { return E_NOTIMPL; }
    HRESULT put_OriginY(LONG) override { return E_NOTIMPL; }
    HRESULT get_BestFitMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_BestFitMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_LoadMethod(hxlfLoadFrame*) override { return E_NOTIMPL; }
    HRESULT put_LoadMethod(hxlfLoadFrame) override { return E_NOTIMPL; }
    HRESULT get_WarningLevel(hxWarningLevel*) override { return E_NOTIMPL; }
    HRESULT put_WarningLevel(hxWarningLevel) override { return E_NOTIMPL; }
    HRESULT get_IsMovie(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_SizeOfDataType(LONG*) override { return E_NOTIMPL; }
    HRESULT get_DataTypeString(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Title(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Comments(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Artist(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_Software(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_ReadWriteMode(hxfmFileMode*) override { return E_NOTIMPL; }
    HRESULT put_ReadWriteMode(hxfmFileMode) override { return E_NOTIMPL; }
    HRESULT get_IsOpen(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_ShowProgressMeter(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_ShowProgressMeter(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_ReadOnly(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_TagValue(LONG, VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_TagValue(LONG, VARIANT) override { return E_NOTIMPL; }
    HRESULT AddTag(hxTiffTagDataType, LONG) override { return E_NOTIMPL; }
    HRESULT RemoveTag(LONG) override { return E_NOTIMPL; }
    HRESULT GetAllFileFormats(hxfmFileMode, VARIANT*, VARIANT*, LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetCompatibleFileFormats(hxfmFileMode, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                     LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetFormatDescriptions(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetFormatExtensions(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetCompressionTypes(BSTR, hxfmFileMode, VARIANT, VARIANT*, VARIANT*, LONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT GetListOfFrames(VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_BitDepth(LONG*) override { return E_NOTIMPL; }
    HRESULT get_RangeMin(double*) override { return E_NOTIMPL; }
    HRESULT put_RangeMin(double) override { return E_NOTIMPL; }
    HRESULT get_RangeMax(double*) override { return E_NOTIMPL; }
    HRESULT put_RangeMax(double) override { return E_NOTIMPL; }
    HRESULT HasDynamicRange(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT Reset() override { return E_NOTIMPL; }
    HRESULT get_Compression(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Compression(LONG) override { return E_NOTIMPL; }
    HRESULT get_FrameRange(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_FrameRange(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_Flags(hxsfStreamFlags*) override { return E_NOTIMPL; }
    HRESULT put_Flags(hxsfStreamFlags) override { return E_NOTIMPL; }
    HRESULT get_PreviewMode(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_PreviewMode(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_PreviewWidth(LONG*) override { return E_NOTIMPL; }
    HRESULT get_PreviewHeight(LONG*) override { return E_NOTIMPL; }
    HRESULT get_StorageSize(LONG*) override { return E_NOTIMPL; }
    HRESULT ReadFrames(VARIANT, VARIANT, hxlfLoadFlags, IHxImage**) override { return E_NOTIMPL; }
    HRESULT Duplicate(VARIANT) override { return E_NOTIMPL; }
    HRESULT SupportsImageType(VARIANT*, VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_LoadStatus(hxslsLoadStatus*) override { return E_NOTIMPL; }
    HRESULT get_MultipleResolution(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_ResolutionSizes(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_Resolution(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Resolution(LONG) override { return E_NOTIMPL; }
    HRESULT get_IsLossy(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT get_FormatCharacteristics(hxsfFormatCharacteristics*) override { return E_NOTIMPL; }
    HRESULT GetCompressionName(LONG, BSTR*) override { return E_NOTIMPL; }

protected:
    CHxStreamMembersNotImplemented() = default;
    ~CHxStreamMembersNotImplemented() = default;
};

} // namespace HXU
