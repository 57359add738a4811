#pragma once

// Text in any of its forms (fixed bytes, narrow or UTF-16 strings, buffers) behind one interface,
// and its conversion between code pages, line breaks included.

#include "imagesets/HxImageSetFileDm3Lib/foundation/region_provider.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace hx::dm {

class I_Buffer;

inline constexpr std::uint32_t kCodePageAnsi = 0;
inline constexpr std::uint32_t kCodePageWindows1252 = 1252;
inline constexpr std::uint32_t kCodePageUtf16 = 1200;
inline constexpr std::uint32_t kCodePageUtf8 = 65001;
inline constexpr std::uint32_t kCodePageUnspecified = 0xFFFFFFFF;

/// The fallback for the unspecified code page, and Windows-1252 for the ANSI one.
std::uint32_t ResolveCodePage(std::uint32_t codePage, std::uint32_t fallback = kCodePageAnsi);

/// Text of a code page. To write into one: Lock with the size wanted, write at most what is
/// available, set the size, Unlock.
class TextAdapter {
public:
    explicit TextAdapter(std::uint32_t codePage, std::uint64_t size = 0)
        : codePage(codePage), size(size)
    {
    }
    virtual ~TextAdapter() = default;

    virtual std::uint8_t* Lock(std::uint64_t requested, std::uint64_t& available) = 0;
    virtual void Unlock() = 0;

    std::uint32_t codePage;
    std::uint64_t size; ///< Bytes of text.
    bool written = false;
    bool resized = false;
};

/// A fixed range of bytes, handed out whatever is asked.
class StaticTextAdapter final : public TextAdapter {
public:
    StaticTextAdapter(std::uint32_t codePage, std::uint8_t* begin, std::uint64_t length);
    std::uint8_t* Lock(std::uint64_t requested, std::uint64_t& available) override;
    void Unlock() override {}

private:
    std::uint8_t* begin_;
    std::uint64_t length_;
};

/// A buffer, grown to what is asked.
class BufferTextAdapter final : public TextAdapter {
public:
    BufferTextAdapter(std::uint32_t codePage, std::shared_ptr<I_Buffer> buffer);
    /// Over a new buffer of `size` bytes.
    BufferTextAdapter(std::uint32_t codePage, std::uint64_t size);
    std::uint8_t* Lock(std::uint64_t requested, std::uint64_t& available) override;
    void Unlock() override;
    const std::shared_ptr<I_Buffer>& Buffer() const { return buffer_; }

private:
    std::shared_ptr<I_Buffer> buffer_;
};

/// Narrow text that a provider holds.
class StringProxyTextAdapter final : public TextAdapter {
public:
    StringProxyTextAdapter(std::uint32_t codePage, RegionProvider& provider);
    std::uint8_t* Lock(std::uint64_t requested, std::uint64_t& available) override;
    void Unlock() override;

private:
    RegionProvider& provider_;
    Region<char> region_;
    std::uintptr_t token_ = 0;
};

/// UTF-16 text that a provider holds.
class WideStringProxyTextAdapter final : public TextAdapter {
public:
    explicit WideStringProxyTextAdapter(WideRegionProvider& provider);
    std::uint8_t* Lock(std::uint64_t requested, std::uint64_t& available) override;
    void Unlock() override;

private:
    WideRegionProvider& provider_;
    Region<char16_t> region_;
    std::uintptr_t token_ = 0;
};

/// Moves the source's text into the destination in the destination's code page; a destination
/// with no code page takes the source's. A destination that cannot hold it raises "Not handled".
void ConvertText(TextAdapter& source, TextAdapter& destination);

/// Presents an adapter in a code page for a scope, and with `writeBack` returns what was
/// changed in it.
class TextConverter {
public:
    TextConverter(std::uint32_t codePage, TextAdapter& source, bool writeBack);
    TextConverter(const TextConverter&) = delete;
    TextConverter& operator=(const TextConverter&) = delete;
    ~TextConverter();

    TextAdapter& Current();

private:
    TextAdapter& source_;
    std::unique_ptr<BufferTextAdapter> temporary_;
    bool writeBack_;
};

/// Each line break of the narrow text becomes U+2028.
void ConvertToWideString(std::string_view text, std::uint32_t codePage, WideRegionProvider& target);
std::u16string NarrowToWide(std::string_view text, std::uint32_t codePage);
/// Each line break of the UTF-16 text becomes CR LF.
std::string WideToNarrow(std::u16string_view text, std::uint32_t codePage);

/// The exact sizes of the conversions, line breaks included.
std::uint64_t WideSizeOfMultibyte(std::uint32_t codePage, std::string_view text);
std::uint64_t MultibyteSizeOfWide(std::uint32_t codePage, std::u16string_view text);

} // namespace hx::dm
