/*
 * Finds the text of a message identifier, first among this module's strings and then in the host's
 * type library, and lets the host application replace what was found. Help contexts are put to the
 * same application. On a thread without one, the text or the member identifier comes back
 * unchanged.
 */
#include "common/errors/messages.h"

#include "common/errors/codes.h"
#include "common/host_access/application.h"
#include "common/module/module.h"
#include "platform/text/encoding.h"
#include "platform/typelib/library_view.h"

namespace HXU {
namespace {

constexpr std::u16string_view kHostImageLibrary = u"HxImageLib";

/// The host publishes its string table as the documentation of an enumeration of its codes.
std::u16string FindHostString(WORD messageId)
{
    const auto* library = hx::typelib::TryOpenLibrary(ThisModule().Folder() / "HxImageLib.tlb");
    const auto* codes = library ? library->FindType(u"hxHostErrors") : nullptr;
    if (!codes)
        return {};
    for (const hx::typelib::Variable& code : codes->Model().variables) {
        // Entries that do not hold a LONG are skipped. The rest are compared by their low word, so
        // an entry of 0x8C000005 answers to identifier 5.
        const auto* value = std::get_if<LONG>(&code.value);
        if (value && MessageIdOf(*value) == messageId)
            return code.doc;
    }
    return {};
}

} // namespace

std::u16string GetHostMessageText(std::u16string_view text, std::u16string_view source)
{
    const hx::api::Engine application = GetHostApplication();
    return application ? application.MessageText(text, source) : std::u16string(text);
}

DWORD GetHelpContextId(DISPID member, std::u16string_view source)
{
    const hx::api::Engine application = GetHostApplication();
    const LONG context =
        application ? application.HelpContext(hx::FromUtf8(std::to_string(member)), source) : 0;
    // Zero from the host counts as no answer: member 12 then keeps 12 as its context.
    return context != 0 ? context : member;
}

std::u16string GetErrorText(WORD messageId, std::u16string_view source)
{
    if (const std::u16string_view own = ThisModule().FindString(messageId); !own.empty())
        return GetHostMessageText(own, source);
    return GetHostMessageText(FindHostString(messageId), kHostImageLibrary);
}

} // namespace HXU
