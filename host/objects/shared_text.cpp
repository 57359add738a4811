#include "host/objects/shared_text.h"

#include <array>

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

CompactText ShareRecentText(std::u16string_view text)
{
    // The host's objects live on one thread. The few texts kept are held until newer ones take
    // their places, the one kept longest first.
    static std::array<CompactText, 4> recent;
    static std::size_t oldest = 0;
    for (const CompactText& kept : recent) {
        if (kept.HasValue() && SameText(kept.View(), text))
            return kept;
    }
    CompactText made(text);
    recent[oldest] = made;
    oldest = (oldest + 1) % recent.size();
    return made;
}

} // namespace hx::host
