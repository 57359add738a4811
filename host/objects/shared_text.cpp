#include "host/objects/shared_text.h"

namespace hx::host {

SharedText ShareText(std::u16string_view text)
{
    // The host's objects live on one thread. Only the last text is remembered, which costs no
    // search, and it is let go when nothing else holds it.
    static std::weak_ptr<const std::u16string> last;
    if (SharedText kept = last.lock(); kept && SameText(*kept, text))
        return kept;
    SharedText made = std::make_shared<const std::u16string>(text);
    last = made;
    return made;
}

} // namespace hx::host
