#include "tools/idlc/compiler/typelib_emitter.h"

#include "platform/text/encoding.h"

#include <algorithm>
#include <span>

namespace hx::idl {
namespace {

constexpr MEMBERID kFirstVariableId = 0x40000000;

/// The platform's interfaces that the OLE library describes.
constexpr std::string_view kOleInterfaces[] = {"IUnknown",  "IDispatch", "IEnumVARIANT", "IFont",
                                               "IFontDisp", "IPicture",  "IPictureDisp"};

struct FlagAttribute {
    std::string_view name;
    std::uint16_t flag;
};

constexpr FlagAttribute kTypeFlags[] = {
    {"appobject", TYPEFLAG_FAPPOBJECT},         {"hidden", TYPEFLAG_FHIDDEN},
    {"nonextensible", TYPEFLAG_FNONEXTENSIBLE}, {"oleautomation", TYPEFLAG_FOLEAUTOMATION},
    {"restricted", TYPEFLAG_FRESTRICTED},
};
constexpr FlagAttribute kFunctionFlags[] = {{"restricted", FUNCFLAG_FRESTRICTED},
                                            {"hidden", FUNCFLAG_FHIDDEN},
                                            {"nonbrowsable", FUNCFLAG_FNONBROWSABLE}};
constexpr FlagAttribute kVariableFlags[] = {{"hidden", VARFLAG_FHIDDEN}};
constexpr FlagAttribute kImplementedFlags[] = {{"default", IMPLTYPEFLAG_FDEFAULT},
                                               {"source", IMPLTYPEFLAG_FSOURCE},
                                               {"restricted", IMPLTYPEFLAG_FRESTRICTED}};

std::uint16_t FlagsOf(const Entity& entity, std::span<const FlagAttribute> meanings)
{
    std::uint16_t flags = 0;
    for (const auto& [name, flag] : meanings)
        flags |= entity.attributes.Has(name) ? flag : 0;
    return flags;
}

/// The `helpstring`, or else the first paragraph of the doc comment as one line.
std::u16string HelpString(const Entity& entity)
{
    if (const Expression* given = entity.attributes.Argument("helpstring"))
        return FromUtf8(given->Text());
    std::string paragraph = entity.doc.substr(0, entity.doc.find("\n\n"));
    std::ranges::replace(paragraph, '\n', ' ');
    return FromUtf8(paragraph);
}

std::uint32_t HelpContext(const Entity& entity)
{
    const Expression* given = entity.attributes.Argument("helpcontext");
    return given ? given->Int32() : 0;
}

typelib::Value ToValue(const Expression& expression)
{
    if (const auto* flag = std::get_if<bool>(&expression.value))
        return *flag;
    if (const auto* real = std::get_if<double>(&expression.value))
        return *real;
    if (const auto* text = std::get_if<std::string>(&expression.value))
        return FromUtf8(*text);
    if (const auto* guid = std::get_if<GUID>(&expression.value))
        return FromUtf8(ToString(*guid));
    return expression.Int32();
}

typelib::CustomData CustomDataOf(const Entity& entity)
{
    typelib::CustomData data;
    for (const Attribute& attribute : entity.attributes.items) {
        if (attribute.name == "custom")
            data.Set(attribute.arguments[0].Guid(), ToValue(attribute.arguments[1]));
    }
    return data;
}

bool IsDescribed(const Declaration& declaration)
{
    if (declaration.kind == DeclarationKind::Enum)
        return !declaration.name.empty();
    return declaration.hasBody && declaration.attributes.Has("uuid") &&
           declaration.kind != DeclarationKind::Library &&
           declaration.kind != DeclarationKind::Typedef;
}

class LibraryBuilder {
public:
    explicit LibraryBuilder(const Declaration& source) : source_(source)
    {
        const Version version = VersionOf(source);
        library_.guid = source.Guid();
        library_.name = FromUtf8(source.name);
        library_.majorVersion = version.major;
        library_.minorVersion = version.minor;
        library_.doc = HelpString(source);
        library_.helpContext = HelpContext(source);
        if (const Expression* helpFile = source.attributes.Argument("helpfile"))
            library_.helpFile = FromUtf8(helpFile->Text());
    }

    void Add(const Declaration& declaration)
    {
        typelib::Type type{.name = FromUtf8(declaration.name),
                           .guid = declaration.Guid(),
                           .flags = FlagsOf(declaration, kTypeFlags),
                           .doc = HelpString(declaration),
                           .helpContext = HelpContext(declaration),
                           .custom = CustomDataOf(declaration)};
        if (declaration.IsInterface())
            DescribeInterface(type, declaration);
        else if (declaration.kind == DeclarationKind::Coclass)
            DescribeClass(type, declaration);
        else
            DescribeVariables(type, declaration);
        library_.types.push_back(std::move(type));
    }

