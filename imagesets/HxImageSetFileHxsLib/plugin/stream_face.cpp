/*
 * Answers the stream interface on behalf of a set file; apart from the tag members, the getters
 * give fixed values. AddTag notes a tag's type in tagTypes_, and put_TagValue looks it up there,
 * turns the value into bytes and writes them, encoded as text, in an element under the set element
 * that a save holds open. get_TagValue looks for an element of the same name under the set read
 * last and decodes it by the type written beside it. Writing therefore needs AddTag first and an
 * open target, while reading needs neither. Bodies that may throw run inside ReportStreamFailure,
 * so that exceptions leave as an HRESULT.
 */
#include "imagesets/HxImageSetFileHxsLib/plugin/stream_face.h"

#include "common/values/arrays.h"
#include "imagesets/HxImageSetFileHxsLib/document/user_data.h"
#include "imagesets/HxImageSetFileHxsLib/reader/set_element.h"
#include "platform/automation/bstr.h"
#include "platform/automation/variant.h"
#include "platform/text/encoding.h"
#include "platform/typelib/invoke.h"

#include <cstring>

namespace hx::imagesets {
namespace {

constexpr std::u16string_view kFormat = u"TIF";
/// Sequences (0x1), tags (0x2), TIFF (0x100).
constexpr auto kCharacteristics = hxsfFormatCharacteristics(0x103);
constexpr auto kReadAndWrite = hxfmFileMode(3);

// Every type not listed counts as one byte, so the caller must have refused unknown types first.
// TagValueOf does so, which leaves VT_UI1 as the only type that reaches the default.
std::size_t ElementBytes(VARTYPE type)
{
    switch (type) {
    case VT_I2:
        return 2;
    case VT_I4:
    case VT_R4:
        return 4;
    case VT_R8:
        return 8;
    default:
        return 1;
    }
}

/// The first child of the set element that holds the tag's value, with its type and length;
/// nothing where either is 0.
struct TagElement {
    XmlNode node;
    VARTYPE type;
    std::int32_t length;
};

std::optional<TagElement> FindTagElement(const XmlNode& set, LONG key)
{
    if (!set)
        return std::nullopt;
    // The name is built by the same function that put_TagValue writes with, and is turned to UTF-8
    // once because the nodes are compared in that form. The match is exact, case included.
    const std::string name = ToUtf8(UserDataElementName(key));
    for (XmlNode child = set.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() || child.NameView() != name)
            continue;
        const SetElement element(child);
        const std::int32_t type = element.Int(u"vType").value_or(0);
        const std::int32_t length = element.Int(u"length").value_or(0);
        // The first element of the name decides: when its type or length is missing or 0, a later
        // element of the same name is not tried.
        if (type == 0 || length == 0)
            return std::nullopt;
        return TagElement{child, VARTYPE(type), length};
    }
    return std::nullopt;
}

/// The value that a tag element holds: a text of its UTF-16 code units, or an array of as many
/// whole elements as its bytes make. A type that no tag is stored as gives nothing.
///
/// The length of a text counts the characters of its bytes; that of an array counts its
/// elements, fewer than its characters, so an array is read to the end of its text.
Variant TagValueOf(const TagElement& tag)
{
    std::string text = tag.node.TextUtf8();
    // The cut comes before the decoding, because the length counts encoded characters. With a
    // length of 8, a text of 10 characters is decoded from its first 8; a length past the end, or
    // a negative one, which becomes a huge size, cuts nothing.
    if (tag.type == VT_BSTR)
        text.resize(std::min(text.size(), std::size_t(tag.length)));
    const Bytes bytes = DecodeUserData(text);
    if (tag.type == VT_BSTR) {
        // Two bytes make one code unit, so an odd last byte is dropped: 7 bytes give 3 units.
        std::u16string value(bytes.size() / 2, u'\0');
        std::memcpy(value.data(), bytes.data(), value.size() * 2);
        return Variant(value);
    }
    if (tag.type != VT_UI1 && tag.type != VT_I2 && tag.type != VT_I4 && tag.type != VT_R4 &&
        tag.type != VT_R8)
        return {};
    // The division rounds down, so bytes that do not fill an element are left out: 10 bytes of
    // VT_I4 give 2 elements, and the last 2 bytes are ignored.
    const std::size_t count = bytes.size() / ElementBytes(tag.type);
    return HXU::detail::CreateArrayFrom(tag.type, {count}, bytes.data(), count);
}

/// The bytes of a value as a tag of the type stores them, and the count that its "length"
/// describes: of bytes for a text, of elements for an array.
struct StoredValue {
    Bytes bytes;
    std::size_t count;
};

template <class T>
StoredValue ArrayBytes(const VARIANT& value)
{
    // The bytes are copied out while the array argument is still in scope, so the result does not
    // depend on the caller's array. Three VT_I2 elements give 6 bytes and a count of 3.
    const HXU::ArrayArgument<T> elements(value);
    const auto* first = reinterpret_cast<const std::uint8_t*>(elements.data());
    return {Bytes(first, first + elements.size() * sizeof(T)), elements.size()};
}

// Chooses the byte form by the tag's registered type, not by the type of the value given. The
// caller refuses VT_EMPTY beforehand, since the default here would treat it as an array of bytes.
StoredValue StoredBytes(const VARIANT& value, VARTYPE type)
{
    switch (type) {
    case VT_BSTR: {
        Variant text;
        // Any value that Automation can turn into text is taken: the integer 12 becomes "12",
        // stored as 4 bytes with a count of 4. The terminating null is not stored. A value that
        // cannot be converted fails here.
        Check(VariantChangeType(&text, &value, 0, VT_BSTR));
        const std::u16string_view characters = View(text.bstrVal);
        const auto* first = reinterpret_cast<const std::uint8_t*>(characters.data());
        return {Bytes(first, first + characters.size() * 2), characters.size() * 2};
    }
    case VT_I2:
        return ArrayBytes<std::int16_t>(value);
    case VT_I4:
        return ArrayBytes<std::int32_t>(value);
    case VT_R4:
        return ArrayBytes<float>(value);
    case VT_R8:
        return ArrayBytes<double>(value);
    default:
        return ArrayBytes<std::uint8_t>(value);
    }
}

} // namespace

