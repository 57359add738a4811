/*
 * Turns a Library into bytes and back from one description of each record: a Fields overload ties
 * the stored members, and Write, Read and Skip recurse over that tuple, choosing a branch by the
 * type of each part. Serialize and Parse handle a whole library. ParseOutline reads the library's
 * own members and the head of each type, but only checks the rest; ParseTypeBody later picks up a
 * type at the offset recorded for it. Bad input ends in a thrown TYPE_E code.
 */
#include "platform/typelib/file_format.h"

#include "platform/base/byte_reader.h"
#include "platform/base/byte_writer.h"
#include "platform/base/numeric.h"

#include <algorithm>
#include <tuple>

namespace hx::typelib {
namespace {

constexpr std::string_view kSignature = "HxTypeLib\x1A";
constexpr std::uint16_t kFormatVersion = 1;

// Ignores const, so that one Fields overload serves both Write, which holds a const record, and
// Read, which assigns through the tied references.
template <class T, class Record>
concept Is = std::same_as<std::remove_const_t<T>, Record>;

// The stored members of each record, in order. Reading and writing share these lists.

auto Fields(Is<GUID> auto& x)
{
    // Data4 is an array, so it is stored without a count: 4 + 2 + 2 + 8 bytes, the 16 that Skip
    // passes over in one step.
    return std::tie(x.Data1, x.Data2, x.Data3, x.Data4);
}

auto Fields(Is<CustomItem> auto& x)
{
    return std::tie(x.key, x.value);
}

auto Fields(Is<TypeRef> auto& x)
{
    return std::tie(x.library, x.name);
}

auto Fields(Is<TypeDesc> auto& x)
{
    return std::tie(x.vt, x.ref, x.indirections, x.extents);
}

auto Fields(Is<Parameter> auto& x)
{
    return std::tie(x.name, x.type, x.flags, x.defaultValue);
}

auto Fields(Is<Function> auto& x)
{
    return std::tie(x.name, x.id, x.kind, x.flags, x.result, x.parameters, x.doc, x.helpContext,
                    x.custom.items);
}

auto Fields(Is<Variable> auto& x)
{
    return std::tie(x.name, x.id, x.flags, x.type, x.value, x.doc);
}

auto Fields(Is<ImplementedType> auto& x)
{
    return std::tie(x.ref, x.flags);
}

auto Fields(Is<Type> auto& x)
{
    return std::tie(x.kind, x.name, x.guid, x.flags, x.doc, x.helpContext, x.custom.items,
                    x.implemented, x.functions, x.variables, x.aliased);
}

auto Fields(Is<Import> auto& x)
{
    return std::tie(x.guid, x.majorVersion, x.minorVersion, x.file);
}

auto Fields(Is<Library> auto& x)
{
    return std::tie(x.guid, x.name, x.majorVersion, x.minorVersion, x.locale, x.flags, x.doc,
                    x.helpFile, x.helpContext, x.imports, x.types);
}

// Holds for the types with a Fields overload, which is all that a record needs to be written, read
// and skipped.
template <class T>
concept Record = requires(T& record)
{
    Fields(record);
};

template <class T>
using FieldsOf = decltype(Fields(std::declval<T&>()));

template <class T, std::size_t I>
using FieldOf = std::remove_cvref_t<std::tuple_element_t<I, FieldsOf<T>>>;

// A std::u16string has clear() too. Write treats it as a list of char16_t, while Read and Skip
// must test for it before they test for a list.
template <class T>
concept List = requires(T& list)
{
    list.clear();
};

template <class T>
void Write(ByteWriter& out, const T& value)
{
    const auto write = [&](const auto&... parts) { (Write(out, parts), ...); };
    if constexpr (Record<T>) {
        std::apply(write, Fields(value));
    } else if constexpr (Is<T, Value>) {
        // The position of the alternative within Value is part of the format. A bool that is true
        // becomes the bytes 1 and 1; an empty value is the single byte 0.
        out.U8(static_cast<std::uint8_t>(value.index()));
        std::visit(write, value);
    } else if constexpr (List<T> || std::is_array_v<T>) {
        // The extent of an array is known from its type, so only a list needs a count.
        if constexpr (List<T>)
            out.U32(Narrow<std::uint32_t>(value.size()));
        std::ranges::for_each(value, write);
    } else if constexpr (std::is_enum_v<T>) {
        out.Write(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (Is<T, bool>) {
        out.U8(value);
    } else if constexpr (!Is<T, std::monostate>) {
        out.Write(value);
    }
}

Value ReadAlternative(ByteReader& in)
{
    // A blank value for each alternative, at the index that Write stores. The assertion compares
    // only the number of entries, so their order must be kept equal to that of Value by hand.
    static const Value kAlternatives[] = {std::monostate(), false, 0, 0.0, std::u16string()};
    static_assert(std::size(kAlternatives) == std::variant_size_v<Value>);
    const std::size_t index = in.U8();
    Require(index < std::size(kAlternatives), TYPE_E_INVDATAREAD);
    return kAlternatives[index];
}

template <class T>
void Read(ByteReader& in, T& value)
{
    const auto read = [&](auto&... parts) { (Read(in, parts), ...); };
    if constexpr (Record<T>) {
        std::apply(read, Fields(value));
    } else if constexpr (Is<T, Value>) {
        value = ReadAlternative(in);
        // The alternative has to be in place first: visit chooses the Read by what the value now
        // holds, and fills it where it lies.
        std::visit(read, value);
    } else if constexpr (Is<T, std::u16string>) {
        // Names are most of a library, so each is taken at once.
        const std::uint32_t count = in.U32();
        // The bytes are taken before the string is resized, so a count beyond the end of the data
        // fails before anything is allocated for it. The product is made in 64 bits: a count of
        // 0x80000000 asks for 4 GiB, where 32 bits would give 0.
        const ByteSpan units = in.Take(std::uint64_t{count} * sizeof(char16_t));
        value.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            value[i] = Load<char16_t>(&units[i * sizeof(char16_t)]);
    } else if constexpr (List<T>) {
        // Grown item by item, so that a forged count ends with the data and not in a huge list.
        for (std::uint32_t count = in.U32(); count > 0; --count) {
            value.push_back({});
            read(value.back());
        }
    } else if constexpr (std::is_array_v<T>) {
        std::ranges::for_each(value, read);
    } else if constexpr (std::is_enum_v<T>) {
        value = static_cast<T>(in.Read<std::underlying_type_t<T>>());
        Require(IsValid(value), TYPE_E_INVDATAREAD);
    } else if constexpr (Is<T, bool>) {
        value = in.U8() != 0;
    } else if constexpr (!Is<T, std::monostate>) {
        value = in.Read<T>();
    }
}

/// Checks what Read would check, and allocates nothing.
template <class T>
void Skip(ByteReader& in);

// Works from the types in the tuple alone, without a record. The index sequence decides how far it
// goes: Skip passes all fields, ParseTypeBody only those of the head.
template <class FieldTuple, std::size_t... I>
void SkipFields(ByteReader& in, std::index_sequence<I...>)
{
    (Skip<std::remove_cvref_t<std::tuple_element_t<I, FieldTuple>>>(in), ...);
}

template <class T>
void Skip(ByteReader& in)
{
    if constexpr (Is<T, GUID>) {
        // Stored as they lie in memory; every custom item and every reference has one.
        static_assert(sizeof(GUID) == 16);
        // A GUID is a Record as well, so this branch has to stand before the general one to have
        // any effect.
        in.Take(sizeof(GUID));
    } else if constexpr (Record<T>) {
        SkipFields<FieldsOf<T>>(in, std::make_index_sequence<std::tuple_size_v<FieldsOf<T>>>());
    } else if constexpr (Is<T, Value>) {
        // ReadAlternative consumes and checks the index; the blank value it returns serves only to
        // name the type to skip.
        std::visit([&]<class Alternative>(const Alternative&) { Skip<Alternative>(in); },
                   ReadAlternative(in));
    } else if constexpr (Is<T, std::u16string>) {
        in.Take(std::uint64_t{in.U32()} * sizeof(char16_t));
    } else if constexpr (List<T>) {
        for (std::uint32_t count = in.U32(); count > 0; --count)
            Skip<typename T::value_type>(in);
    } else if constexpr (std::is_array_v<T>) {
        for (std::size_t i = 0; i < std::extent_v<T>; ++i)
            Skip<std::remove_extent_t<T>>(in);
    } else if constexpr (std::is_enum_v<T>) {
        Require(IsValid(static_cast<T>(in.Read<std::underlying_type_t<T>>())), TYPE_E_INVDATAREAD);
    } else if constexpr (!Is<T, std::monostate>) {
        // Covers numbers and bool. Write stores a bool as one byte, so this relies on sizeof(bool)
        // being 1.
        in.Take(sizeof(T));
    }
}

// An outline reads a library's record up to its types, which come last, and of each type the kind,
// name and GUID that begin its record; the rest of a type waits until it is asked for.
constexpr std::size_t kLibraryFieldsBeforeTypes = std::tuple_size_v<FieldsOf<Library>> - 1;
constexpr std::size_t kTypeHeadFields = 3;
// These stop the build when a reordered Fields list would make an outline read the wrong members.
static_assert(std::is_same_v<FieldOf<Library, kLibraryFieldsBeforeTypes>, std::vector<Type>>);
static_assert(std::is_same_v<FieldOf<Type, 0>, TYPEKIND> &&
              std::is_same_v<FieldOf<Type, 1>, std::u16string> &&
              std::is_same_v<FieldOf<Type, 2>, GUID>);

/// Reads the fields from `First` to before `Last`.
template <std::size_t First, std::size_t Last, class Model>
void ReadFields(ByteReader& in, Model& record)
{
    // The tuple is const but holds references, so what is read still lands in the record.
    const auto fields = Fields(record);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        (Read(in, std::get<First + I>(fields)), ...);
    }
    (std::make_index_sequence<Last - First>());
}

ByteReader OpenForReading(ByteSpan bytes)
{
    // The order of the checks decides the error: foreign bytes fail on the signature, a library of
    // another version on the number after it, and only then can the content count as damaged.
    Require(AsText(bytes).starts_with(kSignature), TYPE_E_CANTLOADLIBRARY);
    ByteReader in(bytes, ByteOrder::Little, TYPE_E_INVDATAREAD);
    in.Skip(kSignature.size());
    Require(in.U16() == kFormatVersion, TYPE_E_UNSUPFORMAT);
    return in;
}

} // namespace

Bytes Serialize(const Library& library)
{
    ByteWriter out;
    out.Text(kSignature).U16(kFormatVersion);
    Write(out, library);
    return out.Release();
}

Library Parse(ByteSpan bytes)
{
    ByteReader in = OpenForReading(bytes);
    Library library;
    Read(in, library);
    // Bytes left over after the last type are damage too.
    Require(in.AtEnd(), TYPE_E_INVDATAREAD);
    return library;
}

LibraryOutline ParseOutline(ByteSpan bytes)
{
    ByteReader in = OpenForReading(bytes);
    LibraryOutline outline;
    Library& library = outline.library;
    ReadFields<0, kLibraryFieldsBeforeTypes>(in, library);
    for (std::uint32_t count = in.U32(); count > 0; --count) {
        // The offset is that of the type's first byte. After its head is read, the reader goes
        // back there and skips the whole record, which checks the body and leaves the reader at
        // the next type.
        outline.typeOffsets.push_back(in.Position());
        ReadFields<0, kTypeHeadFields>(in, library.types.emplace_back());
        in.Seek(outline.typeOffsets.back());
        Skip<Type>(in);
    }
    Require(in.AtEnd(), TYPE_E_INVDATAREAD);
    return outline;
}

// Expects the type as ParseOutline left it, with its lists still empty: Read appends to a list, so
// a second call would double the functions and variables.
void ParseTypeBody(ByteSpan bytes, std::size_t offset, Type& type)
{
    // The signature is not checked again, so the bytes must be those that ParseOutline accepted;
    // its offsets count from their start.
    ByteReader in(bytes, ByteOrder::Little, TYPE_E_INVDATAREAD);
    in.Seek(offset);
    SkipFields<FieldsOf<Type>>(in, std::make_index_sequence<kTypeHeadFields>());
    ReadFields<kTypeHeadFields, std::tuple_size_v<FieldsOf<Type>>>(in, type);
}

} // namespace hx::typelib
