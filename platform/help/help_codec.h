#pragma once

// The boundary to the module that decompresses the streams of compiled help files. It is a module
// of its own because only help that is compressed needs libchm, which every process would
// otherwise load.

#include <cstdint>
#include <memory>
#include <span>

namespace hx {

class HelpCodec {
public:
    /// A compiled help file, open for reading its compressed streams.
    class File {
    public:
        virtual ~File() = default;

        /// Fills `target` from `done` bytes into the compressed stream of `size` bytes that starts
        /// at `offset` of its section; the count of bytes read.
        virtual std::uint64_t Read(std::uint64_t offset, std::uint64_t size, std::uint64_t done,
                                   std::span<std::uint8_t> target) = 0;
    };

    /// Null when the file cannot be opened as a compiled help file.
    virtual std::unique_ptr<File> Open(const char* path) const = 0;

protected:
    ~HelpCodec() = default;
};

} // namespace hx

extern "C" const hx::HelpCodec* HxHelpCodec();
