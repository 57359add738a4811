#pragma once

// The boundary to the module that reads and writes compound files. It is a module of its own
// because libgsf and the libraries beneath it take longer to load than most images take to read.

#include "platform/base/guid.h"
#include "platform/storage/stream_content.h"

#include <memory>
#include <string>
#include <vector>

namespace hx {

/// A stream if it has content, else a storage.
struct CompoundEntry {
    std::string name; ///< UTF-8.
    std::shared_ptr<const StreamSource> content;
    CLSID clsid{};
    std::vector<CompoundEntry> children;
};

/// The module stands without the platform library, so its failures are std::system_error: with the
/// system's error, or with EILSEQ for a damaged file.
class CompoundCodec {
public:
    /// Reads the directory. The streams read on demand, through a descriptor of their own, and only
    /// one thread at a time may use those of one file.
    virtual CompoundEntry Read(int descriptor) const = 0;

    /// Fills an empty file.
    virtual void Write(const CompoundEntry& root, int descriptor) const = 0;

protected:
    ~CompoundCodec() = default;
};

} // namespace hx

extern "C" const hx::CompoundCodec* HxCompoundCodec();
