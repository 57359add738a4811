/*
 * Tests type libraries through the COM interfaces that callers use, on top of the models and views
 * beneath them. The fixture writes two libraries to a scratch folder, Base and Shapes, where
 * Shapes imports Base, and loads Shapes with its dual interface IShape at hand. From there the
 * tests follow references between types and libraries, look up names and custom data, register
 * records, and create new libraries that are saved and opened again. The last tests feed in
 * cycles, missing imports and damaged files, which must end in errors.
 */
#include "platform/typelib/type_info.h"

#include "platform/automation/record_info.h"
#include "platform/base/scope.h"
#include "platform/files/paths.h"
#include "platform/files/replacement.h"
#include "platform/typelib/create_type_lib.h"
#include "platform/typelib/library_view.h"
#include "tests/support/errors.h"
#include "tests/support/folders.h"
#include "tests/support/mutations.h"
#include "tests/support/type_models.h"

namespace hx::typelib {
namespace {

using namespace hx::test;

constexpr GUID kBaseLibrary = TestGuid(1);
constexpr GUID kShapeLibrary = TestGuid(2);
constexpr GUID kShapeIid = TestGuid(3);
constexpr GUID kSampleRecord = TestGuid(4);
constexpr GUID kTextRecord = TestGuid(5);
constexpr GUID kCategory = TestGuid(6);

// The native counterpart of the record Sample in ShapeLibrary, whose computed layout must agree
// with it. With doubles aligned to 8, flag is at 0, values takes 48 bytes from 8, count is at 56,
// and padding brings the size to 64. The fields must keep the order and types of the model.
struct SampleRecord {
    std::uint8_t flag;
    double values[2][3];
    std::int16_t count;
};

// An enumeration and an interface whose property returns it. Shapes derives from IBase, so reading
// Kind through IShape needs both libraries.
Library BaseLibrary()
{
    Library library{kBaseLibrary, u"Base"};
    library.types = {{.kind = TKIND_ENUM,
                      .name = u"Kind",
                      .variables = {{.name = u"round", .id = 1, .type = {VT_I4}, .value = 7}}},
                     Dual(u"IBase", TestGuid(7), {Getter(u"Kind", 1, Named(u"Kind"))})};
    return library;
}

// The order of the members matters to the tests. The setter of Area stands before its getter, and
// only the getter has custom data, so a lookup that stops at the first accessor would miss it.
// With the inherited Kind at 0, the dispatch view has the setter at 1, the getter at 2 and Move at
// 3.
Library ShapeLibrary()
{
    Function area = Getter(u"Area", 2, {VT_R8});
    area.custom.Set(kCategory, u"Measurement");
    const std::uint16_t optional = PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
    const Function move{u"Move",      3,
                        INVOKE_FUNC,  0,
                        {VT_HRESULT}, {{u"dx", {VT_R8}}, {u"dy", {VT_R8}, optional, 2.5}}};

    Library library{kShapeLibrary, u"Shapes", 1, 2};
    library.imports = {{kBaseLibrary, 1, 0, u"Base.tlb"}};
    library.types = {
        Dual(u"IShape", kShapeIid, {Setter(u"Area", 2, {VT_R8}), area, move},
             {kBaseLibrary, u"IBase"}),
        {.kind = TKIND_RECORD,
         .name = u"Sample",
         .guid = kSampleRecord,
         .variables = {{.name = u"flag", .id = 1, .type = {VT_UI1}},
                       {.name = u"values", .id = 2, .type = {.vt = VT_R8, .extents = {2, 3}}},
                       {.name = u"area", .id = 3, .type = {VT_I2}}}},
        {.kind = TKIND_RECORD,
         .name = u"Text",
         .guid = kTextRecord,
         .variables = {{.name = u"text", .id = 1, .type = {VT_BSTR}}}}};
    return library;
}

// The attributes are copied into the result before the scope guard releases them. Plain values in
// the copy stay good, but pointers in it must not be followed.
TYPEATTR AttributesOf(const ComPtr<ITypeInfo>& type)
{
    TYPEATTR* attributes = nullptr;
    Check(type->GetTypeAttr(&attributes));
    const ScopeExit release([&] { type->ReleaseTypeAttr(attributes); });
    return *attributes;
}

// The deleter holds its own reference to the type, because a FUNCDESC has to be released by the
// type that gave it, however long the caller keeps it. If GetFuncDesc fails, Check throws before
// there is anything to release.
std::shared_ptr<FUNCDESC> FunctionOf(const ComPtr<ITypeInfo>& type, UINT index)
{
    FUNCDESC* function = nullptr;
    Check(type->GetFuncDesc(index, &function));
    return {function, [type](FUNCDESC* described) { type->ReleaseFuncDesc(described); }};
}

ComPtr<ITypeInfo> Follow(const ComPtr<ITypeInfo>& type, HREFTYPE reference)
{
    ComPtr<ITypeInfo> target;
    Check(type->GetRefTypeInfo(reference, target.Put()));
    return target;
}

// A reference number has meaning only for the type that issued it, so it is followed through that
// same type.
ComPtr<ITypeInfo> Implemented(const ComPtr<ITypeInfo>& type, UINT index)
{
    HREFTYPE reference = 0;
    Check(type->GetRefTypeOfImplType(index, &reference));
    return Follow(type, reference);
}

class TypeInformation : public testing::Test {
protected:
    TypeInformation()
    {
        SaveLibrary(BaseLibrary(), folder / "Base.tlb");
        SaveLibrary(ShapeLibrary(), file);
        // Only Shapes.tlb was written, but the load names Shapes.so, so the fixture depends on the
        // loader finding the type library beside a module of the same name.
        Check(LoadTypeLib(PathText(folder / "Shapes.so").c_str(), library.Put()));
        Check(library->GetTypeInfoOfGuid(kShapeIid, shape.Put()));
    }

