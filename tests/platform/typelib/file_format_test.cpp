/*
 * Checks the binary type library format by writing models made in memory and reading them back,
 * either whole with Parse or in two steps. The two steps are ParseOutline, which finds the types
 * and their offsets, and ParseTypeBody, which fills in one type at a time. Both ways must give
 * equal models and equal errors, also for bytes cut short or damaged.
 */
#include "platform/typelib/file_format.h"

#include "platform/base/library_folder.h"
#include "platform/files/file.h"
#include "tests/support/errors.h"
#include "tests/support/mutations.h"

namespace hx::typelib {
namespace {

constexpr GUID kId = Guid("01234567-89AB-CDEF-0123-456789ABCDEF");

/// No member has its default value, so one that is not stored shows.
Library EveryMemberSet()
{
    const TypeDesc type{
        29, {kId, u"Other"}, {Indirection::Pointer, Indirection::SafeArray}, {2, 3}};
    // One value each of text, integer and boolean, so that each of these kinds passes through the
    // file.
    const CustomData custom{{{kId, u"µm"}, {kOleLibraryId, -7}, {GUID_NULL, true}}};
    const Function function{u"Move",   5,    INVOKE_PROPERTYPUTREF,
                            0x400,     type, {{u"dx", type, 0x31, 2.5}},
                            u"Moves.", 11,   custom};
    const Variable variable{u"x", 6, 1, type, 3, u"A field."};
    const Type shape{TKIND_UNION, u"Shape",        kId,        0x40,       u"A shape.", 12,
                     custom,      {{type.ref, 3}}, {function}, {variable}, type};
    return {
        kId,    u"Shapes", 2, 3, 1033, 8, u"Doc", u"Shapes.chm", 13, {{kId, 4, 5, u"Other.tlb"}},
        {shape}};
}

/// A coclass beside the union, so that an outline has more than one type to find.
Library TwoTypes()
{
    Library library = EveryMemberSet();
    Type coclass = library.types.front();
    coclass.kind = TKIND_COCLASS;
    coclass.name = u"Drawing";
    coclass.guid = kOleLibraryId;
    library.types.push_back(coclass);
    return library;
}

/// Its types read whole after the outline, as a view reads them when they are asked for.
Library ReadThroughOutline(ByteSpan bytes)
{
    // typeOffsets runs parallel to library.types: offset i is where the body of type i starts, and
    // the body is read into the entry that the outline already made.
    LibraryOutline outline = ParseOutline(bytes);
    for (std::size_t i = 0; i < outline.library.types.size(); ++i)
        ParseTypeBody(bytes, outline.typeOffsets[i], outline.library.types[i]);
    return outline.library;
}

TEST(TypeLibraryFile, KeepsEveryMember)
{
    EXPECT_TRUE(Parse(Serialize(EveryMemberSet())) == EveryMemberSet());
}

TEST(TypeLibraryFile, RefusesEveryTruncation)
{
    const Bytes bytes = Serialize(EveryMemberSet());
    // The signature ends with the first 0x1A byte, which counts as part of it. A file cut before
    // or at that byte is no type library at all, while one cut anywhere after it is a library with
    // its data missing.
    const std::size_t signatureSize = AsText(bytes).find('\x1A') + 1;
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const HRESULT code = size < signatureSize ? TYPE_E_CANTLOADLIBRARY : TYPE_E_INVDATAREAD;
        EXPECT_ERROR(code, Parse(ByteSpan(bytes).first(size)));
        EXPECT_ERROR(code, ParseOutline(ByteSpan(bytes).first(size)));
    }
}

TEST(TypeLibraryFile, DamageIsRefusedOrReadAsWritten)
{
    test::ExpectSurvivesDamage({Serialize(EveryMemberSet())}, [](const Bytes& damaged) {
        // A refusal leaves through ToHResult as a code. Bytes that are accepted must serialize to
        // the same length, so nothing in them was skipped unnoticed.
        const HRESULT code =
            ToHResult([&] { EXPECT_EQ(Serialize(Parse(damaged)).size(), damaged.size()); });
        EXPECT_TRUE(code == S_OK || code == TYPE_E_INVDATAREAD || code == TYPE_E_UNSUPFORMAT ||
                    code == TYPE_E_CANTLOADLIBRARY);
    });
}

TEST(TypeLibraryFile, AnOutlineReadToTheEndIsTheWholeLibrary)
{
    EXPECT_TRUE(ReadThroughOutline(Serialize(TwoTypes())) == TwoTypes());
    for (const auto& entry : std::filesystem::directory_iterator(LibraryFolder())) {
        if (entry.path().extension() != ".tlb")
            continue;
        const Bytes bytes = ReadWholeFile(entry.path());
        EXPECT_TRUE(ReadThroughOutline(bytes) == Parse(bytes)) << entry.path();
    }
}

TEST(TypeLibraryFile, AnOutlineRefusesWhatAWholeReadRefuses)
{
    test::ExpectSurvivesDamage({Serialize(TwoTypes())}, [](const Bytes& damaged) {
        Library whole;
        Library outlined;
        EXPECT_EQ(ToHResult([&] { outlined = ReadThroughOutline(damaged); }),
                  ToHResult([&] { whole = Parse(damaged); }));
        // When a read throws, its assignment never happens and the model stays empty, so this
        // comparison holds for refused input as well as for accepted input.
        EXPECT_TRUE(outlined == whole);
    });
}

} // namespace
} // namespace hx::typelib
