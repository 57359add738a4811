#pragma once

#include "interfaces/HxStreamLib/stream.h"

namespace hx::stream {

/// A stream that does the work of the dispatcher, or none. A copy keeps it alive.
///
/// Every interface of an aggregated object counts as a reference to the outer one, which could then
/// never be freed. So this holds the object's inner IUnknown, and its stream interface uncounted.
class FormatObject {
public:
    FormatObject() = default;

    /// A stream with an identity of its own.
    explicit FormatObject(const ComPtr<IHxStream>& stream) : owner_(stream), stream_(stream.Get())
    {
    }

    /// An object of the class that the directory names for the format key, aggregated by `outer`;
    /// none if that cannot be created.
    static FormatObject Create(std::u16string_view formatKey, IUnknown& outer);

    explicit operator bool() const { return static_cast<bool>(owner_); }
    IHxStream& operator*() const { return *stream_; }
    IHxStream* operator->() const { return stream_; }

    bool IsAggregated() const { return !formatKey_.empty(); }
    /// The inner IUnknown of an aggregated object.
    const ComPtr<IUnknown>& Owner() const { return owner_; }
    /// What an aggregated object was created for.
    const std::u16string& FormatKey() const { return formatKey_; }

private:
    ComPtr<IUnknown> owner_;
    IHxStream* stream_ = nullptr;
    std::u16string formatKey_;
};

} // namespace hx::stream
