#pragma once

#include "platform/com/unknown.h"

namespace hx::stream {

/// An interface of a stream that lives in an object of its own, with the stream's identity and
/// lifetime. That keeps its names, such as Close, apart from those of IHxStream.
template <class Interface>
class StreamFacet : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) final
    {
        return stream_.QueryInterface(iid, object);
    }

    ULONG AddRef() final { return stream_.AddRef(); }
    ULONG Release() final { return stream_.Release(); }

protected:
    explicit StreamFacet(IUnknown& stream) : stream_(stream) {}
    ~StreamFacet() = default;

private:
    IUnknown& stream_;
};

} // namespace hx::stream