HRESULT CHxSetFileStreamFace::GetTypeInfoCount(UINT* count)
{
    return ToHResult([&] { Out(count) = 1; });
}

HRESULT CHxSetFileStreamFace::GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo)
{
    // There is one type description, as GetTypeInfoCount says, so 0 is the only index.
    if (index != 0)
        return DISP_E_BADINDEX;
    return hx::GetTypeInfo(IHxStream::kDispatchTable, typeInfo);
}

HRESULT CHxSetFileStreamFace::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return names && ids ? hx::GetIDsOfNames(IHxStream::kDispatchTable, names, count, ids)
                        : E_POINTER;
}

HRESULT CHxSetFileStreamFace::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* arguments,
                                     VARIANT* result, EXCEPINFO* exception, UINT* badArgument)
{
    // The table belongs to IHxStream, so the object is handed over as that base; a plain "this"
    // could be a different address under multiple inheritance.
    return hx::Invoke(IHxStream::kDispatchTable, static_cast<IHxStream*>(this), id, flags,
                      arguments, result, exception, badArgument);
}

HRESULT CHxSetFileStreamFace::Close()
{
    return S_OK;
}

HRESULT CHxSetFileStreamFace::put_Destination(VARIANT value)
{
    // Script callers may pass a variable as a reference to another VARIANT. One such level is
    // followed, so that an empty variable counts as empty too.
    const VARIANT& target =
        value.vt == (VT_VARIANT | VT_BYREF) && value.pvarVal ? *value.pvarVal : value;
    return target.vt == VT_EMPTY ? S_OK : E_NOTIMPL;
}

HRESULT CHxSetFileStreamFace::get_IsMemoryFile(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_FALSE; });
}

HRESULT CHxSetFileStreamFace::get_Format(BSTR* value)
{
    return ReportStreamFailure([&] {
        BSTR& format = Out(value);
        format = AllocBstr(kFormat);
    });
}

HRESULT CHxSetFileStreamFace::get_CurrentFrame(LONG* value)
{
    return ReportStreamFailure([&] { Out(value) = 0; });
}

HRESULT CHxSetFileStreamFace::get_StartFrame(LONG* value)
{
    return ReportStreamFailure([&] { Out(value) = 0; });
}

HRESULT CHxSetFileStreamFace::get_TotalFrames(LONG* value)
{
    return ReportStreamFailure([&] { Out(value) = 1; });
}

HRESULT CHxSetFileStreamFace::get_OriginX(LONG* value)
{
    return ReportStreamFailure([&] { Out(value) = 0; });
}

HRESULT CHxSetFileStreamFace::get_OriginY(LONG* value)
{
    return ReportStreamFailure([&] { Out(value) = 0; });
}

HRESULT CHxSetFileStreamFace::get_BestFitMode(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_FALSE; });
}

HRESULT CHxSetFileStreamFace::get_LoadMethod(hxlfLoadFrame* value)
{
    return ReportStreamFailure([&] { Out(value) = hxlfLoadFrame(0); });
}

HRESULT CHxSetFileStreamFace::get_WarningLevel(hxWarningLevel* value)
{
    return ReportStreamFailure([&] { Out(value) = hxWarningLevel(0); });
}

