#pragma once

#include "platform/base/byte_order.h"
#include "platform/base/error.h"

namespace hx {

/// Reads numbers and texts from bytes that it does not own. Reading or seeking past the end throws
/// the code that the reader was given.
class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes, ByteOrder order = ByteOrder::Little,
                        HRESULT truncated = HRESULT_FROM_WIN32(ERROR_HANDLE_EOF))
        : bytes_(bytes), order_(order), truncated_(truncated)
    {
    }

    std::size_t Position() const { return position_; }
    std::size_t Size() const { return bytes_.size(); }
    std::size_t Remaining() const { return bytes_.size() - position_; }
    bool AtEnd() const { return Remaining() == 0; }

    ByteOrder Order() const { return order_; }
    void SetOrder(ByteOrder order) { order_ = order; }

    ByteReader& Seek(std::uint64_t position);
    ByteReader& Skip(std::uint64_t count);

    /// The next `count` bytes, in place.
    ByteSpan Take(std::uint64_t count)
    {
        if (count > Remaining()) [[unlikely]]
            ThrowTruncated();
        position_ += count;
        return bytes_.subspan(position_ - count, count);
    }

    /// A reader of the next `count` bytes, with this one's byte order and error code.
    ByteReader Sub(std::uint64_t count) { return ByteReader(Take(count), order_, truncated_); }

    /// A text field of `width` bytes, up to its first NUL.
    std::string_view FixedText(std::uint64_t width);

    template <class Number>
    Number Read()
    {
        return Load<Number>(Take(sizeof(Number)).data(), order_);
    }

    std::uint8_t U8() { return Read<std::uint8_t>(); }
    std::uint16_t U16() { return Read<std::uint16_t>(); }
    std::uint32_t U32() { return Read<std::uint32_t>(); }
    std::uint64_t U64() { return Read<std::uint64_t>(); }
    std::int8_t I8() { return Read<std::int8_t>(); }
    std::int16_t I16() { return Read<std::int16_t>(); }
    std::int32_t I32() { return Read<std::int32_t>(); }
    std::int64_t I64() { return Read<std::int64_t>(); }
    float F32() { return Read<float>(); }
    double F64() { return Read<double>(); }

private:
    [[noreturn]] void ThrowTruncated() const;

    ByteSpan bytes_;
    std::size_t position_ = 0;
    ByteOrder order_;
    HRESULT truncated_;
};

} // namespace hx
