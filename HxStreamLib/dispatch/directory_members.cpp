/*
 * Answers questions about formats: their extensions, descriptions, compressions and save options.
 * The members that return lists put them into the caller's VARIANT arguments through Replace and
 * report a count, which gets a starting value before the work that can throw. For compressions a
 * format object may be asked instead of the directory; if it has no list of its own it calls back
 * here, and askingFormatForCompressions_ then ends the round trip.
 */
#include "HxStreamLib/dispatch/directory_members.h"

#include "HxStreamLib/core/stream_base.h"
#include "HxStreamLib/dispatch/compatible_formats.h"
#include "HxStreamLib/dispatch/compression_types.h"
#include "HxStreamLib/dispatch/save_options.h"
#include "common/values/arrays.h"
#include "platform/base/scope.h"

namespace hx::stream {
namespace {

/// GetFormatDescriptions and GetFormatExtensions have always counted one too many, and their
/// callers allow for it.
constexpr LONG kExtraCount = 1;

void Replace(VARIANT* argument, Variant value)
{
    HXU::MoveVariant(HXU::ResolveVariantTarget(Result(argument)), std::move(value));
}

/// Returns the number of texts.
LONG ReplaceByTexts(VARIANT* argument, const TextList& texts)
{
    Replace(argument, HXU::MakeArray(std::vector<Bstr>(texts.begin(), texts.end())));
    return static_cast<LONG>(texts.size());
}

TextList TextsOf(VARIANT* argument)
{
    TextList texts;
    for (const Bstr& text : HXU::ArrayArgument<Bstr>(Result(argument)))
        texts.push_back(text.String());
    return texts;
}

} // namespace

HRESULT DirectoryMembers::GetAllFileFormats(hxfmFileMode mode, VARIANT* extensions,
                                            VARIANT* descriptions, LONG* count)
{
    return Guarded(kIdGetAllFileFormats, [&] {
        // A call that fails on the way leaves -1 here, while the other counting members start from
        // 0.
        Result(count) = -1;
        const TextList formatKeys = EnumerateFormatKeys(mode);
        ReplaceByTexts(descriptions, LookupFormatDescriptions(formatKeys));
        *count = ReplaceByTexts(extensions, LookupFormatExtensions(formatKeys));
    });
}

HRESULT DirectoryMembers::GetCompatibleFileFormats(hxfmFileMode mode, VARIANT* image, VARIANT*,
                                                   VARIANT* extensions, VARIANT* descriptions,
                                                   LONG* count)
{
    return Guarded(kIdGetCompatibleFileFormats, [&] {
        Result(count) = 0;
        const TextList formatKeys = FindCompatibleFormatKeys(mode, Result(image));
        ReplaceByTexts(extensions, LookupFormatExtensions(formatKeys));
        *count = ReplaceByTexts(descriptions, LookupFormatDescriptions(formatKeys));
    });
}

HRESULT DirectoryMembers::GetFormatDescriptions(VARIANT* formatKeys, VARIANT* descriptions,
                                                LONG* count)
{
    return Guarded(kIdGetFormatDescriptions, [&] {
        Result(count) = 0;
        // The keys are copied and looked up before descriptions is written, so one VARIANT can
        // serve as both arguments. An array of three texts is reported as 4.
        const TextList texts = LookupFormatDescriptions(TextsOf(formatKeys));
        *count = ReplaceByTexts(descriptions, texts) + kExtraCount;
    });
}

HRESULT DirectoryMembers::GetFormatExtensions(VARIANT* formatKeys, VARIANT* extensions, LONG* count)
{
    return Guarded(kIdGetFormatExtensions, [&] {
        Result(count) = 0;
        const TextList texts = LookupFormatExtensions(TextsOf(formatKeys));
        *count = ReplaceByTexts(extensions, texts) + kExtraCount;
    });
}

HRESULT DirectoryMembers::GetCompressionTypes(BSTR formatKey, hxfmFileMode mode, VARIANT image,
                                              VARIANT* descriptions, VARIANT* ids, LONG* count)
{
    return Guarded(kIdGetCompressionTypes, [&] {
        Result(count) = 0;
        if (const FormatObject format = CustomCompressionSource(View(formatKey))) {
            // If the object passes the question back to this dispatcher, the flag makes
            // CustomCompressionSource return nothing, and the directory answers instead of a
            // second object being created. The flag gets its old value back when the call ends,
            // even by an exception.
            const ScopedValue asking(askingFormatForCompressions_, true);
            return format->GetCompressionTypes(formatKey, mode, image, descriptions, ids, count);
        }
        if (const auto types = ListCompressionTypes(View(formatKey), image)) {
            Replace(ids, HXU::MakeArray(types->codes));
            *count = ReplaceByTexts(descriptions, types->names);
        } else {
            // A format without attributes gives two empty values, whereas one that offers no
            // compression gives two empty arrays; the count is 0 in both cases.
            Replace(ids, {});
            Replace(descriptions, {});
        }
        return S_OK;
    });
}

HRESULT DirectoryMembers::GetCompressionName(LONG compression, BSTR* name)
{
    return Guarded(kIdGetCompressionName, [&] {
        Result(name) = nullptr;
        // An open object answers for itself. Otherwise one is made for this call only and not put
        // into the slot; in a read mode CreateOrFallBack throws if neither the key nor the
        // signature leads to a format.
        FormatObject format = session_.slot.Opened();
        if (!format)
            format = session_.CreateOrFallBack(session_.FormatKey());
        return format->GetCompressionName(compression, name);
    });
}

HRESULT DirectoryMembers::GetAdditionalOptions(LONG* number, BSTR formatKey, hxfmFileMode,
                                               BSTR* description, hxsovtValueType* type,
                                               hxsguiGuiRepresentation* gui, VARIANT* minimum,
                                               VARIANT* maximum, VARIANT* initial, LONG* propertyId)
{
    return Guarded(kIdGetAdditionalOptions, [&] {
        // These arguments carry values in as well as out: the option starts from what the caller
        // passed. Nothing is written back until ReadSaveOption has returned.
        SaveOptionInfo option{.description = std::u16string(View(Result(description))),
                              .gui = Result(gui),
                              .valueType = Result(type),
                              .propertyId = Result(propertyId)};
        const LONG outcome = ReadSaveOption(View(formatKey), Result(number), option);

        Replace(minimum, std::move(option.minimum));
        Replace(maximum, std::move(option.maximum));
        Replace(initial, std::move(option.initial));
        // The new string is allocated before the old one is given up, so a failed allocation
        // leaves the caller's string in place.
        SysFreeString(std::exchange(*description, AllocBstr(option.description)));
        *gui = option.gui;
        *type = option.valueType;
        *propertyId = option.propertyId;
        *number = outcome;
    });
}

FormatObject DirectoryMembers::CustomCompressionSource(std::u16string_view formatKey) const
{
    if (askingFormatForCompressions_ || !HasCustomCompressionTypes(formatKey))
        return {};
    return FormatObject::Create(formatKey, *ControllingUnknown());
}

} // namespace hx::stream
