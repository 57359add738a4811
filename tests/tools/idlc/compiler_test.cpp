// That the generated code compiles and works is shown by tests/platform/server.

#include "tools/idlc/compiler/compiler.h"

#include "platform/automation/vartype.h"
#include "platform/text/encoding.h"
#include "platform/typelib/file_format.h"
#include "tools/idlc/compiler/diagnostic.h"

#include <gmock/gmock.h>

namespace hx::idl {
namespace {

using testing::HasSubstr;
using testing::Not;
using typelib::Indirection;

/// Compiles files given as stem and text. Each '@' in them becomes a uuid of its own.
Output CompileFiles(std::vector<std::pair<std::string, std::string>> files)
{
    // Comes last so that the uuids of the caller's files are numbered first: the first '@' of a
    // test is always 00000001, whatever this file adds. Tests rely on that where they spell out a
    // uuid.
    files.emplace_back("a/library", "[@] library A {}");
    std::vector<Input> inputs;
    // Runs on over all the files, so no two '@' get the same uuid, not even in different files.
    int count = 0;
    for (auto& [stem, text] : files) {
        // Searches from the start each time. This ends because the text put in holds no '@'
        // itself.
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, fmt::format("uuid({:08X}-0000-0000-0000-000000000000)", ++count));
        inputs.push_back({stem + ".idl", stem, text});
    }
    return Compile(inputs);
}

std::string Dual(std::string_view members)
{
    return fmt::format("[@] interface IX : IDispatch {{\n{} }};", members);
}

// Several rows pin down which line is blamed when a fault spans lines. An open comment or text is
// reported where it begins, a missing ';' at the name before it and not at the next token, and a
// line break inside a comment still counts. The uuid written out for 'D' equals the one that the
// '@' of 'C' becomes.
TEST(Idlc, NamesTheFileAndLineOfEachFault)
{
    // Every fault is on the second line.
    const std::pair<std::string, std::string> faults[] = {
        {"\n#pragma once", "unexpected character '#'"},
        {"\n/* open\n\n", "the comment is not closed"},
        {"\nconst BSTR a = \"open\n\";", "the text is not closed"},
        {"/* one\ntwo */ module M {}", "expected a declaration but found 'module'"},
        {"\nenum E { a,", "expected a name before the end of the file"},
        {"\n[uuid(1234567G-0000)] coclass C {}", "neither a number nor a GUID"},
        {"\nimport \"absent.idl\";", "there is no file 'absent.idl'"},
        {"enum E { a };\nconst long a = 1;", "'a' is already declared at a/x.idl:1"},
        {"\nconst long a = b; const long b = a;", "'a' is defined in terms of itself"},
        {"\nconst long a = 1 / 0;", "out of range"},
        {"\nenum E { a = 0x100000000 };", "does not fit in 32 bits"},
        {"\nstruct S { T t; }; struct T { S s; };", "'S' contains itself"},
        {"\ninterface IX : IUnknown {}", "'IX' needs a uuid"},
        {"\n[@] interface IX : IX {}", "'IX' is defined in terms of itself"},
        {"\n[@, dual] interface IX : IUnknown {}", "must derive from IDispatch"},
        {"[@] coclass C {}\n[uuid(00000001-0000-0000-0000-000000000000)] coclass D {}",
         "'D' has the uuid of 'C'"},
        {"[@] interface IHxA {}\n[@] interface IA {}", "the wrapper name 'A' is taken"},
        {Dual("HRESULT F(long a) HRESULT G();"), "expected ';' but found 'HRESULT'"},
        {"[@] interface IX : IDispatch {\nproperty long P\nHRESULT F(); };",
         "expected ';' after 'P'"},
        {Dual("HRESULT F(Absent a);"), "unknown type 'Absent'"},
        {Dual("[id(kAbsent)] HRESULT F();"), "unknown constant 'kAbsent'"},
        {Dual("[propgett] HRESULT F();"), "the attribute 'propgett' has no meaning here"},
        {Dual("[id] HRESULT F();"), "'id' takes 1 argument"},
        {Dual("HRESULT F(IX x);"), "can only be used through a pointer"},
        {Dual("HRESULT F([out] long a);"), "must be a pointer"},
        {Dual("HRESULT F([out, retval] long* a, long b);"), "must be the last"},
        {Dual("HRESULT F(long a = \"one\");"), "does not suit the type 'long'"},
        {Dual("HRESULT F(long a, long a);"), "two parameters 'a'"},
        {Dual("HRESULT F(long class);"), "keyword of C++"},
        {Dual("HRESULT F(void* bytes);"), "or be marked [local]"},
        {Dual("[propput] HRESULT P();"), "must be the new value"},
        {Dual("property long P; [readonly] property long P;"), "'get_P' is already declared"},
        {Dual("[id(1), readonly] property long P; [id(2), propput] HRESULT P(long p);"),
         "the accessors of 'P' have different ids"},
        {Dual("[id(1)] HRESULT F(); }; [@] interface IY : IX { [id(1)] HRESULT G();"),
         "'G' has the id of 'F'"},
    };
    for (const auto& [source, message] : faults) {
        EXPECT_THAT(
            [&] {
                // Called in a lambda because ThrowsMessage has to run the call itself. A source
                // that compiles, or that throws another type than Diagnostic, fails the test, and
                // the source is then printed to tell the rows apart.
                CompileFiles({{"a/x", source}});
            },
            testing::ThrowsMessage<Diagnostic>(
                testing::AllOf(testing::StartsWith("a/x.idl:2: error: "), HasSubstr(message))))
            << source;
    }
}

TEST(Idlc, RefusesFilesWhoseHeadersWouldIncludeEachOther)
{
    // The interfaces alone form no circle, as IC derives from IB and IB from IA. The files do: a/x
    // needs a/y for IB, and a/y needs a/x for IA.
    EXPECT_THROW(CompileFiles({{"a/x", "[@] interface IA {} [@] interface IC : IB {}"},
                               {"a/y", "[@] interface IB : IA {}"}}),
                 Diagnostic);
}

TEST(Idlc, ComputesConstantsAsCDoes)
{
    // Covers use before declaration, precedence, grouping from the left and wrapping to 32 signed
    // bits. For c, 1 + 6 is 7, shifted left gives 14, and | 1 makes 15. For e, ~5 & 0xF is 10. For
    // f, (10 - 3) - 2 is 5, where grouping from the right would give 9. For d, 0xFFFF0000 less
    // 2^32 is -65536.
    const Output output = CompileFiles({{"a/x", R"(
        typedef enum { a = kLater, b, c = 1 + 2 * 3 << 1 | 1, d = 0xFFFF0000, e = ~b & 0xF,
                       f = 10 - 3 - 2, g = -(7 % 4) } E;
        const long kLater = 4;)"}});
    for (const char* line :
         {"a = 4,", "b = 5,", "c = 15,", "d = -65536,", "e = 10,", "f = 5,", "g = -3,"})
        EXPECT_THAT(output.code.at("a/x.types.h"), HasSubstr(line));
}

TEST(Idlc, KeepsAHeaderApartFromTheInterfacesThatItOnlyMentions)
{
    // Gives the header of a/x, which takes E by value but IY only through a pointer, with IY in
    // a/y having the given members.
    const auto header = [](std::string members) {
        const std::string other = "enum E { e }; [@] interface IY : IDispatch {" + members + "}";
        return CompileFiles({{"a/x", Dual("method IY* F(E e);")}, {"a/y", other}}).code.at("a/x.h");
    };
    EXPECT_THAT(header(""), HasSubstr("a/y.types.h"));
    // "a/y.h" is no part of "a/y.types.h", so the include expected above cannot trip this check.
    EXPECT_THAT(header(""), Not(HasSubstr("a/y.h")));
    // A method added to IY must leave the header of a/x the same to the letter.
    EXPECT_EQ(header(""), header("HRESULT Added();"));
}

TEST(Idlc, DescribesTypesInTheirFoldersLibrary)
{
    // Library B comes first and so gets the uuid 00000001, which the expectations below use. IX
    // lies in folder a, hence in library A, and derives from an interface of the other library.
    const Output output = CompileFiles({
        {"b/library", "[@, version(2.10)] library B { [@] interface IOther : IDispatch {} }"},
        {"a/x", R"(
            const GUID kKey = "0000000A-0000-0000-0000-000000000000";
            /// First
            /// paragraph.
            ///
            /// Second.
            [@, hidden] interface IX : IOther {
                [id(7), custom(kKey, "text"), restricted] property IOther* Link(long index = 3);
                [local] HRESULT Raw(void* bytes);
            };
            [@] dispinterface DX {
            properties:
                [id(1), readonly] SAFEARRAY(BSTR) Names; ///< Trailing.
            };
            [@, noncreatable] coclass X { [default, source] dispinterface DX; };)"},
    });
    const typelib::Library library = typelib::Parse(AsBytes(output.typeLibraries.at("A.tlb")));
    const GUID other = Guid("00000001-0000-0000-0000-000000000000");
    // Version 2.10 is read as major 2 and minor 10, not as a decimal fraction.
    EXPECT_THAT(library.imports, testing::ElementsAre(typelib::Import{other, 2, 10, u"B.tlb"}));
    // IX, DX and X, in the order of their declaration. IOther is imported and not copied, and the
    // constant kKey makes no type. The check is an ASSERT because the lines below index the types.
    ASSERT_EQ(library.types.size(), 3u);

    const typelib::Type& dual = library.types[0];
    const typelib::TypeRef base{other, u"IOther"};
    EXPECT_TRUE(dual.IsDual() && (dual.flags & TYPEFLAG_FHIDDEN));
    // The lines of a paragraph are joined by a space, and what follows the empty comment line is
    // left out.
    EXPECT_EQ(dual.doc, u"First paragraph.");
    EXPECT_EQ(dual.implemented.at(0).ref, base);
    // Link gives a getter and a putter, as it is not readonly. Raw is [local] and does not appear.
    ASSERT_EQ(dual.functions.size(), 2u);
    // The property's value becomes a last parameter, [out, retval], so its type IOther* gains a
    // second pointer. The default value makes index optional as well, and kKey is resolved to its
    // GUID.
    const typelib::Function getter{
        .name = u"Link",
        .id = 7,
        .kind = INVOKE_PROPERTYGET,
        .flags = FUNCFLAG_FRESTRICTED,
        .result = {VT_HRESULT},
        .parameters =
            {{u"index", {VT_I4}, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT, 3},
             {u"value",
              {VT_USERDEFINED, base, {Indirection::Pointer, Indirection::Pointer}},
              PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}},
        .custom = {{{Guid("0000000A-0000-0000-0000-000000000000"), u"text"}}}};
    EXPECT_EQ(dual.functions[0], getter);
    EXPECT_EQ(dual.functions[1].kind, INVOKE_PROPERTYPUT);

    // In a dispinterface the getter returns the value itself, with neither an HRESULT nor a retval
    // parameter. Being readonly, Names has no putter, so it is the sole function.
    const typelib::Function names{.name = u"Names",
                                  .id = 1,
                                  .kind = INVOKE_PROPERTYGET,
                                  .result = {VT_BSTR, {}, {Indirection::SafeArray}},
                                  .doc = u"Trailing."};
    EXPECT_THAT(library.types[1].functions, testing::ElementsAre(names));

    // With no flag set, TYPEFLAG_FCANCREATE is absent too, as noncreatable demands.
    EXPECT_EQ(library.types[2].flags, 0);
    EXPECT_EQ(library.types[2].implemented.at(0).flags,
              IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
}

} // namespace
} // namespace hx::idl