    typelib::Library Take() { return std::move(library_); }

private:
    void DescribeInterface(typelib::Type& type, const Declaration& interface)
    {
        const bool isDispinterface = interface.kind == DeclarationKind::Dispinterface;
        type.kind = isDispinterface ? TKIND_DISPATCH : TKIND_INTERFACE;
        if (interface.IsDispatch())
            type.flags |= TYPEFLAG_FDISPATCHABLE;
        if (interface.IsDispatch() && !isDispinterface)
            type.flags |= TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;

        const typelib::TypeRef root{typelib::kOleLibraryId,
                                    interface.IsDispatch() ? u"IDispatch" : u"IUnknown"};
        type.implemented.push_back({Reference(interface.type).value_or(root)});
        for (const Method& method : interface.methods) {
            if (!method.IsAutomation())
                continue;
            const typelib::Function function = Describe(method);
            type.functions.push_back(isDispinterface ? ToDispatchForm(function) : function);
        }
    }

    void DescribeClass(typelib::Type& type, const Declaration& coclass)
    {
        type.kind = TKIND_COCLASS;
        if (!coclass.attributes.Has("noncreatable"))
            type.flags |= TYPEFLAG_FCANCREATE;
        for (const Field& member : coclass.fields) {
            if (const auto reference = Reference(member.type))
                type.implemented.push_back({*reference, FlagsOf(member, kImplementedFlags)});
        }
    }

    void DescribeVariables(typelib::Type& type, const Declaration& declaration)
    {
        const bool isEnum = declaration.kind == DeclarationKind::Enum;
        type.kind = isEnum ? TKIND_ENUM : TKIND_RECORD;
        MEMBERID id = kFirstVariableId;
        for (const Field& field : declaration.fields) {
            typelib::Variable variable{.name = FromUtf8(field.name),
                                       .id = id++,
                                       .flags = FlagsOf(field, kVariableFlags),
                                       .type =
                                           isEnum ? typelib::TypeDesc{VT_I4} : Describe(field.type),
                                       .doc = HelpString(field)};
            if (isEnum)
                variable.value = field.value.Int32();
            for (const Expression& extent : field.extents)
                variable.type.extents.push_back(extent.Int32());
            type.variables.push_back(std::move(variable));
        }
    }

    typelib::Function Describe(const Method& method)
    {
        typelib::Function function{.name = FromUtf8(method.name),
                                   .id = method.id,
                                   .kind = method.Kind(),
                                   .flags = FlagsOf(method, kFunctionFlags),
                                   .result = {VT_HRESULT},
                                   .doc = HelpString(method),
                                   .helpContext = HelpContext(method),
                                   .custom = CustomDataOf(method)};
        for (const Parameter& parameter : method.parameters) {
            const Expression* fallback = parameter.Default();
            function.parameters.push_back({FromUtf8(parameter.name), Describe(parameter.type),
                                           parameter.Flags(),
                                           fallback ? ToValue(*fallback) : typelib::Value()});
        }
        return function;
    }

    typelib::TypeDesc Describe(const Type& type)
    {
        using enum typelib::Indirection;
        typelib::TypeDesc description{type.VarType()};
        int pointers = type.Indirections();
        if (!type.element.empty()) {
            description = Describe(type.element.front());
            description.indirections.insert(description.indirections.begin(), SafeArray);
        } else if (const auto reference = type.builtin ? std::nullopt : Reference(type)) {
            description = {VT_USERDEFINED, *reference};
            pointers = type.pointers;
        }
        description.indirections.insert(description.indirections.begin(), pointers, Pointer);
        return description;
    }

    /// Nothing for a type that no library describes.
    std::optional<typelib::TypeRef> Reference(const Type& type)
    {
        const std::u16string name = FromUtf8(type.name);
        if (std::ranges::count(kOleInterfaces, type.name) != 0)
            return typelib::TypeRef{typelib::kOleLibraryId, name};
        const Declaration* owner = type.declaration->file->library;
        if (!owner || !IsDescribed(*type.declaration))
            return std::nullopt;
        if (owner == &source_)
            return typelib::TypeRef{{}, name};

        const Version version = VersionOf(*owner);
        const typelib::Import import{owner->Guid(), version.major, version.minor,
                                     FromUtf8(TypeLibraryFileName(*owner))};
        if (std::ranges::count(library_.imports, import) == 0)
            library_.imports.push_back(import);
        return typelib::TypeRef{import.guid, name};
    }

    const Declaration& source_;
    typelib::Library library_;
};

} // namespace

std::string TypeLibraryFileName(const Declaration& library)
{
    return library.name + ".tlb";
}

typelib::Library BuildTypeLibrary(const Declaration& library, const std::list<SourceFile>& files)
{
    LibraryBuilder builder(library);
    for (const SourceFile& file : files) {
        for (const Declaration& declaration : file.declarations) {
            if (file.library == &library && IsDescribed(declaration))
                builder.Add(declaration);
        }
    }
    return builder.Take();
}

} // namespace hx::idl
