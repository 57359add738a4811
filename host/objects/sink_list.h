#pragma once

#include "interfaces/host/object_link.h"
#include "platform/com/com_ptr.h"

#include <map>

namespace hx::host {

class Item;

/// The sinks that follow one item.
///
/// A sink that has an item of its own is not kept alive, or an operator that follows its image
/// would outlive its last client; it is called for as long as it stays connected. Any other sink is
/// held until it is taken off the list.
class SinkList {
public:
    SinkList();
    ~SinkList();

    std::int64_t Add(IHxObjStandardNotify& sink);
    void Remove(std::int64_t cookie);
    void Clear();

    /// Sinks may come and go meanwhile: one that has left is not called, nor one that has joined.
    void Notify(IHxObjMgrItem& source, LONG code, const VARIANT& data);

private:
    struct Entry {
        IHxObjStandardNotify* sink;
        ComPtr<IHxObjStandardNotify> held;
        ComPtr<Item> item;
        /// Item::ConnectionSerial when the sink joined.
        std::uint64_t connection;

        bool HasLapsed() const;
    };

    void DropLapsed();

    std::map<std::int64_t, Entry> entries_;
    std::int64_t lastCookie_ = 0;
};

} // namespace hx::host