    // Must stay the first member: file is built from it, and it is destroyed last, after the
    // interfaces to the libraries inside it are released.
    ScratchFolder folder;
    std::filesystem::path file = folder / "Shapes.tlb";
    ComPtr<ITypeLib> library;
    ComPtr<ITypeInfo> shape;
};

TEST_F(TypeInformation, DispatchViewInheritsAcrossLibrariesAndReturnsTheRetval)
{
    EXPECT_EQ(AttributesOf(shape).typekind, TKIND_DISPATCH);
    // One function inherited from IBase and three declared: the setter and getter of Area, and
    // Move.
    EXPECT_EQ(AttributesOf(shape).cFuncs, 4);

    const auto inherited = FunctionOf(shape, 0);
    // The value that Kind returns is no longer a parameter in the dispatch view but the result.
    // Its type is a reference into Base, so following it loads the imported library.
    EXPECT_EQ(inherited->cParams, 0);
    ASSERT_EQ(inherited->elemdescFunc.tdesc.vt, VT_USERDEFINED);
    const ComPtr<ITypeInfo> kind = Follow(shape, inherited->elemdescFunc.tdesc.hreftype);
    VARDESC* constant = nullptr;
    Check(kind->GetVarDesc(0, &constant));
    EXPECT_EQ(As<int>(*constant->lpvarValue), 7);
    kind->ReleaseVarDesc(constant);

    const auto move = FunctionOf(shape, 3);
    // Move is declared to return HRESULT and has no return value parameter, so the dispatch view
    // shows it as returning nothing.
    EXPECT_EQ(move->elemdescFunc.tdesc.vt, VT_VOID);
    EXPECT_EQ(As<double>(move->lprgelemdescParam[1].paramdesc.pparamdescex->varDefaultValue), 2.5);
    EXPECT_ERROR(TYPE_E_ELEMENTNOTFOUND, FunctionOf(shape, 4));
}

TEST_F(TypeInformation, OtherHalfOfADualIsAsDeclared)
{
    // The same dual interface seen as a vtable interface. It counts only its own three functions,
    // and its base is IBase, whereas the dispatch view counts inherited ones too and has IDispatch
    // as its base.
    const ComPtr<ITypeInfo> declared = Implemented(shape, kOtherHalfOfDual);
    EXPECT_EQ(AttributesOf(declared).typekind, TKIND_INTERFACE);
    EXPECT_EQ(AttributesOf(declared).cFuncs, 3);
    EXPECT_EQ(AttributesOf(Implemented(declared, 0)).guid, TestGuid(7));
    EXPECT_EQ(AttributesOf(Implemented(shape, 0)).guid, IDispatch::kIid);

    UINT index = 0;
    Check(declared.As<ITypeInfo2>()->GetFuncIndexOfMemId(2, INVOKE_PROPERTYGET, &index));
    const auto area = FunctionOf(declared, index);
    // Here the getter keeps its declared form: it returns HRESULT and hands the value out through
    // a pointer to double.
    EXPECT_EQ(area->elemdescFunc.tdesc.vt, VT_HRESULT);
    ASSERT_EQ(area->lprgelemdescParam[0].tdesc.vt, VT_PTR);
    EXPECT_EQ(area->lprgelemdescParam[0].tdesc.lptdesc->vt, VT_R8);
}

TEST_F(TypeInformation, FindsNamesInAnyCase)
{
    std::u16string texts[] = {u"MOVE", u"Dy", u"dz"};
    LPOLESTR names[] = {texts[0].data(), texts[1].data(), texts[2].data()};
    MEMBERID ids[3] = {};
    // The first name is a member and the others are its parameters, which get their positions as
    // identifiers: Move gives 3, and dy gives 1 because dx is 0.
    EXPECT_EQ(shape->GetIDsOfNames(names, 2, ids), S_OK);
    // An unknown name fails the call as a whole, but the names before it still get their
    // identifiers and only dz is marked as unknown.
    EXPECT_EQ(shape->GetIDsOfNames(names, 3, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(std::vector(ids, ids + 3), std::vector({3, 1, DISPID_UNKNOWN}));

    Bstr found[2];
    UINT count = 0;
    // There is room for two names, so the method and its first parameter are returned and dy is
    // left out.
    Check(shape->GetNames(3, found[0].Put(), 2, &count));
    EXPECT_TRUE(count == 2 && found[0] == u"Move" && found[1] == u"dx");

    ComPtr<ITypeInfo> types[3];
    // On the way in this is the capacity of the arrays, on the way out the number of matches. AREA
    // matches the property Area with identifier 2 in IShape and the field area with identifier 3
    // in Sample.
    USHORT matches = 3;
    Check(library->FindName(u"AREA", 0, types[0].Put(), ids, &matches));
    EXPECT_EQ(std::vector(ids, ids + matches), std::vector({2, 3}));
}

TEST_F(TypeInformation, CustomDataIsTheGettersWhicheverAccessorComesFirst)
{
    EXPECT_TRUE(ViewOf(shape.Get())->FindMember(u"area")->custom.Text(kCategory) == u"Measurement");

    const auto info = shape.As<ITypeInfo2>();
    UINT index = 0;
    Check(info->GetFuncIndexOfMemId(2, INVOKE_PROPERTYGET, &index));
    Variant value;
    Check(info->GetFuncCustData(index, kCategory, value.Put()));
    EXPECT_TRUE(value.As<std::u16string>() == u"Measurement");
    // The type itself has no value for this category, which is a success with an empty result. It
    // also replaces the text that the previous call left in value.
    Check(info->GetCustData(kCategory, value.Put()));
    EXPECT_TRUE(value.IsEmpty());

    CUSTDATA all{};
    Check(info->GetAllFuncCustData(index, &all));
    EXPECT_TRUE(all.cCustData == 1 && all.prgCustData->guid == kCategory);
    ClearCustData(&all);
    // Member 3 is Move, which exists but is a method, so asking for its property getter finds
    // nothing.
    EXPECT_EQ(info->GetFuncIndexOfMemId(3, INVOKE_PROPERTYGET, &index), TYPE_E_ELEMENTNOTFOUND);
}

TEST_F(TypeInformation, AFileIsParsedOncePerVersion)
{
    const LibraryView& first = OpenLibrary(file);
    // The same address shows that the second call returned the view already made and did not parse
    // the file again.
    EXPECT_EQ(&OpenLibrary(file), &first);

    SaveLibrary(BaseLibrary(), file);
    EXPECT_EQ(OpenLibrary(file).Model().guid, kBaseLibrary);
    // A view of the earlier content stays usable after the file has been replaced, so references
    // handed out before remain good.
    EXPECT_TRUE(first.FindType(kShapeIid));

    WriteWholeFile(file, Bytes(40));
    // For content that is no library OpenLibrary throws, while TryOpenLibrary reports it by a
    // result that tests false.
    EXPECT_ERROR(TYPE_E_CANTLOADLIBRARY, OpenLibrary(file));
    EXPECT_FALSE(TryOpenLibrary(file));
}

TEST_F(TypeInformation, RegisteredLibrariesDescribeTheirRecords)
{
    Check(RegisterTypeLib(library.Get(), PathText(file).c_str(), nullptr));
    ComPtr<IRecordInfo> record;
    // The registered version is 1.2. The major number must match exactly, and the minor one may be
    // anything up to the registered one: 1.0 is found, but 1.3 and 2.0 are not. The record Text is
    // refused because of its string field.
    const auto find = [&](ULONG majorVersion, ULONG minorVersion, const GUID& guid) {
        return GetRecordInfoFromGuids(kShapeLibrary, majorVersion, minorVersion, 0, guid,
                                      record.Put());
    };
    EXPECT_EQ(find(1, 3, kSampleRecord), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(find(2, 0, kSampleRecord), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(find(1, 2, kTextRecord), TYPE_E_WRONGTYPEKIND);
    EXPECT_EQ(find(1, 0, kSampleRecord), S_OK);

    ULONG size = 0;
    Check(record->GetSize(&size));
    EXPECT_EQ(size, sizeof(SampleRecord));
    const SampleRecord original{1, {{2, 3, 4}, {5, 6, 7}}, 8};
    // The variant is a temporary that lives to the end of this statement, so its record has to be
    // read here and not through a pointer kept for later.
    EXPECT_EQ(static_cast<SampleRecord*>(Variant::Record(*record, &original).pvRecord)->count, 8);

    ComPtr<ITypeInfo> type;
    Check(record->GetTypeInfo(type.Put()));
    VARDESC* field = nullptr;
    Check(type->GetVarDesc(1, &field));
    // The field at index 1 is the 2 by 3 array, which starts at 8 after one byte of flag and seven
    // of padding.
    EXPECT_EQ(field->oInst, offsetof(SampleRecord, values));
    EXPECT_EQ(field->elemdescVar.tdesc.lpadesc->cDims, 2);
    type->ReleaseVarDesc(field);

    Check(UnRegisterTypeLib(kShapeLibrary, 1, 2, 0, SYS_WIN64));
    EXPECT_EQ(find(1, 0, kSampleRecord), TYPE_E_LIBNOTREGISTERED);
}

TEST_F(TypeInformation, ALibraryCanBeSearchedWhileItIsCreatedAndIsWrittenLast)
{
    const std::filesystem::path target = folder / "New.tlb";
    ComPtr<ICreateTypeLib2> creator;
    Check(CreateTypeLib2(SYS_WIN64, PathText(target).c_str(), creator.Put()));
    Check(creator->SetGuid(TestGuid(20)));
    ComPtr<ICreateTypeInfo2> type, doomed;
    Check(creator->CreateTypeInfo(u"IDoomed", TKIND_DISPATCH, doomed.Put()));
    Check(creator->CreateTypeInfo(u"INew", TKIND_DISPATCH, type.Put()));
    Check(creator->DeleteTypeInfo(u"IDoomed"));
    // The interface to a deleted type can still be called, but the type behind it takes no more
    // changes.
    EXPECT_EQ(doomed->SetHelpContext(1), TYPE_E_INVALIDSTATE);
    // A name can be used once in a library, even for a type of another kind.
    EXPECT_EQ(creator->CreateTypeInfo(u"INew", TKIND_ENUM, doomed.Put()), TYPE_E_NAMECONFLICT);

    // A copy of Move that takes a shape of the other library and returns its own type.
    ComPtr<ITypeInfo> itself;
    Check(type->SetGuid(TestGuid(21)));
    // The new type can be found by its GUID before anything is saved, but only once SetGuid has
    // given it one.
    Check(creator.As<ITypeLib>()->GetTypeInfoOfGuid(TestGuid(21), itself.Put()));
    const auto move = FunctionOf(shape, 3);
    // The descriptor is pointed at these two entries below, so they must stay alive for each
    // AddFuncDesc that reads it, including the last one in this test.
    TYPEDESC pointees[2] = {{{}, VT_USERDEFINED}, {{}, VT_USERDEFINED}};
    // References are numbered by the type that will use them, so both targets are added to this
    // type before the descriptor mentions them.
    Check(type->AddRefTypeInfo(shape.Get(), &pointees[0].hreftype));
    Check(type->AddRefTypeInfo(itself.Get(), &pointees[1].hreftype));
    move->lprgelemdescParam[0].tdesc = {{&pointees[0]}, VT_PTR};
    move->elemdescFunc.tdesc = {{&pointees[1]}, VT_PTR};
    const LPCOLESTR names[] = {u"Join", u"other", u"dy"};
    const Variant category(u"Operators");
    // A function can be inserted at an index up to the number there are. With none yet, 0 is
    // accepted and 1 is refused.
    EXPECT_EQ(type->AddFuncDesc(1, move.get()), TYPE_E_ELEMENTNOTFOUND);
    Check(type->AddFuncDesc(0, move.get()));
    // The first name is for the function and the other two are for its parameters, in order.
    Check(type->SetFuncAndParamNames(0, names, 3));
    Check(type->SetFuncCustData(0, kCategory, &category));
    EXPECT_EQ(type->LayOut(), S_OK);

    EXPECT_FALSE(exists(target));
    Check(creator->SaveAllChanges());
    const LibraryView& saved = OpenLibrary(target);
    ASSERT_EQ(saved.Types().size(), 1);
    // The copied descriptor kept the identifier 3 of Move, so Join is found under it.
    const Member& join = *saved.FindType(u"INew")->FindMember(3);
    EXPECT_TRUE(join.name == u"Join" && join.custom.Text(kCategory) == u"Operators");
    EXPECT_TRUE(join.result == PointerTo(Named(u"INew")));
    // The parameter type leads back to IShape in Shapes, so the saved library recorded an import
    // for it.
    EXPECT_EQ(saved.Resolve(join.parameters.at(0).type.ref).Model().guid, kShapeIid);
    // The flags and the default value 2.5 of dy have passed through a FUNCDESC and a file
    // unchanged.
    EXPECT_TRUE(join.parameters.at(1) == ShapeLibrary().types[0].functions[2].parameters[1]);

    // A second function with the identifier 3 is accepted here. The clash is reported by LayOut,
    // not when the function is added.
    Check(type->AddFuncDesc(1, move.get()));
    EXPECT_EQ(type->LayOut(), TYPE_E_DUPLICATEID);
}

/// An enumeration, an alias, a dispinterface and a class, with every setting that they take.
void CreateLibraryOfEveryKind(const std::filesystem::path& target)
{
    ComPtr<ICreateTypeLib2> creator;
    Check(CreateTypeLib2(SYS_WIN64, PathText(target).c_str(), creator.Put()));
    Check(creator->SetGuid(TestGuid(30)));
    Check(creator->SetName(u"Made"));
    Check(creator->SetVersion(2, 5));
    Check(creator->SetDocString(u"Made here."));
    Check(creator->SetLcid(0x409));
    Check(creator->SetHelpContext(20000));
    Check(creator->SetHelpFileName(u"Made.chm"));

    ComPtr<ICreateTypeInfo2> kinds, width, tool, maker;
    Check(creator->CreateTypeInfo(u"Kinds", TKIND_ENUM, kinds.Put()));
    Variant seven = 7;
    const VARDESC constant{.memid = 4, .lpvarValue = &seven, .varkind = VAR_CONST};
    Check(kinds->AddVarDesc(0, &constant));
    Check(kinds->SetVarName(0, u"kSeven"));

    Check(creator->CreateTypeInfo(u"Width", TKIND_ALIAS, width.Put()));
    const TYPEDESC real{.vt = VT_R8};
    Check(width->SetTypeDescAlias(&real));

    Check(creator->CreateTypeInfo(u"ITool", TKIND_DISPATCH, tool.Put()));
    // Needed before the class Maker is made, which looks this interface up by its GUID.
    Check(tool->SetGuid(TestGuid(31)));
    Check(tool->SetTypeFlags(TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE));
    Check(tool->SetDocString(u"A tool."));
    Check(tool->SetHelpContext(12));
    Check(tool->SetCustData(kCategory, &seven));
    const FUNCDESC use{.memid = 9, .invkind = INVOKE_FUNC, .elemdescFunc = {{.vt = VT_VOID}}};
    Check(tool->AddFuncDesc(0, &use));
    const LPCOLESTR useName[] = {u"Use"};
    Check(tool->SetFuncAndParamNames(0, useName, 1));
    Check(tool->SetFuncDocString(0, u"Uses it."));
    Check(tool->SetFuncHelpContext(0, 13));

    Check(creator->CreateTypeInfo(u"Maker", TKIND_COCLASS, maker.Put()));
    ComPtr<ITypeInfo> toolInfo;
    HREFTYPE toolReference = 0;
    Check(creator.As<ITypeLib>()->GetTypeInfoOfGuid(TestGuid(31), toolInfo.Put()));
    // The order is fixed: the reference comes from AddRefTypeInfo, AddImplType uses it, and flags
    // can be set only on an entry that is already there.
    Check(maker->AddRefTypeInfo(toolInfo.Get(), &toolReference));
    Check(maker->AddImplType(0, toolReference));
    Check(maker->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE));
    Check(creator->SaveAllChanges());
}

TEST_F(TypeInformation, EverySettingOfACreatedLibraryIsReadBack)
{
    const std::filesystem::path target = folder / "Made.tlb";
    CreateLibraryOfEveryKind(target);
    ComPtr<ITypeLib> made;
    Check(LoadTypeLib(PathText(target).c_str(), made.Put()));
    TLIBATTR* attributes = nullptr;
    Check(made->GetLibAttr(&attributes));
    EXPECT_TRUE(attributes->guid == TestGuid(30) && attributes->lcid == 0x409);
    EXPECT_TRUE(attributes->wMajorVerNum == 2 && attributes->wMinorVerNum == 5);
    made->ReleaseTLibAttr(attributes);
    Bstr name, doc, helpFile;
    DWORD helpContext = 0;
    // The index -1 asks for the documentation of the library itself and not of one of its types.
    Check(made->GetDocumentation(-1, name.Put(), doc.Put(), &helpContext, helpFile.Put()));
    EXPECT_TRUE(name == u"Made" && doc == u"Made here." && helpFile == u"Made.chm");
    EXPECT_EQ(helpContext, 20000u);

    ASSERT_EQ(made->GetTypeInfoCount(), 4u);
    const TYPEKIND expectedKinds[] = {TKIND_ENUM, TKIND_ALIAS, TKIND_DISPATCH, TKIND_COCLASS};
    for (UINT index = 0; index < 4; ++index) {
        TYPEKIND kind{};
        Check(made->GetTypeInfoType(index, &kind));
        EXPECT_EQ(kind, expectedKinds[index]);
        ComPtr<ITypeInfo> type;
        Check(made->GetTypeInfo(index, type.Put()));
        ComPtr<ITypeLib> container;
        // Starts at a value that is no index here, so a call that leaves it unset is noticed.
        UINT position = 99;
        Check(type->GetContainingTypeLib(container.Put(), &position));
        EXPECT_EQ(position, index);
    }

    ComPtr<ITypeInfo> type;
    Check(made->GetTypeInfo(0, type.Put()));
    VARDESC* variable = nullptr;
    Check(type->GetVarDesc(0, &variable));
    EXPECT_TRUE(variable->memid == 4 && As<int>(*variable->lpvarValue) == 7);
    type->ReleaseVarDesc(variable);
    Check(type->GetDocumentation(4, name.Put(), nullptr, nullptr, nullptr));
    EXPECT_EQ(name, u"kSeven");

    Check(made->GetTypeInfo(1, type.Put()));
    EXPECT_EQ(AttributesOf(type).tdescAlias.vt, VT_R8);

    Check(made->GetTypeInfo(2, type.Put()));
    EXPECT_EQ(AttributesOf(type).wTypeFlags, TYPEFLAG_FHIDDEN | TYPEFLAG_FDISPATCHABLE);
    // MEMBERID_NIL asks for the documentation of the type itself, and the identifier 9 below for
    // that of its function Use.
    Check(type->GetDocumentation(MEMBERID_NIL, name.Put(), doc.Put(), &helpContext, nullptr));
    EXPECT_TRUE(name == u"ITool" && doc == u"A tool." && helpContext == 12);
    Check(type->GetDocumentation(9, name.Put(), doc.Put(), &helpContext, nullptr));
    EXPECT_TRUE(name == u"Use" && doc == u"Uses it." && helpContext == 13);
    CUSTDATA all{};
    Check(type.As<ITypeInfo2>()->GetAllCustData(&all));
    ASSERT_EQ(all.cCustData, 1u);
    EXPECT_TRUE(all.prgCustData[0].guid == kCategory && As<int>(all.prgCustData[0].varValue) == 7);
    ClearCustData(&all);

    Check(made->GetTypeInfo(3, type.Put()));
    INT flags = 0;
    Check(type->GetImplTypeFlags(0, &flags));
    EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
    EXPECT_EQ(AttributesOf(Implemented(type, 0)).guid, TestGuid(31));
    // Maker implements one interface, so index 1 is just past the end.
    EXPECT_EQ(type->GetImplTypeFlags(1, &flags), TYPE_E_ELEMENTNOTFOUND);
}

TEST(TypeLibraryView, CyclesAndMissingImportsAreErrors)
{
    Library library = ShapeLibrary();
    // A null library GUID refers to the library that the type is in, so ILoop is its own base.
    library.types.push_back(Dual(u"ILoop", TestGuid(8), {}, {GUID_NULL, u"ILoop"}));
    // Sample now contains itself as its first field, so no finite size exists for it.
    library.types[1].variables[0].type = Named(u"Sample");
    // Making the view succeeds, since the cycles and the import are met only when members or a
    // layout are asked for. No Base.tlb lies beside this path and none is registered, so the base
    // of IShape cannot be found.
    const auto view = std::make_shared<const LibraryView>(library, "/nowhere/Shapes.tlb");

    EXPECT_ERROR(TYPE_E_INVDATAREAD, view->FindType(u"ILoop")->Members());
    EXPECT_ERROR(TYPE_E_INVDATAREAD, RecordInfoOf(*view->FindType(u"Sample")));
    EXPECT_ERROR(TYPE_E_LIBNOTREGISTERED, view->FindType(u"IShape")->Members());
}

TEST_F(TypeInformation, SurvivesDamagedFiles)
{
    ExpectSurvivesDamage({ReadWholeFile(file)}, [&](const Bytes& bytes) {
        WriteWholeFile(file, bytes);
        ComPtr<ITypeLib> damaged;
        Check(LoadTypeLib(PathText(file).c_str(), damaged.Put()));
        for (UINT index = 0; index < damaged->GetTypeInfoCount(); ++index) {
            // Refusals are allowed type by type, so that the types after a damaged one are read
            // too.
            AllowRefusal([&] {
                ComPtr<ITypeInfo> type;
                Check(damaged->GetTypeInfo(index, type.Put()));
                // Counts down to 1 and reads index function - 1, which keeps the unsigned counter
                // from passing below zero. Each descriptor is released at once, so releasing is
                // exercised on damaged input as well.
                for (UINT function = AttributesOf(type).cFuncs; function > 0; --function)
                    FunctionOf(type, function - 1);
                // Stays last, because a record implements nothing and the refusal would skip
                // whatever came after it.
                AttributesOf(Implemented(type, 0));
            });
        }
    });
}

} // namespace
} // namespace hx::typelib