HRESULT CHxSetFileStreamFace::get_IsMovie(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_FALSE; });
}

HRESULT CHxSetFileStreamFace::get_SizeOfDataType(LONG* value)
{
    // The size is given, yet the member says that it has none.
    const HRESULT given = ReportStreamFailure([&] { Out(value) = 1; });
    // A failure to hand out the value, as from a bad pointer, takes precedence over E_NOTIMPL.
    return FAILED(given) ? given : E_NOTIMPL;
}

HRESULT CHxSetFileStreamFace::get_DataTypeString(BSTR* value)
{
    const HRESULT given = ReportStreamFailure([&] {
        BSTR& type = Out(value);
        type = AllocBstr(u"Unsigned Char");
    });
    return FAILED(given) ? given : E_NOTIMPL;
}

HRESULT CHxSetFileStreamFace::get_ReadWriteMode(hxfmFileMode* value)
{
    return ReportStreamFailure([&] { Out(value) = kReadAndWrite; });
}

HRESULT CHxSetFileStreamFace::get_IsOpen(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_TRUE; });
}

HRESULT CHxSetFileStreamFace::get_ShowProgressMeter(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_TRUE; });
}

HRESULT CHxSetFileStreamFace::get_ReadOnly(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_TRUE; });
}

HRESULT CHxSetFileStreamFace::get_TagValue(LONG key, VARIANT* value)
{
    return ReportStreamFailure([&] {
        // The result is made empty before the search, so a tag that is not found reads as an empty
        // value and not as a failure, and the caller holds a valid VARIANT even if decoding
        // throws. What was there before is not released, as usual for an out parameter.
        Out(value).vt = VT_EMPTY;
        // Detach passes ownership of the text or array to the caller, who has to clear it.
        if (const std::optional<TagElement> tag = FindTagElement(TagSource(), key))
            *value = TagValueOf(*tag).Detach();
    });
}

HRESULT CHxSetFileStreamFace::put_TagValue(LONG key, VARIANT value)
{
    // The type comes from the registration alone, so a key that AddTag never saw is refused before
    // the target is looked at.
    const auto registered = tagTypes_.find(key);
    if (registered == tagTypes_.end())
        return E_INVALIDARG;
    UserDataWindow& target = TagTarget();
    // Tags can be written only while a save holds the set element open; at other times the call
    // fails and nothing is kept for later.
    if (!target.IsOpen())
        return E_FAIL;
    return ReportStreamFailure([&] {
        const VARIANT& given =
            value.vt == (VT_VARIANT | VT_BYREF) && value.pvarVal ? *value.pvarVal : value;
        const VARTYPE type = UserDataVarType(registered->second);
        // AddTag takes any type, so one that has no stored form comes to light here, at the first
        // value.
        Require(type != VT_EMPTY, E_INVALIDARG, "the tag has a type that no value is stored as");
        // The conversion comes before the element is created, so a value of the wrong kind fails
        // without leaving an empty element in the document.
        const StoredValue stored = StoredBytes(given, type);
        XmlNode element = target.WriteUserData(UserDataElementName(key), type,
                                               EncodedUserDataLength(stored.count));
        element.AppendText(FromUtf8(EncodeUserData(stored.bytes)));
        target.AppendCurrentIndent(element);
    });
}

HRESULT CHxSetFileStreamFace::AddTag(hxTiffTagDataType type, LONG key)
{
    // The assignment also replaces an earlier type; values already written keep the type stored in
    // their own elements.
    tagTypes_[key] = int(type);
    return S_OK;
}

HRESULT CHxSetFileStreamFace::RemoveTag(LONG)
{
    return S_OK;
}

HRESULT CHxSetFileStreamFace::get_PreviewMode(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_FALSE; });
}

HRESULT CHxSetFileStreamFace::get_LoadStatus(hxslsLoadStatus* value)
{
    return ReportStreamFailure([&] {
        // The pointer is tested here and not through Out, so that null fails with E_INVALIDARG.
        Require(value, E_INVALIDARG);
        *value = hxslsLoadStatus(0);
    });
}

HRESULT CHxSetFileStreamFace::get_MultipleResolution(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_FALSE; });
}

HRESULT CHxSetFileStreamFace::get_Resolution(LONG* value)
{
    return ReportStreamFailure([&] { Out(value) = 0; });
}

HRESULT CHxSetFileStreamFace::get_IsLossy(VARIANT_BOOL* value)
{
    return ReportStreamFailure([&] { Out(value) = VARIANT_FALSE; });
}

HRESULT CHxSetFileStreamFace::get_FormatCharacteristics(hxsfFormatCharacteristics* value)
{
    return ReportStreamFailure([&] { Out(value) = kCharacteristics; });
}

} // namespace hx::imagesets
