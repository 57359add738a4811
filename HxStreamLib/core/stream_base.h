#pragma once

#include "HxStreamLib/core/stream_session.h"
#include "common/errors/support_error_info.h"
#include "interfaces/HxStreamLib/stream.h"
#include "platform/com/object.h"

namespace hx::stream {

class StreamFiles;
class StreamInfo;
class StreamStorage;

/// The target of a stream's out parameter. A null pointer is E_INVALIDARG here.
template <class T>
T& Result(T* parameter)
{
    Require(parameter, E_INVALIDARG);
    return *parameter;
}

inline void ReturnText(BSTR* parameter, std::u16string_view text)
{
    BSTR& result = Result(parameter);
    result = AllocBstr(text);
}

/// The members of IHxStream, compiled once for all formats. A format derives from CHxStreamCommon,
/// which puts them behind the format's own interface.
class StreamBase : public Implements<HXU::CHxSupportErrorInfoImpl, Implementation<StreamBase>>,
                   public StreamFormat {
public:
    /// With it, ImplementationOf<StreamBase> finds the stream behind any of its interfaces.
    static constexpr IID kImplementationIid = Guid("1CEBCFA3-3672-11D4-81D4-0001022B014F");

    StreamBase(REFIID formatInterface, const FormatTraits& traits);
    ~StreamBase() override;

    // For a format that keeps its frames in files of this one's. Both throw.

    /// Reads one frame of the open file into one frame of an image, in the size of the image.
    void ReadStreamFrameInto(const api::Image& image, LONG imageFrame, LONG streamFrame);
    /// Writes one frame of an image as all that the open file holds.
    void WriteImageFrame(const api::Image& image, LONG imageFrame);

    // Life cycle.
    HRESULT Open(VARIANT source, hxfmFileMode mode);
    HRESULT Close();
    HRESULT Reset();
    HRESULT Clone(IHxStream** destination);
    HRESULT Duplicate(VARIANT destination);
    HRESULT get_IsOpen(VARIANT_BOOL* isOpen);
    HRESULT get_ReadWriteMode(hxfmFileMode* mode);
    HRESULT put_ReadWriteMode(hxfmFileMode mode);
    HRESULT get_Flags(hxsfStreamFlags* flags);
    HRESULT put_Flags(hxsfStreamFlags flags);

    // Reading and writing.
    HRESULT Read(LONG flags, IHxImage** image);
    HRESULT ReadFrames(VARIANT imageFrames, VARIANT streamFrames, hxlfLoadFlags flags,
                       IHxImage** image);
    HRESULT Write(VARIANT image);
    HRESULT get_LoadStatus(hxslsLoadStatus* status);

    // The file.
    HRESULT get_FileName(BSTR* name);
    HRESULT get_FullPathName(BSTR* path);
    HRESULT put_FullPathName(BSTR path);
    HRESULT get_Source(VARIANT* source);
    HRESULT put_Source(VARIANT source);
    HRESULT get_Destination(VARIANT* destination);
    HRESULT put_Destination(VARIANT destination);
    HRESULT get_IsMemoryFile(VARIANT_BOOL* isMemoryFile);
    HRESULT get_Format(BSTR* format);
    HRESULT put_Format(BSTR format);
    HRESULT get_StorageSize(LONG* size);

    // What is read of it.
    HRESULT get_Width(LONG* width);
    HRESULT put_Width(LONG width);
    HRESULT get_Height(LONG* height);
    HRESULT put_Height(LONG height);
    HRESULT get_Channels(LONG* channels);
    HRESULT put_Channels(LONG channels);
    HRESULT get_OriginX(LONG* x);
    HRESULT put_OriginX(LONG x);
    HRESULT get_OriginY(LONG* y);
    HRESULT put_OriginY(LONG y);
    HRESULT get_StartFrame(LONG* frame);
    HRESULT put_StartFrame(LONG frame);
    HRESULT get_EndFrame(LONG* frame);
    HRESULT put_EndFrame(LONG frame);
    HRESULT get_CurrentFrame(LONG* frame);
    HRESULT get_FrameRange(VARIANT* range);
    HRESULT put_FrameRange(VARIANT range);
    HRESULT get_LoadMethod(hxlfLoadFrame* method);
    HRESULT put_LoadMethod(hxlfLoadFrame method);
    HRESULT get_PreviewMode(VARIANT_BOOL* preview);
    HRESULT put_PreviewMode(VARIANT_BOOL preview);
    HRESULT get_PreviewWidth(LONG* width);
    HRESULT get_PreviewHeight(LONG* height);
    HRESULT get_LineSize(LONG* bytes);
    HRESULT get_BestFitMode(VARIANT_BOOL* bestFit);
    HRESULT put_BestFitMode(VARIANT_BOOL bestFit);
    HRESULT get_RangeMin(double* minimum);
    HRESULT put_RangeMin(double minimum);
    HRESULT get_RangeMax(double* maximum);
    HRESULT put_RangeMax(double maximum);
    HRESULT HasDynamicRange(VARIANT_BOOL* hasRange);
    HRESULT get_ShowProgressMeter(VARIANT_BOOL* show);
    HRESULT put_ShowProgressMeter(VARIANT_BOOL show);

    // What the file holds.
    HRESULT get_TotalFrames(LONG* count);
    HRESULT get_IsMovie(VARIANT_BOOL* isMovie);
    HRESULT get_BitDepth(LONG* bits);
    HRESULT get_SizeOfDataType(LONG* bytes);
    HRESULT get_DataTypeString(BSTR* text);
    HRESULT get_ColorSpace(BSTR* text);
    HRESULT get_Title(BSTR* title);
    HRESULT get_Comments(BSTR* comments);
    HRESULT get_Artist(BSTR* artist);

    // What the format can do.
    HRESULT get_SubClass(IDispatch** object);
    HRESULT put_SubClass(IDispatch* object);
    HRESULT get_ReadOnly(VARIANT_BOOL* readOnly);
    HRESULT get_IsLossy(VARIANT_BOOL* lossy);
    HRESULT get_FormatCharacteristics(hxsfFormatCharacteristics* characteristics);
    HRESULT SupportsImageType(VARIANT* type, VARIANT_BOOL* supported);
    HRESULT get_Compression(LONG* compression);
    HRESULT put_Compression(LONG compression);
    HRESULT GetCompressionName(LONG compression, BSTR* name);

    // What only some formats have.
    HRESULT get_DateTime(BSTR* text);
    HRESULT get_Software(BSTR* software);
    HRESULT get_WarningLevel(hxWarningLevel* level);
    HRESULT put_WarningLevel(hxWarningLevel level);
    HRESULT get_TagValue(LONG key, VARIANT* value);
    HRESULT put_TagValue(LONG key, VARIANT value);
    HRESULT AddTag(hxTiffTagDataType type, LONG key);
    HRESULT RemoveTag(LONG key);
    HRESULT GetListOfFrames(VARIANT* list, LONG* count);
    HRESULT get_MultipleResolution(VARIANT_BOOL* multiple);
    HRESULT get_ResolutionSizes(VARIANT* sizes);
    HRESULT get_Resolution(LONG* resolution);
    HRESULT put_Resolution(LONG resolution);

    // What the dispatcher answers.
    HRESULT get_Attributes(IHxStreamAttributes** attributes);
    HRESULT GetAllFileFormats(hxfmFileMode mode, VARIANT* extensions, VARIANT* descriptions,
                              LONG* count);
    HRESULT GetCompatibleFileFormats(hxfmFileMode mode, VARIANT* image, VARIANT* flags,
                                     VARIANT* extensions, VARIANT* descriptions, LONG* count);
    HRESULT GetFormatDescriptions(VARIANT* extensions, VARIANT* descriptions, LONG* count);
    HRESULT GetFormatExtensions(VARIANT* descriptions, VARIANT* extensions, LONG* count);
    HRESULT GetCompressionTypes(BSTR format, hxfmFileMode mode, VARIANT image,
                                VARIANT* descriptions, VARIANT* ids, LONG* count);
    HRESULT GetAdditionalOptions(LONG* number, BSTR format, hxfmFileMode mode, BSTR* description,
                                 hxsovtValueType* type, hxsguiGuiRepresentation* control,
                                 VARIANT* minimum, VARIANT* maximum, VARIANT* defaultValue,
                                 LONG* propertyId);

protected:
    bool IsOpen() const { return session_.IsOpen(); }

    IUnknown* FindInterface(REFIID iid) override;
    void FinalConstruct() override;
    void FinalRelease() noexcept override;

private:
    /// Stores a setting of the extent, both for this file and for those to come.
    void SetOutput(std::int32_t OutputGeometry::*field, LONG value);
    /// A size of the output, which from now on is the file's if it was not set.
    LONG SettledOutput(std::int32_t OutputGeometry::*field, LONG inFile);
    OutputGeometry SettledPreview();
    void CheckFrameSetting(LONG frame) const;
    void CopySettingsTo(StreamBase& other);
    ComPtr<IHxStream> Dispatcher();

    StreamState& stream_ = State();
    StreamSession session_{*this};
    std::unique_ptr<StreamStorage> storage_;
    std::unique_ptr<StreamInfo> info_;
    std::unique_ptr<StreamFiles> files_;
};

} // namespace hx::stream
