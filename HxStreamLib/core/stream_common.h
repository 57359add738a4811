#pragma once

#include "HxStreamLib/core/stream_base.h"
#include "platform/typelib/dispatch_impl.h"

namespace hx::stream {

/// The base of a format class, whose interface derives from IHxStream. The class overrides hooks of
/// StreamFormat and, where its files have more to say, members of IHxStream.
///
/// Everything here only forwards, so that each format compiles none of the stream itself.
template <class Interface>
class CHxStreamCommon : public Implements<DispatchImpl<Interface>, StreamBase> {
    using Body = StreamBase;

public:
    explicit CHxStreamCommon(const FormatTraits& traits)
        : Implements<DispatchImpl<Interface>, StreamBase>(Interface::kIid, traits)
    {
    }

    HRESULT Open(VARIANT source, hxfmFileMode mode) override { return Body::Open(source, mode); }
    HRESULT Close() override { return Body::Close(); }
    HRESULT Reset() override { return Body::Reset(); }
    HRESULT Clone(IHxStream** v) override { return Body::Clone(v); }
    HRESULT Duplicate(VARIANT v) override { return Body::Duplicate(v); }
    HRESULT get_IsOpen(VARIANT_BOOL* v) override { return Body::get_IsOpen(v); }
    HRESULT get_ReadWriteMode(hxfmFileMode* v) override { return Body::get_ReadWriteMode(v); }
    HRESULT put_ReadWriteMode(hxfmFileMode v) override { return Body::put_ReadWriteMode(v); }
    HRESULT get_Flags(hxsfStreamFlags* v) override { return Body::get_Flags(v); }
    HRESULT put_Flags(hxsfStreamFlags v) override { return Body::put_Flags(v); }

    HRESULT Read(LONG flags, IHxImage** image) override { return Body::Read(flags, image); }
    HRESULT ReadFrames(VARIANT imageFrames, VARIANT streamFrames, hxlfLoadFlags flags,
                       IHxImage** image) override
    {
        return Body::ReadFrames(imageFrames, streamFrames, flags, image);
    }
    HRESULT Write(VARIANT v) override { return Body::Write(v); }
    HRESULT get_LoadStatus(hxslsLoadStatus* v) override { return Body::get_LoadStatus(v); }

    HRESULT get_FileName(BSTR* v) override { return Body::get_FileName(v); }
    HRESULT get_FullPathName(BSTR* v) override { return Body::get_FullPathName(v); }
    HRESULT put_FullPathName(BSTR v) override { return Body::put_FullPathName(v); }
    HRESULT get_Source(VARIANT* v) override { return Body::get_Source(v); }
    HRESULT put_Source(VARIANT v) override { return Body::put_Source(v); }
    HRESULT get_Destination(VARIANT* v) override { return Body::get_Destination(v); }
    HRESULT put_Destination(VARIANT v) override { return Body::put_Destination(v); }
    HRESULT get_IsMemoryFile(VARIANT_BOOL* v) override { return Body::get_IsMemoryFile(v); }
    HRESULT get_Format(BSTR* v) override { return Body::get_Format(v); }
    HRESULT put_Format(BSTR v) override { return Body::put_Format(v); }
    HRESULT get_StorageSize(LONG* v) override { return Body::get_StorageSize(v); }

