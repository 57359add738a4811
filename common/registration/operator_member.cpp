/*
 * Works out which class the host should create for an object that a member returns. A class named
 * in the custom data is looked up; otherwise the returned type's own library is searched for a
 * class with that default interface.
 */
#include "common/registration/operator_member.h"

#include "interfaces/host/custom_data.h"
#include "platform/com/activation.h"
#include "platform/text/encoding.h"

#include <optional>

namespace HXU {

using namespace hx::typelib;

namespace {

std::optional<CLSID> ClassNamedBy(std::u16string_view text)
{
    return text.starts_with(u'{') ? hx::ParseGuid(hx::ToUtf8(text)) : hx::FindClass(text);
}

void SetProgId(CustomData& custom, const CLSID& clsid)
{
    if (std::u16string progId = hx::ProgIdOf(clsid); !progId.empty())
        custom.Set(kClassKey, std::move(progId));
}

} // namespace

std::u16string GuidText(const GUID& guid)
{
    return hx::FromUtf8(hx::ToString(guid));
}

bool CompleteClassData(CustomData& custom, const TypeView& returned)
{
    // A copy, because SetProgId below may replace the stored text, while the class id key still
    // needs it as given.
    const std::u16string given(custom.Text(kClassKey));
    if (given.empty()) {
        const std::vector<const TypeView*> classes = returned.Owner().ClassesWithDefault(returned);
        if (classes.empty())
            return false;
        // The first class wins; if it has no ProgID, only the class id is set.
        SetProgId(custom, classes.front()->Model().guid);
        custom.Set(kClassIdKey, GuidText(classes.front()->Model().guid));
        return true;
    }

    const std::optional<CLSID> clsid = ClassNamedBy(given);
    const bool isProgId = !given.starts_with(u'{');
    // A malformed CLSID throws, whereas an unknown ProgID passes.
    hx::Require(clsid || isProgId, CO_E_CLASSSTRING);
    // A ProgID that is not registered stays as it is: its server must not block all the others.
    if (clsid && isProgId)
        SetProgId(custom, *clsid);
    if (!custom.Find(kClassIdKey))
        custom.Set(kClassIdKey, isProgId ? given : GuidText(*clsid));
    return true;
}

} // namespace HXU
