#pragma once

#include "HxStreamLib/dispatch/dispatcher_base.h"

namespace hx::stream {

/// The members of IHxStream that describe formats rather than a file.
class DirectoryMembers : public HXU::CHxOperator<IHxStream, DispatcherBase> {
public:
    DirectoryMembers() : CHxDispatchImpl(CLSID_HxStream) {}

    HRESULT GetAllFileFormats(hxfmFileMode mode, VARIANT* extensions, VARIANT* descriptions,
                              LONG* count) final;
    HRESULT GetCompatibleFileFormats(hxfmFileMode mode, VARIANT* image, VARIANT* flags,
                                     VARIANT* extensions, VARIANT* descriptions, LONG* count) final;
    HRESULT GetFormatDescriptions(VARIANT* formatKeys, VARIANT* descriptions, LONG* count) final;
    HRESULT GetFormatExtensions(VARIANT* formatKeys, VARIANT* extensions, LONG* count) final;
    HRESULT GetCompressionTypes(BSTR formatKey, hxfmFileMode mode, VARIANT image,
                                VARIANT* descriptions, VARIANT* ids, LONG* count) final;
    HRESULT GetCompressionName(LONG compression, BSTR* name) final;
    HRESULT GetAdditionalOptions(LONG* number, BSTR formatKey, hxfmFileMode mode, BSTR* description,
                                 hxsovtValueType* type, hxsguiGuiRepresentation* gui,
                                 VARIANT* minimum, VARIANT* maximum, VARIANT* initial,
                                 LONG* propertyId) final;

private:
    /// The format object that is to list the compressions of its format itself, if any.
    FormatObject CustomCompressionSource(std::u16string_view formatKey) const;

    /// A format object that has no list of its own hands the question back.
    bool askingFormatForCompressions_ = false;
};

} // namespace hx::stream