    HRESULT get_Width(LONG* v) override { return Body::get_Width(v); }
    HRESULT put_Width(LONG v) override { return Body::put_Width(v); }
    HRESULT get_Height(LONG* v) override { return Body::get_Height(v); }
    HRESULT put_Height(LONG v) override { return Body::put_Height(v); }
    HRESULT get_Channels(LONG* v) override { return Body::get_Channels(v); }
    HRESULT put_Channels(LONG v) override { return Body::put_Channels(v); }
    HRESULT get_OriginX(LONG* v) override { return Body::get_OriginX(v); }
    HRESULT put_OriginX(LONG v) override { return Body::put_OriginX(v); }
    HRESULT get_OriginY(LONG* v) override { return Body::get_OriginY(v); }
    HRESULT put_OriginY(LONG v) override { return Body::put_OriginY(v); }
    HRESULT get_StartFrame(LONG* v) override { return Body::get_StartFrame(v); }
    HRESULT put_StartFrame(LONG v) override { return Body::put_StartFrame(v); }
    HRESULT get_EndFrame(LONG* v) override { return Body::get_EndFrame(v); }
    HRESULT put_EndFrame(LONG v) override { return Body::put_EndFrame(v); }
    HRESULT get_CurrentFrame(LONG* v) override { return Body::get_CurrentFrame(v); }
    HRESULT get_FrameRange(VARIANT* v) override { return Body::get_FrameRange(v); }
    HRESULT put_FrameRange(VARIANT v) override { return Body::put_FrameRange(v); }
    HRESULT get_LoadMethod(hxlfLoadFrame* v) override { return Body::get_LoadMethod(v); }
    HRESULT put_LoadMethod(hxlfLoadFrame v) override { return Body::put_LoadMethod(v); }
    HRESULT get_PreviewMode(VARIANT_BOOL* v) override { return Body::get_PreviewMode(v); }
    HRESULT put_PreviewMode(VARIANT_BOOL v) override { return Body::put_PreviewMode(v); }
    HRESULT get_PreviewWidth(LONG* v) override { return Body::get_PreviewWidth(v); }
    HRESULT get_PreviewHeight(LONG* v) override { return Body::get_PreviewHeight(v); }
    HRESULT get_LineSize(LONG* v) override { return Body::get_LineSize(v); }
    HRESULT get_BestFitMode(VARIANT_BOOL* v) override { return Body::get_BestFitMode(v); }
    HRESULT put_BestFitMode(VARIANT_BOOL v) override { return Body::put_BestFitMode(v); }
    HRESULT get_RangeMin(double* v) override { return Body::get_RangeMin(v); }
    HRESULT put_RangeMin(double v) override { return Body::put_RangeMin(v); }
    HRESULT get_RangeMax(double* v) override { return Body::get_RangeMax(v); }
    HRESULT put_RangeMax(double v) override { return Body::put_RangeMax(v); }
    HRESULT HasDynamicRange(VARIANT_BOOL* v) override { return Body::HasDynamicRange(v); }
    HRESULT get_ShowProgressMeter(VARIANT_BOOL* v) override
    {
        return Body::get_ShowProgressMeter(v);
    }
    HRESULT put_ShowProgressMeter(VARIANT_BOOL v) override
    {
        return Body::put_ShowProgressMeter(v);
    }

    HRESULT get_TotalFrames(LONG* v) override { return Body::get_TotalFrames(v); }
    HRESULT get_IsMovie(VARIANT_BOOL* v) override { return Body::get_IsMovie(v); }
    HRESULT get_BitDepth(LONG* v) override { return Body::get_BitDepth(v); }
    HRESULT get_SizeOfDataType(LONG* v) override { return Body::get_SizeOfDataType(v); }
    HRESULT get_DataTypeString(BSTR* v) override { return Body::get_DataTypeString(v); }
    HRESULT get_ColorSpace(BSTR* v) override { return Body::get_ColorSpace(v); }
    HRESULT get_Title(BSTR* v) override { return Body::get_Title(v); }
    HRESULT get_Comments(BSTR* v) override { return Body::get_Comments(v); }
    HRESULT get_Artist(BSTR* v) override { return Body::get_Artist(v); }

