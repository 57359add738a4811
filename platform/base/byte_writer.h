#pragma once

#include "platform/base/byte_order.h"

namespace hx {

/// Builds a record in memory; the counterpart of ByteReader.
class ByteWriter {
public:
    explicit ByteWriter(ByteOrder order = ByteOrder::Little) : order_(order) {}

    std::size_t Size() const { return bytes_.size(); }
    const Bytes& Data() const { return bytes_; }
    Bytes Release() { return std::move(bytes_); }

    ByteWriter& Append(ByteSpan bytes);
    ByteWriter& Text(std::string_view text) { return Append(AsBytes(text)); }
    ByteWriter& Zeros(std::size_t count);

    /// A text field of `width` bytes: cut to fit, or padded with NULs.
    ByteWriter& FixedText(std::string_view text, std::size_t width);

    template <class Number>
    ByteWriter& Write(Number value)
    {
        Zeros(sizeof value);
        return Patch(Size() - sizeof value, value);
    }

    /// Overwrites a number written earlier, such as a length that was not known yet.
    template <class Number>
    ByteWriter& Patch(std::size_t position, Number value)
    {
        Store(std::span(bytes_).subspan(position, sizeof value).data(), value, order_);
        return *this;
    }

    ByteWriter& U8(std::uint8_t value) { return Write(value); }
    ByteWriter& U16(std::uint16_t value) { return Write(value); }
    ByteWriter& U32(std::uint32_t value) { return Write(value); }
    ByteWriter& U64(std::uint64_t value) { return Write(value); }
    ByteWriter& I16(std::int16_t value) { return Write(value); }
    ByteWriter& I32(std::int32_t value) { return Write(value); }
    ByteWriter& I64(std::int64_t value) { return Write(value); }
    ByteWriter& F32(float value) { return Write(value); }
    ByteWriter& F64(double value) { return Write(value); }

private:
    Bytes bytes_;
    ByteOrder order_;
};

} // namespace hx
