#pragma once

#include "host/objects/class_info.h"
#include "platform/com/com_ptr.h"

namespace hx::host {

/// The measurements that scripts have registered, in that order.
class UserMeasures {
public:
    struct Entry {
        /// The extended property through which an object is measured.
        Member member;
        /// Null once the name has been withdrawn.
        ComPtr<IUnknown> measure;
        LONG allowedParent = 0;
    };

    /// A name keeps its identifier when it is registered again. A null object withdraws it.
    void Register(std::u16string_view name, ComPtr<IUnknown> measure, LONG allowedParent);

    const Entry* Find(MemberKey key) const;

    /// The first entry at or after the cursor, which moves past it; null at the end.
    const Entry* Next(LONG& cursor) const;

private:
    std::vector<Entry> entries_;
};

} // namespace hx::host
