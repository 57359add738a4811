/*
 * Checks how RegisterOperators merges the type libraries of servers with the host's into one file,
 * VeslOp.tlb. The builders at the top describe a host library and two server libraries, which the
 * fixture saves to a scratch folder before each test. A test registers or unregisters servers by
 * path, then opens the merged library and looks at its types, members and custom data. Messages
 * for the user go to a sink that the fixture installs and takes away again. The host's library has
 * to be in the folder, or both calls fail.
 */
#include "common/registration/operators.h"

#include "common/module/module.h"
#include "common/registration/operator_member.h"
#include "interfaces/host/custom_data.h"
#include "interfaces/host/library.h"
#include "platform/base/message_box.h"
#include "platform/base/scope.h"
#include "platform/registry/registry.h"
#include "platform/text/encoding.h"
#include "tests/support/folders.h"
#include "tests/support/help_files.h"
#include "tests/support/type_models.h"

#include <gmock/gmock.h>

namespace HXU {

CHxModule& ThisModule()
{
    static CHxModule module({});
    return module;
}

namespace {

using namespace hx::test;
using namespace hx::typelib;
using testing::ElementsAre;
using testing::IsEmpty;

// TestGuid puts its number in the first field, so kFileClass, number 110, appears in texts as
// 0000006E.
constexpr GUID kFilesLibrary = TestGuid(100);
constexpr GUID kToolsLibrary = TestGuid(200);
constexpr GUID kFileClass = TestGuid(110);

// Works on its own copy, so the function passed in can be used again without the added value.
Function With(Function function, const GUID& key, Value value)
{
    function.custom.Set(key, std::move(value));
    return function;
}

Function Property(std::u16string name, MEMBERID id, TypeDesc type, std::uint16_t flags = 0)
{
    return {std::move(name), id, INVOKE_PROPERTYGET, flags, std::move(type)};
}

// Describes a restricted type that names the interface it extends in its custom data. Its
// functions end up in that interface, and the type itself does not appear in the merged library.
Type Extension(std::u16string target, std::uint32_t number, std::vector<Function> functions)
{
    return {.kind = TKIND_DISPATCH,
            .name = target + u"Extension",
            .guid = TestGuid(number),
            .flags = TYPEFLAG_FRESTRICTED,
            .custom = {{{kExtendsKey, target}}},
            .functions = std::move(functions)};
}

// The private data and the IEnumVARIANT entry, which is not the default, are there to be dropped
// by the merge; the host type name is there to be kept. GUID_NULL stands for the library that
// holds the class.
Type Class(std::u16string name, const GUID& clsid, std::u16string defaultInterface)
{
    return {.kind = TKIND_COCLASS,
            .name = std::move(name),
            .guid = clsid,
            .custom = {{{kPrivateDataKey, 1}, {kHostTypeNameKey, u"Thing"}}},
            .implemented = {{{kOleLibraryId, u"IEnumVARIANT"}},
                            {{GUID_NULL, std::move(defaultInterface)}, IMPLTYPEFLAG_FDEFAULT}}};
}

Library HostLibrary()
{
    return {.guid = LIBID_HxImageLib,
            .types = {Dual(u"IImage", TestGuid(1), {Getter(u"Width", 1, {VT_I4})}),
                      Class(u"HxApplication", TestGuid(2), u"IImage")}};
}

/// Extends the host's image, and one of its own interfaces.
Library FilesLibrary()
{
    // Only the getter has a category. The put with the same id 12 has none, and is expected to
    // take over this one.
    const Function rate = With(Property(u"Rate", 12, {VT_R8}), kCategoryKey, u"ImagePropertiesRW");
    const Function putRate{u"Rate", 12, INVOKE_PROPERTYPUT, 0, {VT_VOID}, {{u"value", {VT_R8}}}};
    // Secret is restricted and must not reach the host's image. Neither Mode nor Raw has an
    // identifier, yet the enumeration is copied into the merged library while the record is only
    // referred to.
    return {.guid = kFilesLibrary,
            .types = {
                Extension(u"IImage", 101,
                          {Property(u"File", 11, PointerTo(Named(u"IFile"))), putRate,
                           With(rate, kPropertyTypeKey, 5), Property(u"Note", 13, {VT_BSTR}),
                           Property(u"Secret", 14, {VT_I4}, FUNCFLAG_FRESTRICTED)}),
                Dual(u"IStored", TestGuid(102), {Getter(u"Mode", 1, Named(u"Mode"))}),
                Dual(u"IFile", TestGuid(103),
                     {Setter(u"Mode2", 2, Named(u"Mode")),
                      Getter(u"Font", 3, PointerTo(Named(u"IFontDisp", kOleLibraryId))),
                      Setter(u"Raw", 4, PointerTo(Named(u"Raw")))},
                     {GUID_NULL, u"IStored"}),
                Extension(u"IFile", 104, {Property(u"Tag", 15, {VT_I4})}),
                {.kind = TKIND_ENUM, .name = u"Mode", .variables = {{u"read", 1, 0, {VT_I4}, 4}}},
                {.kind = TKIND_RECORD, .name = u"Raw", .variables = {{u"x", 1, 0, {VT_I4}}}},
                Class(u"File", kFileClass, u"IFile"),
            }};
}

Library ToolsLibrary()
{
    const TypeDesc tool = PointerTo(Named(u"ITool"));
    // Both properties name their class themselves: Tool by an identifier, where d2 is 210, and
    // Gone by a name that no test registers. Gone must be added all the same.
    return {.guid = kToolsLibrary,
            .types = {Dual(u"ITool", TestGuid(201), {}),
                      Extension(u"IImage", 202,
                                {With(Property(u"Tool", 21, tool), kClassKey,
                                      u"{000000d2-7e57-7e57-0102-030405060708}"),
                                 With(Property(u"Gone", 22, tool), kClassKey, u"No.Such.1")})}};
}

// Each test starts with the three type libraries on disk and no merged one, so the first
// successful Register has to create it.
class Operators : public testing::Test {
protected:
    Operators()
    {
        SaveLibrary(HostLibrary(), folder / "HxImageLib.tlb");
        SaveLibrary(FilesLibrary(), folder / "Files.tlb");
        SaveLibrary(ToolsLibrary(), folder / "Tools.tlb");
        // Caption and text are joined with a bar, the form in which the tests expect them.
        hx::SetMessageSink([this](std::string_view caption, std::string_view text) {
            messages.push_back(std::string(caption) + '|' + std::string(text));
        });
    }