    HRESULT get_SubClass(IDispatch** v) override { return Body::get_SubClass(v); }
    HRESULT put_SubClass(IDispatch* v) override { return Body::put_SubClass(v); }
    HRESULT get_ReadOnly(VARIANT_BOOL* v) override { return Body::get_ReadOnly(v); }
    HRESULT get_IsLossy(VARIANT_BOOL* v) override { return Body::get_IsLossy(v); }
    HRESULT get_FormatCharacteristics(hxsfFormatCharacteristics* v) override
    {
        return Body::get_FormatCharacteristics(v);
    }
    HRESULT SupportsImageType(VARIANT* type, VARIANT_BOOL* supported) override
    {
        return Body::SupportsImageType(type, supported);
    }
    HRESULT get_Compression(LONG* v) override { return Body::get_Compression(v); }
    HRESULT put_Compression(LONG v) override { return Body::put_Compression(v); }
    HRESULT GetCompressionName(LONG compression, BSTR* name) override
    {
        return Body::GetCompressionName(compression, name);
    }

    HRESULT get_DateTime(BSTR* v) override { return Body::get_DateTime(v); }
    HRESULT get_Software(BSTR* v) override { return Body::get_Software(v); }
    HRESULT get_WarningLevel(hxWarningLevel* v) override { return Body::get_WarningLevel(v); }
    HRESULT put_WarningLevel(hxWarningLevel v) override { return Body::put_WarningLevel(v); }
    HRESULT get_TagValue(LONG key, VARIANT* value) override
    {
        return Body::get_TagValue(key, value);
    }
    HRESULT put_TagValue(LONG key, VARIANT value) override
    {
        return Body::put_TagValue(key, value);
    }
    HRESULT AddTag(hxTiffTagDataType type, LONG key) override { return Body::AddTag(type, key); }
    HRESULT RemoveTag(LONG v) override { return Body::RemoveTag(v); }
    HRESULT GetListOfFrames(VARIANT* list, LONG* count) override
    {
        return Body::GetListOfFrames(list, count);
    }
    HRESULT get_MultipleResolution(VARIANT_BOOL* v) override
    {
        return Body::get_MultipleResolution(v);
    }
    HRESULT get_ResolutionSizes(VARIANT* v) override { return Body::get_ResolutionSizes(v); }
    HRESULT get_Resolution(LONG* v) override { return Body::get_Resolution(v); }
    HRESULT put_Resolution(LONG v) override { return Body::put_Resolution(v); }

    HRESULT get_Attributes(IHxStreamAttributes** v) override { return Body::get_Attributes(v); }
    HRESULT GetAllFileFormats(hxfmFileMode mode, VARIANT* extensions, VARIANT* descriptions,
                              LONG* count) override
    {
        return Body::GetAllFileFormats(mode, extensions, descriptions, count);
    }
    HRESULT GetCompatibleFileFormats(hxfmFileMode mode, VARIANT* image, VARIANT* flags,
                                     VARIANT* extensions, VARIANT* descriptions,
                                     LONG* count) override
    {
        return Body::GetCompatibleFileFormats(mode, image, flags, extensions, descriptions, count);
    }
    HRESULT GetFormatDescriptions(VARIANT* extensions, VARIANT* descriptions, LONG* count) override
    {
        return Body::GetFormatDescriptions(extensions, descriptions, count);
    }
    HRESULT GetFormatExtensions(VARIANT* descriptions, VARIANT* extensions, LONG* count) override
    {
        return Body::GetFormatExtensions(descriptions, extensions, count);
    }
    HRESULT GetCompressionTypes(BSTR format, hxfmFileMode mode, VARIANT image,
                                VARIANT* descriptions, VARIANT* ids, LONG* count) override
    {
        return Body::GetCompressionTypes(format, mode, image, descriptions, ids, count);
    }
    HRESULT GetAdditionalOptions(LONG* number, BSTR format, hxfmFileMode mode, BSTR* description,
                                 hxsovtValueType* type, hxsguiGuiRepresentation* control,
                                 VARIANT* minimum, VARIANT* maximum, VARIANT* defaultValue,
                                 LONG* propertyId) override
    {
        return Body::GetAdditionalOptions(number, format, mode, description, type, control, minimum,
                                          maximum, defaultValue, propertyId);
    }
};

} // namespace hx::stream
