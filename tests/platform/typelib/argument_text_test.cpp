#include "platform/typelib/wrapper_support.h"

#include <gmock/gmock.h>

namespace hx::api {
namespace {

struct ArgumentCase {
    const char* name;
    std::u16string text;
};

// Short texts are laid out in place and long ones allocated; the callee sees one kind of BSTR.
TEST(ArgumentBstr, IsTheTextWithItsLengthAndItsEndWhereverItIsKept)
{
    const ArgumentCase cases[] = {
        {"empty", u""},
        {"short", u"400.03 nm"},
        {"the longest kept in place", std::u16string(120, u'x')},
        {"one longer", std::u16string(121, u'y')},
        {"long", std::u16string(5000, u'\u00e9')},
    };
    for (const ArgumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const detail::ArgumentBstr argument = detail::ToBstr(c.text);
        const BSTR text = argument.Get();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(SysStringLen(text), c.text.size());
        EXPECT_EQ(SysStringByteLen(text), c.text.size() * sizeof(char16_t));
        EXPECT_EQ(std::u16string_view(text, c.text.size()), c.text);
        EXPECT_EQ(text[c.text.size()], u'\0');
    }
    EXPECT_EQ(detail::ToBstr({}).Get(), nullptr);
}

} // namespace
} // namespace hx::api