    // The sink captures this, so it must be gone before the fixture is.
    ~Operators() override { hx::SetMessageSink({}); }

    // No server binary is written to the folder; the operators come from the type library with the
    // same base name.
    HRESULT Register(const char* server) { return RegisterOperators(folder / server, true); }
    HRESULT Unregister(const char* server) { return RegisterOperators(folder / server, false); }

    // Opens the library by path at each call, so a test sees what the latest registration wrote.
    const LibraryView& Result() const { return OpenLibrary(folder / "VeslOp.tlb"); }
    const TypeView& Find(std::u16string name) const { return Result().Resolve({GUID_NULL, name}); }

    /// Puts end in "=".
    std::vector<std::string> FunctionsOf(std::u16string name) const
    {
        std::vector<std::string> names;
        // A getter has the value 2, a put 4 and a put by reference 8, so the comparison marks both
        // kinds of put.
        for (const Function& function : Find(name).Model().functions)
            names.push_back(hx::ToUtf8(function.name) +
                            (function.kind >= INVOKE_PROPERTYPUT ? "=" : ""));
        return names;
    }

    // The member must exist, as the result of the search is dereferenced unchecked.
    std::string ImageData(std::u16string_view member, const GUID& key) const
    {
        return hx::ToUtf8(Find(u"IImage").FindMember(member)->custom.Text(key));
    }

