/*
 * Checks the alignment library as COM sees it: the members that image objects gain, the
 * registration and creation of its classes, and whether it reports itself unloadable once its
 * objects are gone. The registered type library is the starting point: it lists the classes to
 * try, and its folder is where the operator library and the shared library are looked up.
 */
#include "common/registration/operators.h"
#include "interfaces/HxAlignLib/alignment.h"
#include "interfaces/HxAlignLib/library.h"
#include "interfaces/host/engine.h"
#include "interfaces/host/image.h"
#include "platform/com/activation.h"
#include "platform/com/object.h"
#include "platform/com/shared_library.h"
#include "platform/text/encoding.h"
#include "platform/typelib/library_view.h"
#include "tests/support/host.h"
#include "tests/support/images.h"

#include <gmock/gmock.h>

namespace hx::test {
namespace {

const typelib::LibraryView& AlignLibrary()
{
    return typelib::OpenRegisteredLibrary(LIBID_HxAlignmentLib);
}

TEST(AlignLibRegistration, GivesImagesTheirAlignmentMembers)
{
    const typelib::LibraryView& operators =
        typelib::OpenLibrary(AlignLibrary().File().parent_path() / HXU::kOperatorLibraryFile);
    const typelib::TypeView* image = operators.FindType(IID_IHxImage);
    ASSERT_TRUE(image);
    for (const auto& [name, id] :
         {std::pair(u"Alignment", 34700), std::pair(u"PatternMatching", 34761)}) {
        // The lookup is asserted before use, since a missing name gives a null pointer that the
        // next line would dereference.
        const typelib::Member* member = image->FindMember(name);
        ASSERT_TRUE(member) << id;
        EXPECT_EQ(member->id, id);
    }
}

// Outer object for aggregation. It offers IHxEngineEx, so a query that reaches this interface
// through the inner object shows that the inner one forwards to its outer.
class Outer final : public Implements<IHxEngineEx> {};

class AlignLibClasses : public HostTest {
protected:
    // Asks the library's own exported function; S_OK means that it counts no live objects.
    bool CanUnload() const { return server_.Function<HRESULT()>("DllCanUnloadNow")() == S_OK; }

private:
    const SharedLibrary server_{AlignLibrary().File().parent_path() / "HxAlignLib.so"};
};

TEST_F(AlignLibClasses, EachIsRegisteredAndCreatedPlainOrAggregated)
{
    EXPECT_EQ(AlignLibrary().Model().name, u"HxAlignmentLib");
    std::vector<std::u16string> names;
    for (const typelib::Type& type : AlignLibrary().Model().types) {
        if (type.kind != TKIND_COCLASS)
            continue;
        SCOPED_TRACE(ToUtf8(type.name));
        const std::u16string progId = u"HxAlignLib." + type.name;
        EXPECT_EQ(FindClass(progId), type.guid);
        EXPECT_EQ(FindClass(progId + u".1"), type.guid);
        {
            // The enclosing block releases all objects at its end, before the library is asked
            // again whether it can unload. A reference held beyond the block would fail that
            // check.
            const auto plain = api::Dispatch::Create(type.guid);
            EXPECT_FALSE(CanUnload());
            const ComPtr<Outer> outer = Make<Outer>();
            const ComPtr<IUnknown> inner = CreateObject(type.guid, outer->ControllingUnknown());
            // An aggregated object's first IUnknown answers for itself, so the query goes through
            // its IDispatch, whose QueryInterface has to delegate to the outer object.
            EXPECT_TRUE(TryQuery<IHxEngineEx>(Query<IDispatch>(inner.Get()).Get()));
        }
        EXPECT_TRUE(CanUnload());
        names.push_back(type.name);
    }
    // Order does not matter but the set must match exactly, so a class added to the type library
    // has to be added here too.
    EXPECT_THAT(names, testing::UnorderedElementsAre(
                           u"HxAlignment", u"HxAlignAlgFFT", u"HxAlignAlgUser", u"HxExtendedFocus",
                           u"HxPatternMatching", u"HxTileAlgFFT", u"HxTileAlgUser", u"HxTiling"));
}

TEST_F(AlignLibClasses, AnImagesAlignmentTakesItsFramesWhenGivenNone)
{
    const api::Image image = NewImage(hxptGray8, 8, 8, 3);
    const auto alignment = MemberOf<api::Alignment>(image.Raw(), u"Alignment");
    // No source is passed; the alignment came from the image's own member, so the three frames
    // counted next are that image's.
    alignment.SetSourceForAlignment();
    EXPECT_EQ(alignment.NumberOfFrames(), 3);
    image.Close();
}

} // namespace
} // namespace hx::test
