#pragma once

// The results output: text streams whose blocks are gathered as UTF-16 text.

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace hx::dm {

/// Gathers characters in a caller's block, less one byte for the NUL, and hands each full
/// block to the derived class.
class BlockWriteStreamBuf : public std::streambuf {
public:
    BlockWriteStreamBuf(char* block, std::size_t size);

protected:
    /// A length of -1: the text ends at its NUL.
    virtual void WriteBlock(const char* text, std::int64_t length) = 0;

    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    char* block_;
    std::size_t size_;
};

/// A results window's stream buffer: 255 characters a block.
class ResultsStreamBuf : public BlockWriteStreamBuf {
public:
    explicit ResultsStreamBuf(std::uint32_t window);

protected:
    void WriteBlock(const char* text, std::int64_t length) override;

private:
    char block_[256];
    std::uint32_t window_;
};

class ResultsOutStream : private ResultsStreamBuf, public std::ostream {
public:
    explicit ResultsOutStream(std::uint32_t window);
    ~ResultsOutStream() override;
};

/// Where the results go: with no output window, into one process-wide text.
class ResultsSink {
public:
    static ResultsSink& Instance();
    void Append(std::string_view source, std::uint32_t window, std::string_view text);
    std::u16string Text() const { return text_; }
    void Clear() { text_.clear(); }

private:
    std::u16string text_;
};

/// The three results streams.
ResultsOutStream& ResultsStream(std::uint32_t window);

} // namespace hx::dm