    ScratchFolder folder;
    std::vector<std::string> messages;
};

TEST_F(Operators, InterfacesAreFlattenedAndBringWhatTheyReferTo)
{
    ASSERT_EQ(Register("Files.so"), S_OK);

    const Type& file = Find(u"IFile").Model();
    EXPECT_EQ(file.kind, TKIND_DISPATCH);
    EXPECT_EQ(file.flags, TYPEFLAG_FDISPATCHABLE);
    // Mode comes first, from the base IStored, then the three members of IFile itself, and last
    // Tag from the extension in the same library.
    ASSERT_THAT(FunctionsOf(u"IFile"), ElementsAre("Mode", "Mode2=", "Font", "Raw=", "Tag"));
    EXPECT_TRUE(file.functions[0].result == Named(u"Mode") && file.functions[0].parameters.empty());
    EXPECT_TRUE(file.functions[2].result == PointerTo(Named(u"IFontDisp", kOleLibraryId)));
    EXPECT_TRUE(Find(u"Mode").Model().variables.at(0).value == Value(4));
    // A record without an identifier stays where it is.
    EXPECT_EQ(Result().Resolve(file.functions[3].parameters[0].type.ref).Owner().Model().guid,
              kFilesLibrary);

    // Of the two interfaces only the default one is left.
    const Type& coclass = Find(u"File").Model();
    EXPECT_EQ(coclass.implemented.size(), 1);
    EXPECT_TRUE(coclass.custom.Find(kHostTypeNameKey) && !coclass.custom.Find(kPrivateDataKey));
    // The host library sets no flags on this class, so the flag comes from the merge.
    EXPECT_EQ(Find(u"HxApplication").Model().flags, TYPEFLAG_FAPPOBJECT);

    // A type brought in by a server names its library as its origin. The host's own interface is
    // only marked as extended.
    EXPECT_TRUE(file.custom.Text(kOriginKey) == GuidText(kFilesLibrary));
    const CustomData& imageData = Find(u"IImage").Model().custom;
    EXPECT_TRUE(imageData.Find(kExtendedKey) && !imageData.Find(kOriginKey));
    EXPECT_FALSE(Result().FindType(u"IImageExtension"));
}

TEST_F(Operators, AddedMembersKeepTheirClassCategoryAndOriginThroughLaterRebuilds)
{
    const std::u16string classKey = u"CLSID\\" + GuidText(kFileClass);
    // The property File names no class. Its type IFile is the default interface of the class
    // kFileClass, and these two keys link that class to the name Files.File.1 and back.
    hx::Registry::System().Update([&](hx::RegistryKey& root) {
        root.Create(classKey + u"\\ProgID").SetValue({}, u"Files.File.1");
        root.Create(u"Files.File.1\\CLSID").SetValue({}, GuidText(kFileClass));
    });
    // Runs even when an ASSERT leaves the test early, so the keys do not stay behind for other
    // tests.
    const hx::ScopeExit forget([&] {
        hx::Registry::System().Update([&](hx::RegistryKey& root) {
            root.Remove(classKey);
            root.Remove(u"Files.File.1");
        });
    });
    ASSERT_EQ(Register("Files.so"), S_OK);
    // Registering the second server rebuilds the library, which must not lose what the first one
    // added.
    ASSERT_EQ(Register("Tools.so"), S_OK);

    // Rate comes before its put although FilesLibrary lists them the other way round, and the
    // restricted Secret is missing.
    ASSERT_THAT(FunctionsOf(u"IImage"),
                ElementsAre("Width", "File", "Rate", "Rate=", "Note", "Tool", "Gone"));
    EXPECT_EQ(ImageData(u"File", kClassKey), "Files.File.1");
    EXPECT_EQ(ImageData(u"File", kClassIdKey), "{0000006E-7E57-7E57-0102-030405060708}");
    EXPECT_EQ(ImageData(u"Tool", kClassIdKey), "{000000D2-7E57-7E57-0102-030405060708}");
    // Neither property has a category of its own: File, which returns an object, goes under
    // Operators, and Note, a string, under Properties.
    EXPECT_EQ(ImageData(u"File", kCategoryKey), "Operators");
    EXPECT_EQ(ImageData(u"Note", kCategoryKey), "Properties");
    EXPECT_EQ(ImageData(u"File", kOriginKey), hx::ToString(kFilesLibrary));
    EXPECT_EQ(ImageData(u"Tool", kOriginKey), hx::ToString(kToolsLibrary));

    const TypeView& image = Find(u"IImage");
    EXPECT_EQ(image.FindMember(u"File")->flags, FUNCFLAG_FNONBROWSABLE);
    EXPECT_TRUE(image.FindMember(u"Rate")->custom.Find(kPropertyTypeKey));

    // Getter and put share the name Rate, so the put is looked up by id and kind.
    const Member& put = *image.FindMember(12, INVOKE_PROPERTYPUT);
    EXPECT_TRUE(put.result.vt == VT_VOID && put.parameters.at(0).type.vt == VT_R8);
    EXPECT_TRUE(put.custom.Text(kCategoryKey) == u"ImagePropertiesRW");
}

TEST_F(Operators, RegisteringAgainLeavesTheFileUntouched)
{
    ASSERT_EQ(Register("Files.so"), S_OK);
    ASSERT_EQ(Register("Tools.so"), S_OK);
    // The address of the opened view serves as the sign that no later call has replaced the file.
    const LibraryView* before = &Result();

    ASSERT_EQ(Register("Files.so"), S_OK);
    ASSERT_EQ(Register("Tools.so"), S_OK);
    EXPECT_EQ(&Result(), before);
}

TEST_F(Operators, UnregisteringLeavesTheOtherLibrariesMembers)
{
    ASSERT_EQ(Register("Files.so"), S_OK);
    ASSERT_EQ(Register("Tools.so"), S_OK);
    ASSERT_EQ(Unregister("Files.so"), S_OK);

    EXPECT_THAT(FunctionsOf(u"IImage"), ElementsAre("Width", "Tool", "Gone"));
    // The types that came with Files go together with its members.
    for (const char16_t* name : {u"IFile", u"IStored", u"File"})
        EXPECT_FALSE(Result().FindType(name)) << hx::ToUtf8(name);
    EXPECT_TRUE(Result().FindType(u"ITool"));
}

TEST_F(Operators, AnInterfaceThatAnotherLibraryNeedsOutlivesItsOwn)
{
    Library tools = ToolsLibrary();
    // Makes ITool, the first type of the library, return the IFile of the other library. The
    // import tells where that reference leads.
    tools.imports = {{kFilesLibrary, 1, 0, u"Files.tlb"}};
    tools.types[0].functions = {Getter(u"Input", 1, PointerTo(Named(u"IFile", kFilesLibrary)))};
    SaveLibrary(tools, folder / "Tools.tlb");
    ASSERT_EQ(Register("Files.so"), S_OK);
    ASSERT_EQ(Register("Tools.so"), S_OK);

    ASSERT_EQ(Unregister("Files.so"), S_OK);
    // ITool still refers to IFile, so the interface stays although its own server is unregistered.
    EXPECT_THAT(FunctionsOf(u"IFile"), testing::Contains("Font"));
}

TEST_F(Operators, WithoutTheHostRegistrationFailsAndWritesNothing)
{
    std::filesystem::remove(folder / "HxImageLib.tlb");

    // Unregistering comes first because the messages add up: the list must still be empty after
    // it, and only registering reports the failure.
    EXPECT_EQ(Unregister("Files.so"), E_NOINTERFACE);
    EXPECT_THAT(messages, IsEmpty());
    EXPECT_EQ(Register("Files.so"), E_NOINTERFACE);
    // The number is E_NOINTERFACE, 0x80004002, as a signed decimal.
    EXPECT_THAT(messages,
                ElementsAre("Error while registering operators|\"VeslOp.tlb\": -2147467262."));
    EXPECT_FALSE(exists(folder / "VeslOp.tlb"));
}

TEST_F(Operators, AFailureOfTheHelpIsShownButDoesNotFailTheRegistration)
{
    Library tools = ToolsLibrary();
    tools.helpFile = u"Tools.chm";
    SaveLibrary(tools, folder / "Tools.tlb");
    WriteHelpFile(folder / "Vesl.chm", {{"Vesl.hhc", ""}});
    // The entry holds a single byte, which is too short and makes the installation of the help
    // fail.
    WriteHelpFile(folder / "Tools.chm", {{"#IVB", "\x08"}});
    // The working directory belongs to the whole process. It is noted before the change below and
    // restored before the fixture gives up its folder.
    const hx::ScopeExit goBack([from = std::filesystem::current_path()] { current_path(from); });
    current_path(folder.Path());

    EXPECT_EQ(Register("Tools.so"), S_OK);
    EXPECT_THAT(messages, ElementsAre("Error while installing help file|"
                                      "Could not install help file: The data ends too early."));
}

} // namespace
} // namespace HXU
